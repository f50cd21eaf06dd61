#pragma once
// CSV table of the open log: ";" after every field, quoted as RFC 4180 quotes.
#include <QString>
#include <QStringList>

namespace zel {

class LogGrid;
struct ExportRows;

// One cell as written: a cell a spreadsheet would run as a formula ("=1+1", "@A1",
// "-A1"; not the reports "-10" and "+05") gets an apostrophe before it; a cell holding
// ";", a quote or a line break is quoted, its quotes doubled.
QString csvCell(const QString& value);
// Columns written, in order: 0-12 and 14-29 that are visible, or all of them with
// `allColumns` (the Unix time is never written).
QList<int> csvColumns(const LogGrid& grid, bool allColumns);
QStringList csvExportLines(const LogGrid& grid, const ExportRows& rows, bool allColumns);

} // namespace zel
