#pragma once
// A slave that joins again must not lose what it did while it was away, nor bring back
// what the others deleted or changed meanwhile: each change of its journal (see
// rejoin_journal.h) is weighed against the master's log, QSO by QSO, and only what the
// master never got is made again. Messages the master sent while the log was downloading
// are applied first, except a LOG whose QSO the download already brought.
#include "logbook/log_grid.h"
#include "logbook/qso_add.h"
#include "network/sharing/rejoin_journal.h"
#include "network/sync_message.h"

#include <QHash>
#include <QSet>

namespace zel {

// What makes two rows the same QSO on two stations: call, date, time, band and mode
// (numbers differ between stations, and an edit may change anything else).
QString qsoKey(const LogRow& row);
// The same of the QSO a sync message names.
QString qsoKeyOf(const QsoIdentity& id);

// QSO rows of `rows` (a whole grid dump: titles first, entry row last) that
// `reference` lacks, counted, so a QSO logged twice here and once there goes once.
QList<LogRow> qsosMissingFrom(const QList<LogRow>& rows, const QList<LogRow>& reference);

// The add request that logs `row` again, its contest exchanges split from the RSTs
// when `contest` and the row has them.
QsoRequest requestFromRow(const LogRow& row, bool contest);

// The row of `grid` holding the QSO of LOG `message`; -1 when none holds it.
int rowOfLoggedQso(const SyncMessage& message, const LogGrid& grid);
// True when `message` is a LOG for a QSO `grid` already holds.
inline bool logAlreadyHeld(const SyncMessage& message, const LogGrid& grid) {
    return rowOfLoggedQso(message, grid) >= 0;
}

// True when the two rows differ in a cell that stations share (those EDITAR carries).
bool sharedFieldsDiffer(const LogRow& a, const LogRow& b);

// Decides, change by change of a journal, what a rejoining station makes again on the
// master's log. The log is read as each change is weighed, so the caller applies each
// step before asking for the next.
//
// A QSO logged away goes again when the log lacks it. One sent on the link is there, or
// went again, unless the log lacks it and the tombstones say the master deleted or moved
// such a QSO: then it was got and changed, and stays as the others left it. An edit is
// made again only on the fields it changed, and only while the master's QSO (found where
// the tombstones say it moved) still holds in them what the edit found; a delete only
// while the master's QSO is as the delete found it. Anything else is the master's later
// word: the change is not made, and counts as refused when it was made away.
//
// Before all that, a change whose identity the master recorded as applied is never made
// again, whatever its QSO holds now: the others may have changed it back, or logged the
// same QSO again after it was deleted. Only changes of older journals, or sent to an
// older master, are weighed by what the log holds.
class RejoinReconciler {
  public:
    explicit RejoinReconciler(const QList<QsoTombstone>& tombstones, const QSet<QString>& applied = {});

    struct Step {
        enum class Kind { Nothing, Log, Edit, Delete, Refused };
        Kind kind = Kind::Nothing;
        int row = -1; // Edit, Delete: the log's row
        LogRow cells; // Log: the QSO; Edit: the row as it is to be
    };
    Step next(const JournalEntry& entry, const LogGrid& grid);

    // Where a QSO of that identity went: its last identity, empty when deleted or never
    // moved.
    QString movedTo(const QString& key) const;

  private:
    QList<int> rowsOfKey(const LogGrid& grid, const QString& key) const;

    QHash<QString, int> buried_;    // identities deleted or moved, counted
    QHash<QString, QString> moves_; // identity -> the identity it was moved to last
    QHash<QString, int> matched_;   // log QSOs already matched to an earlier change
    QSet<QString> applied_;         // identities of the changes the master applied
};

} // namespace zel
