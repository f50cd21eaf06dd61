/*
 * Builds and scores modem test audio. transmit runs a sending TMMVARI until it finishes its text,
 * framed in silence. listen feeds audio to a receiver and collects what it decodes. throughRadio
 * adds noise and clock error through the channel simulator. editDistance and characterErrorRate
 * measure how much of the text was lost.
 */
#include "loopback.h"

#include "radio/modem/channel_simulator.h"

#include <algorithm>

using namespace zel::modem;

namespace modemtest {

std::vector<float> transmit(const Transmission& t, const std::string& text, double silenceSeconds) {
    TMMVARI sender(t.cardRate);
    sender.setEchoTransmitted(false);
    sender.bActive = true;
    sender.wMode = t.mode;
    sender.dblSpeed = t.baud;
    sender.wRxCarrier = t.carrier;
    sender.SendText(text);
    sender.bTX = true;
    sender.bReqRX = true;
    // Silence is counted in samples at the card rate, so 0.5 s at 8000 Hz puts 4000 zero samples
    // before and after the signal.
    const auto silence = static_cast<std::size_t>(silenceSeconds * t.cardRate);
    std::vector<float> audio(silence, 0.0f);
    std::vector<float> block(256);
    // The loop ends only when the sender itself clears bTX once it has finished. Each pass appends
    // one 256-sample block, zeroed first.
    while (sender.bTX) {
        std::fill(block.begin(), block.end(), 0.0f);
        sender.pullTx(block);
        audio.insert(audio.end(), block.begin(), block.end());
    }
    audio.insert(audio.end(), silence, 0.0f);
    return audio;
}

Heard listen(TMMVARI& receiver, const std::vector<float>& audio) {
    Heard heard;
    receiver.OnRxChar = [&](int, const std::string& s, int code) {
        heard.text += s;
        heard.codes.push_back(code);
    };
    // Audio goes in 400-sample pieces with a shorter last one: 1000 samples go as 400, 400, 200.
    for (std::size_t i = 0; i < audio.size(); i += 400) {
        const std::size_t n = std::min<std::size_t>(400, audio.size() - i);
        receiver.pushRx(std::span<const float>(audio.data() + i, n));
    }
    // The callback captures heard by reference, so it is cleared before heard is returned and goes
    // out of scope.
    receiver.OnRxChar = nullptr;
    return heard;
}

std::vector<float> throughRadio(const std::vector<float>& audio, double snrDb, unsigned seed,
                                double silenceSeconds, double clockPpm) {
    // The framing silence is cut at a fixed 8000 samples per second, so the noise is set against
    // the power of the signal alone. The whole audio, silence included, still goes through the
    // channel.
    const auto silence = static_cast<std::size_t>(silenceSeconds * 8000);
    const std::vector<float> signal(audio.begin() + static_cast<long>(silence),
                                    audio.end() - static_cast<long>(silence));
    ChannelConditions conditions;
    conditions.snrDb = snrDb;
    conditions.clockPpm = clockPpm;
    conditions.seed = seed;
    return passThroughChannel(audio, conditions, meanPower(signal));
}

std::size_t editDistance(const std::string& a, const std::string& b) {
    // Two rows of the table suffice. After each swap, previous holds the last finished row, so
    // "abc" against "abd" ends with 1.
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j)
        previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] = std::min(
                {previous[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1), previous[j] + 1, current[j - 1] + 1});
        std::swap(previous, current);
    }
    return previous[b.size()];
}

// Whole phrases are appended until long enough, then cut: "ab" to length 5 gives "ababa".
std::string repeatedText(const std::string& phrase, std::size_t length) {
    std::string text;
    while (text.size() < length)
        text += phrase;
    text.resize(length);
    return text;
}

// Ten characters sent with two wrong gives 0.2. The rate can pass 1 when much extra text is heard.
double characterErrorRate(const std::string& sent, const std::string& heard) {
    return static_cast<double>(editDistance(sent, heard)) / static_cast<double>(sent.size());
}

} // namespace modemtest
