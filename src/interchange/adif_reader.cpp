#include "interchange/adif_reader.h"

#include "platform/text_codec.h"

#include <QFile>

namespace zel {

namespace {

enum class Check { LtGtColon, LtGt, None };

struct FieldRule {
    const char* tag;
    bool required;
    const char* defaultValue;
    Check check;
    int column;
};

// In the order their checks run; the first failure names the record's error.
const FieldRule kRules[] = {
    {"CALL", true, "", Check::LtGtColon, pvIndicativo},
    {"MODE", true, "", Check::LtGt, pvModo},
    {"QSO_DATE", true, "", Check::LtGt, pvFecha},
    {"RST_RCVD", false, "", Check::LtGtColon, pvRstRecibido},
    {"RST_SENT", false, "", Check::LtGtColon, pvRstEnviado},
    {"TIME_ON", false, "000000", Check::LtGtColon, pvUtc},
    {"BAND", true, "", Check::LtGtColon, pvBanda},
    {"OPERATOR", false, "", Check::LtGtColon, pvOperador},
    {"QSL_SENT", false, "N", Check::LtGtColon, pvQslEnviada},
    {"QSL_RCVD", false, "N", Check::LtGtColon, pvQslRecibida},
    {"QSL_SENT_VIA", false, "", Check::LtGtColon, pvQslModo},
    {"EQSL_QSL_RCVD", false, "N", Check::LtGtColon, pvEqslRecibida},
    {"EQSL_QSL_SENT", false, "N", Check::LtGtColon, pvEqslEnviada},
    {"NAME", false, "", Check::LtGtColon, pvNombre},
    {"ADDRESS", false, "", Check::LtGt, pvDireccion},
    {"COUNTRY", false, "", Check::LtGt, pvPais},
    {"GRIDSQUARE", false, "", Check::LtGtColon, pvLocator},
    {"EMAIL", false, "", Check::LtGtColon, pvEmail},
    {"QSL_VIA", false, "", Check::None, pvQslInfo},
    {"COMMENT", false, "", Check::LtGt, pvComentarios},
    {"FREQ", false, "", Check::LtGtColon, pvFrecuencia},
};

bool passes(const QString& value, Check check) {
    if (check == Check::None) return true;
    for (QChar c : value) {
        if (c == u'<' || c == u'>' || (check == Check::LtGtColon && c == u':')) return false;
    }
    return true;
}

bool allDigits(const QString& s) {
    if (s.isEmpty()) return false;
    for (QChar c : s) {
        if (c < u'0' || c > u'9') return false;
    }
    return true;
}

enum class FieldRead { Absent, Ok, Bad };

// Where "<TAG:" first occurs in a record, for every tag read, in one pass over its "<"s:
// the same first occurrence a search per tag would find.
void locateTags(const QString& record, qsizetype* at) {
    for (int i = 0; i < int(std::size(kRules)); ++i)
        at[i] = -1;
    int left = int(std::size(kRules));
    const QChar* data = record.constData();
    const qsizetype size = record.size();
    for (qsizetype p = record.indexOf(QLatin1Char('<')); p >= 0 && left > 0;
         p = record.indexOf(QLatin1Char('<'), p + 1)) {
        qsizetype colon = p + 1;
        while (colon < size && colon - p <= 20 && data[colon] != u':' && data[colon] != u'<')
            ++colon;
        if (colon >= size || data[colon] != u':') continue;
        const QStringView name(data + p + 1, colon - p - 1);
        for (int i = 0; i < int(std::size(kRules)); ++i) {
            if (at[i] < 0 && name == QLatin1String(kRules[i].tag)) {
                at[i] = p;
                --left;
                break;
            }
        }
    }
}

// "<TAG:len>" or "<TAG:len:T>" (the type indicator of ADIF is accepted and ignored). The
// value must lie inside the record: a length that runs past its end is an error, never a
// read beyond it.
FieldRead readField(const QString& record, qsizetype at, qsizetype tagSize, QString* value) {
    if (at < 0) return FieldRead::Absent;
    const qsizetype headerStart = at + tagSize + 2;
    const qsizetype close = record.indexOf(QLatin1Char('>'), headerStart);
    if (close < 0) return FieldRead::Bad;
    const QStringView header = QStringView(record).mid(headerStart, close - headerStart);
    const qsizetype colon = header.indexOf(QLatin1Char(':'));
    const QStringView lengthText = colon < 0 ? header : header.left(colon);
    if (lengthText.isEmpty() || lengthText.size() > 9) return FieldRead::Bad;
    for (QChar c : lengthText) {
        if (c < u'0' || c > u'9') return FieldRead::Bad;
    }
    const qsizetype length = lengthText.toLongLong();
    if (close + 1 + length > record.size()) return FieldRead::Bad;
    *value = record.mid(close + 1, length);
    return FieldRead::Ok;
}

QString qslRouteFromAdif(const QString& code) {
    if (code == QLatin1String("D")) return QStringLiteral("Directa");
    if (code == QLatin1String("B")) return QStringLiteral("Bureau");
    if (code == QLatin1String("U")) return QStringLiteral("Eurao");
    if (code == QLatin1String("E")) return QStringLiteral("Digital");
    return code;
}

} // namespace

std::optional<PreviewRow> parseAdifRecord(const QString& record, QString* failedTag) {
    PreviewRow row(pvFrecuencia + 1);
    row[pvImportar] = QStringLiteral("SI");
    qsizetype at[std::size(kRules)];
    locateTags(record, at);
    for (int i = 0; i < int(std::size(kRules)); ++i) {
        const FieldRule& rule = kRules[i];
        const QString tag = QLatin1String(rule.tag);
        QString value;
        const FieldRead read = readField(record, at[i], tag.size(), &value);
        bool ok = read != FieldRead::Bad && (read == FieldRead::Ok || !rule.required);
        if (read == FieldRead::Absent)
            value = QLatin1String(rule.defaultValue);
        else if (ok)
            ok = passes(value, rule.check);
        if (ok && rule.column == pvFecha) {
            // A date the log could not stamp is refused here, where the user sees why.
            ok = value.size() == 8 && allDigits(value);
            if (ok)
                value =
                    value.mid(0, 4) + QLatin1Char('/') + value.mid(4, 2) + QLatin1Char('/') + value.mid(6, 2);
        }
        if (ok && rule.column == pvUtc) {
            value.replace(QLatin1Char(' '), QLatin1Char('0'));
            ok = value.size() >= 4 && allDigits(value.left(4));
            if (ok) value = value.mid(0, 2) + QLatin1Char(':') + value.mid(2, 2);
        }
        if (!ok) {
            if (failedTag) *failedTag = tag;
            return std::nullopt;
        }
        if (rule.column == pvQslModo) value = qslRouteFromAdif(value);
        row[rule.column] = value;
    }
    return row;
}

AdifReadResult parseAdif(const QString& original) {
    const QString text = original.toUpper();
    AdifReadResult out;
    const QLatin1String eor("<EOR>");
    for (qsizetype from = 0;;) {
        const qsizetype nl = text.indexOf(QLatin1Char('\n'), from);
        const qsizetype end = nl < 0 ? text.size() : nl;
        if (QStringView(text).mid(from, end - from).contains(eor)) ++out.found;
        if (nl < 0) break;
        from = nl + 1;
    }
    qsizetype b = text.indexOf(QLatin1String("<EOH>"));
    if (b < 0) b = 0;
    qsizetype e = text.indexOf(eor, b);
    while (e >= 0) {
        ++out.records;
        QString failed;
        if (auto row = parseAdifRecord(text.mid(b, e - b), &failed))
            out.rows.append(std::move(*row));
        else
            out.rejections << QStringLiteral("Hay un error en el QSO ") + QString::number(out.records) +
                                  QStringLiteral(" campo ") + failed +
                                  QStringLiteral(", este contacto no se procesa.");
        b = e + eor.size();
        e = text.indexOf(eor, b);
    }
    return out;
}

ImportFileText readImportFile(const QString& path) {
    ImportFileText out;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        out.error =
            QStringLiteral("No se puede leer el fichero ") + path + QStringLiteral(": ") + f.errorString();
        return out;
    }
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        out.error =
            QStringLiteral("No se puede leer el fichero ") + path + QStringLiteral(": ") + f.errorString();
        return out;
    }
    out.text =
        bytes.startsWith("\xEF\xBB\xBF") ? QString::fromUtf8(bytes.mid(3)) : text::decodeUtf8OrCp1252(bytes);
    out.ok = true;
    return out;
}

} // namespace zel
