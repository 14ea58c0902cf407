/*
 * Averages a rectangle of a stack into one spectrum, and evaluates such a spectrum against a
 * model. The reading half fills mu by frame in file order, and the model half picks from it
 * through model.order, so the vector passes from one to the other unchanged. Evaluation runs in
 * stages: normalisation, edge values, then the reference fit. A stage that can't go on leaves its
 * members at NaN or empty, and only missing edge values let the next stage run.
 */
#include "StackSpectrum.h"

#include <algorithm>
#include <cmath>

#include "StackAnalysis.h"
#include "StackModel.h"

bool StackSpectrum::read(StackBands& bands, int x0, int y0, int x1, int y1, std::vector<double>& mu,
                         QString& error)
{
    const int w = bands.width();
    const int h = bands.height();
    const int f = bands.frames();
    // Clipping keeps a rectangle that hangs over the border: x0 = -3 and x1 = 5 read columns 0 to
    // 4. One wholly outside ends with x0 >= x1 and is refused.
    x0 = std::max(0, x0);
    y0 = std::max(0, y0);
    x1 = std::min(w, x1);
    y1 = std::min(h, y1);
    if (x0 >= x1 || y0 >= y1 || f <= 0) {
        error = tr("the region holds no pixel of the stack's %1 x %2").arg(w).arg(h);
        return false;
    }
    std::vector<int> frames(static_cast<size_t>(f));
    for (int k = 0; k < f; ++k)
        frames[size_t(k)] = k;
    std::vector<double> sum(size_t(f), 0.0);
    std::vector<qint64> count(size_t(f), 0);
    // A band of rows at a time, as the analysis reads, so that a tall region
    // never holds more than a band of every frame.
    const int rowsPerBand = StackAnalysis::bandRows(w, f, h);
    std::vector<float> buffer;
    for (int row = y0; row < y1; row += rowsPerBand) {
        const int rows = std::min(rowsPerBand, y1 - row);
        // The band spans the full width because bands.read selects rows only; samples lie by
        // frame, then row, then column.
        buffer.resize(size_t(rows) * size_t(w) * size_t(f));
        if (!bands.read(row, rows, frames, buffer.data(), error))
            return false;
        const qint64 plane = qint64(rows) * w;
        for (int k = 0; k < f; ++k) {
            const float* frame = buffer.data() + qint64(k) * plane;
            for (int r = 0; r < rows; ++r)
                for (int x = x0; x < x1; ++x) {
                    const float v = frame[qint64(r) * w + x];
                    // Each frame has its own divisor, so 0.2, NaN and 0.4 average to 0.3.
                    if (std::isfinite(v)) {
                        sum[size_t(k)] += double(v);
                        ++count[size_t(k)];
                    }
                }
        }
    }
    // mu is first written here, so a failed read leaves the caller's vector as it was.
    mu.assign(size_t(f), NaN);
    for (int k = 0; k < f; ++k)
        if (count[size_t(k)] > 0)
            mu[size_t(k)] = sum[size_t(k)] / double(count[size_t(k)]);
    return true;
}

StackSpectrum StackSpectrum::of(const StackModel& model, const std::vector<double>& mu)
{
    StackSpectrum s;
    const int n = model.used();
    s.energy = model.energy;
    s.raw.resize(size_t(n));
    bool complete = true;
    for (int k = 0; k < n; ++k) {
        const int frame = model.order[size_t(k)];
        s.raw[size_t(k)] = frame < int(mu.size()) ? mu[size_t(frame)] : NaN;
        complete = complete && std::isfinite(s.raw[size_t(k)]);
    }
    if (!complete || n == 0)
        return s;
    std::vector<double> norm(static_cast<size_t>(n));
    StackModel::Normalised nm{};
    if (!model.normalise(s.raw.data(), norm.data(), nm))
        return s;
    s.normalised = norm;
    s.step = nm.step;
    float kinds[kStackKindCount];
    if (model.edgeKinds(norm.data(), nm, kinds)) {
        s.e0Half = double(kinds[int(StackKind::E0Half)]);
        s.e0Slope = double(kinds[int(StackKind::E0Slope)]);
        s.wlEnergy = double(kinds[int(StackKind::WlEnergy)]);
        s.wlHeight = double(kinds[int(StackKind::WlHeight)]);
    }
    const int m = int(model.references.size());
    if (m == 0)
        return s;
    const StackLcf::Fit f = model.lcf.fit(norm.data() + model.fit.first);
    if (!f.ok)
        return s;
    double sum = 0.0, weighted = 0.0;
    for (int r = 0; r < m; ++r) {
        s.fractions.push_back(f.fraction[r]);
        sum += f.fraction[r];
        weighted += f.fraction[r] * model.valences[size_t(r)];
    }
    // The fractions need not sum to 1: 0.6 and 0.3 at valences 2 and 3 give 2.1 / 0.9 = 2.33.
    s.valence = sum != 0.0 ? weighted / sum : NaN;
    s.fitFirst = model.fit.first;
    for (int i = 0; i < model.fit.count; ++i) {
        const int k = model.fit.first + i;
        double y = 0.0;
        for (int r = 0; r < m; ++r)
            y += f.fraction[r] * model.references[size_t(r)][size_t(k)];
        s.fit.push_back(y);
        s.residual.push_back(norm[size_t(k)] - y);
    }
    return s;
}
