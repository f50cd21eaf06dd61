/*
 * Measures how well the receiver copies real senders' audio: RTTY made now by minimodem at several
 * stop-bit and bit-clock settings, and fldigi recordings kept in the source tree. withNoise adds
 * seeded noise at a target SNR, measured over the transmission alone. copyAudio runs the audio
 * through TMMVARI in one of two ways: on the core at the audio's own rate, or as the window does,
 * resampled to the card rate with two scanners on the same front end. measureSender sets our
 * summed errors on both paths beside the other program's copy of the same noisy audio. Each pass
 * or fail is folded into gPassed, which printRealSenders returns.
 */
#include "real_senders.h"

#include "loopback_run.h"

#include "radio/modem/channel_simulator.h"
#include "radio/modem/memory_audio.h"
#include "radio/modem/resampler.h"
#include "radio/modem/tmmvari.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <unistd.h>

using namespace zel::modem;

namespace {

// Wraps s in single quotes for the shell; each quote inside becomes '\'' (close, escaped quote,
// reopen), so it's turns into 'it'\''s'.
std::string shellQuote(const std::string& s) {
    std::string out = "'";
    for (char c : s)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// True only when the shell's command -v finds name; its output is discarded, so only the exit
// status counts.
bool haveProgram(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// A file of this run's own: copies run side by side, each with its own.
std::filesystem::path scratchFile(const std::string& name) {
    // Atomic because copies started together by parallelFor each need a different number; the
    // process id in the name keeps runs of the benchmark apart.
    static std::atomic<unsigned> serial{0};
    return std::filesystem::temp_directory_path() /
           ("zel_real_senders_" + std::to_string(::getpid()) + "_" + std::to_string(serial++) + "_" + name);
}

// What a teleprinter or a PSK screen shows, for comparing texts: capitals, line breaks and
// runs of spaces as one space, nothing at either end.
std::string normalised(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Tabs and line ends become spaces before the upper-casing, so they merge with the spaces
        // around them.
        const char u = c == '\r' || c == '\n' || c == '\t'
                           ? ' '
                           : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // A space is dropped at the start and after another space, so "a \r\n b" becomes "A B".
        if (u == ' ' && (out.empty() || out.back() == ' ')) continue;
        // Any other control character is dropped.
        if (static_cast<unsigned char>(u) < 32) continue;
        out += u;
    }
    while (!out.empty() && out.back() == ' ')
        out.pop_back();
    return out;
}

std::size_t errorCount(const std::string& sent, const std::string& heard) {
    // Case, line breaks and spacing cost nothing, because both texts are normalised before their
    // editDistance is taken.
    return editDistance(normalised(sent), normalised(heard));
}

double errorRate(const std::string& sent, const std::string& heard) {
    // The divisor is at least 1, so an empty sent text gives the raw count rather than a division
    // by zero; 3 errors over 150 characters gives 0.02.
    return static_cast<double>(errorCount(sent, heard)) /
           static_cast<double>(std::max<std::size_t>(1, normalised(sent).size()));
}

} // namespace

SenderAudio minimodemRtty(const std::string& text, double baud, double stopBits) {
    // An empty SenderAudio means no audio: minimodem is missing, failed, or its WAV could not be
    // read. Callers test samples.empty().
    if (!haveProgram("minimodem")) return {};
    const auto path = scratchFile("minimodem.wav");
    char args[160];
    std::snprintf(args, sizeof args, " --tx -q -R 8000 -M 1585 -S 1415 --baudot --stopbits %.2f %.4f",
                  stopBits, baud);
    // printf '%s\n' hands the text to minimodem literally, even if it holds % or backslashes, and
    // ends it with a line break.
    const std::string command = "printf '%s\\n' " + shellQuote(text) + " | minimodem -f " +
                                shellQuote(path.string()) + args + " 2>/dev/null";
    if (std::system(command.c_str()) != 0) return {};
    std::string error;
    const auto wav = readWavFile(path.string(), error);
    // The scratch file is removed once the read is done, whether or not the read worked.
    std::filesystem::remove(path);
    if (!wav) return {};
    SenderAudio audio{wav->sampleRate, wav->samples};
    // Half a second of silence each side, as a recording has.
    audio.samples.insert(audio.samples.begin(), static_cast<std::size_t>(audio.sampleRate / 2), 0.0f);
    audio.samples.insert(audio.samples.end(), static_cast<std::size_t>(audio.sampleRate / 2), 0.0f);
    return audio;
}

SenderAudio withNoise(const SenderAudio& audio, double snrDb, unsigned seed) {
    // The transmission: from the first to the last sample clearly above silence.
    const auto loud = [](float v) { return std::fabs(v) > 1e-3f; };
    const auto first = std::find_if(audio.samples.begin(), audio.samples.end(), loud);
    // The base of the reverse iterator points one past the last loud sample, so [first, last)
    // covers the transmission. With nothing loud, first is end and last is begin.
    const auto last = std::find_if(audio.samples.rbegin(), audio.samples.rend(), loud).base();
    SenderAudio out = audio;
    // With no loud sample there is no signal power to set the noise against, so the audio is
    // returned without noise.
    if (first >= last) return out;
    // The silence is left out of the power, so the SNR refers to the signal while it sounds. The
    // noise itself goes over every sample, silence included.
    const double power = meanPower(std::vector<float>(first, last));
    addNoise(out.samples, noiseSigmaFor(power, snrDb, audio.sampleRate), seed);
    return out;
}

CopyResult copyAudio(const SenderAudio& audio, const CopySetup& setup) {
    // The receiver has been listening a second before the sender starts: to a silent card, as
    // the window does before the audio (and its noise) begins.
    std::vector<float> samples(static_cast<std::size_t>(audio.sampleRate), 0.0f);
    samples.insert(samples.end(), audio.samples.begin(), audio.samples.end());
    int cardRate = audio.sampleRate;
    std::vector<float> card;
    // Only the window's path is resampled, for example 8000 to 48000 Hz; the core path keeps the
    // audio's own rate.
    if (setup.windowPath && audio.sampleRate != setup.cardRate) {
        // The window's card runs at 48 kHz: the same audio as the card would record it.
        RationalResampler up(audio.sampleRate, setup.cardRate);
        up.process(samples, card);
        cardRate = setup.cardRate;
    } else {
        card = std::move(samples);
    }
    // The window runs the main channel and the two scanners on one front end.
    auto frontEnd = std::make_shared<ModemFrontEnd>(cardRate);
    TMMVARI main(frontEnd);
    std::unique_ptr<TMMVARI> scan1, scan2;
    if (setup.windowPath) {
        scan1 = std::make_unique<TMMVARI>(frontEnd);
        scan2 = std::make_unique<TMMVARI>(frontEnd);
        // The scanners sit at 750 and 2250 Hz, with AFC off, in the mode and at the speed of the
        // main channel.
        int at = 750;
        for (TMMVARI* s : {scan1.get(), scan2.get()}) {
            s->wMode = setup.mode;
            s->dblSpeed = setup.baud;
            s->wRxCarrier = at;
            s->bAFC = false;
            s->bActive = true;
            at += 1500;
        }
        main.bNET = true;
    }
    main.setEchoTransmitted(false);
    main.wMode = setup.mode;
    main.dblSpeed = setup.baud;
    main.wRxCarrier = setup.carrier;
    main.bAFC = setup.afc;
    main.wSQLevel = setup.squelch;
    main.bActive = true;
    CopyResult result;
    // position counts the samples already pushed. It only advances after pushRx returns, so a
    // traced time is the start of the 10 ms block that was being processed.
    long long position = 0;
    // The callbacks hold result and position by reference. They are only called from within pushRx
    // in the loop below. Tracing of text stops once 400 characters have been copied.
    main.OnRxChar = [&](int, const std::string& s, int) {
        if (setup.trace && result.text.size() < 400)
            std::printf("%7.2f s text \"%s\"\n", static_cast<double>(position) / cardRate, s.c_str());
        result.text += s;
    };
    main.OnRxCarrier = [&](int, int hz) {
        if (setup.trace) std::printf("%7.2f s carrier %d\n", static_cast<double>(position) / cardRate, hz);
        result.carriers.push_back(hz);
    };
    if (setup.trace)
        main.OnDrawFFT = [&, open = false]() mutable {
            if (main.squelchOpen() != open) {
                open = main.squelchOpen();
                std::printf("%7.2f s squelch %s (%d)\n", static_cast<double>(position) / cardRate,
                            open ? "open" : "closed", main.squelchMetric());
            }
        };
    // The window's pump hands the card's audio over every 10 ms.
    const std::size_t block = static_cast<std::size_t>(cardRate / 100);
    for (std::size_t i = 0; i < card.size(); i += block) {
        const std::size_t n = std::min(block, card.size() - i);
        main.pushRx(std::span<const float>(card.data() + i, n));
        position += static_cast<long long>(n);
    }
    return result;
}

int probeRecording(int argc, char** argv) {
    // wav FILE MODE BAUD CARRIER [SNR SEED window]
    if (argc < 6) {
        std::fprintf(stderr, "modem_bench wav FILE MODE BAUD CARRIER [SNR SEED window]\n");
        return 1;
    }
    std::string error;
    const auto wav = readWavFile(argv[2], error);
    if (!wav) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }
    SenderAudio audio{wav->sampleRate, wav->samples};
    if (argc > 7) audio = withNoise(audio, std::atof(argv[6]), static_cast<unsigned>(std::atol(argv[7])));
    CopySetup setup;
    setup.mode = std::atoi(argv[3]);
    setup.baud = std::atof(argv[4]);
    setup.carrier = std::atoi(argv[5]);
    // The last argument picks the path: 0 is the core, 1 is the window at the default card rate,
    // and a larger number, such as 48000, is the window at that card rate.
    setup.windowPath = argc > 8 && std::atoi(argv[8]) != 0;
    if (argc > 8 && std::atoi(argv[8]) > 1) setup.cardRate = std::atoi(argv[8]);
    // Any value of MODEM_TRACE turns tracing on.
    setup.trace = std::getenv("MODEM_TRACE") != nullptr;
    // MODEM_SAVE_AUDIO=FILE keeps the noisy audio, for the other programs to copy.
    if (const char* keep = std::getenv("MODEM_SAVE_AUDIO"))
        writeWavFile(keep, WavAudio{audio.sampleRate, audio.samples}, error);
    const CopyResult r = copyAudio(audio, setup);
    // Prints the normalised copy and returns 0 whatever its errors; nothing is compared here.
    std::printf("--- received:\n%s\n---\n", normalised(r.text).c_str());
    return 0;
}

namespace {

// The text given to minimodem to send; every error is counted against it.
const std::string kSenderText =
    "CQ CQ DE EA4ZZZ EA4ZZZ PSE K. NOW QTH MADRID IN80DK UR RST 599 5NN TNX FER QSO 73 "
    "ES GL. RYRYRY THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 DE EA4ZZZ K";
// What fldigi was given to send in the recordings kept with the benchmark.
const std::string kFldigiText =
    "CQ CQ DE EA4ZZZ EA4ZZZ PSE K. NOW QTH MADRID IN80DK UR RST 599 5NN TNX FER QSO 73 ES GL";

bool writeAudio(const std::filesystem::path& path, const SenderAudio& audio) {
    std::string error;
    // Reports only success; writeWavFile's error text is dropped.
    return writeWavFile(path.string(), WavAudio{audio.sampleRate, audio.samples}, error);
}

std::string runCapture(const std::string& command) {
    std::string out;
    // Collects the command's standard output until end of file. The result is empty when popen
    // fails, and the exit status is not read.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        ::pclose(pipe);
    }
    return out;
}

// minimodem's own copy of `audio`, told the sender's exact rate and stop bits.
std::string minimodemCopy(const SenderAudio& audio, double baud, double stopBits) {
    const auto path = scratchFile("copy.wav");
    // A failed write gives an empty copy, which counts as one error for each character of the
    // normalised text.
    if (!writeAudio(path, audio)) return {};
    char args[160];
    std::snprintf(args, sizeof args, " --rx -q -M 1585 -S 1415 --baudot --stopbits %.2f %.4f 2>/dev/null",
                  stopBits, baud);
    std::string heard = runCapture("minimodem -f " + shellQuote(path.string()) + args);
    std::filesystem::remove(path);
    return heard;
}

// fldigi's copy of `audio` (tools/record_fldigi.py, in real time); nothing when fldigi cannot run.
std::optional<std::string> fldigiCopy(const SenderAudio& audio, const char* mode) {
    if (!haveProgram("fldigi") || !haveProgram("python3")) return std::nullopt;
    const auto path = scratchFile("fldigi.wav");
    if (!writeAudio(path, audio)) return std::nullopt;
    // The echo appends \x01 and the script's exit status after its output, because runCapture does
    // not report the status.
    const std::string command = "python3 " ZEL_SOURCE_TREE "/tools/record_fldigi.py rx " + std::string(mode) +
                                " " + shellQuote(path.string()) + " 1500 2>/dev/null; echo \"\x01$?\"";
    std::string out = runCapture(command);
    std::filesystem::remove(path);
    const auto mark = out.rfind('\x01');
    // A status other than 0 means no copy, and the seed then counts as not measured.
    if (mark == std::string::npos || out.compare(mark + 1, 1, "0") != 0) return std::nullopt;
    return out.substr(0, mark);
}

// The default seed counts, used when no list is given in the environment.
constexpr std::size_t kMinimodemSeeds = 12;
constexpr std::size_t kFldigiSeeds = 4;

// Cleared by any failure. Nothing here sets it back to true, so one failure holds for every later
// call.
bool gPassed = true;

void verdict(bool pass) {
    gPassed = gPassed && pass;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
}

// One sender to measure: its audio, the text it sent, how our receiver is set for it (mode, baud,
// SNR), and how the other program copies it.
struct Sender {
    std::string name;
    SenderAudio audio;
    std::string text;
    int mode;
    double baud;
    double snrDb;
    // The other program's copy of noisy audio, or nothing when it cannot be had.
    std::function<std::optional<std::string>(const SenderAudio&)> otherCopy;
    const char* other;
    bool otherRunsAlongside; // several of its copies may run at once (fldigi plays in real time)
};

void measureSender(const Sender& s, const std::vector<unsigned>& seeds) {
    // Clean audio on both paths first; the target is no errors at all.
    for (bool window : {false, true}) {
        CopySetup setup;
        setup.mode = s.mode;
        setup.baud = s.baud;
        setup.carrier = 1500;
        setup.windowPath = window;
        const double clean = errorRate(s.text, copyAudio(s.audio, setup).text);
        std::printf("  %-34s %-6s clean:        CER %6.2f%%   target 0 errors: ", s.name.c_str(),
                    window ? "window" : "core", 100 * clean);
        verdict(clean == 0);
    }
    // With noise: ours on the core and the window's path, beside the other program's copy of
    // the same audio, each as the errors summed over every seed (one seed's text holds too
    // few characters for a figure of its own).
    struct SeedErrors {
        std::size_t ours[2] = {0, 0};
        std::optional<std::size_t> theirs;
    };
    // One slot for each seed, so the parallel workers each write their own element.
    std::vector<SeedErrors> errors(seeds.size());
    const auto noisyCopies = [&](std::size_t i, bool ourCopies, bool otherCopy) {
        const SenderAudio noisy = withNoise(s.audio, s.snrDb, seeds[i]);
        for (int w = 0; ourCopies && w < 2; ++w) {
            CopySetup setup;
            setup.mode = s.mode;
            setup.baud = s.baud;
            setup.carrier = 1500;
            setup.windowPath = w == 1;
            errors[i].ours[w] = errorCount(s.text, copyAudio(noisy, setup).text);
        }
        // The other program's copy is skipped when this pass isn't asked for it or the sender has
        // no way to get one.
        if (!otherCopy || !s.otherCopy) return;
        if (const auto copy = s.otherCopy(noisy)) errors[i].theirs = errorCount(s.text, *copy);
    };
    // Our copies always run in parallel. The other program runs among them only when it can run
    // alongside; otherwise a second pass rebuilds each noisy audio from the same seed and runs its
    // copies one at a time.
    parallelFor(seeds.size(), [&](std::size_t i) { noisyCopies(i, true, s.otherRunsAlongside); });
    if (!s.otherRunsAlongside)
        for (std::size_t i = 0; i < seeds.size(); ++i)
            noisyCopies(i, false, true);
    // Characters across all seeds: 150 normalised characters over 12 seeds gives 1800, so 18
    // errors is 1.00%.
    const double characters = static_cast<double>(normalised(s.text).size() * seeds.size());
    std::size_t ours[2] = {0, 0}, theirs = 0;
    bool measured = true;
    std::string perSeed;
    for (std::size_t i = 0; i < seeds.size(); ++i) {
        ours[0] += errors[i].ours[0];
        ours[1] += errors[i].ours[1];
        // One seed without the other program's copy marks the whole sender as not measured, so no
        // noisy verdict is given.
        measured = measured && errors[i].theirs.has_value();
        theirs += errors[i].theirs.value_or(0);
        // Each entry reads " seed:core/window/theirs", for example " 4711:2/3/5", with "-" where
        // there is no copy of theirs.
        char part[64];
        std::snprintf(part, sizeof part, " %u:%zu/%zu/%s", seeds[i], errors[i].ours[0], errors[i].ours[1],
                      errors[i].theirs ? std::to_string(*errors[i].theirs).c_str() : "-");
        perSeed += part;
    }
    for (int w = 0; w < 2; ++w) {
        std::printf("  %-34s %-6s %5.1f dB:     CER %6.2f%% (%3zu)   ", s.name.c_str(), w ? "window" : "core",
                    s.snrDb, 100 * static_cast<double>(ours[w]) / characters, ours[w]);
        if (!measured) {
            std::printf("target <= %s's copy: not measured (%s cannot run here)\n", s.other, s.other);
            continue;
        }
        std::printf("target <= %s's copy %6.2f%% (%3zu): ", s.other,
                    100 * static_cast<double>(theirs) / characters, theirs);
        // A tie passes.
        verdict(ours[w] <= theirs);
    }
    std::printf("  %-34s errors per seed (core/window/%s):%s\n", s.name.c_str(), s.other, perSeed.c_str());
    std::fflush(stdout);
}

// Noise seeds: `count` drawn now, or those listed in the environment variable `variable`
// (separated by commas, to repeat a run).
std::vector<unsigned> noiseSeeds(std::size_t count, const char* variable) {
    std::vector<unsigned> seeds;
    if (const char* env = std::getenv(variable)) {
        // Reads decimal numbers split by commas; strtoul skips leading spaces too. It stops at the
        // first thing that isn't a number, so "12,34,x" gives 12 and 34. If nothing parses, fresh
        // seeds are drawn.
        for (const char* p = env; *p;) {
            char* end = nullptr;
            const unsigned long seed = std::strtoul(p, &end, 10);
            if (end == p) break;
            seeds.push_back(static_cast<unsigned>(seed));
            p = *end == ',' ? end + 1 : end;
        }
        if (!seeds.empty()) return seeds;
    }
    std::random_device random;
    for (std::size_t i = 0; i < count; ++i)
        seeds.push_back(random() % 100000);
    return seeds;
}

std::string listed(const std::vector<unsigned>& seeds) {
    std::string out;
    // Each seed comes with a leading space, to follow the word before it in the heading.
    for (unsigned seed : seeds)
        out.append(" ").append(std::to_string(seed));
    return out;
}

} // namespace

bool printRealSenders() {
    // minimodem copies faster than real time: enough seeds that each row rests on a few dozen of
    // its errors. fldigi copies in real time (half a minute a copy), so it gets fewer.
    const std::vector<unsigned> minimodemSeeds = noiseSeeds(kMinimodemSeeds, "MODEM_BENCH_NOISE_SEEDS");
    const std::vector<unsigned> fldigiSeeds = noiseSeeds(kFldigiSeeds, "MODEM_BENCH_FLDIGI_SEEDS");
    std::printf(
        "\nReal senders: other programs' audio, clean and with noise at the targets' SNR, through the\n"
        "receiver core (8 kHz) and the window's path (48 kHz card, one front end for the main channel\n"
        "and two scanners, AFC on, carrier where the operator clicked); errors (in brackets) summed over\n"
        "noise seeds drawn now: minimodem's senders%s\n"
        "(MODEM_BENCH_NOISE_SEEDS repeats them), fldigi's%s (MODEM_BENCH_FLDIGI_SEEDS)\n",
        listed(minimodemSeeds).c_str(), listed(fldigiSeeds).c_str());
    // A missing minimodem is a failure. A missing fldigi only leaves its noisy rows unmeasured,
    // without a verdict.
    if (!haveProgram("minimodem")) {
        std::printf("  minimodem is not installed: its senders are not measured: FAIL\n");
        gPassed = false;
    } else {
        struct Timing {
            double stopBits, baud;
        };
        // Stop bits from 1.4 to 2, and senders' bit clocks up to 2 % off (characters of
        // 7.43 to 7.66 bits of 45.45 baud with 1.5 stop bits).
        const Timing timings[] = {{1.4, 45.45}, {1.5, 45.45}, {2.0, 45.45}, {1.5, 44.5},
                                  {1.5, 45.1},  {1.5, 45.9},  {1.4, 45.9},  {2.0, 44.5}};
        for (const Timing& t : timings) {
            char name[64];
            std::snprintf(name, sizeof name, "minimodem RTTY stop %.1f, %.2f baud", t.stopBits, t.baud);
            // Our receiver is always set to 45.45 baud, whatever clock the sender used.
            // minimodem's own copy is told the sender's exact baud and stop bits.
            Sender s{name,
                     minimodemRtty(kSenderText, t.baud, t.stopBits),
                     kSenderText,
                     kModeRttyUpper,
                     45.45,
                     -5.0,
                     [t](const SenderAudio& a) -> std::optional<std::string> {
                         return minimodemCopy(a, t.baud, t.stopBits);
                     },
                     "minimodem",
                     true};
            // Empty audio means minimodem failed for this timing; the row fails and the other
            // timings still run.
            if (s.audio.samples.empty()) {
                std::printf("  %s: minimodem failed: FAIL\n", name);
                gPassed = false;
                continue;
            }
            measureSender(s, minimodemSeeds);
        }
    }
    struct Recording {
        const char* file;
        const char* name;
        int mode;
        double baud;
        double snrDb;
        const char* fldigiMode;
    };
    // Each recording gives the receiver mode, baud and SNR for our copy, and the mode name passed
    // to fldigi for its copy.
    const Recording recordings[] = {
        {"fldigi_rtty.wav", "fldigi RTTY 45.45", kModeRttyUpper, 45.45, -5.0, "RTTY"},
        {"fldigi_bpsk31.wav", "fldigi BPSK31", kModeBpsk, 31.25, -10.0, "BPSK31"},
        {"fldigi_mfsk16.wav", "fldigi MFSK16", kModeMfskUpper, 15.625, -10.0, "MFSK16"},
    };
    for (const Recording& r : recordings) {
        std::string error;
        // ZEL_SOURCE_TREE is a string literal, joined to the directory at compile time.
        const auto wav =
            readWavFile(std::string(ZEL_SOURCE_TREE "/tests/radio/modem/recordings/") + r.file, error);
        if (!wav) {
            std::printf("  %s: %s: FAIL\n", r.name, error.c_str());
            gPassed = false;
            continue;
        }
        // fldigi's copies play in real time, so they run one at a time after ours.
        Sender s{r.name,
                 SenderAudio{wav->sampleRate, wav->samples},
                 kFldigiText,
                 r.mode,
                 r.baud,
                 r.snrDb,
                 [mode = r.fldigiMode](const SenderAudio& a) { return fldigiCopy(a, mode); },
                 "fldigi",
                 false};
        measureSender(s, fldigiSeeds);
    }
    return gPassed;
}
