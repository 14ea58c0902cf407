#pragma once

#include <QByteArray>
#include <QMainWindow>
#include <QMessageBox>

#include <QPointer>

#include <functional>

#include "PanelFollow.h"
#include "ui_Body.h"

class FourPs;
class QAction;
class QTimer;

class Body : public QMainWindow, private Ui::Body
{
    Q_OBJECT
public:
    explicit Body(QWidget* parent = nullptr);

    FourPs* panel() const { return fourPs; }

    // A session that cannot be read, or names a file that is not there,
    // leaves the panel as it is and says why in its log (and in message).
    // Otherwise a new panel set up from the session takes the place of the
    // old one, so that nothing of the old work mixes into it.
    // With forScan, the rows' images are left for a scan to fill (see
    // PanelSession::read).
    bool openSession(const QString& path, QString* message = nullptr, bool forScan = false);
    bool saveSession(const QString& path);

    // Whether the panel's inputs differ from the last session opened or
    // saved (from a new panel's, before either).
    bool inputsChanged() const;
    // Asked on closing with changed inputs: Save, Discard or Cancel. The
    // program shows a question box; tests answer it themselves.
    std::function<QMessageBox::StandardButton()> askToSave;
    // File > Follow Acquisition... asks for the source and the settling
    // time in a dialog; tests answer themselves. False: cancelled.
    std::function<bool(PanelFollow::Settings&)> askToFollow;
    PanelFollow* following() const { return follow; }
    // What accepting the dialog starts; false, with the reason (also in the
    // log), when the source cannot be followed.
    bool startFollowing(const PanelFollow::Settings& settings, QString* message = nullptr);
    bool startFollowing(const QString& source, QString* message = nullptr);

public slots:
    void chooseSessionToOpen();
    // True when the session was saved.
    bool chooseSessionToSave();
    void quit();
    void showMethods();
    void showAbout();
    // File > Open Stack...: the stack window with the chosen stack.
    void chooseStackToOpen();
    // File > Analyse the Whole Stack: the stack window with the stack a
    // row's frame comes from.
    void analyseRowsStack();
    // Tools > Plan Energies...: a modal dialog over the panel.
    void planEnergies();
    void followAcquisition();
    // Keeps every frame taken.
    void stopFollowing();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QString sessionDir() const;
    QByteArray inputs() const;
    // The Edit menu's actions follow the panel's history.
    void bindUndo();
    QMessageBox::StandardButton askWhetherToSave();

    FourPs* fourPs = nullptr;
    QString lastSession;
    QByteArray savedInputs;
    QWidget* methodsWindow = nullptr;
    QAction* undoAction = nullptr;
    QAction* redoAction = nullptr;
    // The scan followed, a collaborator of the panel; it goes with the panel
    // when a session replaces it.
    void showFollowStatus();
    QPointer<PanelFollow> follow;
    PanelFollow::Settings lastFollow;
    QAction* stopFollowAction = nullptr;
    QTimer* followClock = nullptr;
    QString followShown;  // the status bar's text, while it is ours
};
