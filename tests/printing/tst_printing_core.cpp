// The printed log listing: padding, line order and the RTF bytes written to lista.rtf.
#include "logbook/log_grid.h"
#include "printing/log_listing.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

namespace {
// The number is passed as text, so each test sets the exact numeral the listing shows. Date, UTC
// and band are the same on every row.
LogRow qso(const QString& number, const QString& call, const QString& mode = "SSB",
           const QString& op = "EA4ZZ") {
    LogRow r = LogGrid::emptyRow();
    r[colNumeral] = number;
    r[colDistintivo] = call;
    r[colFecha] = "2026/03/01";
    r[colUTC] = "10:15";
    r[colModo] = mode;
    r[colBanda] = "20M";
    r[colRSTEnviado] = "59";
    r[colOperador] = op;
    return r;
}

// Clears the grid first, so each call replaces what the grid held.
void fill(LogGrid& grid, const QList<LogRow>& qsos) {
    grid.clear();
    for (const LogRow& r : qsos)
        grid.addQsoAtEntryRow(r);
}

// Keeps only each paragraph's text, one string per line of the listing, without its formatting.
QStringList lines(const RtfDocument& doc) {
    QStringList out;
    for (const RtfParagraph& p : doc.paragraphs())
        out << p.text;
    return out;
}
} // namespace

class PrintingCoreTest : public QObject {
    Q_OBJECT
  private slots:
    void padding_data();
    void padding();
    void emptyLogHasOnlyHeadings();
    void rowsFollowTheGridOrder();
    void rtfGoldenBytes();
    void rtfEscapesWhatRtfReserves();
    void writingTwiceReplacesTheFile();
};

void PrintingCoreTest::padding_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("padded");
    // Text is padded to width + 1 characters: "" at 5 becomes six spaces. Text longer than the
    // width comes back unchanged, with no trailing space.
    QTest::newRow("empty") << "" << 5 << "      ";
    QTest::newRow("shorter") << "SSB" << 10 << "SSB        ";
    QTest::newRow("exactly the width") << "EA4ZZ/P/QRP/ABCDEFGH" << 20 << "EA4ZZ/P/QRP/ABCDEFGH ";
    QTest::newRow("wider runs on") << "DIGITALVOICE" << 10 << "DIGITALVOICE";
}

void PrintingCoreTest::padding() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QString, padded);
    QCOMPARE(rellenaEspacios(text, width), padded);
}

void PrintingCoreTest::emptyLogHasOnlyHeadings() {
    LogGrid grid;
    grid.clear();
    // Three title lines, then the column headings between two 88-dash rules. A log with no QSOs
    // adds no further lines.
    const QStringList got = lines(buildLogListing(grid, {"EA4ZZ", "Prueba", "01/03/2026 11:00"}));
    const QString rule(88, '-');
    QCOMPARE(got,
             QStringList(
                 {"Libro de Guardia de EA4ZZ", "Referencia: Prueba",
                  "Exportado : 01/03/2026 11:00 por ZEL Ridevav", rule,
                  "INDICAT.             FECHA        UTC      MODO       BANDA      RST   OPERADOR        ",
                  rule}));
}

void PrintingCoreTest::rowsFollowTheGridOrder() {
    LogGrid grid;
    fill(grid, {qso("00001", "EA1AAA"), qso("00002", "EA2BBB", "DIGITALVOICE"), qso("00003", "EA3CCC")});
    // The listing follows the new order: EA3CCC, EA1AAA, then EA2BBB.
    grid.permuteQsoRows({3, 1, 2}); // as a sort leaves them
    const QStringList got = lines(buildLogListing(grid, {}));
    // Six heading lines plus one line per QSO.
    QCOMPARE(got.size(), 9);
    QVERIFY(got[6].startsWith("EA3CCC "));
    QVERIFY(got[7].startsWith("EA1AAA "));
    // The wide mode runs straight into the band.
    QCOMPARE(got[8],
             "EA2BBB               2026/03/01   10:15    DIGITALVOICE20M        59    EA4ZZ           ");
}

// The golden bytes pin down the whole format. Font sizes are in half points (26 is 13 pt, 20 is 10
// pt), colour 1 is grey and colour 2 is black, and every line ends in CRLF. ñ, é and Ñ become
// their Windows-1252 codes \'f1, \'e9 and \'d1. Backslashes and braces are escaped.
void PrintingCoreTest::rtfGoldenBytes() {
    LogGrid grid;
    fill(grid, {qso("00001", "EA4ZZ", "SSB", "José {Ñ}")});
    const QByteArray rtf = buildLogListing(grid, {"EA4ZZ", "Señal\\1", "01/03/2026"}).toRtf();
    const QByteArray rule(88, '-');
    const QByteArray expected =
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fcharset0 Courier;}}\r\n"
        "{\\colortbl ;\\red88\\green88\\blue88;\\red0\\green0\\blue0;}\r\n"
        "\\pard\\plain\\f0\\fs26\\b\\cf1 Libro de Guardia de EA4ZZ\\par\r\n"
        "\\pard\\plain\\f0\\fs20\\cf1 Referencia: Se\\'f1al\\\\1\\par\r\n"
        "\\pard\\plain\\f0\\fs20\\cf1 Exportado : 01/03/2026 por ZEL Ridevav\\par\r\n"
        "\\pard\\plain\\f0\\fs20\\cf2 " +
        rule +
        "\\par\r\n"
        "\\pard\\plain\\f0\\fs20\\cf2 INDICAT.             FECHA        UTC      MODO       BANDA      RST   "
        "OPERADOR        \\par\r\n"
        "\\pard\\plain\\f0\\fs20\\cf2 " +
        rule +
        "\\par\r\n"
        "\\pard\\plain\\f0\\fs20\\cf2 EA4ZZ                2026/03/01   10:15    SSB        20M        59    "
        "Jos\\'e9 \\{\\'d1\\}        \\par\r\n"
        "}\r\n";
    QCOMPARE(rtf, expected);
}

void PrintingCoreTest::rtfEscapesWhatRtfReserves() {
    QCOMPARE(rtfEscape("a\\b{c}"), QByteArray("a\\\\b\\{c\\}"));
    QCOMPARE(rtfEscape(QString::fromUtf8("€")), QByteArray("\\'80"));
    QCOMPARE(rtfEscape(QString::fromUtf8("Ж")), QByteArray("\\u1046?"));
    // Control characters, the newline included, are dropped rather than escaped.
    QCOMPARE(rtfEscape("x\ny\x01"), QByteArray("xy"));
}

void PrintingCoreTest::writingTwiceReplacesTheFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("lista.rtf");
    LogGrid grid;
    fill(grid, {qso("00001", "EA1AAA"), qso("00002", "EA2BBB")});
    QVERIFY(writeLogListing(path, buildLogListing(grid, {"EA4ZZ", "Uno", "x"})));
    // This removes the EA1AAA row, as the check on the bytes below confirms.
    grid.deleteRow(1);
    const RtfDocument second = buildLogListing(grid, {"EA4ZZ", "Uno", "y"});
    QVERIFY(writeLogListing(path, second));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray onDisk = f.readAll();
    QCOMPARE(onDisk, second.toRtf());
    QVERIFY(!onDisk.contains("EA1AAA"));
    // The second write leaves exactly one file: no copy or temporary file stays beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList({"lista.rtf"}));
}

// No widgets are needed here, so a GUI-less application runs the tests.
QTEST_GUILESS_MAIN(PrintingCoreTest)
#include "tst_printing_core.moc"
