#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class AEPoint;
class AFileSelect;
class AXafsFileSelect;
class Displays;
class FourPs;
class PanelFrames;
class QButtonGroup;
class QGridLayout;

// The energy-point table: the rows' cells laid out under their headers in
// the panel's grid, the energies the panel starts with, and the reference
// and target mu cells, which follow the rows' energies and the spectra. The
// rows' widgets stay the store of the energies and cells; the panel wires the
// table and decides when the results are calculated again.
class PanelRows : public QObject
{
    Q_OBJECT
public:
    // references: the reference rows' spectra, in row order. severalImages:
    // the selector of images for the rows from the top, which the table
    // places below the last row. graphs is repainted whenever a cell
    // changes, since "Muts" marks the rows' energies and values.
    PanelRows(FourPs& panel, QGridLayout* table, const QVector<AEPoint*>& rows,
              const QVector<AXafsFileSelect*>& references, AXafsFileSelect* target,
              AFileSelect* severalImages, Displays* graphs, PanelFrames* frames);

    // Moves every row's cells into the grid; the rows' "Show Map" buttons
    // become one exclusive group, the first row's checked.
    void build();
    QButtonGroup* showMapButtons() const { return showMap; }
    void setDefaults();
    // The mu cells of one row at its energy; a row without an energy shows none.
    void refreshMu(AEPoint* row);
    // A row's energy was entered: its cells and the graphs. True when the
    // results are to be calculated again; the field also finishes its
    // editing whenever it loses the focus, and only a new text or new values
    // count.
    bool takeEnergy(AEPoint* row);
    // Reference n's column of mu cells. False, with nothing changed, when
    // there is no such row or it holds no spectrum; the caller recalculates
    // and then repaints the graphs.
    bool showReference(int n);
    // The target's column, and the graphs.
    void showTarget();
    // Images chosen together, one per row from the top, with one
    // recalculation after the last; a sequence of detector frames fills the
    // rows by energy instead.
    void takeImages(const QStringList& paths);

public slots:
    // A row's image was not taken: the log says which and why.
    void imageRefused(const QString& path, const QString& reason);

private:
    FourPs& panel;
    QGridLayout* const grid;
    const QVector<AEPoint*>& energyPoints;
    const QVector<AXafsFileSelect*> refSpectra;
    AXafsFileSelect* const targetFile;
    AFileSelect* const mapFilesSelect;
    Displays* const displays;
    PanelFrames* const frameRows;
    QButtonGroup* showMap = nullptr;
};
