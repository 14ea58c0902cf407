#pragma once

#include <QCoreApplication>
#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

#include "FrameSource.h"
#include "Mask.h"
#include "SessionFile.h"

class FourPs;
class QAbstractButton;

// Moves the panel's inputs into a session and back. The panel's widgets stay
// the only store of parameters: a session is taken from them and put back
// into them through the same selectors and fields a user would use.
class PanelSession
{
    Q_DECLARE_TR_FUNCTIONS(PanelSession)

public:
    // The line edits of the panel form that hold inputs (the rows' own fields
    // are stored with their rows).
    static const QStringList& inputFields();

    static SessionFile capture(const FourPs& panel);

    // Reads the file and checks that every file it names is there, before
    // anything of a panel is touched. On failure message is one line for the
    // message log that names the session and the problem.
    // With forScan, the session is one a scan is to fill: the rows' images
    // and frames are the scan's to give, so those it names need not be there
    // yet and are left out.
    static bool read(const QString& path, SessionFile& out, QString& message, bool forScan = false);
    // The checks of read() on a session already in memory, path being where
    // it is or would be.
    static bool checkFiles(const SessionFile& s, const QString& path, QString& message);

    // Sets a panel up from a checked session, in the order a user would who
    // sets everything up once; ends before the full recalculation. Keys the
    // session does not have keep what the panel holds, so on a new panel the
    // result depends only on the session.
    static void apply(FourPs& panel, const SessionFile& session);
    // Puts a panel back to a session taken from it earlier (what undo does):
    // a key the session leaves out is its default rather than what the panel
    // holds, a file the panel already holds as the session names it is not
    // read again, and the graph of earlier fits stays. Ends before the full
    // recalculation, like apply().
    static void restore(FourPs& panel, const SessionFile& session);

    // apply(), a line in the log and calcBoth(): what opening a session does.
    static void load(FourPs& panel, const SessionFile& session, const QString& path);
    // The log line that says the panel now holds the session.
    static void logOpened(FourPs& panel, const QString& path);
    // A session written beside its result: whether the result files there
    // are still those it was written with; a line in the log when not.
    static bool checkOutputs(FourPs& panel, const SessionFile& session, const QString& path);
    // read() and load(); a session that fails read() is reported in the log.
    static bool open(FourPs& panel, const QString& path);
    static bool save(FourPs& panel, const QString& path);

    // Shows the panel's graph and map windows the session names; the other
    // windows are left as they are. A session that says nothing about its
    // windows (one written by another program) shows the graphs and the
    // result map, which is what someone opening a session wants to look at.
    static void showWindows(FourPs& panel, const SessionFile& session);

    // The full recalculation in calcBoth's order, each step called on its own
    // so that timing can report it. True when the map calculation ran.
    using StepTimer = std::function<void(const QString& step, double seconds)>;
    static bool recalculate(FourPs& panel, const StepTimer& timer = {});

    // The result map file name, as if chosen in the panel's save selector.
    static void setOutput(FourPs& panel, const QString& path);

    // The result files, through the panel's writer. False when it wrote
    // nothing (no map to write, or the file could not be written).
    static bool writeResult(FourPs& panel);

    // Name and text of the result and key fields, in a fixed order, for
    // batch runs that compare results.
    static QVector<QPair<QString, QString>> fieldValues(const FourPs& panel);

    // An HDF5 row's datasets into its session row. The flat and dark
    // datasets are written only where the /exchange layout's own would not
    // be found again, so that sessions of /exchange files stay as older
    // versions read them.
    static void storeDatasets(const FrameSource& frame, SessionFile::EnergyPoint& p);
    // Drawn regions as a session stores them (kind, corners, subtract), and back.
    static QVector<SessionFile::Region> storedRegions(const QVector<MaskRegion>& regions);
    static QVector<MaskRegion> maskRegions(const QVector<SessionFile::Region>& stored);

private:
    static void applyAs(FourPs& panel, const SessionFile& session, bool restoring);
    // Row k's frame as the session names it, with the session's own flat
    // and dark fields where the row names none, the datasets an HDF5 file's
    // layout gives. Without a frame named: the only frame of a file of one,
    // else the frame nearest the row's energy by the nearest-frame rule, else
    // (no energies) the row's place. False, with the line for the log, when
    // the nearest frame lies too far or the file cannot be read; `notes` gets
    // what the reading has to say (the layout taken, energies in keV).
    static bool frameSource(const SessionFile& s, int k, bool hdf5, FrameSource& source, QStringList& notes,
                            QString& refusal);
    // The check boxes and radio buttons of the panel form itself.
    static QVector<QAbstractButton*> formButtons(const FourPs& panel);
    // The "Map Select" and "Record Select" buttons of the SD kinds, which a
    // session keeps only when they are on.
    static bool isSdButton(const QString& name);
};
