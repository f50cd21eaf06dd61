#pragma once
// A repeatable radio path for loopback checks: the sender's sound card running fast or
// slow by some parts per million, then white Gaussian noise from a fixed seed, set by the
// signal-to-noise ratio in a 2500 Hz bandwidth.

#include <cstdint>
#include <vector>

namespace zel::modem {

struct ChannelConditions {
    double snrDb = 0;    // signal power over the noise in 2500 Hz
    double clockPpm = 0; // sender's clock error
    std::uint32_t seed = 1;
    double sampleRate = 8000.0;
};

// Mean power of a block of samples.
double meanPower(const std::vector<float>& samples);

// The noise level (standard deviation per sample) giving `snrDb` for a signal of `signalPower`.
double noiseSigmaFor(double signalPower, double snrDb, double sampleRate);

// Applies the clock error and adds the noise. The signal power for the ratio is
// `signalPower`, or the mean power of `signal` over its whole length when it is negative.
std::vector<float> passThroughChannel(const std::vector<float>& signal, const ChannelConditions& conditions,
                                      double signalPower = -1);

// Adds seeded white Gaussian noise of the given standard deviation.
void addNoise(std::vector<float>& samples, double sigma, std::uint32_t seed);

// Resamples as a card whose clock is off by `ppm` would play the samples.
std::vector<float> applyClockError(const std::vector<float>& signal, double ppm);

} // namespace zel::modem
