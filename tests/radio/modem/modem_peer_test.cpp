// RTTY with an outside peer: minimodem decodes our audio and we decode its audio.
#include "radio/modem/memory_audio.h"
#include "radio/modem/tmmvari.h"

#include "radio/modem/channel_simulator.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

using namespace zel::modem;

// Checks RTTY against the external minimodem program in both directions, at each speed of one
// shared table, with mark 1585 Hz, space 1415 Hz, Baudot and 1.5 stop bits on both sides.
// initTestCase finds the executable first and skips the whole case when it is absent.
// minimodemReadsOurs renders our transmission into a WAV file for minimodem to decode, and
// weReadMinimodem has minimodem write a WAV file that our receiver decodes; both look for the same
// fixed text in what comes out.
class ModemPeerTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void minimodemReadsOurs_data();
    void minimodemReadsOurs();
    void weReadMinimodem_data();
    void weReadMinimodem();

  private:
    // Path found by initTestCase; the slots that run minimodem start it from here.
    QString minimodem_;
};

namespace {
// In capitals, since Baudot carries no lower case, so the text can come back exactly as sent.
const std::string kText = "CQ CQ DE EA4ZZZ 599 TNX 73 - RYRYRY.";
}

void ModemPeerTest::initTestCase() {
    minimodem_ = QStandardPaths::findExecutable("minimodem");
    if (minimodem_.isEmpty()) QSKIP("minimodem is not installed");
}

void ModemPeerTest::minimodemReadsOurs_data() {
    QTest::addColumn<double>("baud");
    QTest::newRow("45.45") << 45.45;
    QTest::newRow("75") << 75.0;
}

void ModemPeerTest::minimodemReadsOurs() {
    QFETCH(double, baud);
    TMMVARI sender;
    sender.setEchoTransmitted(false);
    sender.bActive = true;
    sender.wMode = kModeRttyUpper; // mark 1585 Hz, space 1415 Hz
    sender.dblSpeed = baud;
    sender.wRxCarrier = 1500;
    sender.SendText(kText + "\r");
    sender.bTX = true;
    sender.bReqRX = true;
    WavAudio wav{8000, std::vector<float>(4000, 0.0f)};
    std::vector<float> block(256);
    // The loop runs until the sender leaves transmit by itself, which the receive request above
    // asks for once the queued text is gone.
    while (sender.bTX) {
        std::fill(block.begin(), block.end(), 0.0f);
        sender.pullTx(block);
        wav.samples.insert(wav.samples.end(), block.begin(), block.end());
    }
    // Half a second of silence (4000 samples at 8000 Hz) on each side of the signal.
    wav.samples.insert(wav.samples.end(), 4000, 0.0f);
    QTemporaryDir dir;
    const QString path = dir.filePath("ours.wav");
    std::string error;
    QVERIFY(writeWavFile(path.toStdString(), wav, error));
    QProcess peer;
    peer.start(minimodem_, {"--rx", "-q", "-f", path, "-M", "1585", "-S", "1415", "--baudot", "--stopbits",
                            "1.5", QString::number(baud)});
    // Fails rather than hangs if minimodem never exits within 20 s.
    QVERIFY(peer.waitForFinished(20000));
    const QString heard = QString::fromLocal8Bit(peer.readAllStandardOutput());
    QVERIFY2(heard.contains(QString::fromStdString(kText)), qPrintable(heard));
}

void ModemPeerTest::weReadMinimodem_data() {
    // The same speeds in both directions.
    minimodemReadsOurs_data();
}

void ModemPeerTest::weReadMinimodem() {
    QFETCH(double, baud);
    QTemporaryDir dir;
    const QString path = dir.filePath("peer.wav");
    QProcess peer;
    peer.start(minimodem_, {"--tx", "-q", "-f", path, "-R", "8000", "-M", "1585", "-S", "1415", "--baudot",
                            "--stopbits", "1.5", QString::number(baud)});
    QVERIFY(peer.waitForStarted(5000));
    peer.write((kText + "\n").c_str());
    // Closing its input tells minimodem the text is complete, so it can finish the file and exit.
    peer.closeWriteChannel();
    QVERIFY(peer.waitForFinished(20000));
    std::string error;
    const auto wav = readWavFile(path.toStdString(), error);
    QVERIFY2(wav.has_value(), error.c_str());
    // Our receiver has been listening a while before the peer starts, as on air.
    std::vector<float> audio(static_cast<std::size_t>(wav->sampleRate), 0.0f);
    audio.insert(audio.end(), wav->samples.begin(), wav->samples.end());
    audio.insert(audio.end(), static_cast<std::size_t>(wav->sampleRate / 2), 0.0f);
    // Faint noise with a fixed seed, so every run hears the same audio.
    addNoise(audio, 0.001, 3);
    TMMVARI receiver(wav->sampleRate);
    receiver.bActive = true;
    receiver.wMode = kModeRttyUpper;
    receiver.dblSpeed = baud;
    receiver.wRxCarrier = 1500;
    std::string heard;
    receiver.OnRxChar = [&](int, const std::string& s, int) { heard += s; };
    for (std::size_t i = 0; i < audio.size(); i += 500)
        receiver.pushRx(
            std::span<const float>(audio.data() + i, std::min<std::size_t>(500, audio.size() - i)));
    // Contains rather than equals: the padding around the signal may print extra characters.
    QVERIFY2(QString::fromStdString(heard).contains(QString::fromStdString(kText)), heard.c_str());
}

QTEST_GUILESS_MAIN(ModemPeerTest)
#include "modem_peer_test.moc"
