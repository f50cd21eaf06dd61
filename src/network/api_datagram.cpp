#include "network/api_datagram.h"

#include "interchange/adif_field.h"
#include "network/field_token.h"
#include "network/sync_message.h"
#include "platform/text_codec.h"

#include <QHash>

namespace zel {

namespace {

struct Record {
    bool ok = false;
    int looseEnds = 0;
    QHash<QString, QString> fields;
    QString error;
};

// Fields of the first record: after <EOH> when there is a header, up to the first <EOR>.
// Some programs and bridges wrap the record as a sync message does
// (<command:3>Log <parameters:N>...): its fields are those inside the parameters.
Record firstRecord(QByteArrayView bytes, adif_field::LengthUnit unit, bool utf8) {
    Record rec;
    const auto read = adif_field::readAll(bytes, unit);
    if (!read.ok()) {
        rec.error = read.error();
        return rec;
    }
    QList<adif_field::Field> fields = read.value().fields;
    rec.looseEnds = read.value().looseEnds;
    if (fields.size() >= 2 && !fields[0].marker && adif_field::tagIs(fields[0].tag, "COMMAND") &&
        text::upperForLog(adif_field::decode(fields[0].value, utf8)) == QLatin1String("LOG") &&
        !fields[1].marker && adif_field::tagIs(fields[1].tag, "PARAMETERS")) {
        const auto inner = adif_field::readAll(fields[1].value, unit);
        if (!inner.ok()) {
            rec.error = inner.error();
            return rec;
        }
        fields = inner.value().fields;
        rec.looseEnds += inner.value().looseEnds;
    }
    qsizetype first = 0;
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (fields[i].marker && adif_field::tagIs(fields[i].tag, "EOH")) {
            first = i + 1;
            break;
        }
    }
    for (qsizetype i = first; i < fields.size(); ++i) {
        const adif_field::Field& t = fields[i];
        if (t.marker) {
            if (adif_field::tagIs(t.tag, "EOR")) break;
            continue; // a <word> of free text
        }
        const QString tag = text::upperForLog(QString::fromLatin1(t.tag));
        if (rec.fields.contains(tag)) continue;
        rec.fields.insert(tag, text::upperForLog(adif_field::decode(t.value, utf8)));
    }
    rec.ok = true;
    return rec;
}

} // namespace

QString refusedDatagramText(const QString& reason) {
    return QStringLiteral("Datos API no válidos (") + reason + QLatin1Char(')');
}

ApiDatagramResult parseApiDatagram(const QByteArray& datagram) {
    ApiDatagramResult out;
    // UTF-8 when it is valid UTF-8, else Windows-1252. Senders of UTF-8 count either its
    // characters or its bytes; the reading whose values end cleanly is the one meant.
    const bool utf8 = adif_field::isUtf8(datagram);
    Record rec =
        firstRecord(datagram, utf8 ? adif_field::LengthUnit::Utf8Chars : adif_field::LengthUnit::Bytes, utf8);
    if ((!rec.ok || rec.looseEnds > 0) && utf8 && adif_field::hasNonAscii(datagram)) {
        Record bytesRec = firstRecord(datagram, adif_field::LengthUnit::Bytes, true);
        if (bytesRec.ok && (!rec.ok || bytesRec.looseEnds < rec.looseEnds)) rec = bytesRec;
    }
    if (!rec.ok) {
        out.error = rec.error;
        return out;
    }
    const auto& f = rec.fields;
    const auto opt = [&f](const char* tag) -> std::optional<QString> {
        const auto it = f.constFind(QLatin1String(tag));
        return it == f.constEnd() ? std::nullopt : std::optional<QString>(it.value());
    };
    out.qso.call = f.value(QStringLiteral("CALL")).trimmed();
    if (out.qso.call.isEmpty()) {
        out.error = QStringLiteral("falta CALL");
        return out;
    }
    // A date and a time by the rule the ADIF import reads them with, so that a QSO logged
    // from here is one the log's own export and import carry whole.
    if (const auto date = opt("QSO_DATE"); date && !date->isEmpty()) {
        out.qso.dateText = adif_field::qsoDateCell(*date);
        if (!out.qso.dateText) {
            out.error = QStringLiteral("fecha no válida");
            return out;
        }
    }
    if (const auto time = opt("TIME_ON"); time && !time->isEmpty()) {
        out.qso.timeText = adif_field::qsoTimeCell(*time);
        if (!out.qso.timeText) {
            out.error = QStringLiteral("hora no válida");
            return out;
        }
    }
    out.qso.band = opt("BAND");
    if (const auto freq = opt("FREQ")) out.qso.frequency = stagedFrequency(*freq);
    out.qso.mode = opt("SUBMODE");
    if (!out.qso.mode || out.qso.mode->isEmpty()) out.qso.mode = opt("MODE");
    out.qso.rstSent = opt("RST_SENT");
    out.qso.rstReceived = opt("RST_RCVD");
    out.qso.gridsquare = opt("GRIDSQUARE");
    out.qso.comment = opt("COMMENT");
    out.ok = true;
    return out;
}

QString qsoDatagramText(const LogRow& cells) {
    QString date = cells.value(colFecha);
    QString time = cells.value(colUTC);
    date.remove(u'/');
    time.remove(u':');
    return adif(QStringLiteral("BAND"), cells.value(colBanda)) +
           adif(QStringLiteral("CALL"), cells.value(colDistintivo)) +
           adif(QStringLiteral("FREQ"), cells.value(colFrecuencia)) +
           adif(QStringLiteral("MODE"), cells.value(colModo)) + adif(QStringLiteral("QSO_DATE"), date) +
           adif(QStringLiteral("TIME_ON"), time + QStringLiteral("00")) +
           adif(QStringLiteral("RST_SENT"), cells.value(colRSTEnviado)) +
           adif(QStringLiteral("RST_RCVD"), cells.value(colRSTRecibido)) +
           adif(QStringLiteral("STATION_CALLSIGN"), cells.value(colOperador)) +
           adif(QStringLiteral("COMMENT"), cells.value(colComentarios)) + QStringLiteral("<EOR>");
}

QByteArray qsoDatagram(const LogRow& cells) {
    LogRow safe = cells;
    for (QString& cell : safe)
        cell = cp1252Safe(cell);
    return text::encodeCp1252(qsoDatagramText(safe));
}

} // namespace zel
