#include "interchange/import_preview.h"

#include "interchange/cabrillo_export.h"
#include "interchange/cabrillo_reader.h"
#include "logbook/band_plan.h"

#include <QDate>
#include <QSet>

#include <algorithm>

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
                              colFrecuencia};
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
    const QDate qd(year, month, day);
    if (!qd.isValid())
        return utcSeconds(nowLocal.date(), nowLocal.time().hour(), nowLocal.time().minute()) +
               nowLocal.time().second();
    return utcSeconds(qd, hour, minute);
}

QString canonicalBand(const QString& bandCell, const QString& frequency) {
    // Nearly every cell already names its band as the log writes it.
    if (!bandCell.isEmpty() && bandCell.back() == u'M' && bandCell.front() != u' ' &&
        std::none_of(bandCell.cbegin(), bandCell.cend(), [](QChar c) { return c >= u'a' && c <= u'z'; }))
        return bandCell;
    const QString band = bandCell.trimmed().toUpper();
    if (band.isEmpty()) {
        const auto mhz = parseFrequencyMHz(frequency);
        return mhz ? bandFromFrequencyMHz(*mhz) : QString();
    }
    if (band.endsWith(QLatin1Char('M'))) return band; // "20M", "70CM", "6MM"
    const CabrilloBand c = cabrilloBand(band);
    return c.band.isEmpty() ? band : c.band;
}

namespace {

// Call, date, band and mode. The band is compared as the band it names, not as the text
// that names it. A Cabrillo line carries only the mode's class (PH for SSB, USB or AM;
// DG for every digital mode), so a Cabrillo row is compared by class.
QString duplicateKey(ImportKind kind, const QString& call, const QString& date, const QString& band,
                     const QString& frequency, const QString& mode) {
    QString m = mode;
    if (kind == ImportKind::Cabrillo) {
        const QString cls = cabrilloModeOf(mode);
        if (!cls.isEmpty()) m = cls;
    }
    const QString b = canonicalBand(band, frequency);
    QString key;
    key.reserve(call.size() + date.size() + b.size() + m.size() + 3);
    key.append(call)
        .append(QChar(0x1f))
        .append(date)
        .append(QChar(0x1f))
        .append(b)
        .append(QChar(0x1f))
        .append(m);
    return key;
}

} // namespace

namespace {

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
    QSet<QString> seen;
    if (options.skipDuplicates) {
        seen.reserve(grid.qsoCount() + preview.size());
        for (int r = 1; r <= grid.qsoCount(); ++r) {
            const LogRow& row = grid.row(r);
            seen.insert(duplicateKey(options.kind, row[colDistintivo], row[colFecha], row[colBanda],
                                     row[colFrecuencia], row[colModo]));
        }
    }
    // Numbers continue above the highest in use, as the add does, so an unsorted log
    // never gets a number twice.
    qint64 number = grid.highestNumber();
    plan.rows.reserve(preview.size());
    // One pass: rows are built as they are read, and dropped whole when any marked row
    // turns out unreadable, since nothing of such an import may enter the log.
    for (int i = 0; i < preview.size(); ++i) {
        const PreviewRow& p = preview[i];
        if (cellOf(p, pvImportar) != QLatin1String("SI")) continue;
        ++plan.marked;
        const auto stamp =
            importUnixTime(cellOf(p, pvFecha), cellOf(p, pvUtc), options.nowUtc, options.nowLocal);
        if (!stamp) unreadable << QString::number(i + 1);
        if (!unreadable.isEmpty()) continue;
        if (options.skipDuplicates) {
            const QString key = duplicateKey(options.kind, cellOf(p, pvIndicativo), cellOf(p, pvFecha),
                                             cellOf(p, pvBanda), cellOf(p, pvFrecuencia), cellOf(p, pvModo));
            if (seen.contains(key)) {
                ++plan.duplicates;
                continue;
            }
            seen.insert(key);
        }
        LogRow row = LogGrid::emptyRow();
        row[colNumeral] = formatQsoNumber(++number);
        for (int c = 1; c < p.size(); ++c) {
            const int logCol = logColumnOfPreview(c);
            if (logCol >= 0) row[logCol] = p.at(c);
        }
        if (options.entity) {
            const QStringList e = options.entity(cellOf(p, pvIndicativo).toUpper());
            for (int k = 0; k < 4 && k < e.size(); ++k)
                row[colDXCC + k] = e[k];
        }
        row[colUnix] = QString::number(*stamp);
        plan.rows.append(std::move(row));
    }
    if (!unreadable.isEmpty()) {
        plan.rows.clear();
        plan.duplicates = 0;
        plan.error =
            QStringLiteral("No se puede leer la fecha o la hora de la fila ") +
            unreadable.mid(0, 20).join(QStringLiteral(", ")) +
            (unreadable.size() > 20 ? QStringLiteral("...") : QString()) +
            QStringLiteral(" de la tabla. Desmárcala para importar el resto; no se ha importado nada.");
    }
    return plan;
}

int appendImportedRows(LogGrid& grid, const ImportPlan& plan) {
    return grid.addQsosAtEntryRow(plan.rows);
}

} // namespace zel
