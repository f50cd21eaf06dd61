#pragma once
// A TCP link on loopback between the program and a server that a test can cut, as a pulled
// network cable or a server machine that went away would, and put back on the same port.
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace zel::test {

class LinkProxy : public QObject {
  public:
    LinkProxy(const QString& host, quint16 port) : host_(host), port_(port) {
        QObject::connect(&server_, &QTcpServer::newConnection, this, [this] { accept(); });
        up_ = server_.listen(QHostAddress::LocalHost, 0);
        listenPort_ = server_.serverPort();
    }
    ~LinkProxy() override { cut(); }

    bool ready() const { return up_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(listenPort_); }
    // Every connection dropped at once and no new one taken.
    void cut() {
        server_.close();
        for (const QPointer<QTcpSocket>& s : sockets_)
            if (s) s->abort();
        sockets_.clear();
    }
    // Takes connections again on the same port.
    bool restore() { return server_.isListening() || server_.listen(QHostAddress::LocalHost, listenPort_); }

  private:
    void accept() {
        while (QTcpSocket* client = server_.nextPendingConnection()) {
            auto* upstream = new QTcpSocket(client);
            sockets_ << client << upstream;
            QObject::connect(client, &QTcpSocket::readyRead, upstream, [client, upstream] {
                if (upstream->state() == QAbstractSocket::ConnectedState) upstream->write(client->readAll());
            });
            QObject::connect(upstream, &QTcpSocket::connected, client,
                             [client, upstream] { upstream->write(client->readAll()); });
            QObject::connect(upstream, &QTcpSocket::readyRead, client,
                             [client, upstream] { client->write(upstream->readAll()); });
            QObject::connect(upstream, &QTcpSocket::disconnected, client, [client] { client->abort(); });
            QObject::connect(client, &QTcpSocket::disconnected, client, [client] { client->deleteLater(); });
            upstream->connectToHost(host_, port_);
        }
    }

    QString host_;
    quint16 port_;
    QTcpServer server_;
    quint16 listenPort_ = 0;
    bool up_ = false;
    QList<QPointer<QTcpSocket>> sockets_;
};

} // namespace zel::test
