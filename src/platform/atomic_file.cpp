#include "platform/atomic_file.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

#include <sys/file.h>
#include <sys/stat.h>

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace zel {

namespace {

// A temporary is the target's name, a dot and six ASCII letters: the name QSaveFile gave
// them in earlier versions, so the ones those left behind are cleared as well.
constexpr int kRandomLetters = 6;

QString systemError(int code) {
    return qt_error_string(code);
}

// Temporaries this process is writing. The lock below keeps other processes' cleaners off
// them; this keeps our own threads off them also where a file system's locks do not tell
// one thread of a process from another.
QMutex inFlightMutex;
QSet<QByteArray> inFlight;

bool isInFlight(const QByteArray& path) {
    QMutexLocker lock(&inFlightMutex);
    return inFlight.contains(path);
}

void setInFlight(const QByteArray& path, bool on) {
    QMutexLocker lock(&inFlightMutex);
    if (on)
        inFlight.insert(path);
    else
        inFlight.remove(path);
}

bool isTemporaryOf(const char* entry, const QByteArray& target) {
    const qsizetype len = qsizetype(qstrlen(entry));
    if (len != target.size() + 1 + kRandomLetters) return false;
    if (qstrncmp(entry, target.constData(), size_t(target.size())) != 0 || entry[target.size()] != '.')
        return false;
    for (qsizetype i = target.size() + 1; i < len; ++i) {
        const char c = entry[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'))) return false;
    }
    return true;
}

// Removes the temporaries a killed save of `target` left beside it. A save holds an
// exclusive lock on its temporary from creation to rename, so one still locked is being
// written right now (by another thread or another process of ours) and stays.
void removeStaleTemporaries(const QByteArray& dirPath, const QByteArray& target,
                            const QByteArray& targetName) {
    DIR* dir = ::opendir(dirPath.constData());
    if (!dir) return;
    const int dirFd = ::dirfd(dir);
    while (const dirent* e = ::readdir(dir)) {
        if (!isTemporaryOf(e->d_name, targetName) || isInFlight(target + (e->d_name + targetName.size())))
            continue;
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat held {};
        struct stat named {};
        // Only a plain file, not in use, and still the one under that name.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            ::fstatat(dirFd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino)
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(dir);
}

// Creates and locks a fresh temporary beside the target. A cleaner of another save may
// remove it between creation and lock; then it has no name any more and another is made.
int createTemporary(const QByteArray& target, QByteArray* name, int* err) {
    QRandomGenerator* random = QRandomGenerator::global();
    for (int attempt = 0; attempt < 64; ++attempt) {
        QByteArray candidate = target + '.';
        for (int i = 0; i < kRandomLetters; ++i) {
            const quint32 r = random->bounded(52u);
            candidate += char(r < 26 ? 'A' + r : 'a' + (r - 26));
        }
        setInFlight(candidate, true);
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            const int why = errno;
            setInFlight(candidate, false);
            if (why == EEXIST) continue;
            *err = why;
            return -1;
        }
        // Where the file system has no locks the save goes on without one: the cleaners
        // there cannot lock a temporary either, so they leave every one alone.
        while (::flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
            *err = errno;
            ::unlink(candidate.constData());
            ::close(fd);
            setInFlight(candidate, false);
            return -1;
        }
        if (st.st_nlink == 0) {
            ::close(fd);
            setInFlight(candidate, false);
            continue;
        }
        *name = candidate;
        return fd;
    }
    *err = EEXIST;
    return -1;
}

bool writeAll(int fd, const QByteArray& content, int* err) {
    const char* p = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR) continue;
            *err = errno;
            return false;
        }
        if (n == 0) {
            *err = ENOSPC;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

mode_t modeOf(QFileDevice::Permissions p) {
    mode_t m = 0;
    if (p & (QFile::ReadOwner | QFile::ReadUser)) m |= S_IRUSR;
    if (p & (QFile::WriteOwner | QFile::WriteUser)) m |= S_IWUSR;
    if (p & (QFile::ExeOwner | QFile::ExeUser)) m |= S_IXUSR;
    if (p & QFile::ReadGroup) m |= S_IRGRP;
    if (p & QFile::WriteGroup) m |= S_IWGRP;
    if (p & QFile::ExeGroup) m |= S_IXGRP;
    if (p & QFile::ReadOther) m |= S_IROTH;
    if (p & QFile::WriteOther) m |= S_IWOTH;
    if (p & QFile::ExeOther) m |= S_IXOTH;
    return m;
}

} // namespace

QByteArray fileState(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return errno == ENOENT ? QByteArrayLiteral("none") : QByteArray();
    if (!S_ISREG(st.st_mode)) return {};
    return QByteArray::number(qint64(st.st_ino)) + ' ' + QByteArray::number(qint64(st.st_size)) + ' ' +
           QByteArray::number(qint64(st.st_mtim.tv_sec)) + '.' +
           QByteArray::number(qint64(st.st_mtim.tv_nsec));
}

bool replacedSinceFailure(const QString& path, const QByteArray& leftOnDisk) {
    return !leftOnDisk.isEmpty() && fileState(path) != leftOnDisk;
}

// Each step is done and checked here rather than by QSaveFile, whose commit() reports
// success when the buffered bytes of a small file could not be written (a full disk), and
// then renames the empty temporary over the file.
bool saveAtomically(const QString& path, const QByteArray& content, QString* error,
                    QFileDevice::Permissions permissions) {
    auto fail = [error](int code) {
        if (error) *error = systemError(code);
        return false;
    };
    // A link is followed: the file it points to is the one replaced, the link stays.
    QFileInfo info(path);
    if (info.isSymLink()) info = QFileInfo(info.symLinkTarget());
    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    const QByteArray dirPath = QFile::encodeName(info.absolutePath());
    const QByteArray targetName = QFile::encodeName(info.fileName());

    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) return fail(EISDIR);

    removeStaleTemporaries(dirPath, target, targetName);

    QByteArray tempName;
    int err = 0;
    const int fd = createTemporary(target, &tempName, &err);
    if (fd < 0) return fail(err);
    auto abandon = [&](int code) {
        ::unlink(tempName.constData());
        ::close(fd);
        setInFlight(tempName, false);
        return fail(code);
    };
    // The mode asked for, else the one of the file replaced, else the default one.
    if (permissions || exists) {
        const mode_t mode = permissions ? modeOf(permissions) : (existing.st_mode & 07777);
        if (::fchmod(fd, mode) != 0) return abandon(errno);
    }
    if (!writeAll(fd, content, &err)) return abandon(err);
    // A file system that cannot sync (some special ones) has still taken the bytes.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS) return abandon(errno);
    if (::rename(tempName.constData(), target.constData()) != 0) return abandon(errno);
    // The lock is given up only now, so no cleaner takes the temporary before the rename.
    const bool closed = ::close(fd) == 0 || errno == EINTR;
    const int closeError = errno;
    setInFlight(tempName, false);
    return closed || fail(closeError);
}

} // namespace zel
