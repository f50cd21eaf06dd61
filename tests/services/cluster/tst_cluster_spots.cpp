// Spot lines as clusters send them, and what the cluster window makes of a spot.
#include "entities/entity_tables.h"
#include "logbook/log_grid.h"
#include "services/cluster/cluster_spot.h"

#include "scripted_cluster.h"

#include <QTest>

using namespace zel;

// Table-driven checks of spot-line parsing, the band filter, a spot's worked standing against a
// log, and frequency text for the entry panel.
class TestClusterSpots : public QObject {
    Q_OBJECT
  private slots:
    // Valid rows list the expected fields in the column order noted. Rows expected to fail carry
    // an empty list, which parse() never reads.
    void parse_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QStringList>("fields"); // spotter, frequency, call, comment, time

        QTest::newRow("spider layout")
            << test::spiderLine("EA4ZZ", 14025.0, "JA1ABC", "CW 599 up 1", "1234") << true
            << QStringList{"EA4ZZ", "14025.0", "JA1ABC", "CW 599 up 1", "1234"};
        QTest::newRow("lower case, empty comment")
            << test::spiderLine("g4abc", 3502.5, "VK0EK", "", "0007") << true
            << QStringList{"g4abc", "3502.5", "VK0EK", "", "0007"};
        // The spotter, with its suffix, overruns its fixed-width column. It is still taken up to
        // the colon, and the frequency is still found after it.
        QTest::newRow("skimmer spotter wider than the column")
            << QByteArray("DX de W3LPL-#:   7025.0  DL1ABC       CW 24 dB 25 WPM CQ             1203Z")
            << true << QStringList{"W3LPL-#", "7025.0", "DL1ABC", "CW 24 dB 25 WPM CQ", "1203"};
        // The seven-digit frequency pushes the call to the right. The locator after the time
        // belongs to no expected field.
        QTest::newRow("vhf frequency wider than the column, locator after the time")
            << QByteArray("DX de OH8X:    1296200.0  ES5ABC       KP20<TR>KO39 EME             2359Z KP20")
            << true << QStringList{"OH8X", "1296200.0", "ES5ABC", "KP20<TR>KO39 EME", "2359"};
        // The comment is 34 characters, and only its first 30 are expected.
        QTest::newRow("comment cut at 30")
            << QByteArray("DX de EA4ZZ:    14025.0  JA1ABC       0123456789012345678901234567890123 1234Z")
            << true << QStringList{"EA4ZZ", "14025.0", "JA1ABC", "012345678901234567890123456789", "1234"};
        // A lone 0xF1 byte is not valid UTF-8. The expected ñ shows decodeClusterLine falls back
        // to windows-1252 for such a line.
        QTest::newRow("windows-1252 comment")
            << QByteArray("DX de EA4ZZ:    14025.0  EA8ABC       QRV desde Tenerife \xf1"
                          "a 5nn      1234Z")
            << true
            << QStringList{"EA4ZZ", "14025.0", "EA8ABC", QString::fromUtf8("QRV desde Tenerife ña 5nn"),
                           "1234"};
        // Here ñ arrives as the UTF-8 pair C3 B1. The BEL bytes, and the spaces padding the
        // comment, are absent from the expected fields.
        QTest::newRow("utf-8 comment and a bell")
            << QByteArray("DX de EA4ZZ:    14025.0  EA8ABC       Pe\xc3\xb1"
                          "a ALTA\x07            1234Z\x07")
            << true << QStringList{"EA4ZZ", "14025.0", "EA8ABC", QString::fromUtf8("Peña ALTA"), "1234"};
        QTest::newRow("no colon") << QByteArray("DX de EA4ZZ 14025.0 JA1ABC CW 1234Z") << false
                                  << QStringList{};
        // A comma as the decimal separator makes the frequency unparseable, so the line is
        // rejected.
        QTest::newRow("frequency with a comma")
            << QByteArray("DX de EA4ZZ:  14025,0  JA1ABC  CW 1234Z") << false << QStringList{};
        QTest::newRow("no callsign") << QByteArray("DX de EA4ZZ:     14025.0   ") << false << QStringList{};
        QTest::newRow("no spotter") << QByteArray("DX de :  14025.0  JA1ABC  1234Z") << false
                                    << QStringList{};
        QTest::newRow("not a spot") << QByteArray("WWV de W0MU <18>:   SFI=70, A=5, K=1") << false
                                    << QStringList{};
    }
    void parse() {
        QFETCH(QByteArray, line);
        QFETCH(bool, valid);
        QFETCH(QStringList, fields);
        // Parsing always works on the decoded text, so each encoding case goes through
        // decodeClusterLine first.
        const auto spot = parseSpotLine(decodeClusterLine(line));
        QCOMPARE(spot.has_value(), valid);
        if (!valid) return;
        QCOMPARE((QStringList{spot->spotter, spot->frequency, spot->callsign, spot->comment, spot->time}),
                 fields);
    }

    // TODAS accepts any frequency, even 123 kHz. Band edges are inclusive: 1810.0 is in 160M but
    // 1809.9 is not, and 440000.0 is still in 70CM.
    void bandFilter_data() {
        QTest::addColumn<QString>("choice");
        QTest::addColumn<double>("khz");
        QTest::addColumn<bool>("taken");
        QTest::newRow("all") << "TODAS" << 123.0 << true;
        QTest::newRow("12M inside") << "12M" << 24950.0 << true;
        QTest::newRow("40M above") << "40M" << 7205.0 << false;
        QTest::newRow("160M lower edge") << "160M" << 1810.0 << true;
        QTest::newRow("160M below") << "160M" << 1809.9 << false;
        QTest::newRow("70CM upper edge") << "70CM" << 440000.0 << true;
    }
    void bandFilter() {
        QFETCH(QString, choice);
        QFETCH(double, khz);
        QFETCH(bool, taken);
        QCOMPARE(passesBandFilter(choice, khz), taken);
    }

    // Never worked, worked on another band, worked on the spot's band; a call of no known
    // entity is not "worked" through the log's empty entry row.
    void standing_data() {
        // dxcc is the entity the call resolves to; it is empty when no prefix matches. entity and
        // band are the two worked flags.
        QTest::addColumn<QString>("call");
        QTest::addColumn<double>("khz");
        QTest::addColumn<QString>("dxcc");
        QTest::addColumn<bool>("entity");
        QTest::addColumn<bool>("band");
        QTest::newRow("never") << "JA1ABC" << 14025.0 << "JA" << false << false;
        QTest::newRow("other band") << "EA4XX" << 7025.0 << "EA" << true << false;
        QTest::newRow("same band") << "ea4yy" << 14025.0 << "EA" << true << true;
        QTest::newRow("12M spot is 12M") << "F5ABC" << 24950.0 << "F" << true << true;
        QTest::newRow("unknown prefix") << "QQ1X" << 14025.0 << "" << false << false;
    }
    void standing() {
        QFETCH(QString, call);
        QFETCH(double, khz);
        QFETCH(QString, dxcc);
        QFETCH(bool, entity);
        QFETCH(bool, band);
        EntityTables tables;
        // Three entities, with prefixes EA, JA and F, are all that standingOfSpot can resolve
        // here.
        tables.setEntityLines({"Spain:14:37:EU:40.32:3.43:-1.0:EA:EA;",
                               "Japan:25:45:AS:36.0:-140.0:-9.0:JA:JA;",
                               "France:14:27:EU:46.00:-2.00:-1.0:F:F;"});
        LogGrid grid;
        // The EA row stores its DXCC in lower case, and the "same band" call is lower case too.
        // Both must still match, so the comparison ignores case. The blank row has an empty DXCC,
        // which the unknown-prefix call must not match.
        LogRow ea = LogGrid::emptyRow(), f = LogGrid::emptyRow(), blank = LogGrid::emptyRow();
        ea[colNumeral] = "1";
        ea[colBanda] = "20M";
        ea[colDXCC] = "ea";
        f[colNumeral] = "2";
        f[colBanda] = "12M";
        f[colDXCC] = "F";
        // The title row must come first, as in a real grid.
        grid.replaceAll({LogGrid::titleRow(), ea, f, blank});
        const SpotStanding s = standingOfSpot(tables, grid, call, khz);
        QCOMPARE(s.dxcc, dxcc);
        QCOMPARE(s.workedEntity, entity);
        QCOMPARE(s.workedOnBand, band);
    }

    void entryFrequency() {
        // Converts kHz to MHz with at least three decimals, so 14025 gives 14.025 and 14025.5
        // gives 14.0255.
        QCOMPARE(entryFrequencyText(14025), QStringLiteral("14.025"));
        QCOMPARE(entryFrequencyText(14025.5), QStringLiteral("14.0255"));
        QCOMPARE(entryFrequencyText(144300), QStringLiteral("144.300"));
        QCOMPARE(bandOfSpot(24950), QStringLiteral("12M"));
        // A frequency in no band gives an empty band.
        QCOMPARE(bandOfSpot(12345), QString());
    }
};

QTEST_MAIN(TestClusterSpots)
#include "tst_cluster_spots.moc"
