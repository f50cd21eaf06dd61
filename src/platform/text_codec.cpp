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

namespace {

bool isWindows1252(char32_t c) {
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return true;
    if (c > 0xFFFF) return false;
    for (char16_t h : kHigh) {
        if (h == c) return true;
    }
    return false;
}

char highByte(char16_t c) {
    for (int k = 0; k < 32; ++k) {
        if (kHigh[k] == c) return static_cast<char>(0x80 + k);
    }
    return '?';
}

// Transliteration of Cyrillic and Greek letter by letter, by the tables of ICAO Doc 9303
// (machine-readable travel documents, part 3), which write plain Latin capitals only.
// Indexed by the capital letter's code from U+0400 (Cyrillic) and U+0391 (Greek).
constexpr const char* kCyrillic[48] = {
    "E", "E", "D", "G", "IE", "DZ", "I",  "I",  "J",  "LJ",   "NJ", "C", "K", "I", "U",  "DZ", // Ѐ..Џ
    "A", "B", "V", "G", "D",  "E",  "ZH", "Z",  "I",  "I",    "K",  "L", "M", "N", "O",  "P",  // А..П
    "R", "S", "T", "U", "F",  "KH", "TS", "CH", "SH", "SHCH", "IE", "Y", "",  "E", "IU", "IA", // Р..Я
};
constexpr const char* kGreek[25] = {
    "A", "V", "G", "D", "E", "Z", "I", "TH", "I", "K",  "L",  "M", "N", // Α..Ν
    "X", "O", "P", "R", "",  "S", "T", "Y",  "F", "CH", "PS", "O",      // Ξ..Ω (U+03A2 unused)
};

// Capital letters of scripts the tables cover, as their Latin capitals; nullptr when
// the letter is not one of them.
const char* transliterated(char32_t upper) {
    if (upper >= 0x400 && upper <= 0x42F) return kCyrillic[upper - 0x400];
    if (upper == 0x490) return "G"; // Ґ
    if (upper >= 0x391 && upper <= 0x3A9 && upper != 0x3A2) return kGreek[upper - 0x391];
    return nullptr;
}

// Letters and signs that neither decompose nor belong to those scripts.
const char* plainForm(char32_t c) {
    switch (c) {
    case 0x0110:
        return "D"; // Đ
    case 0x0111:
        return "d";
    case 0x0126:
        return "H"; // Ħ
    case 0x0127:
        return "h";
    case 0x0131:
        return "i"; // dotless ı
    case 0x0138:
        return "k"; // ĸ
    case 0x0141:
        return "L"; // Ł
    case 0x0142:
        return "l";
    case 0x014A:
        return "N"; // Ŋ
    case 0x014B:
        return "n";
    case 0x0166:
        return "T"; // Ŧ
    case 0x0167:
        return "t";
    case 0x0180:
        return "b";
    case 0x01B5:
        return "Z";
    case 0x01B6:
        return "z";
    case 0x0237:
        return "j";
    case 0x02BB:
    case 0x02BC:
    case 0x2032:
        return "'";
    case 0x2033:
        return "\"";
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2015:
    case 0x2212:
        return "-";
    default:
        return nullptr;
    }
}

bool isMark(char32_t c) {
    const QChar::Category cat = QChar::category(c);
    return cat == QChar::Mark_NonSpacing || cat == QChar::Mark_SpacingCombining ||
           cat == QChar::Mark_Enclosing;
}

bool isLowerLetter(QStringView text, qsizetype at) {
    return at < text.size() && text[at].isLower();
}

// Latin letters of a transliteration in the case of the letter they stand for: "Zh"
// before a small letter, "ZH" otherwise, "zh" for a small one.
void appendLatin(QString& out, const char* latin, bool lower, bool nextLower) {
    for (int k = 0; latin[k]; ++k) {
        const bool small = lower || (k > 0 && nextLower);
        out += QLatin1Char(small ? char(latin[k] | 0x20) : latin[k]);
    }
}

void appendFolded(QString& out, char32_t c, bool nextLower, int depth) {
    if (isWindows1252(c)) {
        out += QString::fromUcs4(&c, 1);
        return;
    }
    if (isMark(c)) return; // a mark the code page cannot put on its letter
    if (const char* plain = plainForm(c)) {
        out += QLatin1String(plain);
        return;
    }
    const char32_t upper = QChar::toUpper(c);
    if (const char* latin = transliterated(upper)) {
        appendLatin(out, latin, upper != c, nextLower);
        return;
    }
    // One level of decomposition at a time keeps what the code page holds: ǘ is ü with
    // an acute, and ü stays.
    const QString parts = depth < 4 ? QChar::decomposition(c) : QString();
    if (!parts.isEmpty()) {
        const QList<uint> codes = parts.toUcs4();
        for (uint p : codes)
            appendFolded(out, p, nextLower, depth + 1);
        return;
    }
    out += QLatin1Char('?');
}

} // namespace

bool fitsWindows1252(QStringView text) {
    for (QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c >= 0x80 && !isWindows1252(c)) return false;
    }
    return true;
}

QString foldToWindows1252(QStringView text) {
    if (fitsWindows1252(text)) return text.toString();
    // Letters sent with their marks apart (é as e and an acute) are joined first, so a
    // letter the code page holds whole is kept whole.
    const QString joined = text.toString().normalized(QString::NormalizationForm_C);
    const QStringView s(joined);
    QString out;
    out.reserve(s.size() + 8);
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            ++i;
        } else if (s[i].isSurrogate()) {
            out += QLatin1Char('?');
            continue;
        }
        appendFolded(out, c, isLowerLetter(s, i + 1), 0);
    }
    return out;
}

QString charactersWithoutPlainForm(QStringView text) {
    if (fitsWindows1252(text)) return {};
    const QString joined = text.toString().normalized(QString::NormalizationForm_C);
    const QStringView s(joined);
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        qsizetype length = 1;
        if (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i], s[i + 1]);
            length = 2;
        }
        const QString original = s.mid(i, length).toString();
        i += length - 1;
        if (c == U'?' || isWindows1252(c)) continue;
        QString folded;
        if (!QChar::isSurrogate(c)) appendFolded(folded, c, false, 0);
        // What folds to nothing but "?" (or to nothing at all) is lost; a letter that keeps a
        // plain form is not.
        const bool lost =
            QChar::isSurrogate(c) || folded.isEmpty() ? !isMark(c) : folded.count(u'?') == folded.size();
        if (lost && !out.contains(original)) out += original;
    }
    return out;
}

bool linesKeepTheirLetters(const QStringList& lines, QString* error) {
    QString lost;
    for (const QString& line : lines) {
        const QString chars = charactersWithoutPlainForm(line);
        for (qsizetype i = 0; i < chars.size(); ++i) {
            const qsizetype n = chars[i].isHighSurrogate() && i + 1 < chars.size() ? 2 : 1;
            const QString one = chars.mid(i, n);
            if (!lost.contains(one)) lost += one;
            i += n - 1;
        }
    }
    if (lost.isEmpty()) return true;
    if (error)
        *error = QStringLiteral(
                     "El archivo no puede guardar estos caracteres: %1\nQuítelos o cámbielos por letras "
                     "antes de guardar.")
                     .arg(lost);
    return false;
}

QString upperForLog(QStringView text) {
    // Plain ASCII, nearly every value, without a string in between.
    bool ascii = true;
    for (QChar c : text) {
        if (c.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        QString out = text.toString();
        for (QChar& c : out) {
            if (c >= u'a' && c <= u'z') c = QChar(char16_t(c.unicode() - ('a' - 'A')));
        }
        return out;
    }
    return foldToWindows1252(text.toString().toUpper());
}

QByteArray encodeCp1252(const QString& text, bool* lossless) {
    const bool fits = fitsWindows1252(text);
    if (lossless) *lossless = fits;
    const QString folded = fits ? QString() : foldToWindows1252(text);
    const QString& in = fits ? text : folded;
    QByteArray out(in.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char16_t c = in[i].unicode();
        out[i] = (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) ? static_cast<char>(c) : highByte(c);
    }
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
