#pragma once
// One TCP connection that carries sync messages: what arrives is framed into whole
// messages, each handed on once; a connection that sends more than the limit without
// a message is dropped. Log sharing and the program interface both use it.
//
// A peer that has gone away without closing (a pulled cable, a dropped Wi-Fi link, a
// program that stopped reading) is noticed: TCP keep-alive probes an idle connection,
// bytes sent that the peer does not take within a bound, or more unsent bytes than a
// bound, end the connection, and so does half a message left waiting too long.
#include "network/connection_limits.h"
#include "network/sync_link.h"
#include "network/sync_stream_decoder.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>
#include <functional>

namespace zel {

struct LinkTimings {
    int keepAliveIdleSeconds = 10;
    int keepAliveIntervalSeconds = 5;
    int keepAliveProbes = 3;
    // Bytes written that the peer does not take for this long: the peer is gone.
    int stallMs = 30000;
    qint64 maxUnsentBytes = qint64(4) << 20;
    // An unfinished message that gets no further byte for this long is dropped.
    int partialMessageMs = 30000;
    // How often the bounds above are checked.
    int checkIntervalMs = 1000;
    // A connection to the sharing port is a slave once it has sent a whole, valid message
    // (a slave greets as it connects); one that has not within this long is dropped.
    int greetingMs = 10000;
    // A slave greets its master again when it has sent nothing for this long...
    int helloMs = 10000;
    // ...so a slave that sends nothing valid for this long is not one: it is dropped when
    // bytes came from it meanwhile, and gives its slot to a new slave when none is free.
    int quietSlaveMs = 30000;
    // A program interface connection that sends nothing for this long is dropped.
    int apiIdleMs = 300000;
};

// Closes a connection with a reset rather than a FIN: a program that only writes would
// otherwise have its next message taken by its own socket and lost without a word; with
// the reset its next write fails.
void resetConnection(QTcpSocket* socket);

// Milliseconds on a monotonic clock shared by the whole program.
qint64 processMonotonicMs();

class SyncPeer : public QObject {
    Q_OBJECT
  public:
    // Takes the socket over; `pool`, when given, is the one that counted this
    // connection in: it is given back, with the bytes held, when the peer goes.
    explicit SyncPeer(QTcpSocket* socket, QObject* parent = nullptr, const LinkTimings& timings = {},
                      SharedConnectionPool pool = {});
    ~SyncPeer() override;

    SyncPeerId id() const { return reinterpret_cast<SyncPeerId>(this); }
    QTcpSocket* socket() const { return socket_; }
    QString address() const;
    // Writes one message; false when the connection is not open or refused the bytes.
    bool send(const QByteArray& wire);
    // How a slave tells its master that it is one, as it connects and then whenever it
    // has sent nothing for a while: a message with a command word that every receiver
    // of sync messages applies nothing for.
    void greet();
    static const QByteArray& helloMessage();
    static bool isHello(const QByteArray& wire);
    // Greets again whenever nothing was written for `ms` (0: never).
    void setHelloInterval(int ms) { helloIntervalMs_ = ms; }
    // Resets the connection (resetConnection).
    void close();
    // Closed when nothing arrives for `ms` (0: never), counted from the last byte.
    void setIdleLimit(int ms) { idleLimitMs_ = ms; }
    qint64 idleMs() const { return lastByte_.elapsed(); }
    // The owner found a whole, valid message from the peer.
    void markValid() {
        lastValid_.start();
        bytesSinceValid_ = false;
    }
    qint64 sinceValidMs() const { return lastValid_.elapsed(); }
    // Closed when no valid message came for `ms` (0: never), counted from the connection
    // or the last one; with `evenIfSilent` false, only when bytes came meanwhile.
    void setValidLimit(int ms, bool evenIfSilent) {
        validLimitMs_ = ms;
        validLimitEvenIfSilent_ = evenIfSilent;
    }
    // Counted in `pool` from now on (a connection accepted before it had a slot).
    void adoptPool(SharedConnectionPool pool);
    // Gives the slot and the bytes back at once, before the peer is deleted.
    void releasePool();

    // The timer's tick: ends the connection when one of the bounds is passed.
    void checkLiveness();
    // Bytes written and not yet taken by the peer: Qt's buffer and the kernel's queue.
    qint64 pendingBytes() const;
    // Messages written whose bytes the peer has not all taken, or took with nothing heard
    // from it since (or less than twice the stall bound ago), oldest first: what a
    // connection that died may not have delivered. An acknowledgement says the bytes
    // reached the other machine, or a box on the way, not that the program there read them.
    QList<QByteArray> undelivered();
    // Milliseconds on the monotonic clock before which every message written has left
    // that list: the oldest message still in it was written then (now, when none is).
    qint64 settledBeforeMs();
    // The monotonic clock that stamps written messages; the system's by default. Never
    // the wall clock, which a time correction may step back.
    void setMonotonic(std::function<qint64()> now) { monotonic_ = std::move(now); }

  signals:
    // Bytes came in, before they are framed into messages.
    void bytesArrived();
    void messageReceived(const QByteArray& wire);
    void malformed(const QString& reason);
    void overflowed();
    // The peer stopped answering; the connection is being aborted (`closed` follows).
    void dead(const QString& reason);
    void closed();

  private:
    void readAvailable();
    void applyKeepAlive();
    void declareDead(const QString& reason);
    void emitClosedOnce();
    void accountHeldBytes();
    void forgetDelivered();

    QPointer<QTcpSocket> socket_;
    SyncStreamDecoder decoder_;
    LinkTimings timings_;
    SharedConnectionPool pool_;
    qint64 heldBytes_ = 0;
    int idleLimitMs_ = 0;
    int helloIntervalMs_ = 0;
    int validLimitMs_ = 0;
    bool validLimitEvenIfSilent_ = false;
    bool bytesSinceValid_ = false;
    QElapsedTimer lastValid_; // since the connection, or the last valid message
    QElapsedTimer lastWrite_; // since bytes were last written
    QTimer check_;
    QElapsedTimer lastProgress_; // since pending bytes last went down (or appeared)
    qint64 lastPending_ = 0;
    QElapsedTimer lastByte_; // since bytes last arrived
    bool closedEmitted_ = false;
    struct Sent {
        qint64 end; // bytes written up to and including this message
        QByteArray wire;
        qint64 takenAtMs = -1;  // on `clock_`, once the peer's end acknowledged every byte
        qint64 writtenAtMs = 0; // on `monotonic_`
    };
    QElapsedTimer clock_;
    std::function<qint64()> monotonic_;
    qint64 monotonicNow() const;
    qint64 heardAtMs_ = -1; // on `clock_`, when bytes last came from the peer
    std::deque<Sent> unacked_;
    qint64 written_ = 0;
};

} // namespace zel
