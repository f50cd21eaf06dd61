#include "rtty_codec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace zel::modem {

namespace baudot {

namespace {
// Code order of ITA2; figures as on US teleprinters (amateur use).
constexpr std::array<char, 32> kLettersCase = {0,   'E', '\n', 'A', ' ', 'S', 'I', 'U', '\r', 'D', 'R',
                                               'J', 'N', 'F',  'C', 'K', 'T', 'Z', 'L', 'W',  'H', 'Y',
                                               'P', 'Q', 'O',  'B', 'G', 0,   'M', 'X', 'V',  0};
constexpr std::array<char, 32> kFiguresCase = {0,    '3', '\n', '-', ' ', '\a', '8', '7', '\r', '$', '4',
                                               '\'', ',', '!',  ':', '(', '5',  '"', ')', '2',  '#', '6',
                                               '0',  '1', '9',  '?', '&', 0,    '.', '/', ';',  0};
} // namespace

char toAscii(int code, bool figures) {
    if (code < 0 || code > 31) return 0;
    return (figures ? kFiguresCase : kLettersCase)[static_cast<std::size_t>(code)];
}

Code fromAscii(char c) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < 32; ++i) {
        const bool inLetters = kLettersCase[static_cast<std::size_t>(i)] == upper && upper != 0;
        const bool inFigures = kFiguresCase[static_cast<std::size_t>(i)] == upper && upper != 0;
        if (inLetters || inFigures) return {i, inFigures && !inLetters, inLetters && inFigures};
    }
    return {};
}

} // namespace baudot

namespace {
constexpr double kStopBits = 1.5;
constexpr double kRampSeconds = 0.005;
} // namespace

// ---------------------------------------------------------------------------------------
// Receiver

RttyDecoder::RttyDecoder(RttyVariant variant, double sampleRate)
    : variant_(variant), sampleRate_(sampleRate) {
    const int decimation = std::max(1, static_cast<int>(std::lround(sampleRate / (variant.baud * 16.0))));
    rate_ = sampleRate / decimation;
    samplesPerBit_ = rate_ / variant.baud;
    lowpass_ = DecimatingFir(decimation > 1 ? designLowPass(6 * decimation + 1, 0.5 / decimation, 5.0)
                                            : std::vector<float>{1.0f},
                             decimation);
    const double half = variant.shiftHz / 2.0;
    // Bring each tone to zero: mark sits above the carrier on the upper sideband.
    markShift_.setFrequency(variant.lowerSideband ? half : -half, rate_);
    spaceShift_.setFrequency(variant.lowerSideband ? -half : half, rate_);
    reset();
}

void RttyDecoder::reset() {
    lowpass_.reset();
    const auto length = static_cast<std::size_t>(std::max(1L, std::lround(samplesPerBit_)));
    markHistory_.assign(length, Complex{});
    spaceHistory_.assign(length, Complex{});
    markSum_ = spaceSum_ = previousMark_ = previousSpace_ = {};
    historyPos_ = 0;
    markOn_ = spaceOn_ = 1e-9f;
    markOff_ = spaceOff_ = 0;
    stage_ = Stage::Idle;
    recent_.fill(0.0f);
    recentPos_ = 0;
    edgeWait_ = 0;
    bitClock_ = 0;
    bitIndex_ = 0;
    code_ = 0;
    previousDecision_ = 1;
    figures_ = false;
}

SignalShape RttyDecoder::shape() const {
    SignalShape s;
    s.occupiedBelowHz = s.occupiedAboveHz = variant_.shiftHz / 2.0 + variant_.baud;
    s.referenceBandwidthHz = variant_.baud;
    s.fineCaptureHz = variant_.baud / 2.0;
    s.toneOffsetsHz = {-variant_.shiftHz / 2.0, variant_.shiftHz / 2.0};
    s.toneWidthHz = variant_.baud;
    return s;
}

void RttyDecoder::process(std::span<const Complex> baseband, const RxContext& context, DecoderSink& sink) {
    Complex filtered;
    for (const Complex& s : baseband)
        if (lowpass_.push(s, filtered)) onSample(filtered, context, sink);
}

void RttyDecoder::onSample(Complex sample, const RxContext& context, DecoderSink& sink) {
    const auto mk = std::complex<float>(markShift_.next());
    const auto sp = std::complex<float>(spaceShift_.next());
    const Complex mark = sample * mk;
    const Complex space = sample * sp;
    const auto slot = static_cast<std::size_t>(historyPos_);
    markSum_ += mark - markHistory_[slot];
    spaceSum_ += space - spaceHistory_[slot];
    markHistory_[slot] = mark;
    spaceHistory_[slot] = space;
    historyPos_ = (historyPos_ + 1) % static_cast<int>(markHistory_.size());

    const float m = std::abs(markSum_);
    const float s = std::abs(spaceSum_);
    // Levels follow over about eight bits, so a fading tone keeps a fair threshold. They learn
    // only from clear keying (one tone well above the other and near its known level), so the
    // noise after a transmission cannot drag them down and pass for keying; without keying
    // they sink slowly (over about 128 bits) so a weaker station can be learnt next.
    const float weight = static_cast<float>(1.0 / (8.0 * samplesPerBit_));
    const float knownTop = std::max(markOn_, spaceOn_);
    if (m > 3 * s && m > 0.3f * knownTop) {
        markOn_ += weight * (m - markOn_);
        spaceOff_ += weight * (s - spaceOff_);
    } else if (s > 3 * m && s > 0.3f * knownTop) {
        spaceOn_ += weight * (s - spaceOn_);
        markOff_ += weight * (m - markOff_);
    } else {
        markOn_ *= 1.0f - weight / 16.0f;
        spaceOn_ *= 1.0f - weight / 16.0f;
    }
    auto level = [](float v, float off, float on) {
        return std::clamp((v - off) / std::max(on - off, 1e-9f), 0.0f, 1.5f);
    };
    // A tone not yet heard (a long mark before the first character) borrows half the other
    // tone's level, so noise in its filter does not look like keying.
    const float markTop = std::max(markOn_, 0.5f * spaceOn_);
    const float spaceTop = std::max(spaceOn_, 0.5f * markOn_);
    const float decision = level(m, markOff_, markTop) - level(s, spaceOff_, spaceTop);
    // Neither tone near its level: the signal has gone (end of a transmission, a deep fade).
    // (Mid-way through a shift each filter holds half its tone, so the two are summed.)
    const bool present = m + s > 0.5f * std::max(markTop, spaceTop);

    // Fine tuning from the drift of whichever tone is on.
    if (context.squelchOpen && std::fabs(decision) > 0.5f) {
        const Complex now = decision > 0 ? markSum_ : spaceSum_;
        const Complex before = decision > 0 ? previousMark_ : previousSpace_;
        if (std::abs(before) > 0) {
            const double hz = std::arg(now * std::conj(before)) * rate_ / kTwoPi;
            sink.frequencyError(hz, 1.0 / samplesPerBit_);
        }
    }
    previousMark_ = markSum_;
    previousSpace_ = spaceSum_;

    if (!context.squelchOpen) figures_ = false;
    recent_[static_cast<std::size_t>(recentPos_)] = decision;
    recentPos_ = (recentPos_ + 1) % static_cast<int>(recent_.size());
    switch (stage_) {
    case Stage::Idle:
        if (previousDecision_ > 0 && decision <= 0 && present) {
            stage_ = Stage::Edge;
            edgeWait_ = kEdgeFit;
            frameHeardOpen_ = context.squelchOpen;
        }
        break;
    case Stage::Edge:
        if (--edgeWait_ == 0) {
            // Noise makes the first crossing come early; a straight line through the samples
            // around it places the edge better. x counts samples back from now.
            double sx = 0, sy = 0, sxx = 0, sxy = 0;
            const int n = 2 * kEdgeFit + 1;
            for (int k = 0; k < n; ++k) {
                const int index = (recentPos_ - 1 - k + 2 * static_cast<int>(recent_.size())) %
                                  static_cast<int>(recent_.size());
                const double x = k, y = recent_[static_cast<std::size_t>(index)];
                sx += x;
                sy += y;
                sxx += x * x;
                sxy += x * y;
            }
            const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
            const double intercept = (sy - slope * sx) / n;
            // Going back in time the decision rises (space now, mark before): slope > 0.
            const double back = slope > 1e-6 ? std::clamp(-intercept / slope, 0.0, 2.0 * kEdgeFit) : kEdgeFit;
            // The filtered edge lags the real one by half a bit: the middle of the start bit
            // is half a bit after the crossing.
            stage_ = Stage::Start;
            bitClock_ = back;
        }
        break;
    case Stage::Start:
        if (++bitClock_ >= samplesPerBit_ / 2) {
            if (decision > 0) {
                stage_ = Stage::Idle; // a spike, not a start bit
            } else {
                stage_ = Stage::Data;
                bitIndex_ = 0;
                code_ = 0;
                bitClock_ -= samplesPerBit_;
            }
        }
        break;
    case Stage::Data:
        if (++bitClock_ >= samplesPerBit_ / 2) {
            if (!present) {
                stage_ = Stage::Idle;
                break;
            }
            if (decision > 0) code_ |= 1 << bitIndex_;
            bitClock_ -= samplesPerBit_;
            if (++bitIndex_ == 5) stage_ = Stage::Stop;
        }
        break;
    case Stage::Stop:
        if (++bitClock_ >= samplesPerBit_ / 2) {
            // A space here is a framing error; a frame begun before the squelch opened is
            // half noise.
            if (decision > 0 && frameHeardOpen_) onCharacter(code_, context, sink);
            stage_ = Stage::Idle;
        }
        break;
    }
    previousDecision_ = decision;
}

void RttyDecoder::onCharacter(int code, const RxContext& context, DecoderSink& sink) {
    if (code == baudot::kLetters) {
        figures_ = false;
        return;
    }
    if (code == baudot::kFigures) {
        figures_ = true;
        return;
    }
    const char c = baudot::toAscii(code, figures_);
    if (c == ' ') figures_ = false; // unshift on space
    if (c != 0 && context.squelchOpen) sink.decodedByte(static_cast<std::uint8_t>(c));
}

// ---------------------------------------------------------------------------------------
// Transmitter

RttyEncoder::RttyEncoder(RttyVariant variant, double sampleRate)
    : variant_(variant), sampleRate_(sampleRate) {}

void RttyEncoder::queueCode(int code, int byteDone) {
    pending_.push_back({false, 1.0, -1});
    for (int i = 0; i < 5; ++i)
        pending_.push_back({((code >> i) & 1) != 0, 1.0, -1});
    pending_.push_back({true, kStopBits, byteDone});
}

void RttyEncoder::queueIdle(double bits) {
    pending_.push_back({true, bits, -1});
}

void RttyEncoder::queueCharacter(std::uint8_t byte) {
    if (byte == '\n') {
        // A line break goes out as CR LF once; a CR has already sent it.
        if (lastWasCarriageReturn_) {
            lastWasCarriageReturn_ = false;
            pending_.push_back({true, 0.0, byte});
            return;
        }
    }
    lastWasCarriageReturn_ = byte == '\r';
    if (byte == '\r' || byte == '\n') {
        queueCode(0x08);
        queueCode(0x02, byte);
        return;
    }
    const baudot::Code code = baudot::fromAscii(static_cast<char>(byte));
    if (code.code < 0) {
        pending_.push_back({true, 0.0, -1}); // nothing Baudot can say
        return;
    }
    if (!code.eitherCase && code.figures != figures_) {
        queueCode(code.figures ? baudot::kFigures : baudot::kLetters);
        figures_ = code.figures;
    }
    queueCode(code.code, byte);
    // Receivers drop back to letters on a space.
    if (code.code == 0x04) figures_ = false;
}

bool RttyEncoder::refill(TxFeed& feed) {
    if (!started_) {
        // A quarter of a second of mark, then letters shifts for a third of a second, so the
        // receiver's squelch and levels are set before the text.
        started_ = true;
        queueIdle(std::max(8.0, 0.25 * variant_.baud));
        const int shifts = std::max(2, static_cast<int>(std::ceil(variant_.baud / 3.0 / 7.5)));
        for (int i = 0; i < shifts; ++i)
            queueCode(baudot::kLetters);
        return true;
    }
    if (ending_) return false;
    if (const auto byte = feed.nextByte()) {
        queueCharacter(*byte);
    } else if (feed.endRequested()) {
        queueCode(baudot::kLetters);
        queueIdle(8);
        ending_ = true;
    } else {
        queueCode(baudot::kLetters); // idle: letters shifts keep receivers in step
        figures_ = false;
    }
    return true;
}

std::size_t RttyEncoder::generate(std::span<Complex> out, TxFeed& feed) {
    const double samplesPerBit = sampleRate_ / variant_.baud;
    const double rampSamples = kRampSeconds * sampleRate_;
    const double half = variant_.shiftHz / 2.0;
    for (std::size_t i = 0; i < out.size(); ++i) {
        while (elementLeft_ <= 0 && rampOut_ < 0) {
            if (byteDone_ >= 0) {
                feed.byteSent(static_cast<std::uint8_t>(byteDone_));
                byteDone_ = -1;
            }
            if (pending_.empty() && !refill(feed)) {
                rampOut_ = rampSamples;
                break;
            }
            if (pending_.empty()) continue;
            const Element e = pending_.front();
            pending_.pop_front();
            mark_ = e.mark;
            byteDone_ = e.byteDone;
            elementLeft_ += e.bits * samplesPerBit;
        }
        float amplitude = static_cast<float>(std::min(1.0, rampIn_++ / rampSamples));
        if (rampOut_ >= 0) {
            if (rampOut_ <= 0) return i;
            amplitude *= static_cast<float>(rampOut_ / rampSamples);
            rampOut_ -= 1;
        }
        const bool upper = mark_ != variant_.lowerSideband;
        phase_ += kTwoPi * (upper ? half : -half) / sampleRate_;
        if (phase_ > std::numbers::pi) phase_ -= kTwoPi;
        if (phase_ < -std::numbers::pi) phase_ += kTwoPi;
        out[i] = {amplitude * static_cast<float>(std::cos(phase_)),
                  amplitude * static_cast<float>(std::sin(phase_))};
        elementLeft_ -= 1;
    }
    return out.size();
}

} // namespace zel::modem
