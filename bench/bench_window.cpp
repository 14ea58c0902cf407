// Times what a user waits for in the window, on a session of large images:
// opening it, a recalculation after an input change, repaints of the maps
// and the graph window, choosing all the images again at once, and writing
// the result. For each step it also reports the longest stretch in which the
// window could not repaint (the gap between ticks of a 10 ms timer).
//
//   ostra-bench-window SESSION.ostra [RUNS] [OUTPUT] [STEPS]
//
// STEPS: a comma-separated choice of open, recalc, undo, map, paint, choose, write
// (all by default; the session is opened once in any case), for profiles.
//
// A plain timing program, not a test: run it from a Release build, with
// QT_QPA_PLATFORM=offscreen where there is no display.

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "AFileSelect.h"
#include "Body.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"

namespace {

// The longest time between two ticks of a fast timer while `step` runs,
// events processed until the queue is empty afterwards.
struct Stall
{
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
};

struct Timed
{
    double seconds = 0;
    double stall = 0;
};

Timed timeStep(const std::function<void()>& step)
{
    Stall s;
    QTimer tick;
    tick.setInterval(10);
    QObject::connect(&tick, &QTimer::timeout, [&s] {
        const qint64 now = s.clock.elapsed();
        s.longest = std::max(s.longest, now - s.last);
        s.last = now;
    });
    tick.start();
    s.clock.start();
    QElapsedTimer all;
    all.start();
    step();
    QCoreApplication::processEvents();
    const double seconds = all.nsecsElapsed() / 1e9;
    const qint64 now = s.clock.elapsed();
    s.longest = std::max(s.longest, now - s.last);
    return {seconds, s.longest / 1e3};
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void report(const char* what, const std::vector<Timed>& runs)
{
    if (runs.empty())
        return;
    std::vector<double> s, f;
    for (const Timed& t : runs) {
        s.push_back(t.seconds);
        f.push_back(t.stall);
    }
    std::printf("%-40s %9.3f s   longest freeze %7.3f s\n", what, median(s), median(f));
    std::fflush(stdout);
}

// Rendered into a picture rather than repainted on the screen: on the
// offscreen platform a window that is not exposed skips its paint events,
// and a repaint would then time nothing. The picture takes every child.
void repaintAll(QWidget* w)
{
    const QPixmap picture = w->grab();
    if (picture.isNull())
        std::fprintf(stderr, "could not render a window\n");
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: ostra-bench-window SESSION.ostra [RUNS] [OUTPUT]\n");
        return 2;
    }
    const QString session = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 5;
    const QString output =
        argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("/tmp/ostra-bench-window.dat");
    const QStringList steps =
        QString::fromLocal8Bit(argc > 4 ? argv[4] : "open,recalc,undo,map,paint,choose,write")
            .split(QLatin1Char(','));
    auto runsOf = [&](const char* step) { return steps.contains(QLatin1String(step)) ? runs : 0; };

    Body body;
    body.show();
    QCoreApplication::processEvents();

    std::vector<Timed> open;
    for (int k = 0; k < qMax(1, runsOf("open")); ++k)
        open.push_back(timeStep([&] {
            if (!body.openSession(session))
                std::fprintf(stderr, "could not open %s\n", argv[1]);
        }));
    report("open the session", open);

    FourPs* panel = body.panel();
    panel->displayWindow()->show();
    panel->resultMapWindow()->show();
    panel->dataMapWindow()->show();
    for (QWidget* w :
         {static_cast<QWidget*>(panel->displayWindow()), static_cast<QWidget*>(panel->resultMapWindow()),
          static_cast<QWidget*>(panel->dataMapWindow())})
        w->resize(800, 600);
    QCoreApplication::processEvents();

    QLineEdit* edge = panel->findChild<QLineEdit*>(QStringLiteral("EdgeE"));
    const QString edgeText = edge->text();
    std::vector<Timed> recalc;
    for (int k = 0; k < runsOf("recalc"); ++k)
        recalc.push_back(timeStep([&] {
            edge->setText(QString::number(edgeText.toDouble() + (k % 2 ? 0.0 : 0.5)));
            emit edge->editingFinished();
        }));
    report("recalculation after an edge change", recalc);

    // Edit > Undo and Redo of an edge change: the inputs put back, one
    // recalculation.
    QAction* undo = body.findChild<QAction*>(QStringLiteral("undoAction"));
    QAction* redo = body.findChild<QAction*>(QStringLiteral("redoAction"));
    std::vector<Timed> undone, redone;
    for (int k = 0; k < runsOf("undo"); ++k) {
        edge->setText(QString::number(edgeText.toDouble() + 0.25 * (k + 1)));
        emit edge->editingFinished();
        QCoreApplication::processEvents();
        undone.push_back(timeStep([&] { undo->trigger(); }));
        redone.push_back(timeStep([&] { redo->trigger(); }));
    }
    report("undo of an edge change", undone);
    report("redo of an edge change", redone);

    QPushButton* calcMap = panel->findChild<QPushButton*>(QStringLiteral("CalcMapB"));
    std::vector<Timed> map;
    for (int k = 0; k < runsOf("map"); ++k)
        map.push_back(timeStep([&] { calcMap->click(); }));
    report("Calc Map", map);

    const struct
    {
        const char* what;
        QWidget* window;
    } windows[] = {{"repaint the result map", panel->resultMapWindow()},
                   {"repaint the data map", panel->dataMapWindow()},
                   {"repaint the graph window", panel->displayWindow()}};
    for (const auto& w : windows) {
        std::vector<Timed> paint;
        for (int k = 0; k < runsOf("paint"); ++k)
            paint.push_back(timeStep([&] { repaintAll(w.window); }));
        report(w.what, paint);
    }

    // The session's images, in its row order.
    QStringList images;
    QFile file(session);
    file.open(QIODevice::ReadOnly);
    const QDir folder = QFileInfo(session).absoluteDir();
    for (const QJsonValue row :
         QJsonDocument::fromJson(file.readAll()).object().value("energyPoints").toArray()) {
        const QString name = row.toObject().value("image").toString();
        if (!name.isEmpty())
            images << folder.absoluteFilePath(name);
    }
    std::printf("(%d images)\n", int(images.size()));
    std::vector<Timed> choose;
    for (int k = 0; k < runsOf("choose") && !images.isEmpty(); ++k)
        choose.push_back(timeStep([&] { emit panel->mapFilesSelector()->newFilePaths(images); }));
    report("choose the images at once", choose);

    panel->findChild<AFileSelect*>(QStringLiteral("SaveFSelect"))->newFile(output);
    panel->overwriteWarning = [](const QString&) { return true; };
    QPushButton* write = panel->findChild<QPushButton*>(QStringLiteral("WriteB"));
    std::vector<Timed> writes;
    for (int k = 0; k < runsOf("write"); ++k)
        writes.push_back(timeStep([&] { write->click(); }));
    report("Write (map and write the files)", writes);
    return 0;
}
