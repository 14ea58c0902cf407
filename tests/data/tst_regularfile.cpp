/*
 * Hands eight readers a FIFO, a folder and two endless devices and expects each to refuse them,
 * while a second thread watches whether the FIFO was opened on the way. RegularFile itself is
 * checked directly on similar paths, plus a plain file, a link and a missing name. initTestCase
 * builds the shared folder and the FIFO before the data functions run, since those already use the
 * paths.
 */
#include <QtTest>

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "A2DData.h"
#include "AMutE.h"
#include "CsvTable.h"
#include "EnergyList.h"
#include "FrameSource.h"
#include "RegularFile.h"
#include "SessionFile.h"
#include "TDData0.h"
#include "TextImage.h"
#include "TiffStack.h"

// Every reader refuses what is not a regular file before it opens it: a
// FIFO's open would wait for a writer (the program hangs), /dev/zero and
// /dev/urandom never end, a folder holds no bytes.
class TestRegularFile : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void kinds_data();
    void kinds();
    void refusedBeforeOpening_data();
    void refusedBeforeOpening();

private:
    QTemporaryDir dir;
    QString fifo;
};

namespace {

enum class Reader { Csv, Session, TiffStack, EnergyList, TextImage, TDData0, DetectorKind, Spectrum };

// Opens the FIFO's writing end whenever a reader holds its reading end,
// which lets a reader that opened it go on (to an empty file) and records
// that it did; the test fails on that, never hangs.
class FifoWatch
{
public:
    explicit FifoWatch(const QString& path)
        : name(QFile::encodeName(path))
    {
        // Started in the constructor body, when name and both flags exist, because the thread uses
        // them from its first moment.
        watcher = std::thread([this] {
            while (!done.load()) {
                // Without a reader, a non-blocking open for writing fails at once, so a valid
                // descriptor proves that someone holds the reading end. The same open releases a
                // reader blocked in its own open, and the close that follows gives it end of file.
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    opened.store(true);
                    ::close(fd);
                }
                std::this_thread::yield();
            }
        });
    }
    ~FifoWatch()
    {
        // The flag goes up before join, which would otherwise wait for a loop that never ends.
        done.store(true);
        watcher.join();
    }
    bool readerOpened() const { return opened.load(); }

private:
    // Encoded before the thread starts and alive until it has been joined, as the loop uses its
    // raw characters.
    QByteArray name;
    std::atomic<bool> done{false};
    std::atomic<bool> opened{false};
    std::thread watcher;
};

// Whether the read succeeded, and its message where the reader gives one.
bool readWith(Reader reader, const QString& path, QString& message)
{
    // The Csv, Session, TiffStack and EnergyList cases hand message to their reader; in the others
    // it stays as it came in.
    switch (reader) {
    case Reader::Csv: {
        QVector<QStringList> records;
        return CsvTable::read(path, records, message);
    }
    case Reader::Session: {
        SessionFile s;
        return SessionFile::read(path, s, message);
    }
    case Reader::TiffStack: {
        TiffStack stack;
        return stack.open(path, message);
    }
    case Reader::EnergyList: {
        std::vector<double> eV;
        return EnergyList::read(path, 3, eV, message);
    }
    case Reader::TextImage: {
        A2DData image;
        return loadTextImage(path, image).opened;
    }
    case Reader::TDData0: {
        TDData0 d;
        // Either a type check that says yes or a read that succeeds makes the result true, so a
        // refusal needs both to fail.
        return TDData0::isTDData0File(path) || d.read(path);
    }
    case Reader::DetectorKind:
        return DetectorFile::kindOf(path) != DetectorFile::Kind::None;
    case Reader::Spectrum: {
        AMutE spectrum;
        return spectrum.readFile(path);
    }
    }
    // Reached only by a value outside the enum; true then fails the caller, which expects a
    // refusal.
    return true;
}

}  // namespace

// Qt Test's data table stores values by meta-type, so addColumn and QFETCH need this for Reader.
// The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(Reader)

void TestRegularFile::initTestCase()
{
    QLoggingCategory::setFilterRules(QStringLiteral("ostra.readers.debug=false"));
    QVERIFY(dir.isValid());
    fifo = dir.filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QFile plain(dir.filePath(QStringLiteral("plain.txt")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("text\n");
    plain.close();
    // A symbolic link on Unix, used to check that the kind of the target counts and not that of
    // the link.
    QVERIFY(QFile::link(plain.fileName(), dir.filePath(QStringLiteral("link"))));
}

void TestRegularFile::kinds_data()
{
    QTest::addColumn<QString>("name");
    // Empty means the path is a regular file; otherwise kinds() puts the full path in place of %1.
    QTest::addColumn<QString>("problem");
    QTest::newRow("regular file") << "plain.txt" << QString();
    QTest::newRow("link to a regular file") << "link" << QString();
    QTest::newRow("missing") << "none.txt"
                             << "%1 does not exist";
    QTest::newRow("folder") << "."
                            << "%1 is not a regular file (a folder)";
    QTest::newRow("FIFO") << "pipe"
                          << "%1 is not a regular file (a pipe)";
    QTest::newRow("/dev/zero") << "/dev/zero"
                               << "%1 is not a regular file (a device)";
}

void TestRegularFile::kinds()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    // Relative names are taken inside the temporary folder, so "." becomes that folder itself,
    // while /dev/zero stays as it is.
    const QString path = QDir::isAbsolutePath(name) ? name : dir.filePath(name);
    QCOMPARE(RegularFile::problem(path), problem.isEmpty() ? QString() : problem.arg(path));
    QCOMPARE(RegularFile::is(path), problem.isEmpty());
}

void TestRegularFile::refusedBeforeOpening_data()
{
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("says");  // the reader gives a message
    const std::pair<const char*, Reader> readers[] = {
        {"members list", Reader::Csv},           {"session", Reader::Session},
        {"TIFF stack", Reader::TiffStack},       {"energy list", Reader::EnergyList},
        {"text image", Reader::TextImage},       {"2dData image", Reader::TDData0},
        {"detector file", Reader::DetectorKind}, {"spectrum", Reader::Spectrum},
    };
    // Runs parallel to readers, so a new reader needs an entry at the same index in both arrays
    // and a higher loop bound.
    const bool says[] = {true, true, true, true, false, false, false, false};
    for (int r = 0; r < 8; ++r) {
        for (const char* input : {"FIFO", "folder", "/dev/zero", "/dev/urandom"}) {
            const QString path = qstrcmp(input, "FIFO") == 0     ? fifo
                                 : qstrcmp(input, "folder") == 0 ? dir.path()
                                                                 : QString::fromLatin1(input);
            QTest::newRow(qPrintable(
                QStringLiteral("%1, %2").arg(QLatin1String(readers[r].first), QLatin1String(input))))
                << readers[r].second << path << says[r];
        }
    }
}

void TestRegularFile::refusedBeforeOpening()
{
    QFETCH(Reader, reader);
    QFETCH(QString, path);
    QFETCH(bool, says);
    // Must be running before the read: a reader that opened the FIFO would block for good without
    // a writer. The destructor stops the thread even when a check returns early.
    const FifoWatch watch(fifo);
    QString message;
    QVERIFY(!readWith(reader, path, message));
    QVERIFY2(!watch.readerOpened(), "the FIFO was opened");
    if (says)
        QVERIFY2(message.contains(QLatin1String("is not a regular file")), qPrintable(message));
}

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_regularfile.moc"
