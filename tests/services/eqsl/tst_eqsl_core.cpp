// The eQSL messages and readers, and the exchanges against the local HTTPS server
// replaying the service's documented replies.
#include "eqsl_fixture.h"
#include "logbook/logbook.h"
#include "platform/settings_store.h"
#include "services/eqsl/eqsl_service.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace zel;
using namespace zel::test;

class TestEqslCore : public QObject {
    Q_OBJECT

  private slots:
    void uploadRecord_data();
    void uploadRecord();
    void uploadReplies_data();
    void uploadReplies();
    void markupStripping_data();
    void markupStripping();
    void mailboxRequests();
    void mailboxReplies_data();
    void mailboxReplies();
    void mailboxReader();
    void mailboxFilesAsTheyCome_data();
    void mailboxFilesAsTheyCome();
    void mailboxReaderPassesOverAnUnreadableRecord();
    void cardReplies_data();
    void cardReplies();
    void markingOneAndAll();
    void uploadsMarkTheirOwnQso();
    void mailboxAndCardExchanges();
    void failedFileDownloadIsNoEmptyMailbox_data();
    void failedFileDownloadIsNoEmptyMailbox();
    void cancelledOrReplacedCardFetchEndsTheWait();
    void failedMailboxSaysWhy_data();
    void failedMailboxSaysWhy();
};

void TestEqslCore::uploadRecord_data() {
    QTest::addColumn<QString>("rst");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("expected");
    const QString head = "upload <adIF_ver:5>2.1.9 <EQSL_USER:6>ea4abc <EQSL_PSWD:4>p&s# "
                         "<PROGRAMID:11>ZEL Ridevav <BAND:3>20M <CALL:6>EA4XYZ <MODE:3>SSB "
                         "<QSO_DATE:8>20240305 <TIME_ON:4>0709 ";
    QTest::newRow("plain") << "59"
                           << "tnx" << head + "<RST_SENT:2>59 <QSLMSG:3>tnx <EOR>";
    QTest::newRow("contest exchange") << "59 001"
                                      << "tnx" << head + "<RST_SENT:6>59 001 <QSLMSG:3>tnx <EOR>";
    QTest::newRow("markup counted before escaping")
        << "59"
        << "<b>73</b>" << head + "<RST_SENT:2>59 <QSLMSG:9><b>73</b> <EOR>";
    QTest::newRow("no message") << ""
                                << "" << head + "<RST_SENT:0> <QSLMSG:26>Thank You for this QSO, 73 <EOR>";
}

void TestEqslCore::uploadRecord() {
    QFETCH(QString, rst);
    QFETCH(QString, message);
    QFETCH(QString, expected);
    const LogRow row = qsoRow(7, {"EA4XYZ", "2024/03/05", "07:09", "20M", "SSB", rst});
    const QString adif = eqslUploadAdif(row, {"ea4abc", "p&s#"}, message);
    QCOMPARE(adif, expected);
    // The whole record is one query value: nothing in it can start another parameter.
    const QUrl url = eqslUploadUrl(QUrl("https://eqsl.example:8443"), adif);
    const QByteArray query = url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemovePath);
    QVERIFY(query.startsWith("?ADIFdata=upload%20%3CadIF_ver%3A5%3E2.1.9%20"));
    for (char c : {'<', '>', ' ', '&', '#'})
        QVERIFY2(!query.mid(1).contains(c), query.constData());
    QCOMPARE(QUrl::fromPercentEncoding(query.mid(10)), adif);
    QCOMPARE(url.path(), QString("/qslcard/importADIF.cfm"));
}

void TestEqslCore::uploadReplies_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("panel");
    QTest::newRow("accepted") << uploadAccepted("EA4XYZ") << int(EqslUploadVerdict::Sent)
                              << "eQSL Enviada a EA4XYZ";
    QTest::newRow("duplicate") << uploadDuplicate() << int(EqslUploadVerdict::Duplicate)
                               << "ERROR eQSL: QSO duplicado";
    QTest::newRow("bad login") << uploadBadLogin() << int(EqslUploadVerdict::Refused) << "ERROR eQSL";
    QTest::newRow("success text without its blank")
        << "Result: 1 out of 1 records added" << int(EqslUploadVerdict::Refused) << "ERROR eQSL";
}

void TestEqslCore::uploadReplies() {
    QFETCH(QString, reply);
    QFETCH(int, kind);
    QFETCH(QString, panel);
    const EqslUploadVerdict v = evaluateEqslUpload(reply);
    QCOMPARE(int(v.kind), kind);
    QCOMPARE(v.panel, panel);
}

void TestEqslCore::markupStripping_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("tags") << "<HTML><B>Error:</B> bad</HTML>"
                          << "Error: bad";
    QTest::newRow("open without close kept") << "a <b>x</b> 3 < 4"
                                             << "a x 3 < 4";
    QTest::newRow("nothing") << ""
                             << "";
    // Words on either side of a line-breaking tag stay two words; inline tags join nothing.
    QTest::newRow("paragraphs") << "<P>The server is down for maintenance</P><P>We'll be back soon.</P>"
                                << "The server is down for maintenance We'll be back soon.";
    QTest::newRow("line break and cells") << "one<br>two</td><td>three<BR/>four"
                                          << "one two three four";
    QTest::newRow("inline tags inside a word") << "main<b>ten</b>ance <i>now</i>"
                                               << "maintenance now";
}

void TestEqslCore::markupStripping() {
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QCOMPARE(stripMarkup(text), stripped);
}

void TestEqslCore::mailboxRequests() {
    const QUrl service("https://eqsl.example");
    const EqslAccount account{"ea4abc", "p&ss w"};
    const QDate from(2024, 3, 7), to(2040, 12, 31);
    const QUrl in = eqslMailboxUrl(service, EqslMailbox::Entrada, account, from, to);
    QCOMPARE(in.path(), QString("/qslcard/DownloadInBox.cfm"));
    const QUrlQuery q(in);
    QCOMPARE(q.queryItemValue("UserName", QUrl::FullyDecoded), QString("ea4abc"));
    QCOMPARE(q.queryItemValue("Password", QUrl::FullyDecoded), QString("p&ss w"));
    QCOMPARE(q.queryItemValue("LimitDateLo", QUrl::FullyDecoded), QString("03/07/2024"));
    QCOMPARE(q.queryItemValue("LimitDateHi", QUrl::FullyDecoded), QString("12/31/2040"));
    QCOMPARE(q.queryItemValue("UnconfirmedOnly"), QString("1"));
    QVERIFY(in.toEncoded().contains("LimitDateLo=03%2F07%2F2024"));
    const QUrlQuery c(eqslMailboxUrl(service, EqslMailbox::Confirmadas, account, from, to));
    QCOMPARE(c.queryItemValue("ConfirmedOnly"), QString("1"));
    QVERIFY(!c.hasQueryItem("UnconfirmedOnly"));
    const QUrl out = eqslMailboxUrl(service, EqslMailbox::Salida, account, from, to);
    QCOMPARE(out.path(), QString("/qslcard/downloadadif.cfm"));
    QVERIFY(!QUrlQuery(out).hasQueryItem("ConfirmedOnly") && !QUrlQuery(out).hasQueryItem("UnconfirmedOnly"));

    const QUrlQuery card(eqslCardUrl(service, account, {"EA1X", "2024/03/07 09:05", "20M", "SSB", "", ""}));
    QCOMPARE(card.queryItemValue("CallsignFrom"), QString("EA1X"));
    QCOMPARE(card.queryItemValue("QSOYear") + card.queryItemValue("QSOMonth") +
                 card.queryItemValue("QSODay") + card.queryItemValue("QSOHour") +
                 card.queryItemValue("QSOMinute"),
             QString("202403070905"));
    QCOMPARE(card.queryItemValue("QSOBand") + card.queryItemValue("QSOMode"), QString("20MSSB"));
}

void TestEqslCore::mailboxReplies_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("detail");
    QTest::newRow("bad login") << "<HTML>Error: No such Username/Password found</HTML>"
                               << int(EqslMailboxVerdict::BadLogin)
                               << "Error recibiendo desde eQSL.\nComprueba usuario y contraseña...";
    QTest::newRow("no entries") << "<HTML><H3>You have no log entries</H3></HTML>"
                                << int(EqslMailboxVerdict::NoEntries)
                                << "No se han encontrado QSOs.\nComprueba la fecha \"Desde\" de las opciones "
                                   "del buzón...";
    QTest::newRow("file link") << inboxPage("ea4abc123.adi") << int(EqslMailboxVerdict::FileLink)
                               << "downloadedfiles/ea4abc123.adi";
    QTest::newRow("a link climbing out") << inboxPage("../../etc/x.adi") << int(EqslMailboxVerdict::NoLink)
                                         << "Error recibiendo desde eQSL.\nYour ADIF log file has been built "
                                            ".ADI file";
    QTest::newRow("service error") << "<HTML><BODY><B>Error:</B> Too many requests</BODY></HTML>"
                                   << int(EqslMailboxVerdict::NoLink)
                                   << "Error recibiendo desde eQSL.\nError: Too many requests";
}

void TestEqslCore::mailboxReplies() {
    QFETCH(QString, reply);
    QFETCH(int, kind);
    QFETCH(QString, detail);
    const EqslMailboxVerdict v = evaluateEqslMailbox(reply);
    QCOMPARE(int(v.kind), kind);
    QCOMPARE(kind == EqslMailboxVerdict::FileLink ? v.link : v.message, detail);
}

void TestEqslCore::mailboxReader() {
    MailboxRead read = readEqslMailboxAdif(inboxAdif().toUtf8());
    QVERIFY(read.error.isEmpty());
    QVERIFY(read.adif);
    QCOMPARE(read.rows.size(), 2); // the record without a call is skipped
    QCOMPARE(read.rows[0], (MailboxRow{"EA1X", "2024/03/07 09:05", "20M", "SSB", "57/55", "TNX 73 GL"}));
    QCOMPARE(read.rows[1], (MailboxRow{"OK7AN", "2024/03/09 11:30", "30M", "MFSK", "59/59", ""}));
    sortMailboxNewestFirst(read.rows);
    QCOMPARE(read.rows[0].value(0), QString("OK7AN"));

    // Defaults for what a record leaves out; a text without a header has no rows.
    read = readEqslMailboxAdif("<EOH><CALL:4>EA1X<EOR>");
    QCOMPARE(read.rows.value(0), (MailboxRow{"EA1X", "0000/00/00 00:00", "", "SSB", "59/59", ""}));
    QVERIFY(readEqslMailboxAdif("<CALL:4>EA1X<EOR>").rows.isEmpty());
    QVERIFY(!readEqslMailboxAdif("<HTML>404 Not Found</HTML>").adif);
    // An empty mailbox is a file with a header and no records.
    read = readEqslMailboxAdif("ADIF 2 Export from eQSL.cc\r\n<EOH>\r\n");
    QVERIFY(read.adif && read.rows.isEmpty() && read.error.isEmpty());
}

void TestEqslCore::mailboxFilesAsTheyCome_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("message");
    // The one ADIF reader folds what Windows-1252 lacks (Ł) as it does for the log.
    QTest::newRow("UTF-8, lengths in bytes")
        << QByteArray("<EOH>\r\n<CALL:5>SP9ZB <QSLMSG:12>73 de Zo\xc3\xab\xc5\x82 <BAND:3>20M<EOR>\r\n")
        << "SP9ZB"
        << "73 DE ZOËL";
    QTest::newRow("UTF-8, lengths in characters")
        << QByteArray("<EOH>\r\n<CALL:5>SP9ZB <QSLMSG:10>73 de Zo\xc3\xab\xc5\x82 <BAND:3>20M<EOR>\r\n")
        << "SP9ZB"
        << "73 DE ZOËL";
    QTest::newRow("Windows-1252") << QByteArray("<EOH><CALL:4>EA1X <QSLMSG:7>Jos\xe9 73 <EOR>") << "EA1X"
                                  << "JOSÉ 73";
    QTest::newRow("markers in lower case")
        << QByteArray("eqsl\n<eoh>\n<call:4>ea1x <qslmsg:3>tnx <eor>\n") << "EA1X"
        << "TNX";
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbf<EOH><Call:4>EA1X<QslMsg:4>Gr\xc3\xa0<EoR>")
                                     << "EA1X"
                                     << "GRÀ";
}

void TestEqslCore::mailboxFilesAsTheyCome() {
    QFETCH(QByteArray, file);
    QFETCH(QString, call);
    QFETCH(QString, message);
    const MailboxRead read = readEqslMailboxAdif(file);
    QVERIFY(read.adif);
    QCOMPARE(read.rows.size(), 1);
    QCOMPARE(read.rows[0].value(0), call);
    QCOMPARE(read.rows[0].value(5), message);
    QVERIFY(read.error.isEmpty());
}

void TestEqslCore::mailboxReaderPassesOverAnUnreadableRecord() {
    const MailboxRead read = readEqslMailboxAdif("<EOH><CALL:4>EA1X<EOR><CALL:X>EA2Y<EOR><CALL:4>EA3Z<EOR>");
    QCOMPARE(read.rows.size(), 2);
    QCOMPARE(read.rows[1].value(0), QString("EA3Z"));
    QVERIFY(read.error.contains("1 registro"));
}

void TestEqslCore::cardReplies_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("detail");
    QTest::newRow("overload")
        << "Overload, try later" << int(EqslCardVerdict::Overload)
        << "Error recibiendo desde eQSL, sobrecarga del servidor remoto, inténtelo más tarde...";
    QTest::newRow("not found") << "Error: I cannot find that log entry" << int(EqslCardVerdict::NotFound)
                               << "Error desde eQSL, no se ha podido encontrar la entrada...";
    QTest::newRow("rejected") << "Error: That QSO has been Rejected by EA1X" << int(EqslCardVerdict::Rejected)
                              << "Este QSO no ha sido aceptado por el destinatario...";
    QTest::newRow("png") << "<CENTER><img src=\"/CFFileServlet/_cf_image/_cfimg1.PNG\" alt=\"\" /></CENTER>"
                         << int(EqslCardVerdict::Image) << "/CFFileServlet/_cf_image/_cfimg1.PNG";
    QTest::newRow("jpg") << "<img src=\"/x/card.JPG\" alt=\"\" />" << int(EqslCardVerdict::Image)
                         << "/x/card.JPG";
    QTest::newRow("no picture") << "<HTML>nothing</HTML>" << int(EqslCardVerdict::NoImage)
                                << "Error recibiendo desde eQSL, la respuesta no contiene la tarjeta.";
}

void TestEqslCore::cardReplies() {
    QFETCH(QString, reply);
    QFETCH(int, kind);
    QFETCH(QString, detail);
    const EqslCardVerdict v = evaluateEqslCard(reply);
    QCOMPARE(int(v.kind), kind);
    QCOMPARE(kind == EqslCardVerdict::Image ? v.path : v.message, detail);
}

void TestEqslCore::markingOneAndAll() {
    LogGrid grid;
    grid.replaceAll(logRows({{"EA1X", "2024/03/07", "09:05", "20M", "SSB"},
                             {"OK7AN", "2024/03/09", "11:30", "30M", "FT4"},
                             {"EA1X", "2024/03/07", "18:00", "20M", "SSB"},
                             {"EA3Z", "2024/03/07", "09:05", "40M", "CW"}}));
    grid.setCell(colEQSLRecibida, 4, "Y");
    const MailboxRow ea1x{"EA1X", "2024/03/07 09:05", "20M", "SSB", "59/59", ""};
    const MailboxRow ok7an{"OK7AN", "2024/03/09 11:30", "30M", "MFSK", "59/59", ""};
    const MailboxRow ea3z{"EA3Z", "2024/03/07 09:05", "40M", "CW", "59/59", ""};

    // One at a time: the first match only, and MFSK is not read as FT4.
    MarkOutcome one = markOneReceived(grid, ea1x);
    QCOMPARE(int(one.kind), int(MarkOutcome::Marked));
    QCOMPARE(one.row, 1);
    QCOMPARE(grid.cell(colEQSLRecibida, 3), QString());
    QCOMPARE(int(markOneReceived(grid, ea1x).kind), int(MarkOutcome::AlreadyMarked));
    QCOMPARE(int(markOneReceived(grid, ok7an).kind), int(MarkOutcome::NotFound));
    QCOMPARE(int(markOneReceived(grid, ea3z).kind), int(MarkOutcome::AlreadyMarked));

    // All: every matching row, MFSK as FT4, counting only new marks.
    const MarkAllOutcome all = markAllReceived(grid, {ea1x, ok7an, ea3z, ea1x});
    QCOMPARE(all.newlyMarked, 2); // row 3 (second EA1X) and OK7AN
    for (int r : {1, 2, 3, 4})
        QCOMPARE(grid.cell(colEQSLRecibida, r), QString("Y"));
    QCOMPARE(grid.tally().yes[3], 4);
}

namespace {

struct Service {
    QTemporaryDir dir;
    SettingsStore settings;
    Logbook book;
    std::unique_ptr<EqslService> eqsl;
    QString start(ReplayServer& server, const QList<ReplayRoute>& routes) {
        const QString started = server.start(true, routes);
        if (!started.isEmpty()) return started;
        settings.open(dir.filePath("config.ini"));
        settings.write("eQSLUrl", server.url("/").toString());
        settings.write("CAFile", server.caFile());
        eqsl = std::make_unique<EqslService>(&settings, book);
        return {};
    }
};

} // namespace

void TestEqslCore::uploadsMarkTheirOwnQso() {
    ReplayServer server;
    Service s;
    QString started = s.start(server, {eqslRoute("/qslcard/importADIF.cfm", uploadAccepted("EA4XYZ"), {}, 1),
                                       eqslRoute("/qslcard/importADIF.cfm", uploadDuplicate())});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    s.book.grid().replaceAll(logRows({{"EA1X", "2024/03/05", "07:00", "20M", "SSB"},
                                      {"EA4XYZ", "2024/03/05", "07:09", "20M", "SSB", "59 001"}}));
    s.book.session().rutaLog = s.dir.filePath("LOG.zlg");
    QSignalSpy panel(s.eqsl.get(), &EqslService::panelChanged);
    QSignalSpy done(s.eqsl.get(), &EqslService::uploadFinished);

    // The QSO is found again by its number and call after the row above it went.
    QVERIFY(s.eqsl->upload(2, {"ea4abc", "clave"}, "gracias & 73"));
    s.book.deleteQso(1);
    QVERIFY(done.wait(8000));
    QCOMPARE(panel.value(0).value(1).toString(), QString("eQSL Enviada a EA4XYZ"));
    QCOMPARE(s.book.grid().cell(colEQSLEnviada, 1), QString("Y"));
    QCOMPARE(s.book.grid().cell(colQSLVia, 1), QString("Digital"));
    const QJsonObject sent = server.requests().value(0);
    QCOMPARE(sent.value("query").toObject().value("ADIFdata").toString(),
             eqslUploadAdif(qsoRow(2, {"EA4XYZ", "2024/03/05", "07:09", "20M", "SSB", "59 001"}),
                            {"ea4abc", "clave"}, "gracias & 73"));
    s.book.writer().flush();
    QFile data(s.book.session().rutaLog);
    QVERIFY(data.open(QIODevice::ReadOnly));
    QVERIFY(data.readAll().contains("Digital"));

    // The second upload of the same QSO is a duplicate: nothing changes.
    s.book.grid().setCell(colQSLVia, 1, "Bureau");
    QVERIFY(s.eqsl->upload(1, {"ea4abc", "clave"}, QString()));
    QVERIFY(done.wait(8000));
    QCOMPARE(panel.last().value(1).toString(), QString("ERROR eQSL: QSO duplicado"));
    QCOMPARE(s.book.grid().cell(colQSLVia, 1), QString("Bureau"));

    // No user: nothing is sent. An unreachable service leaves the panel as it was.
    QVERIFY(!s.eqsl->upload(1, {"", "clave"}, QString()));
    const int before = panel.size();
    server.stop();
    QVERIFY(s.eqsl->upload(1, {"ea4abc", "clave"}, QString()));
    QVERIFY(done.wait(15000));
    QCOMPARE(panel.size(), before);
}

void TestEqslCore::mailboxAndCardExchanges() {
    ReplayServer server;
    Service s;
    QList<ReplayRoute> routes{
        eqslRoute("/qslcard/DownloadInBox.cfm", "<HTML>No such Username/Password found</HTML>",
                  {{"UserName", "nadie"}}),
        eqslRoute("/qslcard/DownloadInBox.cfm", inboxPage("ea4abc1.adi"), {{"ConfirmedOnly", "1"}}),
        eqslRoute("/downloadedfiles/ea4abc1.adi", inboxAdif()),
        eqslRoute("/qslcard/GeteQSL.cfm", "<HTML>Overload</HTML>", {}, 2),
        eqslRoute("/qslcard/GeteQSL.cfm", "<img src=\"/CFFileServlet/_cf_image/card.PNG\" alt=\"\" />"),
        eqslRoute("/CFFileServlet/_cf_image/card.PNG", cardPicture()),
    };
    QString started = s.start(server, routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    s.eqsl->setOverloadRetry(20, 6);
    QSignalSpy loaded(s.eqsl.get(), &EqslService::mailboxLoaded);
    QSignalSpy failed(s.eqsl.get(), &EqslService::mailboxFailed);
    QSignalSpy cardFailed(s.eqsl.get(), &EqslService::cardFailed);
    QSignalSpy cardReady(s.eqsl.get(), &EqslService::cardReady);

    s.eqsl->loadMailbox(EqslMailbox::Entrada, {"nadie", "x"}, QDate(2024, 1, 1), QDate(2040, 12, 31));
    QVERIFY(failed.wait(8000));
    QCOMPARE(failed.value(0).value(1).toBool(), true); // the panel closes

    s.eqsl->loadMailbox(EqslMailbox::Confirmadas, {"ea4abc", "x"}, QDate(2024, 1, 1), QDate(2040, 12, 31));
    QVERIFY(loaded.wait(8000));
    const auto rows = loaded.value(0).value(0).value<QList<MailboxRow>>();
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].value(0), QString("OK7AN")); // newest first
    QVERIFY(!s.eqsl->busy());

    // An overloaded service is asked again after a pause; the picture is then fetched.
    s.eqsl->fetchCard(rows[1], {"ea4abc", "x"});
    QTRY_VERIFY_WITH_TIMEOUT(!s.eqsl->busy(), 8000);
    int cardRequests = 0;
    bool pictureAsked = false;
    for (const QJsonObject& r : server.requests()) {
        cardRequests += r.value("path").toString() == "/qslcard/GeteQSL.cfm";
        pictureAsked |= r.value("path").toString() == "/CFFileServlet/_cf_image/card.PNG";
    }
    QCOMPARE(cardRequests, 3);
    QVERIFY(pictureAsked);
    QCOMPARE(cardFailed.size(), 0);
    QCOMPARE(cardReady.value(0).value(0).toByteArray(), cardPicture().toUtf8());
    QCOMPARE(cardReady.value(0).value(1).toString(), QString("card.PNG"));

    // Still overloaded after every retry.
    routes[3].times = 0;
    server.setRoutes(routes);
    s.eqsl->setOverloadRetry(10, 2);
    s.eqsl->fetchCard(rows[1], {"ea4abc", "x"});
    QVERIFY(cardFailed.wait(8000));
    QVERIFY(cardFailed.last().value(0).toString().contains("sobrecarga"));
}

void TestEqslCore::failedFileDownloadIsNoEmptyMailbox_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("body");
    QTest::newRow("file gone") << 404 << "<HTML><BODY>File not found</BODY></HTML>";
    QTest::newRow("an error page with HTTP 200") << 200 << "<HTML><BODY>Server busy</BODY></HTML>";
}

void TestEqslCore::failedFileDownloadIsNoEmptyMailbox() {
    QFETCH(int, status);
    QFETCH(QString, body);
    ReplayServer server;
    Service s;
    ReplayRoute file = eqslRoute("/downloadedfiles/c.adi", body);
    file.status = status;
    QString started = s.start(server, {eqslRoute("/qslcard/DownloadInBox.cfm", inboxPage("c.adi")), file});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QSignalSpy loaded(s.eqsl.get(), &EqslService::mailboxLoaded);
    QSignalSpy failed(s.eqsl.get(), &EqslService::mailboxFailed);
    s.eqsl->loadMailbox(EqslMailbox::Entrada, {"ea4abc", "x"}, QDate(2024, 1, 1), QDate(2040, 12, 31));
    QVERIFY(failed.wait(10000));
    QVERIFY2(failed.value(0).value(0).toString().startsWith("Error recibiendo desde eQSL"),
             qPrintable(failed.value(0).value(0).toString()));
    QCOMPARE(failed.value(0).value(1).toBool(), false);
    QCOMPARE(loaded.size(), 0);
    QVERIFY(!s.eqsl->busy());
}

void TestEqslCore::cancelledOrReplacedCardFetchEndsTheWait() {
    ReplayServer server;
    Service s;
    QList<ReplayRoute> routes{
        eqslRoute("/qslcard/GeteQSL.cfm", "<HTML>Overload</HTML>", {{"CallsignFrom", "EA1X"}}),
        eqslRoute("/qslcard/GeteQSL.cfm", "<img src=\"/img/c.PNG\" alt=\"\" />"),
        eqslRoute("/img/c.PNG", cardPicture()),
    };
    QString started = s.start(server, routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QSignalSpy busy(s.eqsl.get(), &EqslService::busyChanged);
    QSignalSpy ready(s.eqsl.get(), &EqslService::cardReady);
    const MailboxRow overloaded{"EA1X", "2024/03/07 09:05", "20M", "SSB", "59/59", ""};
    const MailboxRow fine{"OK7AN", "2024/03/09 11:30", "30M", "FT4", "59/59", ""};
    auto cardAsks = [&] {
        int n = 0;
        for (const QJsonObject& r : server.requests())
            n += r.value("path").toString() == "/qslcard/GeteQSL.cfm";
        return n;
    };

    // Closed while an overloaded card waits to be asked again: the wait ends with it.
    s.eqsl->setOverloadRetry(60000, 6);
    s.eqsl->fetchCard(overloaded, {"ea4abc", "x"});
    QVERIFY(s.eqsl->busy());
    QTRY_COMPARE_WITH_TIMEOUT(cardAsks(), 1, 10000);
    QTest::qWait(300); // the overload reply reaches the service
    s.eqsl->cancelRequests();
    QVERIFY(!s.eqsl->busy());
    QCOMPARE(busy.last().value(0).toBool(), false);

    // Another card asked while the first waits for its retry: it replaces it, and the wait
    // ends when the new card is here.
    s.eqsl->fetchCard(overloaded, {"ea4abc", "x"});
    QTRY_COMPARE_WITH_TIMEOUT(cardAsks(), 2, 10000);
    QTest::qWait(300);
    s.eqsl->fetchCard(fine, {"ea4abc", "x"});
    QVERIFY(ready.wait(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!s.eqsl->busy(), 10000);
    QCOMPARE(busy.last().value(0).toBool(), false);
}

void TestEqslCore::failedMailboxSaysWhy_data() {
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("said");
    QTest::newRow("certificate not trusted") << "certificate"
                                             << "No se ha podido establecer una conexión segura con eQSL";
    QTest::newRow("file over the cap") << "large"
                                       << "La respuesta de eQSL supera los 32 MiB";
}

// A failure the user can act on is named: a certificate the program does not trust, or a
// mailbox larger than the program takes (ask for fewer dates), not "check your connection".
void TestEqslCore::failedMailboxSaysWhy() {
    QFETCH(QString, failure);
    QFETCH(QString, said);
    ReplayServer server;
    Service s;
    ReplayRoute file =
        eqslRoute("/downloadedfiles/c.adi", QString(failure == "large" ? 33 * 1024 * 1024 : 0, 'x'));
    QString started = s.start(server, {eqslRoute("/qslcard/DownloadInBox.cfm", inboxPage("c.adi")), file});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    if (failure == "certificate") {
        const QString other = s.dir.filePath("otra-ca.pem");
        QFile f(other);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("-----BEGIN CERTIFICATE-----\nno es un certificado\n-----END CERTIFICATE-----\n");
        f.close();
        s.settings.write("CAFile", other);
    }
    QSignalSpy failed(s.eqsl.get(), &EqslService::mailboxFailed);
    s.eqsl->loadMailbox(EqslMailbox::Entrada, {"ea4abc", "x"}, QDate(2024, 1, 1), QDate(2040, 12, 31));
    QVERIFY(failed.wait(60000));
    const QString text = failed.value(0).value(0).toString();
    QVERIFY2(text.startsWith(said), qPrintable(text));
    QVERIFY(!text.contains("compruebe su conexión"));
}

QTEST_GUILESS_MAIN(TestEqslCore)
#include "tst_eqsl_core.moc"
