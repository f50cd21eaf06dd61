// The CAT panel on Hamlib against the dummy rig behind a real rigctld.
#include "link_proxy.h"
#include "logbook/editor_rules.h"
#include "logbook/log_columns.h"
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "radio/cat/cat_window.h"
#include "radio/cat/cat_wiring.h"
#include "radio/cat/hamlib_rig_control.h"
#include "radio/cat/rig_modes.h"
#include "rigctld_peer.h"
#include "support/main_controls.h"
#include "support/test_app.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace zel;

namespace {

// The main window and the CAT panel on the dummy rig, wired as the program does.
struct Station {
    explicit Station(bool catPtt = true) : peer(catPtt) {}
    test::RigctldPeer peer;
    test::TestApp app;
    std::unique_ptr<TForm1> main;
    TForm13* panel = nullptr;
    bool connect() {
        if (!peer.ready()) return false;
        app.settings.write(QStringLiteral("CatRigPath"), peer.address());
        make();
        panel->conecta->click();
        return QTest::qWaitFor([this] { return panel->conectado; }, 5000);
    }
    void make() {
        main = std::make_unique<TForm1>(app.ctx);
        panel = new TForm13(app.ctx, main.get(), main.get());
        installCat(app.ctx, main.get());
    }
    // The panel linked to the rig through a proxy the test can slow or freeze.
    bool connectThrough(test::LinkProxy& link) {
        app.settings.write(QStringLiteral("CatRigPath"), link.address());
        make();
        panel->conecta->click();
        return QTest::qWaitFor([this] { return panel->conectado; }, 20000);
    }
    bool openLog() {
        const QString header = app.paths.logsDir() + QStringLiteral("/cat.zlb");
        const QStringList lines =
            padHeader({QStringLiteral("cat"), QStringLiteral("--"), QStringLiteral("EA4ZZZ")});
        if (!writeHeader(header, lines)) return false;
        main->adoptNewLog(lines, header);
        return true;
    }
    // The rig keyed through the panel's link, as the digital-modes window keys it.
    bool key() {
        panel->OmniRig->setTx(cat::kTxTransmit);
        return QTest::qWaitFor([this] { return peer.ask(QStringLiteral("t")) == QLatin1String("1"); }, 20000);
    }
    // Time passes for the panel while its poll runs, until the link is given up; bounded.
    bool waitUntilLinkDown() {
        for (int i = 0; i < 400 && panel->conectado; ++i) {
            app.clock.advanceMs(250);
            QTest::qWait(50);
        }
        return !panel->conectado;
    }
};

} // namespace

class TestCatPanelPeer : public QObject {
    Q_OBJECT
  private slots:
    void panelFollowsTunesAndNoticesTheLoss();
    void entryTakesTheBandPlansBandAndMegahertz();
    void sixtyMetresTunesInsideTheAllocation();
    void hamlibErrorsAreOneSpanishLine();
    void watchdogLeavesAStuckLinkBehind();
    void stuckLinkIsLostInTimeAndLogsNothingStale_data();
    void stuckLinkIsLostInTimeAndLogsNothingStale();
    void rigKeyedOnAStuckLinkHearsReceiveOnTheNextLink_data();
    void rigKeyedOnAStuckLinkHearsReceiveOnTheNextLink();
};

void TestCatPanelPeer::panelFollowsTunesAndNoticesTheLoss() {
    Station s;
    QVERIFY(s.connect());
    TForm1& main = *s.main;
    TForm13* panel = s.panel;
    test::RigctldPeer& peer = s.peer;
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

void TestCatPanelPeer::entryTakesTheBandPlansBandAndMegahertz() {
    Station s;
    QVERIFY(s.connect());
    TForm1& main = *s.main;
    TForm13* panel = s.panel;
    test::RigctldPeer& peer = s.peer;
    test::TestApp& app = s.app;
    const QString header = app.paths.logsDir() + QStringLiteral("/cat.zlb");
    const QStringList lines =
        padHeader({QStringLiteral("cat"), QStringLiteral("--"), QStringLiteral("EA4ZZZ")});
    QVERIFY(writeHeader(header, lines));
    main.adoptNewLog(lines, header);

    // 4 m is not on the panel's scale: the panel says "OUT", the entry panel the band.
    peer.ask(QStringLiteral("F 70200000"));
    QTRY_COMPARE_WITH_TIMEOUT(ui(main).Edit4->text(), QStringLiteral("70.200"), 4000);
    QCOMPARE(ui(main).ComboBox1->currentText(), QStringLiteral("4M"));
    QCOMPARE(panel->Label7->text(), QStringLiteral("OUT"));
    QTRY_COMPARE_WITH_TIMEOUT(app.keyOnDisk(QStringLiteral("LastFreq")), QStringLiteral("70.200"), 4000);
    QTRY_COMPARE_WITH_TIMEOUT(app.keyOnDisk(QStringLiteral("LastBand")),
                              QString::number(ui(main).ComboBox1->findText("4M")), 4000);
    ui(main).Edit1->setText(QStringLiteral("G4ABC"));
    main.SpeedButton1Click();
    const LogGrid& g = main.logbook().grid();
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.cell(colDistintivo, 1), QStringLiteral("G4ABC"));
    QCOMPARE(g.cell(colBanda, 1), QStringLiteral("4M"));
    QCOMPARE(g.cell(colFrecuencia, 1), QStringLiteral("70.200"));

    // Above 2.147 GHz the frequency, and a step from it, stay what they are.
    peer.ask(QStringLiteral("F 2400100000"));
    QTRY_COMPARE_WITH_TIMEOUT(ui(main).Edit4->text(), QStringLiteral("2400.100"), 4000);
    QCOMPARE(ui(main).ComboBox1->currentText(), QStringLiteral("13CM"));
    QCOMPARE(panel->Panel1->text(), QStringLiteral("2400100.000"));
    QCOMPARE(panel->frecuenciaRig, Q_INT64_C(2400100000));
    panel->stepButtons.value(QStringLiteral(">"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(peer.ask(QStringLiteral("f")), QStringLiteral("2400100100"), 4000);
    QTRY_COMPARE_WITH_TIMEOUT(ui(main).Edit4->text(), QStringLiteral("2400.1001"), 4000);
    peer.ask(QStringLiteral("F 10368000000"));
    QTRY_COMPARE_WITH_TIMEOUT(ui(main).Edit4->text(), QStringLiteral("10368.000"), 4000);
    QCOMPARE(ui(main).ComboBox1->currentText(), QStringLiteral("3CM"));

    // Every QSO the rig feeds goes into the log with the band plan's band for its frequency,
    // and with the frequency as the field holds it, whole; LastBand never keeps a band the box
    // cannot show.
    struct Case {
        const char* hz;
        const char* mhz;
        const char* band;
    };
    const Case cases[] = {{"27555000", "27.555", "11M"},         {"26700000", "26.700", "11M"},
                          {"3950000", "3.950", "80M"},           {"222100000", "222.100", "1,25M"},
                          {"902100000", "902.100", "33CM"},      {"3400100000", "3400.100", "9CM"},
                          {"10368875000", "10368.875", "3CM"},   {"1296212500", "1296.2125", "23CM"},
                          {"24048100000", "24048.100", "1.5CM"}, {"1296212512", "1296.2125", "23CM"}};
    int row = g.qsoCount();
    for (const Case& c : cases) {
        peer.ask(QStringLiteral("F ") + QLatin1String(c.hz));
        QTRY_COMPARE_WITH_TIMEOUT(panel->frecuenciaRig, QByteArray(c.hz).toLongLong(), 4000);
        QTRY_COMPARE_WITH_TIMEOUT(ui(main).Edit4->text(), QLatin1String(c.mhz), 4000);
        QCOMPARE(ui(main).ComboBox1->currentText(), QLatin1String(c.band));
        ui(main).Edit1->setText(QStringLiteral("G4ABC"));
        main.SpeedButton1Click();
        ++row;
        QCOMPARE(g.qsoCount(), row);
        QCOMPARE(g.cell(colBanda, row), QLatin1String(c.band));
        QCOMPARE(g.cell(colFrecuencia, row), QLatin1String(c.mhz));
        QVERIFY(app.keyOnDisk(QStringLiteral("LastBand")).toInt() >= 0);
    }
    // A frequency in no band is refused at the add with the message a typed one gets.
    peer.ask(QStringLiteral("F 2500000"));
    QTRY_COMPARE_WITH_TIMEOUT(ui(main).Edit4->text(), QStringLiteral("2.500"), 4000);
    app.prompter.clear();
    ui(main).Edit1->setText(QStringLiteral("G4ABC"));
    main.SpeedButton1Click();
    QCOMPARE(g.qsoCount(), row);
    QCOMPARE(app.prompter.lastText(), frequencyFormatMessage());
    QVERIFY(app.keyOnDisk(QStringLiteral("LastBand")).toInt() >= 0);
    main.logbook().writer().flush();
}

void TestCatPanelPeer::sixtyMetresTunesInsideTheAllocation() {
    Station s;
    QVERIFY(s.connect());
    TForm1& main = *s.main;
    TForm13* panel = s.panel;
    test::RigctldPeer& peer = s.peer;
    panel->bandButtons.value(QStringLiteral("60M"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(peer.ask(QStringLiteral("f")), QStringLiteral("5357000"), 4000);
    QTRY_COMPARE_WITH_TIMEOUT(ui(main).ComboBox1->currentText(), QStringLiteral("60M"), 4000);
    QTRY_COMPARE_WITH_TIMEOUT(ui(main).Edit4->text(), QStringLiteral("5.357"), 4000);
    QCOMPARE(panel->Label7->text(), QStringLiteral("60M"));
}

void TestCatPanelPeer::hamlibErrorsAreOneSpanishLine() {
    Station s(false);
    QVERIFY(s.peer.ready());
    test::LinkProxy link(QStringLiteral("127.0.0.1"), s.peer.port());
    QVERIFY(link.ready());
    s.make();
    TForm13* panel = s.panel;
    test::TestApp& app = s.app;
    panel->show();
    QVERIFY(QTest::qWaitForWindowExposed(panel));
    const int height = panel->height();

    // Nothing answers there.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    app.settings.write(QStringLiteral("CatRigPath"), QStringLiteral("127.0.0.1:%1").arg(probe.serverPort()));
    probe.close();
    panel->conecta->click();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->statusText->text().isEmpty(), 8000);
    const QString failed = panel->statusText->text();
    QVERIFY2(failed.startsWith(QStringLiteral("No se pudo conectar con el transceptor. ")),
             qPrintable(failed));
    QVERIFY2(!failed.contains(QLatin1Char('\n')) && failed.size() < 160, qPrintable(failed));
    QCOMPARE(panel->conecta->text(), QStringLiteral("Conectar"));

    // The rig refuses to key: one line again, with Hamlib's own reason.
    app.settings.write(QStringLiteral("CatRigPath"), link.address());
    panel->conecta->click();
    QTRY_VERIFY_WITH_TIMEOUT(panel->conectado, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(panel->statusText->text().isEmpty(), 4000);
    QTRY_COMPARE_WITH_TIMEOUT(panel->height(), height, 4000);
    panel->OmniRig->setTx(cat::kTxTransmit);
    QTRY_VERIFY_WITH_TIMEOUT(!panel->statusText->text().isEmpty(), 4000);
    const QString refused = panel->statusText->text();
    QVERIFY2(!refused.contains(QLatin1Char('\n')) && refused.size() < 200, qPrintable(refused));
    QVERIFY2(refused.contains(QStringLiteral("Invalid parameter")), qPrintable(refused));
    // However long, a message never resizes the panel.
    QCoreApplication::processEvents();
    QCOMPARE(panel->height(), height);
    QCOMPARE(panel->statusText->toolTip(), refused);

    // The link breaks: the message is one line, and the panel gives its height back once
    // the link is up again.
    link.cut();
    QTRY_VERIFY_WITH_TIMEOUT(!panel->conectado, 8000);
    const QString lost = panel->statusText->text();
    QVERIFY2(lost.startsWith(QStringLiteral("Se perdió la conexión con el transceptor. ")), qPrintable(lost));
    QVERIFY2(!lost.contains(QLatin1Char('\n')) && lost.size() < 160, qPrintable(lost));
    QVERIFY(link.restore());
    panel->conecta->click();
    QTRY_VERIFY_WITH_TIMEOUT(panel->conectado, 5000);
    QVERIFY(panel->statusText->text().isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(panel->height(), height, 4000);
}

// The watchdog gives up on a link stuck inside Hamlib's opening; "Conectar" to a healthy
// rigctld then links at once, and the program's end does not wait for the stuck one.
void TestCatPanelPeer::watchdogLeavesAStuckLinkBehind() {
    Station s;
    QVERIFY(s.peer.ready());
    test::TricklePeer trickle;
    QVERIFY(trickle.ready());
    s.make();
    TForm13* panel = s.panel;
    s.app.settings.write(QStringLiteral("CatRigPath"), trickle.address());
    panel->conecta->click();
    QTRY_VERIFY_WITH_TIMEOUT(trickle.bytesSent() >= 3, 20000);
    QVERIFY(!panel->conectado);
    panel->Timer2Timer(); // the ten seconds are up
    QCOMPARE(s.app.prompter.lastText(),
             QStringLiteral("Error al iniciar CAT, compruebe su equipo de radio..."));
    QCOMPARE(panel->conecta->text(), QStringLiteral("Conectar"));

    s.app.settings.write(QStringLiteral("CatRigPath"), s.peer.address());
    panel->conecta->setChecked(true);
    panel->conectaClick();
    QTRY_VERIFY_WITH_TIMEOUT(panel->conectado, 20000);
    QTRY_VERIFY_WITH_TIMEOUT(ui(*s.main).Edit4->text() != QLatin1String("00000"), 20000);

    // The main window goes away with the panel, the stuck link still inside Hamlib.
    QElapsedTimer t;
    t.start();
    s.main.reset();
    QVERIFY2(t.elapsed() < zel::cat::HamlibRigControl::kLetGoWaitMs + 8000,
             qPrintable(QString::number(t.elapsed())));
}

// A link that answers slowly or not at all, the connection still open: the panel does not
// wait on it for ever. Within the command deadline the link is declared lost, a transmission
// on it ends and says why, the entry is freed of the rig's old band and frequency (so no QSO
// goes in with them), and the next link puts the rig on receive and follows it again.
void TestCatPanelPeer::stuckLinkIsLostInTimeAndLogsNothingStale_data() {
    QTest::addColumn<bool>("freeze");
    QTest::newRow("answers trickle") << false;
    QTest::newRow("answers stop") << true;
}

void TestCatPanelPeer::stuckLinkIsLostInTimeAndLogsNothingStale() {
    QFETCH(bool, freeze);
    Station s;
    QVERIFY(s.peer.ready());
    test::LinkProxy link(QStringLiteral("127.0.0.1"), s.peer.port());
    QVERIFY(link.ready());
    s.peer.ask(QStringLiteral("F 14074000"));
    QVERIFY(s.connectThrough(link));
    QVERIFY(s.openLog());
    TForm1& main = *s.main;
    TForm13* panel = s.panel;
    QTRY_COMPARE_WITH_TIMEOUT(ui(main).Edit4->text(), QStringLiteral("14.074"), 20000);
    QCOMPARE(ui(main).ComboBox1->currentText(), QStringLiteral("20M"));
    QVERIFY(!ui(main).Edit4->isEnabled());
    QVERIFY(s.key());
    QSignalSpy pttLost(panel, &TForm13::pttLost);

    if (freeze)
        link.freeze();
    else
        link.trickle();
    s.peer.ask(QStringLiteral("F 7030000"));
    QVERIFY(s.waitUntilLinkDown());
    QCOMPARE(panel->conecta->text(), QStringLiteral("Conectar"));
    QVERIFY2(
        panel->statusText->text().startsWith(QStringLiteral("Se perdió la conexión con el transceptor.")),
        qPrintable(panel->statusText->text()));
    QCOMPARE(pttLost.size(), 1);
    QCOMPARE(pttLost.first().at(0).toString(),
             QStringLiteral("Transmisión detenida: el control CAT se ha cerrado."));
    QVERIFY(ui(main).Edit4->isEnabled());
    QVERIFY(ui(main).ComboBox1->isEnabled());

    // "Añadir QSO" now: nothing goes in on the band the rig has left.
    const LogGrid& g = main.logbook().grid();
    ui(main).Edit1->setText(QStringLiteral("G4ABC"));
    main.SpeedButton1Click();
    QCOMPARE(g.qsoCount(), 0);

    // A new link (new connections pass): the rig is put on receive and followed again.
    panel->conecta->click();
    QTRY_VERIFY_WITH_TIMEOUT(panel->conectado, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("0"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(ui(main).Edit4->text(), QStringLiteral("7.030"), 20000);
    QCOMPARE(ui(main).ComboBox1->currentText(), QStringLiteral("40M"));
    ui(main).Edit1->setText(QStringLiteral("G4ABC"));
    main.SpeedButton1Click();
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.cell(colBanda, 1), QStringLiteral("40M"));
    main.logbook().writer().flush();
}

// "Desconectar" while the rig is keyed on a link that hangs: the unkey cannot get through
// that link, so the next link, healthy, puts the rig on receive before anything else, and
// the next session does if this one ends first.
void TestCatPanelPeer::rigKeyedOnAStuckLinkHearsReceiveOnTheNextLink_data() {
    QTest::addColumn<bool>("newSession");
    QTest::newRow("next link") << false;
    QTest::newRow("next session") << true;
}

void TestCatPanelPeer::rigKeyedOnAStuckLinkHearsReceiveOnTheNextLink() {
    QFETCH(bool, newSession);
    Station s;
    QVERIFY(s.peer.ready());
    test::LinkProxy link(QStringLiteral("127.0.0.1"), s.peer.port());
    QVERIFY(link.ready());
    QVERIFY(s.connectThrough(link));
    QVERIFY(s.key());
    QSignalSpy pttLost(s.panel, &TForm13::pttLost);
    link.freeze();
    s.panel->conecta->click(); // "Desconectar"
    QCOMPARE(s.panel->conecta->text(), QStringLiteral("Conectar"));
    QCOMPARE(pttLost.size(), 1);
    if (newSession) {
        // The program goes away (its end waits a bounded while for the stuck link) and starts
        // again with the same folder.
        s.main.reset();
        QCOMPARE(s.peer.ask(QStringLiteral("t")), QStringLiteral("1"));
        s.make();
    }
    s.panel->conecta->setChecked(true);
    s.panel->conectaClick();
    QTRY_VERIFY_WITH_TIMEOUT(s.panel->conectado, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("0"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(s.app.paths.homeFile(QLatin1String(kReceiveMarkerFile))), 20000);
    QCOMPARE(s.panel->OmniRig->Tx(), cat::kTxReceive);
}

QTEST_MAIN(TestCatPanelPeer)
#include "tst_cat_panel_peer.moc"
