#include "interchange/csv_export.h"

#include "interchange/export_range.h"
#include "logbook/log_grid.h"

namespace zel {

QList<int> csvColumns(const LogGrid& grid, bool allColumns) {
    QList<int> cols;
    for (int c = 0; c < kLogColumnCount; ++c) {
        if (c == colUnix) continue;
        if (c == colNumeral || allColumns || grid.colWidth(c) != -1) cols << c;
    }
    return cols;
}

QStringList csvExportLines(const LogGrid& grid, const ExportRows& rows, bool allColumns) {
    const QList<int> cols = csvColumns(grid, allColumns);
    QStringList lines;
    QString title;
    for (int c : cols)
        title += grid.cell(c, 0) + QLatin1Char(';');
    lines << title;
    for (int r = rows.first; r <= rows.last; ++r) {
        const LogRow& cells = grid.row(r);
        QString line;
        for (int c : cols) {
            QString v = cells[c];
            if (c != colNumeral) {
                // A ";" in any cell would shift every later field of the row, not only in
                // the free-text columns, so it goes from all of them.
                v.remove(QLatin1Char('"'));
                v.remove(QLatin1Char(';'));
            }
            line += v + QLatin1Char(';');
        }
        lines << line;
    }
    return lines;
}

} // namespace zel
