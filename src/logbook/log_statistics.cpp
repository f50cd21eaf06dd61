#include "logbook/log_statistics.h"

namespace zel {

LogStatistics dameestadisticas(const LogGrid& grid) {
    const LogGrid::Tally& t = grid.tally();
    LogStatistics s;
    s.dxccs = int(t.distinct[0].size());
    s.continents = int(t.distinct[1].size());
    s.cqZones = int(t.distinct[2].size());
    s.ituZones = int(t.distinct[3].size());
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
