#include "network/sharing/log_reconcile.h"

#include <QHash>

namespace zel {

namespace {

QString keyOf(const QString& call, const QString& date, const QString& time, const QString& band,
              const QString& mode) {
    return (call + QLatin1Char('|') + date + QLatin1Char('|') + time + QLatin1Char('|') + band +
            QLatin1Char('|') + mode)
        .toUpper();
}

bool isQsoRow(const QList<LogRow>& rows, int r) {
    return r >= 1 && r <= rows.size() - 2 && rows[r].size() > colFrecuencia &&
           !rows[r][colDistintivo].isEmpty();
}

} // namespace

QString qsoKey(const LogRow& row) {
    return keyOf(row.value(colDistintivo), row.value(colFecha), row.value(colUTC), row.value(colBanda),
                 row.value(colModo));
}

QList<LogRow> qsosMissingFrom(const QList<LogRow>& rows, const QList<LogRow>& reference) {
    QHash<QString, int> there;
    for (int r = 0; r < reference.size(); ++r) {
        if (isQsoRow(reference, r)) ++there[qsoKey(reference[r])];
    }
    QList<LogRow> missing;
    for (int r = 0; r < rows.size(); ++r) {
        if (!isQsoRow(rows, r)) continue;
        int& left = there[qsoKey(rows[r])];
        if (left > 0)
            --left;
        else
            missing.append(rows[r]);
    }
    return missing;
}

QsoRequest requestFromRow(const LogRow& row, bool contest) {
    QsoRequest r;
    r.callsign = row.value(colDistintivo);
    r.band = row.value(colBanda);
    r.mode = row.value(colModo);
    r.frequency = r.freqsocket = row.value(colFrecuencia);
    r.dateText = row.value(colFecha);
    r.timeText = row.value(colUTC);
    r.operatorName = row.value(colOperador);
    r.gridsquare = row.value(colLocator);
    r.comment = row.value(colComentarios);
    r.rstReceived = row.value(colRSTRecibido);
    r.rstSent = row.value(colRSTEnviado);
    const qsizetype received = r.rstReceived.indexOf(u' '), sent = r.rstSent.indexOf(u' ');
    if (contest && received > 0 && sent > 0) {
        r.exchangeEnabled = true;
        r.exchange = r.rstReceived.mid(received + 1);
        r.rstReceived.truncate(received);
        r.sentExchange = r.rstSent.mid(sent + 1);
        r.rstSent.truncate(sent);
    }
    return r;
}

int rowOfLoggedQso(const SyncMessage& m, const LogGrid& grid) {
    if (m.command != SyncCommand::Log) return -1;
    const QString call = m.value(QStringLiteral("CALL"));
    const QString date = slashedDate(m.value(QStringLiteral("QSO_DATE")));
    const QString time = colonTime(m.value(QStringLiteral("TIME_ON")));
    const QString band = m.value(QStringLiteral("BAND")), mode = m.value(QStringLiteral("MODE"));
    for (int row : grid.rowsOfCall(call)) {
        if (grid.cell(colFecha, row) != date || grid.cell(colUTC, row) != time) continue;
        if (!band.isEmpty() && grid.cell(colBanda, row).compare(band, Qt::CaseInsensitive) != 0) continue;
        if (!mode.isEmpty() && grid.cell(colModo, row).compare(mode, Qt::CaseInsensitive) != 0) continue;
        return row;
    }
    return -1;
}

} // namespace zel
