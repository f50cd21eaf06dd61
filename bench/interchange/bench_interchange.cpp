// Export and import of a 100,000-QSO log, median of five runs of each step. The ADIF
// import is measured on a file in the forms other loggers write (see foreign_adif.h)
// along the path the program takes: the file mapped, parsed, planned against the log and
// appended to it. Figures with a target print PASS or FAIL beside it.
//
//   bench_interchange [qsoCount] [file.adi|file.log] [--seed S] [--js DIR]
//
// --seed picks another file from the generator of foreign ADIF (see foreign_adif.h).
//
// A real file given by path is read the same way and its counts printed. With node and
// adif-parser-ts (installed in DIR by npm, as the tests do), that reader's time on the
// same file runs in the same process run for a ratio.
#include "common/synthetic_entities.h"
#include "common/synthetic_log.h"
#include "foreign_adif.h"
#include "interchange/adif_export.h"
#include "interchange/adif_reader.h"
#include "interchange/cabrillo_export.h"
#include "interchange/cabrillo_reader.h"
#include "interchange/csv_export.h"
#include "interchange/export_range.h"
#include "interchange/import_preview.h"
#include "logbook/logbook.h"
#include "platform/text_codec.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>

using namespace zel;

namespace {

const int kRuns = 5;

// `reset` runs before each step, untimed: it frees what the step before left, which the
// program itself frees only later (the preview when its window closes, the log never).
double medianMs(int runs, const std::function<void()>& step, const std::function<void()>& reset = {}) {
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        if (reset) reset();
        QElapsedTimer t;
        t.start();
        step();
        times << t.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void report(const char* what, double ms) {
    std::printf("%-60s %10.1f ms\n", what, ms);
    std::fflush(stdout);
}

// "at most" targets (times) and "at least" targets (rates).
void reportAtMost(const char* what, double value, double target, const char* unit) {
    std::printf("%-60s %10.3f %s  target <= %g %s  %s\n", what, value, unit, target, unit,
                value <= target ? "PASS" : "FAIL");
    std::fflush(stdout);
}
void reportAtLeast(const char* what, double value, double target, const char* unit) {
    std::printf("%-60s %10.3f %s  target >= %g %s  %s\n", what, value, unit, target, unit,
                value >= target ? "PASS" : "FAIL");
    std::fflush(stdout);
}

qint64 peakKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The machine's load as uptime shows it, since the figures depend on it.
QByteArray loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return "?";
    const QList<QByteArray> parts = f.readAll().split(' ');
    return parts.size() >= 3 ? parts[0] + ' ' + parts[1] + ' ' + parts[2] : QByteArray("?");
}

ImportOptions importOptions(const bench::SyntheticEntityTable& entities) {
    ImportOptions options;
    options.nowUtc = QDateTime::currentDateTimeUtc();
    options.nowLocal = QDateTime::currentDateTime();
    options.entity = [&entities](const QString& call) {
        const bench::SyntheticEntity* e = entities.entityOf(call);
        return e ? QStringList{e->key, e->continent, e->cq, e->itu} : QStringList{{}, {}, {}, {}};
    };
    return options;
}

// Parse only: records walked and their fields located, nothing built.
int scanOnly(QByteArrayView bytes) {
    int seen = 0;
    AdifScanCallbacks cb;
    cb.onRecord = [&seen](const AdifRecordSpans&) { ++seen; };
    const bool utf8 = adif_field::isUtf8(bytes);
    scanAdif(bytes, adif_field::LengthUnit::Bytes, utf8 && adif_field::hasNonAscii(bytes), cb);
    return seen;
}

struct EndToEnd {
    int read = 0, added = 0, duplicates = 0, refused = 0, changed = 0;
    AdifReadResult preview; // what the preview window holds until it closes
};

// What "Importar &ADIF" does: the file read, every record offered and imported into the
// open log, which announces the lot once.
EndToEnd importFile(const QString& path, Logbook& target, const ImportOptions& options) {
    EndToEnd out;
    Result<AdifReadResult> read = readAdifFile(path);
    if (!read.ok()) return out;
    out.preview = std::move(read.value());
    const AdifReadResult& r = out.preview;
    const ImportPlan plan = planImport(target.grid(), r.rows, options);
    target.appendImported(plan.size(), plan.filler());
    out.read = r.records;
    out.added = int(plan.size());
    out.duplicates = plan.duplicates;
    out.refused = int(r.rejections.size());
    out.changed = int(r.changes.size());
    return out;
}

// adif-parser-ts under Node on `path`: median ms of its own runs, and its record count.
bool nodeReaderTime(const QString& jsDir, const QString& path, double* ms, int* records) {
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty() ||
        !QFile::exists(jsDir + QStringLiteral("/node_modules/adif-parser-ts/package.json")) ||
        !QFile::exists(jsDir + QStringLiteral("/read_adif.js")))
        return false;
    QProcess p;
    p.start(node, {jsDir + QStringLiteral("/read_adif.js"), path, QStringLiteral("--time"),
                   QString::number(kRuns)});
    if (!p.waitForFinished(600000) || p.exitCode() != 0) return false;
    const QJsonObject o = QJsonDocument::fromJson(p.readAllStandardOutput()).object();
    *ms = o.value(QStringLiteral("medianMs")).toDouble();
    *records = o.value(QStringLiteral("records")).toInt();
    return true;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int qsos = 100000;
    QString realFile;
    quint32 seed = 20241214;
    QString jsDir = QCoreApplication::applicationDirPath() + QStringLiteral("/adif_reader_js");
    for (int i = 1; i < argc; ++i) {
        const QString a = QString::fromLocal8Bit(argv[i]);
        bool number = false;
        const int n = a.toInt(&number);
        if (a == QLatin1String("--js") && i + 1 < argc)
            jsDir = QString::fromLocal8Bit(argv[++i]);
        else if (a == QLatin1String("--seed") && i + 1 < argc)
            seed = QString::fromLocal8Bit(argv[++i]).toUInt();
        else if (number && n > 0)
            qsos = n;
        else
            realFile = a;
    }
    QTemporaryDir tmp;
    const bench::SyntheticEntityTable entities;
    const ImportOptions options = importOptions(entities);

    LogGrid grid;
    grid.replaceAll(bench::generateSyntheticLog({.qsoCount = qsos}));
    const ExportRows all = exportRowsFor(QString(), grid.qsoCount());
    std::printf("log of %d QSOs, median of %d runs, load average %s\n", grid.qsoCount(), kRuns,
                loadAverage().constData());

    QByteArray adifBytes;
    report("ADIF export (text and Windows-1252 bytes)", medianMs(kRuns, [&] {
               adifBytes = text::encodeLines(adifExportLines(grid, all, {" 1", "EA4ZZ", "hoy", "EA4ZZ", {}}));
           }));
    QByteArray cabrilloBytes;
    report("Cabrillo export (text and bytes)", medianMs(kRuns, [&] {
               CabrilloExportOptions opt;
               opt.logCall = "EA4ZZ";
               cabrilloBytes = text::encodeLines(cabrilloExport(grid, all, opt).lines);
           }));
    report("CSV export, all columns (text and bytes)",
           medianMs(kRuns, [&] { text::encodeLines(csvExportLines(grid, all, true)); }));
    std::printf("own ADIF file %.1f MB, Cabrillo file %.1f MB\n", adifBytes.size() / 1e6,
                cabrilloBytes.size() / 1e6);

    CabrilloReadResult cabrillo;
    report("Cabrillo read (decode and parse)",
           medianMs(kRuns, [&] { cabrillo = parseCabrillo(text::decodeUtf8OrCp1252(cabrilloBytes)); }));
    std::printf("Cabrillo rows %lld\n", (long long)cabrillo.rows.size());

    // The ADIF import on a file from another logger.
    const bench::ForeignAdif foreign = bench::generateForeignAdif(qsos, seed);
    const QString foreignPath = tmp.filePath(QStringLiteral("otro_logger.adi"));
    {
        QFile f(foreignPath);
        if (!f.open(QIODevice::WriteOnly) || f.write(foreign.bytes) != foreign.bytes.size()) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(foreignPath));
            return 1;
        }
    }
    const int records = int(foreign.expected.size());
    std::printf("\nADIF from another logger: %d records, %.1f MB, UTF-8 with lengths in bytes, seed %u\n",
                records, foreign.bytes.size() / 1e6, seed);

    int scanned = 0;
    const double scanMs = medianMs(kRuns, [&] { scanned = scanOnly(foreign.bytes); });
    reportAtLeast("ADIF parse (records walked, fields located)", records / (scanMs / 1000.0) / 1e6, 2.0,
                  "M records/s");
    AdifReadResult parsed;
    const double rowsMs = medianMs(
        kRuns, [&] { parsed = parseAdifBytes(foreign.bytes); }, [&] { parsed = {}; });
    std::printf("%-60s %10.3f M records/s (%.1f ms)\n", "ADIF read into preview rows (checked, upper-cased)",
                records / (rowsMs / 1000.0) / 1e6, rowsMs);

    // Every valid record taken, every field as its writer meant it.
    int intact = 0, changedExpected = 0;
    for (int i = 0; i < records && i < parsed.rows.size(); ++i) {
        const bench::ForeignExpected& e = foreign.expected[i];
        const PreviewRow& p = parsed.rows[i];
        changedExpected += e.changed;
        intact += p[pvIndicativo] == e.call && p[pvFecha] == e.date && p[pvUtc] == e.time &&
                  p[pvBanda] == e.band && p[pvModo] == e.mode && p[pvRstEnviado] == e.rstSent &&
                  p[pvRstRecibido] == e.rstRcvd && p[pvNombre] == e.name && p[pvComentarios] == e.comment &&
                  p[pvFrecuencia] == e.freq && p[pvLocator] == e.gridsquare;
    }
    std::printf("  walked %d, read %d, accepted %lld, refused %lld, changed %lld (expected %d), intact %d of "
                "%d: %s\n",
                scanned, parsed.records, (long long)parsed.rows.size(), (long long)parsed.rejections.size(),
                (long long)parsed.changes.size(), changedExpected, intact, records,
                intact == records && parsed.rejections.isEmpty() ? "PASS" : "FAIL");

    EndToEnd e2e;
    std::unique_ptr<Logbook> target;
    const double e2eMs = medianMs(
        kRuns, [&] { e2e = importFile(foreignPath, *target, options); },
        [&] {
            e2e = {};
            target = std::make_unique<Logbook>();
            target->grid().clear();
        });
    reportAtMost("ADIF import end to end (read, plan, append), empty log", e2eMs / 1000.0, 0.5, "s");
    std::printf("  read %d, added %d, duplicates %d, refused %d, changed %d\n", e2e.read, e2e.added,
                e2e.duplicates, e2e.refused, e2e.changed);
    {
        // Where the time goes: the steps one by one.
        AdifReadResult preview;
        const double readMs = medianMs(
            kRuns, [&] { preview = readAdifFile(foreignPath).value(); }, [&] { preview = {}; });
        LogGrid empty;
        empty.clear();
        ImportPlan plan;
        const double planMs = medianMs(
            kRuns, [&] { plan = planImport(empty, preview.rows, options); }, [&] { plan = {}; });
        std::unique_ptr<Logbook> log;
        const double appendMs = medianMs(
            kRuns, [&] { log->appendImported(plan.size(), plan.filler()); },
            [&] {
                log = std::make_unique<Logbook>();
                log->grid().clear();
            });
        std::printf(
            "  steps: file mapped and read into rows %.1f ms, plan %.1f ms, append to the log %.1f ms\n",
            readMs, planMs, appendMs);
    }
    Logbook again;
    again.grid().clear();
    importFile(foreignPath, again, options);
    report("ADIF import of the same file again (every QSO a duplicate)",
           medianMs(
               kRuns, [&] { e2e = importFile(foreignPath, again, options); }, [&] { e2e = {}; }));
    std::printf("  read %d, added %d, duplicates %d, refused %d\n", e2e.read, e2e.added, e2e.duplicates,
                e2e.refused);

    // The same reader on our own export, and adif-parser-ts beside it on that file (its
    // lengths count characters, which Windows-1252 makes equal to bytes).
    const QString ownPath = tmp.filePath(QStringLiteral("propio.adi"));
    {
        QFile f(ownPath);
        if (f.open(QIODevice::WriteOnly)) f.write(adifBytes);
    }
    int ownScanned = 0;
    const double ownScanMs = medianMs(kRuns, [&] { ownScanned = scanOnly(adifBytes); });
    reportAtLeast("ADIF parse of our own export", ownScanned / (ownScanMs / 1000.0) / 1e6, 2.0,
                  "M records/s");
    AdifReadResult own;
    const double ownMs = medianMs(
        kRuns, [&] { own = readAdifFile(ownPath).value(); }, [&] { own = {}; });
    std::printf("%-60s %10.3f M records/s (%.1f ms), read %d, refused %lld\n", "ADIF read of our own export",
                own.records / (ownMs / 1000.0) / 1e6, ownMs, own.records, (long long)own.rejections.size());
    double nodeMs = 0;
    int nodeRecords = 0;
    if (nodeReaderTime(jsDir, ownPath, &nodeMs, &nodeRecords))
        std::printf("%-60s %10.1f ms, read %d: ours is %.1fx faster\n",
                    "adif-parser-ts (Node) on the same file", nodeMs, nodeRecords, nodeMs / ownMs);
    else
        std::printf("adif-parser-ts not run (node, or %s/node_modules, missing)\n", qPrintable(jsDir));

    if (!realFile.isEmpty()) {
        std::printf("\nfile %s\n", qPrintable(realFile));
        if (realFile.endsWith(QLatin1String(".log"), Qt::CaseInsensitive)) {
            const ImportFileText file = readImportFile(realFile);
            CabrilloReadResult c;
            report("Cabrillo read", medianMs(kRuns, [&] { c = parseCabrillo(file.text); }));
            std::printf("  QSO lines %d, read %lld, refused %lld\n", c.found, (long long)c.rows.size(),
                        (long long)c.rejections.size());
        } else {
            QFile f(realFile);
            const QByteArray bytes = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
            int walked = 0;
            const double ms = medianMs(kRuns, [&] { walked = scanOnly(bytes); });
            std::printf("%-60s %10.3f M records/s (%.1f ms, %d records)\n", "ADIF parse",
                        walked / (ms / 1000.0) / 1e6, ms, walked);
            EndToEnd r;
            std::unique_ptr<Logbook> log;
            const double full = medianMs(
                kRuns, [&] { r = importFile(realFile, *log, options); },
                [&] {
                    r = {};
                    log = std::make_unique<Logbook>();
                    log->grid().clear();
                });
            report("ADIF import end to end, empty log", full);
            std::printf("  read %d, added %d, duplicates %d, refused %d, changed %d\n", r.read, r.added,
                        r.duplicates, r.refused, r.changed);
        }
    }
    std::printf("\npeak memory %.1f MB\n", peakKb() / 1024.0);
    return 0;
}
