// Marks a confirmed-mailbox download against a large log the way the eQSL panel does:
// the ADIF file is read into the table's rows, sorted newest first, then every row is
// marked through the index of the log. Usage: bench_eqsl_mark_all [mailbox.adi]
// Without a file, a mailbox of 10,000 records is made from QSOs of a synthetic 100,000-QSO
// log (drawn with another seed, a share of them absent from the log, some logged as FT4
// and listed as MFSK).
#include "common/synthetic_log.h"
#include "logbook/log_columns.h"
#include "logbook/logbook.h"
#include "platform/settings_store.h"
#include "services/eqsl/eqsl_service.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <cstdio>

using namespace zel;

namespace {

long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

void report(const char* name, double value, const char* unit, double target) {
    std::printf("%-46s %10.1f %s   target <= %g %s   %s\n", name, value, unit, target, unit,
                value <= target ? "PASS" : "FAIL");
}

QString field(const char* tag, const QString& value) {
    return QStringLiteral("<%1:%2>%3 ").arg(QLatin1String(tag)).arg(value.size()).arg(value);
}

QString mailboxFrom(const QList<LogRow>& rows, int count) {
    QRandomGenerator rng(777);
    QString text =
        QStringLiteral("ADIF 2 Export from eQSL.cc\r\n<PROGRAMID:21>eQSL.cc DownloadInBox\r\n<EOH>\r\n");
    const int qsos = int(rows.size()) - 2;
    for (int i = 0; i < count; ++i) {
        const LogRow& r = rows.at(1 + int(rng.bounded(qsos)));
        QString date = r.value(colFecha);
        date.remove(QLatin1Char('/'));
        QString time = r.value(colUTC);
        time.remove(QLatin1Char(':'));
        QString mode = r.value(colModo);
        if (mode == QLatin1String("FT4")) mode = QStringLiteral("MFSK");
        // One in five is a QSO this log does not hold.
        const QString call =
            i % 5 == 4 ? r.value(colDistintivo) + QStringLiteral("/P") : r.value(colDistintivo);
        text += field("CALL", call.toLower()) + field("QSO_DATE", date) + field("TIME_ON", time + "00") +
                field("BAND", r.value(colBanda).toLower()) + field("MODE", mode) + field("RST_SENT", "59") +
                field("RST_RCVD", "57") + field("QSLMSG", QStringLiteral("tnx qso 73")) +
                QStringLiteral("<EOR>\r\n");
    }
    return text;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    bench::SyntheticLogOptions options;
    options.qsoCount = 100000;
    options.modes << QStringLiteral("FT4");
    const QList<LogRow> rows = bench::generateSyntheticLog(options);
    LogGrid grid;
    grid.replaceAll(rows);

    QByteArray mailbox;
    if (argc > 1) {
        QFile f(QString::fromLocal8Bit(argv[1]));
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        mailbox = f.readAll();
    } else {
        mailbox = mailboxFrom(rows, 10000).toUtf8();
    }

    QElapsedTimer t;
    t.start();
    MailboxRead read = readEqslMailboxAdif(mailbox);
    sortMailboxNewestFirst(read.rows);
    const double readMs = t.nsecsElapsed() / 1e6;
    // The open log's indexes are built on its first use after opening (the first add's
    // duplicate check, say); the marks are timed both with them cold and warm.
    LogGrid warm;
    warm.replaceAll(rows);
    warm.rowsOfCall(QString());
    t.restart();
    const MarkAllOutcome marked = markAllReceived(grid, read.rows);
    const double markMs = t.nsecsElapsed() / 1e6;
    t.restart();
    markAllReceived(warm, read.rows);
    const double warmMs = t.nsecsElapsed() / 1e6;

    std::printf("mailbox rows %lld, log QSOs %d, newly marked %d, rows matched %lld\n",
                static_cast<long long>(read.rows.size()), grid.qsoCount(), marked.newlyMarked,
                static_cast<long long>(marked.rows.size()));
    report("read and sort the mailbox file", readMs, "ms", 300);
    report("mark all, log indexes not yet built", markMs, "ms", 300);
    report("mark all, log indexes built", warmMs, "ms", 300);

    // An add with the upload after it, as the switch "Enviar eQSL" asks: the request is
    // made and handed to a worker; the interface thread never waits for the service (here
    // a closed loopback port).
    QTemporaryDir dir;
    SettingsStore settings;
    settings.open(dir.filePath(QStringLiteral("config.ini")));
    settings.write(QStringLiteral("eQSLUrl"), QStringLiteral("https://127.0.0.1:9"));
    Logbook book;
    book.grid().replaceAll(rows);
    book.session().rutaLog = dir.filePath(QStringLiteral("BENCH.zlg"));
    EqslService eqsl(&settings, book);
    QObject::connect(&book, &Logbook::qsoAdded, &eqsl, [&eqsl](int row) {
        eqsl.upload(row, {QStringLiteral("ea4abc"), QStringLiteral("x")}, {});
    });
    double worstAdd = 0;
    for (int i = -1; i < 20; ++i) {
        QsoRequest req;
        req.callsign = QStringLiteral("EA%1ZZ").arg(i % 10);
        req.rstReceived = req.rstSent = QStringLiteral("59");
        req.band = QStringLiteral("20M");
        req.mode = QStringLiteral("SSB");
        req.dateText = QStringLiteral("2026/12/14");
        req.timeText = QStringLiteral("10:%1").arg(i + 1, 2, 10, QLatin1Char('0'));
        t.restart();
        book.addQso(req);
        // The first add builds the log's indexes, as the first add after opening does.
        if (i >= 0) worstAdd = qMax(worstAdd, t.nsecsElapsed() / 1e6);
    }
    report("one add with its eQSL upload, interface thread", worstAdd, "ms", 20);
    book.writer().flush();
    eqsl.cancelRequests();
    report("peak memory", peakKb() / 1024.0, "MB", 400);
    return 0;
}
