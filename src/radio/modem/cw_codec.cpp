#include "cw_codec.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>

namespace zel::modem {

double cwWordsPerMinute(double baud) {
    if (!(baud > 0)) baud = 31.25;
    return std::clamp(baud * 0.64, 5.0, 60.0);
}

namespace morse {

namespace {
struct Sign {
    char c;
    std::string_view pattern;
};
constexpr std::array<Sign, 54> kSigns = {{
    {'A', ".-"},     {'B', "-..."},   {'C', "-.-."},   {'D', "-.."},     {'E', "."},      {'F', "..-."},
    {'G', "--."},    {'H', "...."},   {'I', ".."},     {'J', ".---"},    {'K', "-.-"},    {'L', ".-.."},
    {'M', "--"},     {'N', "-."},     {'O', "---"},    {'P', ".--."},    {'Q', "--.-"},   {'R', ".-."},
    {'S', "..."},    {'T', "-"},      {'U', "..-"},    {'V', "...-"},    {'W', ".--"},    {'X', "-..-"},
    {'Y', "-.--"},   {'Z', "--.."},   {'0', "-----"},  {'1', ".----"},   {'2', "..---"},  {'3', "...--"},
    {'4', "....-"},  {'5', "....."},  {'6', "-...."},  {'7', "--..."},   {'8', "---.."},  {'9', "----."},
    {'.', ".-.-.-"}, {',', "--..--"}, {'?', "..--.."}, {'/', "-..-."},   {'=', "-...-"},  {'+', ".-.-."},
    {'-', "-....-"}, {'(', "-.--."},  {')', "-.--.-"}, {'\'', ".----."}, {':', "---..."}, {';', "-.-.-."},
    {'"', ".-..-."}, {'@', ".--.-."}, {'!', "-.-.--"}, {'&', ".-..."},   {'_', "..--.-"}, {'$', "...-..-"},
}};
} // namespace

std::string_view encode(char c) {
    const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const Sign& s : kSigns)
        if (s.c == upper) return s.pattern;
    return {};
}

char decode(std::string_view pattern) {
    for (const Sign& s : kSigns)
        if (s.pattern == pattern) return s.c;
    return 0;
}

} // namespace morse

namespace {
constexpr double kEdgeSeconds = 0.005;
constexpr double kDecimatedRate = 500.0;
} // namespace

// ---------------------------------------------------------------------------------------
// Receiver

CwDecoder::CwDecoder(double baud, double sampleRate) : baud_(baud), sampleRate_(sampleRate) {
    const int decimation = std::max(1, static_cast<int>(std::lround(sampleRate / kDecimatedRate)));
    rate_ = sampleRate / decimation;
    lowpass_ = DecimatingFir(designLowPass(8 * decimation + 1, 100.0 / sampleRate, 6.0), decimation);
    reset();
}

void CwDecoder::reset() {
    lowpass_.reset();
    dotSamples_ = askedDotSamples();
    // A quarter of a dot (never under 8 ms): narrow, yet short against the shortest element.
    const int length = std::max(4, static_cast<int>(std::lround(std::max(dotSamples_ / 4.0, 0.008 * rate_))));
    average_.assign(static_cast<std::size_t>(length), Complex{});
    averageSum_ = {};
    averagePos_ = 0;
    samples_ = 0;
    markLevel_ = spaceLevel_ = 0;
    keyDown_ = false;
    edgeAt_ = 0;
    pattern_.clear();
    marks_.clear();
    spaceSent_ = true;
    spacePending_ = false;
}

double CwDecoder::askedDotSamples() const {
    return 1.2 / cwWordsPerMinute(baud_) * rate_;
}

double CwDecoder::widthFor(double dotSamples) const {
    return std::max(25.0, 2.0 * rate_ / dotSamples);
}

SignalShape CwDecoder::shape() const {
    SignalShape s;
    const double width = widthFor(dotSamples_);
    s.occupiedBelowHz = s.occupiedAboveHz = width;
    s.referenceBandwidthHz = 2.0 * width;
    // Nothing here tracks the carrier: the spectrum alone centres it, and what this decoder
    // tolerates off centre is set by the speed asked for. A speed learnt from the noise of a
    // signal heard off centre (short marks, so a wide signal) must not widen it, or the
    // carrier is never moved onto the signal.
    s.fineCaptureHz = std::min(width, widthFor(askedDotSamples())) / 2.0;
    return s;
}

void CwDecoder::process(std::span<const Complex> baseband, const RxContext& context, DecoderSink& sink) {
    Complex filtered;
    for (const Complex& s : baseband)
        if (lowpass_.push(s, filtered)) onSample(filtered, context, sink);
}

void CwDecoder::learnMark(double length) {
    marks_.push_back(length);
    if (marks_.size() > 24) marks_.pop_front();
    std::vector<double> sorted(marks_.begin(), marks_.end());
    std::sort(sorted.begin(), sorted.end());
    // Dots and dashes form two groups three times apart: split where neighbours differ most.
    std::size_t split = 0;
    double widest = 1.0;
    for (std::size_t i = 1; i < sorted.size(); ++i)
        if (sorted[i] / sorted[i - 1] > widest) {
            widest = sorted[i] / sorted[i - 1];
            split = i;
        }
    double dot = 0;
    if (widest >= 1.8) {
        for (std::size_t i = 0; i < sorted.size(); ++i)
            dot += i < split ? sorted[i] : sorted[i] / 3.0;
        dot /= static_cast<double>(sorted.size());
    } else {
        // One group: dots when shorter than two dots of the present estimate, else dashes.
        double mean = 0;
        for (double m : sorted)
            mean += m;
        mean /= static_cast<double>(sorted.size());
        dot = mean < 2.0 * dotSamples_ ? mean : mean / 3.0;
    }
    dotSamples_ += (dot - dotSamples_) * 0.3;
}

void CwDecoder::endCharacter(const RxContext& context, DecoderSink& sink) {
    if (pattern_.empty()) return;
    const char c = morse::decode(pattern_);
    pattern_.clear();
    if (c != 0 && context.squelchOpen) {
        // A word gap shows as a space before the next word, never after the last one.
        if (spacePending_) sink.decodedByte(' ');
        sink.decodedByte(static_cast<std::uint8_t>(c));
        spaceSent_ = spacePending_ = false;
    }
}

void CwDecoder::onSample(Complex sample, const RxContext& context, DecoderSink& sink) {
    const auto slot = static_cast<std::size_t>(averagePos_);
    averageSum_ += sample - average_[slot];
    average_[slot] = sample;
    averagePos_ = (averagePos_ + 1) % static_cast<int>(average_.size());
    ++samples_;
    if (averagePos_ == 0) {
        averageSum_ = {};
        for (const Complex& c : average_)
            averageSum_ += c;
    }
    const float envelope = std::abs(averageSum_) / static_cast<float>(average_.size());

    // Threshold halfway between the two levels, each followed over a few dots while the key
    // is in its state; a small margin either side keeps noise from chattering the key.
    const float follow = static_cast<float>(std::min(1.0, 1.0 / dotSamples_));
    if (keyDown_)
        markLevel_ += (envelope - markLevel_) * follow;
    else
        spaceLevel_ += (envelope - spaceLevel_) * follow;
    markLevel_ = std::max(markLevel_, envelope); // a new, stronger signal is taken at once
    markLevel_ -= markLevel_ * follow * 0.01f;   // and an old one forgotten slowly
    const float range = markLevel_ - spaceLevel_;
    const bool signalPresent = markLevel_ > 3.0f * spaceLevel_ && range > 0;
    const bool down = signalPresent && (keyDown_ ? envelope > spaceLevel_ + 0.4f * range
                                                 : envelope > spaceLevel_ + 0.6f * range);
    const double length = static_cast<double>(samples_ - edgeAt_);
    if (down != keyDown_) {
        if (keyDown_) {
            // A mark ended: a dot or a dash; the dot estimate follows the sender.
            if (length > 0.4 * dotSamples_) { // shorter is a noise spike
                learnMark(length);
                pattern_ += length > 2.0 * dotSamples_ ? '-' : '.';
                if (pattern_.size() > 8) pattern_.clear();
            }
        }
        keyDown_ = down;
        edgeAt_ = samples_;
        return;
    }
    if (!keyDown_) {
        // Gaps: over two dots end a character, over five a word.
        if (length > 2.0 * dotSamples_) endCharacter(context, sink);
        if (length > 5.0 * dotSamples_ && !spaceSent_) spaceSent_ = spacePending_ = true;
    }
}

// ---------------------------------------------------------------------------------------
// Transmitter

CwEncoder::CwEncoder(double baud, double sampleRate)
    : sampleRate_(sampleRate), dotSamples_(1.2 / cwWordsPerMinute(baud) * sampleRate),
      edgeSamples_(std::min(kEdgeSeconds * sampleRate, dotSamples_ / 4.0)) {}

void CwEncoder::queue(bool on, double dots, int byteDone) {
    pending_.push_back({on, dots * dotSamples_, byteDone});
}

bool CwEncoder::refill(TxFeed& feed) {
    if (!started_) {
        started_ = true;
        queue(false, 2);
        return true;
    }
    if (ending_) return false;
    if (const auto byte = feed.nextByte()) {
        const char c = static_cast<char>(*byte);
        if (c == ' ' || c == '\r' || c == '\n') {
            // Seven dots between words: the three after the last character and four more.
            queue(false, 4, *byte);
            return true;
        }
        const std::string_view pattern = morse::encode(c);
        if (pattern.empty()) {
            queue(false, 0, *byte); // nothing to key; it still counts as sent
            return true;
        }
        for (std::size_t i = 0; i < pattern.size(); ++i) {
            queue(true, pattern[i] == '-' ? 3 : 1);
            queue(false, i + 1 < pattern.size() ? 1 : 3, i + 1 < pattern.size() ? -1 : *byte);
        }
        return true;
    }
    if (feed.endRequested()) {
        queue(false, 1);
        ending_ = true;
        return true;
    }
    queue(false, 1); // key up while waiting for text
    return true;
}

std::size_t CwEncoder::generate(std::span<Complex> out, TxFeed& feed) {
    std::size_t written = 0;
    const double step = 1.0 / std::max(1.0, edgeSamples_);
    while (written < out.size()) {
        if (left_ <= 0) {
            if (byteDone_ >= 0) feed.byteSent(static_cast<std::uint8_t>(byteDone_));
            byteDone_ = -1;
            if (pending_.empty() && !refill(feed)) {
                if (level_ <= 0) break;
                on_ = false; // finish the last edge
                left_ = edgeSamples_ + 1;
                continue;
            }
            if (pending_.empty()) continue;
            on_ = pending_.front().on;
            left_ += pending_.front().samples;
            byteDone_ = pending_.front().byteDone;
            pending_.pop_front();
            continue;
        }
        level_ = std::clamp(level_ + (on_ ? step : -step), 0.0, 1.0);
        const double shaped = 0.5 - 0.5 * std::cos(std::numbers::pi * level_);
        out[written++] = Complex(static_cast<float>(shaped), 0.0f);
        left_ -= 1.0;
    }
    return written;
}

} // namespace zel::modem
