/*
 * Matches QSOs between logs by an identity key of call, date, time, band and mode, upper-cased and
 * joined with '|'. qsosMissingFrom counts the reference's keys and consumes one per matching row.
 * RejoinReconciler folds tombstones into counted buried identities and a last-move map, then
 * next() weighs one journal entry at a time against the current grid. Its per-key matched counts
 * persist across calls, so the caller must apply each step to the grid before asking for the next.
 */
#include "network/sharing/log_reconcile.h"

#include <QHash>

#include <algorithm>

namespace zel {

namespace {

// Upper-casing makes the key ignore letter case, so "ea1x" and "EA1X" match; the '|' separator
// lets rowsOfKey take the call back as section 0.
QString keyOf(const QString& call, const QString& date, const QString& time, const QString& band,
              const QString& mode) {
    return (call + QLatin1Char('|') + date + QLatin1Char('|') + time + QLatin1Char('|') + band +
            QLatin1Char('|') + mode)
        .toUpper();
}

// Row 0 holds titles and the last row is the entry row, so neither counts; a QSO row also needs
// cells up to colFrecuencia and a non-empty call.
bool isQsoRow(const QList<LogRow>& rows, int r) {
    return r >= 1 && r <= rows.size() - 2 && rows[r].size() > colFrecuencia &&
           !rows[r][colDistintivo].isEmpty();
}

} // namespace

QString qsoKey(const LogRow& row) {
    return keyOf(row.value(colDistintivo), row.value(colFecha), row.value(colUTC), row.value(colBanda),
                 row.value(colModo));
}

QString qsoKeyOf(const QsoIdentity& id) {
    return keyOf(id.call, slashedDate(id.date), colonTime(id.time), id.band, id.mode);
}

QList<LogRow> qsosMissingFrom(const QList<LogRow>& rows, const QList<LogRow>& reference) {
    QHash<QString, int> there;
    for (int r = 0; r < reference.size(); ++r) {
        if (isQsoRow(reference, r)) ++there[qsoKey(reference[r])];
    }
    QList<LogRow> missing;
    for (int r = 0; r < rows.size(); ++r) {
        if (!isQsoRow(rows, r)) continue;
        // operator[] gives 0 for keys the reference lacks. Example: reference holds key K once and
        // rows hold K twice; the first row takes the count from 1 to 0 and the second is reported
        // missing.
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
    // The RSTs are split at the first space only when both have one after some text. Example: "59
    // 123" gives RST "59" and exchange "123".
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
    // Date and time are converted to the grid's format and must match exactly; band and mode are
    // checked only when the message carries them, ignoring case. The first row that passes wins.
    for (int row : grid.rowsOfCall(call)) {
        if (grid.cell(colFecha, row) != date || grid.cell(colUTC, row) != time) continue;
        if (!band.isEmpty() && grid.cell(colBanda, row).compare(band, Qt::CaseInsensitive) != 0) continue;
        if (!mode.isEmpty() && grid.cell(colModo, row).compare(mode, Qt::CaseInsensitive) != 0) continue;
        return row;
    }
    return -1;
}

namespace {

// The cells EDITAR carries: what stations share of a QSO.
constexpr int kSharedColumns[] = {colDistintivo, colBanda,       colFrecuencia,  colModo,    colFecha,
                                  colUTC,        colRSTEnviado,  colRSTRecibido, colLocator, colOperador,
                                  colEmail,      colComentarios, colDiplomas};

// Values travel upper-cased: a QSO edited here reads back from the master in capitals.
bool sameCell(const LogRow& a, const LogRow& b, int col) {
    return a.value(col).compare(b.value(col), Qt::CaseInsensitive) == 0;
}

} // namespace

bool sharedFieldsDiffer(const LogRow& a, const LogRow& b) {
    for (int col : kSharedColumns)
        if (!sameCell(a, b, col)) return true;
    return false;
}

RejoinReconciler::RejoinReconciler(const QList<QsoTombstone>& tombstones, const QSet<QString>& applied)
    : applied_(applied) {
    // Each tombstone adds one to its source identity's count. A later tombstone with the same
    // source replaces the move target, so moves_ keeps the last.
    for (const QsoTombstone& t : tombstones) {
        ++buried_[t.from];
        moves_.insert(t.from, t.to);
    }
}

QList<int> RejoinReconciler::rowsOfKey(const LogGrid& grid, const QString& key) const {
    QList<int> out;
    if (key.isEmpty()) return out;
    // Only rows carrying the key's call are scanned, then compared on the full key.
    for (int row : grid.rowsOfCall(key.section(QLatin1Char('|'), 0, 0))) {
        if (keyOf(grid.cell(colDistintivo, row), grid.cell(colFecha, row), grid.cell(colUTC, row),
                  grid.cell(colBanda, row), grid.cell(colModo, row)) == key)
            out << row;
    }
    return out;
}

QString RejoinReconciler::movedTo(const QString& key) const {
    QString k = key;
    // Bounded: a QSO moved back and forth forms a loop.
    for (int hops = 0; hops < 64 && moves_.contains(k); ++hops) {
        k = moves_.value(k);
        // An empty target means the chain ends in a delete.
        if (k.isEmpty()) return {};
    }
    // A chain that loops back to the start yields empty. Example: moves A→B and B→A end on A after
    // 64 hops.
    return k == key ? QString() : k;
}

RejoinReconciler::Step RejoinReconciler::next(const JournalEntry& e, const LogGrid& grid) {
    using K = Step::Kind;
    switch (e.kind) {
    case JournalEntry::Kind::Add: {
        const QString key = qsoKey(e.after);
        // matched counts the grid rows of this key that earlier Add entries claimed. Example: the
        // grid has two rows of K; the first two adds claim them, and a third falls through.
        int& matched = matched_[key];
        if (rowsOfKey(grid, key).size() > matched) {
            ++matched;
            return {};
        }
        if (!e.id.isEmpty() && applied_.contains(e.id)) {
            // Got, and deleted or moved since.
            if (buried_.value(key) > 0) --buried_[key];
            return {};
        }
        // Sent, and such a QSO was deleted or moved there: the master got it.
        if (e.sent && buried_.value(key) > 0) {
            --buried_[key];
            return {};
        }
        // The QSO about to be logged is counted now, because the caller adds its row before the
        // next call.
        ++matched;
        return {K::Log, -1, e.after};
    }
    case JournalEntry::Kind::Edit: {
        if (!e.id.isEmpty() && applied_.contains(e.id)) return {};
        QList<int> changed;
        for (int col : kSharedColumns)
            if (!sameCell(e.before, e.after, col)) changed << col;
        if (changed.isEmpty()) return {};
        const QString from = qsoKey(e.before), to = qsoKey(e.after);
        // The candidates are rows under the old identity, then those under the new one and where
        // the tombstones moved it, without duplicates.
        QList<int> rows = rowsOfKey(grid, from);
        for (const QString& key : {to, movedTo(from)})
            if (key != from)
                for (int row : rowsOfKey(grid, key))
                    if (!rows.contains(row)) rows << row;
        const auto holds = [&](int row, const LogRow& state) {
            const LogRow r = grid.row(row);
            return std::all_of(changed.begin(), changed.end(),
                               [&](int col) { return sameCell(r, state, col); });
        };
        // If any candidate already holds the edited values, the master has the edit.
        for (int row : rows)
            if (holds(row, e.after)) return {};
        // Only the changed columns are overwritten, so other stations' later edits in other
        // columns stay.
        for (int row : rows) {
            if (!holds(row, e.before)) continue;
            LogRow cells = grid.row(row);
            for (int col : changed)
                cells[col] = e.after.value(col);
            return {K::Edit, row, cells};
        }
        // A sent edit that no longer fits yields to the master; one made away is reported as
        // refused.
        return {e.sent ? K::Nothing : K::Refused, -1, {}};
    }
    case JournalEntry::Kind::Delete: {
        if (!e.id.isEmpty() && applied_.contains(e.id)) return {};
        const QString key = qsoKey(e.before);
        const QList<int> rows = rowsOfKey(grid, key);
        // A delete takes a row only when every shared cell equals what the delete saw.
        for (int row : rows)
            if (!sharedFieldsDiffer(grid.row(row), e.before)) return {K::Delete, row, {}};
        // Gone already: deleted here or by another station.
        const QString moved = movedTo(key);
        if (rows.isEmpty() && (moved.isEmpty() || rowsOfKey(grid, moved).isEmpty())) return {};
        // The QSO exists but was changed since.
        return {e.sent ? K::Nothing : K::Refused, -1, {}};
    }
    }
    // Reached only for a kind outside the three cases.
    return {};
}

} // namespace zel
