// The program interface against real sockets on loopback: TCP messages split and merged,
// API datagrams as the FT8 programs send them, the QSO datagram, and listeners that
// cannot bind.
#include "network_test_support.h"
#include "support/test_doubles.h"

#include "network/field_token.h"
#include "network/program_interface.h"
#include "network/sync_outbox.h"
#include "network/sync_receiver.h"
#include "platform/clock.h"
#include "platform/settings_store.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

#include <memory>
#include <vector>

using namespace zel;
using namespace zel::test;

namespace {

QByteArray logMessage(const QString& call) {
    const QString inner = adif("BAND", "20M") + adif("CALL", call) + adif("FREQ", "14.074") +
                          adif("MODE", "FT8") + adif("QSO_DATE", "20261214") + adif("TIME_ON", "1015") +
                          adif("RST_SENT", "-10") + adif("RST_RCVD", "-12") + adif("OPERATOR", "EA4XYZ") +
                          adif("COMMENT", "");
    return syncWire("<COMMAND:3>Log " + adif("parameters", inner + "<EOR>"));
}

const QByteArray kFt8 =
    "<call:6>EA1ABC <gridsquare:4>IN73 <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
    "<qso_date:8>20261214 <time_on:6>101500 <qso_date_off:8>20261214 <time_off:6>101600 "
    "<band:3>20m <freq:9>14.074000 <station_callsign:6>EA4XYZ <my_gridsquare:6>IN80DK <eor>";

constexpr int kWaitMs = 3000;

} // namespace

class TestProgramInterface : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();

    void tcpMessagesSplitAndMerged();
    void tcpBadMessageChangesNothingAndTheConnectionGoesOn();
    void tcpConnectionWithoutMessagesIsDropped();
    void udpDatagramOfFt8Programs();
    void qsoDatagramGoesToTheConfiguredPort();
    void listenerThatCannotBindLeavesNothingOn_data();
    void listenerThatCannotBindLeavesNothingOn();
    void stoppingClosesConnections();
    void silentConnectionsGiveWayToAProgram();
    void closedClientSeesTheCloseAtItsNextWrite_data();
    void closedClientSeesTheCloseAtItsNextWrite();
    void unfinishedMessagesAreBoundedAndTimedOut();
    void listensOnLoopbackUnlessOpenedToTheNetwork_data();
    void listensOnLoopbackUnlessOpenedToTheNetwork();

  private:
    void connectClient(QTcpSocket& client);

    QTemporaryDir* dir_ = nullptr;
    SettingsStore* settings_ = nullptr;
    Logbook* logbook_ = nullptr;
    bool processingRemote_ = false;
    FakeClock clock_;
    SyncOutbox* outbox_ = nullptr;
    SyncReceiver* receiver_ = nullptr;
    ProgramInterface* api_ = nullptr;
    QStringList status_;
};

void TestProgramInterface::init() {
    dir_ = new QTemporaryDir;
    settings_ = new SettingsStore;
    QVERIFY(settings_->open(dir_->filePath("config.ini")));
    settings_->write(ProgramInterfaceSettings::kTcpPortKey, "0");
    settings_->write(ProgramInterfaceSettings::kUdpPortKey, "0");
    settings_->write(ProgramInterfaceSettings::kBindAddressKey, "127.0.0.1");
    logbook_ = new Logbook;
    openTemporaryLog(*logbook_, *dir_);
    outbox_ = new SyncOutbox(*logbook_, processingRemote_);
    receiver_ = new SyncReceiver(*logbook_, processingRemote_, clock_, *outbox_);
    api_ = new ProgramInterface(*logbook_, *receiver_, settings_);
    status_.clear();
    connect(receiver_, &SyncReceiver::statusText, this, [this](const QString& t) { status_ << t; });
    connect(api_, &ProgramInterface::statusText, this, [this](const QString& t) { status_ << t; });
}

void TestProgramInterface::cleanup() {
    delete api_;
    delete receiver_;
    delete outbox_;
    logbook_->writer().flush();
    delete logbook_;
    delete settings_;
    delete dir_;
}

void TestProgramInterface::connectClient(QTcpSocket& client) {
    const int before = api_->connectionCount();
    client.connectToHost(QHostAddress::LocalHost, api_->tcpPort());
    QVERIFY(client.waitForConnected(kWaitMs));
    QTRY_COMPARE_WITH_TIMEOUT(api_->connectionCount(), before + 1, kWaitMs);
}

void TestProgramInterface::tcpMessagesSplitAndMerged() {
    QString error;
    QVERIFY2(api_->startListeners(&error), qPrintable(error));
    QVERIFY(api_->listening());
    QTcpSocket client;
    connectClient(client);
    if (QTest::currentTestFailed()) return;

    // One message in two reads: applied once, when it is whole.
    const QByteArray first = logMessage("EA1AAA");
    const qsizetype cut = first.indexOf("<RST_SENT") + 4;
    client.write(first.left(cut));
    QVERIFY(client.waitForBytesWritten(kWaitMs));
    // A whole message from a second program, sent after the half one: once it is
    // logged, the listener has had its turn with the half message, which still waits.
    QTcpSocket marker;
    connectClient(marker);
    if (QTest::currentTestFailed()) return;
    marker.write(logMessage("EA9MRK"));
    QTRY_COMPARE_WITH_TIMEOUT(logbook_->grid().qsoCount(), 1, kWaitMs);
    QCOMPARE(logbook_->grid().cell(colDistintivo, 1), QStringLiteral("EA9MRK"));
    client.write(first.mid(cut));
    QTRY_COMPARE_WITH_TIMEOUT(logbook_->grid().qsoCount(), 2, kWaitMs);
    QCOMPARE(logbook_->grid().cell(colDistintivo, 2), QStringLiteral("EA1AAA"));

    // Two messages in one read: both applied, in order.
    client.write(logMessage("EA2BBB") + logMessage("EA3CCC"));
    QTRY_COMPARE_WITH_TIMEOUT(logbook_->grid().qsoCount(), 4, kWaitMs);
    QCOMPARE(logbook_->grid().cell(colDistintivo, 3), QStringLiteral("EA2BBB"));
    QCOMPARE(logbook_->grid().cell(colDistintivo, 4), QStringLiteral("EA3CCC"));
    QVERIFY(status_.isEmpty());
    // Nothing is ever written back to the client.
    QCOMPARE(client.bytesAvailable(), 0);
}

void TestProgramInterface::tcpBadMessageChangesNothingAndTheConnectionGoesOn() {
    QVERIFY(api_->startListeners());
    QTcpSocket client;
    connectClient(client);
    if (QTest::currentTestFailed()) return;
    client.write("<COMMAND:3>Log <parameters:21><CALL:-6>EA1ABC <EOR> ");
    QTRY_COMPARE_WITH_TIMEOUT(status_.size(), 1, kWaitMs);
    QVERIFY(status_[0].startsWith("Mensaje recibido no válido ("));
    QCOMPARE(logbook_->grid().qsoCount(), 0);
    client.write(logMessage("EA1ABC"));
    QTRY_COMPARE_WITH_TIMEOUT(logbook_->grid().qsoCount(), 1, kWaitMs);
    QCOMPARE(client.state(), QAbstractSocket::ConnectedState);
}

void TestProgramInterface::tcpConnectionWithoutMessagesIsDropped() {
    QVERIFY(api_->startListeners());
    QTcpSocket client;
    connectClient(client);
    if (QTest::currentTestFailed()) return;
    client.write("<COMMAND:3>Log ");
    client.write(QByteArray(1100 * 1024, ' '));
    // The server runs in this thread: wait with the event loop turning.
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(api_->connectionCount(), 0, kWaitMs);
    QCOMPARE(logbook_->grid().qsoCount(), 0);
    QVERIFY(status_.contains(QStringLiteral("Conexión API cerrada (datos sin mensaje)")));
    // Others may still connect.
    QTcpSocket again;
    connectClient(again);
}

void TestProgramInterface::udpDatagramOfFt8Programs() {
    QVERIFY(api_->startListeners());
    QUdpSocket sender;
    QCOMPARE(sender.writeDatagram(kFt8, QHostAddress::LocalHost, api_->udpPort()), kFt8.size());
    QTRY_COMPARE_WITH_TIMEOUT(logbook_->grid().qsoCount(), 1, kWaitMs);
    const LogRow& row = logbook_->grid().row(1);
    QCOMPARE(row[colDistintivo], QStringLiteral("EA1ABC"));
    QCOMPARE(row[colModo], QStringLiteral("FT8"));
    QCOMPARE(row[colBanda], QStringLiteral("20M"));
    QCOMPARE(row[colFrecuencia], QStringLiteral("14.074000"));
    QCOMPARE(row[colFecha], QStringLiteral("2026/12/14"));
    QCOMPARE(row[colUTC], QStringLiteral("10:15"));
    QCOMPARE(row[colLocator], QStringLiteral("IN73"));
    QCOMPARE(row[colRSTEnviado], QStringLiteral("-10"));
    QCOMPARE(row[colRSTRecibido], QStringLiteral("-12"));

    // A datagram without a CALL field adds nothing and says so.
    sender.writeDatagram("<band:3>20m <comment:8>CALL ME! <eor>", QHostAddress::LocalHost, api_->udpPort());
    QTRY_COMPARE_WITH_TIMEOUT(status_.size(), 1, kWaitMs);
    QCOMPARE(status_[0], QStringLiteral("Datos API no válidos (falta CALL)"));
    QCOMPARE(logbook_->grid().qsoCount(), 1);
}

void TestProgramInterface::qsoDatagramGoesToTheConfiguredPort() {
    QUdpSocket listener;
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    settings_->write(ProgramInterfaceSettings::kDatagramHostKey, "127.0.0.1");
    settings_->write(ProgramInterfaceSettings::kDatagramPortKey, QString::number(listener.localPort()));

    QVERIFY(logbook_->addQso(typedQso("EA1OFF")).ok()); // sending off: nothing goes out
    api_->setDatagramSending(true);
    QsoRequest r = typedQso("EA1ABC", "12:34");
    r.comment = "hola";
    QVERIFY(logbook_->addQso(r).ok());
    QVERIFY(listener.waitForReadyRead(kWaitMs));
    const QNetworkDatagram d = listener.receiveDatagram();
    QCOMPARE(d.data(),
             QByteArray("<BAND:3>40M <CALL:6>EA1ABC <FREQ:5>7.100 <MODE:3>SSB <QSO_DATE:8>20261214 "
                        "<TIME_ON:6>123400 <RST_SENT:2>59 <RST_RCVD:2>59 <STATION_CALLSIGN:6>EA4XYZ "
                        "<COMMENT:4>hola <EOR>"));
    QVERIFY(!listener.hasPendingDatagrams());

    api_->setDatagramSending(false);
    QVERIFY(logbook_->addQso(typedQso("EA2OFF")).ok());
    QVERIFY(!listener.waitForReadyRead(200));
}

void TestProgramInterface::listenerThatCannotBindLeavesNothingOn_data() {
    QTest::addColumn<QString>("which");
    QTest::newRow("TCP port taken") << "tcp";
    QTest::newRow("UDP port taken") << "udp";
    QTest::newRow("address not valid") << "address";
}

void TestProgramInterface::listenerThatCannotBindLeavesNothingOn() {
    QFETCH(QString, which);
    QTcpServer tcpTaken;
    QUdpSocket udpTaken;
    if (which == "tcp") {
        QVERIFY(tcpTaken.listen(QHostAddress::LocalHost, 0));
        settings_->write(ProgramInterfaceSettings::kTcpPortKey, QString::number(tcpTaken.serverPort()));
    } else if (which == "udp") {
        QVERIFY(udpTaken.bind(QHostAddress::LocalHost, 0));
        settings_->write(ProgramInterfaceSettings::kUdpPortKey, QString::number(udpTaken.localPort()));
    } else {
        settings_->write(ProgramInterfaceSettings::kBindAddressKey, "999.1.1.1");
    }
    QString error;
    QVERIFY(!api_->startListeners(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!api_->listening());
    QCOMPARE(api_->tcpPort(), quint16(0));
    QCOMPARE(api_->udpPort(), quint16(0));
}

void TestProgramInterface::stoppingClosesConnections() {
    QVERIFY(api_->startListeners());
    const quint16 port = api_->tcpPort();
    QTcpSocket client;
    connectClient(client);
    if (QTest::currentTestFailed()) return;
    api_->stopListeners();
    QVERIFY(!api_->listening());
    QTRY_COMPARE_WITH_TIMEOUT(client.state(), QAbstractSocket::UnconnectedState, kWaitMs);
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(!late.waitForConnected(kWaitMs) || late.state() != QAbstractSocket::ConnectedState);
}

QTEST_GUILESS_MAIN(TestProgramInterface)
#include "tst_program_interface.moc"

void TestProgramInterface::silentConnectionsGiveWayToAProgram() {
    LinkTimings timings;
    timings.apiIdleMs = 1500;
    timings.checkIntervalMs = 50;
    api_->setTimings(timings);
    QVERIFY(api_->startListeners());
    const int cap = api_->pool().maxConnections();
    const int overallBefore = ConnectionPool::overall().connections();
    // Many more silent connections than the cap: the program never holds more than the
    // cap, and the ones silent longest make room for newer ones.
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < cap + 20; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, api_->tcpPort());
    }
    const auto closed = [&] {
        int n = 0;
        for (auto& c : clients)
            n += c->state() == QAbstractSocket::UnconnectedState ? 1 : 0;
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(closed() >= 20, 3 * kWaitMs);
    QVERIFY(api_->connectionCount() <= cap);
    QVERIFY(ConnectionPool::overall().connections() <= overallBefore + cap);
    // A program that connects now is heard at once, whoever else sits there.
    QTcpSocket program;
    program.connectToHost(QHostAddress::LocalHost, api_->tcpPort());
    QVERIFY(program.waitForConnected(kWaitMs));
    program.write(logMessage("EA1CAP"));
    QTRY_COMPARE_WITH_TIMEOUT(logbook_->grid().qsoCount(), 1, kWaitMs);
    // The silent ones do not stay: past the deadline they are all closed, while the
    // program that logged keeps its connection until it too is silent that long.
    QTRY_COMPARE_WITH_TIMEOUT(closed(), cap + 20, 3 * kWaitMs);
    QVERIFY(api_->connectionCount() <= 1);
    QTRY_COMPARE_WITH_TIMEOUT(program.state(), QAbstractSocket::UnconnectedState, 3 * kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(api_->connectionCount(), 0, 3 * kWaitMs);
    QCOMPARE(api_->pool().refused(), 0);
    api_->stopListeners();
    QTRY_COMPARE_WITH_TIMEOUT(ConnectionPool::overall().connections(), overallBefore, kWaitMs);
}

void TestProgramInterface::closedClientSeesTheCloseAtItsNextWrite_data() {
    QTest::addColumn<bool>("crowdedOut");
    QTest::newRow("silent longest when the listener is full") << true;
    QTest::newRow("silent past the idle bound") << false;
}

void TestProgramInterface::closedClientSeesTheCloseAtItsNextWrite() {
    // A program closed by the listener, whatever the reason, must not go on handing
    // QSOs to a socket that takes them and drops them: its next write fails.
    QFETCH(bool, crowdedOut);
    LinkTimings timings;
    timings.checkIntervalMs = 50;
    if (!crowdedOut) timings.apiIdleMs = 300;
    api_->setTimings(timings);
    api_->pool().setLimits(2, qint64(1) << 20);
    QVERIFY(api_->startListeners());
    RawClient first(api_->tcpPort());
    QVERIFY(first.connected());
    QTRY_COMPARE_WITH_TIMEOUT(api_->connectionCount(), 1, kWaitMs);
    QTcpSocket second, third;
    if (crowdedOut) {
        connectClient(second);
        // The listener is full: the one silent longest makes room.
        third.connectToHost(QHostAddress::LocalHost, api_->tcpPort());
        QVERIFY(third.waitForConnected(kWaitMs));
    }
    QTRY_VERIFY_WITH_TIMEOUT(first.closedByPeer(), kWaitMs);
    QVERIFY(!first.write(logMessage("EA1LOST")));
    QTest::qWait(100);
    QCOMPARE(logbook_->grid().qsoCount(), 0);
}

void TestProgramInterface::unfinishedMessagesAreBoundedAndTimedOut() {
    // Small bounds so the test sends little: 64 KiB held by all connections together,
    // and half a message waits 300 ms.
    api_->pool().setLimits(16, 64 * 1024);
    LinkTimings quick;
    quick.partialMessageMs = 300;
    quick.checkIntervalMs = 50;
    api_->setTimings(quick);
    QVERIFY(api_->startListeners());
    const QByteArray whole = logMessage("EA1ABC");
    // A message that announces 1 MB and sends 30 KB of it.
    const QByteArray unfinished = "<COMMAND:3>Log <parameters:1000000>" + QByteArray(30 * 1024, 'x');
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    for (int i = 0; i < 4; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        connectClient(*clients.back());
        clients.back()->write(unfinished);
        clients.back()->flush();
        QTest::qWait(50);
    }
    // Two fit, the third and fourth pass the bound and are closed.
    QTRY_COMPARE_WITH_TIMEOUT(api_->connectionCount(), 2, kWaitMs);
    QVERIFY(api_->pool().bytes() <= 64 * 1024);
    QVERIFY(status_.contains("Conexión API cerrada (datos sin mensaje)"));
    // A silent connection stays; the unfinished ones are dropped once they stall.
    QTcpSocket silent;
    connectClient(silent);
    QTRY_COMPARE_WITH_TIMEOUT(api_->connectionCount(), 1, kWaitMs);
    QCOMPARE(api_->pool().bytes(), 0);
    QCOMPARE(silent.state(), QAbstractSocket::ConnectedState);
    silent.write(whole);
    QTRY_COMPARE_WITH_TIMEOUT(logbook_->grid().qsoCount(), 1, kWaitMs);
}

void TestProgramInterface::listensOnLoopbackUnlessOpenedToTheNetwork_data() {
    QTest::addColumn<QString>("fromNetwork");
    QTest::addColumn<bool>("reachableFromLan");
    QTest::newRow("by default") << "" << false;
    QTest::newRow("opened to the network") << "TRUE" << true;
    QTest::newRow("closed again") << "FALSE" << false;
}

void TestProgramInterface::listensOnLoopbackUnlessOpenedToTheNetwork() {
    QFETCH(QString, fromNetwork);
    QFETCH(bool, reachableFromLan);
    settings_->write(ProgramInterfaceSettings::kBindAddressKey, "");
    settings_->write(ProgramInterfaceSettings::kNetworkKey, fromNetwork);
    QVERIFY(api_->startListeners());
    QCOMPARE(api_->bindAddress(),
             reachableFromLan ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost));
    // This machine's programs always reach it.
    QTcpSocket local;
    connectClient(local);
    // Another address of this machine stands for a host on the LAN.
    QHostAddress lan;
    for (const QHostAddress& a : QNetworkInterface::allAddresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol && !a.isLoopback()) lan = a;
    if (lan.isNull()) QSKIP("No address other than loopback on this machine");
    QTcpSocket remote;
    remote.connectToHost(lan, api_->tcpPort());
    QCOMPARE(remote.waitForConnected(kWaitMs), reachableFromLan);
    QUdpSocket sender;
    sender.writeDatagram(kFt8, lan, api_->udpPort());
    QTest::qWait(200);
    QCOMPARE(logbook_->grid().qsoCount(), reachableFromLan ? 1 : 0);
}
