// The DXCC matrix and the CB division counts over a 100,000-QSO log, and the full
// backup of that log (archive written, then restored). Prints the median of 5 runs of
// each in milliseconds.
//
//   bench_dxcc_panel [qso count]
#include "common/synthetic_log.h"
#include "logbook/log_files.h"
#include "services/backup/full_backup.h"
#include "services/dxcc_panel/award_tracking.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {
constexpr int kRuns = 5;

double medianMs(const std::function<void()>& work) {
    QList<double> times;
    for (int i = 0; i < kRuns; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[kRuns / 2];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    zel::bench::SyntheticLogOptions options;
    if (argc > 1) options.qsoCount = QString::fromLocal8Bit(argv[1]).toInt();
    zel::LogGrid grid;
    grid.replaceAll(zel::bench::generateSyntheticLog(options));

    // The most worked entity: the panel's worst case.
    QHash<QString, int> perEntity;
    for (int r = 1; r < grid.rowCount() - 1; ++r)
        ++perEntity[grid.cell(colDXCC, r)];
    QString busiest;
    for (auto it = perEntity.cbegin(); it != perEntity.cend(); ++it) {
        if (busiest.isEmpty() || it.value() > perEntity.value(busiest)) busiest = it.key();
    }
    volatile int sink = 0;
    const double matrixMs = medianMs([&] { sink = sink + int(zel::dxccMatrix(grid, busiest)[0]); });

    // A CB log: every call a division call, spread over 300 divisions of the table.
    zel::LogGrid cbGrid;
    cbGrid.replaceAll(zel::bench::generateSyntheticLog(options));
    for (int r = 1; r < cbGrid.rowCount() - 1; ++r)
        cbGrid.setCell(colDistintivo, r,
                       QString::number(1 + r % 300) + QStringLiteral("AT") + QString::number(r));
    QStringList divisions;
    for (int d = 1; d <= 400; ++d)
        divisions << QString::number(d) + QStringLiteral(",Division ") + QString::number(d) +
                         QStringLiteral(",EU,JN11");
    zel::EntityTables tables;
    tables.setDivisionLines(divisions);
    const double cbMs = medianMs([&] { sink = sink + zel::cbStatistics(cbGrid, tables).worked; });

    QTemporaryDir dir;
    const QString logs = dir.path() + QStringLiteral("/logs");
    QDir().mkpath(logs);
    zel::SaveStringGrid(grid, logs + QStringLiteral("/GRANDE.zlg"));
    zel::writeHeader(logs + QStringLiteral("/GRANDE.zlb"), zel::padHeader({QStringLiteral("GRANDE")}));
    const QString archive = dir.path() + QStringLiteral("/copia.zbk");
    const double createMs = medianMs([&] { zel::createFullBackup(logs, archive); });
    const double restoreMs = medianMs([&] { zel::restoreFullBackup(archive, logs); });

    std::printf("QSOs                         %d\n", grid.qsoCount());
    std::printf("log data file                %.1f MB, archive %.1f MB\n",
                QFileInfo(logs + QStringLiteral("/GRANDE.zlg")).size() / 1e6,
                QFileInfo(archive).size() / 1e6);
    std::printf("DXCC matrix (%s, %d QSOs)    %.2f ms\n", qPrintable(busiest), perEntity.value(busiest),
                matrixMs);
    std::printf("CB statistics                %.2f ms\n", cbMs);
    std::printf("backup create                %.1f ms\n", createMs);
    std::printf("backup restore               %.1f ms\n", restoreMs);
    return 0;
}
