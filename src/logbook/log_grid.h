#pragma once
// The open log: one table of text cells, row 0 the titles, rows 1..n the QSOs and the
// last row the entry row. Addressing is column first, cell(col, row), the way every
// part of the program names a field. The cells live in a compact store (see
// log_grid_store.h) whose copy for the writer thread costs nothing, so the grid keeps
// working while it is written.
//
// The grid keeps its own indexes (QSO number, callsign, calls in sorted order, stable
// row ids) so that typing a call or finding a QSO again never scans the log.
#include "logbook/log_columns.h"
#include "logbook/log_grid_store.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <utility>
#include <vector>

namespace zel {

// Every row as a list of strings (titles and entry row included): a full copy, for
// comparing a log before and after an operation. The writer takes storeSnapshot().
struct LogSnapshot {
    QList<LogRow> rows;
    quint64 generation = 0;
    int rowCount() const { return int(rows.size()); }
};

class LogGrid : public QObject {
    Q_OBJECT
  public:
    explicit LogGrid(QObject* parent = nullptr);

    int rowCount() const { return store_.rowCount(); }
    int colCount() const { return kLogColumnCount; }
    QString cell(int col, int row) const;
    void setCell(int col, int row, const QString& text);
    // The cells of row `r` as strings (made on demand).
    LogRow row(int r) const { return store_.row(r); }
    void setRow(int r, const LogRow& cells);

    int entryRow() const { return rowCount() - 1; }
    // Number of QSO rows: all but titles and entry row.
    int qsoCount() const { return rowCount() > 2 ? rowCount() - 2 : 0; }
    bool hasQsos() const { return rowCount() > 2; }

    // RowCount 2, titles in row 0, an empty row 1.
    void clear();
    // Turns the entry row into a QSO row holding `cells` and appends a fresh entry row
    // whose first cell shows ">>". Returns the new QSO's row.
    int addQsoAtEntryRow(const LogRow& cells);
    // The same for many QSOs at once (an import): one announcement for the whole block,
    // the indexes rebuilt once when next asked. Returns the last new QSO's row, -1 for none.
    int addQsosAtEntryRow(const QList<LogRow>& rows);
    // The same with the rows made one by one by `fill` (see LogStore::appendRows).
    int addQsosAtEntryRow(qsizetype count, const LogStore::RowFiller& fill);
    // Appends an empty row at the end (the old entry row becomes a QSO row to fill).
    void appendRow();
    void setRowCount(int count);
    void deleteRow(int r);
    // Replaces every row at once (loading, importing, sorting).
    void replaceAll(QList<LogRow> rows);
    // Takes a store of the log's 30 columns, as the data-file loader builds it.
    void replaceStore(LogStore store);
    // Reorders the QSO rows 1..n-2 by `order` (indexes of the current rows).
    void permuteQsoRows(const QList<int>& order);

    LogSnapshot snapshot() const;
    // The cells as they stand, for another thread: shares every chunk, copies nothing.
    LogStore storeSnapshot() const { return store_.frozen(); }
    const LogStore& store() const { return store_; }
    quint64 generation() const { return generation_; }

    // Stable id of a row, kept across inserts, deletes and sorts; 0 for none.
    quint64 rowId(int r) const;
    int rowOfId(quint64 id) const;
    // First QSO row whose column 0 equals `number`; -1 when none.
    int rowOfNumber(const QString& number) const;
    // QSO rows whose callsign equals `call`, in row order.
    QList<int> rowsOfCall(const QString& call) const;
    // The QSO rows in call order (calls compared as text, equal calls in row order).
    // A prefix selects one stretch of that order: [first, last).
    struct CallRange {
        int first = 0;
        int last = 0;
        int size() const { return last - first; }
    };
    CallRange callsWithPrefix(const QString& prefix) const;
    // The row at position `pos` of the call order.
    int rowInCallOrder(int pos) const;
    // Visits the QSO rows whose callsign starts with `prefix` (case-sensitive), grouped
    // by call in sorted order; stops when `visit` returns false.
    template <typename F> void forEachCallWithPrefix(const QString& prefix, F&& visit) const {
        const CallRange range = callsWithPrefix(prefix);
        int pos = range.first;
        while (pos < range.last) {
            const int first = rowInCallOrder(pos);
            const QByteArrayView call = store_.bytes(colDistintivo, first);
            QList<int> rows{first};
            for (++pos; pos < range.last; ++pos) {
                const int r = rowInCallOrder(pos);
                if (store_.bytes(colDistintivo, r) != call) break;
                rows.append(r);
            }
            if (!visit(QString::fromUtf8(call), rows)) return;
        }
    }
    // True when a QSO whose call starts with `prefix` was logged on `band` and `mode`
    // (the duplicate mark of the entry panel). Reads a small per-row table, not the rows.
    bool hasCallWithPrefixOn(const QString& prefix, const QString& band, const QString& mode) const;
    // Summaries kept up to date as rows change, so the statistics panel never walks the
    // log: distinct values (ignoring case) of columns 8-11, and the "Y" marks of the
    // QSL columns 14, 15, 17 and 18.
    struct Tally {
        QHash<QString, int> distinct[4];
        int yes[4] = {0, 0, 0, 0};
    };
    const Tally& tally() const;
    // Highest numeric QSO number in the log (0 when none).
    qint64 highestNumber() const;

    // Column widths as the view shows them; -1 hides the column.
    int colWidth(int col) const { return widths_.value(col, 64); }
    void setColWidth(int col, int width);

    static LogRow emptyRow() { return LogRow(QList<QString>(kLogColumnCount)); }
    static LogRow titleRow() { return logColumnTitles(); }

    // Decision of the log format: a cell never holds a line break; control characters
    // are dropped. The comment column keeps a break as backslash + "n". A letter the
    // Windows-1252 file cannot hold is folded (text::foldToWindows1252), so what the
    // grid shows is what the file holds.
    static QString cleanCell(int col, const QString& text);

  signals:
    void cellChanged(int col, int row);
    void rowsInserted(int first, int last);
    void rowsAboutToBeRemoved(int first, int last);
    void rowsRemoved(int first, int last);
    void modelReset();
    void widthsChanged();

  private:
    void touch() { ++generation_; }
    void indexRowAdded(int r);
    void invalidateIndex() { indexValid_ = false; }
    void ensureIndex() const;
    static bool isQsoRowOf(int r, int rowCount) { return r >= 1 && r <= rowCount - 2; }
    void resetIds();
    // Gives the rows appended at the end fresh ids, keeping the id lookup current.
    void appendIds(qsizetype count);
    // Position of QSO row `r` in the call order, found by its call bytes.
    qsizetype callOrderPosition(QByteArrayView call, int r) const;
    void insertNumber(int r) const;
    void noteHighest(QByteArrayView number) const;

    LogStore store_;
    QList<quint64> ids_;
    QList<int> widths_;
    quint64 nextId_ = 1;
    quint64 generation_ = 0;
    bool idsAscending_ = true; // true until the rows are sorted

    mutable bool indexValid_ = false;
    mutable std::vector<int> callOrder_;
    // Open addressing on the QSO number's text: row + 1 of its first QSO, 0 for free.
    mutable std::vector<int> numberSlots_;
    mutable int numbersHeld_ = 0;
    mutable bool idOrderValid_ = false;
    mutable std::vector<std::pair<quint64, int>> idOrder_;
    mutable qint64 highest_ = 0;
    void tallyRow(const LogRow& row, int sign) const;
    void tallyStoredRow(int r, int sign) const;
    void tallyCell(int col, const QString& text, int sign) const;
    mutable bool tallyValid_ = false;
    mutable Tally tally_;
};

} // namespace zel
