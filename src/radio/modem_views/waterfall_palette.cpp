/*
 * Maps a level 0..1 to a waterfall colour through a 256-entry table built on the first call by
 * interpolating between six colour stops; the level is rounded to an index and clamped.
 */
#include "waterfall_palette.h"

#include <QColor>

#include <algorithm>
#include <array>
#include <cmath>

namespace zel::modemviews {

QRgb waterfallColour(double level) {
    static const std::array<QRgb, 256> table = [] {
        struct Stop {
            double at;
            int r, g, b;
        };
        const Stop stops[] = {{0.0, 0, 0, 32},     {0.3, 0, 40, 160},  {0.55, 0, 190, 90},
                              {0.75, 240, 230, 0}, {0.9, 255, 120, 0}, {1.0, 255, 255, 255}};
        std::array<QRgb, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double x = i / 255.0;
            int s = 0;
            // s stops at 4, so x = 1.0 uses the last segment. Example: i 51 gives x 0.2, between
            // stops 0 and 0.3, f = 0.667, so rgb(0, 27, 117).
            while (s < 4 && x > stops[s + 1].at)
                ++s;
            const double f = (x - stops[s].at) / (stops[s + 1].at - stops[s].at);
            auto mix = [f](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * f)); };
            t[static_cast<std::size_t>(i)] =
                qRgb(mix(stops[s].r, stops[s + 1].r), mix(stops[s].g, stops[s + 1].g),
                     mix(stops[s].b, stops[s + 1].b));
        }
        return t;
    }();
    const int index = std::clamp(static_cast<int>(std::lround(level * 255.0)), 0, 255);
    return table[static_cast<std::size_t>(index)];
}

} // namespace zel::modemviews
