#include "logbook/log_statistics.h"

#include <QSet>

namespace zel {

LogStatistics dameestadisticas(const LogGrid& grid) {
    LogStatistics s;
    QSet<QString> sets[4];
    const int last = grid.rowCount() - 2;
    for (int r = 1; r <= last; ++r) {
        const LogRow& row = grid.row(r);
        for (int k = 0; k < 4; ++k)
            sets[k].insert(row[colDXCC + k].toLower());
    }
    s.dxccs = int(sets[0].size());
    s.continents = int(sets[1].size());
    s.cqZones = int(sets[2].size());
    s.ituZones = int(sets[3].size());
    s.qsos = grid.qsoCount();
    return s;
}

QslCounters countQsl(const LogGrid& grid) {
    QslCounters c;
    const QString y = QStringLiteral("Y");
    const int last = grid.rowCount() - 2;
    for (int r = 1; r <= last; ++r) {
        const LogRow& row = grid.row(r);
        c.digitalConfirmed += row[colEQSLRecibida] == y;
        c.cardConfirmed += row[colQSLRecibida] == y;
        c.digitalSent += row[colEQSLEnviada] == y;
        c.cardSent += row[colQSLEnviada] == y;
    }
    return c;
}

} // namespace zel
