/*
 * Runs the batch executable as a child process on sessions that the demo executable has generated,
 * then checks its exit status, its messages and the files it wrote. The demo also leaves the true
 * fraction of each pixel, so that computed maps can be held against known values. initTestCase
 * builds the sessions that the tests share in one temporary folder. Tests add edited sessions and
 * results to the same folder, so a new test needs file names of its own. The helpers hide the
 * process handling and the reading of TIFF maps.
 */
#include <QtTest>

#include <QImage>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

#include "DemoFixture.h"
#include "TDData0.h"
#include "TiffStack.h"

namespace {

// A status of -1 means that the process did not start, ran out of time or crashed. The tests
// expect 0, 1 or 2, so such a run cannot pass as a result.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// Blocks until the program ends, for two minutes at most. A program that cannot be started also
// makes waitForFinished return false, and the caller then gets the untouched Run with empty texts.
Run batch(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral(OSTRA_BATCH_EXE), arguments);
    Run r;
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.status = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// Yields true only for a normal end with exit code 0. The program's output is dropped, so a
// failing call has to be repeated by hand to see its message.
bool demo(const QStringList& arguments)
{
    QProcess p;
    p.start(QStringLiteral(OSTRA_DEMO_EXE), arguments);
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// Reads frame 0 only, which is the whole map in an exported file. On failure the result is empty
// and w and h keep the caller's values.
std::vector<double> tiffValues(const QString& path, int& w, int& h)
{
    TiffStack t;
    QString error;
    DetectorFrame f;
    if (!t.open(path, error) || !t.readFrame(0, f, error))
        return {};
    w = f.width;
    h = f.height;
    return std::vector<double>(f.samples.begin(), f.samples.end());
}

}  // namespace

// ostra-batch on sessions with a full-spectrum stack: what it computes,
// the files it writes and what it refuses.
class TestBatchStack : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this once before the tests and skips them if it fails. The sizes and frame
    // counts given here come back as expected numbers further down, such as 48 * 48 pixels and 90
    // energies, so change them together. The rows folder serves as the session without a stack in
    // refusals.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        QVERIFY(demo({"--size", "48", "--layout", "hdf5", "--frames", "90", path("h5")}));
        QVERIFY(demo({"--size", "32", "--layout", "tiffstack", "--frames", "60", path("tif")}));
        QVERIFY(writeDemo(path("rows"), 32));
    }

    // Each size has to be the --size that initTestCase gave for the folder.
    void valenceMapLiesOnTheFrames_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<int>("size");
        QTest::newRow("HDF5 stack") << "h5" << 48;
        QTest::newRow("TIFF stack") << "tif" << 32;
    }
    void valenceMapLiesOnTheFrames()
    {
        // The exported valence against the demo's true fraction, pixel for
        // pixel: right values, and row 0 of the map is row 0 of the frames.
        QFETCH(QString, folder);
        QFETCH(int, size);
        const QString out = path(folder + "/tiff");
        const Run r = batch({"--export-tiff", out, "--export-csv", out, "--kinds", "LCF-Valence,Edge-step",
                             path(folder + "/demo.ostra")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // No pixel may be left out: the count is 2304 for the 48 pixel stack and 1024 for the 32
        // pixel one.
        QVERIFY2(r.out.contains(QStringLiteral("Stack: %1 pixels analysed").arg(size * size)),
                 qPrintable(r.out));
        int w = 0, h = 0;
        const std::vector<double> valence = tiffValues(out + "/demo_LCF-Valence.tif", w, h);
        QCOMPARE(w, size);
        QCOMPARE(h, size);
        TDData0 truth(0, 0);
        QVERIFY(truth.read(path(folder + "/truth_fraction.2dd")));
        double ss = 0;
        for (int p = 0; p < w * h; ++p) {
            // The expected valence is 3 minus the true fraction, so a fraction of 0.25 asks for
            // 2.75.
            const double d = valence[size_t(p)] - (3.0 - truth.values[p]);
            ss += d * d;
        }
        const double rms = std::sqrt(ss / (w * h));
        QVERIFY2(rms < 0.05, qPrintable(QString::number(rms)));
        // E0-half is among the kinds exported by default, so its absence shows that --kinds
        // replaces the default list and does not add to it.
        QVERIFY(!QFile::exists(out + "/demo_E0-half.tif"));
        // The CSV holds the same values with y the frames' row.
        QFile csv(out + "/demo_LCF-Valence.csv");
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // This also takes the header off the file, so the loop below sees value lines only.
        QCOMPARE(csv.readLine().trimmed(), QByteArray("x,y,value"));
        int lines = 0;
        while (!csv.atEnd()) {
            const QList<QByteArray> cells = csv.readLine().trimmed().split(',');
            if (cells.size() != 3)
                continue;
            const int x = cells[0].toInt(), y = cells[1].toInt();
            // The index runs along the rows: at w = 48, x = 5 and y = 2 give 5 + 96 = 101. Both
            // sides are narrowed to float because QCOMPARE then allows a small relative
            // difference, which the trip through decimal text needs.
            QCOMPARE(float(cells[2].toDouble()), float(valence[size_t(x + w * y)]));
            ++lines;
        }
        // Lines without three cells were passed over above, so this count is what catches an
        // incomplete file.
        QCOMPARE(lines, w * h);
    }

    // The LCF's SD maps, asked for by --kinds: the size of the valence's
    // actual error against the demo's truth.
    void lcfSdMapsMatchTheErrors()
    {
        const QString out = path("h5/sd");
        const Run r = batch({"--no-write", "--export-tiff", out, "--kinds", "LCF-Valence,LCF-Valence-SD",
                             path("h5/demo.ostra")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        int w = 0, h = 0;
        const std::vector<double> valence = tiffValues(out + "/demo_LCF-Valence.tif", w, h);
        std::vector<double> sd = tiffValues(out + "/demo_LCF-Valence-SD.tif", w, h);
        QCOMPARE(int(sd.size()), 48 * 48);
        TDData0 truth(0, 0);
        QVERIFY(truth.read(path("h5/truth_fraction.2dd")));
        double ss = 0;
        for (int p = 0; p < w * h; ++p) {
            const double d = valence[size_t(p)] - (3.0 - truth.values[p]);
            ss += d * d;
            QVERIFY(sd[size_t(p)] > 0.0);
        }
        const double rms = std::sqrt(ss / (w * h));
        // nth_element reorders sd, after which an index no longer belongs to a pixel, so the check
        // of each pixel has to come first. Of 2304 values this takes the one at sorted index 1152,
        // the upper of the two middle ones.
        std::nth_element(sd.begin(), sd.begin() + long(sd.size() / 2), sd.end());
        const double median = sd[sd.size() / 2];
        // The error and the predicted SD have to agree within a factor of two: a median SD of 0.01
        // accepts an rms error between 0.005 and 0.02.
        QVERIFY2(rms > 0.5 * median && rms < 2.0 * median,
                 qPrintable(QString("error %1, SD %2").arg(rms).arg(median)));
    }

    void alignmentUndoesADrift()
    {
        // The sample drifts 0.1 px right and 0.05 px down per frame, 5.9 and
        // 2.95 px over the stack: aligned, the spectra fit the references
        // better than as they lie.
        QVERIFY(
            demo({"--size", "128", "--layout", "hdf5", "--frames", "60", "--drift", "0.1", path("drift")}));
        QJsonObject s = jsonOf(path("drift/demo.ostra"));
        // value() returns a copy, so the changed object has to be inserted into the session again.
        // The align flag is the only difference between the two sessions.
        QJsonObject stack = s.value("stack").toObject();
        stack.insert("align", true);
        s.insert("stack", stack);
        QVERIFY(writeJson(path("drift/aligned.ostra"), s));
        const Run plain = batch({"--summary", path("drift/plain.csv"), path("drift/demo.ostra")});
        const Run aligned = batch({"--summary", path("drift/aligned.csv"), path("drift/aligned.ostra")});
        QVERIFY2(plain.status == 0 && aligned.status == 0, qPrintable(plain.err + aligned.err));
        // Frames count from 0, so 59 is the last of the 60. A drift of 5.9 px right and 2.95 px
        // down is 6.6 px long, which lies within the bounds of 3 and 8 tested below.
        const QRegularExpression shift(
            "aligned to frame 59 \\(8650 eV\\); the largest shift is ([0-9.]+) pixels");
        const QRegularExpressionMatch m = shift.match(aligned.out);
        QVERIFY2(m.hasMatch(), qPrintable(aligned.out));
        // The frames below the edge show the sample's thickness alone and
        // register less sharply than those above it.
        QVERIFY2(m.captured(1).toDouble() > 3.0 && m.captured(1).toDouble() < 8.0, qPrintable(m.captured(1)));
        const auto residual = [](const QString& summary) {
            const QList<QByteArray> lines = fileBytes(summary).split('\n');
            return lines.value(1)
                .split(',')
                .value(lines.value(0).split(',').indexOf("lcf_residual_median"))
                .toDouble();
        };
        // Alignment has to lower the median residual by more than a tenth: 0.010 without it calls
        // for less than 0.009 with it.
        QVERIFY2(residual(path("drift/aligned.csv")) < 0.9 * residual(path("drift/plain.csv")),
                 qPrintable(QStringLiteral("%1 %2")
                                .arg(residual(path("drift/aligned.csv")))
                                .arg(residual(path("drift/plain.csv")))));
    }

    // Works like the alignment test: a copy of the session with one flag added runs beside the
    // original.
    void repairIsApplied()
    {
        // The stack's repair is applied, said in the log, and changes
        // nothing where the detector has no defect.
        QJsonObject s = jsonOf(path("h5/demo.ostra"));
        QJsonObject stack = s.value("stack").toObject();
        stack.insert("repair", true);
        s.insert("stack", stack);
        QVERIFY(writeJson(path("h5/repaired.ostra"), s));
        const Run plain = batch({"--summary", path("h5/plain.csv"), path("h5/demo.ostra")});
        const Run repaired = batch({"--summary", path("h5/repaired.csv"), path("h5/repaired.ostra")});
        QVERIFY2(plain.status == 0 && repaired.status == 0, qPrintable(plain.err + repaired.err));
        QVERIFY2(repaired.out.contains("Stack: 0 defective pixels are repaired in every frame"),
                 qPrintable(repaired.out));
        QVERIFY2(!repaired.err.contains("repair"), qPrintable(repaired.err));
        QVERIFY(!plain.out.contains("defective"));
        // The summaries have to match byte for byte. The word that tells the two sessions apart is
        // replaced first, so that only a changed number or column counts as a difference.
        QCOMPARE(fileBytes(path("h5/repaired.csv")).replace("repaired", "demo"),
                 fileBytes(path("h5/plain.csv")).replace("plain", "demo"));
    }

    // Opens the file with a reader independent of the program's own code. It needs
    // /usr/bin/python3 with h5py and numpy.
    void resultsFileReadsInH5py()
    {
        const QString results = path("h5/results.h5");
        const Run r = batch({"--stack-results", results, path("h5/demo.ostra")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        // A failed assert ends Python with a traceback on stderr and a non-zero exit code, which
        // the test then reports. The expected names and shapes follow from the demo session: two
        // references give two fractions and no third, five components end at PC5, and four
        // clusters share 2304 pixels.
        const QString script = QStringLiteral(R"(
import sys, json, h5py, numpy as np
f = h5py.File(sys.argv[1], 'r')
maps = f['maps']
for k in ['Edge-step', 'E0-half', 'E0-slope', 'WL-energy', 'WL-height', 'Pre-edge-mean', 'LCF-Fraction1',
          'LCF-Fraction2', 'LCF-Valence', 'LCF-Residual', 'LCF-R-factor', 'PC1', 'PC5', 'Cluster', 'Cluster-distance']:
    assert maps[k].shape == (48, 48) and maps[k].dtype == np.float32, k
assert 'PC6' not in maps and 'LCF-Fraction3' not in maps
e = f['energies']
assert e.shape == (90,) and e.attrs['units'] == 'eV' and np.all(np.diff(e[...]) > 0)
assert f['spectra/references'].shape == (2, 90)
assert f['spectra/components'].shape[0] == 5
assert f['spectra/clusters'].shape == (4, 90)
ev = f['values/explained_variance'][...]
assert abs(ev.sum() - 1) < 1e-9 and np.all(np.diff(ev) <= 0)
assert f['values/cluster_sizes'][...].sum() == 48 * 48
assert set(np.unique(maps['Cluster'][...])) <= {1.0, 2.0, 3.0, 4.0}
session = json.loads(f.attrs['session'])
assert session['ostraSession'] == 3 and session['stack']['file'].endswith('stack.h5')
fr = maps['LCF-Fraction1'][...] + maps['LCF-Fraction2'][...]
assert np.allclose(fr, 1, atol=1e-5)
print('ok')
)");
        QProcess py;
        // With -c the script sees the results path as sys.argv[1].
        py.start(QStringLiteral("/usr/bin/python3"), {"-c", script, results});
        QVERIFY(py.waitForFinished(60000));
        QVERIFY2(py.exitCode() == 0, py.readAllStandardError().constData());
        // Nothing is left beside it.
        QCOMPARE(QDir(path("h5")).entryList({".results.h5*"}, QDir::Hidden | QDir::Files).size(), 0);
    }

    void resultsBesideTheResultFile()
    {
        const Run r = batch({"--out", path("out"), path("tif/demo.ostra")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QVERIFY(QFile::exists(path("out/demo.h5")));
        // A stack alone: the panel is not asked, so no result map.
        QVERIFY(!QFile::exists(path("out/demo.dat")));
    }

    void seriesMembersWriteTheirOwn()
    {
        // Each member analyses its own stack and writes NAME.h5 in its folder.
        QVERIFY(writeBytes(path("members.csv"), QStringLiteral("name,stack\nfirst,%1\nsecond,%2\n")
                                                    .arg(path("h5/stack.h5"), path("few/stack.h5"))
                                                    .toUtf8()));
        // refusals uses the same session, and either test may be run alone, so whichever comes
        // first creates it.
        if (!QFile::exists(path("few/demo.ostra")))
            QVERIFY(demo({"--size", "32", "--layout", "hdf5", "--frames", "20", path("few")}));
        const Run r = batch(
            {"--template", path("h5/demo.ostra"), "--members", path("members.csv"), "--out", path("series")});
        // The second member's stack has too few frames in its fit window.
        QCOMPARE(r.status, 1);
        // The run as a whole ends with 1, yet the member that succeeded keeps its results.
        QVERIFY(QFile::exists(path("series/first/first.h5")));
        QVERIFY(!QFile::exists(path("series/second/second.h5")));
        // The session of the failed member is still written, and it names that member's stack
        // instead of the template's.
        QVERIFY(jsonOf(path("series/second/second.ostra"))
                    .value("stack")
                    .toObject()
                    .value("file")
                    .toString()
                    .endsWith("few/stack.h5"));
    }

    void defaultKindsAndSummary()
    {
        const QString out = path("h5/default");
        const QString summary = path("h5/summary.csv");
        const Run r = batch({"--export-tiff", out, "--summary", summary, path("h5/demo.ostra")});
        QVERIFY2(r.status == 0, qPrintable(r.err));
        QStringList files = QDir(out).entryList(QDir::Files);
        // Sorting by character code gives the order of the list below, where E0 comes before Edge
        // because digits precede letters.
        files.sort();
        QCOMPARE(files,
                 QStringList({"demo_E0-half.tif", "demo_Edge-step.tif", "demo_LCF-Fraction1.tif",
                              "demo_LCF-Fraction2.tif", "demo_LCF-Valence.tif", "demo_WL-energy.tif"}));
        const QList<QByteArray> lines = fileBytes(summary).split('\n');
        const QList<QByteArray> head = lines.value(0).split(',');
        const QList<QByteArray> line = lines.value(1).split(',');
        const int mean = head.indexOf("lcf_valence_mean");
        // indexOf gives -1 for a missing column, which the first condition rejects. The header
        // reaches pc10 although this session has five components.
        QVERIFY(mean > 0 && head.value(mean + 1) == "lcf_valence_median" && head.contains("pc10_median"));
        QCOMPARE(head.size(), line.size());
        // As valence is 3 minus the fraction, these limits stand for a mean fraction between 0.1
        // and 0.8.
        const double v = line.value(mean).toDouble();
        QVERIFY2(v > 2.2 && v < 2.9, line.value(mean).constData());
        // Components that the session lacks leave their cells empty, so the columns stay in place.
        QVERIFY(line.value(head.indexOf("pc6_mean")).isEmpty());
    }

    // An argument that starts with @ stands for a path in the temporary folder, which refusals
    // fills in. Status 2 goes with requests that do not fit together or name an unknown kind,
    // status 1 with sessions whose analysis cannot be done. The last column is a fragment of the
    // message, not its full text.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("says");
        QTest::newRow("stack kind of a session without a stack")
            << QStringList{"--export-tiff", "@x", "--kinds", "E0-half", "@rows/demo.ostra"} << 2
            << "--kinds names stack kinds, but";
        QTest::newRow("stack results of two sessions")
            << QStringList{"--stack-results", "@r.h5", "@h5/demo.ostra", "@tif/demo.ostra"} << 2
            << "--stack-results takes one session";
        QTest::newRow("unknown kind")
            << QStringList{"--export-tiff", "@x", "--kinds", "E0-quarter", "@h5/demo.ostra"} << 2
            << "E0-quarter is not a map kind";
        QTest::newRow("few frames in the fit window")
            << QStringList{"--stack-results", "@few.h5", "@few/demo.ostra"} << 1
            << "the panel's methods are the tool";
        // The four clusters come from the copied h5 session, the three pixels from the mask that
        // refusals paints.
        QTest::newRow("clusters above the pixels")
            << QStringList{"--stack-results", "@many.h5", "@many/demo.ostra"} << 1
            << "4 clusters asked for, but only 3 pixels are analysed";
    }
    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, says);
        // A stack whose fit window holds a few frames; one whose mask keeps
        // fewer pixels than it has clusters.
        if (!QFile::exists(path("few/demo.ostra")))
            QVERIFY(demo({"--size", "32", "--layout", "hdf5", "--frames", "20", path("few")}));
        // The session file is written last in this block, so its existence means that the mask is
        // there too.
        if (!QFile::exists(path("many/demo.ostra"))) {
            QVERIFY(QDir().mkpath(path("many")));
            QJsonObject s = jsonOf(path("h5/demo.ostra"));
            QJsonObject stack = s.value("stack").toObject();
            // This session lies in another folder than the stack, so the files it shares with h5
            // are given by full path.
            stack.insert("file", path("h5/stack.h5"));
            QImage mask(48, 48, QImage::Format_Grayscale8);
            // A new QImage holds undefined pixels until it is filled. Here all are black except
            // (10, 20), (11, 20) and (12, 20).
            mask.fill(0);
            for (int x = 0; x < 3; ++x)
                mask.setPixel(10 + x, 20, qRgb(255, 255, 255));
            QVERIFY(mask.save(path("many/mask.png")));
            stack.insert("mask", path("many/mask.png"));
            s.insert("stack", stack);
            s.insert("references", QJsonArray());
            s.insert("target", QJsonObject{{"file", path("h5/target.dat")}});
            QVERIFY(writeJson(path("many/demo.ostra"), s));
        }
        // Changes the local copy that QFETCH made: "@h5/demo.ostra" becomes the path of
        // h5/demo.ostra in the temporary folder, while "--kinds" stays as it is.
        for (QString& a : arguments)
            if (a.startsWith('@'))
                a = path(a.mid(1));
        const Run r = batch(arguments);
        QCOMPARE(r.status, status);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        // A refused analysis must not leave a results file behind. The check matters for the row
        // that asks for few.h5 and holds trivially for the others.
        QVERIFY(!QFile::exists(path("few.h5")));
    }

private:
    QString path(const QString& name) const { return dir.filePath(name); }
    // Deletes the folder with everything in it when the test object is destroyed, so no run sees
    // the files of an earlier one.
    QTemporaryDir dir;
};

// The class is declared in a .cpp file, so the moc output has to be included after it for Q_OBJECT
// to link.
QTEST_MAIN(TestBatchStack)
#include "tst_batchstack.moc"
