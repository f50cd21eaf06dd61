// A station that comes back to a shared log, on a real network on loopback: after its
// link was cut with messages on the way, after its master was killed and started again,
// and after another station became the master. Whatever the others deleted, moved or
// edited meanwhile stays so; what it did itself, before the drop or while away, reaches
// every station once.
#include "network/sharing/sharing_test_support.h"
#include "support/file_size_limit.h"
#include "support/main_controls.h"

#include "logbook/log_grid_model.h"
#include "network/sharing/rejoin_journal.h"
#include "network/sync_message.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

using namespace zel;
using namespace zel::test;

namespace {

// Stands between a slave and its master. `hold` stops passing bytes on (they stay on
// the way, as on a link that has just gone); `kill` drops both connections at once.
class KillableProxy : public QObject {
  public:
    explicit KillableProxy(quint16 masterPort) : masterPort_(masterPort) {
        QVERIFY(server_.listen(QHostAddress::LocalHost, 0));
        connect(&server_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* down = server_.nextPendingConnection()) {
                auto* up = new QTcpSocket(this);
                up->connectToHost(QHostAddress::LocalHost, masterPort_);
                down->setParent(this);
                pairs_.append(std::make_pair(down, up));
                connect(down, &QTcpSocket::readyRead, this, [this, down, up] { pass(down, up); });
                connect(up, &QTcpSocket::readyRead, this, [this, down, up] { pass(up, down); });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    void hold() { held_ = true; }
    void kill() {
        server_.close();
        for (const auto& [down, up] : std::exchange(pairs_, {})) {
            down->abort();
            up->abort();
        }
    }

  private:
    void pass(QTcpSocket* from, QTcpSocket* to) {
        if (!held_) to->write(from->readAll());
    }
    QTcpServer server_;
    quint16 masterPort_;
    bool held_ = false;
    QList<std::pair<QTcpSocket*, QTcpSocket*>> pairs_;
};

// "Eli&minar QSO" on the row holding `call` (on `band` when given), as the operator does it.
void deleteAsOperator(Station& s, const QString& call, const QString& band = {}) {
    int row = -1;
    for (int r : s.grid().rowsOfCall(call))
        if (band.isEmpty() || s.grid().cell(colBanda, r) == band) row = r;
    QVERIFY(row > 0);
    ui(s.main).StringGrid1->selectRow(LogGridModel::viewRow(row));
    s.app.prompter.answerNext(Prompter::Answer::Yes);
    s.main->EliminarQSOClick();
}

// The editor's "&Guardar" on the row holding `call`: the row is rewritten, then sent.
void editAsOperator(Station& s, const QString& call, int column, const QString& value,
                    const QString& band = {}) {
    int row = -1;
    for (int r : s.grid().rowsOfCall(call))
        if (band.isEmpty() || s.grid().cell(colBanda, r) == band) row = r;
    QVERIFY(row > 0);
    LogRow cells = s.grid().row(row);
    cells[column] = value;
    QVERIFY(s.main->logbook().replaceQso(row, cells));
    sendSyncEdit(s.main, row);
}

QStringList sorted(QStringList l) {
    l.sort();
    return l;
}

// Every QSO of a station as call@time/band#comment, the same on every station when
// they agree.
QStringList qsos(Station& s) {
    QStringList out;
    for (int r = 1; r <= s.grid().qsoCount(); ++r)
        out << s.grid().cell(colDistintivo, r) + "@" + s.grid().cell(colUTC, r) + "/" +
                   s.grid().cell(colBanda, r) + "#" + s.grid().cell(colComentarios, r);
    return sorted(out);
}

// The stations hold the same QSOs, and those are `expected`.
bool agree(std::initializer_list<Station*> stations, const QStringList& expected) {
    for (Station* s : stations)
        if (qsos(*s) != expected) return false;
    return true;
}

QString show(std::initializer_list<Station*> stations) {
    QStringList out;
    for (Station* s : stations)
        out << qsos(*s).join(' ');
    return out.join("\n  ");
}

// A joins M's log "EQUIPO"; from then on A's messages go through `proxy`, its downloads
// straight to the master.
bool joinThrough(Station& a, Station& m, const KillableProxy& proxy) {
    a.join(m, "EQUIPO");
    a.app.settings.write(SharingSettings::kPortKey, QString::number(proxy.port()));
    a.main->Desactivado1->trigger();
    return a.rejoin();
}

// A team on the log "EQUIPO": M the master with one old QSO, A and B joined as slaves.
void startTeam(Station& m, Station& a, Station& b) {
    m.createLog("EQUIPO");
    m.add("EA1OLD", "09:00");
    m.becomeMaster();
    a.join(m, "EQUIPO");
    b.join(m, "EQUIPO");
}

} // namespace

class TestSharingRejoin : public QObject {
    Q_OBJECT
  private slots:
    void linkCutWithMessagesOnTheWay();
    void masterKilledAndStartedAgain();
    void formerMasterJoinsTheNewOne();
    void sameCallSameMinuteTwoBands();
    void changeTheMasterHadIsNotMadeAgain_data();
    void changeTheMasterHadIsNotMadeAgain();
    void laterChangeAwayIsNotRefusedForAnEarlierOne();
    void oneRefusedChangeIsToldInTheSingular();
    void clockSteppedBackLosesNothingOnTheWay();
    void changeIsConfirmedOnceTheMasterLogIsWritten_data();
    void changeIsConfirmedOnceTheMasterLogIsWritten();
};

void TestSharingRejoin::linkCutWithMessagesOnTheWay() {
    Station m, a, b;
    m.createLog("EQUIPO");
    for (const char* call : {"EA1OLD", "EA1XXX", "EA1YYY"})
        m.add(call, "09:00");
    m.becomeMaster();
    KillableProxy proxy(m.sharing->link().listeningPort());
    QVERIFY(joinThrough(a, m, proxy));
    b.join(m, "EQUIPO");
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 2, kWaitMs);

    // A logs and edits in step with the others.
    for (const char* call : {"EA1A01", "EA1A02", "EA1A03", "EA1A04"})
        a.add(call, "10:00");
    editAsOperator(a, "EA1OLD", colComentarios, "DE A");
    QTRY_VERIFY_WITH_TIMEOUT(b.rowOf("EA1A04") > 0 && m.rowOf("EA1A04") > 0, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(b.grid().cell(colComentarios, b.rowOf("EA1OLD")), QStringLiteral("DE A"),
                              kWaitMs);

    // The link goes with two QSOs and an edit of A on the way, then drops.
    proxy.hold();
    a.add("EA1A05", "10:05");
    a.add("EA1A06", "10:06");
    editAsOperator(a, "EA1A04", colComentarios, "EN CAMINO");
    QTest::qWait(50);
    proxy.kill();
    QTRY_COMPARE_WITH_TIMEOUT(a.main->panelText(5), QStringLiteral("Desconectado del MASTER"), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 1, kWaitMs);
    QCOMPARE(m.rowOf("EA1A05"), -1);

    // Meanwhile the others delete and move QSOs A logged just before, and edit after A.
    deleteAsOperator(m, "EA1A01");
    deleteAsOperator(b, "EA1A02");
    editAsOperator(b, "EA1A03", colUTC, "10:33");
    editAsOperator(b, "EA1OLD", colComentarios, "DE B DESPUES");
    // And A, away, deletes one QSO, corrects a comment and logs one more.
    deleteAsOperator(a, "EA1XXX");
    editAsOperator(a, "EA1YYY", colComentarios, "CORREGIDO SIN RED");
    a.add("EA1A07", "10:07");

    a.pointAt(m);
    a.app.prompter.clear();
    QVERIFY(a.rejoin());
    const QStringList expected = {"EA1A03@10:33/40M#",
                                  "EA1A04@10:00/40M#EN CAMINO",
                                  "EA1A05@10:05/40M#",
                                  "EA1A06@10:06/40M#",
                                  "EA1A07@10:07/40M#",
                                  "EA1OLD@09:00/40M#DE B DESPUES",
                                  "EA1YYY@09:00/40M#CORREGIDO SIN RED"};
    QTRY_VERIFY2_WITH_TIMEOUT(agree({&m, &a, &b}, expected), qPrintable(show({&m, &a, &b})), 3 * kWaitMs);
    QTest::qWait(100);
    QVERIFY2(agree({&m, &a, &b}, expected), qPrintable(show({&m, &a, &b})));
    // Counted are A's own QSOs the master lacked, not those the others deleted.
    QTRY_VERIFY2_WITH_TIMEOUT(a.app.prompter.lastText().startsWith(
                                  "Tu log tenía 3 QSO que el MASTER no tenía; se han enviado al MASTER 3."),
                              qPrintable(a.app.prompter.texts().join('|')), kWaitMs);
}

void TestSharingRejoin::masterKilledAndStartedAgain() {
    Station m, a, b;
    startTeam(m, a, b);
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 2, kWaitMs);
    for (const char* call : {"EA1A01", "EA1A02", "EA1A03"})
        a.add(call, "10:00");
    QTRY_VERIFY_WITH_TIMEOUT(m.rowOf("EA1A03") > 0 && b.rowOf("EA1A03") > 0, kWaitMs);

    // The master stops dead and is started again as master on the same log; then it
    // deletes and moves what A logged just before.
    m.restart("EQUIPO");
    QTRY_COMPARE_WITH_TIMEOUT(a.main->panelText(5), QStringLiteral("Desconectado del MASTER"), kWaitMs);
    m.becomeMaster();
    b.pointAt(m);
    QVERIFY(b.rejoin());
    deleteAsOperator(m, "EA1A01");
    editAsOperator(m, "EA1A02", colUTC, "10:22");
    QTRY_VERIFY_WITH_TIMEOUT(b.rowOf("EA1A01") < 0, kWaitMs);

    a.pointAt(m);
    QVERIFY(a.rejoin());
    const QStringList expected = {"EA1A02@10:22/40M#", "EA1A03@10:00/40M#", "EA1OLD@09:00/40M#"};
    QTRY_VERIFY2_WITH_TIMEOUT(agree({&m, &a, &b}, expected), qPrintable(show({&m, &a, &b})), 3 * kWaitMs);
    QTest::qWait(100);
    QVERIFY2(agree({&m, &a, &b}, expected), qPrintable(show({&m, &a, &b})));
}

void TestSharingRejoin::formerMasterJoinsTheNewOne() {
    Station m, a, b;
    startTeam(m, a, b);
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 2, kWaitMs);
    m.add("EA3M01", "10:00");
    m.add("EA3M02", "10:00");
    a.add("EA1A01", "10:01");
    QTRY_VERIFY_WITH_TIMEOUT(b.rowOf("EA3M02") > 0 && b.rowOf("EA1A01") > 0 && a.rowOf("EA3M02") > 0,
                             kWaitMs);

    // The master dies; B takes over and A joins it; B deletes and moves QSOs M and A
    // logged just before.
    m.restart("EQUIPO");
    QTRY_VERIFY_WITH_TIMEOUT(!a.sharing->isSlave() && !b.sharing->isSlave(), kWaitMs);
    b.becomeMaster();
    a.pointAt(b);
    QVERIFY(a.rejoin());
    deleteAsOperator(b, "EA3M01");
    editAsOperator(b, "EA3M02", colUTC, "10:22");
    deleteAsOperator(b, "EA1A01");
    m.add("EA3M03", "10:03");

    // M comes back as a slave of B.
    m.join(b, "EQUIPO");
    const QStringList expected = {"EA1OLD@09:00/40M#", "EA3M02@10:22/40M#", "EA3M03@10:03/40M#"};
    QTRY_VERIFY2_WITH_TIMEOUT(agree({&m, &a, &b}, expected), qPrintable(show({&m, &a, &b})), 3 * kWaitMs);
    QTest::qWait(100);
    QVERIFY2(agree({&m, &a, &b}, expected), qPrintable(show({&m, &a, &b})));
}

void TestSharingRejoin::sameCallSameMinuteTwoBands() {
    Station m, a, b;
    startTeam(m, a, b);
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 2, kWaitMs);

    // A and B work one station in one minute on two bands, before hearing of each other:
    // each holds the other's QSO under another number.
    QsoRequest on20 = typedQso("EA9X0", "12:00"), on40 = typedQso("EA9X0", "12:00");
    on20.band = "20M";
    on20.frequency = "14.200";
    QVERIFY(a.main->logbook().addQso(on20).ok());
    QVERIFY(b.main->logbook().addQso(on40).ok());
    for (Station* s : {&m, &a, &b})
        QTRY_COMPARE_WITH_TIMEOUT(s->grid().qsoCount(), 3, kWaitMs);

    // A deletes its 20M QSO while B comments its 40M one.
    deleteAsOperator(a, "EA9X0", "20M");
    editAsOperator(b, "EA9X0", colComentarios, "EN 40", "40M");
    const QStringList expected = {"EA1OLD@09:00/40M#", "EA9X0@12:00/40M#EN 40"};
    QTRY_VERIFY2_WITH_TIMEOUT(agree({&m, &a, &b}, expected), qPrintable(show({&m, &a, &b})), kWaitMs);
    QTest::qWait(100);
    QVERIFY2(agree({&m, &a, &b}, expected), qPrintable(show({&m, &a, &b})));
}

void TestSharingRejoin::changeTheMasterHadIsNotMadeAgain_data() {
    QTest::addColumn<QString>("story");
    QTest::addColumn<QString>("drop");
    QTest::addColumn<QString>("expected");
    const QStringList stories = {"band moved back", "comment changed back", "deleted and logged again",
                                 "slip and its fix"};
    const QStringList expected = {"EA1XXX@09:00/40M#", "EA1XXX@09:00/40M#", "EA1XXX@09:00/40M#",
                                  "EA1XXX@09:05/40M#"};
    for (const char* drop : {"cut", "restart", "change"})
        for (int i = 0; i < stories.size(); ++i)
            QTest::addRow("%s, %s", qPrintable(stories[i]), drop) << stories[i] << drop << expected[i];
}

void TestSharingRejoin::changeTheMasterHadIsNotMadeAgain() {
    QFETCH(QString, story);
    QFETCH(QString, drop);
    QFETCH(QString, expected);
    Station m, a, b;
    m.createLog("EQUIPO");
    m.add("EA1OLD", "09:00");
    m.add("EA1XXX", "09:00");
    m.becomeMaster();
    KillableProxy proxy(m.sharing->link().listeningPort());
    QVERIFY(joinThrough(a, m, proxy));
    b.join(m, "EQUIPO");
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 2, kWaitMs);

    // A changes the QSO and every station has it; then the others change it again.
    const auto everywhere = [&](const QStringList& qsos) {
        QTRY_VERIFY2_WITH_TIMEOUT(agree({&m, &a, &b}, qsos), qPrintable(show({&m, &a, &b})), kWaitMs);
    };
    if (story == "band moved back") {
        editAsOperator(a, "EA1XXX", colBanda, "20M");
        everywhere({"EA1OLD@09:00/40M#", "EA1XXX@09:00/20M#"});
        editAsOperator(b, "EA1XXX", colBanda, "40M");
    } else if (story == "comment changed back") {
        editAsOperator(a, "EA1XXX", colComentarios, "DE A");
        everywhere({"EA1OLD@09:00/40M#", "EA1XXX@09:00/40M#DE A"});
        editAsOperator(b, "EA1XXX", colComentarios, "");
    } else if (story == "deleted and logged again") {
        deleteAsOperator(a, "EA1XXX");
        everywhere({"EA1OLD@09:00/40M#"});
        b.add("EA1XXX", "09:00");
    } else {
        editAsOperator(a, "EA1XXX", colBanda, "20M");
        everywhere({"EA1OLD@09:00/40M#", "EA1XXX@09:00/20M#"});
        editAsOperator(a, "EA1XXX", colBanda, "40M");
        everywhere({"EA1OLD@09:00/40M#", "EA1XXX@09:00/40M#"});
        editAsOperator(b, "EA1XXX", colUTC, "09:05");
    }
    const QStringList final = {"EA1OLD@09:00/40M#", expected};
    everywhere(final);

    // A's link drops at once, and A joins again.
    a.app.prompter.clear();
    if (drop == "cut") {
        proxy.kill();
        QTRY_COMPARE_WITH_TIMEOUT(a.main->panelText(5), QStringLiteral("Desconectado del MASTER"), kWaitMs);
        a.pointAt(m);
        QVERIFY(a.rejoin());
    } else if (drop == "restart") {
        m.restart("EQUIPO");
        // The master's connections go with it, the one through the proxy too.
        proxy.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!a.sharing->isSlave() && !b.sharing->isSlave(), kWaitMs);
        m.becomeMaster();
        b.pointAt(m);
        QVERIFY(b.rejoin());
        a.pointAt(m);
        QVERIFY(a.rejoin());
    } else {
        m.restart("EQUIPO");
        // The master's connections go with it, the one through the proxy too.
        proxy.kill();
        QTRY_VERIFY_WITH_TIMEOUT(!a.sharing->isSlave() && !b.sharing->isSlave(), kWaitMs);
        b.becomeMaster();
        a.pointAt(b);
        QVERIFY(a.rejoin());
        m.join(b, "EQUIPO");
    }
    QTest::qWait(200);
    QVERIFY2(agree({&m, &a, &b}, final), qPrintable(show({&m, &a, &b})));
    // Nothing of A's was refused: it had all arrived.
    QVERIFY2(!a.app.prompter.texts().join('|').contains("no se ha"),
             qPrintable(a.app.prompter.texts().join('|')));
}

void TestSharingRejoin::laterChangeAwayIsNotRefusedForAnEarlierOne() {
    Station m, a, b;
    m.createLog("EQUIPO");
    m.add("EA1XXX", "09:00");
    m.becomeMaster();
    KillableProxy proxy(m.sharing->link().listeningPort());
    QVERIFY(joinThrough(a, m, proxy));
    b.join(m, "EQUIPO");
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 2, kWaitMs);
    // A moves the QSO to 20M, B moves it back; then A's link goes and A, away, comments it.
    editAsOperator(a, "EA1XXX", colBanda, "20M");
    QTRY_VERIFY2_WITH_TIMEOUT(agree({&m, &a, &b}, {"EA1XXX@09:00/20M#"}), qPrintable(show({&m, &a, &b})),
                              kWaitMs);
    editAsOperator(b, "EA1XXX", colBanda, "40M");
    QTRY_VERIFY2_WITH_TIMEOUT(agree({&m, &a, &b}, {"EA1XXX@09:00/40M#"}), qPrintable(show({&m, &a, &b})),
                              kWaitMs);
    proxy.kill();
    QTRY_COMPARE_WITH_TIMEOUT(a.main->panelText(5), QStringLiteral("Desconectado del MASTER"), kWaitMs);
    editAsOperator(a, "EA1XXX", colComentarios, "SIN RED");
    a.pointAt(m);
    a.app.prompter.clear();
    QVERIFY(a.rejoin());
    QTRY_VERIFY2_WITH_TIMEOUT(agree({&m, &a, &b}, {"EA1XXX@09:00/40M#SIN RED"}),
                              qPrintable(show({&m, &a, &b})), kWaitMs);
    QTest::qWait(100);
    QVERIFY2(agree({&m, &a, &b}, {"EA1XXX@09:00/40M#SIN RED"}), qPrintable(show({&m, &a, &b})));
    QVERIFY2(!a.app.prompter.texts().join('|').contains("no se ha"),
             qPrintable(a.app.prompter.texts().join('|')));
}

void TestSharingRejoin::oneRefusedChangeIsToldInTheSingular() {
    Station m, a, b;
    startTeam(m, a, b);
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 2, kWaitMs);
    // A, away, comments a QSO that B comments meanwhile: B's word stays.
    a.main->Desactivado1->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 1, kWaitMs);
    editAsOperator(a, "EA1OLD", colComentarios, "SIN RED");
    editAsOperator(b, "EA1OLD", colComentarios, "DE B");
    QTRY_COMPARE_WITH_TIMEOUT(m.grid().cell(colComentarios, m.rowOf("EA1OLD")), QStringLiteral("DE B"),
                              kWaitMs);
    a.app.prompter.clear();
    QVERIFY(a.rejoin());
    QTRY_VERIFY2_WITH_TIMEOUT(a.app.prompter.lastText().startsWith(
                                  "1 cambio que hiciste sin conexión no se ha aplicado: otra estación había "
                                  "cambiado o eliminado ese QSO."),
                              qPrintable(a.app.prompter.texts().join('|')), kWaitMs);
    QVERIFY(agree({&m, &a, &b}, {"EA1OLD@09:00/40M#DE B"}));
}

void TestSharingRejoin::clockSteppedBackLosesNothingOnTheWay() {
    Station m, a;
    m.createLog("EQUIPO");
    m.add("EA1OLD", "09:00");
    m.becomeMaster();
    KillableProxy proxy(m.sharing->link().listeningPort());
    QVERIFY(joinThrough(a, m, proxy));
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 1, kWaitMs);
    a.add("EA1A01", "10:00");
    QTRY_VERIFY_WITH_TIMEOUT(m.rowOf("EA1A01") > 0, kWaitMs);

    // A's clock is put back ten minutes (a time correction); A logs on while its last
    // QSOs are still on the way, and the link goes.
    a.app.clock.setUtc(a.app.clock.nowUtc().addSecs(-600));
    proxy.hold();
    for (const char* call : {"EA1A02", "EA1A03", "EA1A04", "EA1A05"})
        a.add(call, "10:01");
    QTest::qWait(50);
    proxy.kill();
    QTRY_COMPARE_WITH_TIMEOUT(a.main->panelText(5), QStringLiteral("Desconectado del MASTER"), kWaitMs);
    QCOMPARE(m.rowOf("EA1A02"), -1);

    a.pointAt(m);
    a.app.prompter.clear();
    QVERIFY(a.rejoin());
    const QStringList expected = {"EA1A01@10:00/40M#", "EA1A02@10:01/40M#", "EA1A03@10:01/40M#",
                                  "EA1A04@10:01/40M#", "EA1A05@10:01/40M#", "EA1OLD@09:00/40M#"};
    QTRY_VERIFY2_WITH_TIMEOUT(agree({&m, &a}, expected), qPrintable(show({&m, &a})), 3 * kWaitMs);
    QTRY_VERIFY2_WITH_TIMEOUT(a.app.prompter.lastText().startsWith(
                                  "Tu log tenía 4 QSO que el MASTER no tenía; se han enviado al MASTER 4."),
                              qPrintable(a.app.prompter.texts().join('|')), kWaitMs);
}

void TestSharingRejoin::changeIsConfirmedOnceTheMasterLogIsWritten_data() {
    QTest::addColumn<bool>("killed");
    QTest::newRow("master killed before its log is written") << true;
    QTest::newRow("master log written on the retry") << false;
}

// A master saves its log in the background; the change of a slave it applied is recorded
// as applied (NAME.zle) and confirmed to that slave only once the log holding it is on
// disk. Until then the slave keeps it in its journal, and a master killed meanwhile gets
// it again at the rejoin.
void TestSharingRejoin::changeIsConfirmedOnceTheMasterLogIsWritten() {
    QFETCH(bool, killed);
    Station m, a;
    m.createLog("EQUIPO");
    // A log bigger than the journal and the tombstones: a file size limit holds its write
    // back alone.
    for (int i = 0; i < 40; ++i)
        m.add(QString("EA1O%1").arg(i, 2, 10, QLatin1Char('0')), "09:00");
    m.becomeMaster();
    a.join(m, "EQUIPO");
    QTRY_COMPARE_WITH_TIMEOUT(m.sharing->link().slaveCount(), 1, kWaitMs);
    m.main->logbook().writer().flush();
    const QString masterLog = m.main->logbook().session().rutaLog;
    const QString masterApplied = RejoinJournal::tombstonesForLog(masterLog);
    const QString slaveJournal = RejoinJournal::pathForLog(a.main->logbook().session().rutaLog);
    const auto pending = [&] {
        QList<JournalEntry> entries;
        RejoinJournal::read(slaveJournal, &entries);
        QString id;
        for (const JournalEntry& e : entries)
            if (e.after.value(colDistintivo) == "EA1A01") id = e.id;
        return id;
    };
    ProgramInterfaceWiring* slaveApi = programInterfaceOf(a.main);
    QVERIFY(slaveApi);
    QSignalSpy marker(slaveApi, &ProgramInterfaceWiring::awardsListReplaced);

    QString id;
    {
        FileSizeLimit full(QFileInfo(masterLog).size());
        QVERIFY(full.ok());
        a.add("EA1A01", "10:00");
        QTRY_VERIFY_WITH_TIMEOUT(m.rowOf("EA1A01") > 0, kWaitMs);
        m.main->logbook().writer().flush();
        QCOMPARE(m.main->logbook().writer().failedFiles(), QStringList{masterLog});
        // What the master sends that slave from now on waits behind the confirmation, so
        // the slave reads everything in the order the master did it.
        m.sharing->link().send(SyncCommand::Diploma, syncAwardsMessage({"DME"}));
        QTest::qWait(300);
        id = pending();
        QVERIFY2(!id.isEmpty(), "the slave dropped a change its master has not saved");
        QCOMPARE(marker.size(), 0);
        QVERIFY(!RejoinJournal::readAppliedChanges(masterApplied).contains(id));
        if (killed) m.restart("EQUIPO");
    }
    if (!killed) {
        QCOMPARE(m.main->logbook().writer().retryFailed(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(marker.size(), 1, kWaitMs);
        QVERIFY(pending().isEmpty());
        QVERIFY(RejoinJournal::readAppliedChanges(masterApplied).contains(id));
        QVERIFY(loadGridDump(masterLog).dump.store.rows().size() > 42);
        return;
    }
    QCOMPARE(m.rowOf("EA1A01"), -1);
    QTRY_COMPARE_WITH_TIMEOUT(a.main->panelText(5), QStringLiteral("Desconectado del MASTER"), kWaitMs);
    m.becomeMaster();
    a.pointAt(m);
    QVERIFY(a.rejoin());
    QTRY_VERIFY_WITH_TIMEOUT(m.rowOf("EA1A01") > 0, 3 * kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(a.grid().qsoCount(), 41, kWaitMs);
    QCOMPARE(m.grid().qsoCount(), 41);
    QCOMPARE(a.contents(), m.contents());
}

QTEST_MAIN(TestSharingRejoin)
#include "tst_sharing_rejoin.moc"
