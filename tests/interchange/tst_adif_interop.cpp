// ADIF as other loggers write it: UTF-8 with lengths in bytes, lower-case tags, type
// indicators, application fields, "<" inside values, MODE with SUBMODE, header text.
#include "interchange/adif_export.h"
#include "interchange/adif_field.h"
#include "interchange/adif_reader.h"
#include "interchange/export_range.h"
#include "logbook/log_grid.h"
#include "platform/text_codec.h"

#include <QTemporaryDir>
#include <QTest>

using namespace zel;

namespace {

// A record of a file from another logger; `extra` goes in front of the fields every
// record needs.
QByteArray foreignRecord(const QByteArray& extra) {
    return extra +
           "<call:6>EA1ABC <qso_date:8:d>20240305 <time_on:6>101530 <band:3>20m <mode:3>SSB <eor>\r\n";
}

const QByteArray kForeignHeader = "Exported by <MyLogger> v2.1 for EA4ZZ\r\n"
                                  "<adif_ver:5>3.1.4 <programid:8>MyLogger <eoh>\r\n";

} // namespace

class TestAdifInterop : public QObject {
    Q_OBJECT
  private slots:
    void foreignRecords_data();
    void foreignRecords();
    void refusedRecordsStayRefused_data();
    void refusedRecordsStayRefused();
    void fileEncodingAndSummary();
    void fieldReaderSteps();
    void fieldsReadAlikeWhereverTheyStand_data();
    void fieldsReadAlikeWhereverTheyStand();
    void tagsMatchOnlyTheirOwnName_data();
    void tagsMatchOnlyTheirOwnName();
    void encodingFoundWhereverItChanges();
    void exportForOtherReaders();
};

void TestAdifInterop::foreignRecords_data() {
    QTest::addColumn<QByteArray>("bytes"); // one record, UTF-8 unless said
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("changed"); // listed among the changed records

    // Fields are read one after the other: a tag inside another field's value is text.
    QTest::newRow("field inside a value")
        << QByteArray("<NOTES:13><CALL:4>FAKE <CALL:6>EA1ABC <QSO_DATE:8>20240305 "
                      "<BAND:3>20M <MODE:2>CW <EOR>")
        << int(pvIndicativo) << "EA1ABC" << false;
    QTest::newRow("lengths in bytes: Müñoz")
        << foreignRecord("<name:7>Müñoz ") << int(pvNombre) << QString::fromUtf8("MÜÑOZ") << false;
    QTest::newRow("lengths in bytes: José, no stray blank")
        << foreignRecord("<NAME:5>José <QTH:6>Cádiz ") << int(pvNombre) << QString::fromUtf8("JOSÉ") << false;
    QTest::newRow("colon in a name") << foreignRecord("<NAME:7>O:Brien ") << int(pvNombre) << "O:BRIEN"
                                     << false;
    QTest::newRow("Cyrillic name, lengths in bytes")
        << foreignRecord("<name:14>Дмитрий ") << int(pvNombre) << "DMITRII" << true;
    QTest::newRow("cut before upper-casing: Strauß")
        << foreignRecord("<NAME:7>Strauß ") << int(pvNombre) << QString::fromUtf8("STRAUSS") << false;
    QTest::newRow("< and > in a comment")
        << foreignRecord("<COMMENT:16>first <QSO> ever ") << int(pvComentarios) << "FIRST (QSO) EVER" << true;
    QTest::newRow("line break in a comment")
        << foreignRecord("<COMMENT:8>tnx\r\nqso ") << int(pvComentarios) << "TNX\\nQSO" << true;
    QTest::newRow("line break in a name")
        << foreignRecord("<NAME:9>Ana\nMaria ") << int(pvNombre) << "ANA MARIA" << true;
    QTest::newRow("< in QSL info") << foreignRecord("<QSL_VIA:8>EA1<ABC> ") << int(pvQslInfo) << "EA1(ABC)"
                                   << true;
    QTest::newRow("MFSK with SUBMODE FT4")
        << QByteArray("<CALL:4>K1XX <QSO_DATE:8>20240305 <BAND:3>40m <MODE:4>MFSK <SUBMODE:3>FT4 <EOR>")
        << int(pvModo) << "FT4" << false;
    QTest::newRow("type indicators and application fields")
        << QByteArray("<CALL:5:S>K1ABC <APP_LOGGER_RATING:1:N>5 <QSO_DATE:8:D>20240305 <BAND:3:E>20m "
                      "<MODE:2>CW <FREQ:9:N>14.025300 <EOR>")
        << int(pvFrecuencia) << "14.025300" << false;
    QTest::newRow("our own band field") << QByteArray("<CALL:5>30AB1 <QSO_DATE:8>20240305 <MODE:2>AM "
                                                      "<APP_ZELRIDEVAV_BAND:3>11M <FREQ:6>27.185 <EOR>")
                                        << int(pvBanda) << "11M" << false;
    QTest::newRow("band from the frequency")
        << QByteArray("<CALL:5>K1ABC <QSO_DATE:8>20240305 <MODE:2>CW <FREQ:5>7.012 <EOR>") << int(pvBanda)
        << "40M" << false;
    QTest::newRow("a QSL route ADIF has no code for")
        << foreignRecord("<APP_ZELRIDEVAV_QSL_SENT_VIA:1>U ") << int(pvQslModo) << "Eurao" << false;
    QTest::newRow("<EOR> inside a value is text, as its length says")
        << QByteArray("<CALL:5>K1ABC <QSO_DATE:8>20240305 <BAND:3>20M <MODE:2>CW <COMMENT:9>a <EOR> b <EOR>")
        << int(pvComentarios) << "A (EOR) B" << true;
    QTest::newRow("a length that would end past an <EOR> inside a word")
        << QByteArray("<CALL:5>K1ABC <QSO_DATE:8>20240305 <BAND:3>20M <MODE:2>CW <COMMENT:12>a <EOR> b <EOR>")
        << int(pvIndicativo) << "" << false;
}

void TestAdifInterop::foreignRecords() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, column);
    QFETCH(QString, value);
    QFETCH(bool, changed);
    const AdifReadResult r = parseAdifBytes(kForeignHeader + bytes);
    if (value.isEmpty()) {
        // A value whose length runs across a record's end into the middle of a word: the
        // record is refused whole and the rest of the file is still read.
        QCOMPARE(r.rows.size(), 0);
        QCOMPARE(r.rejections.size(), 1);
        QVERIFY(r.rejections[0].contains("COMMENT"));
        return;
    }
    QVERIFY2(r.rejections.isEmpty(), qPrintable(r.rejections.join('\n')));
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.rows[0].at(column), value);
    QCOMPARE(r.changes.size(), changed ? 1 : 0);
}

void TestAdifInterop::refusedRecordsStayRefused_data() {
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<QString>("tag");
    // The call of the record written with a length that takes in the next field's "<":
    // the record has no call of its own and never takes one from a value.
    QTest::newRow("length swallows a tag")
        << QByteArray("<NOTES:14><CALL:4>FAKE <CALL:6>EA1ABC <QSO_DATE:8>20240305 "
                      "<BAND:3>20M <MODE:2>CW <EOR>")
        << "CALL";
    QTest::newRow("< in a call") << QByteArray(
                                        "<CALL:6>EA<1AB <QSO_DATE:8>20240305 <BAND:3>20M <MODE:2>CW <EOR>")
                                 << "CALL";
    QTest::newRow("bad length in a field we do not read")
        << QByteArray("<CALL:5>K1ABC <APP_X_Y:zz>1 <QSO_DATE:8>20240305 <BAND:3>20M <MODE:2>CW <EOR>")
        << "APP_X_Y";
    QTest::newRow("no band, no frequency")
        << QByteArray("<CALL:5>K1ABC <QSO_DATE:8>20240305 <MODE:2>CW <EOR>") << "BAND";
}

void TestAdifInterop::refusedRecordsStayRefused() {
    QFETCH(QByteArray, record);
    QFETCH(QString, tag);
    // The next record is read whatever happened to this one.
    const AdifReadResult r = parseAdifBytes(kForeignHeader + record + "\r\n" + foreignRecord(""));
    QCOMPARE(r.records, 2);
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.rows[0][pvIndicativo], QString("EA1ABC"));
    QCOMPARE(r.rejections.size(), 1);
    QCOMPARE(r.rejections[0], "Hay un error en el QSO 1 campo " + tag + ", este contacto no se procesa.");
}

void TestAdifInterop::fileEncodingAndSummary() {
    // Windows-1252 with lengths in bytes, as our own export and older loggers write.
    const QByteArray cp = "<CALL:5>K1ABC <QSO_DATE:8>20240305 <BAND:3>20M <MODE:2>CW <NAME:4>Jos\xe9 "
                          "<COMMENT:6>\x80 100% <EOR>";
    AdifReadResult r = parseAdifBytes(cp);
    QVERIFY(!r.utf8);
    QCOMPARE(r.rows.size(), 1);
    QCOMPARE(r.rows[0][pvNombre], QString::fromUtf8("JOSÉ"));
    QCOMPARE(r.rows[0][pvComentarios], QString::fromUtf8("€ 100%"));

    // UTF-8 with a byte-order mark; a record written by a program that counted
    // characters is still read whole.
    QTemporaryDir dir;
    const QString path = dir.filePath("otro.adi");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("\xEF\xBB\xBF" + kForeignHeader + foreignRecord("<NAME:5>Peñas ") +
            foreignRecord("<NAME:6>Peñas ") + foreignRecord("<COMMENT:3>a<b "));
    f.close();
    const Result<AdifReadResult> read = readAdifFile(path);
    QVERIFY(read.ok());
    r = read.value();
    QVERIFY(r.utf8);
    QCOMPARE(r.records, 3);
    QCOMPARE(r.rows.size(), 3);
    QCOMPARE(r.rows[0][pvNombre], QString::fromUtf8("PEÑAS"));
    QCOMPARE(r.rows[1][pvNombre], QString::fromUtf8("PEÑAS"));
    QCOMPARE(r.changes, QStringList{"QSO 3 (EA1ABC): COMMENT"});
    QVERIFY(!readAdifFile(dir.filePath("no-existe.adi")).ok());

    ImportSummary s;
    s.read = 12;
    s.added = 8;
    s.duplicates = 2;
    s.refused = {
        "Hay un error en el QSO 4 campo CALL, este contacto no se procesa.", "b", "c", "d", "e", "f", "g"};
    s.changed = {"QSO 3 (EA1ABC): COMMENT"};
    const QString text = importSummaryText(s);
    for (const char* part :
         {"Registros leídos: 12", "Añadidos al log: 8", "Duplicados no importados: 2", "Rechazados: 7",
          "Modificados: 1", "QSO 4 campo CALL", "QSO 3 (EA1ABC): COMMENT", "... y 2 más."})
        QVERIFY2(text.contains(QString::fromUtf8(part)), part);
}

void TestAdifInterop::fieldReaderSteps() {
    // The same bytes read in both units: "ñ" is two bytes and one character.
    const QByteArray bytes = "hdr <b> <A:3>x\xc3\xb1 <B:2:S>yz<EOR>";
    const auto byBytes = adif_field::readAll(bytes, adif_field::LengthUnit::Bytes);
    QVERIFY(byBytes.ok());
    QCOMPARE(byBytes.value().fields.size(), 4); // <b>, A, B, EOR
    QCOMPARE(byBytes.value().fields[1].value.toByteArray(), QByteArray("x\xc3\xb1"));
    QCOMPARE(byBytes.value().fields[2].type.toByteArray(), QByteArray("S"));
    const auto byChars = adif_field::readAll("<A:3>x\xc3\xb1z <EOR>", adif_field::LengthUnit::Utf8Chars);
    QVERIFY(byChars.ok());
    QCOMPARE(byChars.value().fields[0].value.toByteArray(), QByteArray("x\xc3\xb1z"));
    // Strict reading, as between stations: a word in brackets is an error there.
    QVERIFY(!adif_field::readAll(bytes, adif_field::LengthUnit::Bytes, true).ok());
    QVERIFY(!adif_field::readAll("<A:9>abc", adif_field::LengthUnit::Bytes).ok());
    QVERIFY(!adif_field::readAll("<A:1234567890>abc", adif_field::LengthUnit::Bytes).ok());
    // The one writer: lengths in characters, a blank after every value.
    QCOMPARE(adif_field::field(u"NAME", u"Peña"), QString::fromUtf8("<NAME:4>Peña "));
    QVERIFY(adif_field::isUtf8("Pe\xc3\xb1"
                               "a"));
    QVERIFY(!adif_field::isUtf8("Pe\xf1"
                                "a"));
    QVERIFY(!adif_field::isUtf8("\xed\xa0\x80")); // a surrogate is not UTF-8
}

namespace {

// The fields read from `bytes` as "TAG:TYPE=value" (markers bare), or the error.
QString fieldsText(const QByteArray& bytes) {
    const auto read = adif_field::readAll(bytes);
    if (!read.ok()) return "error: " + read.error();
    QStringList out;
    for (const adif_field::Field& f : read.value().fields) {
        QString one = QString::fromLatin1(f.tag);
        if (!f.type.isEmpty()) one += ':' + QString::fromLatin1(f.type);
        if (!f.marker) one += '=' + QString::fromLatin1(f.value);
        out << one;
    }
    return out.join('|');
}

} // namespace

void TestAdifInterop::fieldsReadAlikeWhereverTheyStand_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("fields");
    // Tags and values around sixteen bytes long, where a reader taking bytes by blocks
    // turns from one block to the next.
    QTest::newRow("tag of 15, 16 and 17")
        << QByteArray("<ABCDEFGHIJKLMNO:1>a <STATION_CALLSIGN:2>bc "
                      "<APP_OTHERS_QSO_ID:3>def <EOR>")
        << "ABCDEFGHIJKLMNO=a|STATION_CALLSIGN=bc|APP_OTHERS_QSO_ID=def|EOR";
    QTest::newRow("tag of 33 and more") << QByteArray("<APP_A_VERY_LONG_NAME_FROM_ANOTHER_LOGGER:2>xy <EOR>")
                                        << "APP_A_VERY_LONG_NAME_FROM_ANOTHER_LOGGER=xy|EOR";
    // A header longer than any is text, however its name goes on.
    QTest::newRow("tag of 70") << "<" + QByteArray(70, 'A') + ":2>xy <EOR>"
                               << "EOR";
    QTest::newRow("values of 0, 15, 16, 17 bytes")
        << QByteArray("<A:0><B:15>123456789012345 <C:16>1234567890123456<D:17>12345678901234567 <EOR>")
        << "A=|B=123456789012345|C=1234567890123456|D=12345678901234567|EOR";
    QTest::newRow("< inside values of every size")
        << QByteArray("<A:1>< <B:14>1234567890123< <C:16><234567890123456<D:40>"
                      "1234567890123456789012345678901234567<89 <EOR>")
        << "A=<|B=1234567890123<|C=<234567890123456|D=1234567890123456789012345678901234567<89|EOR";
    QTest::newRow("text, words and high bytes between fields")
        << QByteArray("x < y <word> \xc3\xb1 <\xc3\xb1> <A:1:S>z<eor>") << "word|A:S=z|eor";
    QTest::newRow("bad type") << QByteArray("<A:1:SSSSS>z <EOR>") << "error: longitud no válida en A";
    QTest::newRow("length past the end")
        << QByteArray("<CALL:99>EA1ABC <EOR>") << "error: valor incompleto en CALL";
}

void TestAdifInterop::fieldsReadAlikeWhereverTheyStand() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, fields);
    // The same fields read at every offset and with or without bytes after them, so that
    // every header and value meets the end of the buffer and every block boundary.
    for (int lead = 0; lead <= 40; ++lead) {
        for (const QByteArray& tail : {QByteArray(), QByteArray(40, ' ')}) {
            const QByteArray text = QByteArray(lead, ' ') + bytes + tail;
            QCOMPARE(fieldsText(text), fields);
        }
    }
}

void TestAdifInterop::tagsMatchOnlyTheirOwnName_data() {
    QTest::addColumn<QByteArray>("extra");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("value");
    // Names that share length and first and last letters with ours, and ours in any
    // letter case.
    QTest::newRow("CELL is not CALL") << QByteArray("<CELL:4>K1XX ") << int(pvIndicativo) << "EA1ABC";
    QTest::newRow("QSL_SEXT is not QSL_SENT") << QByteArray("<QSL_SEXT:1>Y ") << int(pvQslEnviada) << "N";
    QTest::newRow("NOME is not NAME") << QByteArray("<NOME:3>Ana ") << int(pvNombre) << "";
    QTest::newRow("Name in mixed case") << QByteArray("<nAmE:3>Ana ") << int(pvNombre) << "ANA";
    QTest::newRow("our longest tag, lower case")
        << QByteArray("<app_zelridevav_qsl_sent_via:1>U ") << int(pvQslModo) << "Eurao";
    QTest::newRow("one letter off our longest")
        << QByteArray("<APP_ZELRIDEVAV_QSL_SENX_VIA:1>U ") << int(pvQslModo) << "";
}

void TestAdifInterop::tagsMatchOnlyTheirOwnName() {
    QFETCH(QByteArray, extra);
    QFETCH(int, column);
    QFETCH(QString, value);
    // The field first with records after it, and last at the very end of the file.
    const QByteArray last = "<CALL:6>EA1ABC <QSO_DATE:8>20240305 <BAND:3>20M <MODE:2>CW " + extra + "<EOR>";
    for (const QByteArray& file : {foreignRecord(extra) + foreignRecord("") + foreignRecord(""), last}) {
        const AdifReadResult r = parseAdifBytes(kForeignHeader + file);
        QVERIFY2(r.rejections.isEmpty(), qPrintable(r.rejections.join('\n')));
        QVERIFY(!r.rows.isEmpty());
        QCOMPARE(r.rows[0].at(column), value);
        QCOMPARE(r.rows[0].at(pvIndicativo), QString("EA1ABC"));
    }
}

void TestAdifInterop::encodingFoundWhereverItChanges() {
    // One byte of a plain ASCII text changed at every place: the first bytes, inside a
    // block, at the last ones.
    const QByteArray ascii(100, 'a');
    QVERIFY(!adif_field::hasNonAscii(ascii));
    QVERIFY(adif_field::isUtf8(ascii));
    for (int at = 0; at < ascii.size(); ++at) {
        QByteArray latin = ascii;
        latin[at] = '\xf1'; // "ñ" in Windows-1252
        QVERIFY(adif_field::hasNonAscii(latin));
        QVERIFY2(!adif_field::isUtf8(latin), qPrintable(QString::number(at)));
        if (at + 1 < ascii.size()) {
            QByteArray utf8 = latin;
            utf8[at] = '\xc3';
            utf8[at + 1] = '\xb1';
            QVERIFY2(adif_field::isUtf8(utf8), qPrintable(QString::number(at)));
            utf8[at + 1] = 'b'; // a lead byte without its follower
            QVERIFY2(!adif_field::isUtf8(utf8), qPrintable(QString::number(at)));
        }
    }
}

void TestAdifInterop::exportForOtherReaders() {
    LogGrid grid;
    grid.clear();
    LogRow a = LogGrid::emptyRow();
    a[colNumeral] = "00001";
    a[colDistintivo] = "EA1ABC";
    a[colUTC] = "10:15";
    a[colFecha] = "2024/03/05";
    a[colBanda] = "20M";
    a[colModo] = "FT4";
    a[colQSLVia] = "Eurao";
    grid.addQsoAtEntryRow(a);
    LogRow b = a;
    b[colNumeral] = "00002";
    b[colBanda] = "11M";
    b[colModo] = "AM";
    b[colFrecuencia] = "27.185";
    b[colQSLVia] = "Bureau";
    grid.addQsoAtEntryRow(b);
    const QStringList lines =
        adifExportLines(grid, exportRowsFor("", 2), {" 1.0", "EA4ZZ", "hoy", "EA4ZZ", {}});
    const QString ft4 = lines[5], cb = lines[6];
    QVERIFY(ft4.contains("<MODE:4>MFSK <SUBMODE:3>FT4 "));
    QVERIFY(!ft4.contains("<FREQ:")); // no frequency: no field, rather than 0
    QVERIFY(!ft4.contains("<QSL_SENT_VIA:"));
    QVERIFY(ft4.contains("<APP_ZELRIDEVAV_QSL_SENT_VIA:1>U "));
    QVERIFY(!cb.contains("<BAND:"));
    QVERIFY(cb.contains("<APP_ZELRIDEVAV_BAND:3>11M "));
    QVERIFY(cb.contains("<FREQ:6>27.185 "));
    QVERIFY(cb.contains("<QSL_SENT_VIA:1>B "));
    QVERIFY(!lines[3].contains("CREATED_TIMESTAMP")); // no time given, none written

    // Our own import takes every one of them back.
    const AdifReadResult r = parseAdifBytes(text::encodeLines(lines));
    QCOMPARE(r.rows.size(), 2);
    QCOMPARE(r.rows[0][pvModo], QString("FT4"));
    QCOMPARE(r.rows[0][pvQslModo], QString("Eurao"));
    QCOMPARE(r.rows[0][pvFrecuencia], QString());
    QCOMPARE(r.rows[1][pvBanda], QString("11M"));
    QCOMPARE(r.rows[1][pvQslModo], QString("Bureau"));
}

QTEST_GUILESS_MAIN(TestAdifInterop)
#include "tst_adif_interop.moc"
