#pragma once
#include <QString>

namespace zel {
// " " + major.minor.release.build of this build; the leading blank belongs to the text.
inline QString appVersionText() {
    return QStringLiteral(" " ZEL_VERSION_TEXT);
}
} // namespace zel
