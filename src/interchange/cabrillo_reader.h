#pragma once
// Reads the QSO lines of a Cabrillo file by their blank-separated fields.
#include "interchange/import_preview.h"

#include <QStringList>

namespace zel {

struct CabrilloReadResult {
    // The 9 columns of the preview, "SI" in column 0, and the frequency (MHz) in the
    // frequency column when the line gave one.
    QList<PreviewRow> rows;
    int found = 0;          // lines starting "QSO:"
    QStringList rejections; // Spanish, one per QSO line refused: no worked call, a date or time not valid
    QStringList changes;    // Spanish, one per QSO line with letters the log cannot hold
};

// One QSO line as the file has it, as a preview row: frequency, mode, date, time, own
// call, sent exchange, worked call, received exchange (to the end of the line) and an
// optional transmitter number, whatever the spacing; each field upper-cased and folded
// (`folded` tells whether a letter the log cannot hold was met), an exchange's fields
// joined by one blank. `refusal` gets the reason (Spanish) when the worked call cannot be
// found; it is left empty otherwise.
PreviewRow parseCabrilloQsoLine(const QString& line, bool* folded = nullptr, QString* refusal = nullptr);
// The frequency column of a QSO line: a frequency in kHz ("14025") gives its band and
// the frequency in MHz ("14.025"); a band designator ("144", "1.2G") or the band edge
// our own export writes ("14000", "27000") gives the band alone; a frequency takes the
// band whose whole range holds it (3950 is 80M, 27555 11M). Anything else is kept
// as the band text, without a frequency.
struct CabrilloBand {
    QString band;
    QString frequencyMHz;
};
CabrilloBand cabrilloBand(const QString& field);
QString cabrilloBandFromFrequency(const QString& frequency);
QString cabrilloModeName(const QString& mode);

CabrilloReadResult parseCabrillo(const QString& text);

} // namespace zel
