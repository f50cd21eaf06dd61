#pragma once
// Macro set files on disk: reading one (every line that cannot be read keeps the value it
// had), writing one in one step, and the default set the program starts with.
#include "platform/app_paths.h"
#include "radio/digital/macro_set.h"

#include <QString>

namespace zel {

inline constexpr const char* kDefaultMacroSetFile = "pordefecto.zmc";

struct MacroSetFileRead {
    bool ok = false; // false: the file could not be read at all, `error` says why
    QString error;
    MacroSetRead read;
    // Every caption and text line was there.
    bool textsComplete() const;
};
MacroSetFileRead readMacroSetFile(const QString& path, const MacroSet& base);

// Replaces the file atomically; false with a Spanish `error` when it cannot be written, or
// when a text holds a character the file could only keep as "?" (nothing is written then).
bool writeMacroSetFile(const QString& path, const MacroSet& set, QString* error = nullptr);

// The default set in the program folder, copied there from the installed data when it is
// missing. Returns its path (which may still not exist when there was nothing to copy or
// the copy failed; `error` then says why).
QString installDefaultMacroSet(const AppPaths& paths, QString* error = nullptr);

} // namespace zel
