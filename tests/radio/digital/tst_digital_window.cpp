// The digital-modes window on the memory audio backend: one station's transmit pane heard
// in another's receive pane, QSO capture into the log through the one add, the keys.
#include "../cat/fake_rig.h"
#include "audio_pipe.h"
#include "logbook/log_columns.h"
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "radio/cat/transceiver_dialog.h"
#include "radio/digital/digital_window.h"
#include "radio/digital/digital_wiring.h"
#include "radio/modem_views/txmmv_level.h"
#include "support/test_app.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>

#include <cmath>
#include <memory>

using namespace zel;
using zel::test::AudioCable;
using zel::test::PipeDevice;

namespace {

struct Station {
    test::TestApp app;
    std::unique_ptr<TForm1> main;
    TForm12* dialog = nullptr;
    TForm11* digi = nullptr;

    explicit Station(std::shared_ptr<AudioCable> cable = {}, bool sideA = true) {
        main = std::make_unique<TForm1>(app.ctx);
        dialog = new TForm12(app.ctx, main.get(), main.get());
        digi = new TForm11(app.ctx, main.get(), main.get());
        installDigital(app.ctx, main.get());
        if (cable) digi->audioFactory = [cable, sideA] { return std::make_unique<PipeDevice>(cable, sideA); };
    }
    ~Station() {
        digi->close();
        main->logbook().writer().flush();
    }
    void createLog() {
        const QString header = app.paths.logsDir() + QStringLiteral("/digi.zlb");
        const QStringList lines =
            padHeader({QStringLiteral("digi"), QStringLiteral("--"), QStringLiteral("EA4ZZZ")});
        QVERIFY(writeHeader(header, lines));
        main->adoptNewLog(lines, header);
    }
};

} // namespace

class TstDigitalWindow : public QObject {
    Q_OBJECT
  private slots:
    void typedTextIsHeardByTheOtherStation();
    void noSoundCardLeavesTheWindowUsable();
    void receivePaneEditsAndCap();
    void captureAndAddThroughTheOneAdd();
    void addRefusals();
    void keysAtCloseAndDefaults();
    void callingFrequencyAndMemories();
    void modeAndSpeedDriveTheModem();
    void tuneCountsDownAndReturnsToReceive();
    void serialPushToTalk();
    void modemErrorsGoToTheStatusLine();
};

void TstDigitalWindow::typedTextIsHeardByTheOtherStation() {
    auto cable = std::make_shared<AudioCable>();
    Station a(cable, true), b(cable, false);
    a.digi->showFromMain();
    b.digi->showFromMain();
    QVERIFY(a.digi->host().running());
    QCOMPARE(a.digi->BtnActive->text(), QStringLiteral("&OFF Digi"));
    QCOMPARE(a.main->esmgm, 0);
    a.digi->RichEdit2->setFocus();
    QTest::keyClicks(a.digi->RichEdit2, QStringLiteral("CQ DE EA4ZZ PSE K"));
    a.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(a.digi->Label7->text(), QStringLiteral("TX"), 5000);
    QCOMPARE(a.digi->BtnTX->text(), QStringLiteral("RX"));
    QTRY_VERIFY_WITH_TIMEOUT(b.digi->RichEdit1->toPlainText().contains(QStringLiteral("EA4ZZ PSE")), 20000);
    // Sent characters turn red at 31.25 baud, and what went out cannot be typed over.
    QVERIFY(a.digi->posicionTx > 0);
    QTextCursor first(a.digi->RichEdit2->document());
    first.setPosition(1);
    QCOMPARE(first.charFormat().foreground().color(), QColor(Qt::red));
    const QString before = a.digi->RichEdit2->toPlainText();
    QTextCursor start = a.digi->RichEdit2->textCursor();
    start.setPosition(0);
    a.digi->RichEdit2->setTextCursor(start);
    QTest::keyClick(a.digi->RichEdit2, Qt::Key_Delete);
    QVERIFY(a.digi->RichEdit2->toPlainText().startsWith(before.left(a.digi->posicionTx)));
    // The transmit button returns to receive and unkeys; the pane is emptied.
    a.digi->BtnTXClick();
    QCOMPARE(a.digi->Label7->text(), QStringLiteral("RX"));
    QTRY_COMPARE_WITH_TIMEOUT(a.digi->BtnTX->text(), QStringLiteral("TX"), 10000);
    QVERIFY(a.digi->RichEdit2->toPlainText().isEmpty());
    QCOMPARE(a.digi->posicionTx, 0);
}

void TstDigitalWindow::noSoundCardLeavesTheWindowUsable() {
    Station s;
    s.digi->audioFactory = [] { return std::unique_ptr<zel::modem::AudioDevice>(); };
    s.digi->showFromMain();
    QVERIFY(!s.digi->host().running());
    QVERIFY(!s.digi->BtnActive->isChecked());
    QCOMPARE(s.digi->BtnActive->text(), QStringLiteral("&ON Digi"));
    QVERIFY(s.digi->statusLabel->text().contains(QStringLiteral("tarjeta de sonido")));
    QCOMPARE(s.app.prompter.texts().size(), 1);
    // The first signal tick leaves the reason on the status line.
    s.digi->SignalTimer();
    QVERIFY(s.digi->statusLabel->text().contains(QStringLiteral("tarjeta de sonido")));
    QCoreApplication::processEvents();
    QVERIFY(s.digi->statusLabel->text().contains(QStringLiteral("tarjeta de sonido")));
    // However small it is made, the window keeps room for every QSO field and macro caption.
    QVERIFY(s.digi->minimumWidth() >= 1075);
    QVERIFY(s.digi->minimumHeight() >= 690);
    s.digi->resize(s.digi->minimumSize());
    QVERIFY(QTest::qWaitForWindowExposed(s.digi));
    for (QLineEdit* field :
         {s.digi->Edit2, s.digi->Edit3, s.digi->Edit4, s.digi->Edit5, s.digi->Edit6, s.digi->Edit7})
        QVERIFY(field->height() >= field->minimumSizeHint().height());
    // A long caption reads whole too.
    s.digi->showMacroButton(12, QStringLiteral("Hasta luego, 73"), MacroColor{0xC0C0C0},
                            MacroColor{0xFFFFFF});
    QCoreApplication::processEvents();
    for (QPushButton* b : s.digi->macroButtons)
        QVERIFY2(b->width() > b->fontMetrics().horizontalAdvance(b->text()), qPrintable(b->text()));
    QVERIFY(s.digi->SpeedButton8->width() >
            s.digi->SpeedButton8->fontMetrics().horizontalAdvance(s.digi->SpeedButton8->text()));
    // Still usable: the mode can change, receive text still lands.
    s.digi->CBMode->setCurrentIndex(2);
    s.digi->CBModeChange();
    QCOMPARE(s.digi->CBSpeed->currentText(), QStringLiteral("45.45"));
    s.digi->receiveText(QStringLiteral("ok"));
    QCOMPARE(s.digi->RichEdit1->toPlainText(), QStringLiteral("ok"));
}

void TstDigitalWindow::receivePaneEditsAndCap() {
    Station s;
    // A word, a return, a backspace: the word with no line break after it.
    s.digi->receiveText(QStringLiteral("HOLA\r\n"));
    s.digi->receiveText(QStringLiteral("\b"));
    QCOMPARE(s.digi->RichEdit1->toPlainText(), QStringLiteral("HOLA"));
    s.digi->receiveText(QStringLiteral("\x1b[2J!"));
    QCOMPARE(s.digi->RichEdit1->toPlainText(), QStringLiteral("HOLA[2J!"));
    // Days of reception: the oldest text goes, the newest stays.
    const QString line = QString(99, QLatin1Char('x')) + QLatin1Char('\r');
    for (int i = 0; i < 2500; ++i)
        s.digi->receiveText(line);
    s.digi->receiveText(QStringLiteral("FIN"));
    QVERIFY(s.digi->RichEdit1->document()->characterCount() <= 200001);
    QVERIFY(s.digi->RichEdit1->toPlainText().endsWith(QStringLiteral("FIN")));
    QVERIFY(!s.digi->RichEdit1->toPlainText().startsWith(QStringLiteral("HOLA")));
}

void TstDigitalWindow::captureAndAddThroughTheOneAdd() {
    Station s;
    s.app.settings.write(QStringLiteral("Callsign"), QStringLiteral("EA4ZZZ"));
    s.app.settings.write(QStringLiteral("Locator"), QStringLiteral("IN80DJ"));
    QUdpSocket collector;
    QVERIFY(collector.bind(QHostAddress::LocalHost, 0));
    s.digi->pskReporter().setCollector(QStringLiteral("127.0.0.1"), collector.localPort());
    s.createLog();
    s.digi->show();
    s.digi->receiveText(QStringLiteral("CQ DE ea1abc EA1ABC\r"));
    s.digi->RichEdit1DblClick(QStringLiteral("ea1 abc "));
    QCOMPARE(s.digi->Edit2->text(), QStringLiteral("EA1ABC"));
    QCOMPARE(s.main->entryPanel().callsign(), QStringLiteral("EA1ABC"));
    QCOMPARE(s.digi->senalIndicativo, QStringLiteral("--- dB"));
    // With a call present the double-click offers the menu instead.
    s.digi->RichEdit1DblClick(QStringLiteral("pepe\x07"));
    QCOMPARE(s.digi->Edit2->text(), QStringLiteral("EA1ABC"));
    s.digi->captureWord(TForm11::Capture::Operador);
    s.digi->palabraPulsada = QStringLiteral(" in80dj");
    s.digi->captureWord(TForm11::Capture::Locator);
    s.digi->palabraPulsada = QStringLiteral("madrid");
    s.digi->captureWord(TForm11::Capture::Ciudad);
    s.digi->CBMode->setCurrentIndex(4); // MFSK/U
    s.digi->CBModeChange();
    s.digi->SpeedButton8Click();
    QCOMPARE(s.main->esmgm, 1);
    const LogGrid& g = s.main->logbook().grid();
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.cell(colDistintivo, 1), QStringLiteral("EA1ABC"));
    QCOMPARE(g.cell(colNombre, 1), QStringLiteral("PEPE"));
    QCOMPARE(g.cell(colLocator, 1), QStringLiteral("IN80DJ"));
    QCOMPARE(g.cell(colModo, 1), QStringLiteral("MFSK"));
    // Logged while the window shows with the switch on: one report for PSK Reporter.
    QTRY_VERIFY_WITH_TIMEOUT(collector.hasPendingDatagrams(), 3000);
    QVERIFY(collector.receiveDatagram().data().contains(QByteArray("EA4ZZZ")));
    QVERIFY(s.digi->Edit2->text().isEmpty());
    // The same call again on the same band and mode is a duplicate, shown red.
    s.digi->RichEdit1DblClick(QStringLiteral("EA1ABC"));
    QVERIFY(s.main->addButtonShowsDupe());
    QVERIFY(s.digi->Edit2->styleSheet().contains(QStringLiteral("red")));
    // Closing the window ends the digital-modes add.
    s.digi->close();
    QCOMPARE(s.main->esmgm, 0);
}

void TstDigitalWindow::addRefusals() {
    Station s;
    s.digi->Edit2->setText(QStringLiteral("EA"));
    s.digi->SpeedButton8Click();
    s.digi->Edit2->setText(QStringLiteral("EA1ABC"));
    s.digi->SpeedButton8Click();
    QCOMPARE(s.app.prompter.texts(),
             (QStringList{QStringLiteral("El Indicativo no es correcto < de 3 caracteres..."),
                          QStringLiteral("No hay ningún log abierto.")}));
    QCOMPARE(s.main->esmgm, 0);
}

void TstDigitalWindow::keysAtCloseAndDefaults() {
    {
        Station s;
        // Missing keys: the creation defaults, and the show runs to its end.
        QCOMPARE(s.digi->TrackBar3->value(), 16384);
        QVERIFY(s.digi->CheckBox1->isChecked());
        QCOMPARE(s.digi->memoryButtons[2]->text(), QStringLiteral("M3"));
        // Creating the window at start-up leaves the operator's mode alone; showing it sets PSK.
        QVERIFY(s.main->entryPanel().mode() != QLatin1String("PSK"));
        const QString modeBefore = s.main->entryPanel().mode();
        const QString rstBefore = s.main->entryPanel().rstReceived();
        QVERIFY(rstBefore != QLatin1String("599"));
        s.digi->show();
        QCOMPARE(s.main->entryPanel().mode(), QStringLiteral("PSK"));
        QVERIFY(s.digi->signalTimer.isActive());
        QCOMPARE(s.main->entryPanel().rstReceived(), QStringLiteral("599"));
        s.digi->TrackBar3->setValue(1000);
        s.digi->DriveTimer();
        int gain = 0;
        s.digi->host().withModem([&](digital::ModemChannels& c) { gain = c.main.wModGain; });
        QCOMPARE(gain, 31767);
        s.digi->SpeedButton15Click();
        QCOMPARE(s.app.opener.opened, QStringList{QStringLiteral("https://pskreporter.info/pskmap.html")});
        // A click on the level meter sets the squelch, and the bar follows it.
        s.digi->LEVEL->resize(16, 200);
        QTest::mouseClick(s.digi->LEVEL, Qt::LeftButton, {}, QPoint(8, 100));
        int squelch = -1;
        s.digi->host().withModem([&](digital::ModemChannels& c) { squelch = c.main.wSQLevel; });
        QCOMPARE(squelch, s.digi->LEVEL->squelchAt(QPoint(8, 100)));
        QCOMPARE(s.digi->TrackBar2->value(), int(std::lround(squelch / 100.0)));
        s.digi->CheckBox1->setChecked(false);
        s.digi->close();
        // Closed, the main window has its own mode and reports back.
        QCOMPARE(s.main->entryPanel().mode(), modeBefore);
        QCOMPARE(s.main->entryPanel().rstReceived(), rstBefore);
        QCOMPARE(s.app.keyOnDisk(QStringLiteral("PWR")), QStringLiteral("1000"));
        QCOMPARE(s.app.keyOnDisk(QStringLiteral("pskrmap")), QStringLiteral("false"));
        QVERIFY(!s.app.keyOnDisk(QStringLiteral("DigiWidth")).isEmpty());
        // The main window's close stores the drive too.
        s.digi->TrackBar3->setValue(2000);
        emit s.main->closing();
        QCOMPARE(s.app.keyOnDisk(QStringLiteral("PWR")), QStringLiteral("2000"));
    }
}

void TstDigitalWindow::callingFrequencyAndMemories() {
    Station s;
    s.digi->Frecuencia->setCurrentIndex(s.digi->Frecuencia->findText(QStringLiteral("14070.000 BPSK")));
    s.digi->FrecuenciaChange();
    QCOMPARE(s.main->entryPanel().frequency(), QStringLiteral("14070"));
    QCOMPARE(s.main->entryPanel().band(), QStringLiteral("20M"));
    QCOMPARE(s.main->entryPanel().mode(), QStringLiteral("PSK"));
    s.app.settings.write(QStringLiteral("M2"), QStringLiteral("7035"));
    s.digi->MemoryClick(2);
    QCOMPARE(s.main->entryPanel().frequency(), QStringLiteral("7035"));
    QCOMPARE(s.main->entryPanel().band(), QStringLiteral("40M"));
    s.digi->MemoryClear(2);
    QCOMPARE(s.digi->memoryButtons[1]->text(), QStringLiteral("M2"));
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("M2")), QString());
}

void TstDigitalWindow::modeAndSpeedDriveTheModem() {
    Station s;
    struct Row {
        int entry;
        QString speed;
        int wMode;
    };
    for (const Row& r : {Row{1, "75", 5}, Row{3, "15.625", 7}, Row{11, "62.5", 11}, Row{6, "125", 10}}) {
        s.digi->CBMode->setCurrentIndex(r.entry);
        s.digi->CBModeChange();
        s.digi->CBSpeed->setCurrentIndex(s.digi->CBSpeed->findText(r.speed));
        s.digi->CBSpeedChange();
        int mode = -1, scanMode = -1;
        double speed = 0, scanSpeed = 0;
        s.digi->host().withModem([&](digital::ModemChannels& c) {
            mode = c.main.wMode;
            speed = c.main.dblSpeed;
            scanMode = c.scan2.wMode;
            scanSpeed = c.scan1.dblSpeed;
        });
        QCOMPARE(mode, r.wMode);
        QCOMPARE(scanMode, r.wMode);
        QCOMPARE(speed, r.speed.toDouble());
        QCOMPARE(scanSpeed, r.speed.toDouble());
    }
}

void TstDigitalWindow::tuneCountsDownAndReturnsToReceive() {
    auto cable = std::make_shared<AudioCable>();
    Station s(cable, true);
    s.digi->showFromMain();
    s.digi->BtnTuneClick();
    QCOMPARE(s.digi->BtnTune->text(), QStringLiteral("20"));
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->Label7->text(), QStringLiteral("TX"), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("Tone"), 5000);
    s.digi->TuneTimer();
    QCOMPARE(s.digi->BtnTune->text(), QStringLiteral("19"));
    for (int i = 0; i < 19; ++i)
        s.digi->TuneTimer();
    QVERIFY(!s.digi->tuneTimer.isActive());
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("TX"), 5000);
    QCOMPARE(s.digi->Label7->text(), QStringLiteral("RX"));
    QCOMPARE(s.digi->BtnTune->text(), QStringLiteral("TUNE"));
}

void TstDigitalWindow::serialPushToTalk() {
    auto cable = std::make_shared<AudioCable>();
    Station s(cable, true);
    test::FakeSerialLine::Shared line;
    s.dialog->setSerialLine(std::make_unique<test::FakeSerialLine>(&line));
    s.dialog->setTransceiverIndex(1);
    s.dialog->ComboBox1->setEditText(QStringLiteral("/dev/ttyACM0"));
    s.dialog->ComboBox2->setCurrentIndex(1); // RTS
    s.digi->showFromMain();
    s.digi->RichEdit2->setPlainText(QStringLiteral("RYRYRYRYRYRYRYRYRY"));
    s.digi->BtnTXClick();
    QTRY_VERIFY_WITH_TIMEOUT(line.rts, 5000);
    QVERIFY(line.open);
    QVERIFY(!line.dtr);
    QCOMPARE(line.openedPort, QStringLiteral("/dev/ttyACM0"));
    s.digi->BtnTXClick();
    QVERIFY(!line.rts);
    QVERIFY(!line.open);
    // The line drops before the port closes.
    const qsizetype drop = line.log.lastIndexOf(QStringLiteral("rts 0"));
    QVERIFY(drop >= 0 && drop < line.log.lastIndexOf(QStringLiteral("close")));

    // A port that will not open: nothing is sent into a dead line, the reason is shown.
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("TX"), 8000);
    line.failOpen = true;
    s.digi->RichEdit2->setPlainText(QStringLiteral("CQ"));
    s.digi->BtnTXClick();
    QTRY_VERIFY_WITH_TIMEOUT(!s.digi->statusLabel->text().isEmpty(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("TX"), 5000);
    QCOMPARE(s.digi->Label7->text(), QStringLiteral("RX"));
}

void TstDigitalWindow::modemErrorsGoToTheStatusLine() {
    Station s;
    s.digi->RichEdit2->setPlainText(QStringLiteral("73"));
    emit s.digi->host().modemError(6);
    QCOMPARE(s.digi->statusLabel->text(), QStringLiteral("Error 6 del módem"));
    QCOMPARE(s.digi->RichEdit2->toPlainText(), QStringLiteral("73"));
}

QTEST_MAIN(TstDigitalWindow)
#include "tst_digital_window.moc"
