#include "network/sharing/log_transfer_server.h"

#include "network/link_error_text.h"
#include "network/sharing/ftp_session.h"

#include <QTcpSocket>

#include <algorithm>

namespace zel {

LogTransferServer::LogTransferServer(QObject* parent) : QObject(parent) {
    connect(&server_, &QTcpServer::newConnection, this, &LogTransferServer::acceptSessions);
}

LogTransferServer::~LogTransferServer() {
    stop();
}

void LogTransferServer::setAccount(const QString& user, const QString& password) {
    user_ = user;
    password_ = password;
}

bool LogTransferServer::start(const QHostAddress& address, quint16 port, QString* error) {
    if (server_.isListening()) return true;
    if (server_.listen(address, port)) return true;
    if (error) *error = socketErrorText(server_.serverError());
    return false;
}

void LogTransferServer::stop() {
    server_.close();
    for (FtpSession* session : findChildren<FtpSession*>(Qt::FindDirectChildrenOnly)) {
        session->disconnect(this);
        session->close();
        session->deleteLater();
    }
}

int LogTransferServer::sessionCount() const {
    return int(findChildren<FtpSession*>(Qt::FindDirectChildrenOnly).size());
}

int LogTransferServer::sessionsBeforeLogin() const {
    int n = 0;
    for (const FtpSession* session : findChildren<FtpSession*>(Qt::FindDirectChildrenOnly))
        n += session->loggedIn() ? 0 : 1;
    return n;
}

void LogTransferServer::acceptSessions() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        // A joining slave logs in at once: when the slots are taken, a session that has
        // not logged in gives way to the new one at once, so sessions kept open, or
        // opened one after another, by others cannot keep a slave from the log.
        if (sessionCount() >= kMaxConnections || sessionsBeforeLogin() >= kMaxBeforeLogin)
            giveUpOldestBeforeLogin();
        if (sessionCount() >= kMaxConnections || sessionsBeforeLogin() >= kMaxBeforeLogin) {
            ++refused_;
            socket->write("421 Too many connections.\r\n");
            socket->disconnectFromHost();
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            continue;
        }
        auto* session = new FtpSession(socket, *this, this);
        connect(session, &FtpSession::finished, session, &QObject::deleteLater);
    }
}

void LogTransferServer::giveUpOldestBeforeLogin() {
    // The oldest that has not even named a user goes first: a slave names one as soon
    // as it is greeted, so one logging in is not pushed out by silent connections.
    // Children stand in the order they were made: the first found is the oldest.
    FtpSession* victim = nullptr;
    for (FtpSession* session : findChildren<FtpSession*>(Qt::FindDirectChildrenOnly)) {
        if (session->loggedIn()) continue;
        if (!session->namedUser()) {
            victim = session;
            break;
        }
        if (!victim) victim = session;
    }
    if (!victim) return;
    ++refused_;
    victim->disconnect(this);
    victim->setParent(nullptr);
    victim->giveWay();
}

QString LogTransferServer::bareRequestedName(const QString& requested) {
    QString name = requested;
    name.replace(QLatin1Char('/'), QLatin1Char('\\'));
    name = name.trimmed();
    const qsizetype cut = name.lastIndexOf(QLatin1Char('\\'));
    if (cut >= 0) name = name.mid(cut + 1);
    return name.trimmed();
}

QList<QFileInfo> LogTransferServer::servedFiles() const {
    QList<QFileInfo> out;
    if (!files_) return out;
    for (const QString& path : files_()) {
        if (path.isEmpty()) continue;
        QFileInfo info(path);
        if (info.isFile() && !info.isHidden()) out.append(info);
    }
    return out;
}

QString LogTransferServer::resolve(const QString& bareName) const {
    if (bareName.isEmpty() || bareName == QLatin1String(".") || bareName == QLatin1String("..")) return {};
    for (const QFileInfo& info : servedFiles()) {
        if (info.fileName().compare(bareName, Qt::CaseInsensitive) == 0) return info.absoluteFilePath();
    }
    return {};
}

bool LogTransferServer::checkLogin(const QString& user, const QString& password) const {
    return !user_.isEmpty() && user == user_ && password == password_;
}

} // namespace zel
