// Export and import of a 100,000-QSO log: median wall time of a few runs of each step.
#include "common/synthetic_log.h"
#include "interchange/adif_export.h"
#include "interchange/adif_reader.h"
#include "interchange/cabrillo_export.h"
#include "interchange/cabrillo_reader.h"
#include "interchange/csv_export.h"
#include "interchange/export_range.h"
#include "interchange/import_preview.h"
#include "platform/text_codec.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <functional>

using namespace zel;

namespace {

double medianMs(int runs, const std::function<void()>& step) {
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        step();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* what, double ms) {
    std::printf("%-52s %10.1f ms\n", what, ms);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int qsos = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int runs = 5;
    LogGrid grid;
    grid.replaceAll(bench::generateSyntheticLog({.qsoCount = qsos}));
    const ExportRows all = exportRowsFor(QString(), grid.qsoCount());
    std::printf("log of %d QSOs, median of %d runs\n", grid.qsoCount(), runs);

    QByteArray adifBytes;
    report("ADIF export (text and Windows-1252 bytes)", medianMs(runs, [&] {
               adifBytes = text::encodeLines(adifExportLines(grid, all, {" 1", "EA4ZZ", "hoy", "EA4ZZ", {}}));
           }));
    QByteArray cabrilloBytes;
    report("Cabrillo export (text and bytes)", medianMs(runs, [&] {
               CabrilloExportOptions opt;
               opt.logCall = "EA4ZZ";
               cabrilloBytes = text::encodeLines(cabrilloExport(grid, all, opt).lines);
           }));
    report("CSV export, all columns (text and bytes)",
           medianMs(runs, [&] { text::encodeLines(csvExportLines(grid, all, true)); }));
    std::printf("ADIF file %.1f MB, Cabrillo file %.1f MB\n", adifBytes.size() / 1e6,
                cabrilloBytes.size() / 1e6);

    AdifReadResult adif;
    report("ADIF read (decode and parse into preview rows)",
           medianMs(runs, [&] { adif = parseAdif(text::decodeUtf8OrCp1252(adifBytes)); }));
    CabrilloReadResult cabrillo;
    report("Cabrillo read (decode and parse)",
           medianMs(runs, [&] { cabrillo = parseCabrillo(text::decodeUtf8OrCp1252(cabrilloBytes)); }));
    std::printf("ADIF rows %lld (rejected %lld), Cabrillo rows %lld\n", (long long)adif.rows.size(),
                (long long)adif.rejections.size(), (long long)cabrillo.rows.size());

    ImportOptions options;
    options.nowUtc = QDateTime::currentDateTimeUtc();
    options.nowLocal = QDateTime::currentDateTime();
    options.entity = [](const QString&) { return QStringList{"EA", "EU", "14", "37"}; };
    LogGrid empty;
    empty.clear();
    ImportPlan plan;
    report("import plan into an empty log",
           medianMs(runs, [&] { plan = planImport(empty, adif.rows, options); }));
    report("import plan into the same log (all duplicates)",
           medianMs(runs, [&] { planImport(grid, adif.rows, options); }));
    report("append 100,000 imported rows to an empty log", medianMs(runs, [&] {
               LogGrid target;
               target.clear();
               appendImportedRows(target, plan);
           }));
    return 0;
}
