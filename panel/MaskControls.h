#pragma once

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// The panel's mask and region controls, a frame of their own under the
// result file's row. Like the form's widgets they are the store of their
// settings: the panel reads them when it runs.
class MaskControls : public QFrame
{
    Q_OBJECT
public:
    explicit MaskControls(QWidget* parent = nullptr);

    // The region drawn by the mouse on the result map; None leaves the map's
    // mouse as it was.
    enum RegionMode { None, Rectangle, Ellipse, Polygon };

    QCheckBox* thresholdBox = nullptr;            // MaskThresholdCB
    QComboBox* thresholdKind = nullptr;           // MaskThresholdKind: the map kinds, in kind order
    QLineEdit* thresholdPercent = nullptr;        // MaskThresholdPercent
    QComboBox* regionMode = nullptr;              // MaskRegionMode: RegionMode order
    QCheckBox* subtractBox = nullptr;             // MaskSubtractCB
    QPushButton* loadButton = nullptr;            // MaskLoadB
    QPushButton* saveButton = nullptr;            // MaskSaveB
    QPushButton* clearButton = nullptr;           // MaskClearB
    QCheckBox* writeNanBox = nullptr;             // WriteMaskedNanCB
    QLineEdit* pixelSize = nullptr;               // PixelSize, micrometres
    QPushButton* statsButton = nullptr;           // MaskStatsB
    QPushButton* fitButton = nullptr;             // RegionFitB
    QPushButton* spectrumButton = nullptr;        // RegionSpectrumB
    QPushButton* exportSpectrumButton = nullptr;  // RegionSpectrumExportB

    RegionMode mode() const;

    // The threshold's percentage as typed or as a session gives it: a
    // finite number of at least 0 (above 100 masks every pixel). False for
    // anything else (text, nan, an empty field, a negative number), which
    // must not mask by accident.
    static bool percentOf(const QString& text, double& percent);
    // The index of the map kind a session names, without case; -1 for none.
    static int kindNamed(const QString& name);
};
