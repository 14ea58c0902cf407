#include "ScreenFit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace ScreenFit {

QSize frameAllowance()
{
    return QSize(8, 40);
}

QSize fitted(const QSize& wanted, const QSize& minimum, const QRect& available)
{
    const QSize room = (available.size() - frameAllowance()).expandedTo(QSize(1, 1));
    return wanted.boundedTo(room).expandedTo(minimum);
}

QPoint placed(const QRect& geometry, const QRect& available)
{
    const QSize outer = geometry.size() + frameAllowance();
    // A window larger than the area keeps its top left corner in it, so that
    // its title bar can still be reached.
    const int x =
        std::max(available.left(), std::min(geometry.left(), available.right() + 1 - outer.width()));
    const int y =
        std::max(available.top(), std::min(geometry.top(), available.bottom() + 1 - outer.height()));
    return QPoint(x, y);
}

namespace {

QRect& setArea()
{
    static QRect area;
    return area;
}

}  // namespace

QRect availableOn(const QScreen* screen)
{
    if (!setArea().isEmpty())
        return setArea();
    return screen ? screen->availableGeometry() : QRect();
}

void setAvailable(const QRect& area)
{
    setArea() = area;
}

void fitNow(QWidget* window, QWidget* anchor, const Wanted& wanted)
{
    QScreen* screen = anchor ? anchor->window()->screen() : window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = availableOn(screen);
    const QSize minimum = window->minimumSize().expandedTo(window->minimumSizeHint());
    const QSize size = wanted ? wanted() : window->size();
    window->resize(fitted(size, minimum, available));
    // A window nobody has placed is left to the window manager, unless it
    // would open on another screen than the one asked for.
    if (!window->testAttribute(Qt::WA_Moved) && window->screen() == screen && setArea().isEmpty())
        return;
    const QRect now(window->pos(), window->size());
    const QPoint to = placed(now, available);
    if (to != now.topLeft())
        window->move(to);
}

namespace {

class FirstShow : public QObject
{
public:
    FirstShow(QWidget* window, QWidget* anchorWindow, Wanted wantedSize)
        : QObject(window)
        , anchor(anchorWindow)
        , wanted(std::move(wantedSize))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Show arrives before the window is mapped, so it opens at the size
        // given here rather than jumping to it.
        if (event->type() == QEvent::Show && watched == parent()) {
            watched->removeEventFilter(this);
            fitNow(static_cast<QWidget*>(watched), anchor.data(), wanted);
            deleteLater();
        }
        return false;
    }

private:
    QPointer<QWidget> anchor;
    Wanted wanted;
};

}  // namespace

void fitOnFirstShow(QWidget* window, QWidget* anchor, Wanted wanted)
{
    new FirstShow(window, anchor, std::move(wanted));
}

void bringToFront(QWidget* window)
{
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    window->activateWindow();
}

}  // namespace ScreenFit
