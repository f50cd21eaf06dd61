#pragma once
// Every file the program writes is replaced in one step: the new content goes to a
// temporary file beside the target, is flushed to disk, then renamed over it. A crash
// at any moment leaves either the old file or the new one, whole.
#include <QByteArray>
#include <QFileDevice>
#include <QString>

namespace zel {

bool saveAtomically(const QString& path, const QByteArray& content, QString* error = nullptr,
                    QFileDevice::Permissions permissions = {});

} // namespace zel
