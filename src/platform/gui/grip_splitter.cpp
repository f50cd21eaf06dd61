/*
 * Gives a splitter a drawn grip: GripSplitter widens its divider to eight pixels and, through
 * createHandle, makes every handle a GripHandle, which paints a button-coloured bar edged in the
 * palette's mid colour with a row of dots across its middle.
 */
#include "platform/gui/grip_splitter.h"

#include <QPainter>
#include <QSplitterHandle>

namespace zel {

namespace {

// A raised bar across the divider with a row of dots in its middle.
class GripHandle : public QSplitterHandle {
  public:
    using QSplitterHandle::QSplitterHandle;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPalette& pal = palette();
        const QRect r = rect();
        p.fillRect(r, pal.button());
        p.setPen(pal.color(QPalette::Mid));
        if (orientation() == Qt::Vertical) {
            p.drawLine(r.topLeft(), r.topRight());
            p.drawLine(r.bottomLeft(), r.bottomRight());
        } else {
            p.drawLine(r.topLeft(), r.bottomLeft());
            p.drawLine(r.topRight(), r.bottomRight());
        }
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(pal.color(QPalette::Dark));
        const QPoint c = r.center();
        // Seven dots (i from -3 to 3), six pixels apart, reaching 18 pixels each way from the
        // centre; a vertical splitter has a horizontal handle, so there they run along x.
        for (int i = -3; i <= 3; ++i) {
            const QPoint at =
                orientation() == Qt::Vertical ? QPoint(c.x() + i * 6, c.y()) : QPoint(c.x(), c.y() + i * 6);
            p.drawEllipse(at, 1, 1);
        }
    }
};

} // namespace

GripSplitter::GripSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    setHandleWidth(8);
}

QSplitterHandle* GripSplitter::createHandle() {
    return new GripHandle(orientation(), this);
}

} // namespace zel
