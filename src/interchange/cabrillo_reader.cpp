#include "interchange/cabrillo_reader.h"

#include "interchange/adif_field.h"
#include "logbook/band_plan.h"
#include "logbook/qso_add.h"
#include "platform/text_codec.h"

#include <QHash>
#include <QLocale>

namespace zel {

namespace {

// The date and time at their places ("yyyy/mm/dd", "hh:mm") and a moment taken by the one
// rule for a date and a time from outside, the ADIF import's: "2024-13-45 9999" is
// refused as the add refuses it, and a date before 1930 as the ADIF import refuses it.
bool readable(const PreviewRow& row) {
    const QString& d = row[pvFecha];
    const QString& t = row[pvUtc];
    if (d.size() != 10 || d[4] != u'/' || d[7] != u'/' || t.size() != 5 || t[2] != u':') return false;
    const QString date = d.left(4) + d.mid(5, 2) + d.mid(8, 2), time = t.left(2) + t.mid(3, 2);
    return adif_field::qsoDateCell(date).has_value() && adif_field::qsoTimeCell(time).has_value();
}

// A blank-separated field of a QSO line and where it starts (0-based).
struct Token {
    QString text;
    qsizetype at = 0;
};

QList<Token> tokensOf(const QString& line, qsizetype from) {
    QList<Token> out;
    const qsizetype n = line.size();
    for (qsizetype i = from; i < n;) {
        while (i < n && (line[i] == u' ' || line[i] == u'\t'))
            ++i;
        if (i >= n) break;
        const qsizetype start = i;
        while (i < n && line[i] != u' ' && line[i] != u'\t')
            ++i;
        out.append({line.mid(start, i - start), start});
    }
    return out;
}

// Letters, digits and "/", with a letter and a digit, not starting or ending in "/":
// "W1AW", "VP2E/DL1ABCDE", "EA4ABC/P"; not "599", "14", "MA" or "/".
bool callLike(const QString& text) {
    if (text.size() < 3 || text.size() > 20 || text.startsWith(u'/') || text.endsWith(u'/')) return false;
    bool letter = false, digit = false;
    for (QChar c : text) {
        if (c >= u'A' && c <= u'Z')
            letter = true;
        else if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c != u'/')
            return false;
    }
    return letter && digit;
}

// Cabrillo's transmitter number, after the received exchange of a multi-transmitter log.
bool transmitterNumber(const QString& text) {
    return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
}

// Where the worked call stands among the fields after the own call (-1 when it cannot
// be found). A line laid out on the template's columns (the sent exchange 14 columns
// after the own call, the worked call 25 after it, as our export and most contest
// loggers write) has it there, even when the two exchanges differ in length (a report
// without its serial) or the sent one is empty. Any other line is read by its fields:
// sent exchange, call, received exchange with as many fields as the sent one, perhaps a
// transmitter number; whatever the spacing. A sent exchange longer than the template's
// room pushes the call further: then it is the first field from there on.
qsizetype workedCallIndex(const QList<Token>& rest, qsizetype ownCallAt) {
    const qsizetype m = rest.size();
    if (m == 0) return -1;
    const qsizetype sentAt = ownCallAt + 14, callAt = ownCallAt + 25;
    if (rest[0].at == sentAt || rest[0].at == callAt) {
        for (qsizetype i = 0; i < m; ++i) {
            if (rest[i].at == callAt && callLike(rest[i].text)) return i;
        }
    }
    if (m % 2 == 1 && callLike(rest[m / 2].text)) return m / 2;
    if (m % 2 == 0 && transmitterNumber(rest[m - 1].text) && callLike(rest[(m - 2) / 2].text))
        return (m - 2) / 2;
    if (rest[0].at == sentAt) {
        for (qsizetype i = 0; i < m; ++i) {
            if (rest[i].at >= callAt) return callLike(rest[i].text) ? i : -1;
        }
    }
    return -1;
}

QString joined(const QList<Token>& tokens, qsizetype from, qsizetype to) {
    QString out;
    for (qsizetype i = from; i < to; ++i) {
        if (i > from) out += QLatin1Char(' ');
        out += tokens[i].text;
    }
    return out;
}

} // namespace

CabrilloBand cabrilloBand(const QString& field) {
    // Band edges and designators, as our export and Cabrillo 3 write them.
    static const QHash<QString, QString> designators = {
        {QStringLiteral("1800"), QStringLiteral("160M")}, {QStringLiteral("3500"), QStringLiteral("80M")},
        {QStringLiteral("5000"), QStringLiteral("60M")},  {QStringLiteral("5355"), QStringLiteral("60M")},
        {QStringLiteral("7000"), QStringLiteral("40M")},  {QStringLiteral("10000"), QStringLiteral("30M")},
        {QStringLiteral("14000"), QStringLiteral("20M")}, {QStringLiteral("18900"), QStringLiteral("17M")},
        {QStringLiteral("21000"), QStringLiteral("15M")}, {QStringLiteral("24900"), QStringLiteral("12M")},
        {QStringLiteral("27000"), QStringLiteral("11M")}, {QStringLiteral("28000"), QStringLiteral("10M")},
        {QStringLiteral("50"), QStringLiteral("6M")},     {QStringLiteral("70"), QStringLiteral("4M")},
        {QStringLiteral("144"), QStringLiteral("2M")},    {QStringLiteral("222"), QStringLiteral("1,25M")},
        {QStringLiteral("432"), QStringLiteral("70CM")},  {QStringLiteral("902"), QStringLiteral("33CM")},
        {QStringLiteral("1.2G"), QStringLiteral("23CM")}, {QStringLiteral("2.3G"), QStringLiteral("13CM")},
        {QStringLiteral("3.4G"), QStringLiteral("9CM")},  {QStringLiteral("5.7G"), QStringLiteral("6CM")},
        {QStringLiteral("10G"), QStringLiteral("3CM")},   {QStringLiteral("24G"), QStringLiteral("1.5CM")},
        {QStringLiteral("47G"), QStringLiteral("6MM")},
    };
    CabrilloBand out;
    const auto it = designators.constFind(field);
    if (it != designators.constEnd()) {
        out.band = *it;
        return out;
    }
    bool ok = false;
    const double khz = QLocale::c().toDouble(field, &ok);
    const QString band = ok && khz > 0 ? bandFromFrequencyMHz(khz / 1000.0) : QString();
    if (band.isEmpty()) {
        out.band = field;
        return out;
    }
    out.band = band;
    // kHz to MHz by moving the point: no rounding can change the digits written.
    QString mhz = QString::number(khz / 1000.0, 'f', 6);
    while (mhz.endsWith(QLatin1Char('0')) && mhz.size() - mhz.indexOf(QLatin1Char('.')) > 4)
        mhz.chop(1);
    out.frequencyMHz = mhz;
    return out;
}

QString cabrilloBandFromFrequency(const QString& frequency) {
    return cabrilloBand(frequency).band;
}

QString cabrilloModeName(const QString& mode) {
    if (mode == QLatin1String("PH")) return QStringLiteral("SSB");
    if (mode == QLatin1String("RY")) return QStringLiteral("RTTY");
    if (mode == QLatin1String("PS")) return QStringLiteral("PSK");
    return mode;
}

PreviewRow parseCabrilloQsoLine(const QString& line, bool* folded, QString* refusal) {
    PreviewRow row(kPreviewColumnCount);
    row[pvImportar] = QStringLiteral("SI");
    // Each field upper-cased by the log's one rule after it is taken from the line.
    QList<Token> all = tokensOf(line, 4);
    bool changed = false;
    for (Token& t : all) {
        if (!text::fitsWindows1252(t.text)) changed = true;
        t.text = text::upperForLog(t.text);
    }
    if (folded) *folded = changed;
    const auto at = [&](qsizetype i) { return i < all.size() ? all[i].text : QString(); };
    const CabrilloBand band = cabrilloBand(at(0));
    row[pvBanda] = band.band;
    row[pvFrecuencia] = band.frequencyMHz;
    row[pvModo] = cabrilloModeName(at(1));
    row[pvFecha] = at(2).replace(QLatin1Char('-'), QLatin1Char('/'));
    const QString time = at(3);
    row[pvUtc] = time.size() == 4 ? time.mid(0, 2) + QLatin1Char(':') + time.mid(2, 2) : time;
    row[pvOperador] = at(4);
    const QList<Token> rest = all.mid(std::min<qsizetype>(5, all.size()));
    const qsizetype call = all.size() > 4 ? workedCallIndex(rest, all[4].at) : -1;
    if (call < 0) {
        if (refusal) {
            // What stands where the call should: nothing, a field that is no call, or
            // exchanges whose fields cannot be paired.
            if (rest.isEmpty())
                *refusal = QStringLiteral("falta el indicativo");
            else if (rest.size() % 2 == 1)
                *refusal =
                    QLatin1Char('"') + rest[rest.size() / 2].text + QStringLiteral("\" no es un indicativo");
            else
                *refusal =
                    QStringLiteral("no se encuentra el indicativo: los intercambios enviado y recibido no "
                                   "tienen los mismos campos");
        }
        return row;
    }
    if (refusal) refusal->clear();
    qsizetype end = rest.size();
    // A transmitter number after a received exchange as long as the sent one; on a line
    // laid out on the template's columns, only where the template puts it (column 81,
    // past the received exchange's room), so that a serial "1" stays a serial.
    const qsizetype ownCallAt = all[4].at;
    const bool onTemplate = rest[0].at == ownCallAt + 14 || rest[0].at == ownCallAt + 25;
    if (end - call - 1 == call + 1 && transmitterNumber(rest[end - 1].text) &&
        (!onTemplate || rest[end - 1].at >= ownCallAt + 50))
        --end;
    row[pvRstEnviado] = joined(rest, 0, call);
    row[pvIndicativo] = rest[call].text;
    // The received exchange runs to the end of the line, however long.
    row[pvRstRecibido] = joined(rest, call + 1, end);
    return row;
}

CabrilloReadResult parseCabrillo(const QString& text) {
    CabrilloReadResult out;
    const QStringList lines = text::splitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("QSO:"), Qt::CaseInsensitive)) continue;
        ++out.found;
        bool folded = false;
        QString refusal;
        PreviewRow row = parseCabrilloQsoLine(lines[i], &folded, &refusal);
        if (!readable(row)) refusal = dateTimeRefusalText();
        if (refusal.isEmpty()) {
            if (folded)
                out.changes << QStringLiteral("Línea ") + QString::number(i + 1) + QStringLiteral(" (") +
                                   row[pvIndicativo] + QLatin1Char(')');
            out.rows.append(std::move(row));
        } else {
            out.rejections << QStringLiteral("Hay un error en la línea ") + QString::number(i + 1) +
                                  QStringLiteral(" (") + refusal +
                                  QStringLiteral("), este contacto no se procesa.");
        }
    }
    return out;
}

} // namespace zel
