// Callbook look-ups and logins against a local HTTPS server replaying the services'
// documented replies; the rules that read them.
#include "callbook_fixture.h"
#include "services/callbook/bulk_lookup.h"
#include "services/callbook/callbook_requests.h"
#include "services/callbook/club_replies.h"

using namespace zel;
using namespace zel::test;

class TestCallbookCore : public QObject {
    Q_OBJECT

  private slots:
    void tagValuesAreReadByPosition_data();
    void tagValuesAreReadByPosition();
    void qslRoutesAndSessions();
    void loginOutcomes_data();
    void loginOutcomes();
    void switchesSurviveARestartAndNeedAnAccount();
    void afterAddFillsOnlyEmptyCellsQrzFirst();
    void replyForAChangedOrDeletedQsoIsDropped();
    void expiredSessionLogsInOnceAndRepeatsOnce_data();
    void expiredSessionLogsInOnceAndRepeatsOnce();
    void slowReplyPastTheTimeoutChangesNothing();
    void elevenMetresAndSwitchesOffAskNothing();
    void gridMenuStartsTheColumnsAfresh();
    void gridMenuKeepsTheRowOnANonAnswer_data();
    void gridMenuKeepsTheRowOnANonAnswer();
    void valuesKeepToTheTypingRules_data();
    void valuesKeepToTheTypingRules();
    void serviceThatStopsAnsweringShowsOnItsPanel();
    void refusedAccountIsSaidAndNotRetried();
    void passingLoginErrorIsRetried();
    void tricklingReplyDoesNotHoldLaterLookups();
    void editorAndDigitalModesLookups();
    void reconnectionLogsInOnlyWhenNeeded();
    void reconnectionOfflineAndClub();
    void bulkLookupOverwritesWithQrzAndCanBeCancelled();
    void clubAndServicesReplies_data();
    void clubAndServicesReplies();
    void unconfiguredClubSaysWhatToSet();
    void untrustedCertificateIsSaidAtLogin_data();
    void untrustedCertificateIsSaidAtLogin();
};

void TestCallbookCore::untrustedCertificateIsSaidAtLogin_data() {
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("said");
    QTest::newRow("HamQTH") << int(CallbookService::HamQTH)
                            << "No se ha podido establecer una conexión segura con HamQTH: ";
    QTest::newRow("QRZ") << int(CallbookService::QRZ)
                         << "No se ha podido establecer una conexión segura con QRZ.com: ";
}

// A service whose certificate the program does not trust is not "try again later": the
// message says why, as every service's does.
void TestCallbookCore::untrustedCertificateIsSaidAtLogin() {
    QFETCH(int, service);
    QFETCH(QString, said);
    const auto s = CallbookService(service);
    CallbookFixture f;
    QString started = f.start({route(s == CallbookService::HamQTH ? "/xml.php" : "/xml/current/", {},
                                     s == CallbookService::HamQTH ? hamLoginOk() : qrzLoginOk())});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // The system's authorities only: the test server's certificate is not among them.
    f.settings.write("CAFile", "");
    QStringList failures;
    connect(f.callbooks.get(), &Callbooks::loginFailed, this, [&](const QString& m) { failures << m; });
    f.callbooks->setSwitch(s, true);
    QTRY_VERIFY_WITH_TIMEOUT(!failures.isEmpty(), 30000);
    QVERIFY2(failures[0].startsWith(said), qPrintable(failures[0]));
    QVERIFY2(failures[0].contains("certificado"), qPrintable(failures[0]));
    QVERIFY(!failures[0].contains("más tarde"));
    QVERIFY(!f.callbooks->connected(s));
}

// Without its address the club cannot be reached: the text names the key to write.
void TestCallbookCore::unconfiguredClubSaysWhatToSet() {
    const Result<QString> r =
        clubReply(CallbookEndpoints{}, QStringLiteral("EA4ZEL"), QStringLiteral("x"), nullptr);
    QVERIFY(!r.ok());
    QCOMPARE(r.error(), kClubNotConfigured);
    QVERIFY(r.error().contains(QStringLiteral("ZELServerUrl")));
    QVERIFY(r.error().contains(QStringLiteral("config.ini")));
}

void TestCallbookCore::tagValuesAreReadByPosition_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");
    QTest::newRow("plain") << "<a><nick>Petr</nick></a>"
                           << "nick"
                           << "Petr";
    QTest::newRow("entities and blanks") << "<nick>  J&amp;P &#233;&lt;x&gt; </nick>"
                                         << "nick"
                                         << "J&P é<x>";
    QTest::newRow("unknown entity kept") << "<nick>A&foo;B</nick>"
                                         << "nick"
                                         << "A&foo;B";
    QTest::newRow("no closing tag") << "<nick>Petr"
                                    << "nick"
                                    << "";
    QTest::newRow("closing before opening") << "</nick><nick>Petr"
                                            << "nick"
                                            << "";
    QTest::newRow("case matters") << "<Key>abc</Key>"
                                  << "key"
                                  << "";
    QTest::newRow("first occurrence") << "<call>A</call><call>B</call>"
                                      << "call"
                                      << "A";
}

void TestCallbookCore::tagValuesAreReadByPosition() {
    QFETCH(QString, text);
    QFETCH(QString, tag);
    QFETCH(QString, value);
    QCOMPARE(tagValue(text, tag), value);
}

void TestCallbookCore::qslRoutesAndSessions() {
    QCOMPARE(qslRouteText("<lotw>Y</lotw><qsl>N</qsl><qsldirect>Y</qsldirect><eqsl>Y</eqsl>"),
             QString("LoTW+Directa+eQSL"));
    QCOMPARE(qslRouteText("<lotw>N</lotw><qsl>?</qsl>"), QString());
    QVERIFY(!isSession("error"));
    QVERIFY(!isSession("12345"));
    QVERIFY(isSession("123456"));
    QVERIFY(isExpiredSession(CallbookService::QRZ, qrzError("Session Timeout")));
    QVERIFY(isExpiredSession(CallbookService::QRZ, qrzError("Invalid session key")));
    QVERIFY(!isExpiredSession(CallbookService::QRZ, qrzError("Not found: EA1XX")));
    QVERIFY(isExpiredSession(CallbookService::HamQTH, hamError("Session does not exist or expired")));
}

void TestCallbookCore::loginOutcomes_data() {
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("session");
    QTest::addColumn<bool>("refused"); // the service said no to the account
    QTest::newRow("HamQTH session") << int(CallbookService::HamQTH) << hamLoginOk() << 200 << true << false;
    QTest::newRow("HamQTH bad password")
        << int(CallbookService::HamQTH) << hamError("Wrong user name or password") << 200 << false << true;
    QTest::newRow("HamQTH short id") << int(CallbookService::HamQTH) << hamLoginOk("12345") << 200 << false
                                     << false;
    QTest::newRow("not XML though it holds the tag")
        << int(CallbookService::HamQTH) << "<session_id>0123456789</session_id><b>" << 200 << false << false;
    QTest::newRow("HTTP 500") << int(CallbookService::HamQTH) << hamLoginOk() << 500 << false << false;
    QTest::newRow("QRZ key") << int(CallbookService::QRZ) << qrzLoginOk() << 200 << true << false;
    QTest::newRow("QRZ bad password")
        << int(CallbookService::QRZ) << qrzError("Username/password incorrect ") << 200 << false << true;
    // A passing error of the service is no refusal of the account.
    QTest::newRow("HamQTH internal error")
        << int(CallbookService::HamQTH) << hamError("Internal error, try again later") << 200 << false
        << false;
    QTest::newRow("QRZ passing error")
        << int(CallbookService::QRZ) << qrzError("Connection refused, try again later") << 200 << false
        << false;
    QTest::newRow("QRZ non-subscriber still logs in")
        << int(CallbookService::QRZ) << qrzLoginOk().replace("Wed Jan 1 12:34:03 2027", "non-subscriber")
        << 200 << true << false;
}

void TestCallbookCore::loginOutcomes() {
    QFETCH(int, service);
    QFETCH(QString, reply);
    QFETCH(int, status);
    QFETCH(bool, session);
    QFETCH(bool, refused);
    const auto s = CallbookService(service);
    ReplayRoute r = route(s == CallbookService::HamQTH ? "/xml.php" : "/xml/current/", {}, reply);
    r.status = status;
    CallbookFixture f;
    QString started = f.start({r});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QStringList failures;
    connect(f.callbooks.get(), &Callbooks::loginFailed, this, [&](const QString& m) { failures << m; });
    connect(f.callbooks.get(), &Callbooks::accountRefused, this,
            [&](int, const QString& m) { failures << m; });
    f.callbooks->sessions().setKey(s, "oldsession123");
    f.callbooks->setSwitch(s, true);
    QTRY_VERIFY_WITH_TIMEOUT(f.callbooks->connected(s) || !failures.isEmpty(), 8000);
    QCOMPARE(f.callbooks->connected(s), session);
    QCOMPARE(f.settings.read(s == CallbookService::HamQTH ? "VerQRZ" : "VerQRZ2"),
             QString(session ? "TRUE" : "FALSE"));
    // A failed login also drops the session it replaces.
    QCOMPARE(isSession(f.callbooks->sessions().key(s)), session);
    if (!session) {
        QCOMPARE(failures.size(), 1);
        QVERIFY2(failures[0].startsWith(
                     refused ? (s == CallbookService::HamQTH ? "HamQTH ha rechazado" : "QRZ.com ha rechazado")
                             : "No ha sido posible conectarse a"),
                 qPrintable(failures[0]));
        QCOMPARE(f.callbooks->loginRefused(s), refused);
        QVERIFY(!failures[0].contains("pass"));
    }
    // The password travelled percent-encoded and whole.
    const QJsonObject q = f.server.requests().value(0)["query"].toObject();
    QCOMPARE(q.value(s == CallbookService::HamQTH ? "p" : "password").toString(),
             QString(s == CallbookService::HamQTH ? "hampass" : "qrz&pass"));
}

void TestCallbookCore::switchesSurviveARestartAndNeedAnAccount() {
    CallbookFixture f;
    QString started = f.start(workingServices({}));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(f.connectBoth());
    // A new start reads the switches back and logs in again.
    f.makeCallbooks();
    QVERIFY(f.callbooks->switchOn(CallbookService::HamQTH) && f.callbooks->switchOn(CallbookService::QRZ));
    f.callbooks->startupLogins();
    // Both logins answered before the requests are counted.
    QTRY_VERIFY_WITH_TIMEOUT(f.callbooks->connected(CallbookService::QRZ) &&
                                 f.callbooks->connected(CallbookService::HamQTH),
                             15000);
    QCOMPARE(f.callbooks->panelText(2), QString("Conectado a QRZ"));

    // Unticking asks nothing.
    const int before = f.server.requests().size();
    f.callbooks->setSwitch(CallbookService::HamQTH, false);
    QCOMPARE(f.callbooks->panelText(1), QString("Desconectado de HamQTH"));
    QCOMPARE(f.settings.read("VerQRZ"), QString("FALSE"));

    // No account: the services dialog is asked for, nothing is sent.
    f.settings.write("HamQTHPass", "");
    QList<int> missing;
    connect(f.callbooks.get(), &Callbooks::accountMissing, this, [&](int s) { missing << s; });
    f.callbooks->setSwitch(CallbookService::HamQTH, true);
    QCOMPARE(missing, QList<int>{int(CallbookService::HamQTH)});
    QVERIFY(!f.callbooks->switchOn(CallbookService::HamQTH));

    // Off line: no request, the switch turns itself off with its message.
    f.settings.write("HamQTHPass", "hampass");
    f.online = false;
    QStringList failures;
    connect(f.callbooks.get(), &Callbooks::loginFailed, this, [&](const QString& m) { failures << m; });
    f.callbooks->setSwitch(CallbookService::HamQTH, true);
    QCOMPARE(failures, QStringList{"No ha sido posible conectarse a HamQTH, pruebe de nuevo más tarde..."});
    QCOMPARE(f.settings.read("VerQRZ"), QString("FALSE"));
    QTest::qWait(100);
    QCOMPARE(f.server.requests().size(), before);
}

void TestCallbookCore::afterAddFillsOnlyEmptyCellsQrzFirst() {
    CallbookFixture f;
    QString started = f.start(workingServices({"OK7AN"}));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(f.connectBoth());
    f.setLog({{"OK7AN", "20M"}});
    f.logbook.grid().setCell(colPais, 1, "CHEQUIA");
    QStringList locators;
    connect(f.callbooks.get(), &Callbooks::locatorFound, this, [&](const QString& l) { locators << l; });
    QList<int> replaced;
    connect(&f.logbook, &Logbook::qsoReplaced, this, [&](int row) { replaced << row; });
    f.callbooks->lookupAfterChange(1);
    QVERIFY(f.idle());
    QCOMPARE(f.cell(colNombre, 1), QString("FRED L")); // QRZ wins
    QCOMPARE(f.cell(colDireccion1, 1), QString("8711 E PINNACLE PEAK RD 193"));
    QCOMPARE(f.cell(colDireccion2, 1), QString("SCOTTSDALE"));
    QCOMPARE(f.cell(colCodigoPostal, 1), QString("27711")); // HamQTH fills what is left
    QCOMPARE(f.cell(colPais, 1), QString("CHEQUIA"));       // typed by hand, kept
    QCOMPARE(f.cell(colLocator, 1), QString("JO70GG"));
    QCOMPARE(f.cell(colEmail, 1), QString("PETR@OK7AN.COM"));
    QCOMPARE(f.cell(colQSLInfo, 1), QString("LoTW+Directa+eQSL"));
    QCOMPARE(locators, QStringList{"JO70GG"});
    QCOMPARE(replaced, (QList<int>{1, 1}));
    // The look-up's own changes do not start another look-up.
    QVERIFY(!f.callbooks->applying());
    QCOMPARE(f.requestsWith("callsign"), 2);
}

void TestCallbookCore::replyForAChangedOrDeletedQsoIsDropped() {
    QList<ReplayRoute> routes = workingServices({});
    routes.prepend(route("/xml.php", {{"callsign", "EA1AAA"}}, hamFull("EA1AAA"), 0, 400));
    routes.prepend(route("/xml/current/", {{"callsign", "EA1AAA"}}, qrzError("Not found: EA1AAA"), 0, 400));
    CallbookFixture f;
    QString started = f.start(routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(f.connectBoth());
    f.setLog({{"EA1AAA", "40M"}, {"EA1AAA", "40M"}});
    f.callbooks->lookupAfterChange(1);
    f.callbooks->lookupAfterChange(2);
    QTest::qWait(100);
    f.logbook.grid().setCell(colDistintivo, 1, "EA1BBB"); // call corrected while the reply travels
    f.logbook.deleteQso(2);                               // second QSO gone
    QVERIFY(f.idle());
    for (int c = colNombre; c <= colQSLInfo; ++c)
        QVERIFY2(f.cell(c, 1).isEmpty(), qPrintable(QString::number(c)));
}

void TestCallbookCore::expiredSessionLogsInOnceAndRepeatsOnce_data() {
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("expired");
    QTest::addColumn<bool>("renewalWorks");
    QTest::newRow("QRZ invalid key") << int(CallbookService::QRZ) << qrzError("Invalid session key") << true;
    QTest::newRow("QRZ session timeout") << int(CallbookService::QRZ) << qrzError("Session Timeout") << true;
    QTest::newRow("HamQTH expired") << int(CallbookService::HamQTH)
                                    << hamError("Session does not exist or expired") << true;
    QTest::newRow("QRZ renewal refused")
        << int(CallbookService::QRZ) << qrzError("Invalid session key") << false;
}

void TestCallbookCore::expiredSessionLogsInOnceAndRepeatsOnce() {
    QFETCH(int, service);
    QFETCH(QString, expired);
    QFETCH(bool, renewalWorks);
    const auto s = CallbookService(service);
    const QString path = s == CallbookService::HamQTH ? "/xml.php" : "/xml/current/";
    CallbookFixture f;
    QString started = f.start(workingServices({"OK7AN"}));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(f.connectBoth());
    f.callbooks->setSwitch(s == CallbookService::QRZ ? CallbookService::HamQTH : CallbookService::QRZ, false);
    QList<ReplayRoute> routes = workingServices({"OK7AN"});
    routes.prepend(route(path, {{"callsign", "OK7AN"}}, expired, 1));
    if (!renewalWorks)
        routes.insert(1, route(path, {{s == CallbookService::QRZ ? "username" : "u", "ea4abc"}},
                               s == CallbookService::QRZ ? qrzError("Username/password incorrect")
                                                         : hamError("Wrong user name or password")));
    f.server.setRoutes(routes);
    const int loginsBefore = f.requestsWith(s == CallbookService::QRZ ? "username" : "u");
    f.setLog({{"OK7AN", "20M"}});
    f.callbooks->lookupAfterChange(1);
    QVERIFY(f.idle());
    QCOMPARE(f.requestsWith(s == CallbookService::QRZ ? "username" : "u") - loginsBefore, 1);
    QCOMPARE(f.requestsWith("callsign"), renewalWorks ? 2 : 1);
    QCOMPARE(f.cell(colNombre, 1).isEmpty(), !renewalWorks);
    QCOMPARE(isSession(f.callbooks->sessions().key(s)), renewalWorks);
    // The panel stays as the login state left it: a look-up never writes it.
    QVERIFY(f.callbooks->connected(s));
}

void TestCallbookCore::slowReplyPastTheTimeoutChangesNothing() {
    QList<ReplayRoute> routes = workingServices({});
    routes.prepend(route("/xml/current/", {{"callsign", "OK7AN"}}, qrzFull("OK7AN"), 0, 2500));
    routes.prepend(route("/xml.php", {{"callsign", "OK7AN"}}, hamFull("OK7AN"), 0, 2500));
    CallbookFixture f;
    QString started = f.start(routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(f.connectBoth());
    f.setLog({{"OK7AN", "20M"}});
    QElapsedTimer t;
    t.start();
    f.callbooks->lookupAfterChange(1);
    QVERIFY(f.idle());
    QVERIFY2(t.elapsed() < 4000, qPrintable(QString::number(t.elapsed()))); // two reads of about 1 s each
    QVERIFY(f.cell(colNombre, 1).isEmpty());
}

void TestCallbookCore::elevenMetresAndSwitchesOffAskNothing() {
    CallbookFixture f;
    QString started = f.start(workingServices({"14AT123"}));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(f.connectBoth());
    f.setLog({{"14AT123", "11M"}, {"14AT123", "20M"}});
    f.callbooks->lookupAfterChange(1);
    f.callbooks->setSwitch(CallbookService::HamQTH, false);
    f.callbooks->setSwitch(CallbookService::QRZ, false);
    f.callbooks->lookupAfterChange(2);
    QVERIFY(f.idle());
    QTest::qWait(100);
    QCOMPARE(f.requestsWith("callsign"), 0);
}

void TestCallbookCore::gridMenuStartsTheColumnsAfresh() {
    QList<ReplayRoute> routes = workingServices({"OK7AN"});
    routes.prepend(route("/xml.php", {{"callsign", "EA9SLO"}}, hamFull("EA9SLO"), 0, 2500));
    CallbookFixture f;
    QString started = f.start(routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    f.setLog({{"OK7AN", "20M"}, {"XX9XXX", "20M"}, {"EA9SLO", "20M"}});
    for (int row : {1, 2, 3})
        for (int c = colNombre; c <= colQSLInfo; ++c)
            f.logbook.grid().setCell(c, row, "OLD");
    // Disconnected: the row is left as it is and nothing is asked.
    f.callbooks->lookupGridRow(CallbookService::HamQTH, 1);
    QVERIFY(f.idle());
    QCOMPARE(f.cell(colNombre, 1), QString("OLD"));
    QVERIFY(f.connectBoth());
    f.callbooks->lookupGridRow(CallbookService::HamQTH, 1);
    f.callbooks->lookupGridRow(CallbookService::HamQTH, 2);
    f.callbooks->lookupGridRow(CallbookService::HamQTH, 3);
    QVERIFY(f.idle());
    QCOMPARE(f.cell(colNombre, 3), QString("OLD")); // no reply in time: nothing cleared
    QCOMPARE(f.cell(colNombre, 1), QString("PETR"));
    QCOMPARE(f.cell(colLocator, 1), QString("JO70GG"));
    for (int c = colNombre; c <= colQSLInfo; ++c) // a call the service does not know
        QVERIFY(f.cell(c, 2).isEmpty());
    // The QRZ item keeps the locator.
    f.callbooks->lookupGridRow(CallbookService::QRZ, 1);
    QVERIFY(f.idle());
    QCOMPARE(f.cell(colNombre, 1), QString("FRED L"));
    QCOMPARE(f.cell(colCodigoPostal, 1), QString());
    QCOMPARE(f.cell(colLocator, 1), QString("JO70GG"));
}

void TestCallbookCore::gridMenuKeepsTheRowOnANonAnswer_data() {
    QTest::addColumn<int>("service");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("status");
    const int ham = int(CallbookService::HamQTH), qrz = int(CallbookService::QRZ);
    const QString page = "<html><body><h1>Down for maintenance</h1><p>Back soon</body></html>";
    QTest::newRow("HamQTH maintenance page, HTTP 200") << ham << page << 200;
    QTest::newRow("HamQTH cut short") << ham << hamFull("OK7AN").left(120) << 200;
    QTest::newRow("HamQTH error body") << ham << hamError("Internal error, try later") << 200;
    QTest::newRow("HamQTH HTTP 503") << ham << hamError("Callsign not found") << 503;
    QTest::newRow("QRZ maintenance page") << qrz << page << 200;
    QTest::newRow("QRZ error body") << qrz << qrzError("Database offline") << 200;
}

void TestCallbookCore::gridMenuKeepsTheRowOnANonAnswer() {
    QFETCH(int, service);
    QFETCH(QString, reply);
    QFETCH(int, status);
    const auto s = CallbookService(service);
    QList<ReplayRoute> routes = workingServices({});
    ReplayRoute bad =
        route(s == CallbookService::HamQTH ? "/xml.php" : "/xml/current/", {{"callsign", "OK7AN"}}, reply);
    bad.status = status;
    routes.prepend(bad);
    CallbookFixture f;
    QString started = f.start(routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(f.connectBoth());
    f.setLog({{"OK7AN", "20M"}});
    for (int c = colNombre; c <= colQSLInfo; ++c)
        f.logbook.grid().setCell(c, 1, "A MANO");
    f.callbooks->lookupGridRow(s, 1);
    QVERIFY(f.idle());
    QCOMPARE(f.requestsWith("callsign"), 1);
    for (int c = colNombre; c <= colQSLInfo; ++c)
        QCOMPARE(f.cell(c, 1), QString("A MANO"));
}

void TestCallbookCore::valuesKeepToTheTypingRules_data() {
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("zip");
    QTest::addColumn<QString>("locator");
    const QString huge(200000, QLatin1Char('a'));
    QTest::newRow("a page of text as a name, two locators")
        << "<nick>" + huge + "</nick><adr_zip>27711-123</adr_zip><grid>JN11AA JN22BB</grid>"
        << QString(100, QLatin1Char('A')) << "27711"
        << "";
    QTest::newRow("a locator of 5,000 characters")
        << "<nick>Petr</nick><grid>" + QString(5000, QLatin1Char('j')) + "</grid>"
        << "PETR"
        << ""
        << "";
    QTest::newRow("eight-character locator") << "<nick>Petr</nick><grid>jo70gg42</grid>"
                                             << "PETR"
                                             << ""
                                             << "JO70GG42";
    QTest::newRow("four-character locator") << "<grid>jo70</grid>"
                                            << ""
                                            << ""
                                            << "JO70";
    QTest::newRow("letters out of range") << "<grid>ZZ70gg</grid>"
                                          << ""
                                          << ""
                                          << "";
    QTest::newRow("subsquare letters out of range") << "<grid>JO70yz</grid>"
                                                    << ""
                                                    << ""
                                                    << "";
    QTest::newRow("digits where letters go") << "<grid>JO7Agg</grid>"
                                             << ""
                                             << ""
                                             << "";
}

void TestCallbookCore::valuesKeepToTheTypingRules() {
    QFETCH(QString, fields);
    QFETCH(QString, name);
    QFETCH(QString, zip);
    QFETCH(QString, locator);
    QList<ReplayRoute> routes = workingServices({});
    routes.prepend(route("/xml.php", {{"callsign", "OK7AN"}}, hamSearch("OK7AN", fields)));
    CallbookFixture f;
    QString started = f.start(routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(f.connectBoth());
    f.callbooks->setSwitch(CallbookService::QRZ, false);
    f.setLog({{"OK7AN", "20M"}});
    QStringList locators;
    connect(f.callbooks.get(), &Callbooks::locatorFound, this, [&](const QString& l) { locators << l; });
    f.callbooks->lookupGridRow(CallbookService::HamQTH, 1);
    QVERIFY(f.idle());
    QCOMPARE(f.cell(colNombre, 1), name);
    QCOMPARE(f.cell(colCodigoPostal, 1), zip);
    QCOMPARE(f.cell(colLocator, 1), locator);
    QCOMPARE(locators, locator.isEmpty() ? QStringList() : QStringList{locator});
    // The digital-modes window gets the same values.
    std::optional<DigitalModesContact> dm;
    f.callbooks->lookupForDigitalModes("OK7AN", this, [&](DigitalModesContact c) { dm = c; });
    QVERIFY(f.idle());
    if (!name.isEmpty()) {
        QVERIFY(dm.has_value());
        QCOMPARE(dm->name, name);
        QCOMPARE(dm->locator, locator);
    }
}

void TestCallbookCore::serviceThatStopsAnsweringShowsOnItsPanel() {
    QList<ReplayRoute> routes = workingServices({"OK7AN"});
    // The look-up gets no reply in time (the read limit is about a second).
    routes.prepend(route("/xml.php", {{"callsign", "OK7AN"}}, hamFull("OK7AN"), 1, 3000));
    CallbookFixture f;
    QString started = f.start(routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(f.connectBoth());
    f.callbooks->setSwitch(CallbookService::QRZ, false);
    QStringList panels;
    connect(f.callbooks.get(), &Callbooks::panelChanged, this,
            [&](int p, const QString& t) { panels << QString::number(p) + t; });
    f.setLog({{"OK7AN", "20M"}});
    f.callbooks->lookupAfterChange(1);
    QVERIFY(f.idle());
    QCOMPARE(f.callbooks->panelText(1), QString("Desconectado de HamQTH"));
    QCOMPARE(panels, QStringList{"1Desconectado de HamQTH"});
    QVERIFY(f.cell(colNombre, 1).isEmpty());
    // The switch stays ticked, and the next run of the reconnection brings it back.
    QVERIFY(f.callbooks->switchOn(CallbookService::HamQTH));
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 10000);
    QCOMPARE(f.callbooks->panelText(1), QString("Conectado a HamQTH"));
    f.callbooks->lookupAfterChange(1);
    QVERIFY(f.idle());
    QCOMPARE(f.cell(colNombre, 1), QString("PETR"));
}

void TestCallbookCore::refusedAccountIsSaidAndNotRetried() {
    QList<ReplayRoute> routes = workingServices({});
    routes.prepend(
        route("/xml.php", {{"u", "ea4abc"}, {"p", "oldpass"}}, hamError("Wrong user name or password")));
    CallbookFixture f;
    QString started = f.start(routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QList<QPair<int, QString>> refused;
    QStringList failures;
    connect(f.callbooks.get(), &Callbooks::accountRefused, this, [&](int s, const QString& m) {
        refused.append({s, m});
    });
    connect(f.callbooks.get(), &Callbooks::loginFailed, this, [&](const QString& m) { failures << m; });
    auto logins = [&] { return f.requestsWith("u"); };

    // Ticked by the user: the refusal is said as such, not as a passing failure.
    f.settings.write("HamQTHPass", "oldpass");
    f.callbooks->setSwitch(CallbookService::HamQTH, true);
    QTRY_COMPARE_WITH_TIMEOUT(refused.size(), 1, 10000);
    QCOMPARE(refused[0].first, int(CallbookService::HamQTH));
    QVERIFY2(refused[0].second.contains("ha rechazado el usuario o la contraseña"),
             qPrintable(refused[0].second));
    QVERIFY(!refused[0].second.contains("oldpass"));
    QVERIFY(failures.isEmpty());
    QVERIFY(f.callbooks->loginRefused(CallbookService::HamQTH));

    // A password changed on the service, met by the reconnection run: said once, then not
    // asked again, run after run, until the account changes.
    f.settings.write("HamQTHPass", "hampass");
    QVERIFY(f.connectBoth());
    refused.clear();
    f.settings.write("HamQTHPass", "oldpass");
    f.callbooks->sessions().setKey(CallbookService::HamQTH, "error");
    for (int run = 0; run < 3; ++run) {
        f.callbooks->reconnectTick();
        QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 10000);
    }
    QCOMPARE(refused.size(), 1);
    QCOMPARE(f.callbooks->panelText(1), QString("Desconectado de HamQTH"));
    const int asked = logins();
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 10000);
    QCOMPARE(logins(), asked);
    // The account corrected: the next run logs in.
    f.settings.write("HamQTHPass", "hampass");
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 10000);
    QCOMPARE(logins(), asked + 1);
    QVERIFY(f.callbooks->connected(CallbookService::HamQTH));
    QVERIFY(!f.callbooks->loginRefused(CallbookService::HamQTH));
}

// "Internal error, try again later" met by the reconnection run: the account is not taken
// for refused, nothing asks the user to mend it, and the next run logs in.
void TestCallbookCore::passingLoginErrorIsRetried() {
    QList<ReplayRoute> routes = workingServices({});
    CallbookFixture f;
    QString started = f.start(routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(f.connectBoth());
    QStringList refused;
    connect(f.callbooks.get(), &Callbooks::accountRefused, this,
            [&](int, const QString& m) { refused << m; });
    ReplayRoute passing =
        route("/xml.php", {{"u", "ea4abc"}}, hamError("Internal error, try again later"), 1);
    routes.prepend(passing);
    f.server.setRoutes(routes);
    f.callbooks->sessions().setKey(CallbookService::HamQTH, "error");
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 10000);
    QVERIFY(!f.callbooks->connected(CallbookService::HamQTH));
    QVERIFY(!f.callbooks->loginRefused(CallbookService::HamQTH));
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 10000);
    QVERIFY(f.callbooks->connected(CallbookService::HamQTH));
    QVERIFY(refused.isEmpty());
}

void TestCallbookCore::tricklingReplyDoesNotHoldLaterLookups() {
    QList<ReplayRoute> routes = workingServices({"OK7AN"});
    // A reply that sends one byte every 200 ms never goes quiet long enough for the read
    // limit; it would take minutes to arrive whole.
    ReplayRoute slow = route("/xml.php", {{"callsign", "EA1SLO"}}, hamFull("EA1SLO"));
    slow.trickleMs = 200;
    routes.prepend(slow);
    CallbookFixture f;
    QString started = f.start(routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(f.connectBoth());
    f.callbooks->setSwitch(CallbookService::QRZ, false);
    f.setLog({{"EA1SLO", "20M"}, {"OK7AN", "20M"}});
    f.callbooks->lookupAfterChange(1);
    f.callbooks->lookupAfterChange(2);
    // The look-up behind it is answered well before the slow reply could be whole.
    QTRY_COMPARE_WITH_TIMEOUT(f.cell(colNombre, 2), QString("PETR"), 20000);
    QVERIFY(f.cell(colNombre, 1).isEmpty());
}

void TestCallbookCore::editorAndDigitalModesLookups() {
    QList<ReplayRoute> routes = workingServices({"OK7AN"});
    routes.prepend(route("/xml/current/", {{"callsign", "K1NS"}},
                         qrzSession("  <Callsign>\n    <call>K1NS</call>\n    <addr2>Boston</addr2>\n"
                                    "  </Callsign>\n  <Message>A subscription is required</Message>\n")));
    CallbookFixture f;
    QString started = f.start(routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(!f.callbooks->lookupForEditor("OK7AN", "20M", this, nullptr)); // nobody connected
    QVERIFY(f.connectBoth());
    QVERIFY(!f.callbooks->lookupForEditor("OK7AN", "11M", this, nullptr));
    std::optional<EditorLookup> got;
    QVERIFY(f.callbooks->lookupForEditor("OK7AN", "20M", this, [&](EditorLookup e) { got = e; }));
    QTRY_VERIFY_WITH_TIMEOUT(got.has_value(), 8000);
    QVERIFY(got->replied);
    QCOMPARE(got->call, QString("OK7AN"));
    QCOMPARE(got->cells.value(0), QString("FRED L")); // QRZ first, HamQTH fills what is left
    QCOMPARE(got->cells.value(3), QString("27711"));
    QCOMPARE(got->cells.value(5), QString("JO70GG"));
    QCOMPARE(got->notes.last(), QString("SE TERMINO DE PROCESAR HAMQTH"));

    // Digital modes: HamQTH first; a reply without a call fills nothing.
    std::optional<DigitalModesContact> dm;
    f.callbooks->lookupForDigitalModes("OK7AN", this, [&](DigitalModesContact c) { dm = c; });
    QTRY_VERIFY_WITH_TIMEOUT(dm.has_value(), 8000);
    QCOMPARE(dm->name, QString("PETR"));
    QCOMPARE(dm->locator, QString("JO70GG"));
    dm.reset();
    f.callbooks->lookupForDigitalModes("ZZ0ZZ", this, [&](DigitalModesContact c) { dm = c; });
    QVERIFY(f.idle());
    QVERIFY(!dm.has_value());
    // A non-subscriber QRZ reply with no names gives a single blank for the name.
    f.callbooks->setSwitch(CallbookService::HamQTH, false);
    f.callbooks->lookupForDigitalModes("K1NS", this, [&](DigitalModesContact c) { dm = c; });
    QTRY_VERIFY_WITH_TIMEOUT(dm.has_value(), 8000);
    QCOMPARE(dm->name, QString(" "));
    QCOMPARE(dm->city, QString("BOSTON"));
}

void TestCallbookCore::reconnectionLogsInOnlyWhenNeeded() {
    CallbookFixture f;
    QString started = f.start(workingServices({}));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // Both switches off, no club password: a run changes nothing and asks nothing.
    QStringList panels;
    connect(f.callbooks.get(), &Callbooks::panelChanged, this,
            [&](int p, const QString& t) { panels << QString::number(p) + t; });
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 8000);
    QVERIFY(panels.isEmpty());
    QCOMPARE(f.server.requests().size(), 0);

    QVERIFY(f.connectBoth());
    const int logins = f.server.requests().size();
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 8000);
    QCOMPARE(f.server.requests().size(), logins); // sessions are fresh
    f.clock.advanceMs(30 * 60 * 1000);
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 8000);
    QCOMPARE(f.server.requests().size(), logins + 2);
    // A lost session (a failed renewal) is logged in again on the next run.
    f.callbooks->sessions().setKey(CallbookService::QRZ, "error");
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 8000);
    QCOMPARE(f.server.requests().size(), logins + 3);
    QVERIFY(isSession(f.callbooks->sessions().key(CallbookService::QRZ)));
}

void TestCallbookCore::reconnectionOfflineAndClub() {
    QList<ReplayRoute> routes = workingServices({});
    ReplayRoute refused = route("/club/desktop_entra.php", {{"u", "EA4ZEL"}}, "OK", 0);
    refused.status = 500;
    routes << refused << route("/club/desktop_entra.php", {}, "TOKEN OK");
    CallbookFixture f;
    QString started = f.start(routes);
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QVERIFY(f.connectBoth());
    QList<int> flags;
    QStringList club;
    connect(f.callbooks.get(), &Callbooks::clubFlagChanged, this, [&](int v) { flags << v; });
    connect(f.callbooks.get(), &Callbooks::panelChanged, this, [&](int p, const QString& t) {
        if (p == 0) club << t;
    });
    bool passwordTyped = true;
    f.callbooks->clubPasswordFieldFilled = [&] { return passwordTyped; };
    f.settings.write("ZELUser", "EA4CLUB");
    f.settings.write("ZELPass", "x");
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 8000);
    QCOMPARE(club, QStringList{"Conectado a ZEL"});
    QCOMPARE(flags, QList<int>{1});
    // A confirmed membership is checked again only after 30 minutes.
    const int checked = f.server.requests().size();
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 8000);
    QCOMPARE(f.server.requests().size(), checked);
    // Only an HTTP 200 reply counts, whatever it says.
    f.settings.write("ZELUser", "EA4ZEL");
    f.clock.advanceMs(30 * 60 * 1000);
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 8000);
    QCOMPARE(club.last(), QString("Desconectado de ZEL"));
    QCOMPARE(flags.last(), 0);
    // Off line: every panel disconnected, flag 0, nothing asked.
    const int asked = f.server.requests().size();
    f.online = false;
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 8000);
    QCOMPARE(f.callbooks->panelText(1), QString("Desconectado de HamQTH"));
    QCOMPARE(f.callbooks->panelText(2), QString("Desconectado de QRZ"));
    QCOMPARE(f.server.requests().size(), asked);
    // Back on line: logged in again at once.
    f.online = true;
    passwordTyped = false;
    f.callbooks->reconnectTick();
    QTRY_VERIFY_WITH_TIMEOUT(!f.callbooks->reconnecting(), 8000);
    QVERIFY(f.callbooks->connected(CallbookService::QRZ) && f.callbooks->connected(CallbookService::HamQTH));
    QCOMPARE(f.server.requests().size(), asked + 2);
}

void TestCallbookCore::bulkLookupOverwritesWithQrzAndCanBeCancelled() {
    CallbookFixture f;
    QString started = f.start(workingServices({"OK7AN", "K1ABC"}));
    QVERIFY2(started.isEmpty(), qPrintable(started));
    // Empty log: fresh logins, no look-up.
    f.setLog({});
    QVERIFY(f.connectBoth());
    BulkLookup bulk(*f.callbooks, f.logbook);
    QList<int> progress;
    bool ended = false;
    connect(&bulk, &BulkLookup::progress, this, [&](int done, int) { progress << done; });
    connect(&bulk, &BulkLookup::finished, this, [&] { ended = true; });
    QVERIFY(bulk.start());
    QTRY_VERIFY_WITH_TIMEOUT(ended, 8000);
    QCOMPARE(f.requestsWith("callsign"), 0);

    f.setLog({{"OK7AN", "20M"}, {"K1ABC", "11M"}, {"OK7AN", "40M"}});
    f.logbook.grid().setCell(colNombre, 1, "A MANO");
    f.logbook.grid().setCell(colLocator, 1, "IN80");
    ended = false;
    progress.clear();
    QVERIFY(bulk.start());
    QTRY_VERIFY_WITH_TIMEOUT(ended, 8000);
    QCOMPARE(progress.last(), 3);
    QCOMPARE(f.cell(colNombre, 1), QString("FRED L"));  // QRZ overwrites
    QCOMPARE(f.cell(colLocator, 1), QString("JO70GG")); // HamQTH overwrites the locator
    QCOMPARE(f.cell(colNombre, 2), QString("FRED L"));  // 11M too
    QCOMPARE(f.requestsWith("callsign"), 6);

    // Cancel: the run stops early and says so.
    QList<ReplayRoute> slow = workingServices({});
    slow.prepend(route("/xml/current/", {{"callsign", "OK7AN"}}, qrzFull("OK7AN"), 0, 300));
    f.server.setRoutes(slow);
    bool cancelled = false;
    ended = false;
    connect(&bulk, &BulkLookup::finished, this, [&](bool c) { cancelled = c; });
    QVERIFY(bulk.start());
    QTest::qWait(100);
    bulk.cancel();
    QTRY_VERIFY_WITH_TIMEOUT(ended, 8000);
    QVERIFY(cancelled);
    QVERIFY(progress.last() < 3);
}

void TestCallbookCore::clubAndServicesReplies_data() {
    QTest::addColumn<QString>("memo");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("flag");
    QTest::addColumn<bool>("close");
    QTest::newRow("member") << "OK" << int(ClubLoginOutcome::Member) << 1 << true;
    QTest::newRow("no reply") << "Imposible" << int(ClubLoginOutcome::Unreachable) << 0 << false;
    QTest::newRow("ERROR and 0: credentials only")
        << "ERROR 0" << int(ClubLoginOutcome::BadCredentials) << -1 << false;
    QTest::newRow("no rights") << "0" << int(ClubLoginOutcome::NoRights) << 0 << true;
    QTest::newRow("anything else") << "HOLA" << int(ClubLoginOutcome::Nothing) << -1 << false;
}

void TestCallbookCore::clubAndServicesReplies() {
    QFETCH(QString, memo);
    QFETCH(int, kind);
    QFETCH(int, flag);
    QFETCH(bool, close);
    const ClubLoginOutcome o = evaluateClubLogin(memo);
    QCOMPARE(int(o.kind), kind);
    QCOMPARE(o.flag, flag);
    QCOMPARE(o.close, close);
    if (o.kind == ClubLoginOutcome::Member) QCOMPARE(o.panel0, QString("Conectado al ZEL"));

    QCOMPARE(evaluateServicesLogin(hamLoginOk().toUpper()).panel1, QString("Conectado a DB"));
    QCOMPARE(evaluateServicesLogin(hamError("Wrong").toUpper()).panel1, QString("Error en DB"));
    QCOMPARE(evaluateServicesLogin("Imposible").panel1, QString("Desconectado de BD"));
    QCOMPARE(int(evaluateServicesLogin("CONECTADO").kind), int(ServicesLoginOutcome::Nothing));
}

QTEST_GUILESS_MAIN(TestCallbookCore)
#include "tst_callbook_core.moc"
