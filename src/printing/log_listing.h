#pragma once
// The printed log: a fixed-width listing of the open log, heading lines first, then one
// line per QSO row in the order the grid shows them.
#include "printing/rtf_writer.h"

#include <QString>

namespace zel {

class LogGrid;

// `text` followed by blanks up to `width` + 1 characters; a longer text stays whole with
// no blank, so it runs into the next column.
QString rellenaEspacios(const QString& text, int width);

struct ListingHeading {
    QString stationCall;
    QString logName;
    QString exportedAt; // local date and time as the system writes them
};

// The listing as the printed log shows it.
RtfDocument buildLogListing(const LogGrid& grid, const ListingHeading& heading);

// Writes `doc` to `path` as RTF in one step; on failure the previous file stays whole.
bool writeLogListing(const QString& path, const RtfDocument& doc, QString* error = nullptr);

inline constexpr const char* kLogListingFileName = "lista.rtf";

} // namespace zel
