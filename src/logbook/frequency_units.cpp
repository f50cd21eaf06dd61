#include "logbook/frequency_units.h"

#include "logbook/band_plan.h"

#include <cmath>

namespace zel {

std::optional<qint64> hzFromMHzText(const QString& mhz) {
    const auto value = parseFrequencyMHz(mhz);
    if (!value || !(*value > 0) || *value > 1.0e6) return std::nullopt;
    return qint64(std::llround(*value * 1.0e6));
}

QString mhzTextFromHz(qint64 hz) {
    // Whole numbers only: a double would print 7.035499999 for some values.
    const bool negative = hz < 0;
    const quint64 magnitude = negative ? quint64(-(hz + 1)) + 1 : quint64(hz);
    QString fraction = QStringLiteral("%1").arg(magnitude % 1000000, 6, 10, QLatin1Char('0'));
    while (fraction.size() > 3 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    return (negative ? QStringLiteral("-") : QString()) + QString::number(magnitude / 1000000) +
           QLatin1Char('.') + fraction;
}

qint64 hzFromKHz(double khz) {
    return qint64(std::llround(khz * 1000.0));
}

qint64 wholeKHzFromHz(qint64 hz) {
    return hz >= 0 ? (hz + 500) / 1000 : -((-hz + 500) / 1000);
}

double mhzFromHz(qint64 hz) {
    return double(hz) / 1.0e6;
}

} // namespace zel
