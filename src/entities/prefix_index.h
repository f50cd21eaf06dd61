#pragma once
// Longest-prefix look-up of a callsign in the entity table. Built once when the table is
// loaded: each upper-cased prefix maps to the first row that holds it, so a look-up is at
// most five hash probes (the call's leading 5, 4, 3, 2 and 1 characters).
#include <QHash>
#include <QString>
#include <QStringList>

namespace zel {

class PrefixIndex {
  public:
    static constexpr int kLongestForm = 5;

    // `prefixes[i]` is the prefix cell of table row i. Empty prefixes, and prefixes
    // longer than any form a call is tried with, are left out.
    void build(const QStringList& prefixes);
    // Row of the longest matching prefix, the first in table order among equals; -1.
    int find(const QString& call) const;
    int size() const { return int(packed_.size() + other_.size()); }

  private:
    // Prefixes of Latin-1 characters (all real ones) are packed into one integer, so a
    // probe allocates nothing; anything else is kept by its text.
    QHash<quint64, int> packed_;
    QHash<QString, int> other_;
};

} // namespace zel
