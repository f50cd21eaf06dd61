#pragma once
// The statistics panel and QSL counters, recomputed from the grid on request.
#include "logbook/log_grid.h"

namespace zel {

struct LogStatistics {
    int dxccs = 0, continents = 0, cqZones = 0, ituZones = 0, qsos = 0;
};
// `dameestadisticas`: distinct values (ignoring case) of columns 8-11, the placeholders of
// an unknown value ("--", "N/A") left out, and the QSO count.
LogStatistics dameestadisticas(const LogGrid& grid);

struct QslCounters {
    int digitalConfirmed = 0, cardConfirmed = 0, digitalSent = 0, cardSent = 0;
    int confirmed() const { return digitalConfirmed + cardConfirmed; }
    int sent() const { return digitalSent + cardSent; }
};
// Counts cells that are exactly "Y".
QslCounters countQsl(const LogGrid& grid);

} // namespace zel
