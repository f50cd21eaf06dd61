// The sound card the window really opens (PortAudio, through ALSA's default device) on a
// PulseAudio null sink of the test's own: the card buffers as much as the host plays ahead,
// and a sound server that goes away mid-transmission ends it, unkeys and says so.
#include "peers/pulse_null_sink.h"
#include "radio/digital/modem_host.h"
#include "radio/digital/sound_card.h"
#include "radio/modem/portaudio_device.h"

#include <QDir>
#include <QSignalSpy>
#include <QTest>

#include <sched.h>

#include <thread>

using namespace zel::digital;

class TstSoundCardPeer : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cardBuffersWhatTheHostPlaysAhead();
    void cardThreadIsRealtimeOnlyOnceRecording();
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

namespace {
// This process's threads in the real-time class, by name, but the sound server client's own
// ("threaded-ml"), which wait in poll and may be real-time from the start.
QStringList realtimeThreadsButServerClients() {
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const int policy = sched_getscheduler(tid.toInt());
        if (policy != SCHED_FIFO && policy != SCHED_RR) continue;
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (!comm.open(QIODevice::ReadOnly)) continue;
        const QString name = QString::fromUtf8(comm.readAll()).trimmed();
        if (name != QStringLiteral("threaded-ml")) names << name;
    }
    return names;
}
} // namespace

void TstSoundCardPeer::cardThreadIsRealtimeOnlyOnceRecording() {
    if (!skip_.isEmpty()) QSKIP(qPrintable(QStringLiteral("no PulseAudio null sink: ") + skip_));
    bool allowed = false;
    std::thread([&] { allowed = zel::modem::preferRealtime(1); }).join();
    if (!allowed) QSKIP("real-time scheduling is not allowed here");
    QString error;
    auto device = openSoundCard({QString(), QString(), 48000}, &error);
    QVERIFY2(device, qPrintable(error));
    auto* card = dynamic_cast<zel::modem::PortAudioDevice*>(device.get());
    QVERIFY(card);
    // Until the card records, PortAudio's thread polls without rest: in the real-time class it
    // would hold a core from every other program for as long.
    if (!card->recording()) {
        const QStringList early = realtimeThreadsButServerClients();
        if (!card->recording()) QVERIFY2(early.isEmpty(), qPrintable(early.join(QLatin1Char(','))));
    }
    QTRY_VERIFY_WITH_TIMEOUT(card->recording(), 30000);
    QCOMPARE(realtimeThreadsButServerClients().size(), 1);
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
