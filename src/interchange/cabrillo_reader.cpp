#include "interchange/cabrillo_reader.h"

#include "logbook/band_plan.h"
#include "logbook/qso_add.h"
#include "platform/text_codec.h"

#include <QHash>
#include <QLocale>

namespace zel {

namespace {

QString withoutBlanks(QString s) {
    s.remove(QLatin1Char(' '));
    return s;
}

// Positions counted from 1, as the file layout names them.
QString cut(const QString& line, int from, int to) {
    return line.mid(from - 1, to - from + 1);
}

// The date and time at their places ("yyyy/mm/dd", "hh:mm") and a moment the add would
// take: "2024-13-45 9999" is refused as the add refuses it.
bool readable(const PreviewRow& row) {
    const QString& d = row[pvFecha];
    const QString& t = row[pvUtc];
    auto digits = [](QStringView s) {
        for (QChar c : s) {
            if (c < u'0' || c > u'9') return false;
        }
        return !s.isEmpty();
    };
    return d.size() == 10 && d[4] == u'/' && d[7] == u'/' && digits(QStringView(d).mid(0, 4)) &&
           digits(QStringView(d).mid(5, 2)) && digits(QStringView(d).mid(8, 2)) && t.size() == 5 &&
           digits(QStringView(t).mid(0, 2)) && digits(QStringView(t).mid(3, 2)) &&
           qsoMoment(d, t).has_value();
}

// A field cut from the line as the file has it, then upper-cased by the log's one rule:
// folding a letter the log cannot hold may change its length, which must not move the
// places of the fields after it.
QString field(const QString& line, int from, int to, bool* folded) {
    const QString raw = cut(line, from, to);
    if (!text::fitsWindows1252(raw)) *folded = true;
    return text::upperForLog(raw);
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
        {QStringLiteral("144"), QStringLiteral("2M")},    {QStringLiteral("222"), QStringLiteral("1.25M")},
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

PreviewRow parseCabrilloQsoLine(const QString& line, bool* folded) {
    bool changed = false;
    PreviewRow row(kPreviewColumnCount);
    row[pvImportar] = QStringLiteral("SI");
    const CabrilloBand band = cabrilloBand(withoutBlanks(field(line, 6, 10, &changed)));
    row[pvBanda] = band.band;
    row[pvFrecuencia] = band.frequencyMHz;
    row[pvModo] = cabrilloModeName(withoutBlanks(field(line, 12, 13, &changed)));
    row[pvFecha] = field(line, 15, 24, &changed).replace(QLatin1Char('-'), QLatin1Char('/'));
    const QString time = field(line, 26, 29, &changed);
    row[pvUtc] = time.mid(0, 2) + QLatin1Char(':') + time.mid(2, 2);
    row[pvOperador] = withoutBlanks(field(line, 31, 43, &changed));
    // The reports keep their inner blank ("599 001"), not the file's padding. The worked
    // call runs to column 69, as our export and Cabrillo 3's template leave it room.
    row[pvRstEnviado] = field(line, 45, 55, &changed).trimmed();
    row[pvIndicativo] = withoutBlanks(field(line, 56, 69, &changed));
    row[pvRstRecibido] = field(line, 70, 80, &changed).trimmed();
    if (folded) *folded = changed;
    return row;
}

CabrilloReadResult parseCabrillo(const QString& text) {
    CabrilloReadResult out;
    const QStringList lines = text::splitLines(text);
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines[i].startsWith(QLatin1String("QSO:"), Qt::CaseInsensitive)) continue;
        ++out.found;
        bool folded = false;
        PreviewRow row = parseCabrilloQsoLine(lines[i], &folded);
        if (readable(row)) {
            if (folded)
                out.changes << QStringLiteral("Línea ") + QString::number(i + 1) + QStringLiteral(" (") +
                                   row[pvIndicativo] + QLatin1Char(')');
            out.rows.append(std::move(row));
        } else {
            out.rejections << QStringLiteral("Hay un error en la línea ") + QString::number(i + 1) +
                                  QStringLiteral(" (") + dateTimeRefusalText() +
                                  QStringLiteral("), este contacto no se procesa.");
        }
    }
    return out;
}

} // namespace zel
