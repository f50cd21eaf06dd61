// The CAT panel on Hamlib against the dummy rig behind a real rigctld.
#include "logbook/main_window.h"
#include "radio/cat/cat_window.h"
#include "rigctld_peer.h"
#include "support/main_controls.h"
#include "support/test_app.h"

#include <QTest>

using namespace zel;

class TestCatPanelPeer : public QObject {
    Q_OBJECT
  private slots:
    void panelFollowsTunesAndNoticesTheLoss();
};

void TestCatPanelPeer::panelFollowsTunesAndNoticesTheLoss() {
    test::RigctldPeer peer;
    QVERIFY(peer.ready());
    test::TestApp app;
    app.settings.write(QStringLiteral("CatRigPath"), peer.address());
    TForm1 main(app.ctx);
    auto* panel = new TForm13(app.ctx, &main, &main);

    panel->conecta->click();
    QTRY_VERIFY_WITH_TIMEOUT(panel->conectado, 5000);
    QCOMPARE(panel->conecta->text(), QStringLiteral("Desconectar"));

    peer.ask(QStringLiteral("F 7074500"));
    QTRY_COMPARE_WITH_TIMEOUT(ui(main).Edit4->text(), QStringLiteral("7.0745"), 4000);
    QCOMPARE(ui(main).ComboBox1->currentText(), QStringLiteral("40M"));
    QCOMPARE(panel->Panel1->text(), QStringLiteral("7074.500"));

    panel->bandButtons.value(QStringLiteral("20M"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(peer.ask(QStringLiteral("f")), QStringLiteral("14070000"), 4000);
    QTRY_COMPARE_WITH_TIMEOUT(ui(main).ComboBox1->currentText(), QStringLiteral("20M"), 4000);

    panel->modeButtons.value(QStringLiteral("USB"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(peer.ask(QStringLiteral("m")).section(QLatin1Char('\n'), 0, 0),
                              QStringLiteral("USB"), 4000);

    peer.stop();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->conectado, 8000);
    QCOMPARE(panel->conecta->text(), QStringLiteral("Conectar"));
    QVERIFY(!panel->conecta->isChecked());
    QVERIFY(
        panel->statusText->text().startsWith(QStringLiteral("Se perdió la conexión con el transceptor.")));
    QVERIFY(!main.isCatConnected());
}

QTEST_MAIN(TestCatPanelPeer)
#include "tst_cat_panel_peer.moc"
