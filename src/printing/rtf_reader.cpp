#include "printing/rtf_reader.h"

#include "platform/text_codec.h"

#include <QHash>
#include <QStringList>

namespace zel {

namespace {

struct State {
    int font = 0;
    double pointSize = 12;
    bool bold = false, italic = false, underline = false;
    int color = 0;
    int skipAfterUnicode = 1;
    // Text of this group goes nowhere (font and colour tables are read apart).
    enum class Dest { Text, FontTable, ColorTable, Skip } dest = Dest::Text;
};

constexpr int kMaxDepth = 64;
constexpr qsizetype kMaxRtfBytes = 4 * 1024 * 1024;

class Reader {
  public:
    explicit Reader(const QByteArray& in) : in_(in) {}

    RichTextRead run() {
        RichTextRead out;
        if (in_.size() > kMaxRtfBytes) {
            out.error = error(QStringLiteral("el fichero es demasiado grande"));
            return out;
        }
        if (!in_.trimmed().startsWith("{\\rtf")) {
            out.error = error(QStringLiteral("no es un documento RTF"));
            return out;
        }
        paragraphs_.append(RichParagraph());
        QList<State> stack;
        State st;
        bool closedTop = false;
        while (pos_ < in_.size()) {
            const char c = in_[pos_];
            if (closedTop && c == '}') {
                out.error = error(QStringLiteral("una llave de cierre sin su apertura"));
                return out;
            }
            if (closedTop && c != '\r' && c != '\n' && c != ' ' && c != '\0') {
                // Text after the document's last brace is not part of it.
                break;
            }
            if (c == '{') {
                if (stack.size() >= kMaxDepth) {
                    out.error = error(QStringLiteral("demasiados grupos anidados"));
                    return out;
                }
                stack.append(st);
                ++pos_;
                if (pos_ + 1 < in_.size() && in_[pos_] == '\\' && in_[pos_ + 1] == '*')
                    st.dest = State::Dest::Skip;
            } else if (c == '}') {
                if (stack.isEmpty()) {
                    out.error = error(QStringLiteral("una llave de cierre sin su apertura"));
                    return out;
                }
                if (st.dest == State::Dest::FontTable) flushFontName();
                st = stack.takeLast();
                ++pos_;
                if (stack.isEmpty()) closedTop = true;
            } else if (c == '\\') {
                controlWord(st);
            } else if (c == '\r' || c == '\n') {
                ++pos_;
            } else {
                ++pos_;
                text(st, QString(QChar(text::decodeCp1252(QByteArray(1, c)).at(0))));
            }
        }
        if (!stack.isEmpty() || !closedTop) {
            out.error = error(QStringLiteral("faltan llaves de cierre"));
            return out;
        }
        // A trailing \par leaves an empty last paragraph that is no line of the element.
        if (paragraphs_.size() > 1 && paragraphs_.last().runs.isEmpty()) paragraphs_.removeLast();
        out.doc.paragraphs = paragraphs_;
        out.ok = true;
        return out;
    }

  private:
    static QString error(const QString& why) {
        return QStringLiteral("El elemento de etiqueta no se puede leer: %1").arg(why);
    }

    void controlWord(State& st) {
        ++pos_; // backslash
        if (pos_ >= in_.size()) return;
        const char c = in_[pos_];
        if (!isalpha(static_cast<unsigned char>(c))) {
            ++pos_;
            switch (c) {
            case '\\':
            case '{':
            case '}':
                text(st, QString(QChar::fromLatin1(c)));
                break;
            case '~':
                text(st, QStringLiteral("\u00A0"));
                break;
            case '-':
            case '_':
                break;
            case '\'': {
                const QByteArray hex = in_.mid(pos_, 2);
                bool ok = false;
                const int v = hex.toInt(&ok, 16);
                pos_ += hex.size();
                if (ok) text(st, text::decodeCp1252(QByteArray(1, char(v))));
                break;
            }
            case '\r':
            case '\n':
                paragraph(st);
                break;
            default:
                break;
            }
            return;
        }
        const qsizetype start = pos_;
        while (pos_ < in_.size() && isalpha(static_cast<unsigned char>(in_[pos_])) && pos_ - start < 32)
            ++pos_;
        const QByteArray word = in_.mid(start, pos_ - start);
        bool hasArg = false;
        long arg = 0;
        const qsizetype numStart = pos_;
        if (pos_ < in_.size() && (in_[pos_] == '-' || isdigit(static_cast<unsigned char>(in_[pos_])))) {
            ++pos_;
            while (pos_ < in_.size() && isdigit(static_cast<unsigned char>(in_[pos_])) &&
                   pos_ - numStart < 10)
                ++pos_;
            arg = in_.mid(numStart, pos_ - numStart).toLong(&hasArg);
        }
        if (pos_ < in_.size() && in_[pos_] == ' ') ++pos_; // the delimiter belongs to the word
        apply(st, word, hasArg, arg);
    }

    void apply(State& st, const QByteArray& w, bool hasArg, long arg) {
        if (w == "fonttbl") {
            st.dest = State::Dest::FontTable;
            return;
        }
        if (w == "colortbl") {
            st.dest = State::Dest::ColorTable;
            colors_.clear();
            pending_ = 0;
            return;
        }
        if (w == "info" || w == "stylesheet" || w == "pict" || w == "header" || w == "footer" ||
            w == "object" || w == "listtable" || w == "listoverridetable" || w == "generator") {
            st.dest = State::Dest::Skip;
            return;
        }
        if (st.dest == State::Dest::ColorTable) {
            if (w == "red")
                pending_ = (pending_ & 0x00FFFF) | (quint32(arg & 0xFF) << 16);
            else if (w == "green")
                pending_ = (pending_ & 0xFF00FF) | (quint32(arg & 0xFF) << 8);
            else if (w == "blue")
                pending_ = (pending_ & 0xFFFF00) | quint32(arg & 0xFF);
            return;
        }
        if (st.dest == State::Dest::FontTable) {
            if (w == "f" && hasArg) {
                flushFontName();
                fontNumber_ = int(arg);
            }
            return;
        }
        if (w == "f" && hasArg)
            st.font = int(arg);
        else if (w == "fs" && hasArg && arg > 0 && arg < 2000)
            st.pointSize = arg / 2.0;
        else if (w == "b")
            st.bold = !hasArg || arg != 0;
        else if (w == "i")
            st.italic = !hasArg || arg != 0;
        else if (w == "ul")
            st.underline = !hasArg || arg != 0;
        else if (w == "ulnone")
            st.underline = false;
        else if (w == "cf" && hasArg)
            st.color = int(arg);
        else if (w == "plain") {
            st.bold = st.italic = st.underline = false;
            st.pointSize = 12;
            st.font = 0;
            st.color = 0;
        } else if (w == "pard")
            setAlign(RichParagraph::Align::Left);
        else if (w == "ql")
            setAlign(RichParagraph::Align::Left);
        else if (w == "qc")
            setAlign(RichParagraph::Align::Center);
        else if (w == "qr")
            setAlign(RichParagraph::Align::Right);
        else if (w == "qj")
            setAlign(RichParagraph::Align::Justify);
        else if (w == "par" || w == "line")
            paragraph(st);
        else if (w == "tab")
            text(st, QStringLiteral("    "));
        else if (w == "uc" && hasArg)
            st.skipAfterUnicode = int(qBound(0L, arg, 4L));
        else if (w == "u" && hasArg) {
            text(st, QString(QChar(char16_t(arg < 0 ? arg + 65536 : arg))));
            skipFallback(st.skipAfterUnicode);
        }
    }

    void skipFallback(int count) {
        for (int i = 0; i < count && pos_ < in_.size(); ++i) {
            if (in_[pos_] == '\\' && pos_ + 1 < in_.size() && in_[pos_ + 1] == '\'')
                pos_ += 4;
            else if (in_[pos_] == '{' || in_[pos_] == '}' || in_[pos_] == '\\')
                break;
            else
                ++pos_;
        }
    }

    void setAlign(RichParagraph::Align a) {
        align_ = a;
        paragraphs_.last().align = a;
    }

    void paragraph(const State& st) {
        if (st.dest != State::Dest::Text) return;
        paragraphs_.append(RichParagraph());
        paragraphs_.last().align = align_;
    }

    void flushFontName() {
        const QString name = fontName_.trimmed();
        if (fontNumber_ >= 0 && !name.isEmpty()) fonts_.insert(fontNumber_, name);
        fontName_.clear();
    }

    void text(const State& st, const QString& s) {
        switch (st.dest) {
        case State::Dest::Skip:
            return;
        case State::Dest::ColorTable:
            if (s == QLatin1String(";")) {
                colors_.append(pending_);
                pending_ = 0;
            }
            return;
        case State::Dest::FontTable:
            if (s == QLatin1String(";"))
                flushFontName();
            else
                fontName_ += s;
            return;
        case State::Dest::Text:
            break;
        }
        RichRun run;
        run.text = s;
        run.family = fonts_.value(st.font);
        run.pointSize = st.pointSize;
        run.bold = st.bold;
        run.italic = st.italic;
        run.underline = st.underline;
        run.rgb = colors_.value(st.color, 0);
        RichParagraph& p = paragraphs_.last();
        if (!p.runs.isEmpty() && p.runs.last().sameFormat(run))
            p.runs.last().text += s;
        else
            p.runs.append(run);
    }

    const QByteArray& in_;
    qsizetype pos_ = 0;
    QList<RichParagraph> paragraphs_;
    RichParagraph::Align align_ = RichParagraph::Align::Left;
    QHash<int, QString> fonts_;
    int fontNumber_ = -1;
    QString fontName_;
    QList<quint32> colors_;
    quint32 pending_ = 0;
};

} // namespace

QString RichParagraph::plainText() const {
    QString s;
    for (const RichRun& r : runs)
        s += r.text;
    return s;
}

QString RichText::plainText() const {
    QStringList lines;
    for (const RichParagraph& p : paragraphs)
        lines << p.plainText();
    return lines.join(QLatin1Char('\n'));
}

RichTextRead readRtf(const QByteArray& bytes) {
    return Reader(bytes).run();
}

} // namespace zel
