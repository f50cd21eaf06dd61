#pragma once
// A synthetic audio passband for the band scanner: stations (PSK31 unless said) calling CQ over and over,
// each sent by the modem's own transmitter at its own offset, clock error and level, summed
// and buried in seeded white noise; and a runner that plays it through one sound card's
// front end into the main channel and the two hidden ones, with SmartScan on top, in blocks
// of one scanner tick, as the window does. Shared by the scanner's test and its benchmark.
#include "platform/clock.h"
#include "radio/digital/smart_scan.h"
#include "radio/modem/channel_simulator.h"
#include "radio/modem/tmmvari.h"
#include "support/test_doubles.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace scanband {

struct Station {
    int carrierHz = 1000;
    std::string call;
    double snrDb = 0; // its own power over the noise in 2500 Hz
    double clockPpm = 0;
    int mode = zel::modem::kModeBpsk;
    double baud = 31.25;
    double startSeconds = 0; // silence before its first CQ, so stations are not all in step
};

inline std::string cqText(const std::string& call) {
    return "CQ CQ CQ DE " + call + " " + call + " " + call + " PSE K\n";
}

// `seconds` of one station calling CQ without pause, at unit mean power.
inline std::vector<float> stationAudio(const Station& s, double seconds) {
    zel::modem::TMMVARI sender(8000);
    sender.setEchoTransmitted(false);
    sender.bActive = true;
    sender.wMode = s.mode;
    sender.dblSpeed = s.baud;
    sender.wRxCarrier = s.carrierHz;
    sender.OnGetTxChar = [&](int&) { sender.SendText(cqText(s.call)); };
    sender.SendText(cqText(s.call));
    sender.bTX = true;
    const auto total = static_cast<std::size_t>(seconds * 8000);
    const auto lead = static_cast<std::size_t>(std::max(0.0, s.startSeconds) * 8000);
    std::vector<float> audio(lead, 0.0f);
    audio.reserve(std::max(total, audio.size()));
    std::vector<float> block(512);
    while (audio.size() < total) {
        std::fill(block.begin(), block.end(), 0.0f);
        sender.pullTx(block);
        audio.insert(audio.end(), block.begin(), block.end());
    }
    sender.bTX = false;
    audio = zel::modem::applyClockError(audio, s.clockPpm);
    audio.resize(total, 0.0f);
    // Unit power while it sends: the silence before it does not count.
    const double power = lead < audio.size()
                             ? zel::modem::meanPower(std::vector<float>(audio.begin() + lead, audio.end()))
                             : 0.0;
    const float scale = power > 0 ? static_cast<float>(1.0 / std::sqrt(power)) : 0.0f;
    for (float& v : audio)
        v *= scale;
    return audio;
}

// The stations summed at their levels over noise of unit density reference, then scaled to
// leave headroom on the card.
inline std::vector<float> bandAudio(const std::vector<Station>& stations, double seconds, unsigned seed) {
    const auto total = static_cast<std::size_t>(seconds * 8000);
    std::vector<float> band(total, 0.0f);
    // Noise of unit power in 2500 Hz; a station at snrDb then has power 10^(snrDb/10).
    const double sigma = zel::modem::noiseSigmaFor(1.0, 0.0, 8000);
    for (const Station& s : stations) {
        const std::vector<float> audio = stationAudio(s, seconds);
        const auto gain = static_cast<float>(std::sqrt(std::pow(10.0, s.snrDb / 10.0)));
        for (std::size_t i = 0; i < total; ++i)
            band[i] += gain * audio[i];
    }
    zel::modem::addNoise(band, sigma, seed);
    float peak = 0;
    for (float v : band)
        peak = std::max(peak, std::abs(v));
    if (peak > 0)
        for (float& v : band)
            v *= 0.5f / peak;
    return band;
}

// The window's three channels on one front end, with the scanner wired to them.
struct ScannerRun {
    std::shared_ptr<zel::modem::ModemFrontEnd> frontEnd = std::make_shared<zel::modem::ModemFrontEnd>(8000);
    zel::modem::TMMVARI VARI{frontEnd};
    zel::modem::TMMVARI VARI2{frontEnd};
    zel::modem::TMMVARI VARI3{frontEnd};
    zel::digital::ScanModemOf<zel::modem::TMMVARI> main{VARI}, hidden2{VARI2}, hidden3{VARI3};
    zel::FakeClock clock;
    zel::digital::SmartScan scan{main, hidden2, hidden3, clock, 8000};

    explicit ScannerRun(bool mainActive = false, int mainCarrier = 2900) {
        VARI.bActive = mainActive;
        VARI.wRxCarrier = mainCarrier;
        VARI2.OnRxChar = [this](int n, const std::string& s, int) {
            scan.ScannerRxChar(2, n, QString::fromStdString(s));
        };
        VARI3.OnRxChar = [this](int n, const std::string& s, int) {
            scan.ScannerRxChar(3, n, QString::fromStdString(s));
        };
        scan.FormCreate();
        scan.FormShow();
    }
    // Plays [from, to) of `audio` in blocks of one tick (168 samples at 8000 Hz).
    void play(const std::vector<float>& audio, std::size_t from, std::size_t to) {
        to = std::min(to, audio.size());
        for (std::size_t i = from; i < to; i += 168) {
            const std::size_t n = std::min<std::size_t>(168, to - i);
            frontEnd->pushRx(std::span<const float>(audio.data() + i, n));
            scan.audioAdvanced(frontEnd->receivedSamples());
            clock.advanceMs(static_cast<qint64>(n) / 8);
        }
    }
};

} // namespace scanband
