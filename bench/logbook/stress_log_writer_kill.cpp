// Kills a process that saves a 20,000-QSO log through LogWriter with SIGKILL at random
// moments, again and again, and checks after every kill that the data file is byte for
// byte one whole version of the log, never older than the last save the writer reported
// done. Every save writes a version of its own (one cell carries its number), so an older
// file cannot pass for a newer one.
//
//   stress_log_writer_kill [--trials N] [--seed S] [--log FILE.zlg]
//
// With --log the log is that real data file instead of the synthetic one.
#include "common/synthetic_log.h"
#include "logbook/log_files.h"
#include "logbook/log_writer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cstdio>

using namespace zel;

namespace {

constexpr int kQsos = 20000;
constexpr int kTargetTrials = 200;

struct BaseLog {
    QList<LogRow> rows;
    QList<int> widths;
};

BaseLog baseLog(const QString& realLog) {
    if (!realLog.isEmpty()) {
        GridLoadResult r = loadGridDump(realLog);
        if (!r.ok || r.dump.rows < 3) {
            std::fprintf(stderr, "No se puede leer %s: %s\n", qPrintable(realLog), qPrintable(r.error));
            std::exit(2);
        }
        return {r.dump.store.rows(), r.dump.widths};
    }
    bench::SyntheticLogOptions o;
    o.qsoCount = kQsos;
    return {bench::generateSyntheticLog(o), QList<int>(kLogColumnCount, 64)};
}

// Version n of the log: the first QSO's comment names the save.
QList<LogRow> version(const BaseLog& base, qint64 n) {
    QList<LogRow> rows = base.rows;
    rows[1][colComentarios] = QStringLiteral("guardado %1").arg(n);
    return rows;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The killed process: saves versions start, start+1, ... through the program's writer,
// saying "saving n" before a request and "done n" once the writer reports it on disk.
int runChild(const QString& path, qint64 start, const QString& realLog) {
    const BaseLog base = baseLog(realLog);
    LogWriter writer;
    std::atomic<bool> lastOk{false};
    QString lastError;
    QObject::connect(&writer, &LogWriter::saved, [&](const QString&, bool ok, const QString& error) {
        lastOk = ok;
        if (!ok) lastError = error;
    }); // direct: runs on the writer thread before flush() returns
    std::printf("ready\n");
    std::fflush(stdout);
    for (qint64 n = start;; ++n) {
        const QList<LogRow> rows = version(base, n);
        std::printf("saving %lld\n", n);
        std::fflush(stdout);
        writer.requestSave(path, rows, base.widths);
        writer.flush();
        if (!lastOk) {
            std::fprintf(stderr, "%s\n", qPrintable(lastError));
            return 1;
        }
        std::printf("done %lld\n", n);
        std::fflush(stdout);
    }
}

struct ChildReport {
    qint64 lastDone = -1;
    qint64 lastStarted = -1;
};

ChildReport parseChild(const QByteArray& out) {
    ChildReport r;
    for (const QByteArray& line : out.split('\n')) {
        if (line.startsWith("done "))
            r.lastDone = std::max(r.lastDone, line.mid(5).toLongLong());
        else if (line.startsWith("saving "))
            r.lastStarted = std::max(r.lastStarted, line.mid(7).toLongLong());
    }
    return r;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    if (args.size() >= 4 && args[1] == QLatin1String("--child"))
        return runChild(args[2], args[3].toLongLong(), args.value(4));

    int trials = kTargetTrials;
    quint32 seed = quint32(QDateTime::currentMSecsSinceEpoch());
    QString realLog;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--trials"))
            trials = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[i + 1].toUInt();
        else if (args[i] == QLatin1String("--log"))
            realLog = args[i + 1];
    }
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("ESTRES.zlg"));
    const BaseLog base = baseLog(realLog);

    // How long one save takes here, so the kills spread over whole saves.
    qint64 current = 0;
    QElapsedTimer t;
    {
        LogWriter writer;
        t.start();
        for (int i = 0; i < 3; ++i) {
            writer.requestSave(path, version(base, 0), base.widths);
            writer.flush();
        }
    }
    const qint64 saveUs = std::max<qint64>(1000, t.nsecsElapsed() / 3000);
    if (readAll(path) != encodeGridDump(version(base, 0), base.widths)) {
        std::fprintf(stderr, "La primera versión no se guardó bien.\n");
        return 2;
    }
    std::printf("stress_log_writer_kill: %lld rows, %lld bytes a save, %.1f ms a save, seed %u\n",
                qlonglong(base.rows.size() - 2), qlonglong(QFileInfo(path).size()), saveUs / 1000.0, seed);
    std::fflush(stdout);

    QRandomGenerator rng(seed);
    int losses = 0, killedMidSave = 0, strayFiles = 0, childFailures = 0;
    qint64 savesDone = 0;
    for (int trial = 0; trial < trials; ++trial) {
        QProcess child;
        child.setProcessChannelMode(QProcess::SeparateChannels);
        child.start(app.applicationFilePath(),
                    {QStringLiteral("--child"), path, QString::number(current + 1), realLog});
        QByteArray out;
        QElapsedTimer ready;
        ready.start();
        while (!out.contains("ready\n") && ready.elapsed() < 60000 && child.state() != QProcess::NotRunning) {
            child.waitForReadyRead(100);
            out += child.readAllStandardOutput();
        }
        if (!out.contains("ready\n")) {
            std::fprintf(stderr, "El proceso escritor no arrancó: %s\n",
                         child.readAllStandardError().constData());
            return 2;
        }
        // Anywhere from the first request to the middle of the fourth save.
        QThread::usleep(rng.bounded(quint32(saveUs * 7 / 2)));
        child.kill(); // SIGKILL
        child.waitForFinished(10000);
        out += child.readAllStandardOutput();
        if (child.exitStatus() != QProcess::CrashExit) {
            ++childFailures;
            std::fprintf(stderr, "El escritor terminó solo: %s\n", child.readAllStandardError().constData());
        }
        const ChildReport r = parseChild(out);
        const qint64 done = std::max(current, r.lastDone);
        savesDone += std::max<qint64>(0, r.lastDone - current);
        if (r.lastStarted > r.lastDone) ++killedMidSave;

        const QByteArray onDisk = readAll(path);
        if (onDisk == encodeGridDump(version(base, done), base.widths)) {
            current = done;
        } else if (r.lastStarted == done + 1 &&
                   onDisk == encodeGridDump(version(base, done + 1), base.widths)) {
            current = done + 1; // killed after the rename, before it could say so
        } else {
            ++losses;
            std::printf("  trial %d: the file is not version %lld%s (%lld bytes)\n", trial, done,
                        r.lastStarted > done ? " nor the one being saved" : "", qlonglong(onDisk.size()));
            current = done;
            saveGridDump(path, version(base, current), base.widths);
        }
        // Temporary files of an interrupted save are left beside the log; count and sweep them.
        const QStringList others = QDir(dir.path())
                                       .entryList(QDir::Files | QDir::Hidden)
                                       .filter(QRegularExpression(QStringLiteral("^(?!ESTRES\\.zlg$)")));
        strayFiles += int(others.size());
        for (const QString& f : others)
            QFile::remove(dir.filePath(f));
    }

    std::printf("trials %d (target >= %d), saves reported done %lld, kills during a save %d, "
                "temporary files left by a kill %d\n",
                trials, kTargetTrials, savesDone, killedMidSave, strayFiles);
    const bool pass = losses == 0 && childFailures == 0 && trials >= kTargetTrials;
    std::printf("%-48s %d (target 0): %s\n", "losses (file neither old nor new, or older)", losses,
                pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
