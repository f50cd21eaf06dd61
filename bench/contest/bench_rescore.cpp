// Whole-log contest rescoring as the program runs it after every add: the grid as it
// is held, every rule on, and the entity of each call asked of the installed entity
// table through the program's cache. Median of 5 runs (wall clock, the process's CPU time
// beside it), beside its target.
//   bench_rescore [--qsos N] [--seed S] [--log PATH.zlb]
// With --log the data file of that log book is scored instead of a generated log.
#include "common/synthetic_log.h"
#include "contest/scorer.h"
#include "entities/entity_tables.h"
#include "foundation/bench_support.h"
#include "logbook/log_files.h"
#include "logbook/log_opening.h"
#include "support/contest_rules.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

using namespace zel;

namespace {} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int qsos = 100000;
    quint32 seed = 777013;
    QString logPath;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--qsos") qsos = args[i + 1].toInt();
        if (args[i] == "--seed") seed = args[i + 1].toUInt();
        if (args[i] == "--log") logPath = args[i + 1];
    }
    EntityTables tables;
    const QString table = QStringLiteral(ZEL_SOURCE_DATA_DIR "/dxfile.dat");
    if (!tables.loadEntities(table).ok) {
        std::fprintf(stderr, "cannot load %s\n", qPrintable(table));
        return 1;
    }
    const EntityKeyFn lookup = [&tables](const QString& call) {
        const int r = tables.findDxccRow(call);
        return r < 0 ? QString() : tables.entityRow(r)[entDxcc];
    };

    LogGrid grid;
    if (!logPath.isEmpty()) {
        OpenedLog opened = readLogFiles(logPath);
        if (!opened.ok) {
            std::printf("%s: %s (read 0, refused 1)\n", qPrintable(logPath), qPrintable(opened.error));
            return 1;
        }
        grid.replaceStore(std::move(opened.data.store));
        std::printf("log %s: read %d QSOs, added 0, refused 0\n", qPrintable(logPath), grid.qsoCount());
    } else {
        grid.replaceAll(bench::generateSyntheticLog(bench::contestWeekendOptions(qsos, seed)));
        std::printf("generated contest log: %d QSOs, seed %u\n", grid.qsoCount(), seed);
    }
    const ContestParameters params = test::everyContestRule();
    // As the program holds it: the entity keys of calls are kept between rescorings, so
    // the pass after opening asks the table for every call and the passes after each add
    // only for new ones.
    EntityKeyCache keys(lookup);
    Scoreboard board = Scoreboard::initial();
    qint64 t0 = bench::monotonicNs();
    board = rescoreLog(grid, params, board, keys);
    const double first = bench::msSince(t0);
    QList<double> runs, cpu;
    for (int run = 0; run < 5; ++run) {
        t0 = bench::monotonicNs();
        const double c0 = bench::processCpuMs();
        board = rescoreLog(grid, params, board, keys);
        runs << bench::msSince(t0);
        cpu << bench::processCpuMs() - c0;
    }
    std::sort(cpu.begin(), cpu.end());
    std::sort(runs.begin(), runs.end());
    const double median = runs[runs.size() / 2];
    const double target = grid.qsoCount() > 500000 ? 1000 : 100;
    std::printf("%-52s %9.1f ms  (no target)\n", "first rescoring after opening (every call looked up)",
                first);
    std::printf("%-52s %9.1f ms  target %6.0f ms  %s  (cpu %.1f ms; %s)\n",
                "contest rescoring, entity look-ups", median, target, median <= target ? "PASS" : "FAIL",
                cpu[cpu.size() / 2], qPrintable(board.scoreLabel));
    return 0;
}
