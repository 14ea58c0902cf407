#pragma once

#include <QMainWindow>

#include "ui_Body.h"

class FourPs;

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
    bool openSession(const QString& path, QString* message = nullptr);
    bool saveSession(const QString& path);

public slots:
    void chooseSessionToOpen();
    void chooseSessionToSave();

private:
    QString sessionDir() const;

    FourPs* fourPs = nullptr;
    QString lastSession;
};
