#pragma once
// Where a window goes: rules without widgets, so they are tested on plain rectangles.
// Positions are frame positions (the window's outer top-left corner), the same on save
// and on restore, so a window reopens where it was left.
#include "platform/settings_keys.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

class QSettings;

namespace zel {

// The top-left corner that keeps a window of outer size `frame.size()` wanted at
// `frame.topLeft()` on a screen: unchanged when its title bar strip is on one of
// `screens` (available areas), else moved onto the screen nearest to it, whole when it
// fits. No screens: unchanged.
QPoint placeOnScreens(const QRect& frame, const QList<QRect>& screens);

// The top-left corner that puts `frame` wholly inside `area`, moved as little as needed; a
// frame larger than the area keeps its top-left corner (and title bar) at the area's.
QPoint wholeInside(const QRect& frame, const QRect& area);

// The one placement rule for a window being shown: its outer rectangle `frame` wholly
// inside the available area of the screen that holds its title bar (else of the screen
// nearest to it), moved as little as needed and, when larger than that area, made as
// small as the area (never smaller than `minimum`, the outer size it cannot go below; a
// window that still does not fit keeps its title bar on the screen). No screens: unchanged.
QRect fitOnScreens(const QRect& frame, const QList<QRect>& screens, const QSize& minimum = {});

// The top-left corner that centres an outer size over `owner` (its outer rectangle).
QPoint centredOver(const QRect& owner, const QSize& frameSize);

// The divider between the log grid and the entry panel: the panel's height in pixels,
// kept under this settings key.
inline constexpr QLatin1String kEntryPanelHeightKey = keys::kAltoPanel;

// Heights {grid, panel} for a splitter of `total` pixels from the stored panel height
// text. Empty or not a number gives {} (keep the layout's own split). The panel keeps at
// least `minPanel` and the grid at least `minGrid` when there is room for both.
QList<int> gridAndPanelHeights(int total, const QString& storedPanel, int minGrid, int minPanel);

} // namespace zel
