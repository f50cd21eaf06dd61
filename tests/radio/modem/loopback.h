#pragma once
// Helpers for the modem tests: one modem's transmission as audio, and another modem
// listening to audio.

#include "radio/modem/tmmvari.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace modemtest {

// Hands an encoder `text`, then asks it to end.
struct TextFeed : zel::modem::TxFeed {
    std::string text;
    std::size_t next = 0;
    std::optional<std::uint8_t> nextByte() override {
        if (next >= text.size()) return std::nullopt;
        return static_cast<std::uint8_t>(text[next++]);
    }
    bool endRequested() const override { return next >= text.size(); }
    void byteSent(std::uint8_t) override {}
};

struct Transmission {
    int mode = zel::modem::kModeBpsk;
    double baud = 31.25;
    int carrier = 1000;
    int cardRate = 8000;
};

// Audio of one transmission of `text`, framed by `silenceSeconds` of silence each side.
std::vector<float> transmit(const Transmission& t, const std::string& text, double silenceSeconds = 0.5);

// Everything a listening modem produced.
struct Heard {
    std::string text;
    std::vector<int> codes;
};

// Configures `receiver` beforehand as wanted; this only feeds the audio and collects.
Heard listen(zel::modem::TMMVARI& receiver, const std::vector<float>& audio);

// The seeded radio path of the figures: sender clock 100 ppm fast (or `clockPpm`), noise at
// snrDb in 2500 Hz measured against the power of the transmission itself.
std::vector<float> throughRadio(const std::vector<float>& audio, double snrDb, unsigned seed,
                                double silenceSeconds = 0.5, double clockPpm = 100.0);

std::size_t editDistance(const std::string& a, const std::string& b);

// `phrase` repeated and cut to exactly `length` characters.
std::string repeatedText(const std::string& phrase, std::size_t length);

// Character errors of `heard` against `sent`, as a share of what was sent.
double characterErrorRate(const std::string& sent, const std::string& heard);

} // namespace modemtest
