#include "Displays.h"

#include "DispABase.h"

#include <QGridLayout>
#include <QLabel>
#include <QScrollArea>

namespace {

// The window's size when the screen has room for it.
constexpr QSize formSize(850, 853);

}  // namespace

Displays::Displays(QWidget* parent)
    : QFrame(parent)
{
    qRegisterMetaType<Displays::DispId>();
    qRegisterMetaType<DispABase*>();
    setObjectName(QStringLiteral("Displays"));
    setWindowTitle(tr("Graphs"));
    resize(formSize);
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
    gridLayout = new QGridLayout(this);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSpacing(2);
    gridLayout->setContentsMargins(2, 2, 2, 2);
    // On a screen narrower than the grid the graphs scroll, rather than the
    // window reaching beyond the screen.
    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("DispScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    contents = new QWidget;
    contents->setObjectName(QStringLiteral("DispContents"));
    DispL = new QGridLayout(contents);
    DispL->setObjectName(QStringLiteral("DispL"));
    DispL->setSpacing(2);
    DispL->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(contents);
    gridLayout->addWidget(scroll, 0, 0);

    struct Place
    {
        DispId id;
        const char* title;
        int column, row, columnSpan;
    };
    // The order of these rows is the order of the identifiers.
    static const Place places[] = {
        {Ref1, QT_TR_NOOP("Ref1"), 0, 0, 1},
        {Ref2, QT_TR_NOOP("Ref2"), 1, 0, 1},
        {Ref3, QT_TR_NOOP("Ref3"), 2, 0, 1},
        {Ref4, QT_TR_NOOP("Ref4"), 3, 0, 1},
        {Target, QT_TR_NOOP("Target"), 0, 1, 1},
        {Muts, QT_TR_NOOP("Muts"), 1, 1, 2},
        {LcfVsMps, QT_TR_NOOP("LCF vs MPS"), 3, 1, 1},
        {HistA, QT_TR_NOOP("Histgram of a"), 0, 2, 1},
        {HistDMut, QT_TR_NOOP("Histgram of dMut"), 1, 2, 1},
        {DMutVsA, QT_TR_NOOP("dMut/v or a"), 2, 2, 1},
        {M2M3, QT_TR_NOOP("M2/M3"), notPlaced, notPlaced, 1},
    };
    for (const Place& place : places)
        addDisp(new DispABase(this), tr(place.title), place.id, place.column, place.row, place.columnSpan, 1);
}

void Displays::addDisp(DispABase* frame, const QString& title, DispId id, int column, int row, int columnSpan,
                       int rowSpan)
{
    frame->xTitleInGraph = true;
    frame->yTitleInGraph = true;
    frame->titleLabel()->setText(title);
    // The titles now go into the graph: clear them from the header at once, so
    // that the window is not laid out for header texts it will never show.
    frame->setXYTitle(frame->xTitle, frame->yTitle);
    if (column >= 0 && row >= 0)
        DispL->addWidget(frame, row, column, rowSpan, columnSpan);
    else
        frame->hide();  // a child outside the layout would otherwise show over the grid
    frames.append(frame);
    ids.append(id);
    connect(frame, &DispABase::draw, this, &Displays::receiveDraw);
    connect(frame, &DispABase::mPressed, this, &Displays::receiveMPressed);
    connect(frame, &DispABase::mDragging, this, &Displays::receiveMDragging);
    connect(frame, &DispABase::mReleased, this, &Displays::receiveMReleased);
}

QSize Displays::sizeHint() const
{
    // The scroll area hides the grid's minimum; a screen with room for it
    // shows every graph without scrolling.
    const QMargins m = gridLayout->contentsMargins();
    const QSize around(m.left() + m.right() + 2 * frameWidth(), m.top() + m.bottom() + 2 * frameWidth());
    return formSize.expandedTo(contents->minimumSizeHint() + around);
}

DispABase* Displays::disp(DispId id) const
{
    const int i = ids.indexOf(id);
    return i < 0 ? nullptr : frames[i];
}

DispABase* Displays::senderFrame() const
{
    return qobject_cast<DispABase*>(sender());
}

void Displays::receiveDraw(QStylePainter* p)
{
    QObject* s = sender();
    for (int i = 0; i < frames.size(); ++i)
        if (frames[i] == s)
            emit draw(ids[i], frames[i], p);
}

void Displays::receiveMPressed(MouseC* m)
{
    emit mPressed(senderFrame(), m);
}

void Displays::receiveMDragging(MouseC* m)
{
    emit mDragging(senderFrame(), m);
}

void Displays::receiveMReleased(MouseC* m)
{
    emit mReleased(senderFrame(), m);
}
