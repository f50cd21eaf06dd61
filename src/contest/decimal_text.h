#pragma once
// Whole numbers as the contest lines and the scoreboard cells hold them: an optional
// sign and decimal digits, nothing else (no blanks, no grouping, no hexadecimal).
#include <QString>
#include <QStringView>

#include <optional>

namespace zel {

std::optional<qint64> parseDecimalInteger(QStringView text);
// The same, limited to the range of a contest weight.
std::optional<int> parseDecimalInt(QStringView text);

// Decimal text of a product of two totals, which may not fit in 64 bits.
QString productText(qint64 a, qint64 b);

} // namespace zel
