// Whole-log contest rescoring as the program runs it after every add: the grid as it
// is held, every rule on, and the entity of each call asked of the installed entity
// table through the program's cache. Median of 5 runs (wall clock, the process's CPU time
// beside it), beside its target.
//   bench_rescore [--qsos N] [--seed S] [--log PATH.zlb]
// With --log the data file of that log book is scored instead of a generated log.
#include "common/synthetic_log.h"
#include "contest/scorer.h"
#include "entities/entity_tables.h"
#include "logbook/log_files.h"
#include "logbook/log_opening.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <ctime>

using namespace zel;

namespace {

double cpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

double nowMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

ContestParameters everyRule() {
    ContestParameters p;
    p.contest = true;
    p.puntosea = "3";
    p.puntosdx = "1";
    p.multidx = "1";
    p.multimatricula = "1";
    p.distritos = 1;
    p.distritosea = 1;
    p.multiea = "1";
    return p;
}

} // namespace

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
    const ContestParameters params = everyRule();
    // As the program holds it: the entity keys of calls are kept between rescorings, so
    // the pass after opening asks the table for every call and the passes after each add
    // only for new ones.
    EntityKeyCache keys(lookup);
    Scoreboard board = Scoreboard::initial();
    double t0 = nowMs();
    board = rescoreLog(grid, params, board, keys);
    const double first = nowMs() - t0;
    QList<double> runs, cpu;
    for (int run = 0; run < 5; ++run) {
        t0 = nowMs();
        const double c0 = cpuMs();
        board = rescoreLog(grid, params, board, keys);
        runs << nowMs() - t0;
        cpu << cpuMs() - c0;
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
