// The built program started twice on one program folder, as real processes: the second
// copy says the folder is in use and ends without touching it; a copy that was killed
// leaves nothing that bars the next start.
#include "app/program_folder_lock.h"
#include "platform/instance_lock.h"

#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/types.h>

using namespace zel;

namespace {

// Every entry of the folder with its size and time of change, to tell whether anything
// was written.
QStringList folderState(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        struct stat st {};
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0) continue;
        out << QStringLiteral("%1 %2 %3.%4")
                   .arg(path)
                   .arg(qint64(st.st_size))
                   .arg(qint64(st.st_mtim.tv_sec))
                   .arg(qint64(st.st_mtim.tv_nsec));
    }
    out.sort();
    return out;
}

// True when the kernel's table of locks shows `pid` holding a lock on `file`.
bool holdsLock(qint64 pid, const QString& file) {
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0) return false;
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly)) return false;
    const QString inode = QStringLiteral(":%1").arg(quint64(st.st_ino));
    // "1: FLOCK  ADVISORY  WRITE 12345 00:2f:123456 0 EOF"
    for (const QByteArray& line : locks.readAll().split('\n')) {
        const QStringList f = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        if (f.size() >= 6 && f[4] == QString::number(pid) && f[5].endsWith(inode)) return true;
    }
    return false;
}

bool waitForLock(QProcess& p, const QString& file) {
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired()) {
        if (p.state() != QProcess::Running) return false;
        if (holdsLock(p.processId(), file)) return true;
        p.waitForFinished(50);
    }
    return false;
}

void startProgram(QProcess& p, const QString& home) {
    p.setProgram(QStringLiteral(ZEL_PROGRAM));
    p.setArguments({QStringLiteral("--home"), home});
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.start();
}

void kill9(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    ::kill(pid_t(p.processId()), SIGKILL);
    p.waitForFinished(30000);
}

} // namespace

class TestSecondCopy : public QObject {
    Q_OBJECT
  private slots:
    void secondCopyOnAFolderInUseOpensNothing();
    void lockIsTheFoldersWhateverItsSpelling();
};

void TestSecondCopy::secondCopyOnAFolderInUseOpensNothing() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString home = dir.filePath("carpeta");
    const QString lockFile = home + "/" + InstanceLock::fileName();

    // The first copy starts on a new folder and waits at the station's first dialog.
    QProcess first;
    startProgram(first, home);
    QVERIFY(first.waitForStarted(30000));
    QVERIFY2(waitForLock(first, lockFile), first.readAllStandardError().constData());
    // Held still, so whatever changes in the folder is the second copy's doing.
    QCOMPARE(::kill(pid_t(first.processId()), SIGSTOP), 0);
    const QStringList before = folderState(home);

    QProcess second;
    startProgram(second, home);
    QVERIFY(second.waitForStarted(30000));
    const bool ended = second.waitForFinished(120000);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    if (!ended) kill9(second);
    ::kill(pid_t(first.processId()), SIGCONT);
    QVERIFY2(ended, qPrintable(said));
    QCOMPARE(second.exitStatus(), QProcess::NormalExit);
    QVERIFY(second.exitCode() != 0);
    QVERIFY2(said.contains(folderInUseText(home)), qPrintable(said));
    QVERIFY(said.contains("ya está abierto con la carpeta del programa " + home));
    QCOMPARE(folderState(home), before);
    QVERIFY(holdsLock(first.processId(), lockFile));

    // Killed, the first copy leaves its lock file behind; the next start takes it.
    kill9(first);
    QVERIFY(QFile::exists(lockFile));
    QProcess third;
    startProgram(third, home);
    QVERIFY(third.waitForStarted(30000));
    const bool took = waitForLock(third, lockFile);
    const QString thirdSaid = QString::fromUtf8(third.readAllStandardError());
    kill9(third);
    QVERIFY2(took, qPrintable(thirdSaid));
    QVERIFY(!thirdSaid.contains("ya está abierto"));
}

// The folder named another way (a trailing separator, a ".." on the way) is the same folder.
void TestSecondCopy::lockIsTheFoldersWhateverItsSpelling() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("a/b"));
    InstanceLock one, two;
    QCOMPARE(one.acquire(dir.filePath("a")), InstanceLock::Outcome::Held);
    QCOMPARE(two.acquire(dir.filePath("a/b/..") + "/"), InstanceLock::Outcome::InUse);
    QVERIFY(!two.held());
    one.release();
    QCOMPARE(two.acquire(dir.filePath("a/b/..")), InstanceLock::Outcome::Held);
    QString error;
    InstanceLock three;
    QCOMPARE(three.acquire(dir.filePath("no/such"), &error), InstanceLock::Outcome::Unavailable);
    QVERIFY(!error.isEmpty());
}

QTEST_GUILESS_MAIN(TestSecondCopy)
#include "tst_second_copy.moc"
