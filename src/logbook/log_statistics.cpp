#include "logbook/log_statistics.h"

namespace zel {

namespace {
// "--" is what a QSO of an unknown entity holds, "N/A" what an 11-metre division without
// a table row holds: neither is an entity, continent or zone worked.
int realValues(const QHash<QString, int>& distinct) {
    int n = 0;
    for (auto it = distinct.cbegin(); it != distinct.cend(); ++it) {
        const QString& v = it.key();
        if (!v.isEmpty() && v != QLatin1String("--") && v != QLatin1String("n/a")) ++n;
    }
    return n;
}
} // namespace

LogStatistics dameestadisticas(const LogGrid& grid) {
    const LogGrid::Tally& t = grid.tally();
    LogStatistics s;
    s.dxccs = realValues(t.distinct[0]);
    s.continents = realValues(t.distinct[1]);
    s.cqZones = realValues(t.distinct[2]);
    s.ituZones = realValues(t.distinct[3]);
    s.qsos = grid.qsoCount();
    return s;
}

QslCounters countQsl(const LogGrid& grid) {
    const LogGrid::Tally& t = grid.tally();
    QslCounters c;
    c.cardSent = t.yes[0];
    c.cardConfirmed = t.yes[1];
    c.digitalSent = t.yes[2];
    c.digitalConfirmed = t.yes[3];
    return c;
}

} // namespace zel
