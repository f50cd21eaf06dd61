/*
 * Loads and stores the rig link settings, lists what Hamlib and /dev offer for the dialog, and
 * validates stored list indexes. Only model, path and speed are read or written, so timeoutMs
 * always keeps its default.
 */
#include "radio/cat/rig_settings.h"

#include "platform/settings_store.h"

#include <QDir>
#include <QLocale>

#include <hamlib/rig.h>

#include <algorithm>

namespace zel::cat {

RigSettings readRigSettings(const SettingsStore& store) {
    RigSettings s;
    bool ok = false;
    const int model = QLocale::c().toInt(store.read(QLatin1String(kRigModelKey)).trimmed(), &ok);
    // Zero, negative or non-numeric models keep the default model 2.
    if (ok && model > 0) s.model = model;
    const QString path = store.read(QLatin1String(kRigPathKey)).trimmed();
    if (!path.isEmpty()) s.path = path;
    const int speed = QLocale::c().toInt(store.read(QLatin1String(kRigSpeedKey)).trimmed(), &ok);
    // Speed 0 is accepted and means the model's default; negatives are ignored.
    if (ok && speed >= 0) s.serialSpeed = speed;
    return s;
}

void writeRigSettings(SettingsStore& store, const RigSettings& settings) {
    store.write(QLatin1String(kRigModelKey), QString::number(settings.model));
    store.write(QLatin1String(kRigPathKey), settings.path);
    store.write(QLatin1String(kRigSpeedKey), QString::number(settings.serialSpeed));
}

QList<RigModelName> hamlibRigModels() {
    // The list is built on the first call and cached, so the backends are loaded only once.
    static const QList<RigModelName> models = [] {
        QList<RigModelName> list;
        rig_set_debug(RIG_DEBUG_NONE);
        rig_load_all_backends();
        rig_list_foreach(
            [](const rig_caps* caps, rig_ptr_t data) -> int {
                auto* out = static_cast<QList<RigModelName>*>(data);
                const int model = int(caps->rig_model);
                out->append({model, QStringLiteral("%1 %2 (%3)")
                                        .arg(QString::fromLatin1(caps->mfg_name).trimmed(),
                                             QString::fromLatin1(caps->model_name).trimmed())
                                        .arg(model)});
                return 1; // go on
            },
            &list);
        // The list is sorted case-insensitively by the built caption, which starts with the maker.
        std::sort(list.begin(), list.end(), [](const RigModelName& a, const RigModelName& b) {
            return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
        });
        return list;
    }();
    return models;
}

QStringList serialDevicesPresent() {
    QStringList out;
    const QDir dev(QStringLiteral("/dev"));
    // QDir::System is needed to list device nodes, which are not regular files. Results come with
    // full paths in name order, so ttyACM* comes before ttyUSB*.
    for (const QString& name : dev.entryList({QStringLiteral("ttyUSB*"), QStringLiteral("ttyACM*")},
                                             QDir::System | QDir::Files, QDir::Name))
        out << dev.filePath(name);
    return out;
}

std::optional<int> parseItemIndex(const QString& text, int count) {
    // Empty text reads as 0 whatever count is, even when count is 0. "3" with count 3 gives
    // nullopt.
    if (text.isEmpty()) return 0;
    bool ok = false;
    const int index = QLocale::c().toInt(text, &ok);
    if (!ok || index < 0 || index >= count) return std::nullopt;
    return index;
}

} // namespace zel::cat
