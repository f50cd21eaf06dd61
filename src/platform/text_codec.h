#pragma once
// The program's own text files are Windows-1252 with CR LF line ends. Files copied from
// other systems may use LF only or lack the last line end; readers accept both.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zel::text {

QString decodeCp1252(const QByteArray& bytes);
// Characters with no Windows-1252 byte become '?'; `lossless` tells whether any did.
QByteArray encodeCp1252(const QString& text, bool* lossless = nullptr);

// Splits on CR LF, LF or lone CR. A final line end does not make an extra empty line.
QStringList splitLines(const QString& text);

struct ReadResult {
    bool ok = false;
    QStringList lines;
    QString error;
};
ReadResult readLines(const QString& path);

// Joins with CR LF after every line (the last included) and encodes as Windows-1252.
QByteArray encodeLines(const QStringList& lines);

// Writes the lines atomically; on failure the previous file stays whole.
bool writeLines(const QString& path, const QStringList& lines, QString* error = nullptr);

// Text that is valid UTF-8 is taken as such, anything else as Windows-1252.
QString decodeUtf8OrCp1252(const QByteArray& bytes);
// readLines for files a person may have written with an editor of another system: decoded
// by decodeUtf8OrCp1252.
ReadResult readLinesUtf8OrCp1252(const QString& path);

} // namespace zel::text
