// Macro texts: value tags, control tags and the macro set files.
#include "platform/text_codec.h"
#include "radio/digital/macro_expansion.h"
#include "radio/digital/macro_set.h"
#include "radio/digital/macro_set_file.h"

#include <QFile>
#include <QTemporaryDir>

#include <QTest>

using namespace zel;

Q_DECLARE_METATYPE(zel::MacroPlan)

namespace {

MacroValues values() {
    MacroValues v;
    v.miIndi = QStringLiteral("EA4ZZ");
    v.indi = QStringLiteral("EA1ABC");
    v.signal = QStringLiteral("-12");
    v.referencia = QStringLiteral("Concurso");
    v.locator = QStringLiteral("IN80DJ");
    v.miNombre = QStringLiteral("Ana");
    v.frecuencia = QStringLiteral("14070");
    v.banda = QStringLiteral("20M");
    v.version = QStringLiteral(" 1.0.0.1");
    v.suNombre = QStringLiteral("Pe\x07pe\r\n");
    v.numeral = QStringLiteral("42");
    v.inter = QStringLiteral("M");
    v.local = QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7));
    return v;
}

} // namespace

class MacrosTest : public QObject {
    Q_OBJECT
  private slots:
    void valueTags_data();
    void valueTags();
    void controlTags_data();
    void controlTags();
    void setFileRoundTrip();
    void damagedSetKeepsDefaults();
    void setFilesOfEitherEncodingRead_data();
    void setFilesOfEitherEncodingRead();
    void colours_data();
    void colours();
};

void MacrosTest::valueTags_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("sent");
    QTest::newRow("own call twice") << "CQ de <MIINDI> <MIINDI> pse K"
                                    << "CQ de EA4ZZ EA4ZZ pse K";
    QTest::newRow("any letter case") << "<indi> de <MiIndi>"
                                     << "EA1ABC de EA4ZZ";
    QTest::newRow("reference, not in the help list") << "<REFERENCIA>"
                                                     << "Concurso";
    QTest::newRow("station and contact")
        << "<LOCATOR> <MINOMBRE> <FRECUENCIA> <BANDA> <SIGNAL> <NUMERAL> <INTER>"
        << "IN80DJ Ana 14070 20M -12 42 M";
    QTest::newRow("program") << "<SOFTWARE><VERSION>"
                             << "ZEL Ridevav 1.0.0.1";
    QTest::newRow("date and time") << "<FECHA> <HORA>"
                                   << "14/12/2026 09:05:07";
    QTest::newRow("control characters of a captured field") << "<SUNOMBRE>!"
                                                            << "Pepe!";
    QTest::newRow("no tag, no change") << "73 <unknown>"
                                       << "73 <unknown>";
}

void MacrosTest::valueTags() {
    QFETCH(QString, text);
    QFETCH(QString, sent);
    QCOMPARE(expandMacroVars(text, values()), sent);
    MacroValues empty;
    QCOMPARE(expandMacroVars(QStringLiteral("[<INDI>]"), empty), QStringLiteral("[]"));
}

void MacrosTest::controlTags_data() {
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("flags"); // T transmit, R receive, L clear, A automatic, C CQ report
    QTest::newRow("TX, text, RX on lines of their own") << 2 << "<TX>\r\nCQ de <MIINDI>\r\n<RX>\r\n"
                                                        << "\r\nCQ de <MIINDI>\r\n\r\n"
                                                        << "TRC";
    QTest::newRow("TX without RX keeps sending") << 5 << "<TX>\r\nQRZ?\r\n"
                                                 << "\r\nQRZ?\r\n"
                                                 << "T";
    QTest::newRow("lower-case tx alone is text") << 3 << "<tx>QRZ\r\n"
                                                 << "<tx>QRZ\r\n"
                                                 << "";
    QTest::newRow("with TX too, both spellings go") << 3 << "<tx><TX>QRZ\r\n"
                                                    << "QRZ\r\n"
                                                    << "T";
    QTest::newRow("RX alone") << 4 << "73 SK<RX>\r\n"
                              << "73 SK\r\n"
                              << "R";
    QTest::newRow("LIMPIA clears") << 6 << "<LIMPIA>QRZ\r\n"
                                   << "QRZ\r\n"
                                   << "L";
    QTest::newRow("AUTO in another macro starts nothing") << 5 << "<AUTO>CQ\r\n"
                                                          << "CQ\r\n"
                                                          << "C";
    QTest::newRow("AUTO in macro 1 asks for receive") << 1 << "CQ CQ de <MIINDI><AUTO>\r\n"
                                                      << "CQ CQ de <MIINDI>\r\n"
                                                      << "RAC";
    QTest::newRow("AUTO and TX in macro 1") << 1 << "<TX>CQ<AUTO>\r\n"
                                            << "CQ\r\n"
                                            << "TRAC";
    QTest::newRow("lower-case cq is no CQ report") << 2 << "cq cq de <MIINDI>\r\n"
                                                   << "cq cq de <MIINDI>\r\n"
                                                   << "";
}

void MacrosTest::controlTags() {
    QFETCH(int, number);
    QFETCH(QString, text);
    QFETCH(QString, left);
    QFETCH(QString, flags);
    const MacroPlan p = planMacro(number, text);
    QCOMPARE(p.text, left);
    QCOMPARE(p.transmit, flags.contains('T'));
    QCOMPARE(p.returnRx, flags.contains('R'));
    QCOMPARE(p.clearFields, flags.contains('L'));
    QCOMPARE(p.automatic, flags.contains('A'));
    QCOMPARE(p.cqReport, flags.contains('C'));
}

void MacrosTest::setFileRoundTrip() {
    MacroSet s = MacroSet::defaults();
    s.captions[3] = QStringLiteral("Señal");
    s.texts[3] = QStringLiteral("<TX>\r\nRST <SIGNAL>\r\n<RX>\r\n");
    s.panels[4] = MacroColor{0x0000FF};   // clRed
    s.fonts[4] = MacroColor{0x00123456};  // no name
    s.panels[5] = MacroColor{0xFF00000D}; // the selection colour
    const QStringList lines = encodeMacroSet(s);
    QCOMPARE(lines.size(), kMacroSetLines);
    QCOMPARE(lines[7], QStringLiteral("<TX><BR>RST <SIGNAL><BR><RX><BR>"));
    QCOMPARE(lines[24 + 8], QStringLiteral("clRed"));
    QCOMPARE(lines[25 + 8], QStringLiteral("$00123456"));
    QCOMPARE(lines[24 + 10], QStringLiteral("clHighlight"));
    const MacroSetRead back = decodeMacroSet(lines);
    QVERIFY(back.complete());
    QCOMPARE(back.set, s);
    // "<br>" in any letter case is a line break when read.
    QStringList other = lines;
    other[1] = QStringLiteral("CQ<br>de<Br>");
    QCOMPARE(decodeMacroSet(other).set.texts[0], QStringLiteral("CQ\r\nde\r\n"));
}

void MacrosTest::damagedSetKeepsDefaults() {
    QStringList lines = encodeMacroSet(MacroSet::defaults());
    lines[0] = QStringLiteral("Llamada");
    lines[24] = QStringLiteral("clNoSuchColour");
    lines[27] = QStringLiteral("$zz");
    lines = lines.mid(0, 40);
    const MacroSetRead r = decodeMacroSet(lines);
    QCOMPARE(r.set.captions[0], QStringLiteral("Llamada"));
    QCOMPARE(r.set.panels[0], MacroSet::defaults().panels[0]);
    QCOMPARE(r.set.fonts[1], MacroSet::defaults().fonts[1]);
    QCOMPARE(r.defaulted, QList<int>({25, 28, 41, 42, 43, 44, 45, 46, 47, 48}));
    const MacroSetRead none = decodeMacroSet({});
    QCOMPARE(none.set, MacroSet::defaults());
}

void MacrosTest::setFilesOfEitherEncodingRead_data() {
    QTest::addColumn<bool>("utf8");
    QTest::newRow("utf-8 from an editor") << true;
    QTest::newRow("windows-1252 from the program") << false;
}

void MacrosTest::setFilesOfEitherEncodingRead() {
    QFETCH(bool, utf8);
    MacroSet s = MacroSet::defaults();
    s.captions[3] = QString::fromUtf8("Señal");
    s.texts[3] = QString::fromUtf8("¿QSL? AÑO € ADIÓS\r\n");
    const QStringList lines = encodeMacroSet(s);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("linux.zmc"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(utf8 ? (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8() : text::encodeLines(lines));
    f.close();
    const MacroSetFileRead read = readMacroSetFile(path, MacroSet::defaults());
    QVERIFY(read.ok);
    QCOMPARE(read.read.set.captions[3], s.captions[3]);
    QCOMPARE(read.read.set.texts[3], s.texts[3]);
    QCOMPARE(read.read.set, s);
}

void MacrosTest::colours_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("cell");
    QTest::addColumn<quint32>("rgb");
    QTest::newRow("clSilver") << "clSilver" << true << 7 << 0xC0C0C0u;
    QTest::newRow("name in other case") << "CLRED" << true << 9 << 0xFF0000u;
    QTest::newRow("hex of a grid colour") << "$00FF0000" << true << 12 << 0x0000FFu;
    QTest::newRow("hex of another") << "$00123456" << true << 0 << 0x563412u;
    QTest::newRow("not a colour") << "azul" << false << 0 << 0u;
}

void MacrosTest::colours() {
    QFETCH(QString, text);
    QFETCH(bool, ok);
    QFETCH(int, cell);
    QFETCH(quint32, rgb);
    MacroColor c;
    QCOMPARE(MacroColor::parse(text, &c), ok);
    if (!ok) return;
    QCOMPARE(macroColorGridCell(c), cell);
    QCOMPARE(c.rgb(), rgb);
    QCOMPARE(macroColorOfGridCell(macroColorGridCell(c)).value == c.value, cell != 0 || c.value == 0);
}

QTEST_GUILESS_MAIN(MacrosTest)
#include "tst_macros.moc"
