// Whole-log contest rescoring on generated contest logs, and the share of an added QSO
// that runs on the interface thread: rescoring, then the scoreboard into the header.
#include "common/synthetic_entities.h"
#include "common/synthetic_log.h"
#include "contest/scoreboard_header.h"
#include "contest/scorer.h"
#include "platform/text_codec.h"
#include "support/contest_rules.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>

using namespace zel;

namespace {

const QList<LogRow>& contestLog(int qsos) {
    static std::map<int, QList<LogRow>> logs;
    auto it = logs.find(qsos);
    if (it == logs.end())
        it = logs.emplace(qsos, bench::generateSyntheticLog(bench::contestWeekendOptions(qsos))).first;
    return it->second;
}

EntityKeyFn tableLookup() {
    static const bench::SyntheticEntityTable table;
    return [](const QString& call) { return table.entityKey(call); };
}

QStringList contestHeader() {
    QStringList h(101, QStringLiteral("--"));
    h[0] = "CONCURSO";
    h[14] = "Si";
    return h;
}

// range(0): QSOs; range(1): 1 when entities come from the entity table, 0 from the log.
void BM_Rescore(benchmark::State& state) {
    LogGrid grid;
    grid.replaceAll(contestLog(int(state.range(0))));
    const ContestParameters params = test::everyContestRule();
    const EntityKeyFn lookup = state.range(1) ? tableLookup() : EntityKeyFn();
    Scoreboard board = Scoreboard::initial();
    for (auto _ : state) {
        board = rescoreLog(grid, params, board, lookup);
        benchmark::DoNotOptimize(board);
    }
    state.counters["points"] = double(board.pointsTotal());
    state.counters["multipliers"] = double(board.multiplierTotal());
    state.SetLabel(board.scoreLabel.toStdString());
}
BENCHMARK(BM_Rescore)->Args({100000, 1})->Args({100000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

// What an add in a contest log costs the interface thread: rescoring and storing the
// scoreboard into the header lines, encoded for the writer. range(1) 1 also writes the
// header file (atomic replace) on this thread.
void BM_AddShare(benchmark::State& state) {
    LogGrid grid;
    grid.replaceAll(contestLog(int(state.range(0))));
    const ContestParameters params = test::everyContestRule();
    const EntityKeyFn lookup = tableLookup();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("CONCURSO.zlb"));
    QStringList header = contestHeader();
    Scoreboard board = Scoreboard::initial();
    for (auto _ : state) {
        board = rescoreLog(grid, params, board, lookup);
        storeScoreboardInHeader(header, board);
        if (state.range(1)) {
            if (!text::writeLines(path, header)) state.SkipWithError("header not written");
        } else {
            benchmark::DoNotOptimize(text::encodeLines(header));
        }
    }
}
BENCHMARK(BM_AddShare)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

// Generating the benchmark log itself, for scale.
void BM_GenerateContestLog(benchmark::State& state) {
    for (auto _ : state)
        benchmark::DoNotOptimize(
            bench::generateSyntheticLog(bench::contestWeekendOptions(int(state.range(0)))));
}
BENCHMARK(BM_GenerateContestLog)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
