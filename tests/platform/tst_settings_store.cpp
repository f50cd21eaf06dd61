// config.ini: one section, keys without case, values verbatim, every write atomic and
// private, safe from worker threads; a failed save is reported every time, until one is
// written; what the file holds besides our section is kept.
#include "platform/settings_store.h"
#include "support/file_bytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace zel;
using zel::test::readAll;
using zel::test::writeBytes;

namespace {

struct Reports {
    QStringList kinds, messages;
    std::function<void(const QString&, const QString&)> handler() {
        return [this](const QString& k, const QString& m) {
            kinds << k;
            messages << m;
        };
    }
};

} // namespace

class TestSettingsStore : public QObject {
    Q_OBJECT
  private slots:
    void keysMatchWithoutCase();
    void valuesComeBackVerbatim_data();
    void valuesComeBackVerbatim();
    void fileLayoutAndMode();
    void readsFileEditedOnWindows();
    void eachLineKeepsItsOwnEncoding_data();
    void eachLineKeepsItsOwnEncoding();
    void concurrentWritesKeepEveryValue();
    void failedWritesAreEachReportedAndKeptInMemory_data();
    void failedWritesAreEachReportedAndKeptInMemory();
    void otherSectionsAndCommentsAreKept();
    void readFailureIsReportedOnce();
};

void TestSettingsStore::keysMatchWithoutCase() {
    QTemporaryDir dir;
    SettingsStore s;
    QVERIFY(s.open(dir.filePath("config.ini")));
    bool ok = false;
    QCOMPARE(s.read("Callsign", &ok), QString());
    QVERIFY(ok); // a key never written is empty, not an error
    QVERIFY(s.write("LastBand", "3"));
    QCOMPARE(s.read("lastband"), QString("3"));
    QCOMPARE(s.read("LASTBAND"), QString("3"));
    QVERIFY(s.write("LASTBAND", "5"));
    QCOMPARE(s.read("LastBand"), QString("5"));
    QCOMPARE(s.keys(), QStringList{"LastBand"});
    // The file holds one entry for the key, under the spelling first written.
    SettingsStore again;
    QVERIFY(again.open(dir.filePath("config.ini")));
    QCOMPARE(again.read("lAsTbAnD"), QString("5"));
    QCOMPARE(again.keys(), QStringList{"LastBand"});
}

void TestSettingsStore::valuesComeBackVerbatim_data() {
    QTest::addColumn<QString>("value");
    QTest::newRow("outside the code page") << QStringLiteral("Ω 東京 😀 ЖЁ");
    QTest::newRow("accents and euro") << QStringLiteral("José Peña €");
    QTest::newRow("blanks around") << QStringLiteral("  dos blancos  ");
    QTest::newRow("equals and semicolon") << QStringLiteral("a=b;c [x]");
    QTest::newRow("windows path") << QStringLiteral("C:\\ZEL\\logo.png");
    QTest::newRow("empty") << QString();
}

void TestSettingsStore::valuesComeBackVerbatim() {
    QFETCH(QString, value);
    QTemporaryDir dir;
    {
        SettingsStore s;
        QVERIFY(s.open(dir.filePath("config.ini")));
        QVERIFY(s.write("Comentario", value));
        QCOMPARE(s.read("Comentario"), value);
    }
    SettingsStore s;
    QVERIFY(s.open(dir.filePath("config.ini")));
    QCOMPARE(s.read("comentario"), value);
}

void TestSettingsStore::fileLayoutAndMode() {
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    SettingsStore s;
    QVERIFY(s.open(path));
    QVERIFY(s.write("VerQRZ", "FALSE"));
    // Written at once, without any save call.
    QCOMPARE(readAll(path), QByteArray("[section 1]\r\nVerQRZ=FALSE\r\n"));
    QVERIFY(s.write("Name", "José"));
    QCOMPARE(readAll(path), QByteArray("[section 1]\r\nVerQRZ=FALSE\r\nName=Jos\xc3\xa9\r\n"));
    QCOMPARE(QFileInfo(path).permissions() & ~(QFile::ReadUser | QFile::WriteUser),
             QFile::ReadOwner | QFile::WriteOwner);
    // A line break would split the entry; it becomes a blank.
    QVERIFY(s.write("Comentario", "uno\r\ndos"));
    SettingsStore again;
    QVERIFY(again.open(path));
    QCOMPARE(again.read("Comentario"), QString("uno  dos"));
    QCOMPARE(again.keys().size(), 3);
}

void TestSettingsStore::readsFileEditedOnWindows() {
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    QVERIFY(writeBytes(path, "Suelta=1\r\n[otra]\r\nCallsign=NO\r\n[Section 1]\r\n; nota\r\n"
                             "Callsign=EA1ABC\r\nName=Jos\xe9\r\n  Locator = IN72\r\n"
                             "sin igual\r\n[otra]\r\nEmail=no@no\r\n"));
    SettingsStore s;
    QVERIFY(s.open(path));
    QCOMPARE(s.read("Callsign"), QString("EA1ABC"));
    QCOMPARE(s.read("Name"), QString("José"));
    QCOMPARE(s.read("locator"), QString(" IN72"));
    QCOMPARE(s.read("Suelta"), QString());
    QCOMPARE(s.read("Email"), QString());
}

void TestSettingsStore::eachLineKeepsItsOwnEncoding_data() {
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("expected"); // key=value as read, in file order
    // One line in the Windows code page among UTF-8 ones (a value pasted in an editor
    // that saved it so) must not turn the UTF-8 ones into mojibake, nor the other way.
    QTest::newRow("one Windows-1252 line among UTF-8")
        << QByteArray("[section 1]\r\nCiudad=A Coru\xc3\xb1"
                      "a\r\nNombre=Jos\xe9\r\nConcurso=A\xc3\xb1o Nuevo\r\n")
        << QStringList{"Ciudad=A Coruña", "Nombre=José", "Concurso=Año Nuevo"};
    QTest::newRow("bare LF, no final line end")
        << QByteArray("[section 1]\nNombre=Jos\xe9\nCiudad=M\xc3\xa1laga")
        << QStringList{"Nombre=José", "Ciudad=Málaga"};
    QTest::newRow("lone CR") << QByteArray("[section 1]\rCiudad=C\xc3\xa1"
                                           "diz\rPais=Espa\xf1"
                                           "a\r")
                             << QStringList{"Ciudad=Cádiz", "Pais=España"};
    QTest::newRow("euro sign both ways")
        << QByteArray("[section 1]\r\nPrecio=5 \x80\r\nCoste=7 \xe2\x82\xac\r\n")
        << QStringList{"Precio=5 €", "Coste=7 €"};
    // A damaged line whose key is nothing but control characters names no key.
    QTest::newRow("key of control characters")
        << QByteArray("[section 1]\r\n\x01\x02=basura\r\n\x1b=mas\r\n \t =nada\r\nNombre=Ana\r\n")
        << QStringList{"Nombre=Ana"};
}

void TestSettingsStore::eachLineKeepsItsOwnEncoding() {
    QFETCH(QByteArray, file);
    QFETCH(QStringList, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    QVERIFY(writeBytes(path, file));
    SettingsStore s;
    QVERIFY(s.open(path));
    auto contents = [](const SettingsStore& store) {
        QStringList out;
        for (const QString& k : store.keys())
            out << k + '=' + store.read(k);
        return out;
    };
    QCOMPARE(contents(s), expected);
    QCOMPARE(s.read(QString()), QString());
    // A rewrite stores every value as it was read, in UTF-8, and reads back the same.
    QVERIFY(s.write("Otra", "Ñandú"));
    SettingsStore again;
    QVERIFY(again.open(path));
    QCOMPARE(contents(again), expected + QStringList{"Otra=Ñandú"});
    QByteArray utf8 = "[section 1]\r\n";
    for (const QString& line : expected + QStringList{"Otra=Ñandú"})
        utf8 += line.toUtf8() + "\r\n";
    QCOMPARE(readAll(path), utf8);
}

void TestSettingsStore::concurrentWritesKeepEveryValue() {
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    SettingsStore s;
    QVERIFY(s.open(path));
    Reports reports;
    s.setFailureHandler(reports.handler());
    constexpr int kThreads = 6, kWrites = 40;
    std::atomic<int> failures{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([&s, &failures, t] {
            for (int i = 0; i < kWrites; ++i) {
                if (!s.write(QStringLiteral("Key%1_%2").arg(t).arg(i % 5),
                             QStringLiteral("v%1-%2").arg(t).arg(i)))
                    ++failures;
                s.read(QStringLiteral("KEY%1_0").arg((t + 1) % kThreads));
            }
        }));
        threads.back()->start();
    }
    for (auto& th : threads)
        QVERIFY(th->wait(60000));
    QCOMPARE(failures.load(), 0);
    QVERIFY(reports.kinds.isEmpty());
    SettingsStore again;
    QVERIFY(again.open(path));
    QCOMPARE(again.keys().size(), kThreads * 5);
    for (int t = 0; t < kThreads; ++t) {
        for (int k = 0; k < 5; ++k)
            QCOMPARE(again.read(QStringLiteral("key%1_%2").arg(t).arg(k)),
                     QStringLiteral("v%1-%2").arg(t).arg(kWrites - 5 + k));
    }
    // Nothing but the file itself is left in the folder.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"config.ini"});
}

void TestSettingsStore::failedWritesAreEachReportedAndKeptInMemory_data() {
    QTest::addColumn<bool>("readOnlyFile");
    // The folder going away stops root as well; a read-only file only stops other users.
    QTest::newRow("folder gone") << false;
    QTest::newRow("read-only file") << true;
}

void TestSettingsStore::failedWritesAreEachReportedAndKeptInMemory() {
    QFETCH(bool, readOnlyFile);
    if (readOnlyFile && ::geteuid() == 0) QSKIP("root writes read-only files");
    QTemporaryDir dir;
    const QString home = dir.filePath("home");
    QVERIFY(QDir().mkpath(home));
    const QString path = home + "/config.ini";
    SettingsStore s;
    QVERIFY(s.open(path));
    Reports reports;
    s.setFailureHandler(reports.handler());
    QList<bool> saves;
    s.setSaveHandler([&](bool saved, const QString& error) {
        saves << saved;
        if (!saved) reports.messages << error;
    });
    QVERIFY(s.write("Height", "700"));
    QVERIFY(!s.unsaved());
    if (readOnlyFile) {
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        QVERIFY(QFile::setPermissions(home, QFile::ReadOwner | QFile::ExeOwner));
    } else {
        QVERIFY(QDir(home).removeRecursively());
    }
    QVERIFY(!s.write("Width", "900"));
    QVERIFY(!s.write("Left", "10"));
    // Every failed save is told, and the store knows it is behind the file until one is written.
    QCOMPARE(saves, (QList<bool>{true, false, false}));
    QVERIFY(reports.kinds.isEmpty());
    QString error;
    QVERIFY(s.unsaved(&error));
    QVERIFY(!error.isEmpty());
    QVERIFY(!s.saveAgain());
    // The running program keeps what the user chose.
    QCOMPARE(s.read("Width"), QString("900"));
    QCOMPARE(s.read("height"), QString("700"));
    // Once the file can be written again, a retry stores everything held in memory.
    if (readOnlyFile) {
        QVERIFY(QFile::setPermissions(home, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
    } else {
        QVERIFY(QDir().mkpath(home));
    }
    QVERIFY(s.saveAgain());
    QVERIFY(!s.unsaved());
    SettingsStore again;
    QVERIFY(again.open(path));
    QCOMPARE(again.read("Width"), QString("900"));
    QCOMPARE(again.read("Left"), QString("10"));
    QCOMPARE(saves.size(), 3); // the retry's outcome is its caller's
}

// Sections of other programs or of the user, and ";" comment lines, come back as they were.
void TestSettingsStore::otherSectionsAndCommentsAreKept() {
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    const QByteArray before = "; ajustes de la estacion\r\n"
                              "[Otra]\r\nClave=valor con \xe9\r\n\r\n"
                              "[section 1]\r\n; no tocar\r\nCallsign=EA4ZZ\r\n"
                              "[Ventanas]\r\n; por ventana\r\nAlto=300\r\n";
    QVERIFY(writeBytes(path, before));
    SettingsStore s;
    QVERIFY(s.open(path));
    QCOMPARE(s.keys(), QStringList{"Callsign"});
    QCOMPARE(s.read("Alto"), QString());
    QVERIFY(s.write("Name", "Ana"));
    QCOMPARE(readAll(path), QByteArray("; ajustes de la estacion\r\n"
                                       "[Otra]\r\nClave=valor con \xe9\r\n\r\n"
                                       "[section 1]\r\n; no tocar\r\nCallsign=EA4ZZ\r\nName=Ana\r\n"
                                       "[Ventanas]\r\n; por ventana\r\nAlto=300\r\n"));
    // A file without our section gets it after what was there.
    QVERIFY(writeBytes(path, "[Otra]\r\nA=1\r\n"));
    QVERIFY(s.open(path));
    QVERIFY(s.write("Name", "Ana"));
    QCOMPARE(readAll(path), QByteArray("[Otra]\r\nA=1\r\n[section 1]\r\nName=Ana\r\n"));
}

void TestSettingsStore::readFailureIsReportedOnce() {
    QTemporaryDir dir;
    Reports reports;
    SettingsStore s;
    s.setFailureHandler(reports.handler());
    // A config.ini that cannot be read (a folder in its place).
    QVERIFY(QDir(dir.path()).mkdir("config.ini"));
    QVERIFY(!s.open(dir.filePath("config.ini")));
    bool ok = true;
    QCOMPARE(s.read("Callsign", &ok), QString());
    QVERIFY(!ok);
    s.read("Name");
    QCOMPARE(reports.kinds, QStringList{"read"});
    QCOMPARE(reports.messages.first(),
             QString("No se ha podido acceder al registro. Cierre y vuelva a abrir el programa..."));
    // After the confirmed close the store answers nothing and writes nothing.
    SettingsStore closed;
    QVERIFY(closed.open(dir.filePath("other.ini")));
    closed.close();
    QVERIFY(!closed.write("windows", "0"));
    QVERIFY(!QFileInfo::exists(dir.filePath("other.ini")));
}

QTEST_GUILESS_MAIN(TestSettingsStore)
#include "tst_settings_store.moc"
