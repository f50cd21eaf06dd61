#include "platform/atomic_file.h"

#include <QSaveFile>

namespace zel {

bool saveAtomically(const QString& path, const QByteArray& content, QString* error,
                    QFileDevice::Permissions permissions) {
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error) *error = f.errorString();
        return false;
    }
    if (permissions) f.setPermissions(permissions);
    if (f.write(content) != content.size()) {
        if (error) *error = f.errorString();
        f.cancelWriting();
        return false;
    }
    if (!f.commit()) {
        if (error) *error = f.errorString();
        return false;
    }
    return true;
}

} // namespace zel
