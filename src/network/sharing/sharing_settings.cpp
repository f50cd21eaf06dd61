/*
 * Builds SharingSettings from a settings store. Each port and the bind address is read trimmed,
 * and an absent store or an unreadable value keeps its default.
 */
#include "network/sharing/sharing_settings.h"

#include "platform/settings_keys.h"
#include "platform/settings_store.h"

namespace zel {

const QString SharingSettings::kPortKey = keys::kSharingTcpPort;
const QString SharingSettings::kBindAddressKey = keys::kSharingBindAddress;
const QString SharingSettings::kTransferPortKey = keys::kLogTransferPort;

namespace {

// Only a whole number up to 65535 replaces the port, so "70000" or "x" leaves the default in
// place.
void readPort(const SettingsStore* settings, const QString& key, quint16& port) {
    bool ok = false;
    const uint value = settings->read(key).trimmed().toUInt(&ok);
    if (ok && value <= 65535) port = quint16(value);
}

} // namespace

SharingSettings SharingSettings::read(const SettingsStore* settings) {
    SharingSettings s;
    if (!settings) return s;
    readPort(settings, kPortKey, s.port);
    readPort(settings, kTransferPortKey, s.transferPort);
    s.bindAddress = settings->read(kBindAddressKey).trimmed();
    return s;
}

} // namespace zel
