// The modem host: audio pumped on its own thread, events back on this one in order, the
// transmit pane fed character by character, and every way out of transmit unkeying.
#include "audio_pipe.h"
#include "radio/digital/digital_rules.h"
#include "radio/digital/modem_host.h"

#include <QSignalSpy>
#include <QTest>

using namespace zel::digital;
using zel::test::AudioCable;
using zel::test::PipeDevice;

namespace {

void setUpBpsk(ModemHost& host) {
    host.withModem([](ModemChannels& c) {
        c.main.bActive = true;
        c.main.bAFC = true;
        c.main.wRxCarrier = 1000;
    });
}

} // namespace

class TstModemHost : public QObject {
    Q_OBJECT
  private slots:
    void typedTextCrossesToAnotherStation_data();
    void typedTextCrossesToAnotherStation();
    void eventsArriveInOrderOnTheOwnersThread();
    void transientTransmitNeverKeys();
    void unkeysOnceTheCardHasPlayedTheLastSymbol();
    void everyWayOutOfTransmitUnkeys_data();
    void everyWayOutOfTransmitUnkeys();
    void lostCardStopsReceiveAndSaysSo();
    void rulesTables();
    void capturedTextIsCleaned_data();
    void capturedTextIsCleaned();
};

void TstModemHost::typedTextCrossesToAnotherStation_data() {
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("speed");
    QTest::newRow("bpsk31 8k") << 8000 << 4 << 31.25;
    QTest::newRow("bpsk125 48k") << 48000 << 4 << 125.0;
    QTest::newRow("rtty45 8k") << 8000 << 6 << 45.45;
}

void TstModemHost::typedTextCrossesToAnotherStation() {
    QFETCH(int, rate);
    QFETCH(int, mode);
    QFETCH(double, speed);
    auto cable = std::make_shared<AudioCable>();
    ModemHost a, b;
    for (ModemHost* h : {&a, &b}) {
        setUpBpsk(*h);
        h->withModem([&](ModemChannels& c) {
            c.main.wMode = mode;
            c.main.dblSpeed = speed;
        });
    }
    QString got;
    connect(&b, &ModemHost::rxChar, this, [&](int ch, const QString& t, int) {
        if (ch == 0) got += t;
    });
    a.start(std::make_unique<PipeDevice>(cable, true, rate), 5, 100);
    b.start(std::make_unique<PipeDevice>(cable, false, rate), 5, 100);
    QCOMPARE(a.cardSampleRate(), rate);
    QSignalSpy sent(&a, &ModemHost::txCharSent);
    QSignalSpy states(&a, &ModemHost::txState);
    // Typed in two goes, the second while the first is going out.
    a.setTransmitText(QStringLiteral("CQ CQ DE EA4ZZ"));
    a.withModem([](ModemChannels& c) { c.main.bTX = true; });
    // The transmitter plays at the pace its listener decodes, several times slower on a busy
    // machine: the bounds are for a hang, not for speed.
    QTRY_VERIFY_WITH_TIMEOUT(sent.count() >= 3, 60000);
    a.setTransmitText(QStringLiteral("CQ CQ DE EA4ZZ EA4ZZ K\n"));
    a.withModem([](ModemChannels& c) { c.main.bReqRX = true; });
    QTRY_VERIFY2_WITH_TIMEOUT(got.contains(QStringLiteral("CQ CQ DE EA4ZZ EA4ZZ K")), qPrintable(got),
                              120000);
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && states.last().at(0).toInt() == 0, 60000);
    QCOMPARE(a.transmitPosition(), int(QStringLiteral("CQ CQ DE EA4ZZ EA4ZZ K\n").size()));
}

void TstModemHost::eventsArriveInOrderOnTheOwnersThread() {
    auto cable = std::make_shared<AudioCable>();
    ModemHost host;
    setUpBpsk(host);
    QStringList seen;
    QThread* const self = QThread::currentThread();
    bool offThread = false;
    auto note = [&](const QString& what) {
        if (QThread::currentThread() != self) offThread = true;
        seen << what;
    };
    connect(&host, &ModemHost::txState, this, [&](int s) { note(QStringLiteral("state%1").arg(s)); });
    connect(&host, &ModemHost::ptt, this,
            [&](bool on) { note(on ? QStringLiteral("key") : QStringLiteral("unkey")); });
    host.start(std::make_unique<PipeDevice>(cable, true), 5, 50);
    host.setTransmitText(QStringLiteral("TEST"));
    host.withModem([](ModemChannels& c) {
        c.main.bTX = true;
        c.main.bReqRX = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(seen.contains(QStringLiteral("state0")), 15000);
    QVERIFY(!offThread);
    QCOMPARE(seen, (QStringList{"state1", "state2", "key", "unkey", "state0"}));
}

void TstModemHost::transientTransmitNeverKeys() {
    auto cable = std::make_shared<AudioCable>();
    ModemHost host;
    setUpBpsk(host);
    QSignalSpy ptt(&host, &ModemHost::ptt);
    host.start(std::make_unique<PipeDevice>(cable, true), 5, 50);
    // The window's first signal tick sets bTX and clears it at once.
    host.withModem([](ModemChannels& c) {
        c.main.bTX = true;
        c.main.bTX = false;
    });
    QTest::qWait(200);
    QCOMPARE(ptt.count(), 0);
}

void TstModemHost::unkeysOnceTheCardHasPlayedTheLastSymbol() {
    // A card with a buffer of its own (200 ms) that plays 10 ms per pump: what it has taken is
    // heard only once its buffer has played too.
    constexpr std::size_t kBuffer = 1600;
    struct BufferedCard final : zel::modem::AudioDevice {
        std::vector<float> written;
        std::size_t consumed = 0;
        int sampleRate() const override { return 8000; }
        double outputLatencySeconds() const override { return 0.2; }
        std::size_t read(std::span<float>) override { return 0; }
        std::size_t write(std::span<const float> in) override {
            written.insert(written.end(), in.begin(), in.end());
            return in.size();
        }
        std::size_t queuedForPlaying() const override { return written.size() - consumed; }
    };
    ModemHost host;
    setUpBpsk(host);
    auto device = std::make_unique<BufferedCard>();
    BufferedCard* card = device.get();
    host.start(std::move(device), 0);
    bool keyed = false, unkeyed = false;
    std::size_t heardAtUnkey = 0;
    connect(&host, &ModemHost::ptt, this, [&](bool on) {
        keyed = keyed || on;
        if (on || !keyed) return;
        unkeyed = true;
        heardAtUnkey = card->consumed > kBuffer ? card->consumed - kBuffer : 0;
    });
    host.setTransmitText(QStringLiteral("TEST"));
    host.withModem([](ModemChannels& c) {
        c.main.bTX = true;
        c.main.bReqRX = true;
    });
    for (int i = 0; i < 20000 && !unkeyed; ++i) {
        host.pumpOnce();
        card->consumed = std::min(card->written.size(), card->consumed + 80);
        QCoreApplication::processEvents();
    }
    QVERIFY(unkeyed);
    std::size_t lastSound = 0;
    for (std::size_t i = 0; i < card->written.size(); ++i)
        if (std::abs(card->written[i]) > 1e-3f) lastSound = i;
    QVERIFY(lastSound > 0);
    QVERIFY2(heardAtUnkey > lastSound,
             qPrintable(QStringLiteral("unkeyed with %1 ms of the transmission unheard")
                            .arg(double(lastSound - heardAtUnkey) / 8.0)));
}

void TstModemHost::everyWayOutOfTransmitUnkeys_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("transmit button") << "button";
    QTest::newRow("host stopped (window or program closed)") << "stop";
    QTest::newRow("card lost") << "lost";
}

void TstModemHost::everyWayOutOfTransmitUnkeys() {
    QFETCH(QString, way);
    auto cable = std::make_shared<AudioCable>();
    auto host = std::make_unique<ModemHost>();
    setUpBpsk(*host);
    bool keyed = false;
    int keys = 0;
    connect(host.get(), &ModemHost::ptt, this, [&](bool on) {
        keyed = on;
        keys += on;
    });
    auto device = std::make_unique<PipeDevice>(cable, true);
    PipeDevice* dev = device.get();
    host->start(std::move(device), 5, 50);
    host->setTransmitText(QStringLiteral("A LONG MESSAGE THAT IS STILL GOING OUT WHEN WE STOP"));
    host->withModem([](ModemChannels& c) { c.main.bTX = true; });
    QTRY_VERIFY_WITH_TIMEOUT(keyed, 5000);
    bool stillTransmitting = true;
    if (way == QLatin1String("button")) {
        host->withModem([](ModemChannels& c) { c.main.bTX = false; });
    } else if (way == QLatin1String("stop")) {
        host->stop();
        QVERIFY(!host->running());
    } else {
        QSignalSpy failed(host.get(), &ModemHost::audioFailed);
        QSignalSpy errors(host.get(), &ModemHost::modemError);
        dev->failWith(zel::modem::kErrorSoundOutput);
        QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 3000);
        QVERIFY(failed.first().at(0).toString().contains(QStringLiteral("tarjeta de sonido")));
        QCOMPARE(errors.first().at(0).toInt(), int(zel::modem::kErrorSoundOutput));
        QVERIFY(!host->running());
    }
    QTRY_VERIFY_WITH_TIMEOUT(!keyed, 3000);
    QCOMPARE(keys, 1);
    host->withModem([&](ModemChannels& c) { stillTransmitting = c.main.isTransmitting(); });
    QVERIFY(!stillTransmitting);
}

void TstModemHost::lostCardStopsReceiveAndSaysSo() {
    // A card that fails while receiving: the host stops, the channels stay usable.
    ModemHost host;
    setUpBpsk(host);
    QSignalSpy failed(&host, &ModemHost::audioFailed);
    struct Failing final : zel::modem::AudioDevice {
        int sampleRate() const override { return 8000; }
        std::size_t read(std::span<float>) override { return 0; }
        std::size_t write(std::span<const float> in) override { return in.size(); }
        std::size_t queuedForPlaying() const override { return 0; }
        int takeError() override { return zel::modem::kErrorSoundInput; }
    };
    host.start(std::make_unique<Failing>(), 0);
    host.pumpOnce();
    QTRY_COMPARE(failed.count(), 1);
    QVERIFY(!host.running());
    host.pumpOnce(); // nothing left to pump: no crash, no second message
    int mode = -1;
    host.withModem([&](ModemChannels& c) {
        c.main.wMode = 6;
        mode = c.main.wMode;
    });
    QCOMPARE(mode, 6);
    QTest::qWait(20);
    QCOMPARE(failed.count(), 1);
}

void TstModemHost::rulesTables() {
    // Calling frequencies: band and main mode; the prompt tunes nothing.
    QVERIFY(!parseCallingFrequency(callingFrequencies().first()));
    QCOMPARE(callingFrequencies().size(), 51);
    const auto f40 = parseCallingFrequency(QStringLiteral("7100.000 RTTY"));
    QVERIFY(f40);
    QCOMPARE(f40->band, QStringLiteral("40M"));
    QCOMPARE(f40->mainMode, QStringLiteral("RTTY"));
    const auto f15 = parseCallingFrequency(QStringLiteral("21100.000 RTTY"));
    QCOMPARE(f15->band, QStringLiteral("15M"));
    const auto f20 = parseCallingFrequency(QStringLiteral("14070.000 BPSK"));
    QCOMPARE(f20->kHz, 14070);
    QCOMPARE(f20->mainMode, QStringLiteral("PSK"));
    for (const QString& e : callingFrequencies().mid(1))
        QVERIFY2(!parseCallingFrequency(e)->band.isEmpty(), qPrintable(e));
    // Memories.
    QCOMPARE(memoryBand(2500), QStringLiteral("160M"));
    QCOMPARE(memoryBand(5355), QStringLiteral("60M"));
    QCOMPARE(memoryBand(69000), QString());
    QCOMPARE(memoryBand(430000), QStringLiteral("70CM"));
    QCOMPARE(memoryCaption(3, QString()), QStringLiteral("M3"));
    // Exchange rule.
    QCOMPARE(exchangeRule(QStringLiteral(" 5 ")), QStringLiteral("005"));
    QCOMPARE(exchangeRule(QStringLiteral("12")), QStringLiteral("012"));
    QCOMPARE(exchangeRule(QStringLiteral("123")), QStringLiteral("123"));
    QCOMPARE(exchangeRule(QStringLiteral("5a")), QStringLiteral("5a"));
    // Modes, speeds, drive, meter.
    QCOMPARE(digiModes().size(), 12);
    QCOMPARE(digiModes().at(3).mainMode, QStringLiteral("MFSK"));
    QCOMPARE(speedList(3).at(defaultSpeedIndex(3)), QStringLiteral("31.25"));
    QCOMPARE(speedList(1).at(defaultSpeedIndex(1)), QStringLiteral("45.45"));
    QCOMPARE(speedList(0).at(defaultSpeedIndex(0)), QStringLiteral("31.25"));
    QCOMPARE(*parseSpeed(QStringLiteral("45.45")), 45.45);
    QCOMPARE(modGainFromBar(0), 32767);
    QCOMPARE(modGainFromBar(32767), 0);
    QCOMPARE(signalDb(0), -26);
    QCOMPARE(signalDb(37), 11);
    QCOMPARE(signalDb(40), 40);
}

void TstModemHost::capturedTextIsCleaned_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("out");
    QTest::newRow("call keeps letters digits slash") << int(CaptureField::Call) << " ea4zz/p,\x1b[2J"
                                                     << "EA4ZZ/P2J";
    QTest::newRow("call with blanks") << int(CaptureField::Call) << "EA 4 ZZ"
                                      << "EA4ZZ";
    QTest::newRow("locator") << int(CaptureField::Locator) << " in80dj "
                             << "IN80DJ";
    QTest::newRow("name loses controls") << int(CaptureField::Name) << "PE\x07PE\r\n"
                                         << "PEPE";
    QTest::newRow("city is cut") << int(CaptureField::City) << QString(200, QLatin1Char('X'))
                                 << QString(captureLength(CaptureField::City), QLatin1Char('X'));
    QTest::newRow("call is cut") << int(CaptureField::Call) << QString(50, QLatin1Char('A'))
                                 << QString(captureLength(CaptureField::Call), QLatin1Char('A'));
}

void TstModemHost::capturedTextIsCleaned() {
    QFETCH(int, field);
    QFETCH(QString, in);
    QFETCH(QString, out);
    QCOMPARE(cleanCapture(CaptureField(field), in), out);
}

QTEST_GUILESS_MAIN(TstModemHost)
#include "tst_modem_host.moc"
