// Three stations sharing one log while the link drops in the ways a multi-operator team
// meets: a link cut (a TCP proxy between a slave and its master is killed while messages
// are in flight), the master killed and started again, and a change of master (the
// master dies, a slave becomes the master, the old master joins it as a slave). Then
// three journeys around what operators do to one QSO:
//   undo    changes undone before a link cut: a QSO moved to another band and moved
//           back by another station, a comment changed and changed back, a QSO deleted
//           and logged again exactly as it was, a slip and its fix (band changed and
//           changed back by the same station, then the QSO re-timed by another); all of
//           them reach every station, then slave A's link is cut within the minute, A
//           changes one of those QSOs alone and joins again;
//   race    two stations change one QSO within the link's delay (the link between A and
//           the master holds what it carries for a moment): a comment on both, a re-time
//           against a delete, a band change against a comment;
//   clock   slave A's wall clock steps back ten minutes while it logs, and its link is cut
//           with QSOs on their way (the station runs under libfaketime; without it the
//           journey is reported as not measured).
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
// When the returning station has joined again and everything has settled, the stations
// end and the log file on every station's disk is read and compared with what every
// station's operator and program did, in the order the master met it (an edit changes
// only the cells its operator changed). Counted per journey, over all stations:
//   lost         a QSO that stands is missing
//   duplicated   a QSO stands more than once
//   resurrected  a deleted QSO is back
//   reverted     a QSO holds in a cell a value that cell had before (a later edit undone)
//   misapplied   a QSO holds a value it never had (another QSO's edit), or nobody logged it
// PASS only when all five are 0.
//
//   bench_sharing_drops [--seed N] [--kind cut|restart|change|undo|race|clock]
//                       [--away-seconds N] [--verbose]
// (--verbose lists every QSO counted, station by station.)
//
// Without --seed each journey runs on a seed drawn at run time, printed with it.
#include "sharing_rejoin_journey.h"
#include "station_driver.h"

#include "logbook/log_files.h"
#include "logbook/log_grid.h"
#include "network/sync_message.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QMetaObject>
#include <QPointer>
#include <QProcessEnvironment>
#include <QRandomGenerator>
#include <QSet>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

using namespace zel;
using namespace zel::bench;

namespace {

const QString kLog = QStringLiteral("EQUIPO");
const QString kDate = QStringLiteral("20261214");

// ---------------------------------------------------------------------------------------
// A TCP proxy on its own thread: what a slave sends goes to the master and back. Cutting
// it resets every connection through it and stops listening; restoring listens again on
// the same port. Holding it keeps what arrives, in both directions, until it is
// released (a slow link) or cut (lost on the way).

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
        held_ = false;
    }
    void hold() { held_ = true; }
    void release() {
        held_ = false;
        for (const auto& pair : pairs_) {
            if (pair.first && pair.second) {
                forward(pair.first, pair.second);
                forward(pair.second, pair.first);
            }
        }
    }
    void setTarget(quint16 target) { target_ = target; }

  private:
    void forward(QTcpSocket* from, QTcpSocket* to) {
        if (!held_ && to->state() == QAbstractSocket::ConnectedState && from->bytesAvailable())
            to->write(from->readAll());
    }
    void accept() {
        while (QTcpSocket* in = server_.nextPendingConnection()) {
            auto* out = new QTcpSocket(this);
            in->setParent(this);
            pairs_.append(qMakePair(QPointer<QTcpSocket>(in), QPointer<QTcpSocket>(out)));
            const auto pipe = [this](QTcpSocket* from, QTcpSocket* to) {
                connect(from, &QTcpSocket::readyRead, to, [this, from, to] { forward(from, to); });
                connect(from, &QTcpSocket::disconnected, to, [to] { to->disconnectFromHost(); });
            };
            // What the slave said before the master's side was up.
            connect(out, &QTcpSocket::connected, in, [this, in, out] { forward(in, out); });
            pipe(in, out);
            pipe(out, in);
            out->connectToHost(QHostAddress::LocalHost, target_);
        }
    }

    QTcpServer server_;
    quint16 target_ = 0;
    quint16 port_ = 0;
    bool held_ = false;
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
    void hold() {
        QMetaObject::invokeMethod(
            proxy_, [this] { proxy_->hold(); }, Qt::BlockingQueuedConnection);
    }
    void release() {
        QMetaObject::invokeMethod(
            proxy_, [this] { proxy_->release(); }, Qt::BlockingQueuedConnection);
    }

  private:
    QThread thread_;
    Proxy* proxy_ = nullptr;
};

// ---------------------------------------------------------------------------------------
// A station's wall clock under libfaketime: its offset is read from a file the benchmark
// rewrites, so the clock can step while the station runs; its monotonic clock and the
// files' times are left alone, as when the system clock is stepped.

QString fakeTimeLibrary() {
    for (const char* path :
         {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
          "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1", "/usr/lib/faketime/libfaketime.so.1",
          "/usr/local/lib/faketime/libfaketime.so.1"})
        if (QFile::exists(QString::fromLatin1(path))) return QString::fromLatin1(path);
    return {};
}

bool writeClockOffset(const QString& file, int seconds) {
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return f.write(
               QStringLiteral("%1%2\n").arg(QLatin1String(seconds < 0 ? "" : "+")).arg(seconds).toLatin1()) >
           0;
}

// ---------------------------------------------------------------------------------------
// What should stand: every QSO, its cells and every value each cell had before.

struct Qso {
    QString call, band, time, comment;
    bool deleted = false;
    QStringList earlierBands, earlierTimes, earlierComments;
};

// An operator's edit: the cells it changes, the others left as the station holds them.
struct Change {
    std::optional<QString> time, comment, band;
};

struct Counts {
    int lost = 0, duplicated = 0, resurrected = 0, reverted = 0, misapplied = 0;
    bool settled = false;
    bool measured = true;
    QString note; // why a journey could not be measured
    int stations = 0;
    qint64 expected = 0;
};

enum class Drop { Cut, MasterRestart, MasterChange, Undo, Race, Clock };

const char* dropName(Drop d) {
    switch (d) {
    case Drop::Cut:
        return "link cut (proxy killed) between slave A and the master";
    case Drop::MasterRestart:
        return "master M killed and started again as master";
    case Drop::MasterChange:
        return "master M killed, slave B becomes master, M joins B as a slave";
    case Drop::Undo:
        return "changes undone (changed back, logged again, a slip and its fix), then A's link cut";
    case Drop::Race:
        return "two stations changing one QSO within the link's delay";
    case Drop::Clock:
        return "slave A's clock stepped back 10 minutes, then A's link cut with QSOs in flight";
    }
    return "";
}

class Journey {
  public:
    Journey(Drop drop, quint32 seed, int awaySeconds, bool verbose)
        : drop_(drop), random_(seed), awaySeconds_(awaySeconds), verbose_(verbose) {}

    Counts run();
    int adds = 0, deletes = 0, timeEdits = 0, commentEdits = 0, bandEdits = 0;

  private:
    static QString key(const QString& call, const QString& band) { return call + QLatin1Char('/') + band; }
    QString nextTime() { return hhmm(minute_++); }
    QString movedTime(const QString& time) {
        return hhmm(time.left(2).toInt() * 60 + time.mid(3).toInt() + 1 + int(random_.bounded(300)));
    }
    static QString otherBand(const QString& band) {
        return band == QLatin1String("20M") ? QStringLiteral("40M") : QStringLiteral("20M");
    }
    // The QSO a row of a station's log is: by call, and by band among QSOs of one call.
    QString idOf(const QString& call, const QString& band) const;
    QString remember(const QString& call, const QString& band, const QString& time);
    // A QSO through the station's program interface, as a decoder program sends it.
    void apiAdd(int station, const QString& call);
    QString operatorAdd(int station, const QString& call, const QString& time, const QString& band = {});
    bool operatorDelete(int station, const QString& id, bool record = true);
    // The station's operator changes the cells `change` names; `record` false for an edit
    // the master meets after the QSO is gone.
    bool operatorEdit(int station, const QString& id, const Change& change, bool record = true);
    bool operatorEdit(int station, const QString& id, bool moveTime, const QString& comment) {
        Change c;
        if (moveTime) c.time = movedTime(record_.value(id).time);
        c.comment = comment;
        return operatorEdit(station, id, c);
    }
    QString newCall(int station) {
        static const char* prefix[3] = {"EA3M", "EA1A", "EA2B"};
        return QString::fromLatin1(prefix[station]) + QStringLiteral("%1").arg(serial_++, 4, 10, QChar('0'));
    }
    QSet<QString> idsHeldBy(int station);
    // QSOs that stand, are not the twin, and nothing was done to yet, shuffled.
    QList<QString> untouched(bool typedOnly = false);
    // Waits (bounded) until every running station holds the same QSOs and nothing moves.
    bool settle(std::initializer_list<int> stations, int ms);
    void connectApi(int station);
    // The three stations, the master's log, the slaves joined (A through the proxy when
    // `proxied`); A's wall clock under libfaketime when `clockFile` is given.
    void start(bool proxied, const QString& clockFile = {});
    // All three log `steps` QSOs between them (a fixed number, so a seed picks the same
    // QSOs again), then each station edits QSOs it logged itself.
    void logForAWhile(int steps);
    Counts runDrop();
    Counts runUndo();
    Counts runRace();
    Counts runClock();
    // A joins again through the proxy; the stations end; their log files are counted.
    Counts rejoinAndCount();
    Counts finish(bool settled);
    Counts count(const QString (&paths)[3]);

    Drop drop_;
    QRandomGenerator random_;
    int awaySeconds_;
    bool verbose_;
    QTemporaryDir dir_;
    std::unique_ptr<Station> st_[3]; // 0 M, 1 A, 2 B
    std::unique_ptr<QTcpSocket> api_[3];
    std::unique_ptr<ProxyThread> proxy_;
    quint16 apiPort_[3] = {0, 0, 0};
    QString joinM_, joinA_;
    QList<QString> ownKeys_[3];
    QHash<QString, Qso> record_;
    QHash<QString, QStringList> idsOfCall_;
    int minute_ = 0, serial_ = 0;
};

QString Journey::idOf(const QString& call, const QString& band) const {
    const QStringList ids = idsOfCall_.value(call);
    for (const QString& id : ids)
        if (record_.value(id).band == band) return id;
    return ids.size() == 1 ? ids.first() : QString();
}

QString Journey::remember(const QString& call, const QString& band, const QString& time) {
    const QString id = key(call, band);
    auto it = record_.find(id);
    if (it == record_.end()) {
        record_.insert(id, {call, band, time, QString(), false, {}, {}, {}});
        idsOfCall_[call] << id;
    } else {
        // Logged again after a delete: the same QSO stands once more.
        it->earlierTimes << it->time;
        it->earlierComments << it->comment;
        it->deleted = false;
        it->time = time;
        it->comment.clear();
    }
    ++adds;
    return id;
}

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
    remember(call, f.band, time);
}

QString Journey::operatorAdd(int s, const QString& call, const QString& time, const QString& band) {
    const QString b = band.isEmpty() ? QStringLiteral("40M") : band;
    st_[s]->must(QStringLiteral("add %1 %2 %3").arg(call, time, b));
    return remember(call, b, time);
}

bool Journey::operatorDelete(int s, const QString& id, bool record) {
    const auto q = record_.find(id);
    if (q == record_.end()) return false;
    if (!st_[s]->call(QStringLiteral("del %1 %2").arg(q->call, q->band)).startsWith(QLatin1String("ok")))
        return false;
    if (record) q->deleted = true;
    ++deletes;
    return true;
}

bool Journey::operatorEdit(int s, const QString& id, const Change& change, bool record) {
    if (!record_.contains(id)) return false;
    Qso& q = record_[id];
    const QString keep = QStringLiteral("-");
    const QString comment = !change.comment             ? keep
                            : change.comment->isEmpty() ? QStringLiteral("~")
                                                        : *change.comment;
    if (!st_[s]
             ->call(QStringLiteral("edit %1 %2 %3 %4 %5")
                        .arg(q.call, change.time.value_or(keep), comment, q.band, change.band.value_or(keep)))
             .startsWith(QLatin1String("ok")))
        return false;
    if (change.time) {
        ++timeEdits;
        if (record && *change.time != q.time) {
            q.earlierTimes << q.time;
            q.time = *change.time;
        }
    }
    if (change.comment) {
        ++commentEdits;
        if (record && *change.comment != q.comment) {
            q.earlierComments << q.comment;
            q.comment = *change.comment;
        }
    }
    if (change.band) {
        ++bandEdits;
        if (record && *change.band != q.band) {
            q.earlierBands << q.band;
            q.band = *change.band;
        }
    }
    return true;
}

QSet<QString> Journey::idsHeldBy(int s) {
    QSet<QString> ids;
    for (const QString& row : st_[s]->rows()) {
        const QStringList f = row.split(QLatin1Char('|'));
        ids.insert(idOf(f.value(0), f.value(3)));
    }
    return ids;
}

QList<QString> Journey::untouched(bool typedOnly) {
    QList<QString> ids;
    for (auto it = record_.cbegin(); it != record_.cend(); ++it)
        if (!it->deleted && it->earlierTimes.isEmpty() && it->earlierComments.isEmpty() &&
            it->earlierBands.isEmpty() && idsOfCall_.value(it->call).size() == 1 &&
            (!typedOnly || it->band == QLatin1String("40M")))
            ids << it.key();
    ids.sort();
    for (qsizetype i = ids.size() - 1; i > 0; --i)
        ids.swapItemsAt(i, int(random_.bounded(int(i + 1))));
    return ids;
}

bool Journey::settle(std::initializer_list<int> stations, int ms) {
    // Settled: no station joining, all holding the same rows, and nothing changed since the
    // last look. Right or wrong, that is what the log files will hold. Stations that hold
    // different rows and have not moved for several looks will not agree any more.
    QElapsedTimer t;
    t.start();
    QStringList before;
    int still = 0;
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
        still = !joining && now == before ? still + 1 : 0;
        if (same && still > 0) return true;
        if (still >= 4) return false;
        before = now;
        if (t.elapsed() > ms) return false;
        QThread::msleep(700);
    }
}

void Journey::start(bool proxied, const QString& clockFile) {
    for (int s = 0; s < 3; ++s) {
        static const char* names[3] = {"M", "A", "B"};
        st_[s] = std::make_unique<Station>(QString::fromLatin1(names[s]),
                                           dir_.filePath(QString::fromLatin1(names[s]).toLower()));
        if (s == 1 && !clockFile.isEmpty()) {
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LD_PRELOAD"), fakeTimeLibrary());
            env.insert(QStringLiteral("FAKETIME_TIMESTAMP_FILE"), clockFile);
            env.insert(QStringLiteral("FAKETIME_CACHE_DURATION"), QStringLiteral("1"));
            env.insert(QStringLiteral("FAKETIME_DONT_FAKE_MONOTONIC"), QStringLiteral("1"));
            env.insert(QStringLiteral("NO_FAKE_STAT"), QStringLiteral("1"));
            // A sanitized build wants its runtime first; the library only wraps the clock.
            const QString asan = env.value(QStringLiteral("ASAN_OPTIONS"));
            env.insert(QStringLiteral("ASAN_OPTIONS"), asan + QLatin1String(asan.isEmpty() ? "" : ":") +
                                                           QStringLiteral("verify_asan_link_order=0"));
            st_[s]->setEnvironment(env);
        }
        st_[s]->start();
    }
    Station& m = *st_[0];
    m.must(QStringLiteral("create ") + kLog);
    for (int i = 0; i < 60; ++i)
        operatorAdd(0, newCall(0), nextTime());
    const QStringList ports = m.must(QStringLiteral("master")).split(QLatin1Char(' '));
    joinM_ = QStringLiteral("join %1 %2 %3").arg(ports.value(0), ports.value(1), kLog);
    joinA_ = joinM_;
    if (proxied) {
        proxy_ = std::make_unique<ProxyThread>(quint16(ports.value(0).toUInt()));
        joinA_ = QStringLiteral("join %1 %2 %3").arg(proxy_->listen()).arg(ports.value(1), kLog);
    }
    st_[1]->must(joinA_);
    st_[2]->must(joinM_);
    for (int s = 0; s < 3; ++s)
        connectApi(s);
}

void Journey::logForAWhile(int steps) {
    // Same call, same minute, two bands, from two stations.
    const QString twin = QStringLiteral("EA9X0");
    const QString twinTime = nextTime();
    operatorAdd(1, twin, twinTime, QStringLiteral("20M"));
    operatorAdd(2, twin, twinTime, QStringLiteral("40M"));

    for (int step = 0; step < steps; ++step) {
        const int s = step % 3;
        const QString call = newCall(s);
        if (step % 4 == 0) {
            ownKeys_[s] << operatorAdd(s, call, nextTime());
        } else {
            apiAdd(s, call);
            ownKeys_[s] << key(call, QStringLiteral("20M"));
        }
        QThread::msleep(60);
    }
    if (!settle({0, 1, 2}, 60000)) std::printf("  (the shared log had not settled before the drop)\n");
    // Each twin row changed by itself: A re-comments its 20M row, B deletes its 40M row.
    operatorEdit(1, key(twin, QStringLiteral("20M")), false, QStringLiteral("DOSBANDAS"));
    operatorDelete(2, key(twin, QStringLiteral("40M")));
    // Edits of earlier own QSOs on every station.
    for (int s = 0; s < 3; ++s)
        for (int i = 0; i < 3 && i < ownKeys_[s].size(); ++i)
            operatorEdit(s, ownKeys_[s][i], i == 0, QStringLiteral("PROPIO%1").arg(s * 10 + i));
}

Counts Journey::run() {
    switch (drop_) {
    case Drop::Undo:
        return runUndo();
    case Drop::Race:
        return runRace();
    case Drop::Clock:
        return runClock();
    default:
        return runDrop();
    }
}

Counts Journey::runDrop() {
    start(drop_ == Drop::Cut);
    Station& m = *st_[0];
    Station& a = *st_[1];
    Station& b = *st_[2];
    logForAWhile(80);

    // The returning station logs and edits in its last seconds, without waiting.
    const int back = drop_ == Drop::MasterChange ? 0 : 1;
    QList<QString> recent;
    for (int i = 0; i < 16; ++i) {
        const QString call = newCall(back);
        if (i % 2) {
            recent << operatorAdd(back, call, nextTime());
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
    const QSet<QString> seen = idsHeldBy(other);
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
        proxy_->cut();
        rejoin = joinA_;
    } else {
        m.killHard();
        api_[0].reset();
        if (drop_ == Drop::MasterRestart) {
            // The master comes back on the same log; its slaves join it again (B at once, A last).
            st_[0] = std::make_unique<Station>(QStringLiteral("M"), dir_.filePath(QStringLiteral("m")));
            st_[0]->start();
            st_[0]->must(QStringLiteral("open ") + kLog);
            const QStringList ports = st_[0]->must(QStringLiteral("master")).split(QLatin1Char(' '));
            connectApi(0);
            rejoin = QStringLiteral("join %1 %2 %3").arg(ports.value(0), ports.value(1), kLog);
            b.must(rejoin);
        } else {
            // B takes over, A joins it; M comes back later.
            const QStringList ports = b.must(QStringLiteral("master")).split(QLatin1Char(' '));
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
    for (const QString& k : ownKeys_[0] + ownKeys_[2] + ownKeys_[1])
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
    if (proxy_) proxy_->listen();
    const int r = returning ? 1 : 0;
    const QString joined = st_[r]->call(rejoin, 90000);
    if (!joined.startsWith(QLatin1String("ok")))
        std::printf("  the returning station's join answered \"%s\"\n", qPrintable(joined));
    return finish(settle({0, 1, 2}, 60000));
}

Counts Journey::runUndo() {
    start(true);
    logForAWhile(60);
    if (!settle({0, 1, 2}, 30000)) std::printf("  (the shared log had not settled before the changes)\n");

    // Slave A changes QSOs and every change reaches every station; then the others (and
    // A itself, for a slip) undo them; all within the minute before A's link is cut, while
    // A's link still keeps what it sent.
    QList<QString> typed = untouched(true);
    const int per = 2 + int(random_.bounded(2));
    QList<QString> reDeleted;
    for (int i = 0; i < per && !typed.isEmpty(); ++i)
        reDeleted << typed.takeLast();
    QList<QString> pool = untouched();
    pool.removeIf([&](const QString& id) { return reDeleted.contains(id); });
    const auto take = [&](int n) {
        QList<QString> out;
        for (int i = 0; i < n && !pool.isEmpty(); ++i)
            out << pool.takeLast();
        return out;
    };
    const QList<QString> movedBack = take(per), commentedBack = take(per), slipped = take(per),
                         replayedThenAway = take(per);
    QElapsedTimer window;
    window.start();
    QHash<QString, QString> bandBefore, commentBefore;
    for (const QString& id : movedBack + slipped) {
        bandBefore[id] = record_.value(id).band;
        operatorEdit(1, id, Change{{}, {}, otherBand(record_.value(id).band)});
    }
    int n = 0;
    for (const QString& id : commentedBack + replayedThenAway) {
        commentBefore[id] = record_.value(id).comment;
        operatorEdit(1, id, Change{{}, QStringLiteral("CAMBIO%1").arg(n++), {}});
    }
    for (const QString& id : reDeleted)
        operatorDelete(1, id);
    if (!settle({0, 1, 2}, 15000)) std::printf("  (A's changes had not all arrived)\n");
    for (const QString& id : movedBack)
        operatorEdit(2, id, Change{{}, {}, bandBefore.value(id)});
    for (const QString& id : commentedBack + replayedThenAway)
        operatorEdit(2, id, Change{{}, commentBefore.value(id), {}});
    for (const QString& id : reDeleted) {
        // Logged again exactly as it was, by another station.
        const Qso& q = record_.value(id);
        operatorAdd(2, q.call, q.time, q.band);
    }
    for (const QString& id : slipped)
        operatorEdit(1, id, Change{{}, {}, bandBefore.value(id)});
    if (!settle({0, 1, 2}, 15000)) std::printf("  (the undoing had not all arrived)\n");
    for (const QString& id : slipped)
        operatorEdit(int(random_.bounded(2)) ? 0 : 2, id, Change{movedTime(record_.value(id).time), {}, {}});
    const bool settledBefore = settle({0, 1, 2}, 15000);
    std::printf("  A's changes and their undoing took %.1f s before the cut%s\n",
                double(window.elapsed()) / 1000.0, settledBefore ? "" : " (not all arrived)");

    // A's link is cut; A changes alone some of the QSOs whose change was undone, the
    // others log on.
    proxy_->cut();
    QElapsedTimer away;
    away.start();
    int awayIndex = 0;
    for (int step = 0; away.elapsed() < qint64(awaySeconds_) * 500; ++step) {
        apiAdd(step % 2 ? 2 : 0, newCall(step % 2 ? 2 : 0));
        if (step % 3 == 0 && awayIndex < replayedThenAway.size())
            operatorEdit(1, replayedThenAway[awayIndex++],
                         Change{{}, QStringLiteral("AUSENTE%1").arg(step), {}});
        if (step % 4 == 1) apiAdd(1, newCall(1));
        QThread::msleep(100);
    }
    return rejoinAndCount();
}

Counts Journey::runRace() {
    start(true);
    logForAWhile(60);
    if (!settle({0, 1, 2}, 30000)) std::printf("  (the shared log had not settled before the races)\n");

    // Rounds: the link between A and the master holds what it carries while A and another
    // station change the same QSO, then lets it go. The master meets the other station's
    // change first (its own, or B's on a link that does not wait), A's second.
    bool allSettled = true;
    for (int round = 0; round < 3; ++round) {
        QList<QString> pool = untouched();
        proxy_->hold();
        const int races = 1 + int(random_.bounded(2));
        for (int i = 0; i < races && pool.size() >= 3; ++i) {
            const int other = random_.bounded(2) ? 0 : 2;
            const QString tag = QStringLiteral("%1%2").arg(round).arg(i);
            // One comment on both.
            const QString both = pool.takeLast();
            operatorEdit(other, both,
                         Change{{}, QStringLiteral("DE%1%2").arg(QLatin1String(other ? "B" : "M"), tag), {}});
            operatorEdit(1, both, Change{{}, QStringLiteral("DEA") + tag, {}});
            // A re-times a QSO the other deletes: gone, A's edit meets nothing.
            const QString gone = pool.takeLast();
            operatorDelete(other, gone);
            operatorEdit(1, gone, Change{movedTime(record_.value(gone).time), {}, {}}, false);
            // A moves a QSO to another band while the other comments it: both stand.
            const QString two = pool.takeLast();
            operatorEdit(
                other, two,
                Change{{}, QStringLiteral("NOTA%1%2").arg(QLatin1String(other ? "B" : "M"), tag), {}});
            operatorEdit(1, two, Change{{}, {}, otherBand(record_.value(two).band)});
        }
        // Everyone logs meanwhile.
        for (int s = 0; s < 3; ++s)
            apiAdd(s, newCall(s));
        QThread::msleep(300);
        proxy_->release();
        allSettled = settle({0, 1, 2}, 30000) && allSettled;
        for (int i = 0; i < 6; ++i) {
            apiAdd(i % 3, newCall(i % 3));
            QThread::msleep(60);
        }
    }
    return finish(settle({0, 1, 2}, 30000) && allSettled);
}

Counts Journey::runClock() {
    const QString clockFile = dir_.filePath(QStringLiteral("reloj_a"));
    Counts notMeasured;
    notMeasured.measured = false;
    if (fakeTimeLibrary().isEmpty()) {
        notMeasured.note =
            QStringLiteral("libfaketime is not installed (Debian package libfaketime), so no station "
                           "process can have a clock of its own");
        return notMeasured;
    }
    if (!writeClockOffset(clockFile, 0)) qFatal("cannot write %s", qPrintable(clockFile));
    start(true, clockFile);
    const auto offsetOfA = [&] {
        return st_[1]->must(QStringLiteral("now")).toLongLong() - QDateTime::currentMSecsSinceEpoch();
    };
    logForAWhile(60);
    if (!settle({0, 1, 2}, 30000)) std::printf("  (the shared log had not settled before the step)\n");

    // A logs on a live link, its clock steps back ten minutes, it goes on logging.
    const auto logOnA = [&](int ms) {
        QElapsedTimer t;
        t.start();
        for (int i = 0; t.elapsed() < ms; ++i) {
            if (i % 3 == 2)
                operatorAdd(1, newCall(1), nextTime());
            else
                apiAdd(1, newCall(1));
            QThread::msleep(150);
        }
    };
    logOnA(3000);
    if (!writeClockOffset(clockFile, -600)) qFatal("cannot write %s", qPrintable(clockFile));
    QElapsedTimer wait;
    wait.start();
    qint64 offset = offsetOfA();
    while (qAbs(offset + 600000) > 5000 && wait.elapsed() < 10000) {
        QThread::msleep(200);
        offset = offsetOfA();
    }
    if (qAbs(offset + 600000) > 5000) {
        for (auto& s : st_)
            s->quit();
        notMeasured.note =
            QStringLiteral("station A's clock did not step under libfaketime (it reads %1 s from "
                           "the benchmark's)")
                .arg(double(offset) / 1000.0, 0, 'f', 1);
        return notMeasured;
    }
    std::printf("  A's clock reads %.0f s from the others'\n", double(offset) / 1000.0);
    logOnA(3000);
    // The next QSOs are on their way when the link goes.
    proxy_->hold();
    for (int i = 0; i < 8; ++i) {
        if (i % 2)
            operatorAdd(1, newCall(1), nextTime());
        else
            apiAdd(1, newCall(1));
    }
    operatorEdit(1, ownKeys_[1].value(4), false, QStringLiteral("ENVUELO"));
    QThread::msleep(300);
    proxy_->cut();

    QElapsedTimer away;
    away.start();
    for (int step = 0; away.elapsed() < qint64(awaySeconds_) * 500; ++step) {
        apiAdd(step % 2 ? 2 : 0, newCall(step % 2 ? 2 : 0));
        if (step % 5 == 0) apiAdd(1, newCall(1));
        QThread::msleep(100);
    }
    return rejoinAndCount();
}

Counts Journey::rejoinAndCount() {
    proxy_->listen();
    st_[1]->must(QStringLiteral("said"));
    const QString joined = st_[1]->call(joinA_, 90000);
    if (!joined.startsWith(QLatin1String("ok")))
        std::printf("  A's join answered \"%s\"\n", qPrintable(joined));
    const bool settled = settle({0, 1, 2}, 60000);
    // What A's operator is told of the join: what went to the master, what was refused.
    const QString said = st_[1]->must(QStringLiteral("said"));
    std::printf("  A was told after its join: %s\n",
                said.isEmpty() ? "nothing" : qPrintable("\"" + said + "\""));
    return finish(settled);
}

Counts Journey::finish(bool settled) {
    // The stations end; what their log files hold on disk afterwards is what is counted.
    QString paths[3];
    for (int s = 0; s < 3; ++s)
        paths[s] = st_[s]->must(QStringLiteral("flush"));
    for (auto& s : st_)
        s->quit();
    Counts c = count(paths);
    c.settled = settled;
    return c;
}

Counts Journey::count(const QString (&paths)[3]) {
    Counts c;
    for (auto it = record_.cbegin(); it != record_.cend(); ++it)
        c.expected += it->deleted ? 0 : 1;
    static const char* names[3] = {"M", "A", "B"};
    for (int i = 0; i < 3; ++i) {
        const auto tell = [&](const char* what, const QString& k, const QString& held) {
            if (verbose_) {
                const Qso q = record_.value(k);
                std::printf("    %s %s: %s %s (expected %s|%s|%s)\n", names[i], what, qPrintable(k),
                            qPrintable(held), qPrintable(q.band), qPrintable(q.time), qPrintable(q.comment));
            }
        };
        LogGrid grid;
        QString error;
        if (!LoadStringGrid(grid, paths[i], &error))
            qFatal("%s: %s", qPrintable(paths[i]), qPrintable(error));
        ++c.stations;
        QHash<QString, int> seen;
        for (int row = 1; row <= grid.qsoCount(); ++row) {
            const QString band = grid.cell(colBanda, row), time = grid.cell(colUTC, row),
                          comment = grid.cell(colComentarios, row);
            const QString heldText = band + QLatin1Char('|') + time + QLatin1Char('|') + comment;
            const QString k = idOf(grid.cell(colDistintivo, row), band);
            if (k.isEmpty()) {
                ++c.misapplied;
                tell("unknown", grid.cell(colDistintivo, row), heldText);
                continue;
            }
            if (++seen[k] > 1) {
                ++c.duplicated;
                tell("duplicated", k, heldText);
                continue;
            }
            const Qso& q = record_[k];
            if (q.deleted) {
                ++c.resurrected;
                tell("resurrected", k, heldText);
                continue;
            }
            if (band == q.band && time == q.time && comment == q.comment) continue;
            // A cell that differs holds a value it had before (undone), or one it never had.
            const bool never = (band != q.band && !q.earlierBands.contains(band)) ||
                               (time != q.time && !q.earlierTimes.contains(time)) ||
                               (comment != q.comment && !q.earlierComments.contains(comment));
            if (never) {
                ++c.misapplied;
                tell("misapplied", k, heldText);
            } else {
                ++c.reverted;
                tell("reverted", k, heldText);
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
    QList<Drop> drops = {Drop::Cut,  Drop::MasterRestart, Drop::MasterChange,
                         Drop::Undo, Drop::Race,          Drop::Clock};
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
                     : k == QLatin1String("undo")   ? Drop::Undo
                     : k == QLatin1String("race")   ? Drop::Race
                     : k == QLatin1String("clock")  ? Drop::Clock
                                                    : Drop::Cut};
        }
    }
    bool allPass = true;
    for (Drop d : drops) {
        const quint32 s = seedGiven ? seed : QRandomGenerator::system()->bounded(1000000u);
        QElapsedTimer t;
        t.start();
        std::printf("%s (seed %u)\n", dropName(d), s);
        std::fflush(stdout);
        Journey journey(d, s, awaySeconds, verbose);
        const Counts c = journey.run();
        if (!c.measured) {
            std::printf("  not measured: %s\n", qPrintable(c.note));
            std::fflush(stdout);
            continue;
        }
        const auto verdict = [](int n) { return n == 0 ? "PASS" : "FAIL"; };
        const QString away = d == Drop::Race ? QString() : QStringLiteral("; %1 s away").arg(awaySeconds);
        std::printf(
            "  %d adds, %d deletes, %d time edits, %d comment edits, %d band edits%s; %.0f s in all\n",
            journey.adds, journey.deletes, journey.timeEdits, journey.commentEdits, journey.bandEdits,
            qPrintable(away), double(t.elapsed()) / 1000.0);
        std::printf("  QSOs that stand: %lld on each of %d stations, read from their log files after they "
                    "ended%s\n",
                    static_cast<long long>(c.expected), c.stations,
                    c.settled ? "" : " (the stations did not settle on one log)");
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
