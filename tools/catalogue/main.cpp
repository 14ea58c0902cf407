// Keeps the program's own catalogue apart from the original one. lupdate
// scans the sources into a copy of the own catalogue; this drops from that
// copy every text the original catalogue holds, and either writes the rest
// as the own catalogue (filter) or reports what is left to do (check).
//
//   ostra-catalogue filter ORIGINAL.ts SCANNED.ts OWN.ts
//   ostra-catalogue check ORIGINAL.ts SCANNED.ts

#include "TsCatalogue.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

bool readText(const QString& path, QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(file.errorString()));
        return false;
    }
    text = QString::fromUtf8(file.readAll());
    return true;
}

bool readCatalogue(const QString& path, QString& text, TsCatalogue::Read& parsed)
{
    if (!readText(path, text))
        return false;
    parsed = TsCatalogue::read(text);
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(path), qPrintable(parsed.error));
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    const bool filter = args.size() == 4 && args[0] == QLatin1String("filter");
    const bool check = args.size() == 3 && args[0] == QLatin1String("check");
    if (!filter && !check) {
        std::fprintf(stderr, "usage: ostra-catalogue filter ORIGINAL.ts SCANNED.ts OWN.ts\n"
                             "       ostra-catalogue check ORIGINAL.ts SCANNED.ts\n");
        return 2;
    }

    QString originalText, scannedText;
    TsCatalogue::Read original, scanned;
    if (!readCatalogue(args[1], originalText, original) || !readCatalogue(args[2], scannedText, scanned))
        return 2;
    const QSet<QString> drop = TsCatalogue::keysOf(original.entries);
    const QString own = TsCatalogue::without(scannedText, scanned, drop);
    QVector<TsCatalogue::Entry> kept;
    for (const TsCatalogue::Entry& e : scanned.entries)
        if (!drop.contains(TsCatalogue::keyOf(e)))
            kept.append(e);
    const QStringList problems = TsCatalogue::problems(kept);

    if (filter) {
        QSaveFile out(args[3]);
        const QByteArray bytes = own.toUtf8();
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size() || !out.commit()) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(args[3]), qPrintable(out.errorString()));
            return 2;
        }
        std::printf("%s: %d texts of the program's own", qPrintable(args[3]), int(kept.size()));
        if (!problems.isEmpty())
            std::printf(", %d to translate or remove:\n  %s", int(problems.size()),
                        qPrintable(problems.join(QStringLiteral("\n  "))));
        std::printf("\n");
        return 0;
    }

    if (problems.isEmpty())
        return 0;
    std::fprintf(stderr, "The program's own catalogue is not up to date with the sources:\n  %s\n",
                 qPrintable(problems.join(QStringLiteral("\n  "))));
    return 1;
}
