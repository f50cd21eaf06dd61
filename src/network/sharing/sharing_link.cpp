#include "network/sharing/sharing_link.h"

#include "network/link_error_text.h"
#include "network/sync_message.h"

#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace zel {

namespace {
// A team has a handful of positions; more connections than this are refused.
constexpr int kMaxSlaves = 32;
// Connections that have sent no valid message yet; a new one pushes the oldest out, so
// sockets that say nothing useful can never keep a slave from connecting.
constexpr int kMaxPending = 16;
constexpr qint64 kMaxHeldBytes = qint64(16) << 20;
// Messages kept back while a slave downloads its log.
constexpr qint64 kMaxKeptBackBytes = qint64(32) << 20;

// Takes `peer` out of `peers`; false when it was not there.
bool takeOut(std::vector<QPointer<SyncPeer>>& peers, const SyncPeer* peer) {
    const auto it = std::find_if(peers.begin(), peers.end(),
                                 [peer](const QPointer<SyncPeer>& p) { return p.data() == peer; });
    if (it == peers.end()) return false;
    peers.erase(it);
    return true;
}
} // namespace

SharingLink::SharingLink(QObject* parent)
    : QObject(parent),
      pool_(std::make_shared<ConnectionPool>(kMaxSlaves, kMaxHeldBytes, &ConnectionPool::overall())) {
    server_.setMaxPendingConnections(64);
    connect(&server_, &QTcpServer::newConnection, this, &SharingLink::acceptSlaves);
}

SharingLink::~SharingLink() {
    stopListening();
    closeMasterConnection(true);
}

bool SharingLink::listen(const QHostAddress& address, quint16 port, QString* error) {
    if (server_.isListening()) return true;
    if (server_.listen(address, port)) return true;
    if (error) *error = socketErrorText(server_.serverError());
    return false;
}

void SharingLink::stopListening() {
    server_.close();
    for (const QPointer<SyncPeer>& peer : std::exchange(pending_, {})) {
        if (!peer) continue;
        peer->disconnect(this);
        peer->close();
        peer->deleteLater();
    }
    const auto slaves = std::move(slaves_);
    slaves_.clear();
    for (const QPointer<SyncPeer>& peer : slaves) {
        if (!peer) continue;
        peer->disconnect(this);
        QTcpSocket* socket = peer->socket();
        if (!socket || socket->state() != QAbstractSocket::ConnectedState) {
            peer->deleteLater();
            continue;
        }
        socket->disconnect(this);
        // A graceful close, so a DESCONECTAR written just before still reaches the slave.
        connect(socket, &QAbstractSocket::disconnected, peer, &QObject::deleteLater);
        QTimer::singleShot(3000, peer, &QObject::deleteLater);
        socket->disconnectFromHost();
    }
}

void SharingLink::acceptSlaves() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        while (pending_.size() >= size_t(kMaxPending)) {
            const QPointer<SyncPeer> oldest = pending_.front();
            pending_.erase(pending_.begin());
            if (!oldest) continue;
            oldest->disconnect(this);
            oldest->close();
            oldest->deleteLater();
        }
        auto* peer = new SyncPeer(socket, this, timings_);
        if (monotonic_) peer->setMonotonic(monotonic_);
        // Bytes alone do not make a slave (one byte from each of a few dozen sockets
        // would take every slot): a whole message that reads as one does, in time.
        peer->setValidLimit(timings_.greetingMs, true);
        pending_.emplace_back(peer);
        connect(peer, &SyncPeer::messageReceived, this, [this, peer](const QByteArray& wire) {
            if (!isValidFromSlave(wire)) return;
            if (promote(peer) && !SyncPeer::isHello(wire))
                emit receivedFromSlave(wire, peer->id(), peer->address());
        });
        connect(peer, &SyncPeer::closed, this, [this, peer] { forgetPending(peer); });
    }
}

void SharingLink::forgetPending(SyncPeer* peer) {
    takeOut(pending_, peer);
    peer->disconnect(this);
    peer->deleteLater();
}

bool SharingLink::isValidFromSlave(const QByteArray& wire) {
    return SyncPeer::isHello(wire) || parseSyncMessage(wire).ok;
}

bool SharingLink::promote(SyncPeer* peer) {
    if (!takeOut(pending_, peer)) return false;
    peer->disconnect(this);
    // A slot held by a slave that has sent nothing valid for too long goes to the
    // connection that just did.
    if (pool_->full()) dropQuietestSlave();
    if (!pool_->tryOpen()) {
        peer->close();
        peer->deleteLater();
        emit statusText(refusedConnectionText(QStringLiteral("Conexión de esclavo"), *pool_));
        return false;
    }
    peer->adoptPool(pool_);
    peer->setIdleLimit(0);
    peer->markValid();
    peer->setValidLimit(timings_.quietSlaveMs, false);
    slaves_.emplace_back(peer);
    const QString address = peer->address();
    const SyncPeerId id = peer->id();
    connect(peer, &SyncPeer::messageReceived, this, [this, peer, id, address](const QByteArray& wire) {
        if (isValidFromSlave(wire)) peer->markValid();
        if (!SyncPeer::isHello(wire)) emit receivedFromSlave(wire, id, address);
    });
    connect(peer, &SyncPeer::closed, this, [this, peer] { forgetSlave(peer, true); });
    connect(peer->socket(), &QAbstractSocket::errorOccurred, this,
            [this, id, address](QAbstractSocket::SocketError e) {
                // A slave closing its end is a disconnect, not an error.
                if (e == QAbstractSocket::RemoteHostClosedError) return;
                emit slaveError(address, int(e), id);
            });
    emit slaveConnected(address, slaveCount());
    return true;
}

int SharingLink::quietSlaveCount() const {
    return int(std::count_if(slaves_.begin(), slaves_.end(), [this](const QPointer<SyncPeer>& p) {
        return p && p->sinceValidMs() > timings_.quietSlaveMs;
    }));
}

bool SharingLink::dropQuietestSlave() {
    SyncPeer* quietest = nullptr;
    for (const QPointer<SyncPeer>& p : slaves_) {
        if (p && p->sinceValidMs() > timings_.quietSlaveMs &&
            (!quietest || p->sinceValidMs() > quietest->sinceValidMs()))
            quietest = p.data();
    }
    if (!quietest) return false;
    quietest->close();
    // The disconnect is announced, and the slot given back, before the new slave is counted.
    forgetSlave(quietest, true);
    quietest->releasePool();
    return true;
}

void SharingLink::forgetSlave(SyncPeer* peer, bool announce) {
    if (!takeOut(slaves_, peer)) return;
    queued_.remove(peer->id());
    const QString address = peer->address();
    peer->disconnect(this);
    if (peer->socket()) peer->socket()->disconnect(this);
    peer->deleteLater();
    if (announce) emit slaveDisconnected(address, slaveCount());
}

void SharingLink::dropSlave(SyncPeerId id) {
    for (const QPointer<SyncPeer>& peer : slaves_) {
        if (peer && peer->id() == id) {
            SyncPeer* p = peer.data();
            p->close();
            forgetSlave(p, true);
            return;
        }
    }
}

void SharingLink::deliver(SyncPeer* peer, const QByteArray& wire) {
    const auto it = queued_.find(peer->id());
    if (it == queued_.end())
        peer->send(wire);
    else
        it->append(Queued{0, wire});
}

quint64 SharingLink::reserve(SyncPeerId peer) {
    queued_[peer].append(Queued{nextPlace_, {}});
    return nextPlace_++;
}

void SharingLink::fill(quint64 place, const QByteArray& wire) {
    for (auto it = queued_.begin(); it != queued_.end(); ++it) {
        for (Queued& q : *it) {
            if (q.place != place) continue;
            q = {0, wire};
            drain(it.key());
            return;
        }
    }
}

void SharingLink::drain(SyncPeerId id) {
    SyncPeer* to = nullptr;
    for (const QPointer<SyncPeer>& peer : slaves_)
        if (peer && peer->id() == id) to = peer;
    QList<Queued> queue = queued_.take(id);
    if (!to) return;
    while (!queue.isEmpty() && queue.first().place == 0) {
        const QByteArray wire = queue.takeFirst().wire;
        if (!wire.isEmpty()) to->send(wire);
    }
    if (!queue.isEmpty()) queued_.insert(id, std::move(queue));
}

void SharingLink::connectToMaster(const QString& host, quint16 port) {
    closeMasterConnection(true);
    auto* socket = new QTcpSocket;
    auto* peer = new SyncPeer(socket, this, timings_);
    if (monotonic_) peer->setMonotonic(monotonic_);
    master_ = peer;
    masterUp_ = false;
    held_.clear();
    heldBytes_ = 0;
    connect(socket, &QTcpSocket::connected, this, [this, peer] {
        masterUp_ = true;
        // The master counts a connection as its slave once a valid message came from it,
        // and keeps it as one while they keep coming.
        peer->greet();
        peer->setHelloInterval(timings_.helloMs);
        emit masterConnected();
    });
    connect(peer, &SyncPeer::messageReceived, this, [this](const QByteArray& wire) {
        if (!holding_) {
            emit receivedFromMaster(wire);
            return;
        }
        held_.append(wire);
        heldBytes_ += wire.size();
        // A download that never ends must not fill the memory: the join gives up.
        if (heldBytes_ > kMaxKeptBackBytes) closeMasterConnection(false);
    });
    // However the connection ended, what it may not have delivered is kept: a master
    // killed takes the messages its machine had acknowledged with it.
    connect(peer, &SyncPeer::closed, this, [this, peer] {
        const bool wasUp = masterUp_;
        if (wasUp) unsent_ += peer->undelivered();
        forgetMaster();
        if (wasUp) emit masterDisconnected();
    });
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError e) {
        if (e == QAbstractSocket::RemoteHostClosedError) return; // the disconnect event says it
        const bool wasUp = masterUp_;
        if (wasUp && master_) unsent_ += master_->undelivered();
        forgetMaster();
        emit masterError(int(e), wasUp);
        if (wasUp) emit masterDisconnected();
    });
    socket->connectToHost(host, port);
}

void SharingLink::forgetMaster() {
    if (!master_) return;
    SyncPeer* peer = master_.data();
    master_ = nullptr;
    holding_ = false;
    held_.clear();
    heldBytes_ = 0;
    masterUp_ = false;
    peer->disconnect(this);
    if (peer->socket()) peer->socket()->disconnect(this);
    peer->close();
    peer->deleteLater();
}

void SharingLink::closeMasterConnection(bool quietly) {
    const bool wasUp = masterUp_;
    forgetMaster();
    if (wasUp && !quietly) emit masterDisconnected();
}

qint64 SharingLink::settledBeforeMs() const {
    if (role_ == Role::Slave) return master_ ? master_->settledBeforeMs() : 0;
    qint64 settled = 0;
    bool any = false;
    for (const QPointer<SyncPeer>& peer : slaves_) {
        if (!peer) continue;
        const qint64 t = peer->settledBeforeMs();
        settled = any ? std::min(settled, t) : t;
        any = true;
    }
    return settled;
}

bool SharingLink::masterConnectionOpen() const {
    return master_ && masterUp_ && master_->socket() &&
           master_->socket()->state() == QAbstractSocket::ConnectedState;
}

void SharingLink::leaveAfterMasterDisconnect() {
    closeMasterConnection(true);
    role_ = Role::Off;
    emit leftOnMasterRequest();
}

void SharingLink::send(SyncCommand command, const QByteArray& wire, SyncPeerId except) {
    if (role_ == Role::Master) {
        if (!server_.isListening()) return;
        // A copy: a failed write may close a connection while the list is walked. A
        // connection whose greeting is still on its way gets them too: a slave joining
        // keeps back what comes from the moment it connected.
        auto peers = slaves_;
        peers.insert(peers.end(), pending_.begin(), pending_.end());
        for (const QPointer<SyncPeer>& peer : peers) {
            if (peer && peer->id() != except) deliver(peer, wire);
        }
        return;
    }
    if (role_ != Role::Slave) return;
    if (!masterConnectionOpen() || holding_) {
        if (command != SyncCommand::Diploma)
            emit statusText(QStringLiteral("No conectado al MASTER (no se pudo enviar)"));
        return;
    }
    if (master_->send(wire)) return;
    const bool qsoText = command == SyncCommand::Log || command == SyncCommand::Editar;
    emit statusText(qsoText ? QStringLiteral("Error enviando QSO al MASTER")
                            : QStringLiteral("Error enviando al MASTER"));
}

} // namespace zel
