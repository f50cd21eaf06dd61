// The one writer of log data files: snapshots, coalescing, flush, and files that stay
// whole when the writing process is killed.
#include "crash_logs.h"
#include "logbook/log_files.h"
#include "logbook/log_writer.h"
#include "logbook/logbook.h"
#include "platform/atomic_file.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>
#include <utility>

using namespace zel;
using zel::test::readAll;

namespace {

LogRow qsoRow(int number, const QString& call) {
    LogRow r = LogGrid::emptyRow();
    r[colNumeral] = formatQsoNumber(number);
    r[colDistintivo] = call;
    r[colBanda] = QStringLiteral("40M");
    r[colModo] = QStringLiteral("SSB");
    r[colNombre] = QStringLiteral("Begoña");
    return r;
}

void fill(LogGrid& grid, int qsos) {
    QList<LogRow> rows{LogGrid::titleRow()};
    for (int i = 1; i <= qsos; ++i)
        rows << qsoRow(i, QStringLiteral("EA%1ABC").arg(i));
    LogRow entry = LogGrid::emptyRow();
    entry[colNumeral] = QStringLiteral(">>");
    rows << entry;
    grid.replaceAll(rows);
}

QList<int> widthsOf(const LogGrid& g) {
    QList<int> w;
    for (int c = 0; c < g.colCount(); ++c)
        w << g.colWidth(c);
    return w;
}

} // namespace

class TestLogWriter : public QObject {
    Q_OBJECT
  private slots:
    void burstCoalescesIntoCompleteSnapshots();
    void snapshotIsTakenAtRequest();
    void flushWaitsForEveryFile();
    void saveNowReportsItsOwnWrite();
    void emptyPathWritesNothing();
    void closingDrainsPendingWrites();
    void logbookSavesAfterAddAndDelete();
    void killedWriterLeavesOldOrNewLog();
};

void TestLogWriter::burstCoalescesIntoCompleteSnapshots() {
    QTemporaryDir dir;
    const QString path = dir.filePath("RAFAGA.zlg");
    LogGrid grid;
    fill(grid, 3000);
    QList<LogStore> snapshots; // each as cheap as the writer's own
    QMutex mutex;
    QList<int> written; // snapshot index of every file the writer produced
    QStringList problems;
    // The writer is held inside its first write until the burst has been asked for, so
    // the burst piles up behind it however fast or slow this machine is.
    QSemaphore holding, resume;
    bool first = true;
    {
        LogWriter writer;
        // Lets the writer go on even when a check below gives up early.
        const auto release = qScopeGuard([&resume] { resume.release(1000); });
        connect(
            &writer, &LogWriter::saved, &writer,
            [&](const QString& p, bool ok, const QString&) {
                // Runs on the writer thread, before it starts the next write.
                const GridLoadResult r = loadGridDump(p);
                {
                    QMutexLocker lock(&mutex);
                    if (!ok || !r.ok) {
                        problems << QStringLiteral("write failed or unreadable");
                    } else {
                        const int index = r.dump.rows - 3003;
                        if (index < 0 || index >= snapshots.size() ||
                            r.dump.store.rows() != snapshots[index].rows())
                            problems << QStringLiteral("file is not a requested snapshot (rows %1)")
                                            .arg(r.dump.rows);
                        written << index;
                    }
                }
                if (std::exchange(first, false)) {
                    holding.release();
                    resume.acquire();
                }
            },
            Qt::DirectConnection);
        for (int i = 0; i < 100; ++i) {
            grid.addQsoAtEntryRow(qsoRow(3001 + i, QStringLiteral("F%1XYZ").arg(i)));
            {
                QMutexLocker lock(&mutex);
                snapshots << grid.storeSnapshot();
            }
            writer.requestSave(path, grid);
            if (i == 0) QVERIFY(holding.tryAcquire(1, 20000));
        }
        resume.release();
        writer.flush();
        QCOMPARE(readAll(path), encodeGridDump(snapshots.last(), widthsOf(grid)));
        // The 99 requests made while the first write was held became one write.
        QCOMPARE(writer.writesDone(), 2);
    } // the writer thread has ended: `written` is complete
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(", ")));
    QCOMPARE(written, (QList<int>{0, 99}));
}

void TestLogWriter::snapshotIsTakenAtRequest() {
    QTemporaryDir dir;
    LogGrid grid;
    fill(grid, 5000);
    LogWriter writer;
    const QString path = dir.filePath("FOTO.zlg");
    const QByteArray expected = encodeGridDump(grid.snapshot().rows, widthsOf(grid));
    writer.requestSave(path, grid);
    // The grid goes on changing while the file is written.
    for (int i = 0; i < 50; ++i) {
        grid.setCell(colNombre, 1 + i, QStringLiteral("cambiado"));
        grid.deleteRow(grid.rowCount() - 2);
    }
    grid.setColWidth(colNombre, 300);
    writer.flush();
    QCOMPARE(readAll(path), expected);
}

void TestLogWriter::flushWaitsForEveryFile() {
    QTemporaryDir dir;
    LogGrid big, small;
    fill(big, 15000);
    fill(small, 5);
    LogWriter writer;
    const QByteArray bigBytes = encodeGridDump(big.snapshot().rows, widthsOf(big));
    for (int round = 0; round < 4; ++round) {
        // Keep the writer busy, then queue X, Y and X again: the second X takes the
        // place of the first, ahead of Y. Flush must still wait for Y.
        writer.requestSave(dir.filePath("OCUPADO.zlg"), big);
        const QString x = dir.filePath(QStringLiteral("X%1.zlg").arg(round));
        const QString y = dir.filePath(QStringLiteral("Y%1.zlg").arg(round));
        writer.requestSave(x, small);
        writer.requestSave(y, big);
        writer.requestSave(x, small);
        writer.flush();
        QVERIFY2(QFile::exists(y), qPrintable(QStringLiteral("round %1").arg(round)));
        QCOMPARE(readAll(y), bigBytes);
    }
}

void TestLogWriter::saveNowReportsItsOwnWrite() {
    QTemporaryDir dir;
    LogGrid big, grid;
    fill(big, 15000);
    fill(grid, 3);
    LogWriter writer;
    const QString good = dir.filePath("BUENO.zlg");
    const QString bad = dir.filePath("no/existe/MALO.zlg");
    writer.requestSave(dir.filePath("OCUPADO.zlg"), big);
    writer.requestSave(good, grid);
    writer.requestSave(bad, grid);
    QString error;
    // Joins the waiting request for the same file, which is written before the bad one.
    QVERIFY(writer.saveNow(good, grid, &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!writer.saveNow(bad, grid, &error));
    QVERIFY(!error.isEmpty());
    QVERIFY(writer.saveNow(good, grid, &error));
    QVERIFY(!writer.saveNow(QString(), grid));
}

void TestLogWriter::emptyPathWritesNothing() {
    QTemporaryDir dir;
    Logbook book;
    book.saveInBackground(); // no log open
    QVERIFY(!book.saveNow());
    book.writer().flush();
    QCOMPARE(book.writer().writesDone(), 0);
    QVERIFY(QDir(dir.path()).isEmpty());
}

void TestLogWriter::closingDrainsPendingWrites() {
    QTemporaryDir dir;
    LogGrid grid;
    fill(grid, 5000);
    const QByteArray expected = encodeGridDump(grid.snapshot().rows, widthsOf(grid));
    {
        LogWriter writer;
        writer.requestSave(dir.filePath("A.zlg"), grid);
        writer.requestSave(dir.filePath("B.zlg"), grid);
    }
    QCOMPARE(readAll(dir.filePath("A.zlg")), expected);
    QCOMPARE(readAll(dir.filePath("B.zlg")), expected);
}

void TestLogWriter::logbookSavesAfterAddAndDelete() {
    QTemporaryDir dir;
    Logbook book;
    book.session().rutaLog = dir.filePath("LOG.zlg");
    QsoRequest req;
    req.callsign = "EA1ABC";
    req.rstReceived = req.rstSent = "59";
    req.band = "40M";
    req.mode = "SSB";
    req.dateText = "2024/05/01";
    req.timeText = "10:00";
    QVERIFY(book.addQso(req).ok());
    req.callsign = "EA2BCD";
    QVERIFY(book.addQso(req).ok());
    QCOMPARE(book.progresivo, 3);
    book.writer().flush();
    LogGrid back;
    QVERIFY(LoadStringGrid(back, book.session().rutaLog));
    QCOMPARE(back.qsoCount(), 2);
    QCOMPARE(back.cell(colDistintivo, 2), QString("EA2BCD"));
    QCOMPARE(back.cell(colNumeral, 3), QString(">>"));
    QVERIFY(!book.deleteQso(0));
    QVERIFY(!book.deleteQso(3)); // the entry row
    QVERIFY(book.deleteQso(1));
    book.writer().flush();
    QVERIFY(LoadStringGrid(back, book.session().rutaLog));
    QCOMPARE(back.qsoCount(), 1);
    QCOMPARE(back.cell(colDistintivo, 1), QString("EA2BCD"));
}

void TestLogWriter::killedWriterLeavesOldOrNewLog() {
    QTemporaryDir dir;
    const QString path = dir.filePath("GRANDE.zlg");
    constexpr int kQsos = 8000;
    const QByteArray logA = encodeGridDump(test::crashTestLog(kQsos, 0), test::crashTestWidths());
    const QByteArray logB = encodeGridDump(test::crashTestLog(kQsos, 1), test::crashTestWidths());
    QVERIFY(parseGridDump(logA).ok && parseGridDump(logB).ok);
    QRandomGenerator random(20240501);
    qint64 saveMs = 10;
    int midSave = 0;
    for (int kill = 0; kill < 6; ++kill) {
        QProcess child;
        child.start(QStringLiteral(ZEL_CRASH_WRITER), {path, QString::number(kQsos)});
        QVERIFY(child.waitForStarted(5000));
        // The first run lets one save finish, so that an old log exists, and times it.
        // Every run then kills the writer somewhere inside the next couple of saves.
        QElapsedTimer timer;
        QString last;
        auto reached = [&] {
            return kill == 0 ? last == QLatin1String("saved 0") : last.startsWith("saving");
        };
        // Bounded, but for a busy machine: a sanitised child building its log can take a while.
        QElapsedTimer limit;
        limit.start();
        while (!reached() && limit.elapsed() < 120000) {
            if (!child.canReadLine() && !child.waitForReadyRead(1000)) continue;
            while (!reached() && child.canReadLine()) {
                last = QString::fromLatin1(child.readLine()).trimmed();
                if (last == QLatin1String("saving 0")) timer.start();
            }
        }
        QVERIFY2(reached(), qPrintable(QStringLiteral("kill %1, last \"%2\": %3")
                                           .arg(kill)
                                           .arg(last, QString::fromLocal8Bit(child.readAllStandardError()))));
        if (kill == 0) saveMs = std::max<qint64>(timer.elapsed(), 10);
        QThread::msleep(random.bounded(int(saveMs) * 2));
        child.kill(); // SIGKILL
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        while (child.canReadLine())
            last = QString::fromLatin1(child.readLine()).trimmed();
        if (last.startsWith(QLatin1String("saving"))) ++midSave;
        const QByteArray onDisk = readAll(path);
        QVERIFY2(onDisk == logA || onDisk == logB,
                 qPrintable(QStringLiteral("kill %1: %2 bytes").arg(kill).arg(onDisk.size())));
    }
    QVERIFY2(midSave > 0, "no kill landed inside a save");
    // The next save clears the temporaries the killed saves left beside the log.
    QString error;
    QVERIFY2(saveAtomically(path, logA, &error), qPrintable(error));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"GRANDE.zlg"});
}

QTEST_GUILESS_MAIN(TestLogWriter)
#include "tst_log_writer.moc"
