#include "interchange/adif_export.h"

#include "interchange/export_range.h"
#include "logbook/band_plan.h"
#include "logbook/log_grid.h"
#include "platform/text_codec.h"

namespace zel {

namespace {

// The file is Windows-1252: a character it cannot hold is written as one "?", so the
// length must count what is written, not the UTF-16 units of the cell.
QString asWritten(const QString& value) {
    for (QChar c : value) {
        if (c.isSurrogate()) return text::decodeCp1252(text::encodeCp1252(value));
    }
    return value;
}

} // namespace

QString adifField(const QString& tag, const QString& value) {
    const QString v = asWritten(value);
    return QLatin1Char('<') + tag + QLatin1Char(':') + QString::number(v.size()) + QLatin1Char('>') + v +
           QLatin1Char(' ');
}

QString qslRouteToAdif(const QString& route) {
    if (route == QLatin1String("Directa") || route == QLatin1String("En Mano")) return QStringLiteral("D");
    if (route == QLatin1String("Bureau")) return QStringLiteral("B");
    if (route == QLatin1String("Eurao")) return QStringLiteral("U");
    if (route == QLatin1String("Digital") || route == QLatin1String("Email")) return QStringLiteral("E");
    return route;
}

namespace {

// Appends "<TAG:n>value " in place: a record is 22 fields and a log may hold 100,000.
void appendField(QString& line, QLatin1String tag, const QString& cell, bool dropColons) {
    QString value = asWritten(cell);
    if (dropColons && value.contains(QLatin1Char(':'))) value.remove(QLatin1Char(':'));
    line += QLatin1Char('<');
    line += tag;
    line += QLatin1Char(':');
    line += QString::number(value.size());
    line += QLatin1Char('>');
    line += value;
    line += QLatin1Char(' ');
}

} // namespace

QString adifRecordLine(const LogGrid& grid, int row, const QString& stationCall) {
    const LogRow& r = grid.row(row);
    auto field = [](QString& line, const char* tag, const QString& value) {
        appendField(line, QLatin1String(tag), value, true);
    };
    QString date = r[colFecha];
    date.remove(QLatin1Char('/'));
    QString line;
    line.reserve(512);
    field(line, "CALL", r[colDistintivo]);
    field(line, "QSO_DATE", date);
    field(line, "TIME_ON", r[colUTC]);
    field(line, "BAND", r[colBanda]);
    field(line, "MODE", r[colModo]);
    field(line, "RST_SENT", r[colRSTEnviado]);
    field(line, "RST_RCVD", r[colRSTRecibido]);
    field(line, "STATION_CALLSIGN", stationCall);
    field(line, "OPERATOR", r[colOperador]);
    field(line, "QSL_SENT", r[colQSLEnviada]);
    field(line, "QSL_RCVD", r[colQSLRecibida]);
    field(line, "QSL_SENT_VIA", qslRouteToAdif(r[colQSLVia]));
    field(line, "EQSL_QSL_RCVD", r[colEQSLRecibida]);
    field(line, "EQSL_QSL_SENT", r[colEQSLEnviada]);
    field(line, "NAME", r[colNombre]);
    field(line, "ADDRESS",
          r[colDireccion1] + QLatin1Char(' ') + r[colDireccion2] + QLatin1Char(' ') + r[colCodigoPostal]);
    field(line, "COUNTRY", r[colPais]);
    field(line, "GRIDSQUARE", r[colLocator]);
    field(line, "EMAIL", r[colEmail]);
    field(line, "QSL_VIA", r[colQSLInfo]);
    field(line, "COMMENT", r[colComentarios]);
    // The frequency keeps its text as the band places the point.
    appendField(line, QLatin1String("FREQ"), FormatRigFreq(r[colBanda], r[colFrecuencia]), false);
    line += QLatin1String("<EOR>");
    return line;
}

QStringList adifExportLines(const LogGrid& grid, const ExportRows& rows, const AdifExportHeader& header) {
    QStringList lines;
    lines.reserve(4 + std::max(0, rows.last - rows.first + 1));
    lines << QStringLiteral("ADIF Creado por ZEL Ridevav") + header.versionText
          << QStringLiteral("ZEL Ridevav - https://zel-ridevav.example.org/ - zel-ridevav@example.org")
          << QStringLiteral("Log de ") + header.logCall + QStringLiteral(" exportado ") + header.createdAt
          << QStringLiteral("<EOH>");
    for (int r = rows.first; r <= rows.last; ++r)
        lines << adifRecordLine(grid, r, header.stationCall);
    return lines;
}

} // namespace zel
