// The band scanner on synthetic passbands, through the path the window takes (one front end,
// the main channel and the two hidden ones, SmartScan ticking on the audio): how much audio
// it needs to list three PSK31 stations calling CQ, whether ten minutes of noise give a
// hit, and what the two hidden channels and the scanner cost on top of the main channel.
// Usage: bench_smart_scan [seed]
#include "foundation/bench_support.h"
#include "radio/digital/synthetic_band.h"

#include <cstdio>
#include <ctime>
#include <random>

namespace {

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

const char* verdict(bool pass) {
    return pass ? "PASS" : "FAIL";
}

// Plays `audio` through the window's channels; scanning or not. CPU seconds spent.
double playCost(const std::vector<float>& audio, bool scanning) {
    scanband::ScannerRun run(true, 1000);
    if (!scanning) run.scan.BtnSCNClick(false);
    const double t0 = cpuSeconds();
    run.play(audio, 0, audio.size());
    return cpuSeconds() - t0;
}

} // namespace

int main(int argc, char** argv) {
    const unsigned seed = argc > 1 ? unsigned(std::strtoul(argv[1], nullptr, 10)) : 21;
    std::mt19937 rng(seed);
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    auto level = [&] { return -9.0 + pick(0, 60) / 10.0; }; // -9 .. -3 dB in 2500 Hz

    // Two stations in the lower half, one in the upper, away from the edges and each other.
    const int a = pick(200, 600);
    const std::vector<scanband::Station> stations = {
        {a, "EA7KW", level(), double(pick(-150, 150))},
        {a + pick(250, 700), "F5XYZ", level(), double(pick(-150, 150))},
        {pick(1700, 2700), "OH2BH", level(), double(pick(-150, 150))},
    };
    std::printf("SmartScan, seed %u; stations:", seed);
    for (const auto& s : stations)
        std::printf("  %s %d Hz %.1f dB", s.call.c_str(), s.carrierHz, s.snrDb);
    std::printf("\n");

    // 1. Three stations found and listed.
    const double seconds = 150;
    const std::vector<float> band = scanband::bandAudio(stations, seconds, seed);
    {
        scanband::ScannerRun run;
        QStringList listed;
        double lastAt = 0;
        QObject::connect(
            &run.scan, &zel::digital::SmartScan::hitReported, [&](const QString& call, int hz, int id) {
                lastAt = double(run.scan.audioTime()) / 8000.0;
                listed << call;
                std::printf("  %6.1f s  %s at %d Hz on VARI%d\n", lastAt, qPrintable(call), hz, id);
            });
        for (std::size_t at = 0; at < band.size() && listed.size() < 3; at += 8000)
            run.play(band, at, at + 8000);
        bool all = listed.size() == 3;
        for (const auto& s : stations)
            all = all && listed.contains(QString::fromStdString(s.call));
        std::printf("%-52s %6.1f s of audio  target <= 60 s  %s\n", "all three stations listed",
                    all ? lastAt : seconds, verdict(all && lastAt <= 60));
        std::printf("  (two stations share one half; each hit follows a 30 s hold, so the second of them "
                    "needs 60 s plus its sweep)\n");
    }

    // 2. Ten minutes of noise alone.
    {
        const std::vector<float> noise = scanband::bandAudio({}, 600, seed + 1);
        scanband::ScannerRun run;
        int hits = 0;
        QObject::connect(&run.scan, &zel::digital::SmartScan::hitReported, [&] { ++hits; });
        run.play(noise, 0, noise.size());
        std::printf("%-52s %6d hits  target 0  %s\n", "false hits in 10 minutes of noise", hits,
                    verdict(hits == 0));
    }

    // 3. What the two hidden channels and the scanner add to the main channel.
    {
        const std::vector<float> audio(band.begin(), band.begin() + 60 * 8000);
        QList<double> added, alone, scanning;
        for (int i = 0; i < 3; ++i) {
            alone << playCost(audio, false);
            scanning << playCost(audio, true);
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
