#pragma once
// Window positions and prompt owners, on top of the rectangle rules of
// platform/window_placement.h.
#include <QPoint>
#include <QRect>

class QObject;
class QWidget;

namespace zel {

// Moves window `w` so its frame's top-left corner is `framePos`, then applies the one
// placement rule (keepWindowOnScreen): a place kept from a larger screen, or from a monitor
// unplugged since the last run, comes back wholly onto a screen. Before the window manager
// has framed the window, the place and the rule are applied again once it has.
void moveFrameOnScreen(QWidget* w, const QPoint& framePos);

// `rect` moved onto a screen when it is off every one (same size, same corner otherwise).
QRect keptOnScreen(const QRect& rect);

// The frame position to store for `w`: what moveFrameOnScreen takes back.
QPoint framePosition(const QWidget* w);

// Applies the placement rule (fitOnScreens) to window `w`: wholly inside the screen,
// made smaller when larger than it.
void keepWindowOnScreen(QWidget* w);
// Applies keepWindowOnScreen to every window the application shows, as it is shown and
// again once its own show handlers have placed it.
void installWindowPlacement(QObject* application);

// Keeps window `w` above window `owner` while both are shown (the window manager keeps a
// window over the one it belongs to): a wait window over the panel that waits, the card
// preview over the designer. `w` is raised once `owner` is on screen.
void keepAbove(QWidget* w, QWidget* owner);

// Centres window `w` over window `owner` (kept on a screen); no owner: over the screen
// that holds the mouse pointer.
void centreOver(QWidget* w, const QWidget* owner);

// The window a message box or input box belongs to: the modal window in front (a dialog
// that asks must own its question, or the question opens behind it), else the active
// window, else `fallback`.
QWidget* promptParent(QWidget* fallback);

// Whether `w`'s window stays on top of the others (digital modes, CAT panel, cluster, QSL
// designer and preview...).
bool staysOnTop(const QWidget* w);
// Whether a window on screen other than `except` stays on top.
bool otherWindowStaysOnTop(const QWidget* except);

// Dialogs over stay-on-top windows: a dialog opens over the window in front, like a
// message box. Window managers keep a dialog in its owner's layer, so while a window
// stays on top, a dialog owned by a window that does not (the main window) stays on top
// itself and stands on its own; a dialog owned by a stay-on-top window keeps its owner.
// With no stay-on-top window on screen the dialog is as it was made. Called as the
// dialog is shown, before the window system maps it.
void standOverStayOnTopWindows(QWidget* dialog);
// Applies standOverStayOnTopWindows to every dialog the application shows.
void installDialogsOverStayOnTop(QObject* application);
// Widens window `w` (its minimum width) so the window manager has room for its whole
// title beside the title bar's icon and buttons; a short caption would otherwise be cut.
void fitTitle(QWidget* w);

} // namespace zel
