#pragma once
// The seams a window needs, handed in at creation: where the program folder is, the
// settings, the dialogs, the clock, tray balloons and the shell.
#include "platform/app_paths.h"
#include "platform/clock.h"
#include "platform/notifier.h"
#include "platform/prompter.h"
#include "platform/settings_store.h"

namespace zel {

struct AppContext {
    AppPaths* paths = nullptr;
    SettingsStore* settings = nullptr;
    Prompter* prompter = nullptr;
    Clock* clock = nullptr;
    Notifier* notifier = nullptr;
    UrlOpener* urlOpener = nullptr;
};

} // namespace zel
