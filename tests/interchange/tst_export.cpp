// The three export texts of a small log, checked line by line and byte by byte.
#include "interchange/adif_export.h"
#include "interchange/adif_reader.h"
#include "interchange/cabrillo_export.h"
#include "interchange/cabrillo_reader.h"
#include "interchange/csv_export.h"
#include "interchange/export_range.h"
#include "platform/text_codec.h"
#include "sample_log.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

// Golden and table-driven tests for the ADIF, Cabrillo and CSV exports and for the row-range
// parser. Several of them read the output back with the program's own importers or with an
// external CSV reader.
class TestExport : public QObject {
    Q_OBJECT
  private slots:
    void rowRange_data();
    void rowRange();
    void adifGolden();
    void adifEmptyLogAndRouteCodes();
    void cabrilloGolden();
    void cabrilloCategories_data();
    void cabrilloCategories();
    void cabrilloCategoryBand_data();
    void cabrilloCategoryBand();
    void cabrilloContestHeader();
    void claimedScore_data();
    void claimedScore();
    void csvGolden();
    void cabrilloFieldsApart_data();
    void cabrilloFieldsApart();
    void cabrilloOwnFrequency_data();
    void cabrilloOwnFrequency();
    void adifFrequencyOnEveryBand_data();
    void adifFrequencyOnEveryBand();
    void adifFrequencyWithADecimalComma();
    void adifAddress_data();
    void adifAddress();
    void csvCells_data();
    void csvCells();
};

// Rows for exportRowsFor on a five-QSO log. cleanedText is the entered text with blanks dropped;
// first and last are the 1-based rows to export.
void TestExport::rowRange_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cleaned");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    // Log of 5 QSOs.
    QTest::newRow("blanks removed") << " 2 - 4 "
                                    << "2-4" << 2 << 4;
    // A start of 0 is raised to 1 and the end is kept, so "0-3" exports rows 1 to 3.
    QTest::newRow("zero counts as one") << "0-3"
                                        << "0-3" << 1 << 3;
    // A start above the end, a missing dash, non-numbers and empty text all fall back to the whole
    // log, rows 1 to 5.
    QTest::newRow("reversed means all") << "4-2"
                                        << "4-2" << 1 << 5;
    QTest::newRow("no dash means all") << "3"
                                       << "3" << 1 << 5;
    QTest::newRow("not numeric means all") << "a-b"
                                           << "a-b" << 1 << 5;
    QTest::newRow("empty means all") << ""
                                     << "" << 1 << 5;
    // An end past the log is clamped to 5, so "4-99" gives rows 4 and 5.
    QTest::newRow("past the end stops at the last QSO") << "4-99"
                                                        << "4-99" << 4 << 5;
    // The start is not clamped: "7-9" gives first 7 and last 5, and a range whose first row is
    // above its last exports no rows.
    QTest::newRow("wholly past the end exports nothing") << "7-9"
                                                         << "7-9" << 7 << 5;
}

void TestExport::rowRange() {
    QFETCH(QString, text);
    // The 5 is the log size the range is clamped against, so no grid is needed.
    const ExportRows rows = exportRowsFor(text, 5);
    QTEST(rows.cleanedText, "cleaned");
    QTEST(rows.first, "first");
    QTEST(rows.last, "last");
}

void TestExport::adifGolden() {
    LogGrid grid;
    test::fillSampleLog(grid);
    // The third value appears verbatim in the third comment line, and the UTC time becomes
    // CREATED_TIMESTAMP 20240305 100007.
    const AdifExportHeader header{" 1.2.3.4", "EA4ZZ", "05/03/2024 11:00:00", "EA4ZZ",
                                  QDateTime(QDate(2024, 3, 5), QTime(10, 0, 7), Qt::UTC)};
    // encodeLines turns the list into file bytes, so the comparison also covers the code page and
    // the CRLF line ends.
    const QByteArray bytes = text::encodeLines(adifExportLines(grid, exportRowsFor("", 3), header));
    // Every tag length counts the characters as written. The comment's \n is two characters, so
    // "Hola: que tal", \n and "adios" give 13 + 2 + 5 = 20, and colons stay. Empty cells are still
    // written as length 0, while FREQ and the QSL_SENT_VIA fields are left out when a record has
    // nothing for them.
    const QByteArray expected =
        "ADIF Creado por ZEL Ridevav 1.2.3.4\r\n"
        "ZEL Ridevav - https://zel-ridevav.example.org/ - zel-ridevav@example.org\r\n"
        "Log de EA4ZZ exportado 05/03/2024 11:00:00\r\n"
        "<ADIF_VER:5>3.1.4 <PROGRAMID:11>ZEL Ridevav <PROGRAMVERSION:7>1.2.3.4 "
        "<CREATED_TIMESTAMP:15>20240305 100007 \r\n"
        "<EOH>\r\n"
        "<CALL:6>EA4ABC <QSO_DATE:8>20240305 <TIME_ON:4>1015 <BAND:3>20M <MODE:3>SSB <RST_SENT:2>59 "
        "<RST_RCVD:2>57 <STATION_CALLSIGN:5>EA4ZZ <OPERATOR:5>EA4ZZ <QSL_SENT:1>Y <QSL_RCVD:1>N "
        "<QSL_SENT_VIA:1>E <APP_ZELRIDEVAV_QSL_SENT_VIA:5>Email <EQSL_QSL_RCVD:1>Y <EQSL_QSL_SENT:1>N "
        "<NAME:11>Juan: Perez <ADDRESS:7>Calle 1 "
        "<COUNTRY:5>Spain <GRIDSQUARE:4>IN80 <EMAIL:6>a@b.es <QSL_VIA:0> <COMMENT:20>Hola: que tal\\nadios "
        "<FREQ:6>14.205 <EOR>\r\n"
        "<CALL:15>DL1ABCDEFGHIJKL <QSO_DATE:8>20241231 <TIME_ON:4>2359 <BAND:3>6MM <MODE:2>CW "
        "<RST_SENT:7>599 001 <RST_RCVD:7>599 017 <STATION_CALLSIGN:5>EA4ZZ <OPERATOR:5>EA4ZZ <QSL_SENT:1>Y "
        "<QSL_RCVD:1>N <EQSL_QSL_RCVD:1>Y <EQSL_QSL_SENT:1>N <NAME:18>Hans \"Big\"; "
        "M\xfcller "
        "<ADDRESS:0> <COUNTRY:0> <GRIDSQUARE:0> <EMAIL:0> <QSL_VIA:0> <COMMENT:0> <EOR>\r\n"
        "<CALL:4>K1XX <QSO_DATE:8>20250101 <TIME_ON:4>0001 <BAND:4>160M <MODE:4>RTTY <RST_SENT:2>59 "
        "<RST_RCVD:2>57 <STATION_CALLSIGN:5>EA4ZZ <OPERATOR:5>EA4ZZ <QSL_SENT:1>Y <QSL_RCVD:1>N "
        "<QSL_SENT_VIA:1>E <EQSL_QSL_RCVD:1>Y <EQSL_QSL_SENT:1>N <NAME:0> <ADDRESS:19>Main St Apt 2 02134 "
        "<APP_ZELRIDEVAV_ADDRESS_LINE1:7>Main St <APP_ZELRIDEVAV_ADDRESS_LINE2:5>Apt 2 "
        "<APP_ZELRIDEVAV_POSTALCODE:5>02134 <COUNTRY:0> <GRIDSQUARE:0> <EMAIL:0> <QSL_VIA:0> <COMMENT:0> "
        "<FREQ:5>1.840 <EOR>\r\n";
    // Compared byte for byte, so any wrong length, blank or line end fails here.
    QCOMPARE(bytes, expected);
}

void TestExport::adifEmptyLogAndRouteCodes() {
    LogGrid grid;
    grid.clear();
    const AdifExportHeader header{" 1.2.3.4", "EA4ZZ", "x", "EA4ZZ", {}};
    // With no rows, only the five header lines remain: three comment lines, the field line and
    // <EOH>.
    QCOMPARE(adifExportLines(grid, exportRowsFor("", 0), header).size(), 5);

    // Route names are paired by index with their ADIF codes. An unknown route passes through
    // unchanged, and an empty route gives an empty code.
    const QStringList routes = {"Directa", "Bureau", "Eurao", "Digital", "Email", "En Mano", "Otro", ""};
    const QStringList codes = {"D", "B", "U", "E", "E", "D", "Otro", ""};
    for (int i = 0; i < routes.size(); ++i)
        QCOMPARE(qslRouteToAdif(routes[i]), codes[i]);
    // A range export writes the same record as an all-rows export.
    test::fillSampleLog(grid);
    // "3-3" exports only the third QSO, so its one record follows the five header lines at index
    // 5. In the full export the third record sits at index 7.
    const QStringList ranged = adifExportLines(grid, exportRowsFor("3-3", 3), header);
    QCOMPARE(ranged.size(), 6);
    QCOMPARE(ranged[5], adifExportLines(grid, exportRowsFor("", 3), header)[7]);
    // A character the file cannot hold is counted as written: folded, or one "?".
    QCOMPARE(adifField("NAME", QStringLiteral("A\U0001F600B")), QStringLiteral("<NAME:3>A?B "));
    QCOMPARE(adifField("NAME", QStringLiteral("Жанна")), QStringLiteral("<NAME:6>Zhanna "));
}

void TestExport::cabrilloGolden() {
    LogGrid grid;
    test::fillSampleLog(grid);
    CabrilloExportOptions opt;
    opt.logCall = "EA4ZZ";
    opt.versionText = " 1.2.3.4";
    // The operators come out in reverse order with a trailing blank, as the expected OPERATORS
    // line shows.
    opt.operators = {"A", "B", "C"};
    opt.name = "Pepe";
    opt.address = "Calle 2";
    opt.state = "Madrid";
    opt.postalCode = "28001";
    opt.country = "Spain";
    // Only the first line of a multi-line soapbox is written.
    opt.soapbox = "Buen concurso\nsegunda linea";
    opt.modeIndex = 7; // the window's FT8 choice: each QSO still gets its own mode
    // The QSO lines hold the frequency in kHz, right-aligned (47G for the 6MM QSO), a Cabrillo
    // mode taken from each QSO's own mode (SSB as PH, RTTY as RY), an ISO date and padded exchange
    // columns.
    const CabrilloExportResult r = cabrilloExport(grid, exportRowsFor("", 3), opt);
    QVERIFY(r.error.isEmpty());
    // No category or score lines appear in this header, unlike the contest export tested below.
    const QStringList expected = {
        "START-OF-LOG: 3.0",
        "CALLSIGN: EA4ZZ",
        "OPERATORS: C B A ",
        "NAME: Pepe",
        "ADDRESS: Calle 2",
        "ADDRESS-STATE: Madrid",
        "ADDRESS-POSTALCODE: 28001",
        "ADDRESS-COUNTRY: Spain",
        "SOAPBOX: Buen concurso",
        "CREATED-BY: RAZIdoruvo 1.2.3.4",
        "QSO: 14205 PH 2024-03-05 1015 EA4ZZ         59         EA4ABC        57       ",
        "QSO:   47G CW 2024-12-31 2359 EA4ZZ         599 001    DL1ABCDEFGHIJKL 599 017  ",
        "QSO:  1840 RY 2025-01-01 0001 EA4ZZ         59         K1XX          57       ",
        "END-OF-LOG:",
    };
    QCOMPARE(r.lines, expected);
    // An empty log with default options still closes with END-OF-LOG.
    QCOMPARE(cabrilloExport(LogGrid(), exportRowsFor("", 0), CabrilloExportOptions{}).lines.last(),
             QString("END-OF-LOG:"));
}

void TestExport::cabrilloCategories_data() {
    QTest::addColumn<int>("modeIndex");
    QTest::addColumn<QString>("categoryMode");
    // The expected CATEGORY-MODE for each window mode index. Several indexes share DIGI or SSB,
    // and the last one is MIXED.
    const QStringList expected = {"SSB", "CW", "RTTY", "DIGI", "FM", "SSB", "DIGI", "DIGI", "DIGI", "MIXED"};
    for (int i = 0; i < expected.size(); ++i)
        QTest::newRow(qPrintable(QString::number(i))) << i << expected[i];
}

void TestExport::cabrilloCategories() {
    // Cabrillo 3's CATEGORY-MODE values for the window's MODO items, and its station word.
    QFETCH(int, modeIndex);
    QTEST(cabrilloCategoryMode(modeIndex), "categoryMode");
    // The station word is translated (EXPEDICION to EXPEDITION), and a word already in English is
    // kept.
    QCOMPARE(cabrilloCategoryStation("EXPEDICION"), QString("EXPEDITION"));
    QCOMPARE(cabrilloCategoryStation("FIXED"), QString("FIXED"));
}

void TestExport::cabrilloCategoryBand_data() {
    QTest::addColumn<QString>("entryBand");
    QTest::addColumn<QString>("category");
    // Cabrillo 3 names the HF bands and 6M, 4M, 2M in metres and the rest as the QSO
    // lines do.
    QTest::newRow("20M") << "20M"
                         << "20M";
    QTest::newRow("160M") << "160M"
                          << "160M";
    QTest::newRow("2M") << "2M"
                        << "2M";
    // Above 2M the band is named by frequency, as on the QSO lines: 1.25M as 222, 70CM as 432,
    // 23CM as 1.2G.
    QTest::newRow("1.25M") << "1.25M"
                           << "222";
    QTest::newRow("70CM") << "70CM"
                          << "432";
    QTest::newRow("23CM") << "23CM"
                          << "1.2G";
    QTest::newRow("3CM") << "3CM"
                         << "10G";
    // 11M is named by its frequency in kHz, 27000.
    QTest::newRow("11M") << "11M"
                         << "27000";
}

void TestExport::cabrilloCategoryBand() {
    QFETCH(QString, entryBand);
    QFETCH(QString, category);
    CabrilloExportOptions opt;
    opt.logCall = "EA4ZZ";
    // Contest mode brings in the CATEGORY lines. Numeric points and multipliers let the export run
    // through the score line.
    opt.contest = true;
    opt.entryBand = entryBand;
    opt.scorePoints = "1";
    opt.scoreMultipliers = "1";
    // The log is empty because only the header is being checked.
    const QStringList lines = cabrilloExport(LogGrid(), exportRowsFor("", 0), opt).lines;
    QVERIFY(lines.contains("CATEGORY-BAND: " + category));
}

void TestExport::cabrilloContestHeader() {
    LogGrid grid;
    grid.clear();
    CabrilloExportOptions opt;
    opt.logCall = "EA4ZZ";
    opt.contest = true;
    opt.club = "URE";
    opt.contestName = "CQ WW";
    opt.entryBand = "20M";
    opt.multiOperator = true;
    // The transmitter choice writes no line among the nine checked. ARRL-SECTION DX is written
    // although no section was set.
    opt.transmitter = "No utilizar";
    opt.station = "FIXED";
    opt.power = "LOW";
    opt.modeIndex = 1;
    opt.scorePoints = "120";
    opt.scoreMultipliers = "15";
    const QStringList lines = cabrilloExport(grid, exportRowsFor("", 0), opt).lines;
    // Skips START-OF-LOG and CALLSIGN and takes the next nine lines.
    const QStringList head = lines.mid(2, 9);
    const QStringList expected = {"ARRL-SECTION: DX",
                                  "CLUB: URE",
                                  "CONTEST: CQ WW",
                                  "CATEGORY-BAND: 20M",
                                  "CATEGORY-OPERATOR: MULTI-OP",
                                  "CATEGORY-STATION: FIXED",
                                  "CATEGORY-POWER: LOW",
                                  "CATEGORY-MODE: CW",
                                  "CLAIMED-SCORE: 1800"};
    // The claimed score is points times multipliers: 120 × 15 = 1800.
    QCOMPARE(head, expected);

    // A total that is not a number stops the text at the score, with a message.
    opt.scorePoints = "12x";
    // "12x" cannot be parsed, so the error names the text and the lines stop after CATEGORY-MODE,
    // with no CLAIMED-SCORE.
    const CabrilloExportResult bad = cabrilloExport(grid, exportRowsFor("", 0), opt);
    QVERIFY(bad.error.contains("12x"));
    QCOMPARE(bad.lines.last(), QString("CATEGORY-MODE: CW"));
}

void TestExport::claimedScore_data() {
    QTest::addColumn<QString>("points");
    QTest::addColumn<QString>("mults");
    QTest::addColumn<double>("factor");
    QTest::addColumn<qint64>("score");
    QTest::newRow("no factor") << "120"
                               << "15" << 0.0 << qint64(1800);
    // 120 × 15 × 1.5 = 2700.
    QTest::newRow("factor 1.5") << "120"
                                << "15" << 1.5 << qint64(2700);
    // 2 × 5 × 0.25 = 2.5, which rounds to 3.
    QTest::newRow("half rounds away from zero") << "2"
                                                << "5" << 0.25 << qint64(3);
}

void TestExport::claimedScore() {
    QFETCH(QString, points);
    QFETCH(QString, mults);
    QFETCH(double, factor);
    // Every row here must give a value; non-numeric input is covered by the contest header test.
    const auto score = zel::claimedScore(points, mults, factor);
    QVERIFY(score.has_value());
    QTEST(*score, "score");
}

void TestExport::csvGolden() {
    LogGrid grid;
    test::fillSampleLog(grid);
    // A width of 64 marks a column as shown and -1 as hidden. The columns up to colModo are shown,
    // plus colNombre.
    for (int c = 0; c < kLogColumnCount; ++c)
        grid.setColWidth(c, c <= colModo || c == colNombre ? 64 : -1);
    // The date column is then hidden, so the visible export leaves it out.
    grid.setColWidth(colFecha, -1);
    // false exports only visible columns, header included, with each cell followed by ";". The
    // name holding quotes and a ";" is quoted, with its inner quotes doubled.
    const QStringList visible = csvExportLines(grid, exportRowsFor("2-2", 3), false);
    QCOMPARE(visible, QStringList({"Numeral;Distintivo;UTC;Banda;Modo;Nombre;",
                                   "00002;DL1ABCDEFGHIJKL;23:59;6MM;CW;\"Hans \"\"Big\"\"; Müller\";"}));
    // true exports every column whatever its width, so each line has 29 separators, one after each
    // cell.
    const QStringList all = csvExportLines(grid, exportRowsFor("1-1", 3), true);
    QCOMPARE(all.size(), 2);
    QCOMPARE(all[0].count(';'), 29);
    QCOMPARE(all[1].count(';'), 29);
    QVERIFY(!all[0].contains("UNIX"));
    // Row 1 starts with its number, call, time, date, band, mode and reports. Empty cells still
    // keep their ";".
    QVERIFY(all[1].startsWith(
        "00001;EA4ABC;10:15;2024/03/05;20M;SSB;59;57;;;;;EA4ZZ;Y;N;Email;N;Y;Juan: Perez;"));
}

namespace {

// A log of one QSO, its cells set by `fill`.
void oneQso(LogGrid& grid, const std::function<void(LogRow&)>& fill) {
    // Clears the grid first, so every table row starts from a log holding just this one QSO as row
    // 1.
    grid.clear();
    // A CW QSO on 20M, which each test changes through fill before it is added.
    LogRow row = test::sampleRow("00001", "EA4ABC", "10:15", "2024/03/05", "20M", "CW", "");
    fill(row);
    grid.addQsoAtEntryRow(row);
}

} // namespace

// Each row gives the sent exchange, the call, the received exchange and the exact QSO line. Short
// values are padded to the template's columns. A value that fills or overflows its room still gets
// one blank after it and pushes the rest of the line right.
void TestExport::cabrilloFieldsApart_data() {
    QTest::addColumn<QString>("sent");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("line");
    QTest::newRow("template's room")
        << "599 001"
        << "DL1ABC"
        << "599 017"
        << "QSO: 14025 CW 2024-03-05 1015 EA4ZZ         599 001    DL1ABC        599 017  ";
    QTest::newRow("exchange filling its 11 characters")
        << "59 001 IN80"
        << "VP2E/DL1ABCDE"
        << "59 002 JN18"
        << "QSO: 14025 CW 2024-03-05 1015 EA4ZZ         59 001 IN80 VP2E/DL1ABCDE 59 002 JN18";
    QTest::newRow("exchange past its room")
        << "59 001 IN80FK"
        << "VP2E/DL1ABCDE"
        << "59 002 JN18AB"
        << "QSO: 14025 CW 2024-03-05 1015 EA4ZZ         59 001 IN80FK VP2E/DL1ABCDE 59 002 JN18AB";
    QTest::newRow("14-character call")
        << "599 001"
        << "VP2E/DL1ABCDEF"
        << "599 017"
        << "QSO: 14025 CW 2024-03-05 1015 EA4ZZ         599 001    VP2E/DL1ABCDEF 599 017  ";
    // The line runs past column 80, and the received exchange is kept whole rather than cut.
    QTest::newRow("received exchange past column 80") << "599 001 JUAN MADRID"
                                                      << "DL1ABC"
                                                      << "599 017 HANS BERLIN"
                                                      << "QSO: 14025 CW 2024-03-05 1015 EA4ZZ         599 "
                                                         "001 JUAN MADRID DL1ABC        599 017 HANS BERLIN";
    // Inner runs of blanks are collapsed and outer blanks dropped, so the expected line matches
    // the first row's.
    QTest::newRow("blanks inside an exchange")
        << "599  001"
        << "DL1ABC"
        << " 599 017 "
        << "QSO: 14025 CW 2024-03-05 1015 EA4ZZ         599 001    DL1ABC        599 017  ";
}

void TestExport::cabrilloFieldsApart() {
    // At least one blank between fields, whatever fills them; our import reads every
    // field back.
    QFETCH(QString, sent);
    QFETCH(QString, call);
    QFETCH(QString, received);
    LogGrid grid;
    oneQso(grid, [&](LogRow& r) {
        r[colRSTEnviado] = sent;
        r[colDistintivo] = call;
        r[colRSTRecibido] = received;
        r[colFrecuencia] = "14.025";
    });
    // Builds the line for row 1 with mode text CW and own call EA4ZZ.
    const QString line = cabrilloQsoLine(grid, 1, "CW", "EA4ZZ");
    QTEST(line, "line");
    QString refusal;
    // The Cabrillo importer reads the line back and fills refusal when it cannot. The fields must
    // equal what was written, with blanks collapsed.
    const PreviewRow back = parseCabrilloQsoLine(line, nullptr, &refusal);
    QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
    QCOMPARE(back[pvRstEnviado], sent.simplified());
    QCOMPARE(back[pvIndicativo], call);
    QCOMPARE(back[pvRstRecibido], received.simplified());
}

void TestExport::cabrilloOwnFrequency_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("field");
    // The kHz value is rounded: 14.0255 MHz is 14025.5 kHz, which becomes 14026.
    QTest::newRow("20M") << "20M"
                         << "14.0255"
                         << "14026";
    // Below 10 MHz the four-digit kHz value is padded with a leading blank to keep five columns.
    QTest::newRow("80M phone in Region 2") << "80M"
                                           << "3.950"
                                           << " 3950";
    QTest::newRow("11M beyond the 40 channels") << "11M"
                                                << "27.555"
                                                << "27555";
    QTest::newRow("11M low") << "11M"
                             << "26.600"
                             << "26600";
    QTest::newRow("60M") << "60M"
                         << "5.357"
                         << " 5357";
    // With no frequency, a frequency from another band, or one outside every band, the field falls
    // back to the entry band's value: 3500 for 80M, 14000 for 20M.
    QTest::newRow("no frequency") << "80M"
                                  << ""
                                  << " 3500";
    QTest::newRow("a frequency of another band") << "20M"
                                                 << "7.012"
                                                 << "14000";
    QTest::newRow("outside every band") << "80M"
                                        << "4.050"
                                        << " 3500";
    // 2M is written as the designator 144, right-aligned in the same five columns.
    QTest::newRow("VHF by designator") << "2M"
                                       << "144.300"
                                       << "  144";
    // A decimal comma is read like a point.
    QTest::newRow("a decimal comma an earlier import left") << "20M"
                                                            << "14,074"
                                                            << "14074";
}

void TestExport::cabrilloOwnFrequency() {
    QFETCH(QString, band);
    QFETCH(QString, frequency);
    QTEST(cabrilloFrequencyField(band, frequency), "field");
}

void TestExport::adifFrequencyOnEveryBand_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("bandField");
    // bandField is the tag expected for the band, and freqField the FREQ tag. Both lengths count
    // the text as the log holds it.
    QTest::addColumn<QString>("freqField"); // empty: no FREQ
    QTest::newRow("20M") << "20M"
                         << "14.205"
                         << "<BAND:3>20M "
                         << "<FREQ:6>14.205 ";
    QTest::newRow("1.25CM") << "1.25CM"
                            << "24048.100"
                            << "<BAND:6>1.25CM "
                            << "<FREQ:9>24048.100 ";
    QTest::newRow("8M") << "8M"
                        << "40.680"
                        << "<BAND:2>8M "
                        << "<FREQ:6>40.680 ";
    QTest::newRow("5M") << "5M"
                        << "60.100"
                        << "<BAND:2>5M "
                        << "<FREQ:6>60.100 ";
    // A frequency without decimals is written as held, so "76032" has length 5.
    QTest::newRow("4MM") << "4MM"
                         << "76032"
                         << "<BAND:3>4MM "
                         << "<FREQ:5>76032 ";
    QTest::newRow("2190M") << "2190M"
                           << "0.1365"
                           << "<BAND:5>2190M "
                           << "<FREQ:6>0.1365 ";
    // The log's "1,25M" is written as ADIF's 1.25M and must read back as "1,25M", as the band
    // check below requires.
    QTest::newRow("1,25M is 1.25m") << "1,25M"
                                    << "222.100"
                                    << "<BAND:5>1.25M "
                                    << "<FREQ:7>222.100 ";
    // 11M and 1.5CM have no ADIF band, so they go in the program's own band field.
    QTest::newRow("11M") << "11M"
                         << "27.555"
                         << "<APP_ZELRIDEVAV_BAND:3>11M "
                         << "<FREQ:6>27.555 ";
    QTest::newRow("1.5CM") << "1.5CM"
                           << "24048.100"
                           << "<APP_ZELRIDEVAV_BAND:5>1.5CM "
                           << "<FREQ:9>24048.100 ";
    QTest::newRow("6MM") << "6MM"
                         << "47088.1"
                         << "<BAND:3>6MM "
                         << "<FREQ:7>47088.1 ";
    // A zero frequency writes no FREQ.
    QTest::newRow("no frequency") << "40M"
                                  << "0"
                                  << "<BAND:3>40M "
                                  << "";
}

void TestExport::adifFrequencyOnEveryBand() {
    // FREQ is the MHz the log holds, on every band, and our import keeps it.
    QFETCH(QString, band);
    QFETCH(QString, frequency);
    QFETCH(QString, bandField);
    QFETCH(QString, freqField);
    LogGrid grid;
    oneQso(grid, [&](LogRow& r) {
        r[colBanda] = band;
        r[colFrecuencia] = frequency;
    });
    // Builds one ADIF record for row 1 with EA4ZZ as the station call.
    const QString line = adifRecordLine(grid, 1, "EA4ZZ");
    QVERIFY2(line.contains(bandField), qPrintable(line));
    // FREQ must be present exactly when the row expects a FREQ field.
    QCOMPARE(line.contains("<FREQ:"), !freqField.isEmpty());
    if (freqField.isEmpty()) return;
    QVERIFY2(line.contains(freqField), qPrintable(line));
    // Read back through the program's ADIF importer, with "<EOH>" as the smallest header. The band
    // and frequency must come back as the cell held them.
    const AdifReadResult r = parseAdifBytes(text::encodeLines({"<EOH>", line}));
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.rows[0][pvBanda], band);
    QCOMPARE(r.rows[0][pvFrecuencia], frequency);
}

void TestExport::adifFrequencyWithADecimalComma() {
    // A cell an earlier import filled from a writer that follows the system's locale.
    LogGrid grid;
    oneQso(grid, [](LogRow& r) { r[colFrecuencia] = "14,074"; });
    // The comma becomes a point in FREQ, length 6, and the importer reads back the point form.
    const QString line = adifRecordLine(grid, 1, "EA4ZZ");
    QVERIFY2(line.contains("<FREQ:6>14.074 "), qPrintable(line));
    const AdifReadResult r = parseAdifBytes(text::encodeLines({"<EOH>", line}));
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.rows[0][pvFrecuencia], QString("14.074"));
}

void TestExport::adifAddress_data() {
    QTest::addColumn<QStringList>("cells"); // address 1, address 2, postal code
    QTest::addColumn<QString>("field");
    QTest::newRow("none") << QStringList{"", "", ""} << "<ADDRESS:0> ";
    QTest::newRow("first line only") << QStringList{"Calle 1", "", ""} << "<ADDRESS:7>Calle 1 ";
    QTest::newRow("postal code only") << QStringList{"", "", "28001"} << "<ADDRESS:5>28001 ";
    // Empty cells are dropped and the rest joined by one blank: 7 + 1 + 5 + 1 + 5 = 19.
    QTest::newRow("all three") << QStringList{"Main St", "Apt 2", "02134"}
                               << "<ADDRESS:19>Main St Apt 2 02134 ";
}

void TestExport::adifAddress() {
    // ADDRESS is what the address holds: no blanks standing for empty cells.
    QFETCH(QStringList, cells);
    LogGrid grid;
    oneQso(grid, [&](LogRow& r) {
        r[colDireccion1] = cells[0];
        r[colDireccion2] = cells[1];
        r[colCodigoPostal] = cells[2];
    });
    const QString line = adifRecordLine(grid, 1, "EA4ZZ");
    QFETCH(QString, field);
    QVERIFY2(line.contains(field), qPrintable(line));
    // No double blank appears anywhere in the record, so no empty cell left a gap.
    QVERIFY(!line.contains("  "));
}

void TestExport::csvCells_data() {
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("readBack"); // what a CSV reader gets
    QTest::newRow("plain") << "Juan Perez"
                           << "Juan Perez"
                           << "Juan Perez";
    QTest::newRow("separator") << "A;B@X.ORG"
                               << "\"A;B@X.ORG\""
                               << "A;B@X.ORG";
    QTest::newRow("quotes and separator") << "RUE \"X\", 5; 2ND"
                                          << "\"RUE \"\"X\"\", 5; 2ND\""
                                          << "RUE \"X\", 5; 2ND";
    // A value starting with =, +, - or @ gets a leading apostrophe so spreadsheets do not run it,
    // and the apostrophe stays in what the reader gets. Here the quotes also force quoting, with
    // inner quotes doubled.
    QTest::newRow("formula") << "=HYPERLINK(\"x\")"
                             << "\"'=HYPERLINK(\"\"x\"\")\""
                             << "'=HYPERLINK(\"x\")";
    QTest::newRow("at sign") << "@SUM(A1)"
                             << "'@SUM(A1)"
                             << "'@SUM(A1)";
    QTest::newRow("plus formula") << "+A1*2"
                                  << "'+A1*2"
                                  << "'+A1*2";
    QTest::newRow("minus formula") << "-2+3"
                                   << "'-2+3"
                                   << "'-2+3";
    // Signed numbers such as reports, and a lone dash, are left alone; only formula-like text is
    // guarded.
    QTest::newRow("report -10") << "-10"
                                << "-10"
                                << "-10";
    QTest::newRow("report +05") << "+05"
                                << "+05"
                                << "+05";
    QTest::newRow("a lone dash") << "-"
                                 << "-"
                                 << "-";
    QTest::newRow("empty") << ""
                           << ""
                           << "";
    QTest::newRow("e-mail") << "ea4abc@example.org"
                            << "ea4abc@example.org"
                            << "ea4abc@example.org";
}

void TestExport::csvCells() {
    // RFC 4180 with ";": a reader gets every value back exactly, save the apostrophe
    // that keeps a formula from running. Read back by Python's csv module where present.
    QFETCH(QString, cell);
    QFETCH(QString, written);
    // csvCell is checked on its own first. The same cell then goes into both the name and comments
    // columns for the read-back.
    QCOMPARE(csvCell(cell), written);
    LogGrid grid;
    oneQso(grid, [&](LogRow& r) {
        r[colNombre] = cell;
        r[colComentarios] = cell;
    });
    // An empty range with a count of 1 exports the whole one-QSO log, with all columns.
    const QStringList lines = csvExportLines(grid, exportRowsFor("", 1), true);
    const QString python = QStandardPaths::findExecutable("python3");
    // The csvCell check above still runs when python3 is missing; only the read-back is skipped.
    if (python.isEmpty()) QSKIP("python3 is not installed");
    QTemporaryDir dir;
    const QString path = dir.filePath("log.csv");
    QVERIFY(text::writeLines(path, lines));
    QProcess reader;
    // Python's csv module reads the file as cp1252 with ";" as delimiter and prints fields 18 to
    // 27 (zero-based) of the data row, one per line, encoded as UTF-8.
    reader.start(python, {"-c",
                          "import csv,sys\n"
                          "rows=list(csv.reader(open(sys.argv[1],encoding='cp1252',newline=''),"
                          "delimiter=';'))\n"
                          "sys.stdout.buffer.write(('\\n'.join(rows[1][18:28])).encode('utf-8'))",
                          path});
    QVERIFY(reader.waitForFinished(60000));
    QCOMPARE(reader.exitCode(), 0);
    const QStringList back = QString::fromUtf8(reader.readAllStandardOutput()).split('\n');
    // Columns 19 (name) and 27 (comments) of the log, as the reader split the row.
    QCOMPARE(back.size(), 10);
    QTEST(back[0], "readBack");
    // back[8] is zero-based field 26, the comments cell.
    QTEST(back[8], "readBack");
}

QTEST_GUILESS_MAIN(TestExport)
#include "tst_export.moc"
