#pragma once
// One copy of the program per program folder. Two copies on one folder would each write
// the log, its header and the settings from their own memory, the last one overwriting
// the other's QSOs. The lock is the kernel's (flock on a file in the folder): it goes
// with the process, however that ends, so a copy that was killed never bars the next.
#include <QString>

namespace zel {

class InstanceLock {
  public:
    enum class Outcome {
        Held,        // this copy has the folder
        InUse,       // another running copy has it
        Unavailable, // no lock can be taken there (the reason in the error)
    };

    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the lock of `folder` for as long as this object lives. Reads and writes
    // nothing in the folder but the lock file, which it creates when missing.
    Outcome acquire(const QString& folder, QString* error = nullptr);
    bool held() const { return fd_ >= 0; }
    void release();

    static QString fileName() { return QStringLiteral("zel-ridevav.lock"); }

  private:
    int fd_ = -1;
};

} // namespace zel
