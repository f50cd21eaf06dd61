// What a rejoining slave sends again, and which kept-back LOG its download already holds.
#include "network/network_test_support.h"

#include "network/field_token.h"
#include "network/sharing/log_reconcile.h"
#include "network/sharing/rejoin_journal.h"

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

QStringList callsOf(const QList<LogRow>& rows) {
    QStringList out;
    for (const LogRow& r : rows)
        out << r[colDistintivo] + "/" + r[colBanda];
    return out;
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
    bool away = false;
    const QString path = RejoinJournal::pathForLog(book.session().rutaLog);
    const auto onDisk = [&] {
        QList<LogRow> rows;
        QStringList out;
        if (!RejoinJournal::read(path, &rows)) return QStringList{"none"};
        for (const LogRow& r : qsosMissingFrom(rows, {}))
            out << r[colDistintivo] + "@" + r[colUTC];
        return out;
    };
    {
        RejoinJournal journal(book, [&] { return away; });
        // A log never joined has no journal and gets none.
        journal.follow(book.session().rutaLog);
        QVERIFY(book.addQso(typedQso("EA1OLD", "09:00")).ok());
        QCOMPARE(onDisk(), QStringList{"none"});
        // Joined: connected, nothing is kept; away, every QSO logged, as it is edited,
        // and not once it is deleted.
        QVERIFY(journal.restart());
        QVERIFY(book.addQso(typedQso("EA1CON", "09:05")).ok());
        away = true;
        for (const char* call : {"EA1AW1", "EA1AW2", "EA1AW3"})
            QVERIFY(book.addQso(typedQso(call, "10:00")).ok());
        QVERIFY(book.deleteQso(book.grid().rowsOfCall("EA1AW2").first()));
        const int row = book.grid().rowsOfCall("EA1AW3").first();
        LogRow cells = book.grid().row(row);
        cells[colUTC] = "10:30";
        QVERIFY(book.replaceQso(row, cells));
        // A change to a QSO the master has is not this journal's.
        QVERIFY(book.deleteQso(book.grid().rowsOfCall("EA1OLD").first()));
        QCOMPARE(onDisk(), QStringList({"EA1AW1@10:00", "EA1AW3@10:30"}));
    }
    // Started again, the journal is read back and kept up.
    RejoinJournal again(book, [&] { return away; });
    again.follow(book.session().rutaLog);
    QVERIFY(again.active());
    QCOMPARE(again.size(), 2);
    QVERIFY(book.addQso(typedQso("EA1AW4", "11:00")).ok());
    QCOMPARE(onDisk(), QStringList({"EA1AW1@10:00", "EA1AW3@10:30", "EA1AW4@11:00"}));
    // The master's log is the reference: no journal.
    again.drop();
    QCOMPARE(onDisk(), QStringList{"none"});
    book.writer().flush();
}

QTEST_MAIN(TestLogReconcile)
#include "tst_log_reconcile.moc"
