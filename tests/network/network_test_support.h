#pragma once
// A log book on a temporary data file, and a sharing link that records what it sends.
#include "logbook/logbook.h"
#include "network/sync_link.h"
#include "support/test_doubles.h"

#include <QTemporaryDir>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <utility>

namespace zel::test {

// A client as a plain program writes it: a blocking socket that only writes, and learns
// what became of its connection only from what its writes return.
class RawClient {
  public:
    explicit RawClient(quint16 port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = fd_ >= 0 && ::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }
    // The other end closed or reset the connection (looked at without waiting).
    bool closedByPeer() const {
        pollfd p{fd_, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLIN | POLLHUP | POLLERR));
    }
    // What a write of `bytes` returns: false when the system refused it.
    bool write(const QByteArray& bytes) const {
        return ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL) == bytes.size();
    }

  private:
    int fd_ = -1;
    bool connected_ = false;
};

struct SentMessage {
    SyncCommand command;
    QByteArray wire;
    SyncPeerId except;
};

class RecordingLink : public SyncLink {
  public:
    bool sharing = true;
    bool master = false;
    QList<SentMessage> sent;
    int leaves = 0;

    bool sharingOn() const override { return sharing; }
    bool isMaster() const override { return master; }
    void send(SyncCommand command, const QByteArray& wire, SyncPeerId except) override {
        sent.append({command, wire, except});
    }
    void leaveAfterMasterDisconnect() override { ++leaves; }
};

// An open, empty log whose data file lives in `dir`.
inline void openTemporaryLog(Logbook& logbook, const QTemporaryDir& dir) {
    logbook.grid().clear();
    logbook.session().rutaLog = dir.filePath(QStringLiteral("prueba.zlg"));
    logbook.session().headerPath = dir.filePath(QStringLiteral("prueba.zlb"));
}

// A QSO row as the add would write it, for tests that need rows to exist.
inline QsoRequest typedQso(const QString& call, const QString& time = QStringLiteral("10:15")) {
    QsoRequest r;
    r.callsign = call;
    r.rstReceived = QStringLiteral("59");
    r.rstSent = QStringLiteral("59");
    r.band = QStringLiteral("40M");
    r.mode = QStringLiteral("SSB");
    r.operatorName = QStringLiteral("EA4XYZ");
    r.frequency = QStringLiteral("7.100");
    r.dateText = QStringLiteral("2026/12/14");
    r.timeText = time;
    return r;
}

} // namespace zel::test
