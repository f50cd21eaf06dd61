#pragma once
// Blocking HTTP(S), FTP and SMTP calls on libcurl. They return when the exchange ends,
// fails, times out or `cancel` becomes true (checked several times a second). Call them
// from a worker thread; NetClient does that and brings the result back to the UI thread.
#include "platform/net/net_types.h"
#include "platform/result.h"

namespace zel::net {

Result<HttpReply> performHttp(const HttpRequest& request, const TlsOptions& tls,
                              const CancelFlag* cancel = nullptr);
Status uploadFtp(const FtpUpload& upload, const TlsOptions& tls, const CancelFlag* cancel = nullptr);
Result<QByteArray> downloadFtp(const FtpDownload& download, const TlsOptions& tls,
                               const CancelFlag* cancel = nullptr);
Status runFtpCommands(const FtpCommands& commands, const TlsOptions& tls, const CancelFlag* cancel = nullptr);
Status sendSmtp(const SmtpMail& mail, const TlsOptions& tls, const CancelFlag* cancel = nullptr);

// `base` with these query parameters, every name and value fully percent-encoded (UTF-8),
// so a "&", "+" or "=" in a value cannot change the request.
QUrl withQuery(const QUrl& base, const QList<QPair<QString, QString>>& items);

// Bare LF and lone CR become CR LF, as SMTP requires of a message.
QByteArray withCrLf(const QByteArray& text);

} // namespace zel::net
