#pragma once
// The replay server (replay_server.py) seen from a test: recorded replies in, the
// requests it received out. HTTPS uses a certificate made at start; caFile() is what the
// client must trust.
#include "peers/peer_process.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUrl>

namespace zel::test {

struct ReplayRoute {
    QString path;
    QJsonObject query; // parameters that must match
    int status = 200;
    QString body;
    int delayMs = 0;
    int times = 0;     // 0: for ever
    int trickleMs = 0; // pause between the body's bytes
    QString method;
    QJsonObject headers;

    QJsonObject toJson() const {
        QJsonObject o{{"path", path}, {"status", status}, {"body", body}};
        if (!query.isEmpty()) o["query"] = query;
        if (delayMs) o["delay_ms"] = delayMs;
        if (times) o["times"] = times;
        if (trickleMs) o["trickle_ms"] = trickleMs;
        if (!method.isEmpty()) o["method"] = method;
        if (!headers.isEmpty()) o["headers"] = headers;
        return o;
    }
};

class ReplayServer {
  public:
    // Empty on success, else the reason.
    QString start(bool https, const QList<ReplayRoute>& routes = {}) {
        if (!dir_.isValid()) return QStringLiteral("no temporary folder");
        https_ = https;
        setRoutes(routes);
        QFile::remove(logPath());
        QFile log(logPath());
        log.open(QIODevice::WriteOnly);
        log.close();
        QStringList args{QStringLiteral("--routes"), routesPath(), QStringLiteral("--log"), logPath()};
        if (https) {
            if (!makeTestCertificate(dir_.path()))
                return QStringLiteral("openssl could not make the test certificate");
            args << QStringLiteral("--cert") << caFile() << QStringLiteral("--key")
                 << dir_.filePath("peer.key");
        }
        return peer_.start(QStringLiteral("replay_server.py"), args);
    }

    void setRoutes(const QList<ReplayRoute>& routes) {
        QJsonArray a;
        for (const ReplayRoute& r : routes)
            a.append(r.toJson());
        // Replaced by a rename, so the server sees a new file even within one clock tick.
        QFile f(routesPath() + QStringLiteral(".tmp"));
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(QJsonDocument(a).toJson());
        f.close();
        QFile::remove(routesPath());
        QFile::rename(routesPath() + QStringLiteral(".tmp"), routesPath());
    }

    QUrl url(const QString& pathAndQuery = QStringLiteral("/")) const {
        return QUrl(QStringLiteral("%1://127.0.0.1:%2%3")
                        .arg(https_ ? QStringLiteral("https") : QStringLiteral("http"))
                        .arg(peer_.port())
                        .arg(pathAndQuery));
    }
    int port() const { return peer_.port(); }
    QString caFile() const { return dir_.filePath(QStringLiteral("peer.pem")); }

    // Every request received so far: {"method", "path", "query": {..}, "body"}.
    QList<QJsonObject> requests() const {
        QList<QJsonObject> out;
        QFile f(logPath());
        if (!f.open(QIODevice::ReadOnly)) return out;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (!line.trimmed().isEmpty()) out.append(QJsonDocument::fromJson(line).object());
        return out;
    }

    void stop() { peer_.stop(); }

  private:
    QString routesPath() const { return dir_.filePath(QStringLiteral("routes.json")); }
    QString logPath() const { return dir_.filePath(QStringLiteral("requests.log")); }

    QTemporaryDir dir_;
    PeerProcess peer_;
    bool https_ = false;
};

} // namespace zel::test
