// One modem talking to another through the seeded radio path: text, squelch, AFC, signal
// quality, the transmit sequence and the shared front end.
#include "loopback.h"

#include "radio/modem/channel_simulator.h"
#include "radio/modem/memory_audio.h"
#include "radio/modem/resampler.h"

#include <QtTest>

#include <random>

using namespace zel::modem;
using namespace modemtest;

namespace {
const std::string kShortText = "cq cq de ea4zzz ea4zzz pse k\rTNX 599 73!";
}

class ModemEngineTest : public QObject {
    Q_OBJECT

  private slots:
    void textArrivesWhole_data();
    void textArrivesWhole();
    void errorRateBoundedAtLowSnr();
    void qpskFindsSignalOffTheFold_data();
    void qpskFindsSignalOffTheFold();
    void weakSignalCopiedFromFirstToLastWord_data();
    void weakSignalCopiedFromFirstToLastWord();
    void misplacedCarrierIsPlacedAgain();
    void oversStartingOffTheCarrierKeepTheirFirstWords_data();
    void oversStartingOffTheCarrierKeepTheirFirstWords();
    void rttyHeardFarOffPrintsNothingBeforeItsFirstCharacter_data();
    void rttyHeardFarOffPrintsNothingBeforeItsFirstCharacter();
    void leavesLockHalfTheSymbolRateOff_data();
    void leavesLockHalfTheSymbolRateOff();
    void copiesAtOnceWhenTunedOntoSignal_data();
    void copiesAtOnceWhenTunedOntoSignal();
    void squelchKeepsNoiseOut();
    void afcPullsInFortyHertz();
    void carrierStaysOnceTrackingHasTheSignal_data();
    void carrierStaysOnceTrackingHasTheSignal();
    void fskCarrierStaysBetweenItsTones_data();
    void fskCarrierStaysBetweenItsTones();
    void keepsSignalThroughFade();
    void signalQualityReadsSnrIn2500Hz();
    void transmitSequenceAndEvents();
    void abortBeforeAudioNeverKeys();
    void toneEndsOnReceiveRequest();
    void sharedFrontEndFeedsEveryChannel();
    void unknownModeReportsError();
};

void ModemEngineTest::textArrivesWhole_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("baud");
    QTest::newRow("BPSK 31.25") << int(kModeBpsk) << 31.25;
    QTest::newRow("BPSK 15.625") << int(kModeBpsk) << 15.625;
    QTest::newRow("BPSK 20") << int(kModeBpsk) << 20.0;
    QTest::newRow("BPSK 93.75") << int(kModeBpsk) << 93.75;
    QTest::newRow("BPSK 250") << int(kModeBpsk) << 250.0;
    QTest::newRow("QPSK/U 31.25") << int(kModeQpskUpper) << 31.25;
    QTest::newRow("QPSK/L 125") << int(kModeQpskLower) << 125.0;
}

// High SNR, +7 Hz, 100 ppm: every character arrives, nothing extra.
void ModemEngineTest::textArrivesWhole() {
    QFETCH(int, mode);
    QFETCH(double, baud);
    Transmission t{mode, baud, 1507, 8000};
    const auto audio = throughRadio(transmit(t, kShortText), 10.0, 7);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = mode;
    receiver.dblSpeed = baud;
    receiver.wRxCarrier = 1500;
    QCOMPARE(QString::fromStdString(listen(receiver, audio).text), QString::fromStdString(kShortText));
}

void ModemEngineTest::errorRateBoundedAtLowSnr() {
    const std::string text = repeatedText("the quick brown fox jumps over the lazy dog 0123456789 ", 300);
    const auto audio = throughRadio(transmit({kModeBpsk, 31.25, 1007, 8000}, text), -10.0, 11);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wRxCarrier = 1000;
    const Heard heard = listen(receiver, audio);
    const double cer = characterErrorRate(text, heard.text);
    QVERIFY2(
        cer < 0.03,
        qPrintable(QStringLiteral("CER %1 at -10 dB: %2").arg(cer).arg(QString::fromStdString(heard.text))));
}

void ModemEngineTest::qpskFindsSignalOffTheFold_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("baud");
    QTest::addColumn<int>("signalHz");
    // Receiver at 1500 Hz. A quarter of the baud rate off reads as on tune to the four-way
    // fold of the symbols' turns; an eighth off is where it pulls neither way.
    QTest::newRow("QPSK/U 31.25, a quarter above") << int(kModeQpskUpper) << 31.25 << 1508;
    QTest::newRow("QPSK/U 31.25, a quarter below") << int(kModeQpskUpper) << 31.25 << 1492;
    QTest::newRow("QPSK/U 31.25, an eighth above") << int(kModeQpskUpper) << 31.25 << 1504;
    QTest::newRow("QPSK/U 31.25, three sixteenths below") << int(kModeQpskUpper) << 31.25 << 1494;
    QTest::newRow("QPSK/L 31.25, a quarter above") << int(kModeQpskLower) << 31.25 << 1508;
    QTest::newRow("QPSK/U 62.5, a quarter below") << int(kModeQpskUpper) << 62.5 << 1484;
}

// With the spectrum's search off (AFC width 0) only the decoder's own tracking can bring the
// carrier onto the signal: it must not settle on an alias of the fold and print garbage.
void ModemEngineTest::qpskFindsSignalOffTheFold() {
    QFETCH(int, mode);
    QFETCH(double, baud);
    QFETCH(int, signalHz);
    const std::string text = kShortText + " " + kShortText;
    const auto audio = throughRadio(transmit({mode, baud, signalHz, 8000}, text), 0.0, 13);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = mode;
    receiver.dblSpeed = baud;
    receiver.wRxCarrier = 1500;
    receiver.wAFCWidth = 0;
    const Heard heard = listen(receiver, audio);
    // The first characters may go by while the decoder finds the signal; the rest is whole.
    const QString report = QStringLiteral("heard \"%1\", carrier %2")
                               .arg(QString::fromStdString(heard.text))
                               .arg(receiver.carrierHz());
    QVERIFY2(editDistance(text, heard.text) <= 6, qPrintable(report));
    QVERIFY2(heard.text.ends_with(kShortText), qPrintable(report));
    QVERIFY2(std::fabs(receiver.carrierHz() - signalHz) < 1.0, qPrintable(report));
}

void ModemEngineTest::weakSignalCopiedFromFirstToLastWord_data() {
    QTest::addColumn<double>("baud");
    QTest::addColumn<int>("offsetHz");
    QTest::addColumn<unsigned>("seed");
    // Offsets that leave the spectrum's first placing a few hertz off, and timing that starts
    // anywhere within the symbol.
    QTest::newRow("BPSK31 +18 Hz") << 31.25 << 18 << 141396748u;
    QTest::newRow("BPSK31 -27 Hz") << 31.25 << -27 << 1268463848u;
    QTest::newRow("BPSK31 +30 Hz") << 31.25 << 30 << 2473608580u;
    QTest::newRow("BPSK31 +42 Hz") << 31.25 << 42 << 3621201496u;
    QTest::newRow("BPSK63 -27 Hz") << 62.5 << -27 << 1268463848u;
    QTest::newRow("BPSK63 -45 Hz") << 62.5 << -45 << 2117762291u;
}

// At the limit of clean copy (the SNR at which DBPSK theory gives a character error in a few
// hundred) a short over must arrive from its first word, read while the receiver was still
// finding the carrier, to its last, with nothing printed from the noise after the postamble.
void ModemEngineTest::weakSignalCopiedFromFirstToLastWord() {
    QFETCH(double, baud);
    QFETCH(int, offsetHz);
    QFETCH(unsigned, seed);
    const int receiverHz = 1500;
    // The same energy a bit at both rates: -10 dB at 31.25 baud, -7 dB at 62.5.
    const double snr = -10.0 + 10.0 * std::log10(baud / 31.25);
    const auto audio = throughRadio(transmit({kModeBpsk, baud, receiverHz + offsetHz, 8000}, kShortText, 1.0),
                                    snr, seed, 1.0);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.dblSpeed = baud;
    receiver.wRxCarrier = receiverHz;
    const std::string heard = listen(receiver, audio).text;
    QVERIFY2(editDistance(kShortText, heard) <= 1, heard.c_str());
    QVERIFY2(heard.ends_with("73!"), heard.c_str());
}

// BPSK63 at -7 dB, 11 Hz above the receiver: the spectrum's first placing lands 13 Hz beyond
// the signal, further than the decoder pulls in yet nearer than twice that, the distance a
// placed carrier normally needs before it moves again. The decoder never locking there is
// what shows the place was wrong: the carrier goes again while the first call is sent, and
// the words from "ea4zzz" on are not lost (18 character errors were).
void ModemEngineTest::misplacedCarrierIsPlacedAgain() {
    const std::string text = kShortText + " " + kShortText;
    const auto audio =
        throughRadio(transmit({kModeBpsk, 62.5, 1393, 8000}, text, 1.0), -7.0, 3534436756u, 1.0, 177.0);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.dblSpeed = 62.5;
    receiver.wRxCarrier = 1382;
    const std::string heard = listen(receiver, audio).text;
    QVERIFY2(editDistance(text, heard) <= 6, heard.c_str());
}

void ModemEngineTest::oversStartingOffTheCarrierKeepTheirFirstWords_data() {
    QTest::addColumn<double>("baud");
    QTest::addColumn<int>("allowedErrors");
    QTest::newRow("BPSK31") << 31.25 << 10;
    QTest::newRow("BPSK63") << 62.5 << 10;
}

// Many short overs, each starting anywhere within the AFC's reach of where the receiver was
// left, at the limit of clean copy: what is lost while the receiver finds the carrier is the
// start of the over ("cq cq"), so the errors of them all together tell how well it is found.
// (Any one over may lose a character to the noise, so no single one is the measure.)
void ModemEngineTest::oversStartingOffTheCarrierKeepTheirFirstWords() {
    QFETCH(double, baud);
    QFETCH(int, allowedErrors);
    const double snr = -10.0 + 10.0 * std::log10(baud / 31.25);
    std::mt19937 draw(20261215);
    std::uniform_int_distribution<int> offset(-48, 48), receiver(800, 2200);
    std::size_t errors = 0;
    std::string worst;
    std::size_t worstErrors = 0;
    for (int over = 0; over < 24; ++over) {
        const int receiverHz = receiver(draw);
        const int offsetHz = offset(draw);
        const auto audio =
            throughRadio(transmit({kModeBpsk, baud, receiverHz + offsetHz, 8000}, kShortText, 1.0), snr,
                         static_cast<unsigned>(draw()), 1.0);
        TMMVARI receiverModem;
        receiverModem.bActive = true;
        receiverModem.dblSpeed = baud;
        receiverModem.wRxCarrier = receiverHz;
        const std::string heard = listen(receiverModem, audio).text;
        const std::size_t e = editDistance(kShortText, heard);
        errors += e;
        if (e > worstErrors) {
            worstErrors = e;
            worst = heard;
        }
    }
    QVERIFY2(errors <= static_cast<std::size_t>(allowedErrors),
             qPrintable(QString("%1 character errors in 24 overs; the worst heard \"%2\"")
                            .arg(errors)
                            .arg(QString::fromStdString(worst))));
}

void ModemEngineTest::rttyHeardFarOffPrintsNothingBeforeItsFirstCharacter_data() {
    QTest::addColumn<int>("receiverHz");
    QTest::addColumn<int>("offsetHz");
    QTest::addColumn<unsigned>("seed");
    for (int receiverHz : {1000, 1853})
        for (int offsetHz : {-45, 47})
            for (unsigned seed : {979400629u, 4052439091u})
                QTest::addRow("%d Hz %+d Hz seed %u", receiverHz, offsetHz, seed)
                    << receiverHz << offsetHz << seed;
}

// An RTTY station calling 45 Hz from where the receiver was left, at -5 dB: the spectrum places
// the pair as the first characters come. What the filters held from before the jump is no
// character: the copy starts with the call, not with a letter never sent.
void ModemEngineTest::rttyHeardFarOffPrintsNothingBeforeItsFirstCharacter() {
    QFETCH(int, receiverHz);
    QFETCH(int, offsetHz);
    QFETCH(unsigned, seed);
    const std::string text = "CQ CQ CQ DE EA4ZZZ EA4ZZZ PSE K";
    const auto audio = throughRadio(transmit({kModeRttyUpper, 45.45, receiverHz + offsetHz, 8000}, text, 1.0),
                                    -5.0, seed, 1.0);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = kModeRttyUpper;
    receiver.dblSpeed = 45.45;
    receiver.wRxCarrier = receiverHz;
    const std::string heard = listen(receiver, audio).text;
    const auto first = heard.find_first_not_of(" \r\n");
    QVERIFY2(first != std::string::npos && heard.compare(first, 6, "CQ CQ ") == 0, heard.c_str());
}

void ModemEngineTest::leavesLockHalfTheSymbolRateOff_data() {
    QTest::addColumn<int>("signalHz");
    QTest::addColumn<int>("offsetHz");
    QTest::addColumn<double>("clockPpm");
    QTest::addColumn<unsigned>("seed");
    // BPSK125 45 Hz off the receiver at -7 dB: the spectrum shows the signal only now and
    // then above the AFC's level. Below, single symbols' folded turns pull the carrier the
    // other way, to where the loop locks 62.5 Hz off the signal. Above, the averaged squared
    // turn reads the signal 17.5 Hz below, its mirror half the symbol rate away, and the
    // carrier slides off until it sits a whole symbol rate from the signal.
    QTest::newRow("45 Hz below") << 1346 << -45 << -87.0 << 1881992903u;
    QTest::newRow("45 Hz above") << 1987 << 45 << 1.0 << 524248566u;
}

// A phase loop also locks half the symbol rate off a BPSK signal: every symbol turns half a
// turn more, which only inverts bits, and the text is garbage. The receiver must leave that
// lock for the signal the spectrum shows, and not be led there in the first place.
void ModemEngineTest::leavesLockHalfTheSymbolRateOff() {
    QFETCH(int, signalHz);
    QFETCH(int, offsetHz);
    QFETCH(double, clockPpm);
    QFETCH(unsigned, seed);
    const std::string text = repeatedText("de ea4zzz the quick brown fox jumps over the lazy dog 73 ", 200);
    const double baud = 125;
    const std::vector<float> sent = transmit({kModeBpsk, baud, signalHz, 8000}, text, 1.0);
    const auto audio = throughRadio(sent, -7.0, seed, 1.0, clockPpm);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.dblSpeed = baud;
    receiver.wRxCarrier = signalHz - offsetHz;
    const std::string heard = listen(receiver, audio).text;
    QVERIFY2(std::abs(receiver.wRxCarrier - signalHz) <= 2, qPrintable(QString::number(receiver.wRxCarrier)));
    // The first two or three seconds go in the search; from then on the text reads about as
    // well as this SNR allows (a character in twenty). Held in the false lock, hardly any
    // of it would.
    QVERIFY2(editDistance(text, heard) <= 45, heard.c_str());
}

void ModemEngineTest::copiesAtOnceWhenTunedOntoSignal_data() {
    QTest::addColumn<int>("offsetHz");
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("44 Hz above") << 44 << 8u;
    QTest::newRow("44 Hz below") << -44 << 7u;
    QTest::newRow("44 Hz below, other noise") << -44 << 8u;
}

// QPSK63 at -7 dB heard 44 Hz off (more than half the symbol rate) through its preamble: the
// receiver starts output there, with a symbol timing learnt from a signal its matched filter
// mostly missed. Then the carrier is put on the signal, as a click on the waterfall does,
// just before the text starts. From the first whole word on, the text must read as this SNR
// allows; kept at the timing heard off frequency, whole lines went by as garbage.
void ModemEngineTest::copiesAtOnceWhenTunedOntoSignal() {
    QFETCH(int, offsetHz);
    QFETCH(unsigned, seed);
    const std::string text = kShortText + " " + kShortText;
    const int signalHz = 1500 + offsetHz;
    const auto audio =
        throughRadio(transmit({kModeQpskUpper, 62.5, signalHz, 8000}, text, 1.0), -7.0, seed, 1.0);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = kModeQpskUpper;
    receiver.dblSpeed = 62.5;
    receiver.wRxCarrier = 1500;
    receiver.bAFC = false; // only the click moves the carrier
    // The preamble ends 2.0 s in.
    const auto clickAt = static_cast<std::ptrdiff_t>(1.9 * 8000);
    listen(receiver, std::vector<float>(audio.begin(), audio.begin() + clickAt));
    receiver.wRxCarrier = signalHz;
    const std::string heard = listen(receiver, std::vector<float>(audio.begin() + clickAt, audio.end())).text;
    QVERIFY2(heard.ends_with(text.substr(text.find("cq de"))), heard.c_str());
}

// Pure noise for 20 s at the default squelch prints nothing; a weak signal (-13 dB) still
// opens it.
void ModemEngineTest::squelchKeepsNoiseOut() {
    std::vector<float> noise(8000 * 20, 0.0f);
    addNoise(noise, 0.1, 5);
    for (double baud : {15.625, 31.25, 250.0}) {
        TMMVARI receiver;
        receiver.bActive = true;
        receiver.dblSpeed = baud;
        receiver.wRxCarrier = 1200;
        QCOMPARE(QString::fromStdString(listen(receiver, noise).text), QString());
        QVERIFY(!receiver.squelchOpen());
    }
    const auto weak =
        throughRadio(transmit({kModeBpsk, 31.25, 1000, 8000}, kShortText + kShortText), -13.0, 3);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wRxCarrier = 1000;
    QVERIFY(receiver.wSQLevel == 300);
    const Heard heard = listen(receiver, weak);
    QVERIFY2(heard.text.size() > kShortText.size(), heard.text.c_str());
}

void ModemEngineTest::afcPullsInFortyHertz() {
    const auto audio = throughRadio(transmit({kModeBpsk, 31.25, 1040, 8000}, kShortText, 0.5), -5.0, 9);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wRxCarrier = 1000;
    QVERIFY(receiver.bAFC);
    QVERIFY(receiver.wAFCWidth >= 40);
    std::vector<int> moves;
    receiver.OnRxCarrier = [&](int, int hz) { moves.push_back(hz); };
    // The signal starts at 0.5 s; by 2.5 s the carrier must sit on it.
    const std::size_t until = static_cast<std::size_t>(2.5 * 8000);
    for (std::size_t i = 0; i < until; i += 256)
        receiver.pushRx(std::span<const float>(audio.data() + i, 256));
    QVERIFY2(std::abs(receiver.wRxCarrier - 1040) <= 2, qPrintable(QString::number(receiver.wRxCarrier)));
    QVERIFY(!moves.empty());
    QCOMPARE(moves.back(), static_cast<int>(receiver.wRxCarrier));
}

void ModemEngineTest::carrierStaysOnceTrackingHasTheSignal_data() {
    QTest::addColumn<int>("receiverHz");
    QTest::addColumn<int>("offsetHz");
    QTest::addColumn<double>("clockPpm");
    QTest::addColumn<unsigned>("seed");
    // BPSK31 at -10 dB, 45 Hz above the receiver: the spectrum places it first some 5 Hz
    // high, and its frames go on wandering a few hertz either side while the decoder's
    // tracking brings the carrier down onto it.
    QTest::newRow("45 Hz above") << 2129 << 45 << -116.0 << 3527152234u;
}

// The spectrum's frames that agree on a place are averaged before the carrier jumps there.
// Once the decoder's own tracking has brought the carrier onto the signal, those frames
// (a weak signal's place wandering within the pull-in range) must not take it off again: the
// jump resets the decoder, and the words sent meanwhile are lost.
void ModemEngineTest::carrierStaysOnceTrackingHasTheSignal() {
    QFETCH(int, receiverHz);
    QFETCH(int, offsetHz);
    QFETCH(double, clockPpm);
    QFETCH(unsigned, seed);
    const std::string text = "cq cq cq de ea4zzz ea4zzz pse k";
    const int senderHz = receiverHz + offsetHz;
    const std::vector<float> sent = transmit({kModeBpsk, 31.25, senderHz, 8000}, text, 1.0);
    const auto audio = throughRadio(sent, -10.0, seed, 1.0, clockPpm);
    const double signalHz = senderHz * (1.0 + clockPpm * 1e-6);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wRxCarrier = receiverHz;
    bool onSignal = false;
    double furthest = 0;
    for (std::size_t i = 0; i + 512 <= audio.size(); i += 512) {
        receiver.pushRx(std::span<const float>(audio.data() + i, 512));
        const double off = std::fabs(receiver.carrierHz() - signalHz);
        if (onSignal) furthest = std::max(furthest, off);
        onSignal = onSignal || (receiver.squelchOpen() && off < 0.5);
    }
    QVERIFY(onSignal);
    QVERIFY2(furthest < 2.0, qPrintable(QStringLiteral("carrier left the signal by %1 Hz").arg(furthest)));
}

// A BPSK31 signal fades from -3 dB to -13 dB for fifteen seconds and comes back, then goes
// for good. The receiver must hold the carrier on it all the while (no running off after the
// noise while the squelch is shut or the decoder unsure), keep copying through the fade and
// copy the text after it; after the signal has gone, the carrier stays where it was.
void ModemEngineTest::fskCarrierStaysBetweenItsTones_data() {
    QTest::addColumn<int>("clicked");
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("clicked 50 Hz above") << 1550 << 3u;
    QTest::newRow("clicked 60 Hz above") << 1560 << 3u;
    QTest::newRow("clicked 50 Hz below") << 1450 << 1u;
    QTest::newRow("clicked 4 Hz below") << 1496 << 2227u;
}

// The window's engine: a 48 kHz card, one front end for the main channel and the two scanners.
// The card was silent until the rig's audio came, noise with minimodem's RTTY (mark 1585 Hz,
// space 1415 Hz) at -5 dB: the carrier must settle between the two tones, not walk onto the
// mark and beyond (where the mark reads as a space).
void ModemEngineTest::fskCarrierStaysBetweenItsTones() {
    QFETCH(int, clicked);
    QFETCH(unsigned, seed);
    std::string error;
    const auto wav = readWavFile(ZEL_MODEM_RECORDINGS "/minimodem_rtty_45.45_stop1.5.wav", error);
    QVERIFY2(wav.has_value(), error.c_str());
    std::vector<float> air = wav->samples;
    const auto loud = [](float v) { return std::fabs(v) > 1e-3f; };
    const auto first = std::find_if(air.begin(), air.end(), loud);
    const auto last = std::find_if(air.rbegin(), air.rend(), loud).base();
    addNoise(air, noiseSigmaFor(meanPower(std::vector<float>(first, last)), -5.0, wav->sampleRate), seed);
    air.insert(air.begin(), static_cast<std::size_t>(wav->sampleRate), 0.0f);
    std::vector<float> card;
    RationalResampler(wav->sampleRate, 48000).process(air, card);
    const auto signalStarts = static_cast<std::size_t>(
        (static_cast<double>(first - wav->samples.begin()) / wav->sampleRate + 1.0) * 48000);

    auto frontEnd = std::make_shared<ModemFrontEnd>(48000);
    TMMVARI main(frontEnd), scan1(frontEnd), scan2(frontEnd);
    int at = 750;
    for (TMMVARI* s : {&scan1, &scan2}) {
        s->wMode = kModeRttyUpper;
        s->dblSpeed = 45.45;
        s->wRxCarrier = at;
        s->bAFC = false;
        s->bActive = true;
        at += 1500;
    }
    main.bNET = true;
    main.wMode = kModeRttyUpper;
    main.dblSpeed = 45.45;
    main.wRxCarrier = clicked;
    main.bActive = true;
    std::string heard;
    main.OnRxChar = [&](int, const std::string& s, int) { heard += s; };
    int highest = 0, lowest = 10000;
    for (std::size_t i = 0; i < card.size(); i += 480) {
        main.pushRx(std::span<const float>(card.data() + i, std::min<std::size_t>(480, card.size() - i)));
        // A second after the signal began, the AFC has had its time to find it.
        if (i > signalStarts + 48000) {
            highest = std::max(highest, static_cast<int>(main.wRxCarrier));
            lowest = std::min(lowest, static_cast<int>(main.wRxCarrier));
        }
    }
    QVERIFY2(lowest >= 1490 && highest <= 1510,
             qPrintable(QStringLiteral("carrier %1..%2 Hz: %3").arg(lowest).arg(highest).arg(heard.c_str())));
    QVERIFY2(QString::fromStdString(heard).contains("MADRID IN80DK UR RST 599 TNX 73"),
             qPrintable(QStringLiteral("carrier %1..%2 Hz: %3").arg(lowest).arg(highest).arg(heard.c_str())));
}

void ModemEngineTest::keepsSignalThroughFade() {
    const std::string text = repeatedText("de ea4zzz the quick brown fox jumps over the lazy dog 73 ", 150);
    const int signalHz = 1223;
    std::vector<float> audio = transmit({kModeBpsk, 31.25, signalHz, 8000}, text, 1.0);
    const double signalPower = meanPower(std::vector<float>(audio.begin() + 8000, audio.end() - 8000));
    const std::size_t fadeFrom = 8000 * 8, fadeTo = 8000 * 23;
    const float fade = static_cast<float>(std::pow(10.0, -10.0 / 20.0));
    for (std::size_t i = fadeFrom; i < fadeTo && i < audio.size(); ++i)
        audio[i] *= fade;
    audio.insert(audio.end(), 8000 * 10, 0.0f); // ten seconds of noise after the signal
    addNoise(audio, noiseSigmaFor(signalPower, -3.0, 8000), 31);

    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wRxCarrier = signalHz - 9;
    std::string heard, heardAfterFade;
    receiver.OnRxChar = [&](int, const std::string& s, int) { heard += s; };
    double furthest = 0;
    for (std::size_t i = 0; i < audio.size(); i += 256) {
        receiver.pushRx(
            std::span<const float>(audio.data() + i, std::min<std::size_t>(256, audio.size() - i)));
        if (i > 8000 * 4) furthest = std::max(furthest, std::fabs(receiver.carrierHz() - signalHz));
        if (i < fadeTo + 8000 * 2) heardAfterFade = heard;
    }
    QVERIFY2(furthest < 3.0, qPrintable(QStringLiteral("carrier went %1 Hz off the signal").arg(furthest)));
    QVERIFY2(editDistance(text, heard) < 15, heard.c_str());
    // The last stretch, after the fade, comes through clean.
    const std::string tail = heard.substr(heardAfterFade.size());
    QVERIFY2(tail.size() > 20 && text.find(tail.substr(0, tail.size() - 1)) != std::string::npos,
             tail.c_str());
}

void ModemEngineTest::signalQualityReadsSnrIn2500Hz() {
    // A long steady transmission at -6 dB: wSN should read 20 (give or take the estimate).
    const std::string text(120, 'e');
    const auto audio = throughRadio(transmit({kModeBpsk, 31.25, 1000, 8000}, text), -6.0, 21);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wRxCarrier = 1000;
    std::vector<int> readings;
    receiver.OnDrawFFT = [&] { readings.push_back(receiver.wSN); };
    listen(receiver, audio);
    QVERIFY(readings.size() > 100);
    const int middle = readings[readings.size() / 2];
    QVERIFY2(std::abs(middle - 20) <= 2, qPrintable(QString::number(middle)));
    // Away from the signal: nothing but noise.
    receiver.wRxCarrier = 2500;
    QVERIFY(receiver.wSN <= 8);
}

void ModemEngineTest::transmitSequenceAndEvents() {
    TMMVARI modem;
    modem.bActive = true;
    modem.dblSpeed = 250.0;
    std::vector<std::string> events;
    std::string echoed;
    std::string pane = "hi";
    modem.OnTxState = [&](int s) { events.push_back("state " + std::to_string(s)); };
    modem.OnPTT = [&](int on) { events.push_back(on ? "ptt on" : "ptt off"); };
    modem.OnRxChar = [&](int, const std::string& s, int) { echoed += s; };
    // The window feeds its pane one character per request, through SendText.
    modem.OnGetTxChar = [&](int&) {
        if (!pane.empty()) {
            modem.SendText(pane.substr(0, 1));
            pane.erase(0, 1);
        }
    };
    modem.bTX = true;
    QVERIFY(modem.bTX);
    std::vector<float> block(400);
    for (int i = 0; i < 40; ++i)
        modem.pullTx(block);
    modem.bReqRX = true;
    QVERIFY(modem.bReqRX);
    for (int i = 0; i < 400 && modem.bTX; ++i)
        modem.pullTx(block);
    QVERIFY(!modem.bTX);
    QCOMPARE(QString::fromStdString(echoed), QStringLiteral("hi"));
    const std::vector<std::string> expected = {"state 1", "ptt on", "state 2", "ptt off", "state 0"};
    QCOMPARE(events, expected);
    // Setting bReqRX while receiving leaves nothing pending for the next transmission.
    modem.bReqRX = true;
    QVERIFY(!modem.bReqRX);

    // With a tail, the transmitter stays keyed while the queued audio plays out.
    modem.setPttTailSamples(8000);
    events.clear();
    modem.bTX = true;
    modem.bReqRX = true;
    std::size_t pulledAfterEnd = 0;
    bool ended = false;
    std::vector<float> small(100);
    while (modem.bTX) {
        modem.pullTx(small);
        // The encoder is done once a whole block comes out silent.
        if (meanPower(small) == 0.0) ended = true;
        if (ended) pulledAfterEnd += small.size();
    }
    QVERIFY2(pulledAfterEnd >= 7800 && pulledAfterEnd <= 8300, qPrintable(QString::number(pulledAfterEnd)));
    QCOMPARE(events.back(), std::string("state 0"));
}

void ModemEngineTest::abortBeforeAudioNeverKeys() {
    TMMVARI modem;
    modem.bActive = true;
    int ptt = 0;
    std::vector<int> states;
    modem.OnPTT = [&](int) { ++ptt; };
    modem.OnTxState = [&](int s) { states.push_back(s); };
    modem.bTX = true;
    modem.bTX = false;
    QCOMPARE(ptt, 0);
    QCOMPARE(states, (std::vector<int>{1, 0}));
    // Off modem: no transmission, an error instead.
    modem.bActive = false;
    int error = 0;
    modem.OnError = [&](int e) { error = e; };
    modem.bTX = true;
    QVERIFY(!modem.bTX);
    QCOMPARE(error, int(kErrorNotActive));
}

void ModemEngineTest::toneEndsOnReceiveRequest() {
    TMMVARI modem;
    modem.bActive = true;
    modem.wRxCarrier = 1000;
    std::vector<int> states;
    std::vector<int> ptt;
    modem.OnTxState = [&](int s) { states.push_back(s); };
    modem.OnPTT = [&](int on) { ptt.push_back(on); };
    modem.SendTone();
    std::vector<float> audio(8000);
    modem.pullTx(audio);
    QVERIFY(modem.bTX);
    QVERIFY(meanPower(std::vector<float>(audio.begin() + 1000, audio.end())) > 0.05);
    modem.bReqRX = true;
    QVERIFY(!modem.bTX);
    QCOMPARE(states, (std::vector<int>{kTxTone, kTxReceive}));
    QCOMPARE(ptt, (std::vector<int>{1, 0}));
    std::vector<float> after(1000);
    modem.pullTx(after);
    modem.pullTx(after);
    QCOMPARE(meanPower(after), 0.0);
}

void ModemEngineTest::sharedFrontEndFeedsEveryChannel() {
    auto a = transmit({kModeBpsk, 31.25, 700, 8000}, "first station here");
    const auto b = transmit({kModeBpsk, 31.25, 1900, 8000}, "second one");
    a.resize(std::max(a.size(), b.size()), 0.0f);
    for (std::size_t i = 0; i < b.size(); ++i)
        a[i] += b[i];
    addNoise(a, 0.01, 1);
    auto frontEnd = std::make_shared<ModemFrontEnd>(8000);
    TMMVARI main(frontEnd), scanner(frontEnd), idle(frontEnd);
    for (TMMVARI* m : {&main, &scanner})
        m->bActive = true;
    main.wRxCarrier = 700;
    scanner.wRxCarrier = 1900;
    std::string mainText, scannerText, idleText;
    main.OnRxChar = [&](int, const std::string& s, int) { mainText += s; };
    scanner.OnRxChar = [&](int, const std::string& s, int) { scannerText += s; };
    idle.OnRxChar = [&](int, const std::string& s, int) { idleText += s; };
    for (std::size_t i = 0; i < a.size(); i += 500)
        main.pushRx(std::span<const float>(a.data() + i, std::min<std::size_t>(500, a.size() - i)));
    QCOMPARE(QString::fromStdString(mainText), QStringLiteral("first station here"));
    QCOMPARE(QString::fromStdString(scannerText), QStringLiteral("second one"));
    QVERIFY(idleText.empty());
    QVERIFY(TMMVARI::fromHandle(main.dwHandle) == &main);
    QVERIFY(main.dwHandle != scanner.dwHandle);
}

void ModemEngineTest::unknownModeReportsError() {
    TMMVARI modem;
    std::vector<int> errors;
    modem.OnError = [&](int e) { errors.push_back(e); };
    modem.bActive = true;
    constexpr int kNoSuchMode = 42;
    modem.wMode = kNoSuchMode;
    QCOMPARE(errors, (std::vector<int>{kErrorModeNotAvailable}));
    QCOMPARE(int(modem.wMode), kNoSuchMode);
    modem.bTX = true;
    QVERIFY(!modem.bTX);
    // Feeding audio to a modem without a decoder is harmless.
    std::vector<float> audio(4000, 0.0f);
    modem.pushRx(audio);
    modem.wMode = kModeBpsk;
    QCOMPARE(int(modem.wMode), int(kModeBpsk));
}

QTEST_GUILESS_MAIN(ModemEngineTest)
#include "modem_engine_test.moc"
