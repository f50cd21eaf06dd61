#pragma once
// A tolerant reader for the small rich-text subset of the label element files: fonts,
// sizes, bold, italic, underline, colours and paragraph alignment. Control words it does
// not know are skipped, ignorable destinations ({\*...}) and the document's information
// groups are left out; only unbalanced groups make a file unreadable.
#include <QByteArray>
#include <QList>
#include <QString>

namespace zel {

struct RichRun {
    QString text;
    QString family;
    double pointSize = 12;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    quint32 rgb = 0x000000;
    bool sameFormat(const RichRun& o) const {
        return family == o.family && pointSize == o.pointSize && bold == o.bold && italic == o.italic &&
               underline == o.underline && rgb == o.rgb;
    }
};

struct RichParagraph {
    enum class Align { Left, Center, Right, Justify };
    Align align = Align::Left;
    QList<RichRun> runs;
    QString plainText() const;
};

struct RichText {
    QList<RichParagraph> paragraphs;
    QString plainText() const; // paragraphs joined by "\n"
};

struct RichTextRead {
    bool ok = false;
    RichText doc;
    QString error; // Spanish
};

RichTextRead readRtf(const QByteArray& bytes);

} // namespace zel
