#include "entities/prefix_index.h"

namespace zel {

namespace {
// Up to five upper-cased characters below 256 and the length, in one number.
bool packKey(const char16_t* upper, qsizetype n, quint64& key) {
    key = quint64(n) << 40;
    for (qsizetype i = 0; i < n; ++i) {
        if (upper[i] > 0xFF) return false;
        key |= quint64(upper[i]) << (8 * i);
    }
    return true;
}
} // namespace

void PrefixIndex::build(const QStringList& prefixes) {
    packed_.clear();
    other_.clear();
    packed_.reserve(prefixes.size());
    for (int row = 0; row < prefixes.size(); ++row) {
        // Upper-cased character by character, exactly as `find` does it.
        QString upper = prefixes[row];
        if (upper.isEmpty() || upper.size() > kLongestForm) continue;
        for (QChar& c : upper)
            c = c.toUpper();
        quint64 key = 0;
        if (packKey(reinterpret_cast<const char16_t*>(upper.utf16()), upper.size(), key)) {
            if (!packed_.contains(key)) packed_.insert(key, row); // the first row in file order wins
        } else if (!other_.contains(upper)) {
            other_.insert(upper, row);
        }
    }
}

int PrefixIndex::find(const QString& call) const {
    if (call.isEmpty()) return -1;
    const qsizetype longest = qMin<qsizetype>(call.size(), kLongestForm);
    char16_t upper[kLongestForm];
    for (qsizetype i = 0; i < longest; ++i)
        upper[i] = call[i].toUpper().unicode();
    for (qsizetype n = longest; n >= 1; --n) {
        quint64 key = 0;
        if (packKey(upper, n, key)) {
            const auto it = packed_.constFind(key);
            if (it != packed_.cend()) return *it;
        } else if (!other_.isEmpty()) {
            const auto it = other_.constFind(QString(reinterpret_cast<const QChar*>(upper), n));
            if (it != other_.cend()) return *it;
        }
    }
    return -1;
}

} // namespace zel
