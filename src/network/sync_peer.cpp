#include "network/sync_peer.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace zel {

namespace {
// Messages already taken by the peer's end and still kept in case the link dies.
constexpr qint64 kMaxKeptSentBytes = qint64(8) << 20;
} // namespace

SyncPeer::SyncPeer(QTcpSocket* socket, QObject* parent, const LinkTimings& timings, SharedConnectionPool pool)
    : QObject(parent), socket_(socket), timings_(timings), pool_(std::move(pool)) {
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &SyncPeer::readAvailable);
    connect(socket_, &QTcpSocket::disconnected, this, &SyncPeer::emitClosedOnce);
    if (socket_->state() == QAbstractSocket::ConnectedState)
        applyKeepAlive();
    else
        connect(socket_, &QTcpSocket::connected, this, &SyncPeer::applyKeepAlive);
    check_.setInterval(timings_.checkIntervalMs);
    connect(&check_, &QTimer::timeout, this, &SyncPeer::checkLiveness);
    check_.start();
    lastByte_.start();
    lastValid_.start();
    lastWrite_.start();
    clock_.start();
}

SyncPeer::~SyncPeer() {
    if (socket_) socket_->disconnect(this);
    releasePool();
}

void SyncPeer::adoptPool(SharedConnectionPool pool) {
    releasePool();
    pool_ = std::move(pool);
    if (pool_) pool_->adjustBytes(heldBytes_);
}

void SyncPeer::releasePool() {
    if (!pool_) return;
    pool_->adjustBytes(-heldBytes_);
    pool_->closeOne();
    pool_.reset();
}

QString SyncPeer::address() const {
    if (!socket_) return {};
    QHostAddress a = socket_->peerAddress();
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4).toString() : a.toString();
}

void SyncPeer::applyKeepAlive() {
    if (!socket_) return;
    socket_->setSocketOption(QAbstractSocket::KeepAliveOption, 1);
    const qintptr fd = socket_->socketDescriptor();
    if (fd < 0) return;
    // Probes after a short idle time instead of the system's two hours, and a bound on
    // how long sent data may stay unacknowledged, so a dead link shows within seconds.
    const int on = 1, idle = timings_.keepAliveIdleSeconds, interval = timings_.keepAliveIntervalSeconds,
              probes = timings_.keepAliveProbes;
    // Later than the stall check, which must find the unsent bytes still queued.
    const unsigned userTimeout = unsigned(timings_.stallMs) * 2;
    ::setsockopt(int(fd), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
    ::setsockopt(int(fd), IPPROTO_TCP, TCP_USER_TIMEOUT, &userTimeout, sizeof userTimeout);
}

qint64 SyncPeer::pendingBytes() const {
    if (!socket_) return 0;
    qint64 pending = socket_->bytesToWrite();
    const qintptr fd = socket_->socketDescriptor();
    int queued = 0;
    if (fd >= 0 && ::ioctl(int(fd), TIOCOUTQ, &queued) == 0 && queued > 0) pending += queued;
    return pending;
}

bool SyncPeer::send(const QByteArray& wire) {
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) return false;
    const bool written = socket_->write(wire) == wire.size();
    lastWrite_.start();
    if (written) {
        written_ += wire.size();
        unacked_.push_back({written_, wire, -1, monotonicNow()});
    }
    if (socket_->bytesToWrite() > timings_.maxUnsentBytes) {
        declareDead(QStringLiteral("demasiados datos sin enviar"));
        return false;
    }
    return written;
}

const QByteArray& SyncPeer::helloMessage() {
    // Shaped like DESCONECTAR, so readers frame it as a message; stations that do not
    // know the word apply nothing.
    static const QByteArray hello("<COMMAND:4>HOLA<EOR>");
    return hello;
}

bool SyncPeer::isHello(const QByteArray& wire) {
    return wire.trimmed().compare(helloMessage(), Qt::CaseInsensitive) == 0;
}

void SyncPeer::greet() {
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) return;
    const QByteArray& hello = helloMessage();
    lastWrite_.start();
    // Counted as written, so what later messages delivered is still worked out right;
    // no message of its own to hand back if the link dies.
    if (socket_->write(hello) == hello.size()) written_ += hello.size();
}

void SyncPeer::forgetDelivered() {
    // A connection the system has already given up on has an empty queue: that says
    // nothing about what the peer took.
    const qintptr fd = socket_ ? socket_->socketDescriptor() : -1;
    tcp_info info{};
    socklen_t length = sizeof info;
    if (fd < 0 || (::getsockopt(int(fd), IPPROTO_TCP, TCP_INFO, &info, &length) == 0 &&
                   info.tcpi_state != TCP_ESTABLISHED))
        return;
    const qint64 delivered = written_ - pendingBytes();
    const qint64 now = clock_.elapsed();
    for (Sent& s : unacked_) {
        if (s.end > delivered) break;
        if (s.takenAtMs < 0) s.takenAtMs = now;
    }
    // Taken is not applied: a message is forgotten only once the peer has been heard
    // from after it was taken, and some time has passed; a link that died at the far end
    // (or behind a box that took the bytes) keeps it. Never more than a bound.
    const qint64 keepMs = qint64(timings_.stallMs) * 2;
    while (!unacked_.empty() && unacked_.front().takenAtMs >= 0 &&
           ((heardAtMs_ > unacked_.front().takenAtMs && now - unacked_.front().takenAtMs > keepMs) ||
            written_ - unacked_.front().end > kMaxKeptSentBytes))
        unacked_.pop_front();
}

QList<QByteArray> SyncPeer::undelivered() {
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) forgetDelivered();
    QList<QByteArray> out;
    for (const Sent& s : unacked_)
        out.append(s.wire);
    return out;
}

qint64 SyncPeer::settledBeforeMs() {
    if (socket_ && socket_->state() == QAbstractSocket::ConnectedState) forgetDelivered();
    return unacked_.empty() ? monotonicNow() : unacked_.front().writtenAtMs;
}

qint64 SyncPeer::monotonicNow() const {
    return monotonic_ ? monotonic_() : processMonotonicMs();
}

qint64 processMonotonicMs() {
    static const QElapsedTimer since = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return since.elapsed();
}

void resetConnection(QTcpSocket* socket) {
    if (!socket) return;
    const qintptr fd = socket->socketDescriptor();
    if (fd >= 0 && socket->state() == QAbstractSocket::ConnectedState) {
        const linger reset{1, 0};
        ::setsockopt(int(fd), SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    }
    socket->abort();
}

void SyncPeer::close() {
    resetConnection(socket_);
}

void SyncPeer::checkLiveness() {
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) return;
    const qint64 pending = pendingBytes();
    forgetDelivered();
    if (pending == 0) {
        lastPending_ = 0;
    } else if (lastPending_ == 0 || pending < lastPending_ || !lastProgress_.isValid()) {
        lastPending_ = pending;
        lastProgress_.start();
    } else if (lastProgress_.elapsed() > timings_.stallMs) {
        declareDead(QStringLiteral("el otro extremo no recibe"));
        return;
    } else {
        lastPending_ = pending;
    }
    if (decoder_.buffered() > 0 && lastByte_.elapsed() > timings_.partialMessageMs) {
        declareDead(QStringLiteral("mensaje incompleto"));
        return;
    }
    if (idleLimitMs_ > 0 && lastByte_.elapsed() > idleLimitMs_) {
        declareDead(QStringLiteral("inactiva"));
        return;
    }
    if (validLimitMs_ > 0 && lastValid_.elapsed() > validLimitMs_ &&
        (validLimitEvenIfSilent_ || bytesSinceValid_)) {
        declareDead(QStringLiteral("sin mensajes válidos"));
        return;
    }
    if (helloIntervalMs_ > 0 && lastWrite_.elapsed() > helloIntervalMs_) greet();
}

void SyncPeer::declareDead(const QString& reason) {
    QPointer<SyncPeer> alive(this);
    emit dead(reason);
    if (!alive) return;
    close();
    if (alive) emitClosedOnce();
}

void SyncPeer::emitClosedOnce() {
    if (closedEmitted_) return;
    closedEmitted_ = true;
    check_.stop();
    emit closed();
}

void SyncPeer::accountHeldBytes() {
    const qint64 held = decoder_.buffered();
    const qint64 delta = held - heldBytes_;
    heldBytes_ = held;
    if (pool_ && !pool_->adjustBytes(delta) && delta > 0) {
        // Everyone together holds too much: the connection that just grew goes.
        decoder_.clear();
        pool_->adjustBytes(-heldBytes_);
        heldBytes_ = 0;
        QPointer<SyncPeer> alive(this);
        emit overflowed();
        if (alive && socket_) resetConnection(socket_);
    }
}

void SyncPeer::readAvailable() {
    if (!socket_) return;
    lastByte_.start();
    bytesSinceValid_ = true;
    heardAtMs_ = clock_.elapsed();
    QPointer<SyncPeer> alive(this);
    emit bytesArrived();
    // Whoever heard of them may have closed this connection.
    if (!alive || !socket_ || !socket_->isOpen()) return;
    decoder_.append(socket_->readAll());
    accountHeldBytes();
    if (!alive || !socket_ || !socket_->isOpen()) return;
    for (;;) {
        QByteArray message;
        QString error;
        switch (decoder_.next(&message, &error)) {
        case SyncStreamDecoder::Next::NeedMore:
            accountHeldBytes();
            return;
        case SyncStreamDecoder::Next::Message:
            emit messageReceived(message);
            break;
        case SyncStreamDecoder::Next::Malformed:
            emit malformed(error);
            break;
        case SyncStreamDecoder::Next::Overflow:
            decoder_.clear();
            accountHeldBytes();
            emit overflowed();
            if (alive && socket_) resetConnection(socket_);
            return;
        }
        // Whoever handled the message may have closed this connection.
        if (!alive || !socket_ || !socket_->isOpen()) return;
        accountHeldBytes();
        if (!alive || !socket_ || !socket_->isOpen()) return;
    }
}

} // namespace zel
