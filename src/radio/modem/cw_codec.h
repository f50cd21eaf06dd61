#pragma once
// CW: on-off keyed carrier in International Morse. The speed comes from the chosen entry of
// the speed list: words per minute = baud x 0.64 (31.25 gives 20 WPM), within 5..60; a dot
// lasts 1.2 / WPM seconds, a dash three dots, the gap inside a character one dot, between
// characters three, between words seven. Keying edges are raised cosines of 5 ms (at most a
// quarter of a dot) so the signal stays narrow.

#include "dsp_util.h"
#include "mode_codec.h"

#include <deque>
#include <string>
#include <string_view>

namespace zel::modem {

double cwWordsPerMinute(double baud);

namespace morse {
// Dots and dashes of a character ('.' and '-'), empty when Morse has none. Letters either case.
std::string_view encode(char c);
// The character of a pattern, or 0.
char decode(std::string_view pattern);
} // namespace morse

class CwDecoder final : public ModeDecoder {
  public:
    CwDecoder(double baud, double sampleRate);
    void reset() override;
    void process(std::span<const Complex> baseband, const RxContext& context, DecoderSink& sink) override;
    SignalShape shape() const override;

  private:
    void onSample(Complex sample, const RxContext& context, DecoderSink& sink);
    void endCharacter(const RxContext& context, DecoderSink& sink);
    void learnMark(double length);
    // A dot at the speed asked for, in samples at rate_.
    double askedDotSamples() const;
    // The band a signal keyed with dots of `dotSamples` occupies either side of its carrier.
    double widthFor(double dotSamples) const;

    double baud_;
    double sampleRate_;
    DecimatingFir lowpass_;
    double rate_ = 0;
    std::vector<Complex> average_; // ring for the moving average (the narrow filter)
    Complex averageSum_{};
    int averagePos_ = 0;
    long long samples_ = 0;
    // Adaptive threshold: the envelope's level with the key down and with the key up.
    float markLevel_ = 0, spaceLevel_ = 0;
    bool keyDown_ = false;
    long long edgeAt_ = 0;
    double dotSamples_ = 0;    // current estimate of a dot, in samples at rate_
    std::deque<double> marks_; // lengths of the latest marks
    std::string pattern_;
    bool spaceSent_ = true;     // the gap after the last character was taken as a word gap
    bool spacePending_ = false; // ... and its space waits for the next character
};

class CwEncoder final : public ModeEncoder {
  public:
    CwEncoder(double baud, double sampleRate);
    std::size_t generate(std::span<Complex> out, TxFeed& feed) override;

  private:
    bool refill(TxFeed& feed);
    void queue(bool on, double dots, int byteDone = -1);

    double sampleRate_;
    double dotSamples_;
    double edgeSamples_;
    struct Element {
        bool on;
        double samples;
        int byteDone;
    };
    std::deque<Element> pending_;
    bool on_ = false;
    double left_ = 0;
    double level_ = 0; // keying envelope 0..1
    int byteDone_ = -1;
    bool started_ = false;
    bool ending_ = false;
};

} // namespace zel::modem
