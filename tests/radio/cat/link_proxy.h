#pragma once
// A TCP link on loopback between the program and a server that a test can cut, as a pulled
// network cable or a server machine that went away would, and put back on the same port; or
// whose open connections it can slow to a trickle or freeze, as an adapter or a network that
// hangs mid-answer, while new connections pass as ever. It relays on a thread of its own, so a
// test that blocks (asking rigctld with rigctl) does not stall the link.
#include <QAtomicInt>
#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

namespace zel::test {

class LinkProxy {
  public:
    LinkProxy(const QString& host, quint16 port) : relay_(new Relay(host, port)) {
        relay_->moveToThread(&thread_);
        thread_.start();
        run([this] { relay_->listen(0); });
    }
    ~LinkProxy() {
        run([this] {
            relay_->cut();
            delete relay_;
        });
        thread_.quit();
        thread_.wait();
    }

    bool ready() const { return relay_->port() != 0; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(relay_->port()); }
    // Every connection dropped at once and no new one taken.
    void cut() {
        run([this] { relay_->cut(); });
    }
    // The connections open now pass the server's answers on one byte every 300 ms, never
    // dropped; what they send still reaches the server at once.
    void trickle() {
        run([this] { relay_->slowOpenConnections(Relay::Trickle); });
    }
    // The connections open now pass nothing either way and stay open.
    void freeze() {
        run([this] { relay_->slowOpenConnections(Relay::Freeze); });
    }
    // Takes connections again on the same port. While the link was cut another program on
    // this machine may have been given that port for a connection of its own: it is tried
    // again until that one has let it go, for a bounded while.
    bool restore() {
        bool ok = false;
        for (int attempt = 0; attempt < 200 && !ok; ++attempt) {
            if (attempt > 0) QThread::msleep(100);
            run([this, &ok] { ok = relay_->listen(relay_->port()); });
        }
        return ok;
    }

  private:
    class Relay : public QObject {
      public:
        enum Pace { Pass, Trickle, Freeze };
        Relay(const QString& host, quint16 port) : host_(host), target_(port) {}
        quint16 port() const { return port_; }
        void slowOpenConnections(Pace pace) {
            for (Pair* p : std::as_const(pairs_))
                p->pace = pace;
            if (!trickler_) {
                trickler_ = new QTimer(this);
                QObject::connect(trickler_, &QTimer::timeout, this, [this] {
                    for (Pair* p : std::as_const(pairs_)) {
                        if (p->pace != Trickle || p->toClient.isEmpty() || !p->client) continue;
                        p->client->write(p->toClient.left(1));
                        p->toClient.remove(0, 1);
                    }
                });
                trickler_->start(300);
            }
        }
        bool listen(quint16 port) {
            if (!server_) {
                server_ = new QTcpServer(this);
                QObject::connect(server_, &QTcpServer::newConnection, this, [this] { accept(); });
            }
            if (server_->isListening()) return true;
            if (!server_->listen(QHostAddress::LocalHost, port)) return false;
            port_ = server_->serverPort();
            return true;
        }
        void cut() {
            if (server_) server_->close();
            for (const QPointer<QTcpSocket>& s : sockets_)
                if (s) s->abort();
            sockets_.clear();
        }

      private:
        // One relayed connection and how it is paced; lives as long as its client socket.
        struct Pair : QObject {
            QPointer<QTcpSocket> client;
            Pace pace = Pass;
            QByteArray toClient;
        };

        void accept() {
            while (QTcpSocket* client = server_->nextPendingConnection()) {
                auto* upstream = new QTcpSocket(client);
                auto* pair = new Pair;
                pair->setParent(client);
                pair->client = client;
                pairs_ << pair;
                QObject::connect(pair, &QObject::destroyed, this, [this, pair] { pairs_.removeAll(pair); });
                sockets_ << client << upstream;
                QObject::connect(client, &QTcpSocket::readyRead, upstream, [client, upstream, pair] {
                    if (pair->pace == Freeze) return;
                    if (upstream->state() == QAbstractSocket::ConnectedState)
                        upstream->write(client->readAll());
                });
                QObject::connect(upstream, &QTcpSocket::connected, client,
                                 [client, upstream] { upstream->write(client->readAll()); });
                QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream, pair] {
                    if (pair->pace == Pass)
                        client->write(upstream->readAll());
                    else
                        pair->toClient += upstream->readAll();
                });
                QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->abort(); });
                QObject::connect(client, &QTcpSocket::disconnected, client,
                                 [client] { client->deleteLater(); });
                upstream->connectToHost(host_, target_);
            }
        }

        QString host_;
        quint16 target_;
        QTcpServer* server_ = nullptr;
        quint16 port_ = 0;
        QList<QPointer<QTcpSocket>> sockets_;
        QList<Pair*> pairs_;
        QTimer* trickler_ = nullptr;
    };

    template <typename F> void run(F f) {
        QMetaObject::invokeMethod(relay_, f, Qt::BlockingQueuedConnection);
    }

    QThread thread_;
    Relay* relay_;
};

// A peer that takes the connection and then answers nothing whole: one byte at a time, far
// apart, never a line end, as a server or an adapter that hangs mid-answer. A Hamlib opening
// against it waits on each byte and so stays inside rig_open for minutes; the peer gives up
// after `lastsMs` (a bound for the test, not a figure).
class TricklePeer {
  public:
    explicit TricklePeer(int lastsMs = 60000) : trickler_(new Trickler(lastsMs)) {
        trickler_->moveToThread(&thread_);
        thread_.start();
        run([this] { trickler_->listen(); });
    }
    ~TricklePeer() {
        run([this] { delete trickler_; });
        thread_.quit();
        thread_.wait();
    }
    bool ready() const { return trickler_->port() != 0; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(trickler_->port()); }
    int bytesSent() const { return trickler_->sent.loadRelaxed(); }

  private:
    class Trickler : public QObject {
      public:
        explicit Trickler(int lastsMs) : lastsMs_(lastsMs) {}
        quint16 port() const { return port_; }
        void listen() {
            server_ = new QTcpServer(this);
            QObject::connect(server_, &QTcpServer::newConnection, this, [this] {
                while (QTcpSocket* s = server_->nextPendingConnection())
                    clients_ << s;
            });
            if (server_->listen(QHostAddress::LocalHost, 0)) port_ = server_->serverPort();
            timer_ = new QTimer(this);
            QObject::connect(timer_, &QTimer::timeout, this, [this] {
                if (++ticks_ * kEveryMs > lastsMs_) {
                    for (const QPointer<QTcpSocket>& s : std::as_const(clients_))
                        if (s) s->abort();
                    timer_->stop();
                    return;
                }
                for (const QPointer<QTcpSocket>& s : std::as_const(clients_)) {
                    if (!s || s->state() != QAbstractSocket::ConnectedState) continue;
                    s->readAll();
                    s->write("x", 1);
                    sent.fetchAndAddRelaxed(1);
                }
            });
            timer_->start(kEveryMs);
        }
        QAtomicInt sent{0};

      private:
        static constexpr int kEveryMs = 300;
        int lastsMs_;
        int ticks_ = 0;
        QTcpServer* server_ = nullptr;
        QTimer* timer_ = nullptr;
        quint16 port_ = 0;
        QList<QPointer<QTcpSocket>> clients_;
    };

    template <typename F> void run(F f) {
        QMetaObject::invokeMethod(trickler_, f, Qt::BlockingQueuedConnection);
    }

    QThread thread_;
    Trickler* trickler_;
};

} // namespace zel::test
