// CW between two modems: Morse at two speeds, a receiver that has to find the sender's speed,
// and the speed taken from the chosen entry.
#include "loopback.h"

#include "radio/modem/cw_codec.h"

#include <QtTest>

using namespace zel::modem;
using namespace modemtest;

class ModemCwTest : public QObject {
    Q_OBJECT

  private slots:
    void morseRoundTrip();
    void speedFollowsTheEntry();
    void textArrivesWhole_data();
    void textArrivesWhole();
    void carrierGoesToAWeakSignalOffCentre_data();
    void carrierGoesToAWeakSignalOffCentre();
};

void ModemCwTest::morseRoundTrip() {
    for (char c : std::string("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.,?/=+-()'\":;@!&_$")) {
        const std::string_view pattern = morse::encode(c);
        QVERIFY2(!pattern.empty(), &c);
        QCOMPARE(morse::decode(pattern), c);
    }
    QCOMPARE(std::string(morse::encode('k')), std::string("-.-"));
    QVERIFY(morse::encode('#').empty());
    QCOMPARE(morse::decode("........."), '\0');
}

void ModemCwTest::speedFollowsTheEntry() {
    QCOMPARE(cwWordsPerMinute(31.25), 20.0);
    QCOMPARE(cwWordsPerMinute(15.625), 10.0);
    QCOMPARE(cwWordsPerMinute(62.5), 40.0);
    QCOMPARE(cwWordsPerMinute(250), 60.0); // the fastest entries are held at 60 WPM
    // A 20 WPM PARIS (50 dots) lasts three seconds.
    const auto audio = transmit({kModeCw, 31.25, 1000, 8000}, "PARIS", 0.0);
    std::size_t first = 0, last = 0;
    for (std::size_t i = 0; i < audio.size(); ++i)
        if (std::fabs(audio[i]) > 0.01f) {
            if (first == 0) first = i;
            last = i;
        }
    const double seconds = static_cast<double>(last - first) / 8000.0;
    // From the first mark to the end of the last: 50 dots less the seven of the word gap.
    QVERIFY2(std::fabs(seconds - 43 * 0.06) < 0.02, qPrintable(QString::number(seconds)));
}

void ModemCwTest::textArrivesWhole_data() {
    QTest::addColumn<double>("senderBaud");
    QTest::addColumn<double>("receiverBaud");
    QTest::addColumn<int>("allowedErrors");
    QTest::newRow("20 WPM") << 31.25 << 31.25 << 0;
    QTest::newRow("40 WPM") << 62.5 << 62.5 << 0;
    // The receiver set for 20 WPM learns a 40 WPM sender within the first characters.
    QTest::newRow("40 WPM heard at 20") << 62.5 << 31.25 << 3;
}

void ModemCwTest::textArrivesWhole() {
    QFETCH(double, senderBaud);
    QFETCH(double, receiverBaud);
    QFETCH(int, allowedErrors);
    const std::string text = "cq cq de ea4zzz ea4zzz pse k 599 tu 73/qrp?";
    const auto audio = throughRadio(transmit({kModeCw, senderBaud, 1503, 8000}, text, 1.0), 10.0, 7, 1.0);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = kModeCw;
    receiver.dblSpeed = receiverBaud;
    receiver.wRxCarrier = 1500;
    const std::string heard = listen(receiver, audio).text;
    const std::string expected = "CQ CQ DE EA4ZZZ EA4ZZZ PSE K 599 TU 73/QRP?";
    QVERIFY2(static_cast<int>(editDistance(expected, heard)) <= allowedErrors, heard.c_str());
}

void ModemCwTest::carrierGoesToAWeakSignalOffCentre_data() {
    QTest::addColumn<int>("receiverHz");
    QTest::addColumn<int>("offsetHz");
    QTest::addColumn<unsigned>("seed");
    QTest::newRow("1861 Hz +48 Hz") << 1861 << 48 << 2117234665u;
    QTest::newRow("1861 Hz -48 Hz") << 1861 << -48 << 2117234665u;
    QTest::newRow("900 Hz +48 Hz") << 900 << 48 << 11u;
    QTest::newRow("2200 Hz -48 Hz") << 2200 << -48 << 11u;
    QTest::newRow("2274 Hz -27 Hz") << 2274 << -27 << 715659239u;
    QTest::newRow("1500 Hz +30 Hz") << 1500 << 30 << 7u;
}

// The carrier must go to a weak CW signal while its first call is being sent, not seconds
// later. A keyed signal's spectrum is wide: one 48 Hz off (the AFC reaches 50 Hz) has most of
// its power inside the squelch's window although its centre lies beyond it. Nearer, heard off
// centre through the noise its marks come out short, and the speed learnt from them must not
// make the decoder look able to take it where it is.
void ModemCwTest::carrierGoesToAWeakSignalOffCentre() {
    QFETCH(int, receiverHz);
    QFETCH(int, offsetHz);
    QFETCH(unsigned, seed);
    const std::string text = "CQ CQ CQ DE EA4ZZZ EA4ZZZ PSE K";
    const auto audio = throughRadio(transmit({kModeCw, 31.25, receiverHz + offsetHz, 8000}, text, 1.0), -3.0,
                                    seed, 1.0, 30.0);
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = kModeCw;
    receiver.dblSpeed = 31.25;
    receiver.wRxCarrier = receiverHz;
    // The signal starts 1 s in; its first "CQ" is over 2 s later.
    listen(receiver, std::vector<float>(audio.begin(), audio.begin() + 3 * 8000));
    QVERIFY2(std::abs(receiver.carrierHz() - (receiverHz + offsetHz)) <= 5.0,
             qPrintable(QString::number(receiver.carrierHz())));
}

QTEST_GUILESS_MAIN(ModemCwTest)
#include "modem_cw_test.moc"
