#pragma once
// Where the rig is: Hamlib model, device or host:port, serial speed, kept in config.ini.
#include "radio/cat/rig_control.h"

#include <optional>

namespace zel {
class SettingsStore;
}

namespace zel::cat {

// Keys of config.ini holding the rig's whereabouts.
inline constexpr const char* kRigModelKey = "CatRigModel";
inline constexpr const char* kRigPathKey = "CatRigPath";
inline constexpr const char* kRigSpeedKey = "CatRigSpeed";

// Missing or malformed values fall back to rigctld on this machine.
RigSettings readRigSettings(const SettingsStore& store);
void writeRigSettings(SettingsStore& store, const RigSettings& settings);

// A stored item index: empty reads as 0; nullopt when it is not a whole number in 0..count-1.
std::optional<int> parseItemIndex(const QString& text, int count);

} // namespace zel::cat
