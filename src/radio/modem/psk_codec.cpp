#include "psk_codec.h"

#include <algorithm>
#include <cmath>

namespace zel::modem {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kDriftSymbols = 32; // symbols the QPSK phase drift is averaged over
// No code word holds more than a dozen ones in a row; sixteen steady symbols are a postamble.
constexpr int kSteadySymbolsForEnd = 16;
constexpr int kReversalsForStart = 10;
// After the squelch opens, output waits for a preamble-like run of reversals or, when the
// signal was already under way, for this many symbols of tracking.
constexpr int kSettleReversals = 6;
constexpr int kSettleSymbols = 24;
constexpr int kTraceLength = 64;
// The timing line's average: about 16 symbols at the 16 samples a symbol the decimation
// aims at.
constexpr double kTimingLineWeight = 1.0 / 256.0;
// Symbols the line needs, after a carrier jump, before its timing is taken again: about one
// and a half times its average.
constexpr int kTimingRelearnSymbols = 24;
// The BPSK phase loop: its bound on the carrier's turn a symbol, and its gains while it
// searches (wider, so it pulls in before the first words have gone) and once locked.
constexpr double kLargestTurn = 0.4;
constexpr double kSearchPhaseGain = 0.12, kSearchTurnGain = 0.005;
constexpr double kLockedPhaseGain = 0.08, kLockedTurnGain = 0.002;
// The average of the squared turn between symbols: about eight symbols. Before the lock it
// stands for the carrier's error at the faster rates, and at the slow ones when it lies
// beyond the loop's pull-in (near a quarter of the symbol rate one symbol's folded turn reads
// too small as often as not). It is reported at half weight, because successive averages
// share most of their symbols, and only within a reach: the square folds everything into a
// quarter of the symbol rate either side, and near that edge the folded reading of a signal
// further off is as likely as a true one. At the faster rates the spectrum's place is finer
// in symbols, so the reach is shorter.
constexpr float kTurnAverageWeight = 1.0f / 8.0f;
constexpr double kAveragedErrorWeight = 0.5;
constexpr double kAveragedErrorReachFast = 0.16; // of the symbol rate, 40 baud and above
constexpr double kAveragedErrorReachSlow = 0.24;
// Symbols kept from the squelch opening until the loop locks, to be read again then; and when
// BPSK output starts: once the loop locks (and this many symbols after the squelch opened), or
// without the lock after the second count, with differential detection.
constexpr std::size_t kReplaySymbols = 512;
constexpr int kSettleSymbolsLocked = 8;
constexpr int kSettleSymbolsUnlocked = 192;

// Zero-forcing equaliser for the inter-symbol interference left by the matched filter:
// a Hann pulse two symbols long, correlated with itself, leaves 1/6 on each neighbour.
// Three taps, one symbol of look-ahead: each extra symbol of look-ahead is another symbol
// before a character can print, and three taps already leave under 3 % on the symbols two
// away, noise included a tenth of a dB from the longest equaliser.
std::array<float, kEqualizerTaps> zeroForcingTaps() {
    constexpr int n = kEqualizerTaps;
    constexpr int centre = n / 2;
    constexpr double side = 1.0 / 6.0;
    // Tridiagonal system side*g[m-1] + g[m] + side*g[m+1] = delta(m - centre).
    std::array<double, n> c{}, d{}, g{};
    for (int m = 0; m < n; ++m)
        d[static_cast<std::size_t>(m)] = m == centre ? 1.0 : 0.0;
    c[0] = side / 1.0;
    d[0] = d[0] / 1.0;
    for (int m = 1; m < n; ++m) {
        const double denom = 1.0 - side * c[static_cast<std::size_t>(m - 1)];
        c[static_cast<std::size_t>(m)] = side / denom;
        d[static_cast<std::size_t>(m)] =
            (d[static_cast<std::size_t>(m)] - side * d[static_cast<std::size_t>(m - 1)]) / denom;
    }
    g[n - 1] = d[n - 1];
    for (int m = n - 2; m >= 0; --m)
        g[static_cast<std::size_t>(m)] = d[static_cast<std::size_t>(m)] -
                                         c[static_cast<std::size_t>(m)] * g[static_cast<std::size_t>(m + 1)];
    std::array<float, kEqualizerTaps> taps{};
    for (int m = 0; m < n; ++m)
        taps[static_cast<std::size_t>(m)] = static_cast<float>(g[static_cast<std::size_t>(m)]);
    return taps;
}

// Phase turn of one QPSK symbol for output code c, as heard in the audio: pi + c*pi/2 on the
// upper sideband (what other PSK31 programs send on USB), pi - c*pi/2 on the lower.
Complex qpskTurn(int code, bool lower) {
    static const Complex upperTurns[4] = {{-1, 0}, {0, -1}, {1, 0}, {0, 1}};
    static const Complex lowerTurns[4] = {{-1, 0}, {0, 1}, {1, 0}, {0, -1}};
    return lower ? lowerTurns[code & 3] : upperTurns[code & 3];
}

} // namespace

int pskPreambleSymbols(double baud) {
    return std::max(16, static_cast<int>(std::lround(baud * 32.0 / 31.25)));
}

namespace {
// Unmodulated carrier at the end, as long as the preamble and never under 32 symbols:
// receivers take it as the end of the transmission.
int postambleSymbols(double baud) {
    return std::max(32, pskPreambleSymbols(baud));
}
} // namespace

// ---------------------------------------------------------------------------------------
// Receiver

PskDecoder::PskDecoder(PskVariant variant, double sampleRate) : variant_(variant), sampleRate_(sampleRate) {
    const double inputPerSymbol = sampleRate / variant.baud;
    const int decimation = std::max(1, static_cast<int>(std::lround(inputPerSymbol / 16.0)));
    decimatedRate_ = sampleRate / decimation;
    samplesPerSymbol_ = decimatedRate_ / variant.baud;
    const int lowpassTaps = decimation > 1 ? 6 * decimation + 1 : 1;
    lowpass_ = DecimatingFir(decimation > 1 ? designLowPass(lowpassTaps, 0.5 / decimation, 5.0)
                                            : std::vector<float>{1.0f},
                             decimation);
    const int matchedLength = std::max(2, static_cast<int>(std::lround(2.0 * samplesPerSymbol_)));
    matchedTaps_.resize(static_cast<std::size_t>(matchedLength));
    double sum = 0;
    for (int i = 0; i < matchedLength; ++i) {
        const double s = std::sin(kPi * (i + 0.5) / matchedLength);
        matchedTaps_[static_cast<std::size_t>(i)] = static_cast<float>(s * s);
        sum += s * s;
    }
    for (float& t : matchedTaps_)
        t = static_cast<float>(t / sum);
    equalizerTaps_ = zeroForcingTaps();
    filterSpan_ = static_cast<long long>(std::ceil(static_cast<double>(lowpassTaps) / decimation +
                                                   matchedLength + (kEqualizerTaps - 1) * samplesPerSymbol_));
    timingStep_ = std::polar(1.0, -kTwoPi / samplesPerSymbol_);
    reset();
}

void PskDecoder::reset() {
    lowpass_.reset();
    matchedHistory_.assign(matchedTaps_.size() * 2, Complex{});
    matchedPosition_ = 0;
    matchedOut_.assign(kRing, Complex{});
    filteredIndex_ = -1;
    timingLine_ = {};
    timingPhasor_ = {1.0, 0.0};
    timingRelearn_ = 0;
    symbolPeriod_ = samplesPerSymbol_;
    nextSymbolAt_ = 2.0 * samplesPerSymbol_ + 2.0;
    timingIntegrator_ = 0;
    previousSymbol_ = {};
    averagePower_ = 1e-12f;
    equalizerInput_.fill(Complex{});
    symbolsSeen_ = 0;
    previousEqualized_ = {};
    bits_.reset();
    viterbi_.reset();
    steadyRun_ = 0;
    reversalRun_ = 0;
    holding_ = false;
    symbolsSinceOpen_ = 0;
    settled_ = false;
    discardBits_ = 0;
    trace_.clear();
    carrierPhase_ = 0;
    carrierTurn_ = 0;
    turnAverage_ = {};
    previousSign_ = true;
    heard_.clear();
    heardFrom_ = 0;
    lock_ = 0;
    locked_ = false;
    qpskSignalHz_ = lastCarrierHz_;
    for (ViterbiDecoder& v : turnedViterbi_)
        v.reset();
    turnEvidence_.fill(0);
    differentialLevel_ = 0;
    phaseDrift_ = {};
    driftSymbols_ = 0;
}

SignalShape PskDecoder::shape() const {
    SignalShape s;
    s.occupiedBelowHz = variant_.baud;
    s.occupiedAboveHz = variant_.baud;
    s.referenceBandwidthHz = variant_.baud;
    // QPSK's four-way fold only pulls in from an eighth of the baud rate; leave it a margin.
    s.fineCaptureHz = variant_.baud / (variant_.quadrature ? 12.0 : 8.0);
    return s;
}

void PskDecoder::syncTrace(std::vector<float>& xy) const {
    xy.clear();
    xy.reserve(trace_.size() * 2);
    for (const Complex& c : trace_) {
        xy.push_back(c.real());
        xy.push_back(c.imag());
    }
}

void PskDecoder::process(std::span<const Complex> baseband, const RxContext& context, DecoderSink& sink) {
    // A jump of the carrier (the spectrum placing a signal) leaves whatever turn the phase
    // loop had learnt meaningless: it starts that again.
    const double carrierMoved = context.carrierHz - lastCarrierHz_;
    if (std::fabs(carrierMoved) > variant_.baud / 16.0) {
        const bool farOff = std::fabs(carrierMoved) > variant_.baud / 4.0;
        carrierTurn_ = 0;
        turnAverage_ = {};
        lock_ = 0;
        locked_ = false;
        qpskSignalHz_ = context.carrierHz;
        turnEvidence_.fill(0);
        if (farOff) {
            // So does the symbol timing, when the signal was heard far off. Beyond half the
            // symbol rate one of the reversals' two tones falls past the matched filter's first
            // null, where it comes out inverted, and the envelope's line points up to half a
            // symbol off: Gardner's loop, handed that place, takes seconds to leave it. The
            // line, hearing the signal now, sets the timing once more.
            timingRelearn_ = kTimingRelearnSymbols;
        }
        if (!variant_.quadrature) {
            // Whatever the receiver had settled on was somewhere else: it settles again, and
            // reads what it hears from here once the loop locks.
            settled_ = false;
            holding_ = false;
            symbolsSinceOpen_ = 0;
            heard_.clear();
            // A signal heard that far off hardly passed the matched filter: until what was
            // mixed at the old carrier has left the filters, the symbols are garbage, and read
            // again once the loop locks they would start the words with a character never
            // sent. (Nearer, they still hold the signal, and the words' first letters.)
            if (farOff) heardFrom_ = filteredIndex_ + 1 + filterSpan_;
        }
    } else if (locked_) {
        // A locked loop's frequency term is what it reports as the error, so the channel's
        // fine moves now are that term handed over: the signal turns that much less a symbol
        // against the new carrier. A term kept as it was would be reported again and carry
        // the carrier past the signal until the loop unlearnt it, the lock lost meanwhile.
        carrierTurn_ -= kTwoPi * carrierMoved / variant_.baud;
    }
    {
        // The phase drift is measured from the channel's carrier: it moves with it.
        const double shift = -kTwoPi * (context.carrierHz - lastCarrierHz_) * driftLag() / decimatedRate_;
        phaseDrift_ *= Complex(static_cast<float>(std::cos(shift)), static_cast<float>(std::sin(shift)));
    }
    lastCarrierHz_ = context.carrierHz;
    Complex filtered;
    for (const Complex& s : baseband)
        if (lowpass_.push(s, filtered)) onFilteredSample(filtered, context, sink);
}

Complex PskDecoder::matchedAt(double position) const {
    const double whole = std::floor(position);
    const float frac = static_cast<float>(position - whole);
    const auto i = static_cast<long long>(whole);
    const Complex a = matchedOut_[static_cast<std::size_t>(i & (kRing - 1))];
    const Complex b = matchedOut_[static_cast<std::size_t>((i + 1) & (kRing - 1))];
    return a + (b - a) * frac;
}

void PskDecoder::onFilteredSample(Complex sample, const RxContext& context, DecoderSink& sink) {
    ++filteredIndex_;
    const int length = static_cast<int>(matchedTaps_.size());
    matchedHistory_[static_cast<std::size_t>(matchedPosition_)] = sample;
    matchedHistory_[static_cast<std::size_t>(matchedPosition_ + length)] = sample;
    matchedPosition_ = matchedPosition_ + 1 == length ? 0 : matchedPosition_ + 1;
    const Complex* x = matchedHistory_.data() + matchedPosition_;
    float re = 0, im = 0;
    for (int i = 0; i < length; ++i) {
        re += matchedTaps_[static_cast<std::size_t>(i)] * x[i].real();
        im += matchedTaps_[static_cast<std::size_t>(i)] * x[i].imag();
    }
    matchedOut_[static_cast<std::size_t>(filteredIndex_ & (kRing - 1))] = {re, im};
    // The envelope's power peaks at the symbol instants (a reversal leaves a cosine at the
    // symbol rate): the phase of its line at the symbol rate places them, from a few symbols.
    timingLine_ += kTimingLineWeight * (static_cast<double>(re * re + im * im) * timingPhasor_ - timingLine_);
    timingPhasor_ *= timingStep_;
    if ((filteredIndex_ & 255) == 255) timingPhasor_ /= std::abs(timingPhasor_);

    while (nextSymbolAt_ + 1.0 <= static_cast<double>(filteredIndex_)) {
        // Until output starts, take the timing from the envelope's line: Gardner's loop
        // alone, started half a symbol off, takes seconds to leave its unstable point at a
        // weak signal, and the start of the text is lost meanwhile. Output that goes on over
        // a carrier jump (QPSK's) takes it once more, when the line has heard enough since.
        const bool relearnt = settled_ && timingRelearn_ == 1;
        if ((!settled_ || relearnt) && std::abs(timingLine_) > 0) {
            const double peak = -std::arg(timingLine_) / kTwoPi * samplesPerSymbol_;
            const double late = std::remainder(nextSymbolAt_ - peak, samplesPerSymbol_);
            // Once output has started, only a place Gardner's loop would be slow to leave.
            if (!settled_ || std::fabs(late) > samplesPerSymbol_ / 4.0) nextSymbolAt_ -= late;
            if (nextSymbolAt_ + 1.0 > static_cast<double>(filteredIndex_)) break;
        }
        if (timingRelearn_ > 0) --timingRelearn_;
        const double at = nextSymbolAt_;
        const Complex symbol = matchedAt(at);
        const Complex middle = matchedAt(at - symbolPeriod_ / 2.0);
        // Gardner timing error: positive when the samples are taken late.
        float error = std::real((symbol - previousSymbol_) * std::conj(middle)) / (averagePower_ + 1e-20f);
        error = std::clamp(error, -1.0f, 1.0f);
        averagePower_ = 0.98f * averagePower_ + 0.02f * powerOf(symbol);
        previousSymbol_ = symbol;
        constexpr double kTimingGain = 0.012;
        nextSymbolAt_ = at + symbolPeriod_ * (1.0 - kTimingGain * error);
        onSymbol(symbol, context, sink);
    }
}

void PskDecoder::onSymbol(Complex symbol, const RxContext& context, DecoderSink& sink) {
    std::copy(equalizerInput_.begin() + 1, equalizerInput_.end(), equalizerInput_.begin());
    equalizerInput_.back() = symbol;
    if (++symbolsSeen_ < static_cast<int>(equalizerInput_.size())) return;
    Complex equalized{};
    for (std::size_t i = 0; i < equalizerInput_.size(); ++i)
        equalized += equalizerTaps_[i] * equalizerInput_[i];
    const Complex differential = equalized * std::conj(previousEqualized_);
    previousEqualized_ = equalized;
    if (!variant_.quadrature) {
        // The squared turn from one symbol to the next drops the data and keeps twice the
        // carrier's turn.
        turnAverage_ += kTurnAverageWeight * (differential * differential - turnAverage_);
        if (!context.squelchOpen) {
            heard_.clear();
        } else if (!settled_ && filteredIndex_ >= heardFrom_) {
            heard_.push_back({equalized, lastCarrierHz_});
            if (heard_.size() > kReplaySymbols) heard_.pop_front();
        }
    }
    const bool sign = variant_.quadrature ? true : trackCarrierPhase(equalized);
    onDifferential(differential, sign == previousSign_, context, sink);
    previousSign_ = sign;
}

bool PskDecoder::trackCarrierPhase(Complex symbol) {
    // Deciding each symbol against a phase averaged over many symbols halves the noise of
    // the reference compared with the symbol before it (DBPSK), about 1 dB at the error rates
    // that matter. The loop is narrow (a few percent of the baud rate) so noise does not
    // carry it off; the channel's AFC removes what frequency error there is, the loop's
    // second order the rest. A slip of half a turn costs one bit: the data are differential.
    const Complex z = symbol * Complex(static_cast<float>(std::cos(carrierPhase_)),
                                       static_cast<float>(-std::sin(carrierPhase_)));
    const bool sign = z.real() >= 0;
    const float power = std::norm(z);
    const double amplitude = std::sqrt(static_cast<double>(averagePower_)) + 1e-20;
    const double error = std::clamp((sign ? z.imag() : -z.imag()) / amplitude, -1.0, 1.0);
    const double phaseGain = locked_ ? kLockedPhaseGain : kSearchPhaseGain;
    const double turnGain = locked_ ? kLockedTurnGain : kSearchTurnGain;
    carrierTurn_ = std::clamp(carrierTurn_ + turnGain * error, -kLargestTurn, kLargestTurn);
    carrierPhase_ = std::remainder(carrierPhase_ + carrierTurn_ + phaseGain * error, kTwoPi);
    constexpr double kLockAbove = 0.35, kUnlockBelow = 0.15;
    if (power > 0) {
        const double coherence = (z.real() * z.real() - z.imag() * z.imag()) / power;
        lock_ += (coherence - lock_) / (locked_ ? 32.0 : 16.0);
    }
    // With hysteresis: a weak signal's measure wanders, and each change of mind costs bits.
    if (lock_ > kLockAbove) locked_ = true;
    if (lock_ < kUnlockBelow) locked_ = false;
    return sign;
}

void PskDecoder::onDifferential(Complex d, bool coherentBit, const RxContext& context, DecoderSink& sink) {
    if (variant_.quadrature) d = removeQpskOffset(d, context);
    bool replayed = false;
    const float magnitude = std::abs(d);
    trace_.push_back(magnitude > 0 ? d / magnitude : Complex{});
    if (trace_.size() > kTraceLength) trace_.pop_front();

    const float angle = std::arg(d);
    // A BPSK symbol is steady whenever it reads as a 1: a weak signal's postamble has to count
    // as steady although its phase wanders, or the noise after it prints. QPSK's quarter
    // turns would read as steady half the time, so there only a symbol near no turn counts.
    const float steadyAngle = variant_.quadrature ? kPi / 4 : kPi / 2;
    if (std::fabs(angle) < steadyAngle) {
        ++steadyRun_;
        reversalRun_ = 0;
    } else if (std::fabs(angle) > 3 * kPi / 4) {
        ++reversalRun_;
        steadyRun_ = 0;
    } else {
        steadyRun_ = 0;
        reversalRun_ = 0;
    }
    if (!context.squelchOpen) {
        symbolsSinceOpen_ = 0;
        settled_ = false;
    } else if (!settled_ &&
               (variant_.quadrature
                    ? ++symbolsSinceOpen_ >= kSettleSymbols || reversalRun_ >= kSettleReversals
                    : (++symbolsSinceOpen_ >= kSettleSymbolsLocked && locked_ && timingRelearn_ == 0) ||
                          symbolsSinceOpen_ >= kSettleSymbolsUnlocked)) {
        // Without a preamble to go by, BPSK also waits for its phase loop: noise that opens
        // the squelch, or a carrier still off the signal, would only give garbage. After a
        // carrier jump it waits as well for the timing the line takes from the signal there.
        settled_ = true;
        holding_ = false;
        // Bits still in the Viterbi decoder come from before; let them drain unheard.
        discardBits_ = variant_.quadrature ? viterbi_.delay() : 0;
        replayed = !variant_.quadrature && locked_ && replayHeard(context, sink);
    }
    // Only a receiver that has settled on a signal can hear its end: before that, a preamble
    // heard far off frequency may turn little from one symbol to the next.
    if (settled_ && steadyRun_ >= kSteadySymbolsForEnd) holding_ = true;
    if (reversalRun_ >= kReversalsForStart || !context.squelchOpen) holding_ = false;

    if (context.squelchOpen && !holding_ && locked_ && !variant_.quadrature) {
        // Once the phase loop has the carrier, its frequency term is a far steadier measure
        // than any one symbol's turn: a weak signal's AFC then stays put instead of wandering
        // with the noise. Half weight keeps the channel's correction slower than the loop.
        sink.frequencyError(carrierTurn_ * variant_.baud / kTwoPi, 0.5);
    } else if (variant_.quadrature) {
        if (context.squelchOpen && !holding_ && magnitude > 0)
            sink.frequencyError(trackQpskFrequency(d, context), 1.0);
    } else if (const double averagedHz = std::arg(turnAverage_) / 2.0 * variant_.baud / kTwoPi;
               context.squelchOpen && !holding_ && !variant_.quadrature &&
               (variant_.baud >= 40.0 || std::fabs(averagedHz) > shape().fineCaptureHz)) {
        // Before the lock, the average of the squared turns: one symbol's turn at a weak
        // signal scatters so widely that, folded, it often reads as an error in the wrong
        // direction, and a run of those carries the carrier away to where the loop locks half
        // the symbol rate off. The average points the same way every symbol.
        const double reach = variant_.baud >= 40.0 ? kAveragedErrorReachFast : kAveragedErrorReachSlow;
        const int fold = foldAround(averagedHz);
        if (fold != 0)
            sink.frequencyError(averagedHz + fold * variant_.baud / 2.0, kAveragedErrorWeight);
        else if (std::fabs(averagedHz) <= reach * variant_.baud)
            sink.frequencyError(averagedHz, kAveragedErrorWeight);
    } else if (context.squelchOpen && !holding_ && magnitude > 0) {
        const double turn = std::arg(d * d) / 2.0;
        // Beyond the pull-in range the fold gives aliases (a signal a third of the baud rate
        // off reads as one a sixth off the other way). At the faster rates these come so
        // often that they would carry the carrier away before the spectrum (a frame every
        // 64 ms) can place the signal, so there they are left to the spectrum; at the slow
        // rates the spectrum is quicker and every measurement helps a weak signal.
        const double hz = turn * variant_.baud / kTwoPi;
        if (variant_.baud < 40.0 || std::fabs(hz) <= shape().fineCaptureHz) sink.frequencyError(hz, 1.0);
    }

    if (!variant_.quadrature) {
        measureDrift();
        // Until the phase loop has the carrier, the symbol before is the better reference.
        if (!replayed) onBit(locked() ? coherentBit : d.real() > 0, context, sink);
        return;
    }
    decodeQpsk(d, context, sink);
}

Complex PskDecoder::removeQpskOffset(Complex d, const RxContext& context) {
    if (!context.squelchOpen) {
        // Nothing to track in noise: start again from the channel's carrier when it opens.
        qpskSignalHz_ = context.carrierHz;
        turnEvidence_.fill(0);
    }
    const double turn = -kTwoPi * (qpskSignalHz_ - context.carrierHz) / variant_.baud;
    return d * Complex(static_cast<float>(std::cos(turn)), static_cast<float>(std::sin(turn)));
}

int PskDecoder::driftLag() const {
    return std::max(1, static_cast<int>(std::lround(samplesPerSymbol_ / 4.0)));
}

void PskDecoder::measureDrift() {
    // The phase's drift over a quarter of a symbol, averaged over the last symbols: its sign
    // says on which side of the carrier the signal is. It is taken before the matched filter,
    // which would favour whichever of the signal's sidebands lies nearer the carrier; noise,
    // uncorrelated over that lag there, adds no lean of its own.
    const int lag = driftLag();
    const int length = static_cast<int>(matchedTaps_.size());
    const Complex* x = matchedHistory_.data() + matchedPosition_; // oldest first
    Complex drift{};
    for (int i = lag; i < length; ++i)
        drift += x[i] * std::conj(x[i - lag]);
    phaseDrift_ += (drift - phaseDrift_) / static_cast<float>(kDriftSymbols);
    ++driftSymbols_;
    driftHz_ = std::arg(phaseDrift_) * decimatedRate_ / (kTwoPi * lag);
}

int PskDecoder::foldAround(double foldedHz) const {
    // The squared turn folds a signal half the symbol rate either side onto the same reading:
    // one 45 Hz above a BPSK125 receiver reads 17.5 Hz below it, and following that carries
    // the carrier away from the signal. The phase drift sees two symbol rates each way, but
    // roughly (its error at the limit of copy is a sixth of the symbol rate or so), so a
    // reading moves to another of the fold's places only when the drift lies well beyond
    // halfway to it: a wrong move there throws the carrier off a signal it nearly had.
    if (driftSymbols_ < kDriftSymbols) return 0;
    const double half = variant_.baud / 2.0;
    const double apart = (driftHz_ - foldedHz) / half;
    const double folds = std::min(3.0, std::floor(std::fabs(apart) + 0.25));
    return static_cast<int>(std::copysign(folds, apart));
}

double PskDecoder::trackQpskFrequency(Complex d, const RxContext& context) {
    // The drift sees far but roughly, the fold finely but only an eighth of the baud rate each
    // way: beyond that the fold reads an alias (left to it, the estimate would settle a quarter
    // of the baud rate off), so there the drift alone pulls the estimate over.
    const double side = driftHz_ - (qpskSignalHz_ - context.carrierHz);
    const bool driftReady = driftSymbols_ >= kDriftSymbols;
    if (!driftReady || std::fabs(side) <= variant_.baud / 8.0) {
        // QPSK folds four ways; while the phase reverses (preamble and idle) the two-way fold
        // sees twice as far.
        const bool fourWay = reversalRun_ < 2;
        const Complex folded = fourWay ? (d * d) * (d * d) : d * d;
        const double turnHz = std::arg(folded) / (fourWay ? 4.0 : 2.0) * variant_.baud / kTwoPi;
        constexpr double kTrackGain = 0.03;
        qpskSignalHz_ += kTrackGain * turnHz;
    }
    // Near the estimate the drift's own unevenness (the data's turns) would only disturb it.
    constexpr double kDriftGain = 0.05;
    const double dead = variant_.baud / 12.0;
    if (driftReady && std::fabs(side) > dead)
        qpskSignalHz_ += kDriftGain * (side - std::copysign(dead, side));
    // Beyond half the baud rate the matched filter has little left of the signal: that is
    // the spectrum's business.
    qpskSignalHz_ = std::clamp(qpskSignalHz_, context.carrierHz - variant_.baud / 2.0,
                               context.carrierHz + variant_.baud / 2.0);
    return qpskSignalHz_ - context.carrierHz;
}

std::array<float, 4> PskDecoder::qpskMetric(Complex d) const {
    // Undo the turn so that code c sits at exp(-j c pi/2).
    const Complex u = variant_.lowerSideband ? -d : -std::conj(d);
    const float scale = 1.0f / (averagePower_ + 1e-20f);
    return {u.real() * scale, -u.imag() * scale, -u.real() * scale, u.imag() * scale};
}

void PskDecoder::decodeQpsk(Complex d, const RxContext& context, DecoderSink& sink) {
    // Measured squelch or not, so that they are ready when a signal opens the squelch.
    measureDrift();
    differentialLevel_ += (std::abs(d) / (averagePower_ + 1e-20f) - differentialLevel_) / 16.0f;
    const int bit = viterbi_.step(qpskMetric(d));
    if (context.squelchOpen && !holding_) checkTurns(d, context);
    if (bit >= 0) onBit(bit != 0, context, sink);
}

void PskDecoder::checkTurns(Complex d, const RxContext& context) {
    // Decoder k hears the symbols turned back k eighths of a circle: as from a signal k
    // eighths of the baud rate above the estimate (or, the same to the code, half the baud
    // rate less than that).
    static const Complex kEighthBack(static_cast<float>(std::sqrt(0.5)), static_cast<float>(-std::sqrt(0.5)));
    // Evidence that the code fits a turn better, summed while it keeps doing so and counted
    // in symbols' worth of metric; the small allowance each symbol lets noise (which fits
    // every turn alike) drain it away.
    constexpr double kAllowance = 0.03;
    constexpr double kEvidenceToMove = 4.0;
    Complex turned = d;
    std::size_t best = 0;
    for (std::size_t k = 0; k < turnedViterbi_.size(); ++k) {
        turned *= kEighthBack;
        turnedViterbi_[k].step(qpskMetric(turned));
        const double advantage =
            (turnedViterbi_[k].growth() - viterbi_.growth()) / (differentialLevel_ + 1e-20f);
        turnEvidence_[k] = std::max(0.0, turnEvidence_[k] + advantage - kAllowance);
        if (turnEvidence_[k] > turnEvidence_[best]) best = k;
    }
    if (turnEvidence_[best] < kEvidenceToMove) return;
    // Of the two places the code cannot tell apart, the one the drift points to.
    const double up = static_cast<double>(best + 1) * variant_.baud / 8.0;
    const double side = driftHz_ - (qpskSignalHz_ - context.carrierHz);
    const bool above = std::fabs(side - up) <= std::fabs(side - (up - variant_.baud / 2.0));
    qpskSignalHz_ += above ? up : up - variant_.baud / 2.0;
    // Above, that decoder's paths are the right ones to go on with (the other place would
    // give their complement).
    if (above) std::swap(viterbi_, turnedViterbi_[best]);
    for (ViterbiDecoder& v : turnedViterbi_)
        v.reset();
    turnEvidence_.fill(0);
}

bool PskDecoder::replayHeard(const RxContext& context, DecoderSink& sink) {
    // The loop has just locked: read again what was heard since the squelch opened, now that
    // the carrier's turn is known, so the words sent while the receiver was still finding the
    // carrier are read after all. Each symbol is taken against the one before, turned back by
    // the carrier's turn as it was then (the channel's carrier has moved since): a phase loop
    // walked back from the lock went astray wherever the carrier had moved, and lost the first
    // words it was meant to save.
    if (heard_.size() < 2) return false;
    std::vector<bool> signs(heard_.size());
    bool sign = true;
    signs[0] = sign;
    for (std::size_t k = 1; k < heard_.size(); ++k) {
        const double turn = carrierTurn_ + kTwoPi * (lastCarrierHz_ - heard_[k].carrierHz) / variant_.baud;
        const Complex d = heard_[k].symbol * std::conj(heard_[k - 1].symbol) *
                          Complex(static_cast<float>(std::cos(turn)), static_cast<float>(-std::sin(turn)));
        if (d.real() < 0) sign = !sign;
        signs[k] = sign;
    }
    // What came before the first pair of zeros may be the tail of a word heard in part.
    bits_.reset();
    bool synced = false, lastZero = false;
    for (std::size_t k = 1; k < signs.size(); ++k) {
        const bool bit = signs[k] == signs[k - 1];
        if (!synced) {
            synced = !bit && lastZero;
            lastZero = !bit;
            continue;
        }
        // Their decisions went to the bit tap as they were heard.
        onBit(bit, context, sink, false);
    }
    heard_.clear();
    return true;
}

void PskDecoder::onBit(bool bit, const RxContext& context, DecoderSink& sink, bool tapped) {
    if (bitTap && tapped) bitTap(bit);
    if (!settled_ || discardBits_ > 0) {
        // Nothing half-heard before the receiver settled may start a character.
        if (discardBits_ > 0) --discardBits_;
        bits_.reset();
        return;
    }
    const int byte = bits_.push(bit);
    if (byte >= 0 && context.squelchOpen && settled_ && !holding_)
        sink.decodedByte(static_cast<std::uint8_t>(byte));
}

// ---------------------------------------------------------------------------------------
// Transmitter

PskEncoder::PskEncoder(PskVariant variant, double sampleRate)
    : variant_(variant), step_(variant.baud / sampleRate) {}

Complex PskEncoder::applyBit(bool bit) {
    if (!variant_.quadrature) return bit ? previous_ : -previous_;
    return previous_ * qpskTurn(encoder_.encode(bit), variant_.lowerSideband);
}

Complex PskEncoder::nextSymbol(TxFeed& feed) {
    if (!started_) {
        // The first symbol fades the carrier in from silence.
        started_ = true;
        stage_ = Stage::Preamble;
        stageCount_ = pskPreambleSymbols(variant_.baud);
        return {1.0f, 0.0f};
    }
    for (;;) {
        switch (stage_) {
        case Stage::Preamble:
            if (stageCount_-- > 0) return -previous_;
            stage_ = Stage::Data;
            continue;
        case Stage::Data: {
            if (pending_.empty()) {
                if (const auto byte = feed.nextByte()) {
                    const std::string_view code = varicode::encode(*byte);
                    for (char c : code)
                        pending_.push_back({c == '1', -1});
                    pending_.push_back({false, -1});
                    pending_.push_back({false, *byte});
                } else if (feed.endRequested()) {
                    stage_ = variant_.quadrature ? Stage::Flush : Stage::Postamble;
                    stageCount_ = variant_.quadrature ? pskPreambleSymbols(variant_.baud)
                                                      : postambleSymbols(variant_.baud);
                    continue;
                } else {
                    pending_.push_back({false, -1}); // idle: phase reversals
                }
            }
            const PendingBit next = pending_.front();
            pending_.pop_front();
            if (next.byteDone >= 0) byteOnAir_ = next.byteDone;
            if (bitTap) bitTap(next.bit);
            return applyBit(next.bit);
        }
        case Stage::Flush:
            if (stageCount_-- > 0) return applyBit(false);
            stage_ = Stage::Postamble;
            stageCount_ = postambleSymbols(variant_.baud);
            continue;
        case Stage::Postamble:
            if (stageCount_-- > 0) return previous_;
            stage_ = Stage::RampDown;
            return {};
        case Stage::RampDown:
        case Stage::Done:
            stage_ = Stage::Done;
            return {};
        }
    }
}

std::size_t PskEncoder::generate(std::span<Complex> out, TxFeed& feed) {
    for (std::size_t i = 0; i < out.size(); ++i) {
        if (symbolPhase_ >= 1.0) {
            symbolPhase_ -= 1.0;
            if (byteOnAir_ >= 0) {
                feed.byteSent(static_cast<std::uint8_t>(byteOnAir_));
                byteOnAir_ = -1;
            }
            previous_ = current_;
            current_ = nextSymbol(feed);
            if (stage_ == Stage::Done) return i;
        }
        const float w = static_cast<float>(0.5 + 0.5 * std::cos(std::numbers::pi * symbolPhase_));
        out[i] = w * previous_ + (1.0f - w) * current_;
        symbolPhase_ += step_;
    }
    return out.size();
}

} // namespace zel::modem
