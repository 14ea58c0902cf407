#pragma once

#include <QFrame>
#include <QList>

#include "A2DData.h"
#include "FrameSource.h"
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
    friend class EnergyPlanning;
    friend class PanelFrames;
    friend class PanelFollow;
    friend class PanelTips;
    friend class PanelRows;

public:
    explicit AEPoint(QWidget* parent = nullptr);

    // The image's size, not the widget's (QWidget::width() stays reachable
    // through its class name).
    using A2DData::height;
    using A2DData::width;

    bool loaded = false;
    QList<QLineEdit*> mutEdits;  // Mut1..Mut4, in reference order

    // The file the pixels held were read from, as an absolute path; empty
    // while the row holds no image. A file that cannot be read as an image
    // leaves the row with the image it had, and its name with it.
    QString imageFile() const { return imageSource; }
    // The row's own file chooser (its dialog's title says which row it is for).
    AFileSelect* fileSelector() const { return FileSelect; }
    // A choice of file is being read; what the row announces meanwhile (the
    // energies of ENERGY lines) is followed by newData.
    bool isReading() const { return reading; }
    // Where the image came from when it is a detector frame; unset for text
    // and 2dData images.
    const FrameSource& frameSource() const { return source; }

    // Takes a frame the panel read for this row, as a file chosen here would
    // be taken: the selector names the file, newData follows.
    void takeFrame(A2DData& image, const FrameSource& from);
    // A file chosen here was not taken: the selector names again the one
    // the row holds.
    void keepShownFile();
    // Whether text images of intensity pairs keep the variances of their
    // absorbance (for errors from counting statistics); an image held is
    // read again for them, or lets them go.
    void setCounts(bool on);

signals:
    void newDir(QString dir);
    void newEnergy(double e);
    void newData();
    void changedCB();
    // The file chosen was not taken: the row keeps the image it had.
    void imageRefused(const QString& path, const QString& reason);
    // A TIFF or HDF5 file, or a folder of TIFF frames, was chosen: the panel
    // reads it, since one stack or sequence may fill several rows. A row
    // whose signal nobody takes reads a single TIFF frame itself.
    void detectorFileChosen(QString path);

public slots:
    void loadData(QString path);
    void load2dProcData(QString path);
    void inNewEnergy();

private:
    void take(A2DData& image, const QString& path);
    // A TIFF file chosen in a row that no panel reads detector files for.
    void loadFrame(const QString& path, DetectorFile::Kind kind);
    void refuse(const QString& path, const QString& reason);
    void dropImage();

    QString imageSource;
    QString shownSource;  // the name as chosen, which the selector shows
    bool reading = false;
    bool counts = false;
    FrameSource source;
};
