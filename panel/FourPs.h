#pragma once

#include <QFrame>
#include <QImage>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVector>
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "AMutE.h"
#include "CColors.h"
#include "CalcField.h"
#include "FrameSource.h"
#include "Displays.h"
#include "WriteGuard.h"
#include "LcfResult.h"
#include "LcfVs4psPoint.h"
#include "MapKind.h"
#include "MapResult.h"
#include "Mask.h"
#include "RefFiles.h"
#include "TargetResult.h"
#include "RegionStats.h"
#include "SessionFile.h"
#include "ui_FourPs.h"

class AEPoint;
class AFileSelect;
class ARefFile;
class AXafsFileSelect;
class ChCoord;
class DispABase;
class DispMBase;
class Histgram;
class HistgramEdits;
class MarkLines;
class MaskControls;
class PanelAreas;
class PanelFrames;
class PanelMasks;
class PanelUndo;
class PanelRows;
class PanelWindows;
class MouseC;
class QButtonGroup;
class QLineEdit;
class QMenu;
class QStylePainter;
class ScatterDrawer;
struct HistogramSnapshot;
struct LcfVsMpsSnapshot;
struct MapSnapshot;
struct MutsSnapshot;
struct ScatterSnapshot;
struct StackContents;
struct CalcInput;
struct MapHistogramRanges;

// The analysis panel. Its widgets are the program's only store of parameters:
// every calculation, drawer and the writer read them by object name when they
// run, so nothing here caches a value taken from a field.
//
// The class is split by concern over several files: FourPs.cpp (construction,
// wiring, small slots and queries), FourPsTable.cpp (energy-point table),
// FourPsCalc.cpp (the calculations), FourPsWriter.cpp (result files),
// FourPsGraphs.cpp (what the graphs draw), FourPsMaps.cpp (what the maps draw),
// FourPsExport.cpp (exports).
class FourPs : public QFrame, private Ui::FourPs
{
    Q_OBJECT
public:
    explicit FourPs(QWidget* parent = nullptr);
    ~FourPs() override;

    // ---- queries used across the panel (FourPs.cpp) ----
    void showMessage(const QString& text);
    // A line about input that passed its checks but looks wrong: in the log
    // like any other, and to warningSink instead of messageSink when set.
    void showWarning(const QString& text);
    MapKind selectedMapKind() const;
    bool isRecorded(MapKind kind) const;
    static QString mapKindName(MapKind kind);
    MutMode allMutNormMode() const;
    bool ratioSeriesShown(int n) const;
    bool dMutSeriesShown(int n) const;
    void refValenceRange(double& min, double& max, double& width) const;
    int shownEnergyPoint() const;
    // The first step of calcBoth: the automatic histogram ranges. Public so
    // that batch runs can time the steps one by one.
    void setHistogramRanges();

    // The size at which the whole panel shows without scrolling, with a few
    // lines of log below it; the main window opens at it when the screen has
    // room.
    QSize preferredSize() const;

    // ---- access for the program shell, sessions, batch runs and tests ----
    const QVector<ARefFile*>& referenceRows() const { return refFiles.refs; }
    const QVector<AXafsFileSelect*>& spectrumSelectors() const { return spectrumSelects; }
    // TargetFile's index there; the reference rows' selectors come first.
    static constexpr int targetSelector = 4;
    const QVector<AEPoint*>& energyPointRows() const { return energyPoints; }
    AFileSelect* mapFilesSelector() const { return mapFilesSelect; }
    Displays* displayWindow() const { return displays; }
    DispMBase* resultMapWindow() const { return resultMap; }
    DispMBase* dataMapWindow() const { return dataMap; }
    // The settings, the table and the log as the window shares its height.
    const PanelAreas* panelAreas() const { return areas; }
    const PanelWindows* windowPlacement() const { return windowPlaces; }
    const MapResult& lastMapResult() const { return mapResult; }
    const QStringList& resultHeader() const { return mapResult.header; }
    // A copy, built from the result's planes: for small images.
    QVector<ResultPixel> resultPixels() const { return mapResult.records(); }
    int resultWidth() const { return mapResult.width; }
    int resultHeight() const { return mapResult.height; }
    bool resultIsNonEquiv() const { return mapResult.nonEquiv; }
    const QVector<LcfVs4psPoint>& lcfVs4psPointList() const { return lcfVs4psPoints; }
    int lcfVs4psColourIndex() const { return lcfVs4psColour; }
    const AMutE* lcfFit() const { return lcfFitCurve; }
    const QVector<AMutE*>& displayOnlySpectra() const { return dispSpectra; }
    Histgram* valenceHistogram() const { return valenceHist; }
    Histgram* thicknessHistogram() const { return thicknessHist; }
    // The last target calculation and fit as they came back (refusals
    // included), and why the last map calculation refused (empty after one
    // that ran): the numbers of batch summaries, unrounded.
    const TargetResult& lastTargetResult() const { return targetResult; }
    const LcfResult& lastLcfResult() const { return lcfResult; }
    const QString& lastMapRefusal() const { return mapRefusal; }
    // The valences of the first and second used reference rows, as the
    // writer turns a four-points pixel's a into a valence; false when fewer
    // than two rows are fitted and the map has no valence.
    bool fourPointsValences(double& v1, double& v2) const;
    // Reference rows that are used and hold a valid spectrum: the fractions
    // a map or fit has.
    int fittedReferences() const { return fittedRefCount(); }

    // ---- exports (FourPsExport.cpp) ----
    // The result map of one kind, or the data map, as a PNG picture, a
    // 32-bit float TIFF or a CSV table, by the file name's suffix. asShown:
    // the colours and range of the map window, for the kind it shows;
    // otherwise the kind's automatic range, or its data's. pixelSize in
    // micrometres puts a scale bar in the picture; 0: none.
    bool exportResultMap(const QString& path, MapKind kind, bool asShown, QString& error,
                         double pixelSize = 0);
    bool exportDataMap(const QString& path, QString& error, double pixelSize = 0);
    // The last map, or for a kind it was made without (the fit quality) the
    // same map made with it; null, with the reason, when the method gives no
    // such values.
    const MapResult* mapResultWith(MapKind kind, QString& error);
    // File > Export: the graphs, the graph window, the map windows and the maps.
    void fillExportMenu(QMenu* menu);
    // Ask for a file name, export, and say in the log how it went.
    void askToExportResultMap();
    void askToExportDataMap();
    // Undo and redo of the inputs.
    PanelUndo* undoHistory() const { return undo; }
    // ---- masks and regions: PanelMasks, forwarded (FourPsMasks.cpp) ----
    MaskControls* maskControls() const;
    // The pixel size the session gives, in micrometres; 0 when it is empty
    // or not a positive number, so that pictures then get no scale bar.
    double pixelSizeMicrometres() const;
    // The mask the last map was counted with: the loaded or drawn one and
    // the threshold's, both where both are on; empty when there is none.
    const Mask& appliedMask() const;
    // The mask loaded or drawn, before any threshold, and the image it was
    // loaded from (empty when drawn or none).
    const Mask& chosenMask() const;
    const QString& maskFile() const;
    // Each logs what went wrong and then changes nothing.
    bool loadMask(const QString& path);
    // The mask image a session names: read at the next map calculation,
    // when the map's size is known.
    void setMaskFile(const QString& path);
    bool saveMask(const QString& path);
    void clearMask();
    // Adds (or subtracts, as "Subtract" says) a region and recalculates.
    void addRegion(const MaskRegion& region);
    // Over the applied mask, or the whole map without one.
    QVector<QuantityStats> regionStatistics() const;
    // The valences of the references the last map fitted, in order.
    QVector<double> fittedValences() const;
    // The table as tab-separated text, a title line first.
    QString statisticsText() const;
    void showStatistics();
    // The region's mean absorbance at every row, fitted as the target is;
    // the result in the log, the points in "Muts".
    bool fitRegion();
    const QVector<QPointF>& regionPoints() const;
    // The regions drawn since the mask was last loaded, cleared or saved, and
    // those a session names, drawn at the next map.
    const QVector<MaskRegion>& drawnRegions() const;
    void setRegions(const QVector<MaskRegion>& regions);

    // Where log lines go besides the log itself (batch runs print them).
    std::function<void(const QString&)> messageSink;
    std::function<void(const QString&)> warningSink;
    // Asked before an existing result file is replaced; true replaces it.
    // The program shows the modal "Over Write" box, batch runs and tests
    // answer elsewhere.
    std::function<bool(const QString& fileName)> overwriteWarning;

    // The session file the panel's inputs were opened from or last saved
    // to, empty when none: an input of every write like the images.
    QString openedSession;
    // The files the opened session names, as it names them.
    QVector<SessionInput> openedInputs;
    // The full-spectrum analysis the opened session names: the panel does not
    // run it, but a session saved, or written beside a result, keeps it.
    std::optional<SessionFile::Stack> stackSettings;
    // Every file the panel's inputs were read from, with its place.
    QVector<SessionInput> sessionInputs() const;
    // Why nothing may be written to target (one of sessionInputs()), or
    // empty; the message is also logged.
    QString writeRefusal(const QString& target);

    // While one is alive, calcBoth only notes that it was asked for: an input
    // set in several steps (a session, several images at once) is then
    // recalculated once, when the outermost hold ends. RunOnce runs that
    // recalculation if anything asked for it; Drop forgets it, for a holder
    // that runs its own.
    class RecalcHold
    {
    public:
        enum class AtEnd { RunOnce, Drop };
        RecalcHold(FourPs& heldPanel, AtEnd end);
        ~RecalcHold();
        RecalcHold(const RecalcHold&) = delete;
        RecalcHold& operator=(const RecalcHold&) = delete;

    private:
        FourPs& panel;
        const AtEnd atEnd;
    };
    // ---- detector frames: PanelFrames, forwarded (FourPsFrames.cpp) ----
    QVector<int> readFrameRows(const QMap<int, FrameSource>& fresh = {},
                               const QMap<int, double>& energies = {}, bool freshOnly = false);
    int frameBinning() const;
    void setFrameBinning(int n);
    // Flat and dark field files for TIFF rows that name none of their own.
    const QString& sessionFlat() const;
    const QString& sessionDark() const;
    // Takes them as a session names them, into "Flat Field" and "Dark
    // Field" too; reads nothing, since a session reads its rows after.
    void setFieldFiles(const QString& flat, const QString& dark);
    // Every row takes the frame of the stack nearest its energy.
    bool takeStackFrames(const FrameSource& stack);

public slots:
    void noticedNewEdge(double e);
    void setEdge();
    void updateMaps(bool f);
    void dispCalcConditions(bool f);
    void changedSubBGTypeForRef(bool f);
    void changedSubBGTypeForTarget(bool f);
    void removeAFile();
    void receiveNewDir(QString dir);
    void receiveNewEnergy(double e);
    void receiveNewFile(QString fname);
    void receiveNewRef(int n);
    void receiveNewRef1(QString fname);
    void receiveNewRef2(QString fname);
    void receiveNewRef3(QString fname);
    void receiveNewRef4(QString fname);
    void receiveNewTarget(QString fname);
    void receiveNewDispFiles(QStringList paths);
    void receiveNewPaths(QStringList paths);
    void calcBoth();
    // Each step says whether it ran; a refusal is in the log, and its
    // result fields are cleared.
    bool calcMap();
    bool calcTarget();
    void calcAndWrite();
    bool write();
    void clearLCFvs4PS(MouseC* m);
    void newColorLCFvs4PS(MouseC* m);
    void updateDMap();
    void draw(Displays::DispId id, DispABase* dab, QStylePainter* p);
    void drawMap(QStylePainter* p);
    void drawDMap(QStylePainter* p);
    void selectedNewMap();
    void receiveNowPosInMap(double x, double y);
    void receiveNowPosInDMap(double x, double y);
    bool lcf();
    void mPressedInAllMut(MouseC* m);
    void dClickedInMap(MouseC* m);

private:
    // The log line of text, appended; what the sinks are given.
    QString appendLogLine(const QString& text);
    // ---- detector frames ----
    friend class PanelFrames;
    PanelFrames* frameRows = nullptr;
    PanelAreas* areas = nullptr;
    PanelWindows* windowPlaces = nullptr;
    // ---- construction (FourPs.cpp), in the order the constructor runs ----
    void setUpReferenceRows();
    void setUpFileSelectors();
    void setUpLog();
    void setUpDisplays();
    void setUpMaps();
    void setUpButtonGroups();
    void setUpEnergyRows();
    void setUpHistograms();
    void wireInputs();
    void wireCalculations();
    void setUpConditions();
    void setUpMarkers();
    void wireHistogramSeries();
    void setUpToolTips();  // PanelTips
    // ---- energy-point table: PanelRows, forwarded (FourPsTable.cpp) ----
    PanelRows* energyTable = nullptr;
    void buildEnergyTable();
    void setEnergyDefaults();
    // A row's image was replaced or dropped: its data map and the results.
    void rowImageChanged();
    // A spectrum's dE was confirmed: its column of mu cells, then the results.
    void spectrumShifted();
    // A marker line of "Muts" moves or is let go. An energy line changes one
    // row only; the edge lines refit every spectrum.
    void allMutMarkerMoving();
    void allMutMarkerLetGo();
    int draggedEnergyRow() const;
    // ---- calculations (FourPsCalc.cpp) ----
    CalcInput readCalcInput() const;
    MapHistogramRanges readHistogramRanges() const;
    // work(), or a line in the log instead when it throws (StepGuard).
    bool guarded(const QString& step, const std::function<void()>& work);
    QLineEdit* fieldWidget(const CalcField& f) const;
    // Marks the fields the last run of each calculation refused for, and
    // gives back the others their plain look.
    void markRefusedFields();
    CalcFields mapRefusedFields, targetRefusedFields, lcfRefusedFields;
    QVector<QPointer<QLineEdit>> markedFields;
    // Why the last map calculation refused; empty after one that ran.
    QString mapRefusal;
    // ---- undo and redo: PanelUndo, which asks whether a change is under way ----
    friend class PanelUndo;
    PanelUndo* undo = nullptr;
    // ---- masks and regions ----
    friend class PanelMasks;
    PanelMasks* masks = nullptr;
    // ---- result files (FourPsWriter.cpp) ----
    bool warnOverwrite(const QString& fileName);
    // Exports of the panel's windows and frames refuse its inputs.
    void guardExports();
    // ---- maps (FourPsMaps.cpp) ----
    bool autoZRange();
    // The automatic colour range of a kind; false for kinds that have none.
    bool autoRangeOf(MapKind kind, double& min, double& max) const;
    void fitZRangeToData(bool extend);
    // The quantity of a map kind as the frame's title names it.
    QString mapKindTitle(MapKind kind) const;
    void showMapTitles();
    // "no data" beside each map's colour bar while it has pixels without a value.
    void showNoDataLegends();

    // Members in the panel's declared order.
    AFileSelect* mapFilesSelect = nullptr;
    RefFiles refFiles;
    QVector<AXafsFileSelect*> spectrumSelects;
    QVector<AEPoint*> energyPoints;
    MapResult mapResult;  // resultIsNonEquiv, resultHeader, resultPixels, resultWidth, resultHeight
    QVector<AMutE*> dispSpectra;
    AMutE* lcfFitCurve = nullptr;
    double targetA = 0.0;
    double targetValence = 0.0;
    TargetResult targetResult;
    LcfResult lcfResult;
    QVector<LcfVs4psPoint> lcfVs4psPoints;
    int lcfVs4psColour = 0;
    CColors colours;
    Displays* displays = nullptr;
    DispMBase* resultMap = nullptr;
    DispMBase* dataMap = nullptr;
    Histgram* valenceHist = nullptr;
    Histgram* thicknessHist = nullptr;
    QVector<Histgram*> ratioHists;
    QVector<Histgram*> dMutHists;

    int recalcHolds = 0;        // RecalcHold nesting
    bool recalcWanted = false;  // calcBoth was asked for during a hold

    QButtonGroup* mapKindGroup = nullptr;  // ids are the map kinds
    // The "Map Select" buttons and "Record Select" boxes, indexed by kind.
    std::array<QAbstractButton*, kMapKindCount> mapKindButtons{};
    std::array<QAbstractButton*, kMapKindCount> recordBoxes{};
    QButtonGroup* normGroup = nullptr;
    MarkLines* markersA = nullptr;  // "Muts"
    MarkLines* markersB = nullptr;  // "Ref1", "Ref2", "Target"
    // The range fields the histograms read: HgA* for valence and ratios,
    // HgT* for thickness and dMut.
    std::unique_ptr<HistgramEdits> valenceFields;
    std::unique_ptr<HistgramEdits> thicknessFields;

    // ---- graphs and maps (FourPsGraphs.cpp, FourPsMaps.cpp) ----
    // Connects the graph controls that no other wiring covers ("Full Range").
    void wireGraphs();
    // What each graph and map draws, read from the panel as it stands.
    MutsSnapshot mutsSnapshot() const;
    LcfVsMpsSnapshot lcfVsMpsSnapshot() const;
    HistogramSnapshot histogramSnapshot(Displays::DispId id) const;
    ScatterSnapshot scatterSnapshot() const;
    MapSnapshot resultMapSnapshot();
    MapSnapshot dataMapSnapshot() const;
    std::shared_ptr<ScatterDrawer> scatterDrawer;
    // The spectra of "Muts" in colour order: the five spectrum selectors, then
    // the display-only spectra. Entries may be null.
    QVector<AMutE*> allMutSpectra() const;
    // Valence of the first and second reference rows whose Use is ticked, 0
    // where there is none.
    void usedValences(double& v1, double& v2) const;
    // Reference rows that are used and hold a valid spectrum.
    int fittedRefCount() const;
    // The result map has the thirteen values per pixel to show.
    bool resultVectorsAvailable() const;
    double resultValue(qint64 index, MapKind kind) const;
    // The energy-point row the data map shows, null when it has no image.
    const AEPoint* dataMapRow() const;
    // A row's image as the data map draws it: a detector frame top down.
    static RowOrder rowOrderOf(const AEPoint* row);
    // Component kind of every pixel of the last map result, in one
    // contiguous row that paints can walk cheaply; rebuilt only when the
    // result or the kind has changed since the last call.
    class MapValueCache;
    std::shared_ptr<MapValueCache> resultMapValues;
    quint64 mapRuns = 0;  // map calculations so far, to tell the caches
    // The last map made again with its fit quality for an export, and the
    // map run it was made for.
    std::shared_ptr<MapResult> qualityMap;
    quint64 qualityMapRun = 0;
    const QVector<double>& resultMapCells(MapKind kind);
};
