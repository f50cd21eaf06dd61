#include "logbook/log_grid_store.h"

#include "logbook/log_columns.h"
#include "logbook/log_grid.h"
#include "platform/text_codec.h"

#include <algorithm>
#include <cstring>

namespace zel {

namespace {

// Columns whose values repeat through a log.
bool repeatsThroughLog(int col) {
    switch (col) {
    case colUTC:
    case colFecha:
    case colBanda:
    case colModo:
    case colRSTEnviado:
    case colRSTRecibido:
    case colDXCC:
    case colContinente:
    case colCQ:
    case colITU:
    case colOperador:
    case colQSLEnviada:
    case colQSLRecibida:
    case colQSLVia:
    case colEQSLEnviada:
    case colEQSLRecibida:
    case colPais:
    case colQSLInfo:
    case colFrecuencia:
        return true;
    default:
        return false;
    }
}

bool isAscii(const char* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        if (static_cast<unsigned char>(p[i]) >= 0x80) return false;
    }
    return true;
}

QByteArray fileBytesOf(const QString& text) {
    for (QChar c : text) {
        if (c.unicode() >= 0x80) return text::encodeCp1252(text);
    }
    return text.toLatin1();
}

} // namespace

LogStore::LogStore(int columns) : columns_(std::max(columns, 0)), interned_(size_t(columns_), false) {
    values_.resize(columns_);
    lookup_.resize(columns_);
    for (int c = 0; c < columns_; ++c) {
        interned_[size_t(c)] = columns_ == kLogColumnCount && repeatsThroughLog(c);
        if (interned_[size_t(c)]) {
            values_[c].values.append(QString());
            values_[c].file.append(QByteArray());
            lookup_[c].insert(QString(), 0);
        }
    }
    starts_.append(0);
}

int LogStore::chunkOf(int row, int* offset) const {
    if (uniform_) {
        *offset = row % kChunkRows;
        return row / kChunkRows;
    }
    const auto it = std::upper_bound(starts_.cbegin(), starts_.cend(), row);
    const int index = int(it - starts_.cbegin()) - 1;
    *offset = row - starts_[index];
    return index;
}

quint32 LogStore::valueId(int col, int row) const {
    if (!hasValueTable(col) || row < 0 || row >= rows_) return kNoValue;
    int at = 0;
    const Chunk& ch = *chunks_[chunkOf(row, &at)];
    return ch.refs[size_t(col)][size_t(at)];
}

QByteArrayView LogStore::bytes(int col, int row) const {
    if (col < 0 || col >= columns_ || row < 0 || row >= rows_ || interned_[size_t(col)]) return {};
    int at = 0;
    const Chunk& ch = *chunks_[chunkOf(row, &at)];
    const std::vector<quint32>& ends = ch.refs[size_t(col)];
    const quint32 start = at == 0 ? 0 : ends[size_t(at) - 1];
    return QByteArrayView(ch.text[size_t(col)].constData() + start, qsizetype(ends[size_t(at)] - start));
}

QString LogStore::cell(int col, int row) const {
    if (col < 0 || col >= columns_ || row < 0 || row >= rows_) return {};
    if (interned_[size_t(col)]) return values_[col].values.at(valueId(col, row));
    const QByteArrayView b = bytes(col, row);
    return b.isEmpty() ? QString() : QString::fromUtf8(b);
}

LogRow LogStore::row(int r) const {
    LogRow out;
    out.reserve(columns_);
    for (int c = 0; c < columns_; ++c)
        out.append(cell(c, r));
    return out;
}

QList<LogRow> LogStore::rows() const {
    QList<LogRow> out;
    out.reserve(rows_);
    for (int r = 0; r < rows_; ++r)
        out.append(row(r));
    return out;
}

quint32 LogStore::findValue(int col, const QString& text) const {
    if (!hasValueTable(col)) return kNoValue;
    if (!lookup_[col].isEmpty()) return lookup_[col].value(text, kNoValue);
    // A frozen copy has no look-up table.
    const qsizetype i = values_[col].values.indexOf(text);
    return i < 0 ? kNoValue : quint32(i);
}

quint32 LogStore::intern(int col, const QString& text) {
    QHash<QString, quint32>& lookup = lookup_[col];
    const auto it = lookup.constFind(text);
    if (it != lookup.cend()) return *it;
    ValueTable& table = values_[col];
    const quint32 id = quint32(table.values.size());
    table.values.append(text);
    table.file.append(fileBytesOf(text));
    lookup.insert(text, id);
    return id;
}

void LogStore::appendIdToChunk(Chunk& ch, int col, quint32 id) {
    ch.refs[size_t(col)].push_back(id);
}

void LogStore::appendBytesToChunk(Chunk& ch, int col, QByteArrayView utf8) {
    QByteArray& text = ch.text[size_t(col)];
    text.append(utf8);
    ch.refs[size_t(col)].push_back(quint32(text.size()));
}

void LogStore::appendToChunk(Chunk& ch, int col, const QString& text) {
    if (interned_[size_t(col)])
        appendIdToChunk(ch, col, intern(col, text));
    else
        appendBytesToChunk(ch, col, text.toUtf8());
}

void LogStore::setBytesInChunk(Chunk& ch, int col, int at, QByteArrayView utf8) {
    std::vector<quint32>& refs = ch.refs[size_t(col)];
    const quint32 start = at == 0 ? 0 : refs[size_t(at) - 1];
    const quint32 end = refs[size_t(at)];
    ch.text[size_t(col)].replace(qsizetype(start), qsizetype(end - start), utf8);
    const qint64 delta = qint64(utf8.size()) - qint64(end - start);
    if (delta == 0) return;
    for (size_t j = size_t(at); j < refs.size(); ++j)
        refs[j] = quint32(qint64(refs[j]) + delta);
}

void LogStore::setInChunk(Chunk& ch, int col, int at, const QString& text) {
    if (interned_[size_t(col)])
        ch.refs[size_t(col)][size_t(at)] = intern(col, text);
    else
        setBytesInChunk(ch, col, at, text.toUtf8());
}

void LogStore::setTextCell(int col, int row, QByteArrayView utf8) {
    if (col < 0 || col >= columns_ || row < 0 || row >= rows_ || interned_[size_t(col)]) return;
    int at = 0;
    const int index = chunkOf(row, &at);
    chunks_[index].detach();
    setBytesInChunk(*chunks_[index], col, at, utf8);
}

void LogStore::setCell(int col, int row, const QString& text) {
    if (col < 0 || col >= columns_ || row < 0 || row >= rows_) return;
    int at = 0;
    const int index = chunkOf(row, &at);
    chunks_[index].detach();
    setInChunk(*chunks_[index], col, at, text);
}

LogStore::Chunk& LogStore::lastChunkWithRoom() {
    if (chunks_.isEmpty() || chunks_.last()->rows >= kChunkRows) {
        auto* ch = new Chunk;
        ch->refs.resize(size_t(columns_));
        ch->text.resize(size_t(columns_));
        chunks_.append(QExplicitlySharedDataPointer<Chunk>(ch));
        starts_.append(rows_);
    }
    chunks_.last().detach();
    return *chunks_.last();
}

void LogStore::appendRow(const LogRow& cells) {
    Chunk& ch = lastChunkWithRoom();
    for (int c = 0; c < columns_; ++c)
        appendToChunk(ch, c, c < cells.size() ? cells.at(c) : QString());
    ++ch.rows;
    ++rows_;
    starts_.last() = rows_;
}

void LogStore::appendCleanToChunk(Chunk& ch, int col, const QString& text, CellCleaner clean) {
    // Printable ASCII is its own UTF-8 and needs no cleaning: copied straight into the
    // chunk's bytes, with no string in between.
    QByteArray& bytes = ch.text[size_t(col)];
    const qsizetype at = bytes.size();
    const qsizetype n = text.size();
    if (n == 0) {
        ch.refs[size_t(col)].push_back(quint32(at));
        return;
    }
    bytes.resize(at + n);
    char* w = bytes.data() + at;
    const QChar* p = text.constData();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i].unicode();
        if (c < 0x20 || c >= 0x7F) {
            bytes.truncate(at);
            bytes.append(clean(col, text).toUtf8());
            break;
        }
        w[i] = char(c);
    }
    ch.refs[size_t(col)].push_back(quint32(bytes.size()));
}

void LogStore::appendRows(qsizetype count, const RowFiller& fill, CellCleaner clean) {
    // A string met before (the same characters at the same place) names the same value:
    // a few slots per column, keyed by where its characters are, spare most of the
    // look-ups by text. Each slot holds its string, so that its characters cannot be
    // freed and their place taken by another value while the batch goes in.
    struct Seen {
        QString text;
        quint32 id = kNoValue;
    };
    constexpr int kSeenSlots = 64;
    std::vector<Seen> seen(size_t(columns_) * kSeenSlots);
    const QString empty;
    std::vector<const QString*> cells(static_cast<size_t>(columns_));
    qsizetype i = 0;
    while (i < count) {
        Chunk& ch = lastChunkWithRoom();
        const qsizetype take = std::min(qsizetype(kChunkRows - ch.rows), count - i);
        for (const qsizetype end = i + take; i < end; ++i) {
            std::fill(cells.begin(), cells.end(), nullptr);
            fill(i, cells.data());
            for (int c = 0; c < columns_; ++c) {
                const QString& text = cells[size_t(c)] ? *cells[size_t(c)] : empty;
                if (!interned_[size_t(c)]) {
                    appendCleanToChunk(ch, c, text, clean);
                    continue;
                }
                const auto key = quintptr(text.constData());
                Seen& s = seen[size_t(c) * kSeenSlots + ((key >> 4) ^ (key >> 10)) % kSeenSlots];
                if (s.id == kNoValue || s.text.constData() != text.constData() ||
                    s.text.size() != text.size())
                    s = {text, intern(c, clean(c, text))};
                appendIdToChunk(ch, c, s.id);
            }
        }
        ch.rows += int(take);
        rows_ += int(take);
        starts_.last() = rows_;
    }
}

void LogStore::appendEmptyRows(int count) {
    for (int i = 0; i < count; ++i) {
        Chunk& ch = lastChunkWithRoom();
        for (int c = 0; c < columns_; ++c) {
            if (interned_[size_t(c)])
                appendIdToChunk(ch, c, 0);
            else
                appendBytesToChunk(ch, c, {});
        }
        ++ch.rows;
        ++rows_;
        starts_.last() = rows_;
    }
}

void LogStore::rebuildStarts() {
    starts_.clear();
    starts_.reserve(chunks_.size() + 1);
    int first = 0;
    uniform_ = true;
    for (qsizetype i = 0; i < chunks_.size(); ++i) {
        starts_.append(first);
        if (i + 1 < chunks_.size() && chunks_[i]->rows != kChunkRows) uniform_ = false;
        first += chunks_[i]->rows;
    }
    starts_.append(first);
    rows_ = first;
}

void LogStore::removeRow(int r) {
    if (r < 0 || r >= rows_) return;
    int at = 0;
    const int index = chunkOf(r, &at);
    chunks_[index].detach();
    Chunk& ch = *chunks_[index];
    for (int c = 0; c < columns_; ++c) {
        std::vector<quint32>& refs = ch.refs[size_t(c)];
        if (!interned_[size_t(c)]) {
            const quint32 start = at == 0 ? 0 : refs[size_t(at) - 1];
            const quint32 len = refs[size_t(at)] - start;
            ch.text[size_t(c)].remove(qsizetype(start), qsizetype(len));
            for (size_t j = size_t(at) + 1; j < refs.size(); ++j)
                refs[j] -= len;
        }
        refs.erase(refs.begin() + at);
    }
    --ch.rows;
    if (ch.rows == 0) chunks_.removeAt(index);
    rebuildStarts();
}

void LogStore::truncate(int rows) {
    rows = std::clamp(rows, 0, rows_);
    if (rows == rows_) return;
    int keepChunks = 0;
    while (keepChunks < chunks_.size() && starts_[keepChunks + 1] <= rows)
        ++keepChunks;
    if (keepChunks < chunks_.size() && starts_[keepChunks] < rows) {
        const int keepRows = rows - starts_[keepChunks];
        chunks_[keepChunks].detach();
        Chunk& ch = *chunks_[keepChunks];
        for (int c = 0; c < columns_; ++c) {
            std::vector<quint32>& refs = ch.refs[size_t(c)];
            if (!interned_[size_t(c)]) ch.text[size_t(c)].truncate(qsizetype(refs[size_t(keepRows) - 1]));
            refs.resize(size_t(keepRows));
        }
        ch.rows = keepRows;
        ++keepChunks;
    }
    chunks_.resize(keepChunks);
    rebuildStarts();
}

LogStore LogStore::reordered(const std::vector<int>& order) const {
    LogStore out(columns_);
    out.values_ = values_;
    out.lookup_ = lookup_;
    for (int r : order) {
        Chunk& ch = out.lastChunkWithRoom();
        int at = 0;
        const Chunk& from = *chunks_[chunkOf(r, &at)];
        for (int c = 0; c < columns_; ++c) {
            if (interned_[size_t(c)]) {
                out.appendIdToChunk(ch, c, from.refs[size_t(c)][size_t(at)]);
            } else {
                const std::vector<quint32>& ends = from.refs[size_t(c)];
                const quint32 start = at == 0 ? 0 : ends[size_t(at) - 1];
                out.appendBytesToChunk(ch, c,
                                       QByteArrayView(from.text[size_t(c)].constData() + start,
                                                      qsizetype(ends[size_t(at)] - start)));
            }
        }
        ++ch.rows;
        ++out.rows_;
        out.starts_.last() = out.rows_;
    }
    return out;
}

LogStore LogStore::frozen() const {
    LogStore copy(*this);
    for (auto& l : copy.lookup_)
        l = {};
    return copy;
}

void LogStore::encodeColumn(int col, QByteArray& out) const {
    if (col < 0 || col >= columns_) return;
    // The column's exact size is known up front, so its lines are copied into place
    // rather than appended one by one.
    auto grow = [&out](qsizetype n) {
        const qsizetype at = out.size();
        if (out.capacity() < at + n) out.reserve(std::max(at + n, out.capacity() + out.capacity() / 2));
        out.resize(at + n);
        return out.data() + at;
    };
    if (interned_[size_t(col)]) {
        const QList<QByteArray>& file = values_[col].file;
        std::vector<const char*> ptr(size_t(file.size()));
        std::vector<quint32> len(size_t(file.size()));
        for (qsizetype i = 0; i < file.size(); ++i) {
            ptr[size_t(i)] = file[i].constData();
            len[size_t(i)] = quint32(file[i].size());
        }
        qsizetype total = 0;
        for (const auto& chunk : chunks_) {
            for (quint32 id : chunk->refs[size_t(col)])
                total += qsizetype(len[id]) + 2;
        }
        char* w = grow(total);
        for (const auto& chunk : chunks_) {
            for (quint32 id : chunk->refs[size_t(col)]) {
                std::memcpy(w, ptr[id], len[id]);
                w += len[id];
                *w++ = '\r';
                *w++ = '\n';
            }
        }
        return;
    }
    for (const auto& chunk : chunks_) {
        const QByteArray& text = chunk->text[size_t(col)];
        const std::vector<quint32>& ends = chunk->refs[size_t(col)];
        const char* base = text.constData();
        quint32 start = 0;
        if (isAscii(base, text.size())) {
            char* w = grow(text.size() + 2 * qsizetype(ends.size()));
            for (quint32 end : ends) {
                std::memcpy(w, base + start, end - start);
                w += end - start;
                *w++ = '\r';
                *w++ = '\n';
                start = end;
            }
            continue;
        }
        for (quint32 end : ends) {
            const char* p = base + start;
            const qsizetype n = qsizetype(end - start);
            if (isAscii(p, n))
                out.append(p, n);
            else
                out.append(text::encodeCp1252(QString::fromUtf8(p, n)));
            out.append("\r\n", 2);
            start = end;
        }
    }
}

qsizetype LogStore::encodedSizeHint() const {
    qsizetype n = 0;
    for (const auto& chunk : chunks_) {
        for (int c = 0; c < columns_; ++c)
            n += qsizetype(chunk->rows) * (interned_[size_t(c)] ? 8 : 2) + chunk->text[size_t(c)].size();
    }
    return n;
}

void LogStore::prepareRows(int rows) {
    chunks_.clear();
    rows_ = 0;
    starts_ = {0};
    uniform_ = true;
    for (int first = 0; first < rows; first += kChunkRows) {
        auto* ch = new Chunk;
        ch->rows = std::min(kChunkRows, rows - first);
        ch->refs.resize(size_t(columns_));
        ch->text.resize(size_t(columns_));
        for (auto& refs : ch->refs)
            refs.reserve(size_t(ch->rows));
        chunks_.append(QExplicitlySharedDataPointer<Chunk>(ch));
        starts_.append(first + ch->rows);
    }
    rows_ = std::max(rows, 0);
}

LogStore::ColumnFiller::ColumnFiller(LogStore& store, int col) : store_(store), col_(col) {}

LogStore::ColumnFiller::~ColumnFiller() {
    for (auto& chunk : store_.chunks_)
        chunk->text[size_t(col_)].squeeze();
}

namespace {

// Printable ASCII goes into a cell as it stands.
bool isPlainAscii(const char* p, qsizetype n) {
    for (qsizetype i = 0; i < n; ++i) {
        const auto b = static_cast<unsigned char>(p[i]);
        if (b < 0x20 || b >= 0x7F) return false;
    }
    return true;
}

// Any other file cell is decoded, and control characters never reach a cell (a tab
// typed in another program becomes a blank).
QString decodeFileCell(int col, const char* p, qsizetype n) {
    const QString text = text::decodeCp1252(QByteArray::fromRawData(p, n));
    return LogGrid::cleanCell(col, text);
}

} // namespace

void LogStore::ColumnFiller::next(const char* p, qsizetype n) {
    Chunk& ch = *store_.chunks_[row_ / kChunkRows];
    ++row_;
    if (store_.interned_[size_t(col_)]) {
        if (lastId_ == kNoValue || QByteArrayView(p, n) != QByteArrayView(last_)) {
            auto it = pool_.constFind(QByteArray::fromRawData(p, n));
            if (it == pool_.cend()) {
                const QString text =
                    isPlainAscii(p, n) ? QString::fromLatin1(p, n) : decodeFileCell(col_, p, n);
                it = pool_.insert(QByteArray(p, n), store_.intern(col_, text));
            }
            last_ = it.key();
            lastId_ = *it;
        }
        ch.refs[size_t(col_)].push_back(lastId_);
        return;
    }
    if (isPlainAscii(p, n))
        store_.appendBytesToChunk(ch, col_, QByteArrayView(p, n));
    else
        store_.appendBytesToChunk(ch, col_, decodeFileCell(col_, p, n).toUtf8());
}

} // namespace zel
