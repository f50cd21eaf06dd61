#pragma once
// Reads the ADIF records of a file into preview rows. The fields read are those the
// export writes (STATION_CALLSIGN aside); other fields are ignored.
#include "interchange/import_preview.h"

#include <QString>
#include <QStringList>

namespace zel {

struct AdifReadResult {
    QList<PreviewRow> rows; // accepted records, "SI" in column 0
    int found = 0;          // lines holding "<EOR>"
    int records = 0;        // records read (accepted and rejected)
    QStringList rejections; // one Spanish line per rejected record
};

// One record's text (between "<EOH>" or the previous "<EOR>" and its "<EOR>"), already in
// upper case. Returns the row, or the tag of the first failing field in `failedTag`.
std::optional<PreviewRow> parseAdifRecord(const QString& record, QString* failedTag);

// The whole text of a file; it is taken in upper case.
AdifReadResult parseAdif(const QString& text);

// Text of a file for the importers: UTF-8 when it is valid UTF-8 or carries a BOM,
// Windows-1252 otherwise.
struct ImportFileText {
    bool ok = false;
    QString text;
    QString error; // Spanish
};
ImportFileText readImportFile(const QString& path);

} // namespace zel
