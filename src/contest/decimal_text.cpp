/*
 * Parses signed decimal text into 64-bit and int values, with overflow rejected rather than
 * wrapped. It also prints the exact decimal text of a product of two 64-bit values, computed in
 * 128 bits.
 */
#include "contest/decimal_text.h"

#include <limits>

namespace zel {

std::optional<qint64> parseDecimalInteger(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    // Empty text, or a sign with no digits after it, is rejected.
    if (i == text.size()) return std::nullopt;
    // Accumulate negatively so the most negative value parses too.
    qint64 value = 0;
    constexpr qint64 lowest = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9') return std::nullopt;
        const int digit = c - u'0';
        // This tests value*10 - digit >= lowest without overflowing. Division truncates toward
        // zero, which rounds these negative quotients up, so the test is exact.
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // The text "9223372036854775808" without a minus sign reaches lowest, which cannot be
        // negated.
        if (value == lowest) return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<int> parseDecimalInt(QStringView text) {
    const auto v = parseDecimalInteger(text);
    if (!v || *v < std::numeric_limits<int>::min() || *v > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(*v);
}

QString productText(qint64 a, qint64 b) {
    // Two 64-bit factors give a magnitude below 2^126, so the 128-bit product cannot overflow.
    __int128 p = static_cast<__int128>(a) * b;
    const bool negative = p < 0;
    unsigned __int128 u =
        negative ? static_cast<unsigned __int128>(-(p + 1)) + 1 : static_cast<unsigned __int128>(p);
    // A 128-bit magnitude has at most 39 digits, plus one for the sign.
    char buf[48];
    int pos = sizeof buf;
    do {
        buf[--pos] = char('0' + int(u % 10));
        u /= 10;
    } while (u != 0);
    if (negative) buf[--pos] = '-';
    return QString::fromLatin1(buf + pos, int(sizeof buf) - pos);
}

} // namespace zel
