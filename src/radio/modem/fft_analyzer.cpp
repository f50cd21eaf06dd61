#include "fft_analyzer.h"
#include "dsp_util.h"

#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <mutex>

namespace zel::modem {

namespace {
// FFTW's planner is not re-entrant.
std::mutex& plannerMutex() {
    static std::mutex m;
    return m;
}
constexpr float kAverageWeight = 0.25f; // ~4 frames, a quarter of a second
constexpr float kSlowWeight = 0.03f;    // ~2 s, for the noise floor
constexpr int kFloorBlock = 64;         // 250 Hz
// The noise floor is a low percentile of the slow average, where signals rarely reach;
// over white noise it sits this far below the mean (measured with the slow weight above).
constexpr double kFloorPercentile = 0.4;
constexpr double kFloorBias = 0.955;
// The noise over most of the band standing this far above the slow average (a card that was
// silent, a receiver switched on, the band opening) means the floor has risen: the slow average
// starts again from the quarter-second one rather than taking two seconds to follow. Until it
// did, the squelch opened on the noise and the AFC took noise for a signal. A signal never
// raises most of the band's blocks.
// While the quarter-second average is still climbing after such a rise, the slow one keeps
// taking it up (from a smaller step) for the next second.
constexpr double kFloorRise = 2.0;
constexpr double kFloorStillRising = 1.25;
constexpr long long kRiseFrames = 16;
// Just after a rise the quarter-second average holds only a frame or two of the new noise, whose
// bins scatter far more widely than the average's do once full: summed over a signal's band,
// the bins standing above a floor at the noise's level read as a signal several dB over it, and
// the AFC walked off the operator's carrier on them (the squelch opened on them too) before any
// station was there. Until the average has had its own length of the new noise the floor stands
// twice as high, where those bins seldom reach; a station well above the new noise still shows
// at once.
constexpr long long kScatterFrames = 4;
constexpr double kScatterMargin = 2.0;
} // namespace

SpectrumAnalyzer::SpectrumAnalyzer(double sampleRate)
    : sampleRate_(sampleRate), window_(kSize), input_(kSize, 0.0f), latestDb_(kBins, -150.0f),
      averaged_(kBins, 0.0f), slow_(kBins, 0.0f), noiseFloor_(kBins, 1e-12f) {
    double sumSquares = 0;
    for (int i = 0; i < kSize; ++i) {
        // Blackman-Harris: low side lobes for the waterfall.
        const double x = kTwoPi * i / kSize;
        const double w =
            0.35875 - 0.48829 * std::cos(x) + 0.14128 * std::cos(2 * x) - 0.01168 * std::cos(3 * x);
        window_[static_cast<std::size_t>(i)] = static_cast<float>(w);
        sumSquares += w * w;
    }
    windowScale_ = 2.0 / (kSize * sumSquares);
    std::lock_guard lock(plannerMutex());
    fftIn_ = fftwf_alloc_real(kSize);
    fftOut_ = fftwf_alloc_complex(kBins);
    plan_ = fftwf_plan_dft_r2c_1d(kSize, fftIn_, static_cast<fftwf_complex*>(fftOut_), FFTW_ESTIMATE);
}

SpectrumAnalyzer::~SpectrumAnalyzer() {
    std::lock_guard lock(plannerMutex());
    fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
    fftwf_free(fftIn_);
    fftwf_free(fftOut_);
}

std::size_t SpectrumAnalyzer::feed(std::span<const float> samples, bool& frameDone) {
    frameDone = false;
    const std::size_t take = std::min(samples.size(), untilNextFrame());
    for (std::size_t i = 0; i < take; ++i) {
        input_[static_cast<std::size_t>(writePos_)] = samples[i];
        writePos_ = (writePos_ + 1) & (kSize - 1);
    }
    sinceFrame_ += static_cast<int>(take);
    samplesSeen_ += static_cast<long long>(take);
    if (sinceFrame_ == kHop) {
        sinceFrame_ = 0;
        // No frame until the window holds real audio all through.
        if (samplesSeen_ >= kSize) {
            computeFrame();
            frameDone = true;
        }
    }
    return take;
}

void SpectrumAnalyzer::computeFrame() {
    for (int i = 0; i < kSize; ++i)
        fftIn_[i] = input_[static_cast<std::size_t>((writePos_ + i) & (kSize - 1))] *
                    window_[static_cast<std::size_t>(i)];
    fftwf_execute(static_cast<fftwf_plan>(plan_));
    const auto* out = static_cast<const fftwf_complex*>(fftOut_);
    // Until enough frames are in, the averages are plain means, so early values are not
    // dominated by the first frame.
    const float averageWeight = std::max(kAverageWeight, 1.0f / static_cast<float>(frames_ + 1));
    const float slowWeight = std::max(kSlowWeight, 1.0f / static_cast<float>(slowFrames_ + 1));
    for (int k = 0; k < kBins; ++k) {
        const auto power = static_cast<float>((out[k][0] * out[k][0] + out[k][1] * out[k][1]) * windowScale_);
        latestDb_[static_cast<std::size_t>(k)] = 10.0f * std::log10(power + 1e-15f);
        float& a = averaged_[static_cast<std::size_t>(k)];
        float& s = slow_[static_cast<std::size_t>(k)];
        a += averageWeight * (power - a);
        s += slowWeight * (power - s);
    }
    ++frames_;
    ++slowFrames_;
    if (frames_ >= 4 && floorRose(risen_ && slowFrames_ < kRiseFrames ? kFloorStillRising : kFloorRise)) {
        slow_ = averaged_;
        slowFrames_ = 8;
        risen_ = true;
        risenAt_ = frames_;
    }
    updateNoiseFloor();
}

bool SpectrumAnalyzer::floorRose(double ratio) const {
    const int blocks = kBins / kFloorBlock;
    std::vector<double> ratios;
    std::vector<float> fast, slow;
    for (int b = 0; b < blocks; ++b) {
        const auto begin = static_cast<long>(b * kFloorBlock);
        fast.assign(averaged_.begin() + begin, averaged_.begin() + begin + kFloorBlock);
        slow.assign(slow_.begin() + begin, slow_.begin() + begin + kFloorBlock);
        const auto at = static_cast<long>(kFloorPercentile * kFloorBlock);
        std::nth_element(fast.begin(), fast.begin() + at, fast.end());
        std::nth_element(slow.begin(), slow.begin() + at, slow.end());
        ratios.push_back(static_cast<double>(fast[static_cast<std::size_t>(at)]) /
                         std::max(1e-30, static_cast<double>(slow[static_cast<std::size_t>(at)])));
    }
    std::nth_element(ratios.begin(), ratios.begin() + static_cast<long>(ratios.size() / 2), ratios.end());
    return ratios[ratios.size() / 2] > ratio;
}

void SpectrumAnalyzer::updateNoiseFloor() {
    // One value per 250 Hz block, joined by straight lines between block centres.
    const int blocks = (kBins + kFloorBlock - 1) / kFloorBlock;
    // While few frames are in, the spread is wider and the percentile sits lower still
    // (measured: 0.83 of the mean after 4 frames, 0.93 after 16).
    const double frames = std::min<double>(static_cast<double>(slowFrames_), 66.0);
    const double early = (1.0 - 0.35 / std::sqrt(frames)) / (1.0 - 0.35 / std::sqrt(66.0));
    std::vector<double> level(static_cast<std::size_t>(blocks));
    std::vector<float> scratch;
    for (int b = 0; b < blocks; ++b) {
        const int begin = b * kFloorBlock;
        const int end = std::min(kBins, begin + kFloorBlock);
        scratch.assign(slow_.begin() + begin, slow_.begin() + end);
        const auto nth =
            scratch.begin() + static_cast<long>(kFloorPercentile * static_cast<double>(scratch.size()));
        std::nth_element(scratch.begin(), nth, scratch.end());
        level[static_cast<std::size_t>(b)] =
            std::max(1e-15, static_cast<double>(*nth) / (kFloorBias * early));
    }
    // A signal as wide as a block (MFSK16, RTTY at 110 baud) fills the block it sits in, and
    // its percentile is then the signal, not the noise: a block standing well above the
    // lower of its neighbours takes that neighbour's level. (Once two seconds are in, noise
    // differs from block to block by a few percent and is left as it is; before that the
    // blocks wander too much to tell.)
    constexpr double kFilledBlock = 1.2;
    constexpr long long kFramesToCompare = 32;
    std::vector<double> corrected(level);
    for (int b = 0; b < blocks && slowFrames_ >= kFramesToCompare; ++b) {
        double neighbour = 1e300;
        if (b > 0) neighbour = std::min(neighbour, level[static_cast<std::size_t>(b - 1)]);
        if (b + 1 < blocks) neighbour = std::min(neighbour, level[static_cast<std::size_t>(b + 1)]);
        if (level[static_cast<std::size_t>(b)] > kFilledBlock * neighbour)
            corrected[static_cast<std::size_t>(b)] = neighbour;
    }
    level.swap(corrected);
    const double margin = risenAt_ >= 0 && frames_ - risenAt_ < kScatterFrames ? kScatterMargin : 1.0;
    for (int k = 0; k < kBins; ++k) {
        const double position = (k + 0.5) / kFloorBlock - 0.5;
        const int left = std::clamp(static_cast<int>(std::floor(position)), 0, blocks - 1);
        const int right = std::min(left + 1, blocks - 1);
        const double t = std::clamp(position - left, 0.0, 1.0);
        noiseFloor_[static_cast<std::size_t>(k)] =
            static_cast<float>(margin * (level[static_cast<std::size_t>(left)] * (1 - t) +
                                         level[static_cast<std::size_t>(right)] * t));
    }
}

int SpectrumAnalyzer::binOf(double hz) const {
    return std::clamp(static_cast<int>(std::lround(hz / binHz())), 0, kBins - 1);
}

double SpectrumAnalyzer::signalPower(double lowHz, double highHz) const {
    double sum = 0;
    for (int k = binOf(lowHz); k <= binOf(highHz); ++k)
        sum += averaged_[static_cast<std::size_t>(k)] - noiseFloor_[static_cast<std::size_t>(k)];
    return std::max(0.0, sum);
}

double SpectrumAnalyzer::noiseDensity(double hz) const {
    return noiseFloor_[static_cast<std::size_t>(binOf(hz))] / binHz();
}

} // namespace zel::modem
