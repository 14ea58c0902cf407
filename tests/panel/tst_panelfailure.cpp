#include <QtTest>
#include <QLoggingCategory>
#include <QPushButton>

#include <cmath>
#include <fstream>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "AEPoint.h"
#include "AFileSelect.h"
#include "FrameFixtures.h"
#include "ARefFile.h"
#include "FourPs.h"
#include "PanelFixtures.h"

using namespace PanelFixtures;

// A calculation that cannot have its memory stops with a line in the log;
// the program goes on.
class TestPanelFailure : public QObject
{
    Q_OBJECT
private slots:
    void mapWithoutMemoryIsLogged();
    void frameWithoutMemoryIsRefused();
};

// An address space limit leaves AddressSanitizer's shadow memory no room.
#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
#define OSTRA_LIMIT_ADDRESS_SPACE
#endif

#ifdef OSTRA_LIMIT_ADDRESS_SPACE
namespace {

// A plain image whose header claims 2048 x 2048 pixels (as many as a map may
// have beyond its records) but holds four: the map needs some 160 MB.
bool writeBigClaim(const QString& path, double mu)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QByteArray text("# X-NUM 2048\n# Y-NUM 2048\n");
    for (int k = 0; k < 4; ++k)
        text += QByteArray::number(k % 2) + ' ' + QByteArray::number(k / 2) + ' '
                + QByteArray::number(std::exp(-mu), 'g', 17) + '\n';
    return f.write(text) == text.size();
}

qint64 addressSpaceBytes()
{
    std::ifstream statm("/proc/self/statm");
    qint64 pages = 0;
    statm >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}

}  // namespace
#endif

void TestPanelFailure::mapWithoutMemoryIsLogged()
{
    // The traces asserted below are off unless asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=true"));
#ifndef OSTRA_LIMIT_ADDRESS_SPACE
    QSKIP("needs an address space limit, which AddressSanitizer's shadow memory does not allow");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(writeRef1(dir.filePath("ref1.dat")));
    QVERIFY(writeRef2(dir.filePath("ref2.dat")));
    QStringList images;
    for (int r = 0; r < 4; ++r) {
        images << dir.filePath(QStringLiteral("img%1.dat").arg(r));
        QVERIFY(writeBigClaim(images.last(), 0.5 + 0.1 * r));
    }
    FourPs panel;
    panel.referenceRows()[0]->findChild<QLineEdit*>("Valence")->setText("2");
    panel.referenceRows()[1]->findChild<QLineEdit*>("Valence")->setText("3");
    choose(panel.spectrumSelectors()[0], dir.filePath("ref1.dat"));
    choose(panel.spectrumSelectors()[1], dir.filePath("ref2.dat"));

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(addressSpaceBytes() + (qint64(64) << 20));
    QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
    for (int r = 0; r < 4; ++r)
        QTest::ignoreMessage(QtDebugMsg, "size 2048 2048");
    chooseMany(panel.mapFilesSelector(), images);
    panel.findChild<QPushButton*>(QStringLiteral("CalcMapB"))->click();
    setrlimit(RLIMIT_AS, &saved);

    for (int r = 0; r < 4; ++r)
        QVERIFY(panel.energyPointRows()[r]->loaded);
    QVERIFY2(logLines(panel).contains(QStringLiteral("calcMap stopped: not enough memory.")),
             qPrintable(logLines(panel).join('\n')));
    // What the stopped run had set up is no map.
    QCOMPARE(panel.resultWidth(), 0);
    QVERIFY(panel.resultPixels().isEmpty());
#endif
}

// A detector frame that is valid but cannot be had in the memory left is
// refused like a broken file: the row keeps its image, the log says why.
void TestPanelFailure::frameWithoutMemoryIsRefused()
{
#ifndef OSTRA_LIMIT_ADDRESS_SPACE
    QSKIP("needs an address space limit, which AddressSanitizer's shadow memory does not allow");
#else
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString big = dir.filePath("big.tif");
    {
        QString error;
        QVERIFY2(writeLargeDeflatedFrame(big, error), qPrintable(error));
    }
    QVERIFY(writeFlatImage(dir.filePath("kept.dat"), 0.25));
    FourPs panel;
    auto* selector = qobject_cast<AFileSelect*>(tableCell(panel, 0, 10));
    choose(selector, dir.filePath("kept.dat"));
    const int before = logLines(panel).size();

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit tight = saved;
    tight.rlim_cur = rlim_t(addressSpaceBytes() + (qint64(64) << 20));
    QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
    choose(selector, big);
    setrlimit(RLIMIT_AS, &saved);

    const QStringList log = logLines(panel).mid(before);
    QVERIFY2(log.contains(
                 QStringLiteral("Row 1: the image [%1] was not read: there is not enough memory to read it")
                     .arg(big)),
             qPrintable(log.join('\n')));
    const AEPoint* row = panel.energyPointRows()[0];
    QCOMPARE(row->width, 2);
    QCOMPARE(row->imageFile(), dir.filePath("kept.dat"));
    QCOMPARE(selector->fileNameText(), dir.filePath("kept.dat"));
#endif
}

QTEST_MAIN(TestPanelFailure)
#include "tst_panelfailure.moc"
