#pragma once

#include <QFrame>
#include <QList>

#include "A2DData.h"
#include "ui_AEPoint.h"

class FourPs;
class QLineEdit;

// One energy-point row: the image at one energy, the energy itself and the
// reference and target mu at that energy, which the panel writes in.
class AEPoint : public QFrame, public A2DData, private Ui_AEPoint
{
    Q_OBJECT
    // The panel moves the row's widgets into its table and reads them by their
    // form names.
    friend class FourPs;
    friend class PanelSession;

public:
    explicit AEPoint(QWidget* parent = nullptr);

    // The image's size, not the widget's (QWidget::width() stays reachable
    // through its class name).
    using A2DData::width;
    using A2DData::height;

    bool loaded = false;
    QList<QLineEdit*> mutEdits;  // Mut1..Mut4, in reference order

    // The file the pixels held were read from, as an absolute path; empty
    // while the row holds no pixels. A name that cannot be opened (a missing
    // file, "Clear") keeps the pixels and so this file, whatever is shown.
    QString imageFile() const { return imageSource; }

signals:
    void newDir(QString dir);
    void newEnergy(double e);
    void newData();
    void changedCB();

public slots:
    void loadData(QString path);
    void load2dProcData(QString path);
    void inNewEnergy();

private:
    void tookPixelsFrom(const QString& path);

    QString imageSource;
};
