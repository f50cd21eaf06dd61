// Modem figures: character error rate through noise over many seeded channels against theory
// (DBPSK, non-coherent FSK, uncoded MFSK), squelch on pure noise, AFC pull-in and decoding
// speed, each target with PASS or FAIL. It is a measurement, not a test: it always exits 0.
//
//   modem_bench                      everything
//   modem_bench curves|noise|afc|speed|senders   one part (senders: other programs' audio)
//   modem_bench targets              the targets alone (only the runs they need)
//   modem_bench probe MODE BAUD SNR CHARS [OFFSET PPM AFC CARRIER SEED]   one loopback
//   modem_bench channels MODE BAUD SNR CHARS                             every channel's CER
//   modem_bench wav FILE MODE BAUD CARRIER [SNR SEED CARD-RATE]   one recording (MODEM_TRACE=1 traces,
//                                    MODEM_SAVE_AUDIO=FILE keeps the noisy audio)
//   MODEM_BENCH_CHANNELS, MODEM_BENCH_SEED: how many channels and the generator's seed
//   (20, and a seed drawn at each run); MODEM_BENCH_THREADS: workers (half the cores, at most 4).
#include "loopback_run.h"
#include "real_senders.h"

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
#include <map>
#include <random>
#include <string>
#include <tuple>
#include <vector>

using namespace zel::modem;

namespace {

// Takes a copy and sorts it; for an even count it returns the upper of the two middle values
// (index 2 of 4).
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// ---------------------------------------------------------------------------------------
// Channels: drawn from a seeded generator the decoders were never tuned on. Each has its
// own receive carrier, sender offset within +-50 Hz, sender clock error within +-200 ppm
// and noise seed.

struct Channel {
    int carrier;
    double offsetHz;
    double ppm;
    unsigned seed;
};

// The draws come in a fixed order per channel (carrier, offset, ppm, seed), so one seed gives the
// same channels again with the same standard library. A larger count keeps the first channels
// unchanged.
std::vector<Channel> drawChannels(std::size_t count, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::uniform_int_distribution<int> carrier(700, 2300);
    std::uniform_int_distribution<int> offset(-50, 50);
    std::uniform_real_distribution<double> ppm(-200.0, 200.0);
    std::vector<Channel> channels;
    for (std::size_t i = 0; i < count; ++i) {
        // The offset, clock error and seed are drawn in separate statements after the carrier,
        // which pins the draw order.
        Channel c{carrier(generator), 0, 0, 0};
        c.offsetHz = offset(generator);
        // Clock errors are whole ppm, so the channel list prints them exactly.
        c.ppm = std::round(ppm(generator));
        c.seed = static_cast<unsigned>(generator());
        channels.push_back(c);
    }
    return channels;
}

// main may overwrite both globals from the environment; it has to do so before the first
// channels() call, which freezes them.
std::size_t gChannelCount = 20;
// A fresh seed on every run unless MODEM_BENCH_SEED is set, so figures differ between runs and the
// seed is printed to reproduce them.
std::uint32_t gChannelSeed = std::random_device{}();

const std::vector<Channel>& channels() {
    // Built once on the first call; later changes to the globals have no effect.
    static const std::vector<Channel> c = drawChannels(gChannelCount, gChannelSeed);
    return c;
}

// ---------------------------------------------------------------------------------------
// Theory

double dbpskBitErrorRate(double ebN0Db) {
    // Takes Eb/N0 in dB; at 10 dB the linear ratio is 10 and Pb = 0.5·e^-10 ≈ 2.3e-5.
    return 0.5 * std::exp(-std::pow(10.0, ebN0Db / 10.0));
}

double noncoherentFskBitErrorRate(double ebN0Db) {
    // Non-coherent FSK needs twice the Eb/N0 of DBPSK for the same Pb: at 10 dB, 0.5·e^-5 ≈
    // 3.4e-3.
    return 0.5 * std::exp(-std::pow(10.0, ebN0Db / 10.0) / 2.0);
}

// Bits per character of the bench text, "00" gaps included.
double bitsPerCharacter(const std::string& text) {
    double bits = 0;
    for (unsigned char c : text)
        bits += static_cast<double>(varicode::encode(c).size()) + 2;
    return bits / static_cast<double>(text.size());
}

enum class Theory { Dbpsk, NoncoherentFsk, UncodedMfsk, None };

struct ModeCase {
    const char* name;
    int mode;
    double baud;
    std::size_t characters;
    std::vector<double> snrs;
    Theory theory;
};

// Theoretical character error rate and the energy ratio it is taken at.
std::pair<double, double> theoryAt(const ModeCase& m, double snr, const std::string& text) {
    switch (m.theory) {
    case Theory::Dbpsk: {
        // QPSK carries one data bit per symbol like BPSK, so Eb/N0 is the same at the same rate.
        const double ebN0 = snr + 10.0 * std::log10(2500.0 / m.baud);
        // A character survives only if all of its bits do: CER = 1 − (1 − Pb)^L.
        return {ebN0, 1.0 - std::pow(1.0 - dbpskBitErrorRate(ebN0), bitsPerCharacter(text))};
    }
    case Theory::NoncoherentFsk: {
        // A Baudot character risks its start bit, five data bits and the stop bit.
        const double ebN0 = snr + 10.0 * std::log10(2500.0 / m.baud);
        return {ebN0, 1.0 - std::pow(1.0 - noncoherentFskBitErrorRate(ebN0), 7.0)};
    }
    case Theory::UncodedMfsk: {
        // No closed form for the coded mode: the uncoded symbol error rate of non-coherent
        // detection (union bound, capped at 1) shows what the code and interleaver buy.
        const MfskVariant v = mfskVariantForSpeed(m.baud, false);
        // Es/N0 is taken per symbol at the variant's symbol rate, not at the nominal baud.
        const double esN0 = snr + 10.0 * std::log10(2500.0 / v.symbolRate);
        // Union bound (M−1)/2·e^(−Es/2N0) over the variant's tones, which can exceed 1 at low SNR
        // and so is capped.
        return {esN0, std::min(1.0, (v.tones - 1) * 0.5 * std::exp(-std::pow(10.0, esN0 / 10.0) / 2.0))};
    }
    case Theory::None:
        break;
    }
    // A negative rate marks "no theory"; printCurves prints a dash for it.
    return {snr + 10.0 * std::log10(2500.0 / m.baud), -1};
}

// MFSK has to be tuned within half a tone spacing (the channel never re-centres it from the
// spectrum): its channels keep their offsets' signs and spread, scaled into 0.4 of a spacing.
double offsetFor(int mode, double baud, const Channel& c) {
    if (mode != kModeMfskLower && mode != kModeMfskUpper) return c.offsetHz;
    // The offset is mapped from ±50 Hz onto ±0.4 of the symbol rate. With symbolRate 15.625, +50
    // Hz gives round(6.25) = 6 Hz and −25 Hz gives −3 Hz.
    return std::round(c.offsetHz / 50.0 * 0.4 * mfskVariantForSpeed(baud, false).symbolRate);
}

struct Spread {
    double median = 0;
    double worst = 0;
    std::size_t worstChannel = 0;
};

// Character error rates of one mode at one SNR over every channel, remembered so that the
// targets reuse the curves' runs.
Spread measure(const ModeCase& m, double snr) {
    // Keyed on mode, baud, SNR and text length. measure is called from one thread, and only the
    // loopbacks inside it run in parallel.
    static std::map<std::tuple<int, double, double, std::size_t>, Spread> cache;
    const auto key = std::make_tuple(m.mode, m.baud, snr, m.characters);
    if (const auto it = cache.find(key); it != cache.end()) return it->second;
    const std::string text = benchText(m.characters);
    std::vector<double> cer(channels().size());
    // Each worker writes only its own cer[i].
    parallelFor(channels().size(), [&](std::size_t i) {
        LoopbackSetup s;
        s.mode = m.mode;
        s.baud = m.baud;
        s.snrDb = snr;
        s.receiverCarrier = channels()[i].carrier;
        s.offsetHz = offsetFor(m.mode, m.baud, channels()[i]);
        s.clockPpm = channels()[i].ppm;
        s.seed = channels()[i].seed;
        cer[i] = runLoopback(s, text).characterErrorRate;
    });
    Spread spread;
    spread.median = median(cer);
    // On ties the first worst channel wins; the index is zero-based and is printed +1.
    spread.worstChannel = static_cast<std::size_t>(std::max_element(cer.begin(), cer.end()) - cer.begin());
    spread.worst = cer[spread.worstChannel];
    cache[key] = spread;
    return spread;
}

const std::vector<ModeCase>& modeCases() {
    // Each mode's SNRs bracket its targets, and its text length sets how small a rate one channel
    // can resolve (1/3000 for BPSK31).
    static const std::vector<ModeCase> cases = {
        {"BPSK31", kModeBpsk, 31.25, 3000, {-15, -14, -13, -12, -11, -10, -9, -8}, Theory::Dbpsk},
        {"BPSK63", kModeBpsk, 62.5, 4000, {-12, -11, -10, -9, -8, -7, -6, -5}, Theory::Dbpsk},
        {"BPSK125", kModeBpsk, 125, 6000, {-9, -8, -7, -6, -5, -4, -3, -2}, Theory::Dbpsk},
        {"QPSK31 (U)", kModeQpskUpper, 31.25, 1500, {-14, -13, -12, -11, -10, -9, -8}, Theory::Dbpsk},
        {"QPSK31 (L)", kModeQpskLower, 31.25, 1500, {-12, -10, -9, -8}, Theory::Dbpsk},
        {"QPSK63 (U)", kModeQpskUpper, 62.5, 2000, {-11, -10, -9, -8, -7, -6}, Theory::Dbpsk},
        {"QPSK125 (U)", kModeQpskUpper, 125, 3000, {-8, -7, -6, -5, -4, -3}, Theory::Dbpsk},
        {"RTTY 45.45 (U)", kModeRttyUpper, 45.45, 1000, {-8, -7, -6, -5, -4, -3, -2}, Theory::NoncoherentFsk},
        {"RTTY 45.45 (L)", kModeRttyLower, 45.45, 1000, {-7, -6, -5, -4, -3}, Theory::NoncoherentFsk},
        {"RTTY 50 (U)", kModeRttyUpper, 50, 1000, {-7, -6, -5, -4.5, -4, -3}, Theory::NoncoherentFsk},
        {"RTTY 75 (U)", kModeRttyUpper, 75, 1500, {-5, -4, -3, -2, -1}, Theory::NoncoherentFsk},
        {"MFSK8 (U)", kModeMfskUpper, 7.8125, 300, {-16, -15, -14, -13, -12, -11}, Theory::UncodedMfsk},
        {"MFSK16 (U)", kModeMfskUpper, 15.625, 500, {-14, -13, -12, -11, -10, -9}, Theory::UncodedMfsk},
        {"MFSK16 (L)", kModeMfskLower, 15.625, 500, {-12, -10}, Theory::UncodedMfsk},
        {"MFSK32 (U)", kModeMfskUpper, 32.0, 800, {-11, -10, -9, -8, -7, -6}, Theory::UncodedMfsk},
        {"CW 20 WPM", kModeCw, 31.25, 400, {-9, -6, -3, 0}, Theory::None},
    };
    return cases;
}

void printCurves() {
    std::printf("\nCharacter error rate over %zu channels (median and worst), next to theory\n"
                "(MFSK: each channel's offset scaled into 0.4 of a tone spacing)\n",
                channels().size());
    for (const ModeCase& m : modeCases()) {
        const std::string text = benchText(m.characters);
        const char* ratio = m.theory == Theory::UncodedMfsk ? "Es/N0" : "Eb/N0";
        const char* theoryName = m.theory == Theory::Dbpsk            ? "DBPSK CER"
                                 : m.theory == Theory::NoncoherentFsk ? "NC-FSK CER"
                                 : m.theory == Theory::UncodedMfsk    ? "uncoded SER"
                                                                      : "(no theory)";
        std::printf("\n%s, %zu characters per channel\n", m.name, m.characters);
        std::printf("  SNR(2500)  %s  %11s  median CER  worst CER (channel)\n", ratio, theoryName);
        for (double snr : m.snrs) {
            const auto [energy, theory] = theoryAt(m, snr, text);
            const Spread s = measure(m, snr);
            // The default is a padded dash of the same width as the "%11.2e" figure it stands in
            // for.
            char theoryText[32] = "          -";
            if (theory >= 0) std::snprintf(theoryText, sizeof theoryText, "%11.2e", theory);
            std::printf("  %6.1f dB  %5.1f  %s  %9.3f%%  %8.3f%% (%zu)\n", snr, energy, theoryText,
                        100 * s.median, 100 * s.worst, s.worstChannel + 1);
        }
        std::fflush(stdout);
    }
}

bool gAllPassed = true;

// Scores each target on the worst channel, not the median. Because measure caches its results,
// running the curves first leaves the targets almost no new runs.
void printTargets() {
    std::printf("\nTargets, on the worst of %zu channels\n", channels().size());
    struct Target {
        const char* name;
        double snr;
        double limit;
        const char* why;
    };
    const Target targets[] = {
        {"BPSK31", -10, 0.005, "DBPSK theory 0.12%"},
        {"BPSK31", -13, 0.10, "never loses a signal it had"},
        {"BPSK63", -7, 0.005, "same Eb/N0 as BPSK31 at -10 dB"},
        {"BPSK63", -10, 0.10, "same Eb/N0 as BPSK31 at -13 dB"},
        {"BPSK125", -4, 0.005, "same Eb/N0 as BPSK31 at -10 dB"},
        {"BPSK125", -7, 0.10, "same Eb/N0 as BPSK31 at -13 dB"},
        {"QPSK31 (U)", -10, 0.01, "coded: below BPSK31 at the same SNR"},
        {"QPSK31 (L)", -10, 0.01, "coded: below BPSK31 at the same SNR"},
        {"QPSK31 (U)", -13, 0.15, "holds the signal: an alias prints ~80%"},
        {"QPSK63 (U)", -7, 0.01, "same Eb/N0 as QPSK31 at -10 dB"},
        {"QPSK63 (U)", -10, 0.15, "same Eb/N0 as QPSK31 at -13 dB"},
        {"QPSK125 (U)", -4, 0.01, "same Eb/N0 as QPSK31 at -10 dB"},
        {"QPSK125 (U)", -7, 0.15, "same Eb/N0 as QPSK31 at -13 dB"},
        {"RTTY 45.45 (U)", -5, 0.01, "NC-FSK bound 1% near -6.6 dB"},
        {"RTTY 45.45 (L)", -5, 0.01, "reversed shift, same as (U)"},
        {"RTTY 50 (U)", -4.5, 0.01, "same Eb/N0 as 45.45 at -5 dB"},
        {"RTTY 75 (U)", -3, 0.01, "about the Eb/N0 of 45.45 at -5 dB"},
        {"MFSK8 (U)", -12, 0.01, "2 dB under MFSK16"},
        {"MFSK16 (U)", -10, 0.005, "keeps today's figure"},
        {"MFSK16 (L)", -10, 0.005, "keeps today's figure"},
        {"MFSK32 (U)", -7, 0.01, "3 dB over MFSK16"},
        {"CW 20 WPM", -3, 0.05, "learns the speed within the first words"},
    };
    for (const Target& t : targets) {
        const auto m = std::find_if(modeCases().begin(), modeCases().end(),
                                    [&](const ModeCase& c) { return std::strcmp(c.name, t.name) == 0; });
        // A name with no matching case is skipped without a line or a failure.
        if (m == modeCases().end()) continue;
        const Spread s = measure(*m, t.snr);
        // The comparison is strict: a worst rate equal to the limit fails.
        const bool pass = s.worst < t.limit;
        gAllPassed = gAllPassed && pass;
        std::printf("  %-15s at %5.1f dB: median %6.3f%%  worst %6.3f%%   target worst < %g%% (%s): %s\n",
                    t.name, t.snr, 100 * s.median, 100 * s.worst, 100 * t.limit, t.why,
                    pass ? "PASS" : "FAIL");
    }
}

void printChannels() {
    std::printf("\nChannels (seed %u): receive carrier, sender offset, sender clock error\n", gChannelSeed);
    for (std::size_t i = 0; i < channels().size(); ++i)
        std::printf("  %2zu: %4d Hz %+3.0f Hz %+4.0f ppm%s", i + 1, channels()[i].carrier,
                    channels()[i].offsetHz, channels()[i].ppm, i % 4 == 3 ? "\n" : "");
    std::printf("\n");
}

void squelchOnNoise() {
    std::printf("\nPure noise, 60 s a run, default squelch (wSQLevel 300): characters printed\n");
    struct Case {
        const char* name;
        int mode;
        double baud;
        bool mustBeSilent; // target: not one character from noise
    };
    const Case cases[] = {{"BPSK 15.625", kModeBpsk, 15.625, false},
                          {"BPSK 20", kModeBpsk, 20, false},
                          {"BPSK 31.25", kModeBpsk, 31.25, false},
                          {"BPSK 62.5", kModeBpsk, 62.5, false},
                          {"BPSK 93.75", kModeBpsk, 93.75, false},
                          {"BPSK 125", kModeBpsk, 125, false},
                          {"BPSK 250", kModeBpsk, 250, false},
                          {"QPSK/U 31.25", kModeQpskUpper, 31.25, false},
                          {"QPSK/L 125", kModeQpskLower, 125, false},
                          {"RTTY/U 45.45", kModeRttyUpper, 45.45, false},
                          {"RTTY/L 110", kModeRttyLower, 110, false},
                          {"MFSK/U 15.625", kModeMfskUpper, 15.625, true},
                          {"MFSK/U 7.8125", kModeMfskUpper, 7.8125, true},
                          {"MFSK/L 3.9063", kModeMfskLower, 3.9063, true},
                          {"MFSK/U 31.25", kModeMfskUpper, 31.25, true},
                          {"MFSK/U 62.5", kModeMfskUpper, 62.5, true},
                          {"CW 31.25", kModeCw, 31.25, false},
                          {"GMSK 31.25", kModeGmsk, 31.25, false},
                          {"FSK 125", kModeFsk, 125, false},
                          {"FSK-W 250", kModeFskWide, 250, false}};
    // Run r uses noise seed 99 + r/3 and carrier carriers[r%3]: run 7 is seed 101 at 1500 Hz.
    // Silent modes therefore get 54 runs and the others 3.
    const int carriers[] = {600, 1500, 2400};
    for (const Case& c : cases) {
        // The modes that must stay silent get many more runs (18 noise seeds at each carrier).
        const unsigned seeds = c.mustBeSilent ? 18 : 1;
        const std::size_t runs = seeds * std::size(carriers);
        std::vector<std::size_t> printed(runs, 0);
        std::vector<int> highest(runs, 0);
        parallelFor(runs, [&](std::size_t run) {
            std::vector<float> noise(8000 * 60, 0.0f);
            // Every run uses noise at the same fixed level, 0.1; only the seed varies.
            addNoise(noise, 0.1, 99 + static_cast<std::uint32_t>(run / std::size(carriers)));
            TMMVARI receiver;
            receiver.bActive = true;
            receiver.wMode = c.mode;
            receiver.dblSpeed = c.baud;
            receiver.wRxCarrier = carriers[run % std::size(carriers)];
            receiver.OnRxChar = [&](int, const std::string&, int) { ++printed[run]; };
            long long frames = 0;
            // The first second is the meter finding its noise floor (the squelch stays shut).
            receiver.OnDrawFFT = [&] {
                // The first 16 spectrum frames are left out of the highest reading.
                if (++frames > 16) highest[run] = std::max(highest[run], receiver.squelchMetric());
            };
            for (std::size_t i = 0; i < noise.size(); i += 512)
                receiver.pushRx(
                    std::span<const float>(noise.data() + i, std::min<std::size_t>(512, noise.size() - i)));
        });
        std::size_t total = 0, noisyRuns = 0;
        for (std::size_t n : printed) {
            total += n;
            noisyRuns += n > 0 ? 1 : 0;
        }
        std::printf("  %-13s %2zu runs: %3zu characters in %zu runs (highest squelch reading after 1 s: %d)",
                    c.name, runs, total, noisyRuns, *std::max_element(highest.begin(), highest.end()));
        // Only the modes marked mustBeSilent count toward the overall verdict; the others just
        // report.
        if (c.mustBeSilent) {
            gAllPassed = gAllPassed && total == 0;
            std::printf("   target none: %s", total == 0 ? "PASS" : "FAIL");
        }
        std::printf("\n");
    }
}

void afcPullIn() {
    std::printf("\nAFC pull-in, carrier 40 Hz above the receiver, default AFC (width 50 Hz, level 6)\n");
    for (double snr : {0.0, -5.0, -8.0, -10.0}) {
        std::vector<double> times;
        for (unsigned seed : {1u, 2u, 3u}) {
            // Half a second of silence leads the signal, and the receiver starts 40 Hz away at
            // 1000 Hz.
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
                // Locked means the receiver's carrier estimate is within ±2 Hz of the sender's
                // 1040 Hz.
                const bool onIt = std::abs(receiver.carrierHz() - 1040.0) <= 2.0;
                const double t = static_cast<double>(i + 256 - 4000) / 8000.0;
                if (onIt && lockedAt < 0) lockedAt = t;
                // Losing the carrier while t is under 10 clears lockedAt, so a brief lock that
                // drops does not count and the next lock sets a new time.
                if (!onIt && t < 10) lockedAt = -1;
            }
            // A run that never locks counts as 99 s, so the median of 3 shows "never" once two
            // runs fail.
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
    // At 4 characters per second of audio, 120 s asks for 480 characters. The loop stops at
    // whichever comes first, the end of the text or enough audio, and resize then pads or cuts to
    // exactly `seconds`.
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
    // Fixed noise and seed, so every timing decodes the same audio.
    addNoise(air, 0.2, 5);
    return air;
}

// Wall-clock time, not CPU time, for each of 5 runs; the factor is audio seconds over run time
// (120 s in 0.3 s gives 400x), and the median of the 5 is returned.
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
    // Mixed once, outside the timing, by multiplying with the conjugate of a 1000 Hz oscillator,
    // so the decoder-only figure leaves the mixing out.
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
    std::printf("  one BPSK31 modem (mixing, squelch, AFC, spectrum): %8.0fx   target >= 300x: %s\n",
                oneChannel, oneChannel >= 300 ? "PASS" : "FAIL");
    gAllPassed = gAllPassed && oneChannel >= 300;
    // Only main is fed; scan2 and scan3 share its front end, at carriers 1000, 1700 and 2400 Hz.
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
    // Upsampled once, outside the timing; the timed front end runs at 48000 Hz on its own.
    RationalResampler up(8000, 48000);
    up.process(audio, card);
    const double threeAt48k = realTimeFactor(seconds, [&] {
        auto frontEnd = std::make_shared<ModemFrontEnd>(48000);
        TMMVARI main(frontEnd), scan2(frontEnd), scan3(frontEnd);
        for (TMMVARI* m : {&main, &scan2, &scan3})
            m->bActive = true;
        // 3072 samples at 48 kHz is the same audio time as a 512-sample block at 8 kHz.
        for (std::size_t i = 0; i < card.size(); i += 3072)
            main.pushRx(
                std::span<const float>(card.data() + i, std::min<std::size_t>(3072, card.size() - i)));
    });
    std::printf("  the same from a 48 kHz card (resampling included): %8.0fx   target >= 150x: %s\n",
                threeAt48k, threeAt48k >= 150 ? "PASS" : "FAIL");
    gAllPassed = gAllPassed && threeAt48k >= 150;
    // Every decoder gets the same BPSK31 baseband, so these figures measure processing cost, not
    // decoding of their own mode.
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
    char name[32];
    for (double baud : {45.45, 75.0, 110.0}) {
        std::snprintf(name, sizeof name, "RTTY %6.2f baud", baud);
        timeDecoder(name, [baud] { return RttyDecoder({baud, false, 170.0}, 8000); });
    }
    for (double baud : {3.9063, 7.8125, 10.767, 15.625, 21.533, 31.25, 32.0, 62.5}) {
        std::snprintf(name, sizeof name, "MFSK %6.4g baud", baud);
        timeDecoder(name, [baud] { return MfskDecoder(mfskVariantForSpeed(baud, false), 8000); });
    }
    timeDecoder("CW 20 WPM", [] { return CwDecoder(31.25, 8000); });
    timeDecoder("CW 60 WPM", [] { return CwDecoder(250, 8000); });
    timeDecoder("GMSK 31.25", [] { return BinaryFskDecoder({31.25, 0.5, true}, 8000); });
    timeDecoder("FSK 250", [] { return BinaryFskDecoder({250, 1.0, false}, 8000); });
    timeDecoder("FSK-W 250", [] { return BinaryFskDecoder({250, 2.0, false}, 8000); });
}

} // namespace

// The environment is read before anything calls channels(), because the channel list is fixed on
// first use.
int main(int argc, char** argv) {
    if (const char* env = std::getenv("MODEM_BENCH_CHANNELS"))
        gChannelCount = static_cast<std::size_t>(std::max(1, std::atoi(env)));
    if (const char* env = std::getenv("MODEM_BENCH_SEED"))
        gChannelSeed = static_cast<std::uint32_t>(std::atol(env));
    // probe, wav and channels each return early and skip the overall verdict.
    if (argc > 1 && std::strcmp(argv[1], "probe") == 0) {
        LoopbackSetup s;
        s.mode = argc > 2 ? std::atoi(argv[2]) : 4;
        s.baud = argc > 3 ? std::atof(argv[3]) : 31.25;
        // probe defaults to 10 dB and 200 characters; arguments are positional, so setting a later
        // one needs every earlier one too.
        s.snrDb = argc > 4 ? std::atof(argv[4]) : 10;
        const std::size_t n = argc > 5 ? static_cast<std::size_t>(std::atoi(argv[5])) : 200;
        if (argc > 6) s.offsetHz = std::atof(argv[6]);
        if (argc > 7) s.clockPpm = std::atof(argv[7]);
        if (argc > 8) s.afc = std::atoi(argv[8]) != 0;
        if (argc > 9) s.receiverCarrier = std::atoi(argv[9]);
        if (argc > 10) s.seed = static_cast<unsigned>(std::atol(argv[10]));
        s.trace = std::getenv("MODEM_TRACE") != nullptr;
        if (const char* sq = std::getenv("MODEM_BENCH_SQUELCH")) s.squelch = std::atoi(sq);
        const std::string text = benchText(n);
        const LoopbackResult r = runLoopback(s, text);
        std::printf("CER %.4f over %zu chars, %.1f s\n", r.characterErrorRate, text.size(), r.audioSeconds);
        std::printf("--- received:\n%s\n---\n", r.received.c_str());
        return 0;
    }
    if (argc > 1 && std::strcmp(argv[1], "wav") == 0) return probeRecording(argc, argv);
    if (argc > 1 && std::strcmp(argv[1], "channels") == 0) {
        // channels MODE BAUD SNR CHARS: every channel's figure, for looking into the worst.
        const int mode = argc > 2 ? std::atoi(argv[2]) : 4;
        const double baud = argc > 3 ? std::atof(argv[3]) : 31.25;
        const double snr = argc > 4 ? std::atof(argv[4]) : -10;
        const std::size_t n = argc > 5 ? static_cast<std::size_t>(std::atoi(argv[5])) : 1000;
        const std::string text = benchText(n);
        std::vector<LoopbackResult> results(channels().size());
        parallelFor(channels().size(), [&](std::size_t i) {
            LoopbackSetup s;
            s.mode = mode;
            s.baud = baud;
            s.snrDb = snr;
            s.receiverCarrier = channels()[i].carrier;
            s.offsetHz = offsetFor(mode, baud, channels()[i]);
            s.clockPpm = channels()[i].ppm;
            s.seed = channels()[i].seed;
            if (const char* sq = std::getenv("MODEM_BENCH_SQUELCH")) s.squelch = std::atoi(sq);
            results[i] = runLoopback(s, text);
        });
        std::vector<double> cer;
        for (std::size_t i = 0; i < results.size(); ++i) {
            cer.push_back(results[i].characterErrorRate);
            std::printf("  %2zu: %4d Hz %+3.0f Hz %+4.0f ppm seed %10u: CER %7.3f%%\n", i + 1,
                        channels()[i].carrier, channels()[i].offsetHz, channels()[i].ppm, channels()[i].seed,
                        100 * results[i].characterErrorRate);
        }
        std::printf("median %.3f%%  worst %.3f%%\n", 100 * median(cer),
                    100 * *std::max_element(cer.begin(), cer.end()));
        return 0;
    }
    // With no argument every part runs; any word other than those below runs none of them.
    const std::string only = argc > 1 ? argv[1] : "";
    std::printf("Sound-card modem figures (8000 Hz internal rate)\n");
    std::printf("SNR is the transmission's mean power over the noise in 2500 Hz.\n");
    std::printf("Theory: DBPSK Pb = exp(-Eb/N0)/2, NC-FSK Pb = exp(-Eb/2N0)/2; CER = 1-(1-Pb)^L,\n");
    std::printf("L = bits per character of the text (7 for Baudot).\n");
    printChannels();
    if (only.empty() || only == "curves") printCurves();
    // The targets also run with "curves", where they come out of the cache; "targets" alone
    // measures only their SNRs.
    if (only.empty() || only == "curves" || only == "targets") printTargets();
    if (only.empty() || only == "noise") squelchOnNoise();
    if (only.empty() || only == "afc") afcPullIn();
    if (only.empty() || only == "speed") speed();
    // printRealSenders is called before the &&, so it runs even when an earlier part has already
    // failed.
    if (only.empty() || only == "senders") gAllPassed = printRealSenders() && gAllPassed;
    std::printf("\n%s\n", gAllPassed ? "All targets PASS" : "Some targets FAIL");
    // Always 0 whatever the verdict; the result is in the printed PASS/FAIL lines.
    return 0;
}
