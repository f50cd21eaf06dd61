#include "contest/scoreboard_view.h"

#include <QAbstractItemView>
#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QTableWidget>

namespace zel {

namespace {

constexpr int kColumnWidth = 27;

QTableWidgetItem* itemAt(QTableWidget* table, int row, int col) {
    QTableWidgetItem* item = table->item(row, col);
    if (!item) {
        item = new QTableWidgetItem;
        item->setFlags(Qt::ItemIsEnabled);
        // Every column but the overflow one looks like a fixed cell.
        if (col != Scoreboard::kOverflowColumn) item->setBackground(table->palette().brush(QPalette::Button));
        table->setItem(row, col, item);
    }
    return item;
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
    for (int row = 0; row < Scoreboard::kRows; ++row) {
        for (int col = 0; col < Scoreboard::kColumns; ++col)
            itemAt(table, row, col);
    }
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
    }
    if (scoreLabel) scoreLabel->setText(board.scoreLabel);
}

} // namespace zel
