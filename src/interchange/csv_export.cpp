#include "interchange/csv_export.h"

#include "interchange/export_range.h"
#include "logbook/log_grid.h"

#include <algorithm>

namespace zel {

QString csvCell(const QString& value) {
    QString v = value;
    // A spreadsheet runs a cell that starts with "=", "@", a tab or a line break, or with
    // "+" or "-" and more than a number, as a formula. An apostrophe before it makes it
    // text in every spreadsheet; a report such as "-10" or "+05" is a number and stays
    // as it is.
    const auto number = [](QStringView rest) {
        return !rest.isEmpty() && std::all_of(rest.begin(), rest.end(), [](QChar c) {
            return (c >= u'0' && c <= u'9') || c == u'.' || c == u',';
        });
    };
    if (!v.isEmpty()) {
        const QChar c = v[0];
        if (c == u'=' || c == u'@' || c == u'\t' || c == u'\r' || c == u'\n' ||
            ((c == u'+' || c == u'-') && v.size() > 1 && !number(QStringView(v).mid(1))))
            v.prepend(QLatin1Char('\''));
    }
    // RFC 4180 with the program's ";": a cell holding the separator, a quote or a line
    // break is quoted, its quotes doubled, so a reader gets it back exactly.
    if (v.contains(QLatin1Char(';')) || v.contains(QLatin1Char('"')) || v.contains(QLatin1Char('\n')) ||
        v.contains(QLatin1Char('\r'))) {
        v.replace(QLatin1String("\""), QLatin1String("\"\""));
        v = QLatin1Char('"') + v + QLatin1Char('"');
    }
    return v;
}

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
        title += csvCell(grid.cell(c, 0)) + QLatin1Char(';');
    lines << title;
    for (int r = rows.first; r <= rows.last; ++r) {
        const LogRow& cells = grid.row(r);
        QString line;
        for (int c : cols)
            line += csvCell(cells[c]) + QLatin1Char(';');
        lines << line;
    }
    return lines;
}

} // namespace zel
