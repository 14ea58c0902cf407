/*
 * Runs a session's stack analysis and writes what comes of it. run turns the session into
 * settings, opens the stack, reads the mask and hands them to StackAnalysis; the StackResult then
 * goes to the results file, the exported maps and the summary line. Trouble before or during the
 * analysis ends the run through refuse, while trouble in writing sets the status to 1 and lets the
 * remaining outputs go ahead. has must be true before run is called, since run reads session.stack
 * without a test.
 */
#include "BatchStack.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <new>
#include <cmath>
#include <cstdio>

#include "BatchExport.h"
#include "FrameSource.h"
#include "MapExport.h"
#include "MapImage.h"
#include "Mask.h"
#include "MaskFile.h"
#include "SeriesSummary.h"
#include "SessionFile.h"
#include "StackAnalysis.h"
#include "StackKind.h"
#include "StackResultsFile.h"
#include "StackSession.h"
#include "WriteGuard.h"
#include "StackSource.h"
#include "TiffWriter.h"
#include "cBar.h"

namespace BatchStack {

namespace {

void print(std::FILE* to, const QString& line)
{
    std::fputs(line.toLocal8Bit().constData(), to);
    std::fputc('\n', to);
    std::fflush(to);
}

// The kinds to export: those asked for, or the usual few.
QVector<int> exportKinds(const RunPlan::Exports& exports, const StackResult& r)
{
    // Kinds asked for by name are not filtered, so one that was not computed is reported as a
    // failure in exportMaps; the usual ones are dropped without a word when they have no map.
    if (!exports.stackKinds.isEmpty())
        return exports.stackKinds;
    QVector<int> kinds{int(StackKind::EdgeStep), int(StackKind::E0Half), int(StackKind::WlEnergy),
                       int(StackKind::LcfValence)};
    for (int k = 0; k < kStackMaxReferences; ++k)
        kinds << int(stackFraction(k));
    QVector<int> computed;
    for (int k : kinds)
        if (r.map(StackKind(k)))
            computed << k;
    return computed;
}

// The map with its rows in reverse: the map writers put a map's last row
// first, as the panel's maps are drawn, and a stack's maps keep the file's
// row 0 first so that they lie on the frames.
std::vector<double> fileOrder(const std::vector<float>& map, int w, int h)
{
    // With w = 2 and h = 3, out[0] is map[4], the first pixel of the last row. The values are
    // widened to double for MapPlane.
    std::vector<double> out(map.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[size_t(y) * size_t(w) + size_t(x)] = map[size_t(h - 1 - y) * size_t(w) + size_t(x)];
    return out;
}

bool exportMaps(const RunPlan::Exports& exports, const StackResult& r, const QString& sessionPath,
                const QVector<SessionInput>& inputs, QString& why)
{
    QString base = QFileInfo(sessionPath).fileName();
    if (base.endsWith(QLatin1String(".ostra"), Qt::CaseInsensitive))
        base.chop(6);
    const QVector<int> kinds = exportKinds(exports, r);
    bool ok = true;
    // Records a failure without ending the loops, so the other maps are still tried; why keeps the
    // last message.
    const auto fail = [&](const QString& text) {
        why = text;
        print(stderr, QStringLiteral("ostra-batch: ") + text);
        ok = false;
    };
    for (const auto& [folder, suffix] : {std::pair<QString, QString>{exports.tiff, QStringLiteral(".tif")},
                                         std::pair<QString, QString>{exports.png, QStringLiteral(".png")},
                                         std::pair<QString, QString>{exports.csv, QStringLiteral(".csv")}}) {
        if (folder.isEmpty())
            continue;
        if (!QDir().mkpath(folder)) {
            fail(QStringLiteral("cannot make the folder %1").arg(folder));
            continue;
        }
        for (int k : kinds) {
            const std::vector<float>* map = r.map(StackKind(k));
            const QString name = stackKindName(StackKind(k));
            if (!map) {
                fail(QStringLiteral("the stack analysis computed no %1 to export").arg(name));
                continue;
            }
            const QString path = QDir(folder).filePath(base + QLatin1Char('_') + name + suffix);
            if (const QString refused = WriteGuard::refusal(path, inputs); !refused.isEmpty()) {
                fail(refused);
                continue;
            }
            // This reversed copy serves the TIFF and the PNG; the CSV branch makes its own in the
            // map's order.
            const std::vector<double> values = fileOrder(*map, r.width, r.height);
            const MapPlane plane{values.data(), r.width, r.height};
            QString error;
            bool written = false;
            if (suffix == QLatin1String(".csv")) {
                // x, y as the results file counts them: y the file's row.
                const std::vector<double> rows(map->begin(), map->end());
                written = MapExport::writeCsv(path, MapPlane{rows.data(), r.width, r.height}, error);
            } else if (suffix == QLatin1String(".tif")) {
                written = MapExport::writeTiff(path, plane, error);
            } else {
                double lo = 0.0, hi = 0.0;
                // Lets the first finite pixel set both ends, so the 0 they start from does not
                // stretch the range of a map that lies wholly above or below it.
                bool any = false;
                for (double v : values)
                    if (std::isfinite(v)) {
                        lo = any ? std::min(lo, v) : v;
                        hi = any ? std::max(hi, v) : v;
                        any = true;
                    }
                cBar bar;
                // Keeps the bar from having no width: a map that is 3 everywhere gets 3 to 4, and
                // one with no finite pixel 0 to 1.
                MapImageSource picture = MapImageSource::fromBar(bar, lo, hi > lo ? hi : lo + 1.0);
                picture.map = plane;
                picture.name = name;
                written = MapImage::savePng(path, picture, error);
            }
            if (!written)
                fail(error);
        }
    }
    return ok;
}

void putSummary(QStringList& line, const StackResult& r)
{
    for (StackKind k : r.computed()) {
        // Only finite pixels count, in the mean and in the median. A kind without one leaves its
        // cells as they were.
        std::vector<double> v;
        for (float x : *r.map(k))
            if (std::isfinite(x))
                v.push_back(x);
        if (v.empty())
            continue;
        double sum = 0.0;
        for (double x : v)
            sum += x;
        const size_t mid = v.size() / 2;
        // nth_element puts the upper middle value at mid with nothing larger before it. For an
        // even count the largest of the lower half is the other middle: 10, 1, 3, 2 give v[2] = 3
        // and 2 below it, so the median is 2.5, while the mean is 4.
        std::nth_element(v.begin(), v.begin() + long(mid), v.end());
        double median = v[mid];
        if (v.size() % 2 == 0)
            median = 0.5 * (median + *std::max_element(v.begin(), v.begin() + long(mid)));
        const int column = SeriesSummary::stackColumn(int(k));
        // Mean and median lie side by side; a line too short for both is left alone.
        if (column + 1 < line.size()) {
            line[column] = SeriesSummary::number(sum / double(v.size()));
            line[column + 1] = SeriesSummary::number(median);
        }
    }
}

StackResultsContent contentOf(const StackResult& r, const SessionFile& session, const QString& sessionPath)
{
    return StackSession::resultsContent(
        r, QString::fromUtf8(session.toJson(QFileInfo(sessionPath).absolutePath())),
        QStringLiteral("ostra-batch " OSTRA_VERSION));
}

}  // namespace

bool has(const SessionFile& session)
{
    return session.stack && !session.stack->file.value_or(QString()).isEmpty();
}

bool hasRows(const SessionFile& session)
{
    // An image name alone makes a row count, whether or not the row is used or has an energy.
    for (const SessionFile::EnergyPoint& p : session.energyPoints)
        if (!p.image.value_or(QString()).isEmpty())
            return true;
    return false;
}

bool parseKinds(const QString& list, QVector<int>& mapKinds, QVector<int>& stackKinds, QString& bad)
{
    QVector<int> maps, stacks;
    for (const QString& item : list.split(QLatin1Char(','))) {
        const QString name = item.trimmed();
        StackKind kind;
        // Stack names are tried first, so a name known to both sides would count as a stack kind.
        // Repeats are dropped and the order of first mention is kept.
        if (stackKindOf(name, kind)) {
            if (!stacks.contains(int(kind)))
                stacks << int(kind);
            continue;
        }
        const int k = BatchExport::kindOfColumn(name);
        if (k < 0) {
            bad = name;
            return false;
        }
        if (!maps.contains(k))
            maps << k;
    }
    // Assigned only once the whole list is good; an unknown name sets bad and leaves both lists as
    // they were.
    mapKinds = maps;
    stackKinds = stacks;
    return true;
}

int run(const RunPlan& plan, const RunPlan::Run& run, const SessionFile& session, const QString& output,
        QStringList* summaryLine, QString& why)
{
    const QString& sessionPath = run.session;
    const auto refuse = [&](const QString& text) {
        why = text;
        print(stderr, QStringLiteral("ostra-batch: the stack analysis refused to run: ") + text);
        return 1;
    };
    StackSettings settings;
    QString error;
    if (!StackSession::settingsOf(session, settings, error))
        return refuse(error);
    // An SD kind asked for on the command line is made for its export.
    for (int k : plan.exports.stackKinds)
        settings.errors = settings.errors || k >= int(StackKind::LcfValenceSD);
    StackSource source;
    bool opened = false;
    // Running out of memory here becomes an ordinary refusal: opened stays false and error has the
    // message, so a series goes on to its next run.
    try {
        opened = source.open(StackSession::inputOf(session), error);
    } catch (const std::bad_alloc&) {
        error = QStringLiteral("there is not enough memory to read the flat and dark fields of %1")
                    .arg(session.stack->file.value_or(QString()));
    }
    if (!opened)
        return refuse(error);
    QByteArray keep;
    // Read after the source is open, because the mask is read with its width and height. An unset
    // or empty name leaves keep empty.
    if (const std::optional<QString>& m = session.stack->mask; m && !m->isEmpty()) {
        Mask mask;
        if (!MaskFile::read(*m, source.width(), source.height(), RowOrder::TopDown, mask, error))
            return refuse(error);
        keep = mask.keep;
    }
    for (const QString& line : source.repairLog())
        print(stdout, QStringLiteral("Stack: ") + line);
    for (const QString& line : source.alignmentLog())
        print(stdout, QStringLiteral("Stack: ") + line);
    print(stdout, QStringLiteral("Stack: %1, %2 frames of %3 x %4 pixels, energies from %5")
                      .arg(source.frames() > 0 ? session.stack->file.value_or(QString()) : QString())
                      .arg(source.frames())
                      .arg(source.width())
                      .arg(source.height())
                      .arg(source.energySource()));
    StackResult result;
    bool ran = false;
    try {
        ran = StackAnalysis::run(settings, source.energies(), source, keep, 0, result, error);
    } catch (const std::bad_alloc&) {
        // A stack larger than the memory left for its maps: refused, not a crash.
        result = StackResult();
        error = QStringLiteral("there is not enough memory for the maps of %1 x %2 pixels")
                    .arg(source.width())
                    .arg(source.height());
    }
    // Printed before ran is tested, so a refused analysis still shows its log. After a lack of
    // memory the result has been replaced by a blank one.
    for (const QString& line : result.log)
        print(stdout, QStringLiteral("Stack: ") + line);
    if (plan.timing)
        for (const auto& [step, seconds] : result.seconds)
            print(stderr, QStringLiteral("timing: stack %1 %2 s").arg(step).arg(seconds, 0, 'f', 6));
    if (!ran)
        return refuse(error);
    print(stdout,
          QStringLiteral("Stack: %1 pixels analysed, %2 masked").arg(result.analysed).arg(result.masked));
    if (!result.clusterSpectra.empty())
        print(stdout, QStringLiteral("Stack: %1 clusters on %2 scores after %3 iterations")
                          .arg(result.clusterSpectra.size())
                          .arg(result.scoresUsed)
                          .arg(result.iterations));

    int status = 0;
    QVector<SessionInput> inputs = session.namedInputs();
    // The session file joins its own inputs, so that the results file and the maps are kept from
    // replacing it.
    inputs.append({sessionPath, SessionFile::tr("Session")});
    QString results = run.stackResults;
    // --no-write leaves out what the command line does not name.
    if (results.isEmpty() && !output.isEmpty() && !plan.noWrite) {
        // completeBaseName cuts only the last suffix: out/run.1.dat gives out/run.1.h5.
        const QFileInfo o(output);
        results = o.dir().filePath(o.completeBaseName() + QStringLiteral(".h5"));
    }
    if (!results.isEmpty()) {
        if (const QString refused = WriteGuard::refusal(results, inputs); !refused.isEmpty()) {
            why = refused;
            print(stderr, QStringLiteral("ostra-batch: ") + refused);
            status = 1;
        } else if (!StackResultsFile::write(results, contentOf(result, session, sessionPath), error)) {
            why = error;
            print(stderr, QStringLiteral("ostra-batch: ") + error);
            status = 1;
        }
    }
    // Goes ahead even when the results file failed; a failed map then replaces why.
    if (plan.exports.ofStack() && !exportMaps(plan.exports, result, sessionPath, inputs, why))
        status = 1;
    // The values go into the summary even if writing a file failed, as the analysis itself
    // succeeded.
    if (summaryLine)
        putSummary(*summaryLine, result);
    return status;
}

}  // namespace BatchStack
