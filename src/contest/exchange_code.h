#pragma once
// The exchange code a station sent, as the RST-received cell holds it: the report, a
// blank, then the code ("59 M", "599 28").
#include <QString>
#include <QStringView>

namespace zel {

// The code inside `dato`, without surrounding blanks. When the first three characters
// are a whole number (a three-digit report) the code starts at the fifth character,
// otherwise at the fourth (a two-digit report and its blank). Too short: empty.
QString damematri(QStringView dato);
// The same as a view into `dato`, for the scorer's inner loop.
QStringView exchangeCodeView(QStringView dato);

} // namespace zel
