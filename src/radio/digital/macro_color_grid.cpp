/*
 * Paints a 4 by 4 grid of the macro colours and turns mouse presses into two chosen cell indices,
 * one for the font and one for the panel, emitting changed() after each pick. Cell geometry is
 * worked out from the current widget size on every call, so painting and hit testing always agree
 * after a resize. Both indices are clamped to 0..15.
 */
#include "radio/digital/macro_color_grid.h"

#include <QMouseEvent>
#include <QPainter>

namespace {
constexpr int kColumns = 4;
constexpr int kRows = 4;

// The packed value keeps red in bits 16-23, green in 8-15 and blue in 0-7: 0x00FF8000 gives (255,
// 128, 0).
QColor qColor(zel::MacroColor c) {
    const quint32 rgb = c.rgb();
    return QColor(int(rgb >> 16) & 0xFF, int(rgb >> 8) & 0xFF, int(rgb) & 0xFF);
}
} // namespace

MacroColorGrid::MacroColorGrid(QWidget* parent) : QWidget(parent) {
    setMinimumSize(96, 96);
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void MacroColorGrid::setForegroundIndex(int cell) {
    foreground_ = qBound(0, cell, 15);
    update();
}

void MacroColorGrid::setBackgroundIndex(int cell) {
    background_ = qBound(0, cell, 15);
    update();
}

QRect MacroColorGrid::cellRect(int cell) const {
    // Integer division: a 130-pixel-wide grid has 32-pixel cells, and its last 2 pixels belong to
    // no cell, so cellAt returns -1 there.
    const int w = width() / kColumns, h = height() / kRows;
    return QRect((cell % kColumns) * w, (cell / kColumns) * h, w, h);
}

int MacroColorGrid::cellAt(const QPoint& p) const {
    for (int i = 0; i < kColumns * kRows; ++i)
        if (cellRect(i).contains(p)) return i;
    return -1;
}

void MacroColorGrid::paintEvent(QPaintEvent*) {
    QPainter p(this);
    for (int i = 0; i < kColumns * kRows; ++i) {
        // The 1-pixel inset leaves a gap between neighbouring cells; the border is drawn one pixel
        // smaller again so it stays inside the filled area.
        const QRect r = cellRect(i).adjusted(1, 1, -1, -1);
        QColor fill = qColor(zel::macroColorOfGridCell(i));
        if (!isEnabled()) fill = fill.lighter(140);
        p.fillRect(r, fill);
        p.setPen(palette().color(QPalette::Mid));
        p.drawRect(r.adjusted(0, 0, -1, -1));
        QString mark;
        if (i == foreground_) mark += QStringLiteral("FG");
        // When one cell holds both choices the mark reads "FG/BG".
        if (i == background_) mark += mark.isEmpty() ? QStringLiteral("BG") : QStringLiteral("/BG");
        if (mark.isEmpty()) continue;
        // The mark in black or white, whichever reads on the cell.
        p.setPen(fill.lightness() > 128 ? Qt::black : Qt::white);
        p.drawText(r, Qt::AlignCenter, mark);
    }
}

void MacroColorGrid::mousePressEvent(QMouseEvent* e) {
    const int cell = cellAt(e->position().toPoint());
    // A disabled grid ignores presses. A middle or other button returns before changed() is
    // emitted.
    if (cell < 0 || !isEnabled()) return;
    if (e->button() == Qt::LeftButton)
        setForegroundIndex(cell);
    else if (e->button() == Qt::RightButton)
        setBackgroundIndex(cell);
    else
        return;
    emit changed();
}
