// The band scanner on synthetic passbands, through the path the window takes (one front end,
// the main channel and the two hidden ones, SmartScan ticking on the audio): how much audio
// it needs to list three PSK31 stations calling CQ (the worst over many bands), whether ten
// minutes of noise give a hit, and what the two hidden channels and the scanner cost on top
// of the main channel.
// Usage: bench_smart_scan [first last]  (seeds of the fresh bands; 27..126 unless given)
#include "foundation/bench_support.h"
#include "radio/digital/synthetic_band.h"

#include <cstdio>
#include <random>

namespace {

const char* verdict(bool pass) {
    return pass ? "PASS" : "FAIL";
}

// Plays `audio` through the window's channels; scanning or not. CPU seconds spent.
double playCost(const std::vector<float>& audio, bool scanning) {
    scanband::ScannerRun run(true, 1000);
    if (!scanning) run.scan.BtnSCNClick(false);
    const double t0 = zel::bench::processCpuMs() / 1e3;
    run.play(audio, 0, audio.size());
    return zel::bench::processCpuMs() / 1e3 - t0;
}

// Two stations in the lower half and one in the upper, away from the edges and each other,
// at levels and clock errors drawn from `seed`.
std::vector<scanband::Station> bandFor(unsigned seed) {
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto level = [&] { return -9.0 + pick(0, 60) / 10.0; }; // -9 .. -3 dB in 2500 Hz
    const int a = pick(200, 600);
    std::vector<scanband::Station> stations = {
        {a, "EA7KW", level(), double(pick(-150, 150))},
        {a + pick(250, 700), "F5XYZ", level(), double(pick(-150, 150))},
        {pick(1700, 2700), "OH2BH", level(), double(pick(-150, 150))},
    };
    // Each starts somewhere in the first CQ's length (about 10 s), as on the air.
    for (scanband::Station& s : stations)
        s.startSeconds = pick(0, 10000) / 1000.0;
    return stations;
}

// Seconds of audio until all three stations of `seed` are listed; `limit` when they are not.
double secondsToListAll(unsigned seed, double limit) {
    const std::vector<scanband::Station> stations = bandFor(seed);
    const std::vector<float> band = scanband::bandAudio(stations, limit, seed);
    scanband::ScannerRun run;
    QStringList listed;
    double lastAt = 0;
    QObject::connect(&run.scan, &zel::digital::SmartScan::hitReported, [&](const QString& call) {
        lastAt = double(run.scan.audioTime()) / 8000.0;
        listed << call;
    });
    for (std::size_t at = 0; at < band.size() && listed.size() < 3; at += 8000)
        run.play(band, at, at + 8000);
    bool all = listed.size() == 3;
    std::printf("  seed %3u:", seed);
    for (const auto& s : stations) {
        const bool found = listed.contains(QString::fromStdString(s.call));
        all = all && found;
        std::printf("  %s %4d Hz %5.1f dB from %4.1f s%s", s.call.c_str(), s.carrierHz, s.snrDb,
                    s.startSeconds, found ? "" : " (missed)");
    }
    const double at = all ? lastAt : limit;
    std::printf("  -> %5.1f s\n", at);
    return at;
}

} // namespace

int main(int argc, char** argv) {
    const unsigned first = argc > 2 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 27;
    const unsigned last = argc > 2 ? unsigned(std::strtoul(argv[2], nullptr, 10)) : 126;

    // 1. Three stations found and listed: on the bands the scanner was tried on while it was
    // being written (seeds 21..26), and on fresh ones.
    const double limit = 150;
    std::printf("SmartScan: seconds of audio until all three stations are listed\n");
    double worstKnown = 0, worstFresh = 0;
    for (unsigned seed = 21; seed <= 26; ++seed)
        worstKnown = std::max(worstKnown, secondsToListAll(seed, limit));
    for (unsigned seed = first; seed <= last; ++seed)
        worstFresh = std::max(worstFresh, secondsToListAll(seed, limit));
    std::printf("%-52s %6.1f s of audio  target <= 60 s  %s\n", "all three listed, worst of seeds 21..26",
                worstKnown, verdict(worstKnown <= 60));
    char fresh[64];
    std::snprintf(fresh, sizeof fresh, "all three listed, worst of seeds %u..%u", first, last);
    std::printf("%-52s %6.1f s of audio  target <= 60 s  %s\n", fresh, worstFresh, verdict(worstFresh <= 60));

    // 2. Ten minutes of noise alone, on three noise seeds.
    {
        int hits = 0;
        for (unsigned seed : {22u, 101u, 202u}) {
            const std::vector<float> noise = scanband::bandAudio({}, 600, seed);
            scanband::ScannerRun run;
            QObject::connect(&run.scan, &zel::digital::SmartScan::hitReported, [&] { ++hits; });
            run.play(noise, 0, noise.size());
        }
        std::printf("%-52s %6d hits  target 0  %s\n", "false hits in 3 x 10 minutes of noise", hits,
                    verdict(hits == 0));
    }

    // 3. What the two hidden channels and the scanner add to the main channel.
    {
        const std::vector<float> band = scanband::bandAudio(bandFor(21), 60, 21);
        QList<double> added, alone, scanning;
        for (int i = 0; i < 3; ++i) {
            alone << playCost(band, false);
            scanning << playCost(band, true);
            added << (scanning.last() - alone.last()) / 60.0 * 100.0;
        }
        const double m = zel::bench::median(added);
        std::printf("  60 s of audio: main channel alone %.3f s of CPU, with SmartScan %.3f s\n",
                    zel::bench::median(alone), zel::bench::median(scanning));
        std::printf("%-52s %6.2f %% of one core  target <= 3 %%  %s\n", "hidden channels and scanner", m,
                    verdict(m <= 3.0));
    }
    std::printf("resident memory at the end %lld kB\n", qlonglong(zel::bench::residentKb()));
    return 0;
}
