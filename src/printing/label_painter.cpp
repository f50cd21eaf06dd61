#include "printing/label_painter.h"

#include "platform/app_paths.h"

#include <QDir>
#include <QFile>
#include <QFontMetricsF>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>

namespace zel {

namespace {

constexpr double kTenthsPerPoint = 254.0 / 72.0;
// A logo is drawn at its own size as a 96 dpi screen shows it.
constexpr double kTenthsPerLogoPixel = 254.0 / 96.0;
// Elements sit 2.4 mm in from the label's left edge; they keep as much from its right
// edge and 1 mm from its foot. An element's lines end where the element below begins.
constexpr int kElementIndent = 24;
constexpr int kFootMargin = 10;
// A value longer than its element's room shrinks the element's text down to this much of
// its own size; only past it is a word broken, and past that the text is cut at its room.
constexpr double kSmallestScale = 0.35;
constexpr double kScaleStep = 0.94;

QFont fontOf(const RichRun& run, double scale) {
    QFont f(run.family.isEmpty() ? QStringLiteral("Liberation Sans") : run.family);
    f.setPixelSize(qMax(1, qRound(run.pointSize * kTenthsPerPoint * scale)));
    f.setBold(run.bold);
    f.setItalic(run.italic);
    f.setUnderline(run.underline);
    // Laid out in tenths of a millimetre: the widths must be the paper's, not a screen's
    // hinted ones.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

struct Piece {
    QString text;
    QFont font;
    QColor color;
    double width = 0;    // with its trailing blank
    double inkWidth = 0; // without it: what must fit at the end of a line
    double ascent = 0;
    double lineSpacing = 0;
};

struct Line {
    QList<Piece> pieces;
    RichParagraph::Align align = RichParagraph::Align::Left;
    double width = 0;
    double ascent = 0;
    double height = 0;
};

Piece pieceOf(const QString& text, const QFont& font, const QColor& color, const QFontMetricsF& fm) {
    Piece piece{text, font, color, fm.horizontalAdvance(text), 0, fm.ascent(), fm.lineSpacing()};
    QString ink = text;
    while (ink.endsWith(QLatin1Char(' ')))
        ink.chop(1);
    piece.inkWidth = fm.horizontalAdvance(ink);
    return piece;
}

// Lays an element's text out at `scale` of its own size in lines no wider than `width`
// (words wrap at blanks). A word wider than a line is broken into letters only when
// `breakWords`; otherwise the layout fails, so the caller shrinks the text instead.
bool layoutElement(const RichText& rich, const LabelData& data, double width, double scale, bool breakWords,
                   QList<Line>* lines, double* height) {
    lines->clear();
    *height = 0;
    for (const RichParagraph& para : rich.paragraphs) {
        QList<Piece> words; // each ends at a blank or the end of a run
        double emptyHeight = 0;
        for (const RichRun& run : para.runs) {
            const QString text = fillLabelPlaceholders(run.text, data);
            const QFont font = fontOf(run, scale);
            const QFontMetricsF fm(font);
            emptyHeight = qMax(emptyHeight, fm.lineSpacing());
            qsizetype i = 0;
            while (i < text.size()) {
                qsizetype j = text.indexOf(QLatin1Char(' '), i);
                j = j < 0 ? text.size() : j + 1;
                Piece word = pieceOf(text.mid(i, j - i), font, QColor::fromRgb(run.rgb), fm);
                if (word.inkWidth > width) {
                    if (!breakWords) return false;
                    // Letter by letter, as many as the line holds.
                    QString part;
                    for (const QChar c : word.text) {
                        if (!part.isEmpty() && fm.horizontalAdvance(part + c) > width) {
                            words.append(pieceOf(part, font, word.color, fm));
                            part.clear();
                        }
                        part += c;
                    }
                    if (!part.isEmpty()) words.append(pieceOf(part, font, word.color, fm));
                } else {
                    words.append(word);
                }
                i = j;
            }
        }
        if (words.isEmpty()) {
            // An empty paragraph still takes a line in the size it was typed in.
            Line empty;
            empty.height =
                para.runs.isEmpty() ? QFontMetricsF(fontOf(RichRun(), scale)).lineSpacing() : emptyHeight;
            *height += empty.height;
            lines->append(empty);
            continue;
        }
        qsizetype first = 0;
        while (first < words.size()) {
            Line line;
            line.align = para.align;
            qsizetype last = first;
            while (last < words.size() && (last == first || line.width + words[last].inkWidth <= width)) {
                line.ascent = qMax(line.ascent, words[last].ascent);
                line.height = qMax(line.height, words[last].lineSpacing);
                line.pieces.append(words[last]);
                line.width += words[last].width;
                ++last;
            }
            *height += line.height;
            lines->append(line);
            first = last;
        }
    }
    return true;
}

// The element's text in `box`: its own size when it fits, else shrunk until it does
// (wrapping within the box's height as it shrinks).
void paintElement(QPainter& p, const RichText& rich, const LabelData& data, const QRectF& box) {
    QList<Line> lines;
    double height = 0;
    bool laid = false;
    for (double scale = 1.0; scale >= kSmallestScale; scale *= kScaleStep) {
        if (layoutElement(rich, data, box.width(), scale, false, &lines, &height) && height <= box.height()) {
            laid = true;
            break;
        }
    }
    if (!laid) layoutElement(rich, data, box.width(), kSmallestScale, true, &lines, &height);
    p.save();
    p.setClipRect(box);
    double top = box.top();
    for (const Line& line : lines) {
        if (top >= box.bottom()) break;
        double inkWidth = line.width;
        if (!line.pieces.isEmpty()) inkWidth += line.pieces.last().inkWidth - line.pieces.last().width;
        double x = box.left();
        if (line.align == RichParagraph::Align::Center)
            x += (box.width() - inkWidth) / 2;
        else if (line.align == RichParagraph::Align::Right)
            x += box.width() - inkWidth;
        for (const Piece& piece : line.pieces) {
            p.setFont(piece.font);
            p.setPen(piece.color);
            p.drawText(QPointF(x, top + line.ascent), piece.text);
            x += piece.width;
        }
        top += line.height;
    }
    p.restore();
}

// Where each element of a label may print, from the label's top-left corner: from its
// own corner to the label's right margin, and down to the next element below it that
// shares some of its width (or the label's foot).
QList<QRectF> elementBoxes(const LabelDocument& doc) {
    const QSize label = doc.sheet.label;
    QList<QRectF> boxes;
    for (const LabelElement& e : doc.elements) {
        const double left = e.offset.x() + kElementIndent;
        if (e.isLogo()) {
            boxes.append(QRectF(QPointF(left, e.offset.y()), labelLogoSize(doc.logo) * kTenthsPerLogoPixel));
            continue;
        }
        // An element placed past the right margin keeps a sliver of room, its text cut to it.
        boxes.append(QRectF(left, e.offset.y(), qMax(1.0, label.width() - kElementIndent - left), 0));
    }
    for (qsizetype k = 0; k < boxes.size(); ++k) {
        if (doc.elements[k].isLogo()) continue;
        double bottom = label.height() - kFootMargin;
        for (qsizetype o = 0; o < boxes.size(); ++o) {
            const bool below = boxes[o].top() > boxes[k].top();
            const bool across = boxes[o].left() < boxes[k].right() && boxes[k].left() < boxes[o].right();
            if (o != k && below && across) bottom = qMin(bottom, boxes[o].top());
        }
        boxes[k].setBottom(qMax(boxes[k].top(), bottom));
    }
    return boxes;
}

} // namespace

QSizeF labelLogoSize(const QImage& logo) {
    if (logo.isNull()) return {};
    const QSizeF own(logo.size());
    const QSizeF slot(kLabelLogoWidth, kLabelLogoHeight);
    if (own.width() <= slot.width() && own.height() <= slot.height()) return own;
    return own.scaled(slot, Qt::KeepAspectRatio);
}

QString labelDataFile(const AppPaths& paths, const QString& name) {
    if (!isBareFileName(name)) return {};
    QStringList places{paths.home()};
    places += AppPaths::defaultDataDirs();
    for (const QString& place : places) {
        const QString dir = AppPaths::findNoCase(place, QStringLiteral("etiquetas"));
        if (dir.isEmpty()) continue;
        const QString found = AppPaths::findNoCase(dir, name);
        if (!found.isEmpty()) return found;
    }
    return {};
}

QImage loadLabelLogo(const AppPaths& paths) {
    const QString logos = paths.home() + QStringLiteral("/etiquetas/logos/personal.bmp");
    QImage img(logos);
    if (!img.isNull()) return img;
    QStringList places = AppPaths::defaultDataDirs();
    for (const QString& place : places) {
        const QString dir = AppPaths::findNoCase(place, QStringLiteral("etiquetas"));
        const QString sub = dir.isEmpty() ? QString() : AppPaths::findNoCase(dir, QStringLiteral("logos"));
        const QString file =
            sub.isEmpty() ? QString() : AppPaths::findNoCase(sub, QStringLiteral("_ZEL.bmp"));
        if (!file.isEmpty() && img.load(file)) return img;
    }
    return {};
}

LabelDocumentLoad loadLabelDocument(const AppPaths& paths, const LabelTemplate& sheet) {
    LabelDocumentLoad out;
    out.doc.sheet = sheet;
    auto read = [&paths](const QString& name, QByteArray* bytes) {
        const QString path = labelDataFile(paths, name);
        QFile f(path);
        if (path.isEmpty() || f.size() > 4 * 1024 * 1024 || !f.open(QIODevice::ReadOnly)) return false;
        *bytes = f.readAll();
        return true;
    };
    QByteArray bytes;
    if (!read(sheet.file, &bytes)) {
        out.error = QStringLiteral("No se encuentra la plantilla de etiquetas \"%1\".").arg(sheet.file);
        return out;
    }
    const LabelTemplateFile t = parseLabelTemplate(bytes);
    if (!t.ok) {
        out.error = t.error;
        return out;
    }
    out.doc.elements = t.elements;
    for (const LabelElement& e : t.elements) {
        if (e.isLogo() || out.doc.texts.contains(e.file)) continue;
        if (!read(e.file, &bytes)) {
            out.error = QStringLiteral("No se encuentra el elemento de etiqueta \"%1\".").arg(e.file);
            return out;
        }
        const RichTextRead rich = readRtf(bytes);
        if (!rich.ok) {
            out.error = rich.error + QStringLiteral(" (") + e.file + QLatin1Char(')');
            return out;
        }
        out.doc.texts.insert(e.file, rich.doc);
    }
    out.doc.logo = loadLabelLogo(paths);
    out.ok = true;
    return out;
}

void paintLabelPage(QPainter& p, const LabelDocument& doc, int page, double dotsPerTenthMm) {
    p.save();
    p.scale(dotsPerTenthMm, dotsPerTenthMm);
    p.setBrush(Qt::NoBrush);
    const QList<QRectF> boxes = elementBoxes(doc);
    for (qsizetype i = 0; i < doc.plan.size() && i < doc.labels.size(); ++i) {
        const PlacedLabel& placed = doc.plan[i];
        if (placed.page != page) continue;
        const QRect r = placed.rect;
        p.save();
        p.setClipRect(r);
        for (qsizetype k = 0; k < doc.elements.size(); ++k) {
            const QRectF box = boxes[k].translated(r.topLeft());
            if (doc.elements[k].isLogo()) {
                if (!doc.logo.isNull()) p.drawImage(box, doc.logo);
                continue;
            }
            paintElement(p, doc.texts.value(doc.elements[k].file), doc.labels[i], box);
        }
        p.restore();
        if (doc.outline) {
            p.setPen(QPen(Qt::black, 2));
            p.drawRect(r);
        }
    }
    p.restore();
}

bool printLabelDocument(QPagedPaintDevice& device, const LabelDocument& doc, int resolution) {
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    const QSize paper = labelPaper(doc.sheet);
    if (doc.sheet.a5)
        device.setPageSize(QPageSize(QSizeF(paper) / 10.0, QPageSize::Millimeter, QStringLiteral("A5"),
                                     QPageSize::ExactMatch));
    else
        device.setPageSize(QPageSize(QPageSize::A4));
    QPainter p;
    if (!p.begin(&device)) return false;
    const double scale = resolution / 254.0;
    for (int page = 0; page < doc.pageCount(); ++page) {
        if (page > 0) device.newPage();
        paintLabelPage(p, doc, page, scale);
    }
    p.end();
    return true;
}

} // namespace zel
