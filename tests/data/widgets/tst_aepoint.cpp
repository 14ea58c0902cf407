/*
 * Drives one AEPoint row the way a user or its owner would: files go in through the row's file
 * selector or loadData, and the tests look at the pixels held, the name shown and the signals
 * sent. Small text and binary images are written into a temporary folder for each case. The rule
 * behind most cases is that the row, its selector and the image stay in step: a good file replaces
 * the image, a refused one leaves the old image and name in place, and Clear drops both. The
 * remaining tests cover the energy field and the check boxes.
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
#include <fstream>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#include <unistd.h>
#endif
#include <sys/stat.h>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "FrameFixtures.h"
#include "Hdf5Writer.h"
#include "TDData0.h"
#include "TiffWriter.h"

using Frames = std::vector<DetectorFrame>;
// Lets a vector of frames travel through the test tables, since addColumn and QFETCH carry their
// values in QVariant.
Q_DECLARE_METATYPE(Frames)

namespace {

// Gives back the full path, or an empty string when the file cannot be opened. The file is closed
// on return, so a reader called next sees the whole content.
QString writeFixture(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return QString();
    f.write(bytes);
    return path;
}

// Pixel lines hold column, row and value. The row turns a value v into the absorbance ln(1/v), so
// the value 4 at column 1 of row 1 becomes ln(0.25), about -1.386.
const QByteArray plainImage = "# X-NUM 3\n# Y-NUM 2\n"
                              "0 0 0.5\n1 0 0.25\n2 0 1\n"
                              "0 1 2\n1 1 4\n2 1 0.125\n";

// A 3 x 2 "2dData" file written byte by byte, values 0.5, 1.5, ... 5.5.
QByteArray processedImage()
{
    // The first line is 64 characters and a newline, and it states the header size. NUL bytes then
    // fill the header up to exactly 512, so the first value starts at byte 512. A longer header
    // text would move the values away from the stated offset.
    QByteArray header = QByteArray("2dData-V0.0 HeaderSize: 512").leftJustified(64, ' ') + '\n';
    header += "WIDTH: 3\nHEIGHT: 2\nDATA_ID: test\nDATA_STRUCTURE: values then flags\n"
              "SIZE_OF_DOUBLE: 8\nSIZE_OF_BOOL: 1\nMIN_VAL: 0.5\nMAX_VAL: 5.5\nEND_OF_HEADER:\n";
    QByteArray bytes = header.leftJustified(512, '\0');
    for (int k = 0; k < 6; ++k) {
        const double v = k + 0.5;
        quint64 bits;
        // The bits are copied into an integer and put in little-endian order, so the fixture has
        // the same bytes on any machine.
        std::memcpy(&bits, &v, sizeof bits);
        bits = qToLittleEndian(bits);
        bytes.append(reinterpret_cast<const char*>(&bits), sizeof bits);
    }
    // One flag byte for each of the 6 pixels follows the values, which makes 512 + 48 + 6 = 566
    // bytes in all.
    bytes.append(QByteArray(6, '\1'));
    return bytes;
}

// Finds the child by its object name and gives null when there is none. The callers use the result
// unchecked, so renaming the widget breaks nearly every test here.
AFileSelect* selectorOf(AEPoint& row)
{
    return row.findChild<AFileSelect*>(QStringLiteral("FileSelect"));
}

// Collects the warnings the toolkit gives while it lives: QFile warns on
// every attempt to open the empty name.
class WarningCatcher
{
public:
    // The message handler is global to the process. The one in place before is kept and put back
    // by the destructor, so catchers must end in the reverse order of their start.
    WarningCatcher() { previous = qInstallMessageHandler(&WarningCatcher::handle); }
    ~WarningCatcher() { qInstallMessageHandler(previous); }
    // The list is static because the handler is a plain function that gets no object. What it
    // holds outlives a catcher, so a test clears it before it starts one.
    static QStringList& warnings()
    {
        static QStringList seen;
        return seen;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        // Warnings and worse are kept; debug and info messages are dropped. Nothing is passed on
        // to the earlier handler, so the output stays silent while a catcher lives.
        if (type != QtDebugMsg && type != QtInfoMsg)
            warnings() << text;
    }
    QtMessageHandler previous = nullptr;
};

// Samples rise by 0.125 from pixel to pixel, row after row, so a mixed-up pixel order shows in the
// values. Steps of 1/8 are exact in binary: from 0.5, pixel 9 is exactly 1.625.
DetectorFrame frameOf(SampleKind kind, int bits, int w, int h, double level)
{
    DetectorFrame f;
    f.width = w;
    f.height = h;
    f.kind = kind;
    f.bits = bits;
    for (int p = 0; p < w * h; ++p)
        f.samples.push_back(level + 0.125 * p);
    return f;
}

// An address space limit leaves AddressSanitizer's shadow memory no room.
#if defined(Q_OS_LINUX) && !defined(__SANITIZE_ADDRESS__)
#define OSTRA_LIMIT_ADDRESS_SPACE
// The first number in statm is the size of the whole address space in pages. This is the quantity
// RLIMIT_AS limits, unlike the resident memory.
qint64 addressSpaceBytes()
{
    std::ifstream statm("/proc/self/statm");
    qint64 pages = 0;
    statm >> pages;
    return pages * sysconf(_SC_PAGESIZE);
}
#endif

}  // namespace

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
    void frameOnItsOwn_data();
    void frameOnItsOwn();
    void frameWithoutMemoryRefused();
};

void TestAEPoint::plainImageLoads()
{
    QTemporaryDir tmp;
    const QString path = writeFixture(tmp, "img.txt", plainImage);
    AEPoint row;
    QCOMPARE(row.mutEdits.size(), 4);
    QCOMPARE(row.mutEdits.at(0)->objectName(), QStringLiteral("Mut1"));
    QCOMPARE(row.mutEdits.at(3)->objectName(), QStringLiteral("Mut4"));

    // A spy records only what is sent after it is made, so both must exist before the file is
    // given.
    QSignalSpy data(&row, &AEPoint::newData);
    QSignalSpy dirs(&row, &AEPoint::newDir);
    selectorOf(row)->newFile(path);
    QVERIFY(row.loaded);
    QCOMPARE(data.count(), 1);
    QCOMPARE(dirs.count(), 1);
    // The folder is announced in canonical form. The temporary folder may itself be reached
    // through a link, so the expected path is resolved too.
    QCOMPARE(dirs.at(0).at(0).toString(), QFileInfo(tmp.path()).canonicalFilePath());
    QCOMPARE(row.width, 3);
    QCOMPARE(row.height, 2);
    QCOMPARE(row.pixelCount(), 6);
    // Index 4 in an image 3 wide is column 1 of row 1, because 4 = 1 * 3 + 1. The fixture has the
    // value 4 there.
    QCOMPARE(row.absorbanceAt(4), std::log(1.0 / 4.0));
    QCOMPARE(row.headerLines, QStringList({"# X-NUM 3", "# Y-NUM 2"}));
}

void TestAEPoint::energyHeader_data()
{
    QTest::addColumn<QByteArray>("header");
    QTest::addColumn<QList<double>>("announced");
    QTest::addColumn<QString>("shown");
    QTest::newRow("lower case keyword") << QByteArray("# energy = 8333\n") << QList<double>{8333} << "8333";
    // Both lines are announced, but the field can show one number and ends with the later one,
    // 8390.5.
    QTest::newRow("two lines, file order")
        << QByteArray("# ENERGY = 8313\n# ENERGY = 8390.5\n") << QList<double>{8313, 8390.5} << "8390.5";
    // Without the blank after the mark the line sets no energy: no signal is sent and the field
    // stays empty. The image still loads.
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
    // Both signals write into one list, because two separate spies could not show which came
    // first. The energies must be out before newData, so that a listener to newData already knows
    // the energy of the image.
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
    // QLineEdit::setText leaves the cursor at the end, so position 0 holds after a load only if
    // the row moves it back.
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
    // The length is given because the bytes start with a NUL, at which a plain C string would end.
    QTest::newRow("binary junk") << "junk.txt" << QByteArray("\x00\xff\x01\x02\n\x7f", 6)
                                 << "it holds no image (no width and height, or no pixel lines)";
    // 520 bytes are the complete 512-byte header and one value out of six. The file is still
    // recognized as 2dData, and only reading its pixels fails.
    QTest::newRow("truncated 2dData")
        << "short.2d" << processedImage().left(520) << "it is a 2dData file whose image cannot be read";
    QTest::newRow("folder") << "sub" << QByteArray() << "it is not a regular file (a folder)";
    // Never opened: a FIFO's open waits for a writer, a device never ends.
    QTest::newRow("FIFO") << "pipe" << QByteArray() << "it is not a regular file (a pipe)";
    QTest::newRow("/dev/zero") << "/dev/zero" << QByteArray() << "it is not a regular file (a device)";
    QTest::newRow("/dev/urandom") << "/dev/urandom" << QByteArray() << "it is not a regular file (a device)";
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

    // Device names are absolute and used as they stand; the other names are placed in the
    // temporary folder. The chain below then makes a folder, a pipe or a file, and for missing.txt
    // nothing.
    QString path = QDir::isAbsolutePath(name) ? name : tmp.filePath(name);
    if (name == QLatin1String("sub"))
        QVERIFY(QDir(tmp.path()).mkdir(name));
    else if (name == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    else if (name != QLatin1String("missing.txt") && !QDir::isAbsolutePath(name))
        path = writeFixture(tmp, name, text);
    // Made after the good image is in, so the counts cover the refused file alone.
    QSignalSpy data(&row, &AEPoint::newData);
    QSignalSpy refused(&row, &AEPoint::imageRefused);
    selectorOf(row)->newFile(path);
    // The flag tells that the row holds an image, not that the last attempt worked, so it stays
    // true after a refusal.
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
    // The header lines belong to the text image. If they stayed, the row would pair the new pixels
    // with the header of another file.
    QVERIFY(row.headerLines.isEmpty());
    QCOMPARE(row.pixelCount(), 6);
    // Rows outer, columns inner; the value is the absorbance itself.
    QCOMPARE(row.pixelX(4), 1.0);
    QCOMPARE(row.pixelY(4), 1.0);
    // Value number k is k + 0.5, so pixel 4 gives 4.5 with no logarithm taken, unlike a pixel of a
    // text image.
    QCOMPARE(row.absorbanceAt(4), 4.5);
}

void TestAEPoint::clearOpensNothing()
{
    QTemporaryDir tmp;
    AEPoint row;
    row.loadData(writeFixture(tmp, "img.txt", plainImage));
    QVERIFY(row.loaded);
    // newData tells of any change of the held image, its removal included, so a listener must be
    // ready for a row that is empty when the signal comes.
    QSignalSpy data(&row, &AEPoint::newData);
    WarningCatcher::warnings().clear();
    {
        // The inner scope ends the catcher, and so restores the normal message output, before the
        // collected warnings are compared.
        const WarningCatcher catcher;
        QTest::mouseClick(selectorOf(row)->findChild<QPushButton*>(QStringLiteral("ClearB")), Qt::LeftButton);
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
    QTest::newRow("file without pixels keeps the image") << QStringList{"img.txt", "empty.txt"} << "img.txt";
    QTest::newRow("text without a size keeps the image") << QStringList{"img.txt", "nosize.txt"} << "img.txt";
    // The good file and the bad one are of the same format here, so a reader that fills the row
    // before it knows the read succeeded would lose the first image.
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
    // The steps run on one row without a check in between, so the outcome depends on what the
    // earlier files left behind. That is what these cases are about.
    for (const QString& name : given) {
        if (name.isEmpty())
            selectorOf(row)->clearFileName();
        else
            selectorOf(row)->newFile(tmp.filePath(name));
    }
    QCOMPARE(row.imageFile(), held.isEmpty() ? QString() : tmp.filePath(held));
    // The name on show must equal the file held after any of these sequences, also when both are
    // empty.
    QCOMPARE(selectorOf(row)->fileNameText(), row.imageFile());
}

void TestAEPoint::typedEnergy_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("energy");
    QTest::newRow("number") << "8381" << 8381.0;
    // Text that is no number is still announced, as 0, and so is an empty field. A receiver of
    // newEnergy therefore has to expect 0.
    QTest::newRow("not a number") << "abc" << 0.0;
    QTest::newRow("empty") << "" << 0.0;
}

void TestAEPoint::typedEnergy()
{
    QFETCH(QString, typed);
    QFETCH(double, energy);
    AEPoint row;
    row.show();
    // Focus and key events need a window that is really on the screen, and show() alone does not
    // wait for that.
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    auto* field = row.findChild<QLineEdit*>(QStringLiteral("Energy"));
    field->setFocus();
    QTest::keyClicks(field, typed);
    // Made after the typing, so the single count belongs to the Return key.
    QSignalSpy spy(&row, &AEPoint::newEnergy);
    QTest::keyClick(field, Qt::Key_Return);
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
    // The box starts unchecked, so one click must both turn it on and send exactly one signal.
    QVERIFY(!box->isChecked());
    QSignalSpy spy(&row, &AEPoint::changedCB);
    QTest::mouseClick(box, Qt::LeftButton);
    QCOMPARE(spy.count(), 1);
    QVERIFY(box->isChecked());
    row.hide();
}

void TestAEPoint::frameOnItsOwn_data()
{
    // A file written as `kind` ("tiff" with the frames, "hdf5", "cut" for
    // a TIFF cut short); the reason it is refused for, "" when it is taken.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Frames>("frames");
    QTest::addColumn<QString>("reason");
    const DetectorFrame absorbance = frameOf(SampleKind::Float, 32, 4, 3, 0.5);
    QTest::newRow("float frame is absorbance") << "tiff" << Frames{absorbance} << "";
    // The %1 in a reason stands for the path, which is known only once the temporary folder
    // exists. The test fills it in later.
    QTest::newRow("counts need a flat field")
        << "tiff" << Frames{frameOf(SampleKind::Unsigned, 16, 4, 3, 900)}
        << "frame 0 of %1 holds counts and needs a flat field to give absorbance";
    QTest::newRow("a stack fills no single row")
        << "tiff" << Frames{absorbance, absorbance}
        << "it is a stack of 2 frames; a row on its own takes a single frame";
    QTest::newRow("HDF5 is the panel's")
        << "hdf5" << Frames{absorbance}
        << "an HDF5 stack is read by the analysis panel, which gives each row its frame";
    QTest::newRow("TIFF cut short") << "cut" << Frames{absorbance}
                                    << "%1 is not a TIFF file that can be read (*)";
}

// A row used without the panel takes a TIFF frame itself, since nobody
// else would; what it cannot take leaves the image it had.
void TestAEPoint::frameOnItsOwn()
{
    QFETCH(QString, kind);
    QFETCH(Frames, frames);
    QFETCH(QString, reason);
    QTemporaryDir tmp;
    const QString good = writeFixture(tmp, "img.txt", plainImage);
    AEPoint row;
    row.loadData(good);
    QVERIFY(row.loaded);

    const QString path = tmp.filePath(kind == QLatin1String("hdf5") ? "frame.h5" : "frame.tif");
    QString error;
    if (kind == QLatin1String("hdf5")) {
        ExchangeContent content;
        content.data = frames;
        QVERIFY2(writeExchangeFile(path, content, error), qPrintable(error));
    } else {
        QVERIFY2(writeTiffStack(path, frames, TiffLayout(), error), qPrintable(error));
    }
    if (kind == QLatin1String("cut")) {
        QFile f(path);
        // Taking 20 bytes off the end keeps the start of the file, so it still looks like a TIFF
        // until it is read further.
        QVERIFY(f.resize(f.size() - 20));
    }
    QSignalSpy data(&row, &AEPoint::newData);
    QSignalSpy refused(&row, &AEPoint::imageRefused);
    selectorOf(row)->newFile(path);
    if (reason.isEmpty()) {
        QCOMPARE(refused.count(), 0);
        QCOMPARE(data.count(), 1);
        QCOMPARE(row.imageFile(), path);
        QCOMPARE(row.frameSource().file, path);
        QCOMPARE(row.width, 4);
        QCOMPARE(row.height, 3);
        QCOMPARE(row.pixelCount(), 12);
        // Column 1 of row 2, as float32 holds it.
        QCOMPARE(row.absorbanceAt(9), double(float(0.5 + 0.125 * 9)));
        QCOMPARE(selectorOf(row)->fileNameText(), path);
        return;
    }
    QCOMPARE(data.count(), 0);
    QCOMPARE(refused.count(), 1);
    const QString why = refused.first().at(1).toString();
    // The path is filled in only where a reason has a place for it, as arg() gives a warning when
    // there is none. The result is matched as a wildcard pattern against the whole text, so the *
    // in the TIFF reason covers wording that is not fixed here.
    const QString expected = reason.contains(QLatin1String("%1")) ? reason.arg(path) : reason;
    QVERIFY2(
        QRegularExpression(QRegularExpression::wildcardToRegularExpression(expected)).match(why).hasMatch(),
        qPrintable(why));
    QCOMPARE(row.imageFile(), good);
    QCOMPARE(row.pixelCount(), 6);
    QCOMPARE(selectorOf(row)->fileNameText(), good);
}

// An image that is valid but larger than the memory left is refused like
// a broken one, and the row keeps what it had: the exception of the failed
// allocation must not reach the event loop, which would end the program.
void TestAEPoint::frameWithoutMemoryRefused()
{
#ifndef OSTRA_LIMIT_ADDRESS_SPACE
    QSKIP("needs an address space limit, which AddressSanitizer's shadow memory does not allow");
#else
    QTemporaryDir tmp;
    const QString good = writeFixture(tmp, "img.txt", plainImage);
    const QString big = tmp.filePath("big.tif");
    {
        QString error;
        QVERIFY2(writeLargeDeflatedFrame(big, error), qPrintable(error));
    }
    // The file is under 4 MiB while its decoded image is 4096 pixels wide. The memory runs out in
    // decoding, so the size on disk does not announce the problem.
    QVERIFY(QFileInfo(big).size() < (qint64(4) << 20));
    AEPoint row;
    row.loadData(good);
    QVERIFY(row.loaded);
    QSignalSpy data(&row, &AEPoint::newData);
    QSignalSpy refused(&row, &AEPoint::imageRefused);

    rlimit saved{};
    QCOMPARE(getrlimit(RLIMIT_AS, &saved), 0);
    rlimit tight = saved;
    // The limit is what the process uses now plus 64 MiB. Only the soft limit is lowered: an
    // ordinary process may raise that again up to the hard limit, but could not raise a lowered
    // hard limit.
    tight.rlim_cur = rlim_t(addressSpaceBytes() + (qint64(64) << 20));
    QCOMPARE(setrlimit(RLIMIT_AS, &tight), 0);
    selectorOf(row)->newFile(big);
    // The old limit comes back before any comparison, because a failed QCOMPARE leaves the
    // function at once and the rest of the program would then run short of memory.
    setrlimit(RLIMIT_AS, &saved);

    QCOMPARE(data.count(), 0);
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().at(1).toString(), QStringLiteral("there is not enough memory to read it"));
    QCOMPARE(row.imageFile(), good);
    QCOMPARE(row.pixelCount(), 6);
    QCOMPARE(selectorOf(row)->fileNameText(), good);
    // With the memory back, the same file is read.
    selectorOf(row)->newFile(big);
    QCOMPARE(row.width, 4096);
    QCOMPARE(row.absorbanceAt(0), 0.5);
#endif
}

QTEST_MAIN(TestAEPoint)
#include "tst_aepoint.moc"
