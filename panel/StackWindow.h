#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "HistBins.h"
#include "SessionFile.h"
#include "StackAnalysis.h"
#include "StackSource.h"
#include "StackSpectrum.h"
#include "ui_StackWindow.h"

class DispABase;
class DispMBase;
class FourPs;
class MouseC;
class QLabel;
class QStylePainter;
class StackModel;

// The window of a full-spectrum stack: every frame, the map of every kind
// the analysis computed, and the spectrum of a pixel or a rectangle beside
// them, with the analysis' settings. A collaborator of the panel: it reads
// the panel's edge and references through a captured session, keeps its
// own state in the panel's stack settings (which a saved session keeps),
// and hands frames back to the panel's rows. The analysis runs on a thread
// of its own, so that the window answers while it runs.
class StackWindow : public QMainWindow, private Ui::StackWindow
{
    Q_OBJECT
public:
    // The panel's window, made at the first call from the panel's stack
    // settings (and opening the stack they name).
    static StackWindow* of(FourPs& panel);
    // The panel's window if one was made.
    static StackWindow* existing(const FourPs& panel);
    ~StackWindow() override;

    // A stack file chosen by the user; HDF5 files in none of the known
    // layouts ask where their frames are. False, with a line in the status
    // bar and the panel's log, when it cannot be read.
    bool openFile(const QString& path);
    // A stack as a session or a row names it; the window's settings stay.
    bool openStack(const StackInput& input);
    bool hasStack() const { return bool(source); }
    const StackInput& stackInput() const { return input; }
    int frameCount() const;
    // Bytes of samples kept in memory for a compressed stack; 0 for none.
    qint64 keptSampleBytes() const { return source ? source->keptBytes() : 0; }
    QSize stackSize() const { return source ? QSize(source->width(), source->height()) : QSize(); }
    const std::vector<double>& frameEnergies() const;

    // Starts the analysis with the window's settings; false (and why in the
    // status bar) when it cannot start. finished() follows.
    bool analyse();
    bool analysing() const { return worker.joinable(); }
    void cancel();
    // The last analysis that ran to its end; null before one.
    const StackResult* result() const { return results.get(); }

    // The spectrum graph's pixel, or the mean of [x0, x1) x [y0, y1).
    bool showPixel(int x, int y);
    bool showRegion(const QRect& pixels);
    const StackSpectrum& shownSpectrum() const { return spectrum; }
    // Absorbance of the pixel or region in file order, as read.
    const std::vector<double>& shownCounts() const { return shownMu; }

    // The kind the map shows; false when the analysis computed none.
    bool showKind(StackKind kind);
    std::optional<StackKind> shownKind() const;
    void showFrame(int frame);
    int shownFrame() const;

    // The panel's energy rows take the frames nearest their energies.
    bool useInPanel();
    // The same with the frames' energies the planner chooses for the
    // panel's references and method, as many as the panel uses rows (or the
    // least the method takes): the rows take the planned energies, then
    // those frames, in one recalculation. False, with the planner's
    // reason, when it cannot plan.
    bool usePlannedEnergies();

    // Exports, each through the atomic writer; false with the reason.
    bool exportMap(const QString& path, StackKind kind, QString& error);
    bool exportSpectra(const QString& path, QString& error);
    bool exportGraph(const QString& path, QString& error);
    bool exportResults(const QString& path, QString& error);

    // The shown map's histogram over its colour bar's range.
    const HistBins& histogram() const { return mapBins; }

    DispMBase* frameView() const { return frameMap; }
    DispMBase* mapView() const { return kindMap; }
    DispABase* spectrumGraph() const { return spectrumPlot; }

    // The rows' stack, for "Analyse the Whole Stack": the first row's
    // detector file that holds more frames than one; false for none.
    static bool rowsStack(const FourPs& panel, StackInput& out);

public slots:
    // A scan followed into this HDF5 file brought frames: the stack is read
    // again and analysed once the running analysis has ended; frames that
    // come meanwhile are taken together after it (StackWindowFollow.cpp).
    void followFrames(const QString& stackFile);

signals:
    // An analysis ended: ran (results replaced), cancelled or refused
    // (results kept).
    void finished(bool ran);

private:
    explicit StackWindow(FourPs& panel);
    void setUpViews();
    void wire();
    // The window's fields from the panel's stack settings, and back.
    void restoreState();
    void storeState();
    SessionFile::Stack stateOf() const;
    bool settingsOf(StackSettings& out, QString& error) const;
    void say(const QString& text);
    void analysisEnded();
    void fillKinds();
    void refreshModel();
    void showMu(const std::vector<double>& mu, const QString& title);
    void readFrame(int frame);
    QString refusal(const QString& path) const;

    // Painting (StackWindowViews.cpp).
    void drawFrame(QStylePainter* p);
    void drawMap(QStylePainter* p);
    void drawSpectrum(QStylePainter* p);
    void drawHistogram(QStylePainter* p);
    void drawScree(QStylePainter* p);
    void drawPick(QPainter* p, const DispMBase* view) const;
    void pressed(DispMBase* view, MouseC* m);
    void dragged(DispMBase* view, MouseC* m);
    void released(DispMBase* view, MouseC* m);
    void readOut(DispMBase* view, double x, double y);
    const std::vector<float>* shownMap() const;
    // The shown map's values counted over its colour bar's range: what the
    // histogram draws, made again when the kind or the range changes.
    void countHistogram();
    HistBins mapBins;
    // What mapBins were counted for: a handle dragged along the colour bar
    // changes none of it.
    struct Counted
    {
        const std::vector<float>* map = nullptr;
        double lo = 0.0, hi = 0.0;
    } counted;

    FourPs& panel;
    StackInput input;
    std::shared_ptr<StackSource> source;
    std::shared_ptr<const StackResult> results;
    std::shared_ptr<StackModel> model;  // for the shown spectra; null when the settings make none
    QString modelProblem;

    // The running analysis: what it reads and fills, shared with its thread.
    struct Job;
    std::shared_ptr<Job> job;
    std::thread worker;
    QTimer progressTimer;

    std::vector<float> frameValues;  // the frame shown, row 0 the file's first
    int frameShown = -1;
    std::vector<double> shownMu;
    StackSpectrum spectrum;
    QString spectrumName;
    QString spectrumColumn;  // its name in files, untranslated and free of separators
    // The pixel or rectangle shown (pixels), and the one being drawn.
    QRect picked;
    bool dragging = false;
    QPoint dragFrom, dragTo;
    bool restoring = false;
    QString followNext;  // the followed stack to read again once the analysis ends
    void followedAnalysisEnded();

    // A pixel's spectrum slower than this to read from a compressed file
    // keeps the samples in memory: a click is to answer within 50 ms.
    static constexpr qint64 SlowPixelMs = 50;
    QLabel* memoryNote = nullptr;  // in the status bar while samples are kept

    DispMBase* frameMap = nullptr;
    DispMBase* kindMap = nullptr;
    DispABase* spectrumPlot = nullptr;
    DispABase* histogramPlot = nullptr;
    DispABase* screePlot = nullptr;
};
