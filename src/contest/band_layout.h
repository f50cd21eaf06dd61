#pragma once
// Turns per-band figures into the scoreboard's columns. Bands keep the columns they had
// on the board being replaced; new bands take the free columns in the order they first
// appear in the log, and a band that finds none waits in overflow. Then every band whose
// points are 0 is dropped with its multipliers, and waiting bands move into the columns
// that freed up. Column 9 shows the first band still waiting; the totals count them all.
#include "contest/scoreboard.h"

#include <QList>
#include <QStringView>

namespace zel {

struct BandFigures {
    QStringView band;
    qint64 points = 0;
    qint64 multipliers = 0;
};

// `bands` in order of first appearance. `multiplierCellsWritten`: some multiplier rule
// ran, so every band shows a multiplier figure; otherwise that cell stays empty.
Scoreboard layOutBands(const QList<BandFigures>& bands, const Scoreboard& current,
                       bool multiplierCellsWritten);

} // namespace zel
