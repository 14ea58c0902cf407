/*
 * Turns a session into what a stack analysis needs, and a finished analysis into the content of
 * its results file. The edge fields come from the session's text fields, the other options from
 * its optional stack object, and a value left out gets a default here or stays unset for the
 * analysis to choose. Reading the settings also loads the reference spectra, so that step can
 * fail; finding the frame source and packing the results report no failure. The functions share no
 * state and can be called in any order.
 */
#include "StackSession.h"

#include <QFileInfo>

#include <algorithm>

#include "AMutE.h"
#include "FrameSource.h"

namespace StackSession {

namespace {

// The fallback serves only a field that is absent: without EdgeE the edge is 8350, but with EdgeE
// present and blank it is 0.
double field(const SessionFile& s, const char* name, double fallback)
{
    const auto it = s.fields.find(QLatin1String(name));
    // As the panel reads its fields: a text that is no number reads as 0.
    return it == s.fields.end() ? fallback : it.value().trimmed().toDouble();
}

// An unset range stays unset instead of becoming 0 to 0, which would pass for a window that was
// asked for.
std::optional<StackRange> rangeOf(const std::optional<SessionFile::Range>& r)
{
    if (!r)
        return std::nullopt;
    return StackRange{r->low, r->high};
}

}  // namespace

bool settingsOf(const SessionFile& s, StackSettings& out, QString& error)
{
    // A session without a stack object is treated as one whose stack keys are all unset, so the
    // defaults below apply.
    const SessionFile::Stack st = s.stack.value_or(SessionFile::Stack());
    out.edge = field(s, "EdgeE", 8350.0);
    out.preEdgeEnd = field(s, "PreEEndDE", -50.0);
    out.postEdgeStart = field(s, "PostEStartDE", 100.0);
    // The comparison is exact and case-sensitive: any other text gives linear lines without an
    // error.
    out.lines = st.lines.value_or(QStringLiteral("linear")) == QLatin1String("victoreen")
                    ? StackSettings::Lines::Victoreen
                    : StackSettings::Lines::Linear;
    out.preRange = rangeOf(st.preRange);
    out.postRange = rangeOf(st.postRange);
    out.fitRange = rangeOf(st.fitRange);
    out.pcaRange = rangeOf(st.pcaRange);
    out.sumToOne = st.sumToOne.value_or(true);
    out.nonNegative = st.nonNegative.value_or(false);
    out.components = st.components.value_or(5);
    // Clusters cannot be made on more scores than there are components: with 2 components the
    // default of 3 scores becomes 2. With 0 components the bound is still 1, so the default
    // becomes 1.
    out.scores = std::min(st.scores.value_or(3), std::max(1, out.components));
    out.clusters = st.clusters.value_or(4);
    // The session's errors key asks for SD maps of every kind that has them.
    out.errors = s.errors.has_value() || st.sdMaps.value_or(false);
    // The caller may pass settings that were filled before. On failure the list holds the
    // references read ahead of the failing one.
    out.references.clear();
    // The used reference rows with a spectrum, in row order, each on its
    // own corrected energies.
    for (int k = 0; k < s.references.size(); ++k) {
        const SessionFile::Reference& r = s.references[k];
        if (!r.use.value_or(false) || r.file.value_or(QString()).isEmpty())
            continue;
        // One unreadable reference stops the whole analysis instead of being left out, since a fit
        // on fewer references would give other fractions.
        AMutE spectrum;
        if (!spectrum.readFile(*r.file) || !spectrum.valid) {
            error = QStringLiteral("the reference %1 (Ref %2) cannot be read").arg(*r.file).arg(k + 1);
            return false;
        }
        StackReference ref;
        // The number is that of the session row, not of the list: with row 1 unused, the first
        // entry is Ref 2.
        ref.name = QStringLiteral("Ref %1 (%2)").arg(k + 1).arg(QFileInfo(*r.file).fileName());
        ref.valence = r.valence.value_or(QString()).trimmed().toDouble();
        // Subtracted from each energy, so a point at 8352 eV with a dE of 2 lands at 8350. A
        // missing or unreadable text means no shift.
        const double shift = r.dE.value_or(QString()).trimmed().toDouble();
        for (const MutPoint& p : spectrum.points) {
            ref.energy.push_back(p.energy - shift);
            ref.mu.push_back(p.mu);
        }
        out.references.push_back(ref);
    }
    return true;
}

StackInput inputOf(const SessionFile& s)
{
    const SessionFile::Stack st = s.stack.value_or(SessionFile::Stack());
    StackInput in;
    in.file = st.file.value_or(QString());
    in.hdf5 = DetectorFile::kindOf(in.file) == DetectorFile::Kind::Hdf5;
    in.dataset = st.dataset.value_or(QString());
    in.energyDataset = st.energyDataset.value_or(QString());
    in.flatDataset = st.flatDataset.value_or(QString());
    in.darkDataset = st.darkDataset.value_or(QString());
    in.energies = st.energies.value_or(QString());
    // A key that is present but empty still counts as set: an empty flat in the stack object hides
    // the session's flat. The same order, stack object, session, then default, holds for the five
    // values after it.
    in.flat = st.flat.value_or(s.flat.value_or(QString()));
    in.dark = st.dark.value_or(s.dark.value_or(QString()));
    in.binning = st.binning.value_or(s.binning.value_or(1));
    in.align = st.align.value_or(s.align.value_or(false));
    in.repair = st.repair.value_or(s.repair.value_or(false));
    return in;
}

StackResultsContent resultsContent(const StackResult& r, const QString& sessionJson, const QString& program)
{
    StackResultsContent c;
    c.width = r.width;
    c.height = r.height;
    // Only pointers to the map values are stored, while the spectra and lists below are handed
    // over by value.
    for (StackKind k : r.computed())
        c.maps.push_back({stackKindName(k), r.map(k)->data()});
    c.energies = r.energies;
    if (!r.references.empty())
        c.spectra.push_back({QStringLiteral("references"), r.references, r.referenceNames});
    if (!r.components.empty()) {
        QStringList names;
        for (size_t k = 0; k < r.components.size(); ++k)
            names << QStringLiteral("PC%1").arg(k + 1);
        c.spectra.push_back({QStringLiteral("components"), r.components, names});
        // The mean is wrapped as a list of one spectrum, without names, to fit the same form as
        // the components.
        c.spectra.push_back({QStringLiteral("pca_mean"), {r.pcaMean}, {}});
        c.values.push_back({QStringLiteral("pca_energies"), r.pcaEnergies});
        c.values.push_back({QStringLiteral("eigenvalues"), r.eigenvalues});
        c.values.push_back({QStringLiteral("explained_variance"), r.explainedVariance});
    }
    if (!r.clusterSpectra.empty()) {
        QStringList names;
        std::vector<double> sizes;
        // Sizes are looked up by the index of the spectrum, so the result must hold a size for
        // each cluster spectrum.
        for (size_t k = 0; k < r.clusterSpectra.size(); ++k) {
            names << QStringLiteral("Cluster %1").arg(k + 1);
            sizes.push_back(double(r.clusterSizes[k]));
        }
        c.spectra.push_back({QStringLiteral("clusters"), r.clusterSpectra, names});
        c.spectra.push_back({QStringLiteral("cluster_centres"), r.clusterCentres, names});
        c.values.push_back({QStringLiteral("cluster_sizes"), sizes});
    }
    if (!r.valences.empty())
        c.values.push_back({QStringLiteral("valences"), r.valences});
    c.texts.push_back({QStringLiteral("session"), sessionJson});
    c.texts.push_back({QStringLiteral("program"), program});
    // The pixel counts are written even when they are zero; the iterations go in only when there
    // are clusters.
    c.numbers.push_back({QStringLiteral("analysed_pixels"), double(r.analysed)});
    c.numbers.push_back({QStringLiteral("masked_pixels"), double(r.masked)});
    c.numbers.push_back({QStringLiteral("missing_pixels"), double(r.missing)});
    c.numbers.push_back({QStringLiteral("no_edge_pixels"), double(r.noEdge)});
    c.numbers.push_back({QStringLiteral("no_fit_pixels"), double(r.noFit)});
    if (!r.clusterSpectra.empty())
        c.numbers.push_back({QStringLiteral("cluster_iterations"), double(r.iterations)});
    return c;
}

}  // namespace StackSession
