/*
 * Drives the main window as a user would and checks its menus, titles, languages, sessions,
 * placement on the screen and undo. Each test builds its own Body, usually finds controls by
 * object name, and triggers actions or types into fields; the panel inside the window is a FourPs,
 * which opening a session replaces by a new one. Pointers into a panel therefore have to be
 * fetched again after openSession. Tests in Japanese install the catalogues before the Body is
 * built and keep them until it is gone. Dialogs and long work are steered through hooks, askToSave
 * and BusyWork::setOnStart, so that no test waits for a person.
 */
#include <QtTest>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QTextBrowser>
#include <QTextEdit>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTranslator>

#include "TypeInto.h"
#include "Body.h"
#include "BusyWork.h"
#include "Progress.h"
#include "Translations.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FourPs.h"
#include "ScreenFit.h"
#include "StackWindow.h"

namespace {

// Replaces the file's content and tells whether every byte was accepted. The file is closed on
// return, so the caller can have it read at once.
bool writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// Searched for on each call instead of being kept, because openSession puts another panel in the
// window and an older pointer would belong to the one replaced.
QLineEdit* edgeField(const Body& body)
{
    return body.panel()->findChild<QLineEdit*>(QStringLiteral("EdgeE"));
}

// The catalogues installed as the program installs them for "-j".
class Japanese
{
public:
    // Has to be declared before the Body it is meant for: the texts are then made with the
    // catalogues in place, and as locals are destroyed in reverse order, the window goes before
    // the catalogues do.
    explicit Japanese(bool on)
        : translations(on)
        , installed(on)
    {
    }
    Translations translations;
    bool installed = false;
};

// A menu text as a title shows it: "Methods" of "&Methods", "解析手法" of "解析手法(&M)".
QString withoutMnemonic(QString text)
{
    // The bracketed form has to go first. With the ampersand removed beforehand, "(&M)" would be
    // "(M)", the pattern would no longer match and the brackets would stay in the title.
    return text.remove(QRegularExpression(QStringLiteral("\\(&\\w\\)"))).remove(QLatin1Char('&'));
}

// The outer rectangle a window manager would give the window.
QRect outer(const QWidget& w)
{
    // For a window, pos() is the corner of the frame while size() leaves the frame out, so only
    // the size needs the allowance added.
    return QRect(w.pos(), w.size() + ScreenFit::frameAllowance());
}

}  // namespace

class TestBody : public QObject
{
    Q_OBJECT
private slots:
    void titleInBothLanguages_data();
    void titleInBothLanguages();
    void panelSitsInBodyLayout();
    void fileMenu_data();
    void fileMenu();
    void helpMenu_data();
    void helpMenu();
    void windowFitsTheScreen_data();
    void windowFitsTheScreen();
    void showButtonsBringTheirWindowBack_data();
    void showButtonsBringTheirWindowBack();
    void graphWindowTitle_data();
    void graphWindowTitle();
    void closingAsksToSaveChangedInputs_data();
    void closingAsksToSaveChangedInputs();
    void exportMenuNamesEveryGraph();
    void openedSessionReplacesThePanel();
    void wholeStackActionOpensTheRowsStack();
    void sessionSavedAndReopened();
    void cancelledOpeningKeepsThePanel();
    void shortcutsPressThePanelsButtons_data();
    void shortcutsPressThePanelsButtons();
    void standardButtonsInTheWindowsLanguage_data();
    void standardButtonsInTheWindowsLanguage();
    void everyMenuCommandHasAMnemonic_data();
    void everyMenuCommandHasAMnemonic();
    void undoAndRedoFromTheKeyboard();
};

// The title is the program's name and is expected to be the same with and without the translation.
void TestBody::titleInBothLanguages_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

void TestBody::titleInBothLanguages()
{
    QFETCH(bool, japanese);
    QTranslator translator;
    if (japanese) {
        // QTranslator tries the name with .qm added when the plain name is not found, so the
        // suffix can be left out.
        QVERIFY(translator.load(QStringLiteral(":ostrel_ja_JP")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    {
        // The inner block destroys the window before the translator is removed, so no live window
        // has to deal with the language changing under it.
        Body body;
        QCOMPARE(body.windowTitle(), QStringLiteral("ostra"));
    }
    if (japanese)
        QCoreApplication::removeTranslator(&translator);
}

void TestBody::panelSitsInBodyLayout()
{
    Body body;
    auto* layout = body.findChild<QGridLayout*>(QStringLiteral("bodyLayout"));
    QVERIFY(layout);
    // A single item means the panel alone fills the central widget; a leftover from an earlier
    // panel would be counted too.
    QCOMPARE(layout->count(), 1);
    // QCOMPARE wants both sides to have the same type, hence the cast to QWidget.
    QCOMPARE(layout->itemAt(0)->widget(), static_cast<QWidget*>(body.panel()));
    QCOMPARE(body.panel()->parentWidget(), body.centralWidget());
    QVERIFY(body.findChild<QStatusBar*>(QStringLiteral("statusbar")));
}

void TestBody::fileMenu_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QStringList>("texts");  // menu title, then its items
    QTest::newRow("English") << false
                             << QStringList{"&File",          "&Open Session...",         "&Save Session...",
                                            "Open Stac&k...", "&Analyse the Whole Stack", "&Write Result",
                                            "&Export",        "&Follow Acquisition...",   "S&top Following",
                                            "&Quit"};
    QTest::newRow("Japanese") << true
                              << QStringList{"ファイル(&F)",
                                             "セッションを開く(&O)...",
                                             "セッションを保存(&S)...",
                                             "スタックを開く(&K)...",
                                             "スタック全体を解析(&A)",
                                             "結果を書き出す(&W)",
                                             "エクスポート(&E)",
                                             "測定の追跡(&F)...",
                                             "追跡の停止(&T)",
                                             "終了(&Q)"};
}

void TestBody::fileMenu()
{
    QFETCH(bool, japanese);
    QFETCH(QStringList, texts);
    QTranslator translator;
    if (japanese) {
        QVERIFY(translator.load(QStringLiteral(":/ostra_session_ja_JP.qm")));
        QVERIFY(QCoreApplication::installTranslator(&translator));
    }
    {
        // The block ends the window's life before the translator is taken out again.
        Body body;
        const QList<QAction*> menus = body.menuBar()->actions();
        QCOMPARE(menus.size(), 5);  // File, Edit, View, Tools, Help
        QCOMPARE(menus[0]->text(), texts[0]);
        QList<QAction*> items;
        // Separators are left out so that items[k] lines up with texts[k + 1], the menu's own
        // title being texts[0]. The Export submenu is an action as well and counts as an item.
        for (QAction* a : menus[0]->menu()->actions()) {
            if (!a->isSeparator())
                items << a;
        }
        QCOMPARE(items.size(), texts.size() - 1);
        // One entry per item, in menu order and the same in both languages; an empty string means
        // that the command has no shortcut. Nine keys go with the ten texts of a row, the first of
        // which is the menu's title.
        const QStringList keys{"Ctrl+O", "Ctrl+S", "", "", "Ctrl+W", "", "", "", "Ctrl+Q"};
        for (int k = 0; k < items.size(); ++k) {
            QCOMPARE(items[k]->text(), texts[k + 1]);
            QCOMPARE(items[k]->shortcut().toString(QKeySequence::PortableText), keys[k]);
        }
    }
    if (japanese)
        QCoreApplication::removeTranslator(&translator);
}

void TestBody::helpMenu_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QStringList>("texts");      // menu, its two items
    // Phrases searched for in the page's plain text, in the words the interface itself uses in
    // that language.
    QTest::addColumn<QStringList>("onThePage");  // what the methods page must explain
    QTest::newRow("English") << false << QStringList{"&Help", "&Methods", "&About"}
                             << QStringList{"Non-isosbestic-point method",
                                            "Four-points method",
                                            "4ps2: a = ",
                                            "Result of LCF :: ",
                                            "Result of NEQ :: ",
                                            "V point",
                                            "LCF F.P."};
    QTest::newRow("Japanese") << true << QStringList{"ヘルプ(&H)", "解析手法(&M)", "ostraについて(&A)"}
                              << QStringList{"非等吸収点法",         "4点法", "4点法2: a = ", "LCF結果 :: ",
                                             "非等吸収点法結果 :: ", "V点",   "LCF範囲"};
}

// The methods page and the About box open beside the panel, which stays
// usable; both speak the interface's language.
void TestBody::helpMenu()
{
    QFETCH(bool, japanese);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, onThePage);
    Japanese language(japanese);
    Body body;
    body.show();
    auto* help = body.findChild<QMenu*>(QStringLiteral("helpMenu"));
    QVERIFY(help);
    QCOMPARE(help->title(), texts[0]);
    auto* methods = body.findChild<QAction*>(QStringLiteral("methodsAction"));
    auto* about = body.findChild<QAction*>(QStringLiteral("aboutAction"));
    QVERIFY(methods && about);
    QCOMPARE(methods->text(), texts[1]);
    QCOMPARE(about->text(), texts[2]);

    methods->trigger();
    auto* page = body.findChild<QTextBrowser*>(QStringLiteral("methodsWindow"));
    // The page is a child of the main window, which is how findChild gets it, yet it has to be a
    // window of its own.
    QVERIFY(page && page->isWindow() && page->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(page));
    QVERIFY(page->screen()->availableGeometry().contains(outer(*page)));
    QCOMPARE(page->windowTitle(), withoutMnemonic(texts[1]));
    const QString text = page->toPlainText();
    for (const QString& s : qAsConst(onThePage))
        QVERIFY2(text.contains(s), qPrintable(s));
    // Asking for the page again has to bring back the minimised one. The count afterwards shows
    // that no second page was made.
    page->showMinimized();
    methods->trigger();
    QVERIFY(!(page->windowState() & Qt::WindowMinimized));
    QCOMPARE(body.findChildren<QTextBrowser*>(QStringLiteral("methodsWindow")).size(), 1);

    about->trigger();
    auto* box = body.findChild<QMessageBox*>(QStringLiteral("aboutBox"));
    QVERIFY(box && box->isVisible());
    // A modal box would block the panel; the box may be open, but nothing modal may be active.
    QVERIFY(!QApplication::activeModalWidget());
    // OSTRA_VERSION is a string literal the preprocessor supplies, and the compiler joins it to
    // the text before it.
    QVERIFY(box->text().contains(QStringLiteral("ostra " OSTRA_VERSION)));
    QVERIFY(box->text().contains(QString::fromLatin1(qVersion())));
    QVERIFY(box->text().contains(QStringLiteral("MIT")));
    box->close();
    page->close();
}

void TestBody::windowFitsTheScreen_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<bool>("moreConds");
    QTest::newRow("English") << false << false;
    QTest::newRow("Japanese") << true << false;
    // More Conds shows additional controls, which makes the panel larger and is the harder case
    // for fitting.
    QTest::newRow("English, More Conds") << false << true;
    QTest::newRow("Japanese, More Conds") << true << true;
}

// The panel is taller than a laptop screen (the offscreen screen is smaller
// still): the window opens within the screen, the log stays in sight with a
// few lines, and every control can be scrolled to.
void TestBody::windowFitsTheScreen()
{
    QFETCH(bool, japanese);
    QFETCH(bool, moreConds);
    Japanese language(japanese);
    QCOMPARE(language.installed, japanese);

    Body body;
    FourPs* panel = body.panel();
    // Clicked before the window is shown, so that the opening size already has to cope with the
    // additional controls.
    if (moreConds)
        panel->findChild<QCheckBox*>(QStringLiteral("DispCondsB"))->click();
    body.show();
    // Geometry is settled only once the window is on the screen; measuring earlier could read
    // sizes that the layout still changes.
    QVERIFY(QTest::qWaitForWindowExposed(&body));
    const QRect available = body.screen()->availableGeometry();
    QVERIFY2(available.contains(outer(body)), qPrintable(QStringLiteral("%1 x %2 on %3 x %4")
                                                             .arg(body.width())
                                                             .arg(body.height())
                                                             .arg(available.width())
                                                             .arg(available.height())));

    auto* log = panel->findChild<QTextEdit*>(QStringLiteral("Message"));
    QVERIFY(log->isVisible());
    // Three text lines is the least height at which the log is still of use.
    QVERIFY(log->height() >= 3 * log->fontMetrics().lineSpacing());
    // The log's corner is mapped into the window's coordinates, so that a log which is visible to
    // Qt but pushed beyond the window's edge fails here.
    QVERIFY(body.rect().contains(QRect(log->mapTo(&body, QPoint(0, 0)), log->size())));

    // The settings and the table with what follows it scroll each in an
    // area of its own.
    QList<QPair<QScrollArea*, QWidget*>> controls;
    for (const char* name : {"panelScroll", "tableScroll"}) {
        auto* scroll = panel->findChild<QScrollArea*>(QLatin1String(name));
        QVERIFY2(scroll, name);
        QVERIFY(body.rect().contains(QRect(scroll->mapTo(&body, QPoint(0, 0)), scroll->size())));
        for (QWidget* w : scroll->widget()->findChildren<QWidget*>()) {
            // isVisibleTo(panel) leaves out controls that are hidden in the current setting, such
            // as those that More Conds would bring; these cannot be scrolled to.
            if (w->isVisibleTo(panel)
                && (qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w)
                    || qobject_cast<QComboBox*>(w)))
                controls.append({scroll, w});
        }
    }
    // Guards the loop below against passing with nothing to check, for instance after the areas'
    // contents were moved elsewhere.
    QVERIFY(controls.size() > 100);
    for (const auto& [scroll, w] : qAsConst(controls)) {
        scroll->ensureWidgetVisible(w, 0, 0);
        // A line edit is scrolled to its cursor, not to its corner.
        const QRect shown(w->mapTo(scroll->viewport(), QPoint(0, 0)), w->size());
        QVERIFY2(scroll->viewport()->rect().intersects(shown), qPrintable(w->objectName()));
    }
}

void TestBody::showButtonsBringTheirWindowBack_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Show Graphs") << "ShowDAB";
    QTest::newRow("Show Res. Map") << "ShowMap";
    QTest::newRow("Show Data Map") << "ShowDMap";
}

// Takes one window through the three states a button has to bring it back from: not yet shown,
// minimised and hidden.
void TestBody::showButtonsBringTheirWindowBack()
{
    QFETCH(QString, button);
    Body body;
    body.show();
    FourPs* panel = body.panel();
    // The three windows have different classes; casting each to QWidget gives the conditional
    // expression one common type.
    QWidget* window = button == QLatin1String("ShowDAB")   ? static_cast<QWidget*>(panel->displayWindow())
                      : button == QLatin1String("ShowMap") ? static_cast<QWidget*>(panel->resultMapWindow())
                                                           : static_cast<QWidget*>(panel->dataMapWindow());
    auto* show = panel->findChild<QPushButton*>(button);
    QVERIFY(show && window);

    show->click();
    QVERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(window->screen()->availableGeometry().contains(outer(*window)));

    window->showMinimized();
    // The window system may report the new state late, so the test keeps looking for a while
    // instead of checking once.
    QTRY_VERIFY(window->windowState() & Qt::WindowMinimized);
    show->click();
    // Being visible is not enough: a minimised window counts as visible in Qt, so the state itself
    // is checked.
    QVERIFY(!(window->windowState() & Qt::WindowMinimized));
    QVERIFY(window->isVisible());

    window->hide();
    show->click();
    QVERIFY(window->isVisible());
    window->close();
}

void TestBody::graphWindowTitle_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("title");
    QTest::newRow("English") << false << "Graphs";
    QTest::newRow("Japanese") << true << QString::fromUtf8("グラフ");
}

// The window exists as soon as the panel does, so its title can be read without showing it.
void TestBody::graphWindowTitle()
{
    QFETCH(bool, japanese);
    QFETCH(QString, title);
    Japanese language(japanese);
    Body body;
    QCOMPARE(body.panel()->displayWindow()->windowTitle(), title);
}

// Where no question is expected the answer is Cancel. Should the window ask after all, it would
// stay open, and the test would fail on that as well as on the number of questions.
void TestBody::closingAsksToSaveChangedInputs_data()
{
    QTest::addColumn<QString>("edge");      // typed into EdgeE before closing; empty: nothing
    QTest::addColumn<bool>("fromSession");  // a saved session is the starting point
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("closes");

    const int save = QMessageBox::Save, discard = QMessageBox::Discard, cancel = QMessageBox::Cancel;
    QTest::newRow("new panel untouched") << "" << false << cancel << false << true;
    // 8350 is the field's value in a new panel. Typing it again is an edit without a change, and
    // the window must not ask because of it.
    QTest::newRow("typed back to what it was") << "8350" << false << cancel << false << true;
    QTest::newRow("changed, Cancel") << "8333" << false << cancel << true << false;
    QTest::newRow("changed, Discard") << "8333" << false << discard << true << true;
    QTest::newRow("session untouched") << "" << true << cancel << false << true;
    QTest::newRow("session changed, Save") << "8333" << true << save << true << true;
}

void TestBody::closingAsksToSaveChangedInputs()
{
    QFETCH(QString, edge);
    QFETCH(bool, fromSession);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, closes);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ostra"));
    Body body;
    // Counted so that a second question for one closing is noticed too. The hook takes the place
    // of the message box, which would otherwise wait for a click.
    int questions = 0;
    body.askToSave = [&questions, answer] {
        ++questions;
        return QMessageBox::StandardButton(answer);
    };
    // Saving makes the file the state later changes are measured against, so a panel saved with
    // 8111 counts as unchanged until another value is typed.
    if (fromSession) {
        edgeField(body)->setText(QStringLiteral("8111"));
        QVERIFY(body.saveSession(path));
    }
    body.show();
    if (!edge.isEmpty()) {
        // setText alone does not send editingFinished, which a person leaving the field would
        // cause, so it is sent by hand.
        edgeField(body)->setText(edge);
        emit edgeField(body)->editingFinished();
    }
    QCOMPARE(body.inputsChanged(), asked);
    // close() returns false when the window refuses to close, which is what Cancel has to bring
    // about.
    QCOMPARE(body.close(), closes);
    QCOMPARE(questions, asked ? 1 : 0);
    QCOMPARE(body.isVisible(), !closes);
    // A second window reads the file back. After Save it has to hold the typed 8333; in the
    // untouched row it still has 8111 from the first saving.
    if (fromSession) {
        Body reopened;
        QVERIFY(reopened.openSession(path));
        QCOMPARE(edgeField(reopened)->text(),
                 answer == QMessageBox::Save && asked ? edge : QStringLiteral("8111"));
        reopened.panel()->displayWindow()->close();
        reopened.panel()->resultMapWindow()->close();
    }
}

void TestBody::exportMenuNamesEveryGraph()
{
    Body body;
    QMenu* exports = body.findChild<QMenu*>(QStringLiteral("exportMenu"));
    QVERIFY(exports);
    // Filled each time it opens, so twice gives the entries once.
    for (int k = 0; k < 2; ++k)
        emit exports->aboutToShow();
    QStringList texts;
    for (const QAction* a : exports->actions())
        if (!a->isSeparator())
            texts << a->text();
    // "Graph" has no dots because it is the title of the submenu looked at below; the others are
    // commands.
    QCOMPARE(texts, (QStringList{"Graph Window...", "Graph", "Result Map Window...", "Data Map Window...",
                                 "Result Map (PNG, TIFF, CSV)...", "Data Map (PNG, TIFF, CSV)..."}));
    const QMenu* graphs = exports->findChild<QMenu*>(QStringLiteral("exportGraphMenu"));
    QVERIFY(graphs);
    QStringList graphTexts;
    for (const QAction* a : graphs->actions())
        graphTexts << a->text();
    // The graphs the window shows, by their titles; the hidden M2/M3 frame is not one.
    QCOMPARE(graphTexts.size(), 10);
    QVERIFY(graphTexts.contains("Muts..."));
    QVERIFY(!graphTexts.contains("M2/M3..."));
    // Nothing calculated, nothing loaded: the maps have no values to export.
    QVERIFY(!exports->findChild<QAction*>(QStringLiteral("exportResultMapAction"))->isEnabled());
    QVERIFY(!exports->findChild<QAction*>(QStringLiteral("exportDataMapAction"))->isEnabled());
}

void TestBody::openedSessionReplacesThePanel()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("edge.ostra"));
    // The session says nothing about windows, which is the case checked at the end, and sets only
    // one field and one check box.
    QVERIFY(writeBytes(path, R"({"ostraSession": 1, "fields": {"EdgeE": "8333"},
                                "checks": {"MapWGrid": true}})"));
    Body body;
    FourPs* old = body.panel();
    // A value that neither a new panel nor the session has, so finding 8333 later can only come
    // from the file.
    edgeField(body)->setText(QStringLiteral("8000"));

    QVERIFY(body.openSession(path));
    // old is only compared from here on, not used: the panel it pointed to has been replaced.
    QVERIFY(body.panel() != old);
    QCOMPARE(body.panel()->parentWidget(), body.centralWidget());
    // The layout still has one item, so the former panel was taken out and not merely covered.
    QCOMPARE(body.findChild<QGridLayout*>(QStringLiteral("bodyLayout"))->count(), 1);
    QCOMPARE(edgeField(body)->text(), QStringLiteral("8333"));
    // A session that does not say which windows were open shows the results.
    QVERIFY(body.panel()->displayWindow()->isVisible());
    QVERIFY(body.panel()->resultMapWindow()->isVisible());
    QVERIFY(!body.panel()->dataMapWindow()->isVisible());
}

// The rows take a few frames of a stack; the menu opens the whole of it.
void TestBody::wholeStackActionOpensTheRowsStack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The demo program writes a session and a stack of 20 frames into the folder; the count comes
    // back in the log's message and in the stack window.
    QProcess demo;
    demo.start(QStringLiteral(OSTRA_DEMO_EXE),
               {QStringLiteral("--layout"), QStringLiteral("hdf5"), QStringLiteral("--frames"),
                QStringLiteral("20"), QStringLiteral("--size"), QStringLiteral("32"), dir.path()});
    QVERIFY(demo.waitForFinished(60000));
    QCOMPARE(demo.exitCode(), 0);
    Body body;
    QVERIFY(body.openSession(dir.filePath(QStringLiteral("demo.ostra"))));
    auto* action = body.findChild<QAction*>(QStringLiteral("analyseWholeStackAction"));
    QVERIFY(action);
    // Reads the log anew on each call, as messages are added between the checks.
    const auto log = [&] {
        return body.panel()->findChild<QTextEdit*>(QStringLiteral("Message"))->toPlainText();
    };
    // The rows hold no stack frames yet. The command then has nothing to open, says so in the log
    // and must not make a window.
    action->trigger();
    QVERIFY(!StackWindow::existing(*body.panel()));
    QVERIFY(log().contains(QStringLiteral("No energy row holds a frame of a stack")));

    FrameSource stack;
    stack.file = dir.filePath(QStringLiteral("stack.h5"));
    stack.hdf5 = true;
    // The rows now take some frames of the stack, and through them the command finds the file it
    // has to open as a whole.
    QVERIFY(body.panel()->takeStackFrames(stack));
    QVERIFY(log().contains(QStringLiteral("holds 20 frames, of which the rows take")));
    action->trigger();
    StackWindow* window = StackWindow::existing(*body.panel());
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // The window was given the whole file the rows' frames came from, not just the frames they
    // took.
    QCOMPARE(window->stackInput().file, stack.file);
    QCOMPARE(window->frameCount(), 20);
}

void TestBody::sessionSavedAndReopened()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ostra"));
    Body body;
    edgeField(body)->setText(QStringLiteral("8111"));
    // Unlike the graphs and the result map, the data map is not shown for a session without window
    // details, so seeing it alone after reopening proves that the saved state was used.
    body.panel()->dataMapWindow()->show();
    QVERIFY(body.saveSession(path));

    QVERIFY(body.openSession(path));
    QCOMPARE(edgeField(body)->text(), QStringLiteral("8111"));
    // Saved with its windows: only the data map was open.
    QVERIFY(body.panel()->dataMapWindow()->isVisible());
    QVERIFY(!body.panel()->displayWindow()->isVisible());
}

// A cancel while a session's images are read would leave a panel with the
// session's fields and only some of its images: the panel open so far stays.
void TestBody::cancelledOpeningKeepsThePanel()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString image = dir.filePath(QStringLiteral("row1.txt"));
    QVERIFY(writeBytes(image, "0 0 1.5\n1 0 1.5\n0 1 1.5\n1 1 1.5\n"));
    const QString path = dir.filePath(QStringLiteral("rows.ostra"));
    // The session names an image, so that opening it has reading to do, and with it a point at
    // which it can be cancelled.
    QVERIFY(writeBytes(path, QStringLiteral(R"({"ostraSession": 1, "fields": {"EdgeE": "8333"},
                                "energyPoints": [{"image": "%1", "energy": "8300"}]})")
                                 .arg(image)
                                 .toUtf8()));
    Body body;
    FourPs* old = body.panel();
    edgeField(body)->setText(QStringLiteral("8000"));
    // Called when the long work starts, so the cancel comes at a fixed point and does not depend
    // on how fast the image is read.
    BusyWork::setOnStart([](Progress& p) { p.cancel(); });
    QString message;
    const bool opened = body.openSession(path, &message);
    // Taken away before the checks: one that fails would leave the test, and the hook would cancel
    // the work of the tests after it.
    BusyWork::setOnStart(nullptr);
    QVERIFY(!opened);
    QVERIFY2(message.contains(QStringLiteral("is not opened")), qPrintable(message));
    // The very same panel, with the 8000 typed before, shows that the opening was dropped as a
    // whole and not put back together.
    QCOMPARE(body.panel(), old);
    QCOMPARE(edgeField(body)->text(), QStringLiteral("8000"));
    // Nothing stopped: the same session opens.
    QVERIFY(body.openSession(path));
    QVERIFY(body.panel() != old);
    QCOMPARE(edgeField(body)->text(), QStringLiteral("8333"));
}

void TestBody::shortcutsPressThePanelsButtons_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("button");
    QTest::newRow("Write") << "writeAction"
                           << "Ctrl+W"
                           << "WriteB";
    QTest::newRow("Show Graphs") << "showGraphsAction"
                                 << "Ctrl+G"
                                 << "ShowDAB";
    QTest::newRow("Show Result Map") << "showResultMapAction"
                                     << "Ctrl+M"
                                     << "ShowMap";
    QTest::newRow("Show Data Map") << "showDataMapAction"
                                   << "Ctrl+D"
                                   << "ShowDMap";
}

// What the panel's buttons do, from the keyboard: the action presses the
// very button, so the two never do different things.
void TestBody::shortcutsPressThePanelsButtons()
{
    QFETCH(QString, action);
    QFETCH(QString, keys);
    QFETCH(QString, button);
    Body body;
    auto* a = body.findChild<QAction*>(action);
    QVERIFY(a);
    QCOMPARE(a->shortcut().toString(QKeySequence::PortableText), keys);
    auto* b = body.panel()->findChild<QPushButton*>(button);
    QVERIFY(b);
    // Counts the button's own signal. An action that called the panel's function directly would do
    // the same work but leave the count at 0.
    QSignalSpy clicked(b, &QAbstractButton::clicked);
    a->trigger();
    QCOMPARE(clicked.count(), 1);
    // The commands may have opened any of these windows; hiding them keeps them out of the rows
    // that follow.
    for (QWidget* w : {static_cast<QWidget*>(body.panel()->displayWindow()),
                       static_cast<QWidget*>(body.panel()->resultMapWindow()),
                       static_cast<QWidget*>(body.panel()->dataMapWindow())})
        w->hide();
}

void TestBody::standardButtonsInTheWindowsLanguage_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QStringList>("texts");  // Save, Discard, Cancel, Close
    QTest::newRow("English") << false << QStringList{"Save", "Discard", "Cancel", "Close"};
    QTest::newRow("Japanese") << true << QStringList{"保存", "変更を破棄", "キャンセル", "閉じる"};
}

// The question on closing and every other box with standard buttons: in the
// Japanese window they were English, Qt's own catalogue not being loaded.
void TestBody::standardButtonsInTheWindowsLanguage()
{
    QFETCH(bool, japanese);
    QFETCH(QStringList, texts);
    // Installed before the box is made, because a button box asks for its standard texts when its
    // buttons are created.
    const Translations translations(japanese);
    // Stops with the name of what has to be installed, as the comparison of texts would otherwise
    // fail without showing the cause.
    if (japanese && !translations.hasQtCatalogue())
        QFAIL("Qt's Japanese catalogue is not installed (qttranslations5-l10n / qt6-translations-l10n)");
    QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Discard | QDialogButtonBox::Cancel
                         | QDialogButtonBox::Close);
    QStringList shown;
    // Asked for in the order of texts, since the box itself arranges its buttons as the platform's
    // style wants them.
    for (QDialogButtonBox::StandardButton b : {QDialogButtonBox::Save, QDialogButtonBox::Discard,
                                               QDialogButtonBox::Cancel, QDialogButtonBox::Close})
        shown << box.button(b)->text().remove(QLatin1Char('&'));
    QCOMPARE(shown, texts);
}

void TestBody::everyMenuCommandHasAMnemonic_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::newRow("English") << false;
    QTest::newRow("Japanese") << true;
}

// Alt and a letter reach every menu and command; letters repeated in one
// menu would make the second unreachable. Japanese texts put the letter in
// brackets at the end, as Japanese programs do.
void TestBody::everyMenuCommandHasAMnemonic()
{
    QFETCH(bool, japanese);
    const Japanese language(japanese);
    Body body;
    // Matches a capital in brackets at the end, with or without dots after it: both "終了(&Q)" and
    // "測定の追跡(&F)..." fit.
    const QRegularExpression bracketed(QStringLiteral("\\(&[A-Z]\\)(\\.\\.\\.)?$"));
    QVector<QMenu*> menus;
    QStringList letters;
    for (QAction* top : body.menuBar()->actions()) {
        QVERIFY(top->menu());
        menus << top->menu();
        // The mnemonic of "&File" is Alt+F; a text without an ampersand gives an empty sequence,
        // and so an empty string.
        letters << QKeySequence::mnemonic(top->text()).toString();
    }
    for (int k = 0; k < menus.size(); ++k) {
        QMenu* menu = menus[k];
        QStringList inMenu;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            inMenu << QKeySequence::mnemonic(a->text()).toString();
            QVERIFY2(!inMenu.last().isEmpty(), qPrintable(a->text()));
            if (japanese)
                QVERIFY2(bracketed.match(a->text()).hasMatch(), qPrintable(a->text()));
        }
        // A set keeps each letter once, so it is smaller than the list as soon as two commands
        // share one. Letters may repeat between menus, since only the open menu listens.
        QCOMPARE(QSet<QString>(inMenu.begin(), inMenu.end()).size(), inMenu.size());
        if (japanese)
            QVERIFY2(bracketed.match(menu->title()).hasMatch(), qPrintable(menu->title()));
    }
    // Checked before the sizes are compared, as a single menu without a letter would otherwise
    // count as one more distinct entry.
    QVERIFY(!letters.contains(QString()));
    QCOMPARE(QSet<QString>(letters.begin(), letters.end()).size(), letters.size());

    auto* undo = body.findChild<QAction*>(QStringLiteral("undoAction"));
    auto* redo = body.findChild<QAction*>(QStringLiteral("redoAction"));
    QVERIFY(undo && redo);
    QCOMPARE(undo->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Z"));
    QCOMPARE(redo->shortcut().toString(QKeySequence::PortableText), QStringLiteral("Ctrl+Shift+Z"));
}

// Ctrl+Z and Ctrl+Shift+Z in the window take a change back and make it
// again; a session opened is a new start with nothing to take back.
void TestBody::undoAndRedoFromTheKeyboard()
{
    Body body;
    body.show();
    // Keyboard shortcuts are handled only in the active window, so being visible would not be
    // enough here.
    QVERIFY(QTest::qWaitForWindowActive(&body));
    auto* undo = body.findChild<QAction*>(QStringLiteral("undoAction"));
    auto* redo = body.findChild<QAction*>(QStringLiteral("redoAction"));
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    auto* multiPoints = body.panel()->findChild<QRadioButton*>(QStringLiteral("radioButton"));
    QVERIFY(multiPoints);
    multiPoints->setFocus();
    // Space on the focused button is a real user's change; the undo history has to notice it by
    // itself.
    QTest::keyClick(multiPoints, Qt::Key_Space);
    QVERIFY(multiPoints->isChecked());
    // The change may be recorded only after control is back in the event loop, hence the repeated
    // look.
    QTRY_VERIFY(undo->isEnabled());

    // The keys are sent to the radio button, not to the window, so the shortcut has to work while
    // a control of the panel has the focus.
    QTest::keyClick(multiPoints, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(!multiPoints->isChecked());
    QVERIFY(redo->isEnabled());
    QTest::keyClick(multiPoints, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(multiPoints->isChecked());

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.ostra"));
    QVERIFY(body.saveSession(path));
    QVERIFY(body.openSession(path));
    // Lets whatever the new panel left pending run first, so that a change recorded late by the
    // opening itself would be seen by the check below.
    QCoreApplication::processEvents();
    QVERIFY(!undo->isEnabled() && !redo->isEnabled());
    // The actions work on the panel that replaced the old one.
    typeInto(edgeField(body), QStringLiteral("8344"));
    QTRY_VERIFY(undo->isEnabled());
    undo->trigger();
    // 8350 is what the field held when the session was saved, so one undo takes back the whole
    // typed number and not just its last digit.
    QCOMPARE(edgeField(body)->text(), QStringLiteral("8350"));
    for (QWidget* w : {static_cast<QWidget*>(body.panel()->displayWindow()),
                       static_cast<QWidget*>(body.panel()->resultMapWindow())})
        w->hide();
}

// The test class is declared in this source file, so the code moc generates for its Q_OBJECT is
// included below; without it the program would not link.
QTEST_MAIN(TestBody)
#include "tst_body.moc"
