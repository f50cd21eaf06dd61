// The two files of a log book, read from fixtures in their real layout (Windows-1252,
// CR LF) and written back byte for byte; malformed data files change nothing.
#include "logbook/log_files.h"
#include "logbook/log_grid.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;
using zel::test::readAll;
using zel::test::writeBytes;

namespace {

QString fixture(const QString& name) {
    return QStringLiteral(ZEL_LOGBOOK_FIXTURES "/") + name;
}

QList<QByteArray> crlfLines(const QByteArray& bytes) {
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    for (QByteArray& l : lines)
        l.chop(1); // the CR
    return lines;
}

QByteArray joinCrlf(const QList<QByteArray>& lines) {
    QByteArray out;
    for (const QByteArray& l : lines)
        out += l + "\r\n";
    return out;
}

QList<LogRow> rowsOf(const LogGrid& g) {
    QList<LogRow> rows;
    for (int r = 0; r < g.rowCount(); ++r)
        rows << g.row(r);
    return rows;
}

QList<int> widthsOf(const LogGrid& g) {
    QList<int> w;
    for (int c = 0; c < g.colCount(); ++c)
        w << g.colWidth(c);
    return w;
}

} // namespace

class TestLogFiles : public QObject {
    Q_OBJECT
  private slots:
    void emptyNewLogLayout();
    void handWrittenLogReads();
    void roundTripIsByteExact_data();
    void roundTripIsByteExact();
    void acceptsLfAndMissingLastLineEnd();
    void lastIndexLineGivesWidthCount();
    void malformedFilesChangeNothing_data();
    void malformedFilesChangeNothing();
    void cellsNeverHoldLineBreaksOrControls();
    void headerReadAndPadded();
};

void TestLogFiles::emptyNewLogLayout() {
    // A fresh grid is written as 30 columns and 2 rows: 3 + 30 + 60 lines.
    QTemporaryDir dir;
    LogGrid grid;
    QVERIFY(SaveStringGrid(grid, dir.filePath("NUEVO.zlg")));
    const QByteArray bytes = readAll(dir.filePath("NUEVO.zlg"));
    QCOMPARE(crlfLines(bytes).size(), 93);
    QCOMPARE(bytes, readAll(fixture("empty_new.zlg")));
    QVERIFY(!SaveStringGrid(grid, QString()));
}

void TestLogFiles::handWrittenLogReads() {
    LogGrid grid;
    QString error;
    QVERIFY(LoadStringGrid(grid, fixture("hand_written.zlg"), &error));
    QCOMPARE(grid.rowCount(), 5);
    QCOMPARE(grid.qsoCount(), 3);
    QCOMPARE(grid.row(0), logColumnTitles());
    QCOMPARE(grid.cell(colNombre, 1), QString("José Peña"));
    QCOMPARE(grid.cell(colDireccion2, 1), QString("León"));
    QCOMPARE(grid.cell(colPais, 1), QString("España"));
    QCOMPARE(grid.cell(colComentarios, 1), QString("Muy buena señal\\nQSL vía bureau"));
    QCOMPARE(grid.cell(colComentarios, 2), QString("€ 2 por QSL"));
    QCOMPARE(grid.cell(colDireccion2, 2), QString("Besançon"));
    QCOMPARE(grid.cell(colNumeral, 4), QString(">>"));
    QCOMPARE(grid.cell(colDistintivo, 4), QString());
    QCOMPARE(grid.colWidth(colUnix), 0);
    QCOMPARE(grid.colWidth(colEmail), -1);
    QCOMPARE(grid.colWidth(colComentarios), 160);
    // The indexes follow the loaded rows.
    QCOMPARE(grid.rowsOfCall("EA1ABC"), (QList<int>{1, 3}));
    QCOMPARE(grid.rowOfNumber("00002"), 2);
    QCOMPARE(grid.highestNumber(), 3);
}

void TestLogFiles::roundTripIsByteExact_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("empty new log") << "empty_new.zlg";
    QTest::newRow("hand written") << "hand_written.zlg";
}

void TestLogFiles::roundTripIsByteExact() {
    QFETCH(QString, name);
    QTemporaryDir dir;
    LogGrid grid;
    QVERIFY(LoadStringGrid(grid, fixture(name)));
    QVERIFY(SaveStringGrid(grid, dir.filePath(name)));
    QCOMPARE(readAll(dir.filePath(name)), readAll(fixture(name)));
    // The pure encoder gives the same bytes from the rows and widths.
    QCOMPARE(encodeGridDump(rowsOf(grid), widthsOf(grid)), readAll(fixture(name)));
}

void TestLogFiles::acceptsLfAndMissingLastLineEnd() {
    QByteArray bytes = readAll(fixture("hand_written.zlg"));
    QByteArray lf = bytes;
    lf.replace("\r\n", "\n");
    QByteArray noLast = bytes;
    noLast.chop(2); // the last cell is empty, so its line is now missing entirely
    for (const QByteArray& variant : {lf, bytes.left(bytes.size() - 2) + "x"}) {
        const GridLoadResult r = parseGridDump(variant);
        QVERIFY(r.ok);
        QCOMPARE(r.dump.rows, 5);
        QCOMPARE(r.dump.store.cell(colNombre, 1), QString("José Peña"));
    }
    QCOMPARE(parseGridDump(bytes.left(bytes.size() - 2) + "x").dump.store.cell(colFrecuencia, 4),
             QString("x"));
    QVERIFY(!parseGridDump(noLast).ok);
}

void TestLogFiles::lastIndexLineGivesWidthCount() {
    // Line 3 holds the last column index: 29 reads 30 width lines.
    const GridLoadResult r = parseGridDump(readAll(fixture("hand_written.zlg")));
    QVERIFY(r.ok);
    QCOMPARE(r.dump.columns, 30);
    QCOMPARE(r.dump.widths.size(), 30);
    QCOMPARE(r.dump.widths.first(), 48);
    QCOMPARE(r.dump.widths.last(), 64);
    // A smaller grid of another file kind (label queues) follows the same rule.
    const GridLoadResult small = parseGridDump("2\r\n3\r\n1\r\n10\r\n20\r\na\r\nb\r\nc\r\nd\r\ne\r\nf\r\n");
    QVERIFY(small.ok);
    QCOMPARE(small.dump.widths, (QList<int>{10, 20}));
    QCOMPARE(small.dump.store.row(0), (LogRow{"a", "d"}));
    QCOMPARE(small.dump.store.row(1), (LogRow{"b", "e"}));
    QCOMPARE(small.dump.store.row(2), (LogRow{"c", "f"}));
}

void TestLogFiles::malformedFilesChangeNothing_data() {
    QTest::addColumn<QByteArray>("bytes");
    const QList<QByteArray> good = crlfLines(readAll(fixture("empty_new.zlg")));
    auto with = [&](int line, const QByteArray& value) {
        QList<QByteArray> l = good;
        l[line] = value;
        return joinCrlf(l);
    };
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("only counts") << QByteArray("30\r\n2\r\n29\r\n");
    QTest::newRow("last line missing") << joinCrlf(good.mid(0, good.size() - 1));
    QTest::newRow("half the cells") << joinCrlf(good.mid(0, 60));
    QTest::newRow("column count not a number") << with(0, "3O");
    QTest::newRow("row count not a number") << with(1, "dos");
    QTest::newRow("last index not a number") << with(2, "");
    QTest::newRow("width not a number") << with(5, "ancho");
    QTest::newRow("last index 28 would shift the cells") << with(2, "28");
    QTest::newRow("last index 30") << with(2, "30");
    QTest::newRow("more rows than lines") << with(1, "3");
    QTest::newRow("huge row count") << with(1, "2000000000");
    QTest::newRow("negative rows") << with(1, "-2");
    QTest::newRow("one row") << with(1, "1");
    QTest::newRow("more columns than a log grid")
        << QByteArray("31\r\n2\r\n30\r\n") + QByteArray(31 + 62, 'x').replace("x", "1\r\n");
    QTest::newRow("one column") << QByteArray("1\r\n2\r\n0\r\n10\r\na\r\nb\r\n");
    QTest::newRow("binary garbage") << QByteArray("\x00\xff\x80\r\n\x01\x02", 7);
}

void TestLogFiles::malformedFilesChangeNothing() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("ROTO.zlg");
    QVERIFY(writeBytes(path, bytes));
    LogGrid grid;
    QVERIFY(LoadStringGrid(grid, fixture("hand_written.zlg")));
    const QList<LogRow> before = rowsOf(grid);
    const QList<int> widthsBefore = widthsOf(grid);
    const quint64 generation = grid.generation();
    QString error;
    QVERIFY(!LoadStringGrid(grid, path, &error));
    QCOMPARE(error, QString("Este log contiene errores..."));
    QCOMPARE(rowsOf(grid), before);
    QCOMPARE(widthsOf(grid), widthsBefore);
    QCOMPARE(grid.generation(), generation);
    // A missing file is refused the same way.
    QVERIFY(!LoadStringGrid(grid, dir.filePath("NO_EXISTE.zlg"), &error));
    QCOMPARE(rowsOf(grid), before);
}

void TestLogFiles::cellsNeverHoldLineBreaksOrControls() {
    LogGrid grid;
    LogRow row = LogGrid::emptyRow();
    row[colNumeral] = "00001";
    row[colDistintivo] = "EA1\tABC";
    row[colComentarios] = "uno\r\ndos\nfin\x01";
    row[colNombre] = "Ana\nMaría";
    const int r = grid.addQsoAtEntryRow(row);
    QCOMPARE(grid.cell(colComentarios, r), QString("uno\\ndos\\nfin"));
    QCOMPARE(grid.cell(colNombre, r), QString("Ana María"));
    QCOMPARE(grid.cell(colDistintivo, r), QString("EA1 ABC"));
    grid.setCell(colQSLVia, r, "Bur\reau");
    QCOMPARE(grid.cell(colQSLVia, r), QString("Bur eau"));

    // Rows handed straight to the writer (label queues) still give a loadable file.
    QList<LogRow> raw = rowsOf(grid);
    raw[1][colComentarios] = "a\r\nb";
    raw[1][colNombre] = "x\ny";
    const GridLoadResult back = parseGridDump(encodeGridDump(raw, widthsOf(grid)));
    QVERIFY(back.ok);
    QCOMPARE(back.dump.rows, grid.rowCount());
    QCOMPARE(back.dump.store.cell(colComentarios, 1), QString("a\\nb"));
    QCOMPARE(back.dump.store.cell(colNombre, 1), QString("x y"));
    QCOMPARE(back.dump.store.cell(colNumeral, 2), QString(">>"));

    // Control characters in a file are dropped on reading.
    QList<QByteArray> lines = crlfLines(readAll(fixture("hand_written.zlg")));
    const int nameOfRow1 = 3 + 30 + colNombre * 5 + 1;
    QCOMPARE(lines[nameOfRow1], QByteArray("Jos\xe9 Pe\xf1"
                                           "a"));
    lines[nameOfRow1] = "Jos\xe9\x01 Pe\xf1"
                        "a\x7f";
    const GridLoadResult dirty = parseGridDump(joinCrlf(lines));
    QVERIFY(dirty.ok);
    QCOMPARE(dirty.dump.store.cell(colNombre, 1), QString("José Peña"));
}

void TestLogFiles::headerReadAndPadded() {
    const HeaderLoadResult h = readHeader(fixture("hand_written.zlb"));
    QVERIFY(h.ok);
    QCOMPARE(h.lines.size(), kHeaderLines);
    QCOMPARE(h.lines[0], QString("ÑANDÚ DIARIO"));
    QCOMPARE(h.lines[5], QString("José"));
    QCOMPARE(h.lines[52], QString("160M"));
    QCOMPARE(h.lines[100], QString("--"));

    // Written back unchanged, byte for byte.
    QTemporaryDir dir;
    QVERIFY(writeHeader(dir.filePath("A.zlb"), h.lines));
    QCOMPARE(readAll(dir.filePath("A.zlb")), readAll(fixture("hand_written.zlb")));

    // A short header (and one with LF line ends) is padded with "--" to 101 lines.
    QByteArray shortHeader = joinCrlf(crlfLines(readAll(fixture("hand_written.zlb"))).mid(0, 53));
    shortHeader.replace("\r\n", "\n");
    QVERIFY(writeBytes(dir.filePath("CORTO.zlb"), shortHeader));
    const HeaderLoadResult padded = readHeader(dir.filePath("CORTO.zlb"));
    QVERIFY(padded.ok);
    QCOMPARE(padded.lines.size(), kHeaderLines);
    QCOMPARE(padded.lines.mid(0, 53), h.lines.mid(0, 53));
    QCOMPARE(padded.lines.mid(53), QStringList(kHeaderLines - 53, "--"));
    QCOMPARE(padHeader({}), QStringList(kHeaderLines, "--"));
    // The writer pads as well.
    QVERIFY(writeHeader(dir.filePath("B.zlb"), {"SOLO"}));
    QCOMPARE(crlfLines(readAll(dir.filePath("B.zlb"))).size(), kHeaderLines);
    QVERIFY(!readHeader(dir.filePath("NADA.zlb")).ok);
}

QTEST_GUILESS_MAIN(TestLogFiles)
#include "tst_log_files.moc"
