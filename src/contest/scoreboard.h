#pragma once
// The contest scoreboard as the main window shows it: 10 columns x 3 rows of text.
// Column 0 holds the row names "B", "P", "M"; columns 1-7 one band each (band text,
// points, multipliers; all three empty when unused); column 8 the totals under "T";
// column 9, out of view, the first band that found columns 1-7 taken.
#include <QString>

#include <array>

namespace zel {

struct Scoreboard {
    static constexpr int kColumns = 10;
    static constexpr int kRows = 3;
    static constexpr int kFirstBandColumn = 1;
    static constexpr int kLastBandColumn = 7;
    static constexpr int kTotalColumn = 8;
    static constexpr int kOverflowColumn = 9;
    static constexpr int kBandRow = 0;
    static constexpr int kPointsRow = 1;
    static constexpr int kMultiplierRow = 2;

    std::array<QString, kColumns * kRows> cells; // column first, like every grid here
    QString scoreLabel;                          // `TForm1.Label67`

    const QString& cell(int col, int row) const { return cells[col * kRows + row]; }
    void setCell(int col, int row, const QString& text) { cells[col * kRows + row] = text; }
    void clearColumn(int col);

    // Totals of column 8, a cell that is not a whole number counting 0.
    qint64 pointsTotal() const;
    qint64 multiplierTotal() const;

    // Row names, "T", totals "0" and "0", every band column empty, "PUNTOS: 000".
    static Scoreboard initial();

    bool operator==(const Scoreboard&) const = default;
};

// "PUNTOS: " followed by the claimed score.
QString scoreLabelText(qint64 pointsTotal, qint64 multiplierTotal);

} // namespace zel
