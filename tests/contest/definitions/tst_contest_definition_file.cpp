// Contest definition files: writing, reading back, and refusing damaged files.
#include "contest/definitions/contest_definition.h"
#include "logbook/band_plan.h"
#include "logbook/log_columns.h"
#include "platform/text_codec.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace zel;

namespace {

// The name uses accented capitals that the single-byte codec can hold, so a round trip can show
// they survive.
ContestDefinition sample() {
    ContestDefinition d;
    d.name = QStringLiteral("CONCURSO ÑANDÚ ÁGUILA");
    d.bands = {"12M", "2M"};
    d.modes = {"SSB", "FT8"};
    d.puntosEA = "1";
    d.puntosDX = "3";
    d.multiDX = "4";
    d.multiMatricula = "2";
    d.multiDistritos = true;
    d.numeral = true;
    d.message = contestDefinitionMessage();
    d.spanishDistricts = SpanishDistricts::On;
    d.multiEA = "2";
    return d;
}

// An unreadable file gives an empty byte array, so comparisons against it fail instead of
// throwing.
QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestContestDefinitionFile : public QObject {
    Q_OBJECT
  private slots:
    void roundTripKeepsAccentsAndLayout();
    void unencodableTextLeavesTheOldFile();
    void otherLineEndsAndUtf8AreRead();
    void bandLine_data();
    void bandLine();
    void modeLine_data();
    void modeLine();
    void malformed_data();
    void malformed();
    void spanishWeightOnlyWithDistricts();
};

void TestContestDefinitionFile::roundTripKeepsAccentsAndLayout() {
    QTemporaryDir dir;
    const QString path = dir.filePath("c.cso");
    QString error;
    QVERIFY2(writeContestDefinition(path, sample(), &error), qPrintable(error));

    const QByteArray bytes = fileBytes(path);
    // Each line, the last one included, ends in CRLF, because the count of CRLF pairs equals the
    // line count and the bytes end with one.
    QCOMPARE(bytes.count("\r\n"), kContestDefinitionLineCount);
    QVERIFY(bytes.endsWith("\r\n"));
    QVERIFY(!bytes.contains("\xC3")); // no UTF-8 sequences
    QVERIFY(bytes.contains("CONCURSO \xD1"
                           "AND\xDA \xC1GUILA\r\n"));
    QVERIFY(bytes.contains("factor de correcci\xF3n"));
    // The bytes are decoded as CP1252, the same codec the writer is expected to use.
    const QStringList lines = text::splitLines(text::decodeCp1252(bytes));
    QCOMPARE(lines.size(), kContestDefinitionLineCount);
    QCOMPARE(lines[0], QString("/////EN LINEA 2 INTRODUCIMOS NOMBRE DEL CONCURSO/////"));
    QCOMPARE(lines[3], QString("12M,2ME"));
    QCOMPARE(lines[5], QString("SSB,FT8"));
    QCOMPARE(lines[22], QString());
    QCOMPARE(
        lines[24],
        QString("///EN LINEA 26 INTRODUCIMOS UN 1 SI LOS DISTRITOS ESPAÑOLES VALEN COMO MULTIPLICADOR///"));

    const ContestDefinitionRead r = readContestDefinition(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    ContestDefinition expected = sample();
    // Reading fills the raw band and mode lines, which sample() leaves unset, so they are added
    // before the whole struct is compared.
    expected.bandLine = "12M,2ME";
    expected.modeLine = "SSB,FT8";
    QCOMPARE(r.def, expected);
}

void TestContestDefinitionFile::unencodableTextLeavesTheOldFile() {
    QTemporaryDir dir;
    const QString path = dir.filePath("c.cso");
    QVERIFY(writeContestDefinition(path, sample()));
    const QByteArray before = fileBytes(path);
    ContestDefinition d = sample();
    // The name holds letters that CP1252 cannot encode. The write must fail, name that text in its
    // error, and leave the earlier file byte for byte.
    d.name = QStringLiteral("SP ŁÓDŹ");
    QString error;
    QVERIFY(!writeContestDefinition(path, d, &error));
    QVERIFY(error.contains("ŁÓDŹ"));
    QCOMPARE(fileBytes(path), before);
}

void TestContestDefinitionFile::otherLineEndsAndUtf8AreRead() {
    QTemporaryDir dir;
    const QStringList lines = contestDefinitionLines(sample());
    // LF only, no last line end, UTF-8: as an editor on another system may leave it.
    const QString path = dir.filePath("lf.cso");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // The lines are joined with LF alone, with none after the last, and written as UTF-8 instead
    // of CP1252.
    f.write(lines.join('\n').toUtf8());
    f.close();
    const ContestDefinitionRead r = readContestDefinition(path);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.def.name, sample().name);
    QCOMPARE(r.def.multiEA, QString("2"));
}

void TestContestDefinitionFile::bandLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("bands");
    QTest::addColumn<int>("selected");
    QTest::newRow("12M and 2M") << "12M,2ME" << QStringList{"12M", "2M"} << 0;
    QTest::newRow("160M alone") << "160M" << QStringList{"160M"} << 0;
    QTest::newRow("60M alone") << "60M" << QStringList{"60M"} << 0;
    QTest::newRow("13CM and 6MM") << "13CM,6MM" << QStringList{"13CM", "6MM"} << 0;
    // Bands come back in the band plan's order, whatever order the line uses.
    QTest::newRow("chooser order back to band order")
        << "80M,40M,60M" << QStringList{"80M", "60M", "40M"} << 0;
    QTest::newRow("blanks around items") << " 23CM , 1.5CM " << QStringList{"23CM", "1.5CM"} << 0;
    // An empty line gives the default band list with index 3 selected, which the slot below checks
    // is 40M.
    QTest::newRow("empty gives every band") << "" << defaultBandList() << 3;
}

void TestContestDefinitionFile::bandLine() {
    QFETCH(QString, line);
    QFETCH(QStringList, bands);
    QFETCH(int, selected);
    const EntryListChoice c = bandsFromLine(line);
    QCOMPARE(c.items, bands);
    QCOMPARE(c.selected, selected);
    if (line.isEmpty()) QCOMPARE(c.items.at(c.selected), QString("40M"));
}

void TestContestDefinitionFile::modeLine_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("modes");
    QTest::newRow("fixed order wins") << "FT8,SSB" << QStringList{"SSB", "FT8"};
    // DVOICE in the file becomes DIGITALVOICE, and all three modes are put into the fixed mode
    // order.
    QTest::newRow("digital voice") << "DVOICE,FT4,CW" << QStringList{"CW", "FT4", "DIGITALVOICE"};
    QTest::newRow("empty gives every mode") << "" << logModeList();
}

void TestContestDefinitionFile::modeLine() {
    QFETCH(QString, line);
    QFETCH(QStringList, modes);
    const EntryListChoice c = modesFromLine(line);
    QCOMPARE(c.items, modes);
    QCOMPARE(c.selected, 0); // the first entry; SSB for the whole list
    if (line.isEmpty()) QCOMPARE(c.items.first(), QString("SSB"));
}

// The line column is a zero-based index, while the expected error names the line one-based: index
// 7 is "línea 8".
void TestContestDefinitionFile::malformed_data() {
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("named");
    // line -1: the file ends one line short.
    QTest::newRow("short file") << -1 << ""
                                << "27 líneas";
    QTest::newRow("empty Puntos EA") << 7 << ""
                                     << "línea 8";
    QTest::newRow("Puntos DX in words") << 9 << "dos"
                                        << "línea 10";
    QTest::newRow("Multip. DX out of range") << 11 << "5"
                                             << "línea 12";
    QTest::newRow("negative Mu.Matrícula") << 13 << "-1"
                                           << "línea 14";
    QTest::newRow("empty Multi-Distritos") << 15 << " "
                                           << "línea 16";
    QTest::newRow("Numeral not a number") << 17 << "si"
                                          << "línea 18";
    QTest::newRow("no known band") << 3 << "20MTR"
                                   << "línea 4";
    QTest::newRow("no known mode") << 5 << "PACTOR"
                                   << "línea 6";
    QTest::newRow("Multip. EA out of range") << 27 << "7"
                                             << "línea 28";
}

void TestContestDefinitionFile::malformed() {
    QFETCH(int, line);
    QFETCH(QString, value);
    QFETCH(QString, named);
    // A negative index drops the last line; any other index replaces that line's value.
    QStringList lines = contestDefinitionLines(sample());
    if (line < 0)
        lines.removeLast();
    else
        lines[line] = value;
    const ContestDefinitionRead r = parseContestDefinition(lines);
    QVERIFY(!r.ok);
    QVERIFY2(r.error.contains(named), qPrintable(r.error));

    QTemporaryDir dir;
    // The same damaged lines written to disk must also be refused by the file reader, not only by
    // the parser.
    QVERIFY(text::writeLines(dir.filePath("bad.cso"), lines));
    QVERIFY(!readContestDefinition(dir.filePath("bad.cso")).ok);
    // A file that does not exist gives a read error with a fixed prefix.
    const ContestDefinitionRead missing = readContestDefinition(dir.filePath("none.cso"));
    QVERIFY(!missing.ok);
    QVERIFY(missing.error.startsWith("No se pudo leer el archivo"));
}

void TestContestDefinitionFile::spanishWeightOnlyWithDistricts() {
    QStringList lines = contestDefinitionLines(sample());
    lines[25] = "0";
    // The out-of-range weight is accepted here because the districts switch is off, and the weight
    // is read as "0".
    lines[27] = "7"; // ignored without the districts
    ContestDefinitionRead r = parseContestDefinition(lines);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.def.spanishDistricts, SpanishDistricts::Off);
    QCOMPARE(r.def.multiEA, QString("0"));
    lines[25] = "";
    lines[27] = "--";
    r = parseContestDefinition(lines);
    QVERIFY(r.ok);
    // An empty switch line gives the Absent state, different from Off, and the "--" weight is read
    // as "0".
    QCOMPARE(r.def.spanishDistricts, SpanishDistricts::Absent);
    QCOMPARE(r.def.multiEA, QString("0"));
}

QTEST_GUILESS_MAIN(TestContestDefinitionFile)
#include "tst_contest_definition_file.moc"
