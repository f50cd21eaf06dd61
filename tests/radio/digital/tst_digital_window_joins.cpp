// The digital-modes window with what it drives: the macro buttons and the CQ loop through the
// window's own transmit path, SmartScan on audio fed through the host, and the callbook look-up
// of a taken call.
#include "../../services/callbook/callbook_fixture.h"
#include "../cat/fake_rig.h"
#include "audio_pipe.h"
#include "logbook/main_window.h"
#include "radio/cat/cat_window.h"
#include "radio/cat/rig_modes.h"
#include "radio/cat/transceiver_dialog.h"
#include "radio/digital/digital_window.h"
#include "radio/digital/digital_wiring.h"
#include "radio/digital/macro_editor.h"
#include "radio/digital/macro_wiring.h"
#include "radio/digital/synthetic_band.h"
#include "services/callbook/callbook_wiring.h"
#include "support/test_app.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>

using namespace zel;
using zel::test::AudioCable;
using zel::test::PipeDevice;
using zel::test::ReplayRoute;
using zel::test::ReplayServer;

namespace {

// The window, the macro editor with its runner, and serial push-to-talk on a fake line, so
// the test sees the transmitter keyed and unkeyed.
struct Station {
    test::TestApp app;
    std::unique_ptr<TForm1> main;
    TForm12* dialog = nullptr;
    TForm11* digi = nullptr;
    TForm14* editor = nullptr;
    TForm13* panel = nullptr;
    test::FakeRig* rig = nullptr; // owned by the panel
    test::FakeSerialLine::Shared line;
    std::shared_ptr<AudioCable> cable = std::make_shared<AudioCable>();
    PipeDevice* device = nullptr;

    Station() {
        main = std::make_unique<TForm1>(app.ctx);
        dialog = new TForm12(app.ctx, main.get(), main.get());
        digi = new TForm11(app.ctx, main.get(), main.get());
        editor = new TForm14(app.ctx, new MacroRunner(app.ctx), main.get());
        panel = new TForm13(app.ctx, main.get(), main.get());
        panel->rigFactory = [this] {
            auto r = std::make_unique<test::FakeRig>();
            rig = r.get();
            return std::unique_ptr<cat::RigControl>(std::move(r));
        };
        installDigital(app.ctx, main.get());
        installMacros(app.ctx, main.get());
        digi->audioFactory = [this] {
            auto d = std::make_unique<PipeDevice>(cable, true);
            device = d.get();
            return d;
        };
        dialog->setSerialLine(std::make_unique<test::FakeSerialLine>(&line));
        dialog->setTransceiverIndex(1);
        dialog->ComboBox1->setEditText(QStringLiteral("/dev/ttyACM0"));
        dialog->ComboBox2->setCurrentIndex(1); // RTS
        dialog->acceptClick();
    }
    ~Station() { digi->close(); }
    // Push-to-talk by CAT, accepted, with the link up.
    bool keyByCat() {
        dialog->setTransceiverIndex(2);
        dialog->acceptClick();
        panel->conecta->click();
        return panel->conectado;
    }
    int catKeyings() const { return rig ? int(rig->txSet.count(cat::kTxTransmit)) : 0; }
    MacroRunner& runner() { return *editor->runner(); }
    void setMacro(int k, const QString& text) { editor->macro[k - 1]->setPlainText(text); }
};

// A recording handed to the host a block at a time, as the test pumps it.
class BandDevice final : public zel::modem::AudioDevice {
  public:
    explicit BandDevice(std::vector<float> audio) : audio_(std::move(audio)) {}
    int sampleRate() const override { return 8000; }
    std::size_t read(std::span<float> out) override {
        const std::size_t n = std::min({out.size(), allowance, audio_.size() - pos_});
        std::copy_n(audio_.begin() + long(pos_), n, out.begin());
        pos_ += n;
        allowance -= n;
        return n;
    }
    std::size_t write(std::span<const float> in) override { return in.size(); }
    // Nothing to transmit in these tests: the card always seems full.
    std::size_t queuedForPlaying() const override { return std::size_t(1) << 30; }
    int takeError() override { return 0; }
    bool finished() const { return pos_ >= audio_.size(); }
    std::size_t allowance = 0;

  private:
    std::vector<float> audio_;
    std::size_t pos_ = 0;
};

// A sound card that only plays, keeping the loudest sample it was given.
class PlayedPeak final : public zel::modem::AudioDevice {
  public:
    explicit PlayedPeak(std::shared_ptr<std::atomic<float>> peak) : peak_(std::move(peak)) {}
    int sampleRate() const override { return 8000; }
    std::size_t read(std::span<float>) override { return 0; }
    std::size_t write(std::span<const float> in) override {
        float loudest = peak_->load();
        for (const float v : in)
            loudest = std::max(loudest, std::abs(v));
        peak_->store(loudest);
        return in.size();
    }
    std::size_t queuedForPlaying() const override { return 0; }

  private:
    std::shared_ptr<std::atomic<float>> peak_;
};

const QString kCq = QStringLiteral("<TX>\nCQ de EA4ZZZ K\n<RX>\n<AUTO>");

// The first CQ of the loop goes out and ends; the loop then counts towards its repeat.
bool firstCqOut(Station& s, const std::function<bool()>& keyed) {
    s.setMacro(1, kCq);
    s.digi->macroButtons[0]->click();
    // The test ticks the loop itself.
    s.runner().Timer4.setInterval(3600 * 1000);
    if (!QTest::qWaitFor(keyed, 20000)) return false;
    return QTest::qWaitFor(
        [&] {
            return s.digi->Label7->text() == QLatin1String("RX") &&
                   s.digi->BtnTX->text() == QLatin1String("TX");
        },
        20000);
}

// Starts a transmission the way `caller` names.
void startBy(Station& s, const QString& caller) {
    if (caller == QLatin1String("TX")) {
        s.digi->RichEdit2->setPlainText(QStringLiteral("CQ"));
        s.digi->BtnTXClick();
    } else if (caller == QLatin1String("TUNE")) {
        s.digi->BtnTuneClick();
    } else if (caller == QLatin1String("macro")) {
        s.setMacro(2, QStringLiteral("<TX>\nCQ de EA4ZZZ\n<RX>"));
        s.digi->macroButtons[1]->click();
    } else if (caller == QLatin1String("CQ loop")) {
        s.setMacro(1, kCq);
        s.digi->macroButtons[0]->click();
    } else {
        // The CQ loop's repeat, once its count is down.
        const int count = s.runner().cuentaAuto();
        for (int i = 0; i < count; ++i)
            s.runner().Timer4Timer();
    }
}

const char* const kCallers[] = {"TX", "TUNE", "macro", "CQ loop", "CQ loop repeat"};

} // namespace

class TstDigitalWindowJoins : public QObject {
    Q_OBJECT
  private slots:
    void macroKeysThroughTheWindowAndEveryWayOutUnkeys_data();
    void macroKeysThroughTheWindowAndEveryWayOutUnkeys();
    void cqLoopCountsAndIsCancelledFromTheTxButton();
    void buttonsShowAndOpenTheEditorsMacros();
    void smartScanListsAStationAndADoubleClickTunesIt();
    void lookupFillsTheQsoFields();
    void keyedOnlyByTheAcceptedChoice_data();
    void keyedOnlyByTheAcceptedChoice();
    void noAudioWhenTheLineCannotBeKeyed_data();
    void noAudioWhenTheLineCannotBeKeyed();
};

void TstDigitalWindowJoins::macroKeysThroughTheWindowAndEveryWayOutUnkeys_data() {
    QTest::addColumn<QString>("wayOut");
    QTest::newRow("transmit button") << QStringLiteral("button");
    QTest::newRow("macro's own return") << QStringLiteral("return");
    QTest::newRow("window closed") << QStringLiteral("close");
    QTest::newRow("card lost") << QStringLiteral("card");
}

void TstDigitalWindowJoins::macroKeysThroughTheWindowAndEveryWayOutUnkeys() {
    QFETCH(QString, wayOut);
    Station s;
    s.digi->showFromMain();
    QVERIFY(s.digi->host().running());
    const bool ownReturn = wayOut == QLatin1String("return");
    s.setMacro(2, ownReturn ? QStringLiteral("<TX>\n<INDI> de <SUNOMBRE>\n<RX>")
                            : QStringLiteral("<TX>\n<INDI> de <SUNOMBRE>"));
    s.digi->Edit2->setText(QStringLiteral("EA1ABC"));
    s.digi->Edit3->setText(QStringLiteral("PEPE"));
    // A captured field never brings a control character onto the air.
    s.digi->senalIndicativo = QStringLiteral("-5\x07");

    s.digi->macroButtons[1]->click();
    QVERIFY(s.digi->RichEdit2->toPlainText().contains(QStringLiteral("EA1ABC de PEPE")));
    QVERIFY(s.digi->keyPanels[1]->styleSheet().contains(QStringLiteral("#ff0000")));
    // The line's history, not its level: a macro with its own return may have keyed and
    // unkeyed already by the time a busy test looks.
    QTRY_VERIFY_WITH_TIMEOUT(s.line.log.contains(QStringLiteral("rts 1")), 20000);
    if (!ownReturn) {
        QVERIFY(s.line.rts);
        QCOMPARE(s.digi->Label7->text(), QStringLiteral("TX"));
    }

    if (wayOut == QLatin1String("button")) {
        QVERIFY(s.digi->BtnTX->isEnabled());
        s.digi->BtnTX->click();
    } else if (wayOut == QLatin1String("close")) {
        s.digi->close();
    } else if (wayOut == QLatin1String("card")) {
        s.device->failWith(zel::modem::kErrorSoundInput);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!s.line.rts, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->Label7->text(), QStringLiteral("RX"), 20000);
    if (ownReturn) QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("TX"), 20000);
}

void TstDigitalWindowJoins::cqLoopCountsAndIsCancelledFromTheTxButton() {
    Station s;
    s.editor->Edit1->setText(QStringLiteral("4"));
    s.setMacro(1, QStringLiteral("<TX>\nCQ de EA4ZZZ K\n<RX>\n<AUTO>"));
    s.digi->showFromMain();
    QCOMPARE(s.runner().AutoTime(), 4);

    s.digi->macroButtons[0]->click();
    QVERIFY(s.runner().autoRunning());
    QCOMPARE(s.runner().cuentaAuto(), 4);
    // The test ticks the loop itself.
    s.runner().Timer4.setInterval(3600 * 1000);
    QTRY_VERIFY_WITH_TIMEOUT(s.line.log.contains(QStringLiteral("rts 1")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(!s.line.rts, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->Label7->text(), QStringLiteral("RX"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("TX"), 20000);

    s.runner().Timer4Timer();
    s.runner().Timer4Timer();
    QCOMPARE(s.runner().cuentaAuto(), 2);
    QCOMPARE(s.digi->macroButtons[0]->text(), QStringLiteral("2"));
    QCOMPARE(s.digi->BtnTX->text(), QStringLiteral("CANCEL"));
    // The signal tick greys the button while receiving, but not its cancel.
    s.digi->SignalTimer();
    QVERIFY(s.digi->BtnTX->isEnabled());
    QCoreApplication::processEvents(); // the tick's own wake-up of the transmitter settles

    // At zero the CQ goes out again, through the same transmitter.
    s.runner().Timer4Timer();
    s.runner().Timer4Timer();
    // What goes on air comes back into the receive pane.
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->RichEdit1->toPlainText().count(QStringLiteral("CQ de EA4ZZZ K")), 2,
                              20000);
    QCOMPARE(s.runner().cuentaAuto(), 4);

    // BtnTX cancels: the loop stops, the count is gone, the rig goes back to receive.
    s.digi->SignalTimer();
    s.digi->BtnTX->click();
    QVERIFY(!s.runner().autoRunning());
    QCOMPARE(s.runner().cuentaAuto(), 0);
    QTRY_VERIFY_WITH_TIMEOUT(!s.line.rts, 20000);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("TX"), 20000);
}

void TstDigitalWindowJoins::buttonsShowAndOpenTheEditorsMacros() {
    Station s;
    s.setMacro(3, QStringLiteral("<TX>\nQRZ? de <MIINDI> K\n<RX>"));
    int openedOnTab = -1;
    s.editor->modalRunner = [&](TForm14& e) { openedOnTab = e.TabbedNotebook1->currentIndex(); };
    s.digi->showFromMain();

    QEvent enter(QEvent::Enter);
    QApplication::sendEvent(s.digi->macroButtons[2], &enter);
    QCOMPARE(s.digi->macroButtons[2]->toolTip(), s.editor->macroText(3));
    QTest::mousePress(s.digi->macroButtons[4], Qt::RightButton);
    QCOMPARE(openedOnTab, 4);
    QVERIFY(s.digi->RichEdit2->toPlainText().isEmpty()); // a right press sends nothing
    // Captions and colours come from the runner.
    s.runner().setCaption(6, QStringLiteral("Prueba"));
    s.runner().setColours(6, MacroColor{0x000000FF}, MacroColor{0x00FFFFFF}); // clRed, clWhite
    QCOMPARE(s.digi->macroButtons[5]->text(), QStringLiteral("Prueba"));
    QVERIFY(s.digi->macroButtons[5]->styleSheet().contains(QStringLiteral("#ff0000")));
}

void TstDigitalWindowJoins::smartScanListsAStationAndADoubleClickTunesIt() {
    Station s;
    const std::vector<scanband::Station> stations = {{640, "EA4XYZ", -2, 60}};
    auto band = std::make_unique<BandDevice>(scanband::bandAudio(stations, 90, 11));
    BandDevice* device = band.get();
    auto pending = std::make_shared<std::unique_ptr<BandDevice>>(std::move(band));
    s.digi->audioFactory = [pending] {
        return std::unique_ptr<zel::modem::AudioDevice>(std::move(*pending));
    };
    s.digi->pumpPeriodMs = 0; // the test moves the audio
    s.digi->showFromMain();
    QVERIFY(s.digi->host().running());
    QVERIFY(s.digi->BtnSCN->isChecked());
    QVERIFY(s.digi->BtnSCN->isEnabled());
    s.digi->host().withModem([](digital::ModemChannels& c) { c.main.wRxCarrier = 2900; });

    // One tick of audio at a time, each followed by the window's events.
    while (!device->finished() && s.digi->smartScan().hitLines().isEmpty()) {
        device->allowance = 168;
        s.digi->host().pumpOnce();
        QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    QCOMPARE(s.digi->smartScan().hitLines().size(), 1);
    QVERIFY(s.digi->smartScan().audioTime() <= 60 * 8000);
    QVERIFY(s.digi->Memo4->isVisible());
    const QString line = s.digi->Memo4->toPlainText();
    QVERIFY2(line.contains(QStringLiteral("| EA4XYZ |")) && line.endsWith(QStringLiteral("VARI2")),
             qPrintable(line));
    QVERIFY(s.digi->Memo4->styleSheet().contains(QStringLiteral("lime")));
    QVERIFY(s.digi->scanBar1->value() <= 1499);

    // A double click on the hit tunes the main channel there and takes the call.
    const QRect first = s.digi->Memo4->cursorRect(QTextCursor(s.digi->Memo4->document()->firstBlock()));
    QTest::mouseDClick(s.digi->Memo4->viewport(), Qt::LeftButton, {}, first.center());
    QTRY_COMPARE(s.digi->Edit2->text(), QStringLiteral("EA4XYZ"));
    QCOMPARE(s.main->entryPanel().callsign(), QStringLiteral("EA4XYZ"));
    int carrier = 0;
    s.digi->host().withModem([&](digital::ModemChannels& c) { carrier = c.main.wRxCarrier; });
    QVERIFY2(std::abs(carrier - 640) <= 15, qPrintable(QString::number(carrier)));
    // The hit list takes its normal colours back once clicked.
    QVERIFY(!s.digi->Memo4->styleSheet().contains(QStringLiteral("lime")));

    // Another calling frequency: the list is emptied.
    s.digi->Frecuencia->setCurrentIndex(1);
    s.digi->FrecuenciaChange();
    QVERIFY(s.digi->Memo4->toPlainText().isEmpty());
}

void TstDigitalWindowJoins::lookupFillsTheQsoFields() {
    test::TestApp app;
    ReplayServer server;
    QList<ReplayRoute> routes = test::workingServices({QStringLiteral("OK7AN")});
    // A slow reply, for a station the operator leaves before it comes.
    routes.prepend(test::route("/xml.php", {{"callsign", "DL1SLOW"}}, test::hamFull("DL1SLOW"), 0, 400));
    const QString started = server.start(true, routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    app.settings.write("HamQTHUrl", server.url("/xml.php").toString());
    app.settings.write("QRZUrl", server.url("/xml/current/").toString());
    app.settings.write("ZELServerUrl", server.url("/club/").toString());
    app.settings.write("CAFile", server.caFile());
    app.settings.write("CallbookPauseMs", "0");
    app.settings.write("HamQTHUser", "ea4abc");
    app.settings.write("HamQTHPass", "hampass");
    auto main = std::make_unique<TForm1>(app.ctx);
    auto* digi = new TForm11(app.ctx, main.get(), main.get());
    installCallbooks(app.ctx, main.get());
    installDigital(app.ctx, main.get());
    main->Timer5.stop();
    Callbooks& cb = *callbooksOf(main.get());
    cb.setOnlineProbe([] { return true; });
    cb.setSwitch(CallbookService::HamQTH, true);
    QTRY_VERIFY_WITH_TIMEOUT(cb.connected(CallbookService::HamQTH), 20000);

    digi->RichEdit1DblClick(QStringLiteral("OK7AN"));
    QCOMPARE(digi->Edit2->text(), QStringLiteral("OK7AN"));
    QTRY_COMPARE_WITH_TIMEOUT(digi->Edit3->text(), QStringLiteral("PETR"), 20000);
    QCOMPARE(digi->Edit4->text(), QStringLiteral("JO70GG"));
    QCOMPARE(digi->Edit5->text(), QStringLiteral("NERATOVICE"));
    QCOMPARE(digi->Edit6->text(), QStringLiteral("CZECH REPUBLIC"));

    // The operator moves on before the reply comes: the next station's fields stay as they are.
    digi->captureWord(TForm11::Capture::Limpiar);
    digi->RichEdit1DblClick(QStringLiteral("DL1SLOW"));
    digi->captureWord(TForm11::Capture::Limpiar);
    digi->RichEdit1DblClick(QStringLiteral("EA1XX"));
    QTRY_COMPARE_WITH_TIMEOUT(cb.pendingLookups(), 0, 20000);
    QCOMPARE(digi->Edit2->text(), QStringLiteral("EA1XX"));
    QVERIFY(digi->Edit3->text().isEmpty());
    QVERIFY(digi->Edit6->text().isEmpty());
}

void TstDigitalWindowJoins::keyedOnlyByTheAcceptedChoice_data() {
    QTest::addColumn<QString>("caller");
    QTest::addColumn<int>("clicked");
    for (const char* c : kCallers) {
        QTest::addRow("%s, Vox clicked", c) << QString::fromLatin1(c) << 0;
        QTest::addRow("%s, Puerto Serie clicked", c) << QString::fromLatin1(c) << 1;
    }
}

// Keyed by CAT as accepted, while the operator has the transceiver dialog open with another
// way of keying clicked but not accepted: every transmission still keys the rig by CAT first,
// and no serial port is opened.
void TstDigitalWindowJoins::keyedOnlyByTheAcceptedChoice() {
    QFETCH(QString, caller);
    QFETCH(int, clicked);
    Station s;
    QVERIFY(s.keyByCat());
    s.digi->showFromMain();
    QVERIFY(s.digi->host().running());
    if (caller == QLatin1String("CQ loop repeat"))
        QVERIFY(firstCqOut(s, [&] { return s.catKeyings() == 1; }));
    s.dialog->setTransceiverIndex(clicked);
    if (clicked == 1) s.dialog->ComboBox1->setEditText(QStringLiteral("/dev/ttyUSB7"));
    s.line.log.clear();
    const int before = s.catKeyings();
    startBy(s, caller);
    QCOMPARE(s.catKeyings(), before + 1);
    QVERIFY2(s.line.log.isEmpty(), qPrintable(s.line.log.join(QLatin1Char(','))));
    QCOMPARE(s.digi->Label7->text(), QStringLiteral("TX"));
    // And unkeyed by CAT too.
    s.runner().stopAutoRepeat();
    if (s.digi->isTransmitting()) s.digi->BtnTXClick();
    QTRY_VERIFY_WITH_TIMEOUT(!s.rig->rig.transmitting, 20000);
    QVERIFY(s.line.log.isEmpty());
}

void TstDigitalWindowJoins::noAudioWhenTheLineCannotBeKeyed_data() {
    QTest::addColumn<QString>("caller");
    for (const char* c : kCallers)
        QTest::newRow(c) << QString::fromLatin1(c);
}

// Push-to-talk by a serial port that will not open: not one sample reaches the sound card
// (a rig on VOX would key on it), the reason is shown and the CQ loop ends.
void TstDigitalWindowJoins::noAudioWhenTheLineCannotBeKeyed() {
    QFETCH(QString, caller);
    Station s;
    auto peak = std::make_shared<std::atomic<float>>(0.0f);
    s.digi->audioFactory = [peak] { return std::make_unique<PlayedPeak>(peak); };
    s.digi->showFromMain();
    QVERIFY(s.digi->host().running());
    if (caller == QLatin1String("CQ loop repeat")) {
        QVERIFY(firstCqOut(s, [&] { return s.line.log.contains(QStringLiteral("rts 1")); }));
        QVERIFY(*peak > 0.0f);
        *peak = 0.0f;
    }
    s.line.failOpen = true;
    startBy(s, caller);
    QTRY_VERIFY_WITH_TIMEOUT(
        s.digi->statusLabel->text().startsWith(QStringLiteral("No se pudo abrir el puerto")), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("TX"), 20000);
    QCOMPARE(s.digi->Label7->text(), QStringLiteral("RX"));
    QVERIFY(!s.runner().autoRunning());
    QCOMPARE(*peak, 0.0f);
}

QTEST_MAIN(TstDigitalWindowJoins)
#include "tst_digital_window_joins.moc"
