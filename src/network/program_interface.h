#pragma once
// The program interface: other programs hand QSOs in over TCP 52001 (sync messages) and
// UDP 2333 (API datagrams), and every QSO logged goes out as a datagram to UDP 2334.
// Ports, the listeners' address and the datagram's destination are settings, so a user
// can move them and a test can use free loopback ports.
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include "network/connection_limits.h"
#include "network/sync_peer.h"

class QTcpServer;
class QUdpSocket;

namespace zel {

class Logbook;
class SettingsStore;
class SyncPeer;
class SyncReceiver;
struct QsoAddOutcome;
struct QsoRequest;

struct ProgramInterfaceSettings {
    // Settings keys; a port of 0 takes any free port.
    static const QString kTcpPortKey;      // "ApiTcpPort", default 52001
    static const QString kUdpPortKey;      // "ApiUdpPort", default 2333
    static const QString kBindAddressKey;  // "ApiBindAddress", default by `kNetworkKey`
    static const QString kNetworkKey;      // "ApiDesdeRed": "TRUE" listens on every address
    static const QString kDatagramHostKey; // "QsoDatagramHost", default 127.0.0.1
    static const QString kDatagramPortKey; // "QsoDatagramPort", default 2334

    quint16 tcpPort = 52001;
    quint16 udpPort = 2333;
    QString bindAddress; // empty: loopback, or every address when `fromNetwork`
    // Other hosts may send ELIMINAR, EDITAR or DESCONECTAR here, which a master passes on
    // to every slave: only this machine's programs are heard unless the operator opens it.
    bool fromNetwork = false;
    QString datagramHost = QStringLiteral("127.0.0.1");
    quint16 datagramPort = 2334;

    // Missing or unreadable values keep their defaults.
    static ProgramInterfaceSettings read(const SettingsStore* settings);
};

class ProgramInterface : public QObject {
    Q_OBJECT
  public:
    ProgramInterface(Logbook& logbook, SyncReceiver& receiver, const SettingsStore* settings,
                     QObject* parent = nullptr);
    ~ProgramInterface() override;

    // Both listeners, or neither: on failure nothing stays listening and `error` says why.
    bool startListeners(QString* error = nullptr);
    void stopListeners();
    bool listening() const;
    quint16 tcpPort() const;
    quint16 udpPort() const;
    int connectionCount() const { return int(peers_.size()); }
    // The address the listeners use (or would use) by the settings.
    QHostAddress bindAddress() const;
    // How connections notice a dead or idle peer; for connections made from now on.
    void setTimings(const LinkTimings& timings) { timings_ = timings; }
    // The connections the TCP listener takes; beyond it one is refused and counted.
    ConnectionPool& pool() { return *pool_; }

    // "Envía UDP (2334)".
    void setDatagramSending(bool on);
    bool datagramSending() const { return sender_ != nullptr; }
    // Sends the QSO datagram of a row when sending is on; false when nothing went out.
    bool sendQsoDatagram(const QList<QString>& cells);

  signals:
    void statusText(const QString& text);

  private:
    void acceptConnections();
    void readDatagrams();
    void dropPeer(SyncPeer* peer);
    void evictLongestIdle();
    void onQsoAdded(const QsoAddOutcome& outcome);

    Logbook& logbook_;
    SyncReceiver& receiver_;
    const SettingsStore* settings_;
    QTcpServer* tcp_ = nullptr;
    QUdpSocket* udp_ = nullptr;
    QUdpSocket* sender_ = nullptr;
    QHostAddress datagramHost_;
    quint16 datagramPort_ = 2334;
    QList<QPointer<SyncPeer>> peers_;
    LinkTimings timings_;
    SharedConnectionPool pool_;
};

} // namespace zel
