#pragma once

#include <QDialog>

#include "PanelFollow.h"
#include "ui_FollowDialog.h"

// File > Follow Acquisition...: the folder or HDF5 file to follow, the
// settling time and the folder's energy list. Follow is refused, with the reason under the fields, for
// a source that is not there or a settling time that is no number of
// seconds; nothing starts until the dialog is accepted.
class FollowDialog : public QDialog, private Ui_FollowDialog
{
    Q_OBJECT
public:
    explicit FollowDialog(QWidget* parent = nullptr);

    // The last choices are offered again.
    void setSettings(const PanelFollow::Settings& s);
    PanelFollow::Settings settings() const;

public slots:
    void accept() override;
    void chooseFolder();
    void chooseFile();
    void chooseEnergyList();

private:
    // Empty when the fields can be followed.
    QString problem() const;
};
