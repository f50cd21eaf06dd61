#include "contest/scorer.h"

#include "contest/band_layout.h"
#include "contest/contest_rules.h"
#include "contest/exchange_code.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <deque>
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

// A Spanish district counts once per band: nine slots a band.
bool firstDistrictOnBand(std::vector<bool>& seen, int bandId, char district) {
    const size_t slot = size_t(bandId) * 9 + size_t(district - '1');
    if (seen[slot]) return false;
    seen[slot] = true;
    return true;
}

// The bands in the order the log first met them, laid out as the scoreboard shows them.
Scoreboard scoreboardOf(QList<BandTally>& tallies, const Scoreboard& current, bool anyMultiplierRule) {
    std::sort(tallies.begin(), tallies.end(),
              [](const BandTally& a, const BandTally& b) { return a.firstRow < b.firstRow; });
    QList<BandFigures> figures;
    figures.reserve(tallies.size());
    for (const BandTally& t : tallies)
        figures.append({t.band, t.points, t.multipliers});
    return layOutBands(figures, current, anyMultiplierRule);
}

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
            if (const char district = spanishDistrictOf(call))
                tally.multipliers += firstDistrictOnBand(districtSeen, bandId, district) ? w.multiea : 0;
        }
    }

    return scoreboardOf(tallies, current, w.anyMultiplierRule());
}

namespace {

// Keys already met by a rule, packed into 64 bits: the band slot in the low 12 bits,
// the other numbers above it. Open addressing, since a large log meets a million keys
// per pass and a node per key would cost more than the scoring.
class SeenKeys {
  public:
    static constexpr int kBandBits = 12;
    static constexpr int kMaxBands = (1 << kBandBits) - 1;

    explicit SeenKeys(size_t expected) { resize(expected * 2 + 16); }
    static quint64 key(quint64 high, quint64 middle, quint32 band) {
        return (high << 38) | (middle << kBandBits) | band;
    }
    static quint64 key(quint64 high, quint32 band) { return (high << kBandBits) | band; }
    // Adds `k` and tells whether it was new.
    bool insert(quint64 k) {
        for (size_t i = slotOf(k);; i = (i + 1) & mask_) {
            if (slots_[i] == k) return false;
            if (slots_[i] == kEmpty) {
                slots_[i] = k;
                if (++size_ * 2 > slots_.size()) resize(slots_.size() * 2);
                return true;
            }
        }
    }
    bool contains(quint64 k) const {
        for (size_t i = slotOf(k);; i = (i + 1) & mask_) {
            if (slots_[i] == k) return true;
            if (slots_[i] == kEmpty) return false;
        }
    }

  private:
    static constexpr quint64 kEmpty = ~quint64(0);
    size_t slotOf(quint64 k) const {
        k ^= k >> 31;
        k *= 0x9E3779B97F4A7C15ull;
        return size_t(k >> 17) & mask_;
    }
    void resize(size_t atLeast) {
        size_t n = 16;
        while (n < atLeast)
            n *= 2;
        std::vector<quint64> old = std::move(slots_);
        slots_.assign(n, kEmpty);
        mask_ = n - 1;
        size_ = 0;
        for (quint64 k : old) {
            if (k != kEmpty) insert(k);
        }
    }
    std::vector<quint64> slots_;
    size_t mask_ = 0;
    size_t size_ = 0;
};

// Texts that become keys, numbered as they are first met.
class TextIds {
  public:
    quint32 idOf(QStringView text) {
        auto it = ids_.constFind(text);
        if (it == ids_.cend()) {
            texts_.push_back(text.toString());
            it = ids_.insert(QStringView(texts_.back()), quint32(texts_.size() - 1));
        }
        return *it;
    }

  private:
    std::deque<QString> texts_; // never moved, so the views in ids_ stay valid
    QHash<QStringView, quint32> ids_;
};

// What the rules need of one distinct call, worked out once per pass.
struct CallFacts {
    quint32 callId = 0;
    quint32 ownEntity = 0; // in `entities`
    bool ownSpanish = false;
    qint64 callArea = -1; // in `areas`; -1 for none
    char district = 0;
};

} // namespace

// The same rules as above, walked on the log's own store: band, date, entity and report
// cells are already numbered there, so a row costs a few integer look-ups, and each
// distinct call is asked of the entity table once per pass.
QString EntityKeyCache::keyOf(const QString& call) {
    auto it = keys_.constFind(call);
    if (it == keys_.cend()) it = keys_.insert(call, lookup_(call).trimmed());
    return *it;
}

Scoreboard rescoreLog(const LogGrid& grid, const ContestParameters& params, const Scoreboard& current,
                      const EntityKeyFn& entityKeyOfCall) {
    EntityKeyCache keys(entityKeyOfCall);
    return rescoreLog(grid, params, current, keys);
}

Scoreboard rescoreLog(const LogGrid& grid, const ContestParameters& params, const Scoreboard& current,
                      EntityKeyCache& entityKeys) {
    if (!params.contest) return current;
    const LogStore& store = grid.store();
    const ScoringWeights w = scoringWeights(params);
    const int lastQsoRow = store.rowCount() - 2;
    const qsizetype expected = std::max(lastQsoRow, 0);

    // A hostile log with thousands of band texts does not fit the packed keys; it is
    // scored on its rows instead.
    if (store.valueCount(colBanda) >= SeenKeys::kMaxBands) {
        EntityKeyFn lookup;
        if (entityKeys.hasLookup())
            lookup = [&entityKeys](const QString& call) { return entityKeys.keyOf(call); };
        return rescoreLog(grid.snapshot().rows, params, current, lookup);
    }

    TextIds entities, exchanges, areas;
    // Per stored value: its band slot, entity and exchange code.
    std::vector<int> bandOfValue(size_t(store.valueCount(colBanda)), -1);
    std::vector<qint64> storedEntityOfValue(size_t(store.valueCount(colDXCC)), -1);
    std::vector<qint64> exchangeOfValue(size_t(store.valueCount(colRSTRecibido)), -1);
    const bool hasLookup = entityKeys.hasLookup();

    // Equal calls stand together in the grid's call order: one walk numbers them, and
    // each distinct call is looked at once.
    std::vector<quint32> callOfRow(size_t(std::max(store.rowCount(), 0)), 0);
    std::vector<CallFacts> calls;
    {
        const LogGrid::CallRange all = grid.callsWithPrefix(QString());
        QByteArrayView previous;
        for (int pos = all.first; pos < all.last; ++pos) {
            const int r = grid.rowInCallOrder(pos);
            const QByteArrayView bytes = store.bytes(colDistintivo, r);
            if (calls.empty() || bytes != previous) {
                CallFacts f;
                const QString call = QString::fromUtf8(bytes);
                f.callId = quint32(calls.size());
                if (hasLookup) {
                    const QString key = entityKeys.keyOf(call);
                    f.ownEntity = entities.idOf(entityKeyOf(key));
                    f.ownSpanish = isSpanishEntity(entityKeyOf(key));
                }
                const QStringView area = callAreaOf(call);
                if (!area.isEmpty()) f.callArea = areas.idOf(area);
                f.district = spanishDistrictOf(call);
                calls.push_back(f);
                previous = bytes;
            }
            callOfRow[size_t(r)] = quint32(calls.size() - 1);
        }
    }

    QList<BandTally> tallies;
    SeenKeys entitySeen{w.entityRule ? size_t(expected) : 0};
    SeenKeys exchangeSeen{64};
    SeenKeys pointsSeen{size_t(expected)};
    SeenKeys callAreaSeen{64};
    std::vector<bool> districtSeen;

    for (int r = lastQsoRow; r >= 1; --r) {
        const quint32 bandValue = store.valueId(colBanda, r);
        int& bandSlot = bandOfValue[bandValue];
        if (bandSlot < 0) {
            if (store.value(colBanda, bandValue).isEmpty()) continue; // no band, no column
            bandSlot = int(tallies.size());
            tallies.append({store.value(colBanda, bandValue), r, 0, 0});
            districtSeen.resize(tallies.size() * 9, false);
        }
        const quint32 bandId = quint32(bandSlot);
        BandTally& tally = tallies[bandSlot];
        tally.firstRow = r;
        const CallFacts& call = calls[callOfRow[size_t(r)]];

        const quint32 dxccValue = store.valueId(colDXCC, r);
        qint64& storedId = storedEntityOfValue[dxccValue];
        if (storedId < 0) storedId = entities.idOf(entityKeyOf(store.value(colDXCC, dxccValue)));
        const quint32 storedEntity = quint32(storedId);
        const quint32 ownEntity = hasLookup ? call.ownEntity : storedEntity;
        const bool storedSpanish = isSpanishEntity(entityKeyOf(store.value(colDXCC, dxccValue)));
        const bool ownSpanish = hasLookup ? call.ownSpanish : storedSpanish;

        if (w.entityRule) {
            const quint64 stored = SeenKeys::key(storedEntity, bandId);
            bool counts;
            if (ownEntity == storedEntity) {
                counts = entitySeen.insert(stored);
            } else {
                counts = !entitySeen.contains(SeenKeys::key(ownEntity, bandId));
                entitySeen.insert(stored);
            }
            if (counts) tally.multipliers += w.multidx;
        }

        if (w.exchangeRule && (ownSpanish || storedSpanish)) {
            const quint32 rstValue = store.valueId(colRSTRecibido, r);
            qint64& code = exchangeOfValue[rstValue];
            if (code < 0) code = exchanges.idOf(exchangeCodeView(store.value(colRSTRecibido, rstValue)));
            const quint64 key = SeenKeys::key(quint64(code), bandId);
            bool counts;
            if (ownSpanish && storedSpanish) {
                counts = exchangeSeen.insert(key);
            } else {
                counts = ownSpanish && !exchangeSeen.contains(key);
                if (storedSpanish) exchangeSeen.insert(key);
            }
            if (counts) tally.multipliers += w.multimatricula;
        }

        if (pointsSeen.insert(SeenKeys::key(call.callId, store.valueId(colFecha, r), bandId)))
            tally.points += ownSpanish ? w.puntosea : w.puntosdx;

        if (w.callAreaRule && call.callArea >= 0 &&
            callAreaSeen.insert(SeenKeys::key(quint64(call.callArea), bandId)))
            tally.multipliers += w.multidx;

        if (w.spanishDistrictRule && call.district)
            tally.multipliers += firstDistrictOnBand(districtSeen, bandId, call.district) ? w.multiea : 0;
    }

    return scoreboardOf(tallies, current, w.anyMultiplierRule());
}

} // namespace zel
