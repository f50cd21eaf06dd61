/*
 * Holds biquad notch sections that run one after another over the same buffer in place, each
 * keeping its own delay state. frequencies_ and sections_ stay in step by index.
 */
#include "notch_filter.h"
#include "dsp_util.h"

#include <cmath>

namespace zel::modem {

namespace {
constexpr double kNotchWidthHz = 30.0;
}

int NotchBank::add(double frequencyHz) {
    const double w0 = kTwoPi * frequencyHz / sampleRate_;
    // Q grows with frequency to keep the width near 30 Hz, e.g. 1000 Hz gives Q 33.3. The 0.5
    // floor applies below 15 Hz.
    const double q = std::max(0.5, frequencyHz / kNotchWidthHz);
    const double alpha = std::sin(w0) / (2.0 * q);
    const double a0 = 1.0 + alpha;
    Section s{};
    // Numerator zeros sit on the unit circle at w0, and every coefficient is divided by a0.
    s.b0 = static_cast<float>(1.0 / a0);
    s.b1 = static_cast<float>(-2.0 * std::cos(w0) / a0);
    s.b2 = static_cast<float>(1.0 / a0);
    s.a1 = static_cast<float>(-2.0 * std::cos(w0) / a0);
    s.a2 = static_cast<float>((1.0 - alpha) / a0);
    frequencies_.push_back(frequencyHz);
    sections_.push_back(s);
    // Indices are positions, so removing a notch moves the later ones down by one.
    return static_cast<int>(frequencies_.size()) - 1;
}

void NotchBank::remove(int index) {
    if (index < 0) {
        frequencies_.clear();
        sections_.clear();
        return;
    }
    if (index >= static_cast<int>(frequencies_.size())) return;
    frequencies_.erase(frequencies_.begin() + index);
    sections_.erase(sections_.begin() + index);
}

void NotchBank::process(float* samples, std::size_t count) {
    for (Section& s : sections_) {
        for (std::size_t i = 0; i < count; ++i) {
            const float x = samples[i];
            // Direct form I, with each section's state carried across calls.
            const float y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = std::fabs(y) < 1e-20f ? 0.0f : y; // no denormals in silence
            samples[i] = y;
        }
    }
}

} // namespace zel::modem
