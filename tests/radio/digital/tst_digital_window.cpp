// The digital-modes window on the memory audio backend: one station's transmit pane heard
// in another's receive pane, QSO capture into the log through the one add, the keys.
#include "../cat/fake_rig.h"
#include "audio_pipe.h"
#include "interchange/adif_export.h"
#include "interchange/cabrillo_export.h"
#include "logbook/log_columns.h"
#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "network/api_datagram.h"
#include "network/program_interface_wiring.h"
#include "radio/cat/transceiver_dialog.h"
#include "radio/digital/digital_rules.h"
#include "radio/digital/digital_window.h"
#include "radio/digital/digital_wiring.h"
#include "radio/modem_views/txmmv_level.h"
#include "radio/modem_views/txmmv_view.h"
#include "support/test_app.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QNetworkDatagram>
#include <QPushButton>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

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
    // Our station EA4ZZZ in IN80DJ, and PSK Reporter's collector on the loopback as the
    // settings name it.
    bool reportTo(QUdpSocket& collector) {
        app.settings.write(QStringLiteral("Callsign"), QStringLiteral("EA4ZZZ"));
        app.settings.write(QStringLiteral("Locator"), QStringLiteral("IN80DJ"));
        if (!collector.bind(QHostAddress::LocalHost, 0)) return false;
        app.settings.write(QStringLiteral("PskrHost"), QStringLiteral("127.0.0.1"));
        app.settings.write(QStringLiteral("PskrPort"), QString::number(collector.localPort()));
        return true;
    }
    void createLog() {
        const QString header = app.paths.logsDir() + QStringLiteral("/digi.zlb");
        const QStringList lines =
            padHeader({QStringLiteral("digi"), QStringLiteral("--"), QStringLiteral("EA4ZZZ")});
        QVERIFY(writeHeader(header, lines));
        main->adoptNewLog(lines, header);
    }
};

// What log sharing would send to the other stations.
struct CapturingLink final : SyncLink {
    QList<QByteArray> sent;
    bool sharingOn() const override { return true; }
    bool isMaster() const override { return true; }
    void send(SyncCommand, const QByteArray& wire, SyncPeerId) override { sent << wire; }
    void leaveAfterMasterDisconnect() override {}
};

int mainCarrier(TForm11* digi) {
    int hz = 0;
    digi->host().withModem([&](digital::ModemChannels& c) { hz = c.main.wRxCarrier; });
    return hz;
}

} // namespace

class TstDigitalWindow : public QObject {
    Q_OBJECT
  private slots:
    void typedTextIsHeardByTheOtherStation();
    void noSoundCardLeavesTheWindowUsable();
    void receivePaneEditsAndCap();
    void captureAndAddThroughTheOneAdd();
    void addRefusals();
    void qsoIsLoggedInTheWindowsMode_data();
    void qsoIsLoggedInTheWindowsMode();
    void longStatusNeverWidensTheWindow();
    void limpiaQsoClearsTheQso();
    void keysAtCloseAndDefaults();
    void closingGivesBackOnlyWhatTheWindowSet_data();
    void closingGivesBackOnlyWhatTheWindowSet();
    void everyDigitalModeTakes599_data();
    void everyDigitalModeTakes599();
    void callingFrequencyAndMemories();
    void frequencyReachesEveryEdgeInOneUnit();
    void clickInTheViewsTunesTheReceiver();
    void modeAndSpeedDriveTheModem();
    void modeChangeRunsTheSpeedTheBoxShows();
    void focusBackFromAnotherWindowKeepsTheCapture_data();
    void focusBackFromAnotherWindowKeepsTheCapture();
    void pskReporterSpotsTheWorkedStationWithItsLocator();
    void audioGapsAreShown();
    void unsentTextStaysInThePane_data();
    void unsentTextStaysInThePane();
    void tuneWithTheModemOffDoesNotCount();
    void keyStripLevelLabelAndMemoryDialog();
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
    QTRY_COMPARE_WITH_TIMEOUT(a.digi->Label7->text(), QStringLiteral("TX"), 20000);
    QCOMPARE(a.digi->BtnTX->text(), QStringLiteral("RX"));
    // The words take seconds of audio, which a busy machine may decode several times slower.
    QTRY_VERIFY_WITH_TIMEOUT(b.digi->RichEdit1->toPlainText().contains(QStringLiteral("EA4ZZ PSE")), 120000);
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
    QTRY_COMPARE_WITH_TIMEOUT(a.digi->BtnTX->text(), QStringLiteral("TX"), 20000);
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
    QUdpSocket collector;
    QVERIFY(s.reportTo(collector));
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
    QTRY_VERIFY_WITH_TIMEOUT(collector.hasPendingDatagrams(), 20000);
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

void TstDigitalWindow::qsoIsLoggedInTheWindowsMode_data() {
    QTest::addColumn<int>("before");
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("mode");
    const QStringList modes = {"PSK", "RTTY", "RTTY", "MFSK", "MFSK", "PSK",
                               "PSK", "PSK",  "PSK",  "PSK",  "PSK",  "CW"};
    for (int e = 0; e < digital::digiModes().size(); ++e)
        QTest::newRow(qPrintable(digital::digiModes().at(e).text))
            << (e == digital::kCwEntry ? 2 : digital::kCwEntry) << e << modes.at(e);
}

// A QSO made in the window is logged in the mode the window was in, with its reports, never
// in the mode chosen before.
void TstDigitalWindow::qsoIsLoggedInTheWindowsMode() {
    QFETCH(int, before);
    QFETCH(int, entry);
    QFETCH(QString, mode);
    Station s;
    s.createLog();
    s.digi->show();
    s.digi->CBMode->setCurrentIndex(before);
    s.digi->CBModeChange();
    s.digi->CBMode->setCurrentIndex(entry);
    s.digi->CBModeChange();
    s.digi->Edit2->setText(QStringLiteral("EA5CWW"));
    s.digi->SpeedButton8Click();
    const LogGrid& g = s.main->logbook().grid();
    QCOMPARE(g.qsoCount(), 1);
    QCOMPARE(g.cell(colDistintivo, 1), QStringLiteral("EA5CWW"));
    QCOMPARE(g.cell(colModo, 1), mode);
    QCOMPARE(g.cell(colRSTEnviado, 1), QStringLiteral("599"));
    QCOMPARE(g.cell(colRSTRecibido, 1), QStringLiteral("599"));
}

// However long a message under the panes, the window keeps its width: the whole message is
// in the tooltip.
void TstDigitalWindow::longStatusNeverWidensTheWindow() {
    auto cable = std::make_shared<AudioCable>();
    Station s(cable, true);
    test::FakeSerialLine::Shared line;
    s.dialog->setSerialLine(std::make_unique<test::FakeSerialLine>(&line));
    s.dialog->setTransceiverIndex(1);
    const QString port = QStringLiteral("/dev/serial/by-id/") + QString(180, QLatin1Char('x'));
    s.dialog->ComboBox1->setEditText(port);
    s.dialog->acceptClick();
    s.digi->showFromMain();
    QCoreApplication::processEvents();
    const int width = s.digi->width();
    line.failOpen = true;
    s.digi->RichEdit2->setPlainText(QStringLiteral("CQ"));
    s.digi->BtnTXClick();
    QTRY_VERIFY_WITH_TIMEOUT(s.digi->statusLabel->text().contains(port), 20000);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    QCOMPARE(s.digi->width(), width);
    QCOMPARE(s.digi->statusLabel->toolTip(), s.digi->statusLabel->text());
    s.digi->close();
    QCOMPARE(s.app.settings.read(QStringLiteral("DigiWidth")), QString::number(width));
}

void TstDigitalWindow::limpiaQsoClearsTheQso() {
    Station s;
    s.digi->show();
    s.main->entryPanel().setCallsign(QStringLiteral("EA1ABC"));
    s.main->entryPanel().setExchange(QStringLiteral("M"));
    QLineEdit* fields[] = {s.digi->Edit2, s.digi->Edit3, s.digi->Edit4,
                           s.digi->Edit5, s.digi->Edit6, s.digi->Edit7};
    for (QLineEdit* e : fields)
        e->setText(QStringLiteral("X"));
    QPushButton* limpia = nullptr;
    for (QPushButton* b : s.digi->findChildren<QPushButton*>())
        if (b->text() == QStringLiteral("Limpia QSO")) limpia = b;
    QVERIFY(limpia);
    QVERIFY(limpia->isVisible());
    limpia->click();
    for (QLineEdit* e : fields)
        QVERIFY2(e->text().isEmpty(), qPrintable(e->objectName()));
    QVERIFY(s.main->entryPanel().callsign().isEmpty());
    QVERIFY(s.main->entryPanel().exchange().isEmpty());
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

// The window sets PSK 599 in the main window while it shows; closing it gives back the
// operator's own mode and reports, unless the operator changed them in the meantime.
void TstDigitalWindow::closingGivesBackOnlyWhatTheWindowSet_data() {
    QTest::addColumn<QString>("operatorMode");   // chosen in the main window while the window shows
    QTest::addColumn<QString>("operatorReport"); // typed into both reports meanwhile
    QTest::addColumn<QString>("modeAfter");
    QTest::addColumn<QString>("reportAfter");
    QTest::newRow("nothing changed") << QString() << QString() << "SSB"
                                     << "59";
    QTest::newRow("operator chose CW") << "CW" << QString() << "CW"
                                       << "599";
    QTest::newRow("operator chose FM") << "FM" << QString() << "FM"
                                       << "59";
    QTest::newRow("operator typed the reports") << QString() << "579"
                                                << "SSB"
                                                << "579";
}

void TstDigitalWindow::closingGivesBackOnlyWhatTheWindowSet() {
    QFETCH(QString, operatorMode);
    QFETCH(QString, operatorReport);
    QFETCH(QString, modeAfter);
    QFETCH(QString, reportAfter);
    Station s;
    zel::EntryPanel& entry = s.main->entryPanel();
    entry.setMode(QStringLiteral("SSB"));
    QCOMPARE(entry.rstReceived(), QStringLiteral("59"));
    s.digi->show();
    QCOMPARE(entry.mode(), QStringLiteral("PSK"));
    QCOMPARE(entry.rstReceived(), QStringLiteral("599"));
    if (!operatorMode.isEmpty()) entry.setMode(operatorMode);
    if (!operatorReport.isEmpty()) entry.setRst(operatorReport, operatorReport);
    s.digi->close();
    QCOMPARE(entry.mode(), modeAfter);
    QCOMPARE(entry.rstReceived(), reportAfter);
    QCOMPARE(entry.rstSent(), reportAfter);
}

// Every mode the window sets in the main window is reported on the 599 scale.
void TstDigitalWindow::everyDigitalModeTakes599_data() {
    QTest::addColumn<int>("entry");
    for (int e = 0; e < digital::digiModes().size(); ++e)
        if (!digital::digiModes().at(e).mainMode.isEmpty())
            QTest::newRow(qPrintable(digital::digiModes().at(e).text)) << e;
}

void TstDigitalWindow::everyDigitalModeTakes599() {
    QFETCH(int, entry);
    Station s;
    s.main->entryPanel().setMode(QStringLiteral("SSB"));
    s.digi->show();
    s.digi->CBMode->setCurrentIndex(entry);
    s.digi->CBModeChange();
    QCOMPARE(s.main->entryPanel().mode(), digital::digiModes().at(entry).mainMode);
    // From SSB's 59 and from the window's own 599 alike.
    s.main->entryPanel().setMode(QStringLiteral("SSB"));
    s.digi->CBModeChange();
    QCOMPARE(s.main->entryPanel().rstReceived(), QStringLiteral("599"));
    QCOMPARE(s.main->entryPanel().rstSent(), QStringLiteral("599"));
}

void TstDigitalWindow::callingFrequencyAndMemories() {
    Station s;
    s.digi->Frecuencia->setCurrentIndex(s.digi->Frecuencia->findText(QStringLiteral("14070.000 BPSK")));
    s.digi->FrecuenciaChange();
    // The list is in kHz, the main window's field in MHz.
    QCOMPARE(s.main->entryPanel().frequency(), QStringLiteral("14.070"));
    QCOMPARE(s.main->entryPanel().band(), QStringLiteral("20M"));
    QCOMPARE(s.main->entryPanel().mode(), QStringLiteral("PSK"));
    s.app.settings.write(QStringLiteral("M2"), QStringLiteral("7035"));
    s.digi->MemoryClick(2);
    QCOMPARE(s.main->entryPanel().frequency(), QStringLiteral("7.035"));
    QCOMPARE(s.main->entryPanel().band(), QStringLiteral("40M"));
    s.digi->MemoryClear(2);
    QCOMPARE(s.digi->memoryButtons[1]->text(), QStringLiteral("M2"));
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("M2")), QString());
}

// A calling frequency chosen in the window, a QSO logged from it: every edge carries the one
// frequency in its own unit.
void TstDigitalWindow::frequencyReachesEveryEdgeInOneUnit() {
    Station s;
    QUdpSocket collector;
    QVERIFY(s.reportTo(collector));
    CapturingLink link;
    ProgramInterfaceWiring* api = installProgramInterface(s.main.get());
    QVERIFY(api);
    api->setSyncLink(&link);
    s.createLog();
    s.digi->show();
    s.digi->Frecuencia->setCurrentIndex(s.digi->Frecuencia->findText(QStringLiteral("7035.000 RTTY")));
    s.digi->FrecuenciaChange();
    QCOMPARE(s.main->entryPanel().frequency(), QStringLiteral("7.035"));
    s.digi->Edit2->setText(QStringLiteral("EA1ABC"));
    s.digi->SpeedButton8Click();
    const LogGrid& g = s.main->logbook().grid();
    QCOMPARE(g.qsoCount(), 1);
    // The log.
    QCOMPARE(g.cell(colFrecuencia, 1), QStringLiteral("7.035"));
    QCOMPARE(g.cell(colBanda, 1), QStringLiteral("40M"));
    // ADIF: MHz.
    QVERIFY2(adifRecordLine(g, 1, QStringLiteral("EA4ZZZ")).contains(QStringLiteral("<FREQ:5>7.035")),
             qPrintable(adifRecordLine(g, 1, QStringLiteral("EA4ZZZ"))));
    // Cabrillo: kHz, the QSO's own rather than the band edge.
    QCOMPARE(cabrilloFrequencyField(g.cell(colBanda, 1), g.cell(colFrecuencia, 1)), QStringLiteral(" 7035"));
    // Log sharing: the LOG message carries MHz.
    QTRY_VERIFY_WITH_TIMEOUT(!link.sent.isEmpty(), 20000);
    QVERIFY2(link.sent.first().contains("7.035"), link.sent.first().constData());
    QVERIFY(!link.sent.first().contains("7035"));
    // The QSO datagram: ADIF's FREQ in MHz.
    QVERIFY(qsoDatagramText(g.row(1)).contains(QStringLiteral("<FREQ:5>7.035")));
    // PSK Reporter: Hz.
    QTRY_VERIFY_WITH_TIMEOUT(collector.hasPendingDatagrams(), 20000);
    const QByteArray d = collector.receiveDatagram().data();
    const QByteArray call = QByteArray("\x06"
                                       "EA1ABC");
    const qsizetype at = d.lastIndexOf(call) + call.size();
    QVERIFY(at > call.size());
    QCOMPARE(qFromBigEndian<quint32>(d.constData() + at), 7035000u);
    api->setSyncLink(nullptr);
}

// A left click on a signal in the waterfall or the spectrum line tunes the main receiver
// there; the transmitter follows receive.
void TstDigitalWindow::clickInTheViewsTunesTheReceiver() {
    Station s;
    s.digi->resize(1200, 800);
    s.digi->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.digi));
    QCOMPARE(mainCarrier(s.digi), 1000);
    const QPoint at(s.digi->VIEW->width() / 2, s.digi->VIEW->height() / 2);
    const int expected = s.digi->VIEW->frequencyAt(at.x());
    QVERIFY(std::abs(expected - 1500) < 100);
    QTest::mouseClick(s.digi->VIEW, Qt::LeftButton, {}, at);
    QCOMPARE(mainCarrier(s.digi), expected);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->Label4->text(), QStringLiteral("%1Hz").arg(expected), 20000);
    const QPoint strip(s.digi->XMMVView1->width() / 4, s.digi->XMMVView1->height() / 2);
    QTest::mouseClick(s.digi->XMMVView1, Qt::LeftButton, {}, strip);
    QCOMPARE(mainCarrier(s.digi), s.digi->XMMVView1->frequencyAt(strip.x()));
    // A right click still sets notches; it does not tune.
    const int before = mainCarrier(s.digi);
    s.digi->VIEW->setContextMenuPolicy(Qt::NoContextMenu);
    QTimer::singleShot(0, [] {
        if (QWidget* popup = QApplication::activePopupWidget()) popup->close();
    });
    QTest::mouseClick(s.digi->VIEW, Qt::RightButton, {}, QPoint(10, at.y()));
    QCOMPARE(mainCarrier(s.digi), before);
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

// Whatever the mode before, the modem runs the speed "Velocidad" shows, and so does the speed
// label.
void TstDigitalWindow::modeChangeRunsTheSpeedTheBoxShows() {
    Station s;
    for (int entry : {0, 2, 0, 4, 1, 6}) {
        s.digi->CBMode->setCurrentIndex(entry);
        s.digi->CBModeChange();
        double speed = 0, scan = 0;
        s.digi->host().withModem([&](digital::ModemChannels& c) {
            speed = c.main.dblSpeed;
            scan = c.scan1.dblSpeed;
        });
        QCOMPARE(speed, s.digi->CBSpeed->currentText().toDouble());
        QCOMPARE(scan, speed);
        s.digi->SignalTimer();
        QCOMPARE(s.digi->Label14->text().toDouble(), speed);
    }
}

// Focus given back to "Indicativo" (after another window, a message box, a menu), or the
// operator going back to the call of the QSO being captured, keeps the capture; moving into
// the empty call field after a QSO was logged starts the next one.
void TstDigitalWindow::focusBackFromAnotherWindowKeepsTheCapture_data() {
    QTest::addColumn<int>("reason");
    QTest::addColumn<bool>("callTyped");
    QTest::addColumn<bool>("logged");
    QTest::addColumn<bool>("cleared");
    QTest::newRow("window activated") << int(Qt::ActiveWindowFocusReason) << false << true << false;
    QTest::newRow("menu or message closed") << int(Qt::PopupFocusReason) << false << true << false;
    QTest::newRow("set by the program") << int(Qt::OtherFocusReason) << false << true << false;
    QTest::newRow("click into the empty field after a QSO")
        << int(Qt::MouseFocusReason) << false << true << true;
    QTest::newRow("tab into the empty field after a QSO") << int(Qt::TabFocusReason) << false << true << true;
    QTest::newRow("shortcut to the empty field after a QSO")
        << int(Qt::ShortcutFocusReason) << false << true << true;
    QTest::newRow("shift+tab back to the call being captured")
        << int(Qt::BacktabFocusReason) << true << false << false;
    QTest::newRow("click into the call being captured")
        << int(Qt::MouseFocusReason) << true << false << false;
    QTest::newRow("click into a filled call after a QSO")
        << int(Qt::MouseFocusReason) << true << true << false;
    QTest::newRow("tab into the empty field, nothing logged")
        << int(Qt::TabFocusReason) << false << false << false;
}

void TstDigitalWindow::focusBackFromAnotherWindowKeepsTheCapture() {
    QFETCH(int, reason);
    QFETCH(bool, callTyped);
    QFETCH(bool, logged);
    QFETCH(bool, cleared);
    Station s;
    s.digi->show();
    // Call, name and locator typed in, then (or not) a QSO logged.
    if (callTyped) QTest::keyClicks(s.digi->Edit2, QStringLiteral("EA2TWO"));
    QTest::keyClicks(s.digi->Edit3, QStringLiteral("PEPE"));
    QTest::keyClicks(s.digi->Edit4, QStringLiteral("IN80DJ"));
    if (logged) emit s.main->qsoLogged(0);
    QFocusEvent in(QEvent::FocusIn, Qt::FocusReason(reason));
    QApplication::sendEvent(s.digi->Edit2, &in);
    QCOMPARE(s.digi->Edit2->text().isEmpty(), cleared || !callTyped);
    QCOMPARE(s.digi->Edit3->text().isEmpty(), cleared);
    QCOMPARE(s.digi->Edit4->text().isEmpty(), cleared);
    if (callTyped) QCOMPARE(s.main->entryPanel().callsign(), QStringLiteral("EA2TWO"));
}

// The logged-QSO spot names the station worked with its own locator; our own locator goes in
// our own record. The collector is a setting, and the window shows what was sent.
void TstDigitalWindow::pskReporterSpotsTheWorkedStationWithItsLocator() {
    Station s;
    QUdpSocket collector;
    QVERIFY(s.reportTo(collector));
    s.createLog();
    s.digi->show();
    s.main->entryPanel().setFrequency(QStringLiteral("14.070"));
    s.digi->Edit2->setText(QStringLiteral("DL1XYZ"));
    s.digi->Edit4->setText(QStringLiteral("JO62QM"));
    s.digi->SpeedButton8Click();
    QCOMPARE(s.main->logbook().grid().qsoCount(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(collector.hasPendingDatagrams(), 20000);
    const QByteArray d = collector.receiveDatagram().data();
    // The spot: call, frequency, mode, source, time, then the worked station's locator.
    const QByteArray call = QByteArray("\x06"
                                       "DL1XYZ");
    const qsizetype at = d.lastIndexOf(call) + call.size();
    QVERIFY2(at > call.size(), d.toHex().constData());
    QCOMPARE(qFromBigEndian<quint32>(d.constData() + at), 14070000u);
    QVERIFY(d.mid(at).contains("\x06"
                               "JO62QM"));
    QVERIFY(!d.mid(at).contains("IN80DJ"));
    // Our own record: our call with our locator.
    const qsizetype own = d.indexOf("\x06"
                                    "EA4ZZZ");
    QVERIFY(own >= 0 && own < at);
    QVERIFY(d.mid(own, at - own)
                .contains("\x06"
                          "IN80DJ"));
    QTRY_VERIFY_WITH_TIMEOUT(s.digi->pskrStatus->text().contains(QStringLiteral("1 envíos")), 20000);
}

// The card's gaps (transmit audio that ran dry, received audio lost) show under the panes.
void TstDigitalWindow::audioGapsAreShown() {
    auto cable = std::make_shared<AudioCable>();
    Station s;
    PipeDevice* device = nullptr;
    s.digi->audioFactory = [&] {
        auto d = std::make_unique<PipeDevice>(cable, true);
        device = d.get();
        return d;
    };
    s.digi->showFromMain();
    QVERIFY(s.digi->host().running());
    QCOMPARE(s.digi->audioGapsLabel->text(), QStringLiteral("Cortes de audio: 0 TX, 0 RX"));
    // In receive the card only plays silence: running dry then is no gap in a transmission.
    device->setGaps(3, 1);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->audioGapsLabel->text(), QStringLiteral("Cortes de audio: 0 TX, 1 RX"),
                              20000);
    s.digi->RichEdit2->setPlainText(QString(200, QLatin1Char('E')));
    s.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("RX"), 20000);
    device->setGaps(5, 1);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->audioGapsLabel->text(), QStringLiteral("Cortes de audio: 2 TX, 1 RX"),
                              20000);
    s.digi->BtnTXClick();
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("TX"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->Label7->text(), QStringLiteral("RX"), 20000);
    device->setGaps(9, 2);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->audioGapsLabel->text(), QStringLiteral("Cortes de audio: 2 TX, 2 RX"),
                              20000);
    s.digi->BtnActive->click();
    QVERIFY(s.digi->audioGapsLabel->text().isEmpty());
}

// A transmission that ends before its text went out (the sound card failed, the mode was
// changed mid-over) leaves what was not sent in the pane.
void TstDigitalWindow::unsentTextStaysInThePane_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("sound card lost") << "card";
    QTest::newRow("mode changed") << "mode";
    QTest::newRow("speed changed") << "speed";
}

void TstDigitalWindow::unsentTextStaysInThePane() {
    QFETCH(QString, way);
    auto cable = std::make_shared<AudioCable>();
    Station s;
    PipeDevice* device = nullptr;
    s.digi->audioFactory = [&] {
        auto d = std::make_unique<PipeDevice>(cable, true);
        device = d.get();
        return d;
    };
    s.digi->showFromMain();
    QVERIFY(s.digi->host().running());
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("%1 ").arg(i, 3, 10, QLatin1Char('0'));
    s.digi->RichEdit2->setPlainText(text);
    s.digi->BtnTXClick();
    QTRY_VERIFY_WITH_TIMEOUT(s.digi->posicionTx > 2, 20000);
    if (way == QLatin1String("card")) {
        device->failWith(zel::modem::kErrorSoundOutput);
    } else if (way == QLatin1String("mode")) {
        s.digi->CBMode->setCurrentIndex(1); // RTTY
        s.digi->CBModeChange();
    } else {
        s.digi->CBSpeed->setCurrentIndex(s.digi->CBSpeed->findText(QStringLiteral("62.5")));
        s.digi->CBSpeedChange();
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("TX"), 20000);
    const QString left = s.digi->RichEdit2->toPlainText();
    QVERIFY2(!left.isEmpty() && left.size() < text.size() && text.endsWith(left), qPrintable(left));
    QCOMPARE(s.digi->posicionTx, 0);
}

// TUNE with the modem off sends no tone: nothing counts down as if it went out.
void TstDigitalWindow::tuneWithTheModemOffDoesNotCount() {
    Station s;
    s.digi->audioFactory = [] { return std::unique_ptr<zel::modem::AudioDevice>(); };
    s.digi->showFromMain();
    QVERIFY(!s.digi->host().running());
    s.digi->BtnTuneClick();
    QVERIFY(!s.digi->tuneTimer.isActive());
    QCOMPARE(s.digi->BtnTune->text(), QStringLiteral("TUNE"));
    QTRY_VERIFY_WITH_TIMEOUT(s.digi->statusLabel->text().contains(QStringLiteral("apagado")), 20000);
    QCOMPARE(s.digi->Label7->text(), QStringLiteral("RX"));
}

// "F12" over "Añadir QSO"; no reading while the modem is off; the memory dialog over the main
// window.
void TstDigitalWindow::keyStripLevelLabelAndMemoryDialog() {
    Station s;
    s.main->resize(900, 600);
    s.main->move(200, 150);
    s.main->show();
    s.digi->audioFactory = [] { return std::unique_ptr<zel::modem::AudioDevice>(); };
    s.digi->showFromMain();
    QVERIFY(QTest::qWaitForWindowExposed(s.digi));
    QCOMPARE(s.digi->addKeyPanel->text(), QStringLiteral("F12"));
    const QRect panel(s.digi->addKeyPanel->mapTo(s.digi, QPoint()), s.digi->addKeyPanel->size());
    const QRect add(s.digi->SpeedButton8->mapTo(s.digi, QPoint()), s.digi->SpeedButton8->size());
    QVERIFY(panel.bottom() <= add.top());
    QVERIFY(panel.right() >= add.left() && panel.left() <= add.right());

    QVERIFY(!s.digi->host().running());
    s.digi->SignalTimer();
    QCOMPARE(s.digi->Label9->text(), QString());
    QCOMPARE(s.digi->S_Meter->value(), s.digi->S_Meter->minimum());

    QPoint dialogCentre;
    s.digi->memoryDialogRunner = [&](TForm39& d) {
        d.show();
        dialogCentre = d.frameGeometry().center();
        d.Edit1->setText(QStringLiteral("14070"));
        d.accept();
    };
    s.digi->MemoryEdit(4);
    QCOMPARE(s.digi->memoryButtons[3]->text(), QStringLiteral("14070"));
    QVERIFY2((dialogCentre - s.main->frameGeometry().center()).manhattanLength() <= 4,
             qPrintable(QStringLiteral("%1,%2").arg(dialogCentre.x()).arg(dialogCentre.y())));
}

void TstDigitalWindow::tuneCountsDownAndReturnsToReceive() {
    auto cable = std::make_shared<AudioCable>();
    Station s(cable, true);
    s.digi->showFromMain();
    s.digi->BtnTuneClick();
    QCOMPARE(s.digi->BtnTune->text(), QStringLiteral("20"));
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->Label7->text(), QStringLiteral("TX"), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("Tone"), 20000);
    s.digi->TuneTimer();
    QCOMPARE(s.digi->BtnTune->text(), QStringLiteral("19"));
    for (int i = 0; i < 19; ++i)
        s.digi->TuneTimer();
    QVERIFY(!s.digi->tuneTimer.isActive());
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("TX"), 20000);
    // The transmitter stays keyed while the audio already queued plays out: the lamp follows.
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->Label7->text(), QStringLiteral("RX"), 20000);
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
    s.dialog->acceptClick();
    s.digi->showFromMain();
    s.digi->RichEdit2->setPlainText(QStringLiteral("RYRYRYRYRYRYRYRYRY"));
    s.digi->BtnTXClick();
    QTRY_VERIFY_WITH_TIMEOUT(line.rts, 20000);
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
    QTRY_VERIFY_WITH_TIMEOUT(!s.digi->isTransmitting() && s.digi->BtnTX->text() == QLatin1String("TX"),
                             20000);
    line.failOpen = true;
    s.digi->RichEdit2->setPlainText(QStringLiteral("CQ"));
    s.digi->BtnTXClick();
    QTRY_VERIFY_WITH_TIMEOUT(!s.digi->statusLabel->text().isEmpty(), 20000);
    QTRY_COMPARE_WITH_TIMEOUT(s.digi->BtnTX->text(), QStringLiteral("TX"), 20000);
    QCOMPARE(s.digi->Label7->text(), QStringLiteral("RX"));
}

void TstDigitalWindow::modemErrorsGoToTheStatusLine() {
    Station s;
    s.digi->RichEdit2->setPlainText(QStringLiteral("73"));
    emit s.digi->host().modemError(6);
    QCOMPARE(s.digi->statusLabel->text(),
             QStringLiteral("La tarjeta de sonido se quedó sin audio que transmitir: hubo un corte."));
    emit s.digi->host().modemError(1);
    QVERIFY(s.digi->statusLabel->text().startsWith(QStringLiteral("El módem está apagado")));
    QCOMPARE(s.digi->RichEdit2->toPlainText(), QStringLiteral("73"));
}

QTEST_MAIN(TstDigitalWindow)
#include "tst_digital_window.moc"
