#pragma once
// The two logs the crash writer saves in turn. Both sides build them from the same rule,
// so the test knows every file the writer can leave behind.
#include "logbook/log_grid.h"

#include <QList>

namespace zel::test {

inline QList<LogRow> crashTestLog(int qsos, int variant) {
    QList<LogRow> rows;
    rows.reserve(qsos + 2);
    rows.append(logColumnTitles());
    for (int i = 1; i <= qsos; ++i) {
        LogRow r = LogGrid::emptyRow();
        r[colNumeral] = formatQsoNumber(i);
        r[colDistintivo] = QStringLiteral("EA%1X%2").arg(i % 10).arg(i % 977);
        r[colUTC] = QStringLiteral("12:%1").arg(i % 60, 2, 10, QLatin1Char('0'));
        r[colFecha] = QStringLiteral("2024/05/%1").arg(i % 28 + 1, 2, 10, QLatin1Char('0'));
        r[colBanda] = variant ? QStringLiteral("20M") : QStringLiteral("40M");
        r[colModo] = QStringLiteral("SSB");
        r[colRSTEnviado] = r[colRSTRecibido] = QStringLiteral("59");
        r[colNombre] = variant ? QStringLiteral("Señora %1").arg(i) : QStringLiteral("José %1").arg(i);
        r[colComentarios] = QStringLiteral("versión %1, fila %2").arg(variant).arg(i);
        r[colFrecuencia] = variant ? QStringLiteral("14.200") : QStringLiteral("7.100");
        rows.append(r);
    }
    LogRow entry = LogGrid::emptyRow();
    entry[colNumeral] = QStringLiteral(">>");
    rows.append(entry);
    // The second log is one QSO longer, so the two files differ in size as well.
    if (variant) rows.insert(rows.size() - 1, rows.at(1));
    return rows;
}

inline QList<int> crashTestWidths() {
    return QList<int>(kLogColumnCount, 64);
}

} // namespace zel::test
