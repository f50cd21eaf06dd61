// The QSL card design file, what a card shows for a QSO, and the e-mail that carries it.
#include "platform/text_codec.h"
#include "printing/qsl_card.h"
#include "printing/qsl_layout.h"

#include <QTest>

using namespace zel;

namespace {

LogRow row() {
    LogRow r = LogGrid::emptyRow();
    r[colNumeral] = QStringLiteral("00007");
    r[colDistintivo] = QStringLiteral("EA1<AA>");
    r[colFecha] = QStringLiteral("2026/03/01");
    r[colUTC] = QStringLiteral("10:15");
    r[colBanda] = QStringLiteral("20M");
    r[colModo] = QStringLiteral("SSB");
    r[colRSTEnviado] = QStringLiteral("59");
    r[colOperador] = QStringLiteral("Ana & Co");
    r[colNombre] = QStringLiteral("Pepe");
    r[colDireccion2] = QStringLiteral("Calle 2");
    r[colCodigoPostal] = QStringLiteral("28001");
    r[colPais] = QStringLiteral("España");
    r[colEmail] = QStringLiteral("ea1aa@example.org");
    return r;
}

} // namespace

class QslCoreTest : public QObject {
    Q_OBJECT
  private slots:
    void freshDesignWritesItsFixedLines();
    void layoutRoundTrip();
    void damagedLinesKeepTheirDefaults();
    void geometry();
    void elementTexts();
    void addressCheck_data();
    void addressCheck();
    void mailMessage();
};

void QslCoreTest::freshDesignWritesItsFixedLines() {
    const QStringList lines = encodeQslLayout(QslLayout(), QslWriter::Guardar, false);
    QCOMPARE(lines.size(), 69);
    for (int shown = 2; shown <= 35; shown += 3)
        QCOMPARE(lines[shown], QStringLiteral("0"));
    QCOMPARE(lines[37], QString(26, '.'));
    QCOMPARE(lines[38], QString(27, '.'));
    QCOMPARE(lines[42], QStringLiteral("0"));
    QCOMPARE(lines[66], QStringLiteral("0"));
    QCOMPARE(lines[68], QStringLiteral("2"));
    QCOMPARE(lines[45], QStringLiteral("200"));

    QslLayout l;
    l.eqsl = true;
    l.windows = QList<int>{10, 20, 30, 40};
    const QStringList closing = encodeQslLayout(l, QslWriter::Cerrar, true);
    QCOMPARE(closing.size(), 74);
    QCOMPARE(closing.mid(69), QStringList({"-1", "10", "20", "30", "40"}));
    QCOMPARE(closing[37], QString(23, '.'));
}

void QslCoreTest::layoutRoundTrip() {
    QslLayout l;
    for (int e = 0; e < kQslElementCount; ++e)
        l.places[e] = {QString::number(e * 10 - 5), QString::number(e * 7), e % 2 == 0};
    l.checker = {QStringLiteral("33"), QStringLiteral("44"), true};
    l.cardPath = QStringLiteral("/home/ana/qsl scan.jpg");
    l.sizeMiIndicativo = QStringLiteral("14");
    l.sizePara = QStringLiteral("12");
    l.sizeRest = QStringLiteral("9");
    l.fontIndex = 2;
    l.bold = true;
    l.note1Text = QStringLiteral("Gracias por el QSO");
    l.note2Text = QStringLiteral("73 de Ana");
    l.note2Width = QStringLiteral("150");
    l.customText = {QStringLiteral("País"), QStringLiteral("C.P."), QStringLiteral("Libre")};
    l.offsetY = QStringLiteral("-3");
    l.cardSize = 1;
    l.colorIndex = 0;
    l.eqsl = true;
    l.windows = QList<int>{1, 2, 3, 4};
    const QStringList lines = encodeQslLayout(l, QslWriter::Cerrar, true);
    // The second custom field keeps its left before its top.
    QCOMPARE(lines[56], l.places[qslCustom2].left);
    QCOMPARE(lines[57], l.places[qslCustom2].top);
    const QslLayoutRead back =
        decodeQslLayout(text::splitLines(text::decodeCp1252(text::encodeLines(lines))));
    QVERIFY(back.defaulted.isEmpty());
    QCOMPARE(back.layout, l);

    // A user copy brought back by "Importar" leaves eQSL mode and the windows out.
    const QslLayoutRead copy = decodeQslLayout(encodeQslLayout(l, QslWriter::Guardar, false), false);
    QVERIFY(!copy.layout.eqsl);
    QVERIFY(!copy.layout.windows);
}

void QslCoreTest::damagedLinesKeepTheirDefaults() {
    QStringList lines = encodeQslLayout(QslLayout(), QslWriter::Guardar, false);
    lines[0] = QStringLiteral("12");
    lines[2] = QStringLiteral("quizá"); // a tick
    lines[42] = QStringLiteral("7");    // a font the list lacks
    lines[68] = QStringLiteral("rojo"); // a colour index
    lines[40] = QString();              // an empty size
    lines[4] = QStringLiteral("diez");  // a position that is no number
    lines = lines.mid(0, 60);           // the end of the file is gone
    const QslLayoutRead r = decodeQslLayout(lines);
    QCOMPARE(r.layout.places[qslMiIndicativo].top, QStringLiteral("12"));
    QVERIFY(!r.layout.places[qslMiIndicativo].shown);
    QCOMPARE(r.layout.fontIndex, 0);
    QCOMPARE(r.layout.colorIndex, 2);
    QCOMPARE(r.layout.sizeMiIndicativo, QStringLiteral("8"));
    QVERIFY(r.defaulted.contains(3));
    QVERIFY(r.defaulted.contains(5));
    QCOMPARE(r.layout.places[qslPara].left, QStringLiteral("0"));
    QVERIFY(r.defaulted.contains(43));
    QVERIFY(r.defaulted.contains(69));
    // What was read before and after the damaged lines stays.
    QCOMPARE(r.layout.places[qslCustom2].left, QStringLiteral("0"));
    QVERIFY(decodeQslLayout({}).layout == QslLayout());

    // Window places are taken only whole.
    QStringList closing = encodeQslLayout(QslLayout(), QslWriter::Cerrar, true);
    closing[72] = QStringLiteral("x");
    QVERIFY(!decodeQslLayout(closing).layout.windows);
}

void QslCoreTest::geometry() {
    QCOMPARE(mmAPixels(90), 332);
    QCOMPARE(mmAPixels(117), 432);
    QCOMPARE(mmAPixels(150), 554);
    QslLayout l;
    QCOMPARE(qslCardGeometry(l).window, QSize(517, 432));
    QCOMPARE(qslCardGeometry(l).card, QSize(517, 332));
    QCOMPARE(qslPictureSize(l), QSize(507, 327));
    l.cardSize = 1;
    QCOMPARE(qslCardGeometry(l).window, QSize(554, 469));
    QCOMPARE(qslCardGeometry(l).card, QSize(554, 369));
    l.eqsl = true;
    QCOMPARE(qslCardGeometry(l).window, QSize(1034, 728));
    QCOMPARE(qslSmtpSecurity(465), net::SmtpSecurity::ImplicitTls);
    QCOMPARE(qslSmtpSecurity(587), net::SmtpSecurity::StartTls);
    QCOMPARE(qslSmtpSecurity(25), net::SmtpSecurity::StartTls);
    QCOMPARE(qslSmtpSecurity(2525), net::SmtpSecurity::Plain);
}

void QslCoreTest::elementTexts() {
    QslLayout l;
    l.note1Text = QStringLiteral("Nota");
    l.customText = {QStringLiteral("País"), QStringLiteral("pais"), QStringLiteral("C.P.")};
    QStringList t = qslElementTexts(l, row(), {}, QStringLiteral("EA4ZZ"));
    QCOMPARE(t[qslMiIndicativo], QStringLiteral("EA4ZZ"));
    QCOMPARE(t[qslPara], QStringLiteral("EA1<AA>"));
    QCOMPARE(t[qslOperador], QStringLiteral("Pepe"));
    QCOMPARE(t[qslTnx], QStringLiteral("TNX"));
    QCOMPARE(t[qslNota1], QStringLiteral("Nota"));
    QCOMPARE(t[qslCustom1], QStringLiteral("España"));
    QCOMPARE(t[qslCustom2], QStringLiteral("pais")); // not the column name: shown as typed
    QCOMPARE(t[qslCustom3], QStringLiteral("28001"));
    t = qslElementTexts(l, row(), QStringLiteral("EA4OP"), QStringLiteral("EA4ZZ"));
    QCOMPARE(t[qslMiIndicativo], QStringLiteral("EA4OP"));
}

void QslCoreTest::addressCheck_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("simple");
    QTest::addColumn<bool>("safe");
    QTest::newRow("five characters") << "a@b.c" << false << false;
    QTest::newRow("at sign first") << "@bb.cc" << false << false;
    QTest::newRow("two at signs") << "a@b@c.de" << false << false;
    QTest::newRow("no full stop") << "ana@examplecom" << false << false;
    QTest::newRow("one character after the stop") << "ana@example.c" << false << false;
    QTest::newRow("seven, the least that passes") << "a@bb.cc" << true << true;
    QTest::newRow("blank passes the plain check only") << "a b@bb.cc" << true << false;
    QTest::newRow("header smuggling") << "a@bb.cc>\r\nBcc: x@y.zz" << false << false;
    QTest::newRow("list separator") << "ab;c@bb.cc" << true << false;
}

void QslCoreTest::addressCheck() {
    QFETCH(QString, address);
    QFETCH(bool, simple);
    QFETCH(bool, safe);
    QCOMPARE(ValidarEmailSimple(address), simple);
    QCOMPARE(isSafeMailAddress(address), safe);
}

void QslCoreTest::mailMessage() {
    const QString html = qslMailHtml(row(), QStringLiteral("https://example.org/razidoruvo-2/"));
    QVERIFY(html.contains(QStringLiteral("EA1&lt;AA&gt;")));
    QVERIFY(html.contains(QStringLiteral("Ana &amp; Co")));
    QVERIFY(html.contains(QStringLiteral("<img src=\"cid:Qsl\" class=\"documento\" alt=\"\">")));
    QVERIFY(html.indexOf(QStringLiteral("Para:")) < html.indexOf(QStringLiteral("Modo:")));
    QVERIFY(html.contains(QStringLiteral(
        "<a href=\"https://example.org/razidoruvo-2/\" target=\"_blank\">RAZIdoruvo</a></p>")));
    // No page set, or something that is no web address: the program is named, unlinked.
    for (const QString& page :
         {QString(), QStringLiteral("javascript:alert(1)"), QStringLiteral("razidoruvo")}) {
        const QString unlinked = qslMailHtml(row(), page);
        QVERIFY(unlinked.contains(QStringLiteral("trav&eacute;s del RAZIdoruvo</p>")));
        QVERIFY(!unlinked.contains(QStringLiteral("<a ")));
    }

    QslMail mail;
    mail.fromAddress = QStringLiteral("ea4zz@example.org");
    mail.fromName = QStringLiteral("Ana Muñoz");
    mail.to = QStringLiteral("ea1aa@example.org");
    mail.subject = QStringLiteral("Confirmación de QSO con EA1AA");
    mail.html = html;
    mail.jpeg = QByteArray(5000, '\xff');
    mail.date = QDateTime(QDate(2026, 3, 1), QTime(10, 15, 0), Qt::UTC);
    const QByteArray m = buildQslMailMessage(mail, 0xabc);
    QVERIFY(m.contains("From: =?UTF-8?B?" + QStringLiteral("Ana Muñoz").toUtf8().toBase64() +
                       "?= <ea4zz@example.org>\r\n"));
    QVERIFY(m.contains("Subject: =?UTF-8?B?"));
    QVERIFY(m.contains("Date: Sun, 01 Mar 2026 10:15:00 +0000\r\n"));
    QVERIFY(m.contains("Message-ID: <abc."));
    QVERIFY(m.contains("Content-Type: multipart/related; boundary=\"=_zel_qsl_abc\"; type=\"text/html\""));
    QVERIFY(m.contains("Content-ID: <Qsl>\r\nContent-Disposition: inline; filename=\"qsl.jpg\""));
    QVERIFY(m.endsWith("--=_zel_qsl_abc--\r\n"));
    for (const QByteArray& line : m.split('\n'))
        QVERIFY2(line.size() <= 999, "no line longer than SMTP allows");
}

QTEST_GUILESS_MAIN(QslCoreTest)
#include "tst_qsl_core.moc"
