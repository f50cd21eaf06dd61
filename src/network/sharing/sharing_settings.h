#pragma once
// Where log sharing listens and connects, read from the settings file so a test can
// put both stations on free loopback ports. A port of 0 takes any free port.
#include <QString>

namespace zel {

class SettingsStore;

struct SharingSettings {
    static const QString kPortKey;         // "SharingTcpPort", default 52008
    static const QString kBindAddressKey;  // "SharingBindAddress", default all addresses
    static const QString kTransferPortKey; // "LogTransferPort", default 31021

    quint16 port = 52008;
    QString bindAddress; // empty: all addresses
    quint16 transferPort = 31021;

    // Missing or unreadable values keep their defaults.
    static SharingSettings read(const SettingsStore* settings);
};

// The account every copy of the program uses for the log transfer.
inline const char* const kTransferUser = "zel";
inline const char* const kTransferPassword = "Rdv4Zq8m";

} // namespace zel
