#pragma once

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

#include "FrameSource.h"

class FourPs;
struct StackContents;

// The panel's detector-frame rows: reading the frames of the rows with the
// binning, flat and dark fields and the alignment chosen under "More
// Conds", filling the rows from a stack or a sequence of files by the
// nearest-frame rule, and reading again what a new field or setting asks
// for. The panel wires it and forwards to it; the rows and the "More Conds"
// controls stay the store of the settings.
class PanelFrames : public QObject
{
    Q_OBJECT
public:
    explicit PanelFrames(FourPs& panel);

    // Reads the frames of every row that holds one, and of the rows given
    // new sources, with the binning chosen; aligns the used rows' frames when
    // "Align Frames" is on. A row whose frame cannot be read keeps what it
    // had, with a line in the log. A fresh row given an energy takes it with
    // its frame. Gives back the rows newly taken. freshOnly: the other rows
    // are not read again unless the alignment needs them (a scan followed
    // frame by frame).
    QVector<int> readRows(const QMap<int, FrameSource>& fresh = {}, const QMap<int, double>& energies = {},
                          bool freshOnly = false);
    int binning() const;
    void setBinning(int n);
    // Flat and dark field files for TIFF rows that name none of their own.
    const QString& flat() const { return flatFile; }
    const QString& dark() const { return darkFile; }
    // Takes them as a session names them, into "Flat Field" and "Dark
    // Field" too; reads nothing, since a session reads its rows after.
    void setFieldFiles(const QString& flatPath, const QString& darkPath);
    // Several single-frame TIFF files, or a folder of them, as one sequence;
    // false when the paths are not such a set (they are then images of their
    // own).
    bool receiveSequence(const QStringList& paths);
    // Every energy row takes the frame of a stack nearest its energy, as when
    // the stack is chosen for a row; one recalculation after the last.
    // False, with a line in the log, when the stack cannot be read.
    bool takeStack(const FrameSource& base);
    // A row took an image of its own: a flat field chosen later leaves it.
    void forgetLacking(int row) { lacking.remove(row); }

public slots:
    void receiveDetectorFile(QString path);
    void settingsChanged();
    void rowsChosen();
    void fieldFileChosen(QString path);

private:
    void fillRowsFromStack(const FrameSource& base, const StackContents& stack);
    // Frames at energies (NaN: a frame without one; empty: none has one)
    // into the rows by the nearest-frame rule; `stack` names the file they
    // all come from, empty for a sequence of files.
    void fillRowsByEnergy(const std::vector<FrameSource>& frames, const std::vector<double>& energies,
                          const QString& stack);
    // The reference row of the alignment, or -1; and what it was last done for.
    int alignmentReference() const;
    QString alignmentKey() const;

    FourPs& panel;
    QString flatFile;
    QString darkFile;
    // Rows refused for want of a flat field, as they would have been read,
    // with the energy they would have taken: a flat field chosen reads them
    // again. A row that takes any image since drops out.
    struct LackingFlat
    {
        FrameSource source;
        double energy = 0.0;  // 0: none
    };
    QMap<int, LackingFlat> lacking;
    QString alignedFor;
    // The "More Conds" settings the rows' frames were last read with: a
    // change of them whose reading is cancelled is undone, so that the
    // controls say what the rows hold.
    struct ReadWith
    {
        bool known = false;
        int binning = 0;  // index in the list
        bool align = false;
        bool repair = false;
    };
    ReadWith readWith;
    void keepSettings();
    void restoreSettings();
};
