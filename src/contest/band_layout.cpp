/*
 * Works in three passes over the board's band columns: it claims columns for the bands, clears the
 * columns left without points and refills them from the waiting list, then writes the cells and
 * totals onto a fresh initial board. The current board is read only for its band row. The order of
 * the passes fixes which band lands in which column.
 */
#include "contest/band_layout.h"

namespace zel {

namespace {

// The first and last band columns are both included. For example, columns 1 to 8 would give 8.
constexpr int kBandColumns = Scoreboard::kLastBandColumn - Scoreboard::kFirstBandColumn + 1;

// One slot per band column, indexed from kFirstBandColumn.
struct Column {
    QString seededBand; // the band the column had on the board being replaced
    int figures = -1;   // index into the band list, -1 for none
};

} // namespace

Scoreboard layOutBands(const QList<BandFigures>& bands, const Scoreboard& current,
                       bool multiplierCellsWritten) {
    // Each slot is seeded with the band text in that column of the board being replaced.
    std::array<Column, kBandColumns> columns;
    for (int i = 0; i < kBandColumns; ++i)
        columns[i].seededBand = current.cell(Scoreboard::kFirstBandColumn + i, Scoreboard::kBandRow);

    QList<int> waiting;
    for (int b = 0; b < bands.size(); ++b) {
        int home = -1;
        // The first column whose seed equals the band wins. An empty seed never matches, so a
        // blank band name cannot claim a blank column here. A later entry with the same band lands
        // in the same column and replaces the earlier one.
        for (int i = 0; i < kBandColumns && home < 0; ++i) {
            if (!columns[i].seededBand.isEmpty() && columns[i].seededBand == bands[b].band) home = i;
        }
        if (home >= 0) {
            columns[home].figures = b;
            continue;
        }
        // A free column has no seed and is not yet claimed. A column seeded with a band that is
        // absent from the list is not free in this pass.
        for (int i = 0; i < kBandColumns && home < 0; ++i) {
            if (columns[i].seededBand.isEmpty() && columns[i].figures < 0) home = i;
        }
        if (home >= 0)
            columns[home].figures = b;
        else
            waiting.append(b);
    }

    // Drop the bands without points, then let the waiting ones in.
    for (Column& c : columns) {
        // Resetting the whole slot also clears its seed. A column seeded with a band that never
        // appeared becomes open to the waiting bands too.
        if (c.figures < 0 || bands[c.figures].points == 0) c = Column();
    }
    waiting.removeIf([&](int b) { return bands[b].points == 0; });
    qsizetype nextWaiting = 0;
    for (Column& c : columns) {
        // Waiting bands fill the emptied columns from left to right, in their order of first
        // appearance.
        if (c.figures < 0 && nextWaiting < waiting.size()) c.figures = waiting[nextWaiting++];
    }

    Scoreboard board = Scoreboard::initial();
    qint64 pointsTotal = 0, multiplierTotal = 0;
    const auto show = [&](int col, int b) {
        board.setCell(col, Scoreboard::kBandRow, bands[b].band.toString());
        board.setCell(col, Scoreboard::kPointsRow, QString::number(bands[b].points));
        if (multiplierCellsWritten)
            board.setCell(col, Scoreboard::kMultiplierRow, QString::number(bands[b].multipliers));
    };
    for (int i = 0; i < kBandColumns; ++i) {
        if (columns[i].figures < 0) continue;
        const int b = columns[i].figures;
        show(Scoreboard::kFirstBandColumn + i, b);
        pointsTotal += bands[b].points;
        multiplierTotal += bands[b].multipliers;
    }
    // Bands that are still waiting all count in the totals, but only the first of them is shown,
    // in the overflow column.
    for (qsizetype w = nextWaiting; w < waiting.size(); ++w) {
        const int b = waiting[w];
        if (w == nextWaiting) show(Scoreboard::kOverflowColumn, b);
        pointsTotal += bands[b].points;
        multiplierTotal += bands[b].multipliers;
    }
    // The multiplier total is written even when the bands' own multiplier cells stay empty.
    board.setCell(Scoreboard::kTotalColumn, Scoreboard::kPointsRow, QString::number(pointsTotal));
    board.setCell(Scoreboard::kTotalColumn, Scoreboard::kMultiplierRow, QString::number(multiplierTotal));
    board.scoreLabel = scoreLabelText(pointsTotal, multiplierTotal);
    return board;
}

} // namespace zel
