// The digital-modes window's running costs at 48 kHz: the modem host with its three
// channels at real-time pace (share of one core), the CPU time per second of audio, how late
// a received character reaches the window after its last sample, and how long a waterfall
// row holds the window's thread. Usage: bench_modem_host [seconds] [seed]
#include "foundation/bench_support.h"
#include "radio/digital/modem_host.h"
#include "radio/modem/channel_simulator.h"
#include "radio/modem/memory_audio.h"
#include "radio/modem_views/txmmv_level.h"
#include "radio/modem_views/txmmv_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <mutex>

using namespace zel;
using namespace zel::digital;

namespace {

constexpr int kRate = 48000;

// A BPSK31 transmission at the card's rate, and where each character's last sample falls.
struct Recording {
    std::vector<float> samples;
    std::vector<std::pair<std::size_t, char>> charEnds;
};

Recording makeRecording(int seconds, std::uint32_t seed) {
    modem::TMMVARI tx(kRate);
    tx.bActive = true;
    Recording r;
    std::string text;
    for (int i = 0; text.size() < std::size_t(seconds) * 4; ++i)
        text += "CQ DE EA4ZZ " + std::to_string(seed + i) + " ";
    // A character ends with the second zero of its "00" gap: the transmitter reports it as
    // that symbol stands at full strength, which is where a symbol of the recording begins.
    // The report comes while the block holding that moment is being made, and the front end
    // makes its audio ahead in chunks, so the block's start is up to 26 ms early: the symbol
    // boundary at or after it is the moment itself (one symbol is 1536 samples at 48 kHz,
    // the first begins at sample 0; the resampler's own 2 ms are left in).
    constexpr std::size_t kSymbolSamples = kRate * 32 / 1000;
    tx.OnRxChar = [&](int, const std::string& s, int) {
        const std::size_t at = (r.samples.size() + kSymbolSamples - 1) / kSymbolSamples * kSymbolSamples;
        if (!s.empty()) r.charEnds.push_back({at, s[0]});
    };
    tx.SendText(text);
    tx.bTX = true;
    tx.bReqRX = true;
    std::vector<float> block(480);
    while (r.samples.size() < std::size_t(seconds) * kRate) {
        std::fill(block.begin(), block.end(), 0.0f);
        tx.pullTx(block);
        r.samples.insert(r.samples.end(), block.begin(), block.end());
    }
    modem::addNoise(r.samples, 0.02, seed);
    return r;
}

// Plays a recording at the pace of the wall clock, as a card would deliver it.
class PacedDevice final : public modem::AudioDevice {
  public:
    explicit PacedDevice(const std::vector<float>& s) : samples_(s) {
        start_ = std::chrono::steady_clock::now();
    }
    int sampleRate() const override { return kRate; }
    std::size_t read(std::span<float> out) override {
        const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
        const std::size_t due = std::min(samples_.size(), std::size_t(t * kRate));
        const std::size_t n = std::min(out.size(), due - pos_);
        std::copy_n(samples_.begin() + long(pos_), n, out.begin());
        pos_ += n;
        return n;
    }
    std::size_t write(std::span<const float> in) override { return in.size(); }
    std::size_t queuedForPlaying() const override { return 0; }
    std::chrono::steady_clock::time_point start() const { return start_; }

  private:
    const std::vector<float>& samples_;
    std::size_t pos_ = 0;
    std::chrono::steady_clock::time_point start_;
};

void setUp(ModemHost& host) {
    host.withModem([](ModemChannels& c) {
        c.main.bActive = true;
        c.main.wRxCarrier = 1000;
        for (modem::TMMVARI* s : {&c.scan1, &c.scan2}) {
            s->bActive = true;
            s->bNET = false;
        }
        c.scan1.wRxCarrier = 700;
        c.scan2.wRxCarrier = 1800;
    });
}

// Where the decoder itself gives each character (sample index), with no host in between:
// what the mode needs to see after a code word (the gap after it, the filters) before it can
// print it.
std::vector<std::size_t> decoderDelays(const Recording& rec) {
    modem::TMMVARI rx(kRate);
    rx.bActive = true;
    rx.wRxCarrier = 1000;
    std::vector<std::size_t> decodedAt;
    std::size_t pushed = 0, next = 0;
    std::vector<std::size_t> delays;
    rx.OnRxChar = [&](int, const std::string& s, int) {
        for (std::size_t k = next; k < rec.charEnds.size() && k < next + 8; ++k)
            if (!s.empty() && rec.charEnds[k].second == s[0]) {
                delays.push_back(pushed > rec.charEnds[k].first ? pushed - rec.charEnds[k].first : 0);
                next = k + 1;
                break;
            }
    };
    for (std::size_t i = 0; i < rec.samples.size(); i += 480) {
        const std::size_t n = std::min<std::size_t>(480, rec.samples.size() - i);
        pushed = i + n;
        rx.pushRx(std::span<const float>(rec.samples.data() + i, n));
    }
    return delays;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, atoi(argv[1])) : 20;
    const std::uint32_t seed = argc > 2 ? std::uint32_t(atoi(argv[2])) : 11;
    const Recording rec = makeRecording(seconds, seed);

    // 1. CPU time per second of audio, flat out on the memory backend.
    {
        ModemHost host(kRate);
        setUp(host);
        auto dev = std::make_unique<modem::MemoryAudioDevice>(kRate);
        dev->setRecording(rec.samples, 480);
        auto* d = dev.get();
        host.start(std::move(dev), 0, 100);
        const double c0 = bench::processCpuMs() / 1e3;
        while (!d->recordingDone())
            host.pumpOnce();
        const double perSecond = (bench::processCpuMs() / 1e3 - c0) / seconds * 100.0;
        std::printf("%-52s %6.2f %% of a core   target <= 5 %%  %s\n",
                    "host + 3 channels, CPU per second of audio", perSecond,
                    perSecond <= 5.0 ? "PASS" : "FAIL");
    }

    // 2. Real-time pace with the window's views: CPU share, character latency, draw cost.
    ModemHost host(kRate);
    setUp(host);
    TXMMVView view, strip;
    TXMMVLvl level;
    view.resize(900, 200);
    strip.resize(900, 30);
    level.resize(16, 120);
    view.show();
    strip.show();
    level.show();
    QList<double> latenciesMs, drawMs;
    int rows = 0;
    std::size_t nextChar = 0;
    QString got;
    PacedDevice* paced = nullptr;
    QObject::connect(&host, &ModemHost::rxChar, &app, [&](int ch, const QString& t, int) {
        if (ch != 0 || !paced) return;
        got += t;
        const double now =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - paced->start()).count();
        // Match in order against what was sent; a character the decoder missed is skipped.
        for (std::size_t k = nextChar; k < rec.charEnds.size() && k < nextChar + 8; ++k)
            if (QString(QChar(rec.charEnds[k].second)) == t) {
                latenciesMs << (now - double(rec.charEnds[k].first) / kRate) * 1000.0;
                nextChar = k + 1;
                break;
            }
    });
    QObject::connect(&host, &ModemHost::drawFft, &app, [&] {
        QElapsedTimer t;
        t.start();
        const auto h = host.mainHandle();
        host.withModem([&](ModemChannels&) {
            view.Draw(h);
            level.Draw(h);
            strip.Draw(h);
        });
        view.repaint();
        strip.repaint();
        level.repaint();
        drawMs << double(t.nsecsElapsed()) / 1e6;
        ++rows;
    });
    auto device = std::make_unique<PacedDevice>(rec.samples);
    paced = device.get();
    const double c0 = bench::processCpuMs() / 1e3;
    QElapsedTimer wall;
    wall.start();
    host.start(std::move(device), 10, 150);
    QTimer::singleShot(seconds * 1000, &app, &QApplication::quit);
    app.exec();
    const double cpuAll = (bench::processCpuMs() / 1e3 - c0) / (double(wall.elapsed()) / 1000.0) * 100.0;
    host.stop();
    std::sort(latenciesMs.begin(), latenciesMs.end());
    std::sort(drawMs.begin(), drawMs.end());
    const double p95 = latenciesMs.isEmpty() ? 1e9 : latenciesMs.at(int(latenciesMs.size() * 95 / 100));
    QList<double> decoderMs;
    for (std::size_t d : decoderDelays(rec))
        decoderMs << double(d) * 1000.0 / kRate;
    const double decoderMedian = decoderMs.isEmpty() ? 0.0 : bench::median(decoderMs);
    const double hostPart = bench::median(latenciesMs) - decoderMedian;
    const double p99Draw = drawMs.isEmpty() ? 1e9 : drawMs.at(int(drawMs.size() * 99 / 100));
    const double worstDraw = drawMs.isEmpty() ? 1e9 : drawMs.last();
    const double rowsPerSecond = rows / (double(wall.elapsed()) / 1000.0);
    std::printf("%-52s %6.2f %% of a core   (with views; host target <= 5 %%)\n",
                "real-time pace, whole process", cpuAll);
    std::printf("%-52s %6.1f ms (median %.1f, %lld chars)  target <= 100 ms  %s\n",
                "received character after its last sample, 95th pct", p95,
                latenciesMs.isEmpty() ? 0.0 : bench::median(latenciesMs), qlonglong(latenciesMs.size()),
                p95 <= 100.0 ? "PASS" : "FAIL");
    std::printf("%-52s %6.1f ms (median; the BPSK31 decoder alone needs %.1f ms)\n",
                "  of which the host and the window's thread", hostPart, decoderMedian);
    std::printf("%-52s %6.1f /s   target >= 10 /s  %s\n", "waterfall rows", rowsPerSecond,
                rowsPerSecond >= 10 ? "PASS" : "FAIL");
    // The worst single frame mostly measures the machine's scheduler; the 99th percentile
    // is what the operator feels.
    std::printf("%-52s %6.2f ms (median %.2f, worst %.2f)  target <= 5 ms  %s\n",
                "UI thread per waterfall frame, 99th pct", p99Draw,
                drawMs.isEmpty() ? 0.0 : bench::median(drawMs), worstDraw, p99Draw <= 5.0 ? "PASS" : "FAIL");
    std::printf("decoded %lld characters of %lld sent in the first %d s; peak memory %lld kB\n",
                qlonglong(got.size()), qlonglong(rec.charEnds.size()), seconds,
                qlonglong(bench::residentKb()));
    return 0;
}
