/*
 * Builds the main window around one panel, fourPs, and carries out its menu commands. Opening a
 * session fills a second panel and swaps it in for the current one, so code here reaches the panel
 * through fourPs at the moment of use and ties the undo actions to it again after a swap.
 * savedInputs holds the serialized inputs as of the last open or save, and closing compares the
 * present inputs with it to decide whether to ask. A scan is followed by a PanelFollow working on
 * the current panel, while a one-second timer refreshes its text in the status bar.
 */
#include "Body.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTextBrowser>
#include <QTimer>
#include <QUndoStack>

#include "BusyWork.h"
#include "DispMBase.h"
#include "Displays.h"
#include "FollowDialog.h"
#include "FourPs.h"
#include "FrameSource.h"
#include "HelpPages.h"
#include "PanelSession.h"
#include "PanelUndo.h"
#include "PlanDialog.h"
#include "ScreenFit.h"
#include "StackWindow.h"

Body::Body(QWidget* parent)
    : QMainWindow(parent)
{
    // Makes menubar, statusbar and bodyLayout, which the rest of the constructor uses, so it has
    // to come first.
    setupUi(this);
    // The form's title is only a placeholder; the program's name is not translated.
    setWindowTitle(QStringLiteral("ostra"));
    // Long reads and writes show their progress here and keep the windows painted.
    BusyWork::setStatusBar(statusbar);
    fourPs = new FourPs;
    // Adding the panel to the layout also gives it a parent, so it is freed with the window.
    bodyLayout->addWidget(fourPs);

    // Every menu and command carries a mnemonic, so that all of them are
    // reachable from the keyboard (Alt and the letter).
    QMenu* file = menubar->addMenu(QCoreApplication::translate("SessionMenu", "&File"));
    file->setObjectName(QStringLiteral("fileMenu"));
    QAction* open = file->addAction(QCoreApplication::translate("SessionMenu", "&Open Session..."), this,
                                    &Body::chooseSessionToOpen);
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open->setObjectName(QStringLiteral("openSessionAction"));
    QAction* save = file->addAction(QCoreApplication::translate("SessionMenu", "&Save Session..."), this,
                                    &Body::chooseSessionToSave);
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    save->setObjectName(QStringLiteral("saveSessionAction"));
    file->addAction(QCoreApplication::translate("SessionMenu", "Open Stac&k..."), this,
                    &Body::chooseStackToOpen)
        ->setObjectName(QStringLiteral("openStackAction"));
    file->addAction(QCoreApplication::translate("SessionMenu", "&Analyse the Whole Stack"), this,
                    &Body::analyseRowsStack)
        ->setObjectName(QStringLiteral("analyseWholeStackAction"));
    // The panel's own buttons, from the keyboard too.
    const auto clicks = [this](const char* button) {
        // The button is looked up by its object name at each trigger, not when the menu is built,
        // because openSession may have put another panel in place since. Only the pointer to the
        // name is captured, so the name must outlive the action, as a string literal does. A name
        // that is not found does nothing, and click() has no effect on a disabled button.
        return [this, button] {
            if (auto* b = fourPs->findChild<QAbstractButton*>(QLatin1String(button)))
                b->click();
        };
    };
    QAction* write =
        file->addAction(QCoreApplication::translate("SessionMenu", "&Write Result"), this, clicks("WriteB"));
    write->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_W));
    write->setObjectName(QStringLiteral("writeAction"));
    // Filled when opened: the panel, and what it has to export, change.
    QMenu* exports = file->addMenu(QCoreApplication::translate("SessionMenu", "&Export"));
    exports->setObjectName(QStringLiteral("exportMenu"));
    connect(exports, &QMenu::aboutToShow, this, [this, exports] {
        // Without this the entries of the previous opening would stay and the new ones pile up
        // below them.
        exports->clear();
        fourPs->fillExportMenu(exports);
    });
    file->addSeparator();
    file->addAction(QCoreApplication::translate("SessionMenu", "&Follow Acquisition..."), this,
                    &Body::followAcquisition)
        ->setObjectName(QStringLiteral("followAction"));
    stopFollowAction = file->addAction(QCoreApplication::translate("SessionMenu", "S&top Following"), this,
                                       &Body::stopFollowing);
    stopFollowAction->setObjectName(QStringLiteral("stopFollowingAction"));
    stopFollowAction->setEnabled(false);
    // Not started here: startFollowing starts the clock and showFollowStatus stops it once nothing
    // is followed.
    followClock = new QTimer(this);
    followClock->setInterval(1000);
    connect(followClock, &QTimer::timeout, this, &Body::showFollowStatus);
    file->addSeparator();
    // The graph and map windows are windows of their own, so closing this one
    // alone would leave them open.
    QAction* quit = file->addAction(QCoreApplication::translate("SessionMenu", "&Quit"), this, &Body::quit);
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setObjectName(QStringLiteral("quitAction"));

    QMenu* edit = menubar->addMenu(QCoreApplication::translate("EditMenu", "&Edit"));
    edit->setObjectName(QStringLiteral("editMenu"));
    // The panel is replaced when a session is opened: the actions go to
    // whichever panel is there.
    undoAction = edit->addAction(QCoreApplication::translate("EditMenu", "&Undo"), this, [this] {
        if (PanelUndo* undo = fourPs->undoHistory())
            undo->undo();
    });
    undoAction->setObjectName(QStringLiteral("undoAction"));
    undoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    redoAction = edit->addAction(QCoreApplication::translate("EditMenu", "&Redo"), this, [this] {
        if (PanelUndo* undo = fourPs->undoHistory())
            undo->redo();
    });
    redoAction->setObjectName(QStringLiteral("redoAction"));
    redoAction->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    // A region is drawn in the map window: taking it back there works too.
    // A text field with the focus still takes back its own typing first.
    for (QAction* a : {undoAction, redoAction})
        a->setShortcutContext(Qt::ApplicationShortcut);
    bindUndo();

    QMenu* view = menubar->addMenu(QCoreApplication::translate("ViewMenu", "&View"));
    view->setObjectName(QStringLiteral("viewMenu"));
    // One row for each entry: the menu text, the object name of the panel's button it clicks, the
    // action's own object name and its shortcut. QT_TRANSLATE_NOOP only marks the text for
    // extraction; the translation happens in the loop below.
    const struct
    {
        const char* text;
        const char* button;
        const char* name;
        QKeySequence keys;
    } shown[] = {
        {QT_TRANSLATE_NOOP("ViewMenu", "Show &Graphs"), "ShowDAB", "showGraphsAction",
         QKeySequence(Qt::CTRL | Qt::Key_G)},
        {QT_TRANSLATE_NOOP("ViewMenu", "Show &Result Map"), "ShowMap", "showResultMapAction",
         QKeySequence(Qt::CTRL | Qt::Key_M)},
        {QT_TRANSLATE_NOOP("ViewMenu", "Show &Data Map"), "ShowDMap", "showDataMapAction",
         QKeySequence(Qt::CTRL | Qt::Key_D)},
    };
    for (const auto& s : shown) {
        QAction* a = view->addAction(QCoreApplication::translate("ViewMenu", s.text), this, clicks(s.button));
        a->setShortcut(s.keys);
        a->setObjectName(QLatin1String(s.name));
    }

    QMenu* tools = menubar->addMenu(QCoreApplication::translate("ToolsMenu", "&Tools"));
    tools->setObjectName(QStringLiteral("toolsMenu"));
    tools->addAction(QCoreApplication::translate("ToolsMenu", "&Plan Energies..."), this, &Body::planEnergies)
        ->setObjectName(QStringLiteral("planEnergiesAction"));

    QMenu* help = menubar->addMenu(QCoreApplication::translate("HelpMenu", "&Help"));
    help->setObjectName(QStringLiteral("helpMenu"));
    help->addAction(QCoreApplication::translate("HelpMenu", "&Methods"), this, &Body::showMethods)
        ->setObjectName(QStringLiteral("methodsAction"));
    help->addAction(QCoreApplication::translate("HelpMenu", "&About"), this, &Body::showAbout)
        ->setObjectName(QStringLiteral("aboutAction"));

    // The panel's own size hint is its scroll area's, which the toolkit keeps
    // small; the window rather opens showing the whole panel when it can. Asked
    // at the first show, when the widgets have their style and fonts.
    ScreenFit::fitOnFirstShow(this, nullptr,
                              [this] { return fourPs->preferredSize() + (sizeHint() - fourPs->sizeHint()); });
    // The baseline for inputsChanged: a new panel that nobody has touched counts as unchanged.
    savedInputs = inputs();
}

// Reads fourPs, so after a swap it must run once fourPs points to the new panel. The enabled
// states are set directly because the signals report only later changes. The connections belong to
// one panel's stack, and Qt drops them when that stack is destroyed.
void Body::bindUndo()
{
    QUndoStack* stack = fourPs->undoHistory()->stack();
    undoAction->setEnabled(stack->canUndo());
    redoAction->setEnabled(stack->canRedo());
    connect(stack, &QUndoStack::canUndoChanged, undoAction, &QAction::setEnabled);
    connect(stack, &QUndoStack::canRedoChanged, redoAction, &QAction::setEnabled);
}

// Captures the whole panel and serializes it, so that two states can be compared byte by byte.
// What counts is the captured value and not the act of editing: a field changed from 5 to 6 and
// back to 5 is no change as long as the captured text comes out the same.
QByteArray Body::inputs() const
{
    SessionFile session = PanelSession::capture(*fourPs);
    // Which windows are open is no work to lose.
    session.windows.clear();
    return session.toJson(QString());
}

bool Body::inputsChanged() const
{
    return inputs() != savedInputs;
}

QMessageBox::StandardButton Body::askWhetherToSave()
{
    if (askToSave)
        return askToSave();
    // Escape, or closing the box by its frame, gives Cancel, so the window then stays open.
    return QMessageBox::question(
        this, QCoreApplication::translate("SessionMenu", "Quit"),
        QCoreApplication::translate(
            "SessionMenu",
            "The inputs have changed since the session was last opened or saved. Save the session?"),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
}

void Body::closeEvent(QCloseEvent* event)
{
    if (inputsChanged()) {
        const QMessageBox::StandardButton answer = askWhetherToSave();
        // A session that already has a file is written there without asking for a name; otherwise
        // the file dialog comes up. With Discard or Cancel nothing is written and saved is false.
        const bool saved = answer == QMessageBox::Save
                           && (lastSession.isEmpty() ? chooseSessionToSave() : saveSession(lastSession));
        // Discard closes, and so does Save once the file is written. Cancel stays, and so does
        // Save when the file dialog is cancelled or the writing fails, so that the inputs are not
        // lost.
        if (answer != QMessageBox::Discard && !saved) {
            event->ignore();
            return;
        }
    }
    event->accept();
}

void Body::showMethods()
{
    // Built at the first call and kept: closing the page only hides it, and the next call brings
    // the same one back. As a child of this window it is freed with it.
    if (!methodsWindow) {
        auto* page = new QTextBrowser(this);
        // A widget with a parent would otherwise be drawn inside the main window.
        page->setWindowFlag(Qt::Window);
        page->setObjectName(QStringLiteral("methodsWindow"));
        page->setWindowTitle(QCoreApplication::translate("HelpMenu", "Methods"));
        page->setHtml(HelpPages::methods());
        page->resize(640, 720);
        ScreenFit::fitOnFirstShow(page, this);
        methodsWindow = page;
    }
    ScreenFit::bringToFront(methodsWindow);
}

void Body::showAbout()
{
    // Not modal: the panel stays usable while it is open.
    auto* box = new QMessageBox(QMessageBox::NoIcon, QCoreApplication::translate("HelpMenu", "About ostra"),
                                HelpPages::about(), QMessageBox::Close, this);
    box->setObjectName(QStringLiteral("aboutBox"));
    // No pointer to the box is kept, so it has to free itself when closed. Each call makes a new
    // one.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

// close() returns false when closeEvent ignores the event, and then the other windows stay open
// too.
void Body::quit()
{
    // The main window first: it may ask to save and be told to stay.
    if (close())
        qApp->closeAllWindows();
}

// Reads the file, loads it into a panel that is not yet in the layout, and only then swaps the
// panels. Up to the swap the current panel gets no more than a log message, so both early returns
// leave it in use, with lastSession and savedInputs unchanged.
bool Body::openSession(const QString& path, QString* message, bool forScan)
{
    SessionFile session;
    QString problem;
    if (!PanelSession::read(path, session, problem, forScan)) {
        fourPs->showMessage(problem);
        if (message)
            *message = problem;
        return false;
    }
    FourPs* fresh = new FourPs;
    // cancels() is compared before and after the load, so cancels from earlier work do not matter:
    // 2 before and 3 after means that one fell within this load.
    const int cancelsBefore = BusyWork::cancels();
    PanelSession::load(*fresh, session, path);
    // A read stopped half-way would leave a panel with the session's fields
    // and only some of its images: the panel open so far stays instead.
    if (BusyWork::cancels() != cancelsBefore) {
        delete fresh;
        const QString said =
            QCoreApplication::translate(
                "SessionMenu", "Cancelled: the session [%1] is not opened, and the panel keeps what it had.")
                .arg(path);
        fourPs->showMessage(said);
        if (message)
            *message = said;
        return false;
    }

    FourPs* old = fourPs;
    // These windows belong to the old panel's work and any of them may be null. The casts give the
    // list a single element type.
    for (QWidget* window :
         {static_cast<QWidget*>(old->displayWindow()), static_cast<QWidget*>(old->resultMapWindow()),
          static_cast<QWidget*>(old->dataMapWindow())}) {
        if (window)
            window->hide();
    }
    // The layout hands back the old item; it is ours to free.
    delete bodyLayout->replaceWidget(old, fresh);
    // The member is switched before the old panel is deleted, so that code running during the
    // deletion finds a live panel. A scan followed by the old panel ends with it: follow is a
    // QPointer and turns null, and the next tick of followClock clears the status text and
    // disables Stop Following.
    fourPs = fresh;
    delete old;
    fresh->show();
    PanelSession::showWindows(*fresh, session);
    bindUndo();
    // Absolute, so that a path given relative to the working directory names the same file later
    // on.
    lastSession = QFileInfo(path).absoluteFilePath();
    // Taken after loading, so that what the load itself filled in is not mistaken for a change by
    // the user.
    savedInputs = inputs();
    return true;
}

bool Body::saveSession(const QString& path)
{
    if (!PanelSession::save(*fourPs, path))
        return false;
    // Reached only when the file was written. After a failure the old baseline stays, so closing
    // still asks about the changes.
    lastSession = QFileInfo(path).absoluteFilePath();
    savedInputs = inputs();
    return true;
}

QString Body::sessionDir() const
{
    // With /data/run/a.ostra as the last session the dialogs start in /data/run; before any
    // session was opened or saved they start in the working directory.
    return lastSession.isEmpty() ? QDir::currentPath() : QFileInfo(lastSession).absolutePath();
}

void Body::chooseSessionToOpen()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QCoreApplication::translate("SessionMenu", "Open Session"), sessionDir(),
        QCoreApplication::translate("SessionMenu", "Sessions (*.ostra)"));
    if (!path.isEmpty())
        openSession(path);
}

bool Body::chooseSessionToSave()
{
    QFileDialog dialog(this, QCoreApplication::translate("SessionMenu", "Save Session"), sessionDir(),
                       QCoreApplication::translate("SessionMenu", "Sessions (*.ostra)"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // A name typed without a suffix gets this one: scan becomes scan.ostra, which the open
    // dialog's filter then lists.
    dialog.setDefaultSuffix(QStringLiteral("ostra"));
    if (!lastSession.isEmpty())
        dialog.selectFile(lastSession);
    // False for a cancelled dialog as well as for a failed write; closeEvent relies on this to
    // keep the window open.
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()
           && saveSession(dialog.selectedFiles().first());
}

void Body::chooseStackToOpen()
{
    const QString path = QFileDialog::getOpenFileName(
        this, QCoreApplication::translate("SessionMenu", "Open Stack"), sessionDir(),
        QCoreApplication::translate("SessionMenu", "Stacks (*.h5 *.hdf5 *.nxs *.tif *.tiff);;All files (*)"));
    if (path.isEmpty())
        return;
    StackWindow* window = StackWindow::of(*fourPs);
    if (window->openFile(path))
        ScreenFit::bringToFront(window);
}

void Body::analyseRowsStack()
{
    StackInput input;
    if (!StackWindow::rowsStack(*fourPs, input)) {
        fourPs->showMessage(QCoreApplication::translate(
            "SessionMenu",
            "No energy row holds a frame of a stack of several frames: File > Open Stack... opens one."));
        return;
    }
    StackWindow* window = StackWindow::of(*fourPs);
    // A window that already holds this file is only brought forward, without opening the stack
    // again. Otherwise it comes forward only if the stack opens.
    if (window->stackInput().file == input.file || window->openStack(input))
        ScreenFit::bringToFront(window);
}

void Body::planEnergies()
{
    PlanDialog dialog(*fourPs, this);
    dialog.exec();
}

void Body::followAcquisition()
{
    // A copy, so that cancelling leaves lastFollow as it was.
    PanelFollow::Settings settings = lastFollow;
    if (askToFollow) {
        if (!askToFollow(settings))
            return;
    } else {
        FollowDialog dialog(this);
        dialog.setSettings(settings);
        if (dialog.exec() != QDialog::Accepted)
            return;
        settings = dialog.settings();
    }
    startFollowing(settings);
}

bool Body::startFollowing(const QString& source, QString* message)
{
    // Only the source is replaced; the other settings, such as the settling time, are those of the
    // last scan followed.
    PanelFollow::Settings settings = lastFollow;
    settings.source = source;
    return startFollowing(settings, message);
}

bool Body::startFollowing(const PanelFollow::Settings& chosen, QString* message)
{
    PanelFollow::Settings settings = chosen;
    stopFollowing();
    // Stored before ownOutput is added below, so the next scan does not inherit this one's result
    // path. It is stored even if the start fails, so the dialog then offers the same settings
    // again.
    lastFollow = settings;
    // The result the panel writes lands in the folder perhaps: it is no frame.
    const QString result = PanelSession::capture(*fourPs).output.value_or(QString());
    if (!result.isEmpty())
        settings.ownOutput = [result](const QString& file) { return file == result; };
    follow = new PanelFollow(*fourPs);
    // Connected before start(), so that a signal sent during the start is not missed.
    connect(follow, &PanelFollow::statusChanged, this, &Body::showFollowStatus);
    connect(follow, &PanelFollow::stopped, this, &Body::showFollowStatus);
    // An HDF5 file being written is a stack too: an open stack window
    // follows it. A folder of frames is none.
    connect(follow, &PanelFollow::taken, this, [this] {
        // No stack window need be open, and follow can turn null, so both are checked before use.
        StackWindow* stack = StackWindow::existing(*fourPs);
        if (stack && follow && DetectorFile::kindOf(follow->source()) == DetectorFile::Kind::Hdf5)
            stack->followFrames(follow->source());
    });
    QString error;
    if (!follow->start(settings, error)) {
        const QString why = QCoreApplication::translate("SessionMenu", "Following [%1] did not start: %2")
                                .arg(settings.source, error);
        fourPs->showMessage(why);
        if (message)
            *message = why;
        // The QPointer turns null with this, so following() returns null after a failed start. The
        // clock has not been started yet.
        delete follow;
        return false;
    }
    followClock->start();
    // Shows the first status at once instead of a second later.
    showFollowStatus();
    return true;
}

// May be called when nothing is followed, as startFollowing does before each new scan.
void Body::stopFollowing()
{
    if (follow)
        follow->stop();
    showFollowStatus();
}

// Brings the menu entry, the clock and the status bar in line with the follower. It runs at each
// tick, on the follower's signals and after a start or stop; a repeated call with nothing followed
// changes nothing more.
void Body::showFollowStatus()
{
    const bool on = follow && follow->isFollowing();
    stopFollowAction->setEnabled(on);
    if (on) {
        // Remembered so that, at the end, the text can be told from a message someone else has put
        // there.
        followShown = follow->status(QDateTime::currentMSecsSinceEpoch());
        statusbar->showMessage(followShown);
        return;
    }
    // This also ends the ticking when the scan stops by itself or its panel is gone.
    followClock->stop();
    // Unless something else took the status bar meanwhile.
    if (!followShown.isEmpty() && statusbar->currentMessage() == followShown)
        statusbar->clearMessage();
    followShown.clear();
}
