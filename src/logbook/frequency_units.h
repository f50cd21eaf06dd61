#pragma once
// One frequency unit per place: the entry panel's field and the log hold MHz text; the rig,
// the modem and the spots work in whole Hz (64 bits, so microwave bands fit). Every edge
// that speaks another unit (kHz lists, Cabrillo, spots) converts here, once.
#include <QString>
#include <QtGlobal>

#include <optional>

namespace zel {

// Hz of an MHz text as the entry panel holds it ("14.070", "7.0355"); "." is the only
// decimal point. nullopt when the text is not a number above zero.
std::optional<qint64> hzFromMHzText(const QString& mhz);
// The entry panel's MHz text of a frequency: at least three decimals, no trailing zero
// beyond them (14070000 -> "14.070", 7035500 -> "7.0355", 27405000 -> "27.405").
QString mhzTextFromHz(qint64 hz);
// The entry panel's frequency field and the log's frequency column hold this many characters.
inline constexpr int kFrequencyFieldLength = 9;
// An MHz text as the field and the log keep it: every "," removed and, when longer than the
// field, rounded to the decimals that fit (1296.21251 -> "1296.2125", 10368.8755 ->
// "10368.876"), never cut. A text that is not a number is only cut to the field.
QString frequencyFieldText(const QString& mhz);
// An MHz text with "." as its decimal point, from one that other programs' files may hold:
// a single "," and no "." is a decimal comma, as writers that follow the system's locale
// put it ("14,074" is 14.074). Any other text comes back trimmed. The ADIF import reads a
// FREQ by it, and the exports read the log's frequency cells by it.
QString withDecimalPoint(const QString& mhz);
// Hz of a frequency in kHz (calling frequencies, memories, cluster spots).
qint64 hzFromKHz(double khz);
// Whole kHz of a frequency, rounded to the nearest (Cabrillo's field, the memories' band).
qint64 wholeKHzFromHz(qint64 hz);
// MHz of a frequency, for the band plan's lookups.
double mhzFromHz(qint64 hz);

} // namespace zel
