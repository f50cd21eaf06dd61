#pragma once
// The outgoing mail account with which QSL cards are e-mailed: five settings keys that
// the mail dialog edits and the card e-mailer reads.
#include <QString>

namespace zel {

class SettingsStore;

struct MailSettings {
    QString server;              // SMTP
    QString port;                // PuertoSMTP, kept as typed
    QString address;             // CorreoSMTP, also the login user
    QString password;            // PasswordSMTP
    bool sendCopyToSelf = false; // RecibirCopiaSMTP: "1" ticked

    bool operator==(const MailSettings&) const = default;
};

// A missing or unreadable RecibirCopiaSMTP counts as not ticked.
MailSettings loadMailSettings(const SettingsStore& settings);
// False when the settings file could not be written.
bool saveMailSettings(SettingsStore& settings, const MailSettings& mail);

// What the address field keeps of typed text: lower case, since the address is the
// login user too and servers compare it that way.
QString normalizedMailAddress(const QString& typed);
// Digits of a TCP port (up to 65535).
inline constexpr int kMailPortDigits = 5;
// What the port field keeps of typed text: digits only, at most kMailPortDigits.
QString normalizedMailPort(const QString& typed);

} // namespace zel
