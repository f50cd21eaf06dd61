/*
 * Keeps the label queue as a list of ten-column string rows whose last row is always empty, the
 * position the next append fills. Builders turn log rows, or rows of another queue, into queue
 * rows through rowFromLog and append. Marks are set per row or all at once, and countsPerCall and
 * groups read them back out. encode and decode carry the rows through the same grid dump as the
 * log file, and decode replaces the rows only after the whole file has passed its checks.
 */
#include "printing/label_queue.h"

#include "logbook/log_files.h"
#include "platform/atomic_file.h"

#include <QFile>

#include <algorithm>

namespace zel {

namespace {

// The only two marks this code writes. Only "SI" puts a row into groups.
const QString kMarkOn = QStringLiteral("SI");
const QString kMarkOff = QStringLiteral("NO");

// Ten empty strings, one per column: the append row, and the blank that each new queue row starts
// from.
QStringList emptyQueueRow() {
    return QStringList(QList<QString>(kLabelQueueColumns));
}

// Every load or decode failure is reported through this one sentence, with the reason appended
// after the colon.
QString damagedQueueText(const QString& why) {
    return QStringLiteral("La cola de impresión de etiquetas no se puede leer: %1").arg(why);
}

} // namespace

// Column widths in grid order. encode writes them into every queue file along with the rows.
const QList<int>& labelQueueWidths() {
    static const QList<int> widths = {41, 73, 71, 61, 49, 57, 53, 46, 51, 64};
    return widths;
}

// Even an emptied queue keeps its one empty append row, so qsoCount is zero rather than minus one.
void LabelQueue::clear() {
    rows_.clear();
    rows_.append(emptyQueueRow());
}

// Columns 1 to 8 copy log fields. QSL reads "TNX" only when the log's received field is exactly
// "Y", and "PSE" for anything else, an empty field included. The station column stays empty unless
// the station mode asks for the operator, and with OperatorIfPse only on "PSE" rows.
QStringList LabelQueue::rowFromLog(const LogRow& log, QueueStation station) {
    QStringList r = emptyQueueRow();
    r[lqMark] = kMarkOn;
    r[lqCall] = log.value(colDistintivo);
    r[lqVia] = log.value(colQSLInfo);
    r[lqDate] = log.value(colFecha);
    r[lqTime] = log.value(colUTC);
    r[lqBand] = log.value(colBanda);
    r[lqMode] = log.value(colModo);
    r[lqRst] = log.value(colRSTEnviado);
    const bool received = log.value(colQSLRecibida) == QLatin1String("Y");
    r[lqQsl] = received ? QStringLiteral("TNX") : QStringLiteral("PSE");
    switch (station) {
    case QueueStation::Empty:
        break;
    case QueueStation::Operator:
        r[lqStation] = log.value(colOperador);
        break;
    case QueueStation::OperatorIfPse:
        if (!received) r[lqStation] = log.value(colOperador);
        break;
    }
    return r;
}

// The row is padded with empty strings or cut to ten columns, then written over the empty last
// row. A fresh empty row goes after it, so rowCount grows by one per call.
void LabelQueue::append(const QStringList& row) {
    QStringList r = row;
    r.resize(kLabelQueueColumns);
    rows_.last() = r;
    rows_.append(emptyQueueRow());
}

void LabelQueue::appendLogRow(const LogRow& log) {
    append(rowFromLog(log, QueueStation::Empty));
}

// Log rows 1 to rowCount minus 2 are read, so row 0 and the grid's last row are never queued: a
// five-row grid gives rows 1 to 3. A null call takes every row; any other call, an empty one
// included, takes only rows whose callsign equals it exactly.
void LabelQueue::fillFromLog(const LogGrid& grid, QueueStation station, const QString& call) {
    clear();
    const int last = grid.rowCount() - 2;
    rows_.reserve(qMax(1, last + 1));
    for (int r = 1; r <= last; ++r) {
        const LogRow& log = grid.row(r);
        if (!call.isNull() && log.value(colDistintivo) != call) continue;
        append(rowFromLog(log, station));
    }
}

// Takes the copy's rows whose callsign equals call exactly, keeps all their columns, and forces
// each mark to "SI".
void LabelQueue::fillFromCopy(const LabelQueue& copy, const QString& call) {
    clear();
    for (int r = 0; r < copy.qsoCount(); ++r) {
        if (copy.cell(lqCall, r) != call) continue;
        QStringList row = copy.row(r);
        row[lqMark] = kMarkOn;
        append(row);
    }
}

// Stops before the last row, so the append row stays blank.
void LabelQueue::setAllMarks(bool print) {
    for (int r = 0; r < qsoCount(); ++r)
        rows_[r][lqMark] = print ? kMarkOn : kMarkOff;
}

void LabelQueue::toggleMark(int r) {
    if (r < 0 || r >= rowCount()) return;
    rows_[r][lqMark] = rows_[r][lqMark] == kMarkOn ? kMarkOff : kMarkOn;
}

// A row counts when its mark and callsign are both non-empty, so "NO" rows count as well as "SI"
// ones. at maps each callsign to its slot in counts in first-seen order. The stable sort then
// compares without case, so calls differing only in case stay separate entries, in that order.
QList<CallCount> LabelQueue::countsPerCall() const {
    QHash<QString, int> at;
    QList<CallCount> counts;
    for (const QStringList& r : rows_) {
        if (r[lqMark].isEmpty() || r[lqCall].isEmpty()) continue;
        auto it = at.constFind(r[lqCall]);
        if (it == at.constEnd()) {
            at.insert(r[lqCall], int(counts.size()));
            counts.append({r[lqCall], 1});
        } else {
            ++counts[*it].count;
        }
    }
    std::stable_sort(counts.begin(), counts.end(), [](const CallCount& a, const CallCount& b) {
        return a.call.compare(b.call, Qt::CaseInsensitive) < 0;
    });
    return counts;
}

// Each marked row joins the newest group of its call while that group has room, else it starts a
// new group. With perLabel 2 and calls A,A,B,A,A,A in rows 0-5, the groups built are A{0,1}, B{2},
// A{3,4}, A{5}. They are returned as A{5}, A{3,4}, B{2}, A{0,1}.
QList<LabelGroup> LabelQueue::groups(int perLabel) const {
    perLabel = qBound(1, perLabel, kMaxQsosPerLabel);
    // Groups are built oldest first and handed back reversed: every new group goes on top.
    QList<LabelGroup> built;
    QHash<QString, int> firstOfCall; // the topmost group of a call, the one still filling
    for (int r = 0; r < qsoCount(); ++r) {
        const QStringList& row = rows_[r];
        if (row[lqMark] != kMarkOn || row[lqCall].isEmpty()) continue;
        auto it = firstOfCall.find(row[lqCall]);
        if (it != firstOfCall.end() && built[*it].rows.size() < perLabel) {
            built[*it].rows.append(r);
            continue;
        }
        built.append({row[lqCall], {r}});
        firstOfCall.insert(row[lqCall], int(built.size()) - 1);
    }
    std::reverse(built.begin(), built.end());
    return built;
}

// Every row goes into the dump, the empty last one included, so a saved file holds the append row
// too.
QByteArray LabelQueue::encode() const {
    QList<LogRow> rows;
    rows.reserve(rows_.size());
    for (const QStringList& r : rows_)
        rows.append(LogRow(r));
    return encodeGridDump(rows, labelQueueWidths());
}

bool LabelQueue::decode(const QByteArray& bytes, QString* error) {
    // The checks run in order: a dump the reader rejects, then a column count other than ten, then
    // a dump without rows. The first one that fails gives the reason.
    const GridLoadResult loaded = parseGridDump(bytes);
    QString why;
    // The dump reader's own words speak of a log; here the file is not a queue at all.
    if (!loaded.ok)
        why = QStringLiteral("el fichero no es una cola de impresión de etiquetas");
    else if (loaded.dump.columns != kLabelQueueColumns)
        why = QStringLiteral("tiene %1 columnas en lugar de %2")
                  .arg(loaded.dump.columns)
                  .arg(kLabelQueueColumns);
    else if (loaded.dump.rows < 1)
        why = QStringLiteral("no tiene filas");
    if (!why.isEmpty()) {
        if (error) *error = damagedQueueText(why);
        return false;
    }
    QList<QStringList> rows;
    for (const LogRow& r : loaded.dump.store.rows())
        rows.append(QStringList(r));
    // The append position is always an empty last row, whatever the file's writer did.
    if (rows.isEmpty() ||
        !std::all_of(rows.last().cbegin(), rows.last().cend(), [](const QString& s) { return s.isEmpty(); }))
        rows.append(emptyQueueRow());
    // Only here does the queue change, once every check has passed.
    rows_ = std::move(rows);
    return true;
}

bool LabelQueue::save(const QString& path, QString* error) const {
    return saveAtomically(path, encode(), error);
}

// When the file cannot be opened, the device's own error string goes inside the queue message.
bool LabelQueue::load(const QString& path, QString* error) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error) *error = damagedQueueText(f.errorString());
        return false;
    }
    // A queue is a few thousand lines at most; a huge file is not one of ours.
    constexpr qint64 kMaxQueueFile = 64 * 1024 * 1024;
    if (f.size() > kMaxQueueFile) {
        if (error) *error = damagedQueueText(QStringLiteral("el fichero es demasiado grande"));
        return false;
    }
    return decode(f.readAll(), error);
}

// Left-pads with blanks up to width; text that is already that long or longer comes back
// unchanged. For example, "CW" at width 4 gives two blanks, then "CW".
QString padLabelValue(const QString& text, int width) {
    return text.size() >= width ? text : QString(width - text.size(), QLatin1Char(' ')) + text;
}

} // namespace zel
