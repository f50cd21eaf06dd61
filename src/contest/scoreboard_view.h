#pragma once
// Shows the contest scoreboard in the main window's `StringGrid2` and `Label67`.
#include "contest/scoreboard.h"

class QLabel;
class QTableWidget;

namespace zel {

// Gives the table its shape: 10 columns x 3 rows, no headers, columns at least 27 pixels
// wide and wide enough for their texts, the table sized so columns 0-8 and all three rows
// are in view without scroll bars, columns 0-8 grey like fixed cells, nothing editable.
void setUpScoreboardTable(QTableWidget* table);

// Writes every cell of `board` into the table (shaping it first when needed) and the
// score into the label. Either pointer may be null.
void showScoreboard(QTableWidget* table, QLabel* scoreLabel, const Scoreboard& board);

} // namespace zel
