#pragma once

#include <QFrame>
#include <QString>
#include <QStringList>

#include "ui_AFileSelect.h"

class QDragEnterEvent;
class QDropEvent;
class QFileDialog;

// One-line file chooser: shows the last choice, owns a dialog modal to its
// window and titled with what it chooses, accepts dropped file URLs and
// announces every choice. It reads nothing.
class AFileSelect : public QFrame, private Ui_AFileSelect
{
    Q_OBJECT
public:
    enum Mode { Open = 0, Save = 1 };  // the values of mode

    explicit AFileSelect(QWidget* parent = nullptr, int initialMode = Open);

    int mode = Open;     // Open: choose existing files, Save: name a file to write
    bool multi = false;  // open mode picks several files; apply setMode(Open) again after setting
    QString dir;         // canonical directory of the last chosen file
    QString fileName;    // name without directory of the last file given to newFile
    // The selector's dialog, made the first time it is needed: a panel holds
    // sixteen selectors, and building their dialogs (each with a file system
    // model reading its directory) made every panel slow to start.
    QFileDialog* fileDialog();
    QString suffix = QStringLiteral("dat");  // appended in save mode

    void setMode(int m);
    // The dialog's title: what is chosen, for which field ("Ref 1: choose a
    // reference spectrum"); empty gives a plain one.
    void setPurpose(const QString& title);
    QString purpose() const { return purposeText; }
    // What the file name field shows (the writer takes its path from here).
    QString fileNameText() const;
    // Puts a name into the field without announcing a choice: for an owner
    // that did not take the file chosen and shows the one it still holds.
    void showFileName(const QString& text);

signals:
    void newDir(QString dir);
    void newFilePath(QString path);
    void newFilePaths(QStringList paths);
    void selectedFile();
    void newDE();

public slots:
    void newFiles(QStringList paths);
    void clearFileName();
    void selectingFile(QString path);
    void newFile(QString path);
    void setDir(QString newDir);
    void showDE(bool f);

protected:
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;

    // The energy shift field, for the spectrum selector built on this one.
    QString dEText() const;

private:
    void applyModeToDialog();

    QFileDialog* dialog = nullptr;
    QString purposeText;
};
