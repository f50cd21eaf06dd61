#include "network/api_datagram.h"

#include "network/field_token.h"
#include "network/sync_message.h"
#include "platform/text_codec.h"

#include <QHash>
#include <QStringDecoder>

namespace zel {

namespace {

struct Record {
    bool ok = false;
    int looseEnds = 0;
    QHash<QString, QString> fields;
    QString error;
};

// Fields of the first record: after <EOH> when there is a header, up to the first <EOR>.
Record firstRecord(const QString& text, bool lengthsInUtf8Bytes) {
    Record rec;
    QString readable = text;
    if (lengthsInUtf8Bytes) readable = QString::fromLatin1(text.toUtf8()); // one character per byte
    const TokenReadResult r = readFieldTokens(readable);
    if (!r.ok) {
        rec.error = r.error;
        return rec;
    }
    rec.looseEnds = r.looseEnds;
    qsizetype first = 0;
    for (qsizetype i = 0; i < r.tokens.size(); ++i) {
        if (!r.tokens[i].hasLength &&
            r.tokens[i].tag.compare(QLatin1String("EOH"), Qt::CaseInsensitive) == 0) {
            first = i + 1;
            break;
        }
    }
    for (qsizetype i = first; i < r.tokens.size(); ++i) {
        const FieldToken& t = r.tokens[i];
        if (!t.hasLength) break; // <EOR>
        const QString tag = upperAsciiLetters(t.tag);
        if (rec.fields.contains(tag)) continue;
        rec.fields.insert(tag, lengthsInUtf8Bytes ? QString::fromUtf8(t.value.toLatin1()) : t.value);
    }
    rec.ok = true;
    return rec;
}

bool isValidUtf8(const QByteArray& bytes) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)dec.decode(bytes);
    return !dec.hasError();
}

bool hasNonAscii(const QByteArray& bytes) {
    return std::any_of(bytes.begin(), bytes.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

} // namespace

QString refusedDatagramText(const QString& reason) {
    return QStringLiteral("Datos API no válidos (") + reason + QLatin1Char(')');
}

ApiDatagramResult parseApiDatagram(const QByteArray& datagram) {
    ApiDatagramResult out;
    const QString text = upperAsciiLetters(text::decodeUtf8OrCp1252(datagram));
    Record rec = firstRecord(text, false);
    // Some senders count the bytes of UTF-8 text instead of its characters; the reading
    // whose values end cleanly is the one the sender meant.
    if ((!rec.ok || rec.looseEnds > 0) && hasNonAscii(datagram) && isValidUtf8(datagram)) {
        Record bytesRec = firstRecord(text, true);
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
    if (const auto date = opt("QSO_DATE"); date && !date->isEmpty()) {
        if (!isDigits(*date, {8})) {
            out.error = QStringLiteral("fecha no válida");
            return out;
        }
        out.qso.dateText = slashedDate(*date);
    }
    if (const auto time = opt("TIME_ON"); time && !time->isEmpty()) {
        if (!isDigits(*time, {4, 6})) {
            out.error = QStringLiteral("hora no válida");
            return out;
        }
        out.qso.timeText = colonTime(*time);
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
