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
    FUZZ_CHECK(d.cells.size() == d.rows);
    for (const LogRow& row : d.cells)
        FUZZ_CHECK(row.size() == d.columns);
    // Line 3 may announce more or fewer widths than there are columns; what is written
    // back always has one width per column, the ones read first.
    QList<int> widths = d.widths.mid(0, d.columns);
    while (widths.size() < d.columns)
        widths.append(64);
    const GridLoadResult again = parseGridDump(encodeGridDump(d.cells, widths));
    FUZZ_CHECK(again.ok);
    FUZZ_CHECK(again.dump.columns == d.columns && again.dump.rows == d.rows);
    FUZZ_CHECK(again.dump.widths == widths);
    FUZZ_CHECK(again.dump.cells == d.cells);
    // The loader through a file, as the program opens a log, agrees with the parser.
    LogGrid grid;
    const bool loaded = LoadStringGrid(grid, fuzz::writeScratch(QStringLiteral("LOG.zlg"), bytes));
    FUZZ_CHECK(loaded == isLogGridDump(d));
    if (loaded) FUZZ_CHECK(grid.snapshot().rows == d.cells);
    return 0;
}
