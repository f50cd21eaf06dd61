// Three stations sharing one log while the link drops in the ways a multi-operator team
// meets: a link cut (a TCP proxy between a slave and its master is killed while messages
// are in flight), the master killed and started again, and a change of master (the
// master dies, a slave becomes the master, the old master joins it as a slave).
//
// Each station is a process of its own running the program's main window offscreen with
// its log sharing and program interface, on its own folder. QSOs arrive through each
// station's program interface (TCP, sync LOG messages, as a decoder program sends them)
// and from its operator; deletes and edits are the operator's. Around each drop:
//   - the returning station logs and edits in the last seconds before it, without
//     waiting for anything to arrive;
//   - the others delete, re-time and re-comment QSOs it logged or changed then;
//   - the returning station deletes, edits and logs while away;
//   - the same call is logged in the same minute on two bands by two stations, and each
//     row is then changed on its own.
// When the returning station has joined again, the log files on every station's disk are
// read and compared with what every station's operator and program did, in the order
// they did it. Counted per drop kind, over all stations:
//   lost         a QSO that stands is missing
//   duplicated   a QSO stands more than once
//   resurrected  a deleted QSO is back
//   reverted     a QSO holds the values of an earlier state (a later edit undone)
//   misapplied   a QSO holds values it never had (another QSO's edit), or nobody logged it
//
//   bench_sharing_drops [--seed N] [--kind cut|restart|change] [--away-seconds N] [--verbose]
// (--verbose lists every QSO counted, station by station.)
//
// Without --seed each drop kind runs on a seed drawn at run time, printed with it.
#include "sharing_rejoin_journey.h"
#include "station_driver.h"

#include "logbook/log_files.h"
#include "logbook/log_grid.h"
#include "network/sync_message.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

using namespace zel;
using namespace zel::bench;

namespace {

const QString kLog = QStringLiteral("EQUIPO");
const QString kDate = QStringLiteral("20261214");

// ---------------------------------------------------------------------------------------
// A TCP proxy on its own thread: what a slave sends goes to the master and back. Cutting
// it resets every connection through it and stops listening; restoring listens again on
// the same port.

class Proxy : public QObject {
  public:
    explicit Proxy(quint16 target) : target_(target) {
        // A child, so it moves to the proxy's thread with it.
        server_.setParent(this);
        connect(&server_, &QTcpServer::newConnection, this, &Proxy::accept);
    }
    quint16 listen() {
        if (!server_.isListening() && !server_.listen(QHostAddress::LocalHost, port_)) return 0;
        port_ = server_.serverPort();
        return port_;
    }
    void cut() {
        server_.close();
        for (const auto& pair : pairs_) {
            if (pair.first) pair.first->abort();
            if (pair.second) pair.second->abort();
        }
        pairs_.clear();
    }
    void setTarget(quint16 target) { target_ = target; }

  private:
    void accept() {
        while (QTcpSocket* in = server_.nextPendingConnection()) {
            auto* out = new QTcpSocket(this);
            in->setParent(this);
            pairs_.append(qMakePair(QPointer<QTcpSocket>(in), QPointer<QTcpSocket>(out)));
            const auto pipe = [](QTcpSocket* from, QTcpSocket* to) {
                connect(from, &QTcpSocket::readyRead, to, [from, to] {
                    if (to->state() == QAbstractSocket::ConnectedState) to->write(from->readAll());
                });
                connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
            };
            connect(out, &QTcpSocket::connected, in, [in, out] {
                // What the slave said before the master's side was up.
                if (in->bytesAvailable()) out->write(in->readAll());
            });
            pipe(in, out);
            pipe(out, in);
            out->connectToHost(QHostAddress::LocalHost, target_);
        }
    }

    QTcpServer server_;
    quint16 target_ = 0;
    quint16 port_ = 0;
    QList<QPair<QPointer<QTcpSocket>, QPointer<QTcpSocket>>> pairs_;
};

class ProxyThread {
  public:
    explicit ProxyThread(quint16 target) {
        thread_.start();
        proxy_ = new Proxy(target);
        proxy_->moveToThread(&thread_);
    }
    ~ProxyThread() {
        QMetaObject::invokeMethod(
            proxy_, [p = proxy_] { delete p; }, Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait(10000);
    }
    quint16 listen() {
        quint16 port = 0;
        QMetaObject::invokeMethod(
            proxy_, [&] { port = proxy_->listen(); }, Qt::BlockingQueuedConnection);
        return port;
    }
    void cut() {
        QMetaObject::invokeMethod(
            proxy_, [this] { proxy_->cut(); }, Qt::BlockingQueuedConnection);
    }

  private:
    QThread thread_;
    Proxy* proxy_ = nullptr;
};

// ---------------------------------------------------------------------------------------
// What should stand: every QSO by call and band, its values and every earlier state.

struct Qso {
    QString time, comment;
    bool deleted = false;
    QList<QPair<QString, QString>> earlier; // (time, comment) before each change
};

struct Counts {
    int lost = 0, duplicated = 0, resurrected = 0, reverted = 0, misapplied = 0;
    bool settled = false;
    int stations = 0;
    qint64 expected = 0;
};

enum class Drop { Cut, MasterRestart, MasterChange };

const char* dropName(Drop d) {
    switch (d) {
    case Drop::Cut:
        return "link cut (proxy killed) between slave A and the master";
    case Drop::MasterRestart:
        return "master M killed and started again as master";
    case Drop::MasterChange:
        return "master M killed, slave B becomes master, M joins B as a slave";
    }
    return "";
}

class Journey {
  public:
    Journey(Drop drop, quint32 seed, int awaySeconds, bool verbose)
        : drop_(drop), random_(seed), awaySeconds_(awaySeconds), verbose_(verbose) {}

    Counts run();
    int adds = 0, deletes = 0, timeEdits = 0, commentEdits = 0;

  private:
    QString key(const QString& call, const QString& band) const { return call + QLatin1Char('/') + band; }
    QString nextTime() { return hhmm(minute_++); }
    // A QSO through the station's program interface, as a decoder program sends it.
    void apiAdd(int station, const QString& call);
    void operatorAdd(int station, const QString& call, const QString& time, const QString& band = {});
    bool operatorDelete(int station, const QString& k);
    bool operatorEdit(int station, const QString& k, bool moveTime, const QString& comment);
    QString newCall(int station) {
        static const char* prefix[3] = {"EA3M", "EA1A", "EA2B"};
        return QString::fromLatin1(prefix[station]) + QStringLiteral("%1").arg(serial_++, 4, 10, QChar('0'));
    }
    QSet<QString> keysHeldBy(int station);
    // Waits (bounded) until every running station holds the same QSOs as the record.
    bool settle(std::initializer_list<int> stations, int ms);
    void connectApi(int station);
    Counts count();

    Drop drop_;
    QRandomGenerator random_;
    int awaySeconds_;
    bool verbose_;
    QTemporaryDir dir_;
    std::unique_ptr<Station> st_[3]; // 0 M, 1 A, 2 B
    std::unique_ptr<QTcpSocket> api_[3];
    quint16 apiPort_[3] = {0, 0, 0};
    QHash<QString, Qso> record_;
    QHash<QString, QString> bandOf_; // key -> band
    int minute_ = 0, serial_ = 0;
};

void Journey::connectApi(int s) {
    apiPort_[s] = quint16(st_[s]->must(QStringLiteral("api")).toUInt());
    api_[s] = std::make_unique<QTcpSocket>();
    api_[s]->connectToHost(QHostAddress::LocalHost, apiPort_[s]);
    if (!api_[s]->waitForConnected(10000)) qFatal("no program interface on station %d", s);
}

void Journey::apiAdd(int s, const QString& call) {
    SyncLogFields f;
    f.band = QStringLiteral("20M");
    f.call = call;
    f.freq = QStringLiteral("14.074");
    f.mode = QStringLiteral("FT8");
    f.qsoDate = kDate;
    const QString time = nextTime();
    f.timeOn = QString(time).remove(QLatin1Char(':'));
    f.rstSent = QStringLiteral("-10");
    f.rstRcvd = QStringLiteral("-12");
    f.operatorName = QStringLiteral("EA4OP");
    api_[s]->write(syncLogMessage(f));
    if (!api_[s]->waitForBytesWritten(10000)) qFatal("program interface of station %d took nothing", s);
    record_.insert(key(call, f.band), {time, QString(), false, {}});
    bandOf_.insert(key(call, f.band), f.band);
    ++adds;
}

void Journey::operatorAdd(int s, const QString& call, const QString& time, const QString& band) {
    const QString b = band.isEmpty() ? QStringLiteral("40M") : band;
    st_[s]->must(QStringLiteral("add %1 %2 %3").arg(call, time, b));
    record_.insert(key(call, b), {time, QString(), false, {}});
    bandOf_.insert(key(call, b), b);
    ++adds;
}

bool Journey::operatorDelete(int s, const QString& k) {
    const QString call = k.section(QLatin1Char('/'), 0, 0);
    if (!st_[s]
             ->call(QStringLiteral("del %1 %2").arg(call, bandOf_.value(k)))
             .startsWith(QLatin1String("ok")))
        return false;
    record_[k].deleted = true;
    ++deletes;
    return true;
}

bool Journey::operatorEdit(int s, const QString& k, bool moveTime, const QString& comment) {
    Qso& q = record_[k];
    QString time = q.time;
    if (moveTime)
        time = hhmm(time.left(2).toInt() * 60 + time.mid(3).toInt() + 1 + int(random_.bounded(300)));
    const QString call = k.section(QLatin1Char('/'), 0, 0);
    if (!st_[s]
             ->call(QStringLiteral("edit %1 %2 %3 %4").arg(call, time, comment, bandOf_.value(k)))
             .startsWith(QLatin1String("ok")))
        return false;
    q.earlier.append({q.time, q.comment});
    q.time = time;
    q.comment = comment;
    ++(moveTime ? timeEdits : commentEdits);
    return true;
}

QSet<QString> Journey::keysHeldBy(int s) {
    QSet<QString> keys;
    for (const QString& row : st_[s]->rows()) {
        const QStringList f = row.split(QLatin1Char('|'));
        keys.insert(key(f.value(0), f.value(3)));
    }
    return keys;
}

bool Journey::settle(std::initializer_list<int> stations, int ms) {
    // Settled: no station joining, all holding the same rows, and nothing changed since the
    // last look. Right or wrong, that is what the log files will hold.
    QElapsedTimer t;
    t.start();
    QStringList before;
    for (;;) {
        QStringList now;
        bool joining = false;
        for (int s : stations) {
            joining = joining || st_[s]->must(QStringLiteral("state")) == QLatin1String("joining");
            QStringList rows = st_[s]->rows();
            rows.sort();
            now << rows.join(QLatin1Char(';'));
        }
        const bool same = !joining && now.count(now.first()) == now.size();
        if (same && now == before) return true;
        before = now;
        if (t.elapsed() > ms) return false;
        QThread::msleep(700);
    }
}

Counts Journey::run() {
    for (int s = 0; s < 3; ++s) {
        static const char* names[3] = {"M", "A", "B"};
        st_[s] = std::make_unique<Station>(QString::fromLatin1(names[s]),
                                           dir_.filePath(QString::fromLatin1(names[s]).toLower()));
        st_[s]->start();
    }
    Station& m = *st_[0];
    Station& a = *st_[1];
    Station& b = *st_[2];
    m.must(QStringLiteral("create ") + kLog);
    for (int i = 0; i < 60; ++i)
        operatorAdd(0, newCall(0), nextTime());
    QStringList ports = m.must(QStringLiteral("master")).split(QLatin1Char(' '));
    // A reaches the master through the proxy when its link is the one to be cut.
    std::unique_ptr<ProxyThread> proxy;
    QString joinM = QStringLiteral("join %1 %2 %3").arg(ports.value(0), ports.value(1), kLog);
    QString joinA = joinM;
    if (drop_ == Drop::Cut) {
        proxy = std::make_unique<ProxyThread>(quint16(ports.value(0).toUInt()));
        joinA = QStringLiteral("join %1 %2 %3").arg(proxy->listen()).arg(ports.value(1), kLog);
    }
    a.must(joinA);
    b.must(joinM);
    for (int s = 0; s < 3; ++s)
        connectApi(s);

    // Same call, same minute, two bands, from two stations.
    const QString twin = QStringLiteral("EA9X0");
    const QString twinTime = nextTime();
    operatorAdd(1, twin, twinTime, QStringLiteral("20M"));
    operatorAdd(2, twin, twinTime, QStringLiteral("40M"));

    // All three log for a while, each station editing QSOs it logged itself.
    QList<QString> ownKeys[3];
    QElapsedTimer phase;
    phase.start();
    for (int step = 0; phase.elapsed() < 5000; ++step) {
        const int s = step % 3;
        const QString call = newCall(s);
        if (step % 4 == 0) {
            operatorAdd(s, call, nextTime());
            ownKeys[s] << key(call, QStringLiteral("40M"));
        } else {
            apiAdd(s, call);
            ownKeys[s] << key(call, QStringLiteral("20M"));
        }
        QThread::msleep(60);
    }
    if (!settle({0, 1, 2}, 60000)) std::printf("  (the shared log had not settled before the drop)\n");
    // Each twin row changed by itself: A re-comments its 20M row, B deletes its 40M row.
    operatorEdit(1, key(twin, QStringLiteral("20M")), false, QStringLiteral("DOSBANDAS"));
    operatorDelete(2, key(twin, QStringLiteral("40M")));
    // Edits of earlier own QSOs on every station.
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 3 && i < ownKeys[s].size(); ++i)
            operatorEdit(s, ownKeys[s][i], i == 0, QStringLiteral("PROPIO%1").arg(s * 10 + i));

    // The returning station logs and edits in its last seconds, without waiting.
    const int back = drop_ == Drop::MasterChange ? 0 : 1;
    QList<QString> recent;
    for (int i = 0; i < 16; ++i) {
        const QString call = newCall(back);
        if (i % 2) {
            operatorAdd(back, call, nextTime());
            recent << key(call, QStringLiteral("40M"));
        } else {
            apiAdd(back, call);
            recent << key(call, QStringLiteral("20M"));
        }
        if (i >= 8 && i % 3 == 0) operatorEdit(back, recent[i - 6], false, QStringLiteral("ULTIMO%1").arg(i));
        QThread::msleep(40);
    }
    // The others' copies of those, once there, are what they will change.
    const int other = back == 0 ? 2 : 0;
    if (!settle({0, 1, 2}, 15000)) std::printf("  (the last seconds had not all arrived before the drop)\n");
    const QSet<QString> seen = keysHeldBy(other);
    QList<QString> targets;
    for (const QString& k : recent)
        if (seen.contains(k)) targets << k;
    // A last burst, logged by its operator and still on its way when the link goes.
    for (int i = 0; i < 6; ++i)
        operatorAdd(back, newCall(back), nextTime());
    operatorEdit(back, recent.value(1), false, QStringLiteral("ENVUELO"));

    // The drop.
    int masterNow = 0;
    QString rejoin;
    if (drop_ == Drop::Cut) {
        proxy->cut();
        rejoin = joinA;
    } else {
        m.killHard();
        api_[0].reset();
        if (drop_ == Drop::MasterRestart) {
            // The master comes back on the same log; its slaves join it again (B at once, A last).
            st_[0] = std::make_unique<Station>(QStringLiteral("M"), dir_.filePath(QStringLiteral("m")));
            st_[0]->start();
            st_[0]->must(QStringLiteral("open ") + kLog);
            ports = st_[0]->must(QStringLiteral("master")).split(QLatin1Char(' '));
            connectApi(0);
            rejoin = QStringLiteral("join %1 %2 %3").arg(ports.value(0), ports.value(1), kLog);
            b.must(rejoin);
        } else {
            // B takes over, A joins it; M comes back later.
            ports = b.must(QStringLiteral("master")).split(QLatin1Char(' '));
            rejoin = QStringLiteral("join %1 %2 %3").arg(ports.value(0), ports.value(1), kLog);
            a.must(rejoin);
            masterNow = 2;
        }
    }
    const int helper = masterNow == 0 ? 2 : 1; // the slave that stays with the master
    Station* returning = drop_ == Drop::MasterChange ? nullptr : &a;

    // While it is away: the others delete, re-time and re-comment what it did last, and
    // go on logging; it deletes, edits and logs on its own.
    for (qsizetype i = targets.size() - 1; i > 0; --i)
        targets.swapItemsAt(i, int(random_.bounded(int(i + 1))));
    QList<QString> oldShared;
    for (const QString& k : ownKeys[0] + ownKeys[2] + ownKeys[1])
        if (!targets.contains(k) && !record_.value(k).deleted) oldShared << k;
    for (qsizetype i = oldShared.size() - 1; i > 0; --i)
        oldShared.swapItemsAt(i, int(random_.bounded(int(i + 1))));
    QElapsedTimer away;
    away.start();
    bool awayDone = false;
    for (int step = 0; away.elapsed() < qint64(awaySeconds_) * 1000; ++step) {
        const int s = step % 2 ? helper : masterNow;
        const int dice = int(random_.bounded(6));
        if (dice == 0 && !targets.isEmpty())
            operatorDelete(s, targets.takeLast());
        else if (dice == 1 && !targets.isEmpty())
            operatorEdit(s, targets.takeLast(), true, QStringLiteral("RETIEMPO%1").arg(step));
        else if (dice == 2 && !targets.isEmpty())
            operatorEdit(s, targets.takeLast(), false, QStringLiteral("OTRO%1").arg(step));
        else
            apiAdd(s, newCall(s));
        if (!awayDone && away.elapsed() > qint64(awaySeconds_) * 500) {
            // Halfway: the returning station's own work alone (M starts again first).
            int r = 1;
            if (!returning) {
                st_[0] = std::make_unique<Station>(QStringLiteral("M"), dir_.filePath(QStringLiteral("m")));
                st_[0]->start();
                st_[0]->must(QStringLiteral("open ") + kLog);
                connectApi(0);
                r = 0;
            }
            for (int i = 0; i < 2 && !oldShared.isEmpty(); ++i)
                operatorDelete(r, oldShared.takeLast());
            if (!oldShared.isEmpty()) operatorEdit(r, oldShared.takeLast(), false, QStringLiteral("AUSENTE"));
            if (!oldShared.isEmpty())
                operatorEdit(r, oldShared.takeLast(), true, QStringLiteral("AUSENTEHORA"));
            for (int i = 0; i < 4; ++i)
                apiAdd(r, newCall(r));
            operatorAdd(r, newCall(r), nextTime());
            awayDone = true;
        }
        QThread::msleep(100);
    }

    // It joins again.
    if (proxy) proxy->listen();
    const int r = returning ? 1 : 0;
    const QString joined = st_[r]->call(rejoin, 90000);
    if (!joined.startsWith(QLatin1String("ok")))
        std::printf("  the returning station's join answered \"%s\"\n", qPrintable(joined));
    const bool settled = settle({0, 1, 2}, 60000);
    Counts c = count();
    c.settled = settled;
    for (auto& s : st_)
        s->quit();
    return c;
}

Counts Journey::count() {
    Counts c;
    for (auto it = record_.cbegin(); it != record_.cend(); ++it)
        c.expected += it->deleted ? 0 : 1;
    static const char* names[3] = {"M", "A", "B"};
    for (int i = 0; i < 3; ++i) {
        auto& s = st_[i];
        const auto tell = [&](const char* what, const QString& k, const QString& held) {
            if (verbose_)
                std::printf("    %s %s: %s %s (expected %s|%s)\n", names[i], what, qPrintable(k),
                            qPrintable(held), qPrintable(record_.value(k).time),
                            qPrintable(record_.value(k).comment));
        };
        // The log as it stands on the station's disk.
        const QString path = s->must(QStringLiteral("flush"));
        LogGrid grid;
        QString error;
        if (!LoadStringGrid(grid, path, &error)) qFatal("%s: %s", qPrintable(path), qPrintable(error));
        ++c.stations;
        QHash<QString, int> seen;
        for (int row = 1; row <= grid.qsoCount(); ++row) {
            const QString k = key(grid.cell(colDistintivo, row), grid.cell(colBanda, row));
            const QPair<QString, QString> held{grid.cell(colUTC, row), grid.cell(colComentarios, row)};
            const QString heldText = held.first + QLatin1Char('|') + held.second;
            if (++seen[k] > 1) {
                ++c.duplicated;
                tell("duplicated", k, heldText);
                continue;
            }
            const auto q = record_.constFind(k);
            if (q == record_.constEnd()) {
                ++c.misapplied;
                tell("unknown", k, heldText);
                continue;
            }
            if (q->deleted) {
                ++c.resurrected;
                tell("resurrected", k, heldText);
                continue;
            }
            if (held == QPair<QString, QString>{q->time, q->comment}) continue;
            if (q->earlier.contains(held)) {
                ++c.reverted;
                tell("reverted", k, heldText);
            } else {
                ++c.misapplied;
                tell("misapplied", k, heldText);
            }
        }
        for (auto it = record_.cbegin(); it != record_.cend(); ++it)
            if (!it->deleted && !seen.contains(it.key())) {
                ++c.lost;
                tell("lost", it.key(), QString());
            }
    }
    return c;
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && qstrcmp(argv[1], "--station") == 0) return runStationProcess(argc, argv);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool seedGiven = false;
    bool verbose = false;
    quint32 seed = 0;
    int awaySeconds = 12;
    QList<Drop> drops = {Drop::Cut, Drop::MasterRestart, Drop::MasterChange};
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--seed") && i + 1 < args.size()) {
            seed = args[++i].toUInt();
            seedGiven = true;
        } else if (args[i] == QLatin1String("--away-seconds") && i + 1 < args.size()) {
            awaySeconds = std::clamp(args[++i].toInt(), 2, 120);
        } else if (args[i] == QLatin1String("--verbose")) {
            verbose = true;
        } else if (args[i] == QLatin1String("--kind") && i + 1 < args.size()) {
            const QString k = args[++i];
            drops = {k == QLatin1String("restart")  ? Drop::MasterRestart
                     : k == QLatin1String("change") ? Drop::MasterChange
                                                    : Drop::Cut};
        }
    }
    bool allPass = true;
    for (Drop d : drops) {
        const quint32 s = seedGiven ? seed : QRandomGenerator::system()->bounded(1000000u);
        QElapsedTimer t;
        t.start();
        Journey journey(d, s, awaySeconds, verbose);
        const Counts c = journey.run();
        const auto verdict = [](int n) { return n == 0 ? "PASS" : "FAIL"; };
        std::printf("%s (seed %u): %d adds, %d deletes, %d time edits, %d comment edits; %d s away; "
                    "%.0f s in all\n",
                    dropName(d), s, journey.adds, journey.deletes, journey.timeEdits, journey.commentEdits,
                    awaySeconds, double(t.elapsed()) / 1000.0);
        std::printf("  QSOs that stand: %lld on each of %d stations, read from their log files%s\n",
                    static_cast<long long>(c.expected), c.stations,
                    c.settled ? "" : " (the stations did not settle within 60 s)");
        std::printf("  lost: %d (target 0) %s\n", c.lost, verdict(c.lost));
        std::printf("  duplicated: %d (target 0) %s\n", c.duplicated, verdict(c.duplicated));
        std::printf("  resurrected: %d (target 0) %s\n", c.resurrected, verdict(c.resurrected));
        std::printf("  reverted: %d (target 0) %s\n", c.reverted, verdict(c.reverted));
        std::printf("  misapplied: %d (target 0) %s\n", c.misapplied, verdict(c.misapplied));
        std::fflush(stdout);
        allPass = allPass && c.lost + c.duplicated + c.resurrected + c.reverted + c.misapplied == 0;
    }
    return allPass ? 0 : 1;
}
