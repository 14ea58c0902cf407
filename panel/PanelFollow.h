#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

#include "FollowSource.h"
#include "FrameSource.h"

class FourPs;
class FollowWatch;
class AEPoint;

// A scan followed while it is taken: each frame that becomes complete in
// the source goes to its energy-point row, and the panel recalculates once
// for every look that brought frames (frames that land during a
// recalculation are taken together after it, never one recalculation
// queued behind another). Which row takes a frame is the nearest-frame
// rule, with one addition while the scan runs: a frame serves only the row
// nearest it, so that no row shows a neighbour's frame while its own is
// still to come. Rows without an energy fill from the top. A frame at an
// energy taken before replaces the earlier one. Stopping keeps every
// frame taken.
//
// The rows keep their energies and switches; the images they held are let
// go when following starts, since they belong to another scan.
class PanelFollow : public QObject
{
    Q_OBJECT
public:
    explicit PanelFollow(FourPs& panel);
    ~PanelFollow() override;

    struct Settings
    {
        QString source;  // a folder or an HDF5 file
        double settleSeconds = 0.5;
        bool notices = true;  // false: the steady poll alone
        int pollMs = 1000;
        QString energyList;  // empty: the folder's energies.txt, if any
        // By row, what turns a TIFF frame's counts into absorbance where the
        // row holds no image to take it from (a session read without its
        // images); a row beyond these, or one without fields, takes the
        // session's.
        QVector<FrameSource> rowFields;
        // Files the program writes while it follows (results, exports).
        std::function<bool(const QString&)> ownOutput;
    };
    static constexpr double MaxSettleSeconds = 60.0;

    bool start(const Settings& settings, QString& error);
    // Keeps what was taken.
    void stop();
    bool isFollowing() const;
    QString source() const { return settings.source; }

    int framesTaken() const { return int(frames.size()); }
    int rowsFilled() const;
    int rowsUsed() const;
    // "Following FOLDER: 5 of 8 rows, last frame 7121.5 eV 2 s ago", as of nowMs.
    QString status(qint64 nowMs) const;

public slots:
    // Looks at the source once and takes what became complete.
    void takeNow();

signals:
    // One line per frame taken and per event worth telling; also in the log.
    void line(const QString& text);
    // The rows took frames and the panel recalculated.
    void rowsChanged(int framesTaken);
    // A look brought frames, whether or not a row took them.
    void taken(int framesTaken);
    void statusChanged();
    // The source went away; what was taken stays.
    void stopped(const QString& why);

private:
    struct Taken
    {
        FollowedFrame frame;
        int number = 0;         // from 1, in the order taken
        bool replaced = false;  // a later frame at its energy took its place
        bool released = false;  // HDF5: its pixels were let go when no row held it
    };
    static bool rowUsed(const AEPoint* row);
    // The row's energy in eV; 0 when it has none.
    static double rowEnergy(const AEPoint* row);
    static void setRowEnergy(AEPoint* row, double eV);
    void say(const QString& text);
    // Row for each frame by the rule; -1 where a row takes none.
    QVector<int> plan() const;
    void place(std::vector<FollowedFrame> arrived);
    bool loadRows(const QVector<int>& want);
    QString frameName(const Taken& t) const;

    FourPs& panel;
    Settings settings;
    std::unique_ptr<FollowSource> followed;
    FollowWatch* watch = nullptr;
    std::vector<Taken> frames;
    QVector<int> rowFrame;              // the frame each row holds, by index into frames; -1: none
    QVector<FrameSource> rowTemplates;  // flat and dark fields of the rows as they were
    qint64 lastFrameAt = 0;             // ms since the epoch
    double lastEnergy = 0.0;
    bool busy = false;
    bool again = false;
};
