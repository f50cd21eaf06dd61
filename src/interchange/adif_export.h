#pragma once
// ADIF text of the open log, one record per line.
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace zel {

class LogGrid;
struct ExportRows;

struct AdifExportHeader {
    QString versionText;  // `GetAppVersion`, leading blank included
    QString logCall;      // the log's callsign (header line 2)
    QString createdAt;    // local date and time as the user reads it
    QString stationCall;  // STATION_CALLSIGN of every record
    QDateTime createdUtc; // CREATED_TIMESTAMP; left out when not valid
};

// "<TAG:n>value " with n the length of the value as written (Windows-1252: a character
// the code page lacks is one "?").
QString adifField(const QString& tag, const QString& value);
// QSL route as an ADIF QSL_SENT_VIA code ("Directa" -> "D" ...); other texts unchanged.
QString qslRouteToAdif(const QString& route);
// The route of an ADIF code ("D" -> "Directa", "E" -> "Digital") or of a route's own name
// in any case ("EMAIL" -> "Email"); other texts unchanged.
QString qslRouteFromAdif(const QString& code);
// True for a QSL_SENT_VIA value of ADIF's enumeration (B, D, E, M).
bool isAdifQslVia(const QString& code);
// A band of the log under ADIF's name ("1,25M" is 1.25M), and back.
QString adifBandName(const QString& band);
QString logBandName(const QString& adifBand);
// FREQ of a frequency cell: the MHz the log holds, on every band; empty when the cell
// holds no frequency above zero.
QString adifFrequency(const QString& cell);
// ADDRESS: the address cells that hold something, joined by one blank.
QString adifAddress(const QString& line1, const QString& line2, const QString& postalCode);
// True for a band of ADIF's enumeration ("20M", "70CM"; not "11M").
bool isAdifBand(const QString& band);
// The ADIF mode of a mode ADIF defines as a submode ("FT4" -> "MFSK", "PSK31" -> "PSK",
// "USB" -> "SSB"); empty for a mode that is a mode of its own.
QString adifModeOfSubmode(const QString& mode);

QString adifRecordLine(const LogGrid& grid, int row, const QString& stationCall);
QStringList adifExportLines(const LogGrid& grid, const ExportRows& rows, const AdifExportHeader& header);

} // namespace zel
