#include "services/mail/mail_settings.h"

#include "platform/settings_store.h"

namespace zel {

namespace {
const QString kServer = QStringLiteral("SMTP");
const QString kPort = QStringLiteral("PuertoSMTP");
const QString kAddress = QStringLiteral("CorreoSMTP");
const QString kPassword = QStringLiteral("PasswordSMTP");
const QString kCopy = QStringLiteral("RecibirCopiaSMTP");
} // namespace

MailSettings loadMailSettings(const SettingsStore& settings) {
    MailSettings m;
    m.server = settings.read(kServer);
    m.port = settings.read(kPort);
    m.address = settings.read(kAddress);
    m.password = settings.read(kPassword);
    bool ok = false;
    const int copy = settings.read(kCopy).trimmed().toInt(&ok);
    m.sendCopyToSelf = ok && copy == 1;
    return m;
}

bool saveMailSettings(SettingsStore& settings, const MailSettings& mail) {
    bool ok = settings.write(kServer, mail.server);
    ok = settings.write(kPort, mail.port) && ok;
    ok = settings.write(kAddress, mail.address) && ok;
    ok = settings.write(kPassword, mail.password) && ok;
    ok = settings.write(kCopy, mail.sendCopyToSelf ? QStringLiteral("1") : QStringLiteral("0")) && ok;
    return ok;
}

QString normalizedMailAddress(const QString& typed) {
    return typed.toLower();
}

QString normalizedMailPort(const QString& typed) {
    QString digits;
    for (QChar c : typed) {
        if (c >= u'0' && c <= u'9' && digits.size() < 3) digits += c;
    }
    return digits;
}

} // namespace zel
