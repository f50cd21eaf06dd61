// Shows eQSL mailbox files the size the service sends for a busy station (13 MB) and the
// largest reply the program takes (32 MB) the way the program does once the reply is here:
// the file's bytes into table rows, sorted newest first, handed to the open "Panel de eQSL"
// (offscreen), which fills and paints its table; then the panel is closed. Prints the time,
// the memory the process needed beyond what it held before the reply came (as a multiple
// of the reply) and the heap still in use after the panel closed, beside what it was before.
// Usage: bench_eqsl_mailbox_memory [mailbox.adi]   (each size is measured in a process of its own)
// Without a file, mailboxes are made from QSOs of a synthetic log, with the fields eQSL
// writes into its files, messages in several languages (UTF-8) and calls in lower case; the
// seed is drawn at each run and printed.
#include "common/synthetic_log.h"
#include "logbook/log_columns.h"
#include "platform/app_context.h"
#include "services/eqsl/eqsl_messages.h"
#include "services/eqsl/eqsl_windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <malloc.h>

using namespace zel;

namespace {

long statusKb(const char* key) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

// From here on VmHWM is the peak of what follows.
void resetPeak() {
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    if (refs.open(QIODevice::WriteOnly)) refs.write("5");
}

void report(const QString& name, double value, const char* unit, double target) {
    std::printf("%-58s %9.2f %-3s target <= %-6g %s\n", qPrintable(name), value, unit, target,
                value <= target ? "PASS" : "FAIL");
}

void field(QByteArray& out, const char* tag, const QByteArray& value) {
    out.append('<').append(tag).append(':').append(QByteArray::number(value.size())).append('>');
    out.append(value).append(' ');
}

QByteArray mailboxOf(const QList<LogRow>& rows, qsizetype bytes, quint32 seed) {
    QRandomGenerator rng(seed);
    const QList<QByteArray> messages = {
        "TNX QSO 73",
        "Thank You for this nice QSO, 73",
        "Gracias por el QSO, 73 de EA",
        "Vielen Dank f\xc3\xbcr das QSO, 73",
        "Merci pour le QSO, 73 de F",
        "Dzi\xc4\x99kuj\xc4\x99 za QSO",
        "\xd0\xa1\xd0\xbf\xd0\xb0\xd1\x81\xd0\xb8\xd0\xb1\xd0\xbe \xd0\xb7\xd0\xb0 QSO 73"};
    QByteArray out;
    out.reserve(bytes + 4096);
    out.append("ADIF 3 Export from eQSL.cc\r\nReceived eQSLs for EA4ABC\r\n"
               "<PROGRAMID:21>eQSL.cc DownloadInBox\r\n<ADIF_Ver:5>3.1.0\r\n<EOH>\r\n");
    const int qsos = int(rows.size()) - 2;
    while (out.size() < bytes) {
        const LogRow& r = rows.at(1 + int(rng.bounded(qsos)));
        QByteArray date = r.value(colFecha).toLatin1();
        date.replace("/", "");
        QByteArray time = r.value(colUTC).toLatin1();
        time.replace(":", "");
        QByteArray mode = r.value(colModo).toLatin1();
        if (mode == "FT4") mode = "MFSK";
        field(out, "CALL", r.value(colDistintivo).toLower().toUtf8());
        field(out, "QSO_DATE", date);
        field(out, "TIME_ON", time + "00");
        field(out, "BAND", r.value(colBanda).toLower().toLatin1());
        field(out, "MODE", mode);
        field(out, "RST_SENT", "59");
        field(out, "RST_RCVD", "57");
        field(out, "QSL_SENT", "Y");
        field(out, "QSL_SENT_VIA", "E");
        field(out, "QSLMSG", messages.at(int(rng.bounded(int(messages.size())))));
        field(out, "GRIDSQUARE", "IN80dk");
        field(out, "APP_EQSL_AG", "Y");
        out.append("<EOR>\r\n");
    }
    return out;
}

double heapInUseMb() {
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

void settle() {
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
}

// `reply` is made by `make` once the panel is open, so the panel's own memory is part of
// what the process held before.
void measure(const QString& what, const std::function<QByteArray()>& make, double timeTargetS) {
    AppContext ctx;
    TForm26 panel(ctx, nullptr, nullptr);
    panel.show();
    settle();
    const double heapBeforeMb = heapInUseMb();
    QByteArray reply = make();
    const double replyMb = reply.size() / (1024.0 * 1024.0);
    // What the process holds with the reply in hand, as the network layer hands it over.
    // Memory freed while the reply was made goes back first, or the fill would reuse it
    // unseen by the peak.
    malloc_trim(0);
    const long heldKb = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    qsizetype rows = 0;
    {
        // What the service does with the file, then the panel's fill and its first paint.
        MailboxRead read = readEqslMailboxAdif(reply);
        sortMailboxNewestFirst(read.rows);
        rows = read.rows.size();
        panel.mailboxLoaded(read.rows, read.error);
    }
    reply = QByteArray();
    panel.repaint();
    settle();
    const double seconds = t.nsecsElapsed() / 1e9;
    const long peakKb = statusKb("VmHWM:");
    const double neededMb = (peakKb - heldKb) / 1024.0 + replyMb;
    const bool shown = panel.StringGrid1->rowCount() == rows + 1;
    panel.reject();
    settle();
    const double heldAfterMb = heapInUseMb() - heapBeforeMb;
    std::printf("%s: %.1f MB, %lld rows%s\n", qPrintable(what), replyMb, static_cast<long long>(rows),
                shown ? "" : " (NOT ALL SHOWN)");
    report(what + QStringLiteral(", read, sort and fill"), seconds, "s", timeTargetS);
    report(what + QStringLiteral(", peak memory (reply included) / reply"), neededMb / replyMb, "x", 4);
    // "Near the baseline": less than a twentieth of the reply kept once the panel closed.
    report(what + QStringLiteral(", heap held after close / reply"), std::max(0.0, heldAfterMb) / replyMb,
           "x", 0.05);
    std::printf("%-58s %9.2f MB (heap before the reply %.2f MB)\n",
                qPrintable(what + QStringLiteral(", heap held after close")), heldAfterMb, heapBeforeMb);
    if (!shown) std::exit(1);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] != QLatin1String("--made")) {
        const QString path = args[1];
        measure(
            QStringLiteral("mailbox file"),
            [path] {
                QFile f(path);
                if (!f.open(QIODevice::ReadOnly)) {
                    std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                    std::exit(1);
                }
                return f.readAll();
            },
            10);
        return 0;
    }
    if (args.size() > 3) {
        // One size per process, so that no size finds the heap of another already grown.
        const int mb = args[2].toInt();
        const quint32 seed = args[3].toUInt();
        measure(
            QStringLiteral("%1 MB mailbox").arg(mb),
            [mb, seed] {
                bench::SyntheticLogOptions options;
                options.qsoCount = 50000;
                options.seed = seed;
                options.modes << QStringLiteral("FT4");
                const QList<LogRow> rows = bench::generateSyntheticLog(options);
                return mailboxOf(rows, qsizetype(mb) * 1024 * 1024, seed + quint32(mb));
            },
            mb <= 13 ? 5 : 10);
        std::printf("peak memory of the whole run: %.1f MB\n", statusKb("VmHWM:") / 1024.0);
        std::fflush(stdout);
        return 0;
    }
    const quint32 seed = QRandomGenerator::system()->generate();
    std::printf("seed %u\n", seed);
    std::fflush(stdout);
    // 13 MB: a busy station's inbox; 32 MB: the largest reply the program takes.
    for (const char* mb : {"13", "32"}) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedChannels);
        one.start(app.applicationFilePath(),
                  {QStringLiteral("--made"), QLatin1String(mb), QString::number(seed)});
        if (!one.waitForFinished(-1) || one.exitCode() != 0) return 1;
    }
    return 0;
}
