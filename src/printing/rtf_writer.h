#pragma once
// A small rich-text writer: one font, paragraphs of one run each with size, weight and
// colour. Enough for the printed log; characters outside Windows-1252 travel as \u.
#include <QByteArray>
#include <QList>
#include <QString>

namespace zel {

struct RtfFormat {
    int pointSize = 10;
    bool bold = false;
    quint32 rgb = 0x000000; // 0xRRGGBB
    bool operator==(const RtfFormat&) const = default;
};

struct RtfParagraph {
    QString text;
    RtfFormat format;
};

class RtfDocument {
  public:
    explicit RtfDocument(QString fontName = QStringLiteral("Courier")) : fontName_(std::move(fontName)) {}

    // The format the next added paragraphs take, as a rich-text box's typing format.
    void setFormat(const RtfFormat& format) { current_ = format; }
    void addParagraph(const QString& text) { paragraphs_.append({text, current_}); }
    void clear() { paragraphs_.clear(); }

    QString fontName() const { return fontName_; }
    const QList<RtfParagraph>& paragraphs() const { return paragraphs_; }

    // The document as RTF bytes, CR LF after every paragraph.
    QByteArray toRtf() const;

  private:
    QString fontName_;
    RtfFormat current_;
    QList<RtfParagraph> paragraphs_;
};

// Text as it stands inside an RTF group: control characters escaped, bytes above 0x7F
// as \'hh, characters Windows-1252 lacks as \uN with '?' for older readers.
QByteArray rtfEscape(const QString& text);

} // namespace zel
