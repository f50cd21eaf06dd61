// Phonetic spelling, tag expansion and promotion files.
#include "platform/text_codec.h"
#include "radio/promotion/promotion_macros.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

class PromotionCoreTest : public QObject {
    Q_OBJECT
  private slots:
    void spelling_data();
    void spelling();
    void expansion_data();
    void expansion();
    void fileRoundTrip();
    void shortFileGivesWhatItHas();
    void filesOfEitherEncodingRead_data();
    void filesOfEitherEncodingRead();
};

void PromotionCoreTest::spelling_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("icao");
    QTest::addColumn<QString>("spelled");
    QTest::newRow("blank gives three") << "AZ 9" << true << "\"ALFA ZULU   NUEVE\"";
    QTest::newRow("hyphen gives two, icao") << "JW-3" << true << "\"JULIET WHISKY  TRES\"";
    QTest::newRow("hyphen gives two, colloquial")
        << "JW-3" << false << QString::fromUtf8("\"JAPÓN WISKI  TRES\"");
    QTest::newRow("lower case letters") << "ea4zz" << true << "\"ECHO ALFA CUATRO ZULU ZULU\"";
    QTest::newRow("colloquial words")
        << "EFMRUVX" << false << QString::fromUtf8("\"ECO FLORIDA MAIK RADIO UNIÓN VICTORIA XILÓFONO\"");
    QTest::newRow("icao words") << "FMRUVXY" << true << "\"FOSTROT MIKE ROMEO UNIFORM VICTOR XRAY YANKY\"";
    QTest::newRow("enye both ways, icao")
        << QString::fromUtf8("Ññ") << true << QString::fromUtf8("\"ÑOÑO \"");
    QTest::newRow("enye both ways, colloquial")
        << QString::fromUtf8("Ñ") << false << QString::fromUtf8("\"ÑOÑO\"");
    QTest::newRow("slash") << "EA4ZZ/P" << true << "\"ECHO ALFA CUATRO ZULU ZULU  PAPA\"";
    QTest::newRow("empty") << "" << true << "\"\"";
    QTest::newRow("accented letter has no word") << QString::fromUtf8("ÉA") << false << "\" ALFA\"";
}

void PromotionCoreTest::spelling() {
    QFETCH(QString, text);
    QFETCH(bool, icao);
    QFETCH(QString, spelled);
    QCOMPARE(icao ? SpellIcao(text) : SpellSpanish(text), spelled);
}

void PromotionCoreTest::expansion_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("myCall");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("op");
    QTest::addColumn<bool>("icao");
    QTest::addColumn<QString>("expanded");
    QTest::newRow("spelled calls") << "<CALL> DE <MYCALL>"
                                   << "EA4A"
                                   << "F1B"
                                   << "" << true << "\"FOSTROT UNO BRAVO\" DE \"ECHO ALFA CUATRO ALFA\"";
    QTest::newRow("colloquial") << "<call> de <MyCall>"
                                << "EA4A"
                                << "F1B"
                                << "" << false << "\"FLORIDA UNO BRAVO\" de \"ECO ALFA CUATRO ALFA\"";
    QTest::newRow("plain calls, every occurrence") << "<SUINDI> DE <MIINDI> <suindi>"
                                                   << "EA4A"
                                                   << "F1B"
                                                   << "" << true << "F1B DE EA4A F1B";
    QTest::newRow("operator plain and spelled") << "SOY <OPERADOR>, <NOMBRE>"
                                                << ""
                                                << ""
                                                << "Ana" << true << "SOY Ana, \"ALFA NOVEMBER ALFA\"";
    QTest::newRow("empty operator") << "<OPERADOR>|<NOMBRE>"
                                    << ""
                                    << ""
                                    << "" << true << "|\"\"";
    // Each tag works on the result of the one before: an operator typed as a tag is
    // replaced by the steps that follow it.
    QTest::newRow("fixed order") << "<OPERADOR>"
                                 << "EA4A"
                                 << ""
                                 << "<MIINDI>" << true << "EA4A";
    QTest::newRow("no tag") << "CQ CQ <QRZ>"
                            << "EA4A"
                            << ""
                            << "" << true << "CQ CQ <QRZ>";
}

void PromotionCoreTest::expansion() {
    QFETCH(QString, text);
    QFETCH(QString, myCall);
    QFETCH(QString, call);
    QFETCH(QString, op);
    QFETCH(bool, icao);
    QFETCH(QString, expanded);
    const PromotionValues values{myCall, call, op,
                                 icao ? PhoneticAlphabet::Icao : PhoneticAlphabet::Colloquial};
    QCOMPARE(ExpandPromoMacro(text, values), expanded);
}

void PromotionCoreTest::fileRoundTrip() {
    QTemporaryDir dir;
    const QString path = dir.filePath("escuela.zpr");
    QStringList lines;
    for (int i = 1; i <= 7; ++i)
        lines << QString::fromUtf8("<CALL> DE <MYCALL> AÑO %1 ¿QSL?").arg(i);
    for (int i = 1; i <= 7; ++i)
        lines << QString::fromUtf8("Botón %1").arg(i);
    QVERIFY(writePromotionFile(path, lines));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    QVERIFY(bytes.startsWith("<CALL> DE <MYCALL> A\xD1O 1 \xBFQSL?\r\n"));
    QVERIFY(bytes.endsWith("Bot\xF3n 7\r\n"));
    QCOMPARE(bytes.count("\r\n"), 14);

    const PromotionFileRead read = readPromotionFile(path);
    QVERIFY(read.ok);
    QVERIFY(read.complete());
    QCOMPARE(read.lines, lines);
}

void PromotionCoreTest::shortFileGivesWhatItHas() {
    QTemporaryDir dir;
    const QString path = dir.filePath("corto.zpr");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("UNO\nDOS\nTRES"); // LF only, no last line end
    f.close();
    const PromotionFileRead read = readPromotionFile(path);
    QVERIFY(read.ok);
    QVERIFY(!read.complete());
    QCOMPARE(read.lines, QStringList({"UNO", "DOS", "TRES"}));
    QVERIFY(!readPromotionFile(dir.filePath("falta.zpr")).ok);
}

void PromotionCoreTest::filesOfEitherEncodingRead_data() {
    QTest::addColumn<QByteArray>("bytes");
    // Written by an editor of this system (UTF-8, with and without a byte order mark) and
    // by the program itself (Windows-1252).
    const QString text = QString::fromUtf8("AÑO ¿QSL? Botón €");
    QTest::newRow("utf-8") << (text + QStringLiteral("\n")).toUtf8();
    QTest::newRow("utf-8 with mark") << QByteArray("\xEF\xBB\xBF") + (text + QStringLiteral("\n")).toUtf8();
    QTest::newRow("windows-1252") << text::encodeLines({text});
}

void PromotionCoreTest::filesOfEitherEncodingRead() {
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath("linux.zpr");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    const PromotionFileRead read = readPromotionFile(path);
    QVERIFY(read.ok);
    QCOMPARE(read.lines, QStringList{QString::fromUtf8("AÑO ¿QSL? Botón €")});
}

QTEST_GUILESS_MAIN(PromotionCoreTest)
#include "tst_promotion_core.moc"
