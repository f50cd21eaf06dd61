#pragma once
// A small entity table shaped like the installed one (several prefixes per entity, a
// main prefix as the entity key), for generating calls and for look-ups in benchmarks.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace zel::bench {

struct SyntheticEntity {
    QString key; // main prefix, what the log stores as DXCC
    QString continent;
    QString cq;
    QString itu;
    QStringList prefixes; // call prefixes; a digit follows them in generated calls
    int weight = 1;       // how often the entity is worked
    bool spanish = false; // districts 1-9 and province exchanges
};

const QList<SyntheticEntity>& syntheticEntities();

// Longest-prefix look-up of a call (upper-cased, its first 5, 4, 3, 2, 1 characters),
// the way the program's entity table is searched. Returns the entity key, or empty.
class SyntheticEntityTable {
  public:
    SyntheticEntityTable();
    QString entityKey(const QString& call) const;
    const SyntheticEntity* entityOf(const QString& call) const;

  private:
    QHash<QString, int> byPrefix_;
};

} // namespace zel::bench
