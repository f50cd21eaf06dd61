/*
 * Converts frequencies between MHz text, whole Hz, kHz and MHz doubles. Text formatting and
 * rounding work on integers and digit strings rather than doubles, so values print as written.
 */
#include "logbook/frequency_units.h"

#include "logbook/band_plan.h"

#include <algorithm>
#include <cmath>

namespace zel {

std::optional<qint64> hzFromMHzText(const QString& mhz) {
    const auto value = parseFrequencyMHz(mhz);
    // A NaN also fails `> 0`. The value is rounded to the nearest Hz: "7.0355" gives 7035500.
    if (!value || !(*value > 0) || *value > 1.0e6) return std::nullopt;
    return qint64(std::llround(*value * 1.0e6));
}

QString mhzTextFromHz(qint64 hz) {
    // Whole numbers only: a double would print 7.035499999 for some values.
    const bool negative = hz < 0;
    // Takes the magnitude without overflowing at the lowest `qint64`: `-(hz+1)` always fits, and
    // the 1 is added back as unsigned.
    const quint64 magnitude = negative ? quint64(-(hz + 1)) + 1 : quint64(hz);
    // 7035500 pads to "035500" and trims to "0355", giving "7.0355"; 14070000 keeps "070".
    QString fraction = QStringLiteral("%1").arg(magnitude % 1000000, 6, 10, QLatin1Char('0'));
    while (fraction.size() > 3 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 1000000) +
           QLatin1Char('.') + fraction;
}

QString frequencyFieldText(const QString& mhz) {
    QString s = mhz;
    s.remove(QLatin1Char(','));
    s = s.trimmed();
    if (s.size() <= kFrequencyFieldLength) return s;
    const qsizetype point = s.indexOf(QLatin1Char('.'));
    QString whole = point < 0 ? s : s.left(point);
    QString fraction = point < 0 ? QString() : s.mid(point + 1);
    const auto digitsOnly = [](const QString& t) {
        return std::all_of(t.begin(), t.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    if (whole.isEmpty() || !digitsOnly(whole) || !digitsOnly(fraction)) return s.left(kFrequencyFieldLength);
    // Decimal rounding on the digits themselves: no binary fraction creeps in.
    const int decimals = std::max<int>(0, kFrequencyFieldLength - int(whole.size()) - 1);
    const bool up = fraction.size() > decimals && fraction.at(decimals) >= u'5';
    QString digits = whole + fraction.left(decimals);
    if (up) {
        // Carry: trailing 9s become 0 and the first other digit rises. All 9s gain a leading 1:
        // "99.9999999" becomes "100000000", giving "100.000".
        qsizetype i = digits.size() - 1;
        for (; i >= 0 && digits.at(i) == u'9'; --i)
            digits[i] = u'0';
        if (i >= 0)
            digits[i] = QChar(digits.at(i).unicode() + 1);
        else
            digits.prepend(u'1');
    }
    whole = digits.left(digits.size() - decimals);
    fraction = digits.right(decimals);
    while (fraction.size() > 3 && fraction.endsWith(u'0'))
        fraction.chop(1);
    return fraction.isEmpty() ? whole : whole + u'.' + fraction;
}

QString withDecimalPoint(const QString& mhz) {
    QString s = mhz.trimmed();
    if (s.count(QLatin1Char(',')) == 1 && !s.contains(QLatin1Char('.')))
        s.replace(QLatin1Char(','), QLatin1Char('.'));
    return s;
}

qint64 hzFromKHz(double khz) {
    return qint64(std::llround(khz * 1000.0));
}

qint64 wholeKHzFromHz(qint64 hz) {
    // Rounds halves away from zero: 7035500 gives 7036, and -1500 gives -2.
    return hz >= 0 ? (hz + 500) / 1000 : -((-hz + 500) / 1000);
}

double mhzFromHz(qint64 hz) {
    return double(hz) / 1.0e6;
}

} // namespace zel
