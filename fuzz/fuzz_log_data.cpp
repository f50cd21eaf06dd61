// Log data files (.zlg): a file that loads, written back and loaded again, is the same log.
#include "fuzz_support.h"
#include "logbook/log_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const QByteArray bytes = fuzz::bytesOf(data, size);
    const GridLoadResult first = parseGridDump(bytes);
    if (!first.ok) {
        FUZZ_CHECK(!first.error.isEmpty());
        return 0;
    }
    const GridDump& d = first.dump;
    FUZZ_CHECK(d.store.rowCount() == d.rows);
    FUZZ_CHECK(d.store.columnCount() == d.columns);
    const QList<LogRow> rows = d.store.rows();
    // Line 3 may announce more or fewer widths than there are columns; what is written
    // back always has one width per column, the ones read first.
    QList<int> widths = d.widths.mid(0, d.columns);
    while (widths.size() < d.columns)
        widths.append(64);
    const GridLoadResult again = parseGridDump(encodeGridDump(d.store, widths));
    FUZZ_CHECK(again.ok);
    FUZZ_CHECK(again.dump.columns == d.columns && again.dump.rows == d.rows);
    FUZZ_CHECK(again.dump.widths == widths);
    FUZZ_CHECK(again.dump.store.rows() == rows);
    // The list encoder and the store encoder write the same bytes.
    FUZZ_CHECK(encodeGridDump(rows, widths) == encodeGridDump(d.store, widths));
    // The loader through a file, as the program opens a log, agrees with the parser: a
    // log grid, or a narrower one widened to the log's columns.
    GridDump widened = first.dump;
    const bool openable = isLogGridDump(widened) || widenToLogGrid(widened);
    LogGrid grid;
    const bool loaded = LoadStringGrid(grid, fuzz::writeScratch(QStringLiteral("LOG.zlg"), bytes));
    FUZZ_CHECK(loaded == openable);
    if (loaded) {
        for (int r = 0; r < grid.rowCount(); ++r)
            FUZZ_CHECK(grid.row(r) == widened.store.row(r));
    }
    return 0;
}
