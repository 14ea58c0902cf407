#pragma once

#include "AFileSelect.h"
#include "AMutE.h"

class DispABase;
class MouseC;
class QStylePainter;

// A file selector that is also the spectrum it selects: it reads the chosen
// file, reports the edge found in it, takes the energy shift from its dE box
// and draws a preview into the graph frame it is given.
class AXafsFileSelect : public AFileSelect, public AMutE
{
    Q_OBJECT
public:
    explicit AXafsFileSelect(QWidget* parent = nullptr);

    DispABase* display = nullptr;  // not owned
    bool subPost = false;          // bgSubtractedAt subtracts the post-edge line

    // Names both bases carry: the selector's file name and its dE box give way
    // to the spectrum's name and energy shift.
    using AMutE::dE;
    using AMutE::fileName;

    void setDisplay(DispABase* d);
    bool bgSubtractedAt(double e, double& out) const;

    // The file the spectrum held was read from, as an absolute path; empty
    // while no spectrum is held. It differs from the name shown once a later
    // name read nothing (a missing file, "Clear"): the spectrum then stays,
    // and a session has to name the file it came from, not the one shown.
    QString spectrumFile() const { return spectrumSource; }
    // Lets go of the spectrum and its file, as if none had been chosen; the
    // energy shift and fit regions stay, being the panel's settings.
    void dropSpectrum();

signals:
    void foundNewEdge(double e);
    void updated();

public slots:
    void newFile(QString chosen);
    void setNewDE();
    void draw(QStylePainter* p);
    void mPressed(MouseC* m);
    void mDragging(MouseC* m);
    void mReleased(MouseC* m);

private:
    QString spectrumSource;
};
