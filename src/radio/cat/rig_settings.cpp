#include "radio/cat/rig_settings.h"

#include "platform/settings_store.h"

#include <QLocale>

namespace zel::cat {

RigSettings readRigSettings(const SettingsStore& store) {
    RigSettings s;
    bool ok = false;
    const int model = QLocale::c().toInt(store.read(QLatin1String(kRigModelKey)).trimmed(), &ok);
    if (ok && model > 0) s.model = model;
    const QString path = store.read(QLatin1String(kRigPathKey)).trimmed();
    if (!path.isEmpty()) s.path = path;
    const int speed = QLocale::c().toInt(store.read(QLatin1String(kRigSpeedKey)).trimmed(), &ok);
    if (ok && speed >= 0) s.serialSpeed = speed;
    return s;
}

void writeRigSettings(SettingsStore& store, const RigSettings& settings) {
    store.write(QLatin1String(kRigModelKey), QString::number(settings.model));
    store.write(QLatin1String(kRigPathKey), settings.path);
    store.write(QLatin1String(kRigSpeedKey), QString::number(settings.serialSpeed));
}

std::optional<int> parseItemIndex(const QString& text, int count) {
    if (text.isEmpty()) return 0;
    bool ok = false;
    const int index = QLocale::c().toInt(text, &ok);
    if (!ok || index < 0 || index >= count) return std::nullopt;
    return index;
}

} // namespace zel::cat
