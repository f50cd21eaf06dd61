#include "radio/cat/cat_scale.h"

#include "logbook/band_plan.h"

#include <algorithm>
#include <cmath>

namespace zel::cat {

namespace {

ScaleRange range(const char* band, qint64 lower, qint64 upper, const char* lowerText, const char* upperText) {
    return ScaleRange{QString::fromLatin1(band), lower, upper, QString::fromLatin1(lowerText),
                      QString::fromLatin1(upperText)};
}

// Bands the poll recognises; looked at in this order, the last match wins.
const QList<ScaleRange>& pollBands() {
    static const QList<ScaleRange> table{
        range("160M", 1800000, 2000000, "1800", "2000"),
        range("80M", 3500000, 3900000, "3500", "3900"),
        range("60M", 5200000, 5500000, "5200", "5500"),
        range("40M", 7000000, 7300000, "7000", "7300"),
        range("20M", 14000000, 14350000, "14000", "14350"),
        range("15M", 21000000, 21450000, "21000", "21450"),
        range("10M", 28000000, 29700000, "28000", "29700"),
        range("6M", 50000000, 54000000, "50", "54"),
        range("2M", 144000000, 146000000, "144", "146"),
        range("70CM", 430000000, 440000000, "430", "440"),
        range("30M", 10100000, 10150000, "10100", "10150"),
        range("17M", 18068000, 18168000, "18068", "18168"),
        range("12M", 24890000, 24990000, "24890", "24990"),
        range("11M", 26500000, 27999999, "26500", "27999"),
    };
    return table;
}

} // namespace

ScaleRange scaleForFrequency(qint64 hz) {
    ScaleRange out;
    out.band = QStringLiteral("OUT");
    out.upper = hz + 100000;
    out.lower = hz - 100000;
    out.upperText = QString::number(out.upper / 1000);
    out.lowerText = QString::number(out.lower / 1000);
    for (const ScaleRange& row : pollBands()) {
        if (row.lower <= hz && hz <= row.upper) out = row;
    }
    return out;
}

const QList<BandButton>& bandButtons() {
    static const QList<BandButton> table{
        {range("160M", 1800000, 2000000, "1800", "2000"), 1870000, true},
        {range("80M", 3500000, 3900000, "3500", "3900"), 3580000, true},
        {range("60M", 5250000, 5410000, "5250", "5410"), 5868000, false},
        {range("40M", 7000000, 7300000, "7000", "7300"), 7042500, true},
        {range("30M", 10100000, 10150000, "10100", "10150"), 10140000, false},
        {range("20M", 14000000, 14350000, "14000", "14350"), 14070000, true},
        {range("17M", 18068000, 18168000, "18068", "18168"), 18100000, false},
        {range("15M", 21000000, 21450000, "21000", "21450"), 21070000, true},
        {range("12M", 24890000, 24990000, "24890", "24990"), 24910000, false},
        {range("11M", 26500000, 27900000, "26500", "27900"), 27165000, false},
        {range("10M", 28000000, 29700000, "28000", "29700"), 28120000, true},
        {range("6M", 50000000, 54000000, "50000", "54000"), 51000000, true},
        {range("2M", 144000000, 146000000, "144", "146"), 144300000, true},
        {range("70CM", 430000000, 440000000, "430", "440"), 433300000, false},
    };
    return table;
}

int markerLeftFor(qint64 hz, qint64 lower, qint64 upper) {
    if (upper == lower) return kBarLeft;
    const double span = double(kBarRight - kBarLeft);
    const double left = kBarLeft + double(hz - lower) * span / double(upper - lower);
    // Far-off frequencies put the marker off the bar, never past what an int holds.
    return int(std::clamp(std::nearbyint(left), -1.0e6, 1.0e6));
}

qint64 frequencyAtMarker(int left, qint64 lower, qint64 upper) {
    const double span = double(kBarRight - kBarLeft);
    return qint64(std::nearbyint(double(lower) + double(left - kBarLeft) * double(upper - lower) / span));
}

int clampMarker(int left) {
    return std::clamp(left, kBarLeft, kBarRight);
}

QString kilohertzText(qint64 hz) {
    const QString sign = hz < 0 ? QStringLiteral("-") : QString();
    const qint64 a = hz < 0 ? -hz : hz;
    return sign + QString::number(a / 1000) + QLatin1Char('.') +
           QStringLiteral("%1").arg(a % 1000, 3, 10, QLatin1Char('0'));
}

QString shortestKilohertzText(qint64 hz) {
    const QString sign = hz < 0 ? QStringLiteral("-") : QString();
    const qint64 a = hz < 0 ? -hz : hz;
    QString text = sign + QString::number(a / 1000);
    if (a % 1000 != 0) {
        QString fraction = QStringLiteral("%1").arg(a % 1000, 3, 10, QLatin1Char('0'));
        while (fraction.endsWith(QLatin1Char('0')))
            fraction.chop(1);
        text += QLatin1Char('.') + fraction;
    }
    return text;
}

QString entryFrequencyText(const QString& band, qint64 hz) {
    return FormatRigFreq(band, shortestKilohertzText(hz));
}

} // namespace zel::cat
