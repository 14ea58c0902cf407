#pragma once

#include <QDialog>

#include "ui_RegionStatsDialog.h"

class FourPs;

// "Statistics...": the statistics of the applied mask (the whole map without
// one) in a table that names the quantities as the window does ("Ratio 1",
// "Valence") and opens at the size the table needs.
class RegionStatsDialog : public QDialog, private Ui_RegionStatsDialog
{
    Q_OBJECT
public:
    explicit RegionStatsDialog(FourPs& panel);

    // A quantity as the window names it ("Ratio 1" for the result file's
    // "alpha1"); the files keep their own column names.
    static QString shownName(const FourPs& panel, const QString& fileName);

public slots:
    // Fills the table anew from the panel's statistics and fits the dialog to it.
    void refresh();

private:
    FourPs& panel;
};
