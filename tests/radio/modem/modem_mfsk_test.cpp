// MFSK between two modems: every speed of the list, both sidebands, the varicode, and noise.
#include "loopback.h"

#include "radio/modem/channel_simulator.h"
#include "radio/modem/mfsk_codec.h"
#include "radio/modem/mfsk_varicode.h"

#include <QtTest>

using namespace zel::modem;
using namespace modemtest;

class ModemMfskTest : public QObject {
    Q_OBJECT

  private slots:
    void varicodeRoundTrip();
    void speedsMapToTheCommonModes();
    void tonesAsAnotherProgramSendsThem();
    void textArrivesWhole_data();
    void textArrivesWhole();
    void errorRateBoundedAtLowSnr();
    void weakSignalWhereverItSits_data();
    void weakSignalWhereverItSits();
    void squelchPassesWhatTheDecoderCopies_data();
    void squelchPassesWhatTheDecoderCopies();
    void noiseNeverPrints_data();
    void noiseNeverPrints();
    void frequencyErrorNearHalfASpacing_data();
    void frequencyErrorNearHalfASpacing();
};

// Every byte's word, sent back to back, comes out again: a wrong entry in the table breaks
// the cut between words or the lookup.
void ModemMfskTest::varicodeRoundTrip() {
    QCOMPARE(std::string(mfskvaricode::encode(' ')), std::string("100"));
    QCOMPARE(std::string(mfskvaricode::encode('e')), std::string("1000"));
    QCOMPARE(std::string(mfskvaricode::encode('\r')), std::string("10101100"));
    mfskvaricode::Decoder decoder;
    std::vector<int> heard;
    auto feed = [&](std::string_view word) {
        for (char c : word)
            if (const int b = decoder.push(c == '1'); b >= 0) heard.push_back(b);
    };
    feed(std::string(30, '0')); // as after a preamble
    for (int b = 0; b < 256; ++b)
        feed(mfskvaricode::encode(static_cast<std::uint8_t>(b)));
    feed("1");
    QCOMPARE(static_cast<int>(heard.size()), 256);
    for (int b = 0; b < 256; ++b)
        QCOMPARE(heard[static_cast<std::size_t>(b)], b);
}

void ModemMfskTest::speedsMapToTheCommonModes() {
    struct Expected {
        double speed;
        int tones;
        double rate;
    };
    for (const Expected& e :
         {Expected{3.9063, 32, 3.90625}, Expected{7.8125, 32, 7.8125}, Expected{10.767, 16, 11025.0 / 1024},
          Expected{15.625, 16, 15.625}, Expected{21.533, 16, 11025.0 / 512}, Expected{31.25, 8, 31.25},
          Expected{32, 16, 31.25}, Expected{62.5, 16, 62.5}}) {
        const MfskVariant v = mfskVariantForSpeed(e.speed, false);
        QCOMPARE(v.tones, e.tones);
        QCOMPARE(v.symbolRate, e.rate);
        QCOMPARE(1 << v.bitsPerSymbol, e.tones);
    }
}

// The tones fldigi sent for CR STX CR "cq de ea4zzz fldigi test 599 k" in MFSK16 (upper
// sideband), from its first tone after the preamble: Gray code, interleaver, code and varicode
// all have to agree with it.
void ModemMfskTest::tonesAsAnotherProgramSendsThem() {
    const std::vector<int> heardFromPeer = {15, 0,  0,  0,  15, 0,  15, 15, 0,  15, 8,  15, 15, 8, 7,
                                            15, 7,  8,  8,  15, 8,  3,  11, 3,  0,  12, 4,  11, 0, 0,
                                            13, 15, 14, 12, 8,  15, 2,  4,  14, 11, 6,  8,  6,  13};
    MfskEncoder encoder(mfskVariantForSpeed(15.625, false), 8000);
    modemtest::TextFeed feed;
    feed.text = "\r\x02\rcq de ea4zzz fldigi test 599 k";
    std::vector<Complex> baseband(8000 * 40);
    baseband.resize(encoder.generate(baseband, feed));
    std::vector<int> tones;
    for (std::size_t middle = 256; middle + 1 < baseband.size(); middle += 512) {
        const double hz = std::arg(baseband[middle + 1] * std::conj(baseband[middle])) * 8000 / (2 * M_PI);
        tones.push_back(static_cast<int>(std::lround(hz / 15.625 + 7.5)));
    }
    const auto first = std::find_if(tones.begin(), tones.end(), [](int t) { return t != 0; });
    QVERIFY(first - tones.begin() >= 16); // the preamble is the lowest tone
    QVERIFY(tones.end() - first >= static_cast<long>(heardFromPeer.size()));
    QCOMPARE(std::vector<int>(first, first + static_cast<long>(heardFromPeer.size())), heardFromPeer);
}

void ModemMfskTest::textArrivesWhole_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("baud");
    for (double baud : {3.9063, 7.8125, 10.767, 15.625, 21.533, 31.25, 32.0, 62.5})
        QTest::addRow("MFSK/U %g", baud) << int(kModeMfskUpper) << baud;
    QTest::newRow("MFSK/L 15.625") << int(kModeMfskLower) << 15.625;
    QTest::newRow("MFSK/L 31.25") << int(kModeMfskLower) << 31.25;
}

void ModemMfskTest::textArrivesWhole() {
    QFETCH(int, mode);
    QFETCH(double, baud);
    const std::string text = baud < 5 ? "cq de ea4zzz k" : "cq de ea4zzz 599 tu 73 <Ñ> {ok}";
    const auto audio = throughRadio(transmit({mode, baud, 1501, 8000}, text, 1.0), 10.0, 3, 1.0);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = mode;
    receiver.dblSpeed = baud;
    receiver.wRxCarrier = 1500;
    QCOMPARE(QString::fromStdString(listen(receiver, audio).text), QString::fromStdString(text));
    // Reversed tone order reads as nonsense.
    TMMVARI wrongSide;
    wrongSide.bActive = true;
    wrongSide.wMode = mode == kModeMfskUpper ? kModeMfskLower : kModeMfskUpper;
    wrongSide.dblSpeed = baud;
    wrongSide.wRxCarrier = 1500;
    QVERIFY(listen(wrongSide, audio).text.find("ea4zzz") == std::string::npos);
}

void ModemMfskTest::errorRateBoundedAtLowSnr() {
    const std::string text = repeatedText("the quick brown fox jumps over the lazy dog 0123456789 ", 250);
    const auto audio = throughRadio(transmit({kModeMfskUpper, 15.625, 1004, 8000}, text), -10.0, 17);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = kModeMfskUpper;
    receiver.dblSpeed = 15.625;
    receiver.wRxCarrier = 1000;
    const Heard heard = listen(receiver, audio);
    const double cer = characterErrorRate(text, heard.text);
    QVERIFY2(
        cer < 0.03,
        qPrintable(QStringLiteral("CER %1 at -10 dB: %2").arg(cer).arg(QString::fromStdString(heard.text))));
}

void ModemMfskTest::weakSignalWhereverItSits_data() {
    QTest::addColumn<int>("carrier");
    QTest::newRow("across two floor blocks") << 1000;
    QTest::newRow("filling one floor block") << 1375;
}

// MFSK16 is as wide as one block of the noise floor's estimate (250 Hz): sitting in the middle
// of one, it must not be taken for the floor under itself, which would shut the squelch on it.
void ModemMfskTest::weakSignalWhereverItSits() {
    QFETCH(int, carrier);
    const std::string text = repeatedText("the quick brown fox jumps over the lazy dog 0123456789 ", 120);
    const auto audio = throughRadio(transmit({kModeMfskUpper, 15.625, carrier + 1, 8000}, text), -10.0, 29);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = kModeMfskUpper;
    receiver.dblSpeed = 15.625;
    receiver.wRxCarrier = carrier;
    const Heard heard = listen(receiver, audio);
    QVERIFY2(editDistance(text, heard.text) <= 3, heard.text.c_str());
}

void ModemMfskTest::squelchPassesWhatTheDecoderCopies_data() {
    QTest::addColumn<int>("carrier");
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("1000 Hz") << 1000 << 31u;
    QTest::newRow("1375 Hz") << 1375 << 32u;
    QTest::newRow("1800 Hz") << 1800 << 33u;
}

// MFSK16 near its limit (-14 dB): the default squelch lets through about what the decoder
// copies with the squelch open, since the decoder itself keeps noise out.
void ModemMfskTest::squelchPassesWhatTheDecoderCopies() {
    QFETCH(int, carrier);
    QFETCH(unsigned, seed);
    const std::string text =
        repeatedText("cq cq de ea4zzz ea4zzz, qth madrid in80dk, ur rst 599 tnx 73. ", 250);
    const auto audio = throughRadio(transmit({kModeMfskUpper, 15.625, carrier + 2, 8000}, text), -14.0, seed);
    double cer[2] = {0, 0};
    for (int squelch : {0, 1}) {
        TMMVARI receiver;
        receiver.bActive = true;
        receiver.wMode = kModeMfskUpper;
        receiver.dblSpeed = 15.625;
        receiver.wRxCarrier = carrier;
        if (squelch == 0) receiver.wSQLevel = 0; // the other keeps the default
        cer[squelch] = characterErrorRate(text, listen(receiver, audio).text);
    }
    QVERIFY2(cer[1] <= cer[0] + 0.10,
             qPrintable(
                 QStringLiteral("CER %1 with the default squelch, %2 with it open").arg(cer[1]).arg(cer[0])));
}

void ModemMfskTest::noiseNeverPrints_data() {
    QTest::addColumn<double>("baud");
    QTest::newRow("MFSK16") << 15.625;
    QTest::newRow("MFSK8") << 7.8125;
    QTest::newRow("MFSK31") << 31.25;
}

// Noise loud enough to hold the squelch open decodes to a character now and then; the decoder
// itself must tell it from a coded signal.
void ModemMfskTest::noiseNeverPrints() {
    QFETCH(double, baud);
    MfskDecoder decoder(mfskVariantForSpeed(baud, false), 8000);
    struct Sink : DecoderSink {
        std::string text;
        void decodedByte(std::uint8_t byte) override { text += static_cast<char>(byte); }
        void frequencyError(double, double) override {}
    } sink;
    std::vector<float> noise(8000 * 90 * 2, 0.0f);
    addNoise(noise, 1.0, 23);
    std::vector<Complex> baseband(noise.size() / 2);
    for (std::size_t i = 0; i < baseband.size(); ++i)
        baseband[i] = {noise[2 * i], noise[2 * i + 1]};
    const RxContext open{true, 1000};
    for (std::size_t i = 0; i < baseband.size(); i += 512)
        decoder.process(
            std::span<const Complex>(baseband.data() + i, std::min<std::size_t>(512, baseband.size() - i)),
            open, sink);
    QVERIFY2(sink.text.empty(), sink.text.c_str());
}

void ModemMfskTest::frequencyErrorNearHalfASpacing_data() {
    QTest::addColumn<bool>("lowerSideband");
    QTest::addColumn<double>("spacings");
    // The preamble is the lowest tone on the upper sideband, the highest on the lower; the
    // receiver tuned a little above or below it.
    QTest::newRow("MFSK16/U 0.4 below") << false << -0.40;
    QTest::newRow("MFSK16/U 0.43 below") << false << -0.43;
    QTest::newRow("MFSK16/L 0.4 above") << true << 0.40;
    QTest::newRow("MFSK16/L 0.43 above") << true << 0.43;
}

// A tone held nearly half a spacing off its place (the preamble of a receiver tuned a little
// off) turns by nearly half a turn over a symbol: with some noise a reading wraps round to
// the far side, and every such reading pulls the carrier the wrong way while the preamble,
// the one long run of held tones, goes by.
void ModemMfskTest::frequencyErrorNearHalfASpacing() {
    QFETCH(bool, lowerSideband);
    QFETCH(double, spacings);
    const MfskVariant variant = mfskVariantForSpeed(15.625, lowerSideband);
    const double offsetHz = spacings * variant.symbolRate;
    // Ten seconds of the preamble's tone, about 13 dB over the noise in one tone's bandwidth.
    const double preambleTone = lowerSideband ? variant.tones - 1 : 0;
    std::vector<float> noise(8000 * 10 * 2, 0.0f);
    addNoise(noise, 3.5, 41);
    Oscillator tone;
    tone.setFrequency((preambleTone - (variant.tones - 1) / 2.0 + spacings) * variant.symbolRate, 8000);
    std::vector<Complex> signal(noise.size() / 2);
    for (std::size_t i = 0; i < signal.size(); ++i) {
        const auto p = tone.next();
        signal[i] = Complex(static_cast<float>(p.real()) + noise[2 * i],
                            static_cast<float>(p.imag()) + noise[2 * i + 1]);
    }
    struct Sink : DecoderSink {
        double side = 0;
        double toward = 0, wrapped = 0; // weights of the readings
        void decodedByte(std::uint8_t) override {}
        void frequencyError(double hz, double weight) override {
            // A wrapped reading lies on the far side, a whole spacing from the true one; noise
            // heard on another tone now and then reads anything.
            (hz * side < 0 && std::fabs(hz) > 0.75 * std::fabs(side) ? wrapped : toward) += weight;
        }
    } sink;
    sink.side = offsetHz;
    MfskDecoder decoder(variant, 8000);
    for (std::size_t i = 0; i < signal.size(); i += 512)
        decoder.process(
            std::span<const Complex>(signal.data() + i, std::min<std::size_t>(512, signal.size() - i)),
            RxContext{true, 1000}, sink);
    QVERIFY(sink.toward > 10);
    QVERIFY2(sink.wrapped == 0, qPrintable(QStringLiteral("%1 of %2 read on the wrong side")
                                               .arg(sink.wrapped)
                                               .arg(sink.wrapped + sink.toward)));
}

QTEST_GUILESS_MAIN(ModemMfskTest)
#include "modem_mfsk_test.moc"
