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

QString withoutColons(QString value) {
    value.remove(QLatin1Char(':'));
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

QString adifRecordLine(const LogGrid& grid, int row, const QString& stationCall) {
    const LogRow& r = grid.row(row);
    auto field = [](const char* tag, const QString& value) {
        return adifField(QLatin1String(tag), withoutColons(value));
    };
    QString date = r[colFecha];
    date.remove(QLatin1Char('/'));
    QString line;
    line.reserve(400);
    line += field("CALL", r[colDistintivo]);
    line += field("QSO_DATE", date);
    line += field("TIME_ON", r[colUTC]);
    line += field("BAND", r[colBanda]);
    line += field("MODE", r[colModo]);
    line += field("RST_SENT", r[colRSTEnviado]);
    line += field("RST_RCVD", r[colRSTRecibido]);
    line += field("STATION_CALLSIGN", stationCall);
    line += field("OPERATOR", r[colOperador]);
    line += field("QSL_SENT", r[colQSLEnviada]);
    line += field("QSL_RCVD", r[colQSLRecibida]);
    line += field("QSL_SENT_VIA", qslRouteToAdif(r[colQSLVia]));
    line += field("EQSL_QSL_RCVD", r[colEQSLRecibida]);
    line += field("EQSL_QSL_SENT", r[colEQSLEnviada]);
    line += field("NAME", r[colNombre]);
    line += field("ADDRESS", r[colDireccion1] + QLatin1Char(' ') + r[colDireccion2] + QLatin1Char(' ') +
                                 r[colCodigoPostal]);
    line += field("COUNTRY", r[colPais]);
    line += field("GRIDSQUARE", r[colLocator]);
    line += field("EMAIL", r[colEmail]);
    line += field("QSL_VIA", r[colQSLInfo]);
    line += field("COMMENT", r[colComentarios]);
    // The frequency keeps its text as the band places the point.
    line += adifField(QStringLiteral("FREQ"), FormatRigFreq(r[colBanda], r[colFrecuencia]));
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
