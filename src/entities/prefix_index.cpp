#include "entities/prefix_index.h"

namespace zel {

void PrefixIndex::build(const QStringList& prefixes) {
    rows_.clear();
    rows_.reserve(prefixes.size());
    for (int row = 0; row < prefixes.size(); ++row) {
        const QString key = prefixes[row].toUpper();
        if (key.isEmpty() || key.size() > kLongestForm)
            continue;
        if (!rows_.contains(key))
            rows_.insert(key, row); // the first row in file order wins
    }
}

int PrefixIndex::find(const QString& call) const {
    if (call.isEmpty() || rows_.isEmpty())
        return -1;
    const QString upper = call.toUpper();
    for (qsizetype n = qMin<qsizetype>(upper.size(), kLongestForm); n >= 1; --n) {
        const auto it = rows_.constFind(upper.left(n));
        if (it != rows_.cend())
            return *it;
    }
    return -1;
}

} // namespace zel
