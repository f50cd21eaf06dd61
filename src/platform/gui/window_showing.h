#pragma once
// How the program's windows come to the screen: the one way a menu entry shows a window,
// and the forms that never show at all.
#include <QWidget>

namespace zel {

// Shows window `w`, or brings it back when it is already open: restored when minimised,
// raised over the others and made active. Every entry that opens a window that may be
// open already goes through here, so a minimised window never makes its entry look dead.
void showOrBringBack(QWidget* w);

// A form that keeps tables or a routine for the rest of the program and shows nothing.
// It is a window of its own that is never shown, never a child widget: a child widget is
// shown with its parent, at its corner, over the parent's controls, and takes their clicks.
// `owner` (when given) only ends its life.
class HolderForm : public QWidget {
    Q_OBJECT
  public:
    explicit HolderForm(QWidget* owner = nullptr);
    // Showing it is refused: it has nothing to show.
    void setVisible(bool visible) override;
};

} // namespace zel
