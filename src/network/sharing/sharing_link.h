#pragma once
// The sockets of log sharing: the master's listener with one connection per slave, or
// the slave's one connection to its master. Events are reported as signals; the main
// window side turns them into menu ticks, status texts and balloons.
#include "network/sync_link.h"
#include "network/sync_peer.h"

#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>

#include <functional>
#include <utility>
#include <vector>

namespace zel {

class SharingLink : public QObject, public SyncLink {
    Q_OBJECT
  public:
    enum class Role { Off, Master, Slave };

    explicit SharingLink(QObject* parent = nullptr);
    ~SharingLink() override;

    // SyncLink
    bool sharingOn() const override { return role_ != Role::Off; }
    bool isMaster() const override { return role_ == Role::Master && server_.isListening(); }
    void send(SyncCommand command, const QByteArray& wire, SyncPeerId except = 0) override;
    void leaveAfterMasterDisconnect() override;

    Role role() const { return role_; }
    void setRole(Role role) { role_ = role; }

    // How connections notice a dead peer; for connections made from now on.
    void setTimings(const LinkTimings& timings) { timings_ = timings; }
    const LinkTimings& timings() const { return timings_; }
    // The slaves the listener takes; beyond it a connection is refused and counted.
    ConnectionPool& pool() { return *pool_; }

    // Master side. On failure nothing listens and `error` says why.
    bool listen(const QHostAddress& address, quint16 port, QString* error = nullptr);
    // Stops listening and drops every slave, without their disconnect events.
    void stopListening();
    bool listening() const { return server_.isListening(); }
    quint16 listeningPort() const { return server_.serverPort(); }
    int slaveCount() const { return int(slaves_.size()); }
    // Connections that have sent no valid message yet: no slave slot, and dropped when
    // none comes in time.
    int pendingCount() const { return int(pending_.size()); }
    // Slaves that have sent nothing valid for longer than `quietSlaveMs`.
    int quietSlaveCount() const;
    // Closes one slave's connection; its disconnect event follows.
    void dropSlave(SyncPeerId peer);
    // Keeps a place in that slave's stream for a message not ready yet (a confirmation
    // waiting for the log to be saved); what goes to that slave afterwards waits behind
    // it, so the slave reads everything in the order the master did it. Returns the place.
    quint64 reserve(SyncPeerId peer);
    // Puts `wire` (nothing, when empty) in that place and writes what no longer waits.
    void fill(quint64 place, const QByteArray& wire);

    // Slave side.
    void connectToMaster(const QString& host, quint16 port);
    // Closes the connection; `masterDisconnected` follows only when it was up and
    // `quietly` is false.
    void closeMasterConnection(bool quietly = false);
    bool masterConnectionOpen() const;
    bool masterConnectionActive() const { return master_ != nullptr; }
    // While a slave joins, what its master sends is kept back here (to be applied to
    // the log being downloaded), and nothing is sent to the master.
    void setHolding(bool on) { holding_ = on; }
    bool holding() const { return holding_; }
    // What this slave sent its master on a connection that died and the master never
    // took, kept until the slave joins again.
    QList<QByteArray> takeUnsent() { return std::exchange(unsent_, {}); }
    const QList<QByteArray>& unsent() const { return unsent_; }
    // Milliseconds on `monotonic` before which what this station sent has reached the
    // other end of every connection it has (see SyncPeer::settledBeforeMs); 0 without one.
    qint64 settledBeforeMs() const;
    // The monotonic clock that stamps what is sent, for connections made from now on.
    void setMonotonic(std::function<qint64()> now) { monotonic_ = std::move(now); }
    QList<QByteArray> takeHeld() {
        heldBytes_ = 0;
        return std::exchange(held_, {});
    }

  signals:
    void slaveConnected(const QString& address, int total);
    // `remaining` no longer counts the one that left.
    void slaveDisconnected(const QString& address, int remaining);
    void slaveError(const QString& address, int code, zel::SyncPeerId peer);
    void receivedFromSlave(const QByteArray& wire, zel::SyncPeerId peer, const QString& address);

    void masterConnected();
    void masterDisconnected();
    // `wasConnected` false: the connection never came up.
    void masterError(int code, bool wasConnected);
    void receivedFromMaster(const QByteArray& wire);
    // The master asked this slave to leave; the connection is already closed.
    void leftOnMasterRequest();

    // Status panel 5 after a slave's send.
    void statusText(const QString& text);

  private:
    void acceptSlaves();
    // A connection that sent a valid message becomes a slave, when a slot is free.
    bool promote(SyncPeer* peer);
    // Closes the slave longest without a valid message, when that is over the bound.
    bool dropQuietestSlave();
    static bool isValidFromSlave(const QByteArray& wire);
    void forgetPending(SyncPeer* peer);
    void forgetSlave(SyncPeer* peer, bool announce);
    void forgetMaster();
    // To that slave now, or behind a place kept in its stream.
    void deliver(SyncPeer* peer, const QByteArray& wire);
    void drain(SyncPeerId peer);

    Role role_ = Role::Off;
    LinkTimings timings_;
    std::function<qint64()> monotonic_;
    SharedConnectionPool pool_;
    bool holding_ = false;
    QList<QByteArray> held_;
    QList<QByteArray> unsent_;
    qint64 heldBytes_ = 0;
    QTcpServer server_;
    std::vector<QPointer<SyncPeer>> slaves_;  // connection order
    std::vector<QPointer<SyncPeer>> pending_; // not greeted yet, oldest first
    QPointer<SyncPeer> master_;
    bool masterUp_ = false;
    struct Queued {
        quint64 place = 0; // 0: ready to write
        QByteArray wire;
    };
    QHash<SyncPeerId, QList<Queued>> queued_;
    quint64 nextPlace_ = 1;
};

} // namespace zel
