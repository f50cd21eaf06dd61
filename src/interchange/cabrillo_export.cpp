#include "interchange/cabrillo_export.h"

#include "interchange/export_range.h"
#include "logbook/band_plan.h"
#include "logbook/frequency_units.h"
#include "logbook/log_grid.h"

#include <QHash>

#include <cmath>

namespace zel {

namespace {

QString pad(const QString& text, int width) {
    return text.size() >= width ? text : text + QString(width - text.size(), QLatin1Char(' '));
}

// A field followed by blanks up to its column's width, and by one blank at least, so that
// a field filling its room (an 11-character exchange, a 14-character call) never runs
// into the next one: every reader takes the fields apart at the blanks.
QString column(const QString& text, int width) {
    return text.size() >= width ? text + QLatin1Char(' ') : pad(text, width);
}

// An exchange cell's fields joined by one blank, as the import gives them back.
QString exchange(const QString& cell) {
    return cell.simplified();
}

std::optional<qint64> wholeNumber(const QString& text, QString* error) {
    bool ok = false;
    const qint64 v = text.trimmed().toLongLong(&ok);
    if (!ok) {
        if (error) *error = QStringLiteral("'%1' no es un número entero válido.").arg(text);
        return std::nullopt;
    }
    return v;
}

} // namespace

std::optional<qint64> claimedScore(const QString& points, const QString& multipliers, double factor,
                                   QString* error) {
    const auto p = wholeNumber(points, error);
    if (!p) return std::nullopt;
    const auto m = wholeNumber(multipliers, error);
    if (!m) return std::nullopt;
    if (factor == 0) return *p * *m;
    return std::llround(factor * double(*p) * double(*m));
}

QString cabrilloFrequencyField(const QString& band) {
    static const QHash<QString, QString> table = {
        {QStringLiteral("160M"), QStringLiteral(" 1800")},
        {QStringLiteral("80M"), QStringLiteral(" 3500")},
        {QStringLiteral("60M"), QStringLiteral(" 5355")},
        {QStringLiteral("40M"), QStringLiteral(" 7000")},
        {QStringLiteral("11M"), QStringLiteral("27000")},
        {QStringLiteral("30M"), QStringLiteral("10000")},
        {QStringLiteral("20M"), QStringLiteral("14000")},
        {QStringLiteral("17M"), QStringLiteral("18900")},
        {QStringLiteral("15M"), QStringLiteral("21000")},
        {QStringLiteral("12M"), QStringLiteral("24900")},
        {QStringLiteral("10M"), QStringLiteral("28000")},
        {QStringLiteral("6M"), QStringLiteral("   50")},
        {QStringLiteral("4M"), QStringLiteral("   70")},
        {QStringLiteral("2M"), QStringLiteral("  144")},
        {QStringLiteral("1.25M"), QStringLiteral("  222")},
        {QStringLiteral("1,25M"), QStringLiteral("  222")},
        {QStringLiteral("70CM"), QStringLiteral("  432")},
        {QStringLiteral("33CM"), QStringLiteral("  902")},
        {QStringLiteral("23CM"), QStringLiteral(" 1.2G")},
        {QStringLiteral("13CM"), QStringLiteral(" 2.3G")},
        {QStringLiteral("9CM"), QStringLiteral(" 3.4G")},
        {QStringLiteral("6CM"), QStringLiteral(" 5.7G")},
        {QStringLiteral("3CM"), QStringLiteral("  10G")},
        {QStringLiteral("1.5CM"), QStringLiteral("  24G")},
        {QStringLiteral("6MM"), QStringLiteral("  47G")},
    };
    const auto it = table.constFind(band);
    return it != table.constEnd() ? *it : pad(band, 5);
}

QString cabrilloFrequencyField(const QString& band, const QString& frequencyMHz) {
    // Cabrillo writes kHz below 30 MHz and a designator from 50 MHz up. The QSO's own
    // frequency is written wherever the band plan puts it on the QSO's band (3950 on 80M,
    // 27555 on 11M), so that the import takes the same band back; a decimal comma an
    // earlier import left in the cell ("14,074") is a point.
    const auto hz = hzFromMHzText(withDecimalPoint(frequencyMHz));
    if (hz && *hz < 30000000 && bandFromFrequencyMHz(mhzFromHz(*hz)) == band) {
        const QString khz = QString::number(wholeKHzFromHz(*hz));
        return khz.size() >= 5 ? khz : QString(5 - khz.size(), QLatin1Char(' ')) + khz;
    }
    return cabrilloFrequencyField(band);
}

QString cabrilloCategoryBand(const QString& band) {
    // Cabrillo 3 names the HF and low VHF contest bands in metres; every other band goes
    // by the designator its QSO lines carry (432, 1.2G; 27000 for 11M).
    static const QStringList metres = {QStringLiteral("160M"), QStringLiteral("80M"), QStringLiteral("40M"),
                                       QStringLiteral("20M"),  QStringLiteral("15M"), QStringLiteral("10M"),
                                       QStringLiteral("6M"),   QStringLiteral("4M"),  QStringLiteral("2M")};
    const QString b = band.trimmed().toUpper();
    return metres.contains(b) ? b : cabrilloFrequencyField(b).trimmed();
}

QString cabrilloModeField(int modeIndex) {
    switch (modeIndex) {
    case 1:
        return QStringLiteral("CW");
    case 2:
        return QStringLiteral("RY");
    case 3:
    case 6:
    case 7:
    case 8:
        return QStringLiteral("DG");
    case 4:
        return QStringLiteral("FM");
    default:
        return QStringLiteral("PH");
    }
}

QString cabrilloModeOf(const QString& modeText) {
    const QString mode = modeText.trimmed().toUpper();
    if (mode.isEmpty() || mode == QLatin1String("OTRO")) return {};
    static const QHash<QString, QString> classes = {
        {QStringLiteral("CW"), QStringLiteral("CW")},
        {QStringLiteral("PH"), QStringLiteral("PH")},
        {QStringLiteral("SSB"), QStringLiteral("PH")},
        {QStringLiteral("USB"), QStringLiteral("PH")},
        {QStringLiteral("LSB"), QStringLiteral("PH")},
        {QStringLiteral("AM"), QStringLiteral("PH")},
        {QStringLiteral("DVOICE"), QStringLiteral("PH")},
        {QStringLiteral("DIGITALVOICE"), QStringLiteral("PH")},
        {QStringLiteral("FM"), QStringLiteral("FM")},
        {QStringLiteral("RY"), QStringLiteral("RY")},
        {QStringLiteral("RTTY"), QStringLiteral("RY")},
        {QStringLiteral("DG"), QStringLiteral("DG")},
    };
    const auto it = classes.constFind(mode);
    if (it != classes.constEnd()) return *it;
    // Every other mode the log holds is a data mode: PSK, FT8, FT4, ROS, SSTV, JT65...
    return QStringLiteral("DG");
}

QString cabrilloCategoryMode(int modeIndex) {
    switch (modeIndex) {
    case 1:
        return QStringLiteral("CW");
    case 2:
        return QStringLiteral("RTTY");
    case 3:
    case 6:
    case 7:
    case 8:
        return QStringLiteral("DIGI");
    case 4:
        return QStringLiteral("FM");
    case 9:
        return QStringLiteral("MIXED");
    default:
        return QStringLiteral("SSB");
    }
}

QString cabrilloCategoryStation(const QString& choice) {
    return choice == QLatin1String("EXPEDICION") ? QStringLiteral("EXPEDITION") : choice;
}

QString cabrilloQsoLine(const LogGrid& grid, int row, const QString& fallbackMode, const QString& logCall) {
    const LogRow& r = grid.row(row);
    QString date = r[colFecha];
    date.replace(QLatin1Char('/'), QLatin1Char('-'));
    QString time = r[colUTC];
    time.remove(QLatin1Char(':'));
    QString mode = cabrilloModeOf(r[colModo]);
    if (mode.isEmpty()) mode = fallbackMode;
    return QStringLiteral("QSO: ") + cabrilloFrequencyField(r[colBanda], r[colFrecuencia]) +
           QLatin1Char(' ') + mode + QLatin1Char(' ') + date + QLatin1Char(' ') + time + QLatin1Char(' ') +
           column(logCall, 14) + column(exchange(r[colRSTEnviado]), 11) + column(r[colDistintivo], 14) +
           pad(exchange(r[colRSTRecibido]), 9);
}

CabrilloExportResult cabrilloExport(const LogGrid& grid, const ExportRows& rows,
                                    const CabrilloExportOptions& opt) {
    CabrilloExportResult out;
    QStringList& l = out.lines;
    l << QStringLiteral("START-OF-LOG: 3.0") << QStringLiteral("CALLSIGN: ") + opt.logCall;
    if (opt.contest) {
        l << QStringLiteral("ARRL-SECTION: DX") << QStringLiteral("CLUB: ") + opt.club
          << QStringLiteral("CONTEST: ") + opt.contestName
          << QStringLiteral("CATEGORY-BAND: ") +
                 (opt.multiBand ? QStringLiteral("ALL") : cabrilloCategoryBand(opt.entryBand))
          << QStringLiteral("CATEGORY-OPERATOR: ") +
                 (opt.multiOperator ? QStringLiteral("MULTI-OP") : QStringLiteral("SINGLE-OP"));
        const QString unused = QStringLiteral("No utilizar");
        if (opt.transmitter != unused) l << QStringLiteral("CATEGORY-TRANSMITTER: ") + opt.transmitter;
        if (opt.station != unused)
            l << QStringLiteral("CATEGORY-STATION: ") + cabrilloCategoryStation(opt.station);
        l << QStringLiteral("CATEGORY-POWER: ") + opt.power
          << QStringLiteral("CATEGORY-MODE: ") + cabrilloCategoryMode(opt.modeIndex);
        const auto score = claimedScore(opt.scorePoints, opt.scoreMultipliers, opt.scoreFactor, &out.error);
        if (!score) return out;
        l << QStringLiteral("CLAIMED-SCORE: ") + QString::number(*score);
    }
    QString ops = QStringLiteral("OPERATORS: ");
    for (auto it = opt.operators.crbegin(); it != opt.operators.crend(); ++it)
        ops += *it + QLatin1Char(' ');
    l << ops << QStringLiteral("NAME: ") + opt.name << QStringLiteral("ADDRESS: ") + opt.address
      << QStringLiteral("ADDRESS-STATE: ") + opt.state
      << QStringLiteral("ADDRESS-POSTALCODE: ") + opt.postalCode
      << QStringLiteral("ADDRESS-COUNTRY: ") + opt.country
      << QStringLiteral("SOAPBOX: ") + opt.soapbox.section(QLatin1Char('\n'), 0, 0).remove(QLatin1Char('\r'))
      << QStringLiteral("CREATED-BY: RAZIdoruvo") + opt.versionText;
    const QString mode = cabrilloModeField(opt.modeIndex);
    for (int r = rows.first; r <= rows.last; ++r)
        l << cabrilloQsoLine(grid, r, mode, opt.logCall);
    l << QStringLiteral("END-OF-LOG:");
    return out;
}

} // namespace zel
