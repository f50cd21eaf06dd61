#pragma once
// What the network layer's calls take and give back. Every call is blocking and runs on
// a worker (see NetClient); the values are plain copies so they cross threads safely.
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <atomic>

namespace zel::net {

// Why a call failed, for callers that must tell one failure from another; the user
// reads the Spanish text that comes with it.
enum class Failure : int {
    HostNotFound = 1,
    Refused,
    Timeout,
    Cancelled,
    Certificate,
    NoSecureChannel,
    Login,
    RemoteFile,
    TooLarge,
    ConnectionLost,
    BadRequest,
    Other,
};

struct Limits {
    int connectTimeoutMs = 10000;
    // Longest silence from the peer once connected; 0 waits for ever.
    int readTimeoutMs = 30000;
    // Whole exchange, 0 for no limit.
    int totalTimeoutMs = 0;
    // A reply larger than this is refused rather than filling the memory.
    qint64 maxReplyBytes = 64 * 1024 * 1024;
};

struct TlsOptions {
    // PEM file of the authorities to trust instead of the system's; empty uses the
    // system store. Certificates and host names are always verified.
    QString caFile;
};

using Header = QPair<QByteArray, QByteArray>;

struct HttpRequest {
    QUrl url;
    QByteArray method = "GET";
    QByteArray body;
    QList<Header> headers;
    Limits limits;
};

struct HttpReply {
    int status = 0;
    QByteArray body;
    QList<Header> headers;

    // First header of that name, compared without case; empty when missing.
    QByteArray header(const QByteArray& name) const;
};

struct FtpUpload {
    QUrl url; // ftp://host:port/folder/file
    QString user;
    QString password;
    QByteArray data;
    // Makes the folders of the path that do not exist yet.
    bool createFolders = false;
    Limits limits;
};

struct FtpDownload {
    QUrl url; // a folder's URL ends in "/" and yields its listing
    QString user;
    QString password;
    // A folder's listing as bare names, one a line, rather than the long form.
    bool namesOnly = false;
    Limits limits;
};

// Commands sent after the login, in the folder of `url` (which ends in "/"), such as
// "DELE name"; nothing is transferred.
struct FtpCommands {
    QUrl url;
    QString user;
    QString password;
    QStringList commands;
    Limits limits;
};

enum class SmtpSecurity { Plain, StartTls, ImplicitTls };

struct SmtpMail {
    QString host;
    int port = 25;
    SmtpSecurity security = SmtpSecurity::StartTls;
    QString user; // empty: no login
    QString password;
    QString from;       // bare address
    QStringList to;     // bare addresses
    QByteArray message; // headers and body as they travel; line ends become CR LF
    Limits limits;
};

using CancelFlag = std::atomic_bool;

} // namespace zel::net
