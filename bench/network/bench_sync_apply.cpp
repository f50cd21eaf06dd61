// 1,000 LOG messages from another station, framed from a TCP stream and applied one by
// one to a 100,000-QSO log, with the QSO datagram on: the time each takes on the
// interface thread, and how many times the data file is written for them.
#include "common/synthetic_log.h"
#include "logbook/log_statistics.h"
#include "logbook/logbook.h"
#include "network/field_token.h"
#include "network/program_interface.h"
#include "network/sync_outbox.h"
#include "network/sync_receiver.h"
#include "network/sync_stream_decoder.h"
#include "platform/clock.h"
#include "platform/settings_store.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>

using namespace zel;

namespace {

// Builds one LOG message per index, so every QSO is distinct. For i=27 the call is EA7XB27 and
// TIME_ON is 1027; the hour cycles through 10 to 19 as i/60 grows.
QByteArray logMessage(int i) {
    const QString call = QStringLiteral("EA%1X%2").arg(i % 10).arg(QChar(u'A' + i % 26)) + QString::number(i);
    const QString inner =
        adif("BAND", "20M") + adif("CALL", call) + adif("FREQ", "14.074") + adif("MODE", "FT8") +
        adif("QSO_DATE", "20261214") +
        adif("TIME_ON", QStringLiteral("%1%2").arg(10 + i / 60 % 10).arg(i % 60, 2, 10, QChar('0'))) +
        adif("RST_SENT", "-10") + adif("RST_RCVD", "-12") + adif("GRIDSQUARE", "IN80") +
        adif("OPERATOR", "EA4XYZ") + adif("MATRI", "") + adif("COMMENT", "tnx qso");
    return syncWire("<COMMAND:3>Log " + adif("parameters", inner + "<EOR>"));
}

// Sorts its own copy of the list and picks the element at floor(p·n), clamped to the last one.
// With n=1000 and p=0.95 that is index 950; p=1.0 gives the maximum; an empty list gives 0.
double percentile(QList<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A missing or unparsable argument falls back to the default, or to 0, because toInt returns 0
    // on failure.
    const int qsos = argc > 1 ? QByteArray(argv[1]).toInt() : 100000;
    const int messages = argc > 2 ? QByteArray(argv[2]).toInt() : 1000;

    QTemporaryDir dir;
    SettingsStore settings;
    settings.open(dir.filePath("config.ini"));
    QUdpSocket sink; // the QSO datagrams go somewhere real, nobody reads them
    // Port 0 lets the system pick a free port; that port is stored under the datagram key so the
    // interface sends its QSO datagrams to this socket.
    sink.bind(QHostAddress::LocalHost, 0);
    settings.write(ProgramInterfaceSettings::kDatagramPortKey, QString::number(sink.localPort()));

    Logbook logbook;
    logbook.grid().replaceAll(bench::generateSyntheticLog({.qsoCount = qsos}));
    logbook.session().rutaLog = dir.filePath("bench.zlg");
    // The initial save happens before the write counter is read, so only writes caused by the
    // messages are counted.
    logbook.saveNow();
    const int writesBefore = logbook.writer().writesDone();

    bool processingRemote = false;
    SystemClock clock;
    SyncOutbox outbox(logbook, processingRemote);
    SyncReceiver receiver(logbook, processingRemote, clock, outbox);
    ProgramInterface api(logbook, receiver, &settings);
    api.setDatagramSending(true);
    SyncStreamDecoder stream;
    QObject::connect(&receiver, &SyncReceiver::statusText,
                     [](const QString& t) { std::fprintf(stderr, "status: %s\n", qPrintable(t)); });

    QList<QByteArray> wire;
    for (int i = 0; i < messages; ++i)
        wire << logMessage(i);

    QList<double> ms;
    ms.reserve(messages);
    QElapsedTimer total;
    total.start();
    // Every frame is wrapped before timing starts, so each sample covers framing plus applying on
    // this thread, not message building.
    for (const QByteArray& w : wire) {
        QElapsedTimer t;
        t.start();
        stream.append(w);
        QByteArray m;
        QString error;
        // One appended frame may yield zero or more messages; draining stops at the first result
        // other than Message, including an error.
        while (stream.next(&m, &error) == SyncStreamDecoder::Next::Message)
            receiver.submitMessage(m, SyncOrigin::master());
        ms << double(t.nsecsElapsed()) / 1e6;
    }
    const double totalMs = double(total.nsecsElapsed()) / 1e6;
    // Pending writes are flushed before the counter is read, so coalesced writes still queued are
    // included in the count.
    logbook.writer().flush();
    const int writes = logbook.writer().writesDone() - writesBefore;

    QElapsedTimer st;
    st.start();
    // Timed separately: one statistics pass over the whole grown log, as done once per burst.
    const LogStatistics stats = dameestadisticas(logbook.grid());
    const double statsMs = double(st.nsecsElapsed()) / 1e6;

    const double median = percentile(ms, 0.5);
    std::printf("Applying %d received LOG messages to a %d-QSO log (QSO datagram on)\n", messages, qsos);
    std::printf("  per message on the interface thread: median %.3f ms, p95 %.3f ms, max %.3f ms "
                "(target median <= 20 ms: %s)\n",
                median, percentile(ms, 0.95), percentile(ms, 1.0), median <= 20 ? "ok" : "FAIL");
    std::printf("  all %d messages: %.1f ms; QSOs now %d\n", messages, totalMs, logbook.grid().qsoCount());
    std::printf("  data file writes for them: %d (coalesced from %d requests)\n", writes, messages);
    std::printf("  statistics refresh of the whole log, once per burst: %.1f ms (%d QSOs)\n", statsMs,
                stats.qsos);
    // Succeeds only if every message added exactly one row, e.g. 100000 + 1000 = 101000 QSOs.
    return logbook.grid().qsoCount() == qsos + messages ? 0 : 1;
}
