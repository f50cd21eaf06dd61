#include "binary_fsk_codec.h"

#include <algorithm>
#include <cmath>

namespace zel::modem {

namespace {
constexpr int kEndOnes = 16;
constexpr int kIdleZerosToResume = 16;
constexpr int kPostambleSymbols = 24;
constexpr double kRampSeconds = 0.005;
} // namespace

// ---------------------------------------------------------------------------------------
// Receiver

BinaryFskDecoder::BinaryFskDecoder(BinaryFskVariant variant, double sampleRate)
    : variant_(variant), sampleRate_(sampleRate) {
    const int decimation = std::max(1, static_cast<int>(sampleRate / (variant.baud * 16.0)));
    rate_ = sampleRate / decimation;
    samplesPerSymbol_ = rate_ / variant.baud;
    window_ = std::max(2, static_cast<int>(std::lround(samplesPerSymbol_)));
    const double cutoff = (variant.modulationIndex / 2.0 + 1.0) * variant.baud / sampleRate;
    lowpass_ = DecimatingFir(decimation > 1 ? designLowPass(8 * decimation + 1, cutoff, 6.0)
                                            : std::vector<float>{1.0f},
                             decimation);
    const double w = kTwoPi * variant.modulationIndex * variant.baud / 2.0 / rate_;
    upperStep_ = {std::cos(-w), std::sin(-w)};
    lowerStep_ = {std::cos(w), std::sin(w)};
    reset();
}

void BinaryFskDecoder::reset() {
    lowpass_.reset();
    upperPhasor_ = lowerPhasor_ = {1.0, 0.0};
    upperRing_.assign(static_cast<std::size_t>(window_), Complex{});
    lowerRing_.assign(static_cast<std::size_t>(window_), Complex{});
    upperSum_ = lowerSum_ = {};
    ringPos_ = 0;
    sampleCount_ = 0;
    timingStrength_.assign(static_cast<std::size_t>(std::ceil(samplesPerSymbol_)), 0.0f);
    nextDecision_ = window_;
    symbolsSeen_ = 0;
    previousTone_ = false;
    varicode_.reset();
    onesRun_ = zerosRun_ = openBits_ = 0;
    holding_ = false;
}

SignalShape BinaryFskDecoder::shape() const {
    SignalShape s;
    s.occupiedBelowHz = s.occupiedAboveHz = (variant_.modulationIndex / 2.0 + 0.5) * variant_.baud;
    s.referenceBandwidthHz = variant_.baud;
    s.fineCaptureHz = variant_.baud / 4.0;
    return s;
}

void BinaryFskDecoder::process(std::span<const Complex> baseband, const RxContext& context,
                               DecoderSink& sink) {
    Complex filtered;
    for (const Complex& s : baseband)
        if (lowpass_.push(s, filtered)) onSample(filtered, context, sink);
}

void BinaryFskDecoder::onSample(Complex sample, const RxContext& context, DecoderSink& sink) {
    const Complex upper = sample * Complex(upperPhasor_);
    const Complex lower = sample * Complex(lowerPhasor_);
    upperPhasor_ *= upperStep_;
    lowerPhasor_ *= lowerStep_;
    if ((sampleCount_ & 511) == 0) {
        upperPhasor_ /= std::abs(upperPhasor_);
        lowerPhasor_ /= std::abs(lowerPhasor_);
    }
    const auto slot = static_cast<std::size_t>(ringPos_);
    upperSum_ += upper - upperRing_[slot];
    lowerSum_ += lower - lowerRing_[slot];
    upperRing_[slot] = upper;
    lowerRing_[slot] = lower;
    ringPos_ = (ringPos_ + 1) % window_;
    ++sampleCount_;
    if (ringPos_ == 0) {
        upperSum_ = lowerSum_ = {};
        for (int i = 0; i < window_; ++i) {
            upperSum_ += upperRing_[static_cast<std::size_t>(i)];
            lowerSum_ += lowerRing_[static_cast<std::size_t>(i)];
        }
    }
    if (sampleCount_ < window_) return;
    // The window covers one symbol exactly where the two tones differ most.
    const float strength = std::fabs(powerOf(upperSum_) - powerOf(lowerSum_));
    const double position = std::fmod(static_cast<double>(sampleCount_), samplesPerSymbol_);
    const auto bin = std::min(timingStrength_.size() - 1, static_cast<std::size_t>(position));
    timingStrength_[bin] += (strength - timingStrength_[bin]) * 0.125f;
    if (static_cast<double>(sampleCount_) < nextDecision_) return;
    decideSymbol(context, sink);
    nextDecision_ += samplesPerSymbol_;
    const auto best = static_cast<double>(std::max_element(timingStrength_.begin(), timingStrength_.end()) -
                                          timingStrength_.begin());
    double error = best - std::fmod(nextDecision_, samplesPerSymbol_);
    if (error > samplesPerSymbol_ / 2) error -= samplesPerSymbol_;
    if (error < -samplesPerSymbol_ / 2) error += samplesPerSymbol_;
    nextDecision_ += error * (symbolsSeen_ < 16 ? 0.5 : 0.1);
}

void BinaryFskDecoder::decideSymbol(const RxContext& context, DecoderSink& sink) {
    const bool tone = powerOf(upperSum_) > powerOf(lowerSum_);
    const bool bit = symbolsSeen_++ > 0 && tone == previousTone_;
    previousTone_ = tone;
    onesRun_ = bit ? onesRun_ + 1 : 0;
    zerosRun_ = bit ? 0 : zerosRun_ + 1;
    // Steady tone ends a transmission; idle (zeros) or a new opening starts the next one. The
    // idle has to be as long as the shortest preamble: the noise after a transmission, while
    // the squelch is still letting go, gives eight zeros now and then, sixteen next to never.
    if (onesRun_ >= kEndOnes) holding_ = true;
    if (zerosRun_ >= kIdleZerosToResume || !context.squelchOpen) holding_ = false;
    openBits_ = context.squelchOpen ? openBits_ + 1 : 0;
    const int byte = varicode_.push(bit);
    // Only words heard whole with the squelch open: not the tail of the noise before a signal.
    if (byte > 0 && !holding_ &&
        openBits_ > static_cast<int>(varicode::encode(static_cast<std::uint8_t>(byte)).size()) + 2)
        sink.decodedByte(static_cast<std::uint8_t>(byte));
}

// ---------------------------------------------------------------------------------------
// Transmitter

BinaryFskEncoder::BinaryFskEncoder(BinaryFskVariant variant, double sampleRate)
    : variant_(variant), sampleRate_(sampleRate), samplesPerSymbol_(sampleRate / variant.baud),
      // Gaussian filter of bandwidth-time product 0.5: sigma = sqrt(ln 2) / (2 pi BT) symbols.
      smoothing_((variant.gaussian ? std::sqrt(std::log(2.0)) / (kTwoPi * 0.5) : 0.05) *
                 (sampleRate / variant.baud)) {}

void BinaryFskEncoder::queueBit(bool bit, int byteDone) {
    bits_.push_back({bit, byteDone});
}

bool BinaryFskEncoder::refill(TxFeed& feed) {
    if (!started_) {
        started_ = true;
        const int preamble = std::max(16, static_cast<int>(std::lround(variant_.baud)));
        for (int i = 0; i < preamble; ++i)
            queueBit(false);
        return true;
    }
    if (ending_) return false;
    if (const auto byte = feed.nextByte()) {
        for (char c : varicode::encode(*byte))
            queueBit(c == '1');
        queueBit(false);
        queueBit(false, *byte);
        return true;
    }
    if (feed.endRequested()) {
        for (int i = 0; i < kPostambleSymbols; ++i)
            queueBit(true);
        ending_ = true;
        return true;
    }
    queueBit(false);
    queueBit(false);
    return true;
}

std::size_t BinaryFskEncoder::generate(std::span<Complex> out, TxFeed& feed) {
    // The frequency heard at sample n is the keyed tone smoothed around n; it lags the keying
    // by one symbol so the smoothing can see a change coming.
    const double delay = samplesPerSymbol_;
    const double rampSamples = kRampSeconds * sampleRate_;
    std::size_t written = 0;
    while (written < out.size()) {
        if (tailLeft_ < 0 && symbolLeft_ <= 0) {
            if (bits_.empty() && !refill(feed)) {
                tailLeft_ = delay;
                continue;
            }
            if (bits_.empty()) continue;
            const Bit b = bits_.front();
            bits_.pop_front();
            if (!b.bit) {
                changes_.push_back({static_cast<double>(sample_), -2.0 * tone_});
                tone_ = -tone_;
            }
            if (b.byteDone >= 0)
                sentAt_.emplace_back(static_cast<double>(sample_) + samplesPerSymbol_ + delay, b.byteDone);
            symbolLeft_ += samplesPerSymbol_;
        }
        if (tailLeft_ >= 0 && tailLeft_ <= 0) break;
        const double heardAt = static_cast<double>(sample_) - delay;
        while (!changes_.empty() && changes_.front().at < heardAt - 4 * smoothing_) {
            baseTone_ += changes_.front().delta;
            changes_.pop_front();
        }
        double frequency = baseTone_;
        for (const Change& c : changes_)
            frequency += c.delta * 0.5 * std::erfc(-(heardAt - c.at) / (smoothing_ * std::sqrt(2.0)));
        frequency *= variant_.modulationIndex * variant_.baud / 2.0;
        while (!sentAt_.empty() && sentAt_.front().first <= static_cast<double>(sample_)) {
            feed.byteSent(static_cast<std::uint8_t>(sentAt_.front().second));
            sentAt_.pop_front();
        }
        double amplitude = std::min(1.0, (static_cast<double>(sample_) + 1.0) / rampSamples);
        if (tailLeft_ >= 0) {
            amplitude = std::min(amplitude, tailLeft_ / rampSamples);
            tailLeft_ -= 1.0;
        }
        out[written++] = Complex(static_cast<float>(amplitude * std::cos(phase_)),
                                 static_cast<float>(amplitude * std::sin(phase_)));
        phase_ = std::fmod(phase_ + kTwoPi * frequency / sampleRate_, kTwoPi);
        symbolLeft_ -= 1.0;
        ++sample_;
    }
    return written;
}

} // namespace zel::modem
