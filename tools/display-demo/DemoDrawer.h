/*
 * Declares the painter that answers draw signals from the graph window and the map frame, and that
 * writes the value at a map position into the map's edit field.
 */
#pragma once

#include "Displays.h"

#include <QObject>

class CColors;
class DispABase;
class DispMBase;
class MarkLines;
class QStylePainter;

// Paints test pictures into the graph window and the map frame.
class DemoDrawer : public QObject
{
    Q_OBJECT
public:
    DemoDrawer(Displays* graphs, DispMBase* mapFrame, MarkLines* markerSet, QObject* parent = nullptr);

public slots:
    void draw(Displays::DispId id, DispABase* dab, QStylePainter* p);
    void drawMap(QStylePainter* p);
    void showMapValue(double x, double y);

private:
    void drawCurves(DispABase* dab, QStylePainter* p, int curves, double phase);
    void drawMarkers(DispABase* dab, QStylePainter* p);
    void drawBars(DispABase* dab, QStylePainter* p);
    static double ring(int c, int r);

    Displays* displays;
    // Used while painting but not deleted here, so the map and the markers must outlive the last
    // draw.
    DispMBase* map;
    MarkLines* markers;
    CColors* colours;
};
