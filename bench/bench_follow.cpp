// Following a scan, two figures. Run a Release build.
//
//   ostra-bench-follow latency [--size N] DIR
//     writes the demo's scan once into DIR (2048 x 2048 by default), then
//     lands its eight frames one by one in DIR/live, as an acquisition
//     program does, while the analysis panel follows the folder: renamed
//     into it whole, and written in place in four pieces 0.1 s apart; then
//     the last frame lands five times more under new names, each replacing
//     the one before. For each of these, the time from the file being
//     complete (renamed, or its last piece written) until the panel's map
//     has been recalculated with it, the settling time (0.5 s) included:
//     their median.
//
//   ostra-bench-follow pieces [--frames N] [--seed S] DIR
//     a writer thread writes N small TIFF frames (32 x 24 pixels of random
//     counts, 1000 by default) into DIR
//     in two to six pieces each, with pauses between pieces of up to 45 %
//     of the settling time, and abandons one frame in twenty half-written as
//     a crashing writer would; the follower looks every 20 ms. Counts every
//     frame taken before its writer finished it, every taken frame whose
//     bytes differ from its source, and every finished frame never taken:
//     all three must be 0.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "DemoDataset.h"
#include "DemoOptions.h"
#include "FollowSource.h"
#include "FourPs.h"
#include "PanelFollow.h"
#include "PanelSession.h"
#include "TiffWriter.h"

namespace {

// Landings of a frame into a complete scan, each timed.
constexpr int Landings = 5;

double median(std::vector<double> v)
{
    if (v.empty())
        return -1;
    std::sort(v.begin(), v.end());
    return v.size() % 2 ? v[v.size() / 2] : 0.5 * (v[v.size() / 2 - 1] + v[v.size() / 2]);
}

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writePieces(const QString& path, const QByteArray& bytes, int pieces, const std::vector<int>& pausesMs,
                 qint64 stopAt = -1)
{
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return false;
    const qint64 piece = (bytes.size() + pieces - 1) / pieces;
    for (int k = 0; k < pieces; ++k) {
        const qint64 from = k * piece;
        qint64 n = std::min<qint64>(piece, bytes.size() - from);
        if (stopAt >= 0 && from + n > stopAt)
            n = std::max<qint64>(0, stopAt - from);
        if (n > 0 && (out.write(bytes.constData() + from, n) != n || !out.flush()))
            return false;
        if (stopAt >= 0 && from + n >= stopAt)
            return true;  // the writer crashed here
        if (k + 1 < pieces)
            QThread::msleep(static_cast<unsigned long>(pausesMs[size_t(k)]));
    }
    return true;
}

int latency(int size, const QString& dir)
{
    const QString scan = QDir(dir).filePath(QStringLiteral("scan"));
    const QString out = QDir(dir).filePath(QStringLiteral("out"));
    if (!QFile::exists(QDir(out).filePath(QStringLiteral("demo.ostra")))) {
        DemoOptions o;
        o.size = size;
        o.layouts = DemoOptions::Tiff;
        o.acquire = scan;
        o.interval = 0;
        o.outDir = out;
        QString error;
        std::printf("writing the %d x %d scan into %s\n", size, size, qPrintable(dir));
        if (!DemoDataset::write(o, {}, error)) {
            std::fprintf(stderr, "ostra-bench-follow: %s\n", qPrintable(error));
            return 1;
        }
    }
    QStringList frames = QDir(scan).entryList({QStringLiteral("*.tif")}, QDir::Files);
    const auto energy = [](QString n) {
        return n.section(QLatin1Char('_'), 1).remove(QStringLiteral("eV.tif")).toDouble();
    };
    std::sort(frames.begin(), frames.end(),
              [&](const QString& a, const QString& b) { return energy(a) < energy(b); });

    for (const bool inPlace : {false, true}) {
        const QString live = QDir(dir).filePath(QStringLiteral("live"));
        QDir(live).removeRecursively();
        QDir().mkpath(live);
        FourPs panel;
        SessionFile session;
        QString error;
        if (!SessionFile::read(QDir(out).filePath(QStringLiteral("demo.ostra")), session, error))
            return 1;
        for (SessionFile::EnergyPoint& p : session.energyPoints)
            p.image.reset();
        PanelSession::apply(panel, session);
        PanelFollow follow(panel);
        PanelFollow::Settings s;
        s.source = live;
        if (!follow.start(s, error)) {
            std::fprintf(stderr, "ostra-bench-follow: %s\n", qPrintable(error));
            return 1;
        }
        std::vector<double> waits;
        // The first seven frames make the rows ready; then the last one
        // lands again and again under new names, each replacing the one
        // before at its energy, so that every landing makes a map.
        QStringList landings = frames;
        const QString last = frames.last();
        for (int k = 1; k <= Landings; ++k)
            landings << QStringLiteral("again%1_%2").arg(k).arg(last.section(QLatin1Char('_'), 1));
        for (int k = 0; k < landings.size(); ++k) {
            const QString name = landings[k];
            const QByteArray bytes = bytesOf(QDir(scan).filePath(k < frames.size() ? name : last));
            const QString target = QDir(live).filePath(name);
            if (inPlace) {
                writePieces(target, bytes, 4, {100, 100, 100});
            } else {
                QFile part(QDir(live).filePath(QLatin1Char('.') + name + QStringLiteral(".part")));
                if (!part.open(QIODevice::WriteOnly) || part.write(bytes) != bytes.size())
                    return 1;
                part.close();
                part.rename(target);
            }
            QElapsedTimer clock;
            clock.start();
            const int before = follow.framesTaken();
            QEventLoop loop;
            QObject::connect(&follow, &PanelFollow::taken, &loop, [&](int n) {
                if (n > before)
                    loop.quit();
            });
            QTimer::singleShot(30000, &loop, &QEventLoop::quit);
            loop.exec();
            const double seconds = clock.nsecsElapsed() / 1e9;
            const bool mapped = panel.lastMapRefusal().isEmpty();
            std::printf("  %-6s %-26s %.3f s%s\n", inPlace ? "pieces" : "rename", qPrintable(name), seconds,
                        mapped ? "" : " (no map yet)");
            if (mapped && k >= frames.size())
                waits.push_back(seconds);
        }
        std::printf("%s: median %.3f s from the frame complete to the map made with it (%zu frames)\n",
                    inPlace ? "written in place in pieces" : "renamed into the folder", median(waits),
                    waits.size());
        follow.stop();
    }
    return 0;
}

int pieces(int count, unsigned seed, const QString& dir)
{
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    constexpr double Settle = 0.1;  // s
    std::mt19937 random(seed);
    struct Source
    {
        QByteArray bytes;
        bool crashed = false;
    };
    std::map<QString, Source> sources;
    std::mutex lock;
    std::map<QString, bool> finished;  // written to the end
    std::atomic<bool> writing{true};
    // The frames first, so that the writer spends its time writing.
    std::vector<std::pair<QString, QByteArray>> made;
    {
        const QString staging = QDir(dir).filePath(QStringLiteral(".staging.tif"));
        for (int k = 0; k < count; ++k) {
            DetectorFrame f;
            f.width = 32;
            f.height = 24;
            f.kind = SampleKind::Unsigned;
            f.bits = 16;
            f.samples.resize(size_t(f.width) * f.height);
            for (double& v : f.samples)
                v = double(random() % 60000);
            QString error;
            writeTiffStack(staging, {f}, TiffLayout(), error);
            made.emplace_back(QStringLiteral("f%1_%2eV.tif").arg(k, 5, 10, QLatin1Char('0')).arg(8000 + k),
                              bytesOf(staging));
        }
        QFile::remove(staging);
    }
    std::thread writer([&] {
        std::mt19937 r(seed + 1);
        for (const auto& [name, bytes] : made) {
            const int n = 2 + int(r() % 5);
            std::vector<int> pauses;
            for (int k = 0; k + 1 < n; ++k)
                pauses.push_back(int(r() % int(Settle * 1000 * 0.45)));
            const bool crash = r() % 20 == 0;
            const qint64 stopAt = crash ? qint64(r() % quint64(bytes.size())) : -1;
            {
                const std::lock_guard<std::mutex> g(lock);
                sources[name] = Source{bytes, crash};
                finished[name] = false;
            }
            writePieces(QDir(dir).filePath(name), bytes, n, pauses, stopAt);
            const std::lock_guard<std::mutex> g(lock);
            finished[name] = !crash;
        }
        writing = false;
    });
    FollowSource follow;
    FollowSource::Options o;
    o.settleSeconds = Settle;
    QString error;
    follow.open(dir, o, error);
    int taken = 0, early = 0, differ = 0, crashedTaken = 0;
    std::map<QString, bool> seen;
    QStringList logged;
    const auto look = [&] {
        const FollowSource::Poll p = follow.poll();
        for (const QString& line : p.log)
            logged << line;
        for (const FollowedFrame& f : p.frames) {
            const QString name = QFileInfo(f.file).fileName();
            const std::lock_guard<std::mutex> g(lock);
            ++taken;
            seen[name] = true;
            if (!finished[name])
                ++early;
            if (sources[name].crashed)
                ++crashedTaken;
            if (bytesOf(f.file) != sources[name].bytes)
                ++differ;
        }
    };
    QElapsedTimer clock;
    clock.start();
    while (writing) {
        look();
        QThread::msleep(20);
    }
    writer.join();
    // The last frame is complete once it has stood for the settling time.
    look();
    QThread::msleep(static_cast<unsigned long>(Settle * 1000 * 2));
    look();
    int missed = 0, crashes = 0;
    for (const auto& [name, done] : finished) {
        crashes += sources[name].crashed ? 1 : 0;
        if (done && !seen.count(name)) {
            ++missed;
            std::printf("never taken: %s\n", qPrintable(name));
        }
    }
    for (const QString& line : logged)
        std::printf("  %s\n", qPrintable(line));
    std::printf("%d frames written in pieces (%d abandoned by a crash) in %.1f s: %d taken, %d taken before "
                "they were finished, %d taken frames differing from their source, %d of the crashed frames "
                "taken, %d finished frames never taken\n",
                count, crashes, clock.elapsed() / 1000.0, taken, early, differ, crashedTaken, missed);
    return early == 0 && differ == 0 && missed == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStringList a = app.arguments().mid(1);
    const auto option = [&a](const char* name, int fallback) {
        const int at = a.indexOf(QLatin1String(name));
        if (at < 0 || at + 1 >= a.size())
            return fallback;
        const int v = a[at + 1].toInt();
        a.erase(a.begin() + at, a.begin() + at + 2);
        return v;
    };
    const int size = option("--size", 2048);
    const int frames = option("--frames", 1000);
    const int seed = option("--seed", 1);
    if (a.size() == 2 && a[0] == QLatin1String("latency"))
        return latency(size, a[1]);
    if (a.size() == 2 && a[0] == QLatin1String("pieces"))
        return pieces(frames, unsigned(seed), a[1]);
    std::fputs("usage: ostra-bench-follow latency [--size N] DIR\n"
               "       ostra-bench-follow pieces [--frames N] [--seed S] DIR\n",
               stderr);
    return 2;
}
