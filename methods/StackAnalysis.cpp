/*
 * Turns a stack of image frames into per-pixel maps in up to three passes over the data, read in
 * bands of rows by several threads. Pass 1 normalises each unmasked pixel's spectrum, stores the
 * edge and fit values, and gathers the sums for a covariance; its eigenvectors give the scores of
 * pass 2, k-means groups the pixels by those scores, and pass 3 averages the spectra of each
 * cluster. The passes share a byte per pixel saying whether it was analysed, and the later ones
 * follow it. Threads write separate pixels of the maps, while sums go through OrderedSum in band
 * order, so the number of threads does not change them. Without components the work ends after
 * pass 1, and without clusters after pass 2.
 */
#include "StackAnalysis.h"

#include <Eigen/Dense>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <limits>
#include <map>
#include <mutex>

#include "Parallel.h"
#include "Progress.h"
#include "StackClusters.h"
#include "StackModel.h"

namespace {

// Fills new maps, so a pixel that no pass writes to reads as having no value.
constexpr float NaNf = std::numeric_limits<float>::quiet_NaN();
// The seed of the clusters' k-means++: fixed, so that a run repeats.
constexpr std::uint64_t ClusterSeed = 0;

// Why a pixel has no values.
enum class Pixel { Analysed, Masked, Missing, NoEdge, NoFit };

// Sums a band adds to the whole, added in band order so that the totals do
// not depend on which thread finished first.
template <class Partial, class Add>
class OrderedSum
{
public:
    explicit OrderedSum(Add a)
        : add(a)
    {
    }
    // Bands may arrive in any order: if 2, 0, 1 come in, 2 waits, 0 is added at once, and the
    // arrival of 1 adds 1 and then 2. A band without pixels has to be put as well, or those after
    // it would wait in `pending` for good.
    void put(int band, Partial&& p)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        pending.emplace(band, std::move(p));
        for (auto it = pending.find(next); it != pending.end(); it = pending.find(next)) {
            add(it->second);
            pending.erase(it);
            ++next;
        }
    }

private:
    // Runs with the mutex held, so the totals it adds to need no lock of their own.
    Add add;
    std::mutex mutex;
    std::map<int, Partial> pending;
    int next = 0;
};

// Lets the caller name only Partial and have the lambda's type deduced. The mutex makes the object
// neither copyable nor movable, so the return relies on being built in place.
template <class Partial, class Add>
OrderedSum<Partial, Add> orderedSum(Add add)
{
    return OrderedSum<Partial, Add>(add);
}

// Runs band(b, rows of it, absorbance of the frames) for every band, read
// on the thread that works it; the first failure stops the rest.
template <class Band>
bool overBands(StackBands& bands, const std::vector<int>& frames, int rowsPerBand, int threads,
               Progress* progress, QString& error, Band band)
{
    const int h = bands.height();
    // Rounded up, so that a last, shorter band takes the remaining rows: 10 rows in bands of 4
    // make 3 bands, the last with 2 rows.
    const int count = (h + rowsPerBand - 1) / rowsPerBand;
    std::atomic<int> next{0};
    std::atomic<bool> failed{false};
    std::mutex errorMutex;
    // More threads than bands would find nothing to do.
    const int use = std::max(1, std::min(threads, count));
    Parallel::together(
        use,
        [&] {
            // Each worker keeps one buffer for its bands. The frames lie in it one after another,
            // so pixel p of frame k is at k * (pixels of the band) + p.
            std::vector<float> buffer;
            // Workers draw band numbers from the shared counter, so a slow band does not hold up
            // the others. A failure is noticed before the next band, and bands already begun run
            // to their end.
            for (int b = next++; b < count && !failed; b = next++) {
                if (progress && progress->cancelled()) {
                    const std::lock_guard<std::mutex> lock(errorMutex);
                    // exchange returns the old value, so only the first worker to fail writes
                    // `error`; later failures leave its text alone.
                    if (!failed.exchange(true))
                        error = StackAnalysis::cancelledText();
                    return;
                }
                const int row = b * rowsPerBand;
                const int rows = std::min(rowsPerBand, h - row);
                buffer.resize(size_t(rows) * size_t(bands.width()) * frames.size());
                QString why;
                // Several workers may be in read at the same time, on different rows, so it has to
                // allow concurrent calls.
                if (!bands.read(row, rows, frames, buffer.data(), why)) {
                    const std::lock_guard<std::mutex> lock(errorMutex);
                    if (!failed.exchange(true))
                        error = why;
                    return;
                }
                // Also runs on several threads at once: it may write only to what belongs to its
                // own band, or through an atomic or an OrderedSum.
                band(b, row, rows, buffer.data());
                if (progress)
                    progress->advance();
            }
        },
        [] {});
    return !failed;
}

}  // namespace

// run gives storage only to the kinds it was asked for, so an empty map means that the kind was
// not computed.
std::vector<StackKind> StackResult::computed() const
{
    std::vector<StackKind> kinds;
    for (int k = 0; k < kStackKindCount; ++k)
        if (!maps[size_t(k)].empty())
            kinds.push_back(StackKind(k));
    return kinds;
}

// Aims at 2^21 = 2097152 values per band, which keeps each worker's buffer small: 1024 pixels by
// 100 frames are 102400 values a row, hence 20 rows. A wider row still gives one row, and there
// are no more rows than the height.
int StackAnalysis::bandRows(int width, int frames, int height)
{
    const qint64 perRow = std::max<qint64>(1, qint64(width) * std::max(1, frames));
    return int(std::clamp<qint64>((qint64(1) << 21) / perRow, 1, std::max(1, height)));
}

QString StackAnalysis::cancelledText()
{
    return tr("the analysis was cancelled");
}

// Settings are checked before anything is read. An empty mask takes all pixels; otherwise a zero
// byte leaves its pixel out. When it returns false, `error` holds the reason and `out` may be
// partly filled, so its contents are not to be used.
bool StackAnalysis::run(const StackSettings& s, const std::vector<double>& frameEnergies, StackBands& bands,
                        const QByteArray& mask, int threads, StackResult& out, QString& error,
                        Progress* progress)
{
    out = StackResult();
    const int w = bands.width();
    const int h = bands.height();
    const int F = bands.frames();
    if (w <= 0 || h <= 0 || F <= 0 || int(frameEnergies.size()) != F) {
        error = tr("the stack has %1 frames and %2 energies").arg(F).arg(frameEnergies.size());
        return false;
    }
    // Multiplied in 64 bits, because width times height may not fit an int.
    const qint64 pixels = qint64(w) * h;
    if (!mask.isEmpty() && mask.size() != pixels) {
        error = tr("the mask has %1 pixels, the stack's frames %2 x %3").arg(mask.size()).arg(w).arg(h);
        return false;
    }
    if (s.references.size() > size_t(kStackMaxReferences)) {
        error = tr("%1 references; the analysis takes at most %2")
                    .arg(s.references.size())
                    .arg(kStackMaxReferences);
        return false;
    }
    if (s.components < 0 || s.components > kStackMaxComponents) {
        error = tr("%1 components asked for; there are score maps for 0 to %2")
                    .arg(s.components)
                    .arg(kStackMaxComponents);
        return false;
    }
    // Zero is let through, as it means that no clusters are wanted.
    if (s.clusters != 0
        && (s.clusters < StackSettings::leastClusters || s.clusters > StackSettings::mostClusters)) {
        error = tr("%1 clusters asked for; the clusters are %2 to %3")
                    .arg(s.clusters)
                    .arg(StackSettings::leastClusters)
                    .arg(StackSettings::mostClusters);
        return false;
    }
    // The scores matter only when clusters are made, so they are left unchecked otherwise.
    if (s.clusters > 0 && s.components > 0 && (s.scores < 1 || s.scores > s.components)) {
        error = tr("the clusters are to be made on %1 scores; there are %2 score maps")
                    .arg(s.scores)
                    .arg(s.components);
        return false;
    }
    StackModel model;
    if (!StackModel::build(s, frameEnergies, model, out.log, error))
        return false;
    // Zero or a negative number of threads asks for as many as are available.
    if (threads <= 0)
        threads = Parallel::available();

    out.width = w;
    out.height = h;
    out.energies = model.energy;
    out.maps.assign(size_t(kStackKindCount), {});
    const int m = int(model.references.size());
    const int components = s.components;
    // Clusters are made from PCA scores, so a request for clusters without components makes none.
    const bool clustering = components > 0 && s.clusters > 0;
    // The kinds listed from here on get a map. Others stay empty, which pass 1 tests before it
    // stores a value.
    std::vector<StackKind> kinds{StackKind::EdgeStep, StackKind::E0Half,   StackKind::E0Slope,
                                 StackKind::WlEnergy, StackKind::WlHeight, StackKind::PreEdgeMean};
    if (m > 0) {
        for (int r = 0; r < m; ++r)
            kinds.push_back(stackFraction(r));
        kinds.insert(kinds.end(), {StackKind::LcfValence, StackKind::LcfResidual, StackKind::LcfRFactor});
        if (s.errors) {
            kinds.push_back(StackKind::LcfValenceSD);
            for (int r = 0; r < m; ++r)
                kinds.push_back(stackFractionSD(r));
        }
    }
    for (int c = 0; c < components; ++c)
        kinds.push_back(stackComponent(c));
    if (clustering)
        kinds.insert(kinds.end(), {StackKind::Cluster, StackKind::ClusterDistance});
    // The maps get their full size before the threads start, so workers can write their own pixels
    // without a lock.
    for (StackKind k : kinds)
        out.maps[size_t(k)].assign(size_t(pixels), NaNf);
    for (const StackReference& r : s.references)
        out.referenceNames << r.name;
    out.valences = model.valences;
    out.references = model.references;

    using Clock = std::chrono::steady_clock;
    Clock::time_point started = Clock::now();
    // Records the time since the previous lap under the name of the step that has just ended.
    const auto lap = [&](const char* step) {
        const Clock::time_point now = Clock::now();
        out.seconds.emplace_back(QString::fromLatin1(step),
                                 std::chrono::duration<double>(now - started).count());
        started = now;
    };
    const int n = model.used();
    const int rowsPerBand = bandRows(w, F, h);
    const int bandCount = (h + rowsPerBand - 1) / rowsPerBand;
    // A byte per pixel and not vector<bool>, whose packed bits would let threads at a band's
    // border disturb each other's flags.
    std::vector<unsigned char> analysed(size_t(pixels), 0);
    // Lets pass 2 work out where each band's pixels begin in the list of points.
    std::vector<qint64> keptInBand(size_t(bandCount), 0);
    // Indexed by the values of Pixel, so its length has to follow that enum.
    std::atomic<qint64> counted[5] = {};
    const int fp = model.pca.count;
    const bool pca = components > 0;
    // overBands advances once per band, so the total is the bands times the passes to come: 12
    // bands with PCA and clusters make 36 steps.
    if (progress)
        progress->setTotal(qint64(bandCount) * (1 + (pca ? 1 : 0) + (clustering ? 1 : 0)));

    // The normalised spectrum of pixel p of a band, or why there is none.
    const auto normalised = [&](const float* band, qint64 bandPixels, qint64 p, qint64 at, double* mu,
                                double* norm, StackModel::Normalised& nm) {
        // `at` counts pixels over the whole frame, as the mask does, while p counts within the
        // band.
        if (!mask.isEmpty() && mask.at(int(at)) == 0)
            return Pixel::Masked;
        const float* spectrum = band + p;
        // A spectrum is spread over the buffer with a stride of one frame: in a band of 2000
        // pixels, frame 3 of pixel 5 is at 3 * 2000 + 5 = 6005. One non-finite frame is enough to
        // give the pixel up.
        for (int k = 0; k < n; ++k) {
            const double v = spectrum[qint64(k) * bandPixels];
            if (!std::isfinite(v))
                return Pixel::Missing;
            mu[k] = v;
        }
        return model.normalise(mu, norm, nm) ? Pixel::Analysed : Pixel::NoEdge;
    };

    // Pass 1: every kind a pixel gives alone, and the sums of the PCA's
    // covariance.
    struct Moments
    {
        qint64 count = 0;
        Eigen::VectorXd sum;
        Eigen::MatrixXd cross;
    };
    Moments total;
    total.sum = Eigen::VectorXd::Zero(fp);
    total.cross = Eigen::MatrixXd::Zero(fp, fp);
    auto moments = orderedSum<Moments>([&](const Moments& b) {
        total.count += b.count;
        // A band without kept pixels leaves its sum and cross without a size, and Eigen could not
        // add them to totals of size fp.
        if (b.count > 0) {
            total.sum += b.sum;
            total.cross += b.cross;
        }
    });
    // What pass 2 needs of a pixel besides its PCA window's frames: the
    // pre-edge line and the step.
    std::vector<double> lines(pca ? size_t(pixels) * 4 : 0);
    const bool ok =
        overBands(bands, model.order, rowsPerBand, threads, progress, error,
                  [&](int b, int row, int rows, const float* band) {
                      std::vector<double> mu(static_cast<size_t>(n)), norm(static_cast<size_t>(n));
                      float values[kStackKindCount];
                      const qint64 count = qint64(rows) * w;
                      // Has room for all pixels of the band, but only the first `kept` rows are
                      // filled and read.
                      Eigen::MatrixXd x(pca ? count : 0, fp);
                      qint64 kept = 0;
                      qint64 reasons[5] = {};
                      for (qint64 p = 0; p < count; ++p) {
                          const qint64 at = qint64(row) * w + p;
                          StackModel::Normalised nm{};
                          Pixel state = normalised(band, count, p, at, mu.data(), norm.data(), nm);
                          // A spectrum that could be normalised may still have no edge values; it
                          // is counted under the same reason.
                          if (state == Pixel::Analysed && !model.edgeKinds(norm.data(), nm, values))
                              state = Pixel::NoEdge;
                          if (state == Pixel::Analysed && m > 0) {
                              const StackLcf::Fit f = model.lcf.fit(norm.data() + model.fit.first);
                              double sum = 0.0, weighted = 0.0;
                              for (int r = 0; r < m; ++r) {
                                  sum += f.fraction[r];
                                  weighted += f.fraction[r] * model.valences[size_t(r)];
                                  values[int(stackFraction(r))] = float(f.fraction[r]);
                              }
                              // The points fitted less the coefficients left free, the divisor of
                              // the residual's variance: 40 points and 3 coefficients leave 37.
                              const int dof = model.fit.count - model.lcf.freeCoefficients();
                              // A sum of zero is turned away because the valence divides by it.
                              if (!f.ok || !(sum != 0.0)) {
                                  state = Pixel::NoFit;
                              } else {
                                  // Dividing by the sum makes this a weighted mean even when the
                                  // fractions do not add up to 1: 0.6 and 0.3 with valences 2 and
                                  // 3 give 2.1 / 0.9 = 2.33.
                                  values[int(StackKind::LcfValence)] = float(weighted / sum);
                                  values[int(StackKind::LcfResidual)] = float(std::sqrt(f.rss / dof));
                                  values[int(StackKind::LcfRFactor)] = float(f.rss / f.yy);
                                  if (s.errors) {
                                      double valenceSD = 0.0, fractionSD[kStackMaxReferences];
                                      model.lcf.errors(f, model.valences.data(), valenceSD, fractionSD);
                                      values[int(StackKind::LcfValenceSD)] = float(valenceSD);
                                      for (int r = 0; r < m; ++r)
                                          values[int(stackFractionSD(r))] = float(fractionSD[r]);
                                  }
                              }
                          }
                          // Counted once the state is final, so a pixel adds to exactly one
                          // reason.
                          ++reasons[int(state)];
                          // A pixel that failed at any step stores nothing, not even edge values
                          // it already had, so its maps stay NaN. The cluster map is the
                          // exception: 0 there means no cluster.
                          if (state != Pixel::Analysed) {
                              if (clustering)
                                  out.maps[size_t(StackKind::Cluster)][size_t(at)] = 0.0f;
                              continue;
                          }
                          analysed[size_t(at)] = 1;
                          // Four doubles per pixel, the three terms of the pre-edge line and the
                          // step, let pass 2 normalise without reading the frames outside the PCA
                          // window.
                          if (pca) {
                              double* line = lines.data() + size_t(at) * 4;
                              line[0] = nm.pre[0];
                              line[1] = nm.pre[1];
                              line[2] = nm.pre[2];
                              line[3] = nm.step;
                          }
                          // The test for an empty map passes over kinds without a value, such as
                          // the fractions of absent references, whose places in `values` were not
                          // set.
                          for (int k = 0; k <= int(StackKind::LcfRFactor); ++k)
                              if (!out.maps[size_t(k)].empty())
                                  out.maps[size_t(k)][size_t(at)] = values[k];
                          for (int k = int(StackKind::LcfValenceSD);
                               s.errors && k <= int(StackKind::LcfFraction4SD); ++k)
                              if (!out.maps[size_t(k)].empty())
                                  out.maps[size_t(k)][size_t(at)] = values[k];
                          if (pca) {
                              for (int j = 0; j < fp; ++j)
                                  x(kept, j) = norm[size_t(model.pca.first + j)];
                          }
                          ++kept;
                      }
                      keptInBand[size_t(b)] = kept;
                      // Added once per band rather than once per pixel, which keeps threads from
                      // contending for the counters.
                      for (int r = 0; r < 5; ++r)
                          counted[r] += reasons[r];
                      if (pca) {
                          Moments part;
                          part.count = kept;
                          if (kept > 0) {
                              const auto rowsKept = x.topRows(kept);
                              part.sum = rowsKept.colwise().sum().transpose();
                              part.cross = Eigen::MatrixXd::Zero(fp, fp);
                              // Adds X^T X for the kept rows X but computes only its lower
                              // triangle, since the product is symmetric. The lines after it
                              // mirror that into a full matrix, through a separate one so that
                              // cross is not read while it is overwritten.
                              part.cross.selfadjointView<Eigen::Lower>().rankUpdate(rowsKept.transpose());
                              const Eigen::MatrixXd full = part.cross.selfadjointView<Eigen::Lower>();
                              part.cross = full;
                          }
                          // Put even when the band kept nothing, because OrderedSum waits for this
                          // number before it adds later bands.
                          moments.put(b, std::move(part));
                      }
                  });
    if (!ok)
        return false;
    lap("pixels");
    out.analysed = counted[int(Pixel::Analysed)];
    out.masked = counted[int(Pixel::Masked)];
    out.missing = counted[int(Pixel::Missing)];
    out.noEdge = counted[int(Pixel::NoEdge)];
    out.noFit = counted[int(Pixel::NoFit)];
    // Masked pixels are not reported here: they were left out on request.
    if (out.missing + out.noEdge + out.noFit > 0)
        out.log
            << tr("%1 pixels could not be analysed and are NaN: %2 with a frame missing, %3 without an edge "
                  "in range, %4 without a fit")
                   .arg(out.missing + out.noEdge + out.noFit)
                   .arg(out.missing)
                   .arg(out.noEdge)
                   .arg(out.noFit);
    if (out.analysed == 0) {
        error = tr("no pixel of the stack could be analysed");
        return false;
    }
    if (!pca)
        return true;
    // The covariance divides by the number of pixels less one.
    if (out.analysed < 2) {
        error = tr("the PCA needs two analysed pixels; there is %1").arg(out.analysed);
        return false;
    }
    if (clustering && out.analysed < s.clusters) {
        error =
            tr("%1 clusters asked for, but only %2 pixels are analysed").arg(s.clusters).arg(out.analysed);
        return false;
    }

    // The covariance over energies and its eigenvectors, largest first, each
    // signed so that its largest element (the first of equal ones) is positive.
    const double kept = double(total.count);
    // One pass over the pixels is enough because the mean is taken out afterwards: the values 1
    // and 3 have sum 4 and cross 10, so the variance is (10 - 16 / 2) / 1 = 2.
    const Eigen::VectorXd mean = total.sum / kept;
    const Eigen::MatrixXd cov = (total.cross - total.sum * total.sum.transpose() / kept) / (kept - 1.0);
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(cov);
    if (eigen.info() != Eigen::Success) {
        error = tr("the PCA's eigen-decomposition did not converge");
        return false;
    }
    out.pcaEnergies.assign(model.energy.begin() + model.pca.first,
                           model.energy.begin() + model.pca.first + fp);
    out.pcaMean.assign(mean.data(), mean.data() + fp);
    double trace = 0.0;
    // Rounding can push an eigenvalue that should be zero slightly below it. Such values count as
    // zero here and in the shares, so no share is negative.
    for (int j = 0; j < fp; ++j)
        trace += std::max(0.0, eigen.eigenvalues()(j));
    Eigen::MatrixXd v(fp, components);
    for (int j = 0; j < fp; ++j) {
        // Eigen returns the eigenvalues in increasing order, so they are read from the end.
        const int from = fp - 1 - j;
        const double value = eigen.eigenvalues()(from);
        out.eigenvalues.push_back(value);
        out.explainedVariance.push_back(trace > 0.0 ? std::max(0.0, value) / trace : 0.0);
        // Eigenvalues and shares are kept for the whole window, vectors only for the components
        // asked for.
        if (j >= components)
            continue;
        Eigen::VectorXd c = eigen.eigenvectors().col(from);
        int top = 0;
        for (int i = 1; i < fp; ++i)
            if (std::fabs(c(i)) > std::fabs(c(top)))
                top = i;
        // An eigenvector's sign is arbitrary, so one is fixed to keep score maps comparable: (0.6,
        // -0.8) becomes (-0.6, 0.8).
        if (c(top) < 0)
            c = -c;
        v.col(j) = c;
        out.components.emplace_back(c.data(), c.data() + fp);
    }

    // Pass 2: the scores of every analysed pixel, and the points the
    // clusters are made of, in pixel order.
    std::vector<qint64> firstKept(size_t(bandCount), 0);
    // A running sum of the bands before: 5, 3 and 4 kept pixels make the bands start at points 0,
    // 5 and 8. Threads can then fill `points` without overlapping, in the order a single thread
    // would.
    for (int b = 1; b < bandCount; ++b)
        firstKept[size_t(b)] = firstKept[size_t(b) - 1] + keptInBand[size_t(b) - 1];
    const int dims = clustering ? s.scores : 0;
    // One row of `dims` scores per analysed pixel; empty when no clusters are made.
    std::vector<double> points(size_t(out.analysed) * size_t(dims));
    // Only the PCA window's frames are read again: the lines and steps of
    // pass 1 normalise them to the values pass 1 had.
    const std::vector<int> window(model.order.begin() + model.pca.first,
                                  model.order.begin() + model.pca.first + fp);
    if (!overBands(bands, window, rowsPerBand, threads, progress, error,
                   [&](int b, int row, int rows, const float* band) {
                       std::vector<double> x(static_cast<size_t>(fp));
                       qint64 next = firstKept[size_t(b)];
                       const qint64 count = qint64(rows) * w;
                       for (qint64 p = 0; p < count; ++p) {
                           const qint64 at = qint64(row) * w + p;
                           if (!analysed[size_t(at)])
                               continue;
                           const double* line = lines.data() + size_t(at) * 4;
                           // This band holds only the window's frames, so j indexes it directly,
                           // while the model counts from the first used frame and needs pca.first
                           // added.
                           for (int j = 0; j < fp; ++j)
                               x[size_t(j)] =
                                   model.normalisedAt(model.pca.first + j,
                                                      double(band[qint64(j) * count + p]), line, line[3])
                                   - mean(j);
                           for (int c = 0; c < components; ++c) {
                               double score = 0.0;
                               for (int j = 0; j < fp; ++j)
                                   score += x[size_t(j)] * v(j, c);
                               out.maps[size_t(stackComponent(c))][size_t(at)] = float(score);
                               // Only the first `dims` scores enter the clustering, in double
                               // precision; the maps hold all of them as floats.
                               if (c < dims)
                                   points[size_t(next) * size_t(dims) + size_t(c)] = score;
                           }
                           ++next;
                       }
                   }))
        return false;
    // Nothing after pass 2 reads the lines, so their 32 bytes per pixel are released before the
    // clustering.
    lines = std::vector<double>();
    lap("pca");
    if (!clustering)
        return true;

    const StackClusters::Outcome k = StackClusters::kMeans(points, dims, s.clusters, ClusterSeed, threads);
    points = std::vector<double>();
    lap("kmeans");
    out.scoresUsed = dims;
    out.iterations = k.iterations;
    out.clusterCentres = k.centres;
    out.clusterSizes.assign(k.sizes.begin(), k.sizes.end());
    // Not a failure: the result is kept and the log tells of it.
    if (!k.converged)
        out.log
            << tr("the clusters still moved after %1 iterations; the last ones are kept").arg(k.iterations);
    {
        std::vector<float>& cluster = out.maps[size_t(StackKind::Cluster)];
        std::vector<float>& distance = out.maps[size_t(StackKind::ClusterDistance)];
        // Labels and distances come in the order of `points`, which is that of the analysed
        // pixels, so one counter walking the frame matches them up.
        qint64 next = 0;
        for (qint64 at = 0; at < pixels; ++at) {
            if (!analysed[size_t(at)])
                continue;
            // Labels from k-means start at 0; they are raised by one because 0 in this map marks a
            // pixel without a cluster.
            cluster[size_t(at)] = float(k.labels[size_t(next)] + 1);
            distance[size_t(at)] = float(k.distance[size_t(next)]);
            ++next;
        }
    }

    // Pass 3: each cluster's mean normalised spectrum.
    const int clusters = s.clusters;
    // One row of n sums per cluster, so energy i of cluster c is at c * n + i.
    std::vector<double> spectra(size_t(clusters) * size_t(n), 0.0);
    auto spectrumSums = orderedSum<std::vector<double>>([&](const std::vector<double>& part) {
        for (size_t i = 0; i < part.size(); ++i)
            spectra[i] += part[i];
    });
    const std::vector<float>& labels = out.maps[size_t(StackKind::Cluster)];
    if (!overBands(bands, model.order, rowsPerBand, threads, progress, error,
                   [&](int b, int row, int rows, const float* band) {
                       std::vector<double> mu(static_cast<size_t>(n)), norm(static_cast<size_t>(n));
                       std::vector<double> part(size_t(clusters) * size_t(n), 0.0);
                       for (qint64 p = 0, count = qint64(rows) * w; p < count; ++p) {
                           const qint64 at = qint64(row) * w + p;
                           if (!analysed[size_t(at)])
                               continue;
                           StackModel::Normalised nm{};
                           // The result is not tested: the pixel passed this same step in pass 1,
                           // and the frames are expected to read the same again.
                           normalised(band, count, p, at, mu.data(), norm.data(), nm);
                           // Turns the map's label back into a row number, cluster 1 being row 0.
                           // Unanalysed pixels, whose label is 0, have to be skipped before this
                           // or the row would be -1.
                           double* into = part.data() + size_t(int(labels[size_t(at)]) - 1) * size_t(n);
                           for (int i = 0; i < n; ++i)
                               into[i] += norm[size_t(i)];
                       }
                       spectrumSums.put(b, std::move(part));
                   }))
        return false;
    for (int c = 0; c < clusters; ++c) {
        // A cluster without pixels keeps this NaN spectrum, which avoids a division by zero and
        // leaves the list with one entry per cluster.
        std::vector<double> average(size_t(n), std::numeric_limits<double>::quiet_NaN());
        if (out.clusterSizes[size_t(c)] > 0)
            for (int i = 0; i < n; ++i)
                average[size_t(i)] =
                    spectra[size_t(c) * size_t(n) + size_t(i)] / double(out.clusterSizes[size_t(c)]);
        out.clusterSpectra.push_back(average);
    }
    lap("cluster-spectra");
    return true;
}
