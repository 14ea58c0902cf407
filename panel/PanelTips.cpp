/*
 * Puts translated tool tips on the controls of the panel, its reference and energy-point rows, and
 * its graph and map windows. The texts stand in constant tables as untranslated source strings and
 * are tied to their widgets in three ways: by object name, by map kind as an index, or by position
 * in a row. PanelTips::apply() goes from the general to the particular, and since a later
 * setToolTip() replaces an earlier one, that order decides which text a control ends up with.
 * Nothing is stored here between calls, and only widgets that exist when apply() runs receive a
 * text.
 */
#include "PanelTips.h"

#include <QCoreApplication>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "ARefFile.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"
#include "MapKind.h"

// Every control says what its term means: the panel is read by scientists
// who know XAFS but not this program's abbreviations. The texts have a
// context of their own, so that they live in the program's own catalogue.

namespace {

// One table entry that ties an object name to its text. Both pointers refer to string literals, so
// the tables own nothing and need no clean-up.
struct Tip
{
    // Compared exactly, case included, with the widgets' objectName(). It need not be unique:
    // "FileName" or "XPos" may match several widgets below one root, and each of them then gets
    // the text.
    const char* name;
    // The source text, still untranslated, which is also the key of the catalogue lookup. It is
    // wrapped in QT_TRANSLATE_NOOP in the tables because lupdate cannot collect a string that
    // reaches translate() only through a variable.
    const char* text;
};

// Looks the text up at the moment of the call rather than when the tables are initialised, which
// may be before any translator is installed. Without a matching translation Qt returns the source
// text itself, so a tip is then shown in English.
QString tipText(const char* text)
{
    // The context given here has to equal the first argument of the QT_TRANSLATE_NOOP marks. If
    // the two differ, the lookup finds nothing and the tips stay untranslated.
    return QCoreApplication::translate("PanelTips", text);
}

// Sets one text on every widget of that name below root, at any depth; root itself is not
// considered. A name that matches nothing is passed over silently, so after renaming a widget its
// table entry must be changed by hand. named() below, in contrast, asserts that its control
// exists.
void setTip(QWidget* root, const QString& name, const QString& text)
{
    for (QWidget* w : root->findChildren<QWidget*>(name))
        w->setToolTip(text);
}

// What each map kind is, in the order of MapKind.
const char* const kindTexts[] = {
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "Ratio 1: the share of reference 1 in the pixel (for the four-points method, the fraction a of the first reference)."),
    QT_TRANSLATE_NOOP("PanelTips", "Ratio 2: the share of reference 2 in the pixel."),
    QT_TRANSLATE_NOOP("PanelTips", "Ratio 3: the share of reference 3 in the pixel."),
    QT_TRANSLATE_NOOP("PanelTips", "Ratio 4: the share of reference 4 in the pixel."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "dMut 1: the part of the pixel's edge jump (the step of mu t at the edge) due to reference 1, that is the amount of absorber in that state (non-isosbestic-point method)."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "dMut 2: the part of the pixel's edge jump due to reference 2 (non-isosbestic-point method)."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "dMut 3: the part of the pixel's edge jump due to reference 3 (non-isosbestic-point method)."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "dMut 4: the part of the pixel's edge jump due to reference 4 (non-isosbestic-point method)."),
    QT_TRANSLATE_NOOP("PanelTips",
                      "mu0: the constant term C0 of the background of the non-isosbestic-point method."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "C1: the background term in E (\"Linear\") or in lambda^3 (\"Vic.\") of the non-isosbestic-point method."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "C2: the background term in lambda^4 of the non-isosbestic-point method (\"Vic.\" only; 0 for \"Linear\")."),
    QT_TRANSLATE_NOOP("PanelTips", "Valence: the references' valences weighted by their shares."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "Amount: the total edge jump t of the pixel, the amount of absorber (for the four-points method, the thickness relative to the references)."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "Residual: the RMS of the pixel's fit residual, sqrt(sum((Y - fit)^2) / (n - p)) over the n energy points the fit uses with p fitted coefficients (non-isosbestic-point method and the least-square four-points form); empty when n is not above p."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "R-factor: the residual sum of squares of the pixel's fit over the sum of squares of its edge signal, sum((Y - fit)^2) / sum((Y - background)^2), the background being the fitted background terms; 0 is a perfect fit; empty when n is not above p."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "Valence SD: the standard deviation of the pixel's valence, from the fit's residual or from the counting statistics as \"Errors from\" under \"More Conds\" says (non-isosbestic-point method)."),
    QT_TRANSLATE_NOOP("PanelTips", "Ratio 1 SD: the standard deviation of the share of reference 1."),
    QT_TRANSLATE_NOOP("PanelTips", "Ratio 2 SD: the standard deviation of the share of reference 2."),
    QT_TRANSLATE_NOOP("PanelTips", "Ratio 3 SD: the standard deviation of the share of reference 3."),
    QT_TRANSLATE_NOOP("PanelTips", "Ratio 4 SD: the standard deviation of the share of reference 4."),
};

// Applied with the whole panel as root, so an entry reaches every descendant with its name, which
// is what the file selector entries at the end rely on. Names do not repeat within the table, so
// the order of entries has no effect. The histogram boxes of the ratios, the dMuts, the valence
// and the amount are absent because apply() composes their texts from kindTexts.
const Tip formTips[] = {
    {"ErrorsFrom",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Errors from: where the SD maps come from. \"fit residual\": each pixel's covariance sigma^2 (X'X)^-1, sigma^2 the residual sum of squares over n - p. \"counting statistics\": each energy's absorbance variance 1/I + 1/I0 in photons, from a pair of intensities or a detector frame with its flat and dark fields; the fit is then weighted by it, and the valence and fractions are those of the weighted fit.")},
    {"GainE",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Gain: the detector's counts per photon, which turn counts into photons for the counting statistics (1 for a photon-counting detector).")},
    {"NonNegCB",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Fractions >= 0: the non-isosbestic-point fit of every pixel and of the target keeps each reference's share non-negative (the best fit with some shares held at zero where the plain fit gives a negative one).")},
    {"TargetDMut",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Amount dMut: the target's total edge jump t from the non-isosbestic-point method, a measure of the amount of absorber.")},
    {"SelectedFs",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Spectra drawn in \"Muts\" for comparison only; they take no part in any calculation.")},
    {"RemoveAFile", QT_TRANSLATE_NOOP("PanelTips", "Remove the display-only spectrum chosen in the list.")},
    {"NNone", QT_TRANSLATE_NOOP("PanelTips", "Draw the spectra in \"Muts\" as measured.")},
    {"NBySubPre",
     QT_TRANSLATE_NOOP("PanelTips",
                       "Draw the spectra in \"Muts\" with their pre-edge Victoreen line subtracted.")},
    {"NByEJ",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Draw the spectra in \"Muts\" with the pre-edge line subtracted and divided by the edge jump.")},
    {"NBy2Vics",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Draw the spectra in \"Muts\" normalised by their two Victoreen lines: 0 on the pre-edge line, 1 on the post-edge line.")},
    {"FullRangeCB",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Show the whole energy range of the spectra in \"Muts\", not only the range around the edge.")},
    {"MapWGrid",
     QT_TRANSLATE_NOOP("PanelTips", "Outline the pixels of the maps where they are large enough to see.")},
    {"ShowDMap",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Open the data map: the absorbance image of the energy-point row chosen under \"Show Map\".")},
    {"ShowMap",
     QT_TRANSLATE_NOOP("PanelTips",
                       "Open the result map: the quantity chosen in \"Map Select\", pixel by pixel.")},
    {"ShowDAB",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Open the graph window: the spectra, \"Muts\", \"LCF vs MPS\", the histograms and the dMut/valence scatter.")},
    {"EdgeE",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Edge energy E0 in eV. The edge found in a reference file is written here; the Victoreen lines of every spectrum are fitted relative to it.")},
    {"PreEEndDE",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "End of the pre-edge region in eV, relative to E0. The pre-edge Victoreen line A + B lambda^3 + C lambda^4 (lambda the wavelength) is fitted to the points below it.")},
    {"PostEStartDE",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Start of the post-edge region in eV, relative to E0. The post-edge Victoreen line is fitted to the points above it; the gap between the two lines at E0 is the edge jump.")},
    {"LCFB",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "LCF: linear combination fit of the target spectrum, normalised by its two Victoreen lines, as a sum of the normalised reference spectra plus a constant, between the lowest and highest energy of the rows ticked \"LCF F.P.\".")},
    {"LCFRes",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Result of LCF :: the fractions of the references, the valence, and Base, the constant of the fit. Each fit adds a point to \"LCF vs MPS\".")},
    {"CalcTargetB", QT_TRANSLATE_NOOP("PanelTips", "Calculate the target spectrum with the chosen method.")},
    {"CalcRes", QT_TRANSLATE_NOOP("PanelTips",
                                  "Result for the target. Four-points method: a (the fraction of the first reference), Valence and t/ts (the thickness relative to the references); \"3ps:\" marks the three-point form, \"4ps2:\" the least-square form. Non-isosbestic-point method: the references' Ratios, Valence and t (the total edge jump).")},
    {"radioButton",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Four-points method, on the first two references: isosbestic energy points, where the two references absorb alike once scaled by their edge jumps, and one V point where they differ. \"3ps\": two isosbestic points and V; \"Exact 4 points\": three and V, solved exactly; \"4ps2\" (Least Square): four rows or more, by least squares.")},
    {"TypeNonEquiv",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Non-isosbestic-point method: fits mu t at every used energy as a weighted sum of the reference spectra plus a linear or Victoreen background. Needs no isosbestic point and no V point, but at least as many used rows as unknowns (the references plus 2, plus 3 with \"Vic.\").")},
    {"Binning",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Binning of detector frames (TIFF, HDF5) as they are read, for every row: counts and flat and dark fields are summed over n x n blocks before the absorbance is taken, absorbance is averaged; the maps have the binned size.")},
    {"RepairCB",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Find the dead and hot pixels of the detector from the flat and dark fields and give each the median of its valid neighbours before the absorbance is taken. Off, they are left as read, and those without a positive value are missing.")},
    {"AlignFrames",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Align the detector frames of the used rows to the frame of the V point's row (else the last used row) by phase correlation, to correct a sample that drifted between energies. The log gives each row's shift; pixels a shift leaves without data are missing.")},
    {"DispCondsB",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Show further conditions: the background line subtracted from the spectra, the four-points form, the background of the non-isosbestic-point method.")},
    {"SubPreEforRef",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Subtract the pre-edge Victoreen line from the reference spectra before their values enter the table.")},
    {"SubPostEforRef",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Subtract the post-edge Victoreen line from the reference spectra before their values enter the table.")},
    {"SubPreEforTarget",
     QT_TRANSLATE_NOOP("PanelTips", "Subtract the pre-edge Victoreen line from the target spectrum.")},
    {"SubPostEforTarget",
     QT_TRANSLATE_NOOP("PanelTips", "Subtract the post-edge Victoreen line from the target spectrum.")},
    {"TypeTMKisExact",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Exact 4 points: t, mu0 and k solved exactly through three isosbestic points (four rows in use). Shown for reference; not changeable.")},
    {"TypeTMKisLS",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Least Square (\"4ps2\"): t, mu0 and k by least squares over all isosbestic points (four rows or more); t/ts is the thickness relative to the references.")},
    {"NonEquivBGLinear",
     QT_TRANSLATE_NOOP("PanelTips",
                       "Background of the non-isosbestic-point method: a straight line C0 + C1 E.")},
    {"NonEquivBGVic",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Background of the non-isosbestic-point method: a Victoreen curve C0 + C1 lambda^3 + C2 lambda^4 (needs one more used row).")},
    {"CalcMapB",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Calculate the maps over every pixel of the images with the chosen method, and their histograms.")},
    {"WriteB",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Calculate the maps and write the result map file with the recorded quantities, and its two histogram files beside it.")},
    {"HgMut0",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "mu0: the constant background term of the non-isosbestic-point method. No graph draws its histogram.")},
    {"HgC1", QT_TRANSLATE_NOOP(
                 "PanelTips",
                 "C1: a background term of the non-isosbestic-point method. No graph draws its histogram.")},
    {"HgC2", QT_TRANSLATE_NOOP(
                 "PanelTips",
                 "C2: a background term of the non-isosbestic-point method. No graph draws its histogram.")},
    {"HgAFrom", QT_TRANSLATE_NOOP("PanelTips", "Lower end of the valence and ratio histograms.")},
    {"HgATo", QT_TRANSLATE_NOOP("PanelTips", "Upper end of the valence and ratio histograms.")},
    {"HgABoxes", QT_TRANSLATE_NOOP("PanelTips", "Number of bins of the valence and ratio histograms.")},
    {"HgAAuto",
     QT_TRANSLATE_NOOP("PanelTips",
                       "Set the valence range from the references' valences at every calculation.")},
    {"HgTFrom", QT_TRANSLATE_NOOP("PanelTips", "Lower end of the dMut (edge jump) histograms.")},
    {"HgTTo", QT_TRANSLATE_NOOP("PanelTips", "Upper end of the dMut (edge jump) histograms.")},
    {"HgTBoxes", QT_TRANSLATE_NOOP("PanelTips", "Number of bins of the dMut histograms.")},
    {"HgTAuto", QT_TRANSLATE_NOOP("PanelTips", "Set the dMut range from the data at every calculation.")},
    {"Message",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Message log: results, and why a calculation refused to run. The newest line is at the bottom; drag the bar above to make it taller.")},
    // In every file selector.
    {"SelectB",
     QT_TRANSLATE_NOOP("PanelTips", "Choose a file. In the dialog, a highlighted file is read at once.")},
    {"FileName", QT_TRANSLATE_NOOP("PanelTips", "The chosen file. A file dropped here is chosen too.")},
    {"ClearB", QT_TRANSLATE_NOOP("PanelTips", "Clear the file name.")},
    {"dE", QT_TRANSLATE_NOOP(
               "PanelTips", "dE in eV: the energy shift of this spectrum; its energies are used as E - dE.")},
};

// Applied once per reference row with the row as root. Names such as "UseCB" and "Valence" are
// general enough to occur elsewhere in the panel, and in formTips their texts would reach every
// widget so named, not just those of a reference row.
const Tip referenceTips[] = {
    {"UseCB",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Use this reference. The four-points method takes the first two references in use; the non-isosbestic-point method and LCF take every reference in use that holds a spectrum.")},
    {"Valence", QT_TRANSLATE_NOOP("PanelTips", "Valence of this reference compound.")},
    {"RatioDisp",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "Ratio: this reference's share of the target's edge jump (non-isosbestic-point method).")},
    {"AmountDisp",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "dMut: the part of the target's edge jump due to this reference, the amount of absorber in its state (non-isosbestic-point method).")},
};

// In the order of the row's widgets below.
const char* const energyPointTips[] = {
    QT_TRANSLATE_NOOP("PanelTips", "Use this energy point in the calculations."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "V point: the non-isosbestic energy point of the four-points method, where the references absorb differently. The last row ticked counts; the non-isosbestic-point method does not need it."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "LCF F.P. (LCF fitting points): the lowest and the highest energy of the ticked rows bound the energy range of the linear combination fit; tick at least two."),
    QT_TRANSLATE_NOOP(
        "PanelTips",
        "Energy of this point in eV. Press Enter to fill the row's mu cells from the spectra; an ENERGY line in an image sets it."),
    QT_TRANSLATE_NOOP("PanelTips",
                      "mu t of the target at this energy, with the chosen background line subtracted."),
    QT_TRANSLATE_NOOP("PanelTips", "Show this row's image in the data map."),
};
// One text serves all four mu t cells of a row: %1 is replaced by the reference's number, 1 to 4,
// after the translation. A translated text must therefore keep the %1.
const char* const energyPointMutTip = QT_TRANSLATE_NOOP(
    "PanelTips", "mu t of reference %1 at this energy, with the chosen background line subtracted.");

// Kept apart from mapTips because both windows use the names "XPos", "YPos" and "PopDockB" with
// different meanings: here x and y are in the units of the graph, there they are those of a pixel.
// The root passed to setTips() decides which meaning applies.
const Tip graphTips[] = {
    {"XPos", QT_TRANSLATE_NOOP("PanelTips", "x at the mouse, in the units of the graph.")},
    {"YPos", QT_TRANSLATE_NOOP("PanelTips", "y at the mouse, in the units of the graph.")},
    {"PopDockB",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "P/D (pop out / dock): move this graph into a window of its own, or back; closing that window docks it too.")},
};

// Shared by the result map and the data map window, so a text here has to hold for both of them.
const Tip mapTips[] = {
    {"XPos", QT_TRANSLATE_NOOP("PanelTips", "x of the pixel under the mouse.")},
    {"YPos", QT_TRANSLATE_NOOP("PanelTips", "y of the pixel under the mouse.")},
    {"Val", QT_TRANSLATE_NOOP("PanelTips", "Value of the pixel under the mouse.")},
    {"MaxV", QT_TRANSLATE_NOOP("PanelTips", "Upper end of the colour scale; type a value and press Enter.")},
    {"MinV", QT_TRANSLATE_NOOP("PanelTips", "Lower end of the colour scale; type a value and press Enter.")},
    {"CBar",
     QT_TRANSLATE_NOOP("PanelTips", "Colour scale: drag its handles to change the range the colours span.")},
    {"PopDockB",
     QT_TRANSLATE_NOOP(
         "PanelTips",
         "P/D (pop out / dock): move this map into a window of its own, or back; closing that window docks it too.")},
};

// A control of the panel's form, which names each of them once.
QWidget* named(const FourPs& panel, const char* name)
{
    // The search covers all levels below the panel and returns a single widget, so the name has to
    // be unique there for the result to be definite. A name that recurs, such as "FileName", is
    // looked up through its selector instead, as fileNameOf() does. The panel can be const because
    // findChild() is a const member that still returns a modifiable widget.
    QWidget* w = panel.findChild<QWidget*>(QLatin1String(name));
    // The name must belong to an existing control, since callers use the result without a check of
    // their own. Q_ASSERT tests this in debug builds and compiles to nothing where QT_NO_DEBUG is
    // defined, so a changed name is best tried in a debug build.
    Q_ASSERT(w);
    return w;
}

// The name field of one of the form's file selectors.
QWidget* fileNameOf(const FourPs& panel, const char* selector)
{
    // Looks in two steps because the field has the same name in every selector: the selector's own
    // name picks the right one, and the second search stays inside it. The selector must contain a
    // "FileName" widget, as callers use the result directly.
    return named(panel, selector)->findChild<QWidget*>(QStringLiteral("FileName"));
}

// Taking the table by reference to an array lets the compiler deduce N, so no length is passed
// that could get out of step when entries are added. A plain pointer to Tip would not be accepted.
template <std::size_t N>
void setTips(QWidget* root, const Tip (&tips)[N])
{
    // Each entry starts a search of its own through everything below root, in table order. Were a
    // name listed twice in one table, the later entry would win.
    for (const Tip& t : tips)
        setTip(root, QString::fromLatin1(t.name), tipText(t.text));
}

}  // namespace

// Runs once the form, its rows and its three windows exist, because it writes to the widgets it
// finds and does not watch for new ones; a row created afterwards has no tips until this runs
// again. Repeating the call is harmless, as each text just replaces the former one. After a change
// of language a new call is also what brings these texts up to date, since a widget keeps the
// string it was given.
void PanelTips::apply(FourPs& panel)
{
    // Has to come before everything else here. Its "FileName" entry gives the general text to
    // every file selector in the panel, and the four calls that follow replace it on the selectors
    // with a special purpose. In the reverse order the general text would overwrite the special
    // ones.
    setTips(&panel, formTips);
    // Only the name field gets the special text; buttons named "SelectB" or "ClearB" keep the
    // general ones from formTips.
    fileNameOf(panel, "SaveFSelect")
        ->setToolTip(tipText(QT_TRANSLATE_NOOP(
            "PanelTips",
            "Name of the result map file to write; \".dat\" is added when the name has another suffix.")));
    fileNameOf(panel, "FlatField")
        ->setToolTip(tipText(QT_TRANSLATE_NOOP(
            "PanelTips",
            "Flat field: a TIFF frame of the beam without the sample, for every TIFF row of counts that names none of its own; the absorbance is ln((flat - dark) / (data - dark)). Choosing or clearing it reads those rows again.")));
    fileNameOf(panel, "DarkField")
        ->setToolTip(tipText(QT_TRANSLATE_NOOP(
            "PanelTips",
            "Dark field: a TIFF frame taken without the beam, subtracted from the frames and the flat field of every TIFF row that names none of its own; none counts as zero. Choosing or clearing it reads those rows again.")));
    // This selector comes from an accessor of the panel, so no lookup by object name is needed for
    // it, just the search for the name field inside.
    panel.mapFilesSelector()
        ->findChild<QWidget*>(QStringLiteral("FileName"))
        ->setToolTip(tipText(QT_TRANSLATE_NOOP(
            "PanelTips",
            "Several images at once, one per row from the top. TIFF files of one frame each whose names carry their energies (scan_7121.5eV.tif, scan_7.1215keV.tif), or their folder dropped here, fill the rows by energy instead.")));

    // The frame sentence is translated as a whole with its %1, so a translation can place the
    // description of the kind where its grammar needs it. It is fetched once before the loop;
    // arg() returns a new string and leaves the pattern intact for the next kind.
    const QString showIt = tipText(QT_TRANSLATE_NOOP("PanelTips", "Show in the result map. %1"));
    const QString writeIt =
        tipText(QT_TRANSLATE_NOOP("PanelTips", "Write as a column of the result map file. %1"));
    // kindTexts takes its length from its initialisers, so a kind added to MapKind without a text
    // stops the build here instead of reading past the array. Only the number is checked: two
    // texts in the wrong order compile and end up on each other's controls.
    static_assert(sizeof kindTexts / sizeof kindTexts[0] == kMapKindCount, "one text per map kind");
    for (const MapKindInfo& k : kMapKinds) {
        // Indexed by the value of the kind, not by the position in kMapKinds, so that table may be
        // in any order. The enum values have to run from 0 without gaps and follow the order of
        // kindTexts.
        const QString what = tipText(kindTexts[int(k.kind)]);
        // A kind has two controls that share its description: the button that selects it for
        // display and the box that records it in the file. With Ratio 2 the button reads "Show in
        // the result map. Ratio 2: the share of reference 2 in the pixel."
        named(panel, k.mapButton)->setToolTip(showIt.arg(what));
        named(panel, k.recordBox)->setToolTip(writeIt.arg(what));
    }
    // Two patterns, one for each histogram graph: the ratios and the valence are drawn in the
    // first, the dMuts and the amount in the second. A box given the wrong pattern would send the
    // user to the wrong graph.
    const QString inA =
        tipText(QT_TRANSLATE_NOOP("PanelTips", "Draw its histogram in \"Histgram of a\". %1"));
    const QString inDMut =
        tipText(QT_TRANSLATE_NOOP("PanelTips", "Draw its histogram in \"Histgram of dMut\". %1"));
    // The position in both lists is the reference number less one and is added to the first kind
    // of the group in the loop below, so the names must stay in ascending order.
    const char* const ratioSeries[] = {"HgRatio1", "HgRatio2", "HgRatio3", "HgRatio4"};
    const char* const dMutSeries[] = {"HgdMut1", "HgdMut2", "HgdMut3", "HgdMut4"};
    for (int k = 0; k < 4; ++k) {
        // Relies on Ratio1 to Ratio4, and likewise DMut1 to DMut4, being consecutive in MapKind.
        // In the order of kindTexts Ratio1 is 0 and DMut1 is 4, so k = 2 gives "HgRatio3" the text
        // at index 2 (Ratio 3) and "HgdMut3" the text at index 6 (dMut 3). A kind inserted inside
        // a group would shift the texts behind it.
        named(panel, ratioSeries[k])->setToolTip(inA.arg(tipText(kindTexts[int(MapKind::Ratio1) + k])));
        named(panel, dMutSeries[k])->setToolTip(inDMut.arg(tipText(kindTexts[int(MapKind::DMut1) + k])));
    }
    named(panel, "HgValence")->setToolTip(inA.arg(tipText(kindTexts[int(MapKind::Valence)])));
    // The amount is the total edge jump, of which the dMuts are the parts, so it shares their
    // graph and pattern.
    named(panel, "HgAmount")->setToolTip(inDMut.arg(tipText(kindTexts[int(MapKind::Amount)])));

    // With the row as root the search cannot leave it, and fields whose names are not in
    // referenceTips keep whatever text they already have.
    for (ARefFile* row : panel.referenceRows())
        setTips(row, referenceTips);
    const QString mutOf = tipText(energyPointMutTip);
    for (AEPoint* row : panel.energyPointRows()) {
        // The row's widgets live in the table's grid, so they are named here
        // rather than found in the row.
        const QList<QWidget*> widgets = {row->UseCB,  row->VPointCB, row->LCFCB,
                                         row->Energy, row->MutT,     row->ShowMapB};
        // Pairs widget and text by position alone: k = 3 is the Energy field and the fourth text.
        // The bound is the number of widgets, six like the texts, and no assertion ties the two,
        // so a widget added to the list needs a text at the same place in energyPointTips, or the
        // index runs past its end.
        for (int k = 0; k < widgets.size(); ++k)
            widgets[k]->setToolTip(tipText(energyPointTips[k]));
        const QList<QWidget*> muts = {row->Mut1, row->Mut2, row->Mut3, row->Mut4};
        // References are numbered from 1 for the user and the list from 0, so the cell Mut1 at k =
        // 0 reads "mu t of reference 1 at this energy".
        for (int k = 0; k < muts.size(); ++k)
            muts[k]->setToolTip(mutOf.arg(k + 1));
    }

    // The windows come after formTips, so where one of them lies below the panel and shares a name
    // with the form, its own text is the one that stays.
    setTips(panel.displayWindow(), graphTips);
    setTips(panel.resultMapWindow(), mapTips);
    setTips(panel.dataMapWindow(), mapTips);
}
