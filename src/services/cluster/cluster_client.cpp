/*
 * Keeps one TCP link to a cluster server. open starts a connect guarded by a 15-second timer, and
 * once connected incoming bytes are cut into lines, decoded, and spot lines become spotReceived or
 * spotRejected. A line or an unterminated prompt starting with "login" makes the client send the
 * user and password once, encoded as CP1252. The state moves from Disconnected to Connecting to
 * Connected and back: problems before the link is up emit failed, and losing an established link
 * emits linkLost with whether the user closed it.
 */
#include "services/cluster/cluster_client.h"

#include "platform/text_codec.h"

namespace zel {

ClusterClient::ClusterClient(QObject* parent) : QObject(parent) {
    connectTimer.setSingleShot(true);
    // 15000 ms, in one shot, from connectToHost to the connected signal.
    connectTimer.setInterval(15000);
    connect(&connectTimer, &QTimer::timeout, this, &ClusterClient::connectTimeoutTick);
    connect(&socket_, &QTcpSocket::connected, this, [this] {
        connectTimer.stop();
        state_ = State::Connected;
        emit connected();
    });
    connect(&socket_, &QTcpSocket::readyRead, this, &ClusterClient::onReadyRead);
    // Both disconnected and errorOccurred may report one loss. endLink returns unless the state is
    // Connected, so linkLost is emitted once.
    connect(&socket_, &QTcpSocket::disconnected, this, [this] { endLink(closingByUser_); });
    connect(&socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (state_ == State::Connecting) {
            connectTimer.stop();
            state_ = State::Disconnected;
            socket_.abort();
            emit failed(socket_.errorString());
        } else if (state_ == State::Connected && socket_.state() == QAbstractSocket::UnconnectedState) {
            endLink(closingByUser_);
        }
    });
}

ClusterClient::~ClusterClient() {
    // The window is going away: nobody is left to tell.
    socket_.disconnect(this);
    socket_.abort();
}

bool ClusterClient::open(const QString& host, quint16 port, const QString& user, const QString& password) {
    // While connecting or connected, this returns true without starting over.
    if (state_ != State::Disconnected) return true;
    if (host.trimmed().isEmpty() || port == 0) {
        emit failed(QStringLiteral("No hay servidor de clúster configurado"));
        return false;
    }
    user_ = user;
    password_ = password;
    // Per-connection flags are reset so each new link logs in again and starts with an empty line
    // buffer.
    loginSent_ = false;
    closingByUser_ = false;
    lines_.clear();
    state_ = State::Connecting;
    emit connecting();
    connectTimer.start();
    socket_.connectToHost(host.trimmed(), port);
    return true;
}

void ClusterClient::close() {
    if (state_ == State::Disconnected) return;
    if (state_ == State::Connecting) {
        connectTimer.stop();
        state_ = State::Disconnected;
        socket_.abort();
        emit failed(QStringLiteral("Conexión cancelada"));
        return;
    }
    closingByUser_ = true;
    socket_.disconnectFromHost();
    // If the signal already ran endLink, this second call returns because the state is no longer
    // Connected.
    if (socket_.state() == QAbstractSocket::UnconnectedState) endLink(true);
}

void ClusterClient::connectTimeoutTick() {
    connectTimer.stop();
    // A tick that arrives after the connect succeeded or was cancelled does nothing.
    if (state_ != State::Connecting) return;
    state_ = State::Disconnected;
    socket_.abort();
    emit failed(QStringLiteral("El servidor no responde"));
}

void ClusterClient::endLink(bool byUser) {
    if (state_ != State::Connected) return;
    state_ = State::Disconnected;
    closingByUser_ = false;
    // Whatever came without its line end is still worth reading.
    if (!lines_.pending().isEmpty()) {
        const QString last = decodeClusterLine(lines_.pending());
        lines_.clear();
        handleLine(last);
    }
    emit linkLost(byUser);
}

void ClusterClient::onReadyRead() {
    // The lines are cut first and handled after, so a handler that closes the link
    // never finds the buffer half consumed.
    const int droppedBefore = lines_.droppedLines();
    QStringList lines;
    for (const QByteArray& line : lines_.append(socket_.readAll()))
        lines << decodeClusterLine(line);
    if (lines_.droppedLines() != droppedBefore) qWarning("Línea del clúster demasiado larga: descartada");
    // Outside a live link, the unfinished remainder is thrown away, but the lines already cut are
    // still handled.
    if (state_ != State::Connected) lines_.clear();
    for (const QString& line : lines)
        handleLine(line);
    // Prompts come without a line end; answer them as soon as they are seen.
    // The prompt is answered and forgotten, so it does not stick to the next line.
    if (!loginSent_ && looksLikeLoginPrompt(decodeClusterLine(lines_.pending()))) {
        lines_.clearPending();
        sendLogin();
    }
}

bool ClusterClient::looksLikeLoginPrompt(const QString& text) const {
    // Trimmed and compared without case, so both "Login:" and "  LOGIN" count.
    return text.trimmed().startsWith(QLatin1String("login"), Qt::CaseInsensitive);
}

void ClusterClient::handleLine(const QString& line) {
    if (isSpotLine(line)) {
        if (const auto spot = parseSpotLine(line))
            emit spotReceived(*spot);
        else
            emit spotRejected(line);
    } else if (!loginSent_ && looksLikeLoginPrompt(line)) {
        sendLogin();
    }
}

void ClusterClient::sendLogin() {
    // No credentials are written once the link is gone, and loginSent_ stays false.
    if (state_ != State::Connected) return;
    loginSent_ = true;
    QByteArray data = text::encodeCp1252(user_);
    data += "\r\n";
    data += text::encodeCp1252(password_);
    data += "\r\n";
    socket_.write(data);
    emit loginSent();
}

} // namespace zel
