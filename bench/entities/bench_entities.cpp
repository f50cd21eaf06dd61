// Entity table: loading the installed table, and the look-ups made for every keystroke in
// the call field (entity, zones, locator, distance and bearings) and for every QSO saved.
#include "common/synthetic_log.h"
#include "entities/contact_lookup.h"
#include "entities/entity_tables.h"

#include <benchmark/benchmark.h>

namespace {

QString tablePath() {
    return QStringLiteral(ZEL_SOURCE_DATA_DIR "/dxfile.dat");
}

const zel::EntityTables& installedTables() {
    static const zel::EntityTables tables = [] {
        zel::EntityTables t;
        if (!t.loadEntities(tablePath()).ok) qFatal("cannot load %s", qPrintable(tablePath()));
        return t;
    }();
    return tables;
}

// Calls of a generated 100,000-QSO log, as typed.
const QStringList& typedCalls() {
    static const QStringList calls = [] {
        QStringList out;
        zel::bench::SyntheticLogOptions options;
        options.qsoCount = 100000;
        const QList<zel::LogRow> rows = zel::bench::generateSyntheticLog(options);
        for (int r = 1; r + 1 < rows.size(); ++r)
            out << rows[r][colDistintivo];
        return out;
    }();
    return calls;
}

void BM_LoadEntityTable(benchmark::State& state) {
    for (auto _ : state) {
        zel::EntityTables t;
        benchmark::DoNotOptimize(t.loadEntities(tablePath()).ok);
    }
    state.counters["rows"] = installedTables().entityRowCount();
}
BENCHMARK(BM_LoadEntityTable)->Unit(benchmark::kMillisecond);

void BM_FindPrefixRow(benchmark::State& state) {
    const auto& t = installedTables();
    const auto& calls = typedCalls();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.findDxccRow(calls[i]));
        i = (i + 1) % calls.size();
    }
}
BENCHMARK(BM_FindPrefixRow);

// One entity look-up for a typed call: the record with its locator.
void BM_EntityLookUp(benchmark::State& state) {
    const auto& t = installedTables();
    const auto& calls = typedCalls();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(t.damedatosdxcc(calls[i]));
        i = (i + 1) % calls.size();
    }
}
BENCHMARK(BM_EntityLookUp);

// Everything the "Contacto Actual" panel computes for one keystroke: look-up, locator,
// distance and three bearings.
void BM_PanelLookUpPerKeystroke(benchmark::State& state) {
    const auto& t = installedTables();
    const auto& calls = typedCalls();
    qsizetype i = 0;
    for (auto _ : state) {
        zel::TDameDatosLocal lookup(0, QStringLiteral("20M"), calls[i]);
        lookup.FTables = t;
        lookup.Execute();
        benchmark::DoNotOptimize(lookup.FDistancia);
        i = (i + 1) % calls.size();
    }
}
BENCHMARK(BM_PanelLookUpPerKeystroke);

void BM_EntityColumnsForSavedQso(benchmark::State& state) {
    const auto& t = installedTables();
    const auto& calls = typedCalls();
    qsizetype i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(zel::entityColumnsFor(t, calls[i], QStringLiteral("20M")));
        i = (i + 1) % calls.size();
    }
}
BENCHMARK(BM_EntityColumnsForSavedQso);

} // namespace

BENCHMARK_MAIN();
