// Copies of log books on the club's FTP server: the names that are accepted, and upload,
// list, download and delete against pyftpdlib.
#include "cloud_fixture.h"
#include "logbook/log_opening.h"
#include "services/cloud/cloud_backup.h"

#include <QtTest>

using namespace zel;
using namespace zel::test;

class TestCloudBackup : public QObject {
    Q_OBJECT

  private slots:
    void names_data();
    void names();
    void hostileListing();
    void clubUsers_data();
    void clubUsers();
    void uploadListDownloadDelete();
    void unsoundCopyLeavesTheLocalLog();
};

void TestCloudBackup::names_data() {
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("local");
    QTest::newRow("copy") << "20240307_0905_Dx.zlb"
                          << "Dx.zlb";
    QTest::newRow("upper-case extension") << "20240307_0905_Dx.ZLB"
                                          << "Dx.ZLB";
    QTest::newRow("blank in the name") << "20240307_0905_Mi Log.zlb"
                                       << "Mi Log.zlb";
    QTest::newRow("data file") << "20240307_0905_Dx.zlg"
                               << "";
    QTest::newRow("no prefix") << "Dx.zlb"
                               << "";
    QTest::newRow("short prefix") << "2024037_0905_Dx.zlb"
                                  << "";
    QTest::newRow("climbing out") << "20240307_0905_../x.zlb"
                                  << "";
    QTest::newRow("path") << "20240307_0905_a/x.zlb"
                          << "";
    QTest::newRow("absolute") << "/web/logs/ea4/20240307_0905_Dx.zlb"
                              << "";
    QTest::newRow("backslash") << "20240307_0905_..\\x.zlb"
                               << "";
    QTest::newRow("hidden") << "20240307_0905_.zlb"
                            << "";
}

void TestCloudBackup::names() {
    QFETCH(QString, remote);
    QFETCH(QString, local);
    QString got;
    QCOMPARE(parseBackupHeaderName(remote, &got), !local.isEmpty());
    QCOMPARE(got, local);
    QCOMPARE(backupPrefix(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 59))), QString("20240307_0905_"));
    QCOMPARE(dataNameOf("20240307_0905_Dx.zlb"), QString("20240307_0905_Dx.zlg"));
    QCOMPARE(dataNameOf("20240307_0905_DX.ZLB"), QString("20240307_0905_DX.ZLG"));
}

void TestCloudBackup::hostileListing() {
    const QByteArray listing =
        "20240307_0905_Dx.zlg\r\n20240307_0905_Dx.zlb\r\n../x.zlg\r\n../20240101_0000_x.zlb\r\n"
        "/etc/20240101_0000_y.zlb\r\n20240101_0000_Otro.ZLB\r\n\r\n";
    QCOMPARE(backupHeadersInListing(listing),
             (QStringList{"20240101_0000_Otro.ZLB", "20240307_0905_Dx.zlb"}));
}

void TestCloudBackup::clubUsers_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<bool>("safe");
    QTest::newRow("call") << "EA4ABCZEL" << true;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("slash") << "EA4/ABC" << false;
    QTest::newRow("dots") << ".." << false;
    QTest::newRow("dots inside") << "a..b" << false;
    QTest::newRow("line break") << "EA4\r\nDELE x" << false;
}

void TestCloudBackup::clubUsers() {
    QFETCH(QString, user);
    QFETCH(bool, safe);
    QCOMPARE(isSafeClubUser(user), safe);
}

void TestCloudBackup::uploadListDownloadDelete() {
    ClubFtp ftp;
    QString started = ftp.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QTemporaryDir home;
    SettingsStore settings;
    settings.open(home.filePath("config.ini"));
    CloudBackup backup(&settings);

    // Not configured: said so, nothing sent.
    Status status = Status::failure("sin respuesta");
    backup.upload("EA4ABC", "x.zlg", "x.zlb", QDateTime::currentDateTime(), [&](Status r) { status = r; });
    QCOMPARE(status.error(), kCloudNotConfigured);

    ftp.configure(settings);
    const QString local = home.filePath("local");
    writeLogPair(local, "Dx", {"EA1X", "OK7AN"});
    bool finished = false;
    backup.upload("EA4ABC", local + "/Dx.zlg", local + "/Dx.zlb", QDateTime(QDate(2024, 3, 7), QTime(9, 5)),
                  [&](Status r) {
                      status = r;
                      finished = true;
                  });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 8000);
    QVERIFY2(status.ok(), qPrintable(status.error()));
    QCOMPARE(fileBytes(ftp.member("EA4ABC") + "/20240307_0905_Dx.zlg"), fileBytes(local + "/Dx.zlg"));
    QCOMPARE(fileBytes(ftp.member("EA4ABC") + "/20240307_0905_Dx.zlb"), fileBytes(local + "/Dx.zlb"));

    // A refused user name never reaches the server.
    finished = false;
    backup.upload("../EA4ABC", local + "/Dx.zlg", local + "/Dx.zlb", QDateTime::currentDateTime(),
                  [&](Status r) {
                      status = r;
                      finished = true;
                  });
    QVERIFY(finished && !status.ok());

    // The list holds the header copies only; a first visit makes the folder.
    QFile::copy(ftp.member("EA4ABC") + "/20240307_0905_Dx.zlb", ftp.member("EA4ABC") + "/notas.txt");
    Result<QStringList> listed = Result<QStringList>::failure("sin respuesta");
    finished = false;
    backup.list("EA4ABC", [&](Result<QStringList> r) {
        listed = r;
        finished = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 8000);
    QVERIFY2(listed.ok(), qPrintable(listed.error()));
    QCOMPARE(listed.value(), QStringList{"20240307_0905_Dx.zlb"});
    finished = false;
    backup.list("EA7NEW", [&](Result<QStringList> r) {
        listed = r;
        finished = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 8000);
    QVERIFY2(listed.ok(), qPrintable(listed.error()));
    QVERIFY(listed.value().isEmpty());
    QVERIFY(QFileInfo(ftp.member("EA7NEW")).isDir());

    // The download replaces an older local pair of that name.
    const QString logs = home.filePath("logs");
    writeLogPair(logs, "Dx", {"VIEJO"});
    finished = false;
    backup.download("EA4ABC", "20240307_0905_Dx.zlb", logs, [&](Status r) {
        status = r;
        finished = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 8000);
    QVERIFY2(status.ok(), qPrintable(status.error()));
    const OpenedLog opened = readLogFiles(logs + "/Dx.zlb");
    QVERIFY2(opened.ok, qPrintable(opened.error));
    QCOMPARE(fileBytes(logs + "/Dx.zlg"), fileBytes(local + "/Dx.zlg"));
    QCOMPARE(QDir(logs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"Dx.zlb", "Dx.zlg"}));

    // Delete takes both files.
    finished = false;
    backup.remove("EA4ABC", "20240307_0905_Dx.zlb", [&](Status r) {
        status = r;
        finished = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 8000);
    QVERIFY2(status.ok(), qPrintable(status.error()));
    QCOMPARE(QDir(ftp.member("EA4ABC")).entryList(QDir::Files), QStringList{"notas.txt"});
    // Deleting what is gone is a failure the user reads.
    finished = false;
    backup.remove("EA4ABC", "20240307_0905_Dx.zlb", [&](Status r) {
        status = r;
        finished = true;
    });
    QTRY_VERIFY_WITH_TIMEOUT(finished, 8000);
    QVERIFY(!status.ok() && !status.error().isEmpty());
}

void TestCloudBackup::unsoundCopyLeavesTheLocalLog() {
    ClubFtp ftp;
    QString started = ftp.start();
    QVERIFY2(started.isEmpty(), qPrintable(started));
    QTemporaryDir home;
    SettingsStore settings;
    settings.open(home.filePath("config.ini"));
    ftp.configure(settings);
    CloudBackup backup(&settings);
    QDir().mkpath(ftp.member("EA4ABC"));
    writeLogPair(ftp.member("EA4ABC"), "20240307_0905_Dx", {"EA1X"});
    QFile broken(ftp.member("EA4ABC") + "/20240307_0905_Dx.zlg");
    QVERIFY(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("no es un log\r\n");
    broken.close();
    QFile::copy(ftp.member("EA4ABC") + "/20240307_0905_Dx.zlb",
                ftp.member("EA4ABC") + "/20240308_1000_Solo.zlb");

    const QString logs = home.filePath("logs");
    writeLogPair(logs, "Dx", {"VIEJO"});
    const QByteArray before = fileBytes(logs + "/Dx.zlg");
    for (const QString& copy : {QString("20240307_0905_Dx.zlb"), QString("20240308_1000_Solo.zlb")}) {
        Status status = succeeded();
        bool finished = false;
        backup.download("EA4ABC", copy, logs, [&](Status r) {
            status = r;
            finished = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(finished, 8000);
        QVERIFY(!status.ok() && !status.error().isEmpty());
    }
    QCOMPARE(fileBytes(logs + "/Dx.zlg"), before);
    QCOMPARE(QDir(logs).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"Dx.zlb", "Dx.zlg"}));
}

QTEST_GUILESS_MAIN(TestCloudBackup)
#include "tst_cloud_backup.moc"
