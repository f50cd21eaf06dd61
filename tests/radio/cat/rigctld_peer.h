#pragma once
// Hamlib's dummy rig, keyed by CAT, served by rigctld on a free loopback port, for as long as the object
// lives.
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace zel::test {

class RigctldPeer {
  public:
    RigctldPeer() {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return;
        port_ = probe.serverPort();
        probe.close();
        const QString program = QStandardPaths::findExecutable(QStringLiteral("rigctld"));
        if (program.isEmpty()) return;
        process_.start(program, {QStringLiteral("-m"), QStringLiteral("1"), QStringLiteral("-P"),
                                 QStringLiteral("RIG"), QStringLiteral("-T"), QStringLiteral("127.0.0.1"),
                                 QStringLiteral("-t"), QString::number(port_)});
        if (!process_.waitForStarted(3000)) return;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 4000) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port_);
            if (s.waitForConnected(200)) {
                s.disconnectFromHost();
                ready_ = true;
                return;
            }
            QThread::msleep(50);
        }
    }
    ~RigctldPeer() { stop(); }

    bool ready() const { return ready_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    // Asks rigctld with a client of its own, so a test does not take our word for it.
    QString ask(const QString& command) const {
        QProcess p;
        const QStringList args =
            QStringList{QStringLiteral("-m"), QStringLiteral("2"), QStringLiteral("-r"), address()} +
            command.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        p.start(QStandardPaths::findExecutable(QStringLiteral("rigctl")), args);
        if (!p.waitForFinished(5000)) {
            p.kill();
            p.waitForFinished(1000);
            return {};
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

  private:
    quint16 port_ = 0;
    bool ready_ = false;
    QProcess process_;
};

} // namespace zel::test
