#pragma once

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVector>

#include <functional>

class PanelAreas;
class QWidget;

// The graph window and the map windows, placed beside the panel when each
// is first shown (WindowPlacement): all three are placed together, so that
// each takes its own place whichever is opened first. Later shows leave
// them where the user put them.
class PanelWindows : public QObject
{
    Q_OBJECT
public:
    using Wanted = std::function<QSize()>;
    PanelWindows(QWidget* panel, const PanelAreas* areas, const QVector<QWidget*>& windows,
                 const QVector<Wanted>& wanted);

    // The places the windows would take now: frame top left and inner size.
    QVector<QRect> places() const;

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> panel;
    const PanelAreas* areas;
    QVector<QPointer<QWidget>> windows;
    QVector<Wanted> wanted;
    QVector<bool> shown;
};
