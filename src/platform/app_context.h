#pragma once
// The seams a window needs, handed in at creation. Tests build one with scripted
// prompts, a fake clock and a temporary home.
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
