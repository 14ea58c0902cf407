/*
 * Builds the two Help menu texts as complete HTML strings for a rich-text view. Each piece of
 * prose is translated first, then escaped, and only then wrapped in its tags, so translators work
 * on plain text. The functions share no state and look the translations up at the time of the
 * call, so the catalogues installed by then decide the language.
 */
#include "HelpPages.h"

#include <QStringList>

namespace {

// Takes plain text, already translated. An ampersand or angle bracket in it is shown as a
// character, and markup passed in would be shown too, not applied.
QString paragraph(const QString& text)
{
    return QStringLiteral("<p>") + text.toHtmlEscaped() + QStringLiteral("</p>");
}

// One level below the page title that methods() writes itself.
QString heading(const QString& text)
{
    return QStringLiteral("<h3>") + text.toHtmlEscaped() + QStringLiteral("</h3>");
}

}  // namespace

// The texts quote labels, result formats and file names of the program word for word, as copies
// with no link to the code that produces them. Whoever renames a button or changes a result text
// has to change it here too. The English source is also the key of its translation: an edited
// paragraph appears in English until the catalogue has an entry for the new wording.
QString HelpPages::methods()
{
    // The order of the list is the order on the page.
    const QStringList parts = {
        QStringLiteral("<h2>") + tr("Methods").toHtmlEscaped() + QStringLiteral("</h2>"),
        paragraph(tr(
            "Every method works on the rows of the energy-point table ticked \"Use\" and on the reference rows ticked \"Use\" that hold a spectrum. The \"Calc.\" button beside the result field calculates the target spectrum; the \"Calc.\" button under the table calculates every pixel of the images, which the maps and histograms show. Any change of an input calculates everything again; the message log says why a calculation refused to run.")),
        heading(tr("Victoreen lines and edge jump")),
        paragraph(tr(
            "Every spectrum gets two Victoreen lines A + B lambda^3 + C lambda^4 (lambda the wavelength): one fitted below \"Pre Edge End\", one above \"Post Edge Start\", both relative to \"Edge[eV]\". Their gap at the edge is the edge jump, the step of mu t, which is proportional to the amount of absorber (dMut). Under \"More Conds\", \"Refs: Sub.\" and \"Target: Sub.\" choose which line is subtracted before the values enter the table.")),
        heading(tr("Non-isosbestic-point method (\"Non Equiv. Meth.\")")),
        paragraph(tr(
            "Fits mu t at every used energy as a weighted sum of the reference spectra plus a background, \"Linear\" (C0 + C1 E) or \"Vic.\" (C0 + C1 lambda^3 + C2 lambda^4). Needs at least two references with a spectrum, and at least as many used rows as unknowns: the number of references plus 2 (\"Linear\") or plus 3 (\"Vic.\"). It needs no isosbestic point and no V point.")),
        paragraph(tr(
            "Result: \"Result of NEQ :: r1 : r2 ..., Valence = v, t = t\". The r are the references' Ratios, their shares of the edge jump; v is the valence, the references' valences weighted by the fit; t is the total edge jump, also shown in \"Amount dMut\". Each reference row shows its Ratio and its dMut, its part of the edge jump. Per pixel: maps of Valence, Amount (t), Ratio 1 to 4, dMut 1 to 4 and the background terms mu0 (C0), C1 and C2.")),
        heading(tr("Four-points method (\"multi points\")")),
        paragraph(tr(
            "Uses the first two references in use and their valences. The used rows are isosbestic points, energies where the two references absorb alike once scaled by their edge jumps, except the V point (column \"Non Equiv.\"), an energy where they differ. \"3ps\" takes three rows (two isosbestic points and V); \"Exact 4 points\" takes four and solves t, mu0 and k exactly through the three isosbestic points; \"Least Square\" (\"4ps2\") takes four or more and finds them by least squares over all isosbestic points.")),
        paragraph(tr(
            "Results: \"3ps: a = ..., Valence = ...\", \"a = ..., Valence = ..., t/ts = ...\" (exact) and \"4ps2: a = ..., Valence = ..., t/ts = ...\". a is the fraction of the first reference, Valence = a v1 + (1 - a) v2, and t/ts the thickness relative to the references. Per pixel it gives a and t: the valence and thickness histograms and the columns of the result file.")),
        heading(tr("Linear combination fit (\"LCF\")")),
        paragraph(tr(
            "Fits the target spectrum, normalised by its two Victoreen lines, between the lowest and the highest energy of the rows ticked \"LCF F.P.\" (at least two), as a weighted sum of the normalised spectra of the references in use (at least two) plus a constant. Result: \"Result of LCF :: f1 : f2 ..., Valence = v, Base = b\": the weights scaled to sum to one, the valence from the weights, and the constant. Each fit adds a point to \"LCF vs MPS\", the LCF valence against that of the last target calculation; the fitted curve is drawn in \"Muts\".")),
        heading(tr("Result files")),
        paragraph(tr(
            "\"Write\" calculates the maps again and writes the result map file: a four-points result in fixed columns, a non-isosbestic-point result in the columns ticked under \"Record Select\". Two histogram files, NAME_HGAlpha and NAME_HGThick, are written beside it.")),
    };
    // No separator is needed, because each piece closes its own tag.
    return parts.join(QString());
}

// Names two Qt versions because they can differ: QT_VERSION_STR is fixed when the program is
// compiled, while qVersion() reports the library loaded at run time.
QString HelpPages::about()
{
    // OSTRA_VERSION has to be defined as a quoted string for QStringLiteral to accept it. The
    // title does not pass through heading(), so the version goes in unescaped. The two-argument
    // arg() below fills both places in one pass, so nothing inside the first value is taken for a
    // place marker.
    return QStringLiteral("<h3>ostra %1</h3>").arg(QStringLiteral(OSTRA_VERSION))
           + paragraph(tr(
               "Valence, fraction and thickness maps from XAFS images at a few energies and the spectra of up to four references."))
           + paragraph(tr("Built with Qt %1, running with Qt %2.")
                           .arg(QStringLiteral(QT_VERSION_STR), QString::fromLatin1(qVersion())))
           + paragraph(
               tr("Licensed under the MIT licence: see the LICENSE file that comes with the program."));
}
