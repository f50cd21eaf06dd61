#pragma once
// ADIF text of the open log, one record per line.
#include <QString>
#include <QStringList>

namespace zel {

class LogGrid;
struct ExportRows;

struct AdifExportHeader {
    QString versionText; // `GetAppVersion`, leading blank included
    QString logCall;     // the log's callsign (header line 2)
    QString createdAt;   // local date and time as the user reads it
    QString stationCall; // STATION_CALLSIGN of every record
};

// "<TAG:n>value " with n the value's length in characters.
QString adifField(const QString& tag, const QString& value);
// QSL route as an ADIF QSL_SENT_VIA code ("Directa" -> "D" ...); other texts unchanged.
QString qslRouteToAdif(const QString& route);

QString adifRecordLine(const LogGrid& grid, int row, const QString& stationCall);
QStringList adifExportLines(const LogGrid& grid, const ExportRows& rows, const AdifExportHeader& header);

} // namespace zel
