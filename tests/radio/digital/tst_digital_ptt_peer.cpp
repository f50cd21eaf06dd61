// Push-to-talk from the digital-modes window through the CAT link to Hamlib's dummy rig
// behind a real rigctld: keyed while sending, unkeyed by every way out of transmit, and no
// keying over a rig that something else already keyed.
#include "../cat/link_proxy.h"
#include "../cat/rigctld_peer.h"
#include "audio_pipe.h"
#include "logbook/main_window.h"
#include "radio/cat/cat_window.h"
#include "radio/cat/rig_control.h"
#include "radio/cat/rig_modes.h"
#include "radio/cat/transceiver_dialog.h"
#include "radio/digital/digital_window.h"
#include "radio/digital/digital_wiring.h"
#include "radio/digital/macro_editor.h"
#include "radio/digital/macro_wiring.h"
#include "support/test_app.h"

#include <QSignalSpy>
#include <QTest>
#include <QUdpSocket>

#include <memory>

using namespace zel;

class TstDigitalPttPeer : public QObject {
    Q_OBJECT
  private slots:
    void everyWayOutUnkeysTheRig_data();
    void everyWayOutUnkeysTheRig();
    void neverKeysOverATransmittingRig();
    void refusedCatKeyingStopsTheTransmission();
    void linkGoneEndsTheTransmission_data();
    void linkGoneEndsTheTransmission();
    void refusedKeyingEndsTheCqLoopWithoutAudioOrSpot();
    void aceptarMidTransmissionEndsItAndSaysWhy();
    void secondMacroJoinsOurOwnTransmission();
    void macroLeavesAnotherKeyingAlone_data();
    void macroLeavesAnotherKeyingAlone();
};

namespace {

struct Station {
    // `catPtt` false: the rig refuses CAT keying. `viaLink`: the program reaches rigctld
    // through a link the test can cut.
    explicit Station(bool catPtt = true, bool viaLink = false) : peer(catPtt) {
        if (viaLink && peer.ready())
            link = std::make_unique<test::LinkProxy>(QStringLiteral("127.0.0.1"), peer.port());
    }
    test::RigctldPeer peer;
    std::unique_ptr<test::LinkProxy> link;
    test::TestApp app;
    std::unique_ptr<TForm1> main;
    TForm12* dialog = nullptr;
    TForm13* panel = nullptr;
    TForm11* digi = nullptr;
    TForm14* editor = nullptr;
    test::PipeDevice* device = nullptr;

    // `macros`: the macro editor and its runner too, as the program wires them.
    bool up(bool macros = false) {
        if (!peer.ready()) return false;
        app.settings.write(QStringLiteral("CatRigPath"), link ? link->address() : peer.address());
        main = std::make_unique<TForm1>(app.ctx);
        dialog = new TForm12(app.ctx, main.get(), main.get());
        panel = new TForm13(app.ctx, main.get(), main.get());
        digi = new TForm11(app.ctx, main.get(), main.get());
        if (macros) editor = new TForm14(app.ctx, new MacroRunner(app.ctx), main.get());
        installDigital(app.ctx, main.get());
        if (macros) installMacros(app.ctx, main.get());
        auto cable = std::make_shared<test::AudioCable>();
        digi->audioFactory = [this, cable] {
            auto d = std::make_unique<test::PipeDevice>(cable, true);
            device = d.get();
            return d;
        };
        dialog->setTransceiverIndex(2);
        dialog->acceptClick();
        panel->conecta->click();
        if (!QTest::qWaitFor([&] { return panel->conectado; }, 20000)) return false;
        digi->showFromMain();
        return digi->host().running();
    }
    // Our station, and PSK Reporter's collector on the loopback as the settings name it.
    bool reportTo(QUdpSocket& collector) {
        app.settings.write(QStringLiteral("Callsign"), QStringLiteral("EA4ZZZ"));
        app.settings.write(QStringLiteral("Locator"), QStringLiteral("IN80DJ"));
        if (!collector.bind(QHostAddress::LocalHost, 0)) return false;
        app.settings.write(QStringLiteral("PskrHost"), QStringLiteral("127.0.0.1"));
        app.settings.write(QStringLiteral("PskrPort"), QString::number(collector.localPort()));
        return true;
    }
    bool modemTransmitting() {
        bool tx = false;
        digi->host().withModem([&](digital::ModemChannels& c) { tx = c.main.bTX; });
        return tx;
    }
};

} // namespace

void TstDigitalPttPeer::everyWayOutUnkeysTheRig_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("transmit button") << "button";
    QTest::newRow("window closed") << "window";
    QTest::newRow("program closed") << "program";
    QTest::newRow("sound card lost") << "lost";
    QTest::newRow("end of the text") << "end";
}

void TstDigitalPttPeer::everyWayOutUnkeysTheRig() {
    QFETCH(QString, way);
    Station s;
    QVERIFY(s.up());
    QCOMPARE(s.peer.ask(QStringLiteral("t")), QStringLiteral("0"));
    s.digi->RichEdit2->setPlainText(way == QLatin1String("end") ? QStringLiteral("73")
                                                                : QString(200, QLatin1Char('E')));
    s.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("1"), 20000);
    // The rig's yes reaches the window after rigctld has keyed.
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->Label7->text(), QStringLiteral("TX"), 20000);
    if (way == QLatin1String("button")) {
        s.digi->BtnTXClick();
    } else if (way == QLatin1String("window")) {
        s.digi->close();
    } else if (way == QLatin1String("program")) {
        emit s.main->closing();
    } else if (way == QLatin1String("lost")) {
        s.device->failWith(zel::modem::kErrorSoundOutput);
        QTRY_VERIFY_WITH_TIMEOUT(s.digi->statusLabel->text().contains(QStringLiteral("tarjeta de sonido")),
                                 20000);
        QVERIFY(!s.digi->host().running());
    } else {
        s.digi->host().withModem([](digital::ModemChannels& c) { c.main.bReqRX = true; });
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("0"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!s.modemTransmitting(), 20000);
    // The modem's unkeying reaches the window queued behind its end of transmission.
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->Label7->text(), QStringLiteral("RX"), 20000);
}

void TstDigitalPttPeer::neverKeysOverATransmittingRig() {
    Station s;
    QVERIFY(s.up());
    // Another program keys the rig; the poll reads it from the rig itself.
    s.peer.ask(QStringLiteral("T 1"));
    QTRY_COMPARE_WITH_TIMEOUT(s.panel->OmniRig->Tx(), quint32(zel::cat::kTxTransmit), 20000);
    s.digi->RichEdit2->setPlainText(QStringLiteral("CQ"));
    s.digi->BtnTXClick();
    QTest::qWait(300);
    QVERIFY(!s.modemTransmitting());
    QVERIFY(s.digi->statusLabel->text().contains(QStringLiteral("transmitiendo")));
    // Once the rig is back on receive the window may send.
    s.peer.ask(QStringLiteral("T 0"));
    QTRY_COMPARE_WITH_TIMEOUT(s.panel->OmniRig->Tx(), quint32(zel::cat::kTxReceive), 20000);
    s.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("1"), 20000);
    s.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("0"), 20000);
}

void TstDigitalPttPeer::refusedCatKeyingStopsTheTransmission() {
    Station s(false);
    QVERIFY(s.up());
    s.digi->RichEdit2->setPlainText(QString(200, QLatin1Char('E')));
    s.digi->BtnTXClick();
    // Like a serial port that cannot be raised: no lamp, nothing sent unkeyed, and why.
    QTRY_VERIFY_WITH_TIMEOUT(
        s.digi->statusLabel->text().contains(QStringLiteral("no ha pasado a transmisión")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!s.modemTransmitting(), 5000);
    QCOMPARE(s.digi->Label7->text(), QStringLiteral("RX"));
    // Nothing went out: the text waits in the pane for the next try.
    QCOMPARE(s.digi->RichEdit2->toPlainText(), QString(200, QLatin1Char('E')));
}

// A rig that refuses CAT keying ends the CQ loop as a lost link does: the audio waits for the
// rig's yes, so none goes into the unkeyed rig, and no spot reports a CQ never sent.
void TstDigitalPttPeer::refusedKeyingEndsTheCqLoopWithoutAudioOrSpot() {
    Station s(false);
    QUdpSocket collector;
    QVERIFY(s.reportTo(collector));
    QVERIFY(s.up(true));
    QVERIFY(s.digi->CheckBox1->isChecked());
    QSignalSpy modemKeyed(&s.digi->host(), &digital::ModemHost::ptt);
    MacroRunner& runner = *s.editor->runner();
    s.editor->macro[0]->setPlainText(QStringLiteral("<TX>\nCQ CQ de EA4ZZZ K\n<RX>\n<AUTO>"));
    s.digi->macroButtons[0]->click();
    QTRY_VERIFY_WITH_TIMEOUT(
        s.digi->statusLabel->text().contains(QStringLiteral("no ha pasado a transmisión")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!runner.autoRunning(), 20000);
    QCOMPARE(runner.cuentaAuto(), 0);
    QCOMPARE(s.digi->BtnTX->text(), QStringLiteral("TX"));
    QVERIFY(!s.modemTransmitting());
    for (const QList<QVariant>& e : std::as_const(modemKeyed))
        QVERIFY2(!e.at(0).toBool(), "the modem went to transmit before the rig keyed");
    QCOMPARE(s.digi->pskReporter().datagramsSent() + s.digi->pskReporter().pending(), 0);
    QVERIFY(!collector.hasPendingDatagrams());
    QVERIFY(s.digi->RichEdit2->toPlainText().contains(QStringLiteral("CQ CQ de EA4ZZZ K")));
}

// "Aceptar" in the transceiver dialog while transmitting lets go of the line that keyed the
// rig: the transmission ends there and the window says why; the next one clears that.
void TstDigitalPttPeer::aceptarMidTransmissionEndsItAndSaysWhy() {
    Station s;
    QVERIFY(s.up());
    const QString text(400, QLatin1Char('E'));
    s.digi->RichEdit2->setPlainText(text);
    s.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("1"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(s.digi->posicionTx > 0, 20000);
    s.dialog->acceptClick();
    QTRY_VERIFY_WITH_TIMEOUT(!s.modemTransmitting(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("TX"), 20000);
    QCOMPARE(s.digi->Label7->text(), QStringLiteral("RX"));
    QCOMPARE(s.digi->statusLabel->text(),
             QStringLiteral("Transmisión detenida: ha cambiado la forma de pasar a transmisión."));
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("0"), 20000);
    // What had not gone out stays in the pane.
    const QString left = s.digi->RichEdit2->toPlainText();
    QVERIFY2(!left.isEmpty() && left.size() < text.size(), qPrintable(QString::number(left.size())));

    // A later transmission keys on the line now chosen, and the old reason goes.
    QTRY_COMPARE_WITH_TIMEOUT(s.panel->OmniRig->Tx(), quint32(zel::cat::kTxReceive), 20000);
    s.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("1"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(s.digi->statusLabel->text().isEmpty(), 20000);
    s.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("0"), 20000);
}

void TstDigitalPttPeer::linkGoneEndsTheTransmission_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Desconectar") << "disconnect";
    QTest::newRow("panel closed") << "close";
    QTest::newRow("link lost") << "cut";
}

void TstDigitalPttPeer::linkGoneEndsTheTransmission() {
    QFETCH(QString, way);
    Station s(true, true);
    QVERIFY(s.link && s.link->ready());
    QVERIFY(s.up());
    s.digi->RichEdit2->setPlainText(QString(400, QLatin1Char('E')));
    s.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("1"), 5000);
    // The rig's yes reaches the window after rigctld has keyed.
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->Label7->text(), QStringLiteral("TX"), 20000);
    if (way == QLatin1String("disconnect"))
        s.panel->conecta->click();
    else if (way == QLatin1String("close"))
        s.panel->close();
    else
        s.link->cut();
    QTRY_VERIFY_WITH_TIMEOUT(!s.panel->conectado, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!s.modemTransmitting(), 5000);
    QCOMPARE(s.digi->Label7->text(), QStringLiteral("RX"));
    if (way == QLatin1String("cut")) {
        // The unkey could not reach the rig; it hears it as soon as the link is back.
        QCOMPARE(s.peer.ask(QStringLiteral("t")), QStringLiteral("1"));
        QVERIFY(s.link->restore());
        s.panel->conecta->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.panel->conectado, 5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("0"), 5000);
    // Why the last transmission stopped is shown until the next one is on the air.
    QCOMPARE(s.digi->statusLabel->text(),
             QStringLiteral("Transmisión detenida: el control CAT se ha cerrado."));
    if (!s.panel->conectado) {
        s.panel->show();
        s.panel->conecta->click();
        QTRY_VERIFY_WITH_TIMEOUT(s.panel->conectado, 5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.panel->OmniRig->Tx(), quint32(zel::cat::kTxReceive), 20000);
    s.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("1"), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(s.digi->statusLabel->text().isEmpty(), 5000);
    s.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("0"), 5000);
}

// A macro pressed while our own transmission is on joins it: its text goes out in the same
// over and no message claims that nothing is sent.
void TstDigitalPttPeer::secondMacroJoinsOurOwnTransmission() {
    Station s;
    QVERIFY(s.up(true));
    s.editor->macro[1]->setPlainText(QStringLiteral("<TX>\n") + QString(300, QLatin1Char('E')));
    s.editor->macro[2]->setPlainText(QStringLiteral("<TX>\nDE EA4ZZZ K\n<RX>"));
    s.digi->macroButtons[1]->click();
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("1"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(s.panel->OmniRig->Tx(), quint32(zel::cat::kTxTransmit), 20000);
    s.digi->macroButtons[2]->click();
    QVERIFY(s.digi->statusLabel->text().isEmpty());
    QVERIFY(s.modemTransmitting());
    QVERIFY(s.digi->RichEdit2->toPlainText().contains(QStringLiteral("DE EA4ZZZ K")));
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("ReqRX"), 20000);
    s.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("t")), QStringLiteral("0"), 20000);
}

void TstDigitalPttPeer::macroLeavesAnotherKeyingAlone_data() {
    QTest::addColumn<int>("macro");
    QTest::newRow("macro 1") << 1;
    QTest::newRow("macro 3") << 3;
}

// The rig keyed by something else (another program, a foot switch): a macro pressed then
// neither cuts that transmission nor starts its own over it, and says why.
void TstDigitalPttPeer::macroLeavesAnotherKeyingAlone() {
    QFETCH(int, macro);
    Station s;
    QVERIFY(s.up(true));
    s.editor->macro[macro - 1]->setPlainText(QStringLiteral("<TX>\nCQ CQ de EA4ZZZ K\n<RX>"));
    s.peer.ask(QStringLiteral("T 1"));
    QTRY_COMPARE_WITH_TIMEOUT(s.panel->OmniRig->Tx(), quint32(zel::cat::kTxTransmit), 20000);
    s.digi->macroButtons[macro - 1]->click();
    QCOMPARE(s.digi->statusLabel->text(),
             QStringLiteral("El equipo está transmitiendo; no se inicia la transmisión."));
    QVERIFY(!s.modemTransmitting());
    // Whatever the program sent the rig went before this retune: once the rig has it, a
    // "T 0" sent with the macro would have reached it too.
    s.panel->OmniRig->SetSimplexMode(14071000);
    QTRY_COMPARE_WITH_TIMEOUT(s.peer.ask(QStringLiteral("f")), QStringLiteral("14071000"), 20000);
    QCOMPARE(s.peer.ask(QStringLiteral("t")), QStringLiteral("1"));
    QCOMPARE(s.panel->OmniRig->Tx(), quint32(zel::cat::kTxTransmit));
    // The text waits in the pane for the rig to be free.
    QVERIFY(s.digi->RichEdit2->toPlainText().contains(QStringLiteral("CQ CQ de EA4ZZZ K")));
    s.peer.ask(QStringLiteral("T 0"));
}

QTEST_MAIN(TstDigitalPttPeer)
#include "tst_digital_ptt_peer.moc"
