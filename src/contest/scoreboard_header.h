#pragma once
// The scoreboard's copy in the log header: band texts of columns 1-7 in lines 26-32,
// points of columns 1-8 in lines 34-41, multipliers of columns 1-8 in lines 43-50.
// Lines 33 and 42 are left alone.
#include "contest/scoreboard.h"

#include <QStringList>

namespace zel {

// Pads the header to its 101 lines with "--" first, so the lines always land at their
// numbers. An empty cell is stored as "--", the header's mark for a line with no value.
void storeScoreboardInHeader(QStringList& header, const Scoreboard& board);

struct ScoreboardRead {
    Scoreboard board;
    bool ok = false;
};
// A band text "--" (or empty) leaves its column empty; a total "--" reads "0". A header
// too short to hold the lines, or a figure that is not a whole number, gives the empty
// scoreboard (totals "0") and ok false. The label reads "PUNTOS: 000" until rescored.
ScoreboardRead readScoreboardFromHeader(const QStringList& header);

} // namespace zel
