#pragma once
// The experimental entries GMSK, FSK and FSK-W (our own definitions): continuous-phase binary
// FSK at the chosen symbol rate R, tones at +-h R / 2 around the carrier, NRZI keyed (a 0 bit
// changes the tone, a 1 keeps it) so the idle, all zeros, alternates the tones and carries the
// symbol timing. Text is PSK31 varicode (bytes 128..255 by its usual extension, so double-byte
// character sets go as their two bytes), each word followed by "00".
//   GMSK:  h = 0.5, tone changes shaped by a Gaussian filter with BT = 0.5 (HF).
//   FSK:   h = 1 (orthogonal tones), changes smoothed over a few per cent of a symbol (V/UHF).
//   FSK-W: h = 2, the same with twice the shift, for channels that drift (satellite).
// A transmission is about a second of idle, the text, then 24 symbols of steady tone (no
// text holds 16 ones in a row) which tell the receiver to stop printing.

#include "dsp_util.h"
#include "mode_codec.h"
#include "varicode.h"

#include <deque>

namespace zel::modem {

struct BinaryFskVariant {
    double baud = 31.25;
    double modulationIndex = 1.0;
    bool gaussian = false;
};

class BinaryFskDecoder final : public ModeDecoder {
  public:
    BinaryFskDecoder(BinaryFskVariant variant, double sampleRate);
    void reset() override;
    void process(std::span<const Complex> baseband, const RxContext& context, DecoderSink& sink) override;
    SignalShape shape() const override;
    bool holdingAfterEnd() const override { return holding_; }

  private:
    void onSample(Complex sample, const RxContext& context, DecoderSink& sink);
    void decideSymbol(const RxContext& context, DecoderSink& sink);

    BinaryFskVariant variant_;
    double sampleRate_;
    DecimatingFir lowpass_;
    double rate_ = 0;
    double samplesPerSymbol_ = 0;
    int window_ = 0;
    std::complex<double> upperStep_, lowerStep_, upperPhasor_, lowerPhasor_;
    std::vector<Complex> upperRing_, lowerRing_;
    Complex upperSum_{}, lowerSum_{};
    int ringPos_ = 0;
    long long sampleCount_ = 0;
    std::vector<float> timingStrength_;
    double nextDecision_ = 0;
    long long symbolsSeen_ = 0;
    bool previousTone_ = false;
    varicode::BitDecoder varicode_;
    int onesRun_ = 0, zerosRun_ = 0;
    int openBits_ = 0; // bits decided since the squelch opened
    bool holding_ = false;
};

class BinaryFskEncoder final : public ModeEncoder {
  public:
    BinaryFskEncoder(BinaryFskVariant variant, double sampleRate);
    std::size_t generate(std::span<Complex> out, TxFeed& feed) override;

  private:
    bool refill(TxFeed& feed);
    void queueBit(bool bit, int byteDone = -1);

    BinaryFskVariant variant_;
    double sampleRate_;
    double samplesPerSymbol_;
    double smoothing_; // standard deviation of the frequency smoothing, in samples
    struct Bit {
        bool bit;
        int byteDone;
    };
    std::deque<Bit> bits_;
    double symbolLeft_ = 0;
    long long sample_ = 0;
    double tone_ = -1;     // +1 upper, -1 lower: the keyed tone now
    double baseTone_ = -1; // smoothed frequency before the transitions still in progress
    struct Change {
        double at;
        double delta;
    };
    std::deque<Change> changes_;
    std::deque<std::pair<double, int>> sentAt_; // bytes and when they are on air
    double phase_ = 0;
    bool started_ = false;
    bool ending_ = false;
    double tailLeft_ = -1;
};

} // namespace zel::modem
