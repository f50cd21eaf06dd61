#pragma once
// A file's bytes as they are on disk, for tests that check what was written.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace zel::test {

// Empty when the file cannot be read.
inline QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

} // namespace zel::test
