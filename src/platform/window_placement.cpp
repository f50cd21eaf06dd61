#include "platform/window_placement.h"

#include <algorithm>
#include <climits>

namespace zel {

namespace {

// How much of the title bar must show for the user to grab the window again.
constexpr int kGrabStrip = 30;

int distance(const QRect& a, const QRect& b) {
    const int dx = std::max({0, a.left() - b.right(), b.left() - a.right()});
    const int dy = std::max({0, a.top() - b.bottom(), b.top() - a.bottom()});
    return dx + dy;
}

} // namespace

QPoint placeOnScreens(const QRect& frame, const QList<QRect>& screens) {
    if (screens.isEmpty()) return frame.topLeft();
    const int need = std::min(kGrabStrip, std::max(frame.width(), 1));
    for (const QRect& s : screens) {
        // The title bar starts on this screen, below its top edge, and enough of it is
        // inside the screen to be grabbed with the mouse.
        const int overlap = std::min(frame.right(), s.right()) - std::max(frame.left(), s.left()) + 1;
        if (frame.top() >= s.top() && frame.top() + kGrabStrip / 2 <= s.bottom() && overlap >= need)
            return frame.topLeft();
    }
    const QRect* nearest = &screens.first();
    int best = INT_MAX;
    for (const QRect& s : screens) {
        const int d = distance(frame, s);
        if (d < best) {
            best = d;
            nearest = &s;
        }
    }
    return wholeInside(frame, *nearest);
}

QRect fitOnScreens(const QRect& frame, const QList<QRect>& screens, const QSize& minimum) {
    if (screens.isEmpty()) return frame;
    // The screen the title bar is on (placeOnScreens leaves such a frame where it is),
    // else the one the frame is brought onto.
    const QPoint onScreen = placeOnScreens(frame, screens);
    const QRect* area = &screens.first();
    for (const QRect& s : screens) {
        if (s.contains(onScreen)) {
            area = &s;
            break;
        }
    }
    const QSize size = frame.size().boundedTo(area->size()).expandedTo(minimum);
    const QRect sized(onScreen, size);
    return QRect(wholeInside(sized, *area), size);
}

QPoint wholeInside(const QRect& frame, const QRect& area) {
    const int x =
        std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() + 1 - frame.width()));
    const int y =
        std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() + 1 - frame.height()));
    return {x, y};
}

QPoint centredOver(const QRect& owner, const QSize& frameSize) {
    return {owner.left() + (owner.width() - frameSize.width()) / 2,
            owner.top() + (owner.height() - frameSize.height()) / 2};
}

QList<int> gridAndPanelHeights(int total, const QString& storedPanel, int minGrid, int minPanel) {
    bool ok = false;
    const int wanted = storedPanel.trimmed().toInt(&ok);
    if (!ok || total <= 0) return {};
    int panel = std::max(wanted, minPanel);
    if (total - panel < minGrid) panel = std::max(minPanel, total - minGrid);
    panel = std::clamp(panel, 0, total);
    return {total - panel, panel};
}

} // namespace zel
