// The log transfer server against the curl program, and the slave's download through
// libcurl: only the open log's files and the awards list leave the station, whatever
// folder a request names, and nothing can be written.
#include "network/sharing/log_transfer_client.h"
#include "network/sharing/log_transfer_server.h"
#include "network/sharing/sharing_settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace zel;

namespace {

constexpr int kWaitMs = 5000;

// A failed open records the test failure and returns from this helper only, so the caller goes on
// and its later comparisons fail instead.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A missing or unreadable file reads as empty, so a comparison against expected bytes fails rather
// than stopping the test.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A data file larger than one chunk, with every byte value, so a text-mode or
// truncated transfer shows.
QByteArray bigData() {
    // Because 7 and 256 share no factor, the first 256 values of i*7%256 already cover every byte
    // from 0 to 255. With the trailing mixed line ends the total is 300004 bytes, and the listing
    // test checks for exactly that size.
    QByteArray b;
    for (int i = 0; i < 300000; ++i)
        b.append(char(i * 7 % 256));
    b.append("\r\n\n\r");
    return b;
}

// Member order matters: dir is built before logs reads its path. The server listens on port 0, so
// each Master gets a free port of its own.
struct Master {
    QTemporaryDir dir;
    LogTransferServer server;
    QString logs = dir.filePath("logs");

    Master() {
        QDir().mkpath(logs);
        writeFile(logs + "/PRUEBA.zlg", bigData());
        writeFile(logs + "/PRUEBA.zlb", "PRUEBA\r\n--\r\nEA4ZZZ\r\n");
        // OTRO.zlg and config.ini are written but not served; they are the refused cases of the
        // tests below.
        writeFile(logs + "/OTRO.zlg", "not served");
        writeFile(dir.filePath("diplomas.zel"), "DIPLOMA A\r\nDIPLOMA B\r\n");
        writeFile(dir.filePath("config.ini"), "secret=1\r\n");
        server.setAccount(QString::fromLatin1(kTransferUser), QString::fromLatin1(kTransferPassword));
        // The lambda captures this, so a Master must stay where it was built.
        // failedDownloadKeepsTheLocalLog replaces this list after start().
        server.setFiles([this] {
            return QStringList{logs + "/PRUEBA.zlg", logs + "/PRUEBA.zlb", dir.filePath("diplomas.zel")};
        });
        QString error;
        // qFatal ends the whole test run, because no test here can go on without a listening
        // server.
        if (!server.start(QHostAddress::LocalHost, 0, &error)) qFatal("%s", qPrintable(error));
    }
    QString url(const QString& path) const {
        return QStringLiteral("ftp://127.0.0.1:%1%2").arg(server.port()).arg(path);
    }
};

struct CurlRun {
    // exitCode stays -1 when curl never starts or does not finish within kWaitMs, which no test
    // accepts as success.
    int exitCode = -1;
    QByteArray out;
};

// The event loop keeps running while curl talks to the server of this same thread.
CurlRun runCurl(const QStringList& args) {
    QProcess curl;
    // -s hides the progress meter and -S still reports errors. --max-time 4 lets curl give up
    // before the 5 s loop below does.
    curl.start(QStringLiteral("curl"), QStringList{"-s", "-S", "--max-time", "4"} + args);
    CurlRun run;
    if (!curl.waitForStarted(kWaitMs)) return run;
    // Polls in 10 ms steps for at most kWaitMs in all, serving pending server events at each step.
    for (int waited = 0; curl.state() != QProcess::NotRunning && waited < kWaitMs; waited += 10)
        QTest::qWait(10);
    if (curl.state() != QProcess::NotRunning) return run;
    run.exitCode = curl.exitCode();
    run.out = curl.readAllStandardOutput();
    return run;
}

QString account() {
    // Yields the user:password form that curl's -u takes.
    return QString::fromLatin1(kTransferUser) + QLatin1Char(':') + QString::fromLatin1(kTransferPassword);
}

} // namespace

class TestLogTransfer : public QObject {
    Q_OBJECT
  private slots:
    void requestedNamesBecomeBare_data();
    void requestedNamesBecomeBare();
    void curlRetrieves_data();
    void curlRetrieves();
    void listingShowsTheServedFiles();
    void nothingCanBeWrittenOrReadWithoutTheAccount();
    void longCommandLineRefusedHoweverItArrives_data();
    void longCommandLineRefusedHoweverItArrives();
    void slaveDownloadReplacesItsCopy();
    void failedDownloadKeepsTheLocalLog();
};

// Each row pairs a request with its expected last path component, after blanks are trimmed and
// both slash kinds are split on. "only dots" shows that ".." survives as a name and must then fail
// to resolve.
void TestLogTransfer::requestedNamesBecomeBare_data() {
    QTest::addColumn<QString>("requested");
    QTest::addColumn<QString>("bare");
    QTest::newRow("plain") << "PRUEBA.zlg"
                           << "PRUEBA.zlg";
    QTest::newRow("upwards") << "../../etc/passwd"
                             << "passwd";
    QTest::newRow("backslashes") << "..\\..\\logs\\PRUEBA.zlb"
                                 << "PRUEBA.zlb";
    QTest::newRow("blanks") << "  /x/ PRUEBA.zlg  "
                            << "PRUEBA.zlg";
    QTest::newRow("only dots") << "/a/.."
                               << "..";
}

void TestLogTransfer::requestedNamesBecomeBare() {
    QFETCH(QString, requested);
    QFETCH(QString, bare);
    QCOMPARE(LogTransferServer::bareRequestedName(requested), bare);
    Master m;
    // Nothing outside the served list resolves, whatever the request walks through.
    const QString resolved = m.server.resolve(bare);
    // A name resolves either to nothing or to a file under the master's temporary folder.
    QVERIFY(resolved.isEmpty() || resolved.startsWith(m.dir.path()));
    if (bare == "passwd" || bare == "..") QVERIFY(resolved.isEmpty());
}

void TestLogTransfer::curlRetrieves_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("served");
    QTest::addColumn<QString>("source"); // relative to the master's folder
    QTest::newRow("data file") << "/PRUEBA.zlg" << true << "logs/PRUEBA.zlg";
    QTest::newRow("header file") << "/PRUEBA.zlb" << true << "logs/PRUEBA.zlb";
    // The capitalised request must match diplomas.zel, so name matching is expected to ignore
    // case.
    QTest::newRow("awards list in capitals") << "/DIPLOMAS.ZEL" << true << "diplomas.zel";
    QTest::newRow("folder parts dropped") << "/../x/y/PRUEBA.zlb" << true << "logs/PRUEBA.zlb";
    QTest::newRow("traversal to a system file") << "/../../../../etc/passwd" << false << "";
    QTest::newRow("settings file") << "/../config.ini" << false << "";
    QTest::newRow("another log") << "/OTRO.zlg" << false << "";
}

void TestLogTransfer::curlRetrieves() {
    QFETCH(QString, path);
    QFETCH(bool, served);
    QFETCH(QString, source);
    Master m;
    // --path-as-is stops curl from folding the "/../" parts, so the server receives the traversal
    // exactly as written.
    const CurlRun run = runCurl({"--path-as-is", "-u", account(), m.url(path)});
    if (!served) {
        QCOMPARE(run.exitCode, 78); // remote file not found
        QVERIFY(run.out.isEmpty());
        return;
    }
    QCOMPARE(run.exitCode, 0);
    // The bytes are compared exactly, so any line-end conversion or truncation of the 300004-byte
    // file fails here.
    QCOMPARE(run.out, readFile(m.dir.filePath(source)));
}

void TestLogTransfer::listingShowsTheServedFiles() {
    Master m;
    // Both the root and an unrelated folder must list the same three served names.
    for (const QString& folder : {QStringLiteral("/"), QStringLiteral("/cualquier/carpeta/")}) {
        const CurlRun names = runCurl({"-u", account(), "--list-only", m.url(folder)});
        QCOMPARE(names.exitCode, 0);
        // curl turns the ASCII listing's line ends into its own.
        QCOMPARE(names.out, QByteArray("PRUEBA.zlg\nPRUEBA.zlb\ndiplomas.zel\n"));
    }
    // Without --list-only, curl asks for the full listing, one line per served file.
    const CurlRun dos = runCurl({"-u", account(), m.url("/")});
    QCOMPARE(dos.exitCode, 0);
    const QList<QByteArray> lines = dos.out.trimmed().split('\n');
    QCOMPARE(lines.size(), 3);
    // The data file's line must end with its size, 300004, followed by its name.
    QVERIFY(lines[0].trimmed().endsWith(" " + QByteArray::number(bigData().size()) + " PRUEBA.zlg"));
    // The second line must start with a month-day-year date and a 12-hour time such as 05-17-24
    // 09:30PM.
    QVERIFY(QRegularExpression("^\\d\\d-\\d\\d-\\d\\d  \\d\\d:\\d\\d[AP]M")
                .match(QString::fromLatin1(lines[1]))
                .hasMatch());
}

void TestLogTransfer::nothingCanBeWrittenOrReadWithoutTheAccount() {
    Master m;
    const CurlRun wrong = runCurl({"-u", "zel:otra", m.url("/PRUEBA.zlb")});
    QCOMPARE(wrong.exitCode, 67); // login denied
    QVERIFY(wrong.out.isEmpty());

    // The upload uses the right account, so only the server's refusal to write keeps the file
    // unchanged.
    QTemporaryDir local;
    writeFile(local.filePath("PRUEBA.zlb"), "overwritten");
    const CurlRun upload =
        runCurl({"-u", account(), "-T", local.filePath("PRUEBA.zlb"), m.url("/PRUEBA.zlb")});
    QVERIFY(upload.exitCode != 0);
    QCOMPARE(readFile(m.logs + "/PRUEBA.zlb"), QByteArray("PRUEBA\r\n--\r\nEA4ZZZ\r\n"));
    // The refused upload must not leave a new file in the master's folder either.
    QVERIFY(!QFile::exists(m.dir.filePath("PRUEBA.zlb")));
}

void TestLogTransfer::longCommandLineRefusedHoweverItArrives_data() {
    QTest::addColumn<int>("pieces");
    QTest::newRow("in one read") << 1;
    QTest::newRow("in pieces") << 4;
}

void TestLogTransfer::longCommandLineRefusedHoweverItArrives() {
    // The same line gets the same answer however TCP cuts it.
    QFETCH(int, pieces);
    Master m;
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, m.server.port());
    QByteArray answers;
    connect(&s, &QTcpSocket::readyRead, &s, [&] { answers += s.readAll(); });
    QTRY_VERIFY_WITH_TIMEOUT(answers.startsWith("220"), kWaitMs);
    // The line is 5000 'a' characters plus the command and CRLF: 5007 bytes in all.
    const QByteArray line = "USER " + QByteArray(5000, 'a') + "\r\n";
    // Rounds up: with 4 pieces (5007+3)/4 = 1252, giving writes of 1252, 1252, 1252 and 1251
    // bytes; with 1 piece the whole line goes in one write.
    const qsizetype piece = (line.size() + pieces - 1) / pieces;
    for (qsizetype at = 0; at < line.size(); at += piece) {
        s.write(line.mid(at, piece));
        s.flush();
        // The 20 ms gaps make the server receive each piece in a read of its own.
        if (pieces > 1) QTest::qWait(20);
    }
    // The server is expected to close the connection after refusing the line.
    QTRY_VERIFY_WITH_TIMEOUT(s.state() == QAbstractSocket::UnconnectedState, kWaitMs);
    QVERIFY2(answers.contains("500 Command line too long."), answers.constData());
    // No 331 reply means the oversized user name was never taken as a login step.
    QVERIFY(!answers.contains("331"));
}

void TestLogTransfer::slaveDownloadReplacesItsCopy() {
    Master m;
    QTemporaryDir slave;
    const QString logs = slave.filePath("logs");
    QDir().mkpath(logs);
    writeFile(logs + "/PRUEBA.zlg", "old rows");
    writeFile(logs + "/PRUEBA.zlb", "old header");

    LogTransferClient client;
    QSignalSpy done(&client, &LogTransferClient::finished);
    // The fields are host, port, user, password, log name and destination folder.
    LogDownloadRequest r{"127.0.0.1", m.server.port(), kTransferUser, kTransferPassword, "PRUEBA", logs};
    QVERIFY(client.start(r));
    // A second start while the first download runs must be refused.
    QVERIFY(!client.start(r)); // one download at a time
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWaitMs);
    QCOMPARE(done[0][0].toBool(), true);
    // Both old local files must now hold exactly the master's bytes.
    QCOMPARE(readFile(logs + "/PRUEBA.zlg"), bigData());
    QCOMPARE(readFile(logs + "/PRUEBA.zlb"), readFile(m.logs + "/PRUEBA.zlb"));
    QVERIFY(!client.busy());
    // The client must close its session once it is done, leaving the server with none.
    QTRY_COMPARE_WITH_TIMEOUT(m.server.sessionCount(), 0, kWaitMs);
}

void TestLogTransfer::failedDownloadKeepsTheLocalLog() {
    Master m;
    QTemporaryDir slave;
    const QString logs = slave.filePath("logs");
    QDir().mkpath(logs);
    writeFile(logs + "/OTRO.zlg", "local rows");
    writeFile(logs + "/OTRO.zlb", "local header");
    // The master serves PRUEBA only; a header that never arrives must not leave a
    // replaced data file beside the old header.
    m.server.setFiles([&m] { return QStringList{m.logs + "/OTRO.zlg"}; });

    LogTransferClient client;
    QSignalSpy done(&client, &LogTransferClient::finished);
    // Only OTRO.zlg is served now, so the header download is bound to fail.
    QVERIFY(client.start({"127.0.0.1", m.server.port(), kTransferUser, kTransferPassword, "OTRO", logs}));
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWaitMs);
    QCOMPARE(done[0][0].toBool(), false);
    QCOMPARE(done[0][1].toString(), QStringLiteral("el otro equipo no tiene OTRO.zlb"));
    QCOMPARE(readFile(logs + "/OTRO.zlg"), QByteArray("local rows"));
    QCOMPARE(readFile(logs + "/OTRO.zlb"), QByteArray("local header"));

    // Wrong account and no server at all.
    done.clear();
    // The same request with a wrong password must also end in failure, with a reason given.
    QVERIFY(client.start({"127.0.0.1", m.server.port(), kTransferUser, "otra", "OTRO", logs}));
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWaitMs);
    QCOMPARE(done[0][0].toBool(), false);
    QVERIFY(!done[0][1].toString().isEmpty());
    // The port is saved first so that the last attempt targets the same port once nothing listens
    // there.
    const quint16 port = m.server.port();
    m.server.stop();
    done.clear();
    QVERIFY(client.start({"127.0.0.1", port, kTransferUser, kTransferPassword, "OTRO", logs}));
    QTRY_COMPARE_WITH_TIMEOUT(done.size(), 1, kWaitMs);
    QCOMPARE(done[0][0].toBool(), false);
    // After all three failures the local header is still the original.
    QCOMPARE(readFile(logs + "/OTRO.zlb"), QByteArray("local header"));
}

// The tests need an event loop but no widgets.
QTEST_GUILESS_MAIN(TestLogTransfer)
#include "tst_log_transfer.moc"
