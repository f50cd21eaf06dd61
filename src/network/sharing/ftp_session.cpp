#include "network/sharing/ftp_session.h"

#include "network/sharing/log_transfer_server.h"

#include <QDateTime>
#include <QLocale>

#include <utility>

namespace zel {

namespace {

constexpr int kMaxCommandLine = 4096;
constexpr qint64 kChunk = 64 * 1024;
constexpr int kIdleMs = 120000;
// Larger files are announced by their size on disk and streamed as they are.
constexpr qint64 kMaxSnapshot = qint64(64) << 20;

QHostAddress plainAddress(const QHostAddress& a) {
    bool mapped = false;
    const quint32 v4 = a.toIPv4Address(&mapped);
    return mapped ? QHostAddress(v4) : a;
}

// One line of a DOS-style listing, as the program's clients have always read it.
QByteArray dosListingLine(const QFileInfo& info) {
    const QDateTime t = info.lastModified();
    const QString line = QLocale::c().toString(t, QStringLiteral("MM-dd-yy  hh:mmAP")) +
                         QStringLiteral("%1 ").arg(info.size(), 20) + info.fileName() +
                         QStringLiteral("\r\n");
    return line.toUtf8();
}

} // namespace

FtpSession::FtpSession(QTcpSocket* control, const LogTransferServer& server, QObject* parent)
    : QObject(parent), server_(server), control_(control) {
    control->setParent(this);
    connect(control, &QTcpSocket::readyRead, this, &FtpSession::readCommands);
    connect(control, &QTcpSocket::disconnected, this, [this] {
        dropData();
        emit finished();
    });
    idle_.setSingleShot(true);
    idle_.setInterval(kIdleMs);
    connect(&idle_, &QTimer::timeout, this, [this] {
        reply("421 Timeout.");
        close();
    });
    loginDeadline_.setSingleShot(true);
    loginDeadline_.setInterval(server_.loginTimeoutMs());
    connect(&loginDeadline_, &QTimer::timeout, this, [this] {
        if (loggedIn_) return;
        reply("421 Login timeout.");
        close();
    });
    loginDeadline_.start();
    reply("220 ZEL Ridevav log transfer ready.");
}

FtpSession::~FtpSession() {
    if (control_) control_->disconnect(this);
    dropData();
}

void FtpSession::close() {
    dropData();
    if (control_) control_->disconnectFromHost();
}

void FtpSession::giveWay() {
    loginDeadline_.stop();
    idle_.stop();
    reply("421 Too many connections.");
    dropData();
    if (!control_ || control_->state() == QAbstractSocket::UnconnectedState) {
        deleteLater();
        return;
    }
    control_->disconnectFromHost();
    // A peer that does not take the last line does not hold the socket open.
    QTimer::singleShot(2000, this, [this] {
        if (control_) control_->abort();
        deleteLater();
    });
}

void FtpSession::reply(const QByteArray& line) {
    if (control_) control_->write(line + "\r\n");
}

void FtpSession::readCommands() {
    if (!control_) return;
    if (loggedIn_) idle_.start();
    input_.append(control_->readAll());
    for (;;) {
        const qsizetype end = input_.indexOf('\n');
        // A line too long is refused whether its end came in the same read or not.
        if (end < 0 ? input_.size() > kMaxCommandLine : end > kMaxCommandLine) {
            input_.clear();
            reply("500 Command line too long.");
            close();
            return;
        }
        if (end < 0) break;
        QByteArray line = input_.left(end);
        input_.remove(0, end + 1);
        if (line.endsWith('\r')) line.chop(1);
        const qsizetype space = line.indexOf(' ');
        const QByteArray verb = (space < 0 ? line : line.left(space)).toUpper();
        // Names travel as UTF-8 on the wire of today's clients.
        const QString argument = space < 0 ? QString() : QString::fromUtf8(line.mid(space + 1));
        QPointer<FtpSession> alive(this);
        handle(verb, argument);
        if (!alive || !control_ || !control_->isOpen()) return;
    }
}

void FtpSession::handle(const QByteArray& verb, const QString& argument) {
    if (verb == "QUIT") {
        reply("221 Goodbye.");
        close();
        return;
    }
    if (verb == "USER") {
        user_ = argument;
        namedUser_ = true;
        if (loggedIn_) loginDeadline_.start();
        loggedIn_ = false;
        idle_.stop();
        reply("331 Password required.");
        return;
    }
    if (verb == "PASS") {
        loggedIn_ = server_.checkLogin(user_, argument);
        if (loggedIn_) {
            loginDeadline_.stop();
            idle_.start();
        }
        reply(loggedIn_ ? QByteArray("230 Logged in.") : QByteArray("530 Login incorrect."));
        return;
    }
    if (verb == "NOOP") return reply("200 OK.");
    if (verb == "SYST") return reply("215 UNIX Type: L8");
    if (verb == "FEAT") {
        reply("211-Features:");
        reply(" EPSV");
        reply(" PASV");
        reply(" SIZE");
        reply("211 End");
        return;
    }
    if (!loggedIn_) return reply("530 Please login with USER and PASS.");

    if (verb == "PWD" || verb == "XPWD") {
        QString dir = currentDir_;
        dir.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        return reply("257 \"" + dir.toUtf8() + "\" is the current directory.");
    }
    if (verb == "CWD" || verb == "XCWD") {
        // Every folder shows the same files; the name is only remembered.
        currentDir_ = argument.isEmpty() ? QStringLiteral("/") : argument;
        return reply("250 OK.");
    }
    if (verb == "CDUP" || verb == "XCUP") {
        currentDir_ = QStringLiteral("/");
        return reply("250 OK.");
    }
    if (verb == "TYPE") {
        const QString t = argument.trimmed().toUpper();
        if (t.startsWith(QLatin1Char('I')) || t.startsWith(QLatin1Char('A'))) return reply("200 Type set.");
        return reply("504 Type not supported.");
    }
    if (verb == "MODE")
        return reply(argument.trimmed().toUpper() == QLatin1String("S") ? "200 OK."
                                                                        : "504 Mode not supported.");
    if (verb == "STRU")
        return reply(argument.trimmed().toUpper() == QLatin1String("F") ? "200 OK."
                                                                        : "504 Structure not supported.");
    if (verb == "REST") {
        if (argument.trimmed() == QLatin1String("0")) return reply("350 Restarting at 0.");
        return reply("502 Restart not supported.");
    }
    if (verb == "PASV") return openPassive(false);
    if (verb == "EPSV") {
        if (argument.trimmed().toUpper() == QLatin1String("ALL")) return reply("200 OK.");
        return openPassive(true);
    }
    if (verb == "SIZE") {
        const QString bare = LogTransferServer::bareRequestedName(argument);
        const QString path = server_.resolve(bare);
        if (path.isEmpty()) return reply("550 File not found: " + bare.toUtf8());
        server_.beforeServe(path);
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxSnapshot)
            return reply("213 " + QByteArray::number(QFileInfo(path).size()));
        snapshot_ = file.readAll();
        snapshotName_ = bare;
        return reply("213 " + QByteArray::number(snapshot_.size()));
    }
    if (verb == "MDTM") {
        const QString bare = LogTransferServer::bareRequestedName(argument);
        const QString path = server_.resolve(bare);
        if (path.isEmpty()) return reply("550 File not found: " + bare.toUtf8());
        return reply(
            "213 " +
            QFileInfo(path).lastModified().toUTC().toString(QStringLiteral("yyyyMMddhhmmss")).toLatin1());
    }
    if (verb == "RETR") return beginRetrieve(argument);
    if (verb == "LIST") return beginListing(false);
    if (verb == "NLST") return beginListing(true);
    if (verb == "STOR" || verb == "APPE" || verb == "STOU" || verb == "DELE" || verb == "RNFR" ||
        verb == "RNTO" || verb == "MKD" || verb == "XMKD" || verb == "RMD" || verb == "XRMD" ||
        verb == "SITE")
        return reply("550 Permission denied.");
    reply("502 Command not implemented.");
}

void FtpSession::openPassive(bool extended) {
    if (transferRunning_) return reply("425 A transfer is running.");
    dropData();
    const QHostAddress local = plainAddress(control_->localAddress());
    passive_ = new QTcpServer(this);
    passive_->setMaxPendingConnections(1);
    if (!passive_->listen(local, 0)) {
        delete passive_;
        return reply("425 Cannot open a data connection.");
    }
    connect(passive_, &QTcpServer::newConnection, this, &FtpSession::acceptData);
    const quint16 port = passive_->serverPort();
    if (extended) return reply("229 Entering Extended Passive Mode (|||" + QByteArray::number(port) + "|)");
    if (local.protocol() != QAbstractSocket::IPv4Protocol) {
        delete passive_;
        return reply("522 Use EPSV.");
    }
    const quint32 a = local.toIPv4Address();
    const QByteArray numbers = QByteArray::number((a >> 24) & 0xff) + ',' +
                               QByteArray::number((a >> 16) & 0xff) + ',' +
                               QByteArray::number((a >> 8) & 0xff) + ',' + QByteArray::number(a & 0xff) +
                               ',' + QByteArray::number(port >> 8) + ',' + QByteArray::number(port & 0xff);
    reply("227 Entering Passive Mode (" + numbers + ")");
}

void FtpSession::acceptData() {
    if (!passive_) return;
    while (QTcpSocket* socket = passive_->nextPendingConnection()) {
        // Only the client of this session may take its data.
        if (data_ || plainAddress(socket->peerAddress()) != plainAddress(control_->peerAddress())) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        data_ = socket;
        socket->setParent(this);
        connect(socket, &QTcpSocket::bytesWritten, this, &FtpSession::pumpFile);
        connect(socket, &QTcpSocket::disconnected, this, &FtpSession::transferDone);
    }
    passive_->close();
    startTransferIfReady();
}

void FtpSession::beginRetrieve(const QString& requested) {
    if (!passive_ && !data_) return reply("425 Use PASV or EPSV first.");
    const QString bare = LogTransferServer::bareRequestedName(requested);
    const QString path = server_.resolve(bare);
    if (!path.isEmpty() && !snapshotName_.isEmpty() &&
        snapshotName_.compare(bare, Qt::CaseInsensitive) == 0) {
        listing_ = std::exchange(snapshot_, {});
        snapshotName_.clear();
        file_.reset();
        transferPending_ = true;
        reply("150 Opening BINARY mode data connection for " + bare.toUtf8() + " (" +
              QByteArray::number(listing_.size()) + " bytes).");
        startTransferIfReady();
        return;
    }
    snapshot_.clear();
    snapshotName_.clear();
    if (!path.isEmpty()) server_.beforeServe(path);
    auto file = std::make_unique<QFile>(path);
    if (path.isEmpty() || !file->open(QIODevice::ReadOnly)) {
        dropData();
        return reply("550 File not found: " + bare.toUtf8());
    }
    file_ = std::move(file);
    listing_.clear();
    transferPending_ = true;
    reply("150 Opening BINARY mode data connection for " + bare.toUtf8() + " (" +
          QByteArray::number(file_->size()) + " bytes).");
    startTransferIfReady();
}

void FtpSession::beginListing(bool namesOnly) {
    if (!passive_ && !data_) return reply("425 Use PASV or EPSV first.");
    listing_.clear();
    for (const QFileInfo& info : server_.servedFiles())
        listing_ += namesOnly ? info.fileName().toUtf8() + "\r\n" : dosListingLine(info);
    file_.reset();
    transferPending_ = true;
    reply("150 Opening ASCII mode data connection for file list.");
    startTransferIfReady();
}

void FtpSession::startTransferIfReady() {
    if (!transferPending_ || !data_ || transferRunning_) return;
    transferPending_ = false;
    transferRunning_ = true;
    if (!file_) {
        data_->write(listing_);
        listing_.clear();
        data_->disconnectFromHost();
        return;
    }
    pumpFile();
}

void FtpSession::pumpFile() {
    if (!transferRunning_ || !data_ || !file_) return;
    idle_.start();
    while (data_->bytesToWrite() < kChunk) {
        const QByteArray chunk = file_->read(kChunk);
        if (chunk.isEmpty()) {
            file_.reset();
            data_->disconnectFromHost();
            return;
        }
        data_->write(chunk);
    }
}

void FtpSession::transferDone() {
    if (!transferRunning_) {
        dropData();
        return;
    }
    const bool complete = !file_;
    transferRunning_ = false;
    file_.reset();
    if (data_) {
        data_->disconnect(this);
        data_->deleteLater();
        data_ = nullptr;
    }
    reply(complete ? QByteArray("226 Transfer complete.")
                   : QByteArray("426 Connection closed; transfer aborted."));
}

void FtpSession::dropData() {
    transferPending_ = false;
    transferRunning_ = false;
    file_.reset();
    listing_.clear();
    if (passive_) {
        passive_->close();
        passive_->deleteLater();
        passive_ = nullptr;
    }
    if (data_) {
        data_->disconnect(this);
        data_->abort();
        data_->deleteLater();
        data_ = nullptr;
    }
}

} // namespace zel
