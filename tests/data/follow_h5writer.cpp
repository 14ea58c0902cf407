// A writer of an HDF5 file that grows frame by frame, driven line by line
// on stdin, so that a test can stop it between any two steps and read the
// file from another process, as a follower of a real acquisition does:
//   create PATH W H swmr|plain    frame V (every pixel V)    energy E
//   flush    close    crash (ends without closing the file)
// Each command answers "ok" or "error WHY" on a line of its own.
#include <QCoreApplication>
#include <QString>
#include <QTextStream>

#include <cstdio>
#include <cstdlib>

#include "Hdf5AppendFile.h"

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    Hdf5AppendFile file;
    QTextStream in(stdin);
    QString line;
    int width = 0;
    int height = 0;
    while (in.readLineInto(&line)) {
        const QStringList f = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (f.isEmpty())
            continue;
        QString error;
        bool ok = true;
        if (f[0] == QLatin1String("create") && f.size() == 5) {
            width = f[2].toInt();
            height = f[3].toInt();
            ok = file.create(f[1], width, height, 16, f[4] == QLatin1String("swmr"), {}, {}, error);
        } else if (f[0] == QLatin1String("frame") && f.size() == 2) {
            DetectorFrame frame;
            frame.width = width;
            frame.height = height;
            frame.bits = 16;
            frame.samples.assign(size_t(width) * size_t(height), f[1].toDouble());
            ok = file.appendFrame(frame, error);
        } else if (f[0] == QLatin1String("energy") && f.size() == 2) {
            ok = file.appendEnergy(f[1].toDouble(), error);
        } else if (f[0] == QLatin1String("flush")) {
            ok = file.flush(error);
        } else if (f[0] == QLatin1String("close")) {
            file.close();
        } else if (f[0] == QLatin1String("crash")) {
            std::fputs("ok\n", stdout);
            std::fflush(stdout);
            std::_Exit(3);
        } else {
            ok = false;
            error = QStringLiteral("unknown command");
        }
        std::fputs(ok ? "ok\n" : qPrintable(QStringLiteral("error %1\n").arg(error)), stdout);
        std::fflush(stdout);
    }
    return 0;
}
