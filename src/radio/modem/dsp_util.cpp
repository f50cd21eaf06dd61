/*
 * Designs Kaiser-windowed sinc low-pass taps, then filters complex samples with them, emitting one
 * output per decimation inputs.
 */
#include "dsp_util.h"

#include <cmath>

namespace zel::modem {

namespace {
// Sums the power series until a term drops below 1e-12 of the total, with at most 49 terms.
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 50; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
        if (term < 1e-12 * sum) break;
    }
    return sum;
}
} // namespace

std::vector<float> designLowPass(int taps, double cutoff, double kaiserBeta) {
    std::vector<float> h(static_cast<std::size_t>(taps));
    const double middle = (taps - 1) / 2.0;
    const double norm = besselI0(kaiserBeta);
    double sum = 0;
    for (int i = 0; i < taps; ++i) {
        const double t = i - middle;
        const double sinc = t == 0 ? 2.0 * cutoff : std::sin(kTwoPi * cutoff * t) / (std::numbers::pi * t);
        // With a single tap middle is zero, so r is fixed at zero instead of dividing by it.
        const double r = taps > 1 ? t / middle : 0.0;
        const double window = besselI0(kaiserBeta * std::sqrt(std::max(0.0, 1.0 - r * r))) / norm;
        h[static_cast<std::size_t>(i)] = static_cast<float>(sinc * window);
        sum += sinc * window;
    }
    // Dividing by the summed taps makes them add to one, giving unit gain at DC.
    for (float& v : h)
        v = static_cast<float>(v / sum);
    return h;
}

DecimatingFir::DecimatingFir(std::vector<float> taps, int decimation)
    : taps_(std::move(taps)), history_(taps_.size() * 2), decimation_(decimation) {}

void DecimatingFir::reset() {
    std::fill(history_.begin(), history_.end(), Complex{});
    position_ = 0;
    phase_ = 0;
}

bool DecimatingFir::push(Complex in, Complex& out) {
    const int n = static_cast<int>(taps_.size());
    history_[static_cast<std::size_t>(position_)] = in;
    // Each input is stored twice, n apart, so the n most recent samples always form one contiguous
    // run starting at position_.
    history_[static_cast<std::size_t>(position_ + n)] = in;
    position_ = position_ + 1 == n ? 0 : position_ + 1;
    // With decimation 3, outputs come on the third, sixth and later inputs; other pushes return
    // false.
    if (++phase_ < decimation_) return false;
    phase_ = 0;
    // history_[position_ .. position_+n) holds the last n inputs, oldest first.
    const Complex* x = history_.data() + position_;
    float re = 0, im = 0;
    for (int i = 0; i < n; ++i) {
        re += taps_[static_cast<std::size_t>(i)] * x[i].real();
        im += taps_[static_cast<std::size_t>(i)] * x[i].imag();
    }
    out = {re, im};
    return true;
}

} // namespace zel::modem
