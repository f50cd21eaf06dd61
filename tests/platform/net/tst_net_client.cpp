// The network layer against real peers on loopback: the replay server over HTTP and
// HTTPS, pyftpdlib and aiosmtpd.
#include "peers/peer_process.h"
#include "peers/replay_server.h"
#include "platform/net/net_client.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

using namespace zel;
using namespace zel::net;
using zel::test::PeerProcess;
using zel::test::ReplayRoute;
using zel::test::ReplayServer;

namespace {

// Waits (bounded) for a NetClient callback and keeps what it got.
template <typename T> struct Outcome {
    std::optional<Result<T>> result;
    QThread* thread = nullptr;
    std::function<void(Result<T>)> callback() {
        return [this](Result<T> r) {
            thread = QThread::currentThread();
            result = std::move(r);
        };
    }
    bool wait(int ms = 5000) {
        QElapsedTimer t;
        t.start();
        while (!result && t.elapsed() < ms)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return bool(result);
    }
};

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestNetClient : public QObject {
    Q_OBJECT

  private slots:
    void httpRepliesReachTheCallerQueued_data();
    void httpRepliesReachTheCallerQueued();
    void postSendsItsBodyAndStatusIsKept();
    void failuresSayWhyInSpanish_data();
    void failuresSayWhyInSpanish();
    void cancelStopsAWaitingRequestAtOnce();
    void noCallbackAfterTheContextIsGone();
    void ftpUploadAndDownloadKeepEveryByte();
    void ftpRefusesABadLoginAndAMissingFile();
    void smtpDeliversTheWholeMessage_data();
    void smtpDeliversTheWholeMessage();
    void smtpRefusesWhatCannotBeSentSafely();
};

void TestNetClient::httpRepliesReachTheCallerQueued_data() {
    QTest::addColumn<bool>("https");
    QTest::newRow("http") << false;
    QTest::newRow("https, own authority") << true;
}

void TestNetClient::httpRepliesReachTheCallerQueued() {
    QFETCH(bool, https);
    ReplayServer server;
    ReplayRoute route;
    route.path = "/xml.php";
    route.query = QJsonObject{{"callsign", "EA4/K1ABC ñ&x"}};
    route.body = "<HamQTH><search><nick>Juan</nick></search></HamQTH>";
    route.headers = QJsonObject{{"Content-Type", "text/xml"}};
    const QString started = server.start(https, {route});
    QVERIFY2(started.isEmpty(), qPrintable(started));

    NetClient client;
    if (https) client.setTlsOptions({server.caFile()});
    HttpRequest request;
    request.url = withQuery(server.url("/xml.php"), {{"callsign", QString::fromUtf8("EA4/K1ABC ñ&x")}});
    Outcome<HttpReply> out;
    client.http(request, this, out.callback());
    QVERIFY(!out.result); // never called back from inside the call
    QVERIFY(out.wait());
    QVERIFY2(out.result->ok(), qPrintable(out.result->error()));
    QCOMPARE(out.thread, QThread::currentThread());
    QCOMPARE(out.result->value().status, 200);
    QCOMPARE(out.result->value().body, route.body.toUtf8());
    QCOMPARE(out.result->value().header("content-type"), QByteArray("text/xml"));
    QCOMPARE(client.pending(), 0);
    const auto requests = server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests[0]["query"].toObject()["callsign"].toString(), QString::fromUtf8("EA4/K1ABC ñ&x"));
}

void TestNetClient::postSendsItsBodyAndStatusIsKept() {
    ReplayServer server;
    ReplayRoute ok;
    ok.path = "/login";
    ok.method = "POST";
    ok.body = "1";
    ReplayRoute missing;
    missing.path = "/gone";
    missing.status = 404;
    missing.body = "no";
    const QString started = server.start(false, {ok, missing});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    NetClient client;

    HttpRequest post;
    post.url = server.url("/login");
    post.method = "POST";
    post.body = "user=EA1ABC&pass=x%26y";
    post.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    Outcome<HttpReply> a;
    client.http(post, this, a.callback());
    QVERIFY(a.wait());
    QVERIFY2(a.result->ok(), qPrintable(a.result->error()));
    QCOMPARE(a.result->value().body, QByteArray("1"));
    QCOMPARE(server.requests().value(0)["query"].toObject()["pass"].toString(), QString("x&y"));

    // A status other than 200 is a reply, not a network failure: the caller judges it.
    HttpRequest get;
    get.url = server.url("/gone");
    Outcome<HttpReply> b;
    client.http(get, this, b.callback());
    QVERIFY(b.wait());
    QVERIFY(b.result->ok());
    QCOMPARE(b.result->value().status, 404);
}

void TestNetClient::failuresSayWhyInSpanish_data() {
    QTest::addColumn<QString>("scenario");
    QTest::addColumn<int>("failure");
    QTest::addColumn<QString>("words");
    QTest::newRow("slow reply past the read time-out")
        << "slow" << int(Failure::Timeout) << "no responde a tiempo";
    QTest::newRow("refused connection") << "refused" << int(Failure::Refused) << "No se puede conectar";
    QTest::newRow("certificate nobody vouches for")
        << "untrusted" << int(Failure::Certificate) << "certificado";
    QTest::newRow("certificate of another server")
        << "othercert" << int(Failure::Certificate) << "certificado";
    QTest::newRow("reply larger than allowed") << "large" << int(Failure::TooLarge) << "demasiado grande";
    QTest::newRow("not a web address") << "badurl" << int(Failure::BadRequest) << "no es válida";
}

void TestNetClient::failuresSayWhyInSpanish() {
    QFETCH(QString, scenario);
    QFETCH(int, failure);
    QFETCH(QString, words);
    ReplayServer server;
    ReplayRoute slow;
    slow.path = "/slow";
    slow.delayMs = 2500;
    slow.body = "late";
    ReplayRoute large;
    large.path = "/large";
    large.body = QString(5000, 'x');
    const bool https = scenario == "untrusted" || scenario == "othercert";
    const QString started = server.start(https, {slow, large});
    QVERIFY2(started.isEmpty(), qPrintable(started));

    NetClient client;
    HttpRequest request;
    // Tight limits only where the time-out is what is looked at: a certificate is judged in
    // the handshake, which a busy machine may slow far past a second.
    const bool timed = scenario == "slow";
    request.limits.connectTimeoutMs = timed ? 1100 : 20000;
    request.limits.readTimeoutMs = timed ? 1000 : 20000;
    request.url = server.url("/slow");
    QTemporaryDir other;
    if (scenario == "refused") {
        QTcpServer probe;
        QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
        request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/").arg(probe.serverPort()));
        probe.close();
    } else if (scenario == "othercert") {
        QVERIFY(zel::test::makeTestCertificate(other.path(), "other"));
        client.setTlsOptions({other.filePath("other.pem")});
    } else if (scenario == "large") {
        request.url = server.url("/large");
        request.limits.maxReplyBytes = 1000;
    } else if (scenario == "badurl") {
        request.url = QUrl("file:///etc/passwd");
    }
    Outcome<HttpReply> out;
    client.http(request, this, out.callback());
    QVERIFY(out.wait(30000));
    QVERIFY(!out.result->ok());
    // (A time-out that had waited for the late reply would have brought it: the code says
    // the client gave up first, whatever the machine's speed.)
    QCOMPARE(out.result->code(), failure);
    QVERIFY2(out.result->error().contains(words), qPrintable(out.result->error()));
}

void TestNetClient::cancelStopsAWaitingRequestAtOnce() {
    ReplayServer server;
    ReplayRoute slow;
    slow.path = "/slow";
    slow.delayMs = 4000;
    const QString started = server.start(false, {slow});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    NetClient client;
    HttpRequest request;
    request.url = server.url("/slow");
    Outcome<HttpReply> out;
    const NetTicket ticket = client.http(request, this, out.callback());
    QTest::qWait(200);
    QElapsedTimer took;
    took.start();
    ticket.cancel();
    QVERIFY(out.wait());
    QCOMPARE(out.result->code(), int(Failure::Cancelled));
    QCOMPARE(out.result->error(), QString("Operación cancelada."));
    QVERIFY(took.elapsed() < 1000);
}

void TestNetClient::noCallbackAfterTheContextIsGone() {
    ReplayServer server;
    ReplayRoute slow;
    slow.path = "/slow";
    slow.delayMs = 300;
    const QString started = server.start(false, {slow});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    NetClient client;
    bool called = false;
    {
        QObject context;
        HttpRequest request;
        request.url = server.url("/slow");
        client.http(request, &context, [&called](Result<HttpReply>) { called = true; });
    }
    QTRY_COMPARE_WITH_TIMEOUT(client.pending(), 0, 5000);
    QVERIFY(!called);

    // Destroying the client with a call in flight cancels it and waits, without a callback.
    auto doomed = std::make_unique<NetClient>();
    HttpRequest request;
    request.url = server.url("/slow");
    doomed->http(request, this, [&called](Result<HttpReply>) { called = true; });
    doomed.reset();
    QCoreApplication::processEvents();
    QVERIFY(!called);
}

void TestNetClient::ftpUploadAndDownloadKeepEveryByte() {
    QTemporaryDir root;
    PeerProcess ftp;
    const QString started =
        ftp.start("ftp_peer.py", {"--root", root.path(), "--user", "ea4abc", "--password", "clave secreta"});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QByteArray data;
    for (int i = 0; i < 200000; ++i)
        data.append(char(i * 7 % 256));
    data.append("\r\nline\nend\r");

    NetClient client;
    FtpUpload up;
    up.url = QUrl(QStringLiteral("ftp://127.0.0.1:%1/copia%20log.zip").arg(ftp.port()));
    up.user = "ea4abc";
    up.password = "clave secreta";
    up.data = data;
    Outcome<Done> sent;
    client.ftpUpload(up, this, sent.callback());
    QVERIFY(sent.wait());
    QVERIFY2(sent.result->ok(), qPrintable(sent.result->error()));
    QCOMPARE(readFile(QDir(root.path()).filePath("copia log.zip")), data);

    FtpDownload down;
    down.url = up.url;
    down.user = up.user;
    down.password = up.password;
    Outcome<QByteArray> got;
    client.ftpDownload(down, this, got.callback());
    QVERIFY(got.wait());
    QVERIFY2(got.result->ok(), qPrintable(got.result->error()));
    QCOMPARE(got.result->value(), data);
}

void TestNetClient::ftpRefusesABadLoginAndAMissingFile() {
    QTemporaryDir root;
    PeerProcess ftp;
    const QString started =
        ftp.start("ftp_peer.py", {"--root", root.path(), "--user", "u", "--password", "p"});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    NetClient client;
    FtpDownload down;
    down.url = QUrl(QStringLiteral("ftp://127.0.0.1:%1/nada.zip").arg(ftp.port()));
    down.user = "u";
    down.password = "wrong";
    Outcome<QByteArray> bad;
    client.ftpDownload(down, this, bad.callback());
    QVERIFY(bad.wait(8000));
    QCOMPARE(bad.result->code(), int(Failure::Login));
    QVERIFY(!bad.result->error().contains("wrong"));

    down.password = "p";
    Outcome<QByteArray> missing;
    client.ftpDownload(down, this, missing.callback());
    QVERIFY(missing.wait());
    QCOMPARE(missing.result->code(), int(Failure::RemoteFile));
}

void TestNetClient::smtpDeliversTheWholeMessage_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("security");
    QTest::addColumn<bool>("login");
    QTest::newRow("plain") << "plain" << int(SmtpSecurity::Plain) << false;
    QTest::newRow("STARTTLS with login") << "starttls" << int(SmtpSecurity::StartTls) << true;
    QTest::newRow("implicit TLS with login") << "tls" << int(SmtpSecurity::ImplicitTls) << true;
}

void TestNetClient::smtpDeliversTheWholeMessage() {
    QFETCH(QString, mode);
    QFETCH(int, security);
    QFETCH(bool, login);
    QTemporaryDir dir;
    QVERIFY(zel::test::makeTestCertificate(dir.path()));
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    QStringList args{"--outdir", out,
                     "--mode",   mode,
                     "--cert",   dir.filePath("peer.pem"),
                     "--key",    dir.filePath("peer.key")};
    if (login)
        args << "--user"
             << "ea4abc"
             << "--password"
             << "pw";
    PeerProcess smtp;
    const QString started = smtp.start("smtp_peer.py", args);
    QVERIFY2(started.isEmpty(), qPrintable(started));

    NetClient client;
    client.setTlsOptions({dir.filePath("peer.pem")});
    SmtpMail mail;
    mail.host = "127.0.0.1";
    mail.port = smtp.port();
    mail.security = SmtpSecurity(security);
    if (login) {
        mail.user = "ea4abc";
        mail.password = "pw";
    }
    mail.from = "ea4abc@example.org";
    mail.to = {"ea1xyz@example.org", "ea7zzz@example.org"};
    // A line that is a lone dot would end the message early if it were not escaped;
    // bare LF line ends must travel as CR LF.
    mail.message = "From: <ea4abc@example.org>\nTo: <ea1xyz@example.org>\nSubject: QSL\n\n"
                   "Hola,\n.\n..dos puntos\nQSL 73\n";
    Outcome<Done> sent;
    client.smtp(mail, this, sent.callback());
    QVERIFY(sent.wait(8000));
    QVERIFY2(sent.result->ok(), qPrintable(sent.result->error()));
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(QDir(out).filePath("1.eml")), 3000);
    QCOMPARE(readFile(QDir(out).filePath("1.eml")), withCrLf(mail.message));
    const QJsonObject envelope = QJsonDocument::fromJson(readFile(QDir(out).filePath("1.env"))).object();
    QCOMPARE(envelope["from"].toString(), mail.from);
    QCOMPARE(envelope["to"].toArray().size(), 2);
}

void TestNetClient::smtpRefusesWhatCannotBeSentSafely() {
    QTemporaryDir dir;
    QVERIFY(zel::test::makeTestCertificate(dir.path()));
    const QString out = dir.filePath("out");
    QVERIFY(QDir().mkpath(out));
    PeerProcess plain;
    QString started = plain.start("smtp_peer.py", {"--outdir", out, "--mode", "plain"});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    PeerProcess tls;
    started = tls.start("smtp_peer.py", {"--outdir", out, "--mode", "tls", "--cert", dir.filePath("peer.pem"),
                                         "--key", dir.filePath("peer.key")});
    QVERIFY2(started.isEmpty(), qPrintable(started));
    NetClient client;

    SmtpMail mail;
    mail.host = "127.0.0.1";
    mail.from = "a@example.org";
    mail.to = {"b@example.org"};
    mail.message = "Subject: x\n\ny\n";

    // STARTTLS asked of a server that does not offer it: nothing goes out in the clear.
    mail.port = plain.port();
    mail.security = SmtpSecurity::StartTls;
    Outcome<Done> a;
    client.smtp(mail, this, a.callback());
    QVERIFY(a.wait(8000));
    QCOMPARE(a.result->code(), int(Failure::NoSecureChannel));

    // A server whose certificate nobody vouches for.
    mail.port = tls.port();
    mail.security = SmtpSecurity::ImplicitTls;
    Outcome<Done> b;
    client.smtp(mail, this, b.callback());
    QVERIFY(b.wait(8000));
    QCOMPARE(b.result->code(), int(Failure::Certificate));

    // A recipient that would smuggle a second command.
    mail.port = plain.port();
    mail.security = SmtpSecurity::Plain;
    mail.to = {"b@example.org>\r\nRCPT TO:<c@example.org"};
    Outcome<Done> c;
    client.smtp(mail, this, c.callback());
    QVERIFY(c.wait());
    QCOMPARE(c.result->code(), int(Failure::BadRequest));
    QVERIFY(QDir(out).entryList({"*.eml"}).isEmpty());
}

QTEST_GUILESS_MAIN(TestNetClient)
#include "tst_net_client.moc"
