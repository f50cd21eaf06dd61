// The telnet link against a scripted cluster on loopback.
#include "services/cluster/cluster_client.h"

#include "scripted_cluster.h"

#include <QSignalSpy>
#include <QTest>

using namespace zel;

class TestClusterClient : public QObject {
    Q_OBJECT
  private slots:
    // Login prompt without a line end, a spot split across reads, two spots and noise in one
    // read, an overlong line, and a last spot cut off by the server hanging up.
    void loginAndFramedSpots() {
        test::ScriptedCluster cluster;
        ClusterClient client;
        QSignalSpy spots(&client, &ClusterClient::spotReceived);
        QSignalSpy rejected(&client, &ClusterClient::spotRejected);
        QSignalSpy lost(&client, &ClusterClient::linkLost);
        QVERIFY(client.open(QStringLiteral("127.0.0.1"), cluster.port(), QStringLiteral("EA4ZZ"),
                            QStringLiteral("clave")));
        QTRY_COMPARE_WITH_TIMEOUT(cluster.received, QByteArray("EA4ZZ\r\nclave\r\n"), 3000);
        QCOMPARE(client.state(), ClusterClient::State::Connected);

        const QByteArray first = test::spiderLine("EA4ZZ", 14025.0, "JA1ABC", "CW", "1200");
        cluster.send("Hello EA4ZZ, this is a test cluster\r\n" + first.left(20));
        cluster.send(first.mid(20) + "\r\n");
        cluster.send(test::spiderLine("G4ABC", 7005.0, "VK0EK", "up 2", "1201") + "\r\n" +
                     "DX de broken line\r\n" + test::spiderLine("F5XX", 50313.0, "K1ABC", "FT8", "1202") +
                     "\r\n");
        cluster.send(QByteArray(ClusterClient::kMaxLineBytes + 100, 'x'));
        cluster.send("\r\n" + test::spiderLine("OH2BH", 21025.0, "3Y0J", "", "1203"));
        cluster.hangUp();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, 3000);
        QCOMPARE(lost.at(0).at(0).toBool(), false);

        QStringList calls;
        for (const auto& args : spots)
            calls << args.at(0).value<ClusterSpot>().callsign;
        QCOMPARE(calls, QStringList({"JA1ABC", "VK0EK", "K1ABC", "3Y0J"}));
        QCOMPARE(rejected.size(), 1);
        QCOMPARE(cluster.received, QByteArray("EA4ZZ\r\nclave\r\n")); // once only
        QCOMPARE(client.state(), ClusterClient::State::Disconnected);

        // Connecting again logs in again.
        cluster.received.clear();
        QVERIFY(client.open(QStringLiteral("127.0.0.1"), cluster.port(), QStringLiteral("EA4ZZ"), QString()));
        QTRY_COMPARE_WITH_TIMEOUT(cluster.received, QByteArray("EA4ZZ\r\n\r\n"), 3000);
        QCOMPARE(cluster.connections, 2);

        // The user's own disconnect is told as such.
        client.close();
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 2, 3000);
        QCOMPARE(lost.at(1).at(0).toBool(), true);
    }

    // An overlong line is dropped whole, its end as well, whether it comes in one read or
    // in several: the tail of one never becomes a spot of its own.
    void overlongLineDroppedWhole() {
        test::ScriptedCluster cluster;
        ClusterClient client;
        QSignalSpy spots(&client, &ClusterClient::spotReceived);
        QVERIFY(client.open(QStringLiteral("127.0.0.1"), cluster.port(), QStringLiteral("EA4ZZ"), QString()));
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), ClusterClient::State::Connected, 3000);
        const QByteArray tail = test::spiderLine("EA4ZZ", 14025.0, "JA1TAIL", "CW", "1200") + "\r\n";
        cluster.send(QByteArray(ClusterClient::kMaxLineBytes + 100, 'x'));
        cluster.send(tail);
        cluster.send(QByteArray(ClusterClient::kMaxLineBytes, 'x') + tail);
        cluster.send(test::spiderLine("G4ABC", 7005.0, "VK0EK", "up 2", "1201") + "\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(spots.size(), 1, 3000);
        QCOMPARE(spots.at(0).at(0).value<ClusterSpot>().callsign, QStringLiteral("VK0EK"));
        client.close();
    }

    void refusedAndTimedOut() {
        ClusterClient client;
        QSignalSpy failed(&client, &ClusterClient::failed);
        QSignalSpy connected(&client, &ClusterClient::connected);
        QVERIFY(
            client.open(QStringLiteral("127.0.0.1"), test::closedPort(), QStringLiteral("EA4ZZ"), QString()));
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 3000);
        QCOMPARE(client.state(), ClusterClient::State::Disconnected);

        // A connection still not made when the timer fires is given up, and stays given up.
        test::ScriptedCluster cluster;
        QVERIFY(client.open(QStringLiteral("127.0.0.1"), cluster.port(), QStringLiteral("EA4ZZ"), QString()));
        QVERIFY(client.connectTimer.isActive());
        client.connectTimeoutTick();
        QCOMPARE(failed.size(), 2);
        QCOMPARE(failed.last().at(0).toString(), QStringLiteral("El servidor no responde"));
        QCOMPARE(client.state(), ClusterClient::State::Disconnected);
        // A second connection, opened after, is the marker: it is the first to be told.
        QVERIFY(client.open(QStringLiteral("127.0.0.1"), cluster.port(), QStringLiteral("EA4ZZ"), QString()));
        QTRY_COMPARE_WITH_TIMEOUT(connected.size(), 1, 3000);
        QCOMPARE(connected.size(), 1);
        QCOMPARE(failed.size(), 2);
        client.close();
        QTRY_COMPARE_WITH_TIMEOUT(client.state(), ClusterClient::State::Disconnected, 3000);

        // No host: nothing is tried.
        QVERIFY(!client.open(QString(), 8000, QStringLiteral("EA4ZZ"), QString()));
        QCOMPARE(failed.size(), 3);
    }
};

QTEST_MAIN(TestClusterClient)
#include "tst_cluster_client.moc"
