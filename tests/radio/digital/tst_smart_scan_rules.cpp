// SmartScan's rules on channels whose signal we set by hand: the word tests, the profile,
// the sweep, confirm and hold, the hit list and the buttons.
#include "fake_scan_modem.h"
#include "radio/digital/smart_scan.h"
#include "support/test_doubles.h"

#include <QSignalSpy>
#include <QTest>

using namespace zel;
using namespace zel::digital;

namespace {

using scantest::FakeModem;
using scantest::stationAt;

struct Rig {
    FakeModem main, vari2, vari3;
    FakeClock clock{QDateTime(QDate(2026, 12, 14), QTime(10, 15, 0), Qt::LocalTime)};
    SmartScan scan{main, vari2, vari3, clock, 8000};
    qint64 samples = 0;

    Rig() {
        main.carrier = 2800;
        scan.FormCreate();
    }
    void runSeconds(double s) {
        const qint64 end = samples + qint64(s * 8000);
        while (samples < end) {
            samples = std::min(end, samples + 168);
            scan.audioAdvanced(samples);
        }
    }
    void ticks(int n) { runSeconds(n * 0.021); }
    // Runs until scanner 2 is in `state`, at most `seconds` of audio.
    bool until(TScannerState state, double seconds) {
        for (int i = 0; i < int(seconds / 0.021) && scan.scanner(2).State != state; ++i)
            ticks(1);
        return scan.scanner(2).State == state;
    }
    void say(int id, const QString& text) {
        for (QChar c : text)
            scan.ScannerRxChar(id, 0, QString(c));
    }
    // Scanner 2 sweeps onto a station on [low, high], confirms it with a first character and
    // holds on it.
    bool holdOn(int low, int high) {
        vari2.quality = scantest::stationAt(low, high);
        if (!until(ssConfirming, 10)) return false;
        ticks(2);
        say(2, QStringLiteral("X"));
        ticks(1);
        return scan.scanner(2).State == ssHold;
    }
};

} // namespace

class SmartScanRulesTest : public QObject {
    Q_OBJECT
  private slots:
    void roundsHalvesToEven_data();
    void roundsHalvesToEven();
    void profilePerSpeed_data();
    void profilePerSpeed();
    void callTest_data();
    void callTest();
    void callFromCq_data();
    void callFromCq();
    void hitLinePick_data();
    void hitLinePick();
    void holdOffsetPerModeAndDirection_data();
    void holdOffsetPerModeAndDirection();
    void holdMovesByStepAndOffset();
    void holdStartsWhereTheAfcFoundTheSignal_data();
    void holdStartsWhereTheAfcFoundTheSignal();
    void callCutShortByTheHoldsEndIsNotListed();
    void confirmGivesUpWithoutCharacters();
    void silentHoldEndsWithoutHit();
    void hitOnceAndBucketSkipped();
    void holdPulledOntoListedStationEnds();
    void fullyIgnoredRangeStaysBlanked();
    void sweepKeepsClearOfMainCarrierAndPausesWhileSending();
    void modeChangeSwitchesAvailability();
    void hitListButtonsAndDoubleClick();
};

void SmartScanRulesTest::roundsHalvesToEven_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("rounded");
    QTest::newRow("37.5") << 37.5 << 38;
    QTest::newRow("122.5") << 122.5 << 122;
    QTest::newRow("112.5") << 112.5 << 112;
    QTest::newRow("18.75") << 18.75 << 19;
    QTest::newRow("9.375") << 9.375 << 9;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
}

void SmartScanRulesTest::roundsHalvesToEven() {
    QFETCH(double, value);
    QFETCH(int, rounded);
    QCOMPARE(roundHalfEven(value), rounded);
}

void SmartScanRulesTest::profilePerSpeed_data() {
    QTest::addColumn<int>("modeEntry");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("bucket");
    QTest::addColumn<int>("guard");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("charTicks");
    // 31.25 x 1.2 = 37.5 -> 38; 62.5 x 0.6 = 37.5 -> 38; 93.75 x 1.2 = 112.5 -> 112.
    QTest::newRow("bpsk 15.625") << 0 << 15.625 << 100 << 29 << 5 << 150;
    QTest::newRow("bpsk 20") << 0 << 20.0 << 100 << 32 << 5 << 150;
    QTest::newRow("bpsk 31.25") << 0 << 31.25 << 108 << 39 << 5 << 150;
    QTest::newRow("bpsk 62.5") << 0 << 62.5 << 145 << 58 << 5 << 150;
    QTest::newRow("bpsk 93.75") << 0 << 93.75 << 182 << 76 << 5 << 150;
    QTest::newRow("bpsk 250") << 0 << 250.0 << 370 << 170 << 5 << 150;
    // (75 + 170) / 2 = 122.5 -> 122.
    QTest::newRow("rtty 45.45") << 1 << 45.45 << 300 << 138 << 8 << 100;
    QTest::newRow("rtty 75") << 2 << 75.0 << 300 << 152 << 8 << 100;
    QTest::newRow("rtty 110") << 2 << 110.0 << 300 << 170 << 8 << 100;
}

void SmartScanRulesTest::profilePerSpeed() {
    QFETCH(int, modeEntry);
    QFETCH(double, speed);
    QFETCH(int, bucket);
    QFETCH(int, guard);
    QFETCH(int, step);
    QFETCH(int, charTicks);
    Rig r;
    r.main.baud = speed;
    r.scan.CBModeChange(modeEntry, 0);
    QCOMPARE(r.scan.freqBucketHz(), bucket);
    QCOMPARE(r.scan.mainCarrierGuardHz(), guard);
    QCOMPARE(r.scan.scanStepHz(), step);
    QCOMPARE(r.scan.confirmCharTicks(), charTicks);
    QCOMPARE(r.scan.snrThresholdDb(), -14);
    // The hidden channels follow the main one.
    QCOMPARE(r.vari2.baud, speed);
    QCOMPARE(r.vari3.modeNumber, r.main.modeNumber);
    // A later speed change keeps the profile taken at the mode change.
    r.main.baud = 250;
    r.scan.CBSpeedChange(6);
    QCOMPARE(r.scan.freqBucketHz(), bucket);
    QCOMPARE(r.vari2.baud, 250.0);
}

void SmartScanRulesTest::callTest_data() {
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("valid");
    QTest::newRow("digit letter digit letters") << "2E0AB" << true;
    QTest::newRow("plain") << "EA4XYZ" << true;
    QTest::newRow("three from a digit") << "2EA" << false;
    QTest::newRow("four from a digit, digit second") << "22AB" << false;
    QTest::newRow("five letters after the digit") << "EA4ABCDE" << false;
    QTest::newRow("four letters after the digit") << "EA4ABCD" << true;
    QTest::newRow("prefix part, longer call is main") << "EA/G3ABC" << true;
    QTest::newRow("portable suffix") << "EA4XYZ/P" << true;
    QTest::newRow("suffix of five") << "EA4XYZ/QRPPP" << false;
    QTest::newRow("no digit") << "ABCDE" << false;
    QTest::newRow("too short") << "A1" << false;
    QTest::newRow("main of eight") << "EAB4ABCD" << false;
    QTest::newRow("thirteen characters") << "EA4XYZ/EA4XYZ" << false;
    QTest::newRow("ends in a digit") << "EA4" << false;
    QTest::newRow("CQ") << "CQ" << false;
}

void SmartScanRulesTest::callTest() {
    QFETCH(QString, word);
    QFETCH(bool, valid);
    QCOMPARE(IsValidCallsign(word), valid);
}

void SmartScanRulesTest::callFromCq_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("call");  // ExtractCallFromCq: the call the CQ names
    QTest::addColumn<QString>("heard"); // CallHeardInCq: twice, in closed words, ends a hold
    const QString noise = QStringLiteral("AA BB CC DD EE FF GG HH II JJ KK ");
    QTest::newRow("cq cq de") << "cq cq de ea4xyz ea4xyz pse k"
                              << "EA4XYZ"
                              << "EA4XYZ";
    QTest::newRow("punctuation between") << "CQ,CQ..de:EA4XYZ!"
                                         << "EA4XYZ"
                                         << "";
    QTest::newRow("longest run wins") << "CQ EA1AA CQ CQ CQ DE G3ABC"
                                      << "G3ABC"
                                      << "";
    QTest::newRow("de before a word that fails") << "CQ CQ DE ZZZ EA4XYZ"
                                                 << "EA4XYZ"
                                                 << "";
    QTest::newRow("no cq") << "QRZ DE EA4XYZ"
                           << ""
                           << "";
    QTest::newRow("no cq, call twice") << "QRZ DE EA4XYZ EA4XYZ K"
                                       << ""
                                       << "";
    QTest::newRow("one word") << "CQ"
                              << ""
                              << "";
    QTest::newRow("test widens the window") << "CQ TEST " + noise + "EA4XYZ"
                                            << "EA4XYZ"
                                            << "";
    QTest::newRow("plain cq window is nine words") << "CQ " + noise + "EA4XYZ"
                                                   << ""
                                                   << "";
    QTest::newRow("de as last word") << "CQ AA BB DE"
                                     << ""
                                     << "";
    QTest::newRow("hold began inside the call") << "4XYZ EA4XYZ PSE KCQ CQ DE EA4XYZ "
                                                << "EA4XYZ"
                                                << "EA4XYZ";
    QTest::newRow("once") << "CQ CQ DE EA4XYZ K "
                          << "EA4XYZ"
                          << "";
    QTest::newRow("second copy still arriving") << "CQ CQ DE EA4XYZ EA4XYZ"
                                                << "EA4XYZ"
                                                << "";
    QTest::newRow("first copy cut short") << "CQ CQ DE EA4X"
                                          << "EA4X"
                                          << "";
    QTest::newRow("second copy garbled") << "CQ CQ DE EA4XYZ EA4XTZ EA4XQZ "
                                         << "EA4XYZ"
                                         << "";
}

void SmartScanRulesTest::callFromCq() {
    QFETCH(QString, text);
    QFETCH(QString, call);
    QFETCH(QString, heard);
    QCOMPARE(ExtractCallFromCq(text), call);
    QCOMPARE(CallHeardInCq(text), heard);
}

void SmartScanRulesTest::hitLinePick_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("hz");
    QTest::addColumn<QString>("call");
    QTest::newRow("hit line") << "10:15:30 | EA4XYZ | 724 Hz | VARI2" << 724 << "EA4XYZ";
    QTest::newRow("not a number") << "10:15:30 | EA4XYZ | abc Hz | VARI2" << 0 << "EA4XYZ";
    QTest::newRow("two parts") << "10:15:30 | EA4XYZ" << 0 << "";
}

void SmartScanRulesTest::hitLinePick() {
    QFETCH(QString, line);
    QFETCH(int, hz);
    QFETCH(QString, call);
    const HitLinePick pick = pickFromHitLine(line);
    QCOMPARE(pick.hz, hz);
    QCOMPARE(pick.call, call);
}

void SmartScanRulesTest::holdOffsetPerModeAndDirection_data() {
    QTest::addColumn<int>("modeEntry");
    QTest::addColumn<int>("speedEntry");
    QTest::addColumn<double>("speed");
    QTest::addColumn<bool>("downwards");
    QTest::addColumn<int>("found");
    QTest::addColumn<int>("held");
    // A station on 700..720 Hz, met on the way up or (after the bounce at 1499) on the way down;
    // the step is added in both directions.
    QTest::newRow("bpsk 31.25 up") << 0 << 2 << 31.25 << false << 700 << 700 + 5 + 19;
    QTest::newRow("bpsk 31.25 down") << 0 << 2 << 31.25 << true << 719 << 719 + 5 - 19;
    QTest::newRow("bpsk 250 up") << 0 << 6 << 250.0 << false << 700 << 700 + 5 + 150;
    QTest::newRow("rtty 45.45 up") << 1 << 0 << 45.45 << false << 704 << 704 + 8 + 130;
    QTest::newRow("rtty 110 down") << 2 << 2 << 110.0 << true << 715 << 715 + 8 - 195;
}

void SmartScanRulesTest::holdOffsetPerModeAndDirection() {
    QFETCH(int, modeEntry);
    QFETCH(int, speedEntry);
    QFETCH(double, speed);
    QFETCH(bool, downwards);
    QFETCH(int, found);
    QFETCH(int, held);
    Rig r;
    r.main.baud = speed;
    r.scan.CBModeChange(modeEntry, speedEntry);
    const SmartScan& scan = r.scan;
    r.vari2.quality = [&scan, downwards](int hz) {
        return hz >= 700 && hz <= 720 && (scan.scanner(2).Direction < 0) == downwards ? 30 : 0;
    };
    QVERIFY(r.until(ssConfirming, 20));
    QCOMPARE(r.scan.scanner(2).ConfirmHz, found);
    r.ticks(2);
    r.say(2, QStringLiteral("K"));
    r.ticks(1);
    QCOMPARE(r.scan.scanner(2).State, ssHold);
    QCOMPARE(r.vari2.carrier, held);
}

void SmartScanRulesTest::holdMovesByStepAndOffset() {
    Rig r;
    r.vari2.quality = stationAt(700, 720);
    const int restarts = r.vari2.restarts;
    QVERIFY(r.until(ssConfirming, 10));
    QCOMPARE(r.scan.scanner(2).ConfirmHz, 700);
    // The receiver starts afresh where the sweep stopped, and stays on.
    QCOMPARE(r.vari2.restarts, restarts + 1);
    QVERIFY(r.vari2.active);
    r.ticks(1);
    QVERIFY(r.vari2.afc); // listening from the second tick
    r.ticks(1);
    r.say(2, QStringLiteral("C"));
    r.ticks(1);
    QCOMPARE(r.scan.scanner(2).State, ssHold);
    // Swept upwards from 700 Hz at 31.25 baud: 700 + 5 + 19.
    QCOMPARE(r.vari2.carrier, 724);
    QCOMPARE(r.scan.scanner(2).FreezeHz, 724);
    QVERIFY(r.vari2.afc);
    QCOMPARE(r.vari2.afcWidth, 62);
    QCOMPARE(r.vari2.afcLevel, 12);
    // Only call characters and blanks count, and the buffer keeps the last 400.
    r.say(2, QStringLiteral("cq de ea4xyz\r\n\x08%&"));
    QCOMPARE(r.scan.scanner(2).Buffer, QStringLiteral("CQ DE EA4XYZ"));
    QVERIFY(r.scan.scanner(2).SeenCQ);
    QVERIFY(r.scan.scanner(2).AfcLocked);
    r.say(2, QString(500, u'K'));
    QCOMPARE(r.scan.scanner(2).Buffer.size(), 400);
    // Characters from another channel index do not count.
    r.scan.ScannerRxChar(2, 1, QStringLiteral("X"));
    QVERIFY(!r.scan.scanner(2).Buffer.contains(u'X'));
}

void SmartScanRulesTest::holdStartsWhereTheAfcFoundTheSignal_data() {
    QTest::addColumn<int>("modeEntry");
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("stop");
    QTest::addColumn<int>("held");
    // The sweep stops on its way up at the signal's edge, and the AFC pulls the channel to
    // 731 Hz while the signal is confirmed. PSK holds there; RTTY keeps the table's place.
    QTest::newRow("bpsk 31.25") << 0 << 31.25 << 700 << 731;
    QTest::newRow("rtty 45.45") << 1 << 45.45 << 704 << 704 + 8 + 130;
}

void SmartScanRulesTest::holdStartsWhereTheAfcFoundTheSignal() {
    QFETCH(int, modeEntry);
    QFETCH(double, speed);
    QFETCH(int, stop);
    QFETCH(int, held);
    Rig r;
    r.main.baud = speed;
    r.scan.CBModeChange(modeEntry, 0);
    r.vari2.quality = stationAt(700, 760);
    QVERIFY(r.until(ssConfirming, 20));
    QCOMPARE(r.scan.scanner(2).ConfirmHz, stop);
    r.ticks(2);
    r.vari2.carrier = 731;
    r.say(2, QStringLiteral("K"));
    r.ticks(1);
    QCOMPARE(r.scan.scanner(2).State, ssHold);
    QCOMPARE(r.vari2.carrier, held);
    QCOMPARE(r.scan.scanner(2).FreezeHz, held);
}

void SmartScanRulesTest::callCutShortByTheHoldsEndIsNotListed() {
    // The thirtieth second falls while the call is still arriving: "F5X" of "F5XYZ" passes the
    // call test, but nothing has closed it, so nothing is listed and nothing is skipped.
    Rig r;
    QSignalSpy hits(&r.scan, &SmartScan::hitReported);
    QVERIFY(r.holdOn(500, 520));
    for (int i = 0; i < 29; ++i) {
        r.say(2, QStringLiteral("PSE K "));
        r.runSeconds(1);
    }
    r.say(2, QStringLiteral("CQ CQ DE F5X"));
    r.runSeconds(1.05);
    QCOMPARE(r.scan.scanner(2).State, ssScanning);
    QCOMPARE(hits.count(), 0);
    QVERIFY(!r.scan.IsFreqIgnored(524));
}

void SmartScanRulesTest::confirmGivesUpWithoutCharacters() {
    Rig r;
    r.vari2.quality = stationAt(300, 300);
    QVERIFY(r.until(ssConfirming, 10));
    // 2 ticks to confirm plus 150 for the first character, counting the tick that found it.
    r.ticks(150);
    QCOMPARE(r.scan.scanner(2).State, ssConfirming);
    r.ticks(1);
    QCOMPARE(r.scan.scanner(2).State, ssScanning);
    QVERIFY(!r.vari2.afc);

    // A signal that fades before the second tick goes straight back to sweeping.
    Rig fading;
    fading.vari2.quality = stationAt(300, 300);
    QVERIFY(fading.until(ssConfirming, 10));
    fading.vari2.quality = stationAt(0, -1);
    fading.ticks(1);
    QCOMPARE(fading.scan.scanner(2).State, ssScanning);
}

void SmartScanRulesTest::silentHoldEndsWithoutHit() {
    Rig r;
    r.vari2.quality = stationAt(500, 520);
    QVERIFY(r.until(ssConfirming, 10));
    r.ticks(2);
    r.say(2, QStringLiteral("CQ CQ DE EA4XYZ"));
    r.ticks(1);
    QCOMPARE(r.scan.scanner(2).State, ssHold);
    r.runSeconds(14.9);
    QCOMPARE(r.scan.scanner(2).State, ssHold);
    r.runSeconds(0.2);
    QCOMPARE(r.scan.scanner(2).State, ssScanning);
    QVERIFY(r.scan.hitLines().isEmpty());
    QVERIFY(!r.vari2.afc);
}

void SmartScanRulesTest::hitOnceAndBucketSkipped() {
    Rig r;
    QSignalSpy hits(&r.scan, &SmartScan::hitReported);
    QVERIFY(r.holdOn(500, 520));
    // The call comes once only, so nothing ends the hold early: the hit waits for the
    // thirtieth second.
    r.say(2, QStringLiteral("CQ CQ DE EA4XYZ K "));
    for (int i = 0; i < 29; ++i) {
        r.runSeconds(1);
        r.say(2, QStringLiteral("PSE K "));
    }
    QCOMPARE(hits.count(), 0);
    r.runSeconds(1.05);
    QCOMPARE(hits.count(), 1);
    QCOMPARE(r.scan.hitLines().size(), 1);
    QCOMPARE(r.scan.hitLines().first(), r.clock.nowLocal().toString(QStringLiteral("hh:mm:ss")) +
                                            QStringLiteral(" | EA4XYZ | 524 Hz | VARI2"));
    QVERIFY(r.scan.hitListFlashing());
    // The reported frequency's bucket is skipped for 180 s: the sweep passes it without stopping.
    QVERIFY(r.scan.IsFreqIgnored(524));
    for (int i = 0; i < 2000 && r.scan.scanner(2).State == ssScanning; ++i)
        r.ticks(1);
    QCOMPARE(r.scan.scanner(2).State, ssScanning);
    // The same call heard again elsewhere within 180 s is not listed again, though its
    // frequency is skipped from then on.
    const auto first = stationAt(500, 520), second = stationAt(900, 920);
    r.vari2.quality = [first, second](int hz) { return std::max(first(hz), second(hz)); };
    QVERIFY(r.until(ssConfirming, 15));
    QVERIFY(r.scan.scanner(2).ConfirmHz >= 900 && r.scan.scanner(2).ConfirmHz <= 920);
    r.ticks(2);
    r.say(2, QStringLiteral("X"));
    r.ticks(1);
    // Heard twice, the call ends the hold at once.
    r.say(2, QStringLiteral("CQ DE EA4XYZ K "));
    r.ticks(1);
    QCOMPARE(r.scan.scanner(2).State, ssHold);
    r.say(2, QStringLiteral("CQ DE EA4XYZ K "));
    r.ticks(1);
    QCOMPARE(r.scan.scanner(2).State, ssScanning);
    QCOMPARE(hits.count(), 1);
    QCOMPARE(r.scan.hitLines().size(), 1);
    QVERIFY(r.scan.IsFreqIgnored(r.scan.scanner(2).FreezeHz));
    // The CAT panel's call when the rig moves: the list empties and loses its warning.
    r.scan.resetHitList();
    QVERIFY(r.scan.hitLines().isEmpty());
    QVERIFY(!r.scan.hitListFlashing());
    QVERIFY(r.scan.running());
}

void SmartScanRulesTest::holdPulledOntoListedStationEnds() {
    // A station listed at 600 Hz (bucket 594..701) is noticed from 540 Hz, outside its bucket.
    Rig r;
    r.scan.MarkFreqIgnored(600, 180);
    QVERIFY(r.holdOn(540, 560));
    QCOMPARE(r.vari2.carrier, 564);
    r.say(2, QStringLiteral("E T "));
    r.ticks(5);
    QCOMPARE(r.scan.scanner(2).State, ssHold); // still beside the bucket: held
    // The AFC pulls the channel onto the listed station: the hold ends without a line and the
    // sweep goes on past the bucket.
    r.vari2.carrier = 603;
    r.ticks(1);
    QCOMPARE(r.scan.scanner(2).State, ssScanning);
    r.ticks(1);
    QVERIFY2(r.vari2.carrier > 701, qPrintable(QString::number(r.vari2.carrier)));
    QVERIFY(r.scan.hitLines().isEmpty());
}

void SmartScanRulesTest::fullyIgnoredRangeStaysBlanked() {
    // Every bucket of the lower half reported: each step skips 399 ignored candidates, for
    // minutes on end. Detection stays blanked at one level instead of climbing until it
    // wraps round to a threshold that noise passes.
    Rig r;
    for (int hz = 0; hz <= 1499; hz += 20)
        r.scan.MarkFreqIgnored(hz, 180);
    bool confirmed = false;
    for (int second = 0; second < 170; ++second) {
        r.runSeconds(1);
        confirmed = confirmed || r.scan.scanner(2).State != ssScanning;
        QCOMPARE(r.scan.snrThresholdDb(), -14 + 1000);
    }
    QVERIFY(!confirmed);
    // Once the ignore time is over, the sweep hears again.
    r.runSeconds(11);
    r.vari2.quality = [](int) { return 30; };
    QVERIFY(r.until(ssConfirming, 2));
}

void SmartScanRulesTest::sweepKeepsClearOfMainCarrierAndPausesWhileSending() {
    Rig r;
    r.main.carrier = 400; // guard 39 Hz at 31.25 baud
    QList<int> visited;
    for (int i = 0; i < 150; ++i) {
        r.ticks(1);
        visited << r.vari2.carrier;
    }
    for (int hz : visited)
        QVERIFY2(std::abs(hz - 400) > 39, qPrintable(QString::number(hz)));
    QVERIFY(visited.contains(355) && visited.contains(440));
    QCOMPARE(r.scan.bar1(), std::clamp(r.vari2.carrier, 0, 1499));
    QCOMPARE(r.scan.bar2(), r.vari3.carrier - 1500);
    // A sound card opened again counts from zero; the sweep goes on at once.
    const int before = r.vari2.carrier;
    r.scan.audioAdvanced(168);
    QCOMPARE(r.vari2.carrier, before + 5);
    r.samples = 168;
    r.ticks(1);
    QCOMPARE(r.vari2.carrier, before + 10);
    // Nothing moves while the main channel transmits.
    r.main.tx = true;
    const int at = r.vari2.carrier;
    r.ticks(20);
    QCOMPARE(r.vari2.carrier, at);
}

void SmartScanRulesTest::modeChangeSwitchesAvailability() {
    Rig r;
    QVERIFY(r.scan.running());
    QVERIFY(r.scan.scanButtonDown());
    QVERIFY(r.vari2.active && r.vari3.active);
    QVERIFY(!r.vari2.net);
    // QPSK: off and greyed.
    r.scan.CBModeChange(5, 2);
    QVERIFY(!r.scan.running());
    QVERIFY(!r.scan.scanButtonDown());
    QVERIFY(!r.scan.scanButtonEnabled());
    QVERIFY(!r.vari2.active && !r.vari3.active);
    QVERIFY(!r.scan.hitListVisible());
    QCOMPARE(r.scan.bar1(), 1499);
    // BPSK again: back on, since it was on.
    r.scan.CBModeChange(0, 2);
    QVERIFY(r.scan.running());
    QVERIFY(r.scan.scanButtonDown());
    QVERIFY(r.scan.scanButtonEnabled());
    QVERIFY(r.scan.hitListVisible());
    // Switched off by hand, it stays off across modes.
    r.scan.BtnSCNClick(false);
    QVERIFY(!r.scan.running());
    r.scan.CBModeChange(5, 2);
    r.scan.CBModeChange(1, 0);
    QVERIFY(!r.scan.running());
    QVERIFY(r.scan.scanButtonEnabled());
    QCOMPARE(r.scan.scanStepHz(), 8);
    // RTTY at 45.45: the table's AFC for the hidden channels.
    r.scan.BtnSCNClick(true);
    r.ticks(1);
    QCOMPARE(r.vari3.afcWidth, 90);
    QCOMPARE(r.vari3.afcLevel, 10);
    r.scan.FormClose();
    QVERIFY(!r.scan.running());
    QVERIFY(!r.vari2.active);
}

void SmartScanRulesTest::hitListButtonsAndDoubleClick() {
    Rig r;
    QSignalSpy picked(&r.scan, &SmartScan::callPicked);
    r.scan.Memo4DblClick(QStringLiteral("10:15:30 | EA4XYZ | 724 Hz | VARI2"));
    QCOMPARE(r.main.carrier, 724);
    QCOMPARE(picked.count(), 1);
    QCOMPARE(picked.first().first().toString(), QStringLiteral("EA4XYZ"));
    r.scan.Memo4DblClick(QStringLiteral("10:15:30 | K1 | 0 Hz | VARI2"));
    QCOMPARE(r.main.carrier, 724);
    QCOMPARE(picked.count(), 1);
}

QTEST_GUILESS_MAIN(SmartScanRulesTest)
#include "tst_smart_scan_rules.moc"
