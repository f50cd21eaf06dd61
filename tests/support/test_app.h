#pragma once
// Everything a window needs, with scripted prompts, a fake clock and a temporary home.
#include "logbook/log_files.h"
#include "logbook/log_session.h"
#include "platform/app_context.h"
#include "support/test_doubles.h"

#include <QTemporaryDir>

namespace zel::test {

struct TestApp {
    QTemporaryDir dir;
    AppPaths paths{dir.path() + QStringLiteral("/home")};
    SettingsStore settings;
    ScriptedPrompter prompter;
    FakeClock clock;
    RecordingNotifier notifier;
    RecordingUrlOpener opener;
    AppContext ctx{&paths, &settings, &prompter, &clock, &notifier, &opener};

    TestApp() {
        paths.ensureHome();
        settings.open(paths.settingsFile());
    }
    // A log named `name` of station `call` in the home's log folder, as an open log has it.
    void nameLog(LogSession& session, const QString& name, const QString& call) const {
        session.header = padHeader({name, QStringLiteral("--"), call, QStringLiteral("1"), call});
        session.headerPath = paths.logsDir() + QLatin1Char('/') + name + QStringLiteral(".zlb");
        session.rutaLog = dataPathForHeader(session.headerPath);
    }
    // What is on disk now, read by a store of its own.
    QString keyOnDisk(const QString& key) const {
        SettingsStore fresh;
        fresh.open(paths.settingsFile());
        return fresh.read(key);
    }
};

} // namespace zel::test
