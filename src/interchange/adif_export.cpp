#include "interchange/adif_export.h"

#include "interchange/adif_field.h"
#include "interchange/export_range.h"
#include "logbook/band_plan.h"
#include "logbook/frequency_units.h"
#include "logbook/log_grid.h"
#include "platform/text_codec.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace zel {

namespace {

// The file is Windows-1252: a character it cannot hold is written folded, as the log
// folds it, so the length must count what is written, not the UTF-16 units of the cell.
QString asWritten(const QString& value) {
    return text::fitsWindows1252(value) ? value : text::foldToWindows1252(value);
}

} // namespace

QString adifField(const QString& tag, const QString& value) {
    return adif_field::field(tag, asWritten(value));
}

QString qslRouteToAdif(const QString& route) {
    if (route == QLatin1String("Directa") || route == QLatin1String("En Mano")) return QStringLiteral("D");
    if (route == QLatin1String("Bureau")) return QStringLiteral("B");
    if (route == QLatin1String("Eurao")) return QStringLiteral("U");
    if (route == QLatin1String("Digital") || route == QLatin1String("Email")) return QStringLiteral("E");
    return route;
}

QString qslRouteFromAdif(const QString& code) {
    static const QStringList routes = {QStringLiteral("Directa"), QStringLiteral("Bureau"),
                                       QStringLiteral("Eurao"),   QStringLiteral("Email"),
                                       QStringLiteral("Digital"), QStringLiteral("En Mano")};
    if (code == QLatin1String("D")) return routes[0];
    if (code == QLatin1String("B")) return routes[1];
    if (code == QLatin1String("U")) return routes[2];
    if (code == QLatin1String("E")) return routes[4];
    // A route's own name, in whatever case it was read.
    for (const QString& r : routes) {
        if (code.compare(r, Qt::CaseInsensitive) == 0) return r;
    }
    return code;
}

bool isAdifQslVia(const QString& code) {
    return code == QLatin1String("B") || code == QLatin1String("D") || code == QLatin1String("E") ||
           code == QLatin1String("M");
}

QString adifBandName(const QString& band) {
    // The band plan's "1,25M" is ADIF's 1.25m; every other band keeps its own name.
    return band == QLatin1String("1,25M") ? QStringLiteral("1.25M") : band;
}

QString logBandName(const QString& adifBand) {
    return adifBand.compare(QLatin1String("1.25M"), Qt::CaseInsensitive) == 0 ? QStringLiteral("1,25M")
                                                                              : adifBand;
}

QString adifFrequency(const QString& cell) {
    // A cell an earlier import filled with a decimal comma ("14,074") is the same number.
    const QString text = withDecimalPoint(cell);
    const auto hz = hzFromMHzText(text);
    if (!hz) return {};
    // Digits with one point are ADIF's number as they stand; any other form the number
    // reader takes ("1.4e1") is written out plainly.
    const bool plain = text.count(QLatin1Char('.')) <= 1 &&
                       std::all_of(text.cbegin(), text.cend(),
                                   [](QChar c) { return (c >= u'0' && c <= u'9') || c == u'.'; });
    return plain ? text : mhzTextFromHz(*hz);
}

QString adifAddress(const QString& line1, const QString& line2, const QString& postalCode) {
    QStringList parts;
    for (const QString& p : {line1, line2, postalCode}) {
        if (!p.trimmed().isEmpty()) parts << p;
    }
    return parts.join(QLatin1Char(' '));
}

bool isAdifBand(const QString& band) {
    static const QSet<QString> bands = {
        "2190M", "630M", "560M", "160M", "80M",    "60M", "40M", "30M",   "20M",  "17M",  "15M",
        "12M",   "10M",  "8M",   "6M",   "5M",     "4M",  "2M",  "1.25M", "70CM", "33CM", "23CM",
        "13CM",  "9CM",  "6CM",  "3CM",  "1.25CM", "6MM", "4MM", "2.5MM", "2MM",  "1MM",  "SUBMM"};
    return bands.contains(band.toUpper());
}

QString adifModeOfSubmode(const QString& modeText) {
    static const QHash<QString, QString> submodes = {
        {"FT4", "MFSK"},   {"JS8", "MFSK"},    {"FST4", "MFSK"},
        {"FST4W", "MFSK"}, {"Q65", "MFSK"},    {"MFSK4", "MFSK"},
        {"MFSK8", "MFSK"}, {"MFSK16", "MFSK"}, {"MFSK32", "MFSK"},
        {"PSK31", "PSK"},  {"PSK63", "PSK"},   {"PSK125", "PSK"},
        {"PSK250", "PSK"}, {"BPSK31", "PSK"},  {"BPSK63", "PSK"},
        {"QPSK31", "PSK"}, {"QPSK63", "PSK"},  {"QPSK125", "PSK"},
        {"USB", "SSB"},    {"LSB", "SSB"},     {"OLIVIA 8/500", "OLIVIA"},
        {"JT9-1", "JT9"},  {"JT65A", "JT65"},  {"JT65B", "JT65"},
        {"JT65C", "JT65"},
    };
    return submodes.value(modeText.toUpper());
}

namespace {

// Appends "<TAG:n>value " in place: a record is 22 fields and a log may hold 100,000.
// Values keep their colons: every reader counts lengths, so a colon is plain text.
void appendField(QString& line, QLatin1String tag, const QString& cell) {
    adif_field::appendField(line, QString(tag), asWritten(cell));
}

} // namespace

QString adifRecordLine(const LogGrid& grid, int row, const QString& stationCall) {
    const LogRow& r = grid.row(row);
    auto field = [](QString& line, const char* tag, const QString& value) {
        appendField(line, QLatin1String(tag), value);
    };
    QString date = r[colFecha];
    date.remove(QLatin1Char('/'));
    QString time = r[colUTC];
    time.remove(QLatin1Char(':'));
    QString line;
    line.reserve(512);
    field(line, "CALL", r[colDistintivo]);
    field(line, "QSO_DATE", date);
    field(line, "TIME_ON", time);
    // A band ADIF has no name for (11M) goes in the program's own field; the frequency
    // below says where it was for every other reader.
    const QString band = adifBandName(r[colBanda]);
    if (isAdifBand(band) || band.isEmpty())
        field(line, "BAND", band);
    else
        field(line, "APP_ZELRIDEVAV_BAND", band);
    // A mode ADIF knows as a submode goes as its mode with the submode, as ADIF readers
    // expect; our own import takes the submode back as the mode.
    const QString parentMode = adifModeOfSubmode(r[colModo]);
    if (parentMode.isEmpty()) {
        field(line, "MODE", r[colModo]);
    } else {
        field(line, "MODE", parentMode);
        field(line, "SUBMODE", r[colModo]);
    }
    field(line, "RST_SENT", r[colRSTEnviado]);
    field(line, "RST_RCVD", r[colRSTRecibido]);
    field(line, "STATION_CALLSIGN", stationCall);
    field(line, "OPERATOR", r[colOperador]);
    field(line, "QSL_SENT", r[colQSLEnviada]);
    field(line, "QSL_RCVD", r[colQSLRecibida]);
    // QSL_SENT_VIA takes ADIF's codes only. A route without a code, or whose code our
    // import reads as another route (Email and Digital are both E), also travels in the
    // program's own field, so that our import brings it back as it was.
    const QString& route = r[colQSLVia];
    const QString via = qslRouteToAdif(route);
    if (!isAdifQslVia(via)) {
        if (!via.isEmpty()) field(line, "APP_ZELRIDEVAV_QSL_SENT_VIA", via);
    } else {
        field(line, "QSL_SENT_VIA", via);
        if (qslRouteFromAdif(via) != route) field(line, "APP_ZELRIDEVAV_QSL_SENT_VIA", route);
    }
    field(line, "EQSL_QSL_RCVD", r[colEQSLRecibida]);
    field(line, "EQSL_QSL_SENT", r[colEQSLEnviada]);
    field(line, "NAME", r[colNombre]);
    field(line, "ADDRESS", adifAddress(r[colDireccion1], r[colDireccion2], r[colCodigoPostal]));
    // ADDRESS joins the three cells for every reader; ours takes them back apart.
    if (!r[colDireccion2].isEmpty() || !r[colCodigoPostal].isEmpty()) {
        field(line, "APP_ZELRIDEVAV_ADDRESS_LINE1", r[colDireccion1]);
        field(line, "APP_ZELRIDEVAV_ADDRESS_LINE2", r[colDireccion2]);
        field(line, "APP_ZELRIDEVAV_POSTALCODE", r[colCodigoPostal]);
    }
    field(line, "COUNTRY", r[colPais]);
    field(line, "GRIDSQUARE", r[colLocator]);
    field(line, "EMAIL", r[colEmail]);
    field(line, "QSL_VIA", r[colQSLInfo]);
    field(line, "COMMENT", r[colComentarios]);
    // The log holds MHz, as ADIF wants it, on every band; a QSO without a frequency has
    // no FREQ field rather than a frequency of 0.
    const QString freq = adifFrequency(r[colFrecuencia]);
    if (!freq.isEmpty()) appendField(line, QLatin1String("FREQ"), freq);
    line += QLatin1String("<EOR>");
    return line;
}

QStringList adifExportLines(const LogGrid& grid, const ExportRows& rows, const AdifExportHeader& header) {
    QStringList lines;
    lines.reserve(5 + std::max(0, rows.last - rows.first + 1));
    lines << QStringLiteral("ADIF Creado por ZEL Ridevav") + header.versionText
          << QStringLiteral("ZEL Ridevav - https://zel-ridevav.example.org/ - zel-ridevav@example.org")
          << QStringLiteral("Log de ") + header.logCall + QStringLiteral(" exportado ") + header.createdAt;
    QString fields;
    adif_field::appendField(fields, u"ADIF_VER", u"3.1.4");
    adif_field::appendField(fields, u"PROGRAMID", u"ZEL Ridevav");
    adif_field::appendField(fields, u"PROGRAMVERSION", header.versionText.trimmed());
    if (header.createdUtc.isValid())
        adif_field::appendField(fields, u"CREATED_TIMESTAMP",
                                header.createdUtc.toUTC().toString(QStringLiteral("yyyyMMdd HHmmss")));
    lines << fields << QStringLiteral("<EOH>");
    for (int r = rows.first; r <= rows.last; ++r)
        lines << adifRecordLine(grid, r, header.stationCall);
    return lines;
}

} // namespace zel
