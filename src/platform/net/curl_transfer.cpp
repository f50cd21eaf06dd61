#include "platform/net/curl_transfer.h"

#include <QElapsedTimer>

#include <curl/curl.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace zel::net {

QByteArray HttpReply::header(const QByteArray& name) const {
    for (const Header& h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) return h.second;
    return {};
}

QUrl withQuery(const QUrl& base, const QList<QPair<QString, QString>>& items) {
    QByteArray query;
    for (const auto& [name, value] : items) {
        if (!query.isEmpty()) query += '&';
        query += name.toUtf8().toPercentEncoding() + '=' + value.toUtf8().toPercentEncoding();
    }
    QUrl url = base;
    url.setQuery(QString::fromLatin1(query), QUrl::StrictMode);
    return url;
}

QByteArray withCrLf(const QByteArray& text) {
    QByteArray out;
    out.reserve(text.size() + text.size() / 40 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') {
            out += "\r\n";
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return out;
}

namespace {

void initialiseCurlOnce() {
    // curl_global_init is not safe to race with other threads starting transfers.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
using ListPtr = std::unique_ptr<curl_slist, ListDeleter>;

// State shared with libcurl's callbacks during one exchange.
struct Transfer {
    QElapsedTimer clock;
    qint64 lastActivityMs = 0;
    qint64 maxBytes = 0;
    bool tooLarge = false;
    QByteArray received;
    QList<Header> headers;
    bool collectHeaders = false;
    QByteArray toSend;
    qsizetype sent = 0;
};

size_t onWrite(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->lastActivityMs = t->clock.elapsed();
    if (t->received.size() + qint64(n) > t->maxBytes) {
        t->tooLarge = true;
        return 0;
    }
    t->received.append(data, qsizetype(n));
    return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const size_t n = size * count;
    t->lastActivityMs = t->clock.elapsed();
    if (t->collectHeaders) {
        const QByteArray line = QByteArray(data, qsizetype(n)).trimmed();
        if (line.startsWith("HTTP/")) {
            // A new status line (redirect, 100 Continue): only the last reply's headers count.
            t->headers.clear();
        } else if (const qsizetype colon = line.indexOf(':'); colon > 0) {
            t->headers.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
        }
    }
    return n;
}

size_t onRead(char* buffer, size_t size, size_t count, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const qsizetype room = qsizetype(size * count);
    const qsizetype n = qMin(room, t->toSend.size() - t->sent);
    if (n > 0) {
        memcpy(buffer, t->toSend.constData() + t->sent, size_t(n));
        t->sent += n;
        t->lastActivityMs = t->clock.elapsed();
    }
    return size_t(n);
}

QString hostText(const QUrl& url) {
    const QString host = url.host();
    return host.isEmpty() ? QStringLiteral("el servidor") : host;
}

template <typename T> Result<T> failed(Failure why, const QString& text) {
    return Result<T>::failure(text, int(why));
}

template <typename T> Result<T> describe(CURLcode code, const QString& host, const char* detail) {
    switch (code) {
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return failed<T>(Failure::HostNotFound, QStringLiteral("No se encuentra el servidor %1.").arg(host));
    case CURLE_COULDNT_CONNECT:
        return failed<T>(Failure::Refused, QStringLiteral("No se puede conectar con %1.").arg(host));
    case CURLE_OPERATION_TIMEDOUT:
        return failed<T>(Failure::Timeout, QStringLiteral("%1 no responde a tiempo.").arg(host));
    case CURLE_ABORTED_BY_CALLBACK:
        return failed<T>(Failure::Cancelled, QStringLiteral("Operación cancelada."));
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_ISSUER_ERROR:
        return failed<T>(
            Failure::Certificate,
            QStringLiteral("El certificado de %1 no es válido; no se ha enviado nada.").arg(host));
    case CURLE_SSL_CACERT_BADFILE:
        return failed<T>(Failure::Certificate,
                         QStringLiteral("No se puede leer el archivo de autoridades de certificación."));
    case CURLE_SSL_CONNECT_ERROR:
        return failed<T>(Failure::NoSecureChannel,
                         QStringLiteral("No se puede establecer una conexión segura con %1.").arg(host));
    case CURLE_USE_SSL_FAILED:
        return failed<T>(Failure::NoSecureChannel,
                         QStringLiteral("%1 no admite conexiones seguras.").arg(host));
    case CURLE_LOGIN_DENIED:
        return failed<T>(Failure::Login,
                         QStringLiteral("%1 ha rechazado el usuario o la contraseña.").arg(host));
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_UPLOAD_FAILED:
        return failed<T>(Failure::RemoteFile,
                         QStringLiteral("%1 no permite leer o escribir ese archivo.").arg(host));
    case CURLE_FILESIZE_EXCEEDED:
        return failed<T>(Failure::TooLarge,
                         QStringLiteral("La respuesta de %1 es demasiado grande.").arg(host));
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return failed<T>(Failure::ConnectionLost,
                         QStringLiteral("Se ha perdido la conexión con %1.").arg(host));
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return failed<T>(Failure::BadRequest, QStringLiteral("La dirección del servidor no es válida."));
    default: {
        const QString why =
            (detail && *detail) ? QString::fromUtf8(detail) : QString::fromUtf8(curl_easy_strerror(code));
        return failed<T>(Failure::Other, QStringLiteral("Error de red con %1: %2").arg(host, why));
    }
    }
}

// Common options: verified TLS, no signals (we run on worker threads), callbacks.
void prepare(CURL* easy, Transfer& t, const Limits& limits, const TlsOptions& tls, char* errorBuffer) {
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!tls.caFile.isEmpty()) curl_easy_setopt(easy, CURLOPT_CAINFO, tls.caFile.toLocal8Bit().constData());
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, long(qMax(1, limits.connectTimeoutMs)));
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &onWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
    curl_easy_setopt(easy, CURLOPT_READFUNCTION, &onRead);
    curl_easy_setopt(easy, CURLOPT_READDATA, &t);
    t.maxBytes = limits.maxReplyBytes;
}

// Drives one exchange on a private multi handle so that the read time-out and a cancel
// are noticed within a few tens of milliseconds, which the easy interface cannot do.
template <typename T>
Result<T> run(CURL* easy, Transfer& t, const Limits& limits, const CancelFlag* cancel, const QUrl& url,
              const char* errorBuffer, T value) {
    CURLM* multi = curl_multi_init();
    if (!multi) return failed<T>(Failure::Other, QStringLiteral("No se puede iniciar la conexión de red."));
    curl_multi_add_handle(multi, easy);
    t.clock.start();
    qint64 connectedAt = -1;
    const QString scheme = url.scheme().toLower();
    const bool implicitTls = scheme == QLatin1String("https") || scheme == QLatin1String("ftps") ||
                             scheme == QLatin1String("smtps");
    enum class Stop { None, Timeout, Cancel } stop = Stop::None;
    CURLcode code = CURLE_OK;
    bool finished = false;
    while (!finished) {
        int running = 0;
        if (curl_multi_perform(multi, &running) != CURLM_OK) {
            code = CURLE_FAILED_INIT;
            break;
        }
        int queued = 0;
        while (CURLMsg* msg = curl_multi_info_read(multi, &queued)) {
            if (msg->msg == CURLMSG_DONE) {
                code = msg->data.result;
                finished = true;
            }
        }
        if (finished || running == 0) break;
        if (cancel && cancel->load()) {
            stop = Stop::Cancel;
            break;
        }
        const qint64 now = t.clock.elapsed();
        if (connectedAt < 0) {
            // Over implicit TLS the connection is made once the handshake is done: until then
            // the connect time-out (which covers the handshake) applies, not the read limit,
            // so a handshake slowed by a busy machine is not taken for a silent peer and a
            // refused certificate is reported as such.
            curl_off_t connectTime = 0;
            const CURLINFO step = implicitTls ? CURLINFO_APPCONNECT_TIME_T : CURLINFO_CONNECT_TIME_T;
            if (curl_easy_getinfo(easy, step, &connectTime) == CURLE_OK && connectTime > 0) {
                connectedAt = now;
                t.lastActivityMs = qMax(t.lastActivityMs, now);
            }
        }
        // Should the connect time never show (a connection made within the clock's step),
        // the read time-out still runs from the end of the connect time-out.
        if (connectedAt < 0 && limits.readTimeoutMs > 0 &&
            now > qint64(limits.connectTimeoutMs) + limits.readTimeoutMs &&
            now - t.lastActivityMs > limits.readTimeoutMs) {
            stop = Stop::Timeout;
            break;
        }
        if (connectedAt >= 0 && limits.readTimeoutMs > 0 && now - t.lastActivityMs > limits.readTimeoutMs) {
            stop = Stop::Timeout;
            break;
        }
        if (limits.totalTimeoutMs > 0 && now > limits.totalTimeoutMs) {
            stop = Stop::Timeout;
            break;
        }
        curl_multi_poll(multi, nullptr, 0, 20, nullptr);
    }
    curl_multi_remove_handle(multi, easy);
    curl_multi_cleanup(multi);

    const QString host = hostText(url);
    if (stop == Stop::Cancel) return describe<T>(CURLE_ABORTED_BY_CALLBACK, host, nullptr);
    if (stop == Stop::Timeout) return describe<T>(CURLE_OPERATION_TIMEDOUT, host, nullptr);
    if (t.tooLarge) return describe<T>(CURLE_FILESIZE_EXCEEDED, host, nullptr);
    if (code != CURLE_OK) return describe<T>(code, host, errorBuffer);
    return Result<T>::success(std::move(value));
}

bool schemeIs(const QUrl& url, std::initializer_list<const char*> schemes) {
    const QString s = url.scheme().toLower();
    for (const char* allowed : schemes)
        if (s == QLatin1String(allowed)) return true;
    return false;
}

// An address that could smuggle a second SMTP command or break out of its brackets.
bool unsafeAddress(const QString& address) {
    if (address.isEmpty()) return true;
    for (const QChar c : address)
        if (c.unicode() < 0x20 || c == QLatin1Char('<') || c == QLatin1Char('>') || c.unicode() == 0x7f)
            return true;
    return false;
}

void setLogin(CURL* easy, const QString& user, const QString& password) {
    if (user.isEmpty()) return;
    curl_easy_setopt(easy, CURLOPT_USERNAME, user.toUtf8().constData());
    curl_easy_setopt(easy, CURLOPT_PASSWORD, password.toUtf8().constData());
}

} // namespace

Result<HttpReply> performHttp(const HttpRequest& request, const TlsOptions& tls, const CancelFlag* cancel) {
    if (!request.url.isValid() || !schemeIs(request.url, {"http", "https"}) || request.url.host().isEmpty())
        return failed<HttpReply>(Failure::BadRequest,
                                 QStringLiteral("La dirección del servidor no es válida."));
    initialiseCurlOnce();
    EasyPtr easy(curl_easy_init());
    if (!easy)
        return failed<HttpReply>(Failure::Other, QStringLiteral("No se puede iniciar la conexión de red."));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer t;
    t.collectHeaders = true;
    prepare(easy.get(), t, request.limits, tls, errorBuffer);
    const QByteArray url = request.url.toEncoded();
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy.get(), CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(easy.get(), CURLOPT_USERAGENT, "ZEL Ridevav");
    curl_easy_setopt(easy.get(), CURLOPT_ACCEPT_ENCODING, "");
    const QByteArray method = request.method.toUpper();
    if (method == "POST") {
        curl_easy_setopt(easy.get(), CURLOPT_POST, 1L);
        curl_easy_setopt(easy.get(), CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(request.body.size()));
        curl_easy_setopt(easy.get(), CURLOPT_COPYPOSTFIELDS, request.body.constData());
    } else if (method == "HEAD") {
        curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
    } else if (method != "GET") {
        curl_easy_setopt(easy.get(), CURLOPT_CUSTOMREQUEST, method.constData());
    }
    ListPtr headers;
    for (const Header& h : request.headers) {
        const QByteArray line = h.first + ": " + h.second;
        headers.reset(curl_slist_append(headers.release(), line.constData()));
    }
    if (headers) curl_easy_setopt(easy.get(), CURLOPT_HTTPHEADER, headers.get());

    Result<HttpReply> r = run<HttpReply>(easy.get(), t, request.limits, cancel, request.url, errorBuffer, {});
    if (!r.ok()) return r;
    long status = 0;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
    HttpReply reply;
    reply.status = int(status);
    reply.body = std::move(t.received);
    reply.headers = std::move(t.headers);
    return Result<HttpReply>::success(std::move(reply));
}

Status uploadFtp(const FtpUpload& upload, const TlsOptions& tls, const CancelFlag* cancel) {
    if (!upload.url.isValid() || !schemeIs(upload.url, {"ftp"}) || upload.url.host().isEmpty())
        return failed<Done>(Failure::BadRequest, QStringLiteral("La dirección del servidor no es válida."));
    initialiseCurlOnce();
    EasyPtr easy(curl_easy_init());
    if (!easy) return failed<Done>(Failure::Other, QStringLiteral("No se puede iniciar la conexión de red."));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer t;
    t.toSend = upload.data;
    prepare(easy.get(), t, upload.limits, tls, errorBuffer);
    const QByteArray url = upload.url.toEncoded();
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(upload.data.size()));
    if (upload.createFolders)
        curl_easy_setopt(easy.get(), CURLOPT_FTP_CREATE_MISSING_DIRS, long(CURLFTP_CREATE_DIR_RETRY));
    setLogin(easy.get(), upload.user, upload.password);
    Status r = run<Done>(easy.get(), t, upload.limits, cancel, upload.url, errorBuffer, {});
    if (r.ok() && t.sent != upload.data.size())
        return describe<Done>(CURLE_PARTIAL_FILE, hostText(upload.url), nullptr);
    return r;
}

Result<QByteArray> downloadFtp(const FtpDownload& download, const TlsOptions& tls, const CancelFlag* cancel) {
    if (!download.url.isValid() || !schemeIs(download.url, {"ftp"}) || download.url.host().isEmpty())
        return failed<QByteArray>(Failure::BadRequest,
                                  QStringLiteral("La dirección del servidor no es válida."));
    initialiseCurlOnce();
    EasyPtr easy(curl_easy_init());
    if (!easy)
        return failed<QByteArray>(Failure::Other, QStringLiteral("No se puede iniciar la conexión de red."));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer t;
    prepare(easy.get(), t, download.limits, tls, errorBuffer);
    const QByteArray url = download.url.toEncoded();
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "ftp");
    if (download.namesOnly) curl_easy_setopt(easy.get(), CURLOPT_DIRLISTONLY, 1L);
    setLogin(easy.get(), download.user, download.password);
    Result<QByteArray> r =
        run<QByteArray>(easy.get(), t, download.limits, cancel, download.url, errorBuffer, {});
    if (!r.ok()) return r;
    return Result<QByteArray>::success(std::move(t.received));
}

Status runFtpCommands(const FtpCommands& commands, const TlsOptions& tls, const CancelFlag* cancel) {
    if (!commands.url.isValid() || !schemeIs(commands.url, {"ftp"}) || commands.url.host().isEmpty())
        return failed<Done>(Failure::BadRequest, QStringLiteral("La dirección del servidor no es válida."));
    for (const QString& c : commands.commands)
        for (const QChar ch : c)
            if (ch.unicode() < 0x20 || ch.unicode() == 0x7f)
                return failed<Done>(Failure::BadRequest,
                                    QStringLiteral("La orden para el servidor no es válida."));
    initialiseCurlOnce();
    EasyPtr easy(curl_easy_init());
    if (!easy) return failed<Done>(Failure::Other, QStringLiteral("No se puede iniciar la conexión de red."));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer t;
    prepare(easy.get(), t, commands.limits, tls, errorBuffer);
    const QByteArray url = commands.url.toEncoded();
    curl_easy_setopt(easy.get(), CURLOPT_URL, url.constData());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "ftp");
    curl_easy_setopt(easy.get(), CURLOPT_NOBODY, 1L);
    ListPtr quote;
    for (const QString& c : commands.commands)
        quote.reset(curl_slist_append(quote.release(), c.toUtf8().constData()));
    // After the folder of the address is entered, so the commands name files in it.
    if (quote) curl_easy_setopt(easy.get(), CURLOPT_POSTQUOTE, quote.get());
    setLogin(easy.get(), commands.user, commands.password);
    return run<Done>(easy.get(), t, commands.limits, cancel, commands.url, errorBuffer, {});
}

Status sendSmtp(const SmtpMail& mail, const TlsOptions& tls, const CancelFlag* cancel) {
    QUrl url;
    url.setScheme(mail.security == SmtpSecurity::ImplicitTls ? QStringLiteral("smtps")
                                                             : QStringLiteral("smtp"));
    url.setHost(mail.host);
    url.setPort(mail.port);
    if (mail.host.isEmpty() || !url.isValid() || mail.port <= 0 || mail.port > 65535)
        return failed<Done>(Failure::BadRequest, QStringLiteral("La dirección del servidor no es válida."));
    if (mail.from.isEmpty() || mail.to.isEmpty())
        return failed<Done>(Failure::BadRequest,
                            QStringLiteral("Falta el remitente o el destinatario del correo."));
    if (unsafeAddress(mail.from) || std::any_of(mail.to.begin(), mail.to.end(), unsafeAddress))
        return failed<Done>(Failure::BadRequest, QStringLiteral("La dirección de correo no es válida."));
    initialiseCurlOnce();
    EasyPtr easy(curl_easy_init());
    if (!easy) return failed<Done>(Failure::Other, QStringLiteral("No se puede iniciar la conexión de red."));
    char errorBuffer[CURL_ERROR_SIZE] = {};
    Transfer t;
    t.toSend = withCrLf(mail.message);
    prepare(easy.get(), t, mail.limits, tls, errorBuffer);
    const QByteArray encoded = url.toEncoded();
    curl_easy_setopt(easy.get(), CURLOPT_URL, encoded.constData());
    curl_easy_setopt(easy.get(), CURLOPT_PROTOCOLS_STR, "smtp,smtps");
    if (mail.security == SmtpSecurity::StartTls)
        curl_easy_setopt(easy.get(), CURLOPT_USE_SSL, long(CURLUSESSL_ALL));
    setLogin(easy.get(), mail.user, mail.password);
    const QByteArray from = "<" + mail.from.toUtf8() + ">";
    curl_easy_setopt(easy.get(), CURLOPT_MAIL_FROM, from.constData());
    ListPtr recipients;
    for (const QString& to : mail.to) {
        const QByteArray r = "<" + to.toUtf8() + ">";
        recipients.reset(curl_slist_append(recipients.release(), r.constData()));
    }
    curl_easy_setopt(easy.get(), CURLOPT_MAIL_RCPT, recipients.get());
    curl_easy_setopt(easy.get(), CURLOPT_UPLOAD, 1L);
    curl_easy_setopt(easy.get(), CURLOPT_INFILESIZE_LARGE, curl_off_t(t.toSend.size()));
    return run<Done>(easy.get(), t, mail.limits, cancel, url, errorBuffer, {});
}

} // namespace zel::net
