#include "services/mail/mail_settings.h"

#include "platform/settings_keys.h"
#include "platform/settings_store.h"

namespace zel {

namespace {
const QString kServer = keys::kSMTP;
const QString kPort = keys::kPuertoSMTP;
const QString kAddress = keys::kCorreoSMTP;
const QString kPassword = keys::kPasswordSMTP;
const QString kCopy = keys::kRecibirCopiaSMTP;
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
        if (c >= u'0' && c <= u'9' && digits.size() < kMailPortDigits) digits += c;
    }
    return digits;
}

} // namespace zel
