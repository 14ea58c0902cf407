#include "WindowPlacement.h"

#include "ScreenFit.h"

#include <algorithm>

namespace WindowPlacement {
namespace {

struct Window
{
    QSize wanted;  // outer sizes, the frame included
    QSize least;
};

// The windows side by side in `region`, from its right edge leftwards, as
// high as they like up to the region's height and as wide as they like or,
// where the region is too narrow for that, all narrowed alike towards their
// least widths, though not to less than `share` of the way from those to
// the widths they would like. False when they do not fit so.
bool sideBySide(const QRect& region, const QVector<Window>& windows, double share, QVector<QRect>& out)
{
    long long wantedWidth = 0, leastWidth = 0;
    for (const Window& w : windows) {
        if (w.least.height() > region.height())
            return false;
        wantedWidth += w.wanted.width();
        leastWidth += w.least.width();
    }
    if (leastWidth > region.width())
        return false;
    const double give = wantedWidth <= region.width() || wantedWidth == leastWidth
                            ? 1.0
                            : double(region.width() - leastWidth) / double(wantedWidth - leastWidth);
    if (give < share)
        return false;
    out.clear();
    int right = region.right() + 1;
    for (const Window& w : windows) {
        const int width = std::max(
            w.least.width(),
            std::min(w.wanted.width(), w.least.width() + int(give * (w.wanted.width() - w.least.width()))));
        const int height = std::max(w.least.height(), std::min(w.wanted.height(), region.height()));
        right -= width;
        out.append(QRect(right, region.top(), width, height));
    }
    return true;
}

// The windows stacked in `region`: the first at its top right, each next
// one a step lower and to the left, all cut to what the region leaves them
// but not narrower than `share` of the way from their least widths to the
// widths they would like.
bool stacked(const QRect& region, const QVector<Window>& windows, double share, QVector<QRect>& out)
{
    const int n = int(windows.size());
    const int roomWidth = region.width() - (n - 1) * StackStep;
    const int roomHeight = region.height() - (n - 1) * StackStep;
    out.clear();
    for (int k = 0; k < n; ++k) {
        const Window& w = windows[k];
        const int fair = w.least.width() + int(share * (w.wanted.width() - w.least.width()));
        if (std::max(fair, w.least.width()) > roomWidth || w.least.height() > roomHeight)
            return false;
        const int width = std::min(w.wanted.width(), roomWidth);
        const int height = std::min(w.wanted.height(), roomHeight);
        out.append(
            QRect(region.right() + 1 - width - k * StackStep, region.top() + k * StackStep, width, height));
    }
    return true;
}

// Side by side or stacked as long as that leaves the windows two fifths
// of the way from their least widths to those they would like (a graph
// window a tenth as wide shows nothing); only where no region does, at
// what is left.
constexpr double FairShare = 0.4;

bool arrange(const QRect& region, const QVector<Window>& windows, bool fair, QVector<QRect>& out)
{
    const double share = fair ? FairShare : 0.0;
    return !region.isEmpty()
           && (sideBySide(region, windows, share, out) || stacked(region, windows, share, out));
}

}  // namespace

QVector<QRect> beside(const QRect& available, const QRect& panel, const QRect& keepClear,
                      const QVector<QSize>& wanted, const QVector<QSize>& least)
{
    const QSize frame = ScreenFit::frameAllowance();
    QVector<QRect> regions;
    regions.append(QRect(QPoint(panel.right() + 1, available.top()), available.bottomRight()));
    const QRect clear = keepClear.intersected(available);
    if (!clear.isEmpty()) {
        const QRect above(available.topLeft(), QPoint(available.right(), clear.top() - 1));
        const QRect below(QPoint(available.left(), clear.bottom() + 1), available.bottomRight());
        if (above.height() >= below.height())
            regions << above << below;
        else
            regions << below << above;
    }
    for (QRect& r : regions)
        r = r.intersected(available);

    const int n = int(std::min(wanted.size(), least.size()));
    QVector<QVector<int>> members(regions.size());
    QVector<QRect> outer(n);
    QVector<bool> placed(n, false);
    for (int k = 0; k < n; ++k) {
        const Window self{wanted[k] + frame, least[k].expandedTo(QSize(1, 1)) + frame};
        for (const bool fair : {true, false}) {
            for (int r = 0; r < regions.size() && !placed[k]; ++r) {
                QVector<Window> windows;
                for (int m : qAsConst(members[r]))
                    windows.append(Window{wanted[m] + frame, least[m].expandedTo(QSize(1, 1)) + frame});
                windows.append(self);
                QVector<QRect> rects;
                if (!arrange(regions[r], windows, fair, rects))
                    continue;
                members[r].append(k);
                for (int j = 0; j < members[r].size(); ++j)
                    outer[members[r][j]] = rects[j];
                placed[k] = true;
            }
        }
    }
    QVector<QRect> out;
    for (int k = 0; k < n; ++k) {
        if (placed[k]) {
            out.append(QRect(outer[k].topLeft(), outer[k].size() - frame));
            continue;
        }
        const QSize size = ScreenFit::fitted(wanted[k], least[k], available);
        out.append(QRect(
            ScreenFit::placed(QRect(QPoint(available.right(), available.top()), size), available), size));
    }
    return out;
}

}  // namespace WindowPlacement
