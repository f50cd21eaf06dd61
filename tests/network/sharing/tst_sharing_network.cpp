// A shared log on a real network, three stations on loopback: changes made at the same
// moment on several stations, a link that dies without closing, a slave that logs
// while it is away and joins again, and a master that logs while a slave downloads.
#include "network/sharing/sharing_test_support.h"
#include "support/main_controls.h"
#include "support/test_doubles.h"

#include "interchange/import_preview_window.h"
#include "interchange/import_progress_window.h"
#include "interchange/interchange_wiring.h"
#include "logbook/log_grid_model.h"

#include <QDir>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

using namespace zel;
using namespace zel::test;

namespace {

// Timings short enough for a test: a peer that stops taking bytes is given up on
// after half a second.
LinkTimings quickTimings() {
    LinkTimings t;
    t.keepAliveIdleSeconds = 1;
    t.keepAliveIntervalSeconds = 1;
    t.keepAliveProbes = 2;
    t.stallMs = 500;
    t.partialMessageMs = 500;
    t.checkIntervalMs = 50;
    return t;
}

// Stands between a slave and its master and passes bytes both ways until it is cut;
// then it stops reading and sends nothing, like a cable pulled out: no FIN, no reset.
class CuttableLink : public QObject {
  public:
    explicit CuttableLink(quint16 masterPort) : masterPort_(masterPort) {
        QVERIFY(server_.listen(QHostAddress::LocalHost, 0));
        // Accepted sockets inherit a small receive buffer, so a stopped reader fills fast.
        const int small = 4096;
        ::setsockopt(int(server_.socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* down = server_.nextPendingConnection()) {
                auto* up = new QTcpSocket(this);
                connect(up, &QTcpSocket::connected, this, [up] {
                    const int small = 4096;
                    ::setsockopt(int(up->socketDescriptor()), SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
                });
                up->connectToHost(QHostAddress::LocalHost, masterPort_);
                down->setParent(this);
                pairs_.append(std::make_pair(down, up));
                connect(down, &QTcpSocket::readyRead, this, [this, down, up] { pass(down, up); });
                connect(up, &QTcpSocket::readyRead, this, [this, down, up] { pass(up, down); });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    void cut() {
        cut_ = true;
        for (const auto& [down, up] : pairs_) {
            down->setReadBufferSize(1);
            up->setReadBufferSize(1);
        }
    }

  private:
    void pass(QTcpSocket* from, QTcpSocket* to) {
        if (cut_) return;
        to->write(from->readAll());
    }
    QTcpServer server_;
    quint16 masterPort_;
    bool cut_ = false;
    QList<std::pair<QTcpSocket*, QTcpSocket*>> pairs_;
};

// "Eli&minar QSO" on the row holding `call`, as the operator does it.
void deleteAsOperator(Station& s, const QString& call) {
    const int row = s.rowOf(call);
    QVERIFY(row > 0);
    ui(s.main).StringGrid1->selectRow(LogGridModel::viewRow(row));
    s.app.prompter.answerNext(Prompter::Answer::Yes);
    s.main->EliminarQSOClick();
}

// The editor's "&Guardar" on the row holding `call`: the row is rewritten, then sent.
void editAsOperator(Station& s, const QString& call, int column, const QString& value) {
    const int row = s.rowOf(call);
    QVERIFY(row > 0);
    LogRow cells = s.grid().row(row);
    cells[column] = value;
    QVERIFY(s.main->logbook().replaceQso(row, cells));
    sendSyncEdit(s.main, row);
}

} // namespace

class TestSharingNetwork : public QObject {
    Q_OBJECT
  private slots:
    void changesAtTheSameMomentReachTheSameQsos();
    void twoChangesOfOneQsoWithinTheRoundTripEndAlike_data();
    void twoChangesOfOneQsoWithinTheRoundTripEndAlike();
    void deadLinkIsNoticedAndNothingIsLost();
    void slaveThatLoggedAloneJoinsAgain();
    void rejoinAfterACrashBringsBackNothingTheOthersChanged();
    void masterLogsWhileSlaveDownloads();
    void importIsRefusedWhileShared();
    void joinThatCannotConnectEndsCleanly();
};

void TestSharingNetwork::changesAtTheSameMomentReachTheSameQsos() {
    Station m, a, b;
    m.createLog("EQUIPO");
    m.add("EA1OLD", "09:00");
    m.becomeMaster();
    a.join(m, "EQUIPO");
    b.join(m, "EQUIPO");
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 2, kWaitMs);

    // Six QSOs, two per station, logged before any station hears of the others'.
    a.add("EA1AAA", "10:01");
    b.add("EA2BBB", "10:02");
    m.add("EA3MMM", "10:03");
    a.add("EA1AAB", "10:04");
    b.add("EA2BBC", "10:05");
    m.add("EA3MMN", "10:06");
    for (Station* s : {&m, &a, &b})
        QTRY_COMPARE_WITH_TIMEOUT(s->grid().qsoCount(), 7, kWaitMs);
    // The rows now stand in different orders on different stations.
    QVERIFY(m.calls() != a.calls() || m.calls() != b.calls());
    QCOMPARE(a.contents(), m.contents());
    QCOMPARE(b.contents(), m.contents());

    // Each station deletes one QSO and edits another at once, each at the row it holds
    // it in, and each on a QSO another station logged.
    deleteAsOperator(a, "EA3MMM");
    editAsOperator(a, "EA2BBB", colDistintivo, "EA2ZZZ");
    deleteAsOperator(b, "EA1AAA");
    editAsOperator(b, "EA3MMN", colComentarios, "EDITADO EN B");
    deleteAsOperator(m, "EA2BBC");
    editAsOperator(m, "EA1AAB", colModo, "CW");
    const auto settled = [&] {
        return m.contents() == a.contents() && m.contents() == b.contents() && m.grid().qsoCount() == 4;
    };
    QTRY_VERIFY_WITH_TIMEOUT(settled(), kWaitMs);
    QTest::qWait(100);
    QVERIFY(settled());
    QStringList calls = m.calls();
    calls.sort();
    QCOMPARE(calls, QStringList({"EA1AAB", "EA1OLD", "EA2ZZZ", "EA3MMN"}));
    QCOMPARE(m.grid().cell(colModo, m.rowOf("EA1AAB")), QStringLiteral("CW"));
    QCOMPARE(m.grid().cell(colComentarios, m.rowOf("EA3MMN")), QStringLiteral("EDITADO EN B"));
    QCOMPARE(m.grid().cell(colUTC, m.rowOf("EA2ZZZ")), QStringLiteral("10:02"));
    for (Station* s : {&m, &a, &b})
        QVERIFY2(!s->main->panelText(5).contains("sin aplicar"), qPrintable(s->main->panelText(5)));
}

void TestSharingNetwork::twoChangesOfOneQsoWithinTheRoundTripEndAlike_data() {
    // Slave A's change and another station's, made before either hears of the other
    // ("comment:TEXT", "band:BAND", "time:hh:nn", "delete"), and the QSO every station
    // ends with as call@time/band#comment ("none": deleted; "either": the two comments
    // agree on one of them).
    QTest::addColumn<QString>("mine");
    QTest::addColumn<QString>("other");
    QTest::addColumn<QString>("theirs");
    QTest::addColumn<QString>("expected");
    // Whose operator is told that the change was overtaken ("loser": the one of the two
    // whose comment did not stay).
    QTest::addColumn<QString>("told");
    QTest::newRow("comment here and on the master") << "comment:DE A"
                                                    << "M"
                                                    << "comment:DE M"
                                                    << "EA1XXX@09:00/40M#DE A"
                                                    << "M";
    QTest::newRow("comment on two slaves") << "comment:DE A"
                                           << "B"
                                           << "comment:DE B"
                                           << "either"
                                           << "loser";
    QTest::newRow("re-time here, delete on the master") << "time:09:30"
                                                        << "M"
                                                        << "delete"
                                                        << "none"
                                                        << "A";
    QTest::newRow("delete here, re-time on another slave") << "delete"
                                                           << "B"
                                                           << "time:09:30"
                                                           << "none"
                                                           << "B";
    QTest::newRow("band here, comment on another slave") << "band:20M"
                                                         << "B"
                                                         << "comment:DE B"
                                                         << "EA1XXX@09:00/20M#DE B"
                                                         << "";
    QTest::newRow("band here, comment on the master") << "band:20M"
                                                      << "M"
                                                      << "comment:DE M"
                                                      << "EA1XXX@09:00/20M#DE M"
                                                      << "";
}

void TestSharingNetwork::twoChangesOfOneQsoWithinTheRoundTripEndAlike() {
    QFETCH(QString, mine);
    QFETCH(QString, other);
    QFETCH(QString, theirs);
    QFETCH(QString, expected);
    QFETCH(QString, told);
    Station m, a, b;
    m.createLog("EQUIPO");
    m.add("EA1OLD", "09:00");
    m.add("EA1XXX", "09:00");
    m.becomeMaster();
    a.join(m, "EQUIPO");
    b.join(m, "EQUIPO");
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 2, kWaitMs);
    const auto change = [](Station& s, const QString& what) {
        const QString value = what.section(':', 1);
        if (what == "delete")
            deleteAsOperator(s, "EA1XXX");
        else if (what.startsWith("comment"))
            editAsOperator(s, "EA1XXX", colComentarios, value);
        else if (what.startsWith("band"))
            editAsOperator(s, "EA1XXX", colBanda, value);
        else
            editAsOperator(s, "EA1XXX", colUTC, value);
    };
    // Both at once: neither message has arrived anywhere before the other change.
    change(a, mine);
    change(other == "M" ? m : b, theirs);

    const auto qso = [](Station& s) {
        const int row = s.rowOf("EA1XXX");
        if (row < 0)
            return s.grid().rowsOfCall("EA1XXX").isEmpty() ? QStringLiteral("none") : QStringLiteral("twice");
        return "EA1XXX@" + s.grid().cell(colUTC, row) + "/" + s.grid().cell(colBanda, row) + "#" +
               s.grid().cell(colComentarios, row);
    };
    const auto settled = [&] {
        if (qso(m) != qso(a) || qso(m) != qso(b)) return false;
        if (expected == "either")
            return qso(m) == "EA1XXX@09:00/40M#DE A" || qso(m) == "EA1XXX@09:00/40M#DE B";
        return qso(m) == expected;
    };
    const auto shown = [&] { return "M " + qso(m) + ", A " + qso(a) + ", B " + qso(b); };
    QTRY_VERIFY2_WITH_TIMEOUT(settled(), qPrintable(shown()), kWaitMs);
    QTest::qWait(200);
    QVERIFY2(settled(), qPrintable(shown()));
    // The operator whose change was overtaken is told, once; nobody else.
    if (told == "loser") told = qso(m).endsWith("DE A") ? "B" : "A";
    const auto notices = [](Station& s) {
        return s.app.notifier.balloons
            .filter("Aviso|Tu cambio del QSO con EA1XXX no se ha aplicado: otra estación había cambiado o "
                    "eliminado ese QSO.")
            .size();
    };
    const std::pair<QString, Station*> stations[] = {{"M", &m}, {"A", &a}, {"B", &b}};
    for (const auto& [name, s] : stations)
        QVERIFY2(notices(*s) == (name == told ? 1 : 0),
                 qPrintable(name + ": " + s->app.notifier.balloons.join('|')));
}

void TestSharingNetwork::deadLinkIsNoticedAndNothingIsLost() {
    Station m, a, b;
    m.createLog("EQUIPO");
    m.add("EA1OLD", "09:00");
    m.sharing->link().setTimings(quickTimings());
    m.becomeMaster();
    CuttableLink cable(m.sharing->link().listeningPort());
    a.sharing->link().setTimings(quickTimings());
    a.join(m, "EQUIPO");
    // A's messages go through the cable; its download goes straight to the master.
    a.app.settings.write(SharingSettings::kPortKey, QString::number(cable.port()));
    a.main->Desactivado1->trigger();
    QVERIFY(a.rejoin());
    b.join(m, "EQUIPO");
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(a.sharing->isSlave() && b.sharing->isSlave(), kWaitMs);
    a.add("EA1PRE", "09:30");
    QTRY_VERIFY_WITH_TIMEOUT(m.rowOf("EA1PRE") > 0 && b.rowOf("EA1PRE") > 0, kWaitMs);

    // The cable goes while both ends keep logging.
    cable.cut();
    for (int i = 0; i < 150; ++i) {
        a.add(QStringLiteral("EA1A%1").arg(i, 3, 10, QChar('0')),
              QStringLiteral("11:%1").arg(i % 60, 2, 10, QChar('0')));
        // Long comments, so the master's bytes outgrow what the kernels take in.
        QsoRequest r = typedQso(QStringLiteral("EA3M%1").arg(i, 3, 10, QChar('0')),
                                QStringLiteral("12:%1").arg(i % 60, 2, 10, QChar('0')));
        r.comment = QString(1000, QChar('X'));
        QVERIFY(m.main->logbook().addQso(r).ok());
    }
    // A delete and an edit by A's operator, written after A's QSOs have filled every
    // buffer on the way: the master never gets them.
    deleteAsOperator(a, "EA1OLD");
    editAsOperator(a, "EA1PRE", colComentarios, "EDITADO SIN RED");
    // Both ends see the link as gone, within the bounds, with the usual texts.
    QTRY_COMPARE_WITH_TIMEOUT(a.main->panelText(5), QStringLiteral("Desconectado del MASTER"), kWaitMs);
    QVERIFY(a.main->Desactivado1->isChecked() && !a.sharing->sharingActive());
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 1, kWaitMs);
    // The other slave got everything the master logged.
    QTRY_COMPARE_WITH_TIMEOUT(b.grid().qsoCount(), 152, kWaitMs);
    // What A logged meanwhile stays in its log.
    QVERIFY(a.rowOf("EA1A000") > 0 && a.rowOf("EA1A149") > 0);

    // A joins again, straight to the master: what it logged, deleted and edited reaches
    // every station.
    a.pointAt(m);
    QVERIFY(a.rejoin());
    const auto together = [&] {
        return m.grid().qsoCount() == 301 && m.contents() == a.contents() && m.contents() == b.contents();
    };
    const auto counts = [&] {
        return QStringLiteral("M %1, A %2, B %3 QSOs; %4")
            .arg(m.grid().qsoCount())
            .arg(a.grid().qsoCount())
            .arg(b.grid().qsoCount())
            .arg(a.app.prompter.texts().join('|'));
    };
    QTRY_VERIFY2_WITH_TIMEOUT(together(), qPrintable(counts()), 3 * kWaitMs);
    QVERIFY(m.rowOf("EA1OLD") < 0);
    QCOMPARE(m.grid().cell(colComentarios, m.rowOf("EA1PRE")), QStringLiteral("EDITADO SIN RED"));
}

void TestSharingNetwork::slaveThatLoggedAloneJoinsAgain() {
    Station m, a;
    m.createLog("EQUIPO");
    m.add("EA1OLD", "09:00");
    m.becomeMaster();
    a.join(m, "EQUIPO");
    QTRY_VERIFY_WITH_TIMEOUT(a.sharing->isSlave(), kWaitMs);
    a.add("EA1SHR", "09:30");
    QTRY_COMPARE_WITH_TIMEOUT(m.grid().qsoCount(), 2, kWaitMs);

    // Away from the master, both go on logging.
    a.main->Desactivado1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 0, kWaitMs);
    a.add("EA1AW1", "10:00");
    a.add("EA1AW2", "10:01");
    m.add("EA3MMM", "10:02");
    a.app.prompter.clear();

    QVERIFY2(a.rejoin(), qPrintable(a.app.prompter.texts().join('|')));
    // No dialog: the master was remembered; nothing the slave logged is gone.
    for (const ScriptedPrompter::Shown& shown : a.app.prompter.shown())
        QVERIFY(shown.what != "input");
    const QStringList expected = {"EA1AW1", "EA1AW2", "EA1OLD", "EA1SHR", "EA3MMM"};
    const auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    QTRY_COMPARE_WITH_TIMEOUT(sorted(m.calls()), expected, kWaitMs);
    QCOMPARE(sorted(a.calls()), expected);
    QCOMPARE(a.contents(), m.contents());
    // The operator is told, and the log as it was is kept under the name given.
    QTRY_VERIFY_WITH_TIMEOUT(
        a.app.prompter.lastText().startsWith("Tu log tenía 2 QSO que el MASTER no tenía"), kWaitMs);
    const QString copy = a.app.prompter.lastText().section("guardado como ", 1).chopped(1);
    QVERIFY2(copy.startsWith("EQUIPO_COPIA_"), qPrintable(a.app.prompter.lastText()));
    const GridLoadResult kept = loadGridDump(a.app.paths.logsDir() + "/" + copy + ".zlg");
    QVERIFY(kept.ok);
    QCOMPARE(kept.dump.store.rowCount(), 2 + 4);
    QVERIFY(QFile::exists(a.app.paths.logsDir() + "/" + copy + ".zlb"));

    // Joining again with nothing new asks nothing and keeps no further copy.
    a.main->Desactivado1->trigger();
    a.app.prompter.clear();
    QVERIFY(a.rejoin());
    QTest::qWait(50);
    QVERIFY(a.app.prompter.shown().isEmpty());
    QCOMPARE(QDir(a.app.paths.logsDir()).entryList({"*_COPIA_*.zlg"}).size(), 1);
}

void TestSharingNetwork::rejoinAfterACrashBringsBackNothingTheOthersChanged() {
    Station m, a, b;
    m.createLog("EQUIPO");
    for (const char* call : {"EA1D01", "EA1D02", "EA1E01", "EA1E02", "EA1KPT"})
        m.add(call, "09:00");
    m.becomeMaster();
    a.join(m, "EQUIPO");
    b.join(m, "EQUIPO");
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 2, kWaitMs);
    a.add("EA1A01", "09:10");
    QTRY_VERIFY_WITH_TIMEOUT(m.rowOf("EA1A01") > 0 && b.rowOf("EA1A01") > 0, kWaitMs);

    // A stops dead; meanwhile the others delete QSOs A holds, move others to another
    // time, and log new ones.
    a.restart("EQUIPO");
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 1, kWaitMs);
    deleteAsOperator(m, "EA1D01");
    deleteAsOperator(b, "EA1D02");
    deleteAsOperator(b, "EA1A01");
    editAsOperator(m, "EA1E01", colUTC, "09:31");
    editAsOperator(b, "EA1E02", colUTC, "09:32");
    m.add("EA3NEW", "09:40");
    b.add("EA2NEW", "09:41");
    // A, started again, logs before it joins: those QSOs are its to send.
    QCOMPARE(a.grid().qsoCount(), 6);
    a.add("EA1AWY", "09:50");
    a.main->logbook().writer().flush();
    a.restart("EQUIPO");
    a.add("EA1AW2", "09:51");

    QTRY_COMPARE_WITH_TIMEOUT(m.grid().qsoCount(), 5, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(b.contents() == m.contents(), kWaitMs);
    a.join(m, "EQUIPO");
    QTRY_VERIFY_WITH_TIMEOUT(a.sharing->isSlave(), kWaitMs);
    const QStringList expected = {"EA1AW2", "EA1AWY", "EA1E01", "EA1E02", "EA1KPT", "EA2NEW", "EA3NEW"};
    const auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    QTRY_COMPARE_WITH_TIMEOUT(sorted(m.calls()), expected, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(a.contents() == m.contents() && b.contents() == m.contents(), kWaitMs);
    // Nothing comes late.
    QTest::qWait(200);
    for (Station* s : {&m, &a, &b}) {
        QCOMPARE(sorted(s->calls()), expected);
        QCOMPARE(s->grid().cell(colUTC, s->rowOf("EA1E01")), QStringLiteral("09:31"));
        QCOMPARE(s->grid().cell(colUTC, s->rowOf("EA1E02")), QStringLiteral("09:32"));
    }
    // The operator hears what became of the old log, which is kept whole in a copy: of
    // its QSOs the master lacks, only those logged here count, not those the others
    // deleted or moved.
    QTRY_VERIFY2_WITH_TIMEOUT(a.app.prompter.lastText().startsWith(
                                  "Tu log tenía 2 QSO que el MASTER no tenía; se han enviado al MASTER 2."),
                              qPrintable(a.app.prompter.lastText()), kWaitMs);
    const QString copy = a.app.prompter.lastText().section("guardado como ", 1).chopped(1);
    const GridLoadResult kept = loadGridDump(a.app.paths.logsDir() + "/" + copy + ".zlg");
    QVERIFY2(kept.ok, qPrintable(copy));
    QCOMPARE(kept.dump.store.rowCount(), 2 + 8);

    // Joined, A logs and leaves again: only what it logs away goes at the next join.
    a.main->Desactivado1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 1, kWaitMs);
    deleteAsOperator(m, "EA1AWY");
    a.add("EA1AW3", "10:00");
    QVERIFY(a.rejoin());
    QTRY_VERIFY_WITH_TIMEOUT(m.rowOf("EA1AW3") > 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(a.contents() == m.contents() && b.contents() == m.contents(), kWaitMs);
    QCOMPARE(m.rowOf("EA1AWY"), -1);
    QTRY_VERIFY2_WITH_TIMEOUT(a.app.prompter.lastText().startsWith(
                                  "Tu log tenía 1 QSO que el MASTER no tenía; se han enviado al MASTER 1."),
                              qPrintable(a.app.prompter.lastText()), kWaitMs);
}

void TestSharingNetwork::masterLogsWhileSlaveDownloads() {
    Station m, s;
    m.createLog("EQUIPO");
    m.add("EA1OLD", "09:00");
    m.becomeMaster();
    // While the slave's download of the data file is being served, the master logs one
    // QSO that the file still carries and one that it no longer can.
    bool done = false;
    m.sharing->transferServer().setBeforeServe([&](const QString& path) {
        if (done || !path.endsWith(".zlg")) return;
        done = true;
        m.add("EA3INF", "10:00");
        QVERIFY(m.main->logbook().saveNow());
        m.add("EA3OUT", "10:01");
    });
    s.join(m, "EQUIPO");
    QVERIFY2(done, qPrintable(s.app.prompter.texts().join('|')));
    const QStringList expected = {"EA1OLD", "EA3INF", "EA3OUT"};
    QTRY_COMPARE_WITH_TIMEOUT(s.calls(), expected, kWaitMs);
    QTest::qWait(100);
    QCOMPARE(s.calls(), expected);
    QCOMPARE(s.contents(), m.contents());
}

void TestSharingNetwork::importIsRefusedWhileShared() {
    Station m;
    new TForm6(m.app.ctx, m.main, m.main);
    new TForm10(m.app.ctx, m.main, m.main);
    new TForm38(m.app.ctx, m.main, m.main);
    new TForm40(m.app.ctx, m.main, m.main);
    m.createLog("EQUIPO");
    m.becomeMaster();
    const QString why =
        QStringLiteral("No se puede importar mientras el log se comparte con otras estaciones.");
    for (const auto start : {&startAdifImport, &startCabrilloImport}) {
        m.app.prompter.clear();
        m.app.prompter.fileNext(m.app.dir.filePath("nada.adi"));
        start(m.app.ctx, m.main);
        QCOMPARE(m.app.prompter.lastText(), why);
        QVERIFY(!Form6->isVisible() && !Form10->isVisible());
    }
}

void TestSharingNetwork::joinThatCannotConnectEndsCleanly() {
    Station m, s;
    m.createLog("EQUIPO");
    m.becomeMaster();
    s.createLog("PROPIO");
    s.add("EA5OWN");
    // Nobody listens where the slave looks for its master.
    quint16 closedPort = 0;
    {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    s.pointAt(m);
    s.app.settings.write(SharingSettings::kPortKey, QString::number(closedPort));
    s.app.prompter.inputNext("127.0.0.1");
    s.app.prompter.inputNext("EQUIPO");
    QSignalSpy joined(s.sharing, &LogSharingWiring::joinFinished);
    s.main->Esclavo1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(joined.size(), 1, kWaitMs);
    QCOMPARE(joined[0][0].toBool(), false);
    // What failed, in words; whole in the panel's tooltip and balloon, and in the panel
    // itself once the window leaves it room.
    const QString failed = QStringLiteral("Error de conexión con MASTER: nadie escucha en ese puerto");
    QCOMPARE(s.main->panelText(5), failed);
    auto* panel = s.main->findChild<QLabel*>(QStringLiteral("StatusPanel5"));
    QVERIFY(panel);
    QCOMPARE(panel->toolTip(), failed);
    s.main->resize(1900, 700);
    s.main->show();
    QTRY_VERIFY_WITH_TIMEOUT(panel->width() > panel->fontMetrics().horizontalAdvance(failed), kWaitMs);
    QCOMPARE(s.app.notifier.balloons.last(), "Alerta|" + failed);
    QVERIFY(s.main->Desactivado1->isChecked() && !s.sharing->sharingActive() && !s.sharing->joining());
    QCOMPARE(s.main->logName(), QStringLiteral("PROPIO"));
    QVERIFY(!QFile::exists(s.app.paths.logsDir() + "/EQUIPO.zlg"));
    // The operator tries again with the right port: the join goes through.
    s.join(m, "EQUIPO");
    QTRY_VERIFY_WITH_TIMEOUT(s.sharing->isSlave(), kWaitMs);
    QCOMPARE(s.main->logName(), QStringLiteral("EQUIPO"));
}

QTEST_MAIN(TestSharingNetwork)
#include "tst_sharing_network.moc"
