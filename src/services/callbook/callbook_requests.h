#pragma once
// The callbook and club requests, blocking, for worker threads: logins, look-ups with one
// renewed login on an expired session, and the club membership check. Addresses, the CA
// file and the accounts come from the settings; passwords never reach a message.
#include "platform/net/net_types.h"
#include "platform/result.h"
#include "services/callbook/callbook_reply.h"

#include <QMutex>
#include <QUrl>

namespace zel {

class SettingsStore;

struct CallbookEndpoints {
    QUrl hamQth;    // XML interface
    QUrl qrz;       // XML interface
    QUrl qrzWeb;    // station pages: base + call
    QUrl hamQthWeb; // station pages: base + call
    QUrl myEqslWeb; // MyeQSL station pages, empty when not configured
    QUrl club;      // club member server, empty when not configured
    net::TlsOptions tls;
    int pauseMs = 0; // between two requests of a bulk run to one service
};

// Settings keys, with the public defaults where a public service exists.
CallbookEndpoints endpointsFromSettings(SettingsStore* settings);

struct CallbookAccount {
    QString user;
    QString password;
    bool isSet() const { return !user.trimmed().isEmpty() && !password.isEmpty(); }
    bool operator==(const CallbookAccount&) const = default;
};
CallbookAccount accountFromSettings(SettingsStore* settings, CallbookService service);
void saveAccount(SettingsStore* settings, CallbookService service, const CallbookAccount& account);

QString serviceName(CallbookService service);

// The session keys shared by every look-up, read and replaced as whole values under a lock.
class CallbookSessions {
  public:
    QString key(CallbookService service) const;
    void setKey(CallbookService service, const QString& key);

  private:
    mutable QMutex mutex_;
    QString hamQth_;
    QString qrz_;
};

// The login reply as text (the external-services dialog reads it whole).
Result<QString> loginReplyText(CallbookService service, const CallbookEndpoints& endpoints,
                               const CallbookAccount& account, const net::CancelFlag* cancel = nullptr);

// A session key, or why there is none; a reply that refuses the account fails with the
// code net::Failure::Login.
Result<QString> loginCallbook(CallbookService service, const CallbookEndpoints& endpoints,
                              const CallbookAccount& account, const net::CancelFlag* cancel = nullptr);

// The reply to one look-up as text.
Result<QString> fetchCallbook(CallbookService service, const CallbookEndpoints& endpoints,
                              const QString& session, const QString& call,
                              const net::CancelFlag* cancel = nullptr);

// A look-up with the shared session; an expired session is renewed once (the new key is
// stored whatever it is) and the look-up repeated once.
Result<QString> lookupWithRenewal(CallbookService service, const CallbookEndpoints& endpoints,
                                  const CallbookAccount& account, CallbookSessions& sessions,
                                  const QString& call, const net::CancelFlag* cancel = nullptr);

// The club member server's reply to a login, trimmed; a failure when the server is not
// configured, cannot be reached or answers with anything but HTTP 200.
Result<QString> clubReply(const CallbookEndpoints& endpoints, const QString& user, const QString& password,
                          const net::CancelFlag* cancel = nullptr);

extern const QString kClubNotConfigured;

} // namespace zel
