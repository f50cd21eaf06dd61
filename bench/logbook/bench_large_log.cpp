// A large log book as the operator meets it, each figure the median of 5 runs beside
// its target (the 100,000-QSO targets, or the 1,000,000-QSO ones from 500,000 up):
//  - opening it from the log window until grid, statistics and indexes are ready, each
//    run in a fresh process, with its resident memory after the open and its peak
//    during the open;
//  - loading the data file alone; a background save from request to file on disk;
//  - a keystroke in the call field with a two-character prefix; adding one QSO.
// Each time is the wall clock, the figure the operator waits; the process's CPU time is
// shown beside it, since this machine is often shared with other work.
//   bench_large_log [--qsos N] [--seed S] [--log PATH.zlb] [--write-to DIR]
// With --log a real log book (its .zlb and .zlg) is measured instead of a generated one;
// --write-to only writes the generated log pair into DIR.
#include "bench_support.h"
#include "common/synthetic_log.h"
#include "logbook/log_files.h"
#include "logbook/log_opening.h"
#include "logbook/main_window.h"
#include "support/main_controls.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <unistd.h>

using namespace zel;
using namespace zel::bench;

namespace {

qint64 statusKb(const char* key) {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key))).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// Starts the peak resident size afresh (Linux 4.0 and later).
void resetPeak() {
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly)) f.write("5");
}

struct Targets {
    double open, load, memory, peak, save, keystroke, add;
};

Targets targetsFor(int qsos) {
    if (qsos >= 500000) return {4000, -1, 400, -1, 1500, 2, 2};
    return {400, 200, 80, 120, 150, 2, 2};
}

// The figure (wall clock) beside its target; `cpu` (when not negative) is shown after.
void line(const char* name, double value, double target, const char* unit, double cpu = -1) {
    const QByteArray cpuText =
        cpu < 0 ? QByteArray() : QByteArray("  (cpu ") + QByteArray::number(cpu, 'f', 2) + " ms)";
    if (target < 0)
        std::printf("%-56s %10.2f %-3s (no target)%s\n", name, value, unit, cpuText.constData());
    else
        std::printf("%-56s %10.2f %-3s target %8.1f %-3s %s%s\n", name, value, unit, target, unit,
                    value <= target ? "PASS" : "FAIL", cpuText.constData());
    std::fflush(stdout);
}

// The log pair as NAME.zlb / NAME.zlg in `logs`, hard-linked where it can be.
bool placeLog(const QString& header, const QString& data, const QString& logs, const QString& name) {
    const QString h = logs + "/" + name + ".zlb", d = logs + "/" + name + ".zlg";
    for (const auto& [from, to] : {std::pair{header, h}, std::pair{data, d}}) {
        QFile::remove(to);
        if (::link(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0 &&
            !QFile::copy(from, to))
            return false;
    }
    return true;
}

struct Child {
    BenchContext bc;
    TForm1 main{bc.ctx};
    explicit Child(const QString& header, const QString& data) {
        placeLog(header, data, bc.paths.logsDir(), QStringLiteral("GRANDE"));
        main.show();
        QCoreApplication::processEvents();
    }
    bool open() {
        if (!main.AbreLog(QStringLiteral("GRANDE"))) return false;
        QCoreApplication::processEvents();
        const LogGrid& g = main.logbook().grid();
        g.highestNumber(); // the indexes are built on first use: include them
        g.tally();
        return true;
    }
};

// One open in this fresh process: "open_ms rss_kb peak_kb qsos".
int childOpen(const QString& header, const QString& data) {
    Child c(header, data);
    resetPeak();
    const qint64 t0 = monotonicNs();
    const double c0 = bench::processCpuMs();
    if (!c.open()) return 1;
    const double ms = msSince(t0);
    const double cpu = bench::processCpuMs() - c0;
    std::printf("%f %lld %lld %d %f\n", ms, statusKb("VmRSS:"), statusKb("VmHWM:"),
                c.main.logbook().grid().qsoCount(), cpu);
    return 0;
}

int childOps(const QString& header, const QString& data, int targetQsos) {
    Child c(header, data);
    if (!c.open()) return 1;
    const Targets t = targetsFor(targetQsos);
    LogGrid& grid = c.main.logbook().grid();
    const QString rutaLog = c.main.logbook().session().rutaLog;

    QList<double> load, loadCpu;
    for (int run = 0; run < 5; ++run) {
        const qint64 t0 = monotonicNs();
        const double c0 = bench::processCpuMs();
        const GridLoadResult r = loadGridDump(rutaLog);
        load << msSince(t0);
        loadCpu << bench::processCpuMs() - c0;
        if (!r.ok) return 1;
    }
    line("load of the data file alone", median(load), t.load, "ms", median(loadCpu));

    QList<double> save, saveCpu;
    LogWriter& writer = c.main.logbook().writer();
    writer.flush();
    for (int run = 0; run < 5; ++run) {
        const qint64 t0 = monotonicNs();
        const double c0 = bench::processCpuMs();
        writer.requestSave(rutaLog, grid);
        writer.flush();
        save << msSince(t0);
        saveCpu << bench::processCpuMs() - c0;
    }
    line("background save, request to file on disk", median(save), t.save, "ms", median(saveCpu));
    QList<double> encode;
    for (int run = 0; run < 5; ++run) {
        const qint64 t0 = monotonicNs();
        const QByteArray bytes = encodeGridDump(grid.storeSnapshot(), QList<int>(kLogColumnCount, 64));
        encode << msSince(t0);
    }
    note(QStringLiteral("of which encoding %1 ms; the rest is the atomic replace and its flush to disk")
             .arg(median(encode), 0, 'f', 1));

    // Two-letter prefixes of calls spread through the log, typed as the operator types.
    QList<double> keys, keysCpu;
    int matches = 0;
    for (int run = 0; run < 5; ++run) {
        const int r = 1 + int(qint64(grid.qsoCount() - 1) * (run * 2 + 1) / 10);
        const QString prefix = grid.cell(colDistintivo, r).left(2);
        ui(c.main).Edit1->clear();
        QCoreApplication::processEvents();
        const qint64 t0 = monotonicNs();
        const double c0 = bench::processCpuMs();
        ui(c.main).Edit1->setText(prefix);
        QCoreApplication::processEvents();
        keys << msSince(t0);
        keysCpu << bench::processCpuMs() - c0;
        matches = std::max(matches, int(ui(c.main).ListBox1Items->rowCount()));
    }
    line("call-field keystroke, 2-character prefix", median(keys), t.keystroke, "ms", median(keysCpu));
    note(QStringLiteral("largest partial list: %1 QSOs").arg(matches));

    // The add itself on the interface thread (checks, grid, indexes, statistics, the save
    // request; the write is the writer thread's); the repaint that follows is shown apart.
    QList<double> add, addCpu, repaint;
    const int before = grid.qsoCount();
    for (int run = 0; run < 5; ++run) {
        ui(c.main).Edit1->setText(QStringLiteral("EA%1ZZZ").arg(run + 1));
        QCoreApplication::processEvents();
        qint64 t0 = monotonicNs();
        const double c0 = bench::processCpuMs();
        c.main.SpeedButton1Click();
        add << msSince(t0);
        addCpu << bench::processCpuMs() - c0;
        t0 = monotonicNs();
        QCoreApplication::processEvents();
        repaint << msSince(t0);
    }
    writer.flush();
    line("add one QSO (interface thread)", median(add), t.add, "ms", median(addCpu));
    note(QStringLiteral("then the window's repaint: %1 ms; QSOs added: %2")
             .arg(median(repaint), 0, 'f', 2)
             .arg(grid.qsoCount() - before));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == "--child-open") return childOpen(args[2], args[3]);
    if (args.size() >= 5 && args[1] == "--child-ops") return childOps(args[2], args[3], args[4].toInt());

    int qsos = 100000;
    quint32 seed = 880201;
    QString logPath, keepIn;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == "--qsos") qsos = args[i + 1].toInt();
        if (args[i] == "--seed") seed = args[i + 1].toUInt();
        if (args[i] == "--log") logPath = args[i + 1];
        if (args[i] == "--write-to") keepIn = args[i + 1];
    }
    QTemporaryDir tmp;
    const QDir dir(keepIn.isEmpty() ? tmp.path() : keepIn);
    QString header, data;
    if (!logPath.isEmpty()) {
        const OpenedLog opened = readLogFiles(logPath);
        if (!opened.ok) {
            std::printf("%s: %s (read 0, refused 1)\n", qPrintable(logPath), qPrintable(opened.error));
            return 1;
        }
        header = logPath;
        data = opened.dataPath;
        qsos = std::max(opened.data.rows - 2, 0);
        std::printf("log %s: read %d QSOs, added 0, refused 0\n", qPrintable(logPath), qsos);
    } else {
        header = dir.filePath("GRANDE.zlb");
        data = dir.filePath("GRANDE.zlg");
        QStringList h = padHeader({QStringLiteral("GRANDE"), QStringLiteral("28079"), QStringLiteral("EA4ZZ"),
                                   QStringLiteral("0")});
        h[14] = QStringLiteral("No");
        LogGrid grid;
        SyntheticLogOptions options;
        options.qsoCount = qsos;
        options.seed = seed;
        grid.replaceAll(generateSyntheticLog(options));
        if (!writeHeader(header, h) || !SaveStringGrid(grid, data)) return 1;
        std::printf("generated log: %d QSOs, seed %u, data file %.1f MB\n", qsos, seed,
                    double(QFileInfo(data).size()) / (1024.0 * 1024.0));
        if (!keepIn.isEmpty()) return 0; // only the log pair was wanted
    }
    std::fflush(stdout);

    QList<double> open, openCpu, rss, peak;
    for (int run = 0; run < 5; ++run) {
        QProcess p;
        p.start(QCoreApplication::applicationFilePath(), {"--child-open", header, data});
        if (!p.waitForFinished(600000) || p.exitCode() != 0) {
            std::printf("open failed: %s\n", p.readAllStandardError().constData());
            return 1;
        }
        const QList<QByteArray> f = p.readAllStandardOutput().trimmed().split(' ');
        open << f.value(0).toDouble();
        rss << f.value(1).toDouble() / 1024.0;
        peak << f.value(2).toDouble() / 1024.0;
        openCpu << f.value(4).toDouble();
    }
    const Targets t = targetsFor(qsos);
    line("open from the log window, indexes built", median(open), t.open, "ms", median(openCpu));
    line("memory after open (resident)", median(rss), t.memory, "MB");
    line("peak resident during open", median(peak), t.peak, "MB");
    QProcess ops;
    ops.setProcessChannelMode(QProcess::ForwardedChannels);
    ops.start(QCoreApplication::applicationFilePath(), {"--child-ops", header, data, QString::number(qsos)});
    if (!ops.waitForFinished(1200000) || ops.exitCode() != 0) return 1;
    return 0;
}
