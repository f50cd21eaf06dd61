// Reads eQSL mailbox files the size the service sends for a busy station (13 MB) and the
// largest reply the program takes (32 MB) the way the panel does once the reply is here:
// the file's bytes into table rows, sorted newest first. Prints the time and the memory the
// process needed beyond what it held before the reply came, as a multiple of the reply.
// Usage: bench_eqsl_mailbox_memory [mailbox.adi]   (each size is measured in a process of its own)
// Without a file, mailboxes are made from QSOs of a synthetic log, with the fields eQSL
// writes into its files, messages in several languages (UTF-8) and calls in lower case.
#include "common/synthetic_log.h"
#include "logbook/log_columns.h"
#include "services/eqsl/eqsl_messages.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>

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

void measure(const QString& what, QByteArray reply, double timeTargetS) {
    const double replyMb = reply.size() / (1024.0 * 1024.0);
    // What the process holds with the reply in hand, as the network layer hands it over.
    const long heldKb = statusKb("VmRSS:");
    resetPeak();
    QElapsedTimer t;
    t.start();
    MailboxRead read = readEqslMailboxAdif(reply);
    sortMailboxNewestFirst(read.rows);
    const double seconds = t.nsecsElapsed() / 1e9;
    const long peakKb = statusKb("VmHWM:");
    const double neededMb = (peakKb - heldKb) / 1024.0 + replyMb;
    std::printf("%s: %.1f MB, %lld rows\n", qPrintable(what), replyMb,
                static_cast<long long>(read.rows.size()));
    report(what + QStringLiteral(", read and sort"), seconds, "s", timeTargetS);
    report(what + QStringLiteral(", memory (reply included) / reply"), neededMb / replyMb, "x", 4);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() > 1 && args[1] != QLatin1String("--made")) {
        QFile f(args[1]);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        measure(QStringLiteral("mailbox file"), f.readAll(), 10);
        return 0;
    }
    if (args.size() > 2) {
        // One size per process, so that no size finds the heap of another already grown.
        const int mb = args[2].toInt();
        bench::SyntheticLogOptions options;
        options.qsoCount = 50000;
        options.seed = 4242;
        options.modes << QStringLiteral("FT4");
        const QList<LogRow> rows = bench::generateSyntheticLog(options);
        measure(QStringLiteral("%1 MB mailbox").arg(mb),
                mailboxOf(rows, qsizetype(mb) * 1024 * 1024, quint32(mb)), mb <= 13 ? 5 : 10);
        std::printf("peak memory of the whole run: %.1f MB\n", statusKb("VmHWM:") / 1024.0);
        std::fflush(stdout);
        return 0;
    }
    // 13 MB: a busy station's inbox; 32 MB: the largest reply the program takes.
    for (const char* mb : {"13", "32"}) {
        QProcess one;
        one.setProcessChannelMode(QProcess::ForwardedChannels);
        one.start(app.applicationFilePath(), {QStringLiteral("--made"), QLatin1String(mb)});
        if (!one.waitForFinished(-1) || one.exitCode() != 0) return 1;
    }
    return 0;
}
