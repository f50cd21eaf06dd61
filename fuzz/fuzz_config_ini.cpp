// The settings file (config.ini): every value read back after a rewrite is the value read.
#include "fuzz_support.h"
#include "platform/settings_store.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const QString path = fuzz::writeScratch(QStringLiteral("config.ini"), fuzz::bytesOf(data, size));
    QHash<QString, QString> seen;
    {
        SettingsStore store;
        store.setFailureHandler([](const QString&, const QString&) {});
        if (!store.open(path)) return 0;
        const QStringList keys = store.keys();
        for (const QString& k : keys)
            seen.insert(k, store.read(k));
        // A write rewrites the whole file from what was read.
        if (!store.write(QStringLiteral("ZelFuzzMarca"), QStringLiteral("1"))) return 0;
        store.close();
    }
    SettingsStore again;
    again.setFailureHandler([](const QString&, const QString&) {});
    FUZZ_CHECK(again.open(path));
    for (auto it = seen.cbegin(); it != seen.cend(); ++it) {
        if (it.key().compare(QLatin1String("ZelFuzzMarca"), Qt::CaseInsensitive) == 0) continue;
        bool ok = false;
        const QString value = again.read(it.key(), &ok);
        FUZZ_CHECK(ok);
        FUZZ_CHECK(value == it.value());
    }
    FUZZ_CHECK(again.read(QStringLiteral("ZelFuzzMarca")) == QLatin1String("1"));
    return 0;
}
