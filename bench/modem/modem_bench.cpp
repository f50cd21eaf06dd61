// Modem figures: character error rate through noise against theory (DBPSK, non-coherent FSK),
// squelch on pure noise, AFC pull-in and decoding speed. It prints numbers and passes or fails
// nothing.
//
//   modem_bench            everything
//   modem_bench curves     only the CER curves
//   modem_bench probe MODE BAUD SNR CHARS [OFFSET PPM]   one loopback, printing what arrived
#include "loopback_run.h"

#include "radio/modem/binary_fsk_codec.h"
#include "radio/modem/channel_simulator.h"
#include "radio/modem/cw_codec.h"
#include "radio/modem/mfsk_codec.h"
#include "radio/modem/psk_codec.h"
#include "radio/modem/rtty_codec.h"
#include "radio/modem/tmmvari.h"
#include "radio/modem/varicode.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace zel::modem;

namespace {

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double dbpskBitErrorRate(double ebN0Db) {
    return 0.5 * std::exp(-std::pow(10.0, ebN0Db / 10.0));
}

// Bits per character of the bench text, "00" gaps included.
double bitsPerCharacter(const std::string& text) {
    double bits = 0;
    for (unsigned char c : text)
        bits += static_cast<double>(varicode::encode(c).size()) + 2;
    return bits / static_cast<double>(text.size());
}

double noncoherentFskBitErrorRate(double ebN0Db) {
    return 0.5 * std::exp(-std::pow(10.0, ebN0Db / 10.0) / 2.0);
}

void printCurve(const char* name, int mode, double baud, std::size_t characters) {
    const std::string text = benchText(characters);
    const bool rtty = mode == kModeRttyLower || mode == kModeRttyUpper;
    // A Baudot character risks its start bit, five data bits and the stop bit (shifts ignored).
    const double bits = rtty ? 7.0 : bitsPerCharacter(text);
    std::printf("\n%s, %zu characters per point, +7 Hz, 100 ppm, seed 1\n", name, characters);
    std::printf("  SNR(2500)  Eb/N0   %s BER   %s CER   measured CER\n", rtty ? "NC-FSK" : " DBPSK",
                rtty ? "NC-FSK" : " DBPSK");
    for (int snr = -16; snr <= 0; ++snr) {
        LoopbackSetup s;
        s.mode = mode;
        s.baud = baud;
        s.snrDb = snr;
        const LoopbackResult r = runLoopback(s, text);
        // QPSK31 carries one data bit per symbol like BPSK31, so Eb/N0 is the same.
        const double ebN0 = snr + 10.0 * std::log10(2500.0 / baud);
        const double ber = rtty ? noncoherentFskBitErrorRate(ebN0) : dbpskBitErrorRate(ebN0);
        const double cer = 1.0 - std::pow(1.0 - ber, bits);
        std::printf("  %6d dB  %5.1f  %11.2e  %11.2e  %11.2e%s\n", snr, ebN0, ber, cer, r.characterErrorRate,
                    r.characterErrorRate == 0 ? " (none wrong)" : "");
    }
}

// MFSK: no closed form for the coded mode; the uncoded 16-tone symbol error rate of
// non-coherent detection (union bound, capped at 1) shows what the code and interleaver buy.
void printMfskCurve(const char* name, int mode, double baud, std::size_t characters) {
    const std::string text = benchText(characters);
    const MfskVariant v = mfskVariantForSpeed(baud, mode == kModeMfskLower);
    std::printf("\n%s, %zu characters per point, +2 Hz, 100 ppm, seed 1\n", name, characters);
    std::printf("  SNR(2500)  Es/N0   uncoded SER   measured CER\n");
    for (int snr = -16; snr <= -4; ++snr) {
        LoopbackSetup s;
        s.mode = mode;
        s.baud = baud;
        s.snrDb = snr;
        s.offsetHz = 2.0;
        const LoopbackResult r = runLoopback(s, text);
        const double esN0Db = snr + 10.0 * std::log10(2500.0 / v.symbolRate);
        const double ser =
            std::min(1.0, (v.tones - 1) * 0.5 * std::exp(-std::pow(10.0, esN0Db / 10.0) / 2.0));
        std::printf("  %6d dB  %5.1f  %11.2e  %11.2e%s\n", snr, esN0Db, ser, r.characterErrorRate,
                    r.characterErrorRate == 0 ? " (none wrong)" : "");
    }
}

double medianCer(int mode, double baud, double snr, std::size_t characters) {
    std::vector<double> runs;
    for (unsigned seed : {1u, 2u, 3u}) {
        LoopbackSetup s;
        s.mode = mode;
        s.baud = baud;
        s.snrDb = snr;
        s.seed = seed;
        runs.push_back(runLoopback(s, benchText(characters)).characterErrorRate);
    }
    return median(runs);
}

void keyFigures() {
    std::printf("\nCharacter error rate, median of 3 seeds (+7 Hz, 100 ppm)\n");
    struct Row {
        const char* name;
        int mode;
        double baud;
        double snr;
        const char* target;
        double limit;
    };
    const Row rows[] = {{"BPSK31", kModeBpsk, 31.25, -10, "< 1%", 0.01},
                        {"BPSK31", kModeBpsk, 31.25, -13, "still decoding (< 50%)", 0.5},
                        {"BPSK63", kModeBpsk, 62.5, -7, "< 1%", 0.01},
                        {"QPSK31 (U)", kModeQpskUpper, 31.25, -9, "< 1%", 0.01},
                        {"QPSK31 (L)", kModeQpskLower, 31.25, -9, "< 1%", 0.01},
                        {"RTTY 45.45", kModeRttyUpper, 45.45, -3, "< 1%", 0.01},
                        {"RTTY 45.45", kModeRttyUpper, 45.45, -6, "still decoding (< 50%)", 0.5},
                        {"MFSK16 (U)", kModeMfskUpper, 15.625, -10, "< 1%", 0.01},
                        {"MFSK16 (L)", kModeMfskLower, 15.625, -10, "< 1%", 0.01}};
    for (const Row& r : rows) {
        const double cer = medianCer(r.mode, r.baud, r.snr, 2000);
        std::printf("  %-11s at %5.1f dB: CER %6.3f%%   wanted %s: %s\n", r.name, r.snr, 100 * cer, r.target,
                    cer < r.limit ? "yes" : "NO");
    }
}

void squelchOnNoise() {
    std::printf("\nPure noise, 60 s, default squelch (wSQLevel 300): characters printed\n");
    std::vector<float> noise(8000 * 60, 0.0f);
    addNoise(noise, 0.1, 99);
    struct Case {
        const char* name;
        int mode;
        double baud;
    };
    const Case cases[] = {{"BPSK 15.625", kModeBpsk, 15.625},
                          {"BPSK 20", kModeBpsk, 20},
                          {"BPSK 31.25", kModeBpsk, 31.25},
                          {"BPSK 62.5", kModeBpsk, 62.5},
                          {"BPSK 93.75", kModeBpsk, 93.75},
                          {"BPSK 125", kModeBpsk, 125},
                          {"BPSK 250", kModeBpsk, 250},
                          {"QPSK/U 31.25", kModeQpskUpper, 31.25},
                          {"QPSK/L 125", kModeQpskLower, 125},
                          {"RTTY/U 45.45", kModeRttyUpper, 45.45},
                          {"RTTY/L 110", kModeRttyLower, 110},
                          {"MFSK/U 15.625", kModeMfskUpper, 15.625},
                          {"MFSK/L 3.9063", kModeMfskLower, 3.9063},
                          {"MFSK/U 62.5", kModeMfskUpper, 62.5},
                          {"CW 31.25", kModeCw, 31.25},
                          {"GMSK 31.25", kModeGmsk, 31.25},
                          {"FSK 125", kModeFsk, 125},
                          {"FSK-W 250", kModeFskWide, 250}};
    for (const Case& c : cases) {
        for (int carrier : {600, 1500, 2400}) {
            TMMVARI receiver;
            receiver.bActive = true;
            receiver.wMode = c.mode;
            receiver.dblSpeed = c.baud;
            receiver.wRxCarrier = carrier;
            std::size_t printed = 0;
            int highest = 0;
            receiver.OnRxChar = [&](int, const std::string&, int) { ++printed; };
            long long frames = 0;
            // The first second is the meter finding its noise floor (the squelch stays shut).
            receiver.OnDrawFFT = [&] {
                if (++frames > 16) highest = std::max(highest, receiver.squelchMetric());
            };
            for (std::size_t i = 0; i < noise.size(); i += 512)
                receiver.pushRx(
                    std::span<const float>(noise.data() + i, std::min<std::size_t>(512, noise.size() - i)));
            std::printf("  %-13s carrier %4d Hz: %zu characters (highest squelch reading after 1 s: %d)\n",
                        c.name, carrier, printed, highest);
        }
    }
}

void afcPullIn() {
    std::printf("\nAFC pull-in, carrier 40 Hz above the receiver, default AFC (width 50 Hz, level 6)\n");
    for (double snr : {0.0, -5.0, -8.0, -10.0}) {
        std::vector<double> times;
        for (unsigned seed : {1u, 2u, 3u}) {
            std::vector<float> air(4000, 0.0f);
            {
                TMMVARI sender;
                sender.bActive = true;
                sender.wRxCarrier = 1040;
                sender.SendText(benchText(60));
                sender.bTX = true;
                sender.bReqRX = true;
                std::vector<float> block(256);
                while (sender.bTX) {
                    std::fill(block.begin(), block.end(), 0.0f);
                    sender.pullTx(block);
                    air.insert(air.end(), block.begin(), block.end());
                }
            }
            const std::vector<float> signal(air.begin() + 4000, air.end());
            const std::vector<float> heard =
                passThroughChannel(air, {snr, 100.0, seed, 8000.0}, meanPower(signal));
            TMMVARI receiver;
            receiver.bActive = true;
            receiver.wRxCarrier = 1000;
            double lockedAt = -1;
            for (std::size_t i = 0; i < heard.size(); i += 256) {
                receiver.pushRx(
                    std::span<const float>(heard.data() + i, std::min<std::size_t>(256, heard.size() - i)));
                const bool onIt = std::abs(receiver.carrierHz() - 1040.0) <= 2.0;
                const double t = static_cast<double>(i + 256 - 4000) / 8000.0;
                if (onIt && lockedAt < 0) lockedAt = t;
                if (!onIt && t < 10) lockedAt = -1;
            }
            times.push_back(lockedAt < 0 ? 99.0 : lockedAt);
        }
        std::printf("  SNR %5.1f dB: locked within +-2 Hz after %.2f s (median of 3; 99 = never)\n", snr,
                    median(times));
    }
}

std::vector<float> speedTestAudio(double seconds) {
    LoopbackSetup s;
    std::vector<float> air;
    TMMVARI sender;
    sender.bActive = true;
    sender.wRxCarrier = 1000;
    sender.SendText(benchText(static_cast<std::size_t>(seconds * 4)));
    sender.bTX = true;
    sender.bReqRX = true;
    std::vector<float> block(256);
    while (sender.bTX && air.size() < seconds * 8000) {
        std::fill(block.begin(), block.end(), 0.0f);
        sender.pullTx(block);
        air.insert(air.end(), block.begin(), block.end());
    }
    air.resize(static_cast<std::size_t>(seconds * 8000), 0.0f);
    addNoise(air, 0.2, 5);
    return air;
}

template <class F> double realTimeFactor(double audioSeconds, F&& run) {
    std::vector<double> factors;
    for (int i = 0; i < 5; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        factors.push_back(audioSeconds / took);
    }
    return median(factors);
}

void speed() {
    std::printf("\nDecoding speed, one core, median of 5 runs (times faster than real time)\n");
    const double seconds = 120;
    const std::vector<float> audio = speedTestAudio(seconds);
    // The BPSK31 decoder alone, fed baseband already mixed down.
    std::vector<Complex> baseband(audio.size());
    Oscillator down;
    down.setFrequency(1000, 8000);
    for (std::size_t i = 0; i < audio.size(); ++i) {
        const auto p = down.next();
        baseband[i] = {static_cast<float>(audio[i] * p.real()), static_cast<float>(-audio[i] * p.imag())};
    }
    const double decoderOnly = realTimeFactor(seconds, [&] {
        PskDecoder decoder({31.25, false, false}, 8000);
        struct Sink : DecoderSink {
            void decodedByte(std::uint8_t) override {}
            void frequencyError(double, double) override {}
        } sink;
        for (std::size_t i = 0; i < baseband.size(); i += 512)
            decoder.process(std::span<const Complex>(baseband.data() + i,
                                                     std::min<std::size_t>(512, baseband.size() - i)),
                            RxContext{true, 1000}, sink);
    });
    std::printf("  BPSK31 decoder (mixing excluded):                 %8.0fx\n", decoderOnly);
    const double oneChannel = realTimeFactor(seconds, [&] {
        TMMVARI modem;
        modem.bActive = true;
        modem.wRxCarrier = 1000;
        for (std::size_t i = 0; i < audio.size(); i += 512)
            modem.pushRx(
                std::span<const float>(audio.data() + i, std::min<std::size_t>(512, audio.size() - i)));
    });
    std::printf("  one BPSK31 modem (mixing, squelch, AFC, spectrum): %8.0fx\n", oneChannel);
    const double threeChannels = realTimeFactor(seconds, [&] {
        auto frontEnd = std::make_shared<ModemFrontEnd>(8000);
        TMMVARI main(frontEnd), scan2(frontEnd), scan3(frontEnd);
        int carrier = 1000;
        for (TMMVARI* m : {&main, &scan2, &scan3}) {
            m->bActive = true;
            m->wRxCarrier = carrier;
            carrier += 700;
        }
        for (std::size_t i = 0; i < audio.size(); i += 512)
            main.pushRx(
                std::span<const float>(audio.data() + i, std::min<std::size_t>(512, audio.size() - i)));
    });
    std::printf("  three BPSK31 modems on one spectrum:               %8.0fx\n", threeChannels);
    std::vector<float> card;
    RationalResampler up(8000, 48000);
    up.process(audio, card);
    const double threeAt48k = realTimeFactor(seconds, [&] {
        auto frontEnd = std::make_shared<ModemFrontEnd>(48000);
        TMMVARI main(frontEnd), scan2(frontEnd), scan3(frontEnd);
        for (TMMVARI* m : {&main, &scan2, &scan3})
            m->bActive = true;
        for (std::size_t i = 0; i < card.size(); i += 3072)
            main.pushRx(
                std::span<const float>(card.data() + i, std::min<std::size_t>(3072, card.size() - i)));
    });
    std::printf("  the same from a 48 kHz card (resampling included): %8.0fx\n", threeAt48k);
    for (double baud : {45.45, 75.0, 110.0}) {
        const double rtty = realTimeFactor(seconds, [&] {
            RttyDecoder decoder({baud, false, 170.0}, 8000);
            struct Sink : DecoderSink {
                void decodedByte(std::uint8_t) override {}
                void frequencyError(double, double) override {}
            } sink;
            for (std::size_t i = 0; i < baseband.size(); i += 512)
                decoder.process(std::span<const Complex>(baseband.data() + i,
                                                         std::min<std::size_t>(512, baseband.size() - i)),
                                RxContext{true, 1000}, sink);
        });
        std::printf("  RTTY %6.2f baud decoder (mixing excluded):        %8.0fx\n", baud, rtty);
    }
    for (double baud : {3.9063, 7.8125, 10.767, 15.625, 21.533, 31.25, 32.0, 62.5}) {
        const double mfsk = realTimeFactor(seconds, [&] {
            MfskDecoder decoder(mfskVariantForSpeed(baud, false), 8000);
            struct Sink : DecoderSink {
                void decodedByte(std::uint8_t) override {}
                void frequencyError(double, double) override {}
            } sink;
            for (std::size_t i = 0; i < baseband.size(); i += 512)
                decoder.process(std::span<const Complex>(baseband.data() + i,
                                                         std::min<std::size_t>(512, baseband.size() - i)),
                                RxContext{true, 1000}, sink);
        });
        std::printf("  MFSK %6.4g baud decoder (mixing excluded):        %8.0fx\n", baud, mfsk);
    }
    auto timeDecoder = [&](const char* name, auto makeDecoder) {
        const double factor = realTimeFactor(seconds, [&] {
            auto decoder = makeDecoder();
            struct Sink : DecoderSink {
                void decodedByte(std::uint8_t) override {}
                void frequencyError(double, double) override {}
            } sink;
            for (std::size_t i = 0; i < baseband.size(); i += 512)
                decoder.process(std::span<const Complex>(baseband.data() + i,
                                                         std::min<std::size_t>(512, baseband.size() - i)),
                                RxContext{true, 1000}, sink);
        });
        std::printf("  %-17s decoder (mixing excluded):       %8.0fx\n", name, factor);
    };
    timeDecoder("CW 20 WPM", [] { return CwDecoder(31.25, 8000); });
    timeDecoder("CW 60 WPM", [] { return CwDecoder(250, 8000); });
    timeDecoder("GMSK 31.25", [] { return BinaryFskDecoder({31.25, 0.5, true}, 8000); });
    timeDecoder("FSK 250", [] { return BinaryFskDecoder({250, 1.0, false}, 8000); });
    timeDecoder("FSK-W 250", [] { return BinaryFskDecoder({250, 2.0, false}, 8000); });
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && std::strcmp(argv[1], "probe") == 0) {
        LoopbackSetup s;
        s.mode = argc > 2 ? std::atoi(argv[2]) : 4;
        s.baud = argc > 3 ? std::atof(argv[3]) : 31.25;
        s.snrDb = argc > 4 ? std::atof(argv[4]) : 10;
        const std::size_t n = argc > 5 ? static_cast<std::size_t>(std::atoi(argv[5])) : 200;
        if (argc > 6) s.offsetHz = std::atof(argv[6]);
        if (argc > 7) s.clockPpm = std::atof(argv[7]);
        if (argc > 8) s.afc = std::atoi(argv[8]) != 0;
        s.trace = std::getenv("MODEM_TRACE") != nullptr;
        const std::string text = benchText(n);
        const LoopbackResult r = runLoopback(s, text);
        std::printf("CER %.4f over %zu chars, %.1f s\n", r.characterErrorRate, text.size(), r.audioSeconds);
        std::printf("--- received:\n%s\n---\n", r.received.c_str());
        return 0;
    }
    const bool curvesOnly = argc > 1 && std::strcmp(argv[1], "curves") == 0;
    std::printf("Sound-card modem figures (8000 Hz internal rate)\n");
    std::printf("SNR is the transmission's mean power over the noise in 2500 Hz.\n");
    std::printf("Theory: DBPSK Pb = exp(-Eb/N0)/2; CER = 1-(1-Pb)^L, L = bits per character of the text.\n");
    printCurve("BPSK31", kModeBpsk, 31.25, 1500);
    printCurve("BPSK63", kModeBpsk, 62.5, 2000);
    printCurve("QPSK31 (U)", kModeQpskUpper, 31.25, 1500);
    printCurve("RTTY 45.45 (U)", kModeRttyUpper, 45.45, 1000);
    printMfskCurve("MFSK16 (U)", kModeMfskUpper, 15.625, 500);
    if (curvesOnly) return 0;
    keyFigures();
    squelchOnNoise();
    afcPullIn();
    speed();
    return 0;
}
