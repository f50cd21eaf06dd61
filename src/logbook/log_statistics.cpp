#include "logbook/log_statistics.h"

#include <QSet>

#include <vector>

namespace zel {

namespace {

// The texts already met in a column, by address: an open-addressing table, since the
// refresh after every add walks the whole log and a general hash set costs several
// times the walk itself.
class AddressSet {
public:
    // True when `p` was not in the set.
    bool insert(const void* p) {
        if (!p) {
            const bool fresh = !hasNull_;
            hasNull_ = true;
            return fresh;
        }
        if ((count_ + 1) * 2 > slots_.size())
            grow();
        return place(p);
    }

private:
    bool place(const void* p) {
        const size_t mask = slots_.size() - 1;
        size_t i = size_t((quint64(reinterpret_cast<quintptr>(p)) * 0x9E3779B97F4A7C15ull) >> (64 - bits_));
        for (;; i = (i + 1) & mask) {
            if (slots_[i] == p)
                return false;
            if (!slots_[i]) {
                slots_[i] = p;
                ++count_;
                return true;
            }
        }
    }
    void grow() {
        std::vector<const void*> old(size_t(1) << (bits_ + 1), nullptr);
        old.swap(slots_);
        ++bits_;
        count_ = 0;
        for (const void* p : old) {
            if (p)
                place(p);
        }
    }

    int bits_ = 6;
    std::vector<const void*> slots_ = std::vector<const void*>(size_t(1) << 6, nullptr);
    size_t count_ = 0;
    bool hasNull_ = false;
};

} // namespace

LogStatistics dameestadisticas(const LogGrid& grid) {
    // Columns 8-11 hold a few values shared by many rows (a loaded log and the entity
    // look-up hand out the same text), so each shared text is met once by its address,
    // in one pass over the rows, and only the distinct texts are compared and folded.
    constexpr int kColumns = 4;
    AddressSet seen[kColumns];
    QStringList texts[kColumns];
    const int last = grid.rowCount() - 2;
    constexpr int kAhead = 16; // rows are separate blocks: ask for the next ones early
    for (int r = 1; r <= last; ++r) {
        if (r + kAhead <= last)
            __builtin_prefetch(grid.row(r + kAhead).constData() + colDXCC);
        const LogRow& row = grid.row(r);
        for (int k = 0; k < kColumns; ++k) {
            const QString& v = row[colDXCC + k];
            if (seen[k].insert(v.constData()))
                texts[k].append(v);
        }
    }
    int counts[kColumns];
    for (int k = 0; k < kColumns; ++k) {
        QSet<QString> folded;
        for (const QString& t : std::as_const(texts[k]))
            folded.insert(t.toLower());
        counts[k] = int(folded.size());
    }
    LogStatistics s;
    s.dxccs = counts[0];
    s.continents = counts[1];
    s.cqZones = counts[2];
    s.ituZones = counts[3];
    s.qsos = grid.qsoCount();
    return s;
}

QslCounters countQsl(const LogGrid& grid) {
    QslCounters c;
    const QString y = QStringLiteral("Y");
    const int last = grid.rowCount() - 2;
    for (int r = 1; r <= last; ++r) {
        const LogRow& row = grid.row(r);
        c.digitalConfirmed += row[colEQSLRecibida] == y;
        c.cardConfirmed += row[colQSLRecibida] == y;
        c.digitalSent += row[colEQSLEnviada] == y;
        c.cardSent += row[colQSLEnviada] == y;
    }
    return c;
}

} // namespace zel
