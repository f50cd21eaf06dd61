#pragma once
// One TCP connection that carries sync messages: what arrives is framed into whole
// messages, each handed on once; a connection that sends more than the limit without
// a message is dropped. Log sharing and the program interface both use it.
#include "network/sync_link.h"
#include "network/sync_stream_decoder.h"

#include <QObject>
#include <QPointer>
#include <QTcpSocket>

namespace zel {

class SyncPeer : public QObject {
    Q_OBJECT
  public:
    // Takes the socket over.
    explicit SyncPeer(QTcpSocket* socket, QObject* parent = nullptr);
    ~SyncPeer() override;

    SyncPeerId id() const { return reinterpret_cast<SyncPeerId>(this); }
    QTcpSocket* socket() const { return socket_; }
    QString address() const;
    // Writes one message; false when the connection is not open or refused the bytes.
    bool send(const QByteArray& wire);
    void close();

  signals:
    void messageReceived(const QByteArray& wire);
    void malformed(const QString& reason);
    void overflowed();
    void closed();

  private:
    void readAvailable();

    QPointer<QTcpSocket> socket_;
    SyncStreamDecoder decoder_;
};

} // namespace zel
