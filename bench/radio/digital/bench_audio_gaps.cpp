// Transmitted audio through a real sound device on a busy machine: the window's path (the
// card opened by openSoundCard, the modem host pumping it) sends RTTY for a minute into a
// PulseAudio null sink of our own while other processes keep every core busy; the sink's
// monitor is recorded and every silent stretch inside the transmission is a gap on the air.
// It prints the gaps found in the recording and the card's own underflow count against the
// target, 0, with PASS or FAIL.
//
// Usage: bench_audio_gaps [seconds] [load workers] [low]
//   seconds: how long to transmit (60); load workers: stress-ng CPU workers started for the
//   run (default: one per core; 0 for none); "low" opens the card at its low default latency,
//   as it was opened before, for comparison (where real time is granted: without it the card
//   still buffers its least for ordinary threads).
#include "peers/pulse_null_sink.h"
#include "radio/digital/modem_host.h"
#include "radio/digital/sound_card.h"
#include "radio/modem/portaudio_device.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <thread>

using namespace zel;
using namespace zel::digital;

namespace {

constexpr int kRate = 48000;
// A stretch this long (1 ms) below a twentieth of the carrier's level is a gap: a sine at the
// RTTY tones stays that low for well under a tenth of a millisecond at its zero crossings.
constexpr std::size_t kGapSamples = kRate / 1000;

QString loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("?");
    return QString::fromLatin1(f.readAll()).section(QLatin1Char(' '), 0, 2);
}

struct Gaps {
    int count = 0;
    double longestMs = 0;
    double transmittedSeconds = 0;
};

Gaps findGaps(const std::vector<float>& audio) {
    Gaps g;
    float peak = 0;
    for (float s : audio)
        peak = std::max(peak, std::abs(s));
    if (peak <= 0) return g;
    const float quiet = peak / 20;
    // The transmission: from its first loud sample to its last (the fade at the end included).
    const auto first =
        std::find_if(audio.begin(), audio.end(), [&](float s) { return std::abs(s) >= quiet; }) -
        audio.begin();
    const auto last = audio.rend() - std::find_if(audio.rbegin(), audio.rend(),
                                                  [&](float s) { return std::abs(s) >= quiet; });
    g.transmittedSeconds = double(last - first) / kRate;
    std::size_t run = 0;
    for (auto i = first; i < last; ++i) {
        if (std::abs(audio[std::size_t(i)]) < quiet) {
            ++run;
            continue;
        }
        if (run >= kGapSamples) {
            ++g.count;
            g.longestMs = std::max(g.longestMs, 1000.0 * double(run) / kRate);
        }
        run = 0;
    }
    return g;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    const int workers = argc > 2 ? std::max(0, std::atoi(argv[2])) : int(std::thread::hardware_concurrency());
    const bool lowLatency = argc > 3 && QByteArray(argv[3]) == "low";

    test::PulseNullSink sink;
    if (const QString why = sink.start(); !why.isEmpty()) {
        std::printf("No PulseAudio null sink (%s): nothing measured.\n", qPrintable(why));
        return 0;
    }
    QProcess load;
    if (workers > 0) {
        load.start(QStringLiteral("stress-ng"), {QStringLiteral("--cpu"), QString::number(workers),
                                                 QStringLiteral("--timeout"), QString::number(seconds + 30)});
        if (!load.waitForStarted(5000))
            std::printf("stress-ng did not start: the machine's own load only.\n");
        QThread::sleep(3);
    }
    std::printf("Load average before: %s (stress-ng CPU workers: %d, cores: %u)\n", qPrintable(loadAverage()),
                workers, std::thread::hardware_concurrency());
    // Whether the card's and the pump's threads may run in the real-time class here (they ask
    // for it and go on without it when refused): the figure means most where it is refused.
    bool realtime = false;
    std::thread([&] { realtime = modem::preferRealtime(1); }).join();
    std::printf("Real-time scheduling for the audio threads: %s\n", realtime ? "granted" : "refused");

    std::unique_ptr<modem::AudioDevice> device;
    QString error;
    if (lowLatency) {
        auto card = std::make_unique<modem::PortAudioDevice>();
        std::string why;
        if (card->open(-1, -1, kRate, why)) device = std::move(card);
        error = QString::fromStdString(why);
    } else {
        device = openSoundCard({QString(), QString(), kRate}, &error);
    }
    if (!device) {
        std::printf("The sound card did not open: %s\n", qPrintable(error));
        return 0;
    }
    if (auto* card = dynamic_cast<modem::PortAudioDevice*>(device.get()))
        std::printf("Card output latency: %.0f ms%s\n", 1000 * card->outputLatencySeconds(),
                    lowLatency ? " (low default, for comparison)" : "");

    // The monitor of the sink: what went on the air.
    QProcess recorder;
    std::vector<float> recorded;
    QObject::connect(&recorder, &QProcess::readyReadStandardOutput, [&] {
        const QByteArray bytes = recorder.readAllStandardOutput();
        const std::size_t n = std::size_t(bytes.size()) / sizeof(float);
        const std::size_t at = recorded.size();
        recorded.resize(at + n);
        std::memcpy(recorded.data() + at, bytes.constData(), n * sizeof(float));
    });
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("-s"), sink.server(), QStringLiteral("-d"), test::PulseNullSink::monitor(),
                    QStringLiteral("--format=float32le"), QStringLiteral("--rate=%1").arg(kRate),
                    QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=100")});
    if (!recorder.waitForStarted(5000)) {
        std::printf("parec did not start: nothing measured.\n");
        return 0;
    }

    ModemHost host;
    modem::AudioGapCounts gaps;
    bool failed = false;
    QObject::connect(&host, &ModemHost::audioGaps, [&](qulonglong out, qulonglong in) { gaps = {out, in}; });
    QObject::connect(&host, &ModemHost::audioFailed, [&](const QString& text) {
        failed = true;
        std::printf("The card failed: %s\n", qPrintable(text));
    });
    host.withModem([](ModemChannels& c) {
        c.main.bActive = true;
        c.main.wMode = 6; // RTTY/U
        c.main.dblSpeed = 45.45;
        c.main.wRxCarrier = 1500;
        c.main.wModGain = 16384;
    });
    host.start(std::move(device));
    QString text;
    while (text.size() < seconds * 10)
        text += QStringLiteral("RYRYRY CQ DE EA4ZZZ EA4ZZZ K ");
    host.setTransmitText(text);
    QThread::msleep(500);
    host.withModem([](ModemChannels& c) { c.main.bTX = true; });
    // The bench's own thread sleeps while the card plays, as the window's does: a loop polling
    // for events would be one more busy thread beside the load.
    QEventLoop playing;
    QTimer::singleShot(seconds * 1000, &playing, &QEventLoop::quit);
    QObject::connect(&host, &ModemHost::audioFailed, &playing, &QEventLoop::quit);
    playing.exec();
    host.withModem([](ModemChannels& c) { c.main.bTX = false; });
    QThread::msleep(600);
    QCoreApplication::processEvents();
    host.stop();
    QCoreApplication::processEvents();
    const QString loadAfter = loadAverage();
    recorder.terminate();
    recorder.waitForFinished(5000);
    if (load.state() != QProcess::NotRunning) {
        load.terminate();
        load.waitForFinished(10000);
    }

    const Gaps found = findGaps(recorded);
    std::printf("Load average at the end: %s\n", qPrintable(loadAfter));
    std::printf("Transmitted %.1f s of RTTY 45.45 at 48000 Hz through the null sink\n",
                found.transmittedSeconds);
    std::printf("Card underflows counted: %llu (received audio lost: %llu)\n",
                static_cast<unsigned long long>(gaps.outputUnderflows),
                static_cast<unsigned long long>(gaps.inputOverflows));
    const bool enough = found.transmittedSeconds >= 0.9 * seconds;
    const bool pass = enough && !failed && found.count == 0 && gaps.outputUnderflows == 0;
    std::printf("Gaps of 1 ms or more on the air over %d s: %d (longest %.1f ms)   target 0   %s\n", seconds,
                found.count, found.longestMs, pass ? "PASS" : "FAIL");
    return 0;
}
