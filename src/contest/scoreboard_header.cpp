/*
 * Copies the scoreboard into fixed header lines and reads it back. Storing pads the header first
 * and writes "--" for empty cells. Reading fills a separate board and returns the initial one with
 * ok false on any fault, never a half-read board.
 */
#include "contest/scoreboard_header.h"

#include "contest/decimal_text.h"
#include "logbook/log_files.h"

namespace zel {

namespace {

// Column c of a row goes to the first line plus c - 1; for example, the points of column 3 go to
// 36.
constexpr int kFirstBandLine = 26;       // column 1 of row "B"
constexpr int kFirstPointsLine = 34;     // column 1 of row "P"
constexpr int kFirstMultiplierLine = 43; // column 1 of row "M"

const QString& noValue() {
    static const QString text = QStringLiteral("--");
    return text;
}

QString stored(const QString& cell) {
    return cell.isEmpty() ? noValue() : cell;
}

bool isNoValue(const QString& line) {
    return line.isEmpty() || line == noValue();
}

} // namespace

void storeScoreboardInHeader(QStringList& header, const Scoreboard& board) {
    header = padHeader(std::move(header));
    // Band texts stop at column 7, because column 8's band cell holds "T", which is not stored.
    for (int col = Scoreboard::kFirstBandColumn; col <= Scoreboard::kLastBandColumn; ++col)
        header[kFirstBandLine + col - 1] = stored(board.cell(col, Scoreboard::kBandRow));
    for (int col = Scoreboard::kFirstBandColumn; col <= Scoreboard::kTotalColumn; ++col) {
        header[kFirstPointsLine + col - 1] = stored(board.cell(col, Scoreboard::kPointsRow));
        header[kFirstMultiplierLine + col - 1] = stored(board.cell(col, Scoreboard::kMultiplierRow));
    }
}

ScoreboardRead readScoreboardFromHeader(const QStringList& header) {
    ScoreboardRead out;
    out.board = Scoreboard::initial();
    // The last line read is the multiplier total at 43 + 8 - 1 = 50; a shorter header gives the
    // initial board.
    if (header.size() <= kFirstMultiplierLine + Scoreboard::kTotalColumn - 1) return out;

    Scoreboard board = Scoreboard::initial();
    // Empty figure cells are fine (a band without multiplier rules has none); anything
    // else must be a whole number.
    const auto figure = [&](int line, QString* cell) {
        const QString& text = header.at(line);
        if (isNoValue(text)) {
            cell->clear();
            return true;
        }
        *cell = text;
        // On failure the caller returns the initial board, so the text copied here is dropped.
        return parseDecimalInteger(text).has_value();
    };
    for (int col = Scoreboard::kFirstBandColumn; col <= Scoreboard::kLastBandColumn; ++col) {
        const QString& band = header.at(kFirstBandLine + col - 1);
        // A column with no band stays empty, whatever its points and multiplier lines hold.
        if (isNoValue(band)) continue;
        QString points, multipliers;
        if (!figure(kFirstPointsLine + col - 1, &points) ||
            !figure(kFirstMultiplierLine + col - 1, &multipliers))
            return out;
        board.setCell(col, Scoreboard::kBandRow, band);
        board.setCell(col, Scoreboard::kPointsRow, points);
        board.setCell(col, Scoreboard::kMultiplierRow, multipliers);
    }
    QString pointsTotal, multiplierTotal;
    if (!figure(kFirstPointsLine + Scoreboard::kTotalColumn - 1, &pointsTotal) ||
        !figure(kFirstMultiplierLine + Scoreboard::kTotalColumn - 1, &multiplierTotal))
        return out;
    // An empty total becomes "0", so pointsTotal and multiplierTotal always find a number.
    board.setCell(Scoreboard::kTotalColumn, Scoreboard::kPointsRow,
                  pointsTotal.isEmpty() ? QStringLiteral("0") : pointsTotal);
    board.setCell(Scoreboard::kTotalColumn, Scoreboard::kMultiplierRow,
                  multiplierTotal.isEmpty() ? QStringLiteral("0") : multiplierTotal);
    out.board = board;
    out.ok = true;
    return out;
}

} // namespace zel
