// Entity, division and cluster tables: reading their lines, the longest-prefix and
// division look-ups, the clock texts, the converter that builds the entity table and the
// table shipped with the program.
#include "entities/contact_lookup.h"
#include "entities/entity_tables.h"
#include "entities/entity_time.h"
#include "platform/text_codec.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

using namespace zel;

namespace {

QString sourceDir() {
    const QByteArray env = qgetenv("ZEL_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(ZEL_SOURCE_DATA_DIR "/..") : QString::fromLocal8Bit(env);
}

// A small table in the file's own format.
QStringList sampleEntities() {
    return {
        QStringLiteral("Spain:14:37:EU:40.32:3.43:-1.0:EA:EA;"),
        QStringLiteral("Canary Islands:33:36:AF:28.32:15.85:0.0:EA8:EA8;"),
        QStringLiteral("Qland:1:2:EU:10.0:-20.0:-5.5:Q:Q;"),
        QStringLiteral("Qaland:3:4:AS:11.0:-21.0:-5.5:QA:QA;"),
        QStringLiteral("Qaland One:5:6:AS:12.0:-22.0:-5.5:QA1:QA1;"),
        QStringLiteral("Second Qaland One:7:8:OC:13.0:-23.0:-5.5:QA1:QA1;"),
        QStringLiteral("Bad Latitude:9:9:EU:abc:1.0:0:ZZ1:ZZ1;"),
        QStringLiteral("Bad Longitude:9:9:EU:1.0:x:0:ZZ2:ZZ2;"),
        QStringLiteral("Fed. Rep. of Germany:14:28:EU:51.0:-10.0:-1.0:DL:DL;"),
        QString(),
    };
}

EntityTables sampleTables() {
    EntityTables t;
    t.setEntityLines(sampleEntities());
    t.setDivisionLines({QStringLiteral("14,Wrong Name,EU,JN18eu"), QStringLiteral("14, France ,EU,JN18eu"),
                        QStringLiteral("30,Spain,EU,IN80dk"),
                        QStringLiteral("13,Fed.Rep.ofGermany,EU,JO62qm"), QStringLiteral("7,Nowhere,AF,")});
    return t;
}

bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace

class TestEntityTables : public QObject {
    Q_OBJECT
  private slots:
    void entityLine_data();
    void entityLine();
    void divisionAndClusterLines();
    void turnsSigns_data();
    void turnsSigns();
    void longestPrefix_data();
    void longestPrefix();
    void dxccRecord();
    void positionErrors();
    void rawLookups();
    void divisionNumber_data();
    void divisionNumber();
    void cbLookup();
    void localTime_data();
    void localTime();
    void utcTexts();
    void entityColumns();
    void contactLookup();
    void eachTableLoadsOnItsOwn();
    void converterOnCountryFileExcerpt();
    void shippedTables();
};

void TestEntityTables::entityLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("cells");
    QTest::newRow("plain") << "Spain:14:37:EU:40.32:3.43:-1.0:EA:EA;"
                           << QStringList{"Spain", "14", "37", "EU", "40.32", "3.43", "-1.0", "EA", "EA"};
    QTest::newRow("blanks removed but in the name")
        << "  Sov Mil Order of Malta :  15:  28:  EU:   41.90:   -12.43:    -1.0:  1A: 1 A\t;ignored:x;"
        << QStringList{"  Sov Mil Order of Malta ", "15", "28", "EU", "41.90", "-12.43", "-1.0", "1A", "1A"};
    QTest::newRow("missing separators")
        << "Nowhere:1:2" << QStringList{"Nowhere", "1", "2", "", "", "", "", "", ""};
    QTest::newRow("no semicolon") << "A:1:2:EU:1:2:3:AB:AB1"
                                  << QStringList{"A", "1", "2", "EU", "1", "2", "3", "AB", "AB1"};
    QTest::newRow("empty") << "" << QStringList{"", "", "", "", "", "", "", "", ""};
}

void TestEntityTables::entityLine() {
    QFETCH(QString, line);
    QFETCH(QStringList, cells);
    const EntityRow row = parseEntityLine(line);
    QCOMPARE(QStringList(row.begin(), row.end()), cells);
}

void TestEntityTables::divisionAndClusterLines() {
    const DivisionRow d = parseDivisionLine(QStringLiteral("14 , Canary Islands ,AF, IL18qi extra"));
    QCOMPARE(QStringList(d.begin(), d.end()), (QStringList{"14", "CanaryIslands", "AF", "IL18qi"}));
    const DivisionRow shortLine = parseDivisionLine(QStringLiteral("3,Name"));
    QCOMPARE(QStringList(shortLine.begin(), shortLine.end()), (QStringList{"3", "Name", "", ""}));
    const ClusterRow c = parseClusterLine(QStringLiteral("dx.example.org; 8000 ;My cluster;tail;"));
    QCOMPARE(QStringList(c.begin(), c.end()), (QStringList{"dx.example.org", " 8000 ", "My cluster"}));
}

void TestEntityTables::turnsSigns_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("turned");
    QTest::newRow("positive") << "3.43"
                              << "-3.43";
    QTest::newRow("negative") << "-1"
                              << "1";
    QTest::newRow("zero") << "0"
                          << "-0";
    QTest::newRow("half hour") << "5.5"
                               << "-5.5";
    QTest::newRow("empty stays empty") << ""
                                       << "";
}

void TestEntityTables::turnsSigns() {
    QFETCH(QString, text);
    QFETCH(QString, turned);
    QCOMPARE(turnSign(text), turned);
}

void TestEntityTables::longestPrefix_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("row");
    QTest::newRow("longer prefix wins") << "QA1XYZ" << 4;
    QTest::newRow("QA when QA1 does not match") << "QA2XYZ" << 3;
    QTest::newRow("one letter") << "QZ9" << 2;
    QTest::newRow("first of equal prefixes") << "QA1" << 4;
    QTest::newRow("case does not matter") << "ea4xx" << 0;
    QTest::newRow("Canary before Spain") << "EA8AA" << 1;
    QTest::newRow("call with a slash") << "EA8/DL1ABC" << 1;
    QTest::newRow("unknown") << "XX1XX" << -1;
    QTest::newRow("empty call finds nothing") << "" << -1;
}

void TestEntityTables::longestPrefix() {
    QFETCH(QString, call);
    QFETCH(int, row);
    QCOMPARE(sampleTables().findDxccRow(call), row);
}

void TestEntityTables::dxccRecord() {
    const EntityTables t = sampleTables();
    datosindi d = t.damedatosdxcc(QStringLiteral("ea4xx"));
    QCOMPARE(d.prefijo, QStringLiteral("EA"));
    QCOMPARE(d.nombre, QStringLiteral("Spain"));
    QCOMPARE(d.itu, QStringLiteral("37"));
    QCOMPARE(d.cq, QStringLiteral("14"));
    QCOMPARE(d.conti, QStringLiteral("EU"));
    QCOMPARE(d.lati, QStringLiteral("40.32"));
    QCOMPARE(d.longi, QStringLiteral("-3.43")); // stored west positive, returned east positive
    QCOMPARE(d.huso, QStringLiteral("1.0"));
    QCOMPARE(d.dxcc, QStringLiteral("EA"));
    QCOMPARE(d.locator, QStringLiteral("IN80gh"));
    QCOMPARE(t.damedatosdxcc(QStringLiteral("EA8XX")).huso, QStringLiteral("-0.0"));
    QCOMPARE(t.damedatosdxcc(QStringLiteral("XX1XX")), datosindi{});
}

void TestEntityTables::positionErrors() {
    const EntityTables t = sampleTables();
    QString error;
    const datosindi d = t.damedatosdxcc(QStringLiteral("ZZ1AB"), &error);
    QCOMPARE(error, QStringLiteral("Latitud inválida en Form2.StringGrid1 fila 6: 'abc'"));
    QCOMPARE(d.nombre, QStringLiteral("Bad Latitude")); // zones are still known
    QVERIFY(d.locator.isEmpty());
    t.damedatosdxcc(QStringLiteral("ZZ2AB"), &error);
    QCOMPARE(error, QStringLiteral("Longitud inválida en Form2.StringGrid1 fila 7: '-x'"));
}

void TestEntityTables::rawLookups() {
    const EntityTables t = sampleTables();
    const datosindi imported = t.lookUpAsStored(QStringLiteral("EA4XX"));
    QCOMPARE(imported.longi, QStringLiteral("3.43"));
    QCOMPARE(imported.huso, QStringLiteral("-1.0"));
    QVERIFY(imported.locator.isEmpty());
    const datosindi spot = t.lookUpForCluster(QStringLiteral("EA4XX"));
    QCOMPARE(spot.longi, QStringLiteral("3.43"));
    QCOMPARE(spot.locator, QStringLiteral("IN80gh"));
}

void TestEntityTables::divisionNumber_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("division");
    QTest::newRow("two digits") << "14AT001" << 14;
    QTest::newRow("three digits") << "161PL22" << 161;
    QTest::newRow("one digit") << "1AT22" << 1;
    QTest::newRow("four digits use three") << "1234X" << 123;
    QTest::newRow("letter first") << "EA4XX" << 0;
    QTest::newRow("empty") << "" << 0;
}

void TestEntityTables::divisionNumber() {
    QFETCH(QString, call);
    QFETCH(int, division);
    QCOMPARE(damedivision(call), division);
}

void TestEntityTables::cbLookup() {
    const EntityTables t = sampleTables();
    // Two rows for 14: the last one's name is used; the entity of that name gives zones.
    datosindi d = t.damedatoscb(QStringLiteral("14AT001"));
    QCOMPARE(d.prefijo, QStringLiteral("14"));
    QCOMPARE(d.dxcc, QStringLiteral("14"));
    QCOMPARE(d.nombre, QStringLiteral("France"));
    QCOMPARE(d.conti, QStringLiteral("EU"));
    QCOMPARE(d.locator, QStringLiteral("JN18eu"));
    QCOMPARE(d.itu, QStringLiteral("N/A")); // no entity called France in the sample
    QCOMPARE(d.lati.toDouble(), 48 + 20.0 / 24 + 1.0 / 48);
    QCOMPARE(d.longi.toDouble(), 2 + 4.0 / 12 + 1.0 / 24);
    // Names match without regard to blanks (the division file loses them).
    d = t.damedatoscb(QStringLiteral("13DL55"));
    QCOMPARE(d.itu, QStringLiteral("28"));
    QCOMPARE(d.cq, QStringLiteral("14"));
    QCOMPARE(d.huso, QStringLiteral("1.0"));
    d = t.damedatoscb(QStringLiteral("30AT100"));
    QCOMPARE(d.itu, QStringLiteral("37"));
    // Unknown division.
    d = t.damedatoscb(QStringLiteral("99ZZ"));
    QCOMPARE(d.nombre, QStringLiteral("N/A"));
    QCOMPARE(d.conti, QStringLiteral("N/A"));
    QCOMPARE(d.itu, QStringLiteral("N/A"));
    QCOMPARE(d.cq, QStringLiteral("N/A"));
    QVERIFY(d.locator.isEmpty());
    QCOMPARE(d.lati, QStringLiteral("0"));
    QCOMPARE(d.longi, QStringLiteral("0"));
    QVERIFY(d.huso.isEmpty());
    // An amateur call on 11 metres has no division: unknown, never division "0".
    d = t.damedatoscb(QStringLiteral("EA4ZZ"));
    QVERIFY(d.dxcc.isEmpty());
    QCOMPARE(entityColumnsFor(t, QStringLiteral("EA4ZZ"), QStringLiteral("11M")).dxcc, QStringLiteral("--"));
    // A division without locator sits at 0, 0.
    QCOMPARE(t.damedatoscb(QStringLiteral("7X")).lati, QStringLiteral("0"));
}

void TestEntityTables::localTime_data() {
    QTest::addColumn<QString>("offset");
    QTest::addColumn<QTime>("utc");
    QTest::addColumn<QString>("local");
    QTest::newRow("west, half hour, before midnight") << "-3.5" << QTime(2, 40) << "23:10";
    QTest::newRow("east, half hour") << "5.5" << QTime(10, 15) << "15:45";
    QTest::newRow("quarter hour") << "5.75" << QTime(23, 30) << "05:15";
    QTest::newRow("minus zero") << "-0" << QTime(0, 5) << "00:05";
    QTest::newRow("whole hours") << "1.0" << QTime(23, 59) << "00:59";
    QTest::newRow("not a number") << "abc" << QTime(1, 0) << "";
}

void TestEntityTables::localTime() {
    QFETCH(QString, offset);
    QFETCH(QTime, utc);
    QFETCH(QString, local);
    QCOMPARE(damehoralocal(offset, QDateTime(QDate(2026, 1, 2), utc, Qt::UTC)), local);
}

void TestEntityTables::utcTexts() {
    const QDateTime t(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC);
    QCOMPARE(damehorautc(t), QStringLiteral("05:06"));
    QCOMPARE(damefechautc(t), QStringLiteral("2026/03/04"));
    // A local time stamp is turned to UTC first.
    QCOMPARE(damehorautc(QDateTime(QDate(2026, 3, 4), QTime(5, 6), QTimeZone(3600))),
             QStringLiteral("04:06"));
}

void TestEntityTables::entityColumns() {
    const EntityTables t = sampleTables();
    QCOMPARE(entityColumnsFor(t, QStringLiteral("ea4xx"), QStringLiteral("20M")).cells(),
             (QStringList{"EA", "EU", "14", "37"}));
    QCOMPARE(entityColumnsFor(t, QStringLiteral("XX1XX"), QStringLiteral("20M")).cells(),
             (QStringList{"--", "--", "--", "--"}));
    QCOMPARE(entityColumnsFor(t, QStringLiteral("30AT100"), QStringLiteral("11M")).cells(),
             (QStringList{"30", "EU", "14", "37"}));
    // With no table at all, every QSO still gets the "--" cells.
    QCOMPARE(entityColumnsFor(EntityTables{}, QStringLiteral("EA4XX"), QStringLiteral("20M")).cells(),
             (QStringList{"--", "--", "--", "--"}));
}

void TestEntityTables::contactLookup() {
    const QDateTime utc(QDate(2026, 1, 2), QTime(12, 0), Qt::UTC);
    TDameDatosLocal row(3, QStringLiteral("20M"), QStringLiteral("ea4xx"));
    row.FTables = sampleTables();
    row.FRowLocator = QStringLiteral(" in80dk ");
    row.Execute();
    QCOMPARE(row.FCall, QStringLiteral("EA4XX"));
    QCOMPARE(row.FLocator, QStringLiteral("IN80DK")); // the row's own locator wins
    QVERIFY(row.FDistancia.endsWith(QStringLiteral(" km")));
    ContactPanelTexts t = panelTextsFor(row, utc);
    QCOMPARE(t.prefix, QStringLiteral("EA"));
    QCOMPARE(t.localTime, QStringLiteral("13:00"));

    // A 5-character row locator does not count: the entity's own locator is used.
    TDameDatosLocal five(3, QStringLiteral("20M"), QStringLiteral("EA4XX"));
    five.FTables = sampleTables();
    five.FRowLocator = QStringLiteral("IN80d");
    five.Execute();
    QCOMPARE(five.FLocator, QStringLiteral("IN80GH"));

    // Nothing known: every label "--".
    TDameDatosLocal none(3, QStringLiteral("20M"), QStringLiteral("XX1XX"));
    none.FTables = sampleTables();
    none.Execute();
    QCOMPARE(panelTextsFor(none, utc), ContactPanelTexts{});
}

void TestEntityTables::eachTableLoadsOnItsOwn() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString entities = dir.filePath("dxfile.dat");
    const QString divisions = dir.filePath("divisiones.csv");
    EntityTables t;
    // Missing entity table: told, and the other tables still load.
    auto r = t.loadEntities(entities);
    QVERIFY(!r.ok);
    QCOMPARE(r.error, QStringLiteral("no se encuentra el archivo"));
    QVERIFY(writeFile(divisions, "30,Spain,EU,IN80dk\r\n"));
    QVERIFY(t.loadDivisions(divisions).ok);
    QCOMPARE(t.divisionRowCount(), 1);
    QCOMPARE(t.findDxccRow(QStringLiteral("EA4XX")), -1);

    // A file without a single prefix is no entity table.
    QVERIFY(writeFile(entities, "\r\n\r\n"));
    r = t.loadEntities(entities);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());

    // LF line ends, no final line end, a malformed line: all rows kept, in file order.
    QVERIFY(writeFile(entities,
                      "Spain:14:37:EU:40.32:3.43:-1.0:EA:EA;\nbroken line\nCanary Islands:33:36:AF:28.32:"
                      "15.85:0.0:EA8:EA8;"));
    QVERIFY(t.loadEntities(entities).ok);
    QCOMPARE(t.entityRowCount(), 3);
    QCOMPARE(t.findDxccRow(QStringLiteral("EA8ZZ")), 2);

    // A failed reload keeps the table that was loaded.
    QVERIFY(QFile::remove(entities));
    QVERIFY(!t.loadEntities(entities).ok);
    QCOMPARE(t.entityRowCount(), 3);
}

void TestEntityTables::converterOnCountryFileExcerpt() {
    const QString script = sourceDir() + QStringLiteral("/tools/cty_to_dxfile.py");
    const QString excerpt = QFINDTESTDATA("data/cty_excerpt.dat");
    QVERIFY(!excerpt.isEmpty());
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("dxfile.dat"));
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {script, excerpt, out});
    if (!p.waitForStarted(5000)) QSKIP("python3 is not available");
    QVERIFY(p.waitForFinished(10000));
    QCOMPARE(p.exitCode(), 0);

    QFile f(out);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.endsWith("\r\n"));
    QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
    const QStringList lines = text::splitLines(text::decodeCp1252(bytes));
    QCOMPARE(lines.size(), 36);
    QVERIFY(lines.filter(QStringLiteral("=")).isEmpty());      // no exact calls
    QVERIFY(lines.filter(QStringLiteral("Sicily")).isEmpty()); // WAE-only entity left out
    QVERIFY(lines.filter(QStringLiteral("T1XYZW")).isEmpty()); // never matched: too long
    QCOMPARE(lines.first(), QStringLiteral("Sov Mil Order of Malta:15:28:EU:41.90:-12.43:-1.0:1A:1A;"));
    // Known only by exact calls: kept under its main prefix.
    QVERIFY(lines.contains(QStringLiteral("Conway Reef:32:56:OC:-22.00:-175.00:-12.0:3D2/c:3D2/c;")));
    // Overrides folded into the prefix's own line, after the entity's plain prefixes.
    const int plain =
        int(lines.indexOf(QStringLiteral("United States of America:05:08:NA:37.60:91.87:5.0:K:W;")));
    const int folded =
        int(lines.indexOf(QStringLiteral("United States of America:4:7:NA:37.60:91.87:5.0:K:AA0;")));
    QVERIFY(plain >= 0 && folded > plain);
    QVERIFY(lines.contains(QStringLiteral("Test Island:3:4:AS:-11.5:151.25:-9.5:T1X:T1X;")));
    // A prefix given twice keeps its first entity.
    QCOMPARE(lines.filter(QRegularExpression(QStringLiteral(":AA;$"))).size(), 1);

    EntityTables t;
    QVERIFY(t.loadEntities(out).ok);
    QCOMPARE(t.damedatosdxcc(QStringLiteral("AA0XYZ")).cq, QStringLiteral("4"));
    QCOMPARE(t.damedatosdxcc(QStringLiteral("AA1XYZ")).cq, QStringLiteral("05"));
    QCOMPARE(t.damedatosdxcc(QStringLiteral("IT9ABC")).nombre, QString()); // Italy is not in the excerpt
}

void TestEntityTables::shippedTables() {
    const QString data = sourceDir() + QStringLiteral("/data/");
    EntityTables t;
    QVERIFY(t.loadEntities(data + QStringLiteral("dxfile.dat")).ok);
    QVERIFY(t.loadDivisions(data + QStringLiteral("divisiones.csv")).ok);
    QVERIFY(t.loadClusters(data + QStringLiteral("dxclist.qdx")).ok);

    QSet<QString> entities;
    for (int r = 0; r < t.entityRowCount(); ++r) {
        const EntityRow& row = t.entityRow(r);
        entities.insert(row[entDxcc]);
        QString error;
        t.damedatosdxcc(row[entPrefijo], &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QCOMPARE(entities.size(), 340); // the DXCC list

    struct Known {
        const char* call;
        const char* name;
        const char* dxcc;
        const char* continent;
    };
    for (const Known& k : {Known{"EA4XX", "Spain", "EA", "EU"}, Known{"EA8", "Canary Islands", "EA8", "AF"},
                           Known{"CE0Y", "Easter Island", "CE0Y", "SA"}, Known{"KH6", "Hawaii", "KH6", "OC"},
                           Known{"3D2", "Fiji", "3D2", "OC"}, Known{"IT9ABC", "Italy", "I", "EU"}}) {
        const datosindi d = t.damedatosdxcc(QString::fromLatin1(k.call));
        QCOMPARE(d.nombre, QString::fromLatin1(k.name));
        QCOMPARE(d.dxcc, QString::fromLatin1(k.dxcc));
        QCOMPARE(d.conti, QString::fromLatin1(k.continent));
    }
    // Every shipped division names an entity, so its zones and local time are known.
    QVERIFY(t.divisionRowCount() > 0);
    for (int r = 0; r < t.divisionRowCount(); ++r) {
        const datosindi d = t.damedatoscb(t.divisionRow(r)[0] + QStringLiteral("AT1"));
        QVERIFY2(d.itu != QLatin1String("N/A"), qPrintable(t.divisionRow(r)[1]));
        QVERIFY(!d.huso.isEmpty());
    }
    QVERIFY(!t.clusterNames().isEmpty());
}

QTEST_GUILESS_MAIN(TestEntityTables)
#include "tst_entity_tables.moc"
