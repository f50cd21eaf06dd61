#include "network/program_interface.h"

#include "logbook/logbook.h"
#include "network/api_datagram.h"
#include "network/link_error_text.h"
#include "network/sync_message.h"
#include "network/sync_peer.h"
#include "network/sync_receiver.h"
#include "platform/settings_store.h"

#include <QNetworkDatagram>
#include <QTcpServer>
#include <QUdpSocket>

namespace zel {

const QString ProgramInterfaceSettings::kTcpPortKey = QStringLiteral("ApiTcpPort");
const QString ProgramInterfaceSettings::kUdpPortKey = QStringLiteral("ApiUdpPort");
const QString ProgramInterfaceSettings::kBindAddressKey = QStringLiteral("ApiBindAddress");
const QString ProgramInterfaceSettings::kNetworkKey = QStringLiteral("ApiDesdeRed");
const QString ProgramInterfaceSettings::kDatagramHostKey = QStringLiteral("QsoDatagramHost");
const QString ProgramInterfaceSettings::kDatagramPortKey = QStringLiteral("QsoDatagramPort");

namespace {

void readPort(const SettingsStore* s, const QString& key, quint16* port) {
    const QString text = s->read(key).trimmed();
    if (text.isEmpty()) return;
    bool ok = false;
    const uint v = text.toUInt(&ok);
    if (ok && v <= 65535)
        *port = quint16(v);
    else
        qWarning("Valor no válido para %s: %s", qPrintable(key), qPrintable(text));
}

QHostAddress hostAddress(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return QHostAddress(QHostAddress::LocalHost);
    return QHostAddress(t);
}

} // namespace

ProgramInterfaceSettings ProgramInterfaceSettings::read(const SettingsStore* s) {
    ProgramInterfaceSettings out;
    if (!s) return out;
    readPort(s, kTcpPortKey, &out.tcpPort);
    readPort(s, kUdpPortKey, &out.udpPort);
    readPort(s, kDatagramPortKey, &out.datagramPort);
    out.bindAddress = s->read(kBindAddressKey).trimmed();
    out.fromNetwork = s->read(kNetworkKey).trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0;
    const QString host = s->read(kDatagramHostKey).trimmed();
    if (!host.isEmpty()) out.datagramHost = host;
    return out;
}

namespace {
// Programs of the station: a few loggers and decoders at most.
constexpr int kMaxApiConnections = 16;
constexpr qint64 kMaxApiHeldBytes = qint64(8) << 20;
} // namespace

ProgramInterface::ProgramInterface(Logbook& logbook, SyncReceiver& receiver, const SettingsStore* settings,
                                   QObject* parent)
    : QObject(parent), logbook_(logbook), receiver_(receiver), settings_(settings),
      pool_(std::make_shared<ConnectionPool>(kMaxApiConnections, kMaxApiHeldBytes,
                                             &ConnectionPool::overall())) {
    connect(&logbook_, &Logbook::qsoAdded, this,
            [this](int, const QsoAddOutcome& outcome, const QsoRequest&) { onQsoAdded(outcome); });
}

ProgramInterface::~ProgramInterface() {
    stopListeners();
}

QHostAddress ProgramInterface::bindAddress() const {
    const ProgramInterfaceSettings cfg = ProgramInterfaceSettings::read(settings_);
    if (!cfg.bindAddress.isEmpty()) return hostAddress(cfg.bindAddress);
    return cfg.fromNetwork ? QHostAddress(QHostAddress::Any) : QHostAddress(QHostAddress::LocalHost);
}

bool ProgramInterface::startListeners(QString* error) {
    if (listening()) return true;
    const ProgramInterfaceSettings cfg = ProgramInterfaceSettings::read(settings_);
    const QHostAddress bind = bindAddress();
    if (bind.isNull()) {
        if (error) *error = QStringLiteral("dirección no válida: ") + cfg.bindAddress;
        return false;
    }
    tcp_ = new QTcpServer(this);
    udp_ = new QUdpSocket(this);
    QString why;
    if (!tcp_->listen(bind, cfg.tcpPort))
        why = QStringLiteral("TCP %1: %2").arg(cfg.tcpPort).arg(socketErrorText(tcp_->serverError()));
    else if (!udp_->bind(bind, cfg.udpPort))
        why = QStringLiteral("UDP %1: %2").arg(cfg.udpPort).arg(socketErrorText(udp_->error()));
    if (!why.isEmpty()) {
        qWarning("No se pudo activar la API: %s", qPrintable(why));
        stopListeners();
        if (error) *error = why;
        return false;
    }
    connect(tcp_, &QTcpServer::newConnection, this, &ProgramInterface::acceptConnections);
    connect(udp_, &QUdpSocket::readyRead, this, &ProgramInterface::readDatagrams);
    return true;
}

void ProgramInterface::stopListeners() {
    for (const QPointer<SyncPeer>& p : std::as_const(peers_)) {
        if (p) {
            p->disconnect(this);
            p->close();
            p->deleteLater();
        }
    }
    peers_.clear();
    if (tcp_) {
        tcp_->close();
        tcp_->deleteLater();
        tcp_ = nullptr;
    }
    if (udp_) {
        udp_->disconnect(this);
        udp_->close();
        udp_->deleteLater();
        udp_ = nullptr;
    }
}

bool ProgramInterface::listening() const {
    return tcp_ && tcp_->isListening() && udp_;
}

quint16 ProgramInterface::tcpPort() const {
    return tcp_ ? tcp_->serverPort() : 0;
}

quint16 ProgramInterface::udpPort() const {
    return udp_ ? udp_->localPort() : 0;
}

void ProgramInterface::acceptConnections() {
    while (tcp_ && tcp_->hasPendingConnections()) {
        QTcpSocket* socket = tcp_->nextPendingConnection();
        // Room for a new program: the connection that has been silent longest gives way.
        if (pool_->connections() >= pool_->maxConnections()) evictLongestIdle();
        if (!pool_->tryOpen()) {
            resetConnection(socket);
            socket->deleteLater();
            emit statusText(refusedConnectionText(QStringLiteral("Conexión API"), *pool_));
            continue;
        }
        auto* peer = new SyncPeer(socket, this, timings_, pool_);
        peer->setIdleLimit(timings_.apiIdleMs);
        peers_.append(peer);
        // The program interface only listens; nothing is ever written back.
        connect(peer, &SyncPeer::messageReceived, this, [this](const QByteArray& wire) {
            receiver_.submitMessage(wire, SyncOrigin::programInterface());
        });
        connect(peer, &SyncPeer::malformed, this,
                [this](const QString& why) { emit statusText(refusedMessageText(why)); });
        connect(peer, &SyncPeer::overflowed, this, [this, peer] {
            qWarning("Conexión API %s cerrada: demasiados datos sin un mensaje", qPrintable(peer->address()));
            emit statusText(QStringLiteral("Conexión API cerrada (datos sin mensaje)"));
            dropPeer(peer);
        });
        connect(peer, &SyncPeer::dead, this, [this, peer](const QString& why) {
            qWarning("Conexión API %s cerrada: %s", qPrintable(peer->address()), qPrintable(why));
        });
        connect(peer, &SyncPeer::closed, this, [this, peer] { dropPeer(peer); });
    }
}

void ProgramInterface::evictLongestIdle() {
    SyncPeer* victim = nullptr;
    for (const QPointer<SyncPeer>& p : std::as_const(peers_)) {
        if (p && (!victim || p->idleMs() > victim->idleMs())) victim = p.data();
    }
    if (!victim) return;
    qWarning("Conexión API %s cerrada: inactiva y sin sitio para otra", qPrintable(victim->address()));
    victim->releasePool();
    victim->disconnect(this);
    victim->close();
    dropPeer(victim);
}

void ProgramInterface::dropPeer(SyncPeer* peer) {
    peers_.removeAll(peer);
    peer->disconnect(this);
    peer->deleteLater();
}

void ProgramInterface::readDatagrams() {
    while (udp_ && udp_->hasPendingDatagrams()) {
        const QNetworkDatagram d = udp_->receiveDatagram();
        if (d.isValid()) receiver_.submitApiDatagram(d.data());
    }
}

void ProgramInterface::setDatagramSending(bool on) {
    if (!on) {
        delete sender_;
        sender_ = nullptr;
        return;
    }
    const ProgramInterfaceSettings cfg = ProgramInterfaceSettings::read(settings_);
    datagramHost_ = hostAddress(cfg.datagramHost);
    datagramPort_ = cfg.datagramPort;
    if (datagramHost_.isNull())
        qWarning("Destino no válido para el QSO por UDP: %s", qPrintable(cfg.datagramHost));
    if (!sender_) sender_ = new QUdpSocket(this);
}

bool ProgramInterface::sendQsoDatagram(const QList<QString>& cells) {
    if (!sender_ || datagramHost_.isNull()) return false;
    const QByteArray bytes = qsoDatagram(cells);
    return sender_->writeDatagram(bytes, datagramHost_, datagramPort_) == bytes.size();
}

void ProgramInterface::onQsoAdded(const QsoAddOutcome& outcome) {
    sendQsoDatagram(outcome.cells);
}

} // namespace zel
