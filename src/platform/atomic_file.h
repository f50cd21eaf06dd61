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

// What tells one state of a file from another (inode, size, time of change): every save
// above brings a new inode. "none" when there is no file; empty when it cannot be told
// (its folder unreachable, something other than a file in its place).
QByteArray fileState(const QString& path);

// A content kept after its save failed is written again only over the file as that
// failure left it: a file put in its place since (a backup restored, a log downloaded) is
// newer, and the kept content is dropped. `leftOnDisk` is `fileState` just after the
// failure; false when it cannot be told.
bool replacedSinceFailure(const QString& path, const QByteArray& leftOnDisk);

} // namespace zel
