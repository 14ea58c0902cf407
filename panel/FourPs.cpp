#include "FourPs.h"

#include <QButtonGroup>
#include <QDir>
#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include <iterator>

#include "AEPoint.h"
#include "AFileSelect.h"
#include "AMutE.h"
#include "ARefFile.h"
#include "AXafsFileSelect.h"
#include "FileDialogTitles.h"
#include "PanelAreas.h"
#include "PanelFrames.h"
#include "PanelMasks.h"
#include "PanelRows.h"
#include "PanelTips.h"
#include "PanelWindows.h"
#include "CalcInput.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "Displays.h"
#include "Histgram.h"
#include "HistgramEdits.h"
#include "HistogramRanges.h"
#include "MarkLine.h"
#include "MarkLines.h"
#include "PanelUndo.h"
#include "ScreenFit.h"
#include "TabOrder.h"

FourPs::FourPs(QWidget* parent)
    : QFrame(parent)
{
    mapResult.store = MapResult::Store::Planes;
    setupUi(this);
    // Before the selectors and rows are wired to it.
    frameRows = new PanelFrames(*this);
    setUpLog();
    setUpReferenceRows();
    setUpFileSelectors();
    setUpDisplays();
    setUpMaps();
    // Before the first recalculation, which applies the mask.
    masks = new PanelMasks(*this);
    guardExports();
    setUpButtonGroups();
    setUpEnergyRows();

    buildEnergyTable();
    setUpHistograms();
    FileDialogTitles::apply(*this);
    setEnergyDefaults();
    setEdge();

    wireInputs();

    // Each ends with a full recalculation; with nothing loaded yet their
    // refusals are the first lines of the log.
    changedSubBGTypeForRef(SubPostEforRef->isChecked());
    changedSubBGTypeForTarget(SubPostEforTarget->isChecked());

    wireCalculations();
    setUpConditions();
    setUpMarkers();
    wireHistogramSeries();
    wireGraphs();
    setUpToolTips();

    receiveNewDir(QDir::currentPath());
    // The result file's dialog starts here and keeps its own folder after
    // that; without one it would open wherever any dialog was last accepted.
    SaveFSelect->setDir(QDir::currentPath());
    // Once every row and selector has its place.
    TabOrder::followLayout(this);
    // Last: what the constructor set up is where the history starts.
    undo = new PanelUndo(*this);
}

FourPs::~FourPs()
{
    // The windows and rows below are deleted before the frame's children,
    // and a child may still signal while it goes (a line edit that loses the
    // focus finishes its editing): none of that may reach a panel that is
    // half gone.
    QList<QObject*> senders = findChildren<QObject*>();
    senders << &refFiles << displays << resultMap << dataMap;
    // The energy rows and their children are listed in addition to the frame's own children. An
    // object listed twice does no harm, as its second disconnect finds nothing left to undo.
    for (AEPoint* row : qAsConst(energyPoints))
        senders << row << row->findChildren<QObject*>();
    for (QObject* s : qAsConst(senders))
        if (s)
            s->disconnect(this);

    qDeleteAll(dispSpectra);
    delete lcfFitCurve;
    delete displays;
    delete resultMap;
    delete dataMap;
    qDeleteAll(energyPoints);
}

// ---- construction ----

namespace {

// Lines of log the splitter starts with, and the fewest it can be dragged to.
constexpr int logLinesShown = 6;
constexpr int logLinesAtLeast = 3;

}  // namespace

void FourPs::setUpLog()
{
    // The panel scrolls and the log stays in sight below it: the panel is
    // taller than many screens, and the log says why a calculation refused.
    areas = new PanelAreas(panelSplitter, panelScroll, FourPsFiles, FourPsAction, Message, logLinesShown,
                           logLinesAtLeast);
}

QSize FourPs::preferredSize() const
{
    const QSize contents = areas->contentsHint();
    const int scrollBar = panelScroll->verticalScrollBar()->sizeHint().width();
    const QMargins m = gridLayout->contentsMargins();
    const int frames = 2 * frameWidth() + 2 * panelScroll->frameWidth();
    return QSize(contents.width() + scrollBar + m.left() + m.right() + frames,
                 contents.height() + panelSplitter->handleWidth() + m.top() + m.bottom() + 2 * frames);
}

// The rows are appended to refFiles.refs and spectrumSelects in the same order, so one index
// serves both lists. This must run before setUpFileSelectors adds the target.
void FourPs::setUpReferenceRows()
{
    for (int k = 1; k <= 4; ++k) {
        auto* row = new ARefFile;
        RefFileLayout->addWidget(row, k - 1, 0);
        row->RefName->setText(tr("Ref %1").arg(k));
        refFiles.refs.append(row);
        // Signals of the single rows are passed on by refFiles, so that a listener such as
        // calcBoth needs one connection instead of four.
        connect(row, &ARefFile::changedUse, &refFiles, &RefFiles::changedUse);
        connect(row, &ARefFile::selectedFile, &refFiles, &RefFiles::selectedFile);
        spectrumSelects.append(row->XafsFS);
        row->setUse(k <= 2);
        row->Valence->setText(QString::number(k - 1, 'g', 6));
        row->Valence->setCursorPosition(0);
        connect(row, &ARefFile::foundNewEdge, this, &FourPs::noticedNewEdge);
    }
}

void FourPs::setUpFileSelectors()
{
    spectrumSelects.append(TargetFile);
    // A selector only takes `multi` into its dialog when its mode is applied.
    DispFSelect->multi = true;
    DispFSelect->setMode(AFileSelect::Open);
    mapFilesSelect = new AFileSelect(nullptr, AFileSelect::Open);
    mapFilesSelect->setObjectName(QStringLiteral("mapFilesSelect"));
    mapFilesSelect->multi = true;
    mapFilesSelect->setMode(AFileSelect::Open);
    for (AFileSelect* field : {FlatField, DarkField}) {
        connect(field, &AFileSelect::newDir, this, &FourPs::receiveNewDir);
        connect(field, &AFileSelect::newFilePath, frameRows, &PanelFrames::fieldFileChosen);
    }
}

void FourPs::setUpDisplays()
{
    displays = new Displays;
    connect(ShowDAB, &QPushButton::clicked, displays, [this] { ScreenFit::bringToFront(displays); });
    connect(displays, &Displays::draw, this, &FourPs::draw);
    DispABase* lcfVsMps = displays->disp(Displays::LcfVsMps);
    connect(lcfVsMps, &DispABase::mDClicked, this, &FourPs::clearLCFvs4PS);
    connect(lcfVsMps, &DispABase::mReleased, this, &FourPs::newColorLCFvs4PS);
    for (int k = 0; k < refFiles.refs.size(); ++k)
        refFiles.refs[k]->XafsFS->setDisplay(displays->disp(Displays::DispId(Displays::Ref1 + k)));
    TargetFile->setDisplay(displays->disp(Displays::Target));
    connect(&refFiles, &RefFiles::changedUse, this, &FourPs::calcBoth);
}

void FourPs::setUpMaps()
{
    resultMap = new DispMBase;
    dataMap = new DispMBase;
    resultMap->titleLabel()->setText(tr("Result Map"));
    resultMap->setWindowTitle(tr("Result Map"));
    dataMap->titleLabel()->setText(tr("Data Map"));
    dataMap->setWindowTitle(tr("Data Map"));

    // Beside the panel, clear of its table (the graph window was made just before).
    windowPlaces = new PanelWindows(this, areas, {displays, resultMap, dataMap},
                                    {[this] { return displays->sizeHint(); }, {}, {}});
    connect(ShowMap, &QPushButton::clicked, resultMap, [this] { ScreenFit::bringToFront(resultMap); });
    connect(resultMap, &DispMBase::draw, this, &FourPs::drawMap);
    resultMap->exportMap = [this] { askToExportResultMap(); };
    dataMap->exportMap = [this] { askToExportDataMap(); };
    connect(resultMap, &DispMBase::nowPos, this, &FourPs::receiveNowPosInMap);
    connect(resultMap, &DispMBase::mDClicked, this, &FourPs::dClickedInMap);
    connect(ShowDMap, &QPushButton::clicked, dataMap, [this] { ScreenFit::bringToFront(dataMap); });
    connect(dataMap, &DispMBase::draw, this, &FourPs::drawDMap);
    connect(dataMap, &DispMBase::nowPos, this, &FourPs::receiveNowPosInDMap);
    connect(MapWGrid, &QCheckBox::toggled, this, &FourPs::updateMaps);
}

void FourPs::setUpButtonGroups()
{
    // The ids are the map kinds.
    mapKindGroup = new QButtonGroup(this);
    mapKindGroup->setObjectName(QStringLiteral("mapKindGroup"));
    mapKindGroup->setExclusive(true);
    for (const MapKindInfo& k : kMapKinds) {
        const std::size_t i = std::size_t(k.kind);
        mapKindButtons[i] = findChild<QAbstractButton*>(QString::fromLatin1(k.mapButton));
        recordBoxes[i] = findChild<QAbstractButton*>(QString::fromLatin1(k.recordBox));
        Q_ASSERT(mapKindButtons[i] && recordBoxes[i]);
        mapKindGroup->addButton(mapKindButtons[i], int(k.kind));
    }
    connect(mapKindGroup, QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled), this,
            &FourPs::selectedNewMap);

    SaveFSelect->setMode(AFileSelect::Save);
    connect(WriteB, &QPushButton::clicked, this, &FourPs::calcAndWrite);
    connect(TypeNonEquiv, &QRadioButton::toggled, this, &FourPs::calcBoth);
    connect(NonEquivBGLinear, &QRadioButton::toggled, this, &FourPs::calcBoth);
}

void FourPs::setUpEnergyRows()
{
    for (int j = 1; j <= 8; ++j) {
        auto* row = new AEPoint;
        connect(row, &AEPoint::newDir, this, &FourPs::receiveNewDir);
        connect(row, &AEPoint::newEnergy, this, &FourPs::receiveNewEnergy);
        connect(row, &AEPoint::changedCB, frameRows, &PanelFrames::rowsChosen);
        connect(row, &AEPoint::changedCB, this, &FourPs::calcBoth);
        connect(row, &AEPoint::detectorFileChosen, frameRows, &PanelFrames::receiveDetectorFile);
        // Whatever image the row takes next, it no longer waits for a flat field.
        connect(row, &AEPoint::newData, this,
                [this, row] { frameRows->forgetLacking(int(energyPoints.indexOf(row))); });
        row->UseCB->setChecked(j <= 4);
        energyPoints.append(row);
    }
}

void FourPs::setUpHistograms()
{
    valenceFields.reset(new HistgramEdits(HgAFrom, HgATo, HgABoxes, HgAAuto));
    thicknessFields.reset(new HistgramEdits(HgTFrom, HgTTo, HgTBoxes, HgTAuto));
    valenceHist = new Histgram(valenceFields.get(), this);
    thicknessHist = new Histgram(thicknessFields.get(), this);
    for (int k = 0; k < refFiles.refs.size(); ++k) {
        ratioHists.append(new Histgram(valenceFields.get(), this));
        dMutHists.append(new Histgram(thicknessFields.get(), this));
    }
}

void FourPs::wireInputs()
{
    // Connected to editingFinished rather than to a change of text, so a half-typed number does
    // not move the edge.
    connect(PreEEndDE, &QLineEdit::editingFinished, this, &FourPs::setEdge);
    connect(EdgeE, &QLineEdit::editingFinished, this, &FourPs::setEdge);
    connect(PostEStartDE, &QLineEdit::editingFinished, this, &FourPs::setEdge);
    for (AXafsFileSelect* s : qAsConst(spectrumSelects)) {
        connect(s, &AFileSelect::newDir, this, &FourPs::receiveNewDir);
        // The selector reads the file in its own handler, connected first.
        connect(s, &AFileSelect::newFilePath, this, &FourPs::receiveNewFile);
        connect(s, &AXafsFileSelect::updated, this, &FourPs::spectrumShifted);
        connect(s, &AXafsFileSelect::updated, displays, QOverload<>::of(&QWidget::update));
    }
    connect(DispFSelect, &AFileSelect::newDir, this, &FourPs::receiveNewDir);
    connect(DispFSelect, &AFileSelect::newFilePaths, this, &FourPs::receiveNewDispFiles);
    connect(mapFilesSelect, &AFileSelect::newDir, this, &FourPs::receiveNewDir);
    connect(mapFilesSelect, &AFileSelect::newFilePaths, this, &FourPs::receiveNewPaths);
}

void FourPs::wireCalculations()
{
    connect(CalcTargetB, &QPushButton::clicked, this, &FourPs::calcTarget);
    connect(CalcMapB, &QPushButton::clicked, this, &FourPs::calcMap);
    connect(SubPostEforRef, &QRadioButton::toggled, this, &FourPs::changedSubBGTypeForRef);
    connect(SubPostEforTarget, &QRadioButton::toggled, this, &FourPs::changedSubBGTypeForTarget);

    normGroup = new QButtonGroup(this);
    normGroup->setObjectName(QStringLiteral("normGroup"));
    normGroup->setExclusive(true);
    // The ids are the value modes of the all-spectra graph.
    normGroup->addButton(NNone, Raw);
    normGroup->addButton(NBySubPre, SubPre);
    normGroup->addButton(NByEJ, ByEdgeJump);
    normGroup->addButton(NBy2Vics, ByTwoLines);
    const auto toggled = QOverload<QAbstractButton*, bool>::of(&QButtonGroup::buttonToggled);
    connect(normGroup, toggled, displays, QOverload<>::of(&QWidget::update));
    connect(normGroup, toggled, displays->disp(Displays::Muts), &DispABase::clearScale);

    connect(SelectedFs, QOverload<int>::of(&QComboBox::currentIndexChanged), displays,
            QOverload<>::of(&QWidget::update));
    connect(RemoveAFile, &QPushButton::clicked, this, &FourPs::removeAFile);
    connect(LCFB, &QPushButton::clicked, this, &FourPs::lcf);
}

void FourPs::setUpConditions()
{
    dispCalcConditions(DispCondsB->isChecked());
    connect(DispCondsB, &QCheckBox::toggled, this, &FourPs::dispCalcConditions);
    connect(Binning, QOverload<int>::of(&QComboBox::currentIndexChanged), frameRows,
            &PanelFrames::settingsChanged);
    connect(AlignFrames, &QCheckBox::toggled, frameRows, &PanelFrames::settingsChanged);
    connect(RepairCB, &QCheckBox::toggled, frameRows, &PanelFrames::settingsChanged);
    // The counts are read only for errors from them: the images then keep a
    // variance plane beside their absorbance.
    connect(ErrorsFrom, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int index) {
        for (AEPoint* row : qAsConst(energyPoints))
            row->setCounts(index == 1);
        frameRows->settingsChanged();
    });
    connect(displays->disp(Displays::Muts), &DispABase::mPressed, this, &FourPs::mPressedInAllMut);
    // The four-points options are shown for reference but are not the user's
    // to change.
    CConds3->setEnabled(false);
}

namespace {

// The edge line and the two region lines, whose fields hold offsets from it.
void addEdgeMarkers(MarkLines* set, QLineEdit* edge, QLineEdit* preEnd, QLineEdit* postStart)
{
    // The edge goes first, because the two other lines refer to it by index 0.
    for (QLineEdit* field : {edge, preEnd, postStart}) {
        auto* line = new MarkLine(field, MarkLine::Vertical, set);
        line->index = set->lines.size();
        if (field != edge) {
            // These fields hold offsets: with the edge at 7112 and -50 in the field, the line
            // stands at 7062.
            line->relative = true;
            line->refIndex = 0;
        }
        set->lines.append(line);
    }
}

}  // namespace

void FourPs::setUpMarkers()
{
    markersA = new MarkLines(this);
    addEdgeMarkers(markersA, EdgeE, PreEEndDE, PostEStartDE);
    for (AEPoint* row : qAsConst(energyPoints)) {
        auto* marker = new MarkLine(row->Energy, MarkLine::Vertical, markersA);
        marker->index = markersA->lines.size();
        markersA->lines.append(marker);
    }
    displays->disp(Displays::Muts)->area()->markLines = markersA;
    connect(markersA, &MarkLines::moving, this, &FourPs::allMutMarkerMoving);
    connect(markersA, &MarkLines::newPos, this, &FourPs::allMutMarkerLetGo);

    markersB = new MarkLines(this);
    addEdgeMarkers(markersB, EdgeE, PreEEndDE, PostEStartDE);
    for (Displays::DispId id : {Displays::Ref1, Displays::Ref2, Displays::Target})
        displays->disp(id)->area()->markLines = markersB;
    connect(markersB, &MarkLines::moving, displays, QOverload<>::of(&QWidget::update));
    connect(markersB, &MarkLines::moving, this, &FourPs::setEdge);
    connect(markersB, &MarkLines::newPos, this, [this] {
        const RecalcHold hold(*this, RecalcHold::AtEnd::RunOnce);
        setEdge();
        calcBoth();
    });
}

int FourPs::draggedEnergyRow() const
{
    // The three edge lines come first in the set, then one line per row.
    const int row = markersA->grabbed - 3;
    return row >= 0 && row < energyPoints.size() ? row : -1;
}

// Dragging an energy line only repaints, while dragging an edge line refits the spectra through
// setEdge. The energy row itself is refreshed once the marker is let go.
void FourPs::allMutMarkerMoving()
{
    if (draggedEnergyRow() >= 0)
        displays->update();
    else
        setEdge();
}

void FourPs::allMutMarkerLetGo()
{
    const RecalcHold hold(*this, RecalcHold::AtEnd::RunOnce);
    const int row = draggedEnergyRow();
    if (row >= 0) {
        energyTable->refreshMu(energyPoints[row]);
        displays->update();
    } else {
        setEdge();
    }
    calcBoth();
}

void FourPs::spectrumShifted()
{
    // sender() is the selector that signalled. The index is -1 when it is not in the list, and
    // then only calcBoth runs.
    const int index = spectrumSelects.indexOf(qobject_cast<AXafsFileSelect*>(sender()));
    if (index >= 0 && index < refFiles.refs.size()) {
        receiveNewRef(index);  // ends with the recalculation
        return;
    }
    if (index == spectrumSelects.size() - 1)
        receiveNewTarget(QString());
    calcBoth();
}

void FourPs::wireHistogramSeries()
{
    for (QAbstractButton* b :
         std::initializer_list<QAbstractButton*>{HgValence, HgRatio1, HgRatio2, HgRatio3, HgRatio4, HgAmount,
                                                 HgdMut1, HgdMut2, HgdMut3, HgdMut4, HgMut0, HgC1, HgC2})
        connect(b, &QAbstractButton::toggled, displays, QOverload<>::of(&QWidget::update));
}

void FourPs::setUpToolTips()
{
    PanelTips::apply(*this);
}

// ---- queries ----

void FourPs::showMessage(const QString& text)
{
    const QString oneLine = appendLogLine(text);
    if (messageSink)
        messageSink(oneLine);
}

void FourPs::showWarning(const QString& text)
{
    const QString oneLine = appendLogLine(text);
    if (warningSink)
        warningSink(oneLine);
    else if (messageSink)
        messageSink(oneLine);
}

QString FourPs::appendLogLine(const QString& text)
{
    const QString oneLine = text.simplified();
    // At the end of the log whatever the user has clicked or selected in it:
    // inserting at a selection would replace the selected lines.
    QTextCursor cursor = Message->textCursor();
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(oneLine + QLatin1Char('\n'));
    Message->setTextCursor(cursor);
    Message->moveCursor(QTextCursor::End);
    return oneLine;
}

MapKind FourPs::selectedMapKind() const
{
    // From the last kind down; the first is what is left when no other
    // button is checked.
    for (int kind = kMapKindCount - 1; kind > 0; --kind)
        if (mapKindButtons[std::size_t(kind)]->isChecked())
            return MapKind(kind);
    return MapKind::Ratio1;
}

bool FourPs::isRecorded(MapKind kind) const
{
    return isMapKind(int(kind)) && recordBoxes[std::size_t(kind)]->isChecked();
}

QString FourPs::mapKindName(MapKind kind)
{
    if (!isMapKind(int(kind)))
        return QStringLiteral("UnKnown");
    return QString::fromLatin1(kMapKinds[std::size_t(kind)].fileName);
}

MutMode FourPs::allMutNormMode() const
{
    if (NNone->isChecked())
        return Raw;
    if (NBySubPre->isChecked())
        return SubPre;
    if (NByEJ->isChecked())
        return ByEdgeJump;
    if (NBy2Vics->isChecked())
        return ByTwoLines;
    return NoMode;
}

bool FourPs::ratioSeriesShown(int n) const
{
    const QAbstractButton* const series[] = {HgRatio1, HgRatio2, HgRatio3, HgRatio4};
    // n counts the fitted references, while the buttons belong to the rows. If fittedRefRow gives
    // row 2 for n = 1, HgRatio3 decides; kNoRow or a row beyond the four buttons counts as not
    // shown.
    const int row = Methods::fittedRefRow(readCalcInput().refs, n);
    return row != kNoRow && row < int(std::size(series)) && series[row]->isChecked();
}

bool FourPs::dMutSeriesShown(int n) const
{
    const QAbstractButton* const series[] = {HgdMut1, HgdMut2, HgdMut3, HgdMut4};
    const int row = Methods::fittedRefRow(readCalcInput().refs, n);
    return row != kNoRow && row < int(std::size(series)) && series[row]->isChecked();
}

void FourPs::refValenceRange(double& min, double& max, double& width) const
{
    const ValenceRange r = Methods::refValenceRange(readCalcInput().refs);
    min = r.min;
    max = r.max;
    width = r.width;
}

int FourPs::shownEnergyPoint() const
{
    // The first row whose button is checked wins, and row 0 is the answer when none is.
    for (int i = 0; i < energyPoints.size(); ++i)
        if (energyPoints[i]->ShowMapB->isChecked())
            return i;
    return 0;
}

// ---- small slots ----

void FourPs::noticedNewEdge(double e)
{
    EdgeE->setText(QString::number(e, 'g', 6));
    EdgeE->setCursorPosition(0);
    // Only a spectrum read reports an edge, and the panel's receiveNewFile
    // that follows it recalculates: once for the file, not once more here.
    const RecalcHold hold(*this, RecalcHold::AtEnd::Drop);
    setEdge();
}

void FourPs::setEdge()
{
    const double e0 = EdgeE->text().toDouble();
    const double pre = e0 + PreEEndDE->text().toDouble();
    const double post = e0 + PostEStartDE->text().toDouble();
    auto moveLines = [&](AMutE& m) {
        m.preEdgeEnd = pre;
        m.edge = e0;
        m.postEdgeStart = post;
        m.fitLines();
    };
    for (AXafsFileSelect* s : qAsConst(spectrumSelects))
        moveLines(*s);
    for (AMutE* m : qAsConst(dispSpectra))
        moveLines(*m);
    {
        // Each reference's column asks for the recalculation: one is enough.
        const RecalcHold hold(*this, RecalcHold::AtEnd::RunOnce);
        for (int k = 0; k < 4; ++k)
            receiveNewRef(k);
    }
    displays->update();
}

void FourPs::dispCalcConditions(bool f)
{
    CConds->setVisible(f);
}

void FourPs::changedSubBGTypeForRef(bool f)
{
    const RecalcHold hold(*this, RecalcHold::AtEnd::RunOnce);
    for (ARefFile* row : qAsConst(refFiles.refs))
        row->XafsFS->subPost = f;
    for (int k = 0; k < 4; ++k)
        receiveNewRef(k);
    calcBoth();
}

void FourPs::changedSubBGTypeForTarget(bool f)
{
    TargetFile->subPost = f;
    receiveNewTarget(QString());
    calcBoth();
}

void FourPs::removeAFile()
{
    const int i = SelectedFs->currentIndex();
    // dispSpectra and the combo box are parallel lists, so the index must be valid in both before
    // either is touched.
    if (dispSpectra.isEmpty() || i < 0 || i >= SelectedFs->count() || i >= dispSpectra.size())
        return;
    // Out of the list before the combo box announces its new current entry.
    AMutE* removed = dispSpectra.takeAt(i);
    SelectedFs->removeItem(i);
    // Only now, when neither the list nor the combo box holds an entry for it any more.
    delete removed;
}

void FourPs::receiveNewDir(QString dir)
{
    for (AEPoint* row : qAsConst(energyPoints))
        row->FileSelect->setDir(dir);
    for (AXafsFileSelect* s : qAsConst(spectrumSelects))
        s->setDir(dir);
    DispFSelect->setDir(dir);
    mapFilesSelect->setDir(dir);
    FlatField->setDir(dir);
    DarkField->setDir(dir);
}

void FourPs::receiveNewFile(QString fname)
{
    const int index = spectrumSelects.indexOf(qobject_cast<AXafsFileSelect*>(sender()));
    const RecalcHold hold(*this, RecalcHold::AtEnd::RunOnce);
    if (index >= 0 && index < targetSelector)
        receiveNewRef(index);
    else if (index == targetSelector)
        receiveNewTarget(fname);
    calcBoth();
}

// This slot and the three after it tie receiveNewRef to a fixed row; the path they are given is
// ignored.
void FourPs::receiveNewRef1(QString)
{
    receiveNewRef(0);
}

void FourPs::receiveNewRef2(QString)
{
    receiveNewRef(1);
}

void FourPs::receiveNewRef3(QString)
{
    receiveNewRef(2);
}

void FourPs::receiveNewRef4(QString)
{
    receiveNewRef(3);
}

void FourPs::receiveNewDispFiles(QStringList paths)
{
    // One recalculation for the choice, not one per file.
    const RecalcHold hold(*this, RecalcHold::AtEnd::RunOnce);
    for (const QString& path : qAsConst(paths)) {
        auto* spectrum = new AMutE;
        if (!spectrum->readFile(path)) {
            delete spectrum;
            continue;
        }
        dispSpectra.append(spectrum);
        SelectedFs->addItem(path);
        setEdge();
        displays->update();
    }
}
