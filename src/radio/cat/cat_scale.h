#pragma once
// The CAT panel's frequency scale: which band a rig frequency falls in, the bar's edges
// and end texts, where the marker stands, and the texts written into the display and
// into the main window's frequency field.
#include <QList>
#include <QString>
#include <QtGlobal>

namespace zel::cat {

struct ScaleRange {
    QString band; // "OUT" when the frequency is in no band
    qint64 lower = 0;
    qint64 upper = 0;
    QString lowerText;
    QString upperText;
};

struct BandButton {
    ScaleRange range;
    qint64 memory = 0;         // frequency tuned when the button is pressed
    bool keepsRelease = false; // a marker release on this band stores its frequency
};

// Marker positions of the bar's two ends, in pixels.
inline constexpr int kBarLeft = 8;
inline constexpr int kBarRight = 424;

// Scale shown for a polled frequency: the band's own range, or 100 kHz either side
// with "OUT".
ScaleRange scaleForFrequency(qint64 hz);
// The band buttons in panel order with their creation memories.
const QList<BandButton>& bandButtons();

// Marker left edge for a frequency on a scale (nearest, halves to even, not limited).
int markerLeftFor(qint64 hz, qint64 lower, qint64 upper);
// Frequency a marker position stands for (nearest Hz, halves to even).
qint64 frequencyAtMarker(int left, qint64 lower, qint64 upper);
// Marker position while dragging, kept on the bar.
int clampMarker(int left);

// kHz with exactly three decimals and "." as point: 7074000 -> "7074.000".
QString kilohertzText(qint64 hz);
// What the main window's band box and frequency field show for a rig frequency: the band
// the band plan names (11M and Region 2's 80M included; empty outside every band, where the
// add refuses the QSO: "OUT" is the panel's word alone) and MHz as the field holds it.
struct EntryReading {
    QString band;
    QString frequency;
};
EntryReading entryReading(qint64 hz);

} // namespace zel::cat
