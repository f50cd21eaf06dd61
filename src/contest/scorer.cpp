#include "contest/scorer.h"

#include "contest/band_layout.h"
#include "contest/contest_rules.h"
#include "contest/exchange_code.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace zel {

namespace {

// A rule's key: up to two texts and the band. Views point into the rows being scored
// (or the entity cache), which outlive the pass.
struct RuleKey {
    QStringView first;
    QStringView second;
    int band = 0;
    bool operator==(const RuleKey& o) const {
        return band == o.band && first == o.first && second == o.second;
    }
};

size_t qHash(const RuleKey& k, size_t seed = 0) {
    return qHashMulti(seed, k.first, k.second, k.band);
}

// Adds `key` and tells whether it was new, i.e. no later row had it.
bool firstSeen(QSet<RuleKey>& seen, const RuleKey& key) {
    const qsizetype before = seen.size();
    seen.insert(key);
    return seen.size() != before;
}

QStringView cellOf(const LogRow& row, int col) {
    return col < row.size() ? QStringView(row.at(col)) : QStringView();
}

struct BandTally {
    QStringView band;
    int firstRow = 0;
    qint64 points = 0;
    qint64 multipliers = 0;
};

// Entity keys of calls from the entity table, asked once per distinct call.
class EntityKeys {
  public:
    explicit EntityKeys(const EntityKeyFn& lookup) : lookup_(lookup) {}
    bool hasLookup() const { return bool(lookup_); }
    QStringView keyOf(const QString& call) {
        auto it = cache_.constFind(QStringView(call));
        if (it == cache_.constEnd()) it = cache_.insert(QStringView(call), lookup_(call).trimmed());
        return entityKeyOf(*it);
    }

  private:
    const EntityKeyFn& lookup_;
    QHash<QStringView, QString> cache_; // values are never changed, so views stay valid
};

} // namespace

Scoreboard rescoreLog(const QList<LogRow>& rows, const ContestParameters& params, const Scoreboard& current,
                      const EntityKeyFn& entityKeyOfCall) {
    if (!params.contest) return current;

    const ScoringWeights w = scoringWeights(params);
    const int lastQsoRow = int(rows.size()) - 2;
    const qsizetype expected = std::max(lastQsoRow, 0);

    QHash<QStringView, int> bandIds;
    QList<BandTally> tallies;
    QSet<RuleKey> entitySeen, exchangeSeen, pointsSeen, callAreaSeen;
    pointsSeen.reserve(expected);
    if (w.entityRule) entitySeen.reserve(expected);
    std::vector<bool> districtSeen; // band * 9 + district - 1
    EntityKeys entityKeys(entityKeyOfCall);
    static const QString noCall;

    for (int r = lastQsoRow; r >= 1; --r) {
        const LogRow& row = rows.at(r);
        const QStringView band = cellOf(row, colBanda);
        if (band.isEmpty()) continue; // no band, no column to count it in
        auto bandIt = bandIds.constFind(band);
        if (bandIt == bandIds.constEnd()) {
            bandIt = bandIds.insert(band, int(tallies.size()));
            tallies.append({band, r, 0, 0});
            districtSeen.resize(tallies.size() * 9, false);
        }
        const int bandId = *bandIt;
        BandTally& tally = tallies[bandId];
        tally.firstRow = r;

        const QString& call = colDistintivo < row.size() ? row.at(colDistintivo) : noCall;
        const QStringView storedEntity = entityKeyOf(cellOf(row, colDXCC));
        const QStringView ownEntity = entityKeys.hasLookup() ? entityKeys.keyOf(call) : storedEntity;
        const bool ownSpanish = isSpanishEntity(ownEntity);
        const bool storedSpanish = ownEntity == storedEntity ? ownSpanish : isSpanishEntity(storedEntity);

        if (w.entityRule) {
            const RuleKey stored{storedEntity, {}, bandId};
            bool counts;
            if (ownEntity == storedEntity) {
                counts = firstSeen(entitySeen, stored);
            } else {
                counts = !entitySeen.contains(RuleKey{ownEntity, {}, bandId});
                entitySeen.insert(stored);
            }
            if (counts) tally.multipliers += w.multidx;
        }

        if (w.exchangeRule && (ownSpanish || storedSpanish)) {
            const RuleKey key{exchangeCodeView(cellOf(row, colRSTRecibido)), {}, bandId};
            bool counts;
            if (ownSpanish && storedSpanish) {
                counts = firstSeen(exchangeSeen, key);
            } else {
                counts = ownSpanish && !exchangeSeen.contains(key);
                if (storedSpanish) exchangeSeen.insert(key);
            }
            if (counts) tally.multipliers += w.multimatricula;
        }

        if (firstSeen(pointsSeen, RuleKey{call, cellOf(row, colFecha), bandId}))
            tally.points += ownSpanish ? w.puntosea : w.puntosdx;

        if (w.callAreaRule) {
            const QStringView area = callAreaOf(call);
            if (!area.isEmpty() && firstSeen(callAreaSeen, RuleKey{area, {}, bandId}))
                tally.multipliers += w.multidx;
        }

        if (w.spanishDistrictRule) {
            if (const char district = spanishDistrictOf(call)) {
                const size_t slot = size_t(bandId) * 9 + size_t(district - '1');
                if (!districtSeen[slot]) {
                    districtSeen[slot] = true;
                    tally.multipliers += w.multiea;
                }
            }
        }
    }

    std::sort(tallies.begin(), tallies.end(),
              [](const BandTally& a, const BandTally& b) { return a.firstRow < b.firstRow; });
    QList<BandFigures> figures;
    figures.reserve(tallies.size());
    for (const BandTally& t : tallies)
        figures.append({t.band, t.points, t.multipliers});
    return layOutBands(figures, current, w.anyMultiplierRule());
}

Scoreboard rescoreLog(const LogGrid& grid, const ContestParameters& params, const Scoreboard& current,
                      const EntityKeyFn& entityKeyOfCall) {
    const LogSnapshot snapshot = grid.snapshot();
    return rescoreLog(snapshot.rows, params, current, entityKeyOfCall);
}

} // namespace zel
