// Rig frequency scale, mode names, stored choices and push-to-talk keying.
#include "fake_rig.h"
#include "logbook/band_plan.h"
#include "platform/settings_store.h"
#include "radio/cat/cat_scale.h"
#include "radio/cat/ptt_line.h"
#include "radio/cat/rig_modes.h"
#include "radio/cat/rig_settings.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using namespace zel::cat;

class TestCatCore : public QObject {
    Q_OBJECT
  private slots:
    void scaleFollowsRig_data();
    void scaleFollowsRig();
    void markerGeometry();
    void modeNames();
    void storedChoices();
    void everyExitUnkeys_data();
    void everyExitUnkeys();
    void serialKeyRefusals();
    void catKeying();
};

// Each row gives a rig frequency in Hz and what four readers should show for it: the scale's band
// and its two edge labels, the panel's kHz text, and the entry panel's band and MHz text. The
// entry text keeps at least three decimals and more only as needed, so 1800000 reads "1.800" while
// 7074500 reads "7.0745".
void TestCatCore::scaleFollowsRig_data() {
    QTest::addColumn<qint64>("hz");
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("lowerText");
    QTest::addColumn<QString>("upperText");
    QTest::addColumn<QString>("panel");
    QTest::addColumn<QString>("entryBand");
    QTest::addColumn<QString>("entry");
    // The panel's own scale says "OUT" where its table ends; the entry panel takes the
    // band plan's band (none outside every band) and MHz.
    QTest::newRow("160M low edge") << qint64(1800000) << "160M"
                                   << "1800"
                                   << "2000"
                                   << "1800.000"
                                   << "160M"
                                   << "1.800";
    QTest::newRow("160M high edge") << qint64(2000000) << "160M"
                                    << "1800"
                                    << "2000"
                                    << "2000.000"
                                    << "160M"
                                    << "2.000";
    // One Hz past the 160M row's 2000000 puts the rig off the table. The scale then centres a
    // window of 100000 Hz either side, so 1900001 to 2100001 Hz, labelled "1900" and "2100". The
    // band plan has no band here either, so the entry band is empty.
    QTest::newRow("just above 160M") << qint64(2000001) << "OUT"
                                     << "1900"
                                     << "2100"
                                     << "2000.001"
                                     << ""
                                     << "2.000001";
    QTest::newRow("11M top") << qint64(27999999) << "11M"
                             << "26500"
                             << "27999"
                             << "27999.999"
                             << "11M"
                             << "27.999999";
    QTest::newRow("11M channel") << qint64(27165000) << "11M"
                                 << "26500"
                                 << "27999"
                                 << "27165.000"
                                 << "11M"
                                 << "27.165";
    QTest::newRow("10M bottom") << qint64(28000000) << "10M"
                                << "28000"
                                << "29700"
                                << "28000.000"
                                << "10M"
                                << "28.000";
    // The scale table and the band plan disagree here: the scale reads "OUT", yet the entry panel
    // still finds 80M for 3.950 MHz.
    QTest::newRow("Region 2's 80M") << qint64(3950000) << "OUT"
                                    << "3850"
                                    << "4050"
                                    << "3950.000"
                                    << "80M"
                                    << "3.950";
    QTest::newRow("between 80M and 60M") << qint64(4500000) << "OUT"
                                         << "4400"
                                         << "4600"
                                         << "4500.000"
                                         << ""
                                         << "4.500";
    QTest::newRow("40M half kHz") << qint64(7074500) << "40M"
                                  << "7000"
                                  << "7300"
                                  << "7074.500"
                                  << "40M"
                                  << "7.0745";
    QTest::newRow("4M") << qint64(70200000) << "OUT"
                        << "70100"
                        << "70300"
                        << "70200.000"
                        << "4M"
                        << "70.200";
    QTest::newRow("2M") << qint64(144300000) << "2M"
                        << "144"
                        << "146"
                        << "144300.000"
                        << "2M"
                        << "144.300";
    // 2400100000 Hz does not fit in a 32-bit int, so the column is qint64. The OUT window is
    // 2400000 to 2400200 kHz.
    QTest::newRow("13CM") << qint64(2400100000) << "OUT"
                          << "2400000"
                          << "2400200"
                          << "2400100.000"
                          << "13CM"
                          << "2400.100";
    QTest::newRow("3CM") << qint64(10368000000) << "OUT"
                         << "10367900"
                         << "10368100"
                         << "10368000.000"
                         << "3CM"
                         << "10368.000";
    // The row name says 30M is looked up after 70CM. The row checks that 10140000 Hz still lands
    // in 30M on both the scale and the entry panel.
    QTest::newRow("30M checked after 70CM") << qint64(10140000) << "30M"
                                            << "10100"
                                            << "10150"
                                            << "10140.000"
                                            << "30M"
                                            << "10.140";
}

// QTEST compares each value against the named column of the current row. For OUT rows, the numeric
// edges are also checked as the exact plus or minus 100000 Hz window around the rig.
void TestCatCore::scaleFollowsRig() {
    QFETCH(qint64, hz);
    const ScaleRange s = scaleForFrequency(hz);
    QTEST(s.band, "band");
    QTEST(s.lowerText, "lowerText");
    QTEST(s.upperText, "upperText");
    QTEST(kilohertzText(hz), "panel");
    const EntryReading entry = entryReading(hz);
    QTEST(entry.band, "entryBand");
    QTEST(entry.frequency, "entry");
    if (s.band == QLatin1String("OUT")) {
        QCOMPARE(s.lower, hz - 100000);
        QCOMPARE(s.upper, hz + 100000);
    }
}

// markerLeftFor and frequencyAtMarker map between Hz and the bar's x-position. Both must agree at
// the two ends for a drag to tune back to the band edges.
void TestCatCore::markerGeometry() {
    // Edges of the scale land on the ends of the bar and back.
    QCOMPARE(markerLeftFor(7000000, 7000000, 7300000), kBarLeft);
    QCOMPARE(markerLeftFor(7300000, 7000000, 7300000), kBarRight);
    QCOMPARE(frequencyAtMarker(kBarLeft, 7000000, 7300000), qint64(7000000));
    QCOMPARE(frequencyAtMarker(kBarRight, 7000000, 7300000), qint64(7300000));
    // 8 + 0.5 rounds to even.
    QCOMPARE(markerLeftFor(1, 0, 832), 8);
    QCOMPARE(markerLeftFor(3, 0, 832), 10);
    // Every band button, and the entry panel's default for its band, tunes inside the band
    // (60M inside the 5351.5-5366.5 kHz allocation), with the marker on the bar.
    for (const auto& b : bandButtons()) {
        // QVERIFY2 names the failing band in its message. Each button's stored frequency must lie
        // within its scale range.
        QVERIFY2(b.range.lower <= b.memory && b.memory <= b.range.upper, qPrintable(b.range.band));
        // The button's frequency must also fall in the same band under the band plan and under the
        // scale, so the two readers agree on every button.
        QCOMPARE(bandFromFrequencyMHz(double(b.memory) / 1e6), b.range.band);
        QCOMPARE(scaleForFrequency(b.memory).band, b.range.band);
        // defaultFrequencyForBand gives entry-panel text. It must parse back to MHz and map to the
        // same band.
        const auto mhz = parseFrequencyMHz(defaultFrequencyForBand(b.range.band));
        QVERIFY2(mhz.has_value(), qPrintable(b.range.band));
        QCOMPARE(bandFromFrequencyMHz(*mhz), b.range.band);
        if (b.range.band == QLatin1String("60M")) {
            // 60M is checked against the allocation in both units: Hz for the button, MHz for the
            // entry default.
            QVERIFY(b.memory >= 5351500 && b.memory <= 5366500);
            QVERIFY(*mhz >= 5.3515 && *mhz <= 5.3665);
        }
    }
    // A drag stops at either end.
    QCOMPARE(clampMarker(-40), kBarLeft);
    // Positions before the left end or past the right end are pinned to kBarLeft and kBarRight.
    QCOMPARE(clampMarker(900), kBarRight);
    // Nothing silly for a rig far outside any scale.
    QVERIFY(markerLeftFor(Q_INT64_C(10000000000), 0, 1) <= 1000000);
}

// CW and its reverse share one name. Value 0 and the transmit-state constant kTxTransmit both read
// "FSK".
void TestCatCore::modeNames() {
    QCOMPARE(RigModeName(kModeCw), QStringLiteral("CW"));
    QCOMPARE(RigModeName(kModeCwReverse), QStringLiteral("CW"));
    QCOMPARE(RigModeName(kModeDigitalLower), QStringLiteral("DIG/L"));
    QCOMPARE(RigModeName(kModeFm), QStringLiteral("FM"));
    QCOMPARE(RigModeName(0), QStringLiteral("FSK"));
    QCOMPARE(RigModeName(kTxTransmit), QStringLiteral("FSK"));
    // Every mode button label must survive the trip to a rig value and back to a name.
    for (const char* m : {"AM", "FM", "USB", "LSB", "DIG/U", "DIG/L", "CW"})
        QCOMPARE(RigModeName(modeValueForButton(QString::fromLatin1(m))), QString::fromLatin1(m));
    // The CW button must give plain CW, not the reverse mode that shares its name.
    QCOMPARE(modeValueForButton(QStringLiteral("CW")), kModeCw);
}

// parseItemIndex takes stored text and an item count. Empty text gives the first item. Index 3 of
// 3 items is out of range and gives nullopt, as does non-numeric text.
void TestCatCore::storedChoices() {
    QCOMPARE(parseItemIndex(QString(), 3), std::optional<int>(0));
    QCOMPARE(parseItemIndex(QStringLiteral("2"), 3), std::optional<int>(2));
    QCOMPARE(parseItemIndex(QStringLiteral("3"), 3), std::nullopt);
    QCOMPARE(parseItemIndex(QStringLiteral("dos"), 3), std::nullopt);

    // The temporary folder, and the config file in it, are removed when the test ends.
    QTemporaryDir dir;
    SettingsStore store;
    QVERIFY(store.open(dir.filePath(QStringLiteral("config.ini"))));
    // A store with nothing written yields the defaults: model 2 on localhost:4532.
    RigSettings s = readRigSettings(store);
    QCOMPARE(s.model, 2);
    QCOMPARE(s.path, QStringLiteral("localhost:4532"));
    // A model that does not parse falls back to 2, while the path written beside it is still
    // taken.
    store.write(QLatin1String(kRigModelKey), QStringLiteral("x"));
    store.write(QLatin1String(kRigPathKey), QStringLiteral("/dev/ttyUSB0"));
    s = readRigSettings(store);
    QCOMPARE(s.model, 2);
    QCOMPARE(s.path, QStringLiteral("/dev/ttyUSB0"));
    s.model = 1035;
    s.serialSpeed = 4800;
    writeRigSettings(store, s);
    // A second store opened on the same file proves the written values reached disk and not just
    // memory.
    SettingsStore again;
    QVERIFY(again.open(dir.filePath(QStringLiteral("config.ini"))));
    QCOMPARE(readRigSettings(again).model, 1035);
    QCOMPARE(readRigSettings(again).serialSpeed, 4800);
}

// Four ways of ending a keying, each on both DTR and RTS, give eight rows.
void TestCatCore::everyExitUnkeys_data() {
    QTest::addColumn<QString>("exit");
    QTest::addColumn<int>("signal");
    for (const char* exit : {"key up", "close port", "keyer gone", "other line chosen"}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 DTR").arg(QLatin1String(exit))))
            << QString::fromLatin1(exit) << int(PttSignal::Dtr);
        QTest::newRow(qPrintable(QStringLiteral("%1 RTS").arg(QLatin1String(exit))))
            << QString::fromLatin1(exit) << int(PttSignal::Rts);
    }
}

void TestCatCore::everyExitUnkeys() {
    QFETCH(QString, exit);
    QFETCH(int, signal);
    // The shared state lives outside the fake line. It can still be read after the PttLine and its
    // line are destroyed in the "keyer gone" row.
    test::FakeSerialLine::Shared line;
    // The rig accessor returns nullptr because serial keying never needs the rig.
    auto ptt =
        std::make_unique<PttLine>(std::make_unique<test::FakeSerialLine>(&line), [] { return nullptr; });
    PttChoice choice{PttMeans::SerialPort, QStringLiteral("COM3"), PttSignal(signal)};
    QVERIFY(ptt->keyDown(choice));
    QCOMPARE(line.openedPort, QStringLiteral("COM3"));
    // Only the chosen signal goes high; the other stays low.
    const bool rts = signal == int(PttSignal::Rts);
    QCOMPARE(line.rts, rts);
    QCOMPARE(line.dtr, !rts);

    if (exit == QLatin1String("key up")) {
        ptt->keyUp();
    } else if (exit == QLatin1String("close port")) {
        ptt->closePort();
    } else if (exit == QLatin1String("keyer gone")) {
        // Destroying the keyer must drop the line and close the port by itself.
        ptt.reset();
    } else {
        // Keying by the other line: the first one must come down before the second goes up.
        PttChoice other = choice;
        other.signal = rts ? PttSignal::Dtr : PttSignal::Rts;
        QVERIFY(ptt->keyDown(other));
        QCOMPARE(line.rts, !rts);
        QCOMPARE(line.dtr, rts);
        ptt->keyUp();
    }
    // However the keying ended, both lines are low, the port is closed, and closing was the last
    // thing done to the line.
    QVERIFY(!line.dtr);
    QVERIFY(!line.rts);
    QVERIFY(!line.open);
    QCOMPARE(line.log.last(), QStringLiteral("close"));
    // After reset, ptt is null, so keyed() can only be asked in the other three rows.
    if (ptt) QVERIFY(!ptt->keyed());
}

// Refused serial keyings must leave the line untouched or lowered, and report why through the
// optional error string.
void TestCatCore::serialKeyRefusals() {
    test::FakeSerialLine::Shared line;
    PttLine ptt(std::make_unique<test::FakeSerialLine>(&line), [] { return nullptr; });
    QString error;
    // The sixteenth port item is empty: nothing to open.
    QVERIFY(!ptt.keyDown({PttMeans::SerialPort, QString(), PttSignal::Dtr}, &error));
    QCOMPARE(error, QStringLiteral("No hay puerto serie elegido para el PTT."));
    // An empty port name is refused before any open is tried.
    QVERIFY(line.log.isEmpty());
    line.failOpen = true;
    // With the open failing, the error names the port asked for, and nothing is keyed.
    QVERIFY(!ptt.keyDown({PttMeans::SerialPort, QStringLiteral("COM9"), PttSignal::Rts}, &error));
    QVERIFY(error.contains(QStringLiteral("COM9")));
    QVERIFY(!ptt.keyed());
    QVERIFY(!line.rts && !line.dtr);
    // Vox keys nothing at all.
    QVERIFY(ptt.keyDown({PttMeans::Vox, QStringLiteral("COM1"), PttSignal::Dtr}));
    ptt.keyUp();
    // The only entry is the failed COM9 attempt. Vox opened nothing, even though it was given
    // COM1.
    QCOMPARE(line.log, QStringList{QStringLiteral("open COM9")});
}

// There is no serial line here. The lambda decides whether a rig is reachable, which the test
// switches through linkUp.
void TestCatCore::catKeying() {
    test::FakeRig rig;
    bool linkUp = true;
    {
        PttLine ptt(nullptr, [&]() -> RigControl* { return linkUp ? &rig : nullptr; });
        QVERIFY(ptt.keyDown({PttMeans::Cat, {}, PttSignal::Dtr}));
        // txSet records every transmit state sent to the rig, in order.
        QCOMPARE(rig.txSet, QList<quint32>{kTxTransmit});
        QCOMPARE(rig.Tx(), kTxTransmit);
        ptt.keyUp();
        QCOMPARE(rig.txSet.last(), kTxReceive);
        QCOMPARE(rig.Tx(), kTxReceive);
        // With the link down nothing can be keyed, and the caller is told so.
        linkUp = false;
        QString why;
        QVERIFY(!ptt.keyDown({PttMeans::Cat, {}, PttSignal::Dtr}, &why));
        QVERIFY(why.contains(QStringLiteral("CAT")));
        QVERIFY(!ptt.keyed());
        ptt.keyUp();
        // An unkey after a refused keying sends nothing more; the two entries are the earlier
        // transmit and receive.
        QCOMPARE(rig.txSet.size(), 2);
        linkUp = true;
        // The keyer is left keyed on purpose, so the end of this scope destroys it while
        // transmitting.
        QVERIFY(ptt.keyDown({PttMeans::Cat, {}, PttSignal::Dtr}));
    }
    // The keyer went away while keyed by CAT: the rig is back on receive.
    QCOMPARE(rig.txSet.last(), kTxReceive);
}

// The test runs with a core application and no GUI.
QTEST_GUILESS_MAIN(TestCatCore)
#include "tst_cat_core.moc"
