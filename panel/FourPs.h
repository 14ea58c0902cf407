#pragma once

#include <QFrame>

#include "ui_FourPs.h"

class QButtonGroup;

// The analysis panel. Its widgets are the program's only store of parameters:
// every calculation, drawer and the writer read them by object name when they
// run, so nothing here caches a value taken from a field.
class FourPs : public QFrame, private Ui::FourPs
{
    Q_OBJECT
public:
    explicit FourPs(QWidget* parent = nullptr);

public slots:
    void dispCalcConditions(bool f);

private:
    void setUpFileSelectors();
    void setUpButtonGroups();
    void setUpConditions();

    // Button ids are the map kinds 0..12 (the numbering of result files).
    QButtonGroup* mapKindGroup = nullptr;
    // Button ids are the value modes of the all-spectra graph.
    QButtonGroup* normGroup = nullptr;
};
