// Three stations sharing one log on loopback, each on its own thread: a master and two
// slaves add 1,000 QSOs between them at the same time and each edits the QSOs it
// logged while the others' QSOs are still arriving. Every station must end with the
// same 1,000 QSOs, none lost, none twice, every edit on the QSO it was made on. The
// time from an add on one slave to its arrival on the other is measured on the way.
//
// Then a slave is killed, the others add, delete and edit for a while, and it joins again
// (sharing_rejoin_journey.cpp): nothing may be lost, doubled or brought back.
//
//   bench_sharing_three_stations [--seed N] [--away-seconds N] [--rejoin-only]
#include "logbook/logbook.h"
#include "network/sharing/sharing_link.h"
#include "network/sync_outbox.h"
#include "network/sync_receiver.h"
#include "platform/clock.h"
#include "sharing_rejoin_journey.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>

using namespace zel;

namespace {

using Clock = std::chrono::steady_clock;

struct Shared {
    std::atomic<int> masterPort{0};
    std::atomic<int> connected{0};
    std::atomic<bool> go{false};
    std::atomic<bool> stop{false};
    std::atomic<int> qsosSeen[3] = {0, 0, 0};
    std::atomic<int> editsSeen[3] = {0, 0, 0};
    std::atomic<int> actionsDone{0};
    int quota[3] = {334, 333, 333};
    int totalQsos = 1000;
    int totalEdits = 0;
    QMutex mutex;
    QHash<QString, Clock::time_point> addedOnA;
    QList<double> latencyMs; // A's adds as they arrive at B
    QList<LogRow> finalRows[3];
    QString tempDir;
};

QString callOf(int station, int i) {
    static const char* prefix[3] = {"EA3M", "EA1A", "EA2B"};
    return QString::fromLatin1(prefix[station]) + QStringLiteral("%1").arg(i, 4, 10, QChar('0'));
}

QsoRequest requestFor(int station, int i) {
    QsoRequest r;
    r.callsign = callOf(station, i);
    r.rstReceived = r.rstSent = QStringLiteral("59");
    r.band = QStringLiteral("20M");
    r.mode = QStringLiteral("SSB");
    r.operatorName = QStringLiteral("EA4OP%1").arg(station);
    r.frequency = QStringLiteral("14.200");
    r.dateText = QStringLiteral("2026/12/14");
    const int minute = (station * 400 + i) % 1440;
    r.timeText =
        QStringLiteral("%1:%2").arg(minute / 60, 2, 10, QChar('0')).arg(minute % 60, 2, 10, QChar('0'));
    return r;
}

// One station: its log book, its sending and receiving sides and its sockets, all on
// the thread that runs it, wired as the main window wires them.
void runStation(int index, Shared& shared) {
    const bool master = index == 0;
    Logbook logbook;
    logbook.grid().clear();
    logbook.session().rutaLog = shared.tempDir + QStringLiteral("/station%1.zlg").arg(index);
    bool remote = false;
    SystemClock clock;
    SyncOutbox outbox(logbook, remote);
    SyncReceiver receiver(logbook, remote, clock, outbox);
    SharingLink link;
    outbox.setLink(&link);
    QEventLoop loop;

    if (master) {
        QObject::connect(&link, &SharingLink::receivedFromSlave, &receiver,
                         [&](const QByteArray& wire, SyncPeerId peer) {
                             receiver.submitMessage(wire, SyncOrigin::slave(peer));
                         });
        QObject::connect(&receiver, &SyncReceiver::messageApplied, &link,
                         [&](SyncCommand command, const QByteArray& wire, SyncOrigin origin) {
                             if (origin.kind == SyncOrigin::Kind::Slave && command != SyncCommand::Diploma)
                                 link.send(command, wire, origin.peer);
                         });
        link.setRole(SharingLink::Role::Master);
        if (!link.listen(QHostAddress::LocalHost, 0)) qFatal("no listener");
        QObject::connect(&link, &SharingLink::slaveConnected, &link, [&] { ++shared.connected; });
        shared.masterPort = link.listeningPort();
    } else {
        while (shared.masterPort == 0)
            QThread::msleep(1);
        QObject::connect(&link, &SharingLink::receivedFromMaster, &receiver,
                         [&](const QByteArray& wire) { receiver.submitMessage(wire, SyncOrigin::master()); });
        link.setRole(SharingLink::Role::Slave);
        link.connectToMaster(QStringLiteral("127.0.0.1"), quint16(shared.masterPort.load()));
    }
    if (index == 2) {
        QObject::connect(&logbook, &Logbook::qsoAdded, &logbook, [&](int, const QsoAddOutcome& out) {
            const QString call = out.cells[colDistintivo];
            QMutexLocker lock(&shared.mutex);
            const auto it = shared.addedOnA.constFind(call);
            if (it != shared.addedOnA.constEnd())
                shared.latencyMs << std::chrono::duration<double, std::milli>(Clock::now() - *it).count();
        });
    }

    // Each tick adds one QSO of this station's share and edits one it added earlier.
    int added = 0, edited = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, &tick, [&] {
        if (!shared.go) return;
        if (added < shared.quota[index]) {
            if (index == 1) {
                QMutexLocker lock(&shared.mutex);
                shared.addedOnA.insert(callOf(index, added), Clock::now());
            }
            if (!logbook.addQso(requestFor(index, added)).ok()) qFatal("add refused");
            ++added;
            ++shared.actionsDone;
        }
        if (edited < added / 2) {
            const QString call = callOf(index, edited * 2);
            const QList<int> rows = logbook.grid().rowsOfCall(call);
            if (rows.size() == 1) {
                LogRow cells = logbook.grid().row(rows.first());
                cells[colComentarios] = QStringLiteral("E") + call;
                logbook.replaceQso(rows.first(), cells);
                outbox.sendEditOfRow(rows.first());
            }
            ++edited;
            ++shared.actionsDone;
        }
    });
    tick.start();
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, &watch, [&] {
        const LogGrid& g = logbook.grid();
        shared.qsosSeen[index] = g.qsoCount();
        int edits = 0;
        for (int r = 1; r <= g.qsoCount(); ++r)
            edits += g.cell(colComentarios, r).startsWith(u'E') ? 1 : 0;
        shared.editsSeen[index] = edits;
        if (shared.stop) {
            QMutexLocker lock(&shared.mutex);
            shared.finalRows[index] = g.snapshot().rows;
            loop.quit();
        }
    });
    watch.start();
    loop.exec();
    link.stopListening();
    link.closeMasterConnection(true);
    logbook.writer().flush();
}

long peakKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

double percentile(QList<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[std::min<qsizetype>(v.size() - 1, qsizetype(p * double(v.size())))];
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && qstrcmp(argv[1], "--station") == 0) return bench::runStationProcess(argc, argv);
    QCoreApplication app(argc, argv);
    bench::RejoinJourneyOptions rejoin;
    rejoin.seed = QRandomGenerator::system()->generate();
    bool rejoinOnly = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--seed") && i + 1 < args.size())
            rejoin.seed = args[++i].toUInt();
        else if (args[i] == QLatin1String("--away-seconds") && i + 1 < args.size())
            rejoin.awaySeconds = args[++i].toInt();
        else if (args[i] == QLatin1String("--rejoin-only"))
            rejoinOnly = true;
    }
    if (rejoinOnly) return bench::runRejoinJourney(rejoin) ? 0 : 1;
    QTemporaryDir dir;
    Shared shared;
    shared.tempDir = dir.path();
    for (int s = 0; s < 3; ++s)
        shared.totalEdits += shared.quota[s] / 2;
    QList<QThread*> threads;
    for (int s = 0; s < 3; ++s) {
        threads << QThread::create([s, &shared] { runStation(s, shared); });
        threads.last()->start();
    }
    const auto waitFor = [](const std::function<bool()>& done, int ms) {
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < ms)
            QThread::msleep(2);
        return done();
    };
    if (!waitFor([&] { return shared.connected == 2; }, 10000)) qFatal("slaves did not connect");
    QThread::msleep(100);
    QElapsedTimer run;
    run.start();
    shared.go = true;
    const auto settled = [&] {
        for (int s = 0; s < 3; ++s)
            if (shared.qsosSeen[s] != shared.totalQsos || shared.editsSeen[s] != shared.totalEdits)
                return false;
        return shared.actionsDone == shared.totalQsos + shared.totalEdits;
    };
    const bool inTime = waitFor(settled, 60000);
    const double runMs = double(run.elapsed());
    QThread::msleep(200); // anything late would still land now
    shared.stop = true;
    for (QThread* t : threads) {
        t->wait();
        delete t;
    }

    // Compare every station with what was logged and edited.
    QHash<QString, QString> expected; // call -> comment
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < shared.quota[s]; ++i)
            expected.insert(callOf(s, i), i % 2 == 0 && i / 2 < shared.quota[s] / 2
                                              ? QStringLiteral("E") + callOf(s, i)
                                              : QString());
    int lost = 0, duplicated = 0, misapplied = 0;
    for (int s = 0; s < 3; ++s) {
        QHash<QString, int> seen;
        const QList<LogRow>& rows = shared.finalRows[s];
        for (int r = 1; r < rows.size() - 1; ++r) {
            const QString call = rows[r][colDistintivo];
            if (++seen[call] > 1) ++duplicated;
            if (!expected.contains(call) || rows[r][colComentarios] != expected.value(call)) ++misapplied;
        }
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            if (!seen.contains(it.key())) ++lost;
    }
    const double p50 = percentile(shared.latencyMs, 0.5), p95 = percentile(shared.latencyMs, 0.95);
    const auto verdict = [](bool ok) { return ok ? "PASS" : "FAIL"; };
    std::printf("Three stations on loopback, %d QSOs added and %d edited at the same time\n",
                shared.totalQsos, shared.totalEdits);
    std::printf("  settled in %.0f ms%s\n", runMs, inTime ? "" : " (did not settle within 60 s)");
    for (int s = 0; s < 3; ++s)
        std::printf("  station %d: %lld QSOs\n", s, static_cast<long long>(shared.finalRows[s].size()) - 2);
    std::printf("  QSOs lost: %d (target 0) %s\n", lost, verdict(lost == 0));
    std::printf("  QSOs duplicated: %d (target 0) %s\n", duplicated, verdict(duplicated == 0));
    std::printf("  edits misapplied or missing: %d (target 0) %s\n", misapplied, verdict(misapplied == 0));
    std::printf(
        "  add on slave A to its arrival on slave B (%lld QSOs): median %.1f ms, p95 %.1f ms, max %.1f ms "
        "(target p95 <= 250 ms) %s\n",
        static_cast<long long>(shared.latencyMs.size()), p50, p95, percentile(shared.latencyMs, 1.0),
        verdict(p95 <= 250 && shared.latencyMs.size() == shared.quota[1]));
    std::printf("  peak memory: %ld kB\n", peakKb());
    std::fflush(stdout);
    const bool rejoined = bench::runRejoinJourney(rejoin);
    return inTime && lost == 0 && duplicated == 0 && misapplied == 0 && rejoined ? 0 : 1;
}
