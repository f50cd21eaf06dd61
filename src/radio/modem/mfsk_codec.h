#pragma once
// MFSK as the common MFSK4, 8, 11, 16, 22, 31, 32 and 64 modes send it: tones spaced at the
// symbol rate and centred on the carrier, one tone per symbol, phase-continuous; a symbol's
// bits pick the tone by the Gray code (tone n carries symbol n ^ (n >> 1)); text is MFSK
// varicode through the K=7 convolutional code and the diagonal interleaver (mfsk_fec.h).
// The lower sideband form reverses the tone order.

#include "dsp_util.h"
#include "mfsk_fec.h"
#include "mfsk_varicode.h"
#include "mode_codec.h"

#include <deque>

namespace zel::modem {

struct MfskVariant {
    int tones = 16;
    int bitsPerSymbol = 4;
    double symbolRate = 15.625; // also the tone spacing
    bool lowerSideband = false;
    int interleaveDepth = 10;
};

// The variant behind a speed of the window's list: 3.9063 (MFSK4), 7.8125 (MFSK8),
// 10.767 (MFSK11), 15.625 (MFSK16), 21.533 (MFSK22), 31.25 (MFSK31, 8 tones), 32 (MFSK32,
// 16 tones at 31.25 baud), 62.5 (MFSK64). Other speeds take the nearest of these.
MfskVariant mfskVariantForSpeed(double speed, bool lowerSideband);

class MfskDecoder final : public ModeDecoder {
  public:
    MfskDecoder(MfskVariant variant, double sampleRate);
    void reset() override;
    void process(std::span<const Complex> baseband, const RxContext& context, DecoderSink& sink) override;
    SignalShape shape() const override;
    bool holdingAfterEnd() const override { return holding_; }
    bool copyingSignal() const override;

  private:
    void onSample(Complex sample, const RxContext& context, DecoderSink& sink);
    void decideSymbol(const RxContext& context, DecoderSink& sink);
    void onSoftBit(float llr, DecoderSink& sink);

    MfskVariant variant_;
    double sampleRate_;
    DecimatingFir lowpass_;
    double rate_ = 0; // after decimation
    double samplesPerSymbol_ = 0;
    int window_ = 0; // correlation length in samples
    std::vector<std::complex<double>> toneStep_, tonePhasor_;
    std::vector<Complex> products_; // window_ x tones, ring
    std::vector<Complex> sums_;
    int ringPos_ = 0;
    long long sampleCount_ = 0;
    // Symbol timing: the average strongest-tone power at each place within a symbol.
    std::vector<float> timingPower_;
    double nextDecision_ = 0;
    long long symbolsSeen_ = 0;
    float noise_ = 0;
    int previousTone_ = -1;
    Complex previousSum_{};
    long long previousDecisionSample_ = 0;
    // Every tone's sum half a symbol before the decision: a held tone's turn over that lag
    // tells a frequency error up to a whole tone spacing each way, the turn over the symbol
    // only up to half of one.
    std::vector<Complex> halfwaySums_;
    long long halfwaySample_ = -1;
    MfskInterleaver deinterleaver_;
    // Two decoders when a symbol holds an odd number of bits: the pairs of the code may
    // start on either bit.
    MfskViterbiDecoder viterbi_[2];
    float pendingBit_ = 0;
    long long bitCount_ = 0;
    mfskvaricode::Decoder varicode_;
    std::deque<bool> openHistory_; // squelch state of the symbols still in the pipeline
    int pipelineSymbols_ = 0;
    // A transmission ends with a long run of zero bits (no text holds one): output stops
    // there until the squelch has shut, so the noise after it never prints.
    int zeroRun_ = 0;
    bool holding_ = false;
    bool printed_ = false;        // text came out since the squelch opened
    float fitWeight_[2] = {0, 0}; // average weight of the pairs each decoder is fed
    float fitGrowth_[2] = {0, 0}; // and the average growth of its best path
    long long fitSteps_[2] = {0, 0};
    bool trusted_ = false; // the last character fitted the code
};

class MfskEncoder final : public ModeEncoder {
  public:
    MfskEncoder(MfskVariant variant, double sampleRate);
    std::size_t generate(std::span<Complex> out, TxFeed& feed) override;

  private:
    void sendBit(bool bit);
    void sendByte(std::uint8_t byte);
    bool refill(TxFeed& feed);

    MfskVariant variant_;
    double sampleRate_;
    double samplesPerSymbol_;
    MfskConvolutionalEncoder coder_;
    MfskInterleaver interleaver_;
    unsigned bitRegister_ = 0;
    int bitsInRegister_ = 0;
    struct Symbol {
        int tone;
        int byteDone; // byte completed when this symbol has gone out, or -1
    };
    std::deque<Symbol> symbols_;
    int pendingByte_ = -1;
    double symbolLeft_ = 0;
    int currentTone_ = 0;
    int byteDone_ = -1;
    double phase_ = 0;
    bool started_ = false;
    bool ending_ = false;
    double rampIn_ = 0;
    double rampOut_ = -1;
};

} // namespace zel::modem
