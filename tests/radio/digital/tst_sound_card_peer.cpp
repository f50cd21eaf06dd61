// The sound card the window really opens (PortAudio, through ALSA's default device) on a
// PulseAudio null sink of the test's own: the card buffers as much as the host plays ahead,
// and a sound server that goes away mid-transmission ends it, unkeys and says so.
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
    void serverGoneMidTransmissionUnkeysAndSaysSo();

  private:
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

void TstSoundCardPeer::serverGoneMidTransmissionUnkeysAndSaysSo() {
    if (!skip_.isEmpty()) QSKIP(qPrintable(QStringLiteral("no PulseAudio null sink: ") + skip_));
    QString error;
    auto device = openSoundCard({QString(), QString(), 48000}, &error);
    QVERIFY2(device, qPrintable(error));
    ModemHost host;
    QSignalSpy ptt(&host, &ModemHost::ptt);
    QSignalSpy states(&host, &ModemHost::txState);
    QSignalSpy failed(&host, &ModemHost::audioFailed);
    qint64 received = 0;
    connect(&host, &ModemHost::audioAdvanced, this, [&](qint64 samples) { received = samples; });
    host.withModem([](ModemChannels& c) {
        c.main.bActive = true;
        c.main.wMode = 6; // RTTY/U: a steady carrier, as a macro sends it
        c.main.dblSpeed = 45.45;
    });
    host.start(std::move(device));
    host.setTransmitText(QString(400, QLatin1Char('R')));
    host.withModem([](ModemChannels& c) { c.main.bTX = true; });
    QTRY_VERIFY_WITH_TIMEOUT(!ptt.isEmpty() && ptt.last().at(0).toBool(), 20000);
    // The server goes away once the card plays (a second of recorded audio has come in), not
    // while it is still starting; a card merely slow to start is not lost.
    QTRY_VERIFY_WITH_TIMEOUT(received >= 8000, 30000);
    QVERIFY2(failed.isEmpty(), qPrintable(failed.isEmpty() ? QString() : failed.first().at(0).toString()));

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
