#pragma once
// BPSK and QPSK in the PSK31 family: Hann-shaped symbols (a phase reversal is a cosine dip
// of the amplitude), varicode text, differential phase; QPSK adds the rate-1/2 K=5 code.
// The upper-sideband QPSK form is the one other PSK31 programs send on USB; the lower form
// turns the phase the other way (the conjugate), as a USB signal heard on LSB.

#include "convolutional_code.h"
#include "dsp_util.h"
#include "mode_codec.h"
#include "varicode.h"

#include <deque>
#include <functional>

namespace zel::modem {

struct PskVariant {
    double baud = 31.25;
    bool quadrature = false;
    bool lowerSideband = false;
};

// Taps of the receiver's equaliser, one symbol apart and centred: (taps - 1) / 2 symbols of
// look-ahead.
inline constexpr int kEqualizerTaps = 3;

// Preamble length in symbols: one second or so of phase reversals.
int pskPreambleSymbols(double baud);

class PskDecoder final : public ModeDecoder {
  public:
    PskDecoder(PskVariant variant, double sampleRate);
    void reset() override;
    void process(std::span<const Complex> baseband, const RxContext& context, DecoderSink& sink) override;
    SignalShape shape() const override;
    void syncTrace(std::vector<float>& xy) const override;
    bool holdingAfterEnd() const override { return holding_; }
    // QPSK has no phase loop to tell.
    bool reportsLock() const override { return !variant_.quadrature; }
    bool locked() const override { return variant_.quadrature || locked_; }

    // Every decided data bit, squelch or not: for bit error measurements.
    std::function<void(bool)> bitTap;

  private:
    void onFilteredSample(Complex sample, const RxContext& context, DecoderSink& sink);
    Complex matchedAt(double position) const;
    void onSymbol(Complex symbol, const RxContext& context, DecoderSink& sink);
    void onDifferential(Complex d, bool coherentBit, const RxContext& context, DecoderSink& sink);
    bool trackCarrierPhase(Complex symbol);
    Complex removeQpskOffset(Complex d, const RxContext& context);
    int driftLag() const;
    void measureDrift();
    int foldAround(double foldedHz) const;
    double trackQpskFrequency(Complex d, const RxContext& context);
    void decodeQpsk(Complex d, const RxContext& context, DecoderSink& sink);
    std::array<float, 4> qpskMetric(Complex d) const;
    void checkTurns(Complex d, const RxContext& context);
    void onBit(bool bit, const RxContext& context, DecoderSink& sink, bool tapped = true);
    bool replayHeard(const RxContext& context, DecoderSink& sink);

    PskVariant variant_;
    double sampleRate_;
    DecimatingFir lowpass_;
    double decimatedRate_ = 0;
    double samplesPerSymbol_ = 0;
    std::vector<float> matchedTaps_;
    std::vector<Complex> matchedHistory_; // doubled ring for the matched filter
    int matchedPosition_ = 0;
    static constexpr int kRing = 128; // matched filter outputs kept for interpolation
    std::vector<Complex> matchedOut_;
    long long filteredIndex_ = -1;
    double nextSymbolAt_ = 0;
    double symbolPeriod_ = 0;
    double timingIntegrator_ = 0;
    // The envelope power's line at the symbol rate, averaged over about 16 symbols.
    std::complex<double> timingLine_{};
    std::complex<double> timingPhasor_{1.0, 0.0};
    std::complex<double> timingStep_{1.0, 0.0};
    // Symbols, after a carrier jump, until the line has heard enough of the signal where it
    // is now to set the timing again.
    int timingRelearn_ = 0;
    Complex previousSymbol_{};
    float averagePower_ = 1e-12f;
    std::array<float, kEqualizerTaps> equalizerTaps_{};
    std::array<Complex, kEqualizerTaps> equalizerInput_{};
    int symbolsSeen_ = 0;
    Complex previousEqualized_{};
    varicode::BitDecoder bits_;
    ViterbiDecoder viterbi_{32};
    int steadyRun_ = 0;
    int reversalRun_ = 0;
    bool holding_ = false;
    int symbolsSinceOpen_ = 0;
    bool settled_ = false;
    int discardBits_ = 0;
    std::deque<Complex> trace_;
    // BPSK carrier phase loop (second order, decision directed): the symbols are decided
    // against a tracked phase, not only against the noisy symbol before them.
    double carrierPhase_ = 0;
    double carrierTurn_ = 0; // radians a symbol
    Complex turnAverage_{};  // average square of the turn from one symbol to the next
    // Symbols heard since the squelch opened, with the channel's carrier at the time, until
    // the loop locks and reads them again.
    struct HeardSymbol {
        Complex symbol;
        double carrierHz;
    };
    std::deque<HeardSymbol> heard_;
    // Filtered samples from a sample in the low-pass to the symbol out of the equaliser that
    // it last touches, and the first sample whose symbols may be kept after a carrier jump.
    long long filterSpan_ = 0;
    long long heardFrom_ = 0;
    bool previousSign_ = true;
    // Lock: the average of cos(2 x phase error), about 1 on a clean signal, 0 on noise.
    double lock_ = 0;
    bool locked_ = false;
    double lastCarrierHz_ = 0; // the channel's carrier at the last block
    // QPSK frequency tracking. The four-way fold of the turn between symbols cannot tell a
    // signal a quarter of the baud rate off from one on tune (both read as no error), and one
    // an eighth off sits where the fold pulls neither way. So the decoder keeps its own
    // estimate of where the signal is, turns each symbol's difference back by what the
    // channel's carrier is off it, and has three more decoders hear the same symbols turned
    // one, two and three eighths of a circle further: the code fits only the right turn. It
    // fits a turn half a circle on as well (the complemented input is a code word too), so
    // which of those two places is meant comes from the phase's drift within the symbols,
    // which sees far but only roughly.
    double qpskSignalHz_ = 0;
    std::array<ViterbiDecoder, 3> turnedViterbi_{ViterbiDecoder{32}, ViterbiDecoder{32}, ViterbiDecoder{32}};
    std::array<double, 3> turnEvidence_{};
    float differentialLevel_ = 0; // average metric of a symbol heard without error
    // BPSK reads the same drift to tell which of its squared turn's folds is the signal.
    Complex phaseDrift_{};
    int driftSymbols_ = 0; // symbols in phaseDrift_ since the decoder started
    double driftHz_ = 0;   // the signal's place from phaseDrift_, from the channel's carrier
};

class PskEncoder final : public ModeEncoder {
  public:
    PskEncoder(PskVariant variant, double sampleRate);
    std::size_t generate(std::span<Complex> out, TxFeed& feed) override;

    // Every data bit as it is modulated (preamble and postamble excluded).
    std::function<void(bool)> bitTap;

  private:
    enum class Stage { Preamble, Data, Flush, Postamble, RampDown, Done };
    Complex nextSymbol(TxFeed& feed);
    Complex applyBit(bool bit);

    PskVariant variant_;
    double step_;
    double symbolPhase_ = 1.0; // 0..1 through the current symbol; starts due for the first one
    Complex previous_{};
    Complex current_{};
    Stage stage_ = Stage::Preamble;
    int stageCount_ = 0;
    struct PendingBit {
        bool bit;
        int byteDone; // byte completed with this bit, or -1
    };
    std::deque<PendingBit> pending_;
    int byteOnAir_ = -1; // byte whose last bit is the current symbol
    ConvolutionalEncoder encoder_;
    bool started_ = false;
};

} // namespace zel::modem
