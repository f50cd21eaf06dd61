// TXMMVLvl: level meter of the digital-modes window.
#include "txmmv_level.h"

#include "radio/modem/tmmvari.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
// Full scale of both the squelch measure and the squelch level; squelchAt returns values in
// 0..kFullScale and paintEvent maps them to 0..1 of the meter's length.
constexpr int kFullScale = 2000;
}

TXMMVLvl::TXMMVLvl(QWidget* parent) : QWidget(parent) {
    setMinimumSize(8, 8);
}

// Keeps the handle for mouseReleaseEvent even when no modem answers it; with a modem, copies its
// measure, squelch level and open state and schedules a repaint.
void TXMMVLvl::Draw(std::uint32_t handle, int) {
    handle_ = handle;
    const zel::modem::TMMVARI* modem = zel::modem::TMMVARI::fromHandle(handle);
    if (!modem) return;
    level_ = modem->squelchMetric();
    squelch_ = modem->squelchLevel();
    open_ = modem->squelchOpen();
    update();
}

// Vertical when taller than wide, with full scale at the top. Example: horizontal, width 201, x
// 100 gives 100 / 200 = 0.5, so 1000; a release beyond the edge clamps to 0 or 2000.
int TXMMVLvl::squelchAt(QPoint point) const {
    const double fraction = vertical() ? 1.0 - static_cast<double>(point.y()) / std::max(1, height() - 1)
                                       : static_cast<double>(point.x()) / std::max(1, width() - 1);
    return std::clamp(static_cast<int>(std::lround(fraction * kFullScale)), 0, kFullScale);
}

void TXMMVLvl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    const double fill = std::clamp(static_cast<double>(level_) / kFullScale, 0.0, 1.0);
    const double mark = std::clamp(static_cast<double>(squelch_) / kFullScale, 0.0, 1.0);
    const QColor bar = open_ ? QColor(0, 220, 90) : QColor(60, 110, 220);
    if (vertical()) {
        const int top = static_cast<int>(std::lround((1.0 - fill) * height()));
        p.fillRect(QRect(0, top, width(), height() - top), bar);
        const int y = static_cast<int>(std::lround((1.0 - mark) * (height() - 1)));
        p.setPen(QPen(Qt::yellow, 2));
        p.drawLine(0, y, width(), y);
    } else {
        p.fillRect(QRect(0, 0, static_cast<int>(std::lround(fill * width())), height()), bar);
        const int x = static_cast<int>(std::lround(mark * (width() - 1)));
        p.setPen(QPen(Qt::yellow, 2));
        p.drawLine(x, 0, x, height());
    }
}

void TXMMVLvl::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    if (zel::modem::TMMVARI* modem = zel::modem::TMMVARI::fromHandle(handle_)) {
        // Reads the level back so the mark shows the value the modem holds, not only the one
        // written.
        modem->wSQLevel = squelchAt(event->position().toPoint());
        squelch_ = modem->squelchLevel();
        update();
    }
    // Emitted on every left release, whether or not a modem was found.
    emit OnLMouseUp();
}
