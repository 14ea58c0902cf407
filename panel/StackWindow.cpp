/*
 * Lets the user open a stack of frames, look at a frame, a map and a spectrum of it, and run the
 * stack analysis on a thread beside the window. Opening replaces the source and clears what
 * belonged to the previous stack; the setting fields then give the model that normalises the shown
 * spectrum. An analysis works on its own job, and its end comes back to the window's thread as a
 * queued call, which joins the thread before it takes the results. The fields are mirrored in the
 * panel's stackSettings, from which a new window restores itself. Refusals go to the status line
 * and the panel, and the state before them is largely kept.
 */
#include "StackWindow.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>

#include <algorithm>
#include <cmath>
#include <new>

#include "DispABase.h"
#include "DispArea.h"
#include "DispMBase.h"
#include "AEPoint.h"
#include "BusyWork.h"
#include "FourPs.h"
#include "FrameImage.h"
#include "GuardedRead.h"
#include "Hdf5Chooser.h"
#include "Mask.h"
#include "MaskFile.h"
#include "PanelSession.h"
#include "Parallel.h"
#include "Progress.h"
#include "ScreenFit.h"
#include "StackModel.h"
#include "StackSession.h"
#include "WidgetExport.h"
#include "WriteGuard.h"
#include "cBar.h"

// One run of the analysis, with its inputs and what it yields. The window fills the inputs before
// the thread starts and takes result, error and ran after joining it; in between it touches
// progress alone, to read the fraction or to cancel.
struct StackWindow::Job
{
    StackSettings settings;
    std::vector<double> energies;
    // Empty when the session names no mask file.
    QByteArray mask;
    // Shared with the window, so the samples stay open for as long as the run needs them.
    std::shared_ptr<StackSource> source;
    Progress progress;
    StackResult result;
    QString error;
    // True only for a run that completed; a cancelled run is set back to false when its end is
    // handled, even if it got through.
    bool ran = false;
};

namespace {

// A window [low, high] typed in two fields: both empty for the default.
bool rangeOf(const QLineEdit* low, const QLineEdit* high, const QString& name,
             std::optional<SessionFile::Range>& out, QString& error)
{
    const QString a = low->text().trimmed();
    const QString b = high->text().trimmed();
    // Cleared first, so that a refused or empty window leaves no older range behind in out.
    out.reset();
    if (a.isEmpty() && b.isEmpty())
        return true;
    // One field alone is refused, because the empty one does not convert to a number: "7100" and
    // "" give an error, not a half-open window. Equal ends are refused too, as lo < hi fails for
    // 7100 and 7100.
    bool okA = false, okB = false;
    const double lo = a.toDouble(&okA);
    const double hi = b.toDouble(&okB);
    if (!okA || !okB || !std::isfinite(lo) || !std::isfinite(hi) || !(lo < hi)) {
        error = StackWindow::tr(
                    "the %1 is not two numbers in eV, the lower first (leave both empty for the default)")
                    .arg(name);
        return false;
    }
    out = SessionFile::Range{lo, hi};
    return true;
}

void showRange(QLineEdit* low, QLineEdit* high, const std::optional<SessionFile::Range>& r)
{
    // Ten significant digits bring back a typed energy such as 7112.25 unchanged, without trailing
    // zeros.
    low->setText(r ? QString::number(r->low, 'g', 10) : QString());
    high->setText(r ? QString::number(r->high, 'g', 10) : QString());
}

}  // namespace

StackWindow* StackWindow::existing(const FourPs& panel)
{
    // The window is a child of its panel, so the panel's direct children are the only record of
    // it; the search goes by type, with any object name.
    return panel.findChild<StackWindow*>(QString(), Qt::FindDirectChildrenOnly);
}

StackWindow* StackWindow::of(FourPs& panel)
{
    if (StackWindow* w = existing(panel))
        return w;
    // Not leaked: the constructor hands the panel to QMainWindow as parent, which deletes the
    // window with itself.
    return new StackWindow(panel);
}

StackWindow::StackWindow(FourPs& owner)
    : QMainWindow(&owner)
    , panel(owner)
{
    setupUi(this);
    setObjectName(QStringLiteral("stackWindow"));
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("Stack"));
    analysisProgress->setRange(0, 1000);
    memoryNote = new QLabel(this);
    memoryNote->setObjectName(QStringLiteral("memoryNote"));
    statusLine->addPermanentWidget(memoryNote);
    // Tooltips say what each field is; the labels stay short so that the
    // window fits a laptop's screen.
    const int column = settingsBox->sizeHint().width();
    // The width is capped at what the settings box asks for, so that a long file name or button
    // text cannot widen the column. The scree plot takes the same cap in setUpViews, which
    // therefore has to come after this loop.
    for (QWidget* w : std::initializer_list<QWidget*>{settingsBox, exportBox, useInPanelButton,
                                                      usePlannedButton, stackFileLabel})
        w->setMaximumWidth(column);
    cancelButton->setEnabled(false);
    // The views are created here and connected in wire, so the two calls cannot change places.
    setUpViews();
    wire();
    // Exports from this window and its frames never replace the panel's inputs.
    const QPointer<StackWindow> self(this);
    // The callback holds a guarded pointer, since it may be asked after the window has gone; it
    // then answers with an empty text.
    WidgetExport::setRefusal(this,
                             [self](const QString& path) { return self ? self->refusal(path) : QString(); });
    resize(1280, 720);
    ScreenFit::fitOnFirstShow(this, &panel);
    // Last, because it may open the session's stack, which draws into the views and moves the
    // slider that the steps above have set up.
    restoreState();
}

StackWindow::~StackWindow()
{
    // The fields outlive this part of the window: one that loses its focus
    // as the window closes must reach neither it nor the panel, which has
    // gone first.
    for (QWidget* w : findChildren<QWidget*>())
        disconnect(w, nullptr, this, nullptr);
    // The thread reads the stack and fills its job: it ends before they go.
    if (worker.joinable()) {
        // A joinable worker implies a job: analyse sets job before it starts the thread, and
        // analysisEnded joins before it gives the job up. Cancelling first keeps the join from
        // waiting for the whole analysis.
        job->progress.cancel();
        worker.join();
    }
}

void StackWindow::setUpViews()
{
    // Each view in its place of the form, named and titled.
    const auto place = [this](auto* view, QLayout* holder, const char* name, const QString& title) {
        view->setObjectName(QLatin1String(name));
        view->titleLabel()->setText(title);
        holder->addWidget(view);
        return view;
    };
    frameMap = place(new DispMBase(this), frameHolder, "stackFrameView", tr("Frame"));
    kindMap = place(new DispMBase(this), mapHolder, "stackMapView", tr("Map"));
    spectrumPlot = place(new DispABase(this), spectrumHolder, "stackSpectrumGraph", tr("Spectrum"));
    spectrumPlot->setXYTitle(tr("Energy (eV)"), tr("Normalised"));
    histogramPlot = place(new DispABase(this), histogramHolder, "stackHistogram", tr("Histogram"));
    histogramPlot->setXYTitle(tr("Value"), tr("Pixels"));
    screePlot = place(new DispABase(this), screeHolder, "stackScree", tr("Components"));
    screePlot->setXYTitle(tr("PC"), tr("Variance"));
    screePlot->setMaximumWidth(settingsBox->maximumWidth());
    viewsGrid->setRowStretch(0, 3);
    viewsGrid->setRowStretch(1, 2);
    viewsGrid->setColumnStretch(0, 1);
    viewsGrid->setColumnStretch(1, 1);
    // Read-outs of their own length, so that the window fits a laptop's screen.
    for (DispMBase* view : {frameMap, kindMap})
        for (QLineEdit* field : view->findChildren<QLineEdit*>())
            if (field != view->maxEdit() && field != view->minEdit())
                field->setMaximumWidth(field->minimumWidth());
    // The map view's own export goes through the button, so both ways ask for the file and report
    // errors alike.
    kindMap->exportMap = [this] { exportMapButton->click(); };
}

void StackWindow::wire()
{
    connect(frameMap, &DispMBase::draw, this, &StackWindow::drawFrame);
    connect(kindMap, &DispMBase::draw, this, &StackWindow::drawMap);
    connect(spectrumPlot, &DispABase::draw, this, &StackWindow::drawSpectrum);
    connect(histogramPlot, &DispABase::draw, this, &StackWindow::drawHistogram);
    // A range typed into the colour bar's fields counts the histogram over it.
    connect(kindMap->colorBar(), &cBar::newScale, this, &StackWindow::countHistogram);
    connect(screePlot, &DispABase::draw, this, &StackWindow::drawScree);
    for (DispMBase* view : {frameMap, kindMap}) {
        connect(view, &DispMBase::mPressed, this, [this, view](MouseC* m) { pressed(view, m); });
        connect(view, &DispMBase::mDragging, this, [this, view](MouseC* m) { dragged(view, m); });
        connect(view, &DispMBase::mReleased, this, [this, view](MouseC* m) { released(view, m); });
        connect(view, &DispMBase::nowPos, this, [this, view](double x, double y) { readOut(view, x, y); });
    }
    connect(frameSlider, &QSlider::valueChanged, this, &StackWindow::showFrame);
    // An emptied box reports index -1, which has no kind to show.
    connect(kindBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int at) {
        if (at >= 0)
            showKind(StackKind(kindBox->itemData(at).toInt()));
    });
    connect(analyseButton, &QPushButton::clicked, this, &StackWindow::analyse);
    connect(cancelButton, &QPushButton::clicked, this, &StackWindow::cancel);
    connect(useInPanelButton, &QPushButton::clicked, this, &StackWindow::useInPanel);
    connect(usePlannedButton, &QPushButton::clicked, this, &StackWindow::usePlannedEnergies);
    connect(showNormalised, &QCheckBox::toggled, this, [this](bool normalised) {
        spectrumPlot->setXYTitle(tr("Energy (eV)"), normalised ? tr("Normalised") : tr("Absorbance"));
        spectrumPlot->clearScale();
        spectrumPlot->update();
    });
    // A setting changed: kept for the session, and the shown spectrum
    // normalised and fitted the new way.
    const auto changed = [this] {
        // restoreState sets the boxes one after another and each change arrives here; storing then
        // would overwrite the session with fields that are not restored yet.
        if (restoring)
            return;
        // The model has to be rebuilt before the spectrum is shown again, because showMu
        // normalises with whatever model is current.
        storeState();
        refreshModel();
        if (!shownMu.empty())
            showMu(shownMu, spectrumName);
    };
    for (QLineEdit* field : {preLow, preHigh, postLow, postHigh, fitLow, fitHigh, pcaLow, pcaHigh})
        connect(field, &QLineEdit::editingFinished, this, changed);
    connect(linesBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, changed);
    connect(sumToOne, &QCheckBox::toggled, this, changed);
    connect(nonNegative, &QCheckBox::toggled, this, changed);
    connect(sdMaps, &QCheckBox::toggled, this, changed);
    // The counts are stored without rebuilding the model or redrawing the spectrum; analyse reads
    // them from the boxes when it starts.
    for (QSpinBox* box : {components, scores, clusters})
        connect(box, QOverload<int>::of(&QSpinBox::valueChanged), this, [this] {
            if (!restoring)
                storeState();
        });
    connect(&progressTimer, &QTimer::timeout, this, [this] {
        // The bar runs from 0 to 1000, so a fraction of 0.4237 shows as 424. Between runs there is
        // no job and the bar keeps its last value.
        if (job)
            analysisProgress->setValue(int(std::lround(job->progress.fraction() * 1000.0)));
    });
    progressTimer.setInterval(100);

    connect(exportMapButton, &QPushButton::clicked, this, [this] {
        // Taken before the file dialog opens: its event loop lets a running analysis end
        // meanwhile, and that refills the kind box.
        const std::optional<StackKind> kind = shownKind();
        if (!kind) {
            say(tr("There is no map to export: analyse the stack first."));
            return;
        }
        const QString path =
            QFileDialog::getSaveFileName(this, tr("Export Map"), QString(),
                                         tr("Pictures (*.png);;Float TIFF (*.tif);;CSV tables (*.csv)"));
        // An empty path means the dialog was dismissed, which is no error and is passed over
        // without a message.
        QString error;
        if (!path.isEmpty() && !exportMap(path, *kind, error))
            say(error);
    });
    connect(exportSpectraButton, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, tr("Export Spectra"), QString(), tr("CSV tables (*.csv)"));
        QString error;
        if (!path.isEmpty() && !exportSpectra(path, error))
            say(error);
    });
    connect(exportGraphButton, &QPushButton::clicked, this,
            [this] { WidgetExport::askAndSave(spectrumPlot->content(), this); });
    connect(exportResultsButton, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, tr("Export Results File"), QString(), tr("HDF5 files (*.h5)"));
        QString error;
        if (!path.isEmpty() && !exportResults(path, error))
            say(error);
    });
}

void StackWindow::say(const QString& text)
{
    statusLine->showMessage(text);
    panel.showMessage(text);
}

QString StackWindow::refusal(const QString& path) const
{
    // The open stack is added to the panel's inputs, so that an export cannot replace the file
    // whose frames are still being read.
    QVector<SessionInput> inputs = panel.sessionInputs();
    if (!input.file.isEmpty())
        inputs.append({input.file, tr("Stack")});
    return WriteGuard::refusal(path, inputs);
}

int StackWindow::frameCount() const
{
    return source ? source->frames() : 0;
}

const std::vector<double>& StackWindow::frameEnergies() const
{
    // The function returns a reference, so without a stack it needs an empty list that outlives
    // the call. With a stack the reference is into the source and holds only as long as that
    // source does.
    static const std::vector<double> none;
    return source ? source->energies() : none;
}

// ---- the stack ----

bool StackWindow::openFile(const QString& path)
{
    StackInput in;
    in.file = QFileInfo(path).absoluteFilePath();
    // An HDF5 file takes its flat and dark from datasets chosen inside it; a file of another kind
    // takes those of the panel.
    in.hdf5 = DetectorFile::kindOf(in.file) == DetectorFile::Kind::Hdf5;
    // The panel's binning and fields, as its rows would read the file.
    in.binning = panel.frameBinning();
    if (!in.hdf5) {
        in.flat = panel.sessionFlat();
        in.dark = panel.sessionDark();
    }
    Hdf5Datasets chosen;
    if (in.hdf5 && Hdf5Chooser::ask(in.file, this, chosen)) {
        in.dataset = chosen.frames;
        in.flatDataset = chosen.flat;
        in.darkDataset = chosen.dark;
        in.energyDataset = chosen.energy;
    }
    return openStack(in);
}

bool StackWindow::openStack(const StackInput& in)
{
    // A run in progress reads the current source, and its maps would be delivered as results of
    // the newly opened stack, whose size may differ.
    if (analysing()) {
        say(tr("The stack [%1] was not opened: an analysis is running; cancel it first.").arg(in.file));
        return false;
    }
    // Opened into an object of its own: the members change only once the file has been read and
    // found to hold at least two frames, so a refusal leaves the shown stack as it was.
    auto opened = std::make_shared<StackSource>();
    QString error;
    bool ok = false;
    // Two failures are told apart here: the guarded call itself not completing, and open reporting
    // a problem. Either one leaves its reason in error.
    if (!GuardedRead::run([&] { ok = opened->open(in, error); }, error) || !ok) {
        say(tr("The stack [%1] was not opened: %2").arg(in.file, error));
        return false;
    }
    if (opened->frames() < 2) {
        say(tr("The stack [%1] was not opened: it holds one frame; the panel's rows take single frames.")
                .arg(in.file));
        return false;
    }
    input = in;
    source = opened;
    results.reset();
    counted = Counted();
    // The old spectrum has one value per frame of the old stack; showMu would look these up in the
    // energies of the new one, which may be fewer.
    shownMu.clear();
    spectrum = StackSpectrum();
    picked = QRect();
    // With no frame shown, stateOf leaves the session's frame number alone until one has been
    // read.
    frameShown = -1;
    stackFileLabel->setText(QFileInfo(in.file).fileName());
    stackFileLabel->setToolTip(in.file);
    for (const QString& line : source->alignmentLog())
        panel.showMessage(tr("Stack: %1").arg(line));
    say(tr("Stack [%1]: %2 frames of %3 x %4 pixels, energies from %5")
            .arg(in.file)
            .arg(source->frames())
            .arg(source->width())
            .arg(source->height())
            .arg(source->energySource()));
    frameMap->area()->scaleSet = false;
    kindMap->area()->scaleSet = false;
    fillKinds();
    {
        // Blocked because setRange and setValue would each call showFrame, reading and storing
        // frames on the way; the wanted one is read once below. A stored frame 120 in a stack of
        // 80 frames is brought down to 79, the last index.
        const QSignalBlocker block(frameSlider);
        frameSlider->setRange(0, source->frames() - 1);
        frameSlider->setValue(std::clamp(panel.stackSettings.value_or(SessionFile::Stack()).frame.value_or(0),
                                         0, source->frames() - 1));
    }
    readFrame(frameSlider->value());
    // After the new source is in place, as the model is built from its energies, and before
    // showPixel, which normalises with it.
    refreshModel();
    storeState();
    // Where a pixel's spectrum is slow to read because every frame is
    // decoded whole for it (one row of one frame, timed, tells), the samples
    // are kept in memory, so that the clicks answer at once.
    memoryNote->clear();
    if (source->compressed()) {
        QElapsedTimer clock;
        clock.start();
        std::vector<float> row(size_t(source->width()));
        QString why;
        const bool read = source->read(source->height() / 2, 1, {source->frames() / 2}, row.data(), why);
        // The time of the one row stands for what each frame costs a pixel's spectrum. At 3 ms a
        // row, a stack of 400 frames is reckoned at 1200 ms per click, and that is compared with
        // SlowPixelMs. A failed trial read leaves the samples in the file.
        if (read && clock.nsecsElapsed() / 1e6 * source->frames() > double(SlowPixelMs)) {
            bool keptThem = false;
            BusyWork::run(tr("Keeping the samples of %1 in memory").arg(QFileInfo(in.file).fileName()),
                          [&] { keptThem = source->keepSamples(why); });
            if (keptThem) {
                // Shifting by 20 bits turns bytes into whole units of 1048576, rounded down.
                memoryNote->setText(tr("Samples in memory: %1 MB").arg(source->keptBytes() >> 20));
                say(tr("The samples of [%1] are kept in memory (%2 MB): its frames are compressed, and a pixel's spectrum would decode every one of them.")
                        .arg(in.file)
                        .arg(source->keptBytes() >> 20));
            } else {
                say(tr("The samples of [%1] are read from the file for every spectrum: %2")
                        .arg(in.file, why));
            }
        }
    }
    // A spectrum from the start: the middle pixel's.
    showPixel(source->width() / 2, source->height() / 2);
    spectrumPlot->clearScale();
    spectrumPlot->update();
    screePlot->update();
    histogramPlot->update();
    return true;
}

void StackWindow::readFrame(int frame)
{
    if (!source || frame < 0 || frame >= source->frames())
        return;
    const int w = source->width();
    const int h = source->height();
    // Read into a local buffer and moved to the member only on success, so a frame that cannot be
    // read leaves the one before it on the screen.
    std::vector<float> values;
    QString error;
    bool ok = false;
    if (!GuardedRead::run(
            [&] {
                values.resize(size_t(w) * size_t(h));
                ok = source->read(0, h, {frame}, values.data(), error);
            },
            error)
        || !ok) {
        say(tr("Frame %1 of [%2] was not read: %3").arg(frame).arg(input.file, error));
        return;
    }
    frameValues = std::move(values);
    frameShown = frame;
    // The colour range spans the finite samples, since one nan or infinity would spoil it. A frame
    // of one value, say 2.0 throughout, gets 2.0 to 3.0, and a frame without a finite sample gets
    // 0 to 1, so the range has a width.
    float lo = 0, hi = 0;
    bool any = false;
    for (float v : frameValues)
        if (std::isfinite(v)) {
            lo = any ? std::min(lo, v) : v;
            hi = any ? std::max(hi, v) : v;
            any = true;
        }
    frameMap->setZRange(lo, hi > lo ? hi : lo + 1.0f);
    const std::vector<double>& e = source->energies();
    // Frames are counted from 0 in the code and from 1 in the texts: index 0 of 80 reads "1 of
    // 80". A frame without an energy in the list leaves the number blank.
    frameEnergy->setText(
        tr("%1 of %2: %3 eV")
            .arg(frame + 1)
            .arg(source->frames())
            .arg(size_t(frame) < e.size() ? QString::number(e[size_t(frame)], 'f', 2) : QString()));
    frameMap->titleLabel()->setText(tr("Frame %1").arg(frame + 1));
    frameMap->area()->update();
}

void StackWindow::showFrame(int frame)
{
    if (!source)
        return;
    // The slider decides which frame is shown. A call with another number only moves it, and its
    // signal calls this again with the two equal; a number beyond the stack is clamped by the
    // slider to its range.
    if (frameSlider->value() != frame) {
        frameSlider->setValue(frame);  // comes back here
        return;
    }
    readFrame(frame);
    storeState();
}

int StackWindow::shownFrame() const
{
    // Set by a successful read, so it is -1 before the first one and can lag behind the slider
    // when a frame could not be read.
    return frameShown;
}

// ---- settings and the session ----

SessionFile::Stack StackWindow::stateOf() const
{
    // Starts from what the panel already holds, so that entries without a field in this window,
    // such as the mask file, survive being stored again.
    SessionFile::Stack s = panel.stackSettings.value_or(SessionFile::Stack());
    if (!input.file.isEmpty()) {
        // An empty name is stored as no entry rather than as an empty one.
        const auto text = [](const QString& v) { return v.isEmpty() ? std::optional<QString>() : v; };
        s.file = input.file;
        s.dataset = text(input.dataset);
        s.energyDataset = text(input.energyDataset);
        s.flatDataset = text(input.flatDataset);
        s.darkDataset = text(input.darkDataset);
        s.energies = text(input.energies);
        s.flat = text(input.flat);
        s.dark = text(input.dark);
    }
    // A window that is mistyped is stored as none, and its message is dropped here; settingsOf
    // checks the same fields again and reports it.
    QString ignored;
    rangeOf(preLow, preHigh, QString(), s.preRange, ignored);
    rangeOf(postLow, postHigh, QString(), s.postRange, ignored);
    rangeOf(fitLow, fitHigh, QString(), s.fitRange, ignored);
    rangeOf(pcaLow, pcaHigh, QString(), s.pcaRange, ignored);
    s.lines = linesBox->currentIndex() == 1 ? QStringLiteral("victoreen") : QStringLiteral("linear");
    s.sumToOne = sumToOne->isChecked();
    s.nonNegative = nonNegative->isChecked();
    // Off is left out, so that a session without them reads as before.
    if (sdMaps->isChecked())
        s.sdMaps = true;
    s.components = components->value();
    s.scores = scores->value();
    // One cluster is no clustering, which the session writes as none.
    s.clusters = clusters->value() == 1 ? 0 : clusters->value();
    // Without results there is no shown kind, and the session's own choice stays, ready for
    // fillKinds after the first analysis.
    if (const std::optional<StackKind> k = shownKind())
        s.kind = stackKindName(*k);
    if (frameShown >= 0)
        s.frame = frameShown;
    return s;
}

void StackWindow::storeState()
{
    if (!restoring)
        panel.stackSettings = stateOf();
}

void StackWindow::restoreState()
{
    restoring = true;
    // A copy, since opening the stack further down stores a new state in the panel.
    const SessionFile::Stack s = panel.stackSettings.value_or(SessionFile::Stack());
    showRange(preLow, preHigh, s.preRange);
    showRange(postLow, postHigh, s.postRange);
    showRange(fitLow, fitHigh, s.fitRange);
    showRange(pcaLow, pcaHigh, s.pcaRange);
    linesBox->setCurrentIndex(s.lines.value_or(QString()) == QLatin1String("victoreen") ? 1 : 0);
    sumToOne->setChecked(s.sumToOne.value_or(true));
    nonNegative->setChecked(s.nonNegative.value_or(false));
    sdMaps->setChecked(s.sdMaps.value_or(false));
    components->setValue(s.components.value_or(5));
    scores->setValue(s.scores.value_or(3));
    clusters->setValue(s.clusters.value_or(4));
    // Lowered before the stack is opened, so that the state stored by openStack reaches the panel.
    restoring = false;
    if (s.file && !s.file->isEmpty()) {
        const bool kept = panel.stackSettings.has_value();
        const std::optional<SessionFile::Stack> before = panel.stackSettings;
        if (!openStack(StackSession::inputOf(PanelSession::capture(panel))) && kept)
            panel.stackSettings = before;  // a stack that is gone stays named
    }
}

bool StackWindow::settingsOf(StackSettings& out, QString& error) const
{
    SessionFile::Stack st = stateOf();
    // stateOf turns an unreadable window into none, which would make the analysis run over the
    // default without a word. Each pair of fields is therefore parsed once more, with a name for
    // the message.
    const struct
    {
        const QLineEdit *low, *high;
        QString name;
    } windows[] = {{preLow, preHigh, tr("pre-edge window")},
                   {postLow, postHigh, tr("post-edge window")},
                   {fitLow, fitHigh, tr("fit window")},
                   {pcaLow, pcaHigh, tr("PCA window")}};
    for (const auto& w : windows) {
        std::optional<SessionFile::Range> r;
        if (!rangeOf(w.low, w.high, w.name, r, error))
            return false;
    }
    // Asked of the box itself, because stateOf has already turned 1 into 0 and the settings would
    // no longer show it.
    if (clusters->value() == 1) {
        error = tr("one cluster is no clustering: choose 2 to 12 clusters, or 0 for none");
        return false;
    }
    // The panel's session supplies the rest, and its stack part is replaced by the fields as they
    // stand now, so the outcome does not depend on storeState having run.
    SessionFile session = PanelSession::capture(panel);
    session.stack = st;
    return StackSession::settingsOf(session, out, error);
}

void StackWindow::refreshModel()
{
    // Leaves either a model or, with a stack open, the reason why there is none. showMu relies on
    // this: without a model it draws the raw values and adds modelProblem to the title.
    model.reset();
    modelProblem.clear();
    if (!source)
        return;
    StackSettings st;
    QString error;
    if (!settingsOf(st, error)) {
        modelProblem = error;
        return;
    }
    // Built aside and published only when complete, so a failed build cannot leave a half-filled
    // model behind.
    auto m = std::make_shared<StackModel>();
    QStringList log;
    if (!StackModel::build(st, source->energies(), *m, log, error)) {
        modelProblem = error;
        return;
    }
    model = m;
}

// ---- the analysis ----

bool StackWindow::analyse()
{
    if (analysing())
        return false;
    if (!source) {
        say(tr("There is no stack to analyse: File > Open Stack... opens one."));
        return false;
    }
    auto j = std::make_shared<Job>();
    QString error;
    if (!settingsOf(j->settings, error)) {
        say(tr("The stack analysis refused to run: %1").arg(error));
        return false;
    }
    // Windows without their frames are said at once, not from the thread.
    {
        auto check = std::make_shared<StackModel>();
        QStringList notes;
        if (!StackModel::build(j->settings, source->energies(), *check, notes, error)) {
            say(tr("The stack analysis refused to run: %1").arg(error));
            return false;
        }
        // The shown spectrum follows the panel's references as they are now.
        model = check;
        modelProblem.clear();
        if (!shownMu.empty())
            showMu(shownMu, spectrumName);
    }
    // The reference is bound to a member of the temporary that value_or returns, which keeps the
    // whole temporary alive until the end of the if statement.
    if (const std::optional<QString>& m = panel.stackSettings.value_or(SessionFile::Stack()).mask;
        m && !m->isEmpty()) {
        // Read for the width and height of the open stack; a mask that cannot be read stops the
        // analysis instead of letting it run over all pixels.
        Mask mask;
        if (!MaskFile::read(*m, source->width(), source->height(), RowOrder::TopDown, mask, error)) {
            say(tr("The stack analysis refused to run: %1").arg(error));
            return false;
        }
        j->mask = mask.keep;
    }
    j->energies = source->energies();
    j->source = source;
    // Stored before the thread starts, because the timer, cancel, analysisEnded and the destructor
    // all reach the run through this member.
    job = j;
    // The plain pointer stays valid for the thread: job is given up only after worker has been
    // joined, or when no thread was started.
    Job* running = j.get();
    const auto body = [this, running] {
        // An exception that left the thread's function would end the program, so a standard one is
        // turned into a refusal with its text.
        try {
            running->ran =
                StackAnalysis::run(running->settings, running->energies, *running->source, running->mask, 0,
                                   running->result, running->error, &running->progress);
        } catch (const std::bad_alloc&) {
            running->ran = false;
            // Frees the partly filled maps first, so that there is memory again for the message.
            running->result = StackResult();
            running->error = tr("there is not enough memory for the maps of %1 x %2 pixels")
                                 .arg(running->source->width())
                                 .arg(running->source->height());
        } catch (const std::exception& e) {
            running->ran = false;
            running->error = QString::fromLocal8Bit(e.what());
        }
        // Delivered on the window's thread; dropped if the window has gone,
        // which waits for this thread before it goes.
        QMetaObject::invokeMethod(
            this, [this] { analysisEnded(); }, Qt::QueuedConnection);
    };
    if (!Parallel::startBeside(body, worker)) {
        job.reset();
        say(tr("The stack analysis refused to run: no thread could be started for it"));
        return false;
    }
    // Even a run that ends at once cannot get ahead of these lines: its end is queued for this
    // same thread and waits until control returns to the event loop.
    analyseButton->setEnabled(false);
    cancelButton->setEnabled(true);
    analysisProgress->setValue(0);
    progressTimer.start();
    statusLine->showMessage(tr("Analysing the stack..."));
    return true;
}

void StackWindow::cancel()
{
    // Only raises the flag; the buttons and the bar are put back by analysisEnded once the thread
    // has stopped.
    if (job && analysing())
        job->progress.cancel();
}

void StackWindow::analysisEnded()
{
    if (!worker.joinable())
        return;
    // The thread queues this call as its last act, so the join is brief, and after it the job's
    // results can be read without a lock.
    worker.join();
    progressTimer.stop();
    analyseButton->setEnabled(true);
    cancelButton->setEnabled(false);
    // Moving the job out leaves the member null, so the timer and cancel find no run from here on.
    const std::shared_ptr<Job> done = std::move(job);
    // Cancelled, though it may have ended before it noticed: the user asked
    // for the results before it.
    if (done->progress.cancelled())
        done->ran = false;
    // The run's notes are passed on for cancelled and refused runs as well, where they may help to
    // explain the outcome.
    for (const QString& line : qAsConst(done->result.log))
        panel.showMessage(tr("Stack: %1").arg(line));
    if (done->ran) {
        analysisProgress->setValue(1000);
        auto r = std::make_shared<StackResult>(std::move(done->result));
        results = r;
        counted = Counted();  // a new map may lie where an old one lay
        say(tr("Stack: %1 pixels analysed, %2 masked").arg(r->analysed).arg(r->masked));
        fillKinds();
        screePlot->clearScale();
        screePlot->update();
        if (!shownMu.empty())
            showMu(shownMu, spectrumName);
    } else if (done->progress.cancelled()) {
        analysisProgress->setValue(0);
        say(tr("The stack analysis was cancelled; the results before it are kept."));
    } else {
        analysisProgress->setValue(0);
        say(tr("The stack analysis refused to run: %1").arg(done->error));
    }
    // Sent for every outcome, with false for a cancelled or refused run, and after the results and
    // the views are up to date.
    emit finished(done->ran);
}

void StackWindow::fillKinds()
{
    // Read before the box is cleared, so that a new analysis keeps the kind the user was looking
    // at. With nothing chosen yet, the session's kind is wanted. If that was not computed, the
    // choice falls to LcfValence, then to the first entry, then to none.
    const QString wanted = kindBox->currentIndex() >= 0
                               ? kindBox->currentText()
                               : panel.stackSettings.value_or(SessionFile::Stack()).kind.value_or(QString());
    {
        // Clearing and filling the box would report each passing index and show maps the user did
        // not ask for; the final choice is shown explicitly below.
        const QSignalBlocker block(kindBox);
        kindBox->clear();
        if (results)
            for (StackKind k : results->computed())
                kindBox->addItem(stackKindName(k), int(k));
        // MatchFixedString ignores case, so a session that spells the kind in other letters still
        // finds it.
        int at = kindBox->findText(wanted, Qt::MatchFixedString);
        if (at < 0)
            at = kindBox->findText(stackKindName(StackKind::LcfValence));
        if (at < 0)
            at = kindBox->count() > 0 ? 0 : -1;
        kindBox->setCurrentIndex(at);
    }
    if (kindBox->currentIndex() >= 0) {
        showKind(StackKind(kindBox->currentData().toInt()));
    } else {
        countHistogram();
        kindMap->area()->update();
    }
}

bool StackWindow::showKind(StackKind kind)
{
    if (!results || !results->map(kind))
        return false;
    const int at = kindBox->findData(int(kind));
    // The box decides which map is shown. When it has to move, its signal calls this again with
    // the indices equal, and that second pass does the drawing.
    if (at != kindBox->currentIndex()) {
        kindBox->setCurrentIndex(at);  // comes back here
        return true;
    }
    const std::vector<float>& map = *results->map(kind);
    double lo = 0, hi = 0;
    if (kind == StackKind::Cluster) {
        // A colour of its own for each cluster, which its spectrum takes.
        lo = 0.5;
        // Half a step beyond either end puts each whole number in the middle of its own band: four
        // clusters give 0.5 to 4.5, with 1 between 0.5 and 1.5.
        hi = double(results->clusterSpectra.size()) + 0.5;
    } else {
        // Pixels without a finite value do not count towards the range, and a map of one value, or
        // of none, is given a width of 1.
        bool any = false;
        for (float v : map)
            if (std::isfinite(v)) {
                lo = any ? std::min(lo, double(v)) : v;
                hi = any ? std::max(hi, double(v)) : v;
                any = true;
            }
        if (!(hi > lo))
            hi = lo + 1.0;
    }
    kindMap->setZRange(lo, hi);
    kindMap->titleLabel()->setText(tr("Map: %1").arg(stackKindName(kind)));
    kindMap->area()->update();
    spectrumPlot->update();
    storeState();
    return true;
}

std::optional<StackKind> StackWindow::shownKind() const
{
    if (!results || kindBox->currentIndex() < 0)
        return std::nullopt;
    return StackKind(kindBox->currentData().toInt());
}

const std::vector<float>* StackWindow::shownMap() const
{
    const std::optional<StackKind> k = shownKind();
    // A kind is reported only while there are results, so the pointer needs no check of its own.
    return k ? results->map(*k) : nullptr;
}

// ---- the shown spectrum ----

bool StackWindow::showPixel(int x, int y)
{
    return showRegion(QRect(x, y, 1, 1));
}

bool StackWindow::showRegion(const QRect& pixels)
{
    if (!source)
        return false;
    // A rectangle dragged leftwards or upwards is put the right way round, then cut to the image.
    const QRect r = pixels.normalized().intersected(QRect(0, 0, source->width(), source->height()));
    std::vector<double> mu;
    QString error;
    bool ok = false;
    if (!GuardedRead::run(
            [&] {
                // QRect's right and bottom are the last pixels inside, while the read takes ends
                // that lie one beyond. A region 3 wide and 2 high from (10, 20) has right 12 and
                // bottom 21 and is read as 10 to 13 by 20 to 22.
                ok =
                    StackSpectrum::read(*source, r.left(), r.top(), r.right() + 1, r.bottom() + 1, mu, error);
            },
            error)
        || !ok) {
        say(tr("The spectrum was not read: %1").arg(error));
        return false;
    }
    // Changed only after a successful read, so the marked region and the shown spectrum keep
    // belonging together.
    picked = r;
    // A fixed, untranslated name with the pixel ranges, both ends included, kept beside the
    // translated title shown in the window.
    spectrumColumn = r.width() == 1 && r.height() == 1
                         ? QStringLiteral("pixel x=%1 y=%2").arg(r.left()).arg(r.top())
                         : QStringLiteral("mean x=%1-%2 y=%3-%4")
                               .arg(r.left())
                               .arg(r.right())
                               .arg(r.top())
                               .arg(r.bottom());
    showMu(mu, r.width() == 1 && r.height() == 1 ? tr("Pixel (%1, %2)").arg(r.left()).arg(r.top())
                                                 : tr("Mean of %1 x %2 pixels from (%3, %4)")
                                                       .arg(r.width())
                                                       .arg(r.height())
                                                       .arg(r.left())
                                                       .arg(r.top()));
    frameMap->area()->update();
    kindMap->area()->update();
    return true;
}

void StackWindow::showMu(const std::vector<double>& mu, const QString& title)
{
    // Callers that only want the spectrum redone pass shownMu and spectrumName themselves;
    // assigning these to themselves changes nothing.
    shownMu = mu;
    spectrumName = title;
    if (model) {
        spectrum = StackSpectrum::of(*model, mu);
    } else {
        // Without the analysis' windows the raw spectrum still shows, in
        // the order of its energies.
        spectrum = StackSpectrum();
        const std::vector<double>& e = source->energies();
        std::vector<int> order(mu.size());
        for (size_t k = 0; k < order.size(); ++k)
            order[k] = int(k);
        // Indices are sorted rather than values, so that energies and absorbances stay paired:
        // 7120, 7100, 7110 give the order 1, 2, 0. The stable sort leaves frames of equal energy
        // in the order they were taken from the stack.
        std::stable_sort(order.begin(), order.end(),
                         [&](int a, int b) { return e[size_t(a)] < e[size_t(b)]; });
        for (int k : order) {
            spectrum.energy.push_back(e[size_t(k)]);
            spectrum.raw.push_back(mu[size_t(k)]);
        }
    }
    QString text = title;
    // The edge and the valence are added to the title only where the spectrum yielded finite
    // numbers.
    if (std::isfinite(spectrum.e0Half))
        text += tr("; E0 %1 eV, white line %2 eV")
                    .arg(spectrum.e0Half, 0, 'f', 2)
                    .arg(spectrum.wlEnergy, 0, 'f', 2);
    if (std::isfinite(spectrum.valence))
        text += tr("; valence %1").arg(spectrum.valence, 0, 'f', 3);
    if (!model && !modelProblem.isEmpty())
        text += tr("; not normalised: %1").arg(modelProblem);
    spectrumTitle->setText(text);
    spectrumPlot->clearScale();
    spectrumPlot->update();
}

// ---- the panel ----

bool StackWindow::useInPanel()
{
    if (!source) {
        say(tr("There is no stack to take frames from: File > Open Stack... opens one."));
        return false;
    }
    // Describes the stack as it was opened, from input and not from the fields or the session. It
    // sets no frame number; the panel is handed the stack as a whole.
    FrameSource base;
    base.file = input.file;
    base.hdf5 = input.hdf5;
    base.dataset = input.dataset;
    base.energyDataset = input.energyDataset;
    base.flatDataset = input.flatDataset;
    base.darkDataset = input.darkDataset;
    base.energies = input.energies;
    base.flat = input.flat;
    base.dark = input.dark;
    return panel.takeStackFrames(base);
}

bool StackWindow::rowsStack(const FourPs& panel, StackInput& out)
{
    // The first row whose file holds two or more frames decides. Rows without a file, with a
    // single frame or with a file that cannot be read are passed over without a message, and out
    // is untouched when no row fits.
    for (const AEPoint* row : panel.energyPointRows()) {
        const FrameSource& f = row->frameSource();
        if (!f.isSet())
            continue;
        StackContents contents;
        QString error;
        bool ok = false;
        if (!GuardedRead::run([&] { ok = FrameImage::contents(f, contents, error); }, error) || !ok
            || contents.frames < 2)
            continue;
        // The reverse of the copy in useInPanel: a source field added to one belongs in the other.
        // The binning comes from the panel, as it does in openFile.
        out = StackInput();
        out.file = f.file;
        out.hdf5 = f.hdf5;
        out.dataset = f.dataset;
        out.energyDataset = f.energyDataset;
        out.flatDataset = f.flatDataset;
        out.darkDataset = f.darkDataset;
        out.energies = f.energies;
        out.flat = f.flat;
        out.dark = f.dark;
        out.binning = panel.frameBinning();
        return true;
    }
    return false;
}
