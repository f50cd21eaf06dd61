// What a rejoining slave sends again, and which kept-back LOG its download already holds.
#include "network/network_test_support.h"

#include "logbook/log_files.h"
#include "network/field_token.h"
#include "network/sharing/log_reconcile.h"
#include "network/sharing/rejoin_journal.h"

#include <QDateTime>
#include <QTest>

using namespace zel;
using namespace zel::test;

namespace {

// A whole grid dump: titles, one row per "CALL@hh:nn/BAND", the entry row.
QList<LogRow> rowsOf(const QStringList& qsos) {
    QList<LogRow> rows{LogGrid::titleRow()};
    for (const QString& q : qsos) {
        LogRow r = LogGrid::emptyRow();
        r[colDistintivo] = q.section('@', 0, 0);
        r[colUTC] = q.section('@', 1).section('/', 0, 0);
        r[colBanda] = q.section('/', 1);
        r[colFecha] = "2026/12/14";
        r[colModo] = "SSB";
        rows << r;
    }
    rows << LogGrid::emptyRow();
    return rows;
}

// One QSO row of "CALL@hh:nn/BAND" with an optional "#comment".
LogRow qsoRow(const QString& q) {
    LogRow r = rowsOf({q.section('#', 0, 0)})[1];
    r[colComentarios] = q.section('#', 1);
    return r;
}

// What a step does, as the table of cases writes it.
QString describe(const RejoinReconciler::Step& step, const LogGrid& grid) {
    using K = RejoinReconciler::Step::Kind;
    switch (step.kind) {
    case K::Nothing:
        return "nada";
    case K::Refused:
        return "rechazado";
    case K::Log:
        return "LOG " + step.cells[colDistintivo] + "@" + step.cells[colUTC] + "/" + step.cells[colBanda];
    case K::Delete:
        return "ELIMINAR " + grid.cell(colDistintivo, step.row) + "@" + grid.cell(colUTC, step.row) + "/" +
               grid.cell(colBanda, step.row);
    case K::Edit:
        return "EDITAR " + grid.cell(colDistintivo, step.row) + "@" + grid.cell(colUTC, step.row) + "/" +
               grid.cell(colBanda, step.row) + " -> " + step.cells[colDistintivo] + "@" + step.cells[colUTC] +
               "/" + step.cells[colBanda] + "#" + step.cells[colComentarios];
    }
    return {};
}

QStringList callsOf(const QList<LogRow>& rows) {
    QStringList out;
    for (const LogRow& r : rows)
        out << r[colDistintivo] + "/" + r[colBanda];
    return out;
}

// Tombstones written "from>to" ("from>" for a delete).
QList<QsoTombstone> tombstonesOf(const QStringList& texts) {
    QList<QsoTombstone> out;
    for (const QString& t : texts)
        out.append({t.section('>', 0, 0), t.section('>', 1)});
    return out;
}

// A journal entry written "+QSO" (logged), "-QSO" (deleted) or "QSO>QSO" (edited).
JournalEntry journalEntry(const QString& change) {
    JournalEntry e;
    if (change.startsWith('+')) {
        e.after = qsoRow(change.mid(1));
    } else if (change.startsWith('-')) {
        e.kind = JournalEntry::Kind::Delete;
        e.before = qsoRow(change.mid(1));
    } else {
        e.kind = JournalEntry::Kind::Edit;
        e.before = qsoRow(change.section('>', 0, 0));
        e.after = qsoRow(change.section('>', 1));
    }
    return e;
}

} // namespace

class TestLogReconcile : public QObject {
    Q_OBJECT
  private slots:
    void missingQsosAreCounted_data();
    void missingQsosAreCounted();
    void contestRowIsLoggedAgainAsItWas();
    void keptBackLogAlreadyInTheDownload_data();
    void keptBackLogAlreadyInTheDownload();
    void journalKeepsWhatWasLoggedAway();
    void confirmedChangeWaitsForItsConfirmation_data();
    void confirmedChangeWaitsForItsConfirmation();
    void changeIsMadeAgainOnlyWhenTheMasterLacksIt_data();
    void changeIsMadeAgainOnlyWhenTheMasterLacksIt();
    void changeTheMasterAppliedIsNeverMadeAgain_data();
    void changeTheMasterAppliedIsNeverMadeAgain();
    void emptyAndOlderJournalsReadBack();
};

void TestLogReconcile::missingQsosAreCounted_data() {
    QTest::addColumn<QStringList>("slave");
    QTest::addColumn<QStringList>("master");
    QTest::addColumn<QStringList>("missing");
    QTest::newRow("same log") << QStringList{"EA1A@10:00/20M"} << QStringList{"EA1A@10:00/20M"}
                              << QStringList{};
    QTest::newRow("logged while away")
        << QStringList{"EA1A@10:00/20M", "EA1B@10:05/20M"} << QStringList{"EA1A@10:00/20M", "EA3M@10:06/40M"}
        << QStringList{"EA1B/20M"};
    QTest::newRow("same call and minute on another band")
        << QStringList{"EA1A@10:00/20M", "EA1A@10:00/40M"} << QStringList{"EA1A@10:00/20M"}
        << QStringList{"EA1A/40M"};
    QTest::newRow("twice here, once there") << QStringList{"EA1A@10:00/20M", "EA1A@10:00/20M"}
                                            << QStringList{"EA1A@10:00/20M"} << QStringList{"EA1A/20M"};
    QTest::newRow("nothing here") << QStringList{} << QStringList{"EA1A@10:00/20M"} << QStringList{};
}

void TestLogReconcile::missingQsosAreCounted() {
    QFETCH(QStringList, slave);
    QFETCH(QStringList, master);
    QFETCH(QStringList, missing);
    QCOMPARE(callsOf(qsosMissingFrom(rowsOf(slave), rowsOf(master))), missing);
}

void TestLogReconcile::contestRowIsLoggedAgainAsItWas() {
    // A contest QSO logged on the slave, sent serial 012, logged again on a log that has
    // other QSOs: the same RST cells, whatever serial that log would send now.
    Logbook book;
    QTemporaryDir dir;
    openTemporaryLog(book, dir);
    book.intercambio = "numeral";
    QsoRequest first = typedQso("EA9XXX");
    first.exchangeEnabled = true;
    first.exchange = "7";
    QVERIFY(book.addQso(first).ok());
    LogRow row = book.grid().row(1);
    row[colDistintivo] = "EA1ABC";
    row[colRSTRecibido] = "59 005";
    row[colRSTEnviado] = "57 012";
    const QsoRequest again = requestFromRow(row, true);
    QCOMPARE(again.rstReceived, QStringLiteral("59"));
    QCOMPARE(again.exchange, QStringLiteral("005"));
    QCOMPARE(again.sentExchange, QStringLiteral("012"));
    const QsoAddOutcome out = book.addQso(again);
    QVERIFY(out.ok());
    QCOMPARE(out.cells[colRSTRecibido], QStringLiteral("59 005"));
    QCOMPARE(out.cells[colRSTEnviado], QStringLiteral("57 012"));
    for (int c :
         {colDistintivo, colUTC, colFecha, colBanda, colModo, colOperador, colFrecuencia, colComentarios})
        QCOMPARE(out.cells[c], row[c]);
    // Outside a contest the RSTs stay whole.
    const QsoRequest plain = requestFromRow(row, false);
    QCOMPARE(plain.rstReceived, QStringLiteral("59 005"));
    QVERIFY(!plain.exchangeEnabled);
    book.writer().flush();
}

void TestLogReconcile::keptBackLogAlreadyInTheDownload_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("time");
    QTest::addColumn<bool>("held");
    QTest::newRow("the same QSO") << "40M"
                                  << "1015" << true;
    QTest::newRow("six-digit time") << "40M"
                                    << "101530" << true;
    QTest::newRow("another band") << "20M"
                                  << "1015" << false;
    QTest::newRow("another minute") << "40M"
                                    << "1016" << false;
}

void TestLogReconcile::keptBackLogAlreadyInTheDownload() {
    QFETCH(QString, band);
    QFETCH(QString, time);
    QFETCH(bool, held);
    Logbook book;
    QTemporaryDir dir;
    openTemporaryLog(book, dir);
    QVERIFY(book.addQso(typedQso("EA1ABC")).ok());
    const QString inner = adif("BAND", band) + adif("CALL", "ea1abc") + adif("MODE", "SSB") +
                          adif("QSO_DATE", "20261214") + adif("TIME_ON", time);
    const SyncParseResult m =
        parseSyncMessage(syncWire("<COMMAND:3>Log " + adif("parameters", inner + "<EOR>")));
    QVERIFY(m.ok);
    QCOMPARE(logAlreadyHeld(m.message, book.grid()), held);
    book.writer().flush();
}

void TestLogReconcile::journalKeepsWhatWasLoggedAway() {
    Logbook book;
    QTemporaryDir dir;
    openTemporaryLog(book, dir);
    bool linked = true, own = true;
    const QString path = RejoinJournal::pathForLog(book.session().rutaLog);
    const auto onDisk = [&] {
        QList<JournalEntry> entries;
        QStringList out;
        if (!RejoinJournal::read(path, &entries)) return QStringList{"none"};
        for (const JournalEntry& e : entries) {
            const QString sent = e.sent ? "S" : "";
            if (e.kind == JournalEntry::Kind::Add)
                out << sent + "+" + e.after[colDistintivo] + "@" + e.after[colUTC];
            else if (e.kind == JournalEntry::Kind::Delete)
                out << sent + "-" + e.before[colDistintivo] + "@" + e.before[colUTC];
            else
                out << sent + e.before[colDistintivo] + "@" + e.before[colUTC] + ">" + e.after[colUTC] + "#" +
                           e.after[colComentarios];
        }
        return out;
    };
    const auto rowOf = [&](const QString& call) { return book.grid().rowsOfCall(call).first(); };
    const auto edit = [&](const QString& call, int col, const QString& value) {
        LogRow cells = book.grid().row(rowOf(call));
        cells[col] = value;
        QVERIFY(book.replaceQso(rowOf(call), cells));
    };
    {
        RejoinJournal journal(
            book, [&] { return linked; }, [&] { return own; });
        // A log never joined has no journal and gets none.
        journal.follow(book.session().rutaLog);
        QVERIFY(book.addQso(typedQso("EA1OLD", "09:00")).ok());
        QVERIFY(book.addQso(typedQso("EA1OL2", "09:01")).ok());
        QCOMPARE(onDisk(), QStringList{"none"});
        // Joined: what is sent is kept a while, what comes from the others is not.
        QVERIFY(journal.restart());
        QVERIFY(book.addQso(typedQso("EA1CON", "09:05")).ok());
        own = false;
        QVERIFY(book.addQso(typedQso("EA3OTH", "09:06")).ok());
        own = true;
        QCOMPARE(onDisk(), QStringList({"S+EA1CON@09:05"}));
        // Away: every QSO logged, as it is edited and not once it is deleted; edits and
        // deletes of QSOs the master has too.
        linked = false;
        for (const char* call : {"EA1AW1", "EA1AW2", "EA1AW3"})
            QVERIFY(book.addQso(typedQso(call, "10:00")).ok());
        QVERIFY(book.deleteQso(rowOf("EA1AW2")));
        edit("EA1AW3", colUTC, "10:30");
        QVERIFY(book.deleteQso(rowOf("EA1OLD")));
        edit("EA1OL2", colComentarios, "UNO");
        edit("EA1OL2", colComentarios, "DOS");
        // A change away to a QSO sent on the link is one of its own.
        edit("EA1CON", colComentarios, "SIN RED");
        QCOMPARE(onDisk(), QStringList({"S+EA1CON@09:05", "+EA1AW1@10:00", "+EA1AW3@10:30", "-EA1OLD@09:00",
                                        "EA1OL2@09:01>09:01#DOS", "EA1CON@09:05>09:05#SIN RED"}));
    }
    // Started again, the journal is read back and kept up.
    RejoinJournal again(
        book, [&] { return linked; }, [&] { return own; });
    again.follow(book.session().rutaLog);
    QVERIFY(again.active());
    QCOMPARE(again.size(), 6);
    QVERIFY(book.addQso(typedQso("EA1AW4", "11:00")).ok());
    QCOMPARE(onDisk().size(), 7);
    // On a live link, what was sent long enough ago has reached the others (by the
    // monotonic clock both the link and the journal read).
    linked = true;
    again.setMonotonic([] { return qint64(5000); });
    again.setSettledBefore([] { return qint64(5000 + 2000); });
    QVERIFY(book.addQso(typedQso("EA1CO2", "11:05")).ok());
    QCOMPARE(onDisk().first(), QStringLiteral("+EA1AW1@10:00"));
    QCOMPARE(onDisk().last(), QStringLiteral("S+EA1CO2@11:05"));
    QCOMPARE(onDisk().size(), 7);
    // Every delete and move of a QSO is remembered with the log, whoever made it.
    own = false;
    QVERIFY(book.deleteQso(rowOf("EA3OTH")));
    const QStringList buried = [&] {
        QStringList out;
        for (const QsoTombstone& t :
             RejoinJournal::readTombstones(RejoinJournal::tombstonesForLog(book.session().rutaLog)))
            out << t.from.section('|', 0, 0) + "@" + t.from.section('|', 2, 2) + ">" +
                       t.to.section('|', 2, 2);
        return out;
    }();
    QCOMPARE(buried, QStringList({"EA1AW2@10:00>", "EA1AW3@10:00>10:30", "EA1OLD@09:00>", "EA3OTH@09:06>"}));
    // A slave downloads the log: what was done with nobody to hear it is in its copy.
    again.settleAway();
    QCOMPARE(onDisk(), QStringList{"S+EA1CO2@11:05"});
    // An older journal, QSO rows only, is QSOs logged away.
    QVERIFY(saveGridDump(path, {LogGrid::titleRow(), book.grid().row(1), LogGrid::emptyRow()},
                         QList<int>(kLogColumnCount, 64)));
    QList<JournalEntry> older;
    QVERIFY(RejoinJournal::read(path, &older));
    QCOMPARE(older.size(), 1);
    QVERIFY(older[0].kind == JournalEntry::Kind::Add && !older[0].sent);
    book.writer().flush();
}

void TestLogReconcile::confirmedChangeWaitsForItsConfirmation_data() {
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("master confirms") << true;
    QTest::newRow("master does not confirm") << false;
}

// A change sent to a master that confirms its slaves' changes once its log is saved stays
// in the journal however long ago the link delivered it: delivered is not saved.
void TestLogReconcile::confirmedChangeWaitsForItsConfirmation() {
    QFETCH(bool, confirmed);
    Logbook book;
    QTemporaryDir dir;
    openTemporaryLog(book, dir);
    const QString path = RejoinJournal::pathForLog(book.session().rutaLog);
    qint64 now = 1000;
    int ids = 0;
    RejoinJournal journal(
        book, [] { return true; }, [] { return true; });
    journal.setMonotonic([&] { return now; });
    journal.setSettledBefore([&] { return now; });
    journal.setChangeId([&] { return QStringLiteral("ID%1").arg(++ids); });
    journal.setConfirmed([&] { return confirmed; });
    journal.follow(book.session().rutaLog);
    QVERIFY(journal.restart());
    QVERIFY(book.addQso(typedQso("EA1ONE", "09:00")).ok());
    now += 60000;
    QVERIFY(book.addQso(typedQso("EA1TWO", "09:01")).ok());
    const auto onDisk = [&] {
        QList<JournalEntry> entries;
        QStringList out;
        RejoinJournal::read(path, &entries);
        for (const JournalEntry& e : entries)
            out << e.after.value(colDistintivo);
        return out;
    };
    if (!confirmed) {
        QCOMPARE(onDisk(), QStringList{"EA1TWO"});
        book.writer().flush();
        return;
    }
    QCOMPARE(onDisk(), QStringList({"EA1ONE", "EA1TWO"}));
    journal.settle("ID1");
    QCOMPARE(onDisk(), QStringList{"EA1TWO"});
    book.writer().flush();
}

void TestLogReconcile::changeIsMadeAgainOnlyWhenTheMasterLacksIt_data() {
    // The master's log, its tombstones ("FROM>TO", TO empty: deleted), one change of the
    // rejoining station's journal ("+Q" logged, "Q>Q" edited, "-Q" deleted, each Q as
    // "CALL@hh:nn/BAND#comment"), whether it was sent on a live link, and the step.
    QTest::addColumn<QStringList>("master");
    QTest::addColumn<QStringList>("tombstones");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("sent");
    QTest::addColumn<QString>("step");
    const auto key = [](const QString& call, const QString& time, const QString& band) {
        return call + "|2026/12/14|" + time + "|" + band + "|SSB";
    };
    const QString ea1k = key("EA1K", "10:00", "20M");
    QTest::newRow("sent LOG the master has")
        << QStringList{"EA1K@10:00/20M"} << QStringList{} << "+EA1K@10:00/20M" << true << "nada";
    QTest::newRow("sent LOG the master never got") << QStringList{"EA3M@09:00/20M"} << QStringList{}
                                                   << "+EA1K@10:00/20M" << true << "LOG EA1K@10:00/20M";
    QTest::newRow("sent LOG the master deleted")
        << QStringList{"EA3M@09:00/20M"} << QStringList{ea1k + ">"} << "+EA1K@10:00/20M" << true << "nada";
    QTest::newRow("sent LOG the master moved in time")
        << QStringList{"EA1K@10:07/20M"} << QStringList{ea1k + ">" + key("EA1K", "10:07", "20M")}
        << "+EA1K@10:00/20M" << true << "nada";
    QTest::newRow("LOG made away, such a QSO deleted before")
        << QStringList{} << QStringList{ea1k + ">"} << "+EA1K@10:00/20M" << false << "LOG EA1K@10:00/20M";
    QTest::newRow("LOG made away, the same call and minute on another band there")
        << QStringList{"EA1K@10:00/40M"} << QStringList{} << "+EA1K@10:00/20M" << false
        << "LOG EA1K@10:00/20M";
    QTest::newRow("sent edit the master applied")
        << QStringList{"EA1K@10:00/20M#NUEVO"} << QStringList{} << "EA1K@10:00/20M#VIEJO>EA1K@10:00/20M#NUEVO"
        << true << "nada";
    QTest::newRow("sent edit the master never got")
        << QStringList{"EA1K@10:00/20M#VIEJO"} << QStringList{} << "EA1K@10:00/20M#VIEJO>EA1K@10:00/20M#NUEVO"
        << true << "EDITAR EA1K@10:00/20M -> EA1K@10:00/20M#NUEVO";
    QTest::newRow("sent edit, a later one by another station")
        << QStringList{"EA1K@10:00/20M#DE B"} << QStringList{} << "EA1K@10:00/20M#VIEJO>EA1K@10:00/20M#NUEVO"
        << true << "nada";
    QTest::newRow("sent re-time the master never got")
        << QStringList{"EA1K@10:00/20M"} << QStringList{} << "EA1K@10:00/20M>EA1K@10:05/20M" << true
        << "EDITAR EA1K@10:00/20M -> EA1K@10:05/20M#";
    QTest::newRow("sent re-time the master applied, then deleted")
        << QStringList{}
        << QStringList{ea1k + ">" + key("EA1K", "10:05", "20M"), key("EA1K", "10:05", "20M") + ">"}
        << "EA1K@10:00/20M>EA1K@10:05/20M" << true << "nada";
    QTest::newRow("comment edited away on a QSO another station moved in time")
        << QStringList{"EA1K@10:07/20M#VIEJO"} << QStringList{ea1k + ">" + key("EA1K", "10:07", "20M")}
        << "EA1K@10:00/20M#VIEJO>EA1K@10:00/20M#NUEVO" << false
        << "EDITAR EA1K@10:07/20M -> EA1K@10:07/20M#NUEVO";
    QTest::newRow("comment edited away, another station edited it too")
        << QStringList{"EA1K@10:00/20M#DE B"} << QStringList{} << "EA1K@10:00/20M#VIEJO>EA1K@10:00/20M#NUEVO"
        << false << "rechazado";
    QTest::newRow("edited away, another station deleted it")
        << QStringList{} << QStringList{ea1k + ">"} << "EA1K@10:00/20M#VIEJO>EA1K@10:00/20M#NUEVO" << false
        << "rechazado";
    QTest::newRow("sent delete the master never got")
        << QStringList{"EA1K@10:00/20M"} << QStringList{} << "-EA1K@10:00/20M" << true
        << "ELIMINAR EA1K@10:00/20M";
    QTest::newRow("sent delete the master applied")
        << QStringList{"EA3M@09:00/20M"} << QStringList{ea1k + ">"} << "-EA1K@10:00/20M" << true << "nada";
    QTest::newRow("deleted away, the same call and minute on another band stays")
        << QStringList{"EA1K@10:00/40M", "EA1K@10:00/20M"} << QStringList{} << "-EA1K@10:00/20M" << false
        << "ELIMINAR EA1K@10:00/20M";
    QTest::newRow("deleted away, another station edited it")
        << QStringList{"EA1K@10:00/20M#DE B"} << QStringList{} << "-EA1K@10:00/20M" << false << "rechazado";
}

void TestLogReconcile::changeIsMadeAgainOnlyWhenTheMasterLacksIt() {
    QFETCH(QStringList, master);
    QFETCH(QStringList, tombstones);
    QFETCH(QString, change);
    QFETCH(bool, sent);
    QFETCH(QString, step);
    LogGrid grid;
    for (const QString& q : master)
        grid.addQsoAtEntryRow(qsoRow(q));
    const QList<QsoTombstone> buried = tombstonesOf(tombstones);
    JournalEntry e = journalEntry(change);
    e.sent = sent;
    RejoinReconciler reconciler(buried);
    QCOMPARE(describe(reconciler.next(e, grid), grid), step);
}

void TestLogReconcile::changeTheMasterAppliedIsNeverMadeAgain_data() {
    // As above; `applied`: the master's tombstones record the change's identity.
    QTest::addColumn<QStringList>("master");
    QTest::addColumn<QStringList>("tombstones");
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("applied");
    QTest::addColumn<QString>("step");
    const QString ea1k = "EA1K|2026/12/14|10:00|20M|SSB";
    const QString ea1k40 = "EA1K|2026/12/14|10:00|40M|SSB";
    QTest::newRow("band moved back by another station")
        << QStringList{"EA1K@10:00/20M"} << QStringList{ea1k + ">" + ea1k40, ea1k40 + ">" + ea1k}
        << "EA1K@10:00/20M>EA1K@10:00/40M" << true << "nada";
    QTest::newRow("band moved, never applied")
        << QStringList{"EA1K@10:00/20M"} << QStringList{} << "EA1K@10:00/20M>EA1K@10:00/40M" << false
        << "EDITAR EA1K@10:00/20M -> EA1K@10:00/40M#";
    QTest::newRow("comment changed back by another station")
        << QStringList{"EA1K@10:00/20M#VIEJO"} << QStringList{} << "EA1K@10:00/20M#VIEJO>EA1K@10:00/20M#NUEVO"
        << true << "nada";
    QTest::newRow("deleted, then logged again as it was")
        << QStringList{"EA1K@10:00/20M"} << QStringList{ea1k + ">"} << "-EA1K@10:00/20M" << true << "nada";
    QTest::newRow("logged, deleted since")
        << QStringList{} << QStringList{ea1k + ">"} << "+EA1K@10:00/20M" << true << "nada";
}

void TestLogReconcile::changeTheMasterAppliedIsNeverMadeAgain() {
    QFETCH(QStringList, master);
    QFETCH(QStringList, tombstones);
    QFETCH(QString, change);
    QFETCH(bool, applied);
    QFETCH(QString, step);
    LogGrid grid;
    for (const QString& q : master)
        grid.addQsoAtEntryRow(qsoRow(q));
    const QList<QsoTombstone> buried = tombstonesOf(tombstones);
    JournalEntry e = journalEntry(change);
    e.sent = true;
    e.id = "C0FFEE";
    RejoinReconciler reconciler(buried, applied ? QSet<QString>{"C0FFEE"} : QSet<QString>{});
    QCOMPARE(describe(reconciler.next(e, grid), grid), step);
}

void TestLogReconcile::emptyAndOlderJournalsReadBack() {
    Logbook book;
    QTemporaryDir dir;
    openTemporaryLog(book, dir);
    const QString path = RejoinJournal::pathForLog(book.session().rutaLog);
    QList<JournalEntry> entries{JournalEntry{}};
    {
        // Joined, with nothing changed since: a journal, empty.
        RejoinJournal journal(
            book, [] { return true; }, [] { return true; });
        journal.follow(book.session().rutaLog);
        QVERIFY(journal.restart());
        QVERIFY(RejoinJournal::read(path, &entries));
        QVERIFY(entries.isEmpty());
    }
    // The previous version's journals: an empty one was its titles alone; its rows have
    // no change identity.
    LogRow titles = LogGrid::titleRow();
    titles << "Cambio"
           << "Enviado"
           << "Momento";
    QVERIFY(saveGridDump(path, {titles}, QList<int>(kLogColumnCount + 3, 64)));
    entries = {JournalEntry{}};
    QVERIFY(RejoinJournal::read(path, &entries));
    QVERIFY(entries.isEmpty());
    LogRow added = qsoRow("EA1K@10:00/20M");
    added << "A"
          << "S"
          << "1765700000000";
    QVERIFY(saveGridDump(path, {titles, added}, QList<int>(kLogColumnCount + 3, 64)));
    QVERIFY(RejoinJournal::read(path, &entries));
    QCOMPARE(entries.size(), 1);
    QVERIFY(entries[0].kind == JournalEntry::Kind::Add && entries[0].sent && entries[0].id.isEmpty());
    QCOMPARE(entries[0].after.value(colDistintivo), QStringLiteral("EA1K"));
    // Tombstones that record applied changes read back as tombstones and as changes.
    const QString zle = RejoinJournal::tombstonesForLog(book.session().rutaLog);
    QVERIFY(saveGridDump(zle, {{"Antes", "Después"}, {"EA1K|2026/12/14|10:00|20M|SSB", ""}, {"", "C0FFEE"}},
                         {64, 64}));
    QCOMPARE(RejoinJournal::readTombstones(zle),
             QList<QsoTombstone>({{"EA1K|2026/12/14|10:00|20M|SSB", ""}}));
    QCOMPARE(RejoinJournal::readAppliedChanges(zle), QSet<QString>{"C0FFEE"});
    book.writer().flush();
}

QTEST_MAIN(TestLogReconcile)
#include "tst_log_reconcile.moc"
