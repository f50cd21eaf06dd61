// Interoperability with fldigi, run only on request (it works in real time): fldigi runs under
// Xvfb with its audio on two PulseAudio null sinks, driven through XML-RPC on the loopback.
// Each case skips cleanly when a piece is missing or fldigi does not come up.
#include "loopback.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

using namespace zel::modem;
using namespace modemtest;

namespace {
// One XML-RPC call with string or integer parameters; the raw response body, empty on failure.
QByteArray xmlRpc(quint16 port, const QString& method, const QVariantList& params = {}) {
    // Integer parameters become <int> elements; every other variant goes as an HTML-escaped
    // <string>.
    QByteArray body =
        "<?xml version=\"1.0\"?><methodCall><methodName>" + method.toUtf8() + "</methodName><params>";
    for (const QVariant& p : params) {
        if (p.typeId() == QMetaType::Int)
            body += "<param><value><int>" + QByteArray::number(p.toInt()) + "</int></value></param>";
        else
            body += "<param><value><string>" + p.toString().toHtmlEscaped().toUtf8() +
                    "</string></value></param>";
    }
    body += "</params></methodCall>";
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    // Every failure path returns an empty body, which valueOf turns into an empty string.
    if (!socket.waitForConnected(2000)) return {};
    // HTTP/1.0 makes the server close the connection after replying, so reading until the socket
    // goes quiet collects the whole reply.
    socket.write("POST /RPC2 HTTP/1.0\r\nContent-Type: text/xml\r\nContent-Length: " +
                 QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray reply;
    // Stops once no data arrives for 3 s or the peer closes; the readAll after the loop picks up
    // anything left in the buffer.
    while (socket.waitForReadyRead(3000))
        reply += socket.readAll();
    reply += socket.readAll();
    // The headers end at the first blank line; a reply without one yields an empty body.
    const qsizetype start = reply.indexOf("\r\n\r\n");
    return start < 0 ? QByteArray{} : reply.mid(start + 4);
}

// Takes everything from the first <value> to the last </value>, decodes base64 payloads, and
// otherwise strips all tags, so "<value><string>RX</string></value>" gives "RX".
QString valueOf(const QByteArray& response) {
    const qsizetype open = response.indexOf("<value>");
    const qsizetype close = response.lastIndexOf("</value>");
    if (open < 0 || close < open) return {};
    QByteArray inner = response.mid(open + 7, close - open - 7);
    const bool encoded = inner.contains("<base64>");
    inner.replace("<base64>", "").replace("</base64>", "");
    QString text = QString::fromUtf8(encoded ? QByteArray::fromBase64(inner) : inner);
    if (!encoded) text.remove(QRegularExpression("<[^>]*>"));
    return text;
}

// Fewest edits turning `wanted` into some stretch of `heard`: the audio path through the null
// sinks now and then loses or repeats a block, which costs a character.
int editsToFind(const QString& wanted, const QString& heard) {
    // Row zero is all zeros, so a match may start at any position in `heard` at no cost.
    std::vector<int> previous(static_cast<std::size_t>(heard.size() + 1), 0), current(previous.size());
    for (qsizetype i = 1; i <= wanted.size(); ++i) {
        // Matching the first i characters of `wanted` against nothing costs i deletions.
        current[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= heard.size(); ++j) {
            const auto u = static_cast<std::size_t>(j);
            current[u] = std::min({previous[u - 1] + (wanted[i - 1] == heard[j - 1] ? 0 : 1), previous[u] + 1,
                                   current[u - 1] + 1});
        }
        std::swap(previous, current);
    }
    // Taking the minimum of the last row lets the match end anywhere. For example, "ab" in "xaby"
    // gives 0, and "abc" in "xaby" gives 1.
    return *std::min_element(previous.begin(), previous.end());
}

QByteArray toPcm16(const std::vector<float>& audio) {
    QByteArray out(static_cast<qsizetype>(audio.size() * 2), '\0');
    auto* p = reinterpret_cast<qint16*>(out.data());
    for (std::size_t i = 0; i < audio.size(); ++i)
        p[i] = static_cast<qint16>(std::clamp(audio[i], -1.0f, 1.0f) * 32000.0f);
    return out;
}
} // namespace

class ModemFldigiTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void cleanupTestCase();
    void peerReadsUs_data();
    void peerReadsUs();
    void weReadPeer_data() { peerReadsUs_data(); }
    void weReadPeer();

  private:
    QProcessEnvironment environment() const;
    QString skipReason_;
    // Serves as HOME, runtime directory and config location for every child process; it is removed
    // when the test object is destroyed.
    QTemporaryDir dir_;
    QProcess pulse_, display_, fldigi_;
    // A free loopback port chosen in initTestCase for fldigi's XML-RPC server.
    quint16 port_ = 0;
};

// Every child gets the same environment, so all of them reach the same PulseAudio socket. fldigi
// plays into fromfldigi and records from the monitor of tofldigi, and the display number falls in
// 70..169 depending on the process id.
QProcessEnvironment ModemFldigiTest::environment() const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir_.path());
    env.insert("XDG_RUNTIME_DIR", dir_.path() + "/run");
    env.insert("PULSE_SINK", "fromfldigi");
    env.insert("PULSE_SOURCE", "tofldigi.monitor");
    env.insert("DISPLAY", QStringLiteral(":%1").arg(70 + QCoreApplication::applicationPid() % 100));
    return env;
}

void ModemFldigiTest::initTestCase() {
    // Any missing tool makes every case skip; if several are missing, the message names the last
    // one.
    for (const char* tool : {"fldigi", "Xvfb", "pulseaudio", "parec", "paplay"})
        if (QStandardPaths::findExecutable(tool).isEmpty())
            skipReason_ = QStringLiteral("%1 missing").arg(tool);
    if (!skipReason_.isEmpty()) return;
    QDir(dir_.path()).mkpath("run");
    QDir(dir_.path()).mkpath("config");
    // Creates the configuration directory and the home directory that fldigi's --home-dir points
    // at.
    QDir(dir_.path()).mkpath("home"); // fldigi asks in a dialog when it is missing
    QFile config(dir_.path() + "/config/fldigi_def.xml");
    config.open(QIODevice::WriteOnly);
    // Writes a minimal fldigi configuration with the call sign and an audio I/O setting.
    config.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<FLDIGI_DEFS>\n<MYCALL>EA4ZZZ</MYCALL>\n"
                 "<AUDIOIO>2</AUDIOIO>\n</FLDIGI_DEFS>\n");
    config.close();
    const QProcessEnvironment env = environment();
    for (QProcess* p : {&pulse_, &display_, &fldigi_})
        p->setProcessEnvironment(env);
    // Runs in the foreground and never exits when idle; it loads only the unix protocol and the
    // two null sinks.
    pulse_.start("pulseaudio", {"-n", "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "-L",
                                "module-native-protocol-unix", "-L", "module-null-sink sink_name=tofldigi",
                                "-L", "module-null-sink sink_name=fromfldigi"});
    display_.start("Xvfb", {env.value("DISPLAY"), "-nolisten", "tcp"});
    // Listening on an unspecified port lets the system pick a free one; closing it again leaves
    // the port for fldigi to bind.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost);
    port_ = probe.serverPort();
    probe.close();
    // Gives PulseAudio and Xvfb time to come up before fldigi needs them.
    QTest::qWait(1500);
    fldigi_.start("fldigi",
                  {"--config-dir", dir_.path() + "/config/", "--home-dir", dir_.path() + "/home/",
                   "--xmlrpc-server-address", "127.0.0.1", "--xmlrpc-server-port", QString::number(port_)});
    // Polls for up to about 20 s (40 × 500 ms) until fldigi answers a version query.
    for (int i = 0; i < 40 && valueOf(xmlRpc(port_, "fldigi.version")).isEmpty(); ++i)
        QTest::qWait(500);
    if (valueOf(xmlRpc(port_, "fldigi.version")).isEmpty())
        skipReason_ = "fldigi did not start: " + fldigi_.readAllStandardError().right(300) +
                      xmlRpc(port_, "fldigi.version").left(300);
}

void ModemFldigiTest::cleanupTestCase() {
    // Stops fldigi first, then the display and the sound server it depends on. Each process gets
    // terminate, then kill after 3 s.
    for (QProcess* p : {&fldigi_, &display_, &pulse_}) {
        if (p->state() == QProcess::NotRunning) continue;
        p->terminate();
        if (!p->waitForFinished(3000)) p->kill();
        p->waitForFinished(1000);
    }
}

// Each row pairs our mode and rate with fldigi's name for the same modem; weReadPeer reuses these
// rows.
void ModemFldigiTest::peerReadsUs_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<double>("baud");
    QTest::addColumn<QString>("peerMode");
    QTest::newRow("BPSK31") << int(kModeBpsk) << 31.25 << "BPSK31";
    QTest::newRow("QPSK31") << int(kModeQpskUpper) << 31.25 << "QPSK31";
    QTest::newRow("RTTY 45.45") << int(kModeRttyUpper) << 45.45 << "RTTY";
    QTest::newRow("MFSK16") << int(kModeMfskUpper) << 15.625 << "MFSK16";
}

void ModemFldigiTest::peerReadsUs() {
    if (!skipReason_.isEmpty()) QSKIP(qPrintable(skipReason_));
    QFETCH(int, mode);
    QFETCH(double, baud);
    QFETCH(QString, peerMode);
    // Replies are ignored; a failed setup shows up only as a mismatch in the final check.
    xmlRpc(port_, "modem.set_by_name", {peerMode});
    xmlRpc(port_, "modem.set_carrier", {1500});
    // Clearing the receive pane keeps text from earlier cases out of this comparison.
    xmlRpc(port_, "text.clear_rx");
    const std::string text = "CQ DE EA4ZZZ 599 TU";
    QFile raw(dir_.path() + "/ours.raw");
    raw.open(QIODevice::WriteOnly);
    // The signal is rendered at 1500 Hz and 8000 samples per second, matching fldigi's carrier and
    // paplay's --rate.
    raw.write(toPcm16(transmit({mode, baud, 1500, 8000}, text, 1.0)));
    raw.close();
    QProcess play;
    play.setProcessEnvironment(environment());
    play.start("paplay", {"--device=tofldigi", "--rate=8000", "--channels=1", "--format=s16le", "--raw",
                          raw.fileName()});
    // Playback runs in real time, so slow modes are allowed up to two minutes.
    QVERIFY(play.waitForFinished(120000));
    // Leaves fldigi time to decode and show the last characters.
    QTest::qWait(3000);
    // Uppercasing and collapsing whitespace make the comparison ignore case and line breaks.
    const QString heard = valueOf(xmlRpc(port_, "text.get_rx", {0, 10000})).toUpper().simplified();
    // Up to two edits are tolerated for blocks lost or repeated in the sinks; the heard text is
    // printed on failure.
    QVERIFY2(editsToFind(QString::fromStdString(text), heard) <= 2, qPrintable(heard));
}

void ModemFldigiTest::weReadPeer() {
    if (!skipReason_.isEmpty()) QSKIP(qPrintable(skipReason_));
    QFETCH(int, mode);
    QFETCH(double, baud);
    QFETCH(QString, peerMode);
    xmlRpc(port_, "modem.set_by_name", {peerMode});
    xmlRpc(port_, "modem.set_carrier", {1500});
    QProcess record;
    record.setProcessEnvironment(environment());
    // Recording begins before fldigi transmits, with a one-second lead, so the start of the signal
    // is not cut off.
    record.start("parec",
                 {"--device=fromfldigi.monitor", "--rate=8000", "--channels=1", "--format=s16le", "--raw"});
    QVERIFY(record.waitForStarted(3000));
    QTest::qWait(1000);
    const QString text = "CQ DE EA4ZZZ 599 TU";
    xmlRpc(port_, "text.clear_tx");
    // The trailing " ^r" asks fldigi to return to receive after sending, which the loop below
    // waits for.
    xmlRpc(port_, "text.add_tx", {text + " ^r"});
    xmlRpc(port_, "main.tx");
    // Waiting first keeps the poll from seeing the RX state before the transmission has started.
    QTest::qWait(2000);
    // Polls for up to two minutes (240 × 500 ms) until fldigi reports RX.
    for (int i = 0; i < 240 && valueOf(xmlRpc(port_, "main.get_trx_state")) != "RX"; ++i)
        QTest::qWait(500);
    // Keeps recording a little longer so the tail of the signal is captured.
    QTest::qWait(1500);
    record.terminate();
    record.waitForFinished(3000);
    const QByteArray pcm = record.readAllStandardOutput();
    // Two bytes per sample, so an odd trailing byte is dropped; division by 32768 maps samples
    // into [-1, 1).
    std::vector<float> audio(static_cast<std::size_t>(pcm.size() / 2));
    const auto* p = reinterpret_cast<const qint16*>(pcm.constData());
    for (std::size_t i = 0; i < audio.size(); ++i)
        audio[i] = p[i] / 32768.0f;
    TMMVARI receiver;
    receiver.bActive = true;
    receiver.wMode = mode;
    receiver.dblSpeed = baud;
    receiver.wRxCarrier = 1500;
    // The same normalisation as in peerReadsUs, so both directions use the same tolerance.
    const QString heard = QString::fromStdString(listen(receiver, audio).text).toUpper().simplified();
    QVERIFY2(editsToFind(text, heard) <= 2, qPrintable(heard));
}

QTEST_GUILESS_MAIN(ModemFldigiTest)
#include "modem_fldigi_test.moc"
