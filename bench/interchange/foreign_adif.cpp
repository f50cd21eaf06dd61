#include "foreign_adif.h"

#include "platform/text_codec.h"

#include <QRandomGenerator>

namespace zel::bench {

namespace {

void field(QByteArray& out, const char* tag, const QByteArray& value, bool lower,
           const char* type = nullptr) {
    QByteArray t(tag);
    if (lower) t = t.toLower();
    out += '<';
    out += t;
    out += ':';
    out += QByteArray::number(value.size()); // bytes, as ADIF counts them
    if (type) {
        out += ':';
        out += type;
    }
    out += '>';
    out += value;
    out += ' ';
}

} // namespace

ForeignAdif generateForeignAdif(int qsoCount, quint32 seed) {
    static const char* const names[] = {
        "José", "Müñoz", "Strauß", "Øyvind", "Łukasz",     "Zoë",   "François", "Jürgen", "Søren", "Иван",
        "山田", "Ana",   "John",   "Peter",  "María José", "Ñandú", "Kristóf",  "Ewa",    "Tomáš", "Ömer"};
    static const char* const comments[] = {"tnx fer QSO",
                                           "first <QSO> ever",
                                           "73 de la Peña",
                                           "gl <dx>",
                                           "antena 3 el.\r\nnos vemos",
                                           "cq dx",
                                           "",
                                           "QSL via buró"};
    ForeignAdif out;
    QRandomGenerator rng(seed);
    const QList<LogRow> log = generateSyntheticLog({.qsoCount = qsoCount});
    out.bytes.reserve(qsizetype(qsoCount) * 360);
    out.bytes += "Exported by OtherLog <v3.2> for EA4ZZ, " + QByteArray::number(qsoCount) + " QSOs\r\n";
    out.bytes +=
        "<adif_ver:5>3.1.4 <programid:8>OtherLog <created_timestamp:15>20261214 101500 <eoh>\r\n\r\n";
    out.expected.reserve(qsoCount);
    for (int i = 1; i <= qsoCount && i < log.size() - 1; ++i) {
        const LogRow& r = log[i];
        const bool lower = (i % 2) == 0;
        ForeignExpected e;
        e.call = r[colDistintivo];
        e.date = r[colFecha];
        e.time = r[colUTC];
        e.band = r[colBanda];
        e.rstSent = r[colRSTEnviado];
        e.rstRcvd = r[colRSTRecibido];
        QByteArray rec;
        field(rec, "CALL", e.call.toUtf8(), lower, (i % 3) == 0 ? "S" : nullptr);
        field(rec, "QSO_DATE", QString(e.date).remove('/').toUtf8(), lower, "D");
        field(
            rec, "TIME_ON",
            (QString(e.time).remove(':') + QString::number(rng.bounded(60)).rightJustified(2, '0')).toUtf8(),
            lower);
        field(rec, "BAND", e.band.toLower().toUtf8(), lower, (i % 5) == 0 ? "E" : nullptr);
        // Data modes as loggers write them: PSK31 and FT4 as submodes of their mode.
        QString mode = r[colModo];
        if (mode == QLatin1String("PSK")) {
            field(rec, "MODE", "PSK", lower);
            field(rec, "SUBMODE", "PSK31", lower);
            e.mode = QStringLiteral("PSK31");
        } else if (mode == QLatin1String("FT8") && (i % 4) == 0) {
            field(rec, "MODE", "MFSK", lower);
            field(rec, "SUBMODE", "FT4", lower);
            e.mode = QStringLiteral("FT4");
        } else {
            field(rec, "MODE", mode.toUtf8(), lower);
            e.mode = mode;
        }
        const QByteArray freq =
            QByteArray::number(r[colFrecuencia].toDouble() + rng.bounded(50) / 1000.0, 'f', 6);
        field(rec, "FREQ", freq, lower, "N");
        e.freq = QString::fromLatin1(freq);
        field(rec, "RST_SENT", e.rstSent.toUtf8(), lower);
        field(rec, "RST_RCVD", e.rstRcvd.toUtf8(), lower);
        const QByteArray name = names[rng.bounded(int(std::size(names)))];
        field(rec, "NAME", name, lower);
        // Upper-cased by the log's one rule: a letter the log cannot hold comes folded.
        e.name = text::upperForLog(QString::fromUtf8(name));
        field(rec, "QTH", "Cádiz", lower);
        e.gridsquare = r[colLocator].toUpper();
        field(rec, "GRIDSQUARE", e.gridsquare.toUtf8(), lower);
        field(rec, "STATION_CALLSIGN", "EA4ZZ", lower);
        field(rec, "MY_GRIDSQUARE", "IN80DO", lower);
        field(rec, "TX_PWR", "100", lower, "N");
        field(rec, "APP_OTHERLOG_QSOID", QByteArray::number(i), lower, "N");
        const QByteArray comment = comments[rng.bounded(int(std::size(comments)))];
        field(rec, "COMMENT", comment, lower);
        QString c = QString::fromUtf8(comment).toUpper();
        e.changed = c.contains('<') || c.contains('>') || c.contains('\n') ||
                    !text::fitsWindows1252(QString::fromUtf8(name));
        c.replace('<', '(').replace('>', ')').replace(QStringLiteral("\r\n"), QStringLiteral("\\n"));
        e.comment = c;
        rec += lower ? "<eor>\r\n" : "<EOR>\r\n";
        out.bytes += rec;
        out.expected.append(std::move(e));
    }
    return out;
}

} // namespace zel::bench
