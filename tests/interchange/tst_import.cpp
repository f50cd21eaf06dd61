// ADIF and Cabrillo readers, and the step that turns marked preview rows into log rows.
#include "interchange/adif_export.h"
#include "interchange/adif_reader.h"
#include "interchange/cabrillo_export.h"
#include "interchange/cabrillo_reader.h"
#include "interchange/export_range.h"
#include "interchange/import_preview.h"
#include "platform/text_codec.h"
#include "sample_log.h"

#include <QTest>

using namespace zel;

namespace {

// Record fields with no TIME_ON, so each test can append the time it probes. The trailing blank
// lets another tag be joined on directly.
const QString kNoTime = "<CALL:5>EA1AA <QSO_DATE:8>20240305 <BAND:3>20M <MODE:3>SSB ";
// A complete accepted record. Its TIME_ON of 101530 carries seconds, which the reader drops: the
// pvUtc cell comes out as "10:15".
const QString kGood = kNoTime + "<TIME_ON:6>101530 ";

// Builds a preview row with kPreviewColumnCount cells, all empty except the import mark and the
// key fields. Band and mode default to 20M and SSB, so a test only passes what it varies.
PreviewRow previewRow(const QString& call, const QString& date, const QString& time,
                      const QString& band = "20M", const QString& mode = "SSB") {
    PreviewRow r(kPreviewColumnCount);
    // planImport takes only rows marked "SI". Tests elsewhere set "NO" to show that such a row is
    // left out, even when the row is unreadable.
    r[pvImportar] = "SI";
    r[pvIndicativo] = call;
    r[pvFecha] = date;
    r[pvUtc] = time;
    r[pvBanda] = band;
    r[pvModo] = mode;
    return r;
}

// Import options with a fixed clock, so every time stamp derived from "now" is the same on each
// run. skipDuplicates defaults to true, as most tests expect duplicates to be counted and dropped.
ImportOptions options(bool skipDuplicates = true) {
    ImportOptions o;
    o.skipDuplicates = skipDuplicates;
    // The UTC and local clocks are one hour apart. Stamp tests expect an unusable date to take
    // nowLocal's wall time read as UTC, which is 2026-12-14 11:15, not the 10:15 held here.
    o.nowUtc = QDateTime(QDate(2026, 12, 14), QTime(10, 15, 0), Qt::UTC);
    o.nowLocal = QDateTime(QDate(2026, 12, 14), QTime(11, 15, 0), Qt::LocalTime);
    // Stub entity lookup returning four values for calls that start with "EA" and four empty
    // strings otherwise. The tests read the first value back in colDXCC and the fourth in colITU,
    // so the order of the list matters.
    o.entity = [](const QString& call) {
        return call.startsWith("EA") ? QStringList{"EA", "EU", "14", "37"} : QStringList{"", "", "", ""};
    };
    return o;
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data fills the table of rows that
// the slot of the same name without the suffix reads through QFETCH and QTEST.
class TestImport : public QObject {
    Q_OBJECT
  private slots:
    void adifRecord_data();
    void adifRecord();
    void adifFileLayout();
    void adifFromOtherLoggers();
    void adifTimesAndDatesAcrossAFile();
    void adifOneFileTwoEncodings_data();
    void adifOneFileTwoEncodings();
    void adifEorInsideAValue_data();
    void adifEorInsideAValue();
    void adifEveryRecordTakenOrRefused_data();
    void adifEveryRecordTakenOrRefused();
    void exportImportExportEveryBand();
    void duplicateBandNames_data();
    void duplicateBandNames();
    void adifRoundTrip_data();
    void adifRoundTrip();
    void cabrilloLine_data();
    void cabrilloLine();
    void cabrilloLineRefused_data();
    void cabrilloLineRefused();
    void cabrilloRefusedAndFolded();
    void cabrilloRoundTrip();
    void numbering_data();
    void numbering();
    void duplicatesAndStamp();
    void stampOfEveryCalendarDate_data();
    void stampOfEveryCalendarDate();
    void unreadableRowRefusesWholeImport();
    void bulkAppendEqualsAddsOneByOne_data();
    void bulkAppendEqualsAddsOneByOne();
};

// Table of single ADIF records. For a refused record the column and value are not read, so those
// rows carry 0 and an empty string.
void TestImport::adifRecord_data() {
    QTest::addColumn<QString>("record");
    // The tag the reader reports as failed. When it is empty, a row must be returned; when it is
    // not, no row may be returned.
    QTest::addColumn<QString>("failedTag"); // empty: accepted
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");

    // The row checks only the pvUtc cell. Seconds are dropped rather than rounded, so 101530
    // becomes 10:15.
    QTest::newRow("accepted, time cut to hh:mm") << kGood << "" << int(pvUtc) << "10:15";
    QTest::newRow("date as yyyy/mm/dd") << kGood << "" << int(pvFecha) << "2024/03/05";
    QTest::newRow("no time is 00:00") << "<CALL:5>EA1AA <QSO_DATE:8>20240305 <BAND:3>20M <MODE:2>CW"
                                      << "" << int(pvUtc) << "00:00";
    // " 9 5" has four characters. Read with blanks as zeros it is 0905, giving 09:05.
    QTest::newRow("blanks in time are zeros") << kNoTime + "<TIME_ON:4> 9 5"
                                              << "" << int(pvUtc) << "09:05";
    QTest::newRow("no RST is empty") << kGood << "" << int(pvRstEnviado) << "";
    QTest::newRow("no QSL flag is N") << kGood << "" << int(pvEqslEnviada) << "N";
    QTest::newRow("QSL route code") << kGood + "<QSL_SENT_VIA:1>E"
                                    << "" << int(pvQslModo) << "Digital";
    // STATION_CALLSIGN ends in the letters CALL. Tag names must match whole, so the call comes
    // from the CALL tag and not from the station's.
    QTest::newRow("CALL not inside STATION_CALLSIGN")
        << "<STATION_CALLSIGN:5>EA4ZZ " + kGood << "" << int(pvIndicativo) << "EA1AA";
    // Same whole-name rule: EQSL_QSL_SENT must not be taken for QSL_SENT, so pvQslEnviada holds Q
    // from the later tag.
    QTest::newRow("QSL_SENT not inside EQSL_QSL_SENT") << "<EQSL_QSL_SENT:1>Y " + kGood + "<QSL_SENT:1>Q"
                                                       << "" << int(pvQslEnviada) << "Q";
    // A colon inside a value is data, not a tag separator; the declared length of 5 covers "A:B
    // C".
    QTest::newRow("comment keeps a colon") << kGood + "<COMMENT:5>A:B C"
                                           << "" << int(pvComentarios) << "A:B C";
    // A third part after a second colon, as in CALL:5:S, is a type indicator. It is skipped and
    // does not change the length or the value.
    QTest::newRow("type indicator accepted")
        << "<CALL:5:S>EA1AA <QSO_DATE:8:D>20240305 <BAND:3>20M <MODE:3>SSB"
        << "" << int(pvIndicativo) << "EA1AA";
    // The declared length wins over the text that follows: 3 characters of "PEPE" give "PEP", and
    // the leftover E is not part of the value.
    QTest::newRow("short length cuts the value") << kGood + "<NAME:3>PEPE"
                                                 << "" << int(pvNombre) << "PEP";
    QTest::newRow("missing CALL") << "<QSO_DATE:8>20240305 <BAND:3>20M <MODE:3>SSB"
                                  << "CALL" << 0 << "";
    QTest::newRow("missing BAND") << "<CALL:5>EA1AA <QSO_DATE:8>20240305 <MODE:3>SSB"
                                  << "BAND" << 0 << "";
    // adifRecord upper-cases the record before parsing, so the expected value is upper case
    // whether or not the reader itself folds case.
    QTest::newRow("name with colon") << kGood + "<NAME:7>O:Brien"
                                     << "" << int(pvNombre) << "O:BRIEN";
    QTest::newRow("call with colon") << "<CALL:5>EA1:A <QSO_DATE:8>20240305 <BAND:3>20M <MODE:3>SSB"
                                     << "" << int(pvIndicativo) << "EA1:A";
    // 20241345 has month 13 and day 45. The date is refused and the failure is told against
    // QSO_DATE.
    QTest::newRow("month 13") << "<CALL:5>EA1AA <QSO_DATE:8>20241345 <BAND:3>20M <MODE:3>SSB"
                              << "QSO_DATE" << 0 << "";
    QTest::newRow("30 February") << "<CALL:5>EA1AA <QSO_DATE:8>20240230 <BAND:3>20M <MODE:3>SSB"
                                 << "QSO_DATE" << 0 << "";
    QTest::newRow("29 February of a leap year")
        << "<CALL:5>EA1AA <QSO_DATE:8>20240229 <BAND:3>20M <MODE:3>SSB"
        << "" << int(pvFecha) << "2024/02/29";
    // 2575 is hour 25, minute 75. It is refused as TIME_ON even though it has four digits.
    QTest::newRow("hour 25") << kNoTime + "<TIME_ON:4>2575"
                             << "TIME_ON" << 0 << "";
    QTest::newRow("minute 60") << kNoTime + "<TIME_ON:6>106000"
                               << "TIME_ON" << 0 << "";
    // A name outside the log's character set is folded to Latin letters rather than refused; the
    // test expects this Cyrillic name to come out as DMITRII.
    QTest::newRow("Cyrillic name folded") << kGood + "<NAME:7>Дмитрий"
                                          << "" << int(pvNombre) << "DMITRII";
    // The length of 11 counts characters here, because parseAdifRecord is given a QString. The
    // letters that fit stay as they are and the others are folded, giving LUKASZ ZÓLC.
    QTest::newRow("Polish name folded") << kGood + "<NAME:11>Łukasz Żółć"
                                        << "" << int(pvNombre) << "LUKASZ ZÓLC";
    // A length that is not a number refuses the record and names the tag that carried it.
    QTest::newRow("length not a number") << kGood + "<NAME:X>AB"
                                         << "NAME" << 0 << "";
    // A length of 9 takes "EA1AA <BA", which eats into the BAND tag. The record is refused and
    // CALL is named, so the broken tag does not leave a truncated call in the log.
    QTest::newRow("long length swallows next tag")
        << "<CALL:9>EA1AA <BAND:3>20M <QSO_DATE:8>20240305 <MODE:3>SSB"
        << "CALL" << 0 << "";
    // A length that runs past the end of the text refuses the record instead of reading beyond it.
    QTest::newRow("length past the record end") << kGood + "<COMMENT:99>HOLA"
                                                << "COMMENT" << 0 << "";
    // A 20-digit length must be refused rather than wrap into a small or negative number when
    // converted.
    QTest::newRow("huge length") << kGood + "<COMMENT:99999999999999999999>X"
                                 << "COMMENT" << 0 << "";
    // A minus sign is not a valid length, so NAME is reported.
    QTest::newRow("negative length") << kGood + "<NAME:-1>X"
                                     << "NAME" << 0 << "";
    // A tag cut off before its closing bracket refuses the record and names the tag.
    QTest::newRow("tag without closing bracket") << kGood + "<FREQ:3"
                                                 << "FREQ" << 0 << "";
    // An empty date is treated as an unreadable QSO_DATE, not as a missing field.
    QTest::newRow("date of length 0") << "<CALL:5>EA1AA <QSO_DATE:0> <BAND:3>20M <MODE:3>SSB"
                                      << "QSO_DATE" << 0 << "";
    // A month written in letters is not accepted; only digits are read as a date.
    QTest::newRow("date not digits") << "<CALL:5>EA1AA <QSO_DATE:8>2024MAR5 <BAND:3>20M <MODE:3>SSB"
                                     << "QSO_DATE" << 0 << "";
    QTest::newRow("time not digits") << kNoTime + "<TIME_ON:4>AB12"
                                     << "TIME_ON" << 0 << "";
    // ADIF writes a time in four or six digits, a date from 1930 on.
    QTest::newRow("time of 5 digits") << kNoTime + "<TIME_ON:5>10153"
                                      << "TIME_ON" << 0 << "";
    QTest::newRow("time of 7 digits") << kNoTime + "<TIME_ON:7>1015300"
                                      << "TIME_ON" << 0 << "";
    // The reader checks seconds even though they are not kept: 60 is refused and 59 is accepted.
    QTest::newRow("second 60") << kNoTime + "<TIME_ON:6>101560"
                               << "TIME_ON" << 0 << "";
    QTest::newRow("second 59") << kNoTime + "<TIME_ON:6>101559"
                               << "" << int(pvUtc) << "10:15";
    // 1929-12-31 and 1930-01-01 pin the lower limit for dates on both sides.
    QTest::newRow("date before 1930") << "<CALL:5>EA1AA <QSO_DATE:8>19291231 <BAND:3>20M <MODE:3>SSB"
                                      << "QSO_DATE" << 0 << "";
    QTest::newRow("first ADIF date") << "<CALL:5>EA1AA <QSO_DATE:8>19300101 <BAND:3>20M <MODE:3>SSB"
                                     << "" << int(pvFecha) << "1930/01/01";
    // ADIF writes 1.25m; the log's band plan holds this band as "1,25M", and the FREQ of 222.100
    // is accepted on it.
    QTest::newRow("ADIF's 1.25m is the plan's 1,25M")
        << "<CALL:5>EA1AA <QSO_DATE:8>20240305 <BAND:5>1.25m <MODE:2>FM <FREQ:7>222.100"
        << "" << int(pvBanda) << "1,25M";
}

// Each record is upper-cased first, so expected values are in upper case. A refused record must
// report its tag through the out parameter and return no row. Every accepted row must carry the
// "SI" mark, so by default the whole file is offered for import.
void TestImport::adifRecord() {
    QFETCH(QString, record);
    QFETCH(QString, failedTag);
    QString failed;
    const auto row = parseAdifRecord(record.toUpper(), &failed);
    QCOMPARE(failed, failedTag);
    QCOMPARE(row.has_value(), failedTag.isEmpty());
    if (row) {
        QFETCH(int, column);
        QTEST(row->at(column), "value");
        QCOMPARE(row->at(pvImportar), QString("SI"));
    }
}

// Four records, of which the second lacks QSO_DATE. records counts all four and rows holds the
// three taken. found is fixed at 2, a separate figure from records.
void TestImport::adifFileLayout() {
    // No header: read from the first character; lower case; two records on one line; a
    // last record without <EOR> is read all the same; a bad record is told by its ordinal.
    const QString text = "<call:5>ea1aa <qso_date:8>20240305 <band:3>20m <mode:3>ssb <eor>"
                         "<CALL:5>EA1BB <BAND:3>20M <MODE:3>SSB <EOR>\n"
                         "<CALL:5>EA1CC <QSO_DATE:8>20240306 <BAND:3>40M <MODE:2>CW <eor>\n"
                         "<CALL:5>EA1DD <QSO_DATE:8>20240306 <BAND:3>40M <MODE:2>CW\n";
    // parseAdif takes text already decoded, unlike parseAdifBytes, which works on the raw file
    // bytes.
    const AdifReadResult r = parseAdif(text);
    QCOMPARE(r.found, 2);
    QCOMPARE(r.records, 4);
    QCOMPARE(r.rows.size(), 3);
    QCOMPARE(r.rows[0][pvIndicativo], QString("EA1AA"));
    QCOMPARE(r.rows[0][pvBanda], QString("20M"));
    QCOMPARE(r.rows[1][pvIndicativo], QString("EA1CC"));
    QCOMPARE(r.rows[2][pvIndicativo], QString("EA1DD"));
    // Ordinals count every record, refused ones included. A missing field is told without a
    // parenthesised reason, unlike the invalid dates and times in later tests.
    QCOMPARE(r.rejections,
             QStringList{"Hay un error en el QSO 2 campo QSO_DATE, este contacto no se procesa."});

    // The header's own fields are never taken for a record's.
    const AdifReadResult h = parseAdif("<CALL:4>XXXX <EOH>\n" + kGood + "<EOR>");
    QCOMPARE(h.rows.size(), 1);
    QCOMPARE(h.rows[0][pvIndicativo], QString("EA1AA"));
    // Nothing but junk gives no rows and no crash.
    QCOMPARE(parseAdif(QString(5000, QChar('<'))).rows.size(), 0);
}

// Record 6's name is declared as 16 bytes because lengths here are in UTF-8 bytes: the five
// two-byte letters and six one-byte characters of that name add up to 16.
void TestImport::adifFromOtherLoggers() {
    // Lower-case tags, lengths in UTF-8 bytes, a header with text, and records around
    // impossible dates and times: exactly the good ones are taken.
    const QByteArray file =
        QStringLiteral("Exported by another logger\n<adif_ver:5>3.1.4 <programid:6>Logger <eoh>\n"
                       "<call:5>EA1AA <qso_date:8>20240305 <time_on:4>1015 <band:3>20m <mode:3>ssb "
                       "<name:7>O:Brien <eor>\n"
                       "<call:5>EA1BB <qso_date:8>20241345 <time_on:4>1015 <band:3>20m <mode:3>ssb <eor>\n"
                       "<call:5>EA1CC <qso_date:8>20240306 <time_on:6>235959 <band:3>40m <mode:2>cw <eor>\n"
                       "<call:5>EA1DD <qso_date:8>20240230 <time_on:4>1015 <band:3>40m <mode:2>cw <eor>\n"
                       "<call:5>EA1EE <qso_date:8>20240306 <time_on:4>2575 <band:3>40m <mode:2>cw <eor>\n"
                       "<call:5>SP5AB <qso_date:8>20240307 <time_on:4>0001 <band:3>20m <mode:3>ssb "
                       "<name:16>Łukasz Żółć <comment:12>line1\\nline2 <eor>\n")
            .toUtf8();
    // Six records are read and three are taken. The taken rows keep file order, which the index
    // checks below rely on.
    const AdifReadResult r = parseAdifBytes(file);
    QCOMPARE(r.records, 6);
    QStringList calls;
    for (const PreviewRow& row : r.rows)
        calls << row[pvIndicativo];
    QCOMPARE(calls, QStringList({"EA1AA", "EA1CC", "SP5AB"}));
    QCOMPARE(r.rows[0][pvNombre], QString("O:BRIEN"));
    QCOMPARE(r.rows[1][pvUtc], QString("23:59"));
    QCOMPARE(r.rows[2][pvNombre], QString("LUKASZ ZÓLC"));
    // The stored line-break mark stays a mark.
    QCOMPARE(r.rows[2][pvComentarios], QString("LINE1\\nLINE2"));
    // Rejections for invalid dates and times carry this parenthesised reason. The ordinals are 2,
    // 4 and 5, counted over all six records.
    const QString why = " (fecha u hora no válida), este contacto no se procesa.";
    QCOMPARE(r.rejections, QStringList({"Hay un error en el QSO 2 campo QSO_DATE" + why,
                                        "Hay un error en el QSO 4 campo QSO_DATE" + why,
                                        "Hay un error en el QSO 5 campo TIME_ON" + why}));
    // The changes list names records whose values were folded and the field that was folded.
    // Record 6's NAME is the only one here.
    QCOMPARE(r.changes, QStringList{"QSO 6 (SP5AB): NAME"});

    // Into the log go exactly the good records, as the preview and the file show them.
    LogGrid grid;
    // The preview rows go straight into planning, every one marked "SI", and an empty log holds no
    // duplicates. All three rows are therefore planned and appended.
    const ImportPlan plan = planImport(grid, r.rows, options());
    QVERIFY(plan.error.isEmpty());
    // appendImportedRows returns the row number of the last QSO appended. With an empty log and
    // three rows that is 3, equal to the QSO count.
    QCOMPARE(appendImportedRows(grid, plan), 3);
    QCOMPARE(grid.qsoCount(), 3);
    QCOMPARE(grid.cell(colNombre, 3), QString("LUKASZ ZÓLC"));
    // After folding, the stored name must fit Windows-1252, so letters outside it must not reach
    // the log.
    QVERIFY(text::fitsWindows1252(grid.cell(colNombre, 3)));

    // The summary is filled from the read result and the plan. Its text must report the three
    // refusals and the one folded field, worded as in the lists above.
    ImportSummary summary;
    summary.read = r.records;
    summary.added = plan.size();
    summary.refused = r.rejections;
    summary.changed = r.changes;
    const QString shown = importSummaryText(summary);
    QVERIFY(shown.contains("Rechazados: 3"));
    QVERIFY(shown.contains("QSO 4 campo QSO_DATE (fecha u hora no válida)"));
    QVERIFY(shown.contains("QSO 6 (SP5AB): NAME"));
}

// Six records: the first and the last are good. The ones between have a five-digit time, a
// seven-digit time, second 60, and a date before 1930.
void TestImport::adifTimesAndDatesAcrossAFile() {
    // The same checks on a whole file, where a time read before is remembered: "1015"
    // first must not let "10153" or "101560" in after it.
    const QString date = "<CALL:5>EA1AA <QSO_DATE:8>20240305 <BAND:3>20M <MODE:2>CW ";
    const QString text = date + "<TIME_ON:4>1015 <EOR>\n" + date + "<TIME_ON:5>10153 <EOR>\n" + date +
                         "<TIME_ON:7>1015300 <EOR>\n" + date + "<TIME_ON:6>101560 <EOR>\n" +
                         "<CALL:5>EA1AA <QSO_DATE:8>19291231 <TIME_ON:4>1015 <BAND:3>20M <MODE:2>CW <EOR>\n" +
                         date + "<TIME_ON:6>101559 <EOR>\n";
    // Each record must be judged on its own values. A good time read earlier must not make a later
    // malformed one pass.
    const AdifReadResult r = parseAdif(text);
    QCOMPARE(r.records, 6);
    QCOMPARE(r.rows.size(), 2);
    const QString why = " (fecha u hora no válida), este contacto no se procesa.";
    // The three time refusals come before the date refusal, in ordinal order 2 to 5.
    QCOMPARE(r.rejections, QStringList({"Hay un error en el QSO 2 campo TIME_ON" + why,
                                        "Hay un error en el QSO 3 campo TIME_ON" + why,
                                        "Hay un error en el QSO 4 campo TIME_ON" + why,
                                        "Hay un error en el QSO 5 campo QSO_DATE" + why}));
}

// Each row gives the middle record of a file whose other two records are UTF-8. The expected
// values are upper-cased.
void TestImport::adifOneFileTwoEncodings_data() {
    QTest::addColumn<QByteArray>("record"); // fields of the record between two UTF-8 ones
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment");
    // The name is declared as 6 bytes, one byte per letter, because this record is not UTF-8. The
    // same name in UTF-8 is declared as 7.
    QTest::newRow("Latin-1 record") << QByteArray("<NAME:6>J\xfcrgen <COMMENT:7>Pe\xf1\x61 73 ")
                                    << QString::fromUtf8("JÜRGEN") << QString::fromUtf8("PEÑA 73");
    QTest::newRow("Windows-1252 euro and quotes")
        << QByteArray("<NAME:6>J\xfcrgen <COMMENT:8>\x80 5 \x93ok\x94 ") << QString::fromUtf8("JÜRGEN")
        << QString::fromUtf8("€ 5 “OK”");
    QTest::newRow("UTF-8 record") << QByteArray("<NAME:7>J\xc3\xbcrgen <COMMENT:8>Pe\xc3\xb1\x61 73 ")
                                  << QString::fromUtf8("JÜRGEN") << QString::fromUtf8("PEÑA 73");
    // NAME is in UTF-8 and COMMENT is not, within one record. Encoding is decided per value, not
    // per record or file.
    QTest::newRow("one value of each") << QByteArray("<NAME:7>J\xc3\xbcrgen <COMMENT:7>Pe\xf1\x61 73 ")
                                       << QString::fromUtf8("JÜRGEN") << QString::fromUtf8("PEÑA 73");
}

// The file has a header and CRLF line ends. The two outer records are always UTF-8, and only the
// middle one varies with the data row.
void TestImport::adifOneFileTwoEncodings() {
    // Two files joined: every value is read in its own encoding, lengths in bytes.
    QFETCH(QByteArray, record);
    // Declared lengths here count UTF-8 bytes. The expected value shows that a letter with no
    // upper-case single form comes back as STRASSE.
    const QByteArray utf8 = "<CALL:5>DL1AA <QSO_DATE:8>20240305 <TIME_ON:4>1015 <BAND:3>20M <MODE:2>CW "
                            "<NAME:7>M\xc3\xbcller <COMMENT:7>Stra\xc3\x9f\x65 <EOR>\r\n";
    const QByteArray file = "<ADIF_VER:5>3.1.4 <EOH>\r\n" + utf8 + "<CALL:5>DL2BB <QSO_DATE:8>20240305 " +
                            "<TIME_ON:4>1016 <BAND:3>20M <MODE:2>CW " + record + "<EOR>\r\n" + utf8;
    const AdifReadResult r = parseAdifBytes(file);
    // On failure the rejection texts are printed, so a wrong decode shows which record and tag
    // went wrong.
    QVERIFY2(r.rejections.isEmpty(), qPrintable(r.rejections.join('\n')));
    QCOMPARE(r.rows.size(), 3);
    // Rows 0 and 2 are the two UTF-8 records. Both must decode the same whatever the middle record
    // holds.
    for (int i : {0, 2}) {
        QCOMPARE(r.rows[i][pvNombre], QString::fromUtf8("MÜLLER"));
        QCOMPARE(r.rows[i][pvComentarios], QString::fromUtf8("STRASSE"));
    }
    QTEST(r.rows[1][pvNombre], "name");
    QTEST(r.rows[1][pvComentarios], "comment");
}

// Files where <EOR> appears inside a value. calls lists the rows taken in order, firstComment is
// the pvComentarios cell of the first one, and rejections are told by ordinal.
void TestImport::adifEorInsideAValue_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("calls");      // rows taken, in order
    QTest::addColumn<QString>("firstComment");   // of the first row
    QTest::addColumn<QStringList>("rejections"); // by ordinal
    // Record fields without CALL or COMMENT, so each case adds its own call and comment around
    // them.
    const QByteArray rest = "<QSO_DATE:8>20240305 <TIME_ON:4>1015 <BAND:3>20M <MODE:2>CW ";
    // A whole record with no CALL. It gives every case a refusal that must keep its own ordinal.
    const QByteArray noCall = "<QSO_DATE:8>20240305 <BAND:3>20M <MODE:2>CW <EOR>\n";
    const QString why = ", este contacto no se procesa.";
    // "see <EOR> for end" is exactly 17 characters. The marker inside it stays in the value, and
    // the expected comment shows angle brackets stored as round ones.
    QTest::newRow("a comment telling of <EOR>")
        << "<EOH>\n<COMMENT:17>see <EOR> for end <CALL:4>EOR1 " + rest + "<EOR>\n" + noCall +
               "<CALL:4>EOR3 " + rest + "<EOR>\n"
        << QStringList{"EOR1", "EOR3"} << "SEE (EOR) FOR END"
        << QStringList{"Hay un error en el QSO 2 campo CALL" + why};
    // "a<eor>b<eor>c" is 13 characters and ends just where the record's own <eor> would otherwise
    // be looked for.
    QTest::newRow("lower case, a type indicator, at the record's end")
        << "<eoh>\n<call:4>EOR1 " + rest + "<comment:13:S>a<eor>b<eor>c<eor>\n" + noCall + "<call:4>EOR3 " +
               rest + "<eor>\n"
        << QStringList{"EOR1", "EOR3"} << "A(EOR)B(EOR)C"
        << QStringList{"Hay un error en el QSO 2 campo CALL" + why};
    // A COMMENT of 14 covers "short <EOR>", the newline and "<C" of the next record. Record 1 is
    // refused for COMMENT, record 2 is still read whole, and the first taken row has an empty
    // comment.
    QTest::newRow("a length that runs into the next record")
        << "<EOH>\n<CALL:4>EOR1 " + rest + "<COMMENT:14>short <EOR>\n<CALL:4>EOR2 " + rest + "<EOR>\n" +
               noCall + "<CALL:4>EOR4 " + rest + "<EOR>\n"
        << QStringList{"EOR2", "EOR4"} << ""
        << QStringList{"Hay un error en el QSO 1 campo COMMENT" + why,
                       "Hay un error en el QSO 3 campo CALL" + why};
}

void TestImport::adifEorInsideAValue() {
    // The declared length is read whole before any marker is looked for; a length that
    // would end inside the next record refuses its own and leaves the next one whole.
    QFETCH(QByteArray, file);
    // The bytes are read with parseAdifBytes, so these lengths count bytes.
    const AdifReadResult r = parseAdifBytes(file);
    QStringList calls;
    for (const PreviewRow& row : r.rows)
        calls << row[pvIndicativo];
    QTEST(calls, "calls");
    QTEST(r.rows[0][pvComentarios], "firstComment");
    QTEST(r.rejections, "rejections");
    // Every record is accounted for: the count read equals the rows taken plus the records
    // refused.
    QCOMPARE(r.records, int(calls.size() + r.rejections.size()));
}

// Each case gives the calls taken in order, the pvFrecuencia cells of those rows, and the expected
// rejections by ordinal.
void TestImport::adifEveryRecordTakenOrRefused_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("calls");       // rows taken, in order
    QTest::addColumn<QStringList>("frequencies"); // of the rows taken
    QTest::addColumn<QStringList>("rejections");  // by ordinal
    // The fields shared by every record except CALL, BAND and FREQ. A case either adds its own
    // band or uses on20.
    const QByteArray rest = "<QSO_DATE:8>20240305 <TIME_ON:4>1015 <MODE:3>FT8 ";
    const QByteArray on20 = rest + "<BAND:3>20M ";
    const QString why = ", este contacto no se procesa.";
    // The second record ends at the file's end with no <EOR> and must still be taken, with no
    // rejection.
    QTest::newRow("a last record without <EOR>")
        << "<ADIF_VER:5>3.1.4 <EOH>\r\n<CALL:5>EA1AA " + on20 + "<EOR>\r\n<CALL:5>EA1BB " + on20 + "\r\n"
        << QStringList{"EA1AA", "EA1BB"} << QStringList{"", ""} << QStringList{};
    // The file stops four bytes into a date declared as 8. Record 2 is refused for QSO_DATE and
    // record 1 is kept.
    QTest::newRow("a file cut short inside a field")
        << "<EOH>\n<CALL:5>EA1AA " + on20 + "<EOR>\n<CALL:5>EA1BB <QSO_DATE:8>2024" << QStringList{"EA1AA"}
        << QStringList{""} << QStringList{"Hay un error en el QSO 2 campo QSO_DATE" + why};
    // With no header, "<EOH>" inside a 16-character comment must not turn the records before it
    // into header.
    QTest::newRow("no header, a comment telling of <EOH>")
        << "<CALL:5>EA1AA " + on20 + "<EOR>\n<CALL:5>EA1BB " + on20 +
               "<COMMENT:16>ends with <EOH>! <EOR>\n<CALL:5>EA1CC " + on20 + "<EOR>\n"
        << QStringList{"EA1AA", "EA1BB", "EA1CC"} << QStringList{"", "", ""} << QStringList{};
    // Text before the header, and an "<EOR>" inside a header value, must not start a record.
    QTest::newRow("a header value telling of <EOR>")
        << "Log\n<PROGRAMID:13>ends in <EOR> <EOH>\n<CALL:5>EA1AA " + on20 + "<EOR>\n"
        << QStringList{"EA1AA"} << QStringList{""} << QStringList{};
    // A decimal comma is read as a point, and the digits written are kept: "7,074000" becomes
    // "7.074000". The second record has no BAND tag but a FREQ, and it is taken.
    QTest::newRow("a decimal comma") << "<EOH>\n<CALL:5>EA1AA " + on20 +
                                            "<FREQ:6>14,074 <EOR>\n<CALL:5>EA1BB " + rest +
                                            "<FREQ:8>7,074000 <EOR>\n"
                                     << QStringList{"EA1AA", "EA1BB"} << QStringList{"14.074", "7.074000"}
                                     << QStringList{};
    // 14074 on 20M is taken as MHz, lies outside the band and is refused. 14.074 on 40M is refused
    // too. Each reason names the record's band.
    QTest::newRow("FREQ in kHz by mistake")
        << "<EOH>\n<CALL:5>EA1AA " + on20 + "<FREQ:5>14074 <EOR>\n<CALL:5>EA1BB " + on20 +
               "<FREQ:6>14.074 <EOR>\n<CALL:5>EA1CC " + rest + "<BAND:3>40M <FREQ:6>14.074 <EOR>\n"
        << QStringList{"EA1BB"} << QStringList{"14.074"}
        << QStringList{"Hay un error en el QSO 1 campo FREQ (frecuencia fuera de la banda 20M)" + why,
                       "Hay un error en el QSO 3 campo FREQ (frecuencia fuera de la banda 40M)" + why};
    // Edges are inclusive: 14.000 and 14.35 are on 20M, and 14.3501 is not.
    QTest::newRow("band edges are on the band")
        << "<EOH>\n<CALL:5>EA1AA " + on20 + "<FREQ:6>14.000 <EOR>\n<CALL:5>EA1BB " + on20 +
               "<FREQ:5>14.35 <EOR>\n<CALL:5>EA1CC " + on20 + "<FREQ:7>14.3501 <EOR>\n"
        << QStringList{"EA1AA", "EA1BB"} << QStringList{"14.000", "14.35"}
        << QStringList{"Hay un error en el QSO 3 campo FREQ (frecuencia fuera de la banda 20M)" + why};
    // The edges checked are ADIF's wider 60 m and 4 m limits: 5.100 and 70.800 pass, and 71.200 is
    // outside 4M.
    QTest::newRow("ADIF's wider 60 m and 4 m")
        << "<EOH>\n<CALL:5>EA1AA " + rest + "<BAND:3>60M <FREQ:5>5.100 <EOR>\n<CALL:5>EA1BB " + rest +
               "<BAND:2>4M <FREQ:6>70.800 <EOR>\n<CALL:5>EA1CC " + rest + "<BAND:2>4M <FREQ:6>71.200 <EOR>\n"
        << QStringList{"EA1AA", "EA1BB"} << QStringList{"5.100", "70.800"}
        << QStringList{"Hay un error en el QSO 3 campo FREQ (frecuencia fuera de la banda 4M)" + why};
    // Two decimal marks are refused in either form, "14.074.5" or "14,074.50", so no row is taken.
    QTest::newRow("FREQ that is no number")
        << "<EOH>\n<CALL:5>EA1AA " + on20 + "<FREQ:8>14.074.5 <EOR>\n<CALL:5>EA1BB " + on20 +
               "<FREQ:9>14,074.50 <EOR>\n"
        << QStringList{} << QStringList{}
        << QStringList{"Hay un error en el QSO 1 campo FREQ (frecuencia no válida)" + why,
                       "Hay un error en el QSO 2 campo FREQ (frecuencia no válida)" + why};
    // A FREQ of 0 leaves the pvFrecuencia cell empty. 2190M has no edges, so 0.1365 is kept
    // without a check.
    QTest::newRow("FREQ 0 is none, a band without edges is not checked")
        << "<EOH>\n<CALL:5>EA1AA " + on20 + "<FREQ:1>0 <EOR>\n<CALL:5>EA1BB " + rest +
               "<BAND:5>2190M <FREQ:6>0.1365 <EOR>\n"
        << QStringList{"EA1AA", "EA1BB"} << QStringList{"", "0.1365"} << QStringList{};
}

// Each case is also run through the summary text, so the refusal count shown matches the rejection
// list.
void TestImport::adifEveryRecordTakenOrRefused() {
    // However another program ends, heads or fills a file, every record is either a row
    // or a refusal with its reason, and the summary counts each refusal.
    QFETCH(QByteArray, file);
    // rejections is fetched into a variable because it is needed twice, for the comparison and for
    // the count in the summary.
    QFETCH(QStringList, rejections);
    const AdifReadResult r = parseAdifBytes(file);
    QStringList calls, frequencies;
    for (const PreviewRow& row : r.rows) {
        calls << row[pvIndicativo];
        frequencies << row[pvFrecuencia];
    }
    QTEST(calls, "calls");
    QTEST(frequencies, "frequencies");
    QCOMPARE(r.rejections, rejections);
    // The same accounting rule as for <EOR> inside values: records read equals rows taken plus
    // records refused.
    QCOMPARE(r.records, int(calls.size() + rejections.size()));
    ImportSummary summary;
    summary.read = r.records;
    summary.refused = r.rejections;
    QVERIFY(importSummaryText(summary).contains("Rechazados: " + QString::number(rejections.size())));
}

// A log of 36 QSOs, one per entry in the table. 20M and 11M appear twice, once with an empty
// frequency and once with a second frequency, so both must survive the trip.
void TestImport::exportImportExportEveryBand() {
    // Every band the program knows, with a frequency on each (and one without), goes out
    // and comes back so that the next export is the same to the byte: ADIF and Cabrillo.
    const QList<std::pair<QString, QString>> bands = {
        {"160M", "1.840"},      {"80M", "3.950"},     {"60M", "5.357"},    {"40M", "7.012"},
        {"30M", "10.120"},      {"20M", "14.205"},    {"20M", ""},         {"17M", "18.100"},
        {"15M", "21.300"},      {"12M", "24.910"},    {"11M", "27.555"},   {"11M", "27.185"},
        {"10M", "28.500"},      {"6M", "50.150"},     {"4M", "70.200"},    {"2M", "144.300"},
        {"1,25M", "222.100"},   {"70CM", "432.100"},  {"33CM", "903.100"}, {"23CM", "1296.200"},
        {"13CM", "2320.200"},   {"9CM", "3400.100"},  {"6CM", "5760.100"}, {"3CM", "10368.100"},
        {"1.5CM", "24048.100"}, {"6MM", "47088.100"}, {"2190M", "0.1365"}, {"630M", "0.475"},
        {"560M", "0.502"},      {"8M", "40.680"},     {"5M", "60.100"},    {"1.25CM", "24048.100"},
        {"4MM", "76032"},       {"2.5MM", "122250"},  {"2MM", "134100"},   {"1MM", "241100"},
    };
    // The modes cycle by index modulo 5, so every band meets a mode and each mode recurs.
    const QStringList modes = {"SSB", "CW", "FT8", "RTTY", "FM"};
    LogGrid grid;
    grid.clear();
    for (int i = 0; i < bands.size(); ++i) {
        // Calls, QSO numbers and RST texts differ on every row, so a row lost or reordered on the
        // way back changes the bytes exported.
        LogRow row = test::sampleRow(formatQsoNumber(i + 1), "DL" + QString::number(i) + "AA", "12:34",
                                     "2024/05/06", bands[i].first, modes[i % modes.size()], "Bureau");
        row[colFrecuencia] = bands[i].second;
        row[colRSTEnviado] = "59 0" + QString::number(10 + i);
        grid.addQsoAtEntryRow(row);
    }
    // The range exportRowsFor gives here is reused for the re-imported logs. They hold the same
    // number of QSOs, so both exports cover the same rows.
    const ExportRows all = exportRowsFor("", grid.qsoCount());
    // Empties the target log, plans the rows with the fixed options and the given kind, and
    // appends them, so each re-import starts from an empty log.
    const auto backInto = [](LogGrid& back, const QList<PreviewRow>& rows, ImportKind kind) {
        back.clear();
        ImportOptions o = options();
        o.kind = kind;
        appendImportedRows(back, planImport(back, rows, o));
    };

    // The same header is used for both ADIF exports, so any byte that differs can only come from
    // the rows.
    const AdifExportHeader header{" 1", "EA4ZZ", "hoy", "EA4ZZ", {}};
    const QByteArray adif = text::encodeLines(adifExportLines(grid, all, header));
    const AdifReadResult a = parseAdifBytes(adif);
    QVERIFY2(a.rejections.isEmpty(), qPrintable(a.rejections.join('\n')));
    QCOMPARE(a.rows.size(), bands.size());
    LogGrid adifBack;
    backInto(adifBack, a.rows, ImportKind::Adif);
    QCOMPARE(adifBack.qsoCount(), int(bands.size()));
    // The second export must equal the first byte for byte, which proves that import and export
    // lose or change nothing for any band.
    QCOMPARE(text::encodeLines(adifExportLines(adifBack, all, header)), adif);
    // Cells are read from row i + 1, since QSO rows are counted from 1 in these tests.
    for (int i = 0; i < bands.size(); ++i) {
        QCOMPARE(adifBack.cell(colBanda, i + 1), bands[i].first);
        QCOMPARE(adifBack.cell(colFrecuencia, i + 1), bands[i].second);
    }

    CabrilloExportOptions opt;
    opt.logCall = "EA4ZZ";
    const QStringList cabrillo = cabrilloExport(grid, all, opt).lines;
    // The Cabrillo lines are joined with CRLF, the same line end used for the ADIF files above.
    const CabrilloReadResult c = parseCabrillo(cabrillo.join("\r\n"));
    QVERIFY2(c.rejections.isEmpty(), qPrintable(c.rejections.join('\n')));
    QCOMPARE(c.rows.size(), bands.size());
    LogGrid cabrilloBack;
    backInto(cabrilloBack, c.rows, ImportKind::Cabrillo);
    QCOMPARE(cabrilloBack.qsoCount(), int(bands.size()));
    // Exporting the re-imported log must give the same lines, compared line by line.
    QCOMPARE(cabrilloExport(cabrilloBack, all, opt).lines, cabrillo);
}

// Band spellings that must come to the same band when duplicates are looked for. named is what
// canonicalBand is expected to return.
void TestImport::duplicateBandNames_data() {
    QTest::addColumn<QString>("band");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("named"); // the band a duplicate is looked for on
    QTest::newRow("ADIF's 1.25m") << "1.25M"
                                  << ""
                                  << "1,25M";
    QTest::newRow("the plan's 1,25M") << "1,25M"
                                      << ""
                                      << "1,25M";
    // A Cabrillo band designator of 222 names the same band as ADIF's 1.25m and the plan's 1,25M.
    QTest::newRow("Cabrillo's 222") << "222"
                                    << ""
                                    << "1,25M";
    QTest::newRow("lower case") << "1.25m"
                                << ""
                                << "1,25M";
    // With no band text, the band is found from a frequency in MHz: 3.950 is on 80M.
    QTest::newRow("80M phone by its frequency") << ""
                                                << "3.950"
                                                << "80M";
    // A band cell holding a frequency in kHz is also mapped: 3950 gives 80M, just as 27555 below
    // gives 11M.
    QTest::newRow("80M phone in kHz") << "3950"
                                      << ""
                                      << "80M";
    QTest::newRow("11M beyond the channels") << "27555"
                                             << ""
                                             << "11M";
}

// canonicalBand takes the band text and the frequency text and returns the band name used when
// duplicates are compared.
void TestImport::duplicateBandNames() {
    QFETCH(QString, band);
    QFETCH(QString, frequency);
    QTEST(canonicalBand(band, frequency), "named");
}

// Rows of log cells exported to ADIF and read back. Each row probes colons, a non-ASCII letter, a
// line-break mark and the named QSL routes.
void TestImport::adifRoundTrip_data() {
    QTest::addColumn<QStringList>("cells");
    // Cells as the log holds them after an import: text upper-cased by the one field rule,
    // QSL routes by their names.
    LogRow full = LogGrid::emptyRow();
    full[colNumeral] = "00001";
    full[colDistintivo] = "VP2E/DL1ABCDE";
    full[colUTC] = "23:59";
    full[colFecha] = "2024/12/31";
    full[colBanda] = "11M";
    full[colModo] = "FT4";
    full[colRSTEnviado] = "599 001";
    full[colRSTRecibido] = "599 017";
    full[colOperador] = "EA4ZZ";
    full[colQSLEnviada] = "Y";
    full[colQSLRecibida] = "N";
    full[colQSLVia] = "Email";
    full[colEQSLEnviada] = "N";
    full[colEQSLRecibida] = "Y";
    full[colNombre] = "O:BRIEN MÜLLER";
    full[colDireccion1] = "CALLE MAYOR: 1";
    full[colDireccion2] = "PISO 2";
    full[colCodigoPostal] = "28001";
    full[colPais] = "ESPAÑA";
    full[colLocator] = "IN80FK";
    full[colEmail] = "EA4ABC@EXAMPLE.ORG";
    full[colQSLInfo] = "VIA EA4ZZ";
    full[colComentarios] = "LINEA 1\\nLINEA 2: FIN";
    full[colFrecuencia] = "27.185";
    QTest::newRow("every column filled") << QStringList(full);
    // Copied and then changed in place. The Eurao row keeps the cleared colDireccion2 of the row
    // before it, so it has only the first address line, as its name says.
    LogRow routes = full;
    routes[colQSLVia] = "En Mano";
    routes[colDireccion2].clear();
    QTest::newRow("hand-delivered, no second address line") << QStringList(routes);
    routes[colQSLVia] = "Eurao";
    routes[colCodigoPostal].clear();
    QTest::newRow("Eurao, first address line only") << QStringList(routes);
    // A row with only the required cells set, so empty values must come back empty and not as
    // defaults.
    LogRow empty = LogGrid::emptyRow();
    empty[colNumeral] = "00001";
    empty[colDistintivo] = "EA1AA";
    empty[colUTC] = "00:00";
    empty[colFecha] = "2024/03/05";
    empty[colBanda] = "20M";
    empty[colModo] = "SSB";
    QTest::newRow("every other column empty") << QStringList(empty);
}

// One QSO is exported with the fixed header, read back, and appended to an empty log. Every column
// the export carries is then compared in row 1.
void TestImport::adifRoundTrip() {
    // Our export read by our import gives back every cell the export carries.
    QFETCH(QStringList, cells);
    LogGrid source;
    source.addQsoAtEntryRow(cells);
    const AdifExportHeader header{" 1", "EA4ZZ", "hoy", "EA4ZZ", {}};
    const QByteArray file = text::encodeLines(adifExportLines(source, exportRowsFor("", 1), header));
    const AdifReadResult r = parseAdifBytes(file);
    // Any rejection fails here, with its text printed, before the cells are compared.
    QVERIFY2(r.rejections.isEmpty(), qPrintable(r.rejections.join("\n")));
    QCOMPARE(r.rows.size(), 1);
    LogGrid back;
    // The append must report row 1, the only QSO in the empty log.
    QCOMPARE(appendImportedRows(back, planImport(back, r.rows, options())), 1);
    // Not carried by the export: the number, entity cells, Unix time and awards.
    const QList<int> notCarried = {colNumeral, colDXCC, colContinente, colCQ, colITU, colUnix, colDiplomas};
    // Columns are compared one by one, so a failure prints the column number and both values
    // instead of two whole rows.
    for (int c = 0; c < kLogColumnCount; ++c) {
        if (notCarried.contains(c)) continue;
        QVERIFY2(back.cell(c, 1) == source.cell(c, 1),
                 qPrintable(QString("column %1: \"%2\" came back as \"%3\"")
                                .arg(c)
                                .arg(source.cell(c, 1), back.cell(c, 1))));
    }
}

// Single QSO lines. cells lists nine values in the order of the comment below, as read from the
// returned row.
void TestImport::cabrilloLine_data() {
    QTest::addColumn<QString>("line");
    // call, date, time, band, mode, sent, received, own call, frequency (MHz)
    QTest::addColumn<QStringList>("cells");
    // Our own export, lower case, with a worked call of 13 characters.
    QTest::newRow("ours, lower case")
        << "QSO: 14025 ry 2024-03-05 1015 ea4zz         599 001    vp2e/dl1abcde 599 017  "
        << QStringList{"VP2E/DL1ABCDE", "2024/03/05", "10:15", "20M",   "RTTY",
                       "599 001",       "599 017",    "EA4ZZ", "14.025"};
    // Cabrillo 3's template as contest loggers (N1MM and others) fill it, with the
    // transmitter number at the end.
    QTest::newRow("CQWW from a contest logger")
        << "QSO: 14012 CW 2019-11-23 0000 K1ABC         599 05     DL1ABC        599 14     0"
        << QStringList{"DL1ABC", "2019/11/23", "00:00", "20M", "CW", "599 05", "599 14", "K1ABC", "14.012"};
    // A trailing transmitter number of 0 is not taken into the received exchange, and PH is stored
    // as SSB.
    QTest::newRow("template example")
        << "QSO:  3799 PH 1999-03-06 0711 HC8N           59 700    W1AW           59 CT     0"
        << QStringList{"W1AW", "1999/03/06", "07:11", "80M", "SSB", "59 700", "59 CT", "HC8N", "3.799"};
    // The band designator 1.2G gives 23CM with an empty frequency, because a designator is not a
    // frequency.
    QTest::newRow("VHF designator, short line")
        << "QSO:  1.2G PH 2024-06-01 1200 EA4ZZ         59 IN80    F1ABC         59 JN18"
        << QStringList{"F1ABC", "2024/06/01", "12:00", "23CM", "SSB", "59 IN80", "59 JN18", "EA4ZZ", ""};
    // VHF loggers: the grid alone, in the columns of their own template.
    QTest::newRow("VHF grids, own columns")
        << "QSO:   144 PH 2024-06-08 1800 EA4ABC        IN80   F1ABC         JN18"
        << QStringList{"F1ABC", "2024/06/08", "18:00", "2M", "SSB", "IN80", "JN18", "EA4ABC", ""};
    // Loggers that write one blank between fields, in lower case.
    QTest::newRow("single blanks, lower case")
        << "QSO: 14025 CW 2024-11-23 0010 ea4abc 599 14 w1aw 599 05"
        << QStringList{"W1AW", "2024/11/23", "00:10", "20M", "CW", "599 14", "599 05", "EA4ABC", "14.025"};
    // With single blanks and three-part exchanges, the call is found between two exchanges of
    // equal length.
    QTest::newRow("serial and grid, single blanks")
        << "QSO: 144 PH 2024-06-08 1801 EA4ABC 59 001 IN80FK F1ABC 59 002 JN18AB"
        << QStringList{"F1ABC",         "2024/06/08",    "18:01",  "2M", "SSB",
                       "59 001 IN80FK", "59 002 JN18AB", "EA4ABC", ""};
    QTest::newRow("13-character call, single blanks")
        << "QSO: 7012 CW 2024-03-05 1015 EA4ZZ 599 001 VP2E/DL1ABCDE 599 017"
        << QStringList{"VP2E/DL1ABCDE", "2024/03/05", "10:15", "40M",  "CW",
                       "599 001",       "599 017",    "EA4ZZ", "7.012"};
    // A call of 14 characters runs one past the template's column, and the reader must still split
    // call and report at the blank.
    QTest::newRow("14-character call on the template, a blank before the report")
        << "QSO: 14025 CW 2024-03-05 1015 EA4ZZ         599 001    VP2E/DL1ABCDEF 599 017"
        << QStringList{"VP2E/DL1ABCDEF", "2024/03/05", "10:15", "20M",   "CW",
                       "599 001",        "599 017",    "EA4ZZ", "14.025"};
    // The test expects 21000 to give band 15M with an empty frequency cell, and the trailing 1 to
    // be read as a transmitter number, not as part of the exchange.
    QTest::newRow("transmitter number, single blanks")
        << "QSO: 21000 CW 2024-11-23 0100 EA4ABC 599 14 K1ABC 599 05 1"
        << QStringList{"K1ABC", "2024/11/23", "01:00", "15M", "CW", "599 14", "599 05", "EA4ABC", ""};
    // Tabs separate fields just as blanks do.
    QTest::newRow("tabs between fields")
        << "QSO:\t28500\tPH\t2024-11-23\t0102\tEA4ABC\t59\t14\tK1ABC\t59\t05"
        << QStringList{"K1ABC", "2024/11/23", "01:02", "10M", "SSB", "59 14", "59 05", "EA4ABC", "28.500"};
    // Our own export of an exchange that fills its room, and of a report without serial.
    QTest::newRow("ours, exchange past its room")
        << "QSO:   144 PH 2024-06-08 1802 EA4ZZ         59 001 IN80FK VP2E/DL1ABCDE 59 002 JN18AB"
        << QStringList{"VP2E/DL1ABCDE", "2024/06/08",    "18:02", "2M", "SSB",
                       "59 001 IN80FK", "59 002 JN18AB", "EA4ZZ", ""};
    // A sent report with no serial leaves "599" alone; the empty room of the serial is not read as
    // a field.
    QTest::newRow("ours, a report without its serial")
        << "QSO: 14025 CW 2024-03-05 1016 EA4ZZ         599        DL1ABC        599 017  "
        << QStringList{"DL1ABC", "2024/03/05", "10:16", "20M", "CW", "599", "599 017", "EA4ZZ", "14.025"};
    // Here 1 is the received serial, not a transmitter number, because the line keeps our export's
    // fixed columns.
    QTest::newRow("ours, a serial 1 where a transmitter number could stand")
        << "QSO: 14025 CW 2024-03-05 1020 EA4ZZ         599        DL1ABC        599 1    "
        << QStringList{"DL1ABC", "2024/03/05", "10:20", "20M", "CW", "599", "599 1", "EA4ZZ", "14.025"};
    // An empty sent exchange is kept empty, and the call in the worked-call columns is still
    // found.
    QTest::newRow("ours, no sent exchange")
        << "QSO: 14025 CW 2024-03-05 1018 EA4ZZ                    DL1ABC        599 017  "
        << QStringList{"DL1ABC", "2024/03/05", "10:18", "20M", "CW", "", "599 017", "EA4ZZ", "14.025"};
    // A band name wider than its room keeps its full text, 1.25CM, and gives no frequency.
    QTest::newRow("ours, a band name longer than its room")
        << "QSO: 1.25CM CW 2024-03-05 1019 EA4ZZ         599        DL1ABC        599 017  "
        << QStringList{"DL1ABC", "2024/03/05", "10:19", "1.25CM", "CW", "599", "599 017", "EA4ZZ", ""};
    // Text after column 80 belongs to the received exchange and is kept whole.
    QTest::newRow("received exchange past column 80")
        << "QSO: 14025 CW 2024-03-05 1017 EA4ZZ         599 001    DL1ABC        599 017 JOHN MASSACHUSETTS"
        << QStringList{"DL1ABC", "2024/03/05", "10:17", "20M", "CW", "599 001", "599 017 JOHN MASSACHUSETTS",
                       "EA4ZZ",  "14.025"};
    // Frequencies outside the narrower plans: Region 2's 80 m phone, CB beyond the 40
    // channels.
    QTest::newRow("80 m phone in Region 2")
        << "QSO:  3950 PH 2024-03-05 0300 K1ABC 59 MA W1AW 59 CT"
        << QStringList{"W1AW", "2024/03/05", "03:00", "80M", "SSB", "59 MA", "59 CT", "K1ABC", "3.950"};
    // 27555 kHz is past the 40 channels but is still taken as 11M. The calls here are not of the
    // amateur form.
    QTest::newRow("11 m beyond the 40 channels")
        << "QSO: 27555 PH 2024-03-05 1200 14AT001 59 001 30AB123 59 002"
        << QStringList{"30AB123", "2024/03/05", "12:00",   "11M",   "SSB",
                       "59 001",  "59 002",     "14AT001", "27.555"};
}

// Each line is wrapped in a minimal log with START-OF-LOG and END-OF-LOG. found counts QSO lines,
// so it is 1 here.
void TestImport::cabrilloLine() {
    QFETCH(QString, line);
    QFETCH(QStringList, cells);
    const CabrilloReadResult r = parseCabrillo("START-OF-LOG: 3.0\n\n" + line + "\nEND-OF-LOG:\n");
    QCOMPARE(r.found, 1);
    QVERIFY2(r.rejections.isEmpty(), qPrintable(r.rejections.join('\n')));
    QCOMPARE(r.rows.size(), 1);
    const PreviewRow& row = r.rows[0];
    QCOMPARE(QStringList({row[pvIndicativo], row[pvFecha], row[pvUtc], row[pvBanda], row[pvModo],
                          row[pvRstEnviado], row[pvRstRecibido], row[pvOperador], row[pvFrecuencia]}),
             cells);
}

// Lines that must be refused, with the reason text expected inside the parentheses of the message.
void TestImport::cabrilloLineRefused_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    QTest::newRow("no worked call") << "QSO: 14025 CW 2024-11-23 0010 EA4ABC"
                                    << "falta el indicativo";
    // "599" stands where the worked call should be, and the reason quotes it.
    QTest::newRow("a report where the call stands") << "QSO: 14025 CW 2024-11-23 0010 EA4ABC 599 599 05"
                                                    << "\"599\" no es un indicativo";
    // With single blanks, exchanges of unequal length leave no point at which to split, so the
    // line is refused instead of guessed.
    QTest::newRow("exchanges of different lengths, single blanks")
        << "QSO: 14025 CW 2024-11-23 0010 EA4ABC 599 14 W1AW 599"
        << "no se encuentra el indicativo: los intercambios enviado y recibido no tienen los mismos campos";
    QTest::newRow("a serial where the template has the call")
        << "QSO: 14025 CW 2024-03-05 1015 EA4ZZ         599        001           599"
        << "\"001\" no es un indicativo";
    // Cabrillo dates are held to the same 1930 lower limit as ADIF dates.
    QTest::newRow("a date before ADIF's first, as the ADIF import refuses it")
        << "QSO: 14025 CW 1929-12-31 0010 EA4ABC 599 14 W1AW 599 05"
        << "fecha u hora no válida";
}

void TestImport::cabrilloLineRefused() {
    // Refused and told, as an ADIF record without CALL is: never a row with an empty or
    // fused call.
    QFETCH(QString, line);
    QFETCH(QString, reason);
    const CabrilloReadResult r = parseCabrillo(
        "START-OF-LOG: 3.0\n" + line + "\nQSO: 14025 CW 2024-11-23 0011 EA4ABC 599 15 K1ABC 599 06\n");
    QCOMPARE(r.found, 2);
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.rows[0][pvIndicativo], QString("K1ABC"));
    QCOMPARE(r.rejections,
             QStringList{"Hay un error en la línea 2 (" + reason + "), este contacto no se procesa."});
}

void TestImport::cabrilloRefusedAndFolded() {
    // A line with an impossible date or time is refused with the reason and the lines
    // around it are taken; a letter the log cannot hold is folded and told.
    const QString text = "START-OF-LOG: 3.0\r\n"
                         "QSO: 14025 CW 2024-03-05 1015 EA4ZZ         599 001    DL1ABC        599 017\r\n"
                         "QSO: 14025 CW 2024-13-45 9999 EA4ZZ         599 002    DL2ABC        599 018\r\n"
                         "QSO: 14025 CW 2024-02-30 1015 EA4ZZ         599 003    DL3ABC        599 019\r\n"
                         "QSO: 14025 CW 2024-03-05 1017 EA4ZZ         599 004    UA3ЖAB        599 020\r\n"
                         "END-OF-LOG:\r\n";
    const CabrilloReadResult r = parseCabrillo(text);
    QCOMPARE(r.found, 4);
    QCOMPARE(r.rows.size(), 2);
    QCOMPARE(r.rows[0][pvIndicativo], QString("DL1ABC"));
    // The folded call becomes UA3ZHAB, and the exchange after it is still read as "599 020".
    QCOMPARE(r.rows[1][pvIndicativo], QString("UA3ZHAB"));
    QCOMPARE(r.rows[1][pvRstRecibido], QString("599 020"));
    QCOMPARE(
        r.rejections,
        QStringList({"Hay un error en la línea 3 (fecha u hora no válida), este contacto no se procesa.",
                     "Hay un error en la línea 4 (fecha u hora no válida), este contacto no se procesa."}));
    // Cabrillo changes are told by line number and folded call, not by field name as ADIF changes
    // are.
    QCOMPARE(r.changes, QStringList{"Línea 5 (UA3ZHAB)"});
    // A QSO line whose date cannot be read is told, not offered.
    const CabrilloReadResult bad = parseCabrillo("QSO: 14000 PH garbage\n");
    QCOMPARE(bad.found, 1);
    QCOMPARE(bad.rows.size(), 0);
    QCOMPARE(bad.rejections.size(), 1);
}

// 18 bands and 9 modes. Only the 40M QSO has a frequency, so every other band must come back from
// its designator alone.
void TestImport::cabrilloRoundTrip() {
    // Every band and each QSO's own mode come back from our own export; the frequency
    // the log holds travels in kHz and comes back in MHz.
    LogGrid grid;
    grid.clear();
    const QStringList bands = {"160M", "80M", "60M", "40M", "30M", "20M",  "17M",  "15M", "12M",
                               "11M",  "10M", "6M",  "4M",  "2M",  "70CM", "23CM", "3CM", "6MM"};
    // modesBack is the mode read back for the mode at the same index. FT8, PSK and SSTV come back
    // as DG, and AM and USB come back as SSB.
    const QStringList modes = {"SSB", "CW", "FT8", "RTTY", "FM", "AM", "USB", "PSK", "SSTV"};
    const QStringList modesBack = {"SSB", "CW", "DG", "RTTY", "FM", "SSB", "SSB", "DG", "DG"};
    for (int i = 0; i < bands.size(); ++i) {
        LogRow row = test::sampleRow(formatQsoNumber(i + 1), "DL" + QString::number(i) + "AA", "12:34",
                                     "2024/05/06", bands[i], modes[i % modes.size()], "");
        if (bands[i] == "40M") row[colFrecuencia] = "7.012";
        grid.addQsoAtEntryRow(row);
    }
    CabrilloExportOptions opt;
    opt.logCall = "EA4ZZ";
    opt.modeIndex = 1; // CW for the QSO whose mode has no Cabrillo class
    // The export's lines are joined with CRLF and read back, so reading is checked against our own
    // writing.
    const QStringList lines = cabrilloExport(grid, exportRowsFor("", grid.qsoCount()), opt).lines;
    const CabrilloReadResult r = parseCabrillo(lines.join("\r\n"));
    QCOMPARE(r.rows.size(), bands.size());
    for (int i = 0; i < bands.size(); ++i) {
        QCOMPARE(r.rows[i][pvBanda], bands[i]);
        // Both lists have nine entries, so one index modulo modes.size() lines a mode up with the
        // mode it comes back as.
        QCOMPARE(r.rows[i][pvModo], modesBack[i % modes.size()]);
        QCOMPARE(r.rows[i][pvFrecuencia], QString(bands[i] == "40M" ? "7.012" : ""));
        QCOMPARE(r.rows[i][pvIndicativo], "DL" + QString::number(i) + "AA");
        QCOMPARE(r.rows[i][pvFecha], QString("2024/05/06"));
        QCOMPARE(r.rows[i][pvUtc], QString("12:34"));
        QCOMPARE(r.rows[i][pvOperador], QString("EA4ZZ"));
        // The test expects the exchanges to come back as "59" and "57", with operator EA4ZZ taken
        // from opt.logCall.
        QCOMPARE(r.rows[i][pvRstEnviado], QString("59"));
        QCOMPARE(r.rows[i][pvRstRecibido], QString("57"));
    }
    // Imported again into the log it came from, every QSO is a duplicate: the band and
    // frequency texts differ, the QSOs do not.
    ImportOptions o = options();
    o.kind = ImportKind::Cabrillo;
    // Planned into the very log that was exported, every QSO is matched as a duplicate despite the
    // different band and frequency text, so nothing is planned.
    const ImportPlan plan = planImport(grid, r.rows, o);
    QCOMPARE(plan.duplicates, int(bands.size()));
    QVERIFY(plan.isEmpty());
}

// existing gives the numbers already in the log; expected gives the numbers the three planned rows
// must get.
void TestImport::numbering_data() {
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("empty log") << QStringList{} << QStringList{"00001", "00002", "00003"};
    QStringList ten;
    for (int i = 1; i <= 10; ++i)
        ten << formatQsoNumber(i);
    QTest::newRow("numbered in order") << ten << QStringList{"00011", "00012", "00013"};
    // A log out of order never gets a number already in use.
    QTest::newRow("3 then 2") << QStringList{"00003", "00002"} << QStringList{"00004", "00005", "00006"};
    // Five digits at least, never cut.
    QTest::newRow("past 99999") << QStringList{"99999"} << QStringList{"100000", "100001", "100002"};
}

// Builds the log from the existing numbers, plans three preview rows, and checks the numbers
// given. It then checks that the append stores each planned row as it was planned.
void TestImport::numbering() {
    QFETCH(QStringList, existing);
    LogGrid grid;
    grid.clear();
    for (const QString& n : existing)
        grid.addQsoAtEntryRow(test::sampleRow(n, "K" + n, "10:00", "2020/01/01", "40M", "CW", ""));
    // Time stamps of several lengths, one before 1970.
    const QList<PreviewRow> preview = {previewRow("EA1AA", "2024/01/01", "10:00"),
                                       previewRow("EA1BB", "1969/12/31", "10:00"),
                                       previewRow("EA1CC", "1970/01/01", "00:01")};
    // The fixed options enable duplicate skipping, but each preview call differs from the log's
    // calls, so all three rows are planned.
    const ImportPlan plan = planImport(grid, preview, options());
    QStringList numbers;
    for (qsizetype i = 0; i < plan.size(); ++i)
        numbers << plan.row(i)[colNumeral];
    QTEST(numbers, "expected");
    // The return value is the last QSO row written and must equal the QSO count after the append.
    const int last = appendImportedRows(grid, plan);
    QCOMPARE(last, grid.qsoCount());
    // After the append the entry row must still be marked ">>", so the bulk append leaves the
    // entry row after the imported rows.
    QCOMPARE(grid.cell(colNumeral, grid.entryRow()), QString(">>"));
    // The bulk append fills every row through the same few strings: each row keeps its
    // own number and time stamp, whatever their lengths.
    for (qsizetype i = 0; i < plan.size(); ++i)
        QCOMPARE(grid.row(last - int(plan.size()) + 1 + int(i)), plan.row(i));
}

// Each row gives a date text and the calendar date the stamp must use. An invalid QDate means the
// date is stamped with the fixed "now".
void TestImport::stampOfEveryCalendarDate_data() {
    QTest::addColumn<QString>("date");
    QTest::addColumn<QDate>("calendar"); // invalid: the date is stamped with now
    QTest::newRow("first day") << "0001/01/01" << QDate(1, 1, 1);
    QTest::newRow("year 0") << "0000/06/01" << QDate();
    QTest::newRow("1600 leap") << "1600/02/29" << QDate(1600, 2, 29);
    QTest::newRow("1700 not leap") << "1700/02/29" << QDate();
    QTest::newRow("1900 not leap") << "1900/02/29" << QDate();
    QTest::newRow("before 1970") << "1969/12/31" << QDate(1969, 12, 31);
    QTest::newRow("1970 start") << "1970/01/01" << QDate(1970, 1, 1);
    QTest::newRow("2000 leap") << "2000/02/29" << QDate(2000, 2, 29);
    QTest::newRow("March after leap day") << "2024/03/01" << QDate(2024, 3, 1);
    QTest::newRow("30 February") << "2024/02/30" << QDate();
    QTest::newRow("31 April") << "2024/04/31" << QDate();
    QTest::newRow("month 0") << "2024/00/10" << QDate();
    QTest::newRow("day 0") << "2024/05/00" << QDate();
    // Day 45 is clamped to 31 in December, whereas 2024/02/30 and 2024/04/31 are expected to be
    // stamped with now instead.
    QTest::newRow("day clamped to 31") << "2024/12/45" << QDate(2024, 12, 31);
    // Year 2199 is kept as written, with no clamping toward the present.
    QTest::newRow("last year kept") << "2199/12/31" << QDate(2199, 12, 31);
}

// importUnixTime must return a stamp for every row here, so the optional is checked before it is
// read.
void TestImport::stampOfEveryCalendarDate() {
    QFETCH(QString, date);
    QFETCH(QDate, calendar);
    const ImportOptions o = options();
    const auto stamp = importUnixTime(date, "10:20", o.nowUtc, o.nowLocal);
    QVERIFY(stamp);
    // A valid date is stamped at 10:20 UTC. Otherwise the expected value is nowLocal's wall time
    // read as UTC, so 2026-12-14 11:15 and not the 10:15 of nowUtc.
    const qint64 expected = calendar.isValid()
                                ? QDateTime(calendar, QTime(10, 20), Qt::UTC).toSecsSinceEpoch()
                                : QDateTime(o.nowLocal.date(), o.nowLocal.time(), Qt::UTC).toSecsSinceEpoch();
    QCOMPARE(*stamp, expected);
}

// Five preview rows against a log holding one QSO. Their comments show which rule each row probes.
void TestImport::duplicatesAndStamp() {
    LogGrid grid;
    grid.clear();
    grid.addQsoAtEntryRow(test::sampleRow("00001", "EA1AA", "08:00", "2024/01/01", "20M", "SSB", ""));
    QList<PreviewRow> preview = {
        previewRow("EA1AA", "2024/01/01", "22:00"),       // in the log at another time
        previewRow("EA1BB", "2024/02/30", "10:00"),       // impossible date: stamped now
        previewRow("EA1BB", "2024/02/30", "11:00"),       // twice in the file
        previewRow("W1AW", "2024/05/01", "25:70", "40M"), // clamped to 23:59
        previewRow("W1AW", "2300/13/40", "10:00", "80M"), // year, month, day clamped
    };
    // Extra cells on the 40M row, to check that operator, comment mark and frequency are copied
    // into the plan unchanged.
    preview[3][pvOperador] = "EA4ZZ";
    preview[3][pvComentarios] = "A\\nB";
    preview[3][pvFrecuencia] = "7.050";

    // Two duplicates are counted: the first row, which matches the logged QSO at another time, and
    // the second copy of the 30 February QSO. Three rows remain.
    const ImportPlan plan = planImport(grid, preview, options());
    QCOMPARE(plan.duplicates, 2);
    QCOMPARE(plan.size(), 3);
    const qint64 nowAsUtc = QDateTime(QDate(2026, 12, 14), QTime(11, 15, 0), Qt::UTC).toSecsSinceEpoch();
    // Plan row 0 is the first 30 February QSO, stamped with nowLocal read as UTC. The "EA" prefix
    // gives it colDXCC "EA" and colITU "37" from the stub.
    QCOMPARE(plan.row(0)[colUnix], QString::number(nowAsUtc));
    QCOMPARE(plan.row(0)[colDXCC], QString("EA"));
    QCOMPARE(plan.row(0)[colITU], QString("37"));
    // Plan row 1 is the 40M row. Its stamp uses 23:59 for "25:70", while the colUTC cell keeps the
    // text as written.
    const LogRow w = plan.row(1);
    QCOMPARE(w[colUnix],
             QString::number(QDateTime(QDate(2024, 5, 1), QTime(23, 59), Qt::UTC).toSecsSinceEpoch()));
    // A call the stub does not know gives an empty colDXCC.
    QCOMPARE(w[colDXCC], QString());
    QCOMPARE(w[colOperador], QString("EA4ZZ"));
    QCOMPARE(w[colComentarios], QString("A\\nB"));
    QCOMPARE(w[colFrecuencia], QString("7.050"));
    QCOMPARE(w[colUTC], QString("25:70"));
    // 2300/13/40 is expected to be stamped on 2026-12-31 at 10:00.
    QCOMPARE(plan.row(2)[colUnix],
             QString::number(QDateTime(QDate(2026, 12, 31), QTime(10, 0), Qt::UTC).toSecsSinceEpoch()));

    // Unticked, every marked row goes in; "NO" rows never do.
    preview[4][pvImportar] = "NO";
    // With skipDuplicates false, the four rows still marked "SI" are all planned, the duplicates
    // included.
    QCOMPARE(planImport(grid, preview, options(false)).size(), 4);
}

// One row with an empty date makes the whole plan fail. No row is appended, even the readable one.
void TestImport::unreadableRowRefusesWholeImport() {
    LogGrid grid;
    grid.clear();
    QList<PreviewRow> preview = {previewRow("EA1AA", "2024/01/01", "10:00"),
                                 previewRow("EA1BB", "", "10:00")};
    const ImportPlan plan = planImport(grid, preview, options());
    QVERIFY(plan.isEmpty());
    // The error names the row by its position in the preview, counted from 1.
    QVERIFY(plan.error.contains("fila 2"));
    // Appending a failed plan returns -1 and leaves the log with no QSOs.
    QCOMPARE(appendImportedRows(grid, plan), -1);
    QCOMPARE(grid.qsoCount(), 0);
    // Unmarked, the unreadable row is left out and the rest goes in.
    preview[1][pvImportar] = "NO";
    // Marking the bad row "NO" removes it from the check as well as from the import.
    QCOMPARE(planImport(grid, preview, options()).size(), 1);
}

// The bulk append of an import must store what adding the same rows one by one stores:
// cells cleaned, values of the repeating columns found again whether they come as one
// shared string or as fresh strings, and the statistics kept up to date.
void TestImport::bulkAppendEqualsAddsOneByOne_data() {
    // rewritten: the callback fills one reused set of strings for every row. tallyFirst:
    // statistics are computed before any row is added, so they must be kept up to date as rows go
    // in.
    QTest::addColumn<bool>("rewritten");
    QTest::addColumn<bool>("tallyFirst");
    QTest::newRow("shared strings") << false << false;
    // One set of strings written over for every row, as a reader reusing its buffers
    // would: a new value then stands where the one before stood.
    QTest::newRow("strings rewritten in place, statistics shown") << true << true;
}

// 300 rows are added to one log one at a time and to another through a single addQsosAtEntryRow
// call. The two logs must then match row for row, and in their statistics.
void TestImport::bulkAppendEqualsAddsOneByOne() {
    QFETCH(bool, rewritten);
    QFETCH(bool, tallyFirst);
    // The mode holds a tab and the name a letter outside ASCII, so cleaning and the finding of
    // repeated values are both exercised.
    const QString band = "20M", mode = "SS\tB", name = "Müller";
    QList<LogRow> rows;
    // The cycles by i mod 7, 3, 5, 4, 2 and 6 repeat values across many rows, which makes repeated
    // strings common.
    for (int i = 0; i < 300; ++i) {
        LogRow r = test::sampleRow(formatQsoNumber(i + 1), "EA" + QString::number(i % 7) + "AA", "10:00",
                                   "2024/01/01", i % 3 ? band : "40M", i % 5 ? "CW" : mode, "");
        r[colFrecuencia] = QString::number(7.0 + (i % 4) / 1000.0, 'f', 3);
        r[colDXCC] = i % 2 ? "EA" : "DL";
        r[colNombre] = i % 4 ? name : "Ana";
        r[colComentarios] = i % 6 ? QString() : "uno\r\ndos";
        r[colQSLEnviada] = i % 3 ? "Y" : "N";
        // Row 5 keeps only its first 10 cells. The callback fills only those, and the later
        // columns must come out empty in both logs.
        if (i == 5) r = r.mid(0, 10); // a short row: the rest empty
        rows.append(r);
    }
    LogGrid single, bulk;
    single.clear();
    bulk.clear();
    if (tallyFirst) {
        single.tally();
        bulk.tally();
    }
    for (const LogRow& r : rows)
        single.addQsoAtEntryRow(r);
    LogRow made(kLogColumnCount);
    // The callback is called with each row index and an array of cell pointers to fill for that
    // row. It returns the last row written, which must be 300 for an empty log.
    const int last = bulk.addQsosAtEntryRow(rows.size(), [&](qsizetype i, const QString** cells) {
        const LogRow& row = rows.at(i);
        for (int c = 0; c < kLogColumnCount && c < row.size(); ++c) {
            // Shared mode: the pointers go to the rows' own strings, which stay alive and
            // unchanged for the whole call.
            if (!rewritten) {
                cells[c] = &row.at(c);
                continue;
            }
            // Rewritten mode: the same QString objects in made are resized and overwritten for
            // each row, so each row's pointers are the same while the text differs. The bulk
            // append must store a value before the next call replaces it.
            made[c].resize(row.at(c).size());
            std::copy(row.at(c).cbegin(), row.at(c).cend(), made[c].begin());
            cells[c] = &made.at(c);
        }
    });
    QCOMPARE(last, int(rows.size()));
    QCOMPARE(bulk.rowCount(), single.rowCount());
    for (int r = 0; r < single.rowCount(); ++r)
        QCOMPARE(bulk.row(r), single.row(r));
    // Row 1 comes from i equal to 0, which takes the tabbed mode and the CRLF comment. The tab is
    // stored as a blank and the line break as a backslash followed by n.
    QCOMPARE(bulk.cell(colModo, 1), QString("SS B"));
    QCOMPARE(bulk.cell(colComentarios, 1), QString("uno\\ndos"));
    // The statistics of both logs must agree, whether or not they were computed before the rows
    // were added.
    QCOMPARE(bulk.tally().yes[0], single.tally().yes[0]);
    QCOMPARE(bulk.tally().distinct[0], single.tally().distinct[0]);
}

// Runs the tests without creating a GUI application.
QTEST_GUILESS_MAIN(TestImport)

#include "tst_import.moc"
