#include "network/sync_peer.h"

namespace zel {

SyncPeer::SyncPeer(QTcpSocket* socket, QObject* parent) : QObject(parent), socket_(socket) {
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, &SyncPeer::readAvailable);
    connect(socket_, &QTcpSocket::disconnected, this, &SyncPeer::closed);
}

SyncPeer::~SyncPeer() {
    if (socket_) socket_->disconnect(this);
}

QString SyncPeer::address() const {
    if (!socket_) return {};
    QHostAddress a = socket_->peerAddress();
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4).toString() : a.toString();
}

bool SyncPeer::send(const QByteArray& wire) {
    if (!socket_ || socket_->state() != QAbstractSocket::ConnectedState) return false;
    return socket_->write(wire) == wire.size();
}

void SyncPeer::close() {
    if (socket_) socket_->abort();
}

void SyncPeer::readAvailable() {
    if (!socket_) return;
    decoder_.append(socket_->readAll());
    QPointer<SyncPeer> alive(this);
    for (;;) {
        QByteArray message;
        QString error;
        switch (decoder_.next(&message, &error)) {
        case SyncStreamDecoder::Next::NeedMore:
            return;
        case SyncStreamDecoder::Next::Message:
            emit messageReceived(message);
            break;
        case SyncStreamDecoder::Next::Malformed:
            emit malformed(error);
            break;
        case SyncStreamDecoder::Next::Overflow:
            decoder_.clear();
            emit overflowed();
            if (alive && socket_) socket_->abort();
            return;
        }
        // Whoever handled the message may have closed this connection.
        if (!alive || !socket_ || !socket_->isOpen()) return;
    }
}

} // namespace zel
