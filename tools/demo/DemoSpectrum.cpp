/*
 * Interpolates, mixes and writes sampled spectra. The values of a mixture are rounded through the
 * same text format that write uses, so those in memory equal those read back from the file.
 */
#include "DemoSpectrum.h"

#include <QFile>

#include <charconv>
#include <string>

namespace {

// The shortest text that reads back as exactly the same double.
char* putEnergy(char* p, char* end, double e)
{
    return std::to_chars(p, end, e).ptr;
}

char* putMu(char* p, char* end, double mu)
{
    return std::to_chars(p, end, mu, std::chars_format::fixed, 6).ptr;
}

}  // namespace

// Linear between neighbouring points, and beyond either end the outermost segment is extended.
// Energies must ascend without repeats, because their difference is a divisor. One point gives a
// constant, none gives 0.
double DemoSpectrum::muAt(double e) const
{
    const int n = energy.size();
    if (n < 2)
        return n == 1 ? mu[0] : 0.0;
    int i = 0;
    if (e > energy[n - 1])
        i = n - 2;
    else
        while (i < n - 2 && energy[i + 1] < e)
            ++i;
    return mu[i] + (mu[i + 1] - mu[i]) / (energy[i + 1] - energy[i]) * (e - energy[i]);
}

// Mixes point by point, so both spectra must lie on the same energy grid.
DemoSpectrum DemoSpectrum::mixture(const DemoSpectrum& first, double a, const DemoSpectrum& second)
{
    DemoSpectrum mixed;
    mixed.energy = first.energy;
    mixed.mu.resize(first.mu.size());
    for (int k = 0; k < first.mu.size(); ++k)
        mixed.mu[k] = roundedMu(a * first.mu[k] + (1.0 - a) * second.mu[k]);
    return mixed;
}

// 1.23456789 becomes the text 1.234568 and then the double nearest to that.
double DemoSpectrum::roundedMu(double mu)
{
    char buf[64];
    char* end = putMu(buf, buf + sizeof buf, mu);
    double back = 0.0;
    std::from_chars(buf, end, back);
    return back;
}

bool DemoSpectrum::write(const QString& path, const QStringList& comments, QString& error) const
{
    std::string text;
    for (const QString& line : comments)
        text += "# " + line.toStdString() + '\n';
    char buf[96];
    for (int k = 0; k < energy.size(); ++k) {
        char* p = putEnergy(buf, buf + sizeof buf, energy[k]);
        *p++ = ' ';
        p = putMu(p, buf + sizeof buf, mu[k]);
        *p++ = '\n';
        text.append(buf, p);
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(text.data(), qint64(text.size())) != qint64(text.size())) {
        error = QStringLiteral("cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}
