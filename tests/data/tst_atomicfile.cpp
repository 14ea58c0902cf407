#include <QtTest>

#include <QDir>
#include <QTemporaryDir>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <vector>

#include <sys/stat.h>

#include "AtomicFile.h"
#include "OutputLock.h"
#include "ResultSet.h"

namespace {

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// Everything in the folder, hidden files included: a failed write may leave
// no temporary file behind.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

struct FaultGuard
{
    ~FaultGuard() { AtomicFile::setFault({}); }
};

}  // namespace

class TestAtomicFile : public QObject
{
    Q_OBJECT
private slots:
    void replacesWholeFile();
    void sumFollowsTheBytesInOrder();
    void failedStepKeepsOldFile_data();
    void failedStepKeepsOldFile();
    void keepsPermissionsAndLinks();
    void folderWithoutNewFiles_data();
    void folderWithoutNewFiles();
    void leftoversOfKilledWritesRemoved();
    void setKilledAmongItsRenamesIsCompleted();
    void lockQueuesThreads();
    void noLockIsAFailure();
};

void TestAtomicFile::replacesWholeFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    QVERIFY(put(path, "old"));
    // More than the writer's buffer, so that it writes more than once.
    QByteArray big(3 << 20, 'x');
    big[12345] = 'y';
    AtomicFile f(path);
    f.setHashed(true);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(big.left(1000)), qint64(1000));
    QCOMPARE(f.write(big.mid(1000)), qint64(big.size() - 1000));
    QCOMPARE(bytesOf(path), QByteArray("old"));  // nothing replaced before commit
    QVERIFY(f.commit());
    QCOMPARE(bytesOf(path), big);
    QCOMPARE(f.sha1(), QCryptographicHash::hash(big, QCryptographicHash::Sha1).toHex());
    QCOMPARE(entries(dir.path()), QStringList{"out.txt"});
}

// Blocks of a megabyte and more skip the writer's buffer, smaller ones go
// through it: a sum taken out of the file's order, or from a block after
// the caller refilled it, differs from the file's.
void TestAtomicFile::sumFollowsTheBytesInOrder()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    AtomicFile f(path);
    f.setHashed(true);
    QVERIFY(f.open(QIODevice::WriteOnly));
    const qint64 sizes[] = {3, 1 << 20, 5000, (1 << 20) + 7, 2 << 20, 1, (3 << 20) - 1};
    QByteArray block;
    QByteArray all;
    for (int k = 0; k < 21; ++k) {
        block.fill(char('a' + k % 26), int(sizes[k % 7]));
        block[int(block.size() / 2)] = char(k);
        QCOMPARE(f.write(block), qint64(block.size()));
        all += block;
        block.fill('#');  // the caller reuses its block at once
    }
    QVERIFY(f.commit());
    QCOMPARE(bytesOf(path), all);
    QCOMPARE(f.sha1(), QCryptographicHash::hash(all, QCryptographicHash::Sha1).toHex());
}

void TestAtomicFile::failedStepKeepsOldFile_data()
{
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("error");

    QTest::newRow("no new file (read-only file system)") << int(AtomicFile::Step::Create) << EROFS;
    QTest::newRow("disk full while writing") << int(AtomicFile::Step::Write) << ENOSPC;
    QTest::newRow("input/output error on sync") << int(AtomicFile::Step::Sync) << EIO;
    QTest::newRow("rename refused") << int(AtomicFile::Step::Rename) << EXDEV;
    QTest::newRow("quota on write") << int(AtomicFile::Step::Write) << EDQUOT;
}

void TestAtomicFile::failedStepKeepsOldFile()
{
    QFETCH(int, step);
    QFETCH(int, error);

    QTemporaryDir dir;
    const QString path = dir.filePath("kept.dat");
    const QByteArray old("old\0content\n", 12);
    QVERIFY(put(path, old));
    const FaultGuard restore;
    AtomicFile::setFault([&](AtomicFile::Step s, const QString&) { return int(s) == step ? error : 0; });

    QString reason;
    QVERIFY(!AtomicFile::save(path, QByteArray(5000, 'n'), reason));
    QCOMPARE(reason, reasonOf(error));
    QCOMPARE(bytesOf(path), old);
    QCOMPARE(entries(dir.path()), QStringList{"kept.dat"});
}

void TestAtomicFile::keepsPermissionsAndLinks()
{
    QTemporaryDir dir;
    const QString real = dir.filePath("real.dat");
    const QString link = dir.filePath("link.dat");
    QVERIFY(put(real, "old"));
    QVERIFY(::chmod(QFile::encodeName(real).constData(), 0640) == 0);
    QVERIFY(QFile::link(real, link));

    QString reason;
    QVERIFY2(AtomicFile::save(link, "new", reason), qPrintable(reason));
    QVERIFY(QFileInfo(link).isSymLink());
    QCOMPARE(bytesOf(real), QByteArray("new"));
    struct stat st
    {
    };
    QVERIFY(::stat(QFile::encodeName(real).constData(), &st) == 0);
    QCOMPARE(int(st.st_mode & 07777), 0640);
}

// A folder that takes no new files (refused as a user without write
// permission is): the file is written in place only when the writer allows
// it, and then it says so.
void TestAtomicFile::folderWithoutNewFiles_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<bool>("exists");
    QTest::addColumn<bool>("written");

    QTest::newRow("in place") << true << true << true;
    QTest::newRow("not allowed") << false << true << false;
    QTest::newRow("no file to write in place") << true << false << false;
}

void TestAtomicFile::folderWithoutNewFiles()
{
    QFETCH(bool, allowed);
    QFETCH(bool, exists);
    QFETCH(bool, written);

    QTemporaryDir dir;
    const QString path = dir.filePath("f.dat");
    if (exists)
        QVERIFY(put(path, "a longer old content"));
    const FaultGuard restore;
    AtomicFile::setFault(
        [](AtomicFile::Step s, const QString&) { return s == AtomicFile::Step::Create ? EACCES : 0; });

    AtomicFile f(path);
    f.setInPlaceFallback(allowed);
    const bool ok = f.open(QIODevice::WriteOnly) && f.write("new") == 3 && f.commit();
    QCOMPARE(ok, written);
    QCOMPARE(f.inPlace(), written);
    if (written)
        QCOMPARE(bytesOf(path), QByteArray("new"));  // the old tail cut off
    else
        QCOMPARE(f.reason(), reasonOf(EACCES));
}

// A write killed before its rename leaves its temporary file; the next
// writer of the same file, holding the lock, removes it and nothing else.
void TestAtomicFile::leftoversOfKilledWritesRemoved()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("r.dat");
    QVERIFY(put(path, "old"));
    {
        AtomicFile killed(path);
        QVERIFY(killed.open(QIODevice::WriteOnly));
        QVERIFY(killed.write("half") == 4 && killed.finish());
        // As after kill -9: the file stays, nobody removes it.
        QVERIFY(QFile::copy(dir.filePath(entries(dir.path()).first()), dir.filePath(".r.dat.0badf00d.part")));
    }
    for (const char* kept : {".r.dat.notes.part", ".other.dat.0badf00d.part", "r.dat.0badf00d.part"})
        QVERIFY(put(dir.filePath(kept), "keep"));
    AtomicFile::removeLeftovers(path);
    QCOMPARE(entries(dir.path()),
             (QStringList{".other.dat.0badf00d.part", ".r.dat.notes.part", "r.dat", "r.dat.0badf00d.part"}));
    QCOMPARE(bytesOf(path), QByteArray("old"));
}

// A run killed after the first of its renames: the journal completes the
// set, and a journal that names a file outside its folder moves nothing.
void TestAtomicFile::setKilledAmongItsRenamesIsCompleted()
{
    QTemporaryDir dir;
    const QString result = dir.filePath("r.dat");
    for (const char* f : {"r_HGAlpha.dat", "r.dat", "r.dat.ostra"})
        QVERIFY(put(dir.filePath(f), "old"));
    QVERIFY(put(dir.filePath("r_HGAlpha.dat"), "new alpha"));  // renamed before the kill
    QVERIFY(put(dir.filePath(".r.dat.00000001.part"), "new result"));
    QVERIFY(put(dir.filePath(".r.dat.ostra.00000002.part"), "new session"));
    QVERIFY(QDir(dir.path()).mkpath("sub"));
    QVERIFY(put(dir.filePath("sub/x"), "x"));
    const QString journal = ResultSet::journalFor(result);
    QVERIFY(put(journal, R"([[".r_HGAlpha.dat.00000000.part","r_HGAlpha.dat"],)"
                         R"([".r.dat.00000001.part","r.dat"],[".r.dat.ostra.00000002.part","r.dat.ostra"],)"
                         R"(["sub/x","../outside"]])"));
    ResultSet::complete(journal);
    QCOMPARE(bytesOf(dir.filePath("r_HGAlpha.dat")), QByteArray("new alpha"));
    QCOMPARE(bytesOf(result), QByteArray("new result"));
    QCOMPARE(bytesOf(result + ".ostra"), QByteArray("new session"));
    QCOMPARE(entries(dir.path()), (QStringList{"r.dat", "r.dat.ostra", "r_HGAlpha.dat"}));
    QCOMPARE(bytesOf(dir.filePath("sub/x")), QByteArray("x"));
}

// Threads that each add one to a number in a file, read and written back
// under the lock: without exclusion, some additions are lost.
void TestAtomicFile::lockQueuesThreads()
{
    QTemporaryDir dir;
    const QString output = dir.filePath("shared.csv");
    QVERIFY(put(output, "0"));
    constexpr int kThreads = 4, kRounds = 200;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int k = 0; k < kRounds; ++k) {
                OutputLock lock;
                QString why;
                if (lock.lock(output, why) != OutputLock::Locked) {
                    ++failures;
                    return;
                }
                const int n = bytesOf(output).toInt();
                std::this_thread::yield();
                if (!put(output, QByteArray::number(n + 1)))
                    ++failures;
            }
        });
    }
    for (std::thread& t : threads)
        t.join();
    QCOMPARE(failures.load(), 0);
    QCOMPARE(bytesOf(output).toInt(), kThreads * kRounds);
    QVERIFY(QFileInfo::exists(OutputLock::fileFor(output)));
}

void TestAtomicFile::noLockIsAFailure()
{
    QTemporaryDir dir;
    const FaultGuard restore;
    AtomicFile::setFault(
        [](AtomicFile::Step s, const QString&) { return s == AtomicFile::Step::Lock ? ENOLCK : 0; });
    OutputLock lock;
    QString reason;
    QCOMPARE(lock.lock(dir.filePath("x.csv"), reason), OutputLock::Failed);
    QCOMPARE(reason, reasonOf(ENOLCK));
    QVERIFY(!lock.held());
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
