#include "StackWindow.h"

// The followed file is read again from the start each time: a file being
// written holds more frames at every look, and the stack's flat and dark
// fields may only now be complete. The window's settings stay.
void StackWindow::followFrames(const QString& stackFile)
{
    connect(this, &StackWindow::finished, this, &StackWindow::followedAnalysisEnded,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    if (analysing()) {
        followNext = stackFile;
        return;
    }
    followNext.clear();
    StackInput in = input;
    if (in.file != stackFile || !in.hdf5) {
        in = StackInput();
        in.file = stackFile;
        in.hdf5 = true;
    }
    // What cannot be read or analysed yet (too few frames, an edge window
    // without its frames) is said in the status bar; the next frame tries
    // again.
    if (openStack(in))
        analyse();
}

void StackWindow::followedAnalysisEnded()
{
    if (!followNext.isEmpty() && !analysing())
        followFrames(followNext);
}
