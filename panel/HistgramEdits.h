#pragma once

#include <QAbstractButton>
#include <QLineEdit>

#include "Histgram.h"

// A histogram's range as the panel's fields hold it: three line edits and an
// "Auto" button. Several histograms share one set (the per-reference ratio
// histograms read the valence fields), so the fields are not owned.
class HistgramEdits : public HistgramFields
{
public:
    HistgramEdits(QLineEdit* fromEdit, QLineEdit* toEdit, QLineEdit* boxesEdit, QAbstractButton* autoSwitch)
        : from(fromEdit)
        , to(toEdit)
        , boxes(boxesEdit)
        , autoButton(autoSwitch)
    {
    }

    QString fromText() const override { return from->text(); }
    QString toText() const override { return to->text(); }
    QString boxesText() const override { return boxes->text(); }
    bool isAuto() const override { return autoButton->isChecked(); }

private:
    QLineEdit* from;
    QLineEdit* to;
    QLineEdit* boxes;
    QAbstractButton* autoButton;
};
