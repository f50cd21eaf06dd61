// The DXCC matrix, the entity list and the CB division counts.
#include "services/dxcc_panel/award_tracking.h"

#include <QtTest>

using namespace zel;

namespace {

// "DXCC|band|mode|QSL|eQSL" per QSO.
void fill(LogGrid& grid, const QStringList& qsos) {
    grid.clear();
    for (const QString& q : qsos) {
        const QStringList f = q.split('|');
        LogRow r = LogGrid::emptyRow();
        r[colDistintivo] = f.value(0);
        r[colDXCC] = f.value(0);
        r[colBanda] = f.value(1);
        r[colModo] = f.value(2);
        r[colQSLRecibida] = f.value(3);
        r[colEQSLRecibida] = f.value(4);
        grid.addQsoAtEntryRow(r);
    }
}

// "band/group=W|C" for every square that is not white.
QStringList painted(const DxccMatrix& m) {
    QStringList out;
    for (int b = 0; b < 16; ++b) {
        for (int g = 0; g < 5; ++g) {
            const SquareState s = m[size_t(dxccSquare(b, g))];
            if (s != SquareState::NotWorked)
                out << dxccPanelBandLabels()[b] + "/" + dxccPanelModeGroups()[g] +
                           (s == SquareState::Confirmed ? "=C" : "=W");
        }
    }
    return out;
}

} // namespace

class TestAwardTracking : public QObject {
    Q_OBJECT
  private slots:
    void matrix_data();
    void matrix();
    void entityList();
    void cbDivisions();
};

void TestAwardTracking::matrix_data() {
    QTest::addColumn<QStringList>("qsos");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("one of two confirmed")
        << QStringList{"EA|20M|SSB|Y|", "EA|20M|SSB||"} << QStringList{"20/SSB=C"};
    QTest::newRow("confirmed first") << QStringList{"EA|20M|SSB||Y", "EA|20M|SSB|N|N"}
                                     << QStringList{"20/SSB=C"};
    QTest::newRow("digital modes") << QStringList{"EA|160M|FT8||", "EA|80M|FT8||"}
                                   << QStringList{"160/MGM=W", "80/MGM=W"};
    QTest::newRow("no column for the band")
        << QStringList{"EA|11M|AM|Y|", "EA|1.5CM|CW||", "EA|20m|CW||"} << QStringList{};
    QTest::newRow("groups") << QStringList{"EA|70CM|FM||", "EA|13CM|AM||", "EA|40M|||", "EA|40M|ssb||",
                                           "EA|6M|CW|y|"}
                            << QStringList{"40/MGM=W", "6/CW=W", "70/FM=W", "13/AM=W"};
    QTest::newRow("other entities") << QStringList{"F|20M|SSB|Y|", "EA8|20M|CW||", "EA|17M|CW||"}
                                    << QStringList{"17/CW=W"};
}

void TestAwardTracking::matrix() {
    QFETCH(QStringList, qsos);
    QFETCH(QStringList, expected);
    LogGrid grid;
    fill(grid, qsos);
    QCOMPARE(painted(dxccMatrix(grid, "EA")), expected);
}

void TestAwardTracking::entityList() {
    EntityTables t;
    t.setEntityLines({"Spain:14:37:EU:40.37:4.88:-1.0:EA:EA;", "Spain:14:37:EU:40.37:4.88:-1.0:EA:EB;",
                      "SPAIN:14:37:EU:40.37:4.88:-1.0:ea:AM;",
                      "Canary Islands:33:36:AF:28.32:15.85:0.0:EA8:EA8;",
                      "Spain:14:37:EU:40.37:4.88:-1.0:EA:AO;", "Zimbabwe:38:53:AF:-18:-31:-2.0:Z2:Z2;"});
    const QStringList items = dxccEntityItems(t);
    QCOMPARE(items, QStringList({"EA - Spain", "EA8 - Canary Islands", "Z2 - Zimbabwe"}));
    QCOMPARE(prefixOfEntityItem(items[1]), QString("EA8"));
}

void TestAwardTracking::cbDivisions() {
    EntityTables t;
    t.setDivisionLines({"1,Italy,EU,JN61gv", "14,France,EU,JN18eu", "30,Spain,EU,IN80dk", "14,Otra,EU,JN18eu",
                        "161,Poland,EU,JO91"});
    LogGrid grid;
    grid.clear();
    auto add = [&](const QString& call, const QString& qsl) {
        LogRow r = LogGrid::emptyRow();
        r[colDistintivo] = call;
        r[colQSLRecibida] = qsl;
        grid.addQsoAtEntryRow(r);
    };
    for (const char* c : {"14AT001", "14AT002", "14AT003"})
        add(c, "");
    add("EA4ZZ", "Y");  // letters: no division
    add("999XX1", "Y"); // a division the table lacks
    CbStatistics s = cbStatistics(grid, t);
    QCOMPARE(s.rows.size(), 5);
    QCOMPARE(s.rows[1].state, QString("Trabajada"));
    QCOMPARE(s.rows[3].state, QString()); // only the first row of a number
    QCOMPARE(s.worked, 1);
    QCOMPARE(s.confirmed, 0);

    add("14AT004", "Y");
    add("14AT005", "Y"); // already confirmed: counted once
    add("161PL7", "");
    s = cbStatistics(grid, t);
    QCOMPARE(s.rows[1].state, QString("Confirmada"));
    QCOMPARE(s.rows[4].number, QString("161"));
    QCOMPARE(s.rows[4].state, QString("Trabajada"));
    QCOMPARE(s.worked, 2);
    QCOMPARE(s.confirmed, 1);
    QCOMPARE(cbStatisticsMessage(s),
             QString("Estadísticas del log:\nEntidades Trabajadas:  2\nEntidades Confirmadas: 1"));
}

QTEST_GUILESS_MAIN(TestAwardTracking)
#include "tst_award_tracking.moc"
