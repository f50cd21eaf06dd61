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
// Elements sit 2.4 mm in from the label's left edge.
constexpr int kElementIndent = 24;

QFont fontOf(const RichRun& run) {
    QFont f(run.family.isEmpty() ? QStringLiteral("Liberation Sans") : run.family);
    f.setPixelSize(qMax(1, qRound(run.pointSize * kTenthsPerPoint)));
    f.setBold(run.bold);
    f.setItalic(run.italic);
    f.setUnderline(run.underline);
    return f;
}

struct Piece {
    QString text;
    QFont font;
    QColor color;
    double width = 0;
    double ascent = 0;
    double lineSpacing = 0;
};

// Lays a paragraph out in lines no wider than `width` (words wrap at blanks; a word wider
// than the line stands alone and is clipped with the label) and paints it from `top`.
double paintParagraph(QPainter& p, const RichParagraph& para, const LabelData& data, const QRectF& area,
                      double top) {
    QList<Piece> words; // each ends at a blank or the end of a run
    double lineHeight = 0;
    for (const RichRun& run : para.runs) {
        const QString text = fillLabelPlaceholders(run.text, data);
        const QFont font = fontOf(run);
        const QFontMetricsF fm(font);
        lineHeight = qMax(lineHeight, fm.lineSpacing());
        qsizetype i = 0;
        while (i < text.size()) {
            qsizetype j = text.indexOf(QLatin1Char(' '), i);
            j = j < 0 ? text.size() : j + 1;
            const QString w = text.mid(i, j - i);
            words.append(
                {w, font, QColor::fromRgb(run.rgb), fm.horizontalAdvance(w), fm.ascent(), fm.lineSpacing()});
            i = j;
        }
    }
    if (words.isEmpty()) {
        // An empty paragraph still takes a line in the size it was typed in.
        const double h = para.runs.isEmpty() ? QFontMetricsF(fontOf(RichRun())).lineSpacing() : lineHeight;
        return top + h;
    }
    qsizetype first = 0;
    while (first < words.size()) {
        double w = 0, ascent = 0, height = 0;
        qsizetype last = first;
        while (last < words.size() && (last == first || w + words[last].width <= area.width())) {
            w += words[last].width;
            ascent = qMax(ascent, words[last].ascent);
            height = qMax(height, words[last].lineSpacing);
            ++last;
        }
        double x = area.left();
        if (para.align == RichParagraph::Align::Center)
            x += (area.width() - w) / 2;
        else if (para.align == RichParagraph::Align::Right)
            x += area.width() - w;
        for (qsizetype k = first; k < last; ++k) {
            p.setFont(words[k].font);
            p.setPen(words[k].color);
            p.drawText(QPointF(x, top + ascent), words[k].text);
            x += words[k].width;
        }
        top += height;
        first = last;
    }
    return top;
}

} // namespace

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
    for (qsizetype i = 0; i < doc.plan.size() && i < doc.labels.size(); ++i) {
        const PlacedLabel& placed = doc.plan[i];
        if (placed.page != page) continue;
        const QRect r = placed.rect;
        p.save();
        p.setClipRect(r);
        for (const LabelElement& e : doc.elements) {
            const QRectF area(r.left() + e.offset.x() + kElementIndent, r.top() + e.offset.y(), r.width(),
                              r.height());
            if (e.isLogo()) {
                if (!doc.logo.isNull())
                    p.drawImage(QRectF(area.topLeft(), QSizeF(doc.logo.size()) * kTenthsPerLogoPixel),
                                doc.logo);
                continue;
            }
            double top = area.top();
            for (const RichParagraph& para : doc.texts.value(e.file).paragraphs) {
                top = paintParagraph(p, para, doc.labels[i], area, top);
                if (top > r.bottom()) break;
            }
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
