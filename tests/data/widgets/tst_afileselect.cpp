/*
 * Tests AFileSelect as a user and an owner meet it: through its dialog, drops, buttons and direct
 * calls, with the field text, stored folder and signals as the result. A choice announces its
 * folder, then its path or paths, then selectedFile, and several tests compare that sequence in
 * one shared log. The mode decides between opening and saving, and the multi flag between one path
 * and a list. Tests that press the Open button depend on Qt's own dialog being used, since they
 * look for its widgets.
 */
#include <QtTest>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QTemporaryDir>
#include <QUrl>

#include "AFileSelect.h"

namespace {

// Returns nothing because a failed QVERIFY returns without a value. Such a failure leaves this
// helper only, and the calling test goes on with its next line.
void writeFile(const QString& path)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("8300 0.1\n");
}

// Records the selector's signals in the order they arrive.
QStringList* recordSignals(AFileSelect& sel, QStringList* log)
{
    // The lambdas keep the pointer, not a copy of the list, so the log must be alive whenever the
    // selector sends a signal. An empty path is logged as the signal name with a trailing blank.
    QObject::connect(&sel, &AFileSelect::newDir, [log](const QString& d) { log->append("newDir " + d); });
    QObject::connect(&sel, &AFileSelect::newFilePath,
                     [log](const QString& p) { log->append("newFilePath " + p); });
    QObject::connect(&sel, &AFileSelect::newFilePaths,
                     [log](const QStringList& p) { log->append("newFilePaths " + p.join('|')); });
    QObject::connect(&sel, &AFileSelect::selectedFile, [log] { log->append("selectedFile"); });
    return log;
}

// Accepts the shown dialog the way the user does, with its Open button.
void clickAccept(QFileDialog* dialog)
{
    // The button box can be found as a child only because the dialog is not the native one. The
    // helper suits open mode: a dialog in save mode has a Save button in place of Open.
    auto* box = dialog->findChild<QDialogButtonBox*>();
    QVERIFY(box);
    QPushButton* open = box->button(QDialogButtonBox::Open);
    QVERIFY(open);
    // The dialog turns the button off while no usable name is given. Checking this first tells a
    // failed selection apart from a failed click.
    QVERIFY(open->isEnabled());
    QTest::mouseClick(open, Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
}

QLineEdit* fileNameField(AFileSelect& sel)
{
    return sel.findChild<QLineEdit*>(QStringLiteral("FileName"));
}

}  // namespace

class TestAFileSelect : public QObject
{
    Q_OBJECT
private slots:
    void modeStyles_data();
    void modeStyles();
    void dialogShowsWhatIsRead_data();
    void dialogShowsWhatIsRead();
    void saveSuffix_data();
    void saveSuffix();
    void choiceSignalOrder();
    void singleFileDialogAccept();
    void multiFileDialogAccept();
    void highlightLoadsOnlyWhileShown_data();
    void highlightLoadsOnlyWhileShown();
    void dropUrl_data();
    void dropUrl();
    void dropOnSeveralFilesSelector_data();
    void dropOnSeveralFilesSelector();
    void clearButton();
    void setDirMovesDialogOnlyOnChange();
    void dEBoxHiddenUntilShown();
};

void TestAFileSelect::modeStyles_data()
{
    // The Qt enums are stored as int, so they need no registration as metatypes to pass through
    // the table.
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("acceptMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("style");
    QTest::newRow("open one") << 0 << false << int(QFileDialog::AcceptOpen) << int(QFileDialog::ExistingFile)
                              << true << "background-color: rgb(255, 255, 220);";
    QTest::newRow("open several") << 0 << true << int(QFileDialog::AcceptOpen)
                                  << int(QFileDialog::ExistingFiles) << true
                                  << "background-color: rgb(255, 255, 220);";
    QTest::newRow("save") << 1 << false << int(QFileDialog::AcceptSave) << int(QFileDialog::AnyFile) << false
                          << "background-color: rgb(255, 255, 255);";
}

void TestAFileSelect::modeStyles()
{
    QFETCH(int, mode);
    QFETCH(bool, multi);
    // Start from the other mode so that a setMode that leaves state behind shows.
    AFileSelect sel(nullptr, 1 - mode);
    // setMode turns the flag into the dialog's file mode, so multi has to be set before the call.
    sel.multi = multi;
    sel.setMode(mode);
    QCOMPARE(sel.mode, mode);
    QFETCH(int, acceptMode);
    QFETCH(int, fileMode);
    QFETCH(bool, readOnly);
    QFETCH(QString, style);
    QCOMPARE(int(sel.fileDialog()->acceptMode()), acceptMode);
    QCOMPARE(int(sel.fileDialog()->fileMode()), fileMode);
    QCOMPARE(fileNameField(sel)->isReadOnly(), readOnly);
    QCOMPARE(fileNameField(sel)->styleSheet(), style);
    QVERIFY(sel.fileDialog()->testOption(QFileDialog::DontUseNativeDialog));
    // The dialog must stay a window of its own and not be laid out inside the selector.
    QVERIFY(sel.fileDialog()->isWindow());
    QCOMPARE(sel.fileDialog()->nameFilters().last(), QStringLiteral("All files (*)"));
}

void TestAFileSelect::dialogShowsWhatIsRead_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");
    QTest::newRow("9809 or column spectrum") << 0 << "ref.dat" << true;
    QTest::newRow("text image") << 0 << "img_8313.txt" << true;
    QTest::newRow("XDI spectrum") << 0 << "feo_rt1.xdi" << true;
    QTest::newRow("2dData image") << 0 << "proc_8313.2dd" << true;
    // A picture is hidden by the first filter, yet the user can still reach it with the "All
    // files" filter, which modeStyles expects last in the list.
    QTest::newRow("picture") << 0 << "map.png" << false;
    QTest::newRow("result map") << 1 << "run1.dat" << true;
    QTest::newRow("other file to replace") << 1 << "run1.txt" << false;
}

// The filter a dialog opens with decides which files the user sees at all.
void TestAFileSelect::dialogShowsWhatIsRead()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(bool, shown);
    AFileSelect sel(nullptr, mode);
    QFileDialog* dialog = sel.fileDialog();
    const QString first = dialog->nameFilters().first();
    QCOMPARE(dialog->selectedNameFilter(), first);
    // Cuts the patterns out of the filter text. For "Data (*.dat *.txt)" open is 5 and close is
    // 17, so 11 characters are taken from position 6, giving "*.dat *.txt", which splits into two
    // patterns.
    const int open = first.indexOf(QLatin1Char('(')), close = first.lastIndexOf(QLatin1Char(')'));
    const QStringList patterns = first.mid(open + 1, close - open - 1).split(QLatin1Char(' '));
    QCOMPARE(QDir::match(patterns, name), shown);
    QVERIFY(QDir::match(QStringLiteral("*"), name));  // "All files" shows it in any case
}

void TestAFileSelect::saveSuffix_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no suffix gets one") << "dat"
                                        << "/tmp/run1"
                                        << "/tmp/run1.dat";
    QTest::newRow("dat kept") << "dat"
                              << "/tmp/run1.dat"
                              << "/tmp/run1.dat";
    // A different suffix is extended, not replaced, so run1.txt becomes run1.txt.dat and the typed
    // name can still be recognized in full.
    QTest::newRow("other suffix extended") << "dat"
                                           << "/tmp/run1.txt"
                                           << "/tmp/run1.txt.dat";
    // Only the last part of the path counts. The .dat of the folder must not pass for a suffix of
    // the file.
    QTest::newRow("dot in directory only") << "dat"
                                           << "/tmp/a.dat/run1"
                                           << "/tmp/a.dat/run1.dat";
    QTest::newRow("empty suffix takes name as typed") << ""
                                                      << "/tmp/run1"
                                                      << "/tmp/run1";
}

void TestAFileSelect::saveSuffix()
{
    QFETCH(QString, suffix);
    QFETCH(QString, chosen);
    QFETCH(QString, shown);
    AFileSelect sel(nullptr, 1);
    // The suffix is held without its dot, which is added together with it.
    sel.suffix = suffix;
    QSignalSpy paths(&sel, &AFileSelect::newFilePath);
    sel.newFile(chosen);
    QCOMPARE(fileNameField(sel)->text(), shown);
    QCOMPARE(paths.count(), 1);
    QCOMPARE(paths.at(0).at(0).toString(), shown);
    // fileName keeps the name as chosen, without the added suffix. For /tmp/run1 it is "run1"
    // while the field and the signal have /tmp/run1.dat, so code that needs the file to write must
    // take the path.
    QCOMPARE(sel.fileName, QFileInfo(chosen).fileName());
}

void TestAFileSelect::choiceSignalOrder()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("x.dat");
    writeFile(path);
    const QString canonical = QFileInfo(tmp.path()).canonicalFilePath();

    AFileSelect sel;
    QStringList log;
    recordSignals(sel, &log);
    sel.newFile(path);
    // The folder goes out in canonical form, but the path goes out just as it was given. The
    // folder comes first, so an owner has it when the path arrives.
    QCOMPARE(log, QStringList({"newDir " + canonical, "newFilePath " + path, "selectedFile"}));
    QCOMPARE(sel.dir, canonical);
    QCOMPARE(sel.fileName, QStringLiteral("x.dat"));
    // Open mode never adds a suffix.
    log.clear();
    // This file is never created: newFile announces a path without asking whether it exists. Entry
    // 0 is the folder, so the path is entry 1.
    sel.newFile(tmp.filePath("y.txt"));
    QCOMPARE(log.at(1), "newFilePath " + tmp.filePath("y.txt"));
}

void TestAFileSelect::singleFileDialogAccept()
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath("x.dat");
    writeFile(path);
    const QString canonical = QFileInfo(tmp.path()).canonicalFilePath();
    const QString canonicalPath = QFileInfo(path).canonicalFilePath();

    AFileSelect sel;
    sel.fileDialog()->setDirectory(tmp.path());
    sel.fileDialog()->show();
    sel.fileDialog()->selectFile(path);
    QStringList log;
    // Recording starts after selectFile, because a highlight in a visible dialog can load a file
    // by itself, and that would add entries in front of the ones expected from the button.
    recordSignals(sel, &log);
    clickAccept(sel.fileDialog());
    // The owner gets both announcements, the single path last.
    QCOMPARE(log, QStringList({"newDir " + canonical, "newFilePaths " + canonicalPath, "selectedFile",
                               "newDir " + canonical, "newFilePath " + canonicalPath, "selectedFile"}));
    QCOMPARE(fileNameField(sel)->text(), canonicalPath);
}

void TestAFileSelect::multiFileDialogAccept()
{
    QTemporaryDir tmp;
    for (const char* name : {"a.dat", "b.dat", "c.dat"})
        writeFile(tmp.filePath(name));

    AFileSelect sel;
    sel.multi = true;
    sel.setMode(0);
    sel.fileDialog()->setDirectory(tmp.path());
    sel.fileDialog()->show();
    // Several names go into the dialog as one string, each in double quotes and parted by blanks,
    // which is how its name field reads a multiple choice.
    sel.fileDialog()->selectFile(QStringLiteral("\"a.dat\" \"b.dat\" \"c.dat\""));
    QSignalSpy many(&sel, &AFileSelect::newFilePaths);
    QSignalSpy one(&sel, &AFileSelect::newFilePath);
    clickAccept(sel.fileDialog());
    QCOMPARE(many.count(), 1);
    QCOMPARE(many.at(0).at(0).toStringList().size(), 3);
    // With several files allowed no single path is announced, unlike in the single-file dialog,
    // where both signals come. An owner of such a selector has to listen to newFilePaths.
    QCOMPARE(one.count(), 0);
    // The field shows bare names with a blank after each, the last one included. It is text to
    // look at, and the paths cannot be recovered from it.
    QCOMPARE(fileNameField(sel)->text(), QStringLiteral("a.dat b.dat c.dat "));
    QCOMPARE(sel.dir, QFileInfo(tmp.path()).canonicalFilePath());
}

void TestAFileSelect::highlightLoadsOnlyWhileShown_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("loads");
    QTest::newRow("shown, readable file") << true << "x.dat" << true;
    // A hidden dialog can still change its current entry, for example while its folder is being
    // set. Such a change is not a choice by the user and must load nothing.
    QTest::newRow("hidden, readable file") << false << "x.dat" << false;
    QTest::newRow("shown, directory") << true << "sub" << false;
    QTest::newRow("shown, missing file") << true << "missing.dat" << false;
}

void TestAFileSelect::highlightLoadsOnlyWhileShown()
{
    QFETCH(bool, shown);
    QFETCH(QString, name);
    QTemporaryDir tmp;
    writeFile(tmp.filePath("x.dat"));
    QVERIFY(QDir(tmp.path()).mkdir("sub"));

    AFileSelect sel;
    if (shown) {
        QTest::mouseClick(sel.findChild<QPushButton*>(QStringLiteral("SelectB")), Qt::LeftButton);
        QVERIFY(sel.fileDialog()->isVisible());
        // Modal to its window, so that no second dialog can be opened meanwhile.
        QCOMPARE(sel.fileDialog()->windowModality(), Qt::WindowModal);
    }
    QSignalSpy paths(&sel, &AFileSelect::newFilePath);
    // The signal is sent by the test itself, so the outcome depends on the selector's own checks
    // and not on what the dialog would let a user highlight.
    emit sel.fileDialog()->currentChanged(tmp.filePath(name));
    QFETCH(bool, loads);
    QCOMPARE(paths.count(), loads ? 1 : 0);
    sel.fileDialog()->hide();
}

void TestAFileSelect::dropUrl_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("path");
    QTest::newRow("local file") << QList<QUrl>{QUrl("file:///home/u/x.dat")} << "/home/u/x.dat";
    // The host of a file URL becomes the start of the path, so server and /share/x.dat give
    // //server/share/x.dat.
    QTest::newRow("network share") << QList<QUrl>{QUrl("file://server/share/x.dat")}
                                   << "//server/share/x.dat";
    QTest::newRow("encoded blank") << QList<QUrl>{QUrl("file:///home/u/my%20run.dat")}
                                   << "/home/u/my run.dat";
    QTest::newRow("first of several")
        << QList<QUrl>{QUrl("file:///a.dat"), QUrl("file:///b.dat")} << "/a.dat";
    QTest::newRow("not a file URL") << QList<QUrl>{QUrl("http://example.org/x.dat")} << QString();
    // Only the first URL is looked at in single-file mode. A usable file behind a web URL does not
    // rescue the drop.
    QTest::newRow("file URL not first")
        << QList<QUrl>{QUrl("http://example.org/x.dat"), QUrl("file:///b.dat")} << QString();
    QTest::newRow("no URL") << QList<QUrl>{} << QString();
}

void TestAFileSelect::dropUrl()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, path);
    AFileSelect sel;
    QMimeData mime;
    mime.setUrls(urls);
    // With no URLs the data carries a path as plain text, which shows that text is not taken for a
    // file.
    if (urls.isEmpty())
        mime.setText(QStringLiteral("/home/u/x.dat"));

    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sel, &enter);
    // The drag is accepted whatever it carries, a web URL included. Whether anything is taken is
    // decided at the drop.
    QVERIFY(enter.isAccepted());

    QSignalSpy paths(&sel, &AFileSelect::newFilePath);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sel, &drop);
    // A null string marks the drops that must be ignored. They send no path and leave the field
    // empty.
    if (path.isNull()) {
        QCOMPARE(paths.count(), 0);
        QVERIFY(fileNameField(sel)->text().isEmpty());
    } else {
        QCOMPARE(paths.count(), 1);
        QCOMPARE(paths.at(0).at(0).toString(), path);
        QCOMPARE(fileNameField(sel)->text(), path);
    }
}

void TestAFileSelect::dropOnSeveralFilesSelector_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QStringList>("paths");  // empty: the drop is ignored
    QTest::newRow("three files") << QList<QUrl>{QUrl("file:///d/a.dat"), QUrl("file:///d/b.dat"),
                                                QUrl("file:///d/c.dat")}
                                 << QStringList{"/d/a.dat", "/d/b.dat", "/d/c.dat"};
    QTest::newRow("one file") << QList<QUrl>{QUrl("file:///d/a.dat")} << QStringList{"/d/a.dat"};
    // A web URL after the first place is skipped and the files around it are kept in their order.
    // At the first place it makes the selector ignore the whole drop, as the next row shows.
    QTest::newRow("a web URL among files")
        << QList<QUrl>{QUrl("file:///d/a.dat"), QUrl("http://example.org/x.dat"), QUrl("file:///d/c.dat")}
        << QStringList{"/d/a.dat", "/d/c.dat"};
    QTest::newRow("file URL not first")
        << QList<QUrl>{QUrl("http://example.org/x.dat"), QUrl("file:///b.dat")} << QStringList();
}

// Files dropped together are one choice, as when picked together in the dialog.
void TestAFileSelect::dropOnSeveralFilesSelector()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QStringList, paths);
    AFileSelect sel;
    sel.multi = true;
    sel.setMode(0);
    QMimeData mime;
    mime.setUrls(urls);
    QSignalSpy several(&sel, &AFileSelect::newFilePaths);
    QSignalSpy one(&sel, &AFileSelect::newFilePath);
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sel, &enter);
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sel, &drop);
    QCOMPARE(one.count(), 0);
    // The paths arrive in one signal however many there are, so a receiver can treat them as a set
    // that belongs together. A single dropped file also comes as a list, of one.
    QCOMPARE(several.count(), paths.isEmpty() ? 0 : 1);
    if (!paths.isEmpty())
        QCOMPARE(several.first().at(0).toStringList(), paths);
}

void TestAFileSelect::clearButton()
{
    AFileSelect sel;
    // Puts a name in the field first, so that clearing has something to remove. The recording
    // starts afterwards and leaves this choice out of the log.
    sel.newFile(QStringLiteral("/tmp/x.dat"));
    QStringList log;
    recordSignals(sel, &log);
    QTest::mouseClick(sel.findChild<QPushButton*>(QStringLiteral("ClearB")), Qt::LeftButton);
    // Clear sends an empty path and no newDir: the choice is gone, but the folder stays where it
    // was. Receivers of newFilePath must take an empty path as "no file".
    QCOMPARE(log, QStringList({"newFilePath ", "selectedFile"}));
    QVERIFY(fileNameField(sel)->text().isEmpty());
}

void TestAFileSelect::setDirMovesDialogOnlyOnChange()
{
    QTemporaryDir a;
    QTemporaryDir b;
    AFileSelect sel;
    QStringList log;
    recordSignals(sel, &log);

    sel.setDir(a.path());
    // setDir stores the folder as given, whereas a chosen file stores the canonical form. The two
    // can therefore differ for the same folder.
    QCOMPARE(sel.dir, a.path());
    // Both sides are resolved before they are compared, since the dialog may spell a folder behind
    // a link differently.
    QCOMPARE(QFileInfo(sel.fileDialog()->directory().path()).canonicalFilePath(),
             QFileInfo(a.path()).canonicalFilePath());

    // The same directory again must not pull the dialog back from where the user went.
    sel.fileDialog()->setDirectory(b.path());
    sel.setDir(a.path());
    QCOMPARE(QFileInfo(sel.fileDialog()->directory().path()).canonicalFilePath(),
             QFileInfo(b.path()).canonicalFilePath());
    // Setting the folder from outside is silent. If it sent newDir, an owner that passes a new
    // folder on to other selectors could set off a chain of signals.
    QVERIFY(log.isEmpty());
}

void TestAFileSelect::dEBoxHiddenUntilShown()
{
    AFileSelect sel;
    auto* base = sel.findChild<QWidget*>(QStringLiteral("dEBase"));
    auto* dE = sel.findChild<QLineEdit*>(QStringLiteral("dE"));
    QVERIFY(base && dE);
    // isVisibleTo answers whether the box would show if the selector did. isVisible would be false
    // both before and after showDE, because the selector is not on the screen yet.
    QVERIFY(!base->isVisibleTo(&sel));
    sel.showDE(true);
    QVERIFY(base->isVisibleTo(&sel));

    sel.show();
    // The keys below need a shown window with the focus in the field, so the test waits until the
    // window is exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&sel));
    QSignalSpy de(&sel, &AFileSelect::newDE);
    dE->setFocus();
    QTest::keyClicks(dE, QStringLiteral("5"));
    QTest::keyClick(dE, Qt::Key_Return);
    QCOMPARE(de.count(), 1);
    sel.hide();
}

// The tests create widgets and send them events, which needs the full QApplication that this macro
// sets up.
QTEST_MAIN(TestAFileSelect)
#include "tst_afileselect.moc"
