#include "rtty_codec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <string_view>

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
// Average size of a character's decisions below which it is taken for noise: clean bits read
// about 1, bits at the limit of copy 0.5, noise about 0.3.
constexpr double kLeastClearness = 0.4;
// In a run of characters the sender's clock sets each start 7.5 bits after the last; one
// character's noise moves its best-reading place more than the clock does, so only this share
// of that move is followed (all of it for the first character of a run, less for each after, as
// a mean over the run would).
constexpr double kTimingGain = 0.3;
// A sender keeps stop bits from 1.4 to 2 and its own bit clock, so its character period (start
// to start) in a run lies anywhere from about 7.2 to 8.6 bits, the same through a transmission.
// Each character's own start is sought over that span after the one before; the slope through
// the latest of those starts in the run, once there are a few, stands for the book's 7.5 bits.
// The slope is the median of the slopes between every two of them: in noise one start now and
// then lands a bit away, and the span of many characters measures the period far finer than
// any one interval.
constexpr double kShortestPeriod = 7.2;
constexpr double kLongestPeriod = 8.6;
// The character before was read where the run placed it, which until the period is learnt
// trails a sender quicker than the book by up to about half a bit (further, its bits no longer
// read): the next one's own start is sought that much earlier, or the starts of the quickest
// (7.33 bits: 1.4 stop bits at 45.9 baud) would be cut off at the span's edge and never teach
// its period. (Not later: a bit after the start of a character with two stop bits reads as
// clearly as the start itself whenever its first data bit is a space.)
constexpr double kOwnStartSlack = 0.5;
// A few starts that lie on their line within a small part of a bit (a clean signal) are
// enough; in noise it takes more of them.
constexpr std::size_t kStartsKept = 24;
constexpr std::size_t kCleanStartsToTrust = 4;
constexpr double kCleanStartSpread = 0.06;
constexpr std::size_t kStartsToTrust = 8;
// A data bit read under half a clean bit's size could as well have been the other.
constexpr float kDoubtfulBit = 0.5f;
constexpr int kSpace = 0x04;
// The figures of S to L on the home row and of Z, C and V: punctuation that numbers, reports
// and frequencies seldom hold, while words are full of those letters.
constexpr std::string_view kSeldomFigures = "\a$!&#'()\":;";
// Characters held at most while a word's case is in doubt: longer than any word spelt only
// with the other letters (the top row, whose figures are the digits, and A, B, M, N, X).
constexpr std::size_t kMostHeld = 12;

bool oneBitFrom(int code, int other) {
    const int differ = code ^ other;
    return differ != 0 && (differ & (differ - 1)) == 0;
}

bool oneDoubtfulBitFrom(int code, int doubtfulBits, int other) {
    return oneBitFrom(code, other) && (doubtfulBits & (code ^ other)) != 0;
}
} // namespace

// ---------------------------------------------------------------------------------------
// Receiver

RttyDecoder::RttyDecoder(RttyVariant variant, double sampleRate)
    : variant_(variant), sampleRate_(sampleRate) {
    const int decimation = std::max(1, static_cast<int>(std::lround(sampleRate / (variant.baud * 16.0))));
    rate_ = sampleRate / decimation;
    samplesPerBit_ = rate_ / variant.baud;
    // Only the two tones and their keying sidebands pass: whatever noise lies beyond would
    // fold into the bit filters when the rate is brought down.
    const double passHz = variant.shiftHz / 2.0 + 2.0 * variant.baud;
    lowpass_ =
        DecimatingFir(decimation > 1 ? designLowPass(8 * decimation + 1,
                                                     std::min(0.5 / decimation, passHz / sampleRate), 5.0)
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
    decisions_.assign(kRing, 0.0f);
    present_.assign(kRing, 0);
    shares_.assign(kRing, 0.0f);
    sampleIndex_ = -1;
    scanFrom_ = 0;
    lastCarrierHz_ = -1;
    pendingCrossing_ = -1;
    expectedStart_ = -1;
    frameHeardOpen_ = false;
    framingFaults_ = 0;
    runLength_ = 0;
    forgetPeriod();
    figures_ = false;
    held_.clear();
}

SignalShape RttyDecoder::shape() const {
    SignalShape s;
    s.occupiedBelowHz = s.occupiedAboveHz = variant_.shiftHz / 2.0 + variant_.baud;
    s.referenceBandwidthHz = variant_.baud;
    // The bit filters keep little of a tone a third of the baud rate off, so their drift
    // tracking pulls in slowly from there: beyond a quarter the spectrum places the pair.
    s.fineCaptureHz = variant_.baud / 4.0;
    s.toneOffsetsHz = {-variant_.shiftHz / 2.0, variant_.shiftHz / 2.0};
    s.idleTone = variant_.lowerSideband ? 0 : 1; // mark
    s.toneWidthHz = variant_.baud;
    return s;
}

void RttyDecoder::process(std::span<const Complex> baseband, const RxContext& context, DecoderSink& sink) {
    // A jump of the carrier (the spectrum placing the pair) leaves the filters holding the
    // tones as mixed at the old place: a start bit found in that is noise, and its character
    // would print before the first one sent. The search starts again once they have cleared.
    if (lastCarrierHz_ >= 0 && std::fabs(context.carrierHz - lastCarrierHz_) > shape().fineCaptureHz) {
        pendingCrossing_ = -1;
        expectedStart_ = -1;
        scanFrom_ = sampleIndex_ + 1 + static_cast<long long>(std::ceil(2.0 * samplesPerBit_));
        forgetPeriod();
    }
    lastCarrierHz_ = context.carrierHz;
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
    // A tone not yet heard (a long mark before the first character) borrows half the other
    // tone's level.
    const float markTop = std::max(markOn_, 0.5f * spaceOn_);
    const float spaceTop = std::max(spaceOn_, 0.5f * markOn_);
    // Non-coherent FSK is decided best by which filter holds more: the difference, in units
    // of the tones' level (so a character's decisions can be weighed against each other).
    // Before any keying has set the level, the two filters' sum stands in for it.
    const float decision = (m - s) / std::max({markTop, spaceTop, 0.5f * (m + s), 1e-20f});
    // The same as a share of both: about +-1 on a clean bit, little on noise.
    const float share = m + s > 0 ? (m - s) / (m + s) : 0.0f;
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

    if (!context.squelchOpen) {
        releaseHeld(false, sink);
        figures_ = false;
        forgetPeriod(); // the next station may keep another
    }
    ++sampleIndex_;
    decisions_[static_cast<std::size_t>(sampleIndex_ & (kRing - 1))] = decision;
    present_[static_cast<std::size_t>(sampleIndex_ & (kRing - 1))] = present ? 1 : 0;
    shares_[static_cast<std::size_t>(sampleIndex_ & (kRing - 1))] = share;
    // A character is framed only once all its samples are in, by which time the next one may
    // have begun: the search for its start goes back over what is already stored.
    for (;;) {
        if (expectedStart_ >= 0) {
            // Straight after a character the next one, if the sender keeps on, starts 7.5
            // bits after it: that place is a far better guide than any one noisy crossing.
            // (The next character's start bit is waited for too: it tells a start bit lost in
            // noise from the end of the run.)
            // (And the whole span where the sender's period may put its start.)
            const double wanted = std::max(expectedStart_ + 1.25 * samplesPerBit_ + characterPeriod_,
                                           lastStart_ + (kLongestPeriod + 7.25) * samplesPerBit_);
            if (static_cast<double>(sampleIndex_) < wanted + 2.0) return;
            const double expected = expectedStart_;
            expectedStart_ = -1;
            if (frameCharacter(expected, samplesPerBit_ / 8.0, true, context, sink)) continue;
            // Not there (the sender paused, or the signal ended): look for a start bit again.
            // What waited for the rest of its word was what it looked.
            releaseHeld(false, sink);
            scanFrom_ = static_cast<long long>(expected);
            frameHeardOpen_ = context.squelchOpen;
        }
        if (pendingCrossing_ < 0) {
            // A start bit begins where the decision falls from mark to space.
            scanFrom_ = std::max(scanFrom_, sampleIndex_ - kRing / 2);
            for (; scanFrom_ < sampleIndex_ && pendingCrossing_ < 0; ++scanFrom_) {
                const float before = decisions_[static_cast<std::size_t>(scanFrom_ & (kRing - 1))];
                const float after = decisions_[static_cast<std::size_t>((scanFrom_ + 1) & (kRing - 1))];
                if (before > 0 && after <= 0 &&
                    present_[static_cast<std::size_t>((scanFrom_ + 1) & (kRing - 1))]) {
                    pendingCrossing_ = static_cast<double>(scanFrom_) + before / (before - after);
                    frameHeardOpen_ = context.squelchOpen;
                }
            }
            if (pendingCrossing_ < 0) return;
        }
        // Wait for the whole character, stop bit included, at the latest place it may start.
        if (static_cast<double>(sampleIndex_) < pendingCrossing_ + 8.0 * samplesPerBit_ + 2.0) return;
        const double crossing = pendingCrossing_;
        pendingCrossing_ = -1;
        // The filtered edge lags the real one by half a bit; noise moves it further.
        if (!frameCharacter(crossing - samplesPerBit_ / 2.0, samplesPerBit_ / 4.0, false, context, sink))
            scanFrom_ = static_cast<long long>(std::ceil(crossing));
    }
}

float RttyDecoder::decisionAt(double sample) const {
    const double whole = std::floor(sample);
    const auto i = static_cast<long long>(whole);
    const float frac = static_cast<float>(sample - whole);
    const float a = decisions_[static_cast<std::size_t>(i & (kRing - 1))];
    const float b = decisions_[static_cast<std::size_t>((i + 1) & (kRing - 1))];
    return a + (b - a) * frac;
}

double RttyDecoder::clearestStart(double from, double to) const {
    // The bit filters sum over one bit, so a bit is read best where the sum covers exactly
    // it: one bit after it begins. The start is placed where the whole character reads
    // clearest: the start bit space, the data bits as far from the threshold as they go, the
    // stop bit mark.
    double bestStart = 0.5 * (from + to), bestScore = -1e30;
    for (double start = from; start <= to; start += 0.5) {
        if (start + samplesPerBit_ < static_cast<double>(sampleIndex_ - kRing + 2)) continue;
        double score = -decisionAt(start + samplesPerBit_) + decisionAt(start + 7.0 * samplesPerBit_);
        for (int k = 1; k <= 5; ++k)
            score += std::fabs(decisionAt(start + (k + 1) * samplesPerBit_));
        if (score > bestScore) {
            bestScore = score;
            bestStart = start;
        }
    }
    return bestStart;
}

void RttyDecoder::forgetPeriod() {
    runStarts_.clear();
    lastStart_ = -1;
    characterPeriod_ = (6.0 + kStopBits) * samplesPerBit_;
}

bool RttyDecoder::frameCharacter(double nominal, double reach, bool backToBack, const RxContext& context,
                                 DecoderSink& sink) {
    // Near the place expected: a narrow search, since a wide one finds in the noise of the
    // bits a timing that suits the noise. In a run only a share of the move is followed, so
    // the timing is learnt from many characters rather than from one; the sender's period
    // comes from each character's own start sought over every period a sender may keep.
    const double bestStart = clearestStart(nominal - reach, nominal + reach);
    const double ownStart =
        backToBack && lastStart_ >= 0
            ? clearestStart(lastStart_ + (kShortestPeriod - kOwnStartSlack) * samplesPerBit_,
                            lastStart_ + kLongestPeriod * samplesPerBit_)
            : -1;
    // The run's timing follows only a share of the move; the character itself is read where
    // it reads clearest.
    const double runStart =
        backToBack ? nominal + std::max(kTimingGain, 1.0 / (1 + runLength_)) * (bestStart - nominal)
                   : bestStart;
    const float startBit = decisionAt(bestStart + samplesPerBit_);
    const float stopBit = decisionAt(bestStart + 7.0 * samplesPerBit_);
    // Whether a signal was there is asked of the whole character: near the limit of copy a
    // single bit of it may dip under the presence level, and dropping the character there
    // would throw away the run's timing.
    double clearness = 0;
    int presentBits = 0;
    for (int k = 0; k < 7; ++k) {
        const auto at = static_cast<long long>(std::lround(bestStart + (k + 1) * samplesPerBit_));
        clearness += std::fabs(shares_[static_cast<std::size_t>(at & (kRing - 1))]);
        presentBits += present_[static_cast<std::size_t>(at & (kRing - 1))];
    }
    const bool signal = presentBits >= 4;
    // Noise reads unclear throughout. A mark where the start bit should be is a spike or a
    // pause of the sender, and a space where the stop bit should be a framing error, except
    // in a run of characters, where one bad bit is far likelier than a lost step: there a
    // start bit read as mark still counts when the stop bit is mark and the next character
    // starts in its place (had the sender paused, the line would be idling in mark there).
    // Two such faults within a few characters are no bad luck but a run framed on the wrong
    // bit: the run is dropped and the start bits sought again.
    if (!signal || clearness < kLeastClearness * 7) return false;
    if (!backToBack) {
        if (startBit >= 0 || stopBit <= 0) return false;
        framingFaults_ = 0;
        runLength_ = 0;
    } else {
        if (startBit >= 0 && (stopBit <= 0 || decisionAt(bestStart + characterPeriod_ + samplesPerBit_) >= 0))
            return false;
        framingFaults_ = stopBit <= 0 || startBit >= 0 ? framingFaults_ + 4 : std::max(0, framingFaults_ - 1);
        if (framingFaults_ > 4) {
            framingFaults_ = 0;
            forgetPeriod(); // a run framed on the wrong bit teaches a wrong period
            return false;
        }
    }
    if (backToBack) ++runLength_;
    // A character found from its start edge straight after the one before (the run's own
    // timing missed it: the period is not yet known) tells the period as well; one after a
    // pause begins a new sequence. One framed in the run belongs to it wherever noise put its
    // own start: the line through the starts passes over such a stray one.
    const double start = ownStart >= 0 ? ownStart : bestStart;
    const double interval = (start - lastStart_) / samplesPerBit_;
    if (lastStart_ < 0 || (!backToBack && (interval < kShortestPeriod || interval > kLongestPeriod)))
        runStarts_.clear();
    runStarts_.push_back(start);
    if (runStarts_.size() > kStartsKept) runStarts_.pop_front();
    double onTheLine = -1; // where the next start lies on the line through the run's starts
    if (runStarts_.size() >= kCleanStartsToTrust) {
        auto median = [](std::vector<double> v) {
            const auto middle = v.begin() + static_cast<std::ptrdiff_t>(v.size() / 2);
            std::nth_element(v.begin(), middle, v.end());
            return *middle;
        };
        std::vector<double> values;
        for (std::size_t i = 0; i < runStarts_.size(); ++i)
            for (std::size_t j = i + 1; j < runStarts_.size(); ++j)
                values.push_back((runStarts_[j] - runStarts_[i]) / static_cast<double>(j - i));
        const double slope = median(values);
        values.clear();
        for (std::size_t i = 0; i < runStarts_.size(); ++i)
            values.push_back(runStarts_[i] - slope * static_cast<double>(i));
        const double origin = median(values);
        for (std::size_t i = 0; i < runStarts_.size(); ++i)
            values[i] = std::fabs(runStarts_[i] - origin - slope * static_cast<double>(i));
        const bool clean = median(values) < kCleanStartSpread * samplesPerBit_;
        if (clean || runStarts_.size() >= kStartsToTrust) {
            characterPeriod_ =
                std::clamp(slope, kShortestPeriod * samplesPerBit_, kLongestPeriod * samplesPerBit_);
            onTheLine = origin + slope * static_cast<double>(runStarts_.size() - 1) + characterPeriod_;
        }
    }
    lastStart_ = bestStart;
    // Once the line is trusted the next character is expected on it: it weighs every start of
    // the run alike, where the share of each move followed before it was learnt still trails a
    // sender off the book's period by a part of a bit, and works that off only a little with
    // each character.
    expectedStart_ = onTheLine >= 0 ? onTheLine : runStart + characterPeriod_;
    int code = 0, doubtful = 0;
    for (int k = 0; k < 5; ++k) {
        const float bit = decisionAt(bestStart + (k + 2) * samplesPerBit_);
        if (bit > 0) code |= 1 << k;
        if (std::fabs(bit) < kDoubtfulBit) doubtful |= 1 << k;
    }
    // A frame begun before the squelch opened is half noise.
    if (frameHeardOpen_) onCharacter(code, doubtful, context, sink);
    frameHeardOpen_ = context.squelchOpen;
    return true;
}

void RttyDecoder::onCharacter(int code, int doubtfulBits, const RxContext& context, DecoderSink& sink) {
    // Senders go back to letters on a space without a shift code, so a space read as a figure
    // would print the next word in figures; so would a letters shift read as a figure in the
    // middle of a call sign. In figures, a character that a doubtful bit may have made of
    // either waits, with the figures after it, for one that settles it: a figure that numbers
    // seldom hold means the word goes on in letters; a space, a shift or a line end that they
    // were what they looked.
    if (!held_.empty()) {
        const char figure = baudot::toAscii(code, true);
        const bool seldom = figure != 0 && kSeldomFigures.find(figure) != std::string_view::npos;
        const bool settles = figure == 0 || seldom || figure == ' ' || figure == '\r' || figure == '\n';
        if (!settles && held_.size() < kMostHeld) {
            held_.push_back(code);
            return;
        }
        releaseHeld(seldom, sink);
        if (seldom) figures_ = false;
    } else if (figures_ && context.squelchOpen &&
               (oneDoubtfulBitFrom(code, doubtfulBits, kSpace) ||
                oneDoubtfulBitFrom(code, doubtfulBits, baudot::kLetters))) {
        held_.push_back(code);
        return;
    }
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

void RttyDecoder::releaseHeld(bool asLetters, DecoderSink& sink) {
    // Held characters were heard with the squelch open. As letters, the first was the space
    // or the letters shift.
    for (std::size_t i = 0; i < held_.size(); ++i) {
        char c = baudot::toAscii(held_[i], !asLetters);
        if (asLetters && i == 0) c = oneBitFrom(held_[i], kSpace) ? ' ' : 0;
        if (c != 0) sink.decodedByte(static_cast<std::uint8_t>(c));
    }
    held_.clear();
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
