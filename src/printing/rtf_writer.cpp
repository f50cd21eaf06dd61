/*
 * Builds RTF bytes from plain text and from an RtfDocument's paragraphs. rtfEscape makes one
 * string fit inside an RTF group. toRtf first gathers the distinct paragraph colours into a colour
 * table. It then writes each paragraph with the single font f0, its size, bold when set and its
 * colour's table index, passing the paragraph's text through rtfEscape.
 */
#include "printing/rtf_writer.h"

#include "platform/text_codec.h"

namespace zel {

QByteArray rtfEscape(const QString& text) {
    QByteArray out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c < 0x20 || c == 0x7F) {
            continue; // a listing line never carries control characters
        } else if (c < 0x80) {
            out += char(c);
        } else {
            bool lossless = true;
            const QByteArray b = text::encodeCp1252(QString(ch), &lossless);
            // A character Windows-1252 holds in one byte is written as \' and two lower-case hex
            // digits, so byte 0xA0 gives \'a0.
            if (lossless && b.size() == 1) {
                out += "\\'";
                out += QByteArray::number(static_cast<unsigned char>(b[0]), 16).rightJustified(2, '0');
            } else {
                // RTF takes \u as a signed 16-bit number.
                out += "\\u" + QByteArray::number(int(qint16(c))) + "?";
            }
        }
    }
    return out;
}

QByteArray RtfDocument::toRtf() const {
    // Colours are listed in first-use order, each only once.
    QList<quint32> colours;
    for (const RtfParagraph& p : paragraphs_)
        if (!colours.contains(p.format.rgb)) colours.append(p.format.rgb);

    // The colour table opens with an empty entry, which is why the indexes written below are one
    // higher than the list's.
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fmodern\\fcharset0 " +
                     rtfEscape(fontName_) + ";}}\r\n{\\colortbl ;";
    for (quint32 rgb : colours)
        out += "\\red" + QByteArray::number((rgb >> 16) & 0xFF) + "\\green" +
               QByteArray::number((rgb >> 8) & 0xFF) + "\\blue" + QByteArray::number(rgb & 0xFF) + ";";
    out += "}\r\n";
    for (const RtfParagraph& p : paragraphs_) {
        // \fs counts half-points, so a pointSize of 10 writes \fs20.
        out += "\\pard\\plain\\f0\\fs" + QByteArray::number(p.format.pointSize * 2);
        if (p.format.bold) out += "\\b";
        out += "\\cf" + QByteArray::number(colours.indexOf(p.format.rgb) + 1) + " ";
        out += rtfEscape(p.text);
        out += "\\par\r\n";
    }
    out += "}\r\n";
    return out;
}

} // namespace zel
