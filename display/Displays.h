#pragma once

#include <QFrame>
#include <QList>

class DispABase;
class MouseC;
class QGridLayout;
class QStylePainter;
class QString;

// The window with the grid of analysis graphs. It relays the frames' paint and
// mouse signals with the frame's identity, so one receiver handles all graphs.
class Displays : public QFrame
{
    Q_OBJECT
public:
    // int-based, so that any number read from elsewhere is a valid DispId for disp().
    enum DispId : int { Ref1 = 0, Ref2, Ref3, Ref4, Target, Muts, LcfVsMps, HistA, HistDMut, DMutVsA, M2M3 };
    Q_ENUM(DispId)

    explicit Displays(QWidget* parent = nullptr);

    QSize sizeHint() const override;

    // A column or row below 0 (notPlaced) registers the frame without placing it.
    static constexpr int notPlaced = -1;
    void addDisp(DispABase* frame, const QString& title, DispId id, int column, int row, int columnSpan,
                 int rowSpan);
    // The first frame registered with id, or null.
    DispABase* disp(DispId id) const;

signals:
    void draw(Displays::DispId id, DispABase* dab, QStylePainter* p);
    void mPressed(DispABase* dab, MouseC* m);
    void mDragging(DispABase* dab, MouseC* m);
    void mReleased(DispABase* dab, MouseC* m);

public slots:
    void receiveDraw(QStylePainter* p);
    void receiveMPressed(MouseC* m);
    void receiveMDragging(MouseC* m);
    void receiveMReleased(MouseC* m);

private:
    DispABase* senderFrame() const;

    QGridLayout* gridLayout;
    QWidget* contents;
    QGridLayout* DispL;
    QList<DispABase*> frames;
    QList<DispId> ids;
};
