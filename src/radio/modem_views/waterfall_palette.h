#pragma once
// Colours of the waterfall: dark blue for the noise floor through green and yellow to white.

#include <QRgb>

#include <array>

namespace zel::modemviews {

// `level` 0..1 (clamped).
QRgb waterfallColour(double level);

} // namespace zel::modemviews
