#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

#include "StackKind.h"
#include "StackSettings.h"

class Progress;

// A stack's absorbance, one band of rows at a time with every frame of it:
// the whole stack is never held.
class StackBands
{
public:
    virtual ~StackBands() = default;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual int frames() const = 0;
    // Rows [row, row + rows) of the given frames (file order numbers),
    // frame after frame: out[j * rows * width + r * width + x] for
    // frames[j]; NaN where a pixel has no value. Called from several
    // threads at once.
    virtual bool read(int row, int rows, const std::vector<int>& frames, float* out, QString& error) = 0;
};

// Everything a stack analysis computed. Maps are width x height, index =
// column + width * row, row 0 the file's first.
struct StackResult
{
    int width = 0;
    int height = 0;
    std::vector<double> energies;          // eV of the frames used, increasing
    std::vector<std::vector<float>> maps;  // by kind; empty for a kind not computed
    const std::vector<float>* map(StackKind kind) const
    {
        const std::vector<float>& m = maps[size_t(kind)];
        return m.empty() ? nullptr : &m;
    }
    std::vector<StackKind> computed() const;

    QStringList referenceNames;
    std::vector<double> valences;
    std::vector<std::vector<double>> references;  // normalised, at `energies`

    // Principal components over the PCA window's frames.
    std::vector<double> pcaEnergies;
    std::vector<double> pcaMean;
    std::vector<double> eigenvalues;              // every one, largest first
    std::vector<double> explainedVariance;        // eigenvalue / sum of them
    std::vector<std::vector<double>> components;  // the score maps' spectra

    // Clusters over the first scores, and each one's mean normalised
    // spectrum at `energies`.
    int scoresUsed = 0;
    int iterations = 0;
    std::vector<std::vector<double>> clusterCentres;
    std::vector<std::vector<double>> clusterSpectra;
    std::vector<qint64> clusterSizes;

    // Seconds per step: "pixels" (reading, absorbance, normalisation, edge
    // kinds, fit), "pca" (covariance, eigenvectors and the scores' pass),
    // "kmeans", "cluster-spectra" (the mean spectra's pass).
    std::vector<std::pair<QString, double>> seconds;

    qint64 analysed = 0;
    qint64 masked = 0;
    qint64 missing = 0;  // a frame without a value
    qint64 noEdge = 0;   // no edge step, or none reaching half of it
    qint64 noFit = 0;    // the fit found no fractions
    QStringList log;
};

class StackAnalysis
{
    Q_DECLARE_TR_FUNCTIONS(StackAnalysis)
public:
    // energies: eV, one per frame of the bands in file order. mask: empty,
    // or one byte per pixel, 0 for a pixel left out. threads: 0 for the
    // policy of the parallel layer. The result is the same for any number
    // of threads. False, with the reason, when nothing could be computed.
    // progress, when given, counts the bands of every pass and is looked at
    // between bands: a cancel stops the run, false, with cancelled() telling
    // it from a failure.
    static bool run(const StackSettings& settings, const std::vector<double>& energies, StackBands& bands,
                    const QByteArray& mask, int threads, StackResult& out, QString& error,
                    Progress* progress = nullptr);
    static QString cancelledText();

    // Rows per band for frames of this width: about 2 M values a band,
    // whatever the threads.
    static int bandRows(int width, int frames, int height);
};
