// The one atomic write: a write that fails at any step says so and leaves the old file
// whole, on a really full file system as well as on a write the kernel refuses; the
// temporaries of saves that were killed are cleared, never one a save is still writing.
#include "logbook/log_files.h"
#include "logbook/log_writer.h"
#include "platform/atomic_file.h"
#include "platform/settings_store.h"
#include "support/file_bytes.h"
#include "support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

using namespace zel;
using zel::test::readAll;
using zel::test::writeBytes;

namespace {

QByteArray pattern(qsizetype size, char seed) {
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = static_cast<char>('a' + (seed + i) % 26);
    return out;
}

// Writes until the file system has no byte left, ending with single bytes so no partial
// page stays free.
bool fillUp(const QString& path) {
    const int fd =
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const QByteArray chunk(64 * 1024, 'f');
    qsizetype size = chunk.size();
    bool full = false;
    while (!full) {
        const ssize_t n = ::write(fd, chunk.constData(), static_cast<size_t>(size));
        if (n >= 0) continue;
        if (errno != ENOSPC) break;
        if (size == 1)
            full = true;
        else
            size /= 2;
    }
    ::close(fd);
    return full;
}

// Each test on the small file system starts from an empty one, whatever the last left.
void emptyOut(const QString& mountPoint) {
    QDir dir(mountPoint);
    for (const QFileInfo& e :
         dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        if (e.isDir() && !e.isSymLink())
            QDir(e.filePath()).removeRecursively();
        else
            QFile::remove(e.filePath());
    }
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT
  private slots:
    void initTestCase();
    void cleanupTestCase();
    void fullFileSystemKeepsTheOriginal_data();
    void fullFileSystemKeepsTheOriginal();
    void fullDiskReachesEveryCaller();
    void refusedWriteKeepsTheOriginal_data();
    void refusedWriteKeepsTheOriginal();
    void keepsTheModeOfTheFileItReplaces();
    void staleTemporariesOfTheTargetAreRemoved();
    void concurrentSavesNeverRemoveEachOthersTemporary();

  private:
    QTemporaryDir base_;
    QString mountPoint_;
    QString noMountReason_;
};

void TestAtomicFile::initTestCase() {
    QVERIFY(base_.isValid());
    mountPoint_ = base_.filePath("small");
    QVERIFY(QDir().mkpath(mountPoint_));
    // A small file system of its own, so "full" is real and harms nothing else.
    if (::mount("zel-test", QFile::encodeName(mountPoint_).constData(), "tmpfs",
                MS_NOSUID | MS_NODEV | MS_NOEXEC, "size=512k,mode=0700") != 0) {
        noMountReason_ = QStringLiteral("a small tmpfs cannot be mounted here (%1); mounting needs root or "
                                        "CAP_SYS_ADMIN")
                             .arg(QString::fromLocal8Bit(std::strerror(errno)));
        mountPoint_.clear();
    }
}

void TestAtomicFile::cleanupTestCase() {
    if (!mountPoint_.isEmpty()) ::umount2(QFile::encodeName(mountPoint_).constData(), MNT_DETACH);
}

void TestAtomicFile::fullFileSystemKeepsTheOriginal_data() {
    QTest::addColumn<int>("size");
    // Qt's file device buffers 16 KiB: below it the bytes reach the disk only when the
    // file is closed, above it while writing. Both must fail the same way.
    QTest::newRow("1 byte") << 1;
    QTest::newRow("1 KiB") << 1024;
    QTest::newRow("15 KiB") << 15 * 1024;
    QTest::newRow("16 KiB - 1") << 16 * 1024 - 1;
    QTest::newRow("17 KiB") << 17 * 1024;
    QTest::newRow("200 KiB") << 200 * 1024;
}

void TestAtomicFile::fullFileSystemKeepsTheOriginal() {
    QFETCH(int, size);
    if (mountPoint_.isEmpty()) QSKIP(qPrintable(noMountReason_));
    emptyOut(mountPoint_);
    const QString path = mountPoint_ + "/config.ini";
    const QString filler = mountPoint_ + "/filler";
    const QByteArray original = pattern(3000, 'o');
    QVERIFY(saveAtomically(path, original));
    QVERIFY(fillUp(filler));

    QString error;
    QVERIFY(!saveAtomically(path, pattern(size, 'n'), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(path), original);
    QCOMPARE(QDir(mountPoint_).entryList(QDir::Files | QDir::Hidden), (QStringList{"config.ini", "filler"}));

    // Room again: the same save goes through.
    QVERIFY(QFile::remove(filler));
    QVERIFY2(saveAtomically(path, pattern(size, 'n'), &error), qPrintable(error));
    QCOMPARE(readAll(path), pattern(size, 'n'));
    QVERIFY(QFile::remove(path));
}

void TestAtomicFile::fullDiskReachesEveryCaller() {
    // Small files, the ones a full disk used to empty: the settings, a log's header and
    // the data file of a short log each report the failure to whoever tells the user.
    if (mountPoint_.isEmpty()) QSKIP(qPrintable(noMountReason_));
    emptyOut(mountPoint_);
    const QString home = mountPoint_ + "/home";
    QVERIFY(QDir().mkpath(home));
    const QString filler = mountPoint_ + "/filler";
    SettingsStore settings;
    QVERIFY(settings.open(home + "/config.ini"));
    QVERIFY(settings.write("Callsign", "EA4ZZ"));
    const QString header = home + "/DIARIO.zlb";
    QVERIFY(writeHeader(header, padHeader({"DIARIO", "--", "EA4ZZ"})));
    const QByteArray headerBefore = readAll(header);
    LogGrid grid;
    LogRow qso = LogGrid::emptyRow();
    qso[colNumeral] = QStringLiteral("00001");
    qso[colDistintivo] = QStringLiteral("EA1ABC");
    grid.addQsoAtEntryRow(qso);
    const QString data = dataPathForHeader(header);
    LogWriter writer;
    QVERIFY(writer.saveNow(data, grid));
    const QByteArray dataBefore = readAll(data);
    QVERIFY(fillUp(filler));

    QList<bool> reports;
    settings.setSaveHandler([&reports](bool saved, const QString&) { reports << saved; });
    QVERIFY(!settings.write("Name", "Begoña"));
    QCOMPARE(reports, QList<bool>{false});
    QVERIFY(settings.unsaved());
    SettingsStore reread;
    QVERIFY(reread.open(home + "/config.ini"));
    QCOMPARE(reread.read("Callsign"), QString("EA4ZZ"));

    QString error;
    QVERIFY(!writeHeader(header, padHeader({"DIARIO", "--", "EA4ZZ", "cambiada"}), &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(header), headerBefore);

    grid.addQsoAtEntryRow(qso);
    QVERIFY(!writer.saveNow(data, grid, &error));
    QVERIFY(!error.isEmpty());
    QCOMPARE(writer.failedFiles(), QStringList{data});
    QCOMPARE(readAll(data), dataBefore);
    QCOMPARE(QDir(home).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"config.ini", "DIARIO.zlb", "DIARIO.zlg"}));

    // With room again the kept snapshot goes to disk.
    QVERIFY(QFile::remove(filler));
    QCOMPARE(writer.retryFailed(), 1);
    writer.flush();
    QVERIFY(writer.failedFiles().isEmpty());
    QVERIFY(QDir(home).removeRecursively());
}

void TestAtomicFile::refusedWriteKeepsTheOriginal_data() {
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("size");
    // The kernel refuses the bytes past the process's file size limit, on any machine.
    QTest::newRow("nothing fits, small") << 0 << 100;
    QTest::newRow("part fits, under the buffer") << 4096 << 12 * 1024;
    QTest::newRow("part fits, over the buffer") << 4096 << 40 * 1024;
}

void TestAtomicFile::refusedWriteKeepsTheOriginal() {
    QFETCH(int, limit);
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath("diplomas.zel");
    const QByteArray original = pattern(2000, 'o');
    QVERIFY(writeBytes(path, original));
    QString error;
    bool saved = true;
    {
        test::FileSizeLimit guard(static_cast<rlim_t>(limit));
        QVERIFY(guard.ok());
        saved = saveAtomically(path, pattern(size, 'n'), &error);
    }
    QVERIFY(!saved);
    QVERIFY(!error.isEmpty());
    QCOMPARE(readAll(path), original);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"diplomas.zel"});
}

void TestAtomicFile::keepsTheModeOfTheFileItReplaces() {
    QTemporaryDir dir;
    const QString path = dir.filePath("config.ini");
    QVERIFY(saveAtomically(path, "a", nullptr, QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    // A later save without a mode asked keeps the private one.
    QVERIFY(saveAtomically(path, "b"));
    QCOMPARE(QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    QCOMPARE(readAll(path), QByteArray("b"));
}

void TestAtomicFile::staleTemporariesOfTheTargetAreRemoved() {
    QTemporaryDir dir;
    const QString path = dir.filePath("EA1ABC.zlg");
    QVERIFY(writeBytes(path, "old"));
    // Left by saves that were killed.
    const QStringList stale{"EA1ABC.zlg.AbCdEf", "EA1ABC.zlg.zzzzzz"};
    // Not ours, or not stale: another file's temporary, names outside the pattern, a
    // link, a folder, and one a save of another process is writing right now.
    const QStringList kept{"EA1ABC.zlg",        "OTHER.zlg.QwErTy",   "EA1ABC.zlg.AbCdE",
                           "EA1ABC.zlg.AbCd3f", "EA1ABC.zlg.AbCdEfG", "EA1ABC.zlg.AbCdEf.bak",
                           "EA1ABC.zlgXAbCdEf", "EA1ABC.zlg.LiNkEd",  "EA1ABC.zlg.HeLdIt"};
    for (const QString& name : stale + kept) {
        if (name == "EA1ABC.zlg" || name == "EA1ABC.zlg.LiNkEd") continue;
        QVERIFY(writeBytes(dir.filePath(name), pattern(100, 's')));
    }
    QVERIFY(QFile::link(dir.filePath("OTHER.zlg.QwErTy"), dir.filePath("EA1ABC.zlg.LiNkEd")));
    QVERIFY(QDir(dir.path()).mkdir("EA1ABC.zlg.CaRpEt"));
    const int held =
        ::open(QFile::encodeName(dir.filePath("EA1ABC.zlg.HeLdIt")).constData(), O_RDWR | O_CLOEXEC);
    QVERIFY(held >= 0);
    QCOMPARE(::flock(held, LOCK_EX | LOCK_NB), 0);

    QVERIFY(saveAtomically(path, "new"));
    QCOMPARE(readAll(path), QByteArray("new"));
    QStringList expected = kept;
    expected << "EA1ABC.zlg.CaRpEt";
    expected.sort();
    QStringList present =
        QDir(dir.path()).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    present.sort();
    QCOMPARE(present, expected);
    QCOMPARE(readAll(dir.filePath("EA1ABC.zlg.HeLdIt")), pattern(100, 's'));

    // Once that save is over (its process gone), the next save clears it too.
    ::close(held);
    QVERIFY(saveAtomically(path, "newer"));
    QVERIFY(!QFileInfo::exists(dir.filePath("EA1ABC.zlg.HeLdIt")));
    QVERIFY(QFileInfo::exists(dir.filePath("OTHER.zlg.QwErTy")));
}

void TestAtomicFile::concurrentSavesNeverRemoveEachOthersTemporary() {
    // The log writer and the interface thread may save the same file at once (and another
    // process of ours may too): each clears stale temporaries before writing its own, and
    // none may take the other's.
    QTemporaryDir dir;
    const QString path = dir.filePath("EA1ABC.zlg");
    constexpr int kThreads = 4, kSaves = 25;
    std::atomic<int> failures{0};
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back(QThread::create([&, t] {
            const QByteArray content = pattern(64 * 1024 + t, static_cast<char>(t));
            for (int i = 0; i < kSaves; ++i) {
                if (!saveAtomically(path, content)) ++failures;
            }
        }));
        threads.back()->start();
    }
    for (auto& th : threads)
        QVERIFY(th->wait(120000));
    QCOMPARE(failures.load(), 0);
    const QByteArray last = readAll(path);
    bool whole = false;
    for (int t = 0; t < kThreads; ++t)
        whole = whole || last == pattern(64 * 1024 + t, static_cast<char>(t));
    QVERIFY(whole);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"EA1ABC.zlg"});
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomic_file.moc"
