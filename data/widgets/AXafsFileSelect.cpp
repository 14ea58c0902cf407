#include "AXafsFileSelect.h"

#include <QFileInfo>
#include <QFont>
#include <QLineF>
#include <QRectF>
#include <QStylePainter>

#include <algorithm>
#include <cmath>

#include "ChCoord.h"
#include "DispABase.h"
#include "DispArea.h"
#include "DrawText.h"
#include "LineClip.h"
#include "ReaderLog.h"

namespace {

// Draws the segment between two real points in whole pixels. A degenerate
// range or an undefined background line gives non-finite screen positions;
// such a segment is left out. Far-off ends are clipped here rather than handed
// to the painter, which does not cope with coordinates beyond its fixed-point range.
void drawSegment(QPainter* p, const ChCoord& c, double rx0, double ry0, double rx1, double ry1)
{
    QLineF line(std::trunc(c.toScreenX(rx0)), std::trunc(c.toScreenY(ry0)), std::trunc(c.toScreenX(rx1)),
                std::trunc(c.toScreenY(ry1)));
    if (!std::isfinite(line.x1()) || !std::isfinite(line.y1()) || !std::isfinite(line.x2())
        || !std::isfinite(line.y2()))
        return;
    const QRectF area = QRectF(QPointF(c.areaX0, c.areaY1), QPointF(c.areaX1, c.areaY0))
                            .normalized()
                            .adjusted(-1.0, -1.0, 1.0, 1.0);
    if (LineClip::clip(area, line))
        p->drawLine(line);
}

}  // namespace

AXafsFileSelect::AXafsFileSelect(QWidget* parent)
    : AFileSelect(parent, Open)
{
    connect(this, &AFileSelect::newFilePath, this, &AXafsFileSelect::newFile);
}

void AXafsFileSelect::setDisplay(DispABase* d)
{
    if (display)
        disconnect(display, &DispABase::draw, this, &AXafsFileSelect::draw);
    display = d;
    if (d) {
        connect(d, &DispABase::draw, this, &AXafsFileSelect::draw);
        connect(d, &DispABase::mPressed, this, &AXafsFileSelect::mPressed);
        connect(d, &DispABase::mReleased, this, &AXafsFileSelect::mReleased);
        connect(d, &DispABase::mDragging, this, &AXafsFileSelect::mDragging);
    }
    showDE(true);
    // Unique, so that attaching a second frame does not apply each dE twice.
    connect(this, &AFileSelect::newDE, this, &AXafsFileSelect::setNewDE, Qt::UniqueConnection);
}

bool AXafsFileSelect::bgSubtractedAt(double e, double& out) const
{
    return AMutE::bgSubtractedAt(e, subPost, out);
}

void AXafsFileSelect::newFile(QString chosen)
{
    // The next paint fits the range to the new spectrum.
    if (display)
        display->clearScale();
    if (readFile(chosen))
        spectrumSource = QFileInfo(chosen).absoluteFilePath();
    else if (!valid)
        spectrumSource.clear();  // the file was there but held no spectrum
    if (valid)
        emit foundNewEdge(findEdge());
    if (display)
        display->area()->update();
}

void AXafsFileSelect::dropSpectrum()
{
    points.clear();
    valid = false;
    AMutE::path.clear();
    AMutE::fileName.clear();
    for (int k = 0; k < 3; ++k)
        preCoef[k] = postCoef[k] = 0.0;
    spectrumSource.clear();
    showFileName(QString());
    if (display) {
        display->clearScale();
        display->area()->update();
    }
}

void AXafsFileSelect::setNewDE()
{
    // The field also finishes its editing whenever it loses the focus: a
    // shift that stays as it was changes nothing to recalculate.
    const double shift = dEText().toDouble();
    const bool changed = !(shift == dE);
    dE = shift;
    qCDebug(readerLog) << "set new de";
    if (valid && changed) {
        qCDebug(readerLog) << "bb";
        // The fit regions are on the corrected scale: the shifted points
        // fall into them differently.
        fitLines();
        emit updated();
    }
}

void AXafsFileSelect::draw(QStylePainter* p)
{
    if (!display)
        return;
    DispArea* area = display->area();
    ChCoord& c = area->coord;

    c.fitFrame();
    display->setXYTitle(tr("Eng.[eV]"), tr("mut"));
    p->fillRect(QRect(QPoint(0, 0), QPoint(ChCoord::toPixel(std::abs(c.areaX1 - c.areaX0)) - 1,
                                           ChCoord::toPixel(std::abs(c.areaY1 - c.areaY0)) - 1)),
                Qt::white);
    if (points.isEmpty()) {
        c.drawTitles = false;
        return;
    }

    const double eMargin = (energyMax - energyMin) * 0.05;
    const double muMargin = (muMax - muMin) * 0.05;
    const double muLow = muMin - muMargin;
    const double muHigh = muMax + muMargin;
    display->setScale(energyMin - eMargin, muLow, energyMax + eMargin, muHigh);

    p->setPen(QColor(255, 200, 200));
    drawSegment(p, c, preEdgeEnd, muLow, preEdgeEnd, muHigh);
    drawSegment(p, c, postEdgeStart, muLow, postEdgeStart, muHigh);
    p->setPen(QColor(255, 0, 0));
    drawSegment(p, c, edge, muLow, edge, muHigh);

    p->setPen(Qt::black);
    for (int i = 1; i < points.size(); ++i)
        drawSegment(p, c, points[i - 1].energy - dE, points[i - 1].mu, points[i].energy - dE, points[i].mu);
    p->setPen(QColor(0, 200, 0));
    for (int i = 1; i < points.size(); ++i) {
        const double e0 = points[i - 1].energy - dE, e1 = points[i].energy - dE;
        drawSegment(p, c, e0, preLine(e0), e1, preLine(e1));
    }
    p->setPen(QColor(0, 0, 200));
    for (int i = 1; i < points.size(); ++i) {
        const double e0 = points[i - 1].energy - dE, e1 = points[i].energy - dE;
        drawSegment(p, c, e0, postLine(e0), e1, postLine(e1));
    }

    area->drawFrame(p, true);

    // The lower part of the first text line under the top edge of the plot
    // frame, against its right edge. The box spans the frame's width, so a
    // jump of six digits is not cut in a small frame.
    const int t = c.lineHeight();
    const int g = ChCoord::toPixel(t * (1.0 - c.textBoxRatio));
    const int fx0 = ChCoord::toPixel(c.frameX0), fx1 = ChCoord::toPixel(c.frameX1);
    const QRectF box(fx0 + g, ChCoord::toPixel(c.frameY1) + g, std::max(fx1 - fx0 - 2 * g, 0),
                     ChCoord::toPixel(t * c.textBoxRatio));
    p->setPen(Qt::black);
    DrawText text;
    text.drawIn(p, box, QFont(), Qt::AlignRight | Qt::AlignVCenter, 1,
                tr("Edge Jump : %1").arg(QString::number(edgeJump(), 'g', 6)), 12);
}

void AXafsFileSelect::mPressed(MouseC*) {}
void AXafsFileSelect::mDragging(MouseC*) {}
void AXafsFileSelect::mReleased(MouseC*) {}
