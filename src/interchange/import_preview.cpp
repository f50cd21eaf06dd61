#include "interchange/import_preview.h"

#include "interchange/adif_export.h"
#include "interchange/cabrillo_export.h"
#include "interchange/cabrillo_reader.h"
#include "logbook/band_plan.h"

#include <QDate>
#include <QSet>

#include <algorithm>
#include <charconv>

namespace zel {

QStringList previewTitles(ImportKind kind) {
    static const QStringList titles = {
        QStringLiteral("IMPORTAR"),  QStringLiteral("Indicativo"), QStringLiteral("Fecha"),
        QStringLiteral("UTC"),       QStringLiteral("Banda"),      QStringLiteral("Modo"),
        QStringLiteral("RST Env."),  QStringLiteral("RST Rec."),   QStringLiteral("Operador"),
        QStringLiteral("QSL Env"),   QStringLiteral("QSL Rcv"),    QStringLiteral("QSL Modo"),
        QStringLiteral("eQSL Rcv"),  QStringLiteral("eQSL Env"),   QStringLiteral("Nombre"),
        QStringLiteral("Dirección"), QStringLiteral("País"),       QStringLiteral("Locator"),
        QStringLiteral("Email"),     QStringLiteral("QSL Info"),   QStringLiteral("Comentarios"),
        QStringLiteral("Frecuencia")};
    return kind == ImportKind::Adif ? titles : titles.mid(0, 9);
}

int logColumnOfPreview(int previewColumn) {
    static const int map[] = {-1,
                              colDistintivo,
                              colFecha,
                              colUTC,
                              colBanda,
                              colModo,
                              colRSTEnviado,
                              colRSTRecibido,
                              colOperador,
                              colQSLEnviada,
                              colQSLRecibida,
                              colQSLVia,
                              colEQSLRecibida,
                              colEQSLEnviada,
                              colNombre,
                              colDireccion1,
                              colPais,
                              colLocator,
                              colEmail,
                              colQSLInfo,
                              colComentarios,
                              colFrecuencia,
                              colDireccion2,
                              colCodigoPostal};
    return previewColumn >= 0 && previewColumn < int(std::size(map)) ? map[previewColumn] : -1;
}

namespace {

// A whole number of the digits of `s` (a sign or anything else: nullopt).
std::optional<int> number(QStringView s) {
    if (s.isEmpty()) return std::nullopt;
    int v = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9' || v > 100000000) return std::nullopt;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

qint64 utcSeconds(const QDate& d, int hour, int minute) {
    return (d.toJulianDay() - QDate(1970, 1, 1).toJulianDay()) * 86400 + hour * 3600 + minute * 60;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (year 1 onwards), or
// nullopt for a date that calendar does not have, as QDate would judge it: an import
// stamps every row, and working it out here spares a QDate per row.
std::optional<qint64> civilDays(int year, int month, int day) {
    static constexpr int kDaysIn[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (year < 1 || month < 1 || month > 12 || day < 1) return std::nullopt;
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    if (day > kDaysIn[month - 1] + (month == 2 && leap)) return std::nullopt;
    // March-based years put the leap day last.
    const qint64 y = year - (month <= 2);
    const qint64 era = y / 400;
    const qint64 yearOfEra = y - era * 400;
    const qint64 dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const qint64 dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

} // namespace

std::optional<qint64> importUnixTime(const QString& date, const QString& time, const QDateTime& nowUtc,
                                     const QDateTime& nowLocal) {
    const QStringView d(date), t(time);
    const auto year0 = number(d.mid(0, 4)), month0 = number(d.mid(5, 2)), day0 = number(d.mid(8, 2));
    const auto hour0 = number(t.mid(0, 2)), minute0 = number(t.mid(3, 2));
    if (!year0 || !month0 || !day0 || !hour0 || !minute0) return std::nullopt;
    int year = *year0;
    if (year >= 2200) year = nowUtc.date().year();
    const int month = std::min(*month0, 12);
    const int day = std::min(*day0, 31);
    const int hour = std::min(*hour0, 23);
    const int minute = std::min(*minute0, 59);
    const auto days = civilDays(year, month, day);
    if (!days)
        return utcSeconds(nowLocal.date(), nowLocal.time().hour(), nowLocal.time().minute()) +
               nowLocal.time().second();
    return *days * 86400 + hour * 3600 + minute * 60;
}

QString canonicalBand(const QString& bandCell, const QString& frequency) {
    // Nearly every cell already names its band as the log writes it ("1.25M", as ADIF and
    // earlier imports name it, is the band plan's "1,25M").
    if (!bandCell.isEmpty() && bandCell.back() == u'M' && bandCell.front() != u' ' &&
        std::none_of(bandCell.cbegin(), bandCell.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
        return logBandName(bandCell);
    const QString band = bandCell.trimmed().toUpper();
    if (band.isEmpty()) {
        const auto mhz = parseFrequencyMHz(frequency);
        return mhz ? bandFromFrequencyMHz(*mhz) : QString();
    }
    if (band.endsWith(QLatin1Char('M'))) return logBandName(band); // "20M", "70CM", "6MM"
    const CabrilloBand c = cabrilloBand(band);
    return c.band.isEmpty() ? band : c.band;
}

namespace {

// Call, date, band and mode. The band is compared as the band it names, not as the text
// that names it. A Cabrillo line carries only the mode's class (PH for SSB, USB or AM;
// DG for every digital mode), so a Cabrillo row is compared by class. The key holds the
// cells' own strings, shared, so that 100,000 rows make no text of their own for it.
struct DuplicateKey {
    QString call, date, band, mode;
    bool operator==(const DuplicateKey&) const = default;
};

size_t qHash(const DuplicateKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.call, k.date, k.band, k.mode);
}

DuplicateKey duplicateKey(ImportKind kind, const QString& call, const QString& date, const QString& band,
                          const QString& frequency, const QString& mode) {
    DuplicateKey key{call, date, canonicalBand(band, frequency), mode};
    if (kind == ImportKind::Cabrillo) {
        QString cls = cabrilloModeOf(mode);
        if (!cls.isEmpty()) key.mode = std::move(cls);
    }
    return key;
}

// A preview cell by reference: a 100,000-row import reads each row once, without copies.
const QString& cellOf(const PreviewRow& p, int column) {
    static const QString empty;
    return column < p.size() ? p.at(column) : empty;
}

} // namespace

ImportPlan planImport(const LogGrid& grid, const QList<PreviewRow>& preview, const ImportOptions& options) {
    ImportPlan plan;
    QStringList unreadable;

    // Call, date, band and mode of the log and of the rows already taken: a QSO twice in
    // one file goes in once, as it would had each been added in turn.
    QSet<DuplicateKey> seen;
    if (options.skipDuplicates) {
        seen.reserve(grid.qsoCount() + preview.size());
        for (int r = 1; r <= grid.qsoCount(); ++r)
            seen.insert(duplicateKey(options.kind, grid.cell(colDistintivo, r), grid.cell(colFecha, r),
                                     grid.cell(colBanda, r), grid.cell(colFrecuencia, r),
                                     grid.cell(colModo, r)));
    }
    // Numbers continue above the highest in use, as the add does, so an unsorted log
    // never gets a number twice.
    qint64 number = grid.highestNumber();
    plan.preview = preview;
    plan.taken.reserve(preview.size());
    for (qsizetype i = 0; i < preview.size(); ++i) {
        const PreviewRow& p = preview[i];
        if (cellOf(p, pvImportar) != QLatin1String("SI")) continue;
        ++plan.marked;
        const auto stamp =
            importUnixTime(cellOf(p, pvFecha), cellOf(p, pvUtc), options.nowUtc, options.nowLocal);
        if (!stamp) unreadable << QString::number(i + 1);
        if (!unreadable.isEmpty()) continue;
        if (options.skipDuplicates) {
            DuplicateKey key = duplicateKey(options.kind, cellOf(p, pvIndicativo), cellOf(p, pvFecha),
                                            cellOf(p, pvBanda), cellOf(p, pvFrecuencia), cellOf(p, pvModo));
            if (seen.contains(key)) {
                ++plan.duplicates;
                continue;
            }
            seen.insert(std::move(key));
        }
        ImportPlan::Taken t;
        t.preview = i;
        t.number = ++number;
        t.unixTime = *stamp;
        if (options.entity) t.entity = options.entity(cellOf(p, pvIndicativo).toUpper());
        plan.taken.append(std::move(t));
    }
    if (!unreadable.isEmpty()) {
        plan.taken.clear();
        plan.duplicates = 0;
        plan.error =
            QStringLiteral("No se puede leer la fecha o la hora de la fila ") +
            unreadable.mid(0, 20).join(QStringLiteral(", ")) +
            (unreadable.size() > 20 ? QStringLiteral("...") : QString()) +
            QStringLiteral(" de la tabla. Desmárcala para importar el resto; no se ha importado nada.");
    }
    return plan;
}

namespace {

// `value` in decimal, zero-padded on the left to `width`, written over `out`; while `out`
// is not shared its buffer serves again.
void writeDigits(QString& out, qint64 value, int width) {
    char digits[24];
    const auto n = qsizetype(std::to_chars(digits, digits + sizeof digits, value).ptr - digits);
    const qsizetype size = std::max<qsizetype>(n, width);
    out.resize(size);
    QChar* w = out.data();
    for (qsizetype k = 0; k < size - n; ++k)
        w[k] = u'0';
    for (qsizetype k = 0; k < n; ++k)
        w[size - n + k] = QLatin1Char(digits[k]);
}

} // namespace

void ImportPlan::cellsOf(qsizetype i, const QString** cells, QString& number, QString& unixTime) const {
    const Taken& t = taken[i];
    const PreviewRow& p = preview[t.preview];
    // The number's and the time stamp's digits go into the same two strings row after row:
    // the store copies them, so no row needs strings of its own.
    if (t.number >= 0)
        writeDigits(number, t.number, 5);
    else
        number = formatQsoNumber(t.number);
    writeDigits(unixTime, t.unixTime, 0);
    cells[colNumeral] = &number;
    for (int c = pvIndicativo; c < kPreviewColumnCount && c < p.size(); ++c)
        cells[logColumnOfPreview(c)] = &p.at(c);
    for (int k = 0; k < 4 && k < t.entity.size(); ++k)
        cells[colDXCC + k] = &t.entity.at(k);
    cells[colUnix] = &unixTime;
}

LogRow ImportPlan::row(qsizetype i) const {
    const QString* cells[kLogColumnCount] = {};
    QString number, unixTime;
    cellsOf(i, cells, number, unixTime);
    LogRow out = LogGrid::emptyRow();
    for (int c = 0; c < kLogColumnCount; ++c) {
        if (cells[c]) out[c] = *cells[c];
    }
    return out;
}

LogStore::RowFiller ImportPlan::filler() const {
    return [this, number = QString(), unixTime = QString()](qsizetype i, const QString** cells) mutable {
        cellsOf(i, cells, number, unixTime);
    };
}

int appendImportedRows(LogGrid& grid, const ImportPlan& plan) {
    return grid.addQsosAtEntryRow(plan.size(), plan.filler());
}

} // namespace zel
