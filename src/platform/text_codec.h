#pragma once
// The program's own text files are Windows-1252 with CR LF line ends. Files copied from
// other systems may use LF only or lack the last line end; readers accept both.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace zel::text {

QString decodeCp1252(const QByteArray& bytes);
// Characters with no Windows-1252 byte are first folded as below; `lossless` tells
// whether the text fitted as it was.
QByteArray encodeCp1252(const QString& text, bool* lossless = nullptr);

// True when every character has a Windows-1252 byte: the test to run before folding.
bool fitsWindows1252(QStringView text);

// The one rule for letters the program's files cannot hold (the log, sync messages and
// every own file are Windows-1252, as stations and files copied from Windows expect):
// each such character becomes what the code page can show of it. A letter with marks
// loses the marks the code page lacks (ś -> s, ǘ -> ü, ą -> a), a few letters that do not
// decompose take their plain letter (Ł -> L, Đ -> D, ı -> i), Cyrillic and Greek are
// transliterated, and anything else is a visible "?". Text that fits comes back as it is.
QString foldToWindows1252(QStringView text);

// The characters of `text` the fold above can only write as "?" (an emoji, an ideograph),
// each once and in the order met; empty when nothing would be lost so.
QString charactersWithoutPlainForm(QStringView text);
// For a file a person writes from a window (a macro set, a promotion): true when every line
// can be saved as the operator sees it, letters the fold gives a plain form included; else
// false with the Spanish reason naming what could not be kept, and nothing should be written.
bool linesKeepTheirLetters(const QStringList& lines, QString* error);

// The one upper-case rule for a value bound for the log, whatever brings it (typing,
// imports, other stations, other programs): every letter upper-cased (ñ -> Ñ, é -> É,
// ß -> SS), then folded as above.
QString upperForLog(QStringView text);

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
