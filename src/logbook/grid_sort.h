#pragma once
// Ordering the rows of the log (and of any other table of text rows): one stable sort on
// keys computed once per row, compared without regard to letter case in the order a
// Spanish reader expects. Rows with equal keys keep their relative order.
#include "logbook/log_grid.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace zel {

// The key of a row for `column`: the cell itself, except for the date column, whose key
// is the date digits followed by the time digits ("yyyymmddhhnn").
QString sortKeyOf(const QStringList& cells, int column);

// Positions of `keys` in sorted order (indexes into `keys`). Text order, so "14" comes
// before "5" while zero-padded numbers sort as numbers.
QList<int> stableTextOrder(const QStringList& keys, bool descending);

// The QSO rows of `grid` ordered by `column`, as the grid row indexes that
// LogGrid::permuteQsoRows takes. Titles and entry row are not part of it.
QList<int> sortOrder(const LogGrid& grid, int column, bool descending);
// Sorts the QSO rows in place; false when there are fewer than two.
bool sortLog(LogGrid& grid, int column, bool descending);

// The same sort on any table: rows[first..last] are reordered, the others stay.
void sortRows(QList<QStringList>& rows, int first, int last, int column, bool descending);

// Items of the log's order box: the column each one sorts by, and whether the direction
// box applies (the QSL-received items always sort ascending).
struct SortChoice {
    QString item;
    int column = 0;
    bool directionEnabled = true;
};
const QList<SortChoice>& sortChoices();

} // namespace zel
