#pragma once
#include <QString>

namespace zel {
// "Windows" is the light palette, "Carbon" the dark one, both on Qt's Fusion style.
void applyVisualStyle(const QString& name);
} // namespace zel
