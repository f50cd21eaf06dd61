/*
 * Routes every change to the open log through one grid. addQso checks a request with prepareQso,
 * writes it at the entry row, advances progresivo, starts a background save and then announces it.
 * Delete and replace announce the old row before changing it. Rows 1 to rowCount()-2 are QSOs, and
 * nothing is saved until the session has a data path.
 */
#include "logbook/logbook.h"

namespace zel {

Logbook::Logbook(QObject* parent) : QObject(parent) {}

QsoAddOutcome Logbook::addQso(const QsoRequest& req) {
    QsoAddOutcome out = prepareQso(req, grid_, intercambio, entityColumns_);
    if (!out.ok()) return out;
    out.row = grid_.addQsoAtEntryRow(out.cells);
    progresivo = out.progresivo;
    saveInBackground();
    emit qsoAdded(out.row, out, req);
    return out;
}

int Logbook::appendImported(qsizetype count, const LogStore::RowFiller& fill) {
    const int first = grid_.entryRow();
    const int last = grid_.addQsosAtEntryRow(count, fill);
    // The listeners may rescore the new rows; the save takes them as they end up.
    emit qsosImported(first, last);
    saveInBackground();
    return last;
}

bool Logbook::deleteQso(int row) {
    // Row 0 is the title and the last row is the entry row, so only the rows between them can be
    // deleted; the signal fires while the row still holds its cells.
    if (row < 1 || row > grid_.rowCount() - 2) return false;
    emit qsoAboutToChange(row);
    grid_.deleteRow(row);
    saveInBackground();
    emit qsoDeleted(row);
    return true;
}

bool Logbook::replaceQso(int row, const LogRow& cells) {
    if (row < 1 || row > grid_.rowCount() - 2) return false;
    emit qsoAboutToChange(row);
    grid_.setRow(row, cells);
    emit qsoReplaced(row);
    return true;
}

void Logbook::renumber() {
    const int last = grid_.rowCount() - 2;
    for (int r = 1; r <= last; ++r)
        grid_.setCell(colNumeral, r, formatQsoNumber(r));
}

qint64 Logbook::serialAfterOpen(const LogGrid& grid) {
    // Starts at QSO count + 1 and adds one for each row, in order, whose number equals the current
    // value; a 3-QSO log numbered 1,4,5 goes 4→5→6.
    qint64 i = grid.rowCount() - 1;
    const int last = grid.rowCount() - 2;
    int r = 1;
    while (r <= last) {
        bool ok = false;
        const qint64 n = grid.cell(colNumeral, r).toLongLong(&ok);
        // A damaged number is passed over instead of ending the walk.
        if (ok && n == i)
            ++i;
        else
            ++r;
    }
    return i;
}

void Logbook::saveInBackground() {
    if (session_.rutaLog.isEmpty()) return;
    writer_.requestSave(session_.rutaLog, grid_);
}

bool Logbook::saveNow(QString* error) {
    if (session_.rutaLog.isEmpty()) return false;
    return writer_.saveNow(session_.rutaLog, grid_, error);
}

} // namespace zel
