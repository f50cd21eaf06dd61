#include "interchange/import_preview.h"

#include "interchange/cabrillo_export.h"
#include "interchange/cabrillo_reader.h"
#include "logbook/band_plan.h"

#include <QDate>
#include <QSet>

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

std::optional<qint64> importUnixTime(const QString& date, const QString& time, const QDateTime& nowUtc,
                                     const QDateTime& nowLocal) {
    bool ok[5] = {};
    int year = date.mid(0, 4).toInt(&ok[0]);
    int month = date.mid(5, 2).toInt(&ok[1]);
    int day = date.mid(8, 2).toInt(&ok[2]);
    int hour = time.mid(0, 2).toInt(&ok[3]);
    int minute = time.mid(3, 2).toInt(&ok[4]);
    for (bool b : ok) {
        if (!b) return std::nullopt;
    }
    if (year >= 2200) year = nowUtc.date().year();
    month = std::min(month, 12);
    day = std::min(day, 31);
    hour = std::min(hour, 23);
    minute = std::min(minute, 59);
    const QDate d(year, month, day);
    const QTime t(hour, minute, 0);
    if (!d.isValid() || !t.isValid())
        return QDateTime(nowLocal.date(), nowLocal.time(), Qt::UTC).toSecsSinceEpoch();
    return QDateTime(d, t, Qt::UTC).toSecsSinceEpoch();
}

QString canonicalBand(const QString& bandCell, const QString& frequency) {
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
    return call + QChar(0x1f) + date + QChar(0x1f) + canonicalBand(band, frequency) + QChar(0x1f) + m;
}

} // namespace

ImportPlan planImport(const LogGrid& grid, const QList<PreviewRow>& preview, const ImportOptions& options) {
    ImportPlan plan;
    QStringList unreadable;
    for (int i = 0; i < preview.size(); ++i) {
        const PreviewRow& p = preview[i];
        if (p.value(pvImportar) != QLatin1String("SI")) continue;
        ++plan.marked;
        if (!importUnixTime(p.value(pvFecha), p.value(pvUtc), options.nowUtc, options.nowLocal))
            unreadable << QString::number(i + 1);
    }
    if (!unreadable.isEmpty()) {
        plan.error =
            QStringLiteral("No se puede leer la fecha o la hora de la fila ") +
            unreadable.mid(0, 20).join(QStringLiteral(", ")) +
            (unreadable.size() > 20 ? QStringLiteral("...") : QString()) +
            QStringLiteral(" de la tabla. Desmárcala para importar el resto; no se ha importado nada.");
        return plan;
    }

    // Call, date, band and mode of the log and of the rows already taken: a QSO twice in
    // one file goes in once, as it would had each been added in turn.
    QSet<QString> seen;
    if (options.skipDuplicates) {
        seen.reserve(grid.qsoCount() + plan.marked);
        for (int r = 1; r <= grid.qsoCount(); ++r) {
            const LogRow& row = grid.row(r);
            seen.insert(duplicateKey(options.kind, row[colDistintivo], row[colFecha], row[colBanda],
                                     row[colFrecuencia], row[colModo]));
        }
    }
    // Numbers continue above the highest in use, as the add does, so an unsorted log
    // never gets a number twice.
    qint64 number = grid.highestNumber();
    plan.rows.reserve(plan.marked);
    for (const PreviewRow& p : preview) {
        if (p.value(pvImportar) != QLatin1String("SI")) continue;
        if (options.skipDuplicates) {
            const QString key = duplicateKey(options.kind, p.value(pvIndicativo), p.value(pvFecha),
                                             p.value(pvBanda), p.value(pvFrecuencia), p.value(pvModo));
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
            if (logCol >= 0) row[logCol] = p[c];
        }
        if (options.entity) {
            const QStringList e = options.entity(p.value(pvIndicativo).toUpper());
            for (int k = 0; k < 4 && k < e.size(); ++k)
                row[colDXCC + k] = e[k];
        }
        row[colUnix] = QString::number(
            *importUnixTime(p.value(pvFecha), p.value(pvUtc), options.nowUtc, options.nowLocal));
        plan.rows.append(std::move(row));
    }
    return plan;
}

int appendImportedRows(LogGrid& grid, const ImportPlan& plan) {
    int last = -1;
    for (const LogRow& row : plan.rows)
        last = grid.addQsoAtEntryRow(row);
    return last;
}

} // namespace zel
