// Saves two large logs in turn, for ever, to the file named on the command line, saying
// "saving N" before and "saved N" after each save. The crash-safety test kills it.
#include "crash_logs.h"
#include "logbook/log_files.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "uso: crash_writer FICHERO QSOS\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    const int qsos = std::atoi(argv[2]);
    const QList<zel::LogRow> logs[2] = {zel::test::crashTestLog(qsos, 0), zel::test::crashTestLog(qsos, 1)};
    const QList<int> widths = zel::test::crashTestWidths();
    for (long n = 0;; ++n) {
        std::printf("saving %ld\n", n);
        std::fflush(stdout);
        QString error;
        if (!zel::saveGridDump(path, logs[n % 2], widths, &error)) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 1;
        }
        std::printf("saved %ld\n", n);
        std::fflush(stdout);
    }
}
