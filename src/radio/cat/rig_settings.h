#pragma once
// Where the rig is: Hamlib model, device or host:port, serial speed, kept in config.ini.
#include "platform/settings_keys.h"
#include "radio/cat/rig_control.h"

#include <optional>

namespace zel {
class SettingsStore;
}

namespace zel::cat {

// Keys of config.ini holding the rig's whereabouts.
inline constexpr QLatin1String kRigModelKey = keys::kCatRigModel;
inline constexpr QLatin1String kRigPathKey = keys::kCatRigPath;
inline constexpr QLatin1String kRigSpeedKey = keys::kCatRigSpeed;

// Missing or malformed values fall back to rigctld on this machine.
RigSettings readRigSettings(const SettingsStore& store);
void writeRigSettings(SettingsStore& store, const RigSettings& settings);

// A Hamlib rig model by its maker and name ("Yaesu FT-817 (1020)").
struct RigModelName {
    int model;
    QString name;
};
// Every model Hamlib knows, sorted by name.
QList<RigModelName> hamlibRigModels();

// Serial devices present on this machine (/dev/ttyUSB0, /dev/ttyACM0, ...), by path.
QStringList serialDevicesPresent();

// A stored item index: empty reads as 0; nullopt when it is not a whole number in 0..count-1.
std::optional<int> parseItemIndex(const QString& text, int count);

} // namespace zel::cat
