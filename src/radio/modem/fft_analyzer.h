#pragma once
// The one spectrum of the front end (FFTW, single precision). Every frame gives the display
// row, a short-term average that squelch, signal quality and AFC read, and a noise floor.
//
// Bin power is scaled so that a sine of power P sums to P over its bins and white noise of
// one-sided density n0 reads n0 * binWidth per bin, whatever the window.

#include <cstddef>
#include <span>
#include <vector>

namespace zel::modem {

class SpectrumAnalyzer {
  public:
    static constexpr int kSize = 2048; // 3.9 Hz bins at 8000 Hz
    static constexpr int kHop = 512;   // 15.6 frames a second
    static constexpr int kBins = kSize / 2 + 1;

    explicit SpectrumAnalyzer(double sampleRate);
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    // Takes samples up to the next frame boundary at most; returns how many it took and
    // sets `frameDone` when a frame was completed.
    std::size_t feed(std::span<const float> samples, bool& frameDone);
    std::size_t untilNextFrame() const { return static_cast<std::size_t>(kHop - sinceFrame_); }

    double binHz() const { return sampleRate_ / kSize; }
    double sampleRate() const { return sampleRate_; }
    const std::vector<float>& latestDb() const { return latestDb_; }     // display row, dB
    const std::vector<float>& averaged() const { return averaged_; }     // ~0.25 s average, linear
    const std::vector<float>& noiseFloor() const { return noiseFloor_; } // per bin, linear
    long long frames() const { return frames_; }
    // The noise floor has seen enough frames to be trusted.
    bool settled() const { return frames_ >= 8; }

    // Signal power above the noise over the bins of [lowHz, highHz] (never negative).
    double signalPower(double lowHz, double highHz) const;
    // Noise density (per Hz) around a frequency.
    double noiseDensity(double hz) const;

  private:
    void computeFrame();
    void updateNoiseFloor();
    // Whether the noise over most of the band stands `ratio` times above the slow average.
    bool floorRose(double ratio) const;
    int binOf(double hz) const;

    double sampleRate_;
    std::vector<float> window_;
    double windowScale_ = 1;
    std::vector<float> input_; // ring of the last kSize samples
    int writePos_ = 0;
    int sinceFrame_ = 0;
    long long samplesSeen_ = 0;
    float* fftIn_ = nullptr;
    void* fftOut_ = nullptr;
    void* plan_ = nullptr;
    std::vector<float> latestDb_;
    std::vector<float> averaged_;
    std::vector<float> slow_;
    std::vector<float> noiseFloor_;
    long long frames_ = 0;
    long long slowFrames_ = 0; // frames in the slow average since it last started again
    bool risen_ = false;       // it started again because the noise rose
    long long risenAt_ = -1;   // the frame where it last did
};

} // namespace zel::modem
