// Audio paths: WAV files, the memory device driven like a sound card, a 48 kHz card through
// the resamplers, and notches.
#include "loopback.h"

#include "radio/modem/channel_simulator.h"
#include "radio/modem/memory_audio.h"
#include "radio/modem/portaudio_device.h"
#include "radio/modem/spsc_ring.h"

#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtTest>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <unistd.h>

using namespace zel::modem;
using namespace modemtest;

class ModemAudioTest : public QObject {
    Q_OBJECT

  private slots:
    void wavFileCarriesATransmission();
    void badWavFilesAreRefused_data();
    void badWavFilesAreRefused();
    void cardAt48kHzBothWays();
    void notchRemovesACarrier();
    void ringKeepsOrderAndBounds();
    void silentCardIsLostOnlyPastItsLimit_data();
    void silentCardIsLostOnlyPastItsLimit();
    void missingSoundCardIsReported();
    void startingTheSoundSystemIsQuiet();
};

// A transmission saved to WAV, read back and played through the memory device into a
// receiver that is fed only by exchangeAudio, as the sound card pump does.
void ModemAudioTest::wavFileCarriesATransmission() {
    QTemporaryDir dir;
    const std::string path = dir.filePath("qso.wav").toStdString();
    const std::string text = "wav file test de ea4zzz";
    WavAudio wav{8000, transmit({kModeQpskUpper, 62.5, 1200, 8000}, text)};
    std::string error;
    QVERIFY(writeWavFile(path, wav, error));
    QVERIFY(!QFile::exists(dir.filePath("qso.wav.part")));
    const auto back = readWavFile(path, error);
    QVERIFY2(back.has_value(), error.c_str());
    QCOMPARE(back->sampleRate, 8000);
    QCOMPARE(back->samples.size(), wav.samples.size());
    for (std::size_t i = 0; i < wav.samples.size(); i += 997)
        QVERIFY(std::fabs(back->samples[i] - wav.samples[i]) < 1e-4);

    MemoryAudioDevice device(back->sampleRate);
    device.setRecording(back->samples, 441);
    TMMVARI receiver(device.sampleRate());
    receiver.bActive = true;
    receiver.wMode = kModeQpskUpper;
    receiver.dblSpeed = 62.5;
    receiver.wRxCarrier = 1200;
    std::string heard;
    receiver.OnRxChar = [&](int, const std::string& s, int) { heard += s; };
    while (!device.recordingDone())
        QCOMPARE(exchangeAudio(device, *receiver.frontEnd(), 256), 0);
    QCOMPARE(QString::fromStdString(heard), QString::fromStdString(text));
    // Receiving only: what went to the card was silence.
    QVERIFY(!device.played().empty());
    QCOMPARE(meanPower(device.played()), 0.0);
}

void ModemAudioTest::badWavFilesAreRefused_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    QTest::newRow("not riff") << QByteArray("hello world, not a wave file") << "no es un archivo WAV";
    QByteArray noData("RIFF\x24\x00\x00\x00WAVEfmt "
                      "\x10\x00\x00\x00\x01\x00\x01\x00\x40\x1f\x00\x00\x80\x3e\x00\x00\x02\x00\x10\x00",
                      36);
    QTest::newRow("no data chunk") << noData << "no tiene datos de sonido";
    QByteArray adpcm = noData;
    adpcm[20] = 2; // ADPCM
    adpcm.append("data\x04\x00\x00\x00\x01\x02\x03\x04", 12);
    QTest::newRow("compressed") << adpcm << "Formato de sonido no admitido";
}

void ModemAudioTest::badWavFilesAreRefused() {
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath("bad.wav");
    {
        std::ofstream out(path.toStdString(), std::ios::binary);
        out.write(content.constData(), content.size());
    }
    std::string error;
    QVERIFY(!readWavFile(path.toStdString(), error).has_value());
    QVERIFY2(QString::fromStdString(error).contains(message), error.c_str());
    QVERIFY(!readWavFile(dir.filePath("missing.wav").toStdString(), error).has_value());
    QVERIFY(QString::fromStdString(error).startsWith("No se puede abrir"));
}

void ModemAudioTest::cardAt48kHzBothWays() {
    const std::string text = "resampled both ways 73";
    const auto audio = transmit({kModeBpsk, 125.0, 1800, 48000}, text);
    TMMVARI receiver(48000);
    receiver.bActive = true;
    receiver.dblSpeed = 125.0;
    receiver.wRxCarrier = 1800;
    QCOMPARE(QString::fromStdString(listen(receiver, audio).text), QString::fromStdString(text));
    // And a 44.1 kHz card hearing an 8 kHz one.
    const auto narrow = transmit({kModeBpsk, 125.0, 900, 8000}, text);
    std::vector<float> wide;
    RationalResampler up(8000, 44100);
    up.process(narrow, wide);
    TMMVARI listener(44100);
    listener.bActive = true;
    listener.dblSpeed = 125.0;
    listener.wRxCarrier = 900;
    QCOMPARE(QString::fromStdString(listen(listener, wide).text), QString::fromStdString(text));
}

void ModemAudioTest::notchRemovesACarrier() {
    std::vector<float> tone(8000 * 3);
    for (std::size_t i = 0; i < tone.size(); ++i)
        tone[i] = 0.5f * static_cast<float>(std::sin(2 * M_PI * 1000.0 * i / 8000.0));
    addNoise(tone, 0.01, 2);
    TMMVARI modem;
    modem.bActive = true;
    modem.wRxCarrier = 1000;
    listen(modem, tone);
    const int withCarrier = modem.wSN;
    QVERIFY(withCarrier > 30);
    modem.AddNotchFreq(1000);
    modem.AddNotchFreq(2000);
    QCOMPARE(modem.notchFrequencies(), (std::vector<double>{1000.0, 2000.0}));
    listen(modem, tone);
    QVERIFY2(modem.wSN < withCarrier - 20, qPrintable(QString::number(modem.wSN)));
    modem.DeleteNotch(1);
    QCOMPARE(modem.notchFrequencies(), (std::vector<double>{1000.0}));
    modem.DeleteNotch(5); // no such notch
    modem.DeleteNotch(-1);
    QVERIFY(modem.notchFrequencies().empty());
}

void ModemAudioTest::ringKeepsOrderAndBounds() {
    SpscRing ring(100);
    std::vector<float> in(300);
    for (std::size_t i = 0; i < in.size(); ++i)
        in[i] = static_cast<float>(i);
    const std::size_t taken = ring.write(in);
    QVERIFY(taken >= 100 && taken < 300);
    std::vector<float> out(50);
    QCOMPARE(ring.read(out), std::size_t(50));
    QCOMPARE(out[49], 49.0f);
    QCOMPARE(ring.write(std::span<const float>(in.data() + taken, 50)), std::size_t(50));
    std::vector<float> rest(1000);
    const std::size_t n = ring.read(rest);
    QCOMPARE(n, taken);
    QCOMPARE(rest[0], 50.0f);
    QCOMPARE(rest[n - 1], static_cast<float>(taken + 49));
}

// A card whose callback stays away counts as gone (the sound server went away) after 4 s once
// it has started; one still starting may stay silent much longer, as a stream through
// PulseAudio's ALSA plugin does on a busy machine before PortAudio starts it again.
void ModemAudioTest::silentCardIsLostOnlyPastItsLimit_data() {
    QTest::addColumn<bool>("started");
    QTest::addColumn<qint64>("silentMs");
    QTest::addColumn<bool>("lost");
    const qint64 running = PortAudioDevice::kStallLimitMs;
    const qint64 starting = PortAudioDevice::kStartLimitMs;
    QTest::newRow("running, just under its limit") << true << running - 1 << false;
    QTest::newRow("running, at its limit") << true << running << true;
    QTest::newRow("starting, past a running card's limit") << false << running + 2000 << false;
    QTest::newRow("starting, just under its limit") << false << starting - 1 << false;
    QTest::newRow("starting, at its limit") << false << starting << true;
}

void ModemAudioTest::silentCardIsLostOnlyPastItsLimit() {
    QFETCH(bool, started);
    QFETCH(qint64, silentMs);
    QFETCH(bool, lost);
    CallbackWatch watch(PortAudioDevice::kStallLimitMs, PortAudioDevice::kStartLimitMs);
    watch.restart(1000);
    // The first buffer goes out at once, then nothing comes.
    QVERIFY(!watch.stalled(5, started, 1010));
    QCOMPARE(watch.stalled(5, started, 1010 + silentMs), lost);
    // A callback that comes again is never a lost card.
    QVERIFY(!watch.stalled(6, started, 1010 + silentMs + 1));
}

// No real card is touched: a card number that cannot exist must fail with a message.
void ModemAudioTest::missingSoundCardIsReported() {
    PortAudioDevice device;
    std::string error;
    QVERIFY(!device.open(100000, 100000, 8000, error));
    QVERIFY(!device.isOpen());
    QVERIFY2(!error.empty() && error.rfind("No ", 0) == 0, error.c_str());
    std::vector<float> buffer(64);
    QCOMPARE(device.read(buffer), std::size_t(0));
    QCOMPARE(device.takeError(), 0);
}

// Asking for the cards and starting the sound system write nothing on the terminal when
// nothing is wrong (here: no card and no JACK server, which is no fault of the program).
void ModemAudioTest::startingTheSoundSystemIsQuiet() {
    QTemporaryFile capture;
    QVERIFY(capture.open());
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(capture.handle(), 2);
    {
        (void)PortAudioDevice::listCards();
        PortAudioDevice device;
    }
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    capture.seek(0);
    const QByteArray written = capture.readAll();
    QVERIFY2(!written.contains("ALSA lib") && !written.contains("jack") && !written.contains("Jack"),
             written.left(400).constData());
}

QTEST_GUILESS_MAIN(ModemAudioTest)
#include "modem_audio_test.moc"
