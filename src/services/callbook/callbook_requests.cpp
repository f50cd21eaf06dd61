#include "services/callbook/callbook_requests.h"

#include "platform/net/curl_transfer.h"
#include "platform/settings_keys.h"
#include "platform/settings_store.h"

namespace zel {

const QString kClubNotConfigured =
    QStringLiteral("El servidor de socios del ZEL no está configurado: escribe su dirección en la clave "
                   "ZELServerUrl del fichero config.ini de la carpeta del programa.");

namespace {

QString setting(SettingsStore* s, QLatin1String key) {
    return s ? s->read(key).trimmed() : QString();
}

QUrl urlSetting(SettingsStore* s, QLatin1String key, const char* fallback) {
    const QString v = setting(s, key);
    return QUrl(v.isEmpty() ? QLatin1String(fallback) : v);
}

net::Limits loginLimits() {
    net::Limits l;
    l.connectTimeoutMs = 3100;
    l.readTimeoutMs = 3000;
    // A reply that trickles in byte by byte never trips the read limit: the whole exchange
    // has one too, so a slow service cannot hold the look-ups queued behind it.
    l.totalTimeoutMs = 8000;
    l.maxReplyBytes = 1024 * 1024;
    return l;
}

net::Limits lookupLimits() {
    net::Limits l;
    l.connectTimeoutMs = 1100;
    l.readTimeoutMs = 1000;
    l.totalTimeoutMs = 4000;
    l.maxReplyBytes = 1024 * 1024;
    return l;
}

// Body as text by the character set the server declares (UTF-8 when it names none).
QString replyText(const net::HttpReply& reply) {
    const QByteArray type = reply.header("Content-Type").toLower();
    if (type.contains("charset=iso-8859-1") || type.contains("charset=latin1") ||
        type.contains("charset=windows-1252"))
        return QString::fromLatin1(reply.body);
    return QString::fromUtf8(reply.body);
}

Result<QString> get(const QUrl& url, const CallbookEndpoints& endpoints, const net::Limits& limits,
                    const net::CancelFlag* cancel) {
    net::HttpRequest request;
    request.url = url;
    request.limits = limits;
    request.headers = {{"Accept-Charset", "utf-8"}, {"Content-Type", "text/xml; charset=utf-8"}};
    Result<net::HttpReply> r = net::performHttp(request, endpoints.tls, cancel);
    if (!r.ok()) return Result<QString>::failure(r.error(), r.code());
    if (r.value().status != 200)
        return Result<QString>::failure(
            QStringLiteral("%1 ha respondido con el estado HTTP %2.").arg(url.host()).arg(r.value().status));
    return Result<QString>::success(replyText(r.value()));
}

} // namespace

CallbookEndpoints endpointsFromSettings(SettingsStore* settings) {
    CallbookEndpoints e;
    e.hamQth = urlSetting(settings, keys::kHamQTHUrl, "https://www.hamqth.com/xml.php");
    e.qrz = urlSetting(settings, keys::kQRZUrl, "https://xmldata.qrz.com/xml/current/");
    e.qrzWeb = urlSetting(settings, keys::kQRZWebUrl, "https://www.qrz.com/db/");
    e.hamQthWeb = urlSetting(settings, keys::kHamQTHWebUrl, "https://www.hamqth.com/");
    e.myEqslWeb = QUrl(setting(settings, keys::kMyeQSLUrl));
    e.club = QUrl(setting(settings, keys::kZELServerUrl));
    e.tls.caFile = setting(settings, keys::kCAFile);
    bool ok = false;
    const int pause = setting(settings, keys::kCallbookPauseMs).toInt(&ok);
    e.pauseMs = ok && pause >= 0 ? pause : 250;
    return e;
}

CallbookAccount accountFromSettings(SettingsStore* settings, CallbookService service) {
    const bool ham = service == CallbookService::HamQTH;
    return {setting(settings, ham ? keys::kHamQTHUser : keys::kQRZUser),
            settings ? settings->read(ham ? keys::kHamQTHPass : keys::kQRZPass) : QString()};
}

void saveAccount(SettingsStore* settings, CallbookService service, const CallbookAccount& account) {
    if (!settings) return;
    const bool ham = service == CallbookService::HamQTH;
    settings->write(ham ? keys::kHamQTHUser : keys::kQRZUser, account.user.trimmed());
    settings->write(ham ? keys::kHamQTHPass : keys::kQRZPass, account.password);
}

QString serviceName(CallbookService service) {
    return service == CallbookService::HamQTH ? QStringLiteral("HamQTH") : QStringLiteral("QRZ");
}

QString CallbookSessions::key(CallbookService service) const {
    QMutexLocker lock(&mutex_);
    return service == CallbookService::HamQTH ? hamQth_ : qrz_;
}

void CallbookSessions::setKey(CallbookService service, const QString& key) {
    QMutexLocker lock(&mutex_);
    (service == CallbookService::HamQTH ? hamQth_ : qrz_) = key;
}

Result<QString> loginReplyText(CallbookService service, const CallbookEndpoints& endpoints,
                               const CallbookAccount& account, const net::CancelFlag* cancel) {
    const bool ham = service == CallbookService::HamQTH;
    if (!account.isSet())
        return Result<QString>::failure(QStringLiteral("No hay cuenta de %1.").arg(serviceName(service)));
    const QUrl url =
        net::withQuery(ham ? endpoints.hamQth : endpoints.qrz,
                       {{ham ? QStringLiteral("u") : QStringLiteral("username"), account.user.trimmed()},
                        {ham ? QStringLiteral("p") : QStringLiteral("password"), account.password}});
    return get(url, endpoints, loginLimits(), cancel);
}

Result<QString> loginCallbook(CallbookService service, const CallbookEndpoints& endpoints,
                              const CallbookAccount& account, const net::CancelFlag* cancel) {
    const bool ham = service == CallbookService::HamQTH;
    Result<QString> reply = loginReplyText(service, endpoints, account, cancel);
    if (!reply.ok()) return reply;
    if (!isWellFormedXml(reply.value()))
        return Result<QString>::failure(
            QStringLiteral("%1 ha enviado una respuesta ilegible.").arg(serviceName(service)));
    const QString key = tagValue(reply.value(), ham ? QStringLiteral("session_id") : QStringLiteral("Key"));
    if (!isSession(key)) {
        const QString why = replyError(service, reply.value());
        // Only a refusal of the account is one: the user must mend it before any other
        // login. A passing error of the service is retried as a dropped link is.
        if (!why.isEmpty())
            return Result<QString>::failure(
                QStringLiteral("%1 no ha abierto la sesión: %2").arg(serviceName(service), why),
                int(refusesAccount(why) ? net::Failure::Login : net::Failure::Other));
        return Result<QString>::failure(
            QStringLiteral("%1 no ha abierto la sesión.").arg(serviceName(service)));
    }
    return Result<QString>::success(key);
}

Result<QString> fetchCallbook(CallbookService service, const CallbookEndpoints& endpoints,
                              const QString& session, const QString& call, const net::CancelFlag* cancel) {
    const bool ham = service == CallbookService::HamQTH;
    const QUrl url =
        ham ? net::withQuery(endpoints.hamQth, {{QStringLiteral("id"), session},
                                                {QStringLiteral("callsign"), call},
                                                {QStringLiteral("prg"), QStringLiteral("RAZIDORUVO")}})
            : net::withQuery(endpoints.qrz,
                             {{QStringLiteral("s"), session}, {QStringLiteral("callsign"), call}});
    return get(url, endpoints, lookupLimits(), cancel);
}

Result<QString> lookupWithRenewal(CallbookService service, const CallbookEndpoints& endpoints,
                                  const CallbookAccount& account, CallbookSessions& sessions,
                                  const QString& call, const net::CancelFlag* cancel) {
    if (!isSession(sessions.key(service))) {
        // No session yet (or the last renewal failed): log in before asking.
        Result<QString> login = loginCallbook(service, endpoints, account, cancel);
        sessions.setKey(service, login.ok() ? login.value() : QStringLiteral("error"));
        if (!login.ok()) return login;
        return fetchCallbook(service, endpoints, login.value(), call, cancel);
    }
    Result<QString> first = fetchCallbook(service, endpoints, sessions.key(service), call, cancel);
    if (!first.ok() || !isExpiredSession(service, first.value())) return first;
    Result<QString> login = loginCallbook(service, endpoints, account, cancel);
    // A failed renewal also drops the old key, so later look-ups know there is no session.
    sessions.setKey(service, login.ok() ? login.value() : QStringLiteral("error"));
    if (!login.ok()) return first;
    return fetchCallbook(service, endpoints, login.value(), call, cancel);
}

Result<QString> clubReply(const CallbookEndpoints& endpoints, const QString& user, const QString& password,
                          const net::CancelFlag* cancel) {
    if (endpoints.club.isEmpty() || !endpoints.club.isValid())
        return Result<QString>::failure(kClubNotConfigured);
    const QUrl url = net::withQuery(endpoints.club.resolved(QUrl(QStringLiteral("desktop_entra.php"))),
                                    {{QStringLiteral("u"), user}, {QStringLiteral("p"), password}});
    Result<QString> r = get(url, endpoints, loginLimits(), cancel);
    if (!r.ok()) return r;
    return Result<QString>::success(r.value().trimmed());
}

} // namespace zel
