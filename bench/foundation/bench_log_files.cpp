// A generated 100,000-QSO log on disk: loading the data file, the background save on
// the writer thread, and what a save costs the interface thread. Medians of 5 runs.
#include "bench_support.h"
#include "common/synthetic_log.h"
#include "logbook/log_files.h"
#include "logbook/log_writer.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <thread>

using namespace zel;
using namespace zel::bench;

namespace {

QList<int> widthsOf(const LogGrid& g) {
    QList<int> w;
    for (int c = 0; c < g.colCount(); ++c)
        w << g.colWidth(c);
    return w;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("SINTETICO.zlg"));
    const QList<LogRow> rows = generateSyntheticLog();
    {
        LogGrid grid;
        grid.replaceAll(rows);
        if (!SaveStringGrid(grid, path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("log: %lld QSOs, data file %.1f MB\n", qint64(rows.size() - 2),
                double(QFileInfo(path).size()) / (1024.0 * 1024.0));

    // Loading: read, check and parse the whole file, then switch the grid over.
    QList<double> load, loadAndIndex;
    for (int run = 0; run < 6; ++run) {
        LogGrid grid;
        const qint64 t0 = monotonicNs();
        if (!LoadStringGrid(grid, path)) return 1;
        const double loaded = msSince(t0);
        grid.highestNumber(); // the indexes are built on first use
        const double indexed = msSince(t0);
        if (run == 0) continue;
        load << loaded;
        loadAndIndex << indexed;
    }
    report("load .zlg (100k QSOs)", load, 200, "ms");
    report("load .zlg and build the indexes", loadAndIndex, 400, "ms");

    LogGrid grid;
    LoadStringGrid(grid, path);
    grid.highestNumber();

    // The writer thread's work: encode the snapshot and replace the file atomically.
    QList<double> writerThread;
    for (int run = 0; run < 6; ++run) {
        const LogStore snap = grid.storeSnapshot();
        const QList<int> widths = widthsOf(grid);
        double ms = 0;
        std::thread worker([&] {
            const qint64 t0 = monotonicNs();
            saveGridDump(path, snap, widths);
            ms = msSince(t0);
        });
        worker.join();
        if (run > 0) writerThread << ms;
    }
    report("background save, writer thread", writerThread, 150, "ms");

    // The interface thread's part: the snapshot and the request, then the first change
    // of the grid while the writer still holds the snapshot (the row list is copied then).
    QList<double> request, firstChange, requestToDisk;
    {
        LogWriter writer;
        for (int run = 0; run < 6; ++run) {
            const qint64 t0 = monotonicNs();
            writer.requestSave(path, grid);
            const double requested = msSince(t0);
            const qint64 t1 = monotonicNs();
            LogRow row = LogGrid::emptyRow();
            row[colNumeral] = formatQsoNumber(grid.highestNumber() + 1);
            row[colDistintivo] = QStringLiteral("EA4ZZ");
            grid.addQsoAtEntryRow(row);
            const double changed = msSince(t1);
            writer.flush();
            const double onDisk = msSince(t0);
            if (run == 0) continue;
            request << requested;
            firstChange << changed;
            requestToDisk << onDisk;
        }
    }
    report("save request on the interface thread", request, 5, "ms");
    report("first grid change while the writer holds it", firstChange, 5, "ms");
    report("save request to file on disk (LogWriter)", requestToDisk, 150, "ms");
    return 0;
}
