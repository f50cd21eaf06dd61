// Contest parameters, exchange codes, hand-computed scoreboards, and the scoreboard's
// copy in the log header.
#include "contest/contest_parameters.h"
#include "contest/exchange_code.h"
#include "contest/scoreboard_header.h"
#include "contest/scorer.h"
#include "contest_test_log.h"

#include <QTest>

// Registers the value types so QTest data columns can hold a Qso and a ContestParameters.
Q_DECLARE_METATYPE(zel::test::Qso)
Q_DECLARE_METATYPE(zel::ContestParameters)

using namespace zel;
using namespace zel::test;

namespace {

QStringList contestHeader() {
    QStringList h(101, QStringLiteral("--"));
    h[14] = "Si";
    h[15] = "3";
    h[16] = "1";
    h[17] = "1";
    h[18] = "0";
    h[20] = "numeral";
    h[22] = "0";
    h[23] = "1";
    h[24] = "0";
    h[90] = "0";
    h[91] = "--";
    return h;
}

// Contest mode on, with the weights given as header text; fields not set here keep their defaults.
ContestParameters params(const QString& puntosea, const QString& puntosdx, const QString& multidx,
                         const QString& multimatricula = "0", int distritos = 0, int distritosea = 0,
                         const QString& multiea = "0") {
    ContestParameters p;
    p.contest = true;
    p.puntosea = puntosea;
    p.puntosdx = puntosdx;
    p.multidx = multidx;
    p.multimatricula = multimatricula;
    p.distritos = distritos;
    p.distritosea = distritosea;
    p.multiea = multiea;
    return p;
}

// "col=band/points/multipliers" for every used column, then the totals and the label.
QString describe(const Scoreboard& b) {
    // Column 8 holds the totals and is printed as T after the loop. Free columns are left out, so
    // an empty log reads "T=0/0 PUNTOS: 0".
    QStringList parts;
    for (int col = 1; col <= 9; ++col) {
        if (col == 8) continue;
        if (!b.cell(col, 0).isEmpty() || !b.cell(col, 1).isEmpty() || !b.cell(col, 2).isEmpty())
            parts
                << QStringLiteral("%1=%2/%3/%4").arg(col).arg(b.cell(col, 0), b.cell(col, 1), b.cell(col, 2));
    }
    parts << QStringLiteral("T=%1/%2").arg(b.cell(8, 1), b.cell(8, 2)) << b.scoreLabel;
    return parts.join(QLatin1Char(' '));
}

// Stored entity as the entry panel writes it: the table's key, "--" for an unknown call.
Qso q(const QString& call, const QString& band, const QString& date = "2024/03/02",
      const QString& rst = "59") {
    const QString key = testEntityKey(call);
    // Fields in order: call, band, date, received report, stored entity.
    return {call, band, date, rst, key.isEmpty() ? QStringLiteral("--") : key};
}

} // namespace

// QTest runs each slot, and runs a slot that has a _data twin once per row of that twin's table.
class TestContest : public QObject {
    Q_OBJECT
  private slots:
    void parameters_data();
    void parameters();
    void plainLogKeepsEarlierParameters();
    void damematri_data();
    void damematri();
    void scoring_data();
    void scoring();
    void bandsKeepTheirColumns();
    void outsideContestModeNothingChanges();
    void headerRoundTrip();
    void headerRead_data();
    void headerRead();
};

// Each row replaces one line of the baseline header and gives the field to inspect, the value it
// should read as, and the line the warning should name, if any. "Si" with inner blanks turns
// contest mode on, but lower-case "si" does not. The integer flags read 1 only from plain "1", so
// "01" and "1 " read 0 without a warning. "--" and letters in a weight are kept as text and warned
// about. fc takes a dot decimal and falls silently to 0 on a comma, "--" or "inf".
void TestContest::parameters_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("warnedLine"); // empty: no warning

    QTest::newRow("contest with blanks") << 14 << " S i "
                                         << "contest"
                                         << "1"
                                         << "";
    QTest::newRow("contest lower case") << 14 << "si"
                                        << "contest"
                                        << "0"
                                        << "";
    QTest::newRow("puntosea") << 15 << "2"
                              << "puntosea"
                              << "2"
                              << "";
    QTest::newRow("puntosdx damaged") << 16 << "--"
                                      << "puntosdx"
                                      << "--"
                                      << "16";
    QTest::newRow("multidx letters") << 17 << "x1"
                                     << "multidx"
                                     << "x1"
                                     << "17";
    QTest::newRow("multimatricula empty") << 18 << ""
                                          << "multimatricula"
                                          << ""
                                          << "18";
    QTest::newRow("multioperador on") << 22 << "1"
                                      << "multioperador"
                                      << "1"
                                      << "";
    QTest::newRow("multibanda 01") << 23 << "01"
                                   << "multibanda"
                                   << "0"
                                   << "";
    QTest::newRow("distritos with blank") << 24 << "1 "
                                          << "distritos"
                                          << "0"
                                          << "";
    QTest::newRow("distritosea on") << 90 << "1"
                                    << "distritosea"
                                    << "1"
                                    << "";
    QTest::newRow("multiea --") << 91 << "--"
                                << "multiea"
                                << "0"
                                << "";
    QTest::newRow("multiea 1") << 91 << "1"
                               << "multiea"
                               << "1"
                               << "";
    QTest::newRow("multiea leading blank") << 91 << " 1"
                                           << "multiea"
                                           << "0"
                                           << "";
    QTest::newRow("multiea letters") << 91 << "x"
                                     << "multiea"
                                     << "x"
                                     << "91";
    QTest::newRow("fc") << 84 << "1.5"
                        << "fc"
                        << "1.5"
                        << "";
    QTest::newRow("fc comma") << 84 << "1,5"
                              << "fc"
                              << "0"
                              << "";
    QTest::newRow("fc --") << 84 << "--"
                           << "fc"
                           << "0"
                           << "";
    QTest::newRow("fc inf") << 84 << "inf"
                            << "fc"
                            << "0"
                            << "";
    QTest::newRow("intercambio --") << 20 << "--"
                                    << "intercambio"
                                    << ""
                                    << "";
    QTest::newRow("intercambio fixed") << 20 << "EA"
                                       << "intercambio"
                                       << "EA"
                                       << "";
}

// Text fields are compared as read, and bool or integer fields through QString::number, so contest
// mode on shows as "1".
void TestContest::parameters() {
    QFETCH(int, line);
    QFETCH(QString, text);
    QFETCH(QString, field);
    QFETCH(QString, expected);
    QFETCH(QString, warnedLine);

    QStringList header = contestHeader();
    header[line] = text;
    const ContestParametersRead read = readContestParameters(header);
    const ContestParameters& p = read.params;
    const QHash<QString, QString> fields = {
        {"contest", QString::number(p.contest)},
        {"puntosea", p.puntosea},
        {"puntosdx", p.puntosdx},
        {"multidx", p.multidx},
        {"multimatricula", p.multimatricula},
        {"intercambio", p.intercambio},
        {"multioperador", QString::number(p.multioperador)},
        {"multibanda", QString::number(p.multibanda)},
        {"distritos", QString::number(p.distritos)},
        {"distritosea", QString::number(p.distritosea)},
        {"multiea", p.multiea},
        {"fc", QString::number(p.fc)},
    };
    QCOMPARE(fields.value(field), expected);
    if (warnedLine.isEmpty()) {
        QVERIFY2(read.warning.isEmpty(), qPrintable(read.warning));
    } else {
        // The warning names the damaged line after the Spanish word "línea ".
        QVERIFY(read.warning.contains(QStringLiteral("línea ") + warnedLine));
        // A damaged weight counts 0 and the scoring still builds the whole board.
        const Scoreboard board =
            rescoreLog(logOf({q("EA1AA", "20M"), q("DL1AA", "20M")}), p, Scoreboard::initial());
        QVERIFY(!board.scoreLabel.isEmpty());
        QCOMPARE(board.cell(8, 0), QStringLiteral("T"));
    }
}

void TestContest::plainLogKeepsEarlierParameters() {
    QStringList contest = contestHeader();
    contest[15] = "--";
    contest[16] = "--";
    const ContestParametersRead first = readContestParameters(contest);
    QVERIFY(first.warning.contains("15") && first.warning.contains("16"));
    QCOMPARE(first.warning.count(QStringLiteral("La cabecera")), 1);

    QStringList plain(101, QStringLiteral("--"));
    plain[14] = "No";
    plain[15] = "2";
    plain[20] = "";
    plain[84] = "2.5";
    const ContestParametersRead second = readContestParameters(plain, first.params);
    QVERIFY(!second.params.contest);
    QCOMPARE(second.params.puntosea, QStringLiteral("--"));
    QCOMPARE(second.params.multibanda, 1);
    QCOMPARE(second.params.intercambio, QString());
    QCOMPARE(second.params.fc, 2.5);
    QVERIFY(second.warning.isEmpty());

    // A header cut short reads its missing lines as "--".
    const ContestParametersRead cut = readContestParameters(contestHeader().mid(0, 16));
    QVERIFY(cut.params.contest);
    QCOMPARE(cut.params.puntosdx, QStringLiteral("--"));
    QVERIFY(cut.warning.contains(QStringLiteral("línea 16")));
}

// The code is the trimmed text after the report and a blank. The report may be digits, letters or
// signed, and a report alone or with a trailing blank gives an empty code.
void TestContest::damematri_data() {
    QTest::addColumn<QString>("dato");
    QTest::addColumn<QString>("code");
    QTest::newRow("three-digit report") << "599 M"
                                        << "M";
    QTest::newRow("two-digit report") << "59 M"
                                      << "M";
    QTest::newRow("serial") << "599 028"
                            << "028";
    QTest::newRow("bare report") << "59"
                                 << "";
    QTest::newRow("bare three-digit report") << "599"
                                             << "";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("letters report") << "5NN M"
                                    << "M";
    QTest::newRow("blanks around the code") << "599  M "
                                            << "M";
    QTest::newRow("report and blank only") << "599 "
                                           << "";
    QTest::newRow("signed report") << "+59 M"
                                   << "M";
}

void TestContest::damematri() {
    QFETCH(QString, dato);
    QFETCH(QString, code);
    QCOMPARE(zel::damematri(dato), code);
}

// Each row scores a small log and compares the described board. With basic, a Spanish QSO weighs 3
// points, a DX QSO 1 point, and each entity per band 1 multiplier.
void TestContest::scoring_data() {
    QTest::addColumn<QList<Qso>>("qsos");
    QTest::addColumn<ContestParameters>("params");
    QTest::addColumn<QString>("expected");

    const ContestParameters basic = params("3", "1", "1");
    QTest::newRow("empty log") << QList<Qso>{} << basic << "T=0/0 PUNTOS: 0";
    // DL1ABC twice on 2024/03/02 scores 1, once more on 03/03 scores another 1, and DL counts once
    // on 20M: 2 × 1 = 2.
    QTest::newRow("same call same day once, next day again")
        << QList<Qso>{q("DL1ABC", "20M"), q("DL1ABC", "20M"), q("DL1ABC", "20M", "2024/03/03")} << basic
        << "1=20M/2/1 T=2/1 PUNTOS: 2";
    // On 20M, DL1AA and DL2BB give 2 points and entity DL. On 40M, DL1AA's 1 plus EA4XX's 3 give 4
    // points and entities DL and EA. Totals 6 and 3 give 18.
    QTest::newRow("entity once per band")
        << QList<Qso>{q("DL1AA", "20M"), q("DL2BB", "20M"), q("DL1AA", "40M"), q("EA4XX", "40M")} << basic
        << "1=20M/2/1 2=40M/4/2 T=6/3 PUNTOS: 18";
    // Unknown calls are one entity, stored "--" or looked up empty.
    QTest::newRow("unknown entity one key")
        << QList<Qso>{{"5NN", "20M", "2024/03/02", "59", "--"}, {"4U1A", "20M", "2024/03/02", "59", ""}}
        << basic << "1=20M/2/1 T=2/1 PUNTOS: 2";
    // With no points for DX the band column goes, and its multipliers with it.
    QTest::newRow("no points, no column")
        << QList<Qso>{q("DL1AA", "20M"), q("EA1AA", "40M"), q("F5AA", "20M")} << params("1", "0", "1")
        << "2=40M/1/1 T=1/1 PUNTOS: 1";
    // The clean-up waits for the last row: the DX multiplier stays whatever the order.
    QTest::newRow("clean-up after the last row") << QList<Qso>{q("DL1AA", "20M"), q("EA1AA", "20M")}
                                                 << params("1", "0", "1") << "1=20M/1/2 T=1/2 PUNTOS: 2";
    // Nine bands fill columns 1-7, then 12M waits in column 9 and 10M counts only in the totals.
    QTest::newRow("eighth and ninth bands count in the totals")
        << QList<Qso>{q("DL1A", "160M"), q("DL1A", "80M"), q("DL1A", "40M"),
                      q("DL1A", "30M"),  q("DL1A", "20M"), q("DL1A", "17M"),
                      q("DL1A", "15M"),  q("DL1A", "12M"), q("DL1A", "10M")}
        << basic
        << "1=160M/1/1 2=80M/1/1 3=40M/1/1 4=30M/1/1 5=20M/1/1 6=17M/1/1 7=15M/1/1 9=12M/1/1 T=9/9 PUNTOS: "
           "81";
    QTest::newRow("W and VK call areas")
        << QList<Qso>{q("W1AW", "20M"), q("W1XYZ", "20M"), q("WA1ABC", "20M"), q("VK2AB", "20M"),
                      q("VKA1", "20M")}
        << params("1", "1", "1", "0", 1)
        // entities K and VK, areas W1 and VK2
        << "1=20M/5/4 T=5/4 PUNTOS: 20";
    // Five calls give 5 points. EA1AA and EB1BB share district 1 and EC2DD is district 2; DL1CC
    // has no Spanish prefix and ED0X has digit 0. Two districts at weight 2 give 4.
    QTest::newRow("Spanish districts")
        << QList<Qso>{q("EA1AA", "40M"), q("EB1BB", "40M"), q("DL1CC", "40M"), q("EC2DD", "40M"),
                      q("ED0X", "40M")}
        << params("1", "1", "0", "0", 0, 1, "2") << "1=40M/5/4 T=5/4 PUNTOS: 20";
    // The district rule is on but weighs 0, so the multiplier cell reads "0" and the score is 0.
    QTest::newRow("district weight from --")
        << QList<Qso>{q("EA1AA", "40M")} << params("1", "1", "0", "0", 0, 1, "0")
        << "1=40M/1/0 T=1/0 PUNTOS: 0";
    // With every multiplier rule off the multiplier cell stays empty, while the total still reads
    // 0.
    QTest::newRow("no multiplier rules leave the cell empty")
        << QList<Qso>{q("EA1AA", "40M")} << params("1", "1", "0") << "1=40M/1/ T=1/0 PUNTOS: 0";
    // Codes M and B from the three EA calls give two keys at weight 2. F5AA's B is not Spanish and
    // adds nothing, so 4 points × 4 = 16.
    QTest::newRow("exchange codes, Spanish only")
        << QList<Qso>{q("EA1AA", "20M", "2024/03/02", "59 M"), q("EA2BB", "20M", "2024/03/02", "599 M"),
                      q("EA3CC", "20M", "2024/03/02", "59 B "), q("F5AA", "20M", "2024/03/02", "599 B")}
        << params("1", "1", "0", "2") << "1=20M/4/4 T=4/4 PUNTOS: 16";
    // A band named T gets a column like any other; the totals column is only printed as T.
    QTest::newRow("band T is a band") << QList<Qso>{q("DL1AA", "T")} << basic << "1=T/1/1 T=1/1 PUNTOS: 1";
    QTest::newRow("empty band scores nothing")
        << QList<Qso>{q("DL1AA", ""), q("DL2AA", "20M")} << basic << "1=20M/1/1 T=1/1 PUNTOS: 1";
    // puntosdx "--" weighs 0, so DL1AA's band has no points, and its column and multiplier vanish.
    QTest::newRow("damaged weight counts 0")
        << QList<Qso>{q("DL1AA", "20M")} << params("3", "--", "1") << "T=0/0 PUNTOS: 0";
}

// Each row is checked twice: on the log as built, and with the entry row replaced by a 6M QSO,
// which must leave the description unchanged.
void TestContest::scoring() {
    QFETCH(QList<Qso>, qsos);
    QFETCH(ContestParameters, params);
    QFETCH(QString, expected);

    const QList<LogRow> rows = logOf(qsos);
    QCOMPARE(describe(rescoreLog(rows, params, Scoreboard::initial(), testEntityKey)), expected);

    // The entry row scores nothing, whatever it holds.
    QList<LogRow> withEntry = rows;
    withEntry.last() = qsoRow(q("EA9ZZ", "6M"), 99);
    QCOMPARE(describe(rescoreLog(withEntry, params, Scoreboard::initial(), testEntityKey)), expected);
}

// 40M gets 3 points from EA1AA and the EA multiplier in column 1, and 20M and 15M get 1/1 each in
// columns 2 and 3: 5 × 3 = 15.
void TestContest::bandsKeepTheirColumns() {
    const ContestParameters p = params("3", "1", "1");
    LogGrid grid;
    const QList<Qso> qsos{q("EA1AA", "40M"), q("DL1AA", "20M"), q("F5AA", "15M")};
    grid.replaceAll(logOf(qsos));
    const Scoreboard first = rescoreLog(grid, p, Scoreboard::initial(), testEntityKey);
    QCOMPARE(describe(first), "1=40M/3/1 2=20M/1/1 3=15M/1/1 T=5/3 PUNTOS: 15");

    // Deleting the only 40M QSO frees its column; the next new band takes it, and the
    // others stay where they were.
    grid.deleteRow(1);
    // Seeded with the first board, 40M has no QSO left, scores 0 and is emptied, while 20M and 15M
    // stay in columns 2 and 3.
    const Scoreboard second = rescoreLog(grid, p, first, testEntityKey);
    QCOMPARE(describe(second), "2=20M/1/1 3=15M/1/1 T=2/2 PUNTOS: 4");
    // The new 10M band takes free column 1, and EA8AA is Spanish, so 3 points again.
    grid.addQsoAtEntryRow(qsoRow(q("EA8AA", "10M"), 4));
    QCOMPARE(describe(rescoreLog(grid, p, second, testEntityKey)),
             "1=10M/3/1 2=20M/1/1 3=15M/1/1 T=5/3 PUNTOS: 15");

    // Deleting every QSO empties every band column.
    while (grid.hasQsos())
        grid.deleteRow(1);
    QCOMPARE(describe(rescoreLog(grid, p, second, testEntityKey)), "T=0/0 PUNTOS: 0");
}

// Although the log's band differs from the stored one, contest mode off returns the passed board
// unchanged.
void TestContest::outsideContestModeNothingChanges() {
    ContestParameters p = params("3", "1", "1");
    p.contest = false;
    Scoreboard current = Scoreboard::initial();
    current.setCell(1, 0, "20M");
    QCOMPARE(rescoreLog(logOf({q("DL1AA", "40M")}), p, current, testEntityKey), current);
}

void TestContest::headerRoundTrip() {
    const QList<Qso> qsos{q("EA1AA", "40M"), q("DL1AA", "20M"), q("DL1A", "160M"), q("DL1A", "80M"),
                          q("DL1A", "30M"),  q("DL1A", "17M"),  q("DL1A", "15M"),  q("DL1A", "12M")};
    // Eight bands put 12M in overflow column 9. The totals are 3 + 7 = 10 points and 8
    // multipliers.
    const Scoreboard board =
        rescoreLog(logOf(qsos), params("3", "1", "1"), Scoreboard::initial(), testEntityKey);
    QCOMPARE(board.cell(9, 0), QStringLiteral("12M"));

    // A header cut short is padded before the lines land; 33 and 42 are left alone.
    QStringList header = contestHeader().mid(0, 30);
    header[25] = "keep";
    storeScoreboardInHeader(header, board);
    QCOMPARE(header.size(), 101);
    QCOMPARE(header[25], QStringLiteral("keep"));
    QCOMPARE(header[26], QStringLiteral("40M"));
    QCOMPARE(header[33], QStringLiteral("--"));
    QCOMPARE(header[41], QStringLiteral("10"));
    QCOMPARE(header[42], QStringLiteral("--"));
    QCOMPARE(header[50], QStringLiteral("8"));
    QCOMPARE(header[51], QStringLiteral("--"));

    const ScoreboardRead read = readScoreboardFromHeader(header);
    QVERIFY(read.ok);
    Scoreboard expected = board;
    expected.clearColumn(9); // the overflow column is not stored
    // A board read from a header carries the label "PUNTOS: 000" instead of the computed score.
    expected.scoreLabel = QStringLiteral("PUNTOS: 000");
    QCOMPARE(read.board, expected);

    // A board with free columns stores them as "--" and reads them back empty.
    const Scoreboard small =
        rescoreLog(logOf({q("EA1AA", "40M")}), params("3", "1", "0"), board, testEntityKey);
    // small was seeded with the eight-band board, so only 40M keeps its column and the rest are
    // emptied.
    storeScoreboardInHeader(header, small);
    QCOMPARE(header[27], QStringLiteral("--"));
    QCOMPARE(header[43], QStringLiteral("--")); // no multiplier rule, no multiplier figure
    expected = small;
    expected.scoreLabel = QStringLiteral("PUNTOS: 000");
    QCOMPARE(readScoreboardFromHeader(header).board, expected);
}

void TestContest::headerRead_data() {
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("expected");

    QStringList h = contestHeader();
    h[26] = "20M";
    h[34] = "12";
    h[43] = "3";
    h[27] = "--";
    h[35] = "7"; // figures of a "--" column are not read
    h[41] = "12";
    h[50] = "--";
    // Columns marked "--" are free and their figures are skipped. Totals come from their own
    // lines, not from a sum: column 1 shows 3 multipliers while the "--" total reads 0.
    QTest::newRow("stored board") << h << true << "1=20M/12/3 T=12/0 PUNTOS: 000";
    QStringList damaged = h;
    damaged[34] = "doce";
    // A figure that is not a number fails the read and leaves an empty board with zero totals.
    QTest::newRow("figure not a number") << damaged << false << "T=0/0 PUNTOS: 000";
    QTest::newRow("header too short") << h.mid(0, 50) << false << "T=0/0 PUNTOS: 000";
}

void TestContest::headerRead() {
    QFETCH(QStringList, header);
    QFETCH(bool, ok);
    QFETCH(QString, expected);
    const ScoreboardRead read = readScoreboardFromHeader(header);
    QCOMPARE(read.ok, ok);
    QCOMPARE(describe(read.board), expected);
}

// Runs the tests with a core application object and no GUI.
QTEST_GUILESS_MAIN(TestContest)
#include "tst_contest.moc"
