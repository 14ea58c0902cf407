/*
 * Feeds image files to an AEPoint row and checks that its pixels, its shown file name and its
 * signals agree. Fixtures are built as bytes in a temporary directory, then handed over through
 * the row's AFileSelect child, as a user's choice would be, or by calling loadData directly.
 * Signal spies are set up after any preparing load, so their counts cover the step under test.
 * Several cases rest on one rule: a refused file changes nothing, and the image before it stays
 * held and stays named.
 */
#include <QtTest>
#include <QLoggingCategory>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtEndian>

#include <cmath>
#include <cstring>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "TDData0.h"

namespace {

QString writeFixture(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    return path;
}

const QByteArray plainImage = "# X-NUM 3\n# Y-NUM 2\n"
                              "0 0 0.5\n1 0 0.25\n2 0 1\n"
                              "0 1 2\n1 1 4\n2 1 0.125\n";

// A 3 x 2 "2dData" file written byte by byte, values 0.5, 1.5, ... 5.5.
QByteArray processedImage()
{
    QByteArray header = QByteArray("2dData-V0.0 HeaderSize: 512").leftJustified(64, ' ') + '\n';
    header += "WIDTH: 3\nHEIGHT: 2\nDATA_ID: test\nDATA_STRUCTURE: values then flags\n"
              "SIZE_OF_DOUBLE: 8\nSIZE_OF_BOOL: 1\nMIN_VAL: 0.5\nMAX_VAL: 5.5\nEND_OF_HEADER:\n";
    // The values must start at byte 512, the HeaderSize given in the first line, so the text is
    // padded with NULs to that length.
    QByteArray bytes = header.leftJustified(512, '\0');
    for (int k = 0; k < 6; ++k) {
        const double v = k + 0.5;
        quint64 bits;
        // Copying the double into an integer of the same size allows the byte order to be set. The
        // conversion changes something just on a big-endian machine; the file is little-endian on
        // any.
        std::memcpy(&bits, &v, sizeof bits);
        bits = qToLittleEndian(bits);
        bytes.append(reinterpret_cast<const char*>(&bits), sizeof bits);
    }
    // One flag byte per pixel. The whole file is 512 + 6 x 8 + 6 = 566 bytes, so the 520 kept by
    // the truncated cases hold the header and a single value.
    bytes.append(QByteArray(6, '\1'));
    return bytes;
}

AFileSelect* selectorOf(AEPoint& row)
{
    return row.findChild<AFileSelect*>(QStringLiteral("FileSelect"));
}

// Collects the warnings the toolkit gives while it lives: QFile warns on
// every attempt to open the empty name.
class WarningCatcher
{
public:
    // The handler is process-wide, so nested catchers have to end in reverse order for the right
    // one to be put back. While one lives, messages go no further than its list.
    WarningCatcher() { previous = qInstallMessageHandler(&WarningCatcher::handle); }
    ~WarningCatcher() { qInstallMessageHandler(previous); }
    // A function static, because the handler is a plain function without an object. The list
    // outlives the catcher and is shared between catchers, so a test clears it first and may read
    // it after the catcher is gone.
    static QStringList& warnings()
    {
        static QStringList seen;
        return seen;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type != QtDebugMsg && type != QtInfoMsg)
            warnings() << text;
    }
    QtMessageHandler previous = nullptr;
};

} // namespace

class TestAEPoint : public QObject
{
    Q_OBJECT
private slots:
    void plainImageLoads();
    void energyHeader_data();
    void energyHeader();
    void imageNotLoaded_data();
    void imageNotLoaded();
    void processedImageReplacesTextImage();
    void clearOpensNothing();
    void imageFileNamesWhatIsHeld_data();
    void imageFileNamesWhatIsHeld();
    void typedEnergy_data();
    void typedEnergy();
    void checkBoxesAnnounceChange_data();
    void checkBoxesAnnounceChange();
};

void TestAEPoint::plainImageLoads()
{
    QTemporaryDir tmp;
    const QString path = writeFixture(tmp, "img.txt", plainImage);
    AEPoint row;
    QCOMPARE(row.mutEdits.size(), 4);
    QCOMPARE(row.mutEdits.at(0)->objectName(), QStringLiteral("Mut1"));
    QCOMPARE(row.mutEdits.at(3)->objectName(), QStringLiteral("Mut4"));

    QSignalSpy data(&row, &AEPoint::newData);
    QSignalSpy dirs(&row, &AEPoint::newDir);
    selectorOf(row)->newFile(path);
    QVERIFY(row.loaded);
    QCOMPARE(data.count(), 1);
    QCOMPARE(dirs.count(), 1);
    // The directory is announced in canonical form, so a temporary directory reached through a
    // symbolic link has to be resolved before comparing.
    QCOMPARE(dirs.at(0).at(0).toString(), QFileInfo(tmp.path()).canonicalFilePath());
    QCOMPARE(row.width, 3);
    QCOMPARE(row.height, 2);
    QCOMPARE(row.pixelCount(), 6);
    // Text pixels are turned into absorbance as ln(1 / value): pixel 4 holds 4, which gives about
    // -1.386.
    QCOMPARE(row.absorbanceAt(4), std::log(1.0 / 4.0));
    QCOMPARE(row.headerLines, QStringList({"# X-NUM 3", "# Y-NUM 2"}));
}

void TestAEPoint::energyHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QList<double>>("announced");
    QTest::addColumn<QString>("shown");
    QTest::newRow("lower case keyword") << QByteArray("# energy = 8333\n") << QList<double>{8333} << "8333";
    // Both energies are announced, in the order of the lines, and the field keeps the last.
    QTest::newRow("two lines, file order") << QByteArray("# ENERGY = 8313\n# ENERGY = 8390.5\n")
                                           << QList<double>{8313, 8390.5} << "8390.5";
    QTest::newRow("no blank after mark") << QByteArray("#ENERGY = 8333\n") << QList<double>{} << "";
}

void TestAEPoint::energyHeader()
{
    QFETCH(QByteArray, header);
    QFETCH(QList<double>, announced);
    QFETCH(QString, shown);
    QTemporaryDir tmp;
    const QString path = writeFixture(tmp, "img.txt", header + plainImage);
    AEPoint row;
    QStringList order;
    // Both signals write to one list, so the test sees their order as well as their number: for
    // the two-line header 8313, 8390.5, data. A listener thus knows the energy before it hears of
    // the new pixels.
    connect(&row, &AEPoint::newEnergy, [&](double e) { order << QString::number(e); });
    connect(&row, &AEPoint::newData, [&] { order << "data"; });
    row.loadData(path);

    QStringList expected;
    for (double e : announced)
        expected << QString::number(e);
    expected << "data";
    QCOMPARE(order, expected);
    auto* energy = row.findChild<QLineEdit*>(QStringLiteral("Energy"));
    QCOMPARE(energy->text(), shown);
    // With the cursor at the start, a number too long for the field shows its leading digits.
    QCOMPARE(energy->cursorPosition(), 0);
}

void TestAEPoint::imageNotLoaded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing file") << "missing.txt" << QByteArray() << "the file does not exist";
    // A header without a size: the data lines alone make no image.
    QTest::newRow("no size") << "nosize.txt" << QByteArray("0 0 1\n1 0 2\n")
                             << "it holds no image (no width and height, or no pixel lines)";
    QTest::newRow("empty file") << "empty.txt" << QByteArray("")
                                << "it holds no image (no width and height, or no pixel lines)";
    // The length is given because the first byte is NUL; taken as a C string, the text would be
    // empty.
    QTest::newRow("binary junk") << "junk.txt" << QByteArray("\x00\xff\x01\x02\n\x7f", 6)
                                 << "it holds no image (no width and height, or no pixel lines)";
    // The first line still marks it as 2dData, so it gets the reason for an unreadable image of
    // that type and not the one for text.
    QTest::newRow("truncated 2dData") << "short.2d" << processedImage().left(520)
                                      << "it is a 2dData file whose image cannot be read";
    QTest::newRow("folder") << "sub" << QByteArray() << "it is a folder";
}

// The row computes with, shows and saves one file: a file that gives no
// image must not leave its name on show over the image of before.
void TestAEPoint::imageNotLoaded()
{
    // The traces asserted below are off unless asked for.
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=true"));
    QFETCH(QString, name);
    QFETCH(QByteArray, text);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    AEPoint row;
    const QString good = writeFixture(tmp, "img.txt", plainImage);
    row.loadData(good);
    selectorOf(row)->newFile(good);
    QVERIFY(row.loaded);

    QString path = tmp.filePath(name);
    if (name == QLatin1String("sub"))
        QVERIFY(QDir(tmp.path()).mkdir(name));
    else if (name != QLatin1String("missing.txt"))
        path = writeFixture(tmp, name, text);
    QSignalSpy data(&row, &AEPoint::newData);
    QSignalSpy refused(&row, &AEPoint::imageRefused);
    selectorOf(row)->newFile(path);
    // The earlier image is still the one held, so loaded stays true, no newData goes out, and the
    // row and its selector both name the earlier file.
    QVERIFY(row.loaded);
    QCOMPARE(data.count(), 0);
    QCOMPARE(row.pixelCount(), 6);
    QCOMPARE(row.imageFile(), good);
    QCOMPARE(selectorOf(row)->fileNameText(), good);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().at(0).toString(), path);
    QCOMPARE(refused.first().at(1).toString(), reason);
}

void TestAEPoint::processedImageReplacesTextImage()
{
    QTemporaryDir tmp;
    AEPoint row;
    row.loadData(writeFixture(tmp, "img.txt", plainImage));
    QVERIFY(!row.headerLines.isEmpty());

    QSignalSpy data(&row, &AEPoint::newData);
    selectorOf(row)->newFile(writeFixture(tmp, "img.2d", processedImage()));
    QVERIFY(row.loaded);
    QCOMPARE(data.count(), 1);
    QCOMPARE(row.width, 3);
    QCOMPARE(row.height, 2);
    QVERIFY(row.headerLines.isEmpty());
    QCOMPARE(row.pixelCount(), 6);
    // Rows outer, columns inner; the value is the absorbance itself.
    QCOMPARE(row.pixelX(4), 1.0);
    QCOMPARE(row.pixelY(4), 1.0);
    // Index 4 is row 1, column 1, as 1 x 3 + 1, and holds 4 + 0.5. No logarithm is applied here,
    // unlike for the text image.
    QCOMPARE(row.absorbanceAt(4), 4.5);
}

void TestAEPoint::clearOpensNothing()
{
    QTemporaryDir tmp;
    AEPoint row;
    row.loadData(writeFixture(tmp, "img.txt", plainImage));
    QVERIFY(row.loaded);
    QSignalSpy data(&row, &AEPoint::newData);
    WarningCatcher::warnings().clear();
    {
        // The inner block ends the catcher, so the comparison after it runs with the former
        // handler back in place.
        const WarningCatcher catcher;
        QTest::mouseClick(selectorOf(row)->findChild<QPushButton*>(QStringLiteral("ClearB")),
                          Qt::LeftButton);
        // The readers behind the row refuse the empty name on their own too.
        row.load2dProcData(QString());
        QVERIFY(!TDData0::isTDData0File(QString()));
    }
    QCOMPARE(WarningCatcher::warnings(), QStringList());
    // A row that shows no file holds no image.
    row.loadData(writeFixture(tmp, "img.txt", plainImage));
    selectorOf(row)->clearFileName();
    QVERIFY(!row.loaded);
    QVERIFY(row.isEmpty());
    QCOMPARE(row.width, 0);
    QVERIFY(row.imageFile().isEmpty());
    // load2dProcData with an empty name is not among them: it is refused without newData.
    QCOMPARE(data.count(), 3);  // the first Clear, the load and the second Clear
}

void TestAEPoint::imageFileNamesWhatIsHeld_data()
{
    // Files given to the row in turn ("" is Clear); the one whose pixels it
    // holds at the end, "" for none.
    QTest::addColumn<QStringList>("given");
    QTest::addColumn<QString>("held");
    QTest::newRow("text image") << QStringList{"img.txt"} << "img.txt";
    QTest::newRow("processed image") << QStringList{"img.txt", "img.2d"} << "img.2d";
    QTest::newRow("missing file keeps the image") << QStringList{"img.txt", "missing.txt"} << "img.txt";
    QTest::newRow("Clear drops the image") << QStringList{"img.2d", ""} << "";
    QTest::newRow("file without pixels keeps the image") << QStringList{"img.txt", "empty.txt"}
                                                         << "img.txt";
    QTest::newRow("text without a size keeps the image") << QStringList{"img.txt", "nosize.txt"}
                                                         << "img.txt";
    QTest::newRow("processed file that fails the read") << QStringList{"img.2d", "short.2d"} << "img.2d";
    QTest::newRow("image after one that failed") << QStringList{"missing.txt", "img.txt"} << "img.txt";
    QTest::newRow("nothing yet") << QStringList{"missing.txt"} << "";
}

void TestAEPoint::imageFileNamesWhatIsHeld()
{
    QFETCH(QStringList, given);
    QFETCH(QString, held);
    QTemporaryDir tmp;
    writeFixture(tmp, "img.txt", plainImage);
    writeFixture(tmp, "img.2d", processedImage());
    writeFixture(tmp, "empty.txt", QByteArray());
    writeFixture(tmp, "nosize.txt", "0 0 1\n1 0 2\n");
    writeFixture(tmp, "short.2d", processedImage().left(520));
    AEPoint row;
    for (const QString& name : given) {
        // The empty name stands for Clear; missing.txt is the one name in the table with no
        // fixture written for it.
        if (name.isEmpty())
            selectorOf(row)->clearFileName();
        else
            selectorOf(row)->newFile(tmp.filePath(name));
    }
    QCOMPARE(row.imageFile(), held.isEmpty() ? QString() : tmp.filePath(held));
    // Whatever the sequence, the name on show is that of the image held, or empty when there is
    // none.
    QCOMPARE(selectorOf(row)->fileNameText(), row.imageFile());
}

void TestAEPoint::typedEnergy_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("energy");
    QTest::newRow("number") << "8381" << 8381.0;
    QTest::newRow("not a number") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void TestAEPoint::typedEnergy()
{
    QFETCH(QString, typed);
    QFETCH(double, energy);
    AEPoint row;
    row.show();
    // Focus and key events need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    auto* field = row.findChild<QLineEdit*>(QStringLiteral("Energy"));
    field->setFocus();
    QTest::keyClicks(field, typed);
    QSignalSpy spy(&row, &AEPoint::newEnergy);
    QTest::keyClick(field, Qt::Key_Return);
    // QLineEdit reports Return both as returnPressed and as editingFinished, so a count of one
    // also means that the row does not announce on both. Text that is no number is announced as 0.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toDouble(), energy);
    row.hide();
}

void TestAEPoint::checkBoxesAnnounceChange_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Use") << "UseCB";
    QTest::newRow("V point") << "VPointCB";
    QTest::newRow("LCF") << "LCFCB";
}

void TestAEPoint::checkBoxesAnnounceChange()
{
    QFETCH(QString, name);
    AEPoint row;
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    auto* box = row.findChild<QCheckBox*>(name);
    QVERIFY(box);
    // A click toggles, so the box must start unchecked for the check at the end to mean anything.
    QVERIFY(!box->isChecked());
    QSignalSpy spy(&row, &AEPoint::changedCB);
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QVERIFY(box->isChecked());
    row.hide();
}

QTEST_MAIN(TestAEPoint)
#include "tst_aepoint.moc"
