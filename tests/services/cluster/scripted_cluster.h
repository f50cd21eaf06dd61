#pragma once
// A cluster server on loopback that plays a script: the test writes what it sends and
// reads what the client answered.
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace zel::test {

class ScriptedCluster : public QObject {
  public:
    ScriptedCluster() {
        server.listen(QHostAddress::LocalHost, 0);
        connect(&server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                peer = s;
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s] { received += s->readAll(); });
                if (!greeting.isEmpty()) s->write(greeting);
            }
        });
    }
    quint16 port() const { return server.serverPort(); }
    // Sends and waits until the bytes have left, so the next send arrives in a read of its own.
    void send(const QByteArray& bytes) {
        QVERIFY(peer);
        peer->write(bytes);
        peer->flush();
        QTest::qWait(40);
    }
    void hangUp() {
        if (peer) peer->disconnectFromHost();
    }

    QTcpServer server;
    QTcpSocket* peer = nullptr;
    QByteArray greeting = "login: ";
    QByteArray received;
    int connections = 0;
};

// A port on loopback where nothing listens.
inline quint16 closedPort() {
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort();
}

// A spot line laid out the way DX Spider writes one.
inline QByteArray spiderLine(const char* spotter, double khz, const char* call, const char* comment,
                             const char* time) {
    return QString::asprintf("DX de %-7.7s%11.1f  %-12.12s %-30s %sZ",
                             (QByteArray(spotter) + ':').constData(), khz, call, comment, time)
        .toLatin1();
}

} // namespace zel::test
