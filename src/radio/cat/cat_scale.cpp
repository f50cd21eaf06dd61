/*
 * Works out the CAT panel's scale from band-plan edges. The poll table and the band-button table
 * are each built once, on first use, from a bandEdges set. scaleForFrequency picks the range shown
 * for a polled frequency. markerLeftFor and frequencyAtMarker map linearly between Hz and the
 * marker's pixel position on the bar. kilohertzText and entryReading format a rig frequency for
 * the panel and for the main window.
 */
#include "radio/cat/cat_scale.h"

#include "logbook/band_plan.h"
#include "logbook/frequency_units.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <utility>

namespace zel::cat {

namespace {

// The scale's end texts: kHz, or MHz from `mhzFrom` up, where kHz would not fit.
ScaleRange range(const BandEdges& edges, qint64 mhzFrom) {
    // Edges given in kHz become whole Hz by rounding. text() then shows 7000000 as 7000, and with
    // mhzFrom at 50000000 it shows 144000000 as 144.
    const qint64 lower = std::llround(edges.lowKHz * 1000.0);
    const qint64 upper = std::llround(edges.highKHz * 1000.0);
    const auto text = [mhzFrom](qint64 hz) {
        return QString::number(hz >= mhzFrom ? hz / 1000000 : hz / 1000);
    };
    return ScaleRange{edges.band, lower, upper, text(lower), text(upper)};
}

// Bands the poll recognises; looked at in this order, the last match wins.
const QList<ScaleRange>& pollBands() {
    static const QList<ScaleRange> table = [] {
        QList<ScaleRange> out;
        for (const BandEdges& b : bandEdges(BandEdgeSet::RigFollow))
            out << range(b, 50000000);
        return out;
    }();
    return table;
}

} // namespace

ScaleRange scaleForFrequency(qint64 hz) {
    ScaleRange out;
    out.band = QStringLiteral("OUT");
    // The fallback applies only when no row matches: 1000000 Hz gives 900000 to 1100000, shown as
    // 900 and 1100.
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
    // What each button tunes, and whether a marker release on its band is kept.
    static const QHash<QString, std::pair<qint64, bool>> memories = {
        {"160M", {1870000, true}},  {"80M", {3580000, true}},     {"60M", {5357000, false}},
        {"40M", {7042500, true}},   {"30M", {10140000, false}},   {"20M", {14070000, true}},
        {"17M", {18100000, false}}, {"15M", {21070000, true}},    {"12M", {24910000, false}},
        {"11M", {27165000, false}}, {"10M", {28120000, true}},    {"6M", {51000000, true}},
        {"2M", {144300000, true}},  {"70CM", {433300000, false}},
    };
    static const QList<BandButton> table = [] {
        QList<BandButton> out;
        for (const BandEdges& b : bandEdges(BandEdgeSet::RigButtons)) {
            // A band the memories table lacks gets memory 0 and keepsRelease false, from value()'s
            // default.
            const auto memory = memories.value(b.band);
            // The button texts switch to MHz from 144000000 Hz, while the poll table switches from
            // 50000000 Hz.
            out.append({range(b, 144000000), memory.first, memory.second});
        }
        return out;
    }();
    return table;
}

int markerLeftFor(qint64 hz, qint64 lower, qint64 upper) {
    // A zero-width scale would divide by zero, so the marker goes to the bar's left end.
    if (upper == lower) return kBarLeft;
    const double span = double(kBarRight - kBarLeft);
    // With lower 7000000, upper 7200000 and hz 7100000: 8 + 100000 * 416 / 200000 = 216.
    const double left = kBarLeft + double(hz - lower) * span / double(upper - lower);
    // Far-off frequencies put the marker off the bar, never past what an int holds.
    return int(std::clamp(std::nearbyint(left), -1.0e6, 1.0e6));
}

qint64 frequencyAtMarker(int left, qint64 lower, qint64 upper) {
    const double span = double(kBarRight - kBarLeft);
    // This is the inverse of markerLeftFor. On that same scale, left 216 gives 7000000 + 208 *
    // 200000 / 416 = 7100000.
    return qint64(std::nearbyint(double(lower) + double(left - kBarLeft) * double(upper - lower) / span));
}

int clampMarker(int left) {
    return std::clamp(left, kBarLeft, kBarRight);
}

QString kilohertzText(qint64 hz) {
    const QString sign = hz < 0 ? QStringLiteral("-") : QString();
    // The sign is split off so that the remainder is never negative: -1500 gives "-1.500", not a
    // "-500" part.
    const qint64 a = hz < 0 ? -hz : hz;
    return sign + QString::number(a / 1000) + QLatin1Char('.') +
           QStringLiteral("%1").arg(a % 1000, 3, 10, QLatin1Char('0'));
}

EntryReading entryReading(qint64 hz) {
    return {bandFromFrequencyMHz(mhzFromHz(hz)), frequencyFieldText(mhzTextFromHz(hz))};
}

} // namespace zel::cat
