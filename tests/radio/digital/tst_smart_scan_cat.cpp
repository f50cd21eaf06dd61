// The CAT panel empties the scanner's hit list when the rig moves, through the hook the
// digital-modes window sets.
#include "fake_scan_modem.h"
#include "logbook/main_window.h"
#include "radio/cat/cat_window.h"
#include "radio/cat/fake_rig.h"
#include "support/test_app.h"

#include <QTest>

#include <memory>

using namespace zel;
using namespace zel::digital;

class SmartScanCatTest : public QObject {
    Q_OBJECT
  private slots:
    void rigMoveEmptiesTheHitList();
};

void SmartScanCatTest::rigMoveEmptiesTheHitList() {
    test::TestApp app;
    auto main = std::make_unique<TForm1>(app.ctx);
    auto* panel = new TForm13(app.ctx, main.get(), main.get());
    test::FakeRig* rig = nullptr;
    // The factory keeps a raw pointer to the FakeRig it hands over, so the test can still set the
    // rig's frequency once the panel owns it.
    panel->rigFactory = [&rig] {
        auto r = std::make_unique<test::FakeRig>();
        rig = r.get();
        return std::unique_ptr<cat::RigControl>(std::move(r));
    };
    scantest::FakeModem vari, vari2, vari3;
    vari.carrier = 2800;
    SmartScan scan(vari, vari2, vari3, app.clock, 8000);
    scan.FormCreate();
    // The panel reaches the scanner only through this hook.
    panel->hitListResetHook = [&scan] { scan.resetHitList(); };

    // One station listed.
    vari2.quality = scantest::stationAt(500, 520);
    qint64 samples = 0;
    // Audio advances in 168-sample steps (21 ms at 8000 Hz); whenever scanner 2 has left the sweep
    // it is fed a CQ, so each hold hears the call.
    auto run = [&](double seconds) {
        for (const qint64 end = samples + qint64(seconds * 8000); samples < end;) {
            samples += 168;
            scan.audioAdvanced(samples);
            if (scan.scanner(2).State != ssScanning)
                for (QChar c : QStringLiteral("CQ DE EA4XYZ "))
                    scan.ScannerRxChar(2, 0, QString(c));
        }
    };
    run(40);
    QCOMPARE(scan.hitLines().size(), 1);
    QVERIFY(scan.hitListFlashing());

    panel->conecta->click();
    QVERIFY(panel->conectado);
    rig->setFrequency(14070000);
    // The first reading sets the frequency compared against; a repeated 14070000 leaves the list,
    // and only the move to 14072000 empties it.
    panel->Timer1Timer(); // the first reading leaves the list alone
    QCOMPARE(scan.hitLines().size(), 1);
    rig->setFrequency(14070000);
    panel->Timer1Timer();
    QCOMPARE(scan.hitLines().size(), 1);
    rig->setFrequency(14072000);
    panel->Timer1Timer();
    QVERIFY(scan.hitLines().isEmpty());
    QVERIFY(!scan.hitListFlashing());
    // Emptying the list leaves the scanner running.
    QVERIFY(scan.running());
}

QTEST_MAIN(SmartScanCatTest)
#include "tst_smart_scan_cat.moc"
