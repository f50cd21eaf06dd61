#include "platform/text_codec.h"

#include "platform/atomic_file.h"

#include <QFile>
#include <QStringDecoder>

namespace zel::text {

namespace {
// 0x80..0x9F of Windows-1252; 0 marks the five bytes the code page leaves undefined,
// which decode to the matching C1 control so nothing is lost on a round trip.
constexpr char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
} // namespace

QString decodeCp1252(const QByteArray& bytes) {
    QString out;
    out.resize(bytes.size());
    QChar* dst = out.data();
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        dst[i] = (b >= 0x80 && b <= 0x9F) ? QChar(kHigh[b - 0x80]) : QChar(b);
    }
    return out;
}

QByteArray encodeCp1252(const QString& text, bool* lossless) {
    QByteArray out;
    out.resize(text.size());
    bool clean = true;
    qsizetype n = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        char b = '?';
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
            b = static_cast<char>(c);
        } else {
            bool found = false;
            for (int k = 0; k < 32; ++k) {
                if (kHigh[k] == c) {
                    b = static_cast<char>(0x80 + k);
                    found = true;
                    break;
                }
            }
            if (!found) {
                clean = false;
                // A surrogate pair is one character: one '?' for it.
                if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
            }
        }
        out[n++] = b;
    }
    out.resize(n);
    if (lossless) *lossless = clean;
    return out;
}

QStringList splitLines(const QString& text) {
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == u'\r' || c == u'\n') {
            lines.append(text.mid(start, i - start));
            if (c == u'\r' && i + 1 < size && text[i + 1] == u'\n') ++i;
            start = i + 1;
        }
    }
    if (start < size) lines.append(text.mid(start));
    return lines;
}

namespace {
ReadResult readDecoded(const QString& path, QString (*decode)(const QByteArray&)) {
    ReadResult r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = f.errorString();
        return r;
    }
    r.lines = splitLines(decode(f.readAll()));
    r.ok = true;
    return r;
}
} // namespace

ReadResult readLines(const QString& path) {
    return readDecoded(path, decodeCp1252);
}

QByteArray encodeLines(const QStringList& lines) {
    qsizetype total = 0;
    for (const QString& l : lines)
        total += l.size() + 2;
    QByteArray out;
    out.reserve(total);
    for (const QString& l : lines) {
        out += encodeCp1252(l);
        out += "\r\n";
    }
    return out;
}

bool writeLines(const QString& path, const QStringList& lines, QString* error) {
    return zel::saveAtomically(path, encodeLines(lines), error);
}

QString decodeUtf8OrCp1252(const QByteArray& bytes) {
    QStringDecoder dec(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = dec.decode(bytes);
    if (!dec.hasError()) return s;
    return decodeCp1252(bytes);
}

ReadResult readLinesUtf8OrCp1252(const QString& path) {
    return readDecoded(path, decodeUtf8OrCp1252);
}

} // namespace zel::text
