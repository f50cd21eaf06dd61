#pragma once
// A slave that joins again must not lose what it logged while it was away: those QSOs
// (see rejoin_journal.h) and the master's log are compared QSO by QSO, and what the
// master lacks goes to it as if just logged. Messages the master sent while the log was
// downloading are applied afterwards, except a LOG whose QSO the download already brought.
#include "logbook/log_grid.h"
#include "logbook/qso_add.h"
#include "network/sync_message.h"

namespace zel {

// What makes two rows the same QSO on two stations: call, date, time, band and mode
// (numbers differ between stations, and an edit may change anything else).
QString qsoKey(const LogRow& row);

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

} // namespace zel
