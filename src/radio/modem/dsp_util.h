#pragma once
// Small building blocks shared by the front end and the modes.

#include "mode_codec.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace zel::modem {

inline constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Oscillator kept as a rotating phasor; renormalised now and then so rounding never lets
// its amplitude creep. Changing the frequency keeps the phase continuous.
class Oscillator {
  public:
    void setFrequency(double hz, double sampleRate) {
        frequencyHz_ = hz;
        const double w = kTwoPi * hz / sampleRate;
        step_ = {std::cos(w), std::sin(w)};
    }
    double frequency() const { return frequencyHz_; }
    std::complex<double> next() {
        const std::complex<double> now = phasor_;
        phasor_ *= step_;
        if (++sinceRenormalise_ >= 512) {
            phasor_ /= std::abs(phasor_);
            sinceRenormalise_ = 0;
        }
        return now;
    }
    void resetPhase() { phasor_ = {1.0, 0.0}; }

  private:
    double frequencyHz_ = 0;
    std::complex<double> phasor_{1.0, 0.0};
    std::complex<double> step_{1.0, 0.0};
    int sinceRenormalise_ = 0;
};

// Windowed-sinc low-pass taps (Kaiser window), unit gain at DC. cutoff is a fraction of the
// sample rate (0..0.5).
std::vector<float> designLowPass(int taps, double cutoff, double kaiserBeta);

// Complex FIR low-pass that keeps one output in `decimation`.
class DecimatingFir {
  public:
    DecimatingFir() = default;
    DecimatingFir(std::vector<float> taps, int decimation);
    // Returns true and sets `out` when an output sample is due.
    bool push(Complex in, Complex& out);
    void reset();
    int decimation() const { return decimation_; }

  private:
    std::vector<float> taps_;
    std::vector<Complex> history_; // doubled so a window is always contiguous
    int position_ = 0;
    int decimation_ = 1;
    int phase_ = 0;
};

inline float powerOf(Complex c) {
    return c.real() * c.real() + c.imag() * c.imag();
}

} // namespace zel::modem
