#pragma once
// Reading the callbooks' XML replies. Values are picked out by the position of their
// opening and closing tags (the services' replies are flat), with XML entities decoded
// and blanks trimmed.
#include <QString>

namespace zel {

enum class CallbookService { HamQTH, QRZ };

// Text between the first "<tag>" and the first "</tag>" after it; empty when either is
// missing. Case-sensitive, as the services spell their tags.
QString tagValue(const QString& text, const QString& tag);

// True when the text is a well-formed XML document (a login reply that is not is a
// failure even if it holds the tag).
bool isWellFormedXml(const QString& text);

// A key is a session when it has 6 characters or more; "" and "error" are not.
bool isSession(const QString& key);

// "LoTW+Bureau+Directa+eQSL" from the HamQTH routes marked exactly "Y"; empty when none.
QString qslRouteText(const QString& reply);

// The reply says the session has expired (HamQTH "Session does not exist or expired";
// QRZ "Invalid session key" or "Session Timeout" in its `Error` element).
bool isExpiredSession(CallbookService service, const QString& reply);

// The reply names the call looked up (a reply without it found nobody).
QString replyCall(CallbookService service, const QString& reply);

// The service's own error text, empty when there is none.
QString replyError(CallbookService service, const QString& reply);

// A login's error text refuses the account (HamQTH "Wrong user name or password", QRZ
// "Username/password incorrect" and the like): it names the user or the password. Any
// other error ("Internal error, try again later") passes, as a dropped link does.
bool refusesAccount(const QString& error);

// The reply is an answer about a call: a well-formed document that holds a record or says
// the call is not known. A maintenance page, a cut or garbled reply or another error is
// none, and changes nothing.
bool isAnswer(CallbookService service, const QString& reply);

// The values a reply gives for the log's callbook columns, already in upper case and held
// to the rules typing keeps to in those fields.
struct CallbookValues {
    QString name, address1, address2, zip, country, locator, email, qslRoutes;
};
CallbookValues valuesFromReply(CallbookService service, const QString& reply);

} // namespace zel
