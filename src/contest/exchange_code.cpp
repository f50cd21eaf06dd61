/*
 * Cuts the exchange code out of a received-report cell by skipping a two- or three-digit report
 * and its blank.
 */
#include "contest/exchange_code.h"

#include "contest/decimal_text.h"

namespace zel {

QStringView exchangeCodeView(QStringView dato) {
    const qsizetype start = parseDecimalInteger(dato.left(3)) ? 4 : 3;
    if (dato.size() <= start) return {};
    return dato.mid(start).trimmed();
}

QString damematri(QStringView dato) {
    return exchangeCodeView(dato).toString();
}

} // namespace zel
