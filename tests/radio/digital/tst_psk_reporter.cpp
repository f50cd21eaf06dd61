// PSK Reporter spots: datagrams caught on a loopback UDP socket, decoded by tshark's IPFIX
// dissector (an independent reader), and the pacing and de-duplication under a fake clock.
#include "radio/digital/psk_reporter.h"
#include "support/test_doubles.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

using namespace zel;

namespace {

// A capture file of UDP datagrams to port 4739, for tshark.
QByteArray pcapOf(const QList<QByteArray>& datagrams) {
    QByteArray f;
    auto le32 = [&f](quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        f.append(b, 4);
    };
    auto le16 = [&f](quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        f.append(b, 2);
    };
    le32(0xa1b2c3d4);
    le16(2);
    le16(4);
    le32(0);
    le32(0);
    le32(65535);
    le32(1); // Ethernet
    for (const QByteArray& d : datagrams) {
        QByteArray frame(14, '\0');
        frame[12] = 0x08; // IPv4
        QByteArray ip(20, '\0');
        ip[0] = 0x45;
        qToBigEndian(quint16(20 + 8 + d.size()), ip.data() + 2);
        ip[8] = 64;
        ip[9] = 17; // UDP
        ip[12] = 127, ip[15] = 1, ip[16] = 127, ip[19] = 1;
        QByteArray udp(8, '\0');
        qToBigEndian(quint16(50000), udp.data());
        qToBigEndian(quint16(4739), udp.data() + 2);
        qToBigEndian(quint16(8 + d.size()), udp.data() + 4);
        const QByteArray packet = frame + ip + udp + d;
        le32(0);
        le32(0);
        le32(quint32(packet.size()));
        le32(quint32(packet.size()));
        f.append(packet);
    }
    return f;
}

// tshark's reading of the datagrams, as its verbose text.
QString tsharkText(const QList<QByteArray>& datagrams) {
    QTemporaryDir dir;
    QFile f(dir.filePath("spots.pcap"));
    if (!f.open(QIODevice::WriteOnly)) return {};
    f.write(pcapOf(datagrams));
    f.close();
    QProcess p;
    p.start("tshark", {"-r", f.fileName(), "-d", "udp.port==4739,cflow", "-V"});
    if (!p.waitForFinished(120000)) return {}; // tshark loads every dissector first: slow when busy
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct Listener {
    QUdpSocket socket;
    Listener() { socket.bind(QHostAddress::LocalHost, 0); }
    QList<QByteArray> take(int expected) {
        QList<QByteArray> got;
        for (int i = 0; i < 200 && got.size() < expected; ++i) {
            socket.waitForReadyRead(100);
            while (socket.hasPendingDatagrams())
                got << socket.receiveDatagram().data();
        }
        // Anything more would already be here: datagrams on loopback arrive at once.
        socket.waitForReadyRead(50);
        while (socket.hasPendingDatagrams())
            got << socket.receiveDatagram().data();
        return got;
    }
};

PskrStation station() {
    return {"EA4ZZ", "IN80DJ", "RAZIdoruvo 1.0.0.1", "Dipolo"};
}
PskrSpot spot(const QString& call, quint8 source = 1) {
    return {call, 14070000, "BPSK31", "IN80DJ", source, 1765707300};
}

} // namespace

class PskReporterTest : public QObject {
    Q_OBJECT
  private slots:
    void tsharkReadsTemplatesAndRecords();
    void pacingAndDeduplication();
    void nothingLeavesWithoutSwitchOrStation();
};

void PskReporterTest::tsharkReadsTemplatesAndRecords() {
    if (QStandardPaths::findExecutable("tshark").isEmpty()) QSKIP("tshark is not installed");
    const QByteArray first =
        encodePskrDatagram(station(), {spot("EA4ZZ"), spot("EA1ABC", 2)}, true, 1765707300, 0, 0x12345678);
    const QByteArray later =
        encodePskrDatagram(station(), {spot("EA7XYZ")}, false, 1765707600, 3, 0x12345678);
    QCOMPARE(first.size() % 4, 0);
    QCOMPARE(qFromBigEndian<quint16>(first.constData() + 2), quint16(first.size()));
    const QString text = tsharkText({first, later});
    QVERIFY2(!text.isEmpty(), "tshark gave nothing");
    auto has = [&text](const QString& what) {
        if (!text.contains(what)) qWarning("tshark's reading lacks: %s", qPrintable(what));
        return text.contains(what);
    };
    auto hex = [](const QByteArray& bytes) { return QString::fromLatin1(bytes.toHex(' ')); };
    // The receiver's options template and the senders' template, as the collector's
    // enterprise number defines their fields.
    QVERIFY(has("Version: 10"));
    QVERIFY(has("Options Template (Id = 39314) (Scope Count = 1; Data Count = 3)"));
    QVERIFY(has("Template (Id = 39315, Count = 6)"));
    QVERIFY(has("PEN: Philip Gladstone (30351)"));
    QVERIFY(has("Type: flowStartSeconds (150)"));
    // Both datagrams' sender records read through the template of the first.
    QVERIFY(has("Set 4 [id=39315] (2 flows)"));
    QVERIFY(has("[Template Frame: 1]"));
    for (const char* call : {"EA4ZZ", "EA1ABC", "EA7XYZ"})
        QVERIFY(has("Type 1: Value (hex bytes): " + hex(call)));
    QVERIFY(has("Type 5: Value (hex bytes): 00 d6 b0 f0")); // 14,070,000 Hz
    QVERIFY(has("Type 10: Value (hex bytes): " + hex("BPSK31")));
    QVERIFY(has("Type 11: Value (hex bytes): 02"));
    QVERIFY(has("StartTime: Dec 14, 2025 10:15:00"));
    // tshark complains of the receiver sets only, which it does not read (below).
    QCOMPARE(text.count("[Group: Malformed]"), text.count("FlowSet Id: (Data) (39314)"));
    // The receiver set: tshark keeps no options templates, so its record is read here.
    const QByteArray receiver = QByteArray::fromRawData("\x99\x92\x00\x2c", 4) + char(5) + "EA4ZZ" + char(6) +
                                "IN80DJ" + char(18) + "RAZIdoruvo 1.0.0.1" + char(6) + "Dipolo";
    QVERIFY(first.contains(receiver));
    QVERIFY(later.contains(receiver));
}

void PskReporterTest::pacingAndDeduplication() {
    Listener collector;
    FakeClock clock;
    PskReporterClient client(&clock);
    client.setCollector("127.0.0.1", collector.socket.localPort());
    client.setEnabled(true);

    QVERIFY(client.report(station(), spot("EA4ZZ")));
    QList<QByteArray> got = collector.take(1);
    QCOMPARE(got.size(), 1);                                             // the first report leaves at once
    QVERIFY(got[0].contains(QByteArray("\x99\x92\x00\x04\x00\x01", 6))); // templates go with it

    clock.advanceMs(60 * 1000);
    QVERIFY(!client.report(station(), spot("ea4zz"))); // the same call within five minutes
    QSignalSpy shown(&client, &PskReporterClient::statusChanged);
    QVERIFY(client.report(station(), spot("EA1ABC", 2)));
    QVERIFY(client.report(station(), spot("EA7XYZ", 2)));
    // What the window shows says the spots held back are waiting.
    QVERIFY(!shown.isEmpty());
    QCOMPARE(shown.last().at(0).toString(), QStringLiteral("PSKReporter: 1 envíos, 2 en espera"));
    client.tick();
    QCOMPARE(collector.take(0).size(), 0); // one datagram every five minutes at most
    QCOMPARE(client.pending(), 2);

    clock.advanceMs(4 * 60 * 1000);
    client.tick();
    got = collector.take(1);
    QCOMPARE(got.size(), 1);
    QVERIFY(got[0].contains("EA1ABC") && got[0].contains("EA7XYZ"));
    QCOMPARE(qFromBigEndian<quint32>(got[0].constData() + 8), 2u); // records sent before it
    QCOMPARE(client.pending(), 0);

    // Templates in the first three datagrams, then only once an hour.
    for (int i = 0; i < 2; ++i) {
        clock.advanceMs(5 * 60 * 1000);
        QVERIFY(client.report(station(), spot(QStringLiteral("EA%1AA").arg(i + 1))));
        got = collector.take(1);
        QCOMPARE(got.size(), 1);
        const bool templates = got[0].mid(16, 2) == QByteArray("\x00\x03", 2);
        QCOMPARE(templates, i == 0);
    }
    clock.advanceMs(60 * 60 * 1000);
    QVERIFY(client.report(station(), spot("EA9ZZ")));
    got = collector.take(1);
    QCOMPARE(got.size(), 1);
    QCOMPARE(got[0].mid(16, 2), QByteArray("\x00\x03", 2));
    QCOMPARE(client.failures(), 0);
    QVERIFY(client.statusText().startsWith(QStringLiteral("PSKReporter: 5 envíos")));
}

void PskReporterTest::nothingLeavesWithoutSwitchOrStation() {
    Listener collector;
    FakeClock clock;
    PskReporterClient client(&clock);
    client.setCollector("127.0.0.1", collector.socket.localPort());
    QVERIFY(!client.report(station(), spot("EA4ZZ"))); // switched off
    client.setEnabled(true);
    PskrStation noLocator = station();
    noLocator.locator.clear();
    QVERIFY(!client.report(noLocator, spot("EA4ZZ")));
    PskrStation noCall = station();
    noCall.call = QStringLiteral("  ");
    QVERIFY(!client.report(noCall, spot("EA4ZZ")));
    QCOMPARE(collector.take(0).size(), 0);
    QCOMPARE(client.datagramsSent(), 0);
}

QTEST_GUILESS_MAIN(PskReporterTest)
#include "tst_psk_reporter.moc"
