// The CAT panel and the transceiver dialog, offscreen, with a rig that answers from memory.
#include "fake_rig.h"
#include "logbook/main_window.h"
#include "radio/cat/cat_scale.h"
#include "radio/cat/cat_window.h"
#include "radio/cat/cat_wiring.h"
#include "radio/cat/rig_modes.h"
#include "radio/cat/transceiver_dialog.h"
#include "support/main_controls.h"
#include "support/test_app.h"

#include <QScreen>
#include <QStatusBar>
#include <QTest>

#include <cmath>

#include <memory>

using namespace zel;
using namespace zel::cat;

namespace {

// Main window, transceiver dialog and CAT panel wired as the program does.
struct Station {
    test::TestApp app;
    std::unique_ptr<TForm1> main;
    TForm12* dialog = nullptr;
    TForm13* panel = nullptr;
    test::FakeRig* rig = nullptr; // owned by the panel
    bool rigAnswersOpen = true;
    bool rigOpenSucceeds = true;
    int hitListResets = 0;

    Station() {
        main = std::make_unique<TForm1>(app.ctx);
        dialog = new TForm12(app.ctx, main.get(), main.get());
        panel = new TForm13(app.ctx, main.get(), main.get());
        panel->rigFactory = [this] {
            auto r = std::make_unique<test::FakeRig>();
            r->answersOpen = rigAnswersOpen;
            r->openSucceeds = rigOpenSucceeds;
            rig = r.get();
            return std::unique_ptr<RigControl>(std::move(r));
        };
        panel->hitListResetHook = [this] { ++hitListResets; };
        installCat(app.ctx, main.get());
    }
    void connectPanel() { panel->conecta->click(); }
    void pollAt(qint64 hz) {
        rig->setFrequency(hz);
        panel->Timer1Timer();
    }
    bool catHook() const { return main->isCatConnected(); }
};

// Disabled by itself, not merely through a parent the main window disabled.
bool locked(const QWidget* w) {
    return w->testAttribute(Qt::WA_ForceDisabled);
}

// WCAG contrast ratio of the button's caption against its face.
double captionContrast(const QWidget* button) {
    auto luminance = [](const QColor& c) {
        auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const double a = luminance(button->palette().color(QPalette::ButtonText));
    const double b = luminance(button->palette().color(QPalette::Button));
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

} // namespace

class TestCatWindow : public QObject {
    Q_OBJECT
  private slots:
    void followsTheRigIntoTheEntryPanel();
    void failedConnectIsQuiet();
    void watchdogGivesUpOnASilentRig();
    void tuningControls();
    void toolbarConnectsOnlyForCat();
    void transceiverDialogChoice();
    void anySerialDeviceAndRigModelByName();
    void refusedKeyingIsForgottenOnceARigKeys();
    void positionAndClose();
};

void TestCatWindow::followsTheRigIntoTheEntryPanel() {
    Station s;
    QCOMPARE(s.panel->Panel1->text(), QStringLiteral("----"));
    QVERIFY(!s.catHook());
    s.connectPanel();
    QVERIFY(s.panel->conectado);
    QVERIFY(s.panel->OmniRig);
    QVERIFY(s.catHook());
    QCOMPARE(s.panel->conecta->text(), QStringLiteral("Desconectar"));
    QCOMPARE(s.panel->conecta->palette().color(QPalette::ButtonText), QColor(255, 128, 128));
    QVERIFY(captionContrast(s.panel->conecta) >= 4.5);
    QVERIFY(s.panel->Timer1.isActive());
    QVERIFY(!s.panel->Timer2.isActive());

    s.rig->rig.mode = kModeDigitalUpper;
    s.pollAt(7074500);
    QCOMPARE(s.panel->frecuenciaRig, qint64(7074500));
    QCOMPARE(s.panel->Panel1->text(), QStringLiteral("7074.500"));
    QCOMPARE(s.panel->Label1->text(), QStringLiteral("DIG/U"));
    QCOMPARE(s.panel->Label7->text(), QStringLiteral("40M"));
    QCOMPARE(ui(s.main).ComboBox1->currentText(), QStringLiteral("40M"));
    QCOMPARE(ui(s.main).Edit4->text(), QStringLiteral("7.0745"));
    QVERIFY(locked(ui(s.main).Edit4));
    QVERIFY(locked(ui(s.main).ComboBox1));
    // The first reading never clears the scanner's hits; a move of the rig does.
    QCOMPARE(s.hitListResets, 0);
    s.pollAt(7074500);
    QCOMPARE(s.hitListResets, 0);
    s.pollAt(3950000);
    QCOMPARE(s.hitListResets, 1);
    // Off the panel's scale ("OUT") the entry panel still takes the band plan's band.
    QCOMPARE(ui(s.main).ComboBox1->currentText(), QStringLiteral("80M"));
    QCOMPARE(s.panel->Label7->text(), QStringLiteral("OUT"));
    QCOMPARE(ui(s.main).Edit4->text(), QStringLiteral("3.950"));
    QCOMPARE(s.panel->Label9->text(), QStringLiteral("3850"));
    QCOMPARE(s.panel->Label10->text(), QStringLiteral("4050"));
    s.pollAt(144300000);
    QCOMPARE(ui(s.main).Edit4->text(), QStringLiteral("144.300"));

    s.connectPanel(); // button up: disconnect
    QVERIFY(!s.panel->conectado);
    QVERIFY(!s.panel->OmniRig);
    QVERIFY(!s.catHook());
    QCOMPARE(s.panel->conecta->text(), QStringLiteral("Conectar"));
    QCOMPARE(s.panel->conecta->palette().color(QPalette::ButtonText), QColor(255, 255, 128));
    QVERIFY(captionContrast(s.panel->conecta) >= 4.5);
    QVERIFY(!locked(ui(s.main).Edit4));
    QVERIFY(!locked(ui(s.main).ComboBox1));
    QVERIFY(!s.rig->isOpen());
    // The rig frequency stays as last known.
    QCOMPARE(s.panel->frecuenciaRig, qint64(144300000));
}

void TestCatWindow::failedConnectIsQuiet() {
    Station s;
    s.rigOpenSucceeds = false;
    s.connectPanel();
    QVERIFY(!s.panel->conectado);
    QVERIFY(!s.panel->conecta->isChecked());
    QCOMPARE(s.panel->conecta->text(), QStringLiteral("Conectar"));
    QVERIFY(!s.panel->Timer1.isActive());
    QVERIFY(!s.panel->Timer2.isActive());
    QVERIFY(s.app.prompter.shown().isEmpty());
    QVERIFY(s.panel->statusText->text().contains(QStringLiteral("sin respuesta")));
}

void TestCatWindow::watchdogGivesUpOnASilentRig() {
    Station s;
    s.rigAnswersOpen = false;
    s.connectPanel();
    QVERIFY(s.panel->Timer2.isActive());
    QVERIFY(!s.panel->conectado);
    s.panel->Timer2Timer();
    QCOMPARE(s.app.prompter.lastText(),
             QStringLiteral("Error al iniciar CAT, compruebe su equipo de radio..."));
    QCOMPARE(s.app.prompter.shown().last().kind, Prompter::Kind::Error);
    QCOMPARE(s.panel->conecta->text(), QStringLiteral("Conectar"));
    QVERIFY(!s.panel->Timer2.isActive());
    QVERIFY(s.rig->closes > 0);
    // A late answer from the abandoned attempt is not taken for a link.
    emit s.rig->opened(true, QString());
    QVERIFY(!s.panel->conectado);
    QVERIFY(!s.catHook());
    // Pressing the button again makes a fresh attempt.
    s.rig->answersOpen = true;
    s.connectPanel();
    QVERIFY(s.panel->conectado);
}

void TestCatWindow::tuningControls() {
    Station s;
    s.connectPanel();
    s.pollAt(7074000);

    s.panel->bandButtons.value(QStringLiteral("40M"))->click();
    QCOMPARE(s.rig->tunedTo.last(), qint64(7042500));
    QCOMPARE(s.panel->Label7->text(), QStringLiteral("40M"));
    // Dragging past the upper end stops on the bar's end and stands for the band edge.
    s.panel->Shape4MouseDown(2);
    QVERIFY(!s.panel->Timer1.isActive());
    s.panel->Shape4MouseMove(2 + 1000);
    QCOMPARE(s.panel->markerLeft(), kBarRight);
    QCOMPARE(s.panel->Panel1->text(), QStringLiteral("7300.000"));
    s.panel->Shape4MouseUp();
    QCOMPARE(s.rig->tunedTo.last(), qint64(7300000));
    QCOMPARE(s.panel->bandMemory(QStringLiteral("40M")), qint64(7300000));
    QVERIFY(s.panel->Timer1.isActive());

    // 30M forgets where the marker was left.
    s.panel->bandButtons.value(QStringLiteral("30M"))->click();
    s.panel->Shape4MouseDown(0);
    s.panel->Shape4MouseMove(-1000);
    QCOMPARE(s.panel->markerLeft(), kBarLeft);
    s.panel->Shape4MouseUp();
    QCOMPARE(s.rig->tunedTo.last(), qint64(10100000));
    s.panel->bandButtons.value(QStringLiteral("30M"))->click();
    QCOMPARE(s.rig->tunedTo.last(), qint64(10140000));

    // 60M tunes inside the 60 m allocation, on its own scale.
    s.panel->bandButtons.value(QStringLiteral("60M"))->click();
    QCOMPARE(s.rig->tunedTo.last(), qint64(5357000));
    QVERIFY(s.panel->markerLeft() >= kBarLeft && s.panel->markerLeft() <= kBarRight);
    s.pollAt(5357000);
    QCOMPARE(s.panel->Label7->text(), QStringLiteral("60M"));

    s.pollAt(7074000);
    s.panel->stepButtons.value(QStringLiteral(">>"))->click();
    QCOMPARE(s.rig->tunedTo.last(), qint64(7076500));
    // Steps leave the display for the next poll.
    QCOMPARE(s.panel->Panel1->text(), QStringLiteral("7074.000"));
    s.panel->stepButtons.value(QStringLiteral("<"))->click();
    QCOMPARE(s.rig->tunedTo.last(), qint64(7076400));

    s.panel->modeButtons.value(QStringLiteral("CW"))->click();
    QCOMPARE(s.rig->modesSet.last(), kModeCw);
    QCOMPARE(s.panel->Label1->text(), QStringLiteral("CW"));

    // With the link down the buttons reach no rig.
    s.connectPanel();
    const auto tuned = s.rig->tunedTo.size();
    s.panel->bandButtons.value(QStringLiteral("20M"))->click();
    QCOMPARE(s.rig->tunedTo.size(), tuned);
}

void TestCatWindow::toolbarConnectsOnlyForCat() {
    Station s;
    QAction* toolbar = s.main->entries.value(QStringLiteral("Control del Transceptor"));
    QVERIFY(toolbar && toolbar->isEnabled());
    QVERIFY(s.main->entries.value(QStringLiteral("&Configurar CAT"))->isEnabled());
    s.dialog->setTransceiverIndex(1);
    toolbar->trigger();
    QVERIFY(!s.rig);
    QVERIFY(!s.panel->conectado);
    // Not silent: the status bar says where the link is chosen.
    QCOMPARE(s.main->statusBar()->currentMessage(), kCatNotChosenText);
    s.dialog->setTransceiverIndex(2);
    toolbar->trigger();
    QVERIFY(s.panel->isVisible());
    QVERIFY(s.panel->conectado);
    QCOMPARE(s.rig->opens, 1);
    // Pressed again while up: the connect step runs again.
    toolbar->trigger();
    QVERIFY(s.panel->conectado);
    QCOMPARE(s.rig->opens, 2);
    QVERIFY(s.panel->conecta->isChecked());
}

void TestCatWindow::transceiverDialogChoice() {
    Station s;
    QCOMPARE(s.dialog->transceiverIndex(), 0);
    s.app.settings.write(QStringLiteral("Transceiver"), QStringLiteral("1"));
    s.app.settings.write(QStringLiteral("Comport"), QStringLiteral("15"));
    s.app.settings.write(QStringLiteral("PortBool"), QStringLiteral("1"));
    s.dialog->loadChoice();
    QCOMPARE(s.dialog->transceiverIndex(), 1);
    QCOMPARE(s.dialog->ComboBox1->currentText(), QString()); // the empty 16th port
    QCOMPARE(s.dialog->ComboBox2->currentText(), QStringLiteral("RTS"));

    // "Cancelar" puts back what is stored.
    s.dialog->setTransceiverIndex(2);
    s.dialog->ComboBox1->setCurrentIndex(2);
    s.dialog->cancelClick();
    QCOMPARE(s.dialog->transceiverIndex(), 1);
    QCOMPARE(s.dialog->ComboBox1->currentIndex(), 15);

    // Keyed by the serial line when "Aceptar" changes the port: the line drops and the port closes.
    test::FakeSerialLine::Shared line;
    s.dialog->setSerialLine(std::make_unique<test::FakeSerialLine>(&line));
    s.dialog->ComboBox1->setCurrentIndex(3);
    s.dialog->acceptClick();
    // Buttons clicked in the open dialog key nothing: the transmitter is keyed by what
    // "Aceptar" stored.
    s.dialog->setTransceiverIndex(0);
    s.dialog->ComboBox1->setCurrentIndex(5);
    QCOMPARE(s.dialog->pttChoice().means, cat::PttMeans::SerialPort);
    QString error;
    QVERIFY(s.dialog->keyTransmitter(true, &error));
    QCOMPARE(line.openedPort, QStringLiteral("COM4"));
    QVERIFY(line.rts);
    s.dialog->setTransceiverIndex(1);
    s.dialog->ComboBox1->setCurrentIndex(3);
    s.dialog->ComboBox2->setCurrentIndex(0);
    s.dialog->rigPathEdit->setText(QStringLiteral("127.0.0.1:4599"));
    s.dialog->acceptClick();
    QVERIFY(!line.rts && !line.open);
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("Transceiver")), QStringLiteral("1"));
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("Comport")), QStringLiteral("3"));
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("PortBool")), QStringLiteral("0"));
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("CatRigPath")), QStringLiteral("127.0.0.1:4599"));

    // A damaged value keeps that control's choice; the others still load.
    s.app.settings.write(QStringLiteral("Comport"), QStringLiteral("COM9"));
    s.app.settings.write(QStringLiteral("PortBool"), QStringLiteral("1"));
    s.dialog->loadChoice();
    QCOMPARE(s.dialog->ComboBox1->currentIndex(), 3);
    QCOMPARE(s.dialog->ComboBox2->currentIndex(), 1);

    // Keying by CAT goes to the rig only while the link is up.
    s.dialog->setTransceiverIndex(2);
    s.dialog->acceptClick();
    s.connectPanel();
    QVERIFY(s.dialog->keyTransmitter(true));
    QCOMPARE(s.rig->Tx(), kTxTransmit);
    QVERIFY(s.dialog->keyTransmitter(false));
    QCOMPARE(s.rig->Tx(), kTxReceive);
}

// The panel says why the rig would not key through CAT until a later keying goes through;
// what it says about the link itself stays.
void TestCatWindow::refusedKeyingIsForgottenOnceARigKeys() {
    Station s;
    s.dialog->setTransceiverIndex(2);
    s.dialog->acceptClick();
    s.connectPanel();
    s.rig->confirmsTx = false;
    QVERIFY(s.dialog->keyTransmitter(true));
    emit s.rig->txRefused(QStringLiteral("Feature not available"));
    QVERIFY(s.panel->statusText->text().startsWith(
        QStringLiteral("El transceptor no ha pasado a transmisión por CAT.")));
    s.dialog->keyTransmitter(false);
    s.rig->confirmsTx = true;
    QVERIFY(s.dialog->keyTransmitter(true));
    QCOMPARE(s.panel->statusText->text(), QString());
    QCOMPARE(s.panel->statusText->toolTip(), QString());
    s.dialog->keyTransmitter(false);

    emit s.rig->commandFailed(QStringLiteral("Comando rechazado"));
    QVERIFY(s.dialog->keyTransmitter(true));
    QCOMPARE(s.panel->statusText->text(), QStringLiteral("Comando rechazado"));
    s.dialog->keyTransmitter(false);
}

void TestCatWindow::positionAndClose() {
    Station s;
    s.app.settings.write(QStringLiteral("CatLeft"), QStringLiteral("120"));
    s.app.settings.write(QStringLiteral("CatTop"), QStringLiteral("130"));
    s.panel->show();
    QCOMPARE(s.panel->pos(), QPoint(120, 130));
    s.connectPanel();
    s.pollAt(14070000);
    QVERIFY(locked(ui(s.main).Edit4));
    s.panel->move(50, 60);
    s.panel->close();
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("CatLeft")), QStringLiteral("50"));
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("CatTop")), QStringLiteral("60"));
    QVERIFY(!s.panel->conectado);
    QVERIFY(!s.panel->conecta->isChecked());
    QVERIFY(!locked(ui(s.main).Edit4));

    // A damaged position leaves the panel where it is.
    s.app.settings.write(QStringLiteral("CatLeft"), QStringLiteral("izquierda"));
    s.panel->show();
    QCOMPARE(s.panel->pos(), QPoint(50, 60));

    // A position left on a monitor that is gone comes back onto the screen.
    s.panel->close();
    s.app.settings.write(QStringLiteral("CatLeft"), QStringLiteral("5000"));
    s.app.settings.write(QStringLiteral("CatTop"), QStringLiteral("-3000"));
    s.panel->show();
    const QRect screen = s.panel->screen()->availableGeometry();
    QVERIFY2(screen.contains(s.panel->frameGeometry()),
             qPrintable(QStringLiteral("%1,%2").arg(s.panel->x()).arg(s.panel->y())));
}

void TestCatWindow::anySerialDeviceAndRigModelByName() {
    Station s;
    test::FakeSerialLine::Shared line;
    s.dialog->setSerialLine(std::make_unique<test::FakeSerialLine>(&line));
    s.dialog->setTransceiverIndex(1);
    // A USB adapter is typed (or picked) by its device name and kept by name.
    s.dialog->ComboBox1->setEditText(QStringLiteral("/dev/ttyUSB3"));
    s.dialog->acceptClick();
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("Comport")), QStringLiteral("15"));
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("PttPortName")), QStringLiteral("/dev/ttyUSB3"));
    s.dialog->ComboBox1->setCurrentIndex(0);
    s.dialog->loadChoice();
    QCOMPARE(s.dialog->ComboBox1->currentText(), QStringLiteral("/dev/ttyUSB3"));
    QVERIFY(s.dialog->keyTransmitter(true));
    QCOMPARE(line.openedPort, QStringLiteral("/dev/ttyUSB3"));
    s.dialog->keyTransmitter(false);
    // Back on a COM entry, the name is forgotten.
    s.dialog->ComboBox1->setCurrentIndex(4);
    s.dialog->acceptClick();
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("Comport")), QStringLiteral("4"));
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("PttPortName")), QString());

    // The rig model is picked by name; the number follows.
    QVERIFY(s.dialog->rigModelList->count() > 100);
    const int dummy = s.dialog->rigModelList->findData(1);
    QVERIFY(dummy >= 0);
    QVERIFY(s.dialog->rigModelList->itemText(dummy).contains(QStringLiteral("Dummy")));
    s.dialog->rigModelList->setCurrentIndex(dummy);
    emit s.dialog->rigModelList->activated(dummy);
    QCOMPARE(s.dialog->rigModelBox->value(), 1);
    s.dialog->acceptClick();
    QCOMPARE(s.app.keyOnDisk(QStringLiteral("CatRigModel")), QStringLiteral("1"));
    s.dialog->rigModelBox->setValue(2);
    QCOMPARE(s.dialog->rigModelList->currentData().toInt(), 2);
}

QTEST_MAIN(TestCatWindow)
#include "tst_cat_window.moc"
