#pragma once
// Starts one of the scripted peers in this folder with /usr/bin/python3 on a free
// loopback port (the script prints "PORT <n>" first) and stops it when destroyed.
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace zel::test {

inline QString peerScript(const QString& name) {
    return QDir(QString::fromUtf8(qgetenv("ZEL_SOURCE_DIR"))).filePath(QStringLiteral("tests/peers/") + name);
}

class PeerProcess {
  public:
    PeerProcess() = default;
    PeerProcess(const PeerProcess&) = delete;
    PeerProcess& operator=(const PeerProcess&) = delete;
    ~PeerProcess() { stop(); }

    // Empty on success, else what went wrong (for QVERIFY2).
    QString start(const QString& script, const QStringList& args) {
        stop();
        process_.setProgram(QStringLiteral("/usr/bin/python3"));
        process_.setArguments(QStringList{QStringLiteral("-u"), peerScript(script)} + args);
        process_.setProcessChannelMode(QProcess::SeparateChannels);
        process_.start();
        if (!process_.waitForStarted(5000)) return QStringLiteral("python3 did not start");
        // A minute at most: Python loading its server modules on a machine kept busy by other
        // work can take many seconds before the port is printed.
        QByteArray line;
        QDeadlineTimer deadline(60000);
        while (!line.contains('\n') && !deadline.hasExpired()) {
            if (!process_.waitForReadyRead(100) && process_.state() != QProcess::Running) break;
            line += process_.readAllStandardOutput();
        }
        line = line.trimmed();
        if (!line.startsWith("PORT "))
            return QStringLiteral("%1 did not start: %2")
                .arg(script, QString::fromUtf8(process_.readAllStandardError()));
        port_ = line.mid(5).split('\n').first().toInt();
        return {};
    }

    void stop() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(3000);
        }
        port_ = 0;
    }

    int port() const { return port_; }

  private:
    QProcess process_;
    int port_ = 0;
};

// A self-signed certificate for 127.0.0.1 and localhost, made with openssl in `dir`.
// Returns false when openssl fails.
inline bool makeTestCertificate(const QString& dir, const QString& baseName = QStringLiteral("peer")) {
    QProcess p;
    p.start(QStringLiteral("openssl"),
            {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
             QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
             QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=localhost"),
             QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost"),
             QStringLiteral("-keyout"), QDir(dir).filePath(baseName + QStringLiteral(".key")),
             QStringLiteral("-out"), QDir(dir).filePath(baseName + QStringLiteral(".pem"))});
    return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace zel::test
