#pragma once
// RTTY: ITA2 Baudot (US teleprinter figures), 1 start bit, 5 data bits, 1.5 stop bits,
// 170 Hz shift centred on the carrier. Upper sideband form: mark on the upper tone; lower:
// mark on the lower tone. The receiver unshifts to letters on a space, as senders expect.

#include "dsp_util.h"
#include "mode_codec.h"

#include <array>
#include <deque>

namespace zel::modem {

struct RttyVariant {
    double baud = 45.45;
    bool lowerSideband = false; // mark on the lower tone
    double shiftHz = 170.0;
};

namespace baudot {
inline constexpr int kLetters = 0x1F;
inline constexpr int kFigures = 0x1B;
// The character of a 5-bit code in the letters or figures case, or 0 for none.
char toAscii(int code, bool figures);
// The code of a character and whether it needs figures (-1 when Baudot lacks it; letters and
// figures both for space, CR and LF).
struct Code {
    int code = -1;
    bool figures = false;
    bool eitherCase = false;
};
Code fromAscii(char c);
} // namespace baudot

class RttyDecoder final : public ModeDecoder {
  public:
    RttyDecoder(RttyVariant variant, double sampleRate);
    void reset() override;
    void process(std::span<const Complex> baseband, const RxContext& context, DecoderSink& sink) override;
    SignalShape shape() const override;

  private:
    void onSample(Complex sample, const RxContext& context, DecoderSink& sink);
    // Frames one character starting near `nominal` (within `reach` samples); false when none
    // is there.
    bool frameCharacter(double nominal, double reach, bool backToBack, const RxContext& context,
                        DecoderSink& sink);
    float decisionAt(double sample) const;
    // Where a character starting between `from` and `to` reads clearest.
    double clearestStart(double from, double to) const;
    void forgetPeriod();
    // `doubtfulBits`: the data bits read too near the threshold to be sure of.
    void onCharacter(int code, int doubtfulBits, const RxContext& context, DecoderSink& sink);
    void releaseHeld(bool asLetters, DecoderSink& sink);

    RttyVariant variant_;
    double sampleRate_;
    DecimatingFir lowpass_;
    double rate_ = 0; // after decimation
    double samplesPerBit_ = 0;
    Oscillator markShift_, spaceShift_;
    // Bit-long moving sums of each tone mixed to zero (matched filters).
    std::vector<Complex> markHistory_, spaceHistory_;
    Complex markSum_{}, spaceSum_{};
    int historyPos_ = 0;
    Complex previousMark_{}, previousSpace_{};
    // Automatic threshold correction: each tone's level when on and when off.
    float markOn_ = 1e-9f, markOff_ = 0, spaceOn_ = 1e-9f, spaceOff_ = 0;
    // Soft decisions (mark positive) of the latest samples, and whether a signal was there;
    // a character is framed from the whole of it once all its samples are in.
    static constexpr int kRing = 1024;
    std::vector<float> decisions_;
    std::vector<std::uint8_t> present_;
    std::vector<float> shares_; // the decision as a share of both filters, -1..1
    long long sampleIndex_ = -1;
    long long scanFrom_ = 0;       // where the next start bit may begin
    double lastCarrierHz_ = -1;    // the channel's carrier at the block before
    double pendingCrossing_ = -1;  // mark-to-space crossing waiting for its character
    double expectedStart_ = -1;    // where the next character starts if sent straight after
    bool frameHeardOpen_ = false;  // the squelch was open when this character's start bit came
    int framingFaults_ = 0;        // framing faults lately in a run (4 each, less 1 per clean character)
    int runLength_ = 0;            // characters framed straight after the one before
    double lastStart_ = -1;        // where the character before was read
    std::deque<double> runStarts_; // the latest characters' own starts in this run
    double characterPeriod_ = 0;   // what a run expects of it
    bool figures_ = false;
    // In figures, a character one doubtful bit from a space or a letters shift may be what
    // took the sender back to letters: it and the figures after it wait for the word to tell.
    std::vector<int> held_;
};

class RttyEncoder final : public ModeEncoder {
  public:
    RttyEncoder(RttyVariant variant, double sampleRate);
    std::size_t generate(std::span<Complex> out, TxFeed& feed) override;

  private:
    void queueCode(int code, int byteDone = -1);
    void queueCharacter(std::uint8_t byte);
    void queueIdle(double bits);
    bool refill(TxFeed& feed);

    RttyVariant variant_;
    double sampleRate_;
    struct Element {
        bool mark;
        double bits;  // length in bit times
        int byteDone; // byte completed at the end of this element, or -1
    };
    std::deque<Element> pending_;
    double elementLeft_ = 0; // samples
    bool mark_ = true;
    int byteDone_ = -1;
    double phase_ = 0;
    bool figures_ = false;
    bool lastWasCarriageReturn_ = false;
    bool started_ = false;
    bool ending_ = false;
    double rampIn_ = 0;
    double rampOut_ = -1;
};

} // namespace zel::modem
