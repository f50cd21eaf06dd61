// The full backup archive: packing the logs folder and putting it back, and archives
// that must change nothing.
#include "services/backup/full_backup.h"

#include "platform/app_paths.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

using namespace zel;

namespace {

void put(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QByteArray get(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Every file under `root` with its content, so "nothing changed" is one comparison.
QMap<QString, QByteArray> tree(const QString& root) {
    QMap<QString, QByteArray> out;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString p = it.next();
        out.insert(QDir(root).relativeFilePath(p), get(p));
    }
    return out;
}

// An archive written entry by entry, names taken as they are.
void writeZip(const QString& path, const QList<QPair<QByteArray, QByteArray>>& entries) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    QVERIFY(z);
    QList<QByteArray> keep;
    for (const auto& [name, data] : entries) {
        keep << data;
        zip_source_t* s = zip_source_buffer(z, keep.last().constData(), zip_uint64_t(keep.last().size()), 0);
        QVERIFY(zip_file_add(z, name.constData(), s, ZIP_FL_ENC_RAW) >= 0);
    }
    QCOMPARE(zip_close(z), 0);
}

QStringList entryNames(const QString& path) {
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) return {"<unreadable>"};
    QStringList names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        names << QString::fromUtf8(st.name) + (st.comp_method == ZIP_CM_DEFLATE ? "" : " (not deflated)");
    }
    zip_discard(z);
    names.sort();
    return names;
}

struct Folders {
    QTemporaryDir dir;
    QString logs = dir.path() + "/home/logs";
    QString outside = dir.path() + "/home";
    QString archive = dir.path() + "/copia.zbk";
    Folders() { QDir().mkpath(logs); }
};

} // namespace

class TestFullBackup : public QObject {
    Q_OBJECT
  private slots:
    void proposedName();
    void roundTrip();
    void emptyFolderGivesAnEmptyArchive();
    void hostileNamesStayInTheLogsFolder_data();
    void hostileNamesStayInTheLogsFolder();
    void refusedArchivesChangeNothing_data();
    void refusedArchivesChangeNothing();
};

void TestFullBackup::proposedName() {
    const QDateTime t(QDate(2026, 12, 14), QTime(9, 5, 7));
    QCOMPARE(proposedBackupName(t, QLocale(QLocale::Spanish, QLocale::Spain)),
             QString("CopiaSeguridad_14122026_090507.zbk"));
    const QString name = proposedBackupName(t, QLocale(QLocale::English, QLocale::UnitedStates));
    QVERIFY(isBareFileName(name));
    QVERIFY(name.contains("2026"));
}

void TestFullBackup::roundTrip() {
    Folders f;
    put(f.logs + "/UNO.zlb", "cabecera uno\r\n");
    put(f.logs + "/UNO.zlg", QByteArray(5000, 'x') + "\r\n");
    put(f.logs + "/DOS.ZLB", "cabecera dos\r\n");
    put(f.logs + "/notas.txt", "no va en la copia");
    put(f.outside + "/config.ini", "[section 1]\r\n");

    const BackupOutcome made = createFullBackup(f.logs, f.archive);
    QVERIFY2(made.ok, qPrintable(made.error));
    QCOMPARE(entryNames(f.archive), QStringList({"DOS.ZLB", "UNO.zlb", "UNO.zlg"}));

    // After the backup: one log changed, one deleted, one new one created, and a log
    // copied from elsewhere with its name in other letters.
    put(f.logs + "/UNO.zlg", "cambiado");
    QFile::remove(f.logs + "/DOS.ZLB");
    put(f.logs + "/TRES.zlb", "nuevo");
    QFile::rename(f.logs + "/UNO.zlb", f.logs + "/uno.ZLB");

    const BackupOutcome back = restoreFullBackup(f.archive, f.logs);
    QVERIFY2(back.ok, qPrintable(back.error));
    QCOMPARE(back.skipped, QStringList());
    const auto now = tree(f.logs);
    QCOMPARE(now.keys(), QStringList({"DOS.ZLB", "TRES.zlb", "UNO.zlg", "notas.txt", "uno.ZLB"}));
    QCOMPARE(now["UNO.zlg"], QByteArray(5000, 'x') + "\r\n");
    QCOMPARE(now["uno.ZLB"], QByteArray("cabecera uno\r\n"));
    QCOMPARE(now["DOS.ZLB"], QByteArray("cabecera dos\r\n"));
    QCOMPARE(now["TRES.zlb"], QByteArray("nuevo"));

    // A second backup over the first replaces it whole.
    QFile::remove(f.logs + "/UNO.zlg");
    QVERIFY(createFullBackup(f.logs, f.archive).ok);
    QCOMPARE(entryNames(f.archive), QStringList({"DOS.ZLB", "TRES.zlb", "uno.ZLB"}));
}

void TestFullBackup::emptyFolderGivesAnEmptyArchive() {
    Folders f;
    QVERIFY(createFullBackup(f.logs, f.archive).ok);
    QCOMPARE(entryNames(f.archive), QStringList());
    put(f.logs + "/SIGUE.zlb", "x");
    const BackupOutcome back = restoreFullBackup(f.archive, f.logs);
    QVERIFY2(back.ok, qPrintable(back.error));
    QCOMPARE(tree(f.logs).keys(), QStringList({"SIGUE.zlb"}));
}

void TestFullBackup::hostileNamesStayInTheLogsFolder_data() {
    QTest::addColumn<QByteArray>("entry");
    QTest::addColumn<QString>("restoredAs"); // empty: skipped
    QTest::newRow("parent") << QByteArray("../evil.zlb") << "evil.zlb";
    QTest::newRow("deep parent") << QByteArray("a/../../../evil.zlg") << "evil.zlg";
    QTest::newRow("absolute") << QByteArray("/tmp/evil.zlb") << "evil.zlb";
    QTest::newRow("backslashes") << QByteArray("..\\..\\evil.zlb") << "evil.zlb";
    QTest::newRow("folder part") << QByteArray("logs/evil.zlb") << "evil.zlb";
    QTest::newRow("dot dot alone") << QByteArray("..") << "";
    QTest::newRow("hidden") << QByteArray(".zlb") << "";
    QTest::newRow("not a log") << QByteArray("../config.ini") << "";
}

void TestFullBackup::hostileNamesStayInTheLogsFolder() {
    QFETCH(QByteArray, entry);
    QFETCH(QString, restoredAs);
    Folders f;
    put(f.outside + "/config.ini", "original");
    writeZip(f.archive, {{entry, "contenido"}, {"BUENO.zlb", "bueno"}});
    const auto outsideBefore = tree(f.dir.path());

    const BackupOutcome back = restoreFullBackup(f.archive, f.logs);
    QVERIFY2(back.ok, qPrintable(back.error));
    QStringList expected = {"BUENO.zlb"};
    if (!restoredAs.isEmpty()) expected << restoredAs;
    expected.sort();
    QCOMPARE(tree(f.logs).keys(), expected);
    QCOMPARE(back.skipped.size(), restoredAs.isEmpty() ? 1 : 0);
    // Nothing outside the logs folder moved.
    auto outsideNow = tree(f.dir.path());
    for (const QString& k : outsideNow.keys()) {
        if (k.startsWith("home/logs/")) outsideNow.remove(k);
    }
    for (const QString& k : outsideBefore.keys())
        QCOMPARE(outsideNow.value(k), outsideBefore.value(k));
    QCOMPARE(outsideNow.size(), outsideBefore.size());
}

void TestFullBackup::refusedArchivesChangeNothing_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("message");
    QTest::newRow("not a zip") << "garbage"
                               << "dañada";
    QTest::newRow("empty file") << "empty"
                                << "dañada";
    QTest::newRow("truncated") << "truncated"
                               << "dañada";
    QTest::newRow("bad data") << "flipped"
                              << "dañada";
    QTest::newRow("too large") << "large"
                               << "demasiado grande";
    QTest::newRow("too large in total") << "largeTotal"
                                        << "demasiado grande";
    QTest::newRow("check refuses") << "check"
                                   << "rechazada";
}

void TestFullBackup::refusedArchivesChangeNothing() {
    QFETCH(QString, kind);
    QFETCH(QString, message);
    Folders f;
    // The archive's first entry is sound, so a half-done restore would show.
    QByteArray text;
    for (int i = 0; i < 4000; ++i)
        text += QByteArray::number(i * 7919 % 10007) + ";";
    put(f.logs + "/A.zlb", "a vieja");
    put(f.logs + "/B.zlg", text);
    QVERIFY(createFullBackup(f.logs, f.archive).ok);
    put(f.logs + "/A.zlb", "a actual");
    put(f.logs + "/B.zlg", "b actual");
    put(f.logs + "/C.zlb", "c actual");

    RestoreLimits limits;
    RestoreCheck check;
    QByteArray bytes = get(f.archive);
    if (kind == "garbage") {
        bytes = QByteArray(4096, 'Z');
    } else if (kind == "empty") {
        bytes.clear();
    } else if (kind == "truncated") {
        bytes.chop(bytes.size() / 3);
    } else if (kind == "flipped") {
        // Second entry's compressed data, past its local header.
        const int at = int(bytes.lastIndexOf("PK\x03\x04"));
        const int nameLen = uchar(bytes[at + 26]) | uchar(bytes[at + 27]) << 8;
        const int extraLen = uchar(bytes[at + 28]) | uchar(bytes[at + 29]) << 8;
        const int data = at + 30 + nameLen + extraLen;
        for (int i = 10; i < 40; ++i)
            bytes[data + i] = char(bytes[data + i] ^ 0x5A);
    } else if (kind == "large") {
        limits.maxEntryBytes = 1000;
    } else if (kind == "largeTotal") {
        limits.maxTotalBytes = qint64(text.size());
    } else if (kind == "check") {
        check = [](const QHash<QString, QString>& staged) {
            return staged.contains("B.zlg") ? QString("rechazada") : QString();
        };
    }
    put(f.archive, bytes);
    const auto before = tree(f.logs);

    const BackupOutcome back = restoreFullBackup(f.archive, f.logs, check, limits);
    QVERIFY(!back.ok);
    QVERIFY2(back.error.contains(message), qPrintable(back.error));
    QCOMPARE(tree(f.logs), before);
}

QTEST_GUILESS_MAIN(TestFullBackup)
#include "tst_full_backup.moc"
