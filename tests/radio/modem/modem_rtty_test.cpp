// RTTY between two modems: Baudot with its shifts, both sidebands, every speed, and noise.
#include "loopback.h"

#include "radio/modem/channel_simulator.h"
#include "radio/modem/memory_audio.h"
#include "radio/modem/rtty_codec.h"

#include <QtTest>

#include <cmath>
#include <numbers>
#include <optional>

using namespace zel::modem;
using namespace modemtest;

namespace {
// What a teleprinter prints for `text`: capitals, a line break as CR LF.
std::string teleprinter(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\r')
            out += "\r\n";
        else
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}
} // namespace

class ModemRttyTest : public QObject {
    Q_OBJECT

  private slots:
    void baudotRoundTrip();
    void textArrivesWhole_data();
    void textArrivesWhole();
    void errorRateBoundedAtLowSnr();
    void copiesNearTheLimit_data();
    void copiesNearTheLimit();
    void copiesAnotherSendersTiming_data();
    void copiesAnotherSendersTiming();
    void learnsTheSendersPeriodInNoise();
    void risingNoiseIsNoStation_data();
    void risingNoiseIsNoStation();
    void runSurvivesOneBadStartBit_data();
    void runSurvivesOneBadStartBit();
    void doubtfulBitKeepsTheCase_data();
    void doubtfulBitKeepsTheCase();
};

void ModemRttyTest::baudotRoundTrip() {
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-?:().,'/ \r\n")) {
        const baudot::Code code = baudot::fromAscii(c);
        QVERIFY2(code.code >= 0, &c);
        QCOMPARE(baudot::toAscii(code.code, code.figures), c);
    }
    QCOMPARE(baudot::fromAscii('e').code, baudot::fromAscii('E').code);
    QCOMPARE(baudot::fromAscii('*').code, -1);
    QVERIFY(baudot::fromAscii(' ').eitherCase);
}

void ModemRttyTest::textArrivesWhole_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("baud");
    QTest::newRow("RTTY/U 45.45") << int(kModeRttyUpper) << 45.45;
    QTest::newRow("RTTY/L 45.45") << int(kModeRttyLower) << 45.45;
    QTest::newRow("RTTY/U 75") << int(kModeRttyUpper) << 75.0;
    QTest::newRow("RTTY/L 110") << int(kModeRttyLower) << 110.0;
}

// Figures after a space must be shifted again: the receiver unshifts on every space.
void ModemRttyTest::textArrivesWhole() {
    QFETCH(int, mode);
    QFETCH(double, baud);
    const std::string text = "cq test ea4zzz 599 5nn 14 73/qrp? ok.\rde dl1abc";
    const auto audio = throughRadio(transmit({mode, baud, 1507, 8000}, text, 1.0), 10.0, 5, 1.0);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = mode;
    receiver.dblSpeed = baud;
    receiver.wRxCarrier = 1500;
    QCOMPARE(QString::fromStdString(listen(receiver, audio).text), QString::fromStdString(teleprinter(text)));
    // The other sideband hears nothing sensible.
    TMMVARI wrongSide;
    wrongSide.bActive = true;
    wrongSide.wMode = mode == kModeRttyUpper ? kModeRttyLower : kModeRttyUpper;
    wrongSide.dblSpeed = baud;
    wrongSide.wRxCarrier = 1500;
    QVERIFY(listen(wrongSide, audio).text != teleprinter(text));
}

void ModemRttyTest::errorRateBoundedAtLowSnr() {
    const std::string text = repeatedText("THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG 0123456789 ", 250);
    const auto audio = throughRadio(transmit({kModeRttyUpper, 45.45, 1007, 8000}, text), -3.0, 13);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = kModeRttyUpper;
    receiver.dblSpeed = 45.45;
    receiver.wRxCarrier = 1000;
    const Heard heard = listen(receiver, audio);
    const double cer = characterErrorRate(text, heard.text);
    QVERIFY2(
        cer < 0.03,
        qPrintable(QStringLiteral("CER %1 at -3 dB: %2").arg(cer).arg(QString::fromStdString(heard.text))));
}

void ModemRttyTest::copiesNearTheLimit_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("baud");
    QTest::addColumn<double>("snrDb");
    QTest::addColumn<int>("offsetHz");
    // The same energy a bit at each speed: non-coherent FSK's bound puts 1 % of characters
    // wrong near -6.6 dB at 45.45 baud. Offsets the AFC has to find.
    QTest::newRow("RTTY/U 45.45 -5 dB") << int(kModeRttyUpper) << 45.45 << -5.0 << 23;
    QTest::newRow("RTTY/L 45.45 -5 dB") << int(kModeRttyLower) << 45.45 << -5.0 << -31;
    QTest::newRow("RTTY/U 50 -4.5 dB") << int(kModeRttyUpper) << 50.0 << -4.5 << 9;
    QTest::newRow("RTTY/U 75 -3 dB") << int(kModeRttyUpper) << 75.0 << -3.0 << -14;
}

// Near the limit of copy, a character now and then may go, but no run of them: a start bit
// misplaced by noise must not take the characters after it along.
void ModemRttyTest::copiesNearTheLimit() {
    QFETCH(int, mode);
    QFETCH(double, baud);
    QFETCH(double, snrDb);
    QFETCH(int, offsetHz);
    const std::string text = repeatedText("CQ DE EA4ZZZ UR 599 IN MADRID, NAME JOSE. 73 ES GL! ", 200);
    const auto audio = throughRadio(transmit({mode, baud, 1400 + offsetHz, 8000}, text), snrDb, 17);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = mode;
    receiver.dblSpeed = baud;
    receiver.wRxCarrier = 1400;
    const Heard heard = listen(receiver, audio);
    const auto errors = editDistance(teleprinter(text), heard.text);
    QVERIFY2(errors <= 4, qPrintable(QStringLiteral("%1 characters wrong of 200: %2")
                                         .arg(errors)
                                         .arg(QString::fromStdString(heard.text))));
}

namespace {
// Hands the encoder a text and notes the sample at which each character's stop bit ended,
// which in an unbroken run of letters is where the next one's start bit begins.
struct RecordingFeed : modemtest::TextFeed {
    const std::size_t* clock = nullptr;
    std::vector<std::size_t> ends;
    void byteSent(std::uint8_t) override { ends.push_back(*clock); }
};

// The whole transmission of the feed's text.
std::vector<Complex> transmitRecorded(const RttyVariant& variant, double rate, RecordingFeed& feed) {
    RttyEncoder encoder(variant, rate);
    std::size_t position = 0;
    feed.clock = &position;
    std::vector<Complex> air;
    Complex one[1];
    while (encoder.generate(one, feed) == 1) {
        air.push_back(one[0]);
        ++position;
    }
    feed.clock = nullptr;
    return air;
}

struct TextSink : DecoderSink {
    std::string text;
    void decodedByte(std::uint8_t byte) override { text += static_cast<char>(byte); }
    void frequencyError(double, double) override {}
};
} // namespace

void ModemRttyTest::copiesAnotherSendersTiming_data() {
    QTest::addColumn<QString>("recording");
    // minimodem's RTTY: stop bits other than 1.5, and a sender whose bit clock is off, so its
    // characters last from 7.4 to 8.2 bits of ours rather than 7.5.
    QTest::newRow("stop bits 1.4") << "minimodem_rtty_45.45_stop1.4.wav";
    QTest::newRow("clock 1 % fast, 7.43 bits") << "minimodem_rtty_45.9_stop1.5.wav";
    QTest::newRow("clock 2 % slow, 7.66 bits") << "minimodem_rtty_44.5_stop1.5.wav";
    QTest::newRow("stop bits 2, clock 2 % slow") << "minimodem_rtty_44.5_stop2.wav";
}

// A clean recording of another program prints without one error, whatever stop bits and
// clock it keeps: every character's bits are timed from its own start.
void ModemRttyTest::copiesAnotherSendersTiming() {
    QFETCH(QString, recording);
    std::string error;
    const auto wav = readWavFile(std::string(ZEL_MODEM_RECORDINGS "/") + recording.toStdString(), error);
    QVERIFY2(wav.has_value(), error.c_str());
    TMMVARI receiver(wav->sampleRate);
    receiver.bActive = true;
    receiver.wMode = kModeRttyUpper;
    receiver.dblSpeed = 45.45;
    receiver.wRxCarrier = 1500;
    std::vector<float> audio(static_cast<std::size_t>(wav->sampleRate), 0.0f);
    audio.insert(audio.end(), wav->samples.begin(), wav->samples.end());
    QCOMPARE(QString::fromStdString(listen(receiver, audio).text).trimmed(),
             QStringLiteral("CQ CQ DE EA4ZZZ PSE K. NOW QTH MADRID IN80DK UR RST 599 TNX 73"));
}

// minimodem's RTTY with 1.4 stop bits from a clock 1 % fast: characters of 7.33 bits of ours,
// the shortest a sender keeps. At -5 dB the receiver learns that period from the characters' own
// starts and reads them about as well as a sender keeping the book's 7.5 bits; timed at the
// book's period, or learning only from starts found within the span after a character read a
// little late, each character of a run is read further off its bits. (The decoder alone, on the
// tones mixed down: no squelch, no AFC.)
void ModemRttyTest::learnsTheSendersPeriodInNoise() {
    std::string error;
    const auto wav = readWavFile(ZEL_MODEM_RECORDINGS "/minimodem_rtty_45.9_stop1.4.wav", error);
    QVERIFY2(wav.has_value(), error.c_str());
    const auto loud = [](float v) { return std::fabs(v) > 1e-2f; };
    const auto first = std::find_if(wav->samples.begin(), wav->samples.end(), loud);
    const auto last = std::find_if(wav->samples.rbegin(), wav->samples.rend(), loud).base();
    const double power = meanPower(std::vector<float>(first, last));
    const std::string sent = "CQ CQ DE EA4ZZZ PSE K. NOW QTH MADRID IN80DK UR RST 599 TNX 73";
    std::size_t errors = 0;
    QString heard;
    for (unsigned seed = 1; seed <= 10; ++seed) {
        std::vector<float> audio = wav->samples;
        audio.insert(audio.end(), static_cast<std::size_t>(wav->sampleRate), 0.0f);
        addNoise(audio, noiseSigmaFor(power, -5.0, wav->sampleRate), seed);
        std::vector<Complex> baseband(audio.size());
        Oscillator down;
        down.setFrequency(1500, wav->sampleRate);
        for (std::size_t i = 0; i < audio.size(); ++i) {
            const auto p = down.next();
            baseband[i] = {static_cast<float>(audio[i] * p.real()), static_cast<float>(-audio[i] * p.imag())};
        }
        RttyDecoder decoder({45.45, false, 170.0}, wav->sampleRate);
        TextSink sink;
        decoder.process(baseband, RxContext{true, 1500}, sink);
        // Noise before and after the transmission prints what it prints: the text is sought
        // in what came out.
        std::size_t best = sent.size();
        const std::string out = sink.text;
        for (std::size_t from = 0; from <= out.size(); ++from)
            best = std::min(best, editDistance(sent, out.substr(from, sent.size())));
        errors += best;
        heard += QStringLiteral("\n") + QString::fromStdString(out);
    }
    QVERIFY2(
        errors <= 20,
        qPrintable(
            QStringLiteral("%1 characters wrong of %2:%3").arg(errors).arg(10 * sent.size()).arg(heard)));
}

void ModemRttyTest::risingNoiseIsNoStation_data() {
    QTest::addColumn<int>("cardRate");
    QTest::addColumn<unsigned>("seed");
    for (unsigned seed : {1u, 2u, 3u, 4u})
        QTest::newRow(qPrintable(QStringLiteral("8 kHz card, seed %1").arg(seed))) << 8000 << seed;
    for (unsigned seed : {1u, 2u, 3u, 4u})
        QTest::newRow(qPrintable(QStringLiteral("48 kHz card, seed %1").arg(seed))) << 48000 << seed;
}

// The card was silent until the rig's audio came: noise alone, as loud as it is under a
// station at -5 dB. No station is there, so the carrier stays where the operator put it and the
// squelch stays shut; a carrier walked off by the noise sits a shift away when the station
// starts, and reads its space as the mark.
void ModemRttyTest::risingNoiseIsNoStation() {
    QFETCH(int, cardRate);
    QFETCH(unsigned, seed);
    std::vector<float> air(static_cast<std::size_t>(cardRate), 0.0f);
    std::vector<float> noise(static_cast<std::size_t>(3 * cardRate), 0.0f);
    addNoise(noise, noiseSigmaFor(0.1, -5.0, cardRate), seed);
    air.insert(air.end(), noise.begin(), noise.end());
    TMMVARI receiver(cardRate);
    receiver.bActive = true;
    receiver.wMode = kModeRttyUpper;
    receiver.dblSpeed = 45.45;
    receiver.wRxCarrier = 1500;
    int furthest = 0;
    bool opened = false;
    receiver.OnDrawFFT = [&] {
        furthest = std::max(furthest, std::abs(receiver.wRxCarrier - 1500));
        opened = opened || receiver.squelchOpen();
    };
    const Heard heard = listen(receiver, air);
    QVERIFY2(furthest == 0 && !opened, qPrintable(QStringLiteral("carrier went %1 Hz off, squelch %2")
                                                      .arg(furthest)
                                                      .arg(opened ? "opened" : "shut")));
    QVERIFY(heard.text.empty());
}

void ModemRttyTest::runSurvivesOneBadStartBit_data() {
    QTest::addColumn<bool>("lowerSideband");
    QTest::addColumn<double>("baud");
    QTest::addColumn<bool>("dropout"); // the signal gone for the bit, or mark keyed in its place
    QTest::newRow("U 45.45, dropout") << false << 45.45 << true;
    QTest::newRow("U 45.45, mark") << false << 45.45 << false;
    QTest::newRow("L 50, dropout") << true << 50.0 << true;
    QTest::newRow("L 75, mark") << true << 75.0 << false;
}

// A run of characters keeps its timing through one start bit lost to a fade or a spike:
// read afresh from the next mark-to-space change, the characters after it would be framed
// on one of their data bits.
void ModemRttyTest::runSurvivesOneBadStartBit() {
    QFETCH(bool, lowerSideband);
    QFETCH(double, baud);
    QFETCH(bool, dropout);
    const RttyVariant variant{baud, lowerSideband, 170.0};
    const double rate = 8000;
    RecordingFeed feed;
    feed.text = "THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG THE QUICK BROWN FOX JUMPS OVER THE LAZY DOG";
    std::vector<Complex> air = transmitRecorded(variant, rate, feed);
    QCOMPARE(feed.ends.size(), feed.text.size());
    // The start bit of the 'T' in "OVER THE": 'T' begins with data bits in space, so a fresh
    // search from the next change to space would meet one of them.
    const std::size_t hit = feed.text.find("THE", 10);
    const auto from = feed.ends[hit - 1];
    const auto bit = static_cast<std::size_t>(std::lround(rate / baud));
    const double markHz = lowerSideband ? -85.0 : 85.0;
    const Complex turn = std::polar(1.0f, static_cast<float>(2 * std::numbers::pi * markHz / rate));
    for (std::size_t i = from; i < from + bit; ++i)
        air[i] = dropout ? Complex{} : air[i - 1] * turn;
    air.insert(air.end(), static_cast<std::size_t>(rate), Complex{});

    RttyDecoder decoder(variant, rate);
    TextSink sink;
    decoder.process(air, RxContext{true, 1000}, sink);
    QCOMPARE(QString::fromStdString(sink.text), QString::fromStdString(feed.text));
}

void ModemRttyTest::doubtfulBitKeepsTheCase_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("hit");    // the character one of whose data bits is hit
    QTest::addColumn<bool>("shift"); // the shift code sent before it, not the character
    QTest::addColumn<int>("bit");    // data bit 0..4
    QTest::addColumn<bool>("mark");  // the way the bit leans
    // The sender goes back to letters on a space without a shift code: a space read as '#',
    // '8' or nothing (a blank) would leave the word after it in figures.
    QTest::newRow("space read as #, a word follows") << "WX 18 DEGREES. 73" << 5 << false << 4 << true;
    QTest::newRow("space read as #, T and H follow") << "JN58TD. THE RIG" << 7 << false << 4 << true;
    QTest::newRow("space read as 8, R follows") << "UR 599 RST" << 6 << false << 1 << true;
    QTest::newRow("space read as a blank") << "JOSE, QTH IN81" << 5 << false << 2 << false;
    // A letters shift read as ';' or '1' would leave the rest of a call sign in figures.
    QTest::newRow("letters shift read as ;") << "DE DL1ABC K" << 6 << true << 0 << false;
    QTest::newRow("letters shift read as 1") << "DE EA4ZZZ K" << 6 << true << 3 << false;
    // Figures that only look like a hit space or shift stay as they came.
    QTest::newRow("a doubtful 8 in a number") << "QRG 7080 KHZ" << 6 << false << 1 << true;
    QTest::newRow("a doubtful 8 before letters") << "QTH JN58TD" << 7 << false << 1 << true;
    QTest::newRow("a doubtful comma") << "UR 599, TNX" << 6 << false << 3 << true;
    QTest::newRow("a doubtful 8, then 1 and a stop") << "QTH IN81. 73" << 6 << false << 1 << true;
    QTest::newRow("a doubtful 1 before letters") << "DE DL1ABC K" << 5 << false << 3 << false;
    QTest::newRow("a doubtful 1 in a frequency") << "QRG 14.080 KHZ" << 4 << false << 3 << false;
}

// One data bit read half-way between the tones, a little nearer the other tone: a space or
// a letters shift with it costs its own character at most, not the word after it.
void ModemRttyTest::doubtfulBitKeepsTheCase() {
    QFETCH(QString, text);
    QFETCH(int, hit);
    QFETCH(bool, shift);
    QFETCH(int, bit);
    QFETCH(bool, mark);
    const RttyVariant variant{45.45, false, 170.0};
    const double rate = 8000;
    RecordingFeed feed;
    feed.text = text.toStdString();
    std::vector<Complex> air = transmitRecorded(variant, rate, feed);
    QCOMPARE(feed.ends.size(), feed.text.size());
    // The character's stop bit (1.5 bits) ends where it is reported sent; a shift code sent
    // for it goes just before it.
    const double bitLength = rate / variant.baud;
    const double from = static_cast<double>(feed.ends[static_cast<std::size_t>(hit)]) -
                        ((shift ? 7.5 : 0.0) + 6.5 - bit) * bitLength;
    const auto end = static_cast<std::size_t>(std::lround(from + bitLength));
    for (auto i = static_cast<std::size_t>(std::lround(from)); i < end; ++i) {
        const auto turn = static_cast<float>(2 * std::numbers::pi * 85 * static_cast<double>(i) / rate);
        air[i] = std::polar(mark ? 0.6f : 0.4f, turn) + std::polar(mark ? 0.4f : 0.6f, -turn);
    }
    air.insert(air.end(), static_cast<std::size_t>(rate), Complex{});

    RttyDecoder decoder(variant, rate);
    TextSink sink;
    decoder.process(air, RxContext{true, 1000}, sink);
    QCOMPARE(QString::fromStdString(sink.text), text);
}

QTEST_GUILESS_MAIN(ModemRttyTest)
#include "modem_rtty_test.moc"
