#pragma once
// Whole-log contest scoring ("Recalcular Puntos"). A QSO row adds to a count only when
// no later QSO row has the same key, so each distinct key counts once, at its last QSO.
//
// Rules, each per band:
//  - points: key call + date + band; puntosea for a Spanish entity, puntosdx otherwise;
//  - entity multiplier (multidx): key entity + band; the row's own entity comes from the
//    entity table, later rows are compared by their stored DXCC cell;
//  - exchange multiplier (multimatricula): Spanish entities only, key exchange code +
//    band, compared with later QSOs of Spanish entities;
//  - call areas (distritos): W, VK, VE, JA call areas, weighted by multidx;
//  - Spanish districts (distritosea): district digit + band among Spanish calls, multiea.
// A band whose points come to 0 is dropped with its multipliers. The totals take every
// band, shown or not.
//
// The whole log is scored in one pass from the end, keeping the keys already seen per
// rule, and the board is built once at the end.
#include "contest/contest_parameters.h"
#include "contest/scoreboard.h"
#include "logbook/log_grid.h"

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <utility>

namespace zel {

// The entity key (DXCC main prefix) of a call from the entity table; empty when the
// table does not know the call. The main window connects it to the entity look-up.
using EntityKeyFn = std::function<QString(const QString& call)>;

// Scores rows 1 .. size-2 of `rows` (row 0 titles, the last row the entry row, which
// scores nothing). `current` is the board on screen: its band columns keep their places
// while their bands still score; new bands take the first free columns in the order
// they first appear in the log. Without `entityKeyOfCall` the row's own DXCC cell is
// its entity. Outside contest mode `current` comes back unchanged.
Scoreboard rescoreLog(const QList<LogRow>& rows, const ContestParameters& params, const Scoreboard& current,
                      const EntityKeyFn& entityKeyOfCall = {});
Scoreboard rescoreLog(const LogGrid& grid, const ContestParameters& params, const Scoreboard& current,
                      const EntityKeyFn& entityKeyOfCall = {});

// Entity keys of calls kept from one rescoring to the next: the program rescores the
// whole log after every add, and asking the entity table again for every call each time
// would cost more than the scoring itself. Cleared when another log is opened.
class EntityKeyCache {
  public:
    explicit EntityKeyCache(EntityKeyFn lookup = {}) : lookup_(std::move(lookup)) {}
    bool hasLookup() const { return bool(lookup_); }
    // The entity table's key for `call`, trimmed.
    QString keyOf(const QString& call);
    void clear() { keys_.clear(); }

  private:
    EntityKeyFn lookup_;
    QHash<QString, QString> keys_;
};

Scoreboard rescoreLog(const LogGrid& grid, const ContestParameters& params, const Scoreboard& current,
                      EntityKeyCache& entityKeys);

} // namespace zel
