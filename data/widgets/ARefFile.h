#pragma once

#include <QFrame>

#include "ui_ARefFile.h"

class FourPs;

// One reference row: name, Use switch, spectrum selector, valence and the
// fields the non-isosbestic fit writes its ratio and edge step into.
class ARefFile : public QFrame, private Ui_ARefFile
{
    Q_OBJECT
    // The panel reads and writes the row's fields by their form names.
    friend class FourPs;
    friend class PanelSession;
    friend class EnergyPlanning;

public:
    explicit ARefFile(QWidget* parent = nullptr);

    void setUse(bool f);

signals:
    void changedUse(bool f);
    void selectedFile();
    void foundNewEdge(double e);
};
