#include "platform/instance_lock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace zel {

InstanceLock::~InstanceLock() {
    release();
}

void InstanceLock::release() {
    if (fd_ < 0) return;
    ::close(fd_); // closing the only descriptor drops the lock
    fd_ = -1;
}

InstanceLock::Outcome InstanceLock::acquire(const QString& folder, QString* error) {
    release();
    const QByteArray path = QFile::encodeName(QDir(folder).filePath(fileName()));
    // Close-on-exec: a program started from here (a helper, a browser) must not inherit the
    // descriptor, or it would keep the folder locked after this copy has gone.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (error) *error = QString::fromLocal8Bit(std::strerror(errno));
        return Outcome::Unavailable;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int why = errno;
        ::close(fd);
        if (why == EWOULDBLOCK) return Outcome::InUse;
        if (error) *error = QString::fromLocal8Bit(std::strerror(why));
        return Outcome::Unavailable;
    }
    fd_ = fd;
    return Outcome::Held;
}

} // namespace zel
