// The program interface in the main window: the two switches, status panels 3 and 4,
// balloons, the activation failure, and received messages next to the entry panel.
#include "network_test_support.h"

#include "logbook/log_files.h"
#include "logbook/main_window.h"
#include "network/field_token.h"
#include "network/program_interface_wiring.h"
#include "platform/app_context.h"
#include "platform/clock.h"

#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QUdpSocket>

using namespace zel;
using namespace zel::test;

namespace {

// Milliseconds allowed for each socket connect and for each QTRY wait while the event loop
// delivers network traffic.
constexpr int kWaitMs = 3000;
// Title of every balloon the program interface shows; the notifier records each balloon as title,
// a bar, then text, which is why the checks join kTitle and the message with "|".
const QString kTitle = QStringLiteral("RAZIdoruvo (conexiones)");
const QString kActivated =
    QStringLiteral("API activado, ahora puede recibir datos desde un software externo...");
// Exact prompter text expected whenever the listeners cannot be started, both on activation at log
// open and on ticking the item by hand.
const QString kFailed = QStringLiteral("No se puede activar el sistema API para interactuar con otros "
                                       "programas (JTDX, WSJTD, etc...). Compruebe que "
                                       "el firewall no este bloqueando el ZELDestop.");

// Builds a LOG sync message as another program would send it over TCP: ten ADIF tokens plus
// "<EOR>" wrapped in a parameters token, so the grid can be checked for CALL and for RST_RCVD
// "-12" afterwards.
QByteArray logMessage(const QString& call) {
    const QString inner = adif("BAND", "20M") + adif("CALL", call) + adif("FREQ", "14.074") +
                          adif("MODE", "FT8") + adif("QSO_DATE", "20261214") + adif("TIME_ON", "1015") +
                          adif("RST_SENT", "-10") + adif("RST_RCVD", "-12") + adif("OPERATOR", "EA4XYZ") +
                          adif("COMMENT", "");
    return syncWire("<COMMAND:3>Log " + adif("parameters", inner + "<EOR>"));
}

// One main window with the program interface installed, built on a temporary home with fake clock,
// recording notifier, prompter and URL opener, so nothing touches real settings or shows real
// dialogs.
struct Station {
    QTemporaryDir dir;
    AppPaths paths{dir.path(), {}};
    SettingsStore settings;
    ScriptedPrompter prompter;
    FakeClock clock;
    RecordingNotifier notifier;
    RecordingUrlOpener opener;
    AppContext ctx{&paths, &settings, &prompter, &clock, &notifier, &opener};
    TForm1* main = nullptr;
    ProgramInterfaceWiring* api = nullptr;
    // Counts calls of the close hook set before installProgramInterface, so closingStopsEverything
    // can show the installed hook still runs the earlier one exactly once.
    int earlierCloseHooks = 0;

    Station() {
        paths.ensureHome();
        settings.open(paths.settingsFile());
        // Port "0" on both listeners lets the system pick free ports, so tests never collide; the
        // actual ports are read back from programInterface() when a client needs them.
        settings.write(ProgramInterfaceSettings::kTcpPortKey, "0");
        settings.write(ProgramInterfaceSettings::kUdpPortKey, "0");
        settings.write(ProgramInterfaceSettings::kBindAddressKey, "127.0.0.1");
        main = new TForm1(ctx);
        // Set before installProgramInterface so the earlier hook exists when the program interface
        // is installed.
        main->closeNetworkHook = [this] { ++earlierCloseHooks; };
        api = installProgramInterface(main);
        // Points the session at files inside the temporary directory, so QSOs added over the
        // network are written there and vanish with it.
        LogSession& s = main->logbook().session();
        s.headerPath = dir.filePath("logs/PRUEBA.zlb");
        s.rutaLog = dir.filePath("logs/PRUEBA.zlg");
        s.header = padHeader({"PRUEBA", "--", "EA4ZZZ"});
        main->setEntryPanelEnabled(true);
        // Drops anything prompted while building the window, so each test sees only its own
        // messages.
        prompter.clear();
    }
    ~Station() {
        // Flushes pending rows while the temporary directory still exists; the members, dir
        // included, are destroyed only after this body runs.
        main->logbook().writer().flush();
        delete main;
    }
    LogGrid& grid() { return main->logbook().grid(); }
};

} // namespace

class TestProgramInterfaceUi : public QObject {
    Q_OBJECT
  private slots:
    void switchFollowsTheKeyWhenALogOpens();
    void activationFailureSwitchesOff();
    void operatorSwitchesTheListeners();
    void datagramSwitch();
    void networkSwitchMovesTheListeners();
    void receivedQsosLeaveTheEntryPanelAlone();
    void deletesTravelAndComeBackQuietly();
    void masterDisconnect();
    void awardsListReplaced();
    void closingStopsEverything();
};

// A fresh window has the API item disabled, the UDP item enabled and unchecked, and panel 4
// reading "API Desactivado".
void TestProgramInterfaceUi::switchFollowsTheKeyWhenALogOpens() {
    Station st;
    QVERIFY(!st.main->PermitirAccesoAPI1->isEnabled());
    QVERIFY(st.main->EnviaUDP1->isEnabled());
    QVERIFY(!st.main->EnviaUDP1->isChecked());
    QCOMPARE(st.main->panelText(4), QStringLiteral("API Desactivado"));

    // Any value but "TRUE" leaves the listeners as they are.
    st.settings.write("QSOExterno", "true");
    // The key is compared case for case: "true" only enables the item and starts nothing, with no
    // balloon.
    st.api->activateApiIfWanted();
    QVERIFY(st.main->PermitirAccesoAPI1->isEnabled());
    QVERIFY(!st.api->programInterface().listening());
    QVERIFY(st.notifier.balloons.isEmpty());

    st.settings.write("QSOExterno", "TRUE");
    st.api->activateApiIfWanted();
    QVERIFY(st.api->programInterface().listening());
    QVERIFY(st.main->PermitirAccesoAPI1->isChecked());
    QCOMPARE(st.main->panelText(4), QStringLiteral("API Escuchando"));
    // A successful activation checks the item, sets panel 4, shows exactly one balloon and no
    // prompt.
    QCOMPARE(st.notifier.balloons, QStringList({kTitle + "|" + kActivated}));
    QVERIFY(st.prompter.shown().isEmpty());
}

void TestProgramInterfaceUi::activationFailureSwitchesOff() {
    Station st;
    QTcpServer taken;
    // Holds a loopback TCP port open, so the program interface cannot listen on it; its number
    // replaces the "0" written by Station before activation.
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    st.settings.write(ProgramInterfaceSettings::kTcpPortKey, QString::number(taken.serverPort()));

    // Opening a log with the key on.
    st.settings.write("QSOExterno", "TRUE");
    st.api->activateApiIfWanted();
    QCOMPARE(st.prompter.texts(), QStringList({kFailed}));
    QVERIFY(!st.api->programInterface().listening());
    QVERIFY(!st.main->PermitirAccesoAPI1->isChecked());
    QCOMPARE(st.main->panelText(4), QStringLiteral("API Desactivado"));

    // Ticking the item by hand: the same message, and the switch does not stay on.
    st.prompter.clear();
    // Triggering the checkable item turns it on; the failed start turns it off again and repeats
    // the same prompt, with no balloon in either case.
    st.main->PermitirAccesoAPI1->trigger();
    QCOMPARE(st.prompter.texts(), QStringList({kFailed}));
    QVERIFY(!st.main->PermitirAccesoAPI1->isChecked());
    QVERIFY(!st.api->programInterface().listening());
    QCOMPARE(st.main->panelText(4), QStringLiteral("API Desactivado"));
    QVERIFY(st.notifier.balloons.isEmpty());
}

void TestProgramInterfaceUi::operatorSwitchesTheListeners() {
    Station st;
    // Called with the key unset: nothing starts, but the item becomes enabled, which the trigger
    // below needs since a disabled QAction ignores trigger().
    st.api->activateApiIfWanted();
    st.main->PermitirAccesoAPI1->trigger();
    QVERIFY(st.main->PermitirAccesoAPI1->isChecked());
    QVERIFY(st.api->programInterface().listening());
    // The operator's switch is stored in the settings as "TRUE" or "FALSE", so the next log open
    // follows it.
    QCOMPARE(st.settings.read("QSOExterno"), QStringLiteral("TRUE"));
    QCOMPARE(st.main->panelText(4), QStringLiteral("API Escuchando"));

    st.main->PermitirAccesoAPI1->trigger();
    QVERIFY(!st.api->programInterface().listening());
    QCOMPARE(st.settings.read("QSOExterno"), QStringLiteral("FALSE"));
    QCOMPARE(st.main->panelText(4), QStringLiteral("API Desactivado"));
    // Switching on and then off gives two balloons, the activation text and then "API
    // desactivado...".
    QCOMPARE(st.notifier.balloons, QStringList({kTitle + "|" + kActivated, kTitle + "|API desactivado..."}));
}

void TestProgramInterfaceUi::datagramSwitch() {
    Station st;
    // UDP sending switches on its own, with no activation needed; panel 3 shows "Envío UDP Activo"
    // when on and is empty when off.
    st.main->EnviaUDP1->trigger();
    QVERIFY(st.api->programInterface().datagramSending());
    QCOMPARE(st.main->panelText(3), QStringLiteral("Envío UDP Activo"));
    st.main->EnviaUDP1->trigger();
    QVERIFY(!st.api->programInterface().datagramSending());
    QCOMPARE(st.main->panelText(3), QString());
}

void TestProgramInterfaceUi::receivedQsosLeaveTheEntryPanelAlone() {
    Station st;
    QUdpSocket listener;
    // Receives the datagrams the program interface sends; its port goes into the datagram port
    // setting before activation so the sender uses it.
    QVERIFY(listener.bind(QHostAddress::LocalHost, 0));
    st.settings.write(ProgramInterfaceSettings::kDatagramPortKey, QString::number(listener.localPort()));
    st.settings.write("QSOExterno", "TRUE");
    st.api->activateApiIfWanted();
    st.main->EnviaUDP1->trigger();
    QVERIFY(st.api->programInterface().listening());

    // The operator is typing a call when another program logs a QSO over TCP.
    st.main->Edit1->setText("EA7TYP");
    st.main->Edit2->setText("57");
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, st.api->programInterface().tcpPort());
    QVERIFY(client.waitForConnected(kWaitMs));
    client.write(logMessage("EA1ABC"));
    // QTRY keeps the event loop running, so the server can accept, read and apply the message.
    QTRY_COMPARE_WITH_TIMEOUT(st.grid().qsoCount(), 1, kWaitMs);
    QCOMPARE(st.grid().cell(colDistintivo, 1), QStringLiteral("EA1ABC"));
    QCOMPARE(st.grid().cell(colRSTRecibido, 1), QStringLiteral("-12"));
    QCOMPARE(st.main->Edit1->text(), QStringLiteral("EA7TYP"));
    QCOMPARE(st.main->Edit2->text(), QStringLiteral("57"));
    QCOMPARE(st.main->panelText(5), QStringLiteral("QSO añadido (EA1ABC)"));
    // The QSO count label is updated later than the grid, hence the separate wait.
    QTRY_COMPARE_WITH_TIMEOUT(st.main->Label37->text(), QStringLiteral("1"), kWaitMs);
    // ...and it goes out as a QSO datagram, with the row's values.
    QTRY_VERIFY_WITH_TIMEOUT(listener.hasPendingDatagrams(), kWaitMs);
    // The outgoing datagram begins with the row's BAND, CALL, FREQ and MODE, in that order.
    QVERIFY(listener.receiveDatagram().data().startsWith(
        "<BAND:3>20M <CALL:6>EA1ABC <FREQ:6>14.074 <MODE:3>FT8 "));

    // The same from an FT8 program on UDP.
    QUdpSocket sender;
    // Lower-case tags and a six-digit time_on are accepted on UDP: 101700 lands in the grid as
    // "10:17", the seconds dropped.
    sender.writeDatagram("<call:6>EA3XYZ <mode:3>FT8 <rst_sent:3>-05 <rst_rcvd:3>+02 <band:3>20m "
                         "<qso_date:8>20261214 <time_on:6>101700 <eor>",
                         QHostAddress::LocalHost, st.api->programInterface().udpPort());
    QTRY_COMPARE_WITH_TIMEOUT(st.grid().qsoCount(), 2, kWaitMs);
    QCOMPARE(st.grid().cell(colDistintivo, 2), QStringLiteral("EA3XYZ"));
    QCOMPARE(st.grid().cell(colUTC, 2), QStringLiteral("10:17"));
    QCOMPARE(st.main->Edit1->text(), QStringLiteral("EA7TYP"));
}

void TestProgramInterfaceUi::deletesTravelAndComeBackQuietly() {
    Station st;
    RecordingLink link;
    // The recording link captures outgoing sync messages; it is detached at the end because link
    // is destroyed before st.
    st.api->setSyncLink(&link);
    for (const char* c : {"EA1AAA", "EA2BBB", "EA3CCC"})
        QVERIFY(st.main->logbook().addQso(typedQso(c)).ok());
    // Each successful addQso sends one LOG message, so three calls give three entries.
    QCOMPARE(link.sent.size(), 3); // every add is a LOG for the peers
    link.sent.clear();

    // The operator's delete goes to the peers with the row it had.
    emit st.main->qsoDeletedByUser(2);
    QCOMPARE(link.sent.size(), 1);
    QCOMPARE(link.sent[0].wire, syncDeleteMessage(2));

    // A delete from the master is applied and shown, and not sent back.
    link.sent.clear();
    // Removing row 1 on the master's order takes the grid from 3 to 2 QSOs and updates panel 5 and
    // the count label, with nothing echoed back and FProcesandoRemoto cleared when done.
    st.api->receiver().submitMessage(syncDeleteMessage(1), SyncOrigin::master());
    QCOMPARE(st.grid().qsoCount(), 2);
    QCOMPARE(st.main->panelText(5), QStringLiteral("QSO eliminado"));
    QCOMPARE(st.main->Label37->text(), QStringLiteral("2"));
    QVERIFY(link.sent.isEmpty());
    QVERIFY(!st.main->FProcesandoRemoto);
    st.api->setSyncLink(nullptr);
}

void TestProgramInterfaceUi::masterDisconnect() {
    Station st;
    RecordingLink link;
    st.api->setSyncLink(&link);
    st.main->Esclavo1->setChecked(true);
    st.main->setPanelText(7, "IP: 127.0.0.1");

    // A slave cannot switch its master off.
    link.master = true;
    st.api->receiver().submitMessage(syncDisconnectMessage(), SyncOrigin::slave(3));
    QCOMPARE(link.leaves, 0);

    link.master = false;
    // From the master the disconnect leaves the link once, checks Desactivado1, unchecks Esclavo1
    // and Master1, and clears the address in panel 7.
    st.api->receiver().submitMessage(syncDisconnectMessage(), SyncOrigin::master());
    QCOMPARE(link.leaves, 1);
    QVERIFY(st.main->Desactivado1->isChecked());
    QVERIFY(!st.main->Esclavo1->isChecked());
    QVERIFY(!st.main->Master1->isChecked());
    QCOMPARE(st.main->panelText(5), QStringLiteral("Desconectado del MASTER"));
    QCOMPARE(st.main->panelText(7), QString());
    QCOMPARE(st.notifier.balloons, QStringList({"Aviso|Te has desconectado del MASTER..."}));
    // The message waits until the received one is done.
    QVERIFY(st.prompter.shown().isEmpty());
    // The prompt comes only after submitMessage returns, so it is awaited through the event loop.
    QTRY_COMPARE_WITH_TIMEOUT(st.prompter.texts(),
                              QStringList({"Te has desconectado del MASTER porque ha cambiado de log..."}),
                              kWaitMs);
    st.api->setSyncLink(nullptr);
}

void TestProgramInterfaceUi::awardsListReplaced() {
    Station st;
    // Counts emissions of awardsListReplaced, which must fire once per DIPLOMA message.
    QSignalSpy replaced(st.api, &ProgramInterfaceWiring::awardsListReplaced);
    st.api->receiver().submitMessage(syncAwardsMessage({"IOTA", "dme"}), SyncOrigin::master());
    QCOMPARE(replaced.size(), 1);
    QFile f(st.paths.homeFile("diplomas.zel"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The received list {"IOTA", "dme"} is stored upper-cased and sorted, one name per CRLF line.
    QCOMPARE(f.readAll(), QByteArray("DME\r\nIOTA\r\n"));
    QCOMPARE(st.main->panelText(5), QStringLiteral("Diplomas actualizados"));
}

void TestProgramInterfaceUi::closingStopsEverything() {
    Station st;
    st.settings.write("QSOExterno", "TRUE");
    st.api->activateApiIfWanted();
    st.main->EnviaUDP1->trigger();
    QVERIFY(st.api->programInterface().listening());
    // Calling the hook left by installProgramInterface stops both listeners and UDP sending and
    // still runs the earlier hook once.
    st.main->closeNetworkHook();
    QCOMPARE(st.earlierCloseHooks, 1);
    QVERIFY(!st.api->programInterface().listening());
    QVERIFY(!st.api->programInterface().datagramSending());
    // Installing a second time returns the existing wiring rather than building another.
    QCOMPARE(installProgramInterface(st.main), st.api);
}

void TestProgramInterfaceUi::networkSwitchMovesTheListeners() {
    Station st;
    // An empty bind address leaves the choice to the network switch, which starts off on loopback.
    st.settings.write(ProgramInterfaceSettings::kBindAddressKey, "");
    QAction* item = st.api->apiFromNetworkItem();
    QVERIFY(item && !item->isChecked());
    QVERIFY(st.main->General1->actions().contains(item));
    // Enabled by hand because activateApiIfWanted is never called here.
    st.main->PermitirAccesoAPI1->setEnabled(true);
    st.main->PermitirAccesoAPI1->trigger();
    QVERIFY(st.api->programInterface().listening());
    QCOMPARE(st.api->programInterface().bindAddress(), QHostAddress(QHostAddress::LocalHost));
    // Opened to the network while listening: listening again, on every address.
    item->trigger();
    QCOMPARE(st.settings.read(ProgramInterfaceSettings::kNetworkKey), QStringLiteral("TRUE"));
    QVERIFY(st.api->programInterface().listening());
    QCOMPARE(st.api->programInterface().bindAddress(), QHostAddress(QHostAddress::Any));
    QCOMPARE(st.main->panelText(4), QStringLiteral("API Escuchando"));
    item->trigger();
    QCOMPARE(st.settings.read(ProgramInterfaceSettings::kNetworkKey), QStringLiteral("FALSE"));
    QCOMPARE(st.api->programInterface().bindAddress(), QHostAddress(QHostAddress::LocalHost));
}

QTEST_MAIN(TestProgramInterfaceUi)
#include "tst_program_interface_ui.moc"
