#include "logbook/log_grid.h"

#include <algorithm>

namespace zel {

LogGrid::LogGrid(QObject* parent) : QObject(parent), widths_(kLogColumnCount, 64) { clear(); }

QString LogGrid::cell(int col, int row) const {
    if (row < 0 || row >= rows_.size() || col < 0 || col >= kLogColumnCount)
        return {};
    return rows_[row].at(col);
}

QString LogGrid::cleanCell(int col, const QString& text) {
    bool needs = false;
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) {
            needs = true;
            break;
        }
    }
    if (!needs)
        return text;
    QString out;
    out.reserve(text.size() + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            out += col == colComentarios ? QStringLiteral("\\n") : QStringLiteral(" ");
        } else if (c == u'\t') {
            out += QLatin1Char(' ');
        } else if (c.unicode() >= 0x20 && c.unicode() != 0x7F) {
            out += c;
        }
    }
    return out;
}

void LogGrid::setCell(int col, int row, const QString& text) {
    if (row < 0 || row >= rows_.size() || col < 0 || col >= kLogColumnCount)
        return;
    const QString clean = cleanCell(col, text);
    if (rows_[row].at(col) == clean)
        return;
    const QString old = rows_[row].at(col);
    rows_[row][col] = clean;
    touch();
    if (tallyValid_ && isQsoRowOf(row, rowCount())) {
        tallyCell(col, old, -1);
        tallyCell(col, clean, +1);
    }
    if (indexValid_ && isQsoRowOf(row, rowCount())) {
        if (col == colBanda || col == colModo) {
            rowBandMode_[row] = bandModeId(rows_[row]);
        } else if (col == colNumeral) {
            invalidateIndex();
        } else if (col == colDistintivo) {
            auto it = calls_.find(old);
            if (it != calls_.end()) {
                it->second.removeOne(row);
                if (it->second.isEmpty())
                    calls_.erase(it);
            }
            auto& list = calls_[clean];
            list.insert(std::lower_bound(list.begin(), list.end(), row), row);
        }
    } else if (row == entryRow() || row == 0) {
        // The entry row and titles are not indexed.
    }
    emit cellChanged(col, row);
}

void LogGrid::setRow(int r, const LogRow& cells) {
    if (r < 0 || r >= rows_.size())
        return;
    LogRow clean = emptyRow();
    for (int c = 0; c < kLogColumnCount && c < cells.size(); ++c)
        clean[c] = cleanCell(c, cells[c]);
    if (tallyValid_ && isQsoRowOf(r, rowCount())) {
        tallyRow(rows_[r], -1);
        tallyRow(clean, +1);
    }
    rows_[r] = clean;
    touch();
    invalidateIndex();
    for (int c = 0; c < kLogColumnCount; ++c)
        emit cellChanged(c, r);
}

void LogGrid::clear() {
    rows_ = {titleRow(), emptyRow()};
    ids_ = {nextId_++, nextId_++};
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
    rows_[r] = clean;
    if (tallyValid_)
        tallyRow(clean, +1);
    LogRow entry = emptyRow();
    entry[colNumeral] = QStringLiteral(">>");
    rows_.append(entry);
    ids_.append(nextId_++);
    touch();
    if (indexValid_)
        indexRowAdded(r);
    emit cellChanged(0, r);
    for (int c = 1; c < kLogColumnCount; ++c)
        emit cellChanged(c, r);
    emit rowsInserted(r + 1, r + 1);
    return r;
}

void LogGrid::appendRow() {
    rows_.append(emptyRow());
    ids_.append(nextId_++);
    touch();
    invalidateIndex();
    tallyValid_ = false;
    emit rowsInserted(rowCount() - 1, rowCount() - 1);
}

void LogGrid::setRowCount(int count) {
    count = std::max(count, 2);
    if (count == rowCount())
        return;
    const int old = rowCount();
    if (count > old) {
        while (rows_.size() < count) {
            rows_.append(emptyRow());
            ids_.append(nextId_++);
        }
        touch();
        invalidateIndex();
        tallyValid_ = false;
        emit rowsInserted(old, count - 1);
    } else {
        emit rowsAboutToBeRemoved(count, old - 1);
        rows_.resize(count);
        ids_.resize(count);
        touch();
        invalidateIndex();
        tallyValid_ = false;
        emit rowsRemoved(count, old - 1);
    }
}

void LogGrid::deleteRow(int r) {
    if (r < 1 || r >= rowCount() || rowCount() <= 2)
        return;
    emit rowsAboutToBeRemoved(r, r);
    // Removing the entry row turns the last QSO into the entry row: count again then.
    if (tallyValid_ && isQsoRowOf(r, rowCount()))
        tallyRow(rows_[r], -1);
    else
        tallyValid_ = false;
    rows_.removeAt(r);
    ids_.removeAt(r);
    touch();
    invalidateIndex();
    emit rowsRemoved(r, r);
}

void LogGrid::replaceAll(QList<LogRow> rows) {
    if (rows.isEmpty())
        rows.append(titleRow());
    if (rows.size() < 2)
        rows.append(emptyRow());
    for (LogRow& row : rows) {
        if (row.size() != kLogColumnCount)
            row.resize(kLogColumnCount);
    }
    rows_ = std::move(rows);
    ids_.clear();
    ids_.reserve(rows_.size());
    for (qsizetype i = 0; i < rows_.size(); ++i)
        ids_.append(nextId_++);
    touch();
    invalidateIndex();
    tallyValid_ = false;
    emit modelReset();
}

void LogGrid::permuteQsoRows(const QList<int>& order) {
    const int n = qsoCount();
    if (order.size() != n)
        return;
    QList<LogRow> rows;
    QList<quint64> ids;
    rows.reserve(rows_.size());
    ids.reserve(ids_.size());
    rows.append(rows_.first());
    ids.append(ids_.first());
    for (int i : order) {
        rows.append(rows_.at(i));
        ids.append(ids_.at(i));
    }
    rows.append(rows_.last());
    ids.append(ids_.last());
    rows_ = std::move(rows);
    ids_ = std::move(ids);
    touch();
    invalidateIndex();
    emit modelReset();
}

quint64 LogGrid::rowId(int r) const { return (r >= 0 && r < ids_.size()) ? ids_[r] : 0; }

int LogGrid::rowOfId(quint64 id) const {
    ensureIndex();
    return byId_.value(id, -1);
}

int LogGrid::rowOfNumber(const QString& number) const {
    ensureIndex();
    return byNumber_.value(number, -1);
}

QList<int> LogGrid::rowsOfCall(const QString& call) const {
    ensureIndex();
    auto it = calls_.find(call);
    return it == calls_.end() ? QList<int>() : it->second;
}

qint64 LogGrid::highestNumber() const {
    ensureIndex();
    return highest_;
}

void LogGrid::setColWidth(int col, int width) {
    if (col < 0 || col >= kLogColumnCount || widths_[col] == width)
        return;
    widths_[col] = width;
    emit widthsChanged();
}

void LogGrid::indexRowAdded(int r) {
    const LogRow& row = rows_[r];
    const QString& number = row[colNumeral];
    if (!byNumber_.contains(number))
        byNumber_.insert(number, r);
    bool ok = false;
    const qint64 n = number.toLongLong(&ok);
    if (ok && n > highest_)
        highest_ = n;
    auto& list = calls_[row[colDistintivo]];
    list.append(r);
    rowBandMode_.resize(rows_.size());
    rowBandMode_[r] = bandModeId(row);
    byId_.insert(ids_[r], r);
    if (r + 1 < ids_.size())
        byId_.insert(ids_[r + 1], r + 1);
}

namespace {
int qslSlot(int col) {
    switch (col) {
    case colQSLEnviada: return 0;
    case colQSLRecibida: return 1;
    case colEQSLEnviada: return 2;
    case colEQSLRecibida: return 3;
    default: return -1;
    }
}
} // namespace

void LogGrid::tallyCell(int col, const QString& text, int sign) const {
    if (col >= colDXCC && col <= colITU) {
        auto& h = tally_.distinct[col - colDXCC];
        const QString key = text.toLower();
        int& n = h[key];
        n += sign;
        if (n <= 0)
            h.remove(key);
    } else if (const int slot = qslSlot(col); slot >= 0 && text == QLatin1String("Y")) {
        tally_.yes[slot] += sign;
    }
}

void LogGrid::tallyRow(const LogRow& row, int sign) const {
    for (int c = colDXCC; c <= colITU; ++c)
        tallyCell(c, row[c], sign);
    for (int c : {int(colQSLEnviada), int(colQSLRecibida), int(colEQSLEnviada), int(colEQSLRecibida)})
        tallyCell(c, row[c], sign);
}

const LogGrid::Tally& LogGrid::tally() const {
    if (!tallyValid_) {
        tally_ = Tally();
        const int last = rowCount() - 2;
        for (int r = 1; r <= last; ++r)
            tallyRow(rows_[r], +1);
        tallyValid_ = true;
    }
    return tally_;
}

quint32 LogGrid::bandModeId(const LogRow& row) const {
    const QString key = row[colBanda] + QChar(0x1f) + row[colModo];
    auto it = bandModeIds_.constFind(key);
    if (it != bandModeIds_.cend())
        return *it;
    const quint32 id = quint32(bandModeIds_.size()) + 1;
    bandModeIds_.insert(key, id);
    return id;
}

bool LogGrid::hasCallWithPrefixOn(const QString& prefix, const QString& band, const QString& mode) const {
    ensureIndex();
    auto id = bandModeIds_.constFind(band + QChar(0x1f) + mode);
    if (id == bandModeIds_.cend())
        return false;
    const quint32 want = *id;
    for (auto it = calls_.lower_bound(prefix); it != calls_.end() && it->first.startsWith(prefix); ++it) {
        for (int r : it->second) {
            if (rowBandMode_[r] == want)
                return true;
        }
    }
    return false;
}

void LogGrid::ensureIndex() const {
    if (indexValid_)
        return;
    rowBandMode_.fill(0, rows_.size());
    byNumber_.clear();
    calls_.clear();
    byId_.clear();
    highest_ = 0;
    const int last = rowCount() - 2;
    byNumber_.reserve(std::max(last, 0));
    byId_.reserve(ids_.size());
    for (int i = 0; i < ids_.size(); ++i)
        byId_.insert(ids_[i], i);
    for (int r = 1; r <= last; ++r) {
        const LogRow& row = rows_[r];
        const QString& number = row[colNumeral];
        if (!byNumber_.contains(number))
            byNumber_.insert(number, r);
        bool ok = false;
        const qint64 n = number.toLongLong(&ok);
        if (ok && n > highest_)
            highest_ = n;
        calls_[row[colDistintivo]].append(r);
        rowBandMode_[r] = bandModeId(row);
    }
    indexValid_ = true;
}

} // namespace zel
