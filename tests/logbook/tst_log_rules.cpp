// The rules of the log book without a window: checking and building a new QSO, numbers,
// the grid's indexes, statistics and the band table.
#include "logbook/band_plan.h"
#include "logbook/frequency_units.h"
#include "logbook/grid_sort.h"
#include "logbook/log_grid.h"
#include "logbook/log_statistics.h"
#include "logbook/logbook.h"
#include "logbook/qso_add.h"

#include <QRandomGenerator>
#include <QTest>

using namespace zel;
using Refusal = QsoAddOutcome::Refusal;

// Registering both types lets QTest::addColumn and QFETCH hold them in data rows, so the request
// and the expected refusal travel as typed values rather than strings.
Q_DECLARE_METATYPE(zel::QsoRequest)
Q_DECLARE_METATYPE(zel::QsoAddOutcome::Refusal)

namespace {

// A request that prepareQso accepts on an empty log, as the "first QSO" row shows. Most data rows
// copy it and change one or a few fields, so each row exercises only that change.
QsoRequest panel() {
    QsoRequest r;
    r.callsign = QStringLiteral("EA1ABC");
    r.rstReceived = r.rstSent = QStringLiteral("59");
    r.band = QStringLiteral("40M");
    r.mode = QStringLiteral("SSB");
    r.operatorName = QStringLiteral("EA4ZZ");
    r.frequency = QStringLiteral("7.042");
    r.dateText = QStringLiteral("2026/12/14");
    r.timeText = QStringLiteral("10:15");
    return r;
}

// A grid whose QSO rows carry these numbers and calls EA1AAA, EA1AAB...
void fillNumbers(LogGrid& grid, const QStringList& numbers) {
    // The title row is grid row 0, so the first QSO lands in grid row 1 and QSO row N holds
    // numbers[N-1].
    QList<LogRow> rows{LogGrid::titleRow()};
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        LogRow r = LogGrid::emptyRow();
        r[colNumeral] = numbers[i];
        // The last letter cycles by index modulo 26. For example, index 2 gives EA1AAC, and a 27th
        // number would repeat EA1AAA.
        r[colDistintivo] = QStringLiteral("EA1AA") + QChar(u'A' + int(i % 26));
        rows << r;
    }
    // The final row, marked ">>", is the entry row. prepareQso reports it as the row a new QSO
    // would take, and adding keeps it last, as addAppendsAndKeepsEntryRow checks.
    LogRow entry = LogGrid::emptyRow();
    entry[colNumeral] = QStringLiteral(">>");
    rows << entry;
    grid.replaceAll(rows);
}

// Entity resolver passed to prepareQso and Logbook. Calls starting with EA get DXCC, continent, CQ
// and ITU in that order, which land in columns 8 to 11. Any other call gets an empty list, which
// the "entity unknown" row expects as "--" in all four columns. The second argument is ignored.
QStringList entityOf(const QString& call, const QString&) {
    if (call.startsWith(QLatin1String("EA"))) return {"EA", "EU", "14", "37"};
    return {};
}

// CQ and ITU are fixed, so every row built here shares one zone of each kind. Digital sent is
// always "N" and digital received copies card received, which ties digitalConfirmed to the same
// received texts as cardConfirmed in statistics().
LogRow statsRow(const QString& dxcc, const QString& cont, const QString& qslSent, const QString& qslRcvd) {
    LogRow r = LogGrid::emptyRow();
    r[colDXCC] = dxcc;
    r[colContinente] = cont;
    r[colCQ] = QStringLiteral("14");
    r[colITU] = QStringLiteral("37");
    r[colQSLEnviada] = qslSent;
    r[colQSLRecibida] = qslRcvd;
    r[colEQSLEnviada] = QStringLiteral("N");
    r[colEQSLRecibida] = qslRcvd;
    return r;
}

} // namespace

// Each private slot is a Qt Test function. A slot ending in _data fills the rows that the slot of
// the same name without the suffix then runs once per row.
class TestLogRules : public QObject {
    Q_OBJECT
  private slots:
    void prepareQso_data();
    void prepareQso();
    void addAppendsAndKeepsEntryRow();
    void serialAfterOpen_data();
    void serialAfterOpen();
    void renumberGivesRowNumbers();
    void indexesFollowChanges();
    void rowIdsFollowSortAddImportDelete_data();
    void rowIdsFollowSortAddImportDelete();
    void statistics();
    void statisticsFollowEveryChange();
    void bandFromFrequency_data();
    void bandFromFrequency();
    void bandLists_data();
    void bandLists();
    void formatRigFreq_data();
    void formatRigFreq();
    void rstDefaults();
    void frequencyUnits_data();
    void frequencyUnits();
};

// The columns are: the request, the intercambio text passed as prepareQso's third argument, the
// numbers already in the log, the expected refusal, selected cells of the new row, and the
// expected exchange output. Only the cells listed are checked, so a row names just the columns it
// is about.
void TestLogRules::prepareQso_data() {
    QTest::addColumn<QsoRequest>("request");
    QTest::addColumn<QString>("intercambio");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<QStringList>("cells"); // "column=text" of the new row
    QTest::addColumn<QString>("exchangeField");

    const QStringList none;
    // On an empty log the number is 00001. Columns 8 to 11 come from entityOf and column 29 keeps
    // the frequency text. Column 13 is compared verbatim.
    QTest::newRow("first QSO") << panel() << "" << none << Refusal::None
                               << QStringList{"0=00001", "1=EA1ABC", "2=10:15",  "3=2026/12/14",  "4=40M",
                                              "5=SSB",   "6=59",     "7=59",     "8=EA",          "9=EU",
                                              "10=14",   "11=37",    "12=EA4ZZ", "13=1797243300", "14=N",
                                              "15=N",    "16=",      "17=N",     "18=N",          "19=",
                                              "24=",     "27=",      "29=7.042"}
                               << "";
    QsoRequest r = panel();
    r.callsign = "F5XYZ";
    // A call that entityOf cannot place is still accepted, with "--" in the four entity columns.
    QTest::newRow("entity unknown") << r << "" << none << Refusal::None
                                    << QStringList{"8=--", "9=--", "10=--", "11=--"} << "";

    r = panel();
    r.exchange = "  ";
    r.exchangeEnabled = true;
    // With the exchange enabled, blanks alone are refused. The exchange output still carries the
    // untrimmed "  " because prepareQso compares it before returning on a refusal.
    QTest::newRow("exchange missing") << r << "numeral" << none << Refusal::Exchange << none << "  ";
    r = panel();
    r.callsign = "   ";
    // A callsign of only blanks is refused like an empty one.
    QTest::newRow("no callsign") << r << "" << none << Refusal::Callsign << none << "";
    r = panel();
    r.rstReceived = "5";
    // A one-character RST is refused, so "5" fails where "59" passes.
    QTest::newRow("RST received one character") << r << "" << none << Refusal::RstReceived << none << "";
    r = panel();
    r.rstSent = "";
    QTest::newRow("RST sent empty") << r << "" << none << Refusal::RstSent << none << "";
    r = panel();
    r.mode = "ROS";
    r.rstReceived = r.rstSent = "";
    // In ROS mode, empty RSTs are accepted and columns 6 and 7 stay empty.
    QTest::newRow("ROS without RST") << r << "" << none << Refusal::None << QStringList{"6=", "7=", "5=ROS"}
                                     << "";
    r = panel();
    r.dateText = "2026/02/30";
    // February 30 does not exist, so the date check rejects it rather than rolling over to March.
    QTest::newRow("impossible date") << r << "" << none << Refusal::DateTime << none << "";
    r = panel();
    r.dateText = "1929/12/31";
    // 1929/12/31 falls one day before 1930 and is refused; the first day of 1930 is not tested
    // here.
    QTest::newRow("date before 1930") << r << "" << none << Refusal::DateTime << none << "";
    r = panel();
    r.timeText = "__:__";
    // Underscores are the unfilled placeholders of the time field, which count as no time.
    QTest::newRow("time not typed") << r << "" << none << Refusal::DateTime << none << "";
    r = panel();
    r.timeText = "24:00";
    // Hours run 00 to 23, so 24:00 is refused rather than read as midnight.
    QTest::newRow("hour 24") << r << "" << none << Refusal::DateTime << none << "";

    r = panel();
    r.callsign = " EA 1 ABC ";
    // Blanks inside the call are removed as well as the surrounding ones, giving EA1ABC.
    QTest::newRow("blanks removed") << r << "" << none << Refusal::None << QStringList{"1=EA1ABC"} << "";

    r = panel();
    r.exchange = "7";
    r.exchangeEnabled = true;
    // In a numeral contest the received exchange "7" is padded to three digits. Column 7 holds "59
    // 007" and the exchange output is "007". Column 6 appends the new QSO's own number, 1, as 001.
    QTest::newRow("one digit exchange, first QSO of a numeral contest")
        << r << "numeral" << none << Refusal::None << QStringList{"0=00001", "7=59 007", "6=59 001"} << "007";
    // With 00040 and 00041 logged, the new QSO is 00042 and the sent serial in column 6 is that
    // number, shown as 042.
    QTest::newRow("numeral serial is the QSO's own number")
        << r << "numeral" << QStringList{"00040", "00041"} << Refusal::None
        << QStringList{"0=00042", "6=59 042", "7=59 007"} << "007";
    r.exchange = "28";
    // r still has the exchange enabled. With intercambio "MD" the sent column gets the intercambio
    // text itself, while the received "28" is still padded to 028.
    QTest::newRow("fixed exchange sent")
        << r << "MD" << none << Refusal::None << QStringList{"6=59 MD", "7=59 028"} << "028";
    r.exchange = "1234";
    // A four-digit exchange is kept whole rather than cut to three.
    QTest::newRow("long exchange kept")
        << r << "MD" << none << Refusal::None << QStringList{"7=59 1234"} << "1234";
    r.exchange = "M5";
    // An exchange that is not a number is kept as typed, without padding.
    QTest::newRow("text exchange kept")
        << r << "MD" << none << Refusal::None << QStringList{"7=59 M5"} << "M5";

    r = panel();
    r.frequency = "7,042";
    // parseFrequencyMHz rejects "7,042". With 40M chosen, the QSO is still accepted but column 29
    // is left empty.
    QTest::newRow("comma frequency") << r << "" << none << Refusal::None << QStringList{"29="} << "";
    // What the field holds (9 characters) is logged whole; a longer text is rounded, never cut.
    for (const auto& [typed, logged] : {std::pair{"14.0700001", "14.070"},
                                        {"10368.875", "10368.875"},
                                        {"1296.2125", "1296.2125"},
                                        {"24048.100", "24048.100"},
                                        {"1296.21251", "1296.2125"},
                                        {"10368.8755", "10368.876"},
                                        {"47088.99999", "47089.000"}}) {
        // Each text that fits in nine characters is expected back unchanged. Each longer one is
        // expected as a text of at most nine characters: "1296.21251" becomes 1296.2125 and
        // "10368.8755" becomes 10368.876.
        r.frequency = QString::fromLatin1(typed);
        // The band is taken from the typed frequency so that the chosen band and the frequency
        // agree. Every text in this loop parses, so the dereference holds.
        r.band = bandFromFrequencyMHz(*parseFrequencyMHz(r.frequency));
        QTest::newRow(qPrintable(QStringLiteral("frequency %1").arg(r.frequency)))
            << r << "" << none << Refusal::None << QStringList{QStringLiteral("29=") + logged} << "";
    }
    // No band chosen (a rig's frequency the box could not show): the band plan's band for the
    // frequency, and a frequency in no band is refused rather than logged without a band.
    r = panel();
    r.band.clear();
    // Band names are compared as text, so the band plan's "1,25M" with a comma is what column 4
    // must hold.
    for (const auto& [freq, band] : {std::pair{"27.555", "11M"},
                                     {"26.700", "11M"},
                                     {"3.950", "80M"},
                                     {"222.1", "1,25M"},
                                     {"902.1", "33CM"},
                                     {"3400.1", "9CM"}}) {
        r.frequency = QString::fromLatin1(freq);
        QTest::newRow(qPrintable(QStringLiteral("band from %1").arg(r.frequency)))
            << r << "" << none << Refusal::None << QStringList{QStringLiteral("4=") + band} << "";
    }
    // 2.500 MHz lies between 160M and 80M, and "" and "abc" do not parse. With no band chosen each
    // is refused with Refusal::Frequency.
    for (const char* freq : {"2.500", "", "abc"}) {
        r.frequency = QString::fromLatin1(freq);
        QTest::newRow(qPrintable(QStringLiteral("no band for \"%1\"").arg(r.frequency)))
            << r << "" << none << Refusal::Frequency << none << "";
    }
    r = panel();
    // An empty frequency is refused only when no band is chosen. Here 40M is set, so the QSO is
    // accepted with column 29 empty.
    r.frequency = "";
    QTest::newRow("no frequency") << r << "" << none << Refusal::None << QStringList{"29="} << "";

    // Numbers out of row order still give the highest plus one: 5, 1, 2 gives 00006 rather than
    // continuing from the last row.
    QTest::newRow("after a sort") << panel() << "" << QStringList{"00005", "00001", "00002"} << Refusal::None
                                  << QStringList{"0=00006"} << "";
    // A number that is not digits is passed over, so 00003 and ABC give 00004.
    QTest::newRow("damaged number passed over")
        << panel() << "" << QStringList{"00003", "ABC"} << Refusal::None << QStringList{"0=00004"} << "";
    // Numbers are not capped at five digits: 123456 gives 123457 with no padding.
    QTest::newRow("beyond five digits")
        << panel() << "" << QStringList{"123456"} << Refusal::None << QStringList{"0=123457"} << "";

    r = panel();
    r.horasocket = "23:59";
    r.fechasocket = "2026/12/13";
    r.bandasocket = "2M";
    r.modosocket = "FM";
    r.recibidasocket = "57";
    r.enviadasocket = "55";
    r.operadorsocket = "EA4YY";
    r.gridsquare = "IN80";
    r.freqsocket = "145.50000";
    r.comment = "desde la red";
    // Every staged value replaces its panel counterpart. Column 13 expects the same text as in
    // "first QSO" even though the staged date and time differ from the panel's.
    QTest::newRow("staged values win")
        << r << "" << none << Refusal::None
        << QStringList{"2=23:59",      "3=2026/12/13", "4=2M",    "5=FM",         "6=55",
                       "7=57",         "12=EA4YY",     "24=IN80", "29=145.50000", "27=desde la red",
                       "13=1797243300"}
        << "";
    r = panel();
    r.recibidasocket = "57";
    r.enviadasocket = "55";
    r.exchange = "5";
    r.exchangeEnabled = true;
    // The exchange follows the staged RSTs: 57 received becomes "57 005", and 55 sent with serial
    // 1 becomes "55 001".
    QTest::newRow("staged RST with exchange")
        << r << "numeral" << none << Refusal::None << QStringList{"7=57 005", "6=55 001"} << "005";
    r = panel();
    r.comment = "solo este";
    r.permanente = true;
    r.comentarioPermanente = "CQ WW";
    // With permanente set, the permanent comment replaces the typed one.
    QTest::newRow("permanent comment wins")
        << r << "" << none << Refusal::None << QStringList{"27=CQ WW"} << "";
    r.permanente = false;
    QTest::newRow("comment when permanent is off")
        << r << "" << none << Refusal::None << QStringList{"27=solo este"} << "";
    r = panel();
    r.esmgm = true;
    r.digiName = "Ana";
    r.digiTown = "Vigo";
    r.digiCountry = "España";
    r.digiLocator = "IN52";
    // With esmgm set, the captured name, town, country and locator go to columns 19, 21, 23 and
    // 24, and column 20 stays empty.
    QTest::newRow("digital modes capture")
        << r << "" << none << Refusal::None << QStringList{"19=Ana", "21=Vigo", "23=España", "24=IN52", "20="}
        << "";
    // A staged gridsquare takes precedence over the captured locator, so column 24 holds IN53
    // rather than IN52.
    r.gridsquare = "IN53";
    QTest::newRow("staged locator before capture")
        << r << "" << none << Refusal::None << QStringList{"24=IN53"} << "";
}

// Each row builds its own grid from the listed numbers, so rows share no state.
void TestLogRules::prepareQso() {
    QFETCH(QsoRequest, request);
    QFETCH(QString, intercambio);
    QFETCH(QStringList, numbers);
    QFETCH(Refusal, refusal);
    QFETCH(QStringList, cells);
    QFETCH(QString, exchangeField);
    LogGrid grid;
    fillNumbers(grid, numbers);
    // The generation is taken before the call so any write made while checking would show as a
    // changed value.
    const quint64 generation = grid.generation();
    const QsoAddOutcome out = zel::prepareQso(request, grid, intercambio, entityOf);
    QCOMPARE(out.refusal, refusal);
    QCOMPARE(grid.generation(), generation); // checking writes nothing
    QCOMPARE(out.exchange, exchangeField);
    // A refused request is only checked for its refusal and exchange text; its cells and row are
    // not compared.
    if (refusal != Refusal::None) return;
    // An accepted request yields a full row of kLogColumnCount cells, targeted at the current
    // entry row.
    QCOMPARE(out.cells.size(), kLogColumnCount);
    QCOMPARE(out.row, grid.entryRow());
    for (const QString& expected : cells) {
        // Each expectation splits at its first '=' and is rebuilt in the same form, so a failure
        // message names the column. For example, "29=7.042" reads column 29.
        const int eq = int(expected.indexOf('='));
        const int col = expected.left(eq).toInt();
        QCOMPARE(QString("%1=%2").arg(col).arg(out.cells[col]), expected);
    }
    // The running counter is one past the number the new QSO takes, and the number's formatted
    // text is what column 0 holds.
    QCOMPARE(out.progresivo, out.number + 1);
    QCOMPARE(formatQsoNumber(out.number), out.cells[colNumeral]);
    QCOMPARE(out.callsign, out.cells[colDistintivo]);
}

// Logbook joins preparing and writing. A refused add must leave the grid generation unchanged, and
// an accepted one must update the row, number and call index together.
void TestLogRules::addAppendsAndKeepsEntryRow() {
    Logbook book;
    book.setEntityColumns(entityOf);
    QsoRequest r = panel();
    QVERIFY(book.addQso(r).ok());
    r.callsign = "";
    const quint64 generation = book.grid().generation();
    QCOMPARE(book.addQso(r).refusal, Refusal::Callsign);
    QCOMPARE(book.grid().generation(), generation);
    r.callsign = "EA2X";
    const QsoAddOutcome second = book.addQso(r);
    // Row 0 is the title row and the first QSO took row 1, so the second lands in row 2. That
    // leaves four rows, with the entry row at 3.
    QCOMPARE(second.row, 2);
    QCOMPARE(book.grid().rowCount(), 4);
    QCOMPARE(book.grid().cell(colNumeral, 3), QString(">>"));
    QCOMPARE(book.grid().cell(colDistintivo, 3), QString());
    QCOMPARE(book.grid().cell(colNumeral, 2), QString("00002"));
    QCOMPARE(book.grid().cell(colDXCC, 2), QString("EA"));
    // After two accepted adds the running counter stands at 3, one past the last number given.
    QCOMPARE(book.progresivo, 3);
    QCOMPARE(book.grid().rowsOfCall("EA2X"), QList<int>{2});
}

// The expected next serial is not always the highest plus one: 5,6 gives 3, while 3,4,5 gives 6
// and 1,2,4 gives 5. A damaged number such as X sits between valid ones without changing the
// result.
void TestLogRules::serialAfterOpen_data() {
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<qint64>("serial");
    QTest::newRow("1,2,4") << QStringList{"00001", "00002", "00004"} << qint64(5);
    QTest::newRow("1,2,3,4") << QStringList{"00001", "00002", "00003", "00004"} << qint64(5);
    QTest::newRow("5,6") << QStringList{"00005", "00006"} << qint64(3);
    QTest::newRow("3,4,5") << QStringList{"00003", "00004", "00005"} << qint64(6);
    QTest::newRow("empty log") << QStringList{} << qint64(1);
    QTest::newRow("damaged number") << QStringList{"00001", "X", "00004"} << qint64(5);
}

void TestLogRules::serialAfterOpen() {
    QFETCH(QStringList, numbers);
    QFETCH(qint64, serial);
    LogGrid grid;
    fillNumbers(grid, numbers);
    QCOMPARE(Logbook::serialAfterOpen(grid), serial);
}

// Renumbering discards the old texts, damaged ones included, and writes each QSO's row number. The
// number index is rebuilt, so 00009 is no longer found.
void TestLogRules::renumberGivesRowNumbers() {
    Logbook book;
    fillNumbers(book.grid(), {"00009", "X", "00002"});
    book.renumber();
    QCOMPARE(book.grid().cell(colNumeral, 1), QString("00001"));
    QCOMPARE(book.grid().cell(colNumeral, 2), QString("00002"));
    QCOMPARE(book.grid().cell(colNumeral, 3), QString("00003"));
    QCOMPARE(book.grid().cell(colNumeral, 4), QString(">>"));
    QCOMPARE(book.grid().highestNumber(), 3);
    QCOMPARE(book.grid().rowOfNumber("00002"), 2);
    QCOMPARE(book.grid().rowOfNumber("00009"), -1);
}

void TestLogRules::indexesFollowChanges() {
    LogGrid grid;
    fillNumbers(grid, {"00001", "00002", "00003", "00004"}); // EA1AAA .. EA1AAD
    // Collects "call@row" for every row of each call found under a prefix.
    auto prefixed = [&grid](const QString& prefix) {
        QStringList out;
        grid.forEachCallWithPrefix(prefix, [&](const QString& call, const QList<int>& rows) {
            for (int r : rows)
                out << QStringLiteral("%1@%2").arg(call).arg(r);
            // All four rows must be collected, so returning true must let the walk go on.
            return true;
        });
        return out;
    };
    QCOMPARE(prefixed("EA1AA").size(), 4);
    // The prefix search is case-sensitive: lower-case "ea1" finds nothing among the upper-case
    // calls.
    QCOMPARE(prefixed("ea1"), QStringList{}); // the prefix search keeps case
    const quint64 idOfThird = grid.rowId(3);
    // Editing a call moves the row from the old call's entry in the index to the new one's.
    grid.setCell(colDistintivo, 1, "EA1AAC"); // now worked twice
    QCOMPARE(grid.rowsOfCall("EA1AAC"), (QList<int>{1, 3}));
    QCOMPARE(grid.rowsOfCall("EA1AAA"), QList<int>{});
    QCOMPARE(prefixed("EA1AAC"), (QStringList{"EA1AAC@1", "EA1AAC@3"}));
    // Deleting row 2 shifts the old row 3 up. Both the call index ({1, 3} becomes {1, 2}) and the
    // row id lookup follow the shift.
    grid.deleteRow(2);
    QCOMPARE(grid.rowsOfCall("EA1AAC"), (QList<int>{1, 2}));
    QCOMPARE(grid.rowOfId(idOfThird), 2);
    // Position i takes the old row numbers[i-1]. The old row 3 (00004) moves to row 1, and row 2
    // stays put, so the tracked id is still at row 2.
    grid.permuteQsoRows({3, 2, 1});
    QCOMPARE(grid.rowOfId(idOfThird), 2);
    QCOMPARE(grid.cell(colNumeral, 1), QString("00004"));
    QCOMPARE(grid.rowOfNumber("00004"), 1);
    // A copy of row 1 gives EA1AAD a second row at the returned index. Both the call index and the
    // prefix walk must list it.
    const int added = grid.addQsoAtEntryRow(grid.row(1));
    QCOMPARE(grid.rowsOfCall("EA1AAD"), (QList<int>{1, added}));
    QCOMPARE(prefixed("EA1AAD"), (QStringList{"EA1AAD@1", QStringLiteral("EA1AAD@%1").arg(added)}));
    // The entry row is not a QSO.
    QCOMPARE(grid.rowsOfCall(QString()), QList<int>{});

    // The duplicate mark follows band and mode as they change, through every kind of edit.
    grid.setCell(colBanda, 1, "20M");
    grid.setCell(colModo, 1, "CW");
    // The duplicate check matches a call prefix together with band and mode, so changing only the
    // mode to SSB drops the CW match.
    QVERIFY(grid.hasCallWithPrefixOn("EA1", "20M", "CW"));
    QVERIFY(!grid.hasCallWithPrefixOn("EA2", "20M", "CW"));
    QVERIFY(!grid.hasCallWithPrefixOn("EA1", "20M", "SSB"));
    grid.setCell(colModo, 1, "SSB");
    QVERIFY(!grid.hasCallWithPrefixOn("EA1", "20M", "CW"));
    QVERIFY(grid.hasCallWithPrefixOn("EA1AAD", "20M", "SSB"));
    // Deleting the only 20M/SSB row clears that mark.
    grid.deleteRow(1);
    QVERIFY(!grid.hasCallWithPrefixOn("EA1", "20M", "SSB"));
    LogRow r = grid.row(1);
    r[colBanda] = "6M";
    // The added copy uses 6M with row 1's mode, and its mark must appear at once.
    grid.addQsoAtEntryRow(r);
    QVERIFY(grid.hasCallWithPrefixOn(r[colDistintivo].left(3), "6M", r[colModo]));
}

// The summaries the grid keeps as rows change must equal a count from scratch after any
// sequence of changes, the awkward ones (deleting the entry row) included.
void TestLogRules::rowIdsFollowSortAddImportDelete_data() {
    // Steps: "sort"/"sortdesc" by call, "add" one QSO, "import" three at once,
    // "deleteN" the QSO in grid row N. Ids are looked up after every step, so a lookup
    // table built after one step must follow the next.
    QTest::addColumn<QStringList>("steps");
    // The adds follow a sort, so ids looked up in sorted order must also cover the newly appended
    // rows.
    QTest::newRow("sort, add") << QStringList{"sort", "add", "add"};
    QTest::newRow("sort, import") << QStringList{"sortdesc", "import"};
    QTest::newRow("sort, add, import, delete")
        << QStringList{"sort", "add", "import", "delete2", "add", "import"};
    QTest::newRow("sort twice with adds between")
        << QStringList{"sortdesc", "add", "sort", "import", "delete1", "sortdesc", "add"};
    QTest::newRow("delete then add, never sorted")
        << QStringList{"delete3", "add", "import", "delete1", "add"};
    // The start imports six and the next step three, so delete9 removes the last QSO, just above
    // the entry row.
    QTest::newRow("import, delete last, sort, add")
        << QStringList{"import", "delete9", "sort", "add", "delete1", "import"};
}

void TestLogRules::rowIdsFollowSortAddImportDelete() {
    QFETCH(QStringList, steps);
    LogGrid grid;
    // model and ids are the expected state. Each step is applied to both the grid and this plain
    // list, then compared.
    QStringList model;           // the plain list: calls of the QSO rows in row order
    QHash<QString, quint64> ids; // the id each QSO got when it entered the log
    QList<quint64> deleted;
    int made = 0;
    auto qso = [&made] {
        LogRow r = LogGrid::emptyRow();
        // Unique calls in no particular order, so a sort really moves rows.
        r[colDistintivo] = QStringLiteral("Q%1").arg((++made * 37) % 1000, 3, 10, QLatin1Char('0'));
        r[colBanda] = QStringLiteral("40M");
        r[colModo] = QStringLiteral("SSB");
        return r;
    };
    auto import = [&](int count) {
        QList<LogRow> rows;
        for (int i = 0; i < count; ++i)
            rows << qso();
        // The entry row index is read before inserting, because the inserted rows take first up to
        // first+count-1 and push the entry row down.
        const int first = grid.entryRow();
        grid.addQsosAtEntryRow(rows);
        for (int i = 0; i < count; ++i) {
            model << rows[i][colDistintivo];
            ids.insert(model.last(), grid.rowId(first + i));
        }
    };
    import(6);
    // "start" runs the checks once on the initial import before any change.
    for (const QString& step : QStringList{"start"} + steps) {
        if (step == "sort" || step == "sortdesc") {
            const bool descending = step == "sortdesc";
            QVERIFY(sortLog(grid, colDistintivo, descending));
            // All calls are Q plus three digits, so plain string order equals the order sortLog is
            // expected to produce.
            std::sort(model.begin(), model.end());
            if (descending) std::reverse(model.begin(), model.end());
        } else if (step == "add") {
            const LogRow row = qso();
            const int r = grid.addQsoAtEntryRow(row);
            model << row[colDistintivo];
            ids.insert(model.last(), grid.rowId(r));
        } else if (step == "import") {
            import(3);
        } else if (step.startsWith("delete")) {
            // N is grid row N, which is model index N-1 because of the title row.
            const int r = step.mid(6).toInt();
            deleted << ids.value(model.at(r - 1));
            grid.deleteRow(r);
            model.removeAt(r - 1);
        }
        QCOMPARE(grid.qsoCount(), int(model.size()));
        for (int i = 0; i < model.size(); ++i) {
            const QString& call = model.at(i);
            QCOMPARE(grid.cell(colDistintivo, i + 1), call);
            QVERIFY2(grid.rowOfId(ids.value(call)) == i + 1,
                     qPrintable(QStringLiteral("after %1: %2 at row %3, found at %4")
                                    .arg(step, call)
                                    .arg(i + 1)
                                    .arg(grid.rowOfId(ids.value(call)))));
        }
        // The id of every deleted QSO must stay unknown, even after later sorts and adds.
        for (quint64 gone : deleted)
            QCOMPARE(grid.rowOfId(gone), -1);
        // The entry row carries an id as well, and it must map back to the entry row.
        QCOMPARE(grid.rowOfId(grid.rowId(grid.entryRow())), grid.entryRow());
    }
}

void TestLogRules::statisticsFollowEveryChange() {
    const QStringList values = {"EA", "ea", "F", "", "Y", "y", "N", "K"};
    // A fixed seed makes the 2000 random steps repeat exactly from run to run.
    QRandomGenerator rng(20261214);
    LogGrid grid;
    auto pick = [&] { return values[int(rng.bounded(values.size()))]; };
    auto randomRow = [&] {
        LogRow r = LogGrid::emptyRow();
        r[colDistintivo] = "EA1ABC";
        for (int c : {int(colDXCC), int(colContinente), int(colCQ), int(colITU), int(colQSLEnviada),
                      int(colQSLRecibida), int(colEQSLEnviada), int(colEQSLRecibida)})
            r[c] = pick();
        return r;
    };
    for (int step = 0; step < 2000; ++step) {
        // The count is taken before the step and includes the title and entry rows. Random indexes
        // in cases 2 to 4 can therefore hit either, and case 5 picks from 1 to rows-1, which
        // includes the entry row but never the title row.
        const int rows = grid.rowCount();
        switch (rng.bounded(6)) {
        case 0:
        case 1:
            grid.addQsoAtEntryRow(randomRow());
            break;
        case 2:
            // Offsets 0 to 3 from colDXCC cover columns 8 to 11, the DXCC, continent, CQ and ITU
            // columns.
            grid.setCell(colDXCC + int(rng.bounded(4)), int(rng.bounded(rows)), pick());
            break;
        case 3:
            // Edits land in any of five consecutive columns starting at colQSLEnviada.
            grid.setCell(colQSLEnviada + int(rng.bounded(5)), int(rng.bounded(rows)), pick());
            break;
        case 4:
            grid.setRow(int(rng.bounded(rows)), randomRow());
            break;
        case 5:
            grid.deleteRow(1 + int(rng.bounded(rows - 1)));
            break;
        }
        if (step % 50 == 0) {
            LogGrid fresh;
            // The fresh grid is filled from a snapshot in one replaceAll, so its summaries are
            // counted from scratch. Any drift in the summaries kept as rows change then shows as a
            // mismatch.
            fresh.replaceAll(grid.snapshot().rows);
            const LogStatistics a = dameestadisticas(grid), b = dameestadisticas(fresh);
            QCOMPARE(QList<int>({a.dxccs, a.continents, a.cqZones, a.ituZones, a.qsos}),
                     QList<int>({b.dxccs, b.continents, b.cqZones, b.ituZones, b.qsos}));
            const QslCounters x = countQsl(grid), y = countQsl(fresh);
            QCOMPARE(QList<int>({x.cardSent, x.cardConfirmed, x.digitalSent, x.digitalConfirmed}),
                     QList<int>({y.cardSent, y.cardConfirmed, y.digitalSent, y.digitalConfirmed}));
        }
    }
}

void TestLogRules::statistics() {
    LogGrid grid;
    // An empty grid gives zero for every count.
    QCOMPARE(dameestadisticas(grid).qsos, 0);
    QCOMPARE(dameestadisticas(grid).dxccs, 0);
    QCOMPARE(countQsl(grid).confirmed(), 0);
    grid.addQsoAtEntryRow(statsRow("EA", "EU", "Y", "Y"));
    grid.addQsoAtEntryRow(statsRow("ea", "eu", "y", "y"));
    grid.addQsoAtEntryRow(statsRow("F", "EU", "N", "Y"));
    const LogStatistics s = dameestadisticas(grid);
    // DXCC and continent compare without case: EA, ea and F give 2 DXCCs, and EU, eu and EU give 1
    // continent. QSL flags are case-sensitive: only the two upper-case Y received texts are
    // confirmed, and only one Y sent counts.
    QCOMPARE(s.qsos, 3);
    QCOMPARE(s.dxccs, 2);
    QCOMPARE(s.continents, 1);
    QCOMPARE(s.cqZones, 1);
    QCOMPARE(s.ituZones, 1);
    const QslCounters q = countQsl(grid);
    QCOMPARE(q.cardSent, 1);
    QCOMPARE(q.cardConfirmed, 2);
    QCOMPARE(q.digitalConfirmed, 2);
    QCOMPARE(q.digitalSent, 0);
    // confirmed() and sent() add the card and digital counts: 2+2=4 and 1+0=1.
    QCOMPARE(q.confirmed(), 4);
    QCOMPARE(q.sent(), 1);
    // An unknown entity ("--") and an 11-metre division without a row ("N/A") are no
    // entity, continent or zone worked.
    LogRow unknown = statsRow("--", "--", "N", "N");
    unknown[colCQ] = unknown[colITU] = QStringLiteral("--");
    grid.addQsoAtEntryRow(unknown);
    LogRow noDivision = statsRow("13", "N/A", "N", "N");
    noDivision[colCQ] = noDivision[colITU] = QStringLiteral("N/A");
    grid.addQsoAtEntryRow(noDivision);
    const LogStatistics u = dameestadisticas(grid);
    // The two extra rows add QSOs (5) but no DXCC beyond "13" (3), and no new continent or zone.
    QCOMPARE(QList<int>({u.qsos, u.dxccs, u.continents, u.cqZones, u.ituZones}), QList<int>({5, 3, 1, 1, 1}));
    // After clear(), the summaries return to zero.
    grid.clear();
    QCOMPARE(dameestadisticas(grid).continents, 0);
    QCOMPARE(countQsl(grid).cardConfirmed, 0);
}

// Range edges checked here: 160M includes 1.8 and 2.0 but not 2.01, 80M ends at 4.0 inclusive, 11M
// runs from 26.5 to just below 28.0, and 28.0 is already 10M.
void TestLogRules::bandFromFrequency_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("band");
    QTest::newRow("26.965") << "26.965"
                            << "11M";
    QTest::newRow("27.405") << "27.405"
                            << "11M";
    // 11M is the whole range a CB rig tunes, as the CAT panel shows it; 80M reaches 4 MHz.
    QTest::newRow("27.4051") << "27.4051"
                             << "11M";
    QTest::newRow("10.15") << "10.15"
                           << "30M";
    QTest::newRow("2.0") << "2.0"
                         << "160M";
    QTest::newRow("1.8") << "1.8"
                         << "160M";
    QTest::newRow("2.01") << "2.01"
                          << "";
    QTest::newRow("7.3") << "7.3"
                         << "40M";
    QTest::newRow("21.45") << "21.45"
                           << "15M";
    QTest::newRow("145.500") << "145.500"
                             << "2M";
    QTest::newRow("221") << "221"
                         << "1,25M";
    QTest::newRow("3400") << "3400"
                          << "9CM";
    QTest::newRow("10368") << "10368"
                           << "3CM";
    QTest::newRow("0") << "0"
                       << "";
    // Each band's whole range: Region 2's 80M phone stations and the CB rigs' 11M.
    QTest::newRow("3.950 Region 2") << "3.950"
                                    << "80M";
    QTest::newRow("4.0") << "4.0"
                         << "80M";
    QTest::newRow("4.001") << "4.001"
                           << "";
    QTest::newRow("27.555") << "27.555"
                            << "11M";
    QTest::newRow("26.5") << "26.5"
                          << "11M";
    QTest::newRow("26.499") << "26.499"
                            << "";
    QTest::newRow("27.999999") << "27.999999"
                               << "11M";
    QTest::newRow("28.0") << "28.0"
                          << "10M";
}

// Every text here must parse; a parsed value outside all bands gives an empty band name.
void TestLogRules::bandFromFrequency() {
    QFETCH(QString, text);
    QFETCH(QString, band);
    const auto mhz = parseFrequencyMHz(text);
    QVERIFY(mhz.has_value());
    QCOMPARE(bandFromFrequencyMHz(*mhz), band);
}

// Each window's band list, box by box, as the operator sees it.
void TestLogRules::bandLists_data() {
    QTest::addColumn<QStringList>("list");
    QTest::addColumn<QString>("expected");
    QTest::newRow("band box") << defaultBandList()
                              << "160M 80M 60M 40M 30M 20M 17M 15M 12M 11M 10M 6M 4M 2M 70CM 23CM 13CM 6CM "
                                 "3CM 1.5CM 6MM";
    QTest::newRow("editor") << editorBandList()
                            << "160M 80M 60M 40M 30M 20M 17M 15M 12M 11M 10M 6M 4M 2M 70CM 23CM 13CM 6CM "
                               "3CM 1.5CM 6MM";
    QTest::newRow("cluster filter") << clusterFilterBands()
                                    << "160M 80M 60M 40M 30M 20M 17M 15M 12M 10M 6M 4M 2M 70CM";
    QTest::newRow("DXCC panel") << dxccPanelBandList()
                                << "160M 80M 60M 40M 30M 20M 17M 15M 12M 10M 6M 4M 2M 70CM 23CM 13CM";
    QTest::newRow("contest chooser")
        << contestChooserBandList()
        << "160M 80M 40M 30M 20M 17M 15M 12M 11M 10M 6M 4M 2M 70CM 23CM 13CM 6CM 3CM 1.5CM 6MM 60M";
}

// Joining with spaces makes a failure show the whole list.
void TestLogRules::bandLists() {
    QFETCH(QStringList, list);
    QFETCH(QString, expected);
    QCOMPARE(list.join(QLatin1Char(' ')), expected);
}

// The band decides where the point goes in the rig's digit text. Leading zeros go first, so 160M
// "001870" becomes "1870" and then 1.870.
void TestLogRules::formatRigFreq_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("text");
    QTest::newRow("40M") << "40M"
                         << "7074"
                         << "7.074";
    QTest::newRow("lower-case band") << "40m"
                                     << "7074"
                                     << "7.074";
    QTest::newRow("160M leading zeros") << "160M"
                                        << "001870"
                                        << "1.870";
    QTest::newRow("20M") << "20M"
                         << "14070.5"
                         << "14.0705";
    QTest::newRow("11M") << "11M"
                         << "27165"
                         << "27.165";
    QTest::newRow("2M") << "2M"
                        << "145500"
                        << "145.500";
    QTest::newRow("1.25M") << "1.25M"
                           << "223500"
                           << "223.500";
    QTest::newRow("23CM") << "23CM"
                          << "1272000"
                          << "1272.000";
    QTest::newRow("3CM") << "3CM"
                         << "10368000"
                         << "10368.000";
    // A text with no more digits than the point's position is returned unchanged.
    QTest::newRow("no more digits than n") << "20M"
                                           << "14"
                                           << "14";
    QTest::newRow("only zeros") << "40M"
                                << "000"
                                << "0";
    // A text of zeros or with no digits gives "0".
    QTest::newRow("no digits") << "40M"
                               << "abc"
                               << "0";
    // The comma spelling is not a known band for this function, so the point is put in front of
    // all the digits. The dotted "1.25M" gives 223.500.
    QTest::newRow("other band: point in front") << "1,25M"
                                                << "223500"
                                                << ".223500";
}

void TestLogRules::formatRigFreq() {
    QFETCH(QString, band);
    QFETCH(QString, frequency);
    QFETCH(QString, text);
    QCOMPARE(FormatRigFreq(band, frequency), text);
}

// Index -1 is used where no mode-box position applies, so the mode text alone decides.
void TestLogRules::rstDefaults() {
    // Mode box: CW, RTTY, PSK by position give 599, FT8/FT4 by text +00, the rest 59.
    const QStringList modes = formModeList();
    for (int i = 0; i < modes.size(); ++i) {
        const RstPair p = rstForModeChange(i, modes[i]);
        const QString want =
            (i == 1 || i == 4 || i == 5) ? "599" : (modes[i].startsWith("FT") ? "+00" : "59");
        QCOMPARE(p.received, want);
        QCOMPARE(p.sent, want);
    }
    // Typed or set by the digital-modes window: every digital mode by its text.
    for (const char* mode : {"CW", "RTTY", "PSK", "MFSK"}) {
        QCOMPARE(rstForModeChange(-1, mode).received, QString("599"));
        QCOMPARE(rstOnCallEntered(-1, mode, {"59", "59"}).sent, QString("599"));
    }
    // Entering the callsign field.
    const RstPair six{"599", "59"};
    // On entering the call, a 599 left over on SSB or FM falls back to 59, a 57 on CW becomes 599,
    // and FT8 gets +00.
    QCOMPARE(rstOnCallEntered(0, "SSB", six).received, QString("59"));
    QCOMPARE(rstOnCallEntered(3, "FM", six).sent, QString("59"));
    QCOMPARE(rstOnCallEntered(1, "CW", {"57", "59"}).received, QString("599"));
    QCOMPARE(rstOnCallEntered(9, "FT8", {"57", "59"}).sent, QString("+00"));
    // ROS keeps whatever RSTs it is given, empty or single-character.
    const RstPair ros = rstOnCallEntered(6, "ROS", {"", "5"});
    QCOMPARE(ros.received, QString());
    QCOMPARE(ros.sent, QString("5"));
    QCOMPARE(defaultFrequencyForBand("11M"), QString("27.165"));
    // 6CM has no default frequency and gives an empty text.
    QCOMPARE(defaultFrequencyForBand("6CM"), QString());
    // Rejecting the comma here is why the "comma frequency" row logs an empty frequency.
    QVERIFY(!parseFrequencyMHz("7,042").has_value());
}

// The field's MHz text, Hz and back: every edge converts through these, so a value survives
// the trip exactly and a kHz figure never lands in the MHz field.
void TestLogRules::frequencyUnits_data() {
    QTest::addColumn<QString>("mhzText");
    QTest::addColumn<qint64>("hz");
    QTest::addColumn<QString>("shown"); // the field's text for that Hz
    QTest::addColumn<qint64>("wholeKHz");
    QTest::newRow("20M PSK") << "14.070" << qint64(14070000) << "14.070" << qint64(14070);
    // Whole kHz rounds half up, so 7035500 Hz gives 7036. Shown text keeps hertz digits but at
    // least three decimals: 28000000 Hz shows as 28.000.
    QTest::newRow("half kHz") << "7.0355" << qint64(7035500) << "7.0355" << qint64(7036);
    QTest::newRow("hertz") << "3.580123" << qint64(3580123) << "3.580123" << qint64(3580);
    QTest::newRow("no decimals") << "28" << qint64(28000000) << "28.000" << qint64(28000);
    QTest::newRow("blanks") << " 27.405 " << qint64(27405000) << "27.405" << qint64(27405);
    // 10368100000 Hz exceeds the 32-bit signed range of 2147483647, so every hertz value is
    // 64-bit.
    QTest::newRow("10 GHz in 64 bits")
        << "10368.100" << qint64(10368100000) << "10368.100" << qint64(10368100);
    QTest::newRow("comma") << "7,042" << qint64(-1) << "" << qint64(0);
    // Zero is rejected as a frequency rather than read as 0 Hz.
    QTest::newRow("zero") << "0" << qint64(-1) << "" << qint64(0);
    QTest::newRow("empty") << "" << qint64(-1) << "" << qint64(0);
}

// A parsed value must survive the trip from text to Hz and back, and every other conversion must
// agree with it.
void TestLogRules::frequencyUnits() {
    QFETCH(QString, mhzText);
    QFETCH(qint64, hz);
    QFETCH(QString, shown);
    QFETCH(qint64, wholeKHz);
    const auto parsed = hzFromMHzText(mhzText);
    if (hz < 0) {
        QVERIFY(!parsed.has_value());
        return;
    }
    QVERIFY(parsed.has_value());
    QCOMPARE(*parsed, hz);
    QCOMPARE(mhzTextFromHz(hz), shown);
    QCOMPARE(hzFromMHzText(mhzTextFromHz(hz)), std::optional<qint64>(hz));
    QCOMPARE(wholeKHzFromHz(hz), wholeKHz);
    // Converting a fractional kHz figure back must give exact Hz. For example, 7035.5 kHz must
    // give 7035500, not a value off by rounding.
    QCOMPARE(hzFromKHz(double(hz) / 1000.0), hz);
    // The band must come out the same whether it is found from the Hz value or from the original
    // text.
    QCOMPARE(bandFromFrequencyMHz(mhzFromHz(hz)), bandFromFrequencyMHz(*parseFrequencyMHz(mhzText)));
}

// QTEST_GUILESS_MAIN builds a main with a non-GUI application object. The .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestLogRules)
#include "tst_log_rules.moc"
