#include "contest/scoreboard_view.h"

#include "platform/gui/visual_style.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTableWidget>

#include <algorithm>

namespace zel {

namespace {

constexpr int kColumnWidth = 27;
// Room around a cell's text: the item's margins and the grid line.
constexpr int kCellPadding = 10;

// Every column but the overflow one looks like a fixed cell: the button colour with the
// button's text colour, both from one palette, so the text reads in every style.
void paintFixed(QTableWidgetItem* item, int col, const QPalette& palette) {
    if (col == Scoreboard::kOverflowColumn) return;
    setCellBackground(item, palette.color(QPalette::Button));
}

QTableWidgetItem* itemAt(QTableWidget* table, int row, int col) {
    QTableWidgetItem* item = table->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        paintFixed(item, col, table->palette());
        table->setItem(row, col, item);
    }
    return item;
}

// The style (and with it the palette) is chosen after the table is made: the cells take
// the new colours when it changes.
class PaletteFollower : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) {
            auto* table = static_cast<QTableWidget*>(watched);
            for (int row = 0; row < table->rowCount(); ++row)
                for (int col = 0; col < table->columnCount(); ++col)
                    if (QTableWidgetItem* item = table->item(row, col))
                        paintFixed(item, col, table->palette());
        }
        return false;
    }
};

// Every column in view as wide as its longest text (at least the classic 27 pixels), every
// row as high as a line, and the table exactly that big: the band names, the points and
// the multipliers row read whole without scroll bars. The overflow column stays out of view.
void fitToText(QTableWidget* table) {
    const QFontMetrics fm(table->font());
    int width = 0;
    for (int col = 0; col < Scoreboard::kColumns; ++col) {
        int w = kColumnWidth;
        for (int row = 0; row < Scoreboard::kRows; ++row) {
            if (const QTableWidgetItem* item = table->item(row, col))
                w = std::max(w, fm.horizontalAdvance(item->text()) + kCellPadding);
        }
        if (table->columnWidth(col) != w) table->setColumnWidth(col, w);
        if (col != Scoreboard::kOverflowColumn) width += w;
    }
    const int rowHeight = fm.height() + 6;
    for (int row = 0; row < Scoreboard::kRows; ++row)
        table->setRowHeight(row, rowHeight);
    const int frame = 2 * table->frameWidth();
    table->setFixedSize(width + frame, Scoreboard::kRows * rowHeight + frame);
}

} // namespace

void setUpScoreboardTable(QTableWidget* table) {
    if (!table) return;
    table->setColumnCount(Scoreboard::kColumns);
    table->setRowCount(Scoreboard::kRows);
    table->horizontalHeader()->hide();
    table->verticalHeader()->hide();
    table->horizontalHeader()->setMinimumSectionSize(1);
    for (int col = 0; col < Scoreboard::kColumns; ++col)
        table->setColumnWidth(col, kColumnWidth);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFocusPolicy(Qt::NoFocus);
    table->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table->setWordWrap(false);
    for (int row = 0; row < Scoreboard::kRows; ++row) {
        for (int col = 0; col < Scoreboard::kColumns; ++col)
            itemAt(table, row, col);
    }
    const QString follower = QStringLiteral("scoreboardPaletteFollower");
    if (!table->findChild<QObject*>(follower, Qt::FindDirectChildrenOnly)) {
        auto* f = new PaletteFollower(table);
        f->setObjectName(follower);
        table->installEventFilter(f);
    }
    fitToText(table);
}

void showScoreboard(QTableWidget* table, QLabel* scoreLabel, const Scoreboard& board) {
    if (table) {
        if (table->columnCount() != Scoreboard::kColumns || table->rowCount() != Scoreboard::kRows)
            setUpScoreboardTable(table);
        for (int col = 0; col < Scoreboard::kColumns; ++col) {
            for (int row = 0; row < Scoreboard::kRows; ++row) {
                QTableWidgetItem* item = itemAt(table, row, col);
                if (item->text() != board.cell(col, row)) item->setText(board.cell(col, row));
            }
        }
        fitToText(table);
    }
    if (scoreLabel) scoreLabel->setText(board.scoreLabel);
}

} // namespace zel
