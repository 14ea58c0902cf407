/*
 * Turns what the window holds into files: a map, the shown spectra, the graph or the whole
 * analysis. The exports share one order: confirm there is something to write where that can be
 * missing, let refusal() object to the path, build the content, then hand it to a writer. They
 * read the last results, the shown spectrum and the colour bar and leave them as they are. A
 * failed export returns false with the reason in error.
 */
#include "StackWindow.h"

#include <QFileInfo>
#include <QLocale>

#include <cmath>

#include "AtomicFile.h"
#include "DispABase.h"
#include "DispMBase.h"
#include "FourPs.h"
#include "MapExport.h"
#include "MapImage.h"
#include "PanelSession.h"
#include "StackResultsFile.h"
#include "StackSession.h"
#include "WidgetExport.h"
#include "cBar.h"

// The stack window's files: maps, spectra, the graph and the results file.

namespace {

// NaN and infinity give an empty cell; the caller still writes the comma, so later columns keep
// their place. QString::number ignores the locale, so the decimal mark cannot be mistaken for the
// separator.
QString cell(double v)
{
    // The fewest digits that read back as the same double; no value, no text.
    return std::isfinite(v) ? QString::number(v, 'g', QLocale::FloatingPointShortest) : QString();
}

// A header cell that any CSV reader takes as one: quoted where it holds a
// separator or a quote.
QString headerCell(const QString& name)
{
    if (!name.contains(QLatin1Char(',')) && !name.contains(QLatin1Char('"')))
        return name;
    // Inner quotes are doubled before the outer pair goes on, or the outer ones would be doubled
    // too: a "b", c becomes "a ""b"", c".
    QString quoted = name;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

}  // namespace

bool StackWindow::exportMap(const QString& path, StackKind kind, QString& error)
{
    // Having no results and having results without this kind both end as null, and so share one
    // message.
    const std::vector<float>* map = results ? results->map(kind) : nullptr;
    if (!map) {
        error = tr("The analysis computed no %1 to export.").arg(stackKindName(kind));
        return false;
    }
    if (const QString why = refusal(path); !why.isEmpty()) {
        error = why;
        return false;
    }
    // The plane below only points into this copy, so it must live until the writer returns.
    const std::vector<double> values(map->begin(), map->end());
    // Row 0 first and on top, as the window shows it: the exports lie on
    // the stack's frames.
    const MapPlane plane{values.data(), results->width, results->height, RowOrder::TopDown};
    // The suffix alone picks the format, in any case of letters; a name without one ends in the
    // last branch.
    const QString suffix = QFileInfo(path).suffix().toLower();
    bool ok = false;
    if (suffix == QLatin1String("csv")) {
        ok = MapExport::writeCsv(path, plane, error);
    } else if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff")) {
        ok = MapExport::writeTiff(path, plane, error);
    } else if (suffix == QLatin1String("png")) {
        // The shown kind in the colours shown; another in its data's range.
        MapImageSource picture;
        // With no kind shown the optional is empty and equals no kind, so the data's own range is
        // used.
        if (shownKind() == kind) {
            picture = MapImageSource::fromBar(*kindMap->colorBar());
        } else {
            double lo = 0, hi = 0;
            // The first finite value sets both ends; starting from 0 would stretch data of 5 to 9
            // into 0 to 9.
            bool any = false;
            for (double v : values)
                if (std::isfinite(v)) {
                    lo = any ? std::min(lo, v) : v;
                    hi = any ? std::max(hi, v) : v;
                    any = true;
                }
            // A flat map of 3 gets the range 3 to 4, and one without finite values 0 to 1.
            picture = MapImageSource::fromBar(*kindMap->colorBar(), lo, hi > lo ? hi : lo + 1.0);
        }
        // Set after fromBar(), whose result replaces the whole picture.
        picture.map = plane;
        picture.name = stackKindName(kind);
        ok = MapImage::savePng(path, picture, error);
    } else {
        error = tr("[%1]: a map is exported as .png, .tif or .csv").arg(path);
        return false;
    }
    if (ok)
        say(tr("The %1 map was written to [%2].").arg(stackKindName(kind), path));
    return ok;
}

bool StackWindow::exportSpectra(const QString& path, QString& error)
{
    const StackSpectrum& s = spectrum;
    if (s.energy.empty()) {
        error = tr("There is no spectrum to export: click a pixel or draw a rectangle on a map.");
        return false;
    }
    if (const QString why = refusal(path); !why.isEmpty()) {
        error = why;
        return false;
    }
    const size_t n = s.energy.size();
    struct Column
    {
        QString name;
        std::vector<double> values;  // at the spectrum's energies
    };
    std::vector<Column> columns;
    columns.push_back({spectrumColumn + QStringLiteral(" absorbance"), s.raw});
    if (!s.normalised.empty())
        columns.push_back({spectrumColumn + QStringLiteral(" normalised"), s.normalised});
    if (!s.fit.empty()) {
        // The fit covers a run of energies starting at fitFirst. With 5 energies, fitFirst 1 and 3
        // fitted values, rows 1 to 3 are filled and rows 0 and 4 stay NaN, hence empty cells. The
        // run must end within n, and residual must be as long as fit.
        std::vector<double> fit(n, StackSpectrum::NaN), residual(n, StackSpectrum::NaN);
        for (size_t i = 0; i < s.fit.size(); ++i) {
            fit[size_t(s.fitFirst) + i] = s.fit[i];
            residual[size_t(s.fitFirst) + i] = s.residual[i];
        }
        columns.push_back({QStringLiteral("LCF fit"), fit});
        columns.push_back({QStringLiteral("LCF residual"), residual});
    }
    // Rows are matched by index alone, so the analysis' spectra join only when its energies equal
    // the spectrum's exactly.
    if (results && results->energies == s.energy) {
        for (size_t r = 0; r < results->references.size(); ++r)
            columns.push_back({results->referenceNames.value(int(r)) + QStringLiteral(" normalised"),
                               results->references[r]});
        if (shownKind() == StackKind::Cluster)
            for (size_t k = 0; k < results->clusterSpectra.size(); ++k)
                columns.push_back(
                    {QStringLiteral("Cluster %1 normalised").arg(k + 1), results->clusterSpectra[k]});
    }
    QString text = QStringLiteral("energy_eV");
    for (const Column& c : columns)
        text += QLatin1Char(',') + headerCell(c.name);
    text += QLatin1Char('\n');
    for (size_t k = 0; k < n; ++k) {
        text += cell(s.energy[k]);
        // A column shorter than the energies still gets its comma, which keeps the field count
        // equal in every row.
        for (const Column& c : columns)
            text += QLatin1Char(',') + (k < c.values.size() ? cell(c.values[k]) : QString());
        text += QLatin1Char('\n');
    }
    if (!AtomicFile::save(path, text.toUtf8(), error)) {
        // error is read for the writer's reason before the full message replaces it.
        error = tr("[%1] was not written: %2").arg(path, error);
        return false;
    }
    say(tr("The spectra were written to [%1].").arg(path));
    return true;
}

bool StackWindow::exportGraph(const QString& path, QString& error)
{
    if (const QString why = refusal(path); !why.isEmpty()) {
        error = why;
        return false;
    }
    return WidgetExport::save(spectrumPlot->content(), path, error);
}

bool StackWindow::exportResults(const QString& path, QString& error)
{
    if (!results) {
        error = tr("There are no results to write: analyse the stack first.");
        return false;
    }
    if (const QString why = refusal(path); !why.isEmpty()) {
        error = why;
        return false;
    }
    SessionFile session = PanelSession::capture(panel);
    // The window's present state replaces the stack entry that the capture brought.
    session.stack = stateOf();
    session.windows.clear();
    const QString json = QString::fromUtf8(session.toJson(QFileInfo(path).absolutePath()));
    if (!StackResultsFile::write(
            path, StackSession::resultsContent(*results, json, QStringLiteral("ostra " OSTRA_VERSION)),
            error))
        return false;
    say(tr("The results were written to [%1].").arg(path));
    return true;
}
