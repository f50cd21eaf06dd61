// Log sharing between stations of one process on loopback: a master, slaves joining
// by downloading its log, changes travelling both ways, leaving, and what happens
// when the master cannot listen.
#include "network/network_test_support.h"
#include "network/sharing/sharing_test_support.h"
#include "support/main_controls.h"
#include "support/test_app.h"

#include "logbook/log_files.h"
#include "logbook/log_grid_model.h"
#include "logbook/main_window.h"
#include "network/program_interface_wiring.h"
#include "network/sharing/log_sharing_wiring.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>
#include <vector>

using namespace zel;
using namespace zel::test;

namespace {

// An award list sent by `from` as the last message: once every station in `to` has
// taken it, whatever `from` sent before it has arrived and been applied too.
void passMarker(Station& from, std::initializer_list<Station*> to) {
    std::vector<std::unique_ptr<QSignalSpy>> spies;
    for (Station* s : to)
        spies.push_back(std::make_unique<QSignalSpy>(programInterfaceOf(s->main),
                                                     &ProgramInterfaceWiring::awardsListReplaced));
    sendSyncAwards(from.main, {QStringLiteral("MARCA")});
    for (const auto& spy : spies)
        QTRY_VERIFY_WITH_TIMEOUT(!spy->isEmpty(), kWaitMs);
}

} // namespace

class TestLogSharing : public QObject {
    Q_OBJECT
  private slots:
    void stationsShareOneLog();
    void masterThatCannotListenSwitchesOff_data();
    void masterThatCannotListenSwitchesOff();
    void joinWithoutAUsableLog_data();
    void joinWithoutAUsableLog();
    void masterOpeningAnotherLogSendsSlavesAway();
};

void TestLogSharing::stationsShareOneLog() {
    Station m, a, b;
    QVERIFY(!m.main->Master1->isEnabled());
    QVERIFY(m.main->Desactivado1->isChecked());
    m.createLog("PRUEBA");
    QVERIFY(m.main->Master1->isEnabled());
    m.add("EA1OLD", "09:00");
    QVERIFY(m.main->logbook().saveNow());
    m.becomeMaster();
    QVERIFY(m.main->Master1->isChecked() && !m.main->Desactivado1->isChecked());
    QVERIFY(m.main->Sincronizar1->menuAction()->isChecked());
    QVERIFY(m.main->panelText(5).startsWith("MASTER ON ("));
    QVERIFY(m.main->panelText(7).endsWith(" (0)"));
    // No local sorting, no renumbering while shared.
    QVERIFY(m.main->isSharing());
    QVERIFY(!m.main->ReEnumerar1->isEnabled());
    QVERIFY(!m.main->isSlave());

    a.join(m, "prueba");
    QTRY_VERIFY_WITH_TIMEOUT(a.sharing->isSlave(), kWaitMs);
    QCOMPARE(a.app.prompter.texts().first(),
             QStringLiteral("Si ya tienes un LOG con el mismo nombre al que te conectarás,\n"
                            "los cambios que se realicen se sobre inscribirán..."));
    QCOMPARE(a.main->logName(), QStringLiteral("PRUEBA"));
    QCOMPARE(a.calls(), QStringList({"EA1OLD"}));
    QCOMPARE(a.main->panelText(5), QStringLiteral("Conectado al MASTER"));
    QVERIFY(a.app.notifier.balloons.contains("Aviso|Te has conectado al MASTER..."));
    QVERIFY(a.main->isSlave() && a.main->isSharing());
    QVERIFY(!a.main->ReEnumerar1->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(m.main->panelText(5), QStringLiteral("Esclavo conectado: 127.0.0.1 (total: 1)"),
                              kWaitMs);
    b.join(m, "PRUEBA");
    QTRY_VERIFY_WITH_TIMEOUT(b.sharing->isSlave(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m.main->panelText(5), QStringLiteral("Esclavo conectado: 127.0.0.1 (total: 2)"),
                              kWaitMs);
    QVERIFY(m.main->panelText(7).endsWith(" (2)"));
    QVERIFY(m.app.notifier.balloons.contains("Aviso|El esclavo 127.0.0.1 se ha conectado..."));

    // A QSO added on one slave reaches the master and the other slave once each, and
    // nothing comes back to where it began.
    a.add("EA1AAA", "10:20");
    QTRY_COMPARE_WITH_TIMEOUT(m.calls(), QStringList({"EA1OLD", "EA1AAA"}), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(b.calls(), QStringList({"EA1OLD", "EA1AAA"}), kWaitMs);
    QCOMPARE(m.main->panelText(5), QStringLiteral("QSO añadido (EA1AAA)"));
    // The master's own QSO goes to every slave.
    m.add("EA2MMM", "10:30");
    QTRY_COMPARE_WITH_TIMEOUT(a.calls(), QStringList({"EA1OLD", "EA1AAA", "EA2MMM"}), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(b.calls(), QStringList({"EA1OLD", "EA1AAA", "EA2MMM"}), kWaitMs);
    // Markers from both slaves: the master has had any echo from either, and passed on
    // whatever it would pass.
    passMarker(a, {&m, &b});
    passMarker(b, {&m, &a});
    if (QTest::currentTestFailed()) return;
    QCOMPARE(a.calls(), QStringList({"EA1OLD", "EA1AAA", "EA2MMM"}));
    QCOMPARE(m.calls(), QStringList({"EA1OLD", "EA1AAA", "EA2MMM"}));

    // The operator of B deletes the first row; the others delete the same row.
    ui(b.main).StringGrid1->selectRow(LogGridModel::viewRow(1));
    b.app.prompter.answerNext(Prompter::Answer::Yes);
    b.main->EliminarQSOClick();
    QCOMPARE(b.calls(), QStringList({"EA1AAA", "EA2MMM"}));
    QTRY_COMPARE_WITH_TIMEOUT(m.calls(), QStringList({"EA1AAA", "EA2MMM"}), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(a.calls(), QStringList({"EA1AAA", "EA2MMM"}), kWaitMs);

    // An award list from A is taken by the master, which passes its own rebuilt list
    // to B and nothing back to A.
    QSignalSpy awardsAtA(programInterfaceOf(a.main), &ProgramInterfaceWiring::awardsListReplaced);
    QSignalSpy awardsAtM(programInterfaceOf(m.main), &ProgramInterfaceWiring::awardsListReplaced);
    QSignalSpy awardsAtB(programInterfaceOf(b.main), &ProgramInterfaceWiring::awardsListReplaced);
    sendSyncAwards(a.main, {"Zeta", " Alfa "});
    QTRY_COMPARE_WITH_TIMEOUT(awardsAtB.size(), 1, kWaitMs);
    QCOMPARE(awardsAtM.size(), 1);
    QCOMPARE(awardsAtB[0][0].toStringList(), awardsAtM[0][0].toStringList());
    QCOMPARE(awardsAtB[0][0].toStringList().size(), 2);
    // The master's marker is the first list A takes after its own.
    sendSyncAwards(m.main, {QStringLiteral("MARCA")});
    QTRY_COMPARE_WITH_TIMEOUT(awardsAtA.size(), 1, kWaitMs);
    QCOMPARE(awardsAtA[0][0].toStringList(), QStringList({"MARCA"}));
    QTRY_COMPARE_WITH_TIMEOUT(awardsAtB.size(), 2, kWaitMs);
    QCOMPARE(awardsAtB[1][0].toStringList(), QStringList({"MARCA"}));

    // A leaves: the master counts it out and A gets back what a slave may not use.
    a.main->Desactivado1->trigger();
    QVERIFY(a.main->Desactivado1->isChecked() && !a.main->Esclavo1->isChecked());
    QVERIFY(!a.main->isSlave() && !a.main->isSharing());
    QVERIFY(a.main->ReEnumerar1->isEnabled());
    QCOMPARE(a.main->panelText(5), QString());
    QCOMPARE(a.main->panelText(7), QString());
    QTRY_COMPARE_WITH_TIMEOUT(m.main->panelText(5),
                              QStringLiteral("Esclavo desconectado: 127.0.0.1 (total: 1)"), kWaitMs);
    QVERIFY(m.main->panelText(7).endsWith(" (1)"));
    QVERIFY(m.app.notifier.balloons.contains("Aviso|El esclavo 127.0.0.1 se ha desconectado..."));
    // What A logs now stays with A.
    a.add("EA1SOLO", "11:00");
    // B's QSO, logged after it, is the marker.
    b.add("EA2MRK", "11:01");
    QTRY_COMPARE_WITH_TIMEOUT(m.calls(), QStringList({"EA1AAA", "EA2MMM", "EA2MRK"}), kWaitMs);

    // The master switches off: B is dropped and says so.
    m.main->Desactivado1->trigger();
    QVERIFY(!m.sharing->link().listening());
    QVERIFY(!m.sharing->transferServer().listening());
    QVERIFY(m.main->ReEnumerar1->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(b.main->panelText(5), QStringLiteral("Desconectado del MASTER"), kWaitMs);
    QVERIFY(b.main->Desactivado1->isChecked() && !b.main->Esclavo1->isChecked());
    QVERIFY(!b.main->Sincronizar1->menuAction()->isChecked());
    QVERIFY(b.app.notifier.balloons.contains("Aviso|Te has desconectado del MASTER..."));
    QVERIFY(b.main->ReEnumerar1->isEnabled());
    QVERIFY(!b.main->isSlave());
}

void TestLogSharing::masterThatCannotListenSwitchesOff_data() {
    QTest::addColumn<QString>("takenKey");
    QTest::newRow("sharing port") << SharingSettings::kPortKey;
    QTest::newRow("transfer port") << SharingSettings::kTransferPortKey;
}

void TestLogSharing::masterThatCannotListenSwitchesOff() {
    QFETCH(QString, takenKey);
    Station m;
    m.createLog("PRUEBA");
    QTcpServer taken;
    QVERIFY(taken.listen(QHostAddress::LocalHost, 0));
    m.app.settings.write(takenKey, QString::number(taken.serverPort()));
    m.main->Master1->trigger();
    QCOMPARE(m.app.prompter.shown().size(), 1);
    QCOMPARE(m.app.prompter.lastText(), "No se puede activar el modo Master, el puerto " +
                                            QString::number(taken.serverPort()) +
                                            ": otro programa ya usa ese puerto. Compruebe que otro "
                                            "programa no esté usando el puerto.");
    QVERIFY(!m.sharing->link().listening());
    QVERIFY(!m.sharing->transferServer().listening());
    QVERIFY(!m.main->Master1->isChecked() && m.main->Desactivado1->isChecked());
    QVERIFY(!m.main->isSharing());
    QCOMPARE(m.main->panelText(5), QStringLiteral("MASTER OFF"));
    QVERIFY(m.app.notifier.balloons.isEmpty());
}

void TestLogSharing::joinWithoutAUsableLog_data() {
    QTest::addColumn<QString>("logName");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty name") << "  " << kNoRemoteName;
    QTest::newRow("no log open") << "--" << kNoRemoteName;
    QTest::newRow("a path") << "../PRUEBA" << kNoRemoteName;
    QTest::newRow("not the master's log")
        << "OTRO"
        << "Error descargando log por FTP: el otro equipo no tiene OTRO.zlg";
    // Cancelling the address box is the user's choice: nothing follows it, no complaint
    // about a log name nobody was asked for.
    QTest::newRow("address cancelled") << QString() << QString("IP|Dirección IP del Master:");
}

void TestLogSharing::joinWithoutAUsableLog() {
    QFETCH(QString, logName);
    QFETCH(QString, message);
    Station m, s;
    m.createLog("PRUEBA");
    m.becomeMaster();
    s.createLog("PROPIO");
    s.add("EA5OWN");
    QVERIFY(s.main->logbook().saveNow());
    const bool downloads = message.startsWith("Error descargando");
    if (downloads) {
        // A local log of that name must not be touched by a failed join.
        QFile::copy(s.app.paths.logsDir() + "/PROPIO.zlb", s.app.paths.logsDir() + "/OTRO.zlb");
        s.join(m, logName);
    } else if (logName.isNull()) {
        s.main->Esclavo1->trigger();
    } else {
        s.app.prompter.inputNext("127.0.0.1");
        s.app.prompter.inputNext(logName);
        s.main->Esclavo1->trigger();
    }
    QCOMPARE(s.app.prompter.lastText(), message);
    // The status bar says what became of the join, never that it is connected.
    if (downloads)
        QCOMPARE(s.main->panelText(5), message);
    else
        QVERIFY(s.main->panelText(5) != QStringLiteral("Conectado al MASTER"));
    QVERIFY(s.main->Desactivado1->isChecked() && !s.main->Esclavo1->isChecked());
    QVERIFY(!s.main->isSharing());
    QCOMPARE(s.main->panelText(7), QString());
    QVERIFY(s.sharing->masterHost().isEmpty());
    QCOMPARE(s.main->logName(), QStringLiteral("PROPIO"));
    QCOMPARE(s.calls(), QStringList({"EA5OWN"}));
    if (downloads) QVERIFY(!QFile::exists(s.app.paths.logsDir() + "/OTRO.zlg"));
    // A connection opened now, after the failed join, is the marker: the master takes
    // it as its only slave.
    QTcpSocket marker;
    marker.connectToHost(QHostAddress::LocalHost, m.sharing->link().listeningPort());
    marker.write(SyncPeer::helloMessage()); // as a slave greets its master
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 1, kWaitMs);
    QCOMPARE(m.sharing->link().slaveCount(), 1);
}

void TestLogSharing::masterOpeningAnotherLogSendsSlavesAway() {
    Station m, s;
    m.createLog("PRUEBA");
    m.becomeMaster();
    s.join(m, "PRUEBA");
    QTRY_VERIFY_WITH_TIMEOUT(s.sharing->isSlave(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 1, kWaitMs);
    // A slave cannot open the log manager while connected.
    s.app.prompter.clear();
    s.main->AbrirCrear1->trigger();
    QCOMPARE(s.app.prompter.lastText(), QStringLiteral("Antes tienes que desconectarte del Master..."));

    m.createLog("SEGUNDO");
    QVERIFY(m.main->Desactivado1->isChecked());
    QVERIFY(!m.sharing->link().listening());
    QTRY_VERIFY_WITH_TIMEOUT(s.main->Desactivado1->isChecked(), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!s.main->isSlave(), kWaitMs);
    QVERIFY(!s.main->isSharing());
    QVERIFY(s.main->ReEnumerar1->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(s.app.prompter.lastText(),
                              QStringLiteral("Te has desconectado del MASTER porque ha cambiado de log..."),
                              kWaitMs);

    // "Esclavo" again asks for the log's name, the master's address filled in, and
    // joins the master's new log.
    m.becomeMaster();
    s.app.prompter.clear();
    s.app.prompter.inputNext("127.0.0.1");
    s.app.prompter.inputNext("SEGUNDO");
    QSignalSpy joined(s.sharing, &LogSharingWiring::joinFinished);
    s.pointAt(m);
    s.main->Esclavo1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(joined.size(), 1, kWaitMs);
    QVERIFY2(joined[0][0].toBool(), qPrintable(s.app.prompter.texts().join('|')));
    QCOMPARE(s.app.prompter.shown().at(1).text, QStringLiteral("IP|Dirección IP del Master:"));
    QCOMPARE(s.app.prompter.shown().at(2).text, QStringLiteral("IP|Nombre del Log:"));
    QCOMPARE(s.main->logName(), QStringLiteral("SEGUNDO"));
    QTRY_VERIFY_WITH_TIMEOUT(s.sharing->isSlave(), kWaitMs);
}

QTEST_MAIN(TestLogSharing)
#include "tst_log_sharing.moc"
