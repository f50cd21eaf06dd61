// The sharing port and the log transfer port against clients that connect and then
// say nothing useful: they may hold only a few slots, for a short time, and what they
// are refused is counted, while a joining slave still gets through.
#include "network/sharing/log_transfer_client.h"
#include "network/sharing/log_transfer_server.h"
#include "network/sharing/sharing_link.h"
#include "network/sharing/sharing_settings.h"
#include "network/sync_message.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>
#include <vector>

using namespace zel;

namespace {

constexpr int kWaitMs = 5000;

using Clients = std::vector<std::unique_ptr<QTcpSocket>>;

// `greeting`: what each sends once connected (a slave's hello), or nothing.
Clients connectMany(int count, quint16 port, const QByteArray& greeting = {}) {
    Clients clients;
    for (int i = 0; i < count; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        QTcpSocket* c = clients.back().get();
        if (!greeting.isEmpty())
            QObject::connect(c, &QTcpSocket::connected, c, [c, greeting] { c->write(greeting); });
        c->connectToHost(QHostAddress::LocalHost, port);
    }
    return clients;
}

// The server hands out a log PRUEBA of a few bytes kept in `logs`.
void serveLog(LogTransferServer& server, const QString& logs) {
    QDir().mkpath(logs);
    for (const char* name : {"PRUEBA.zlg", "PRUEBA.zlb"}) {
        QFile f(logs + "/" + name);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("datos\r\n");
    }
    server.setAccount(QString::fromLatin1(kTransferUser), QString::fromLatin1(kTransferPassword));
    server.setFiles([logs] { return QStringList{logs + "/PRUEBA.zlg", logs + "/PRUEBA.zlb"}; });
}

int stillConnected(const Clients& clients) {
    int n = 0;
    for (const auto& c : clients)
        n += c->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    return n;
}

} // namespace

class TestSharingPorts : public QObject {
    Q_OBJECT
  private slots:
    void sharingPortTurnsAwayTooManyConnections();
    void silentConnectionsHoldNoSlaveSlot();
    void bytesWithoutAMessageHoldNoSlaveSlot_data();
    void bytesWithoutAMessageHoldNoSlaveSlot();
    void slavesSendingNothingValidLoseTheirSlot();
    void idleClientsCannotKeepSlavesOut();
    void sessionsHeldBeforeLoginGiveWayToASlave();
    void fullServerIsReportedInWords();
};

void TestSharingPorts::sharingPortTurnsAwayTooManyConnections() {
    SharingLink link;
    link.pool().setLimits(3, qint64(1) << 20);
    QStringList status;
    connect(&link, &SharingLink::statusText, this, [&](const QString& t) { status << t; });
    QVERIFY(link.listen(QHostAddress::LocalHost, 0));
    link.setRole(SharingLink::Role::Master);
    Clients clients = connectMany(8, link.listeningPort(), SyncPeer::helloMessage());
    QTRY_COMPARE_WITH_TIMEOUT(link.pool().refused(), 5, kWaitMs);
    QCOMPARE(link.slaveCount(), 3);
    QCOMPARE(status.last(),
             QStringLiteral("Conexión de esclavo rechazada: límite de conexiones (5 rechazadas)"));
    QVERIFY2(
        status.contains(QStringLiteral("Conexión de esclavo rechazada: límite de conexiones (1 rechazada)")),
        qPrintable(status.join('|')));
    QTRY_COMPARE_WITH_TIMEOUT(stillConnected(clients), 3, kWaitMs);
    // One leaves: its slot is free again.
    clients.front()->disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(link.slaveCount(), 2, kWaitMs);
    Clients next = connectMany(1, link.listeningPort(), SyncPeer::helloMessage());
    QTRY_COMPARE_WITH_TIMEOUT(link.slaveCount(), 3, kWaitMs);
    QCOMPARE(link.pool().refused(), 5);
}

void TestSharingPorts::silentConnectionsHoldNoSlaveSlot() {
    SharingLink master;
    LinkTimings timings;
    timings.greetingMs = 1500;
    timings.checkIntervalMs = 50;
    master.setTimings(timings);
    QVERIFY(master.listen(QHostAddress::LocalHost, 0));
    master.setRole(SharingLink::Role::Master);
    QSignalSpy slaves(&master, &SharingLink::slaveConnected);
    // Forty connections that say nothing: none of them is a slave.
    Clients silent = connectMany(40, master.listeningPort());
    int connected = 0;
    for (const auto& c : silent)
        connect(c.get(), &QTcpSocket::connected, this, [&connected] { ++connected; });
    QTRY_COMPARE_WITH_TIMEOUT(connected, 40, kWaitMs);
    QCOMPARE(master.slaveCount(), 0);
    QVERIFY(slaves.isEmpty());

    // A slave connecting now is taken at once and hears its master.
    SharingLink slave;
    slave.setRole(SharingLink::Role::Slave);
    QSignalSpy heard(&slave, &SharingLink::receivedFromMaster);
    slave.connectToMaster(QStringLiteral("127.0.0.1"), master.listeningPort());
    QTRY_COMPARE_WITH_TIMEOUT(master.slaveCount(), 1, kWaitMs);
    QCOMPARE(slaves.size(), 1);
    QCOMPARE(slaves[0][1].toInt(), 1);
    QVERIFY(slave.masterConnectionOpen());
    master.send(SyncCommand::Diploma, syncAwardsMessage({QStringLiteral("A")}));
    QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, kWaitMs);

    // The silent ones are dropped once their deadline passes; the slave stays.
    QTRY_COMPARE_WITH_TIMEOUT(stillConnected(silent), 0, 4 * kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(master.pendingCount(), 0, kWaitMs);
    QCOMPARE(master.slaveCount(), 1);
    QVERIFY(slave.masterConnectionOpen());
    QCOMPARE(master.pool().refused(), 0);
}

void TestSharingPorts::bytesWithoutAMessageHoldNoSlaveSlot_data() {
    QTest::addColumn<QByteArray>("once");
    QTest::addColumn<QByteArray>("repeated");
    QTest::newRow("a blank line once") << QByteArray("\r\n") << QByteArray();
    QTest::newRow("a byte again and again") << QByteArray("x") << QByteArray("x");
    QTest::newRow("half a message, a byte at a time")
        << QByteArray("<COMMAND:3>Log <parameters:90>") << QByteArray("y");
    QTest::newRow("text that is no message") << QByteArray("HELLO\r\n") << QByteArray("HELLO\r\n");
}

void TestSharingPorts::bytesWithoutAMessageHoldNoSlaveSlot() {
    QFETCH(QByteArray, once);
    QFETCH(QByteArray, repeated);
    SharingLink master;
    LinkTimings timings;
    timings.greetingMs = 1500;
    timings.checkIntervalMs = 50;
    master.setTimings(timings);
    QVERIFY(master.listen(QHostAddress::LocalHost, 0));
    master.setRole(SharingLink::Role::Master);
    QSignalSpy slaves(&master, &SharingLink::slaveConnected);
    // Forty connections sending bytes that never make a message: none is a slave.
    Clients noisy = connectMany(40, master.listeningPort(), once);
    QTimer drip;
    drip.setInterval(50);
    connect(&drip, &QTimer::timeout, this, [&] {
        for (const auto& c : noisy)
            if (!repeated.isEmpty() && c->state() == QAbstractSocket::ConnectedState) c->write(repeated);
    });
    drip.start();
    QTest::qWait(300);
    QCOMPARE(master.slaveCount(), 0);

    SharingLink slave;
    slave.setRole(SharingLink::Role::Slave);
    QSignalSpy heard(&slave, &SharingLink::receivedFromMaster);
    slave.connectToMaster(QStringLiteral("127.0.0.1"), master.listeningPort());
    QTRY_COMPARE_WITH_TIMEOUT(master.slaveCount(), 1, kWaitMs);
    QCOMPARE(slaves.size(), 1);
    master.send(SyncCommand::Diploma, syncAwardsMessage({QStringLiteral("A")}));
    QTRY_COMPARE_WITH_TIMEOUT(heard.size(), 1, kWaitMs);
    // Past their deadline none of them is left, whatever they go on sending.
    QTRY_COMPARE_WITH_TIMEOUT(master.pendingCount(), 0, 4 * kWaitMs);
    QCOMPARE(master.slaveCount(), 1);
    QVERIFY(slave.masterConnectionOpen());
    QCOMPARE(master.pool().refused(), 0);
}

void TestSharingPorts::slavesSendingNothingValidLoseTheirSlot() {
    SharingLink master;
    LinkTimings timings;
    timings.checkIntervalMs = 50;
    timings.quietSlaveMs = 1500;
    timings.helloMs = 100;
    master.setTimings(timings);
    master.pool().setLimits(2, qint64(1) << 20);
    QVERIFY(master.listen(QHostAddress::LocalHost, 0));
    master.setRole(SharingLink::Role::Master);
    QSignalSpy gone(&master, &SharingLink::slaveDisconnected);

    // Two connections that greet once: one then falls silent, the other only sends
    // bytes that make no message.
    Clients quiet = connectMany(1, master.listeningPort(), SyncPeer::helloMessage());
    Clients noisy = connectMany(1, master.listeningPort(), SyncPeer::helloMessage());
    QTRY_COMPARE_WITH_TIMEOUT(master.slaveCount(), 2, kWaitMs);
    QTimer drip;
    drip.setInterval(50);
    connect(&drip, &QTimer::timeout, this, [&] {
        if (noisy[0]->state() == QAbstractSocket::ConnectedState) noisy[0]->write("z");
    });
    drip.start();
    // Bytes and no message for longer than the bound: that one is dropped.
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 1, kWaitMs);
    QCOMPARE(master.slaveCount(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(noisy[0]->state(), QAbstractSocket::UnconnectedState, kWaitMs);

    // A slave takes the free slot and, greeting again while idle, keeps it.
    SharingLink first;
    first.setTimings(timings);
    first.setRole(SharingLink::Role::Slave);
    first.connectToMaster(QStringLiteral("127.0.0.1"), master.listeningPort());
    QTRY_COMPARE_WITH_TIMEOUT(master.slaveCount(), 2, kWaitMs);

    // The slots are full: a second slave takes the one of the connection that has
    // said nothing for longer than the bound, never the idle slave's.
    QTRY_COMPARE_WITH_TIMEOUT(master.quietSlaveCount(), 1, kWaitMs);
    QCOMPARE(master.slaveCount(), 2);
    SharingLink second;
    second.setTimings(timings);
    second.setRole(SharingLink::Role::Slave);
    QSignalSpy secondHeard(&second, &SharingLink::receivedFromMaster);
    second.connectToMaster(QStringLiteral("127.0.0.1"), master.listeningPort());
    QTRY_COMPARE_WITH_TIMEOUT(gone.size(), 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(quiet[0]->state(), QAbstractSocket::UnconnectedState, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(master.slaveCount(), 2, kWaitMs);
    QVERIFY(first.masterConnectionOpen());
    QVERIFY(second.masterConnectionOpen());
    master.send(SyncCommand::Diploma, syncAwardsMessage({QStringLiteral("B")}));
    QTRY_COMPARE_WITH_TIMEOUT(secondHeard.size(), 1, kWaitMs);
    QCOMPARE(master.pool().refused(), 0);
}

void TestSharingPorts::idleClientsCannotKeepSlavesOut() {
    QTemporaryDir dir;
    LogTransferServer server;
    serveLog(server, dir.filePath("logs"));
    server.setLoginTimeoutMs(300);
    QVERIFY(server.start(QHostAddress::LocalHost, 0));

    // Ten clients that never log in and send a blank line, or a NOOP, every 50 ms.
    Clients idle = connectMany(LogTransferServer::kMaxConnections, server.port());
    QByteArray heard;
    for (int waited = 0; waited < 800; waited += 50) {
        for (const auto& c : idle) {
            if (c->state() != QAbstractSocket::ConnectedState) continue;
            c->write(waited % 100 ? "\r\n" : "NOOP\r\n");
            heard += c->readAll();
        }
        QVERIFY(server.sessionsBeforeLogin() <= LogTransferServer::kMaxBeforeLogin);
        QTest::qWait(50);
    }
    for (const auto& c : idle)
        heard += c->readAll();
    // Few were let in, none for longer than the deadline, and the rest were turned away.
    QVERIFY(heard.contains("421 Too many connections."));
    QVERIFY(heard.contains("421 Login timeout."));
    QTRY_COMPARE_WITH_TIMEOUT(stillConnected(idle), 0, kWaitMs);
    QCOMPARE(server.refusedCount(), LogTransferServer::kMaxConnections - LogTransferServer::kMaxBeforeLogin);
    QCOMPARE(server.sessionCount(), 0);

    // A slave joining now gets the log.
    QTemporaryDir slave;
    LogTransferClient client;
    QSignalSpy done(&client, &LogTransferClient::finished);
    QVERIFY(
        client.start({"127.0.0.1", server.port(), kTransferUser, kTransferPassword, "PRUEBA", slave.path()}));
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWaitMs);
    QVERIFY2(done[0][0].toBool(), qPrintable(done[0][1].toString()));
}

void TestSharingPorts::sessionsHeldBeforeLoginGiveWayToASlave() {
    QTemporaryDir dir;
    LogTransferServer server;
    serveLog(server, dir.filePath("logs"));
    QVERIFY(server.start(QHostAddress::LocalHost, 0));

    // Others hold every slot before login and open a new connection the moment one of
    // theirs is closed, so theirs are never more than a few milliseconds old.
    Clients held;
    const auto topUp = [&] {
        for (auto& c : held)
            if (c->state() == QAbstractSocket::UnconnectedState) {
                c = std::make_unique<QTcpSocket>();
                c->connectToHost(QHostAddress::LocalHost, server.port());
            }
    };
    held = connectMany(LogTransferServer::kMaxBeforeLogin + 2, server.port());
    QTimer keeper;
    keeper.setInterval(20);
    connect(&keeper, &QTimer::timeout, this, topUp);
    keeper.start();
    QTRY_COMPARE_WITH_TIMEOUT(server.sessionsBeforeLogin(), LogTransferServer::kMaxBeforeLogin, kWaitMs);

    // Slaves joining one after another all get the log.
    for (int i = 0; i < 3; ++i) {
        QTemporaryDir slave;
        LogTransferClient client;
        QSignalSpy done(&client, &LogTransferClient::finished);
        QVERIFY(client.start(
            {"127.0.0.1", server.port(), kTransferUser, kTransferPassword, "PRUEBA", slave.path()}));
        QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 2 * kWaitMs);
        QVERIFY2(done[0][0].toBool(), qPrintable(done[0][1].toString()));
        QVERIFY(QFile::exists(slave.filePath("PRUEBA.zlg")));
    }
    keeper.stop();
    QVERIFY(server.sessionsBeforeLogin() <= LogTransferServer::kMaxBeforeLogin);
}

void TestSharingPorts::fullServerIsReportedInWords() {
    QTemporaryDir dir;
    LogTransferServer server;
    serveLog(server, dir.filePath("logs"));
    QVERIFY(server.start(QHostAddress::LocalHost, 0));
    // Every slot held by a session that logged in.
    const QByteArray login = QByteArray("USER ") + kTransferUser + "\r\nPASS " + kTransferPassword + "\r\n";
    Clients held;
    for (int i = 0; i < LogTransferServer::kMaxConnections; ++i) {
        Clients one = connectMany(1, server.port(), login);
        held.push_back(std::move(one.front()));
        QTRY_COMPARE_WITH_TIMEOUT(server.sessionCount(), i + 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(server.sessionsBeforeLogin(), 0, kWaitMs);
    }

    QTemporaryDir slave;
    LogTransferClient client;
    QSignalSpy done(&client, &LogTransferClient::finished);
    QVERIFY(
        client.start({"127.0.0.1", server.port(), kTransferUser, kTransferPassword, "PRUEBA", slave.path()}));
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, 2 * kWaitMs);
    QCOMPARE(done[0][0].toBool(), false);
    QCOMPARE(done[0][1].toString(),
             QStringLiteral("el otro equipo atiende demasiadas conexiones, inténtalo de nuevo"));
}

QTEST_MAIN(TestSharingPorts)
#include "tst_sharing_ports.moc"
