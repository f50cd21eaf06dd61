#pragma once
// Hamlib's dummy rig, keyed by CAT (or, asked so, refusing CAT keying), served by rigctld on a free
// loopback port, for as long as the object lives.
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

namespace zel::test {

class RigctldPeer {
  public:
    explicit RigctldPeer(bool catPtt = true) : catPtt_(catPtt) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("rigctld"));
        if (program.isEmpty()) return;
        // A free port found by listening on port 0 may be taken by another program before
        // rigctld binds it; then rigctld exits and something else answers there. Only a
        // rigctld of ours that answers a rig command counts, else another port is tried.
        for (int attempt = 0; attempt < 5 && !ready_; ++attempt)
            ready_ = startOn(program);
    }
    ~RigctldPeer() { stop(); }

    bool ready() const { return ready_; }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }
    quint16 port() const { return port_; }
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
        if (!p.waitForFinished(20000)) {
            p.kill();
            p.waitForFinished(1000);
            return {};
        }
        return QString::fromLocal8Bit(p.readAllStandardOutput()).trimmed();
    }

  private:
    bool startOn(const QString& program) {
        stop();
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0)) return false;
        port_ = probe.serverPort();
        probe.close();
        QStringList args{QStringLiteral("-m"),        QStringLiteral("1"),  QStringLiteral("-T"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("-t"), QString::number(port_)};
        // Without a PTT type the dummy rig refuses "T 1", as a rig set up without CAT keying does.
        if (catPtt_) args << QStringLiteral("-P") << QStringLiteral("RIG");
        process_.start(program, args);
        if (!process_.waitForStarted(20000)) return false;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 20000 && process_.state() == QProcess::Running) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port_);
            if (s.waitForConnected(200)) {
                // The dummy rig answers "f" with its frequency in hertz.
                s.write("f\n");
                QByteArray reply;
                while (!reply.contains('\n') && s.waitForReadyRead(1000))
                    reply += s.readAll();
                s.disconnectFromHost();
                bool number = false;
                reply.trimmed().toLongLong(&number);
                return number && process_.state() == QProcess::Running;
            }
            QThread::msleep(50);
        }
        return false;
    }

    bool catPtt_ = true;
    quint16 port_ = 0;
    bool ready_ = false;
    QProcess process_;
};

} // namespace zel::test
