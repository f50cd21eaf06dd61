#pragma once
// Reads the QSO lines of a Cabrillo file by the character positions the export writes.
#include "interchange/import_preview.h"

#include <QStringList>

namespace zel {

struct CabrilloReadResult {
    // The 9 columns of the preview, "SI" in column 0, and the frequency (MHz) in the
    // frequency column when the line gave one.
    QList<PreviewRow> rows;
    int found = 0;          // lines starting "QSO:"
    QStringList rejections; // Spanish, one per QSO line whose date or time cannot be read
};

// One QSO line (already upper case) as a preview row.
PreviewRow parseCabrilloQsoLine(const QString& line);
// The frequency column of a QSO line: a frequency in kHz ("14025") gives its band and
// the frequency in MHz ("14.025"); a band designator ("144", "1.2G") or the band edge
// our own export writes ("14000", "27000") gives the band alone. Anything else is kept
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
