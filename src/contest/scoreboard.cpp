/*
 * Clears and reads the scoreboard's text grid and builds its score label. Totals are parsed from
 * column 8 when asked for, not kept as numbers.
 */
#include "contest/scoreboard.h"

#include "contest/decimal_text.h"

namespace zel {

void Scoreboard::clearColumn(int col) {
    // All three rows are cleared, so a band column is either whole or wholly empty.
    for (int row = 0; row < kRows; ++row)
        setCell(col, row, QString());
}

qint64 Scoreboard::pointsTotal() const {
    return parseDecimalInteger(cell(kTotalColumn, kPointsRow)).value_or(0);
}

qint64 Scoreboard::multiplierTotal() const {
    return parseDecimalInteger(cell(kTotalColumn, kMultiplierRow)).value_or(0);
}

Scoreboard Scoreboard::initial() {
    Scoreboard b;
    b.setCell(0, kBandRow, QStringLiteral("B"));
    b.setCell(0, kPointsRow, QStringLiteral("P"));
    b.setCell(0, kMultiplierRow, QStringLiteral("M"));
    b.setCell(kTotalColumn, kBandRow, QStringLiteral("T"));
    b.setCell(kTotalColumn, kPointsRow, QStringLiteral("0"));
    b.setCell(kTotalColumn, kMultiplierRow, QStringLiteral("0"));
    b.scoreLabel = QStringLiteral("PUNTOS: 000");
    return b;
}

QString scoreLabelText(qint64 pointsTotal, qint64 multiplierTotal) {
    return QStringLiteral("PUNTOS: ") + productText(pointsTotal, multiplierTotal);
}

} // namespace zel
