// A soak test: the real main window, offscreen, driven by a seeded random
// sequence of what a user can do with it, good and bad files, every field and
// button, the mouse in every graph and map, writing results into good and
// impossible places. After every step the program must still be there, its
// log may only have grown, every visible window must paint, and every result
// file it says it wrote must be complete. By default it runs a fixed number
// of steps, so that every run covers the same ground on any machine; the
// timed run (ctest -L soak) goes on for as long as it is given.
//
// OSTRA_SOAK_SEED     seed of the sequence (default kDefaultSeed)
// OSTRA_SOAK_STEPS    how many steps (default kDefaultSteps); with the seed
//                     of a failed run it replays that run up to the failing step
// OSTRA_SOAK_SECONDS  run for this long instead, up to OSTRA_SOAK_STEPS when
//                     that is given as well
// OSTRA_SOAK_TRACE    1: print every step to stderr as it starts, so that the
//                     last line before a crash names the step that crashed

#include <QtTest>
#include <QMessageBox>
#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QGridLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QUndoStack>
#include <QUrl>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>

#include "TypeInto.h"
#include "AEPoint.h"
#include "AFileSelect.h"
#include "AXafsFileSelect.h"
#include "Body.h"
#include "BusyWork.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"
#include "Histgram.h"
#include "MapResult.h"
#include "PanelSession.h"
#include "PanelUndo.h"
#include "PopBase.h"
#include "Progress.h"
#include "cBar.h"

namespace {

const quint32 kDefaultSeed = 20240611;
// Applies when neither a step count nor a time is given; a timed run without a step count has no
// limit on its steps.
const int kDefaultSteps = 300;
// Steps kept for the report of a failed check.
const int kHistory = 40;

// checkWrittenMap compares this with the raw bytes of a written map, so it includes the line
// break.
const QByteArray kMapFileStart("# ostrel result map V1.0\n");

// ---- files ----

bool writeBytes(const QString& path, const QByteArray& bytes)
{
    // Truncate drops whatever the file held before, and a short write counts as a failure just as
    // a failed open does.
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// A file that cannot be opened reads as empty, so a comparison of bytes before and after does not
// tell a missing file from an empty one.
QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A 2dData file whose header says what it is told to, followed by `body`.
QByteArray tdData(const QByteArray& headerSize, const QByteArray& width, const QByteArray& height,
                  const QByteArray& body)
{
    // The first line is padded to 64 characters before its line break, whatever header size it
    // claims.
    QByteArray first = "2dData-V0.0 HeaderSize: " + headerSize;
    first = first.leftJustified(64, ' ') + '\n';
    QByteArray text = first + "WIDTH: " + width + "\nHEIGHT: " + height
                      + "\nDATA_ID: soak\nSIZE_OF_DOUBLE: 8\nSIZE_OF_BOOL: 1\nMIN_VAL: 0\nMAX_VAL: 1\n"
                        "END_OF_HEADER:\n";
    // NUL bytes fill the header up to 512, so the body starts there in every file made here. A
    // file that claims "512" is therefore right about its header and can be wrong in the other
    // values alone.
    text = text.leftJustified(512, '\0');
    return text + body;
}

// The spectrum of a two-column file as a 9809 transmission file on the
// default Si(111) spacing: angle, I0 and I per point.
QByteArray as9809(const QByteArray& columns, bool withOffset, bool withI0)
{
    // hc in eV times angstrom and the lattice spacing in angstrom. The spacing is the one written
    // into the "D=" line below, so a reader that converts the angles back arrives at the energies
    // of the original spectrum.
    const double hc = 12398.424360387684, d = 3.1355316, pi = 3.1415926535;
    QByteArray out = "9809     soak converted spectrum\nD= 3.1355316 A\n";
    // Without I0 the mode line repeats the code 2 where the 1 would stand; the data lines keep the
    // same columns in both cases.
    out += withI0 ? "Mode 0 0 1 2\n" : "Mode 0 0 2 2\n";
    if (withOffset)
        out += "Offset 0 0 0 0\n";
    int n = 0;
    for (const QByteArray& line : columns.split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        // Comment lines and lines with fewer than two fields are passed over before n is raised,
        // so the point numbers stay consecutive.
        if (f.size() < 2 || f[0].startsWith('#'))
            continue;
        const double e = f[0].toDouble(), mu = f[1].toDouble();
        // Bragg's law, sin(theta) = hc / (2 d e), in degrees. For e = 8350 the sine is 1.48484 /
        // 6.27106 = 0.23678 and theta about 13.70. Below about 1977 eV the sine would exceed 1 and
        // the angle would be nan.
        const double theta = std::asin(hc / e / (2 * d)) / pi * 180.0;
        const double i0 = 100000.0;
        out += QByteArray::number(++n) + ' ' + QByteArray::number(theta, 'g', 12) + " 0 "
               + QByteArray::number(i0, 'g', 12) + ' ' + QByteArray::number(i0 * std::exp(-mu), 'g', 12)
               + '\n';
    }
    return out;
}

// Debug lines of the readers ("size", "set new de", ...) would bury the
// report; warnings of the toolkit are kept and counted, since each one means
// a widget or painter was used wrongly.
QtMessageHandler previousHandler = nullptr;
// Counts by message text. The map belongs to the test object, which sets this pointer in
// initTestCase and clears it in cleanupTestCase; while it is null, warnings are passed on
// uncounted.
QMap<QString, int>* toolkitWarnings = nullptr;

void filterMessages(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (type == QtDebugMsg)
        return;
    if ((type == QtWarningMsg || type == QtCriticalMsg) && toolkitWarnings) {
        // An unseen text starts at 0, so its first occurrence is counted and still printed, while
        // repeats are only counted. The totals are printed at the end of the soak.
        int& seen = (*toolkitWarnings)[text];
        if (++seen > 1)
            return;
    }
    // Info messages, such as the summary of the run, and fatal ones arrive here without being
    // counted.
    previousHandler(type, context, text);
}

// Everything a user might pick or name, on disk.
struct Dataset
{
    // Everything below lies in this directory, which is removed together with the object. The
    // read-only part has to be made writable again before that, see restorePermissions.
    QTemporaryDir tmp;
    QString dir;                 // the demo dataset
    QStringList spectra;         // spectrum files that read
    QStringList images;          // images in the three layouts
    QStringList frames;          // detector stacks (TIFF, HDF5) that read
    QStringList brokenFrames;    // detector files a row must refuse
    QStringList sessions;        // sessions that open
    QStringList brokenSessions;  // sessions that must be refused
    QStringList broken;          // files every reader must refuse or survive
    QStringList missing;         // names with nothing there
    QStringList directories;     // a directory where a file is expected
    QStringList outputs;         // where results can be written
    QStringList unwritable;      // where they cannot; "" is the cleared name
    QString readOnlyDir;         // empty when permissions do not stop this user
    QStringList readOnlyFiles;   // there before; must survive every failed write
    QString nonExistentDir;      // must never appear

    // For names inside the demo dataset; place() starts one level higher, at the temporary
    // directory itself.
    QString path(const QString& name) const { return dir + QLatin1Char('/') + name; }
    QString place(const QString& name) const { return tmp.path() + QLatin1Char('/') + name; }
    bool make(QString& error);
    void restorePermissions();
};

// Builds the files in order of dependence: the demo sets from the external program, the damaged
// files cut or derived from them, the places for output, the sessions, and last the read-only
// directory. A failed demo run returns at once with its own reason, while failed writes are
// gathered in ok and reported together at the end.
bool Dataset::make(QString& error)
{
    if (!tmp.isValid()) {
        error = QStringLiteral("no temporary directory");
        return false;
    }
    dir = place(QStringLiteral("data"));
    QProcess demo;
    demo.start(QStringLiteral(OSTRA_DEMO_EXE), {QStringLiteral("--size"), QStringLiteral("32"),
                                                QStringLiteral("--layout"), QStringLiteral("all"), dir});
    // A program that cannot be started also ends up here, since waitForFinished then returns
    // false, as it does after two minutes without an end.
    if (!demo.waitForFinished(120000) || demo.exitStatus() != QProcess::NormalExit || demo.exitCode() != 0) {
        error = QStringLiteral("ostra-demo failed: ") + QString::fromLocal8Bit(demo.readAllStandardError());
        return false;
    }
    for (const char* name : {"ref_v2.dat", "ref_v3.dat", "ref_v4.dat", "target.dat"})
        spectra << path(QLatin1String(name));
    const QDir data(dir);
    for (const QString& name : data.entryList(
             {QStringLiteral("img_*.dat"), QStringLiteral("pair_*.dat"), QStringLiteral("proc_*.2dd")},
             QDir::Files, QDir::Name))
        images << path(name);
    for (const char* name : {"demo.ostra", "demo_pair.ostra", "demo_2dd.ostra"})
        sessions << path(QLatin1String(name));
    // The three patterns together have to match 24 files; another number means that the demo wrote
    // a different set from the one the actions count on.
    if (images.size() != 24 || !QFile::exists(sessions.first())) {
        error = QStringLiteral("the demo dataset is not complete");
        return false;
    }

    // The detector layouts, each with its own session.
    for (const char* layout : {"tiffstack", "hdf5"}) {
        // These sets lie beside the data directory, each in a directory named after its layout and
        // with a demo.ostra of its own.
        const QString at = place(QLatin1String(layout));
        QProcess frameDemo;
        frameDemo.start(QStringLiteral(OSTRA_DEMO_EXE),
                        {QStringLiteral("--size"), QStringLiteral("32"), QStringLiteral("--drift"),
                         QStringLiteral("1"), QStringLiteral("--layout"), QLatin1String(layout), at});
        if (!frameDemo.waitForFinished(120000) || frameDemo.exitStatus() != QProcess::NormalExit
            || frameDemo.exitCode() != 0) {
            error = QStringLiteral("ostra-demo failed: ")
                    + QString::fromLocal8Bit(frameDemo.readAllStandardError());
            return false;
        }
        sessions << at + QStringLiteral("/demo.ostra");
    }
    frames << place(QStringLiteral("tiffstack/stack.tif")) << place(QStringLiteral("hdf5/stack.h5"));

    bool ok = true;
    // Writes below the data directory and, unless list is null, offers the file to the random
    // actions. After one failure ok keeps the later writes from running; the names are listed all
    // the same, which does not matter because make then returns false.
    auto put = [&](const QString& name, const QByteArray& bytes, QStringList* list) {
        ok = ok && writeBytes(path(name), bytes);
        if (list)
            list->append(path(name));
    };
    const QByteArray ref3 = readBytes(path(QStringLiteral("ref_v3.dat")));
    // Appended last, so spectra.last() is this converted file; chooseSpectrum relies on that.
    put(QStringLiteral("ref_v3_9809.dat"), as9809(ref3, true, true), &spectra);

    QByteArray garbage(8192, '\0');
    // A seed of its own, so that the garbage is the same in every run, whatever seed drives the
    // sequence of actions.
    QRandomGenerator noise(7);
    for (char& c : garbage)
        c = char(noise.bounded(256));
    const char* const tokens[] = {"#",    "# X-NUM", "# Y-NUM", "# ENERGY =", "# AXIS", "9809", "Offset",
                                  "Mode", "D=",      "1",       "-1",         "0",      "8350", "1e308",
                                  "nan",  "inf",     "-",       ":",          "2dData"};
    // 300 lines of zero to seven tokens each, drawn from keywords of the file formats and from
    // extreme numbers, so that readers meet keywords in impossible orders and not only random
    // bytes.
    QByteArray garbageText;
    for (int line = 0; line < 300; ++line) {
        const int n = noise.bounded(8);
        for (int k = 0; k < n; ++k)
            garbageText += QByteArray(tokens[noise.bounded(int(sizeof tokens / sizeof tokens[0]))]) + ' ';
        garbageText += '\n';
    }
    const QByteArray proc = readBytes(path(QStringLiteral("proc_8390.2dd")));
    const QByteArray pairHead = "# 2003901 soak\n# I0 counts : 0\n# I counts : 1\n";

    const QByteArray tiff = readBytes(frames[0]);
    const QByteArray hdf5 = readBytes(frames[1]);
    // These four are cut from the good stacks, so they begin as a proper file does and end too
    // early: after half of the contents, after 16 bytes or after 600.
    put(QStringLiteral("truncated_stack.tif"), tiff.left(tiff.size() / 2), &brokenFrames);
    put(QStringLiteral("header_only.tif"), tiff.left(16), &brokenFrames);
    put(QStringLiteral("truncated_stack.h5"), hdf5.left(hdf5.size() / 2), &brokenFrames);
    put(QStringLiteral("signature_only.h5"), hdf5.left(600), &brokenFrames);
    // A stack whose list beside it has too few energies.
    put(QStringLiteral("short_list.tif"), tiff, &brokenFrames);
    // Shares its base name with the stack above, which is what makes it the list beside it. It is
    // not offered as a choice of its own, hence the null list.
    put(QStringLiteral("short_list.txt"), "8313\n8381\n8390\n", nullptr);
    // Counts without a flat field, unless a session named one.
    brokenFrames << place(QStringLiteral("tiffstack/flat.tif"));
    put(QStringLiteral("empty.dat"), QByteArray(), &broken);
    put(QStringLiteral("garbage.bin"), garbage, &broken);
    put(QStringLiteral("garbage_text.dat"), garbageText, &broken);
    put(QStringLiteral("truncated_header.2dd"), proc.left(100), &broken);
    // Keeps 812 bytes, 512 for the header and 300 of what follows, whereas the file before ends
    // inside the header.
    put(QStringLiteral("truncated_values.2dd"), proc.left(512 + 300), &broken);
    put(QStringLiteral("lying_100000.2dd"), tdData("512", "100000", "100000", QByteArray(64, '\1')), &broken);
    // 46341 squared is 2147488281, just above the largest 32-bit signed integer, 2147483647, so a
    // pixel count held in an int overflows although each side fits easily.
    put(QStringLiteral("lying_overflow.2dd"), tdData("512", "46341", "46341", QByteArray(64, '\1')), &broken);
    put(QStringLiteral("lying_negative.2dd"), tdData("512", "-3", "7", QByteArray(64, '\1')), &broken);
    // The 36 bytes of the body suit the sizes in the header, 2 * 2 pixels of 8 + 1 bytes, so the
    // header size is the only false statement here and in the next file.
    put(QStringLiteral("lying_headersize.2dd"), tdData("99999999999", "2", "2", QByteArray(36, '\1')),
        &broken);
    put(QStringLiteral("negative_headersize.2dd"), tdData("-512", "2", "2", QByteArray(36, '\1')), &broken);
    put(QStringLiteral("liar_100000.dat"),
        "# X-NUM 100000\n# Y-NUM 100000\n0 0 100 1000\n1 0 50 1000\n0 1 20 1000\n", &broken);
    // The same sizes as in the binary files, now claimed by a text header with a single pixel
    // after it.
    put(QStringLiteral("liar_overflow.dat"), "# X-NUM 46341\n# Y-NUM 46341\n0 0 100 1000\n", &broken);
    // The width is the largest 32-bit signed integer: it can be stored, but adding one to it or
    // doubling it overflows.
    put(QStringLiteral("liar_intmax.dat"), "# X-NUM 2147483647\n# Y-NUM 2\n0 0 100 1000\n1 1 5 10\n",
        &broken);
    put(QStringLiteral("liar_negative.dat"), "# X-NUM -4\n# Y-NUM 3\n0 0 100 1000\n1 0 5 10\n", &broken);
    put(QStringLiteral("liar_axis.dat"), "# AXIS 0 a b c d 99999999\n# AXIS 1 a b c d 99999999\n0 0 1 2\n",
        &broken);
    // The header is in order, but the coordinates reach from -5 to 1e9, so an image sized by its
    // coordinates alone would be enormous.
    put(QStringLiteral("pair_far.dat"), pairHead + "0 0 1000 500\n1e9 1e9 1000 500\n-5 -5 1000 10\n",
        &broken);
    // Columns 99 and -5 both lie outside the five that the data line has.
    put(QStringLiteral("pair_badcolumns.dat"), "# 2003901\n# I0 c : 99\n# I c : -5\n0 0 1 2 3\n", &broken);
    // The same spectrum as the good 9809 file, first without the offset line and then without the
    // mode code for I0.
    put(QStringLiteral("nooffset_9809.dat"), as9809(ref3, false, true), &broken);
    put(QStringLiteral("noI0_9809.dat"), as9809(ref3, true, false), &broken);
    // 1e400 is beyond the range of a double and 5e-324 is the smallest positive one, so parsing
    // overflows and comes close to underflow, next to plain nan and inf.
    put(QStringLiteral("huge_spectrum.dat"),
        "8300 1e308\n8310 -1e308\n8320 1e400\nnan nan\ninf 1\n1e308 1\n-1e308 2\n8330 5e-324\n8340 1\n"
        "8350 -inf\n8360 1e-308\n",
        &broken);
    put(QStringLiteral("huge_image.dat"),
        "# X-NUM 2\n# Y-NUM 2\n# ENERGY = 1e308\n0 0 1e308 1e308\n1 0 -1e308 1e-308\n0 1 1e400 -1e400\n"
        "1 1 nan inf\n",
        &broken);
    // The four pixels cover both counts zero, either one of them zero, and both negative, where
    // the ratio would be an unsuspicious 1.
    put(QStringLiteral("zero_image.dat"), "# X-NUM 2\n# Y-NUM 2\n0 0 0 0\n1 0 0 5\n0 1 5 0\n1 1 -1 -1\n",
        &broken);
    put(QStringLiteral("one_point.dat"), "8350 1\n", &broken);
    put(QStringLiteral("same_energy.dat"), "8350 1\n8350 2\n8350 0.5\n8350 3\n", &broken);
    QByteArray flat;
    // 81 points from 8200 to 8600, all of the value 1: a spectrum that parses well but has no
    // edge.
    for (int e = 8200; e <= 8600; e += 5)
        flat += QByteArray::number(e) + " 1\n";
    put(QStringLiteral("flat_spectrum.dat"), flat, &broken);
    // A single line of digits without a line break, for readers that work line by line.
    put(QStringLiteral("long_line.dat"), QByteArray(300000, '7'), &broken);
    // In order apart from its CRLF line ends. Files in this list may be refused or read; what
    // counts is that the program survives them.
    put(QStringLiteral("crlf_image.dat"), "# X-NUM 2\r\n# Y-NUM 1\r\n0 0 10 100\r\n1 0 20 100\r\n", &broken);
    // Images whose pixel count disagrees with their size, and good images of
    // other sizes than the rest.
    auto plainImage = [](int w, int h, int lines) {
        // w and h go into the header and lines decides how many pixels really follow, numbered
        // along rows of w. The counts run from 400 to 496 against 1000, so each ratio is finite
        // and positive. qMax keeps a width of 0 from dividing by zero.
        QByteArray out = "# X-NUM " + QByteArray::number(w) + "\n# Y-NUM " + QByteArray::number(h) + '\n';
        for (int k = 0; k < lines; ++k)
            out += QByteArray::number(k % qMax(w, 1)) + ' ' + QByteArray::number(k / qMax(w, 1)) + ' '
                   + QByteArray::number(400 + k % 97) + " 1000\n";
        return out;
    };
    // 100 lines where 1024 pixels are announced, then the reverse, 1024 lines for 16 pixels.
    put(QStringLiteral("short_image.dat"), plainImage(32, 32, 100), &broken);
    put(QStringLiteral("long_image.dat"), plainImage(4, 4, 1024), &broken);
    put(QStringLiteral("one_pixel.dat"), plainImage(1, 1, 1), &images);
    put(QStringLiteral("odd_size.dat"), plainImage(33, 31, 33 * 31), &images);
    put(QStringLiteral("one_row.dat"), plainImage(64, 1, 64), &images);

    // QString() is the name of a cleared field; the last name is relative and so depends on the
    // directory the test runs in.
    missing << path(QStringLiteral("nope.dat")) << place(QStringLiteral("no/such/dir/x.dat")) << QString()
            << QStringLiteral("relative_nope.dat");
    directories << dir;

    ok = ok && QDir().mkpath(place(QStringLiteral("out")));
    // A directory named like a data file serves twice: as an input that cannot be read and,
    // further down, as a target that cannot be written. writeResult checks that it stays empty.
    ok = ok && QDir().mkpath(place(QStringLiteral("adir.dat")));
    directories << place(QStringLiteral("adir.dat"));
    // A result written over a file that is also an image the user loads.
    ok = ok
         && QFile::copy(path(QStringLiteral("img_8390.dat")), place(QStringLiteral("out/copy_img_8390.dat")));
    images << place(QStringLiteral("out/copy_img_8390.dat"));
    // A second way into the output directory, so that results are also written through a path that
    // is not canonical.
    ok = ok && QFile::link(place(QStringLiteral("out")), place(QStringLiteral("outlink")));
    // All of these must be writable: names with a blank, without an extension, with letters
    // outside ASCII, and paths that go through ".." or through the link.
    outputs << place(QStringLiteral("out/result.dat")) << place(QStringLiteral("out/run 2.dat"))
            << place(QStringLiteral("out/noext")) << place(QStringLiteral("out/x.txt"))
            << place(QString::fromUtf8("out/\xc3\xbcn\xc3\xaf map.dat"))
            << place(QStringLiteral("out/copy_img_8390.dat"))
            << place(QStringLiteral("out/../out/dotdot.dat")) << place(QStringLiteral("outlink/linked.dat"));
    // Nothing here creates this directory, so writeResult can take its existence as proof that a
    // failed write made it.
    nonExistentDir = place(QStringLiteral("nodir"));
    unwritable << place(QStringLiteral("nodir/sub/x.dat")) << place(QStringLiteral("adir.dat")) << QString();

    // Sessions that must be refused.
    const QByteArray demoSession = readBytes(sessions.first());
    // Parsed once; the blocks below each change a copy of it.
    QJsonObject session = QJsonDocument::fromJson(demoSession).object();
    // The list decides what is expected later: useSession reports a session from the good list
    // that does not open, so a file belongs there only if it can be read.
    auto putSession = [&](const QString& name, const QByteArray& bytes, QStringList& list) {
        ok = ok && writeBytes(path(name), bytes);
        list << path(name);
    };
    putSession(QStringLiteral("empty.ostra"), QByteArray(), brokenSessions);
    putSession(QStringLiteral("garbage.ostra"), garbage, brokenSessions);
    putSession(QStringLiteral("truncated.ostra"), demoSession.left(demoSession.size() / 2), brokenSessions);
    putSession(QStringLiteral("wrong_types.ostra"), "{\"ostraSession\": 1, \"energyPoints\": 5}",
               brokenSessions);
    // White space is valid in JSON, so apart from its 5 MiB of blanks this is just an empty
    // object.
    putSession(QStringLiteral("too_big.ostra"), QByteArray(5 * 1024 * 1024, ' ') + "{}", brokenSessions);
    {
        QJsonObject s = session;
        QJsonArray points = s.value(QStringLiteral("energyPoints")).toArray();
        // Qt hands out JSON values as copies, so a changed point has to be put back into the
        // array, and the array back into the session.
        QJsonObject p = points[2].toObject();
        p[QStringLiteral("image")] = QStringLiteral("nope.dat");
        points[2] = p;
        s[QStringLiteral("energyPoints")] = points;
        putSession(QStringLiteral("missing_files.ostra"), QJsonDocument(s).toJson(), brokenSessions);
    }
    {
        // Opens, but every number in it is absurd.
        QJsonObject s = session;
        // Built from nothing and not from the demo's fields, so a field that is not named here is
        // absent from the session.
        QJsonObject fields;
        fields[QStringLiteral("EdgeE")] = QStringLiteral("1e400");
        fields[QStringLiteral("PreEEndDE")] = QStringLiteral("nan");
        fields[QStringLiteral("PostEStartDE")] = QStringLiteral("-1e308");
        // Not the numbers of bins: with the most of them every step takes seconds.
        fields[QStringLiteral("HgABoxes")] = QStringLiteral("nan");
        fields[QStringLiteral("HgTBoxes")] = QStringLiteral("-5");
        fields[QStringLiteral("HgAFrom")] = QStringLiteral("inf");
        s[QStringLiteral("fields")] = fields;
        QJsonArray points = s.value(QStringLiteral("energyPoints")).toArray();
        QJsonObject p = points[2].toObject();
        p[QStringLiteral("energy")] = QStringLiteral("1e308");
        points[2] = p;
        s[QStringLiteral("energyPoints")] = points;
        putSession(QStringLiteral("huge_fields.ostra"), QJsonDocument(s).toJson(), sessions);
    }
    brokenSessions << path(QStringLiteral("nope.ostra")) << QString();

    // A read-only place, unless this user writes anywhere (root does).
    const QString ro = place(QStringLiteral("ro"));
    ok = ok && QDir().mkpath(ro);
    // One write to existing.dat may touch three of these, the map and its two histogram files; the
    // fourth is the target of a session save.
    const QStringList roNames = {QStringLiteral("existing.dat"), QStringLiteral("existing_HGAlpha.dat"),
                                 QStringLiteral("existing_HGThick.dat"), QStringLiteral("existing.ostra")};
    for (const QString& name : roNames) {
        ok = ok && writeBytes(ro + QLatin1Char('/') + name, "there before\n");
        QFile::setPermissions(ro + QLatin1Char('/') + name,
                              QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    }
    // Comes after the files are written, because nothing can be created in the directory once its
    // write permission is gone.
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup);
    QFile probe(ro + QStringLiteral("/probe"));
    QFile existing(ro + QStringLiteral("/existing.dat"));
    // Tries a new file in the directory and then the existing read-only file. Opening for append
    // leaves the contents alone. If either opens, permissions do not bind this user and the
    // expectations built on them would be wrong.
    if (probe.open(QIODevice::WriteOnly) || existing.open(QIODevice::Append)) {
        probe.close();
        probe.remove();
        restorePermissions();
        qInfo("The read-only directory is writable for this user (root?): that case is skipped.");
    } else {
        // Set only on this path, so later steps can take an empty readOnlyDir as the sign to skip
        // their read-only checks.
        readOnlyDir = ro;
        for (const QString& name : roNames)
            readOnlyFiles << ro + QLatin1Char('/') + name;
        unwritable << ro + QStringLiteral("/existing.dat") << ro + QStringLiteral("/new.dat");
    }
    if (!ok)
        error = QStringLiteral("could not write the broken files");
    return ok;
}

// Gives the owner write access again, to the directory and then to each file in it, so that the
// temporary directory can be removed. Runs when the read-only case is skipped and again in
// cleanupTestCase; a repeated call, or one without the directory, changes nothing that matters.
void Dataset::restorePermissions()
{
    const QString ro = place(QStringLiteral("ro"));
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    for (const QString& name : QDir(ro).entryList(QDir::Files))
        QFile::setPermissions(ro + QLatin1Char('/') + name, QFile::ReadOwner | QFile::WriteOwner);
}

// ---- the user ----

bool insideDialog(const QWidget* w)
{
    // findChildren also returns widgets of file dialogs owned by the selectors. This walk up the
    // parents, which begins with w itself, is how the random actions recognise them and stay away.
    for (; w; w = w->parentWidget())
        if (qobject_cast<const QDialog*>(w))
            return true;
    return false;
}

// Builds the event by hand because QTest::mouseMove takes neither buttons nor modifiers, and held
// is what makes a move part of a drag. sendEvent returns after the event is handled, so it can
// live on the stack.
void mouseMove(QWidget* w, const QPoint& at, Qt::MouseButtons held, Qt::KeyboardModifiers mods)
{
    QMouseEvent e(QEvent::MouseMove, QPointF(at), QPointF(w->mapToGlobal(at)), Qt::NoButton, held, mods);
    QApplication::sendEvent(w, &e);
}

// One run of the sequence. start() builds and shows the main window; the caller then alternates
// step() and check() and stops at the first failure. The actions and the cancellations draw from
// the single generator rng, so adding, removing or reordering a draw changes everything that
// follows for a given seed. The panel and its windows are held in QPointers because opening a
// session replaces them.
class Soak
{
public:
    Soak(Dataset& data, quint32 seed, bool traced)
        : rng(seed)
        , d(data)
        , trace(traced)
    {
    }
    // The hook set in start() captures this object, so it has to go before the members it uses are
    // destroyed.
    ~Soak() { BusyWork::setOnStart(nullptr); }

    bool start(QString& why);
    void step();
    // Empty when the program is in order after the last step.
    QString check();

    int steps = 0;
    double slowestSeconds = 0;
    // The text last noted in the slowest step, for the summary of the run.
    QString slowestStep;
    // Set by a step whose own checks failed.
    QString failure;
    // Oldest first and at most kHistory entries, filled by note().
    QStringList recent;
    // Keyed by the name of the action, plus "cancel" for cancelled long steps, so the counts can
    // add up to more than the number of steps.
    QMap<QString, int> actionCounts;

private:
    // ---- actions ----
    void chooseSpectrum();
    void clearSelector();
    void chooseDisplayOnly();
    void removeDisplayOnly();
    void chooseImage();
    void chooseImages();
    void loadGoodSet();
    void editField();
    void toggleButton();
    void useFrames();
    void useFramesNow();
    QStringList rowStates() const;
    void pressButton();
    void useFileDialog();
    void dropFile();
    void mouseInGraph();
    void dragColourBar();
    void handleWindow();
    void writeResult();
    void useSession();
    void touchLog();
    void undoOrRedo();

    // ---- helpers ----
    void bind();
    void note(const QString& what);
    void fail(const QString& why);
    // 0 to n - 1. An empty range gives 0 without drawing a number, so it leaves the sequence where
    // it was.
    int below(int n) { return n > 0 ? int(rng.bounded(n)) : 0; }
    // chance(30) holds for the draws 0 to 29 out of 0 to 99.
    bool chance(int percent) { return below(100) < percent; }
    template <typename T>
    T pick(const QList<T>& list)
    {
        // An empty list gives a default value, a null pointer for widgets, so the actions that
        // pick a widget test for null before using it.
        return list.isEmpty() ? T() : list[below(list.size())];
    }
    QString pickInput(const QStringList& right);
    QString pickNumberText(const QString& field);
    QString logText() const;
    QWidget* tableCell(int row, int column) const;
    QList<AFileSelect*> selectors() const;
    QString describe(const QWidget* w) const;
    QList<QWidget*> windows() const;
    bool ensureShown(QWidget* w);
    QString checkWrittenMap(const QString& path) const;
    QString checkHistogramFile(const QString& mapPath, const QString& tag, const Histgram* h) const;

    QRandomGenerator rng;
    Dataset& d;
    const bool trace;
    std::unique_ptr<Body> body;
    // Becomes null if the window is deleted behind the back of body, which the unique_ptr would
    // not show.
    QPointer<Body> bodyAlive;
    // This pointer and the three after it follow the panel that is open; they turn null when it is
    // deleted, and bind() sets them anew.
    QPointer<FourPs> panel;
    QPointer<Displays> graphs;
    QPointer<DispMBase> resultMap;
    QPointer<DispMBase> dataMap;
    // The log as it was last accepted; check() requires the present log to begin with it.
    QString log;
    int overwriteWarnings = 0;
    QElapsedTimer clock;
};

bool Soak::start(QString& why)
{
    body = std::make_unique<Body>();
    // Closing the main window after changes asks whether to save; the soak
    // lets the work go, as it reopens sessions of its own.
    body->askToSave = [] { return QMessageBox::Discard; };
    bodyAlive = body.get();
    // A share of the long steps (reads, alignments, writes, exports) is
    // cancelled at a random piece: what they leave must pass every check
    // that a finished step passes.
    BusyWork::setOnStart([this](Progress& progress) {
        // Runs at the start of each long step and lets nine in ten of them go on undisturbed.
        if (!chance(10))
            return;
        // 0 cancels at once, 1 to 11 stops after that many further pieces.
        const int at = below(12);
        note(QStringLiteral("cancelled after %1 pieces").arg(at));
        ++actionCounts[QStringLiteral("cancel")];
        if (at == 0)
            progress.cancel();
        else
            progress.stopAfter(progress.piecesDone() + at);
    });
    clock.start();
    body->show();
    if (!QTest::qWaitForWindowExposed(body.get())) {
        why = QStringLiteral("the main window is not shown");
        return false;
    }
    bind();
    return true;
}

// Follows the panel that the body has now: takes its windows, installs the overwrite callback on
// it, and makes its log the new baseline, since the log of a new panel does not continue that of
// the old one. It has to run after each session that opens, or check() reports a replaced panel.
void Soak::bind()
{
    panel = body->panel();
    graphs = panel->displayWindow();
    resultMap = panel->resultMapWindow();
    dataMap = panel->dataMapWindow();
    panel->overwriteWarning = [this](const QString&) {
        // Answers yes, so the write goes ahead without a dialog; the counter tells writeResult how
        // often the question was asked.
        ++overwriteWarnings;
        return true;
    };
    log = logText();
}

// Called before most actions do their work, so that the last line names what was going on when
// something failed.
void Soak::note(const QString& what)
{
    // what is inserted last, so a percent sign with a digit in a file name is not taken for a
    // place to fill.
    const QString line = QStringLiteral("step %1: %2").arg(steps).arg(what);
    if (trace) {
        std::fprintf(stderr, "%8.3f s %s\n", clock.elapsed() / 1000.0, qPrintable(line));
        std::fflush(stderr);
    }
    recent.append(line);
    if (recent.size() > kHistory)
        recent.removeFirst();
}

// Keeps the first reason, as later ones in the same step may only follow from it. It does not end
// the step: the loop in the test looks at failure once the step has returned.
void Soak::fail(const QString& why)
{
    if (failure.isEmpty())
        failure = why;
}

// Of 100 draws 60 take a file that fits, 22 a broken one, 8 a missing one and 3 a directory. The
// last 7 draw from spectra, images, broken files and sessions together, which mostly gives a file
// of the wrong kind.
QString Soak::pickInput(const QStringList& right)
{
    const int r = below(100);
    if (r < 60)
        return pick(right);
    if (r < 82)
        return pick(d.broken);
    if (r < 90)
        return pick(d.missing);
    if (r < 93)
        return pick(d.directories);
    return pick(d.spectra + d.images + d.broken + d.sessions);
}

QString Soak::pickNumberText(const QString& field)
{
    // Built once. Next to texts that are no numbers it has values that overflow or underflow a
    // double, integers just past both ends of the 32-bit range, and 400 nines, too long to be
    // typed by editField.
    static const QStringList absurd = {QString(),
                                       QStringLiteral(" "),
                                       QStringLiteral("abc"),
                                       QStringLiteral("1e308"),
                                       QStringLiteral("-1e308"),
                                       QStringLiteral("1e400"),
                                       QStringLiteral("-1e400"),
                                       QStringLiteral("1e-308"),
                                       QStringLiteral("5e-324"),
                                       QStringLiteral("1e-400"),
                                       QStringLiteral("nan"),
                                       QStringLiteral("NaN"),
                                       QStringLiteral("inf"),
                                       QStringLiteral("-inf"),
                                       QStringLiteral("+inf"),
                                       QStringLiteral("2147483648"),
                                       QStringLiteral("-2147483649"),
                                       QStringLiteral("1e10"),
                                       QStringLiteral("0x1A"),
                                       QStringLiteral("1,5"),
                                       QStringLiteral("1.5.5"),
                                       QStringLiteral("--1"),
                                       QString::fromUtf8("\xd9\xa1\xd9\xa2"),
                                       QString(400, QLatin1Char('9')),
                                       QStringLiteral("8350 8360"),
                                       QStringLiteral("\t8350\t"),
                                       QStringLiteral("1e"),
                                       QStringLiteral("-0")};
    // Every absurd number of bins is clamped to the largest, with which each
    // recalculation takes seconds: fewer of them leave time for the rest.
    const bool boxes = field.endsWith(QLatin1String("Boxes"));
    if (chance(boxes ? 4 : 30))
        return pick(absurd);
    // Mostly plausible values for the field in question, with a few out of place among them. An
    // entry given twice, such as 51 for the bins, is drawn twice as often.
    QStringList usual;
    if (field == QLatin1String("EdgeE") || field == QLatin1String("Energy"))
        usual = QStringList{"8350", "8340", "8313", "8346", "8352",  "8381",   "8390",   "8404.5",
                            "8460", "8200", "8600", "0",    "-8350", "100000", "8345.25"};
    else if (field == QLatin1String("PreEEndDE") || field == QLatin1String("PostEStartDE"))
        usual = QStringList{"-50", "-20", "100", "30", "0", "-200", "500", "-1", "1"};
    else if (field == QLatin1String("Valence"))
        usual = QStringList{"0", "1", "2", "3", "4", "-1", "2.5", "2"};
    else if (field == QLatin1String("dE"))
        usual = QStringList{"0", "1", "-2.5", "50", "-1000", "0.1"};
    else if (boxes)
        usual = QStringList{"51", "51", "2", "1", "0", "-5", "1000", "2.5", "200", "20000"};
    else
        usual =
            QStringList{"1.5", "3.5", "-0.2", "1.2", "0", "10", "-10", "1", "1.1", "-0.1", "1e-300", "1e300"};
    return pick(usual);
}

// The widget is looked up on each call because it changes with the panel. Without a panel or
// without the widget the text is empty.
QString Soak::logText() const
{
    const auto* message = panel ? panel->findChild<QTextEdit*>(QStringLiteral("Message")) : nullptr;
    return message ? message->toPlainText() : QString();
}

// row counts the energy points from 0 and lies two rows further down in the grid. The result is
// null for an empty cell or one outside the grid. In this file column 4 is used as the energy
// field and column 10 as the image selector.
QWidget* Soak::tableCell(int row, int column) const
{
    const auto* grid = panel->findChild<QGridLayout*>(QStringLiteral("CLayout"));
    QLayoutItem* item = grid ? grid->itemAtPosition(row + 2, column) : nullptr;
    return item ? item->widget() : nullptr;
}

QList<AFileSelect*> Soak::selectors() const
{
    QList<AFileSelect*> out;
    for (AFileSelect* s : panel->findChildren<AFileSelect*>())
        if (!insideDialog(s))
            out << s;
    return out;
}

// Object names repeat from row to row, so the selectors of spectra and the cells in columns 4 and
// 10 are named by their position, counted from 1. Other widgets get the name of their nearest
// named parent, where "frame" is passed over as it tells nothing.
QString Soak::describe(const QWidget* w) const
{
    for (int k = 0; k < panel->spectrumSelectors().size(); ++k)
        if (w == panel->spectrumSelectors()[k])
            return k < 4 ? QStringLiteral("reference %1").arg(k + 1) : QStringLiteral("target");
    for (int r = 0; r < 8; ++r)
        for (int c : {4, 10})
            if (w == tableCell(r, c))
                return QStringLiteral("%1 of row %2").arg(w->objectName()).arg(r + 1);
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget())
        if (!p->objectName().isEmpty() && p->objectName() != QLatin1String("frame"))
            return QStringLiteral("%1 in %2").arg(w->objectName(), p->objectName());
    return w->objectName();
}

// The three windows of the panel and, for each graph or map that is not docked at the moment, the
// separate window it sits in.
QList<QWidget*> Soak::windows() const
{
    QList<QWidget*> out = {graphs.data(), resultMap.data(), dataMap.data()};
    for (DispABase* f : graphs->findChildren<DispABase*>())
        if (!f->docked)
            out << f->popWindow();
    for (DispMBase* m : {resultMap.data(), dataMap.data()})
        if (!m->docked)
            out << m->popWindow();
    return out;
}

// Shows the top-level window around w if it is hidden, since only a shown window has a real size
// to aim the mouse at. False means that it did not appear in time.
bool Soak::ensureShown(QWidget* w)
{
    QWidget* top = w->window();
    if (!top->isVisible()) {
        top->show();
        if (!QTest::qWaitForWindowExposed(top))
            return false;
    }
    return true;
}

// ---- actions ----

void Soak::chooseSpectrum()
{
    const int k = below(5);
    // Selectors 0 to 3 are the references and 4 is the target. Among its fitting files the target
    // gets its own in two of three draws and the converted 9809 spectrum in the third.
    const QStringList right =
        k < 4 ? d.spectra : QStringList{d.path("target.dat"), d.path("target.dat"), d.spectra.last()};
    const QString path = pickInput(right);
    note(QStringLiteral("%1 <- \"%2\"")
             .arg(k < 4 ? QStringLiteral("reference %1").arg(k + 1) : "target", path));
    static_cast<AFileSelect*>(panel->spectrumSelectors()[k])->newFile(path);
}

void Soak::clearSelector()
{
    AFileSelect* s = pick(selectors());
    auto* clear = s ? s->findChild<QPushButton*>(QStringLiteral("ClearB")) : nullptr;
    if (!clear)
        return;
    note(QStringLiteral("Clear of %1").arg(describe(s)));
    clear->click();
}

void Soak::chooseDisplayOnly()
{
    QStringList paths;
    // 0 to 3 files; an empty list is handed over like the others.
    const int n = below(4);
    for (int k = 0; k < n; ++k)
        paths << pickInput(d.spectra);
    note(QStringLiteral("Disp. Only <- \"%1\"").arg(paths.join(QStringLiteral("\", \""))));
    panel->findChild<AFileSelect*>(QStringLiteral("DispFSelect"))->newFiles(paths);
}

void Soak::removeDisplayOnly()
{
    auto* list = panel->findChild<QComboBox*>(QStringLiteral("SelectedFs"));
    // From -1 to count - 1, where -1 selects nothing, so Remove is also pressed without a
    // selection. For an empty list the result is -1.
    const int index = below(list->count() + 1) - 1;
    note(QStringLiteral("Disp. Only: select entry %1 of %2, Remove").arg(index).arg(list->count()));
    list->setCurrentIndex(index);
    panel->findChild<QPushButton*>(QStringLiteral("RemoveAFile"))->click();
}

void Soak::chooseImage()
{
    const int r = below(8);
    auto* s = qobject_cast<AFileSelect*>(tableCell(r, 10));
    const QString path = pickInput(d.images);
    note(QStringLiteral("image row %1 <- \"%2\"").arg(r + 1).arg(path));
    s->newFile(path);
}

void Soak::chooseImages()
{
    QStringList paths;
    // 0 to 10 files for eight rows, so that the list can be empty or longer than the table.
    const int n = below(11);
    for (int k = 0; k < n; ++k)
        paths << pickInput(d.images);
    note(QStringLiteral("several images <- %1 files: \"%2\"")
             .arg(n)
             .arg(paths.join(QStringLiteral("\", \""))));
    panel->mapFilesSelector()->newFiles(paths);
}

// What each row holds and the settings it was read with, as a cancelled
// read must leave them.
QStringList Soak::rowStates() const
{
    QStringList rows;
    for (int r = 0; r < panel->energyPointRows().size(); ++r) {
        const AEPoint* row = panel->energyPointRows()[r];
        const auto* file = qobject_cast<AFileSelect*>(tableCell(r, 10));
        const auto* energy = qobject_cast<QLineEdit*>(tableCell(r, 4));
        // A single pixel stands for the image data. 17 significant digits tell any two doubles
        // apart, so even a tiny change of that pixel shows.
        rows << QStringLiteral("%1 | %2 %3 | %4 x %5 | %6 | %7")
                    .arg(file ? file->fileNameText() : QString(), row->frameSource().file)
                    .arg(row->frameSource().frame)
                    .arg(row->width)
                    .arg(row->height)
                    .arg(row->isEmpty() ? QStringLiteral("-")
                                        : QString::number(row->absorbanceAt(0), 'g', 17))
                    .arg(energy ? energy->text() : QString());
    }
    // The settings common to all rows go in as one more entry, so a single comparison of the lists
    // covers them too.
    rows << QStringLiteral("binning %1, align %2")
                .arg(panel->findChild<QComboBox*>(QStringLiteral("Binning"))->currentText())
                .arg(panel->findChild<QCheckBox*>(QStringLiteral("AlignFrames"))->isChecked());
    return rows;
}

// Compares the rows only if the log lines added by this action contain the message of a cancelled
// read, as the rows may change otherwise. That text has to be the panel's own wording, or the
// comparison silently stops taking place.
void Soak::useFrames()
{
    const QStringList before = rowStates();
    const int logBefore = logText().size();
    useFramesNow();
    if (logText().mid(logBefore).contains(
            QLatin1String("Cancelled: no image is read, and the rows keep what they had."))
        && rowStates() != before)
        fail(QStringLiteral("a cancelled read changed the rows:\n  %1\nwere\n  %2")
                 .arg(rowStates().join(QStringLiteral("\n  ")), before.join(QStringLiteral("\n  "))));
}

// Two of six draws put a stack or a damaged file into a single row. The others hand a stack to the
// selector for several images, change the binning, switch the alignment, or set the flat or the
// dark field.
void Soak::useFramesNow()
{
    const int kind = below(6);
    if (kind < 2) {
        const QString path = chance(60) ? pick(d.frames) : pick(d.brokenFrames);
        const int r = below(8);
        note(QStringLiteral("frames row %1 <- \"%2\"").arg(r + 1).arg(path));
        qobject_cast<AFileSelect*>(tableCell(r, 10))->newFile(path);
    } else if (kind == 2) {
        const QString path = chance(70) ? pick(d.frames) : pick(d.brokenFrames);
        note(QStringLiteral("several images <- stack \"%1\"").arg(path));
        panel->mapFilesSelector()->newFiles({path});
    } else if (kind == 3) {
        auto* binning = panel->findChild<QComboBox*>(QStringLiteral("Binning"));
        const int at = below(binning->count());
        note(QStringLiteral("binning <- %1").arg(binning->itemText(at)));
        binning->setCurrentIndex(at);
    } else if (kind == 4) {
        auto* align = panel->findChild<QCheckBox*>(QStringLiteral("AlignFrames"));
        note(QStringLiteral("align frames <- %1").arg(!align->isChecked()));
        align->click();
    } else {
        const bool flat = chance(50);
        const QString name = flat ? QStringLiteral("FlatField") : QStringLiteral("DarkField");
        // The fitting list holds the proper field file and one arbitrary stack, so a field is
        // regularly offered a stack that was not made for it.
        const QString path = pickInput(
            {d.place(flat ? QStringLiteral("tiffstack/flat.tif") : QStringLiteral("tiffstack/dark.tif")),
             pick(d.frames + d.brokenFrames)});
        note(QStringLiteral("%1 <- \"%2\"").arg(name, path));
        panel->findChild<AFileSelect*>(name)->newFile(path);
    }
}

// Brings together what a map needs, two references, the target and the images of one layout, so
// that later steps have a result to zoom, write and save.
void Soak::loadGoodSet()
{
    static const char* const layouts[] = {"img_", "pair_", "proc_"};
    const QString layout = QLatin1String(layouts[below(3)]);
    QStringList paths;
    // Selects by the start of the file name, so copy_img_8390.dat, which results may have
    // replaced, does not get into the set.
    for (const QString& p : qAsConst(d.images))
        if (QFileInfo(p).fileName().startsWith(layout))
            paths << p;
    // In the rows' energy order, as the demo session has them.
    std::sort(paths.begin(), paths.end(), [](const QString& a, const QString& b) {
        // The energy is what follows the first underscore: img_8390.dat gives 8390.
        auto energy = [](const QString& p) {
            return QFileInfo(p).completeBaseName().section('_', 1).toDouble();
        };
        const double ea = energy(a), eb = energy(b);
        // Energies strictly between 8340 and 8360 sort behind the others. If just one of the two
        // lies in that range, the other comes first; otherwise the smaller does. So 8350 follows
        // 8390 although it is lower.
        const bool edgeA = ea > 8340 && ea<8360, edgeB = eb> 8340 && eb < 8360;
        return edgeA != edgeB ? edgeB : ea < eb;
    });
    note(QStringLiteral("good set: references v2, v3, target, %1 images").arg(layout));
    static_cast<AFileSelect*>(panel->spectrumSelectors()[0])->newFile(d.path("ref_v2.dat"));
    static_cast<AFileSelect*>(panel->spectrumSelectors()[1])->newFile(d.path("ref_v3.dat"));
    static_cast<AFileSelect*>(panel->spectrumSelectors()[4])->newFile(d.path("target.dat"));
    panel->mapFilesSelector()->newFiles(paths);
}

void Soak::editField()
{
    // Candidates are the named, writable fields of the panel and of both map windows. File names
    // are left out, as they have actions of their own.
    QList<QLineEdit*> fields;
    for (QWidget* root : {static_cast<QWidget*>(panel.data()), static_cast<QWidget*>(resultMap.data()),
                          static_cast<QWidget*>(dataMap.data())})
        for (QLineEdit* e : root->findChildren<QLineEdit*>())
            if (!e->isReadOnly() && !e->objectName().isEmpty() && e->objectName() != QLatin1String("FileName")
                && !insideDialog(e))
                fields << e;
    QLineEdit* e = pick(fields);
    if (!e)
        return;
    // Someone who finds every click taking seconds after typing a huge number
    // of bins soon types a smaller one.
    for (QLineEdit* f : qAsConst(fields))
        if (f->objectName().endsWith(QLatin1String("Boxes")) && !(f->text().toDouble() < 5000) && chance(30))
            e = f;
    const QString text = pickNumberText(e->objectName());
    // Three ways for a value to arrive: key by key, set and confirmed with Enter, or set with only
    // the finishing signal.
    const int how = below(3);
    note(QStringLiteral("%1 <- \"%2\" (%3)")
             .arg(describe(e), text.size() > 40 ? text.left(20) + "..." : text,
                  how == 0   ? "typed, Return"
                  : how == 1 ? "set, Enter"
                             : "set, editingFinished"));
    // QTest types only what a US keyboard has keys for.
    bool typeable = text.size() <= 40;
    // Leaves 0x21 to 0x7e, so a text with a blank or a tab counts as not typeable as well.
    for (const QChar c : text)
        typeable = typeable && c.unicode() > 0x20 && c.unicode() < 0x7f;
    // A draw of 0 with a text that cannot be typed ends in the last branch.
    if (how == 0 && (typeable || text.isEmpty())) {
        typeInto(e, text);
    } else if (how == 1) {
        e->setFocus();
        e->setText(text);
        QTest::keyClick(e, Qt::Key_Enter);
    } else {
        // setText does not emit editingFinished, so the signal is invoked by name to make the
        // panel take up the value.
        e->setText(text);
        QMetaObject::invokeMethod(e, "editingFinished");
    }
}

void Soak::toggleButton()
{
    // Collected anew each time, since a session that was opened in between has replaced the
    // widgets.
    QList<QAbstractButton*> buttons;
    for (QAbstractButton* b : panel->findChildren<QAbstractButton*>())
        if (b->isCheckable() && !insideDialog(b))
            buttons << b;
    QAbstractButton* b = pick(buttons);
    if (!b)
        return;
    note(QStringLiteral("click %1 (was %2)").arg(describe(b), b->isChecked() ? "on" : "off"));
    b->click();
}

void Soak::pressButton()
{
    // Checkable push buttons are not left out, so a button may be reached both from here and from
    // toggleButton.
    QList<QPushButton*> buttons;
    for (QWidget* root : {static_cast<QWidget*>(panel.data()), static_cast<QWidget*>(graphs.data()),
                          static_cast<QWidget*>(resultMap.data()), static_cast<QWidget*>(dataMap.data())})
        for (QPushButton* b : root->findChildren<QPushButton*>()) {
            const QString name = b->objectName();
            // Write has its own step with its checks; Sel. and Clear have theirs.
            // The mask's Load and Save and the spectrum's export open file
            // dialogs of their own.
            if (name != QLatin1String("WriteB") && name != QLatin1String("SelectB")
                && name != QLatin1String("ClearB") && name != QLatin1String("MaskLoadB")
                && name != QLatin1String("MaskSaveB") && name != QLatin1String("RegionSpectrumExportB")
                && !insideDialog(b))
                buttons << b;
        }
    QPushButton* b = pick(buttons);
    if (!b)
        return;
    note(QStringLiteral("press %1").arg(describe(b)));
    b->click();
}

// Opens the dialog with its button, plays the signals that a user's choice would cause, and
// rejects it. This relies on the click returning while the dialog is still open, so the dialog
// must not run an event loop of its own.
void Soak::useFileDialog()
{
    AFileSelect* s = pick(selectors());
    if (!s)
        return;
    auto* select = s->findChild<QPushButton*>(QStringLiteral("SelectB"));
    select->click();
    QFileDialog* dialog = s->fileDialog();
    const int what = below(3);
    // The selector for the result gets places to write to, bad ones among them; the others get
    // files to read.
    const QString path = s->objectName() == QLatin1String("SaveFSelect") ? pick(d.outputs + d.unwritable)
                                                                         : pickInput(d.spectra + d.images);
    note(QStringLiteral("Sel. of %1, then %2 \"%3\"")
             .arg(describe(s),
                  what == 0   ? "close"
                  : what == 1 ? "highlight"
                              : "choose",
                  path));
    if (!dialog->isVisible())
        fail(QStringLiteral("Sel. of %1 shows no dialog").arg(describe(s)));
    if (what >= 1)
        emit dialog->currentChanged(path);
    if (what == 2) {
        // What the dialog says when it is accepted with one file.
        emit dialog->filesSelected({path});
        emit dialog->fileSelected(path);
    }
    // Ends the dialog in all three cases; check() reports a modal window that stays open.
    dialog->reject();
}

void Soak::dropFile()
{
    AFileSelect* s = pick(selectors());
    if (!s)
        return;
    QMimeData mime;
    // Six in ten drops carry a path from the dataset. The rest are one each of a file on another
    // host, a web address, plain text without any address, and two files at once.
    const int kind = below(10);
    QString shown;
    if (kind < 6) {
        const QString path = s->objectName() == QLatin1String("SaveFSelect")
                                 ? pick(d.outputs + d.unwritable)
                                 : pickInput(d.spectra + d.images);
        mime.setUrls({QUrl::fromLocalFile(path)});
        shown = mime.urls().first().toString();
    } else if (kind == 6) {
        mime.setUrls({QUrl(QStringLiteral("file://host/share/x.dat"))});
        shown = QStringLiteral("file://host/share/x.dat");
    } else if (kind == 7) {
        mime.setUrls({QUrl(QStringLiteral("http://example.org/ref.dat"))});
        shown = QStringLiteral("http://example.org/ref.dat");
    } else if (kind == 8) {
        mime.setText(d.spectra.first());
        shown = QStringLiteral("text only");
    } else {
        mime.setUrls({QUrl::fromLocalFile(d.spectra.first()), QUrl::fromLocalFile(d.broken.first())});
        shown = QStringLiteral("two files");
    }
    note(QStringLiteral("drop %1 on %2").arg(shown, describe(s)));
    const QPoint at(5, 5);
    // A real drop follows an enter event, so both are sent. The drop is sent whether or not the
    // enter was accepted, which makes the drop handler cope with unsuitable data on its own. mime
    // outlives both events, as sendEvent returns after they are handled.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(s, &drop);
}

// Draws a graph or map, a point, modifiers, a button and a gesture, and notes them before any
// event is sent. Of 100 gestures 40 are drags, 10 clicks, 15 double clicks, 25 turns of the wheel
// and 10 hovers without a button.
void Soak::mouseInGraph()
{
    struct Place
    {
        QWidget* area;
        QString name;
        int weight;
    };
    QList<Place> places;
    // names and weights are indexed with the DispId, so both need one entry for each value from
    // Ref1 to DMutVsA, in that order and starting at 0.
    static const char* const names[] = {"Ref1",       "Ref2",          "Ref3",
                                        "Ref4",       "Target",        "Muts",
                                        "LCF vs MPS", "Histgram of a", "Histgram of dMut",
                                        "dMut/v or a"};
    static const int weights[] = {3, 2, 1, 1, 2, 5, 1, 1, 1, 1};
    for (int id = Displays::Ref1; id <= Displays::DMutVsA; ++id)
        places.append({graphs->disp(Displays::DispId(id))->area(), QLatin1String(names[id]), weights[id]});
    places.append({resultMap->area(), QStringLiteral("Result Map"), 2});
    places.append({dataMap->area(), QStringLiteral("Data Map"), 2});
    int total = 0;
    for (const Place& p : qAsConst(places))
        total += p.weight;
    // r is reduced by each weight until it falls inside one. The weights add up to 22, and the
    // five entries before Muts take 9 of them, so Muts with its weight of 5 is hit by r = 9 to 13.
    int r = below(total);
    Place place = places.first();
    for (const Place& p : qAsConst(places)) {
        if (r < p.weight) {
            place = p;
            break;
        }
        r -= p.weight;
    }
    auto* area = static_cast<DispArea*>(place.area);
    // The size is read only after this, as a window that was never shown may not have its final
    // layout yet.
    if (!ensureShown(area)) {
        fail(QStringLiteral("the window of %1 does not show").arg(place.name));
        return;
    }
    const int w = area->width(), h = area->height();
    if (w <= 0 || h <= 0)
        return;
    // Eight in ten points lie inside the area, one in ten on a corner, and one in ten anywhere up
    // to 50 pixels beyond the edges.
    auto somewhere = [&]() {
        const int k = below(10);
        if (k < 8)
            return QPoint(below(w), below(h));
        if (k == 8)
            return QPoint(pick(QList<int>{0, w - 1}), pick(QList<int>{0, h - 1}));
        return QPoint(below(w + 100) - 50, below(h + 100) - 50);
    };
    QPoint at = somewhere();
    // Half of the presses in a graph with marker lines go onto a line.
    if (area->markLines && chance(50)) {
        auto value = [&](const char* name) {
            auto* e = panel->findChild<QLineEdit*>(QLatin1String(name));
            return e ? e->text().toDouble() : 0.0;
        };
        const double edge = value("EdgeE");
        // The limits are typed relative to the edge: an edge of 8350 and a PreEEndDE of -50 put a
        // line at 8300. In the Muts graph the energies of the rows have lines as well.
        QList<double> xs = {edge, edge + value("PreEEndDE"), edge + value("PostEStartDE")};
        if (place.name == QLatin1String("Muts"))
            for (int row = 0; row < 8; ++row)
                if (auto* e = qobject_cast<QLineEdit*>(tableCell(row, 4)))
                    xs << e->text().toDouble();
        const double sx = area->coord.toScreenX(pick(xs));
        // Absurd field values lead to nan, infinity or a position far away, for which a conversion
        // to int would not be defined; the point drawn before is then kept. Otherwise the press
        // lands within 3 pixels of the line.
        if (std::isfinite(sx) && std::fabs(sx) < 1e6)
            at.setX(int(sx) + below(7) - 3);
    }
    // Repeated entries act as weights: no modifier in three of eight draws, Shift alone in two.
    static const Qt::KeyboardModifiers modifiers[] = {
        Qt::NoModifier,    Qt::NoModifier,      Qt::NoModifier,  Qt::ShiftModifier,
        Qt::ShiftModifier, Qt::ControlModifier, Qt::AltModifier, Qt::ShiftModifier | Qt::ControlModifier};
    const Qt::KeyboardModifiers mods = modifiers[below(8)];
    const int b = below(10);
    const Qt::MouseButton button = b < 8 ? Qt::LeftButton : b == 8 ? Qt::RightButton : Qt::MiddleButton;
    const int gesture = below(100);
    const QString where = QStringLiteral("%1 at (%2, %3) of %4 x %5, modifiers %6, button %7")
                              .arg(place.name)
                              .arg(at.x())
                              .arg(at.y())
                              .arg(w)
                              .arg(h)
                              .arg(int(mods), 0, 16)
                              .arg(int(button));
    if (gesture < 40) {
        QList<QPoint> path;
        const int n = 1 + below(8);
        for (int k = 0; k < n; ++k)
            path << somewhere();
        QStringList shown;
        for (const QPoint& p : qAsConst(path))
            shown << QStringLiteral("(%1, %2)").arg(p.x()).arg(p.y());
        note(QStringLiteral("drag in %1 through %2").arg(where, shown.join(QLatin1Char(' '))));
        // The pointer arrives without a button first, so the graph has handled a hover at this
        // point before the press, as with a real mouse.
        mouseMove(area, at, Qt::NoButton, mods);
        QTest::mousePress(area, button, mods, at);
        for (const QPoint& p : qAsConst(path))
            mouseMove(area, p, button, mods);
        // One release in twenty is drawn to use the right button, so a drag begun with another one
        // gets a release that does not match its press.
        QTest::mouseRelease(area, chance(5) ? Qt::RightButton : button, mods, path.last());
    } else if (gesture < 50) {
        note(QStringLiteral("click in %1").arg(where));
        mouseMove(area, at, Qt::NoButton, mods);
        QTest::mouseClick(area, button, mods, at);
    } else if (gesture < 65) {
        note(QStringLiteral("double click in %1").arg(where));
        mouseMove(area, at, Qt::NoButton, mods);
        QTest::mousePress(area, button, mods, at);
        QTest::mouseRelease(area, button, mods, at);
        QTest::mouseDClick(area, button, mods, at);
        QTest::mouseRelease(area, button, mods, at);
    } else if (gesture < 90) {
        // In eighths of a degree, as Qt counts them: 120 is one notch of an ordinary wheel, 15 an
        // eighth of a notch as fine devices send it, and 0 no turn at all.
        static const int deltas[] = {120, -120, 240, -360, 15, -15, 1200, -1200, 0};
        const int dy = deltas[below(9)];
        const int dx = chance(20) ? deltas[below(9)] : 0;
        const int times = 1 + below(5);
        note(QStringLiteral("wheel %1 x (%2, %3) in %4").arg(times).arg(dx).arg(dy).arg(where));
        mouseMove(area, at, Qt::NoButton, mods);
        for (int k = 0; k < times; ++k) {
            QWheelEvent e(QPointF(at), QPointF(area->mapToGlobal(at)), QPoint(), QPoint(dx, dy), Qt::NoButton,
                          mods, Qt::NoScrollPhase, false);
            QApplication::sendEvent(area, &e);
        }
    } else {
        note(QStringLiteral("hover in %1").arg(where));
        for (int k = 0; k < 5; ++k)
            mouseMove(area, somewhere(), Qt::NoButton, mods);
    }
}

void Soak::dragColourBar()
{
    DispMBase* map = chance(50) ? resultMap.data() : dataMap.data();
    cBar* bar = map->colorBar();
    if (!ensureShown(bar))
        return;
    const int w = bar->width(), h = bar->height();
    if (w <= 0 || h <= 0)
        return;
    const int k = below(3);
    // Two of three presses aim at a handle and land within 6 pixels of it, as below(13) - 6 runs
    // from -6 to 6. The third goes anywhere on the bar.
    const int y0 = k == 0   ? bar->topHandleY + below(13) - 6
                   : k == 1 ? bar->bottomHandleY + below(13) - 6
                            : below(h);
    const QPoint at(w / 2, y0);
    if (chance(15)) {
        note(QStringLiteral("double click on the colour bar of %1 at y %2").arg(map->windowTitle()).arg(y0));
        QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(bar, Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, at);
        return;
    }
    // Positions run from -30 to h + 29, so handles are also pulled past both ends of the bar.
    QList<int> ys;
    const int n = 1 + below(5);
    for (int i = 0; i < n; ++i)
        ys << below(h + 60) - 30;
    QStringList shown;
    for (int y : qAsConst(ys))
        shown << QString::number(y);
    note(QStringLiteral("drag the colour bar of %1 (height %2) from y %3 through %4")
             .arg(map->windowTitle())
             .arg(h)
             .arg(y0)
             .arg(shown.join(QLatin1Char(' '))));
    // Wherever the drag leads, check() expects the bar's minimum not to end up above its maximum.
    QTest::mousePress(bar, Qt::LeftButton, Qt::NoModifier, at);
    for (int y : qAsConst(ys))
        mouseMove(bar, QPoint(w / 2, y), Qt::LeftButton, Qt::NoModifier);
    QTest::mouseRelease(bar, Qt::LeftButton, Qt::NoModifier, QPoint(w / 2, ys.last()));
}

void Soak::handleWindow()
{
    // The main window is only resized: closing it ends the program.
    const bool main = chance(10);
    QWidget* w = main ? body.get() : pick(windows());
    if (!w)
        return;
    const QString name = w->windowTitle().isEmpty() ? w->objectName() : w->windowTitle();
    // 99 falls into the last branch, the resize, so the main window is never hidden or closed
    // here.
    const int what = main ? 99 : below(100);
    if (what < 40) {
        note(QStringLiteral("show %1").arg(name));
        w->show();
        w->raise();
        if (!QTest::qWaitForWindowExposed(w))
            fail(QStringLiteral("%1 does not show").arg(name));
    } else if (what < 60) {
        note(QStringLiteral("hide %1").arg(name));
        w->hide();
    } else if (what < 75) {
        // Closing must not delete a window of the panel: check() reports one that is gone.
        note(QStringLiteral("close %1").arg(name));
        w->close();
    } else {
        // From 1 x 1 to very wide and very tall, so that the layouts and graphs are drawn with
        // hardly any room in one direction or in both.
        static const QSize sizes[] = {{1, 1},     {10, 10},    {50, 30},    {200, 150},
                                      {640, 480}, {1200, 900}, {2400, 200}, {120, 1600}};
        const QSize size = sizes[below(8)];
        note(QStringLiteral("resize %1 to %2 x %3").arg(name).arg(size.width()).arg(size.height()));
        w->resize(size);
    }
}

// Sets the name, records the state of the disk, presses Write and judges the outcome by the log
// lines added. A refused map and a cancelled write are looked for first, because either can happen
// with any target; only then does it count whether the target was writable.
void Soak::writeResult()
{
    const bool good = chance(65);
    const QString chosen = good ? pick(d.outputs) : pick(d.unwritable);
    auto* save = panel->findChild<AFileSelect*>(QStringLiteral("SaveFSelect"));
    if (chosen.isEmpty())
        save->findChild<QPushButton*>(QStringLiteral("ClearB"))->click();
    else
        save->newFile(chosen);
    // Read back from the selector, since this is the name that the messages in the log are
    // compared with.
    const QString path = save->fileNameText();
    note(QStringLiteral("Write to \"%1\" (%2)").arg(path, good ? "writable" : "not writable"));

    const QFileInfo before(path);
    const bool existed = !path.isEmpty() && before.exists() && !before.isDir();
    QMap<QString, QByteArray> kept;
    for (const QString& f : qAsConst(d.readOnlyFiles))
        kept[f] = readBytes(f);
    // The names as well as the contents are kept, so a temporary file left behind by a failed
    // write shows up too.
    const QStringList roEntries =
        d.readOnlyDir.isEmpty() ? QStringList() : QDir(d.readOnlyDir).entryList(QDir::Files);
    // Log, warnings and old contents have to be taken before the click, and the checks rely on the
    // write being over when the click returns.
    const QString logBefore = logText();
    const int warningsBefore = overwriteWarnings;
    const QByteArray bytesBefore = existed ? readBytes(path) : QByteArray();

    panel->findChild<QPushButton*>(QStringLiteral("WriteB"))->click();

    const QString added = logText().mid(logBefore.size());
    // With no name there is no file to give a reason for.
    const QString refusal = path.isEmpty() ? QStringLiteral("Can't open the file []")
                                           : QStringLiteral("Can't write the file [%1]: ").arg(path);
    const int warned = overwriteWarnings - warningsBefore;
    // A map that refused leaves nothing to write, whatever the file.
    if (added.contains(QLatin1String("Nothing is written: the map calculation refused"))) {
        if (warned != 0)
            fail(QStringLiteral("writing after a refused map warned about overwriting \"%1\"").arg(path));
        // A file that was there must hold the same bytes, and one that was not must still be
        // missing. With a cleared name there is no file to look at.
        if (existed ? readBytes(path) != bytesBefore : (!path.isEmpty() && QFileInfo(path).isFile()))
            fail(QStringLiteral("writing after a refused map changed \"%1\"").arg(path));
        return;
    }
    // One warning for an existing file and none for a new one. A directory does not count as
    // existing, so adir.dat must not lead to a warning.
    if (warned != (existed ? 1 : 0))
        fail(QStringLiteral("writing to \"%1\", which %2, warned %3 times about overwriting")
                 .arg(path, existed ? "existed" : "did not exist")
                 .arg(warned));
    // A cancelled write leaves the file of before, or none.
    if (added.contains(
            QStringLiteral("Cancelled: nothing is written, and [%1] is kept as it was.").arg(path))) {
        if (existed ? readBytes(path) != bytesBefore : QFileInfo::exists(path))
            fail(QStringLiteral("a cancelled write to \"%1\" changed it").arg(path));
        return;
    }
    if (good) {
        if (added.contains(QLatin1String("Can't open the file"))
            || added.contains(QLatin1String("Can't write the file")))
            fail(QStringLiteral("writing to \"%1\" failed: %2").arg(path, added.simplified()));
        else {
            // The map is compared first and then the two histogram files that are written along
            // with it; the first complaint is the one reported.
            QString why = checkWrittenMap(path);
            if (why.isEmpty())
                why = checkHistogramFile(path, QStringLiteral("HGAlpha"), panel->valenceHistogram());
            if (why.isEmpty())
                why = checkHistogramFile(path, QStringLiteral("HGThick"), panel->thicknessHistogram());
            if (!why.isEmpty())
                fail(QStringLiteral("writing to \"%1\": %2").arg(path, why));
        }
        return;
    }
    const QStringList addedLines = added.split(QLatin1Char('\n'));
    // One of the new lines has to begin with the refusal. The reason that follows it depends on
    // the system and is only quoted, not compared.
    if (std::none_of(addedLines.begin(), addedLines.end(),
                     [&](const QString& l) { return l.startsWith(refusal); }))
        fail(QStringLiteral("writing to \"%1\" did not log \"%2\"; the log got \"%3\"")
                 .arg(path, refusal, added));
    // The message alone is not enough: the read-only files, the names in their directory, the
    // directory that does not exist and adir.dat must all be as they were.
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        if (readBytes(it.key()) != it.value())
            fail(QStringLiteral("a failed write to \"%1\" changed \"%2\"").arg(path, it.key()));
    if (!d.readOnlyDir.isEmpty() && QDir(d.readOnlyDir).entryList(QDir::Files) != roEntries)
        fail(QStringLiteral("a failed write to \"%1\" left files in the read-only directory").arg(path));
    if (QFileInfo::exists(d.nonExistentDir))
        fail(QStringLiteral("a failed write to \"%1\" made a directory").arg(path));
    if (!QFileInfo(d.place("adir.dat")).isDir() || !QDir(d.place("adir.dat")).isEmpty())
        fail(QStringLiteral("a failed write to \"%1\" changed the directory adir.dat").arg(path));
}

// Returns an empty text if the file agrees with the panel's last result, otherwise the first
// difference found. It follows the order of the file: identification, header, an empty line,
// column titles if the result has them, then the pixels with an empty line after each image row,
// and nothing after that.
QString Soak::checkWrittenMap(const QString& path) const
{
    const QByteArray bytes = readBytes(path);
    if (!bytes.startsWith(kMapFileStart))
        return QStringLiteral("the map file does not begin with the identification line: \"%1\"")
            .arg(QString::fromLatin1(bytes.left(40)));
    if (!bytes.endsWith('\n'))
        return QStringLiteral("the map file does not end with a line break");

    // Line by line against the panel's last result, numbers formatted as
    // QString::arg does (the writer formats them its own, faster way).
    const MapResult& r = panel->lastMapResult();
    // Multiplied in 64 bits, as the product may not fit into an int. Above a million pixels only
    // the first line and the final line break are checked.
    const qint64 pixels = qint64(r.width) * r.height;
    if (pixels > 1000000)
        return QString();
    QStringList lines = QString::fromLocal8Bit(bytes).split(QLatin1Char('\n'));
    // The text ends with a line break, so split leaves an empty piece at the end that is no line
    // of the file.
    lines.removeLast();
    int at = 1;
    auto next = [&]() { return at < lines.size() ? lines[at++] : QStringLiteral("<end of file>"); };
    for (const QString& h : r.header) {
        // The line is consumed in any case, but a header entry that contains a carriage return is
        // not compared.
        const QString line = next();
        if (!h.contains(QLatin1Char('\r')) && line != h)
            return QStringLiteral("header line %1 is \"%2\", not \"%3\"").arg(at).arg(line, h);
    }
    if (next() != QString())
        return QStringLiteral("no empty line after the header (line %1)").arg(at);
    // The recorded kinds in ascending order. The titles and the values of each pixel both go by
    // this list, so they describe the same columns.
    QVector<int> recorded;
    if (r.nonEquiv) {
        QString title = QStringLiteral("# x y");
        for (int k = 0; k < kMapKindCount; ++k)
            if (panel->isRecorded(MapKind(k))) {
                recorded << k;
                title += QLatin1Char(' ') + FourPs::mapKindName(MapKind(k));
            }
        const QString line = next();
        if (line != title)
            return QStringLiteral("the column titles are \"%1\", not \"%2\"").arg(line, title);
    }
    // Six significant digits, so 1234567 becomes 1.23457e+06. The padding to a width of 10 is
    // trimmed away, as the lines are split at blanks anyway.
    auto number = [](double v) { return QStringLiteral("%1").arg(v, 10, 'g', 6).trimmed(); };
    if (r.width > 0 && r.height > 0) {
        for (int y = 0; y < r.height; ++y) {
            for (int x = 0; x < r.width; ++x) {
                // Row by row: pixel (3, 2) of a map 10 wide is i = 23. A result may hold fewer
                // pixels than width times height, and the places beyond its count are expected as
                // zeros.
                const qint64 i = qint64(y) * r.width + x;
                const bool there = i < r.count();
                QStringList expected = {number(there ? r.x(i) : 0.0), number(there ? r.y(i) : 0.0)};
                if (r.nonEquiv) {
                    for (int k : qAsConst(recorded))
                        expected << number(there ? r.value(i, k) : 0.0);
                } else {
                    // The valence column depends on the reference rows; its number is not compared.
                    expected << number(there ? r.a(i) : 0.0) << QString() << number(there ? r.t(i) : 0.0);
                }
                const QString line = next();
                const QStringList got = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
                // The number of columns has to agree first, which also keeps the indices below in
                // range. A null entry marks the column that is not compared; a formatted number is
                // never null.
                bool same = got.size() == expected.size();
                for (int k = 0; same && k < got.size(); ++k)
                    same = expected[k].isNull() || got[k] == expected[k];
                if (!same)
                    return QStringLiteral("line %1 (pixel %2, %3) is \"%4\", expected the numbers %5")
                        .arg(at)
                        .arg(x)
                        .arg(y)
                        .arg(line, expected.join(QLatin1Char(' ')));
            }
            if (next() != QString())
                return QStringLiteral("no empty line after image row %1 (line %2)").arg(y).arg(at);
        }
    }
    // at is now one past the last line that was expected, so any difference means surplus lines.
    if (at != lines.size())
        return QStringLiteral("%1 lines where %2 were expected").arg(lines.size()).arg(at);
    return QString();
}

QString Soak::checkHistogramFile(const QString& mapPath, const QString& tag, const Histgram* h) const
{
    // The name is derived from the map's: out/result.dat leads to out/result_HGAlpha.dat, and
    // out/noext to out/noext_HGAlpha. with the dot kept. The directory is resolved, so a map
    // written through the link is looked for in the directory behind it.
    const QFileInfo map(mapPath);
    const QString dir = QFileInfo(map.absolutePath()).canonicalFilePath();
    const QString path = dir + QLatin1Char('/') + map.completeBaseName() + QLatin1Char('_') + tag
                         + QLatin1Char('.') + map.suffix();
    if (!QFileInfo::exists(path))
        return QStringLiteral("no histogram file \"%1\"").arg(path);
    QString expected;
    // Index -1 holds what lies under the range and index boxes what lies over it, so there are
    // boxes + 2 lines. Each has the lower bound, centre, upper bound and count: from = 1, width =
    // 0.5 and i = 2 give 2, 2.25 and 2.5.
    for (int i = -1; i <= h->boxes; ++i) {
        const int count = i < 0 ? h->under : i == h->boxes ? h->over : h->counts.value(i);
        expected += QStringLiteral("%1 %2 %3  %4\n")
                        .arg(QString::number(h->from + h->width * i, 'g', 6),
                             QString::number(h->from + h->width * (i + 0.5), 'g', 6),
                             QString::number(h->from + h->width * (i + 1), 'g', 6), QString::number(count));
    }
    const QString got = QString::fromLatin1(readBytes(path));
    if (got != expected)
        return QStringLiteral("the histogram file \"%1\" has %2 lines, not the %3 of the histogram (%4 bins)")
            .arg(path)
            .arg(got.count(QLatin1Char('\n')))
            .arg(h->boxes + 2)
            .arg(h->boxes);
    return QString();
}

// 35 of 100 draws save and the others open. A good save adds its file to the sessions that can be
// opened later, so a run also returns to states it made itself. An opening is judged as cancelled
// first, then as opened, then as refused, since a cancelled one does not open either.
void Soak::useSession()
{
    if (chance(35)) {
        const bool good = chance(60);
        const QString path =
            good ? d.place(QStringLiteral("out/saved_%1.ostra").arg(below(3)))
                 : pick(QStringList{d.place("nodir/x.ostra"), d.place("adir.dat"),
                                    d.readOnlyDir.isEmpty() ? QString() : d.readOnlyDir + "/existing.ostra"});
        note(QStringLiteral("save the session to \"%1\"").arg(path));
        const QByteArray keptRo =
            d.readOnlyDir.isEmpty() ? QByteArray() : readBytes(d.readOnlyDir + "/existing.ostra");
        const QString logBefore = logText();
        const bool saved = body->saveSession(path);
        // A threshold typed wrong is refused, since the session could not be opened.
        const bool refusedThreshold =
            !saved && logText().mid(logBefore.size()).contains(QLatin1String("the mask threshold"));
        if (good && refusedThreshold) {
            return;
        } else if (good) {
            // A return value of true is not enough: the file on disk must parse as a JSON object
            // and have the key of a session.
            const QJsonDocument doc = QJsonDocument::fromJson(readBytes(path));
            if (!saved || !doc.isObject() || !doc.object().contains(QStringLiteral("ostraSession")))
                fail(QStringLiteral("saving the session to \"%1\" gave %2 and no readable session")
                         .arg(path)
                         .arg(saved));
            else if (!d.sessions.contains(path))
                d.sessions << path;
        } else if (saved) {
            fail(QStringLiteral("saving the session to \"%1\" succeeded").arg(path));
        } else if (!d.readOnlyDir.isEmpty() && readBytes(d.readOnlyDir + "/existing.ostra") != keptRo) {
            fail(QStringLiteral("a failed session save changed the read-only session"));
        }
        return;
    }
    const bool good = chance(60);
    const QString path = good ? pick(d.sessions) : pick(d.brokenSessions);
    note(QStringLiteral("open the session \"%1\"").arg(path));
    // QPointers, so that after a successful opening they tell whether the old panel and its
    // windows have really been deleted.
    QPointer<FourPs> old = panel;
    QPointer<Displays> oldGraphs = graphs;
    QPointer<DispMBase> oldResult = resultMap, oldData = dataMap;
    const QString logBefore = logText();
    // A higher count afterwards is how a cancellation during the opening is recognised.
    const int cancelsBefore = BusyWork::cancels();
    const bool opened = body->openSession(path);
    // Objects handed to deleteLater go when their deletion event is delivered. Doing that here
    // makes the pointers above say what is really left.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A read cancelled on the way keeps the panel that was open.
    if (BusyWork::cancels() != cancelsBefore) {
        if (opened || body->panel() != old)
            fail(QStringLiteral("a cancelled opening of \"%1\" replaced the panel").arg(path));
        else if (!logText().mid(logBefore.size()).contains(QStringLiteral("Cancelled")))
            fail(QStringLiteral("a cancelled opening of \"%1\" said nothing of it").arg(path));
        return;
    }
    if (opened) {
        if (old || oldGraphs || oldResult || oldData)
            fail(QStringLiteral("opening \"%1\" kept the old panel or one of its windows").arg(path));
        if (!body->panel())
            fail(QStringLiteral("opening \"%1\" left no panel").arg(path));
        else
            bind();
        return;
    }
    if (good)
        fail(
            QStringLiteral("the session \"%1\" did not open: %2").arg(path, logText().mid(logBefore.size())));
    // A refusal has to leave the same panel open, and only then can its log be expected to have
    // grown.
    if (body->panel() != old)
        fail(QStringLiteral("a refused session \"%1\" replaced the panel").arg(path));
    else if (logText().size() <= logBefore.size())
        fail(QStringLiteral("a refused session \"%1\" said nothing in the log").arg(path));
}

void Soak::touchLog()
{
    auto* message = panel->findChild<QTextEdit*>(QStringLiteral("Message"));
    // Counts the closing paragraph mark too, so it is at least 1 and below(n) is a valid cursor
    // position even in an empty log.
    const int n = message->document()->characterCount();
    const int what = below(3);
    if (what == 0) {
        const int a = below(n), b = below(n);
        note(QStringLiteral("select characters %1 to %2 of the log").arg(a).arg(b));
        QTextCursor c(message->document());
        c.setPosition(a);
        c.setPosition(b, QTextCursor::KeepAnchor);
        message->setTextCursor(c);
    } else if (what == 1) {
        note(QStringLiteral("Ctrl+A, Delete, x in the log"));
        // What a user would do to empty the log. The text has to withstand it, as check() compares
        // the log with its last state right after this step.
        QTest::keyClick(message, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(message, Qt::Key_Delete);
        QTest::keyClicks(message, QStringLiteral("x"));
    } else {
        note(QStringLiteral("click into the log"));
        const QSize size = message->viewport()->size();
        QTest::mouseClick(message->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(below(size.width()), below(size.height())));
    }
}

namespace {

// A range typed while its "Auto" is on lasts only until the next
// recalculation, which a redo ends with: no input to compare.
QByteArray inputsOf(const FourPs& panel)
{
    SessionFile s = PanelSession::capture(panel);
    // Which windows are open and where is no input of the panel, so it must not make two captures
    // differ.
    s.windows.clear();
    for (const char* series : {"HgA", "HgT"}) {
        // For HgA this means: with HgAAuto on, HgAFrom and HgATo are left out of the comparison.
        if (s.checks.value(QLatin1String(series) + QLatin1String("Auto"))) {
            s.fields.remove(QLatin1String(series) + QLatin1String("From"));
            s.fields.remove(QLatin1String(series) + QLatin1String("To"));
        }
    }
    return s.toJson(QString());
}

}  // namespace

// Ctrl+Z goes to a text field with the focus first, as it should; the menu's
// actions always reach the panel. Undone and at once redone, the panel must
// hold what it held before.
void Soak::undoOrRedo()
{
    auto* undo = body->findChild<QAction*>(QStringLiteral("undoAction"));
    auto* redo = body->findChild<QAction*>(QStringLiteral("redoAction"));
    if (!undo || !redo) {
        fail(QStringLiteral("the Edit menu has no Undo or Redo"));
        return;
    }
    // Half of the draws use the shortcuts and a quarter a plain redo, which are judged only by the
    // general checks after the step. The last quarter compares the inputs before and after an undo
    // with its redo.
    const int what = below(4);
    if (what == 0) {
        note(QStringLiteral("Ctrl+Z in the main window"));
        QTest::keyClick(body.get(), Qt::Key_Z, Qt::ControlModifier);
    } else if (what == 1) {
        note(QStringLiteral("Ctrl+Shift+Z in the main window"));
        QTest::keyClick(body.get(), Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    } else if (what == 2) {
        note(QStringLiteral("Edit > Redo"));
        // Triggering a disabled action does nothing, so this can be called with an empty history.
        redo->trigger();
    } else {
        // What the change left, compared only once the history has it.
        panel->undoHistory()->record();
        // Must come after record(): a change the history does not have yet would be in this
        // capture, but not in what the redo brings back.
        const QByteArray before = inputsOf(*panel);
        note(QStringLiteral("Edit > Undo, then Edit > Redo"));
        if (!undo->isEnabled())
            return;
        // An undo has to leave something to redo; the redo is then expected to lead back to the
        // captured state.
        undo->trigger();
        if (!redo->isEnabled()) {
            fail(QStringLiteral("after an undo there is nothing to redo"));
            return;
        }
        redo->trigger();
        if (inputsOf(*panel) != before)
            fail(QStringLiteral("undone and redone, the panel's inputs are not what they were"));
    }
}

// ---- the loop ----

void Soak::step()
{
    struct Action
    {
        const char* name;
        int weight;
        void (Soak::*run)();
    };
    // The weights add up to 95, so editing a field with 14 comes up in about 15 of 100 steps. A
    // change to the order or the weights gives each seed a different sequence.
    static const Action actions[] = {
        {"choose a spectrum", 8, &Soak::chooseSpectrum},
        {"clear a selector", 3, &Soak::clearSelector},
        {"choose display-only spectra", 3, &Soak::chooseDisplayOnly},
        {"remove a display-only spectrum", 2, &Soak::removeDisplayOnly},
        {"choose an image", 6, &Soak::chooseImage},
        {"choose several images", 3, &Soak::chooseImages},
        {"use detector frames", 3, &Soak::useFrames},
        {"load a good set", 2, &Soak::loadGoodSet},
        {"edit a field", 14, &Soak::editField},
        {"toggle a button", 10, &Soak::toggleButton},
        {"press a button", 5, &Soak::pressButton},
        {"use a file dialog", 1, &Soak::useFileDialog},
        {"drop a file", 2, &Soak::dropFile},
        {"use the mouse in a graph", 14, &Soak::mouseInGraph},
        {"drag a colour bar", 3, &Soak::dragColourBar},
        {"show, hide or resize a window", 4, &Soak::handleWindow},
        {"write the result", 4, &Soak::writeResult},
        {"open or save a session", 1, &Soak::useSession},
        {"touch the log", 1, &Soak::touchLog},
        {"undo or redo", 6, &Soak::undoOrRedo},
    };
    int total = 0;
    for (const Action& a : actions)
        total += a.weight;
    // Raised before the action runs, since note() puts the number into its lines and the report
    // names it as the count of steps to replay.
    ++steps;
    const qint64 started = clock.elapsed();
    // Each weight takes a stretch of the range: r = 0 to 7 is the first action, and 8 to 10 the
    // second with its weight of 3.
    int r = below(total);
    for (const Action& a : actions) {
        if (r < a.weight) {
            ++actionCounts[QLatin1String(a.name)];
            (this->*a.run)();
            break;
        }
        r -= a.weight;
    }
    QCoreApplication::processEvents();
    // processEvents leaves deferred deletions to the event loop, so they are sent separately.
    // check() then finds QPointers to deleted widgets null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const double seconds = (clock.elapsed() - started) / 1000.0;
    // recent stays empty until an action has noted something, and last() needs an entry.
    if (seconds > slowestSeconds && !recent.isEmpty()) {
        slowestSeconds = seconds;
        slowestStep = recent.last();
    }
}

// Runs after each step whose own checks passed. It goes from the existence of the objects to their
// contents, since the later tests dereference what the earlier ones found present. When the log is
// in order it becomes the baseline for the next step.
QString Soak::check()
{
    if (!bodyAlive)
        return QStringLiteral("the main window is gone");
    if (!body->panel())
        return QStringLiteral("the main window has no panel");
    // useSession calls bind() after an opening, so a panel that differs here was exchanged by
    // something else.
    if (body->panel() != panel)
        return QStringLiteral("the panel was replaced, but no session was opened");
    if (!graphs || !resultMap || !dataMap)
        return QStringLiteral("a window of the panel is gone");
    if (!panel->findChild<QTextEdit*>(QStringLiteral("Message")))
        return QStringLiteral("the message log is gone");
    const QString now = logText();
    // The accepted log has to be the beginning of the present one. If it is not, same counts the
    // equal characters at the start to show where they part: "abcd" turned into "abxd" gives 2.
    if (!now.startsWith(log)) {
        int same = 0;
        while (same < log.size() && same < now.size() && log[same] == now[same])
            ++same;
        return QStringLiteral(
                   "the log lost text: it was %1 characters, is %2, and differs from character %3 on "
                   "(\"%4\" became \"%5\")")
            .arg(log.size())
            .arg(now.size())
            .arg(same)
            .arg(log.mid(same, 60), now.mid(same, 60));
    }
    // One message a line, its white space simplified.
    for (const QString& line : now.mid(log.size()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line != line.simplified())
            return QStringLiteral("the log line \"%1\" is not simplified").arg(line);
    log = now;
    for (DispMBase* map : {resultMap.data(), dataMap.data()}) {
        const cBar* bar = map->colorBar();
        if (bar->zmin > bar->zmax)
            return QStringLiteral("the colour bar of %1 spans %2 .. %3, its minimum above its maximum")
                .arg(map->windowTitle())
                .arg(bar->zmin)
                .arg(bar->zmax);
    }
    if (QWidget* modal = QApplication::activeModalWidget()) {
        const QString name = modal->windowTitle();
        // Closed before it is reported, so that it does not block the other windows while the test
        // winds up.
        modal->close();
        return QStringLiteral("a modal window \"%1\" is open").arg(name);
    }
    for (QWidget* w : QApplication::topLevelWidgets()) {
        // An empty window is passed over, as its picture would be null for that reason alone.
        if (!w->isVisible() || w->size().isEmpty())
            continue;
        // grab renders the window with its visible children into a pixmap, so their paint code
        // runs here even though nothing is on a screen.
        if (w->grab().isNull())
            return QStringLiteral("the window \"%1\" does not paint").arg(w->windowTitle());
    }
    return QString();
}

}  // namespace

// Qt Test calls the private slots in the order declared, with initTestCase first and
// cleanupTestCase last. All tests share the dataset, which the soak changes by writing into its
// output places; the two tests after it open the demo session and save under names that the soak
// does not use.
class TestRandomUse : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void soak();
    void savedSessionNamingAMissingFileOpens();
    void savedSessionKeepsAClearedReference();
    void cleanupTestCase();

private:
    Dataset data;
    QMap<QString, int> warnings;
};

void TestRandomUse::initTestCase()
{
    // Set before the handler is installed, so that the first warning already finds the map.
    toolkitWarnings = &warnings;
    previousHandler = qInstallMessageHandler(filterMessages);
    QString error;
    QVERIFY2(data.make(error), qPrintable(error));
}

void TestRandomUse::cleanupTestCase()
{
    // Has to happen while data still exists, so that the temporary directory can be emptied when
    // it is destroyed. The handler is put back before its map pointer is cleared.
    data.restorePermissions();
    qInstallMessageHandler(previousHandler);
    toolkitWarnings = nullptr;
}

void TestRandomUse::soak()
{
    bool ok = false;
    // ok is used anew for each of the conversions. A variable that is not set or does not parse
    // leaves it false, and the default applies; a seed of 0 is accepted like any other.
    const quint32 seedFromEnv = qEnvironmentVariable("OSTRA_SOAK_SEED").toUInt(&ok);
    const quint32 seed = ok ? seedFromEnv : kDefaultSeed;
    const double secondsFromEnv = qEnvironmentVariable("OSTRA_SOAK_SECONDS").toDouble(&ok);
    const bool timed = ok && secondsFromEnv > 0;
    const double seconds = timed ? secondsFromEnv : 0.0;
    const int stepsFromEnv = qEnvironmentVariable("OSTRA_SOAK_STEPS").toInt(&ok);
    // -1 stands for no limit and is used by a timed run without a step count. With both given, 60
    // seconds and 50 steps say, the run ends at whichever comes first.
    const int maxSteps = ok && stepsFromEnv > 0 ? stepsFromEnv : (timed ? -1 : kDefaultSteps);
    const bool trace = qEnvironmentVariable("OSTRA_SOAK_TRACE") == QLatin1String("1");
    // QtTest ends a test function after QTEST_FUNCTION_TIMEOUT ms (5 minutes
    // unless set); a step under the sanitizers can take a minute.
    const int limit = qEnvironmentVariableIsSet("QTEST_FUNCTION_TIMEOUT")
                          ? qEnvironmentVariableIntValue("QTEST_FUNCTION_TIMEOUT")
                          : 300000;
    // Two minutes are kept in reserve for the last step and the winding up. A run of 600 s needs a
    // limit of 720000 ms, and the default of 300000 ms allows at most 180 s.
    if (timed && seconds * 1000 + 120000 > limit)
        QFAIL(qPrintable(QStringLiteral("a run of %1 s needs QTEST_FUNCTION_TIMEOUT of at least %2 (ms)")
                             .arg(seconds)
                             .arg(qint64(seconds * 1000) + 120000)));

    int steps = 0;
    {
        // Lives in a block of its own, so that the main window is destroyed before the search for
        // windows left open.
        Soak soak(data, seed, trace);
        QString why;
        QVERIFY2(soak.start(why), qPrintable(why));
        QElapsedTimer clock;
        clock.start();
        // The clock is read only between steps, so a timed run goes over its time by as much as
        // its last step takes.
        while ((!timed || clock.elapsed() < qint64(seconds * 1000))
               && (maxSteps < 0 || soak.steps < maxSteps)) {
            soak.step();
            // The step's own finding goes first; check() is then not called, since it might only
            // report a consequence.
            QString problem = soak.failure;
            if (problem.isEmpty())
                problem = soak.check();
            if (!problem.isEmpty()) {
                // arg fills each occurrence of a number, so %2 and %3 appear both in the statement
                // and in the replay command. The failing step is also the number of steps to
                // replay, which makes the replay end with it.
                const QString report = QStringLiteral("%1\nseed %2, step %3; replay with OSTRA_SOAK_SEED=%2 "
                                                      "OSTRA_SOAK_STEPS=%3. The last steps:\n  %4")
                                           .arg(problem)
                                           .arg(seed)
                                           .arg(soak.steps)
                                           .arg(soak.recent.join(QStringLiteral("\n  ")));
                QFAIL(qPrintable(report));
            }
        }
        // Copied out because soak ends with this block, while the last check needs the number.
        steps = soak.steps;
        QStringList counts;
        for (auto it = soak.actionCounts.cbegin(); it != soak.actionCounts.cend(); ++it)
            counts << QStringLiteral("%1 %2").arg(it.value()).arg(it.key());
        qInfo("seed %u: %d steps in %.1f s (%s); the slowest took %.1f s: %s", seed, steps,
              clock.elapsed() / 1000.0, qPrintable(counts.join(QStringLiteral(", "))), soak.slowestSeconds,
              qPrintable(soak.slowestStep));
    }
    // Delivers the deletions still pending, so that a window visible below has really been left
    // over.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (QWidget* w : QApplication::topLevelWidgets())
        QVERIFY2(!w->isVisible(),
                 qPrintable(QStringLiteral("a window \"%1\" is left open").arg(w->windowTitle())));
    // Warnings are listed with their counts for the reader of the output; they do not fail the
    // test.
    if (!warnings.isEmpty()) {
        QStringList lines;
        for (auto it = warnings.cbegin(); it != warnings.cend(); ++it)
            lines << QStringLiteral("%1 x %2").arg(it.value()).arg(it.key());
        qInfo("toolkit warnings:\n  %s", qPrintable(lines.join(QStringLiteral("\n  "))));
    }
    // Catches a run that did nothing: a time of 0.0001 s is cut to 0 ms, and the loop is never
    // entered.
    QVERIFY(steps > 0);
}

// Found by the soak: a file chosen in a reference row that cannot be read
// stays named in the row while the row keeps the spectrum it had; a session
// that stored the name shown was refused as a whole when opened again, so the
// work in it was lost.
void TestRandomUse::savedSessionNamingAMissingFileOpens()
{
    Body body;
    QVERIFY(body.openSession(data.path(QStringLiteral("demo.ostra"))));
    // Index 2 is the third reference, which has a spectrum from the demo session when the missing
    // name is given to it.
    static_cast<AFileSelect*>(body.panel()->spectrumSelectors()[2])
        ->newFile(data.path(QStringLiteral("nope.dat")));
    const QString saved = data.place(QStringLiteral("out/with_missing_file.ostra"));
    QVERIFY(body.saveSession(saved));
    QString message;
    // Opened over the panel that is still there; message is meant to carry the reason to the test
    // output if the session is refused.
    QVERIFY2(body.openSession(saved, &message), qPrintable(message));
}

// Same cause: after Clear the row keeps and uses its spectrum, but the
// session stored the emptied name, so the reopened panel lacked a reference
// that the saved one had and computed something else.
void TestRandomUse::savedSessionKeepsAClearedReference()
{
    Body body;
    QVERIFY(body.openSession(data.path(QStringLiteral("demo.ostra"))));
    AXafsFileSelect* first = body.panel()->spectrumSelectors()[0];
    first->findChild<QPushButton*>(QStringLiteral("ClearB"))->click();
    QVERIFY(first->valid);
    // What the panel computes is recorded after the Clear and before the save, as this is the
    // state that the reopened session has to reproduce.
    const auto results = PanelSession::fieldValues(*body.panel());
    // Kept by value, as the panel it comes from is replaced when the session is opened below.
    const QVector<ResultPixel> pixels = body.panel()->resultPixels();
    const QString saved = data.place(QStringLiteral("out/with_cleared_reference.ostra"));
    QVERIFY(body.saveSession(saved));
    QVERIFY(body.openSession(saved));
    // Looked up again, because first belongs to the panel that the opening has replaced.
    QVERIFY(body.panel()->spectrumSelectors()[0]->valid);
    QCOMPARE(PanelSession::fieldValues(*body.panel()), results);
    const QVector<ResultPixel> reopened = body.panel()->resultPixels();
    // Compared before the loop, which indexes both lists by the length of the first.
    QCOMPARE(reopened.size(), pixels.size());
    for (int k = 0; k < pixels.size(); ++k) {
        QCOMPARE(reopened[k].a, pixels[k].a);
        QCOMPARE(reopened[k].values, pixels[k].values);
    }
}

QTEST_MAIN(TestRandomUse)
#include "tst_randomuse.moc"
