// API datagrams as other programs send them, and the QSO datagram this program sends.
#include "network/api_datagram.h"

#include <QTest>

using namespace zel;

namespace {
const QByteArray kFt8 =
    "<call:6>EA1ABC <gridsquare:4>IN73 <mode:3>FT8 <rst_sent:3>-10 <rst_rcvd:3>-12 "
    "<qso_date:8>20261214 <time_on:6>101500 <qso_date_off:8>20261214 <time_off:6>101600 "
    "<band:3>20m <freq:9>14.074000 <station_callsign:6>EA4XYZ <my_gridsquare:6>IN80DK <eor>";
const QByteArray kFt4 = "<call:6>EA1ABC <gridsquare:4>IN73 <mode:4>MFSK <submode:3>FT4 <rst_sent:3>-10 "
                        "<rst_rcvd:3>-12 <qso_date:8>20261214 <time_on:6>101500 <qso_date_off:8>20261214 "
                        "<time_off:6>101600 <band:3>20m <freq:9>14.080000 <station_callsign:6>EA4XYZ "
                        "<my_gridsquare:6>IN80DK <eor>";
} // namespace

class TestApiDatagram : public QObject {
    Q_OBJECT
  private slots:
    void ft8ProgramsLoggedContact_data();
    void ft8ProgramsLoggedContact();
    void refused_data();
    void refused();
    void onlyTheFirstRecordCounts();
    void headerAndTypeIndicators();
    void envelopesAndHeaderText_data();
    void envelopesAndHeaderText();
    void textEncodings_data();
    void textEncodings();
    void qsoDatagramCarriesTheRow();
};

void TestApiDatagram::ft8ProgramsLoggedContact_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<QString>("freq");
    QTest::newRow("FT8") << kFt8 << "FT8"
                         << "14.074000";
    QTest::newRow("FT4 as MFSK submode") << kFt4 << "FT4"
                                         << "14.080000";
}

void TestApiDatagram::ft8ProgramsLoggedContact() {
    QFETCH(QByteArray, datagram);
    QFETCH(QString, mode);
    QFETCH(QString, freq);
    const ApiDatagramResult r = parseApiDatagram(datagram);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.qso.call, QStringLiteral("EA1ABC"));
    QCOMPARE(r.qso.band.value(), QStringLiteral("20M"));
    QCOMPARE(r.qso.mode.value(), mode);
    QCOMPARE(r.qso.frequency.value(), freq);
    QCOMPARE(r.qso.dateText.value(), QStringLiteral("2026/12/14"));
    QCOMPARE(r.qso.timeText.value(), QStringLiteral("10:15"));
    QCOMPARE(r.qso.rstSent.value(), QStringLiteral("-10"));
    QCOMPARE(r.qso.rstReceived.value(), QStringLiteral("-12"));
    QCOMPARE(r.qso.gridsquare.value(), QStringLiteral("IN73"));
    QVERIFY(!r.qso.comment);
}

void TestApiDatagram::refused_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::newRow("no CALL") << QByteArray("<band:3>20m <mode:3>FT8 <eor>");
    QTest::newRow("CALL only inside a comment") << QByteArray("<comment:12>CALL EA1ABC! <mode:3>FT8 <eor>");
    QTest::newRow("empty CALL") << QByteArray("<call:0> <mode:3>FT8 <eor>");
    QTest::newRow("blank CALL") << QByteArray("<call:2>   <mode:3>FT8 <eor>");
    QTest::newRow("date of 6 digits") << QByteArray("<call:6>EA1ABC <qso_date:6>261214 <eor>");
    QTest::newRow("date not digits") << QByteArray("<call:6>EA1ABC <qso_date:8>2026-1-4 <eor>");
    QTest::newRow("time of 5 digits") << QByteArray("<call:6>EA1ABC <time_on:5>10150 <eor>");
    QTest::newRow("negative length") << QByteArray("<call:-6>EA1ABC <eor>");
    QTest::newRow("length past the end") << QByteArray("<call:6>EA1ABC <comment:400>hola");
    QTest::newRow("oversized length") << QByteArray("<call:6>EA1ABC <comment:4294967296>hola");
}

void TestApiDatagram::refused() {
    QFETCH(QByteArray, datagram);
    const ApiDatagramResult r = parseApiDatagram(datagram);
    QVERIFY(!r.ok);
    QVERIFY(!r.error.isEmpty());
    QVERIFY(refusedDatagramText(r.error).startsWith(QStringLiteral("Datos API no válidos (")));
}

void TestApiDatagram::onlyTheFirstRecordCounts() {
    const ApiDatagramResult r =
        parseApiDatagram("<call:6>EA1ABC <mode:3>FT8 <eor><call:6>EA9ZZZ <mode:3>FT4 <band:3>40m <eor>");
    QVERIFY(r.ok);
    QCOMPARE(r.qso.call, QStringLiteral("EA1ABC"));
    QCOMPARE(r.qso.mode.value(), QStringLiteral("FT8"));
    QVERIFY(!r.qso.band); // the second record lends nothing to the first
}

void TestApiDatagram::headerAndTypeIndicators() {
    const ApiDatagramResult r =
        parseApiDatagram("WSJT-X ADIF Export\n<adif_ver:5>3.1.0\n<programid:6>WSJT-X\n<EOH>\n"
                         "<CALL:6:S>EA1ABC<FREQ:9:N>14.074000<TIME_ON:4:T>1015<EOR>");
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.qso.call, QStringLiteral("EA1ABC"));
    QCOMPARE(r.qso.frequency.value(), QStringLiteral("14.074000"));
    QCOMPARE(r.qso.timeText.value(), QStringLiteral("10:15"));
}

void TestApiDatagram::envelopesAndHeaderText_data() {
    QTest::addColumn<QByteArray>("datagram");
    const QByteArray record = "<call:6>EA1ABC <mode:4>MFSK <submode:3>FT4 <eor>";
    // The envelope some programs and bridges send, as a sync message wraps its fields.
    QTest::newRow("command and parameters")
        << "<command:3>Log <parameters:" + QByteArray::number(record.size()) + ">" + record + " ";
    QTest::newRow("header text with a word in brackets") << "Log from <JTDX> via bridge\n<EOH>\n" + record;
    QTest::newRow("free text with a lone <") << "a < b <EOH>" + record;
}

void TestApiDatagram::envelopesAndHeaderText() {
    QFETCH(QByteArray, datagram);
    const ApiDatagramResult r = parseApiDatagram(datagram);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.qso.call, QStringLiteral("EA1ABC"));
    QCOMPARE(r.qso.mode.value(), QStringLiteral("FT4"));
}

void TestApiDatagram::textEncodings_data() {
    QTest::addColumn<QByteArray>("datagram");
    QTest::addColumn<QString>("comment");
    QTest::newRow("UTF-8, length in characters") << QByteArray("<call:6>EA1ABC <comment:7>Espa\xC3\xB1"
                                                               "a! <eor>")
                                                 << QString::fromUtf8("ESPAÑA!");
    QTest::newRow("UTF-8, length in bytes") << QByteArray("<call:6>EA1ABC <comment:8>Espa\xC3\xB1"
                                                          "a! <eor>")
                                            << QString::fromUtf8("ESPAÑA!");
    QTest::newRow("Windows-1252") << QByteArray("<call:6>EA1ABC <comment:7>Espa\xF1"
                                                "a! <eor>")
                                  << QString::fromUtf8("ESPAÑA!");
    QTest::newRow("Windows-1252 euro")
        << QByteArray("<call:6>EA1ABC <comment:2>5\x80 <eor>") << QString::fromUtf8("5€");
}

void TestApiDatagram::textEncodings() {
    QFETCH(QByteArray, datagram);
    QFETCH(QString, comment);
    const ApiDatagramResult r = parseApiDatagram(datagram);
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.qso.comment.value(), comment);
}

void TestApiDatagram::qsoDatagramCarriesTheRow() {
    LogRow row = LogGrid::emptyRow();
    row[colBanda] = "20M";
    row[colDistintivo] = "EA1ABC";
    row[colFrecuencia] = "14.074";
    row[colModo] = "FT8";
    row[colFecha] = "2026/12/14";
    row[colUTC] = "10:15";
    row[colRSTEnviado] = "-10";
    row[colRSTRecibido] = "-12";
    row[colOperador] = "EA4XYZ";
    QCOMPARE(qsoDatagram(row),
             QByteArray("<BAND:3>20M <CALL:6>EA1ABC <FREQ:6>14.074 <MODE:3>FT8 "
                        "<QSO_DATE:8>20261214 <TIME_ON:6>101500 <RST_SENT:3>-10 <RST_RCVD:3>-12 "
                        "<STATION_CALLSIGN:6>EA4XYZ <COMMENT:0> <EOR>"));
    row[colRSTEnviado] = "59 012";
    row[colComentarios] = QString::fromUtf8("Año ł");
    QCOMPARE(qsoDatagram(row),
             QByteArray("<BAND:3>20M <CALL:6>EA1ABC <FREQ:6>14.074 <MODE:3>FT8 "
                        "<QSO_DATE:8>20261214 <TIME_ON:6>101500 <RST_SENT:6>59 012 <RST_RCVD:3>-12 "
                        "<STATION_CALLSIGN:6>EA4XYZ <COMMENT:5>A\xF1o l <EOR>"));
}

QTEST_GUILESS_MAIN(TestApiDatagram)
#include "tst_api_datagram.moc"
