#pragma once
// Reads the QSO lines of a Cabrillo file by the character positions the export writes.
#include "interchange/import_preview.h"

#include <QStringList>

namespace zel {

struct CabrilloReadResult {
    QList<PreviewRow> rows; // 9 columns, "SI" in column 0
    int found = 0;          // lines starting "QSO:"
    QStringList rejections; // Spanish, one per QSO line whose date or time cannot be read
};

// One QSO line (already upper case) as a preview row.
PreviewRow parseCabrilloQsoLine(const QString& line);
QString cabrilloBandFromFrequency(const QString& frequency);
QString cabrilloModeName(const QString& mode);

CabrilloReadResult parseCabrillo(const QString& text);

} // namespace zel
