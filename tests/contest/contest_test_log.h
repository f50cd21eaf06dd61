#pragma once
// Small hand-made logs for the scoring tests: titles, QSO rows, an empty entry row.
#include "logbook/log_grid.h"

#include <QString>

#include <initializer_list>

namespace zel::test {

struct Qso {
    QString call;
    QString band;
    QString date = QStringLiteral("2024/03/02");
    QString rstReceived = QStringLiteral("59");
    QString dxcc; // stored entity key
};

inline LogRow qsoRow(const Qso& q, int number) {
    LogRow row = LogGrid::emptyRow();
    row[colNumeral] = formatQsoNumber(number);
    row[colDistintivo] = q.call;
    row[colBanda] = q.band;
    row[colFecha] = q.date;
    row[colRSTRecibido] = q.rstReceived;
    row[colDXCC] = q.dxcc;
    return row;
}

inline QList<LogRow> logOf(const QList<Qso>& qsos) {
    QList<LogRow> rows{LogGrid::titleRow()};
    for (const Qso& q : qsos)
        rows.append(qsoRow(q, int(rows.size())));
    LogRow entry = LogGrid::emptyRow();
    entry[colNumeral] = QStringLiteral(">>");
    rows.append(entry);
    return rows;
}

// A small entity table: longest known prefix of the call.
inline QString testEntityKey(const QString& call) {
    static const QList<QPair<QString, QString>> prefixes = {
        {"EA8", "EA8"}, {"EA6", "EA6"}, {"EA9", "EA9"}, {"EA", "EA"}, {"EB", "EA"}, {"EC", "EA"},
        {"ED", "EA"},   {"EH", "EA"},   {"EG", "EA"},   {"AM", "EA"}, {"AO", "EA"}, {"DL", "DL"},
        {"F", "F"},     {"W", "K"},     {"K", "K"},     {"VK", "VK"}, {"VE", "VE"}, {"JA", "JA"}};
    for (const auto& [prefix, key] : prefixes) {
        if (call.startsWith(prefix)) return key;
    }
    return {};
}

} // namespace zel::test
