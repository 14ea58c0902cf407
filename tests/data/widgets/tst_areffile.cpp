/*
 * Checks a row widget through its child widgets and its signals. The tests find the radio button
 * and the file selector by object name, act on them or call the row directly, and count with
 * QSignalSpy what the row emits. Each test run builds its own row, so no state passes from one to
 * the next.
 */
#include <QtTest>
#include <QFile>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTemporaryDir>

#include "ARefFile.h"
#include "AXafsFileSelect.h"

class TestARefFile : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs setUse once for each row added here, pairing the two slots by the _data suffix.
    void setUse_data();
    void setUse();
    void clickOnUseIsAnnounced();
    void selectorSignalsReachTheRow();
};

void TestARefFile::setUse_data()
{
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    QTest::addColumn<int>("announced");
    QTest::newRow("off to on") << false << true << 1;
    QTest::newRow("on to off") << true << false << 1;
    QTest::newRow("on stays on") << true << true << 0;
    QTest::newRow("off stays off") << false << false << 0;
}

void TestARefFile::setUse()
{
    QFETCH(bool, before);
    QFETCH(bool, after);
    QFETCH(int, announced);
    ARefFile row;
    // The starting state is set before the spy exists, so only the second call is counted.
    row.setUse(before);
    QSignalSpy use(&row, &ARefFile::changedUse);
    row.setUse(after);
    QCOMPARE(use.count(), announced);
    if (announced)
        QCOMPARE(use.at(0).at(0).toBool(), after);
    QCOMPARE(row.findChild<QRadioButton*>(QStringLiteral("UseCB"))->isChecked(), after);
}

void TestARefFile::clickOnUseIsAnnounced()
{
    // The row's only radio button must switch off again when clicked.
    ARefFile row;
    auto* use = row.findChild<QRadioButton*>(QStringLiteral("UseCB"));
    // On the indicator: the middle of the button lies outside the part that
    // takes clicks whenever the default font makes its text short.
    QStyleOptionButton option;
    option.initFrom(use);
    const QPoint indicator =
        use->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, use).center();
    QSignalSpy spy(&row, &ARefFile::changedUse);
    QTest::mouseClick(use, Qt::LeftButton, Qt::NoModifier, indicator);
    QTest::mouseClick(use, Qt::LeftButton, Qt::NoModifier, indicator);
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
}

void TestARefFile::selectorSignalsReachTheRow()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("ref.dat");
    {
        // The inner block closes the file, so its text is written out before the selector reads
        // it.
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("8300 0.1\n8310 0.2\n8320 1.0\n8330 1.1\n");
    }
    ARefFile row;
    auto* selector = row.findChild<AXafsFileSelect*>(QStringLiteral("XafsFS"));
    QVERIFY(selector);
    QSignalSpy edges(&row, &ARefFile::foundNewEdge);
    QSignalSpy files(&row, &ARefFile::selectedFile);
    selector->AFileSelect::newFile(path);
    QCOMPARE(files.count(), 1);
    QCOMPARE(edges.count(), 1);
    // The steepest rise is 0.8, between 8310 and 8320, and the reported edge is the middle of that
    // step, 8315.
    QCOMPARE(edges.at(0).at(0).toDouble(), 8315.0);
}

QTEST_MAIN(TestARefFile)
#include "tst_areffile.moc"
