#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>

#include "SessionFile.h"

class FourPs;
class QUndoStack;

// The panel's undo history. A step holds the panel's inputs as a session
// stores them, before and after one change, so that what is undone is exactly
// what saving a session would have kept, new keys included. The history lives
// with its panel: opening a session starts a new one.
class PanelUndo : public QObject
{
    Q_OBJECT
public:
    explicit PanelUndo(FourPs& panel);

    QUndoStack* stack() const { return history; }
    // Edits of one field closer together than this (ms) are one step.
    void setMergeWindow(qint64 ms) { mergeWindow = ms; }

    // Compares the inputs with the last step once control is back in the
    // event loop, so that a change made of many (a stack filling rows, a plan
    // applied) becomes one step.
    void inputsMayHaveChanged();
    // Compares now; a difference becomes a step.
    void record();
    // What the panel holds now is the start, with no history before it.
    void reset();

public slots:
    // Each first records a change not yet compared, then restores the
    // inputs and recalculates once.
    void undo();
    void redo();

private:
    class Step;
    // The inputs of a step put back into the panel; the change this makes
    // is no new step.
    void restore(const SessionFile& inputs);
    static SessionFile inputsOf(const FourPs& panel);

    FourPs& panel;
    QUndoStack* history = nullptr;
    SessionFile current;
    QByteArray currentJson;
    QElapsedTimer clock;  // when steps were made, for merging
    qint64 mergeWindow = 2000;
    bool restoring = false;
    bool pending = false;
};
