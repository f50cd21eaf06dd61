// SmartScan on a synthetic passband: three PSK31 stations calling CQ at different offsets
// and levels in noise, made by the modem's own transmitter, heard through the shared front
// end by the two hidden channels.
#include "radio/digital/synthetic_band.h"

#include <QRegularExpression>
#include <QTest>

using namespace zel::digital;

class SmartScanBandTest : public QObject {
    Q_OBJECT
  private slots:
    void findsThreeCallingStations();
    void findsAnRttyStation();
    void findsWeakStations();
    void afcLevelInTheModemsMeasure_data();
    void afcLevelInTheModemsMeasure();
    void noiseGivesNoHit();
};

void SmartScanBandTest::findsThreeCallingStations() {
    const std::vector<scanband::Station> stations = {
        {640, "EA4XYZ", -2, 60},
        {1130, "G3ABC", -5, -90},
        {2140, "DL2ABC", -4, 120},
    };
    const double seconds = 150;
    const std::vector<float> band = scanband::bandAudio(stations, seconds, 7);
    scanband::ScannerRun run;
    run.play(band, 0, band.size());

    // Every station listed once, on its own half, at its own frequency.
    const QStringList lines = run.scan.hitLines();
    QCOMPARE(lines.size(), 3);
    static const QRegularExpression form(
        QStringLiteral("^\\d\\d:\\d\\d:\\d\\d \\| (\\S+) \\| (\\d+) Hz \\| VARI([23])$"));
    for (const scanband::Station& s : stations) {
        const QString call = QString::fromStdString(s.call);
        bool found = false;
        for (const QString& line : lines) {
            const auto m = form.match(line);
            QVERIFY2(m.hasMatch(), qPrintable(line));
            if (m.captured(1) != call) continue;
            found = true;
            QVERIFY2(std::abs(m.captured(2).toInt() - s.carrierHz) <= 15, qPrintable(line));
            QCOMPARE(m.captured(3).toInt(), s.carrierHz < 1500 ? 2 : 3);
        }
        QVERIFY2(found, qPrintable(call + QStringLiteral(" missing from:\n") + lines.join(u'\n')));
    }
    QVERIFY(run.scan.hitListFlashing());
}

void SmartScanBandTest::findsAnRttyStation() {
    // RTTY/U at 45.45 baud: 8 Hz steps, the wider hold offsets and the AFC table of its class.
    const std::vector<scanband::Station> stations = {{1000, "EA4XYZ", -3, 80, 6, 45.45}};
    const std::vector<float> band = scanband::bandAudio(stations, 45, 9);
    scanband::ScannerRun run;
    run.VARI.wMode = 6;
    run.VARI.dblSpeed = 45.45;
    run.scan.CBModeChange(2, 0);
    QCOMPARE(run.VARI2.wMode(), 6);
    run.play(band, 0, band.size());
    QCOMPARE(run.scan.hitLines().size(), 1);
    const HitLinePick pick = pickFromHitLine(run.scan.hitLines().first());
    QCOMPARE(pick.call, QStringLiteral("EA4XYZ"));
    QVERIFY2(std::abs(pick.hz - 1000) <= 20, qPrintable(run.scan.hitLines().first()));
    QVERIFY(run.scan.hitLines().first().endsWith(QLatin1String("VARI2")));
}

void SmartScanBandTest::findsWeakStations() {
    // Near the sweep's threshold: the hidden channels must still pull the carrier onto a
    // station this weak, or the hold decodes noise beside it until its time runs out.
    const std::vector<scanband::Station> stations = {
        {620, "EA4XYZ", -9, 40},
        {2230, "DL2ABC", -8.5, -70},
    };
    const std::vector<float> band = scanband::bandAudio(stations, 60, 11);
    scanband::ScannerRun run;
    run.play(band, 0, band.size());
    QStringList calls;
    for (const QString& line : run.scan.hitLines())
        calls << pickFromHitLine(line).call;
    calls.sort();
    QCOMPARE(calls, QStringList({QStringLiteral("DL2ABC"), QStringLiteral("EA4XYZ")}));
}

void SmartScanBandTest::afcLevelInTheModemsMeasure_data() {
    QTest::addColumn<double>("speed");
    QTest::addColumn<int>("level");
    QTest::addColumn<int>("written");
    // The scanner's level is over the noise in 2500 Hz (plus 26); the channel's is over the
    // noise in one symbol's bandwidth: 12 - 26 + 10 log10(2500 / 31.25) = 5.03.
    QTest::newRow("bpsk 31.25") << 31.25 << 12 << 5;
    QTest::newRow("bpsk 15.625") << 15.625 << 12 << 8;
    QTest::newRow("bpsk 250, never below zero") << 250.0 << 12 << 0;
    QTest::newRow("rtty 45.45") << 45.45 << 10 << 1;
}

void SmartScanBandTest::afcLevelInTheModemsMeasure() {
    QFETCH(double, speed);
    QFETCH(int, level);
    QFETCH(int, written);
    zel::modem::TMMVARI channel(8000);
    channel.dblSpeed = speed;
    ScanModemOf<zel::modem::TMMVARI> view(channel);
    view.setAfcLevel(level);
    QCOMPARE(int(channel.wAFCLevel), written);
}

void SmartScanBandTest::noiseGivesNoHit() {
    // Noise decodes as stray characters now and then; none of it may pass for a CQ.
    const std::vector<float> noise = scanband::bandAudio({}, 120, 5);
    scanband::ScannerRun run;
    run.play(noise, 0, noise.size());
    QVERIFY2(run.scan.hitLines().isEmpty(), qPrintable(run.scan.hitLines().join(u'\n')));
    QVERIFY(!run.scan.hitListFlashing());
}

QTEST_GUILESS_MAIN(SmartScanBandTest)
#include "tst_smart_scan_band.moc"
