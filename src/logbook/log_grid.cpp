#include "logbook/log_grid.h"

#include "platform/text_codec.h"

#include <QHashFunctions>

#include <algorithm>
#include <cstring>

namespace zel {

namespace {

int compareBytes(QByteArrayView a, QByteArrayView b) {
    const qsizetype n = std::min(a.size(), b.size());
    if (n > 0) {
        if (const int c = std::memcmp(a.data(), b.data(), size_t(n))) return c;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

bool startsWithBytes(QByteArrayView text, QByteArrayView prefix) {
    return text.size() >= prefix.size() &&
           (prefix.isEmpty() || std::memcmp(text.data(), prefix.data(), size_t(prefix.size())) == 0);
}

// The first 16 bytes of a call as two big-endian numbers: sorting on them sorts most
// calls without looking at their bytes again.
struct CallKey {
    quint64 high = 0;
    quint64 low = 0;
    int row = 0;
};

CallKey callKeyOf(QByteArrayView call, int row) {
    CallKey k;
    k.row = row;
    for (qsizetype i = 0; i < 16 && i < call.size(); ++i) {
        const quint64 b = static_cast<unsigned char>(call[i]);
        if (i < 8)
            k.high |= b << (8 * (7 - i));
        else
            k.low |= b << (8 * (15 - i));
    }
    return k;
}

size_t hashBytes(QByteArrayView b) {
    return qHash(b);
}

int slotCountFor(int entries) {
    int n = 16;
    while (n < entries * 2)
        n *= 2;
    return n;
}

} // namespace

LogGrid::LogGrid(QObject* parent) : QObject(parent), widths_(kLogColumnCount, 64) {
    clear();
}

QString LogGrid::cell(int col, int row) const {
    return store_.cell(col, row);
}

QString LogGrid::cleanCell(int col, const QString& text) {
    bool needs = false;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            needs = true;
            break;
        }
    }
    // What the log file cannot hold is folded here, at the one door of every cell, so
    // the grid never shows a letter the file would lose.
    if (!needs) return text::fitsWindows1252(text) ? text : text::foldToWindows1252(text);
    QString out;
    out.reserve(text.size() + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += col == colComentarios ? QStringLiteral("\\n") : QStringLiteral(" ");
        } else if (c == u'\t') {
            out += QLatin1Char(' ');
        } else if (c.unicode() >= 0x20 && c.unicode() != 0x7F) {
            out += c;
        }
    }
    return text::fitsWindows1252(out) ? out : text::foldToWindows1252(out);
}

LogSnapshot LogGrid::snapshot() const {
    LogSnapshot s;
    s.rows.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r)
        s.rows.append(store_.row(r));
    s.generation = generation_;
    return s;
}

void LogGrid::setCell(int col, int row, const QString& text) {
    if (row < 0 || row >= rowCount() || col < 0 || col >= kLogColumnCount) return;
    const QString clean = cleanCell(col, text);
    // Compared and stored in the store's own form, so an unchanged cell (a renumbering
    // that keeps most numbers) costs no string.
    QString old;
    QByteArray utf8;
    if (store_.hasValueTable(col)) {
        const quint32 before = store_.valueId(col, row);
        if (store_.findValue(col, clean) == before) return;
        old = store_.value(col, before);
    } else {
        utf8 = clean.toUtf8();
        if (store_.bytes(col, row) == QByteArrayView(utf8)) return;
    }
    const bool qsoRow = isQsoRowOf(row, rowCount());
    qsizetype oldPosition = -1;
    if (indexValid_ && qsoRow && col == colDistintivo)
        oldPosition = callOrderPosition(store_.bytes(colDistintivo, row), row);
    if (store_.hasValueTable(col))
        store_.setCell(col, row, clean);
    else
        store_.setTextCell(col, row, utf8);
    touch();
    if (tallyValid_ && qsoRow) {
        tallyCell(col, old, -1);
        tallyCell(col, clean, +1);
    }
    if (indexValid_ && qsoRow) {
        if (col == colNumeral) {
            invalidateIndex();
        } else if (col == colDistintivo) {
            if (oldPosition >= 0) callOrder_.erase(callOrder_.begin() + oldPosition);
            const QByteArrayView call = store_.bytes(colDistintivo, row);
            const auto at = std::lower_bound(callOrder_.begin(), callOrder_.end(), row, [&](int a, int r) {
                const int c = compareBytes(store_.bytes(colDistintivo, a), call);
                return c < 0 || (c == 0 && a < r);
            });
            callOrder_.insert(at, row);
        }
    }
    emit cellChanged(col, row);
}

void LogGrid::setRow(int r, const LogRow& cells) {
    if (r < 0 || r >= rowCount()) return;
    LogRow clean = emptyRow();
    for (int c = 0; c < kLogColumnCount && c < cells.size(); ++c)
        clean[c] = cleanCell(c, cells[c]);
    if (tallyValid_ && isQsoRowOf(r, rowCount())) {
        tallyStoredRow(r, -1);
        tallyRow(clean, +1);
    }
    for (int c = 0; c < kLogColumnCount; ++c)
        store_.setCell(c, r, clean[c]);
    touch();
    invalidateIndex();
    for (int c = 0; c < kLogColumnCount; ++c)
        emit cellChanged(c, r);
}

void LogGrid::resetIds() {
    ids_.clear();
    ids_.reserve(rowCount());
    idOrderValid_ = false;
    appendIds(rowCount());
    idsAscending_ = true;
}

void LogGrid::clear() {
    store_ = LogStore(kLogColumnCount);
    store_.appendRow(titleRow());
    store_.appendRow(emptyRow());
    resetIds();
    touch();
    invalidateIndex();
    tallyValid_ = false;
    emit modelReset();
}

int LogGrid::addQsoAtEntryRow(const LogRow& cells) {
    const int r = entryRow();
    LogRow clean = emptyRow();
    for (int c = 0; c < kLogColumnCount && c < cells.size(); ++c)
        clean[c] = cleanCell(c, cells[c]);
    for (int c = 0; c < kLogColumnCount; ++c)
        store_.setCell(c, r, clean[c]);
    if (tallyValid_) tallyRow(clean, +1);
    LogRow entry = emptyRow();
    entry[colNumeral] = QStringLiteral(">>");
    store_.appendRow(entry);
    appendIds(1);
    touch();
    if (indexValid_) indexRowAdded(r);
    emit cellChanged(0, r);
    for (int c = 1; c < kLogColumnCount; ++c)
        emit cellChanged(c, r);
    emit rowsInserted(r + 1, r + 1);
    return r;
}

int LogGrid::addQsosAtEntryRow(const QList<LogRow>& rows) {
    return addQsosAtEntryRow(rows.size(), [&rows](qsizetype i, const QString** cells) {
        const LogRow& row = rows.at(i);
        for (int c = 0; c < kLogColumnCount && c < row.size(); ++c)
            cells[c] = &row.at(c);
    });
}

int LogGrid::addQsosAtEntryRow(qsizetype count, const LogStore::RowFiller& fill) {
    if (count <= 0) return -1;
    const int first = entryRow();
    store_.truncate(first);
    store_.appendRows(count, fill, &LogGrid::cleanCell);
    if (tallyValid_) {
        for (int r = first; r < first + int(count); ++r)
            tallyStoredRow(r, +1);
    }
    LogRow entry = emptyRow();
    entry[colNumeral] = QStringLiteral(">>");
    store_.appendRow(entry);
    // The old entry row's id goes to the first new QSO, as a single add does.
    appendIds(count);
    touch();
    invalidateIndex();
    emit modelReset();
    return first + int(count) - 1;
}

void LogGrid::appendRow() {
    store_.appendEmptyRows(1);
    appendIds(1);
    touch();
    invalidateIndex();
    tallyValid_ = false;
    emit rowsInserted(rowCount() - 1, rowCount() - 1);
}

void LogGrid::setRowCount(int count) {
    count = std::max(count, 2);
    if (count == rowCount()) return;
    const int old = rowCount();
    if (count > old) {
        store_.appendEmptyRows(count - old);
        appendIds(count - ids_.size());
        touch();
        invalidateIndex();
        tallyValid_ = false;
        emit rowsInserted(old, count - 1);
    } else {
        emit rowsAboutToBeRemoved(count, old - 1);
        store_.truncate(count);
        ids_.resize(count);
        idOrderValid_ = false;
        touch();
        invalidateIndex();
        tallyValid_ = false;
        emit rowsRemoved(count, old - 1);
    }
}

void LogGrid::deleteRow(int r) {
    if (r < 1 || r >= rowCount() || rowCount() <= 2) return;
    emit rowsAboutToBeRemoved(r, r);
    // Removing the entry row turns the last QSO into the entry row: count again then.
    if (tallyValid_ && isQsoRowOf(r, rowCount()))
        tallyStoredRow(r, -1);
    else
        tallyValid_ = false;
    store_.removeRow(r);
    ids_.removeAt(r);
    idOrderValid_ = false;
    touch();
    invalidateIndex();
    emit rowsRemoved(r, r);
}

void LogGrid::replaceAll(QList<LogRow> rows) {
    if (rows.isEmpty()) rows.append(titleRow());
    if (rows.size() < 2) rows.append(emptyRow());
    LogStore store(kLogColumnCount);
    for (const LogRow& row : rows)
        store.appendRow(row);
    replaceStore(std::move(store));
}

void LogGrid::replaceStore(LogStore store) {
    if (store.columnCount() != kLogColumnCount) {
        // Only a store of the log's own columns keeps its value tables.
        LogStore fitted(kLogColumnCount);
        for (int r = 0; r < store.rowCount(); ++r)
            fitted.appendRow(store.row(r));
        store = std::move(fitted);
    }
    store_ = std::move(store);
    if (store_.rowCount() < 1) store_.appendRow(titleRow());
    if (store_.rowCount() < 2) store_.appendEmptyRows(1);
    resetIds();
    touch();
    invalidateIndex();
    tallyValid_ = false;
    emit modelReset();
}

void LogGrid::permuteQsoRows(const QList<int>& order) {
    const int n = qsoCount();
    if (order.size() != n) return;
    std::vector<int> all;
    all.reserve(size_t(rowCount()));
    QList<quint64> ids;
    ids.reserve(ids_.size());
    all.push_back(0);
    ids.append(ids_.first());
    for (int i : order) {
        all.push_back(i);
        ids.append(ids_.at(i));
    }
    all.push_back(rowCount() - 1);
    ids.append(ids_.last());
    store_ = store_.reordered(all);
    ids_ = std::move(ids);
    idsAscending_ = false;
    idOrderValid_ = false;
    touch();
    invalidateIndex();
    emit modelReset();
}

void LogGrid::appendIds(qsizetype count) {
    for (qsizetype i = 0; i < count; ++i) {
        // A new id is above every other, so a built lookup stays in order by taking it last.
        if (idOrderValid_) idOrder_.emplace_back(nextId_, int(ids_.size()));
        ids_.append(nextId_++);
    }
}

quint64 LogGrid::rowId(int r) const {
    return (r >= 0 && r < ids_.size()) ? ids_[r] : 0;
}

int LogGrid::rowOfId(quint64 id) const {
    if (idsAscending_) {
        const auto it = std::lower_bound(ids_.cbegin(), ids_.cend(), id);
        return (it != ids_.cend() && *it == id) ? int(it - ids_.cbegin()) : -1;
    }
    if (!idOrderValid_) {
        idOrder_.clear();
        idOrder_.reserve(size_t(ids_.size()));
        for (int i = 0; i < ids_.size(); ++i)
            idOrder_.emplace_back(ids_[i], i);
        std::sort(idOrder_.begin(), idOrder_.end());
        idOrderValid_ = true;
    }
    const auto it = std::lower_bound(idOrder_.cbegin(), idOrder_.cend(), std::pair<quint64, int>(id, -1));
    return (it != idOrder_.cend() && it->first == id) ? it->second : -1;
}

int LogGrid::rowOfNumber(const QString& number) const {
    ensureIndex();
    const QByteArray want = number.toUtf8();
    const size_t mask = numberSlots_.size() - 1;
    for (size_t i = hashBytes(want) & mask;; i = (i + 1) & mask) {
        const int slot = numberSlots_[i];
        if (slot == 0) return -1;
        if (store_.bytes(colNumeral, slot - 1) == QByteArrayView(want)) return slot - 1;
    }
}

LogGrid::CallRange LogGrid::callsWithPrefix(const QString& prefix) const {
    ensureIndex();
    const QByteArray want = prefix.toUtf8();
    const auto begin = std::partition_point(callOrder_.cbegin(), callOrder_.cend(), [&](int r) {
        return compareBytes(store_.bytes(colDistintivo, r), want) < 0;
    });
    const auto end = std::partition_point(begin, callOrder_.cend(), [&](int r) {
        return startsWithBytes(store_.bytes(colDistintivo, r), want);
    });
    return {int(begin - callOrder_.cbegin()), int(end - callOrder_.cbegin())};
}

int LogGrid::rowInCallOrder(int pos) const {
    ensureIndex();
    return (pos >= 0 && size_t(pos) < callOrder_.size()) ? callOrder_[size_t(pos)] : -1;
}

QList<int> LogGrid::rowsOfCall(const QString& call) const {
    ensureIndex();
    const QByteArray want = call.toUtf8();
    auto it = std::partition_point(callOrder_.cbegin(), callOrder_.cend(), [&](int r) {
        return compareBytes(store_.bytes(colDistintivo, r), want) < 0;
    });
    QList<int> rows;
    for (; it != callOrder_.cend() && store_.bytes(colDistintivo, *it) == QByteArrayView(want); ++it)
        rows.append(*it);
    return rows;
}

qint64 LogGrid::highestNumber() const {
    ensureIndex();
    return highest_;
}

void LogGrid::setColWidth(int col, int width) {
    if (col < 0 || col >= kLogColumnCount || widths_[col] == width) return;
    widths_[col] = width;
    emit widthsChanged();
}

qsizetype LogGrid::callOrderPosition(QByteArrayView call, int r) const {
    const auto it = std::lower_bound(callOrder_.cbegin(), callOrder_.cend(), r, [&](int a, int row) {
        const int c = compareBytes(store_.bytes(colDistintivo, a), call);
        return c < 0 || (c == 0 && a < row);
    });
    return (it != callOrder_.cend() && *it == r) ? qsizetype(it - callOrder_.cbegin()) : -1;
}

void LogGrid::noteHighest(QByteArrayView number) const {
    qint64 n = 0;
    bool ok = !number.isEmpty() && number.size() <= 18;
    for (qsizetype i = 0; ok && i < number.size(); ++i) {
        const char ch = number[i];
        if (ch < '0' || ch > '9')
            ok = false;
        else
            n = n * 10 + (ch - '0');
    }
    if (!ok && !number.isEmpty()) n = QString::fromUtf8(number).toLongLong(&ok);
    if (ok && n > highest_) highest_ = n;
}

void LogGrid::insertNumber(int r) const {
    const QByteArrayView number = store_.bytes(colNumeral, r);
    const size_t mask = numberSlots_.size() - 1;
    for (size_t i = hashBytes(number) & mask;; i = (i + 1) & mask) {
        const int slot = numberSlots_[i];
        if (slot == 0) {
            numberSlots_[i] = r + 1;
            ++numbersHeld_;
            return;
        }
        // The first QSO with a number keeps it.
        if (store_.bytes(colNumeral, slot - 1) == number) return;
    }
}

void LogGrid::indexRowAdded(int r) {
    if (size_t(numbersHeld_ + 1) * 2 > numberSlots_.size()) {
        // The number table grows alone; the call order stays as it is.
        numberSlots_.assign(numberSlots_.size() * 2, 0);
        numbersHeld_ = 0;
        for (int q = 1; q < r; ++q)
            insertNumber(q);
    }
    insertNumber(r);
    noteHighest(store_.bytes(colNumeral, r));
    // The new row is the last QSO: it follows every equal call.
    const QByteArrayView call = store_.bytes(colDistintivo, r);
    const auto at = std::partition_point(callOrder_.begin(), callOrder_.end(), [&](int a) {
        return compareBytes(store_.bytes(colDistintivo, a), call) <= 0;
    });
    callOrder_.insert(at, r);
}

namespace {
int qslSlot(int col) {
    switch (col) {
    case colQSLEnviada:
        return 0;
    case colQSLRecibida:
        return 1;
    case colEQSLEnviada:
        return 2;
    case colEQSLRecibida:
        return 3;
    default:
        return -1;
    }
}

constexpr int kTallyColumns[] = {colDXCC,       colContinente,  colCQ,          colITU,
                                 colQSLEnviada, colQSLRecibida, colEQSLEnviada, colEQSLRecibida};
} // namespace

void LogGrid::tallyCell(int col, const QString& text, int sign) const {
    if (col >= colDXCC && col <= colITU) {
        auto& h = tally_.distinct[col - colDXCC];
        const QString key = text.toLower();
        int& n = h[key];
        n += sign;
        if (n <= 0) h.remove(key);
    } else if (const int slot = qslSlot(col); slot >= 0 && text == QLatin1String("Y")) {
        tally_.yes[slot] += sign;
    }
}

void LogGrid::tallyRow(const LogRow& row, int sign) const {
    for (int c : kTallyColumns)
        tallyCell(c, row[c], sign);
}

void LogGrid::tallyStoredRow(int r, int sign) const {
    for (int c : kTallyColumns)
        tallyCell(c, store_.cell(c, r), sign);
}

const LogGrid::Tally& LogGrid::tally() const {
    if (!tallyValid_) {
        tally_ = Tally();
        const int last = rowCount() - 2;
        // Counted per stored value first, so each distinct text is looked at once.
        for (int c : kTallyColumns) {
            std::vector<int> counts(size_t(store_.valueCount(c)), 0);
            for (int r = 1; r <= last; ++r)
                ++counts[store_.valueId(c, r)];
            for (size_t id = 0; id < counts.size(); ++id) {
                if (counts[id] > 0) tallyCell(c, store_.value(c, quint32(id)), counts[id]);
            }
        }
        tallyValid_ = true;
    }
    return tally_;
}

bool LogGrid::hasCallWithPrefixOn(const QString& prefix, const QString& band, const QString& mode) const {
    const quint32 bandId = store_.findValue(colBanda, band);
    const quint32 modeId = store_.findValue(colModo, mode);
    if (bandId == LogStore::kNoValue || modeId == LogStore::kNoValue) return false;
    const CallRange range = callsWithPrefix(prefix);
    for (int pos = range.first; pos < range.last; ++pos) {
        const int r = callOrder_[size_t(pos)];
        if (store_.valueId(colBanda, r) == bandId && store_.valueId(colModo, r) == modeId) return true;
    }
    return false;
}

void LogGrid::ensureIndex() const {
    if (indexValid_) return;
    highest_ = 0;
    const int last = rowCount() - 2;
    const int qsos = std::max(last, 0);
    numberSlots_.assign(size_t(slotCountFor(qsos + 1)), 0);
    numbersHeld_ = 0;
    std::vector<CallKey> keys;
    keys.reserve(size_t(qsos));
    for (int r = 1; r <= last; ++r) {
        insertNumber(r);
        noteHighest(store_.bytes(colNumeral, r));
        keys.push_back(callKeyOf(store_.bytes(colDistintivo, r), r));
    }
    std::sort(keys.begin(), keys.end(), [this](const CallKey& a, const CallKey& b) {
        if (a.high != b.high) return a.high < b.high;
        if (a.low != b.low) return a.low < b.low;
        const QByteArrayView ca = store_.bytes(colDistintivo, a.row);
        const QByteArrayView cb = store_.bytes(colDistintivo, b.row);
        if (ca.size() > 16 || cb.size() > 16) {
            if (const int c = compareBytes(ca, cb)) return c < 0;
        }
        return a.row < b.row;
    });
    callOrder_.clear();
    callOrder_.reserve(keys.size() + 64);
    for (const CallKey& k : keys)
        callOrder_.push_back(k.row);
    indexValid_ = true;
}

} // namespace zel
