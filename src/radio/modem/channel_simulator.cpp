#include "channel_simulator.h"
#include "dsp_util.h"

#include <cmath>
#include <random>

namespace zel::modem {

double meanPower(const std::vector<float>& samples) {
    if (samples.empty()) return 0;
    double sum = 0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return sum / static_cast<double>(samples.size());
}

double noiseSigmaFor(double signalPower, double snrDb, double sampleRate) {
    // White noise of variance v spreads over sampleRate/2 Hz; 2500 Hz of it is v*2500/(fs/2).
    const double noiseIn2500 = signalPower / std::pow(10.0, snrDb / 10.0);
    return std::sqrt(noiseIn2500 * (sampleRate / 2.0) / 2500.0);
}

std::vector<float> applyClockError(const std::vector<float>& signal, double ppm) {
    if (ppm == 0) return signal;
    // Windowed-sinc interpolation, 32 taps, 512 fractional positions.
    constexpr int kTaps = 32;
    constexpr int kPhases = 512;
    static const std::vector<float> table = [] {
        std::vector<float> t(static_cast<std::size_t>(kTaps * (kPhases + 1)));
        for (int p = 0; p <= kPhases; ++p) {
            const double frac = static_cast<double>(p) / kPhases;
            double sum = 0;
            for (int k = 0; k < kTaps; ++k) {
                const double x = k - (kTaps / 2 - 1) - frac;
                const double sinc = x == 0 ? 1.0 : std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
                const double w = 0.5 + 0.5 * std::cos(std::numbers::pi * x / (kTaps / 2));
                t[static_cast<std::size_t>(p * kTaps + k)] = static_cast<float>(sinc * w);
                sum += sinc * w;
            }
            for (int k = 0; k < kTaps; ++k)
                t[static_cast<std::size_t>(p * kTaps + k)] /= static_cast<float>(sum);
        }
        return t;
    }();
    const double ratio = 1.0 + ppm * 1e-6;
    const auto outLength = static_cast<std::size_t>(static_cast<double>(signal.size()) / ratio);
    std::vector<float> out(outLength);
    for (std::size_t n = 0; n < outLength; ++n) {
        const double t = static_cast<double>(n) * ratio;
        const auto base = static_cast<long long>(std::floor(t));
        const int phase = static_cast<int>(std::lround((t - static_cast<double>(base)) * kPhases));
        const float* taps = table.data() + static_cast<std::size_t>(phase * kTaps);
        float sum = 0;
        for (int k = 0; k < kTaps; ++k) {
            const long long i = base + k - (kTaps / 2 - 1);
            if (i >= 0 && i < static_cast<long long>(signal.size()))
                sum += taps[k] * signal[static_cast<std::size_t>(i)];
        }
        out[n] = sum;
    }
    return out;
}

void addNoise(std::vector<float>& samples, double sigma, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::normal_distribution<double> gauss(0.0, 1.0);
    for (float& s : samples)
        s += static_cast<float>(sigma * gauss(generator));
}

std::vector<float> passThroughChannel(const std::vector<float>& signal, const ChannelConditions& conditions,
                                      double signalPower) {
    std::vector<float> out = applyClockError(signal, conditions.clockPpm);
    const double power = signalPower >= 0 ? signalPower : meanPower(signal);
    addNoise(out, noiseSigmaFor(power, conditions.snrDb, conditions.sampleRate), conditions.seed);
    return out;
}

} // namespace zel::modem
