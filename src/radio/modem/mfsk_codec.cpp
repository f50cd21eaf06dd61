#include "mfsk_codec.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace zel::modem {

namespace {
constexpr double kRampSeconds = 0.005;
constexpr int kTracebackBits = 45;
constexpr float kLargestBitLikelihood = 30.0f;
// Longer than any preamble or idle (at most 80 zero bits), shorter than the closing flush.
constexpr int kEndZeroRun = 96;
// Noise that opens the squelch still decodes to a character now and then. The best path's
// metric of a coded signal grows by nearly the whole weight of the pairs it is fed (0.97 and
// more down to where the text breaks up); noise's by 0.85 or so, now and then 0.92.
constexpr float kCodeFitToStart = 0.95f;
constexpr float kCodeFitToKeep = 0.9f;
constexpr int kFitSteps = 128;

// The tone of a symbol: each tone differs from its neighbours in one bit of the symbol it
// carries, tone n carrying symbol n ^ (n >> 1), as other MFSK programs send it.
int toneOfSymbol(int symbol) {
    int tone = 0;
    for (; symbol != 0; symbol >>= 1)
        tone ^= symbol;
    return tone;
}
int symbolOfTone(int tone) {
    return tone ^ (tone >> 1);
}
} // namespace

MfskVariant mfskVariantForSpeed(double speed, bool lowerSideband) {
    struct Entry {
        double listed;
        int tones;
        int bits;
        double rate;
    };
    static constexpr std::array<Entry, 8> kEntries = {{{3.9063, 32, 5, 8000.0 / 2048},
                                                       {7.8125, 32, 5, 8000.0 / 1024},
                                                       {10.767, 16, 4, 11025.0 / 1024},
                                                       {15.625, 16, 4, 8000.0 / 512},
                                                       {21.533, 16, 4, 11025.0 / 512},
                                                       {31.25, 8, 3, 8000.0 / 256},
                                                       {32.0, 16, 4, 8000.0 / 256},
                                                       {62.5, 16, 4, 8000.0 / 128}}};
    if (!(speed > 0)) speed = 15.625;
    const Entry* best = &kEntries[0];
    for (const Entry& e : kEntries)
        if (std::fabs(std::log(speed / e.listed)) < std::fabs(std::log(speed / best->listed))) best = &e;
    return MfskVariant{best->tones, best->bits, best->rate, lowerSideband, 10};
}

// ---------------------------------------------------------------------------------------
// Receiver

MfskDecoder::MfskDecoder(MfskVariant variant, double sampleRate)
    : variant_(variant), sampleRate_(sampleRate),
      deinterleaver_(variant.bitsPerSymbol, variant.interleaveDepth, true),
      viterbi_{MfskViterbiDecoder(kTracebackBits), MfskViterbiDecoder(kTracebackBits)} {
    const double band = variant.tones * variant.symbolRate;
    const int decimation = std::max(1, static_cast<int>(sampleRate / (2.0 * band)));
    rate_ = sampleRate / decimation;
    samplesPerSymbol_ = rate_ / variant.symbolRate;
    window_ = static_cast<int>(std::lround(samplesPerSymbol_));
    const double cutoff = (variant.tones / 2.0 + 1.0) * variant.symbolRate / sampleRate;
    lowpass_ = DecimatingFir(decimation > 1 ? designLowPass(8 * decimation + 1, cutoff, 6.0)
                                            : std::vector<float>{1.0f},
                             decimation);
    const auto tones = static_cast<std::size_t>(variant.tones);
    toneStep_.resize(tones);
    for (std::size_t k = 0; k < tones; ++k) {
        const double offset = (static_cast<double>(k) - (variant.tones - 1) / 2.0) * variant.symbolRate;
        const double w = -kTwoPi * offset / rate_;
        toneStep_[k] = {std::cos(w), std::sin(w)};
    }
    pipelineSymbols_ = MfskInterleaver::delaySymbols(variant.bitsPerSymbol, variant.interleaveDepth) +
                       (2 * kTracebackBits + variant.bitsPerSymbol - 1) / variant.bitsPerSymbol + 2;
    reset();
}

void MfskDecoder::reset() {
    lowpass_.reset();
    const auto tones = static_cast<std::size_t>(variant_.tones);
    tonePhasor_.assign(tones, {1.0, 0.0});
    products_.assign(tones * static_cast<std::size_t>(window_), Complex{});
    sums_.assign(tones, Complex{});
    ringPos_ = 0;
    sampleCount_ = 0;
    timingPower_.assign(static_cast<std::size_t>(std::ceil(samplesPerSymbol_)), 0.0f);
    nextDecision_ = window_;
    symbolsSeen_ = 0;
    noise_ = 0;
    previousTone_ = -1;
    previousSum_ = {};
    previousDecisionSample_ = 0;
    halfwaySums_.assign(tones, Complex{});
    halfwaySample_ = -1;
    deinterleaver_.reset();
    viterbi_[0].reset();
    viterbi_[1].reset();
    pendingBit_ = 0;
    bitCount_ = 0;
    varicode_.reset();
    openHistory_.clear();
    zeroRun_ = 0;
    holding_ = printed_ = false;
    fitWeight_[0] = fitWeight_[1] = fitGrowth_[0] = fitGrowth_[1] = 0;
    fitSteps_[0] = fitSteps_[1] = 0;
    trusted_ = false;
}

SignalShape MfskDecoder::shape() const {
    SignalShape s;
    s.occupiedBelowHz = s.occupiedAboveHz = variant_.tones / 2.0 * variant_.symbolRate;
    // Noise over many tones against one tone's worth would open the squelch on noise alone.
    s.referenceBandwidthHz = variant_.tones * variant_.symbolRate / 16.0;
    // The spectrum cannot place an MFSK signal: the preamble is one tone and the tones of a
    // few seconds of text are rarely balanced. The decoder's own tracking (a tone held over
    // two symbols) pulls in half a tone spacing; the channel never re-centres from the spectrum.
    s.fineCaptureHz = kModemSampleRate / 2;
    return s;
}

void MfskDecoder::process(std::span<const Complex> baseband, const RxContext& context, DecoderSink& sink) {
    Complex filtered;
    for (const Complex& s : baseband)
        if (lowpass_.push(s, filtered)) onSample(filtered, context, sink);
}

void MfskDecoder::onSample(Complex sample, const RxContext& context, DecoderSink& sink) {
    // One correlator per tone: the sample turned down by the tone, summed over a symbol.
    const auto tones = static_cast<std::size_t>(variant_.tones);
    Complex* slot = &products_[static_cast<std::size_t>(ringPos_) * tones];
    const bool renormalise = (sampleCount_ & 511) == 0;
    for (std::size_t k = 0; k < tones; ++k) {
        const Complex p = sample * Complex(tonePhasor_[k]);
        tonePhasor_[k] *= toneStep_[k];
        if (renormalise) tonePhasor_[k] /= std::abs(tonePhasor_[k]);
        sums_[k] += p - slot[k];
        slot[k] = p;
    }
    ringPos_ = (ringPos_ + 1) % window_;
    ++sampleCount_;
    if (ringPos_ == 0) {
        // Rounding in the running sums never builds up: start them afresh from the ring.
        std::fill(sums_.begin(), sums_.end(), Complex{});
        for (int i = 0; i < window_; ++i)
            for (std::size_t k = 0; k < tones; ++k)
                sums_[k] += products_[static_cast<std::size_t>(i) * tones + k];
    }
    if (sampleCount_ < window_) return;

    float strongest = 0;
    for (std::size_t k = 0; k < tones; ++k)
        strongest = std::max(strongest, powerOf(sums_[k]));
    // The window lies exactly over a symbol where the strongest tone is strongest.
    const double position = std::fmod(static_cast<double>(sampleCount_), samplesPerSymbol_);
    const auto bin = std::min(timingPower_.size() - 1, static_cast<std::size_t>(position));
    timingPower_[bin] += (strongest - timingPower_[bin]) * 0.125f;

    if (halfwaySample_ < 0 && static_cast<double>(sampleCount_) >= nextDecision_ - samplesPerSymbol_ / 2) {
        halfwaySums_ = sums_;
        halfwaySample_ = sampleCount_;
    }
    if (static_cast<double>(sampleCount_) < nextDecision_) return;
    decideSymbol(context, sink);
    nextDecision_ += samplesPerSymbol_;
    const auto best = static_cast<double>(std::max_element(timingPower_.begin(), timingPower_.end()) -
                                          timingPower_.begin());
    double error = best - std::fmod(nextDecision_, samplesPerSymbol_);
    if (error > samplesPerSymbol_ / 2) error -= samplesPerSymbol_;
    if (error < -samplesPerSymbol_ / 2) error += samplesPerSymbol_;
    nextDecision_ += error * (symbolsSeen_ < 24 ? 0.5 : 0.1);
}

void MfskDecoder::decideSymbol(const RxContext& context, DecoderSink& sink) {
    const int tones = variant_.tones;
    const int bits = variant_.bitsPerSymbol;
    std::array<float, 32> power{};
    int loudest = 0;
    float total = 0;
    for (int k = 0; k < tones; ++k) {
        power[static_cast<std::size_t>(k)] = powerOf(sums_[static_cast<std::size_t>(k)]);
        total += power[static_cast<std::size_t>(k)];
        if (power[static_cast<std::size_t>(k)] > power[static_cast<std::size_t>(loudest)]) loudest = k;
    }
    const float loudestPower = power[static_cast<std::size_t>(loudest)];
    const float others = (total - loudestPower) / static_cast<float>(tones - 1);
    noise_ = symbolsSeen_ == 0 ? others : noise_ + (others - noise_) * 0.05f;
    const float noise = std::max(noise_, 1e-12f);

    // Soft bits (most significant first): the strongest tone saying 1 against the strongest
    // saying 0, over the noise in one tone.
    std::array<float, 8> cells{};
    for (int j = 0; j < bits; ++j) {
        float one = 0, zero = 0;
        for (int k = 0; k < tones; ++k) {
            const int tone = variant_.lowerSideband ? tones - 1 - k : k;
            const bool bit = ((symbolOfTone(tone) >> (bits - 1 - j)) & 1) != 0;
            float& side = bit ? one : zero;
            side = std::max(side, power[static_cast<std::size_t>(k)]);
        }
        cells[static_cast<std::size_t>(j)] =
            std::clamp((one - zero) / noise, -kLargestBitLikelihood, kLargestBitLikelihood);
    }
    deinterleaver_.apply(cells.data());
    openHistory_.push_back(context.squelchOpen);
    while (static_cast<int>(openHistory_.size()) > pipelineSymbols_)
        openHistory_.pop_front();
    for (int j = 0; j < bits; ++j)
        onSoftBit(cells[static_cast<std::size_t>(j)], sink);

    // A tone held over two symbols turns by the frequency error in between.
    const Complex now = sums_[static_cast<std::size_t>(loudest)];
    if (loudest == previousTone_ && symbolsSeen_ > 6 && context.squelchOpen) {
        const double seconds = static_cast<double>(sampleCount_ - previousDecisionSample_) / rate_;
        const double turn = std::arg(now * std::conj(previousSum_));
        double hz = turn / (kTwoPi * seconds);
        if (std::fabs(turn) > std::numbers::pi / 2 && halfwaySample_ > previousDecisionSample_) {
            // Near half a turn the reading may have wrapped round: a preamble 0.4 of a spacing
            // below the lowest tone, with a little noise, reads 0.6 above it, and following
            // that pulls the carrier the wrong way. The turn since halfway, coarser but not
            // wrapped there, says which way round it is, unless it places the signal nearer
            // another tone: then that one, heard weaker, is as likely its place.
            const double halfSeconds = static_cast<double>(sampleCount_ - halfwaySample_) / rate_;
            const double coarseHz =
                std::arg(now * std::conj(halfwaySums_[static_cast<std::size_t>(loudest)])) /
                (kTwoPi * halfSeconds);
            const long nearest = loudest + std::lround(coarseHz / variant_.symbolRate);
            const double otherWay = hz - std::copysign(1.0 / seconds, hz);
            if ((nearest == loudest || nearest < 0 || nearest >= tones) &&
                std::fabs(coarseHz - otherWay) < std::fabs(coarseHz - hz))
                hz = otherWay;
        }
        const double snr = loudestPower / noise;
        sink.frequencyError(hz, std::clamp((snr - 2.0) / 8.0, 0.0, 1.0));
    }
    previousTone_ = loudest;
    previousSum_ = now;
    previousDecisionSample_ = sampleCount_;
    halfwaySample_ = -1;
    ++symbolsSeen_;
}

void MfskDecoder::onSoftBit(float llr, DecoderSink& sink) {
    const bool oddSymbols = (variant_.bitsPerSymbol & 1) != 0;
    const long long index = bitCount_++;
    const float first = pendingBit_;
    pendingBit_ = llr;
    if (index == 0) return;
    // Pairs ending on an odd bit go to decoder 0, on an even bit to decoder 1.
    const int which = (index & 1) ? 0 : 1;
    if (which == 1 && !oddSymbols) return;
    std::array<float, 4> metric;
    for (int c = 0; c < 4; ++c)
        metric[static_cast<std::size_t>(c)] = ((c & 1) ? first : -first) + ((c & 2) ? llr : -llr);
    const int bit = viterbi_[which].step(metric);
    // How well the received pairs fit the code: the best path's metric grows by the whole of
    // their weight when they are a coded signal, by much less when they are noise.
    // Both averaged over the same 128 steps, so their ratio is fair from the first step.
    const float weight = std::fabs(first) + std::fabs(llr);
    fitWeight_[which] += (weight - fitWeight_[which]) / 128.0f;
    fitGrowth_[which] += (viterbi_[which].growth() - fitGrowth_[which]) / 128.0f;
    ++fitSteps_[which];
    if (bit < 0) return;
    if (oddSymbols && viterbi_[which].quality() < viterbi_[1 - which].quality()) return;
    const bool heardOpen = !openHistory_.empty() && openHistory_.front();
    zeroRun_ = bit ? 0 : zeroRun_ + 1;
    if (zeroRun_ >= kEndZeroRun && printed_) holding_ = true;
    if (!heardOpen) holding_ = printed_ = trusted_ = false;
    const int byte = varicode_.push(bit);
    // NUL is the idle; STX and EOT only frame a transmission.
    if (byte <= 0 || byte == 2 || byte == 4) return;
    if (!heardOpen || holding_) return;
    // The first character after the squelch opens, or after one that did not fit, must fit
    // the code as only a signal does; the text after it a little less strictly, so that a weak
    // signal's words flow on while noise (even noise that holds the squelch open) is cut off.
    const float fit = fitGrowth_[which];
    // (Just after a reset every path is as good as any other and the best one takes the
    // whole weight of whatever comes: the measure means something only after a while.)
    trusted_ = fitSteps_[which] >= kFitSteps &&
               fit >= (trusted_ ? kCodeFitToKeep : kCodeFitToStart) * fitWeight_[which];
    if (!trusted_) return;
    sink.decodedByte(static_cast<std::uint8_t>(byte));
    printed_ = true;
}

bool MfskDecoder::copyingSignal() const {
    // Text printed since the squelch opened, not yet ended by the closing flush, and the pairs
    // still fitting the code as strictly as the first character had to (noise that holds the
    // squelch open fits at most 0.92 of its weight).
    if (!printed_ || holding_) return false;
    for (int which = 0; which < 2; ++which)
        if (fitSteps_[which] >= kFitSteps && fitGrowth_[which] >= kCodeFitToStart * fitWeight_[which])
            return true;
    return false;
}

// ---------------------------------------------------------------------------------------
// Transmitter

MfskEncoder::MfskEncoder(MfskVariant variant, double sampleRate)
    : variant_(variant), sampleRate_(sampleRate), samplesPerSymbol_(sampleRate / variant.symbolRate),
      interleaver_(variant.bitsPerSymbol, variant.interleaveDepth, false) {}

void MfskEncoder::sendBit(bool bit) {
    const int pair = coder_.encode(bit);
    for (int i = 0; i < 2; ++i) {
        bitRegister_ = (bitRegister_ << 1) | static_cast<unsigned>((pair >> i) & 1);
        if (++bitsInRegister_ < variant_.bitsPerSymbol) continue;
        int tone = toneOfSymbol(static_cast<int>(interleaver_.applyBits(bitRegister_)));
        if (variant_.lowerSideband) tone = variant_.tones - 1 - tone;
        symbols_.push_back({tone, pendingByte_});
        pendingByte_ = -1;
        bitRegister_ = 0;
        bitsInRegister_ = 0;
    }
}

void MfskEncoder::sendByte(std::uint8_t byte) {
    for (char c : mfskvaricode::encode(byte))
        sendBit(c == '1');
}

bool MfskEncoder::refill(TxFeed& feed) {
    if (!started_) {
        started_ = true;
        // Zeros (one steady tone) for 32 symbols: the receiver finds the symbol timing, pulls
        // in the frequency and opens its squelch.
        const int bits = 16 * variant_.bitsPerSymbol;
        for (int i = 0; i < bits; ++i)
            sendBit(false);
        return true;
    }
    if (ending_) return false;
    if (const auto byte = feed.nextByte()) {
        sendByte(*byte);
        if (bitsInRegister_ == 0 && !symbols_.empty())
            symbols_.back().byteDone = *byte;
        else
            pendingByte_ = *byte;
        return true;
    }
    if (feed.endRequested()) {
        // A 1 ends the last code word at the far end; the zeros carry everything still in the
        // interleaver and the far decoder's traceback onto the air.
        sendBit(true);
        const int flush = MfskInterleaver::delaySymbols(variant_.bitsPerSymbol, variant_.interleaveDepth) *
                              variant_.bitsPerSymbol / 2 +
                          2 * kTracebackBits;
        for (int i = 0; i < std::max(107, flush) || bitsInRegister_ != 0; ++i)
            sendBit(false);
        ending_ = true;
        return true;
    }
    sendByte(0); // idle
    return true;
}

std::size_t MfskEncoder::generate(std::span<Complex> out, TxFeed& feed) {
    const double rampSamples = kRampSeconds * sampleRate_;
    std::size_t written = 0;
    while (written < out.size()) {
        if (rampOut_ < 0 && symbolLeft_ <= 0) {
            if (byteDone_ >= 0) feed.byteSent(static_cast<std::uint8_t>(byteDone_));
            byteDone_ = -1;
            if (symbols_.empty() && !refill(feed)) {
                rampOut_ = rampSamples;
                continue;
            }
            if (symbols_.empty()) continue;
            currentTone_ = symbols_.front().tone;
            byteDone_ = symbols_.front().byteDone;
            symbols_.pop_front();
            symbolLeft_ += samplesPerSymbol_;
        }
        double amplitude = std::min(1.0, (rampIn_ + 1.0) / rampSamples);
        if (rampOut_ >= 0) {
            if (rampOut_ <= 0) break;
            amplitude = std::min(amplitude, rampOut_ / rampSamples);
            rampOut_ -= 1.0;
        }
        rampIn_ += 1.0;
        out[written++] = Complex(static_cast<float>(amplitude * std::cos(phase_)),
                                 static_cast<float>(amplitude * std::sin(phase_)));
        const double offset = (currentTone_ - (variant_.tones - 1) / 2.0) * variant_.symbolRate;
        phase_ = std::fmod(phase_ + kTwoPi * offset / sampleRate_, kTwoPi);
        symbolLeft_ -= 1.0;
    }
    return written;
}

} // namespace zel::modem
