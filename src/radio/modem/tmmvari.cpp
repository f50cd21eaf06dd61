#include "tmmvari.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace zel::modem {

namespace {

constexpr double kLowestCarrierHz = 50.0;
constexpr double kHighestCarrierHz = 3950.0;
constexpr double kFineAfcGain = 0.02;  // of each per-symbol error estimate
constexpr double kPullInAfcGain = 0.1; // for the first measurements after the squelch opens
constexpr int kPullInMeasurements = 48;
// Spectrum frames (about two seconds) the decoder must have been without a signal before the
// AFC searches again with the squelch open.
constexpr int kUnlockedFramesToSearch = 32;
// Spectrum frames (half a second) after a placement without the decoder's lock: the place is
// doubted. (At most kPlacementGraceFrames: the count of frames since a placement stops there.)
constexpr int kUnlockedFramesToDoubt = 8;
// Spectrum frames (about a second) a placement of the carrier waits for the squelch to open.
constexpr int kPlacementGraceFrames = 16;
constexpr double kWindowMarginBins = 3; // the FFT window's own spread around a line
constexpr double kSquelchHysteresis = 100;
// The share of the strongest place's power the squelch's window must hold for the signal
// there to be the one being heard.
constexpr double kHeardInWindowShare = 0.5;
constexpr int kToneRampSamples = 40;

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
std::map<std::uint32_t, TMMVARI*>& registry() {
    static std::map<std::uint32_t, TMMVARI*> r;
    return r;
}
std::uint32_t nextHandle = 0x4D560001; // any non-zero value will do

double clampCarrier(double hz) {
    return std::clamp(hz, kLowestCarrierHz, kHighestCarrierHz);
}

} // namespace

TMMVARI::TMMVARI(int cardSampleRate) : TMMVARI(std::make_shared<ModemFrontEnd>(cardSampleRate)) {}

TMMVARI::TMMVARI(std::shared_ptr<ModemFrontEnd> frontEnd)
    : frontEnd_(std::move(frontEnd)), charset_(std::make_unique<TextCharset>(kCharsetAnsi)),
      echoCharset_(std::make_unique<TextCharset>(kCharsetAnsi)) {
    {
        std::lock_guard lock(registryMutex());
        handle_ = nextHandle++;
        registry()[handle_] = this;
    }
    rxOscillator_.setFrequency(carrier_, kModemSampleRate);
    rebuildDecoder();
    frontEnd_->attach(this);
}

TMMVARI::~TMMVARI() {
    frontEnd_->detach(this);
    std::lock_guard lock(registryMutex());
    registry().erase(handle_);
}

TMMVARI* TMMVARI::fromHandle(std::uint32_t handle) {
    std::lock_guard lock(registryMutex());
    const auto it = registry().find(handle);
    return it == registry().end() ? nullptr : it->second;
}

// ---------------------------------------------------------------------------------------
// Properties

void TMMVARI::setActive(bool on) {
    if (on == active_) return;
    if (!on && isTransmitting()) finishTransmit();
    active_ = on;
    if (on) {
        if (decoder_) decoder_->reset();
        squelchFresh_ = true;
        squelchOpen_ = false;
    }
}

void TMMVARI::setNet(bool on) {
    net_ = on;
    if (on && !isTransmitting()) txCarrier_ = carrier_;
}

void TMMVARI::setRxCarrier(int hz) {
    moveCarrier(hz);
    squelchFresh_ = true;
    afcAgreeingFrames_ = 0;
    reportCarrierIfMoved();
}

void TMMVARI::moveCarrier(double hz) {
    carrier_ = clampCarrier(hz);
    rxOscillator_.setFrequency(carrier_, kModemSampleRate);
    if (net_ && !isTransmitting()) txCarrier_ = carrier_;
}

void TMMVARI::reportCarrierIfMoved() {
    const int now = rxCarrier();
    if (now == reportedCarrier_) return;
    reportedCarrier_ = now;
    if (OnRxCarrier) OnRxCarrier(0, now);
}

void TMMVARI::setSquelchLevel(int level) {
    squelchLevel_ = std::clamp(level, 0, 2000);
}

void TMMVARI::setMode(int mode) {
    if (mode == mode_) return;
    if (isTransmitting()) finishTransmit();
    mode_ = mode;
    if (!modeImplemented(mode)) {
        decoder_.reset();
        reportError(kErrorModeNotAvailable);
        return;
    }
    if (mode == kModeRttyLower || mode == kModeRttyUpper) {
        if (speed_ < 40 || speed_ > 120) speed_ = defaultSpeedFor(mode);
    }
    rebuildDecoder();
}

void TMMVARI::setSpeed(double baud) {
    if (!(baud > 0) || baud > 1000 || baud == speed_) return;
    if (isTransmitting()) finishTransmit();
    speed_ = baud;
    rebuildDecoder();
}

void TMMVARI::rebuildDecoder() {
    decoder_ = makeModeDecoder({mode_, speed_, kModemSampleRate});
    squelchFresh_ = true;
    squelchOpen_ = false;
    charset_->reset();
}

void TMMVARI::setAfcWidth(int hz) {
    afcWidth_ = std::clamp(hz, 0, 1000);
}
void TMMVARI::setAfcLevel(int level) {
    afcLevel_ = std::clamp(level, 0, 100);
}
void TMMVARI::setModGain(int gain) {
    modGain_ = std::clamp(gain, 0, 32767);
}
void TMMVARI::setCollectType(int type) {
    collectType_ = std::clamp(type, 0, 2);
}

void TMMVARI::setCharset(int charset) {
    if (charset == charset_->charset()) return;
    charset_ = std::make_unique<TextCharset>(charset);
    echoCharset_ = std::make_unique<TextCharset>(charset);
}

void TMMVARI::reportError(int code) {
    if (OnError) OnError(code);
}

// ---------------------------------------------------------------------------------------
// Methods

void TMMVARI::SendText(std::string_view utf8) {
    const std::vector<std::uint8_t> bytes = charset_->encode(utf8);
    txQueue_.insert(txQueue_.end(), bytes.begin(), bytes.end());
}

void TMMVARI::SendTone() {
    if (!active_) {
        reportError(kErrorNotActive);
        return;
    }
    if (isTransmitting()) return;
    if (net_) txCarrier_ = carrier_;
    txOscillator_.setFrequency(txCarrier_, kModemSampleRate);
    txOscillator_.resetPhase();
    toneSamples_ = 0;
    pttKeyed_ = false;
    fireTxState(kTxTone);
}

void TMMVARI::AddNotchFreq(int hz) {
    if (hz > 0 && hz < kModemSampleRate / 2) frontEnd_->addNotch(hz);
}

void TMMVARI::DeleteNotch(int index) {
    frontEnd_->deleteNotch(index);
}

// ---------------------------------------------------------------------------------------
// Transmit

void TMMVARI::fireTxState(int state) {
    txState_ = state;
    if (OnTxState) OnTxState(state);
}

void TMMVARI::setTransmitting(bool on) {
    if (!on) {
        if (!isTransmitting()) return;
        if (generating_) {
            abortPending_ = true;
            return;
        }
        finishTransmit();
        return;
    }
    if (isTransmitting()) return;
    if (!active_) {
        reportError(kErrorNotActive);
        return;
    }
    encoder_ = makeModeEncoder({mode_, speed_, kModemSampleRate});
    if (!encoder_) {
        reportError(kErrorModeNotAvailable);
        return;
    }
    if (net_) txCarrier_ = carrier_;
    txOscillator_.setFrequency(txCarrier_, kModemSampleRate);
    txOscillator_.resetPhase();
    echoCharset_->reset();
    pttKeyed_ = false;
    abortPending_ = false;
    fireTxState(kTxSending);
}

void TMMVARI::setReceiveRequested(bool on) {
    if (on) {
        if (txState_ == kTxSending) {
            fireTxState(kTxReceiveRequested);
        } else if (txState_ == kTxTone) {
            if (generating_)
                abortPending_ = true;
            else
                finishTransmit();
        }
    } else if (txState_ == kTxReceiveRequested) {
        fireTxState(kTxSending);
    }
}

void TMMVARI::finishTransmit() {
    encoder_.reset();
    txQueue_.clear();
    abortPending_ = false;
    draining_ = false;
    drainLeft_ = 0;
    const bool wasKeyed = pttKeyed_;
    pttKeyed_ = false;
    txState_ = kTxReceive;
    if (wasKeyed && OnPTT) OnPTT(0);
    if (decoder_) decoder_->reset();
    squelchFresh_ = true;
    squelchOpen_ = false;
    fireTxState(kTxReceive);
}

void TMMVARI::addTransmitAudio(std::span<float> mix) {
    if (!isTransmitting()) return;
    if (!pttKeyed_) {
        pttKeyed_ = true;
        if (OnPTT) OnPTT(1);
        if (!isTransmitting()) return; // the handler gave up
    }
    if (draining_) {
        const std::size_t take = std::min(mix.size(), drainLeft_);
        drainLeft_ -= take;
        if (drainLeft_ == 0 || abortPending_) finishTransmit();
        return;
    }
    txBaseband_.resize(mix.size());
    std::size_t made = mix.size();
    generating_ = true;
    if (txState_ == kTxTone) {
        for (auto& s : txBaseband_) {
            const float ramp = std::min(1.0f, static_cast<float>(toneSamples_++) / kToneRampSamples);
            s = {ramp, 0.0f};
        }
    } else if (encoder_) {
        made = encoder_->generate(txBaseband_, *this);
    }
    generating_ = false;
    const float gain = static_cast<float>(modGain_) / 32768.0f;
    for (std::size_t i = 0; i < made; ++i) {
        const std::complex<double> p = txOscillator_.next();
        const Complex& b = txBaseband_[i];
        mix[i] += gain * static_cast<float>(b.real() * p.real() - b.imag() * p.imag());
    }
    if (abortPending_) {
        finishTransmit();
    } else if (made < mix.size()) {
        const std::size_t rest = mix.size() - made;
        if (pttTailSamples_ > rest) {
            draining_ = true;
            drainLeft_ = pttTailSamples_ - rest;
        } else {
            finishTransmit();
        }
    }
}

std::optional<std::uint8_t> TMMVARI::nextByte() {
    if (txQueue_.empty() && OnGetTxChar) {
        int code = 0;
        OnGetTxChar(code);
        if (code > 0) {
            const auto bytes = charset_->encodeCode(code);
            txQueue_.insert(txQueue_.end(), bytes.begin(), bytes.end());
        }
    }
    if (txQueue_.empty()) return std::nullopt;
    const std::uint8_t b = txQueue_.front();
    txQueue_.pop_front();
    return b;
}

void TMMVARI::byteSent(std::uint8_t byte) {
    if (!echoTransmitted_) return;
    if (const auto c = echoCharset_->push(byte)) emitChar(*c);
}

// ---------------------------------------------------------------------------------------
// Receive

void TMMVARI::emitChar(const ReceivedChar& c) {
    if (OnRxChar) OnRxChar(0, c.text, c.code);
}

void TMMVARI::onReceivedAudio(std::span<const float> audio) {
    if (!active_ || !rxEnabled_ || isTransmitting() || !decoder_) return;
    baseband_.resize(audio.size());
    for (std::size_t i = 0; i < audio.size(); ++i) {
        const std::complex<double> p = rxOscillator_.next();
        baseband_[i] = {static_cast<float>(audio[i] * p.real()), static_cast<float>(-audio[i] * p.imag())};
    }
    RxContext context;
    context.squelchOpen = squelchOpen_;
    context.carrierHz = carrier_;
    decoder_->process(baseband_, context, *this);
    reportCarrierIfMoved();
}

void TMMVARI::decodedByte(std::uint8_t byte) {
    if (const auto c = charset_->push(byte)) emitChar(*c);
}

void TMMVARI::frequencyError(double errorHz, double weight) {
    if (!afc_) return;
    // Measurements count by their weight: a decoder that reports every sample with a small
    // weight has made one measurement when the weights add up to one.
    const double w = std::clamp(weight, 0.0, 1.0);
    const double gain = afcMeasurements_ < kPullInMeasurements ? kPullInAfcGain : kFineAfcGain;
    afcMeasurements_ += w;
    moveCarrier(carrier_ + gain * errorHz * w);
}

double TMMVARI::windowPower(double centreHz, const SignalShape& shape) const {
    const auto& spectrum = frontEnd_->spectrum();
    const double margin = kWindowMarginBins * spectrum.binHz();
    return spectrum.signalPower(centreHz - shape.occupiedBelowHz - margin,
                                centreHz + shape.occupiedAboveHz + margin);
}

int TMMVARI::signalQuality() const {
    if (!decoder_) return 0;
    const auto& spectrum = frontEnd_->spectrum();
    if (spectrum.frames() == 0) return 0;
    const double signal = windowPower(carrier_, decoder_->shape());
    const double noise = spectrum.noiseDensity(carrier_) * 2500.0;
    if (signal <= 0 || noise <= 0) return 0;
    const long db = std::lround(10.0 * std::log10(signal / noise));
    return static_cast<int>(std::clamp(db + 26L, 0L, 37L));
}

void TMMVARI::onSpectrumFrame() {
    if (!active_) return;
    if (decoder_ && !isTransmitting()) {
        unlockedFrames_ = decoder_->locked() ? 0 : unlockedFrames_ + 1;
        updateSquelch();
        coarseAfc();
        reportCarrierIfMoved();
    }
    if (OnDrawFFT) OnDrawFFT();
    if (collectType_ != 0 && OnDrawWave) OnDrawWave();
}

void TMMVARI::updateSquelch() {
    const auto& spectrum = frontEnd_->spectrum();
    const SignalShape shape = decoder_->shape();
    const double signal = windowPower(carrier_, shape);
    // Slower modes get a longer look: about eight symbols.
    const double frameSeconds = SpectrumAnalyzer::kHop / kModemSampleRate;
    const double seconds = std::clamp(8.0 / speed_, 0.05, 1.0);
    const double weight = std::min(1.0, frameSeconds / seconds);
    squelchSignal_ = squelchFresh_ ? signal : squelchSignal_ + weight * (signal - squelchSignal_);
    squelchFresh_ = false;
    const double noise = spectrum.noiseDensity(carrier_) * shape.referenceBandwidthHz;
    const double db = squelchSignal_ > 0 && noise > 0 ? 10.0 * std::log10(squelchSignal_ / noise) : -100.0;
    squelchMetric_ = static_cast<int>(std::clamp(std::lround(db * 100.0), 0L, 2000L));
    if (squelchLevel_ <= 0)
        squelchOpen_ = true;
    else if (!spectrum.settled())
        squelchOpen_ = false;
    else if (squelchOpen_)
        squelchOpen_ = squelchMetric_ >= squelchLevel_ - kSquelchHysteresis || decoder_->copyingSignal();
    else
        squelchOpen_ = squelchMetric_ >= squelchLevel_;
    framesSincePlaced_ = std::min(framesSincePlaced_ + 1, kPlacementGraceFrames + 1);
    if (!squelchOpen_) {
        afcMeasurements_ = 0;
        // A signal placed a moment before it opens the squelch is still the one placed on.
        if (framesSincePlaced_ > kPlacementGraceFrames) afcPlaced_ = false;
    }
}

void TMMVARI::coarseAfc() {
    const auto& spectrum = frontEnd_->spectrum();
    if (!afc_ || afcWidth_ <= 0 || !spectrum.settled()) return;
    const SignalShape shape = decoder_->shape();
    const double bin = spectrum.binHz();
    const auto& averaged = spectrum.averaged();
    const auto& floor = spectrum.noiseFloor();
    const int bins = static_cast<int>(averaged.size());
    const int below = static_cast<int>(std::ceil(shape.occupiedBelowHz / bin + kWindowMarginBins));
    const int above = static_cast<int>(std::ceil(shape.occupiedAboveHz / bin + kWindowMarginBins));
    const int centre = static_cast<int>(std::lround(carrier_ / bin));
    const int reach = static_cast<int>(std::lround(afcWidth_ / bin));
    const int first = std::max(0, centre - reach - below);
    const int last = std::min(bins - 1, centre + reach + above);
    if (last <= first) return;
    // Running sums of the power above the floor.
    std::vector<double> sum(static_cast<std::size_t>(last - first + 2), 0.0);
    for (int k = first; k <= last; ++k)
        sum[static_cast<std::size_t>(k - first + 1)] =
            sum[static_cast<std::size_t>(k - first)] +
            std::max(0.0f, averaged[static_cast<std::size_t>(k)] - floor[static_cast<std::size_t>(k)]);
    auto energyAt = [&](int c) {
        const int lo = std::clamp(c - below, first, last);
        const int hi = std::clamp(c + above, first, last);
        return sum[static_cast<std::size_t>(hi - first + 1)] - sum[static_cast<std::size_t>(lo - first)];
    };
    int best = centre;
    double bestEnergy = -1;
    for (int c = std::max(first, centre - reach); c <= std::min(last, centre + reach); ++c) {
        const double e = energyAt(c);
        if (e > bestEnergy) {
            bestEnergy = e;
            best = c;
        }
    }
    const double noise = spectrum.noiseDensity(carrier_) * shape.referenceBandwidthHz;
    if (bestEnergy <= 0 || noise <= 0 || 10.0 * std::log10(bestEnergy / noise) < afcLevel_) {
        afcAgreeingFrames_ = 0;
        return;
    }
    double target = 0;
    if (!shape.toneOffsetsHz.empty()) {
        // Slide the mode's tone pattern over the band and keep the best match.
        const int halfTone = std::max(1, static_cast<int>(std::lround(shape.toneWidthHz / 2.0 / bin)));
        auto toneEnergy = [&](int c, double offset) {
            const int t = c + static_cast<int>(std::lround(offset / bin));
            const int lo = std::clamp(t - halfTone, first, last);
            const int hi = std::clamp(t + halfTone, first, last);
            return sum[static_cast<std::size_t>(hi - first + 1)] - sum[static_cast<std::size_t>(lo - first)];
        };
        // With an idle tone, the other tones count only as far as it is there too: a sender
        // idles on it and keys the others, so a tone alone is the idle one, and the carrier
        // stays centred on the pair rather than a shift away with the idle tone read as another.
        // (A text keys the space a while longer than the mark now and then: up to three times
        // the idle tone's power counts.)
        constexpr double kIdleToneShare = 3.0;
        const auto idle = static_cast<std::size_t>(shape.idleTone);
        auto match = [&](int c) {
            const double held = shape.idleTone >= 0 ? toneEnergy(c, shape.toneOffsetsHz[idle]) : 0.0;
            double e = held;
            for (std::size_t i = 0; i < shape.toneOffsetsHz.size(); ++i) {
                if (shape.idleTone >= 0 && i == idle) continue;
                const double tone = toneEnergy(c, shape.toneOffsetsHz[i]);
                e += shape.idleTone >= 0 ? std::min(tone, kIdleToneShare * held) : tone;
            }
            return e;
        };
        int bestMatch = centre;
        double bestScore = -1, bestPlain = 0;
        for (int c = std::max(first, centre - reach); c <= std::min(last, centre + reach); ++c) {
            const double e = match(c);
            if (e > bestScore) {
                bestScore = e;
                bestMatch = c;
            }
            double plain = 0;
            for (double offset : shape.toneOffsetsHz)
                plain += toneEnergy(c, offset);
            bestPlain = std::max(bestPlain, plain);
        }
        // A tone heard without the idle one (a sender that starts on the space) matches no
        // place as a pair: nothing to move to.
        if (shape.idleTone >= 0 && bestScore < 0.5 * bestPlain) {
            afcAgreeingFrames_ = 0;
            return;
        }
        // Between bins: the top of a parabola through the best match and its neighbours.
        const double left = match(bestMatch - 1), right = match(bestMatch + 1);
        const double curve = left - 2 * bestScore + right;
        const double shift = curve < 0 ? std::clamp(0.5 * (left - right) / curve, -0.5, 0.5) : 0.0;
        target = (bestMatch + shift) * bin;
    } else {
        // The centre of power of the best window, then again of a window around that centre:
        // the noise in a window pulls its centre of power towards the window's middle, and the
        // best window of a weak signal is as often as not beside it.
        double centreHz = (best + (above - below) / 2.0) * bin;
        for (int pass = 0; pass < 3; ++pass) {
            const int middle = static_cast<int>(std::lround(centreHz / bin - (above - below) / 2.0));
            double weighted = 0, total = 0;
            for (int k = std::max(first, middle - below); k <= std::min(last, middle + above); ++k) {
                const double e = std::max(0.0f, averaged[static_cast<std::size_t>(k)] -
                                                    floor[static_cast<std::size_t>(k)]);
                weighted += e * k * bin;
                total += e;
            }
            if (total <= 0) return;
            centreHz = weighted / total;
        }
        // The carrier sits where the occupied band says, not necessarily at the centre of power.
        target = centreHz - (shape.occupiedAboveHz - shape.occupiedBelowHz) / 2.0;
    }
    // After a first jump with the squelch open, only a place beyond twice the decoder's
    // pull-in justifies another: nearer, its own tracking is the better judge.
    // (Not once a decoder that tells its lock has gone half a second since without it: the place
    // was wrong, and between its pull-in and twice that nothing would bring the carrier over.)
    const bool lockAware = decoder_->reportsLock();
    const bool placedAndHeld =
        afcPlaced_ && !(lockAware && std::min(unlockedFrames_, framesSincePlaced_) >= kUnlockedFramesToDoubt);
    const bool farOff =
        std::fabs(target - carrier_) > (squelchOpen_ && placedAndHeld ? 2.0 : 1.0) * shape.fineCaptureHz;
    // Re-centre on the signal already in the window; move to another one only when the
    // window holds nothing worth keeping.
    // The same signal: the one inside the window the squelch measures.
    // (A signal whose place lies just beyond that window but whose power the window mostly
    // holds is the one the squelch opened on too: a keyed CW signal's spectrum is wide.)
    const bool sameSignal =
        std::fabs(target - carrier_) <
            std::min(shape.occupiedBelowHz, shape.occupiedAboveHz) + kWindowMarginBins * bin ||
        energyAt(centre) >= kHeardInWindowShare * bestEnergy;
    const bool nothingBetterHere = !squelchOpen_ || energyAt(centre) < 0.7 * bestEnergy;
    // Still acquiring until the decoder's own tracking has the signal: a squelch opened by a
    // signal at the edge of the window must not end the search while the carrier is off it.
    // A moment's doubt (a fade, a burst of noise) is not enough: the spectrum's estimate of
    // a weak signal's place wanders further than the decoder's tracking, and jumping on it
    // would lose a signal the decoder still has.
    // Once the decoder has caught the signal, its own tracking is finer than the spectrum.
    // A BPSK phase loop also locks half the symbol rate off the signal (every symbol then
    // turns by half a turn, which only inverts the bits): a lock the spectrum keeps placing
    // beyond twice the decoder's pull-in is that false lock, and the search goes on.
    const bool doubtfulLock =
        lockAware && decoder_->locked() && std::fabs(target - carrier_) > 2.0 * shape.fineCaptureHz;
    const bool acquiring = !squelchOpen_ ||
                           (afcMeasurements_ < kPullInMeasurements && !(lockAware && decoder_->locked())) ||
                           (lockAware && unlockedFrames_ >= kUnlockedFramesToSearch) || doubtfulLock;
    // Frames agree when they point at the same place; the jump goes to their average. A weak
    // signal's place wanders from frame to frame: a frame that falls within the pull-in range
    // but agrees with the place the frames before it pointed at counts for that place rather
    // than starting the count again.
    const double agreement = std::max(shape.fineCaptureHz, 2 * bin);
    const bool agreesWithPending =
        afcAgreeingFrames_ > 0 && std::fabs(target - afcPendingTarget_) <= agreement;
    if ((farOff || agreesWithPending) && ((sameSignal && acquiring) || nothingBetterHere)) {
        if (agreesWithPending) {
            ++afcAgreeingFrames_;
            afcPendingTarget_ += (target - afcPendingTarget_) / afcAgreeingFrames_;
        } else {
            afcAgreeingFrames_ = 1;
            afcPendingTarget_ = target;
        }
        // With the squelch open the first jump is quick; after it, or on a signal already
        // being received, only half a second of agreement moves the carrier: the place of a
        // weak signal in the spectrum wanders from frame to frame.
        // (A decoder that tells its lock waits a little longer before the first jump, for a
        // better place: it keeps searching until it has the signal. One that cannot tell has
        // only its first 48 measurements to be moved in. A lock in doubt is left only after
        // half a second of agreement.)
        const int needed =
            squelchOpen_ && (afcPlaced_ || afcMeasurements_ >= kPullInMeasurements || doubtfulLock) ? 8
            : lockAware                                                                             ? 4
                                                                                                    : 2;
        if (afcAgreeingFrames_ >= needed) {
            // Frames that agreed within the pull-in range may have been overtaken by the
            // decoder's own tracking, which brought the carrier onto the signal meanwhile: their
            // place, a weak signal's wandering one, would only throw the carrier off it again.
            if (std::fabs(afcPendingTarget_ - carrier_) > shape.fineCaptureHz) {
                moveCarrier(afcPendingTarget_);
                afcPlaced_ = true;
                framesSincePlaced_ = 0;
            }
            afcAgreeingFrames_ = 0;
        }
    } else {
        afcAgreeingFrames_ = 0;
    }
}

std::vector<float> TMMVARI::waveData() const {
    std::vector<float> out;
    if (collectType_ == 1) {
        if (decoder_) decoder_->syncTrace(out);
    } else if (collectType_ == 2) {
        out = frontEnd_->recentWave();
    }
    return out;
}

} // namespace zel::modem
