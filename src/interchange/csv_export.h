#pragma once
// CSV table of the open log: ";" after every field, nothing quoted.
#include <QStringList>

namespace zel {

class LogGrid;
struct ExportRows;

// Columns written, in order: 0-12 and 14-29 that are visible, or all of them with
// `allColumns` (the Unix time is never written).
QList<int> csvColumns(const LogGrid& grid, bool allColumns);
QStringList csvExportLines(const LogGrid& grid, const ExportRows& rows, bool allColumns);

} // namespace zel
