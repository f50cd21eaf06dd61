// The sound card the window really opens (PortAudio, through ALSA's default device) on a
// PulseAudio null sink of the test's own: the card buffers as much as the host plays ahead, a
// server slow to answer while the card starts is not a lost card, and a sound server that goes
// away mid-transmission ends it, unkeys and says so.
#include "peers/pulse_null_sink.h"
#include "radio/digital/modem_host.h"
#include "radio/digital/sound_card.h"
#include "radio/modem/portaudio_device.h"

#include <QSignalSpy>
#include <QTest>

using namespace zel::digital;

class TstSoundCardPeer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cardBuffersWhatTheHostPlaysAhead();
    void serverSlowWhileTheCardStartsIsNotALostCard();
    void serverGoneMidTransmissionUnkeysAndSaysSo();

  private:
    // Waits until the card has recorded `seconds` of audio (at the modem's 8000 Hz): it is
    // running, past its start.
    static bool cardRunning(ModemHost& host, int seconds);
    zel::test::PulseNullSink sink_;
    QString skip_;
};

void TstSoundCardPeer::initTestCase() {
    skip_ = sink_.start();
}

void TstSoundCardPeer::cardBuffersWhatTheHostPlaysAhead() {
    if (!skip_.isEmpty()) QSKIP(qPrintable(QStringLiteral("no PulseAudio null sink: ") + skip_));
    QString error;
    auto device = openSoundCard({QString(), QString(), 48000}, &error);
    QVERIFY2(device, qPrintable(error));
    auto* card = dynamic_cast<zel::modem::PortAudioDevice*>(device.get());
    QVERIFY(card);
    // At the card's low default a callback late by a few milliseconds is a gap on the air.
    QVERIFY2(card->outputLatencySeconds() >= 0.9 * kPlayAheadMs / 1000.0,
             qPrintable(QString::number(card->outputLatencySeconds())));
    QCOMPARE(card->gapCounts().inputOverflows, 0u);
}

bool TstSoundCardPeer::cardRunning(ModemHost& host, int seconds) {
    qint64 received = 0;
    const QMetaObject::Connection c =
        connect(&host, &ModemHost::audioAdvanced, &host, [&](qint64 samples) { received = samples; });
    const bool ok = QTest::qWaitFor([&] { return received >= qint64(seconds) * 8000; }, 60000);
    disconnect(c);
    return ok;
}

void TstSoundCardPeer::serverSlowWhileTheCardStartsIsNotALostCard() {
    if (!skip_.isEmpty()) QSKIP(qPrintable(QStringLiteral("no PulseAudio null sink: ") + skip_));
    QString error;
    auto device = openSoundCard({QString(), QString(), 48000}, &error);
    QVERIFY2(device, qPrintable(error));
    ModemHost host;
    QSignalSpy failed(&host, &ModemHost::audioFailed);
    host.withModem([](ModemChannels& c) { c.main.bActive = true; });
    // On a busy machine the server may not answer for a while just as the card starts; here it
    // does not answer for longer than a running card may stay silent.
    sink_.pause();
    host.start(std::move(device));
    QTest::qWait(int(zel::modem::PortAudioDevice::kStallLimitMs) + 2000);
    sink_.resume();
    QVERIFY(cardRunning(host, 1));
    QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.first().at(0).toString()));
    QVERIFY(host.running());
}

void TstSoundCardPeer::serverGoneMidTransmissionUnkeysAndSaysSo() {
    if (!skip_.isEmpty()) QSKIP(qPrintable(QStringLiteral("no PulseAudio null sink: ") + skip_));
    QString error;
    auto device = openSoundCard({QString(), QString(), 48000}, &error);
    QVERIFY2(device, qPrintable(error));
    ModemHost host;
    QSignalSpy ptt(&host, &ModemHost::ptt);
    QSignalSpy states(&host, &ModemHost::txState);
    QSignalSpy failed(&host, &ModemHost::audioFailed);
    host.withModem([](ModemChannels& c) {
        c.main.bActive = true;
        c.main.wMode = 6; // RTTY/U: a steady carrier, as a macro sends it
        c.main.dblSpeed = 45.45;
    });
    host.start(std::move(device));
    host.setTransmitText(QString(400, QLatin1Char('R')));
    host.withModem([](ModemChannels& c) { c.main.bTX = true; });
    QTRY_VERIFY_WITH_TIMEOUT(!ptt.isEmpty() && ptt.last().at(0).toBool(), 20000);
    // The server goes away once the card plays: before that, it would be a card lost at start.
    QVERIFY(cardRunning(host, 1));
    QVERIFY(failed.isEmpty());

    sink_.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!failed.isEmpty(), 20000);
    QVERIFY(failed.first().at(0).toString().contains(QStringLiteral("tarjeta de sonido")));
    QTRY_VERIFY_WITH_TIMEOUT(!ptt.last().at(0).toBool(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!states.isEmpty() && states.last().at(0).toInt() == 0, 20000);
    QVERIFY(!host.running());
    bool tx = true;
    host.withModem([&](ModemChannels& c) { tx = c.main.bTX; });
    QVERIFY(!tx);
}

QTEST_GUILESS_MAIN(TstSoundCardPeer)
#include "tst_sound_card_peer.moc"
