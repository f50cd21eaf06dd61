#include "printing/listing_painter.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

namespace zel {

namespace {

// The listing is laid out in 1/1200 inch whatever it is painted on: the preview (screen
// resolution) and the paper (printer resolution) then break their pages at the same
// lines. Fonts are sized in these units, so their metrics do not follow the device.
constexpr double kLayoutDpi = 1200.0;

QFont fontFor(const RtfDocument& doc, const RtfFormat& format) {
    QFont font(doc.fontName());
    font.setPixelSize(qMax(1, qRound(format.pointSize * kLayoutDpi / 72.0)));
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(format.bold);
    return font;
}

// A line wider than the area is painted in a smaller font, down to this part of its own
// size; what still does not fit goes on the next lines. Nothing is cut at the paper's edge.
constexpr double kSmallestShrink = 0.75;

// One paragraph as it goes on the page: its font and the lines it takes.
struct LaidParagraph {
    QFont font;
    QStringList lines;
    qreal lineSpacing = 0;
    qreal ascent = 0;
    qreal height = 0; // from the first line's top to the last line's foot
};

// How many characters from `from` fit in `width`; at least one, so every line moves on.
qsizetype fittingChars(const QFontMetricsF& metrics, const QString& text, qsizetype from, qreal width) {
    qsizetype low = 1, high = text.size() - from;
    while (low < high) {
        const qsizetype mid = (low + high + 1) / 2;
        if (metrics.horizontalAdvance(text.mid(from, mid)) <= width)
            low = mid;
        else
            high = mid - 1;
    }
    return low;
}

LaidParagraph layParagraph(const RtfDocument& doc, const RtfParagraph& p, qreal width) {
    LaidParagraph out;
    out.font = fontFor(doc, p.format);
    const qreal wide = QFontMetricsF(out.font).horizontalAdvance(p.text);
    if (wide > width && width > 0) {
        const double shrink = std::max(kSmallestShrink, width / wide);
        out.font.setPixelSize(std::max(1, int(out.font.pixelSize() * shrink)));
    }
    const QFontMetricsF metrics(out.font);
    out.lineSpacing = metrics.lineSpacing();
    out.ascent = metrics.ascent();
    if (width <= 0 || metrics.horizontalAdvance(p.text) <= width) {
        out.lines = {p.text};
    } else {
        // Broken after the last space that fits, so a column's value stays in one piece
        // when it can; a run with no space is broken where the line ends.
        qsizetype from = 0;
        while (from < p.text.size()) {
            qsizetype n = fittingChars(metrics, p.text, from, width);
            if (from + n < p.text.size()) {
                const qsizetype space = p.text.lastIndexOf(QLatin1Char(' '), from + n);
                if (space > from) n = space - from + 1;
            }
            out.lines.append(p.text.mid(from, n));
            from += n;
            while (from < p.text.size() && p.text.at(from) == QLatin1Char(' '))
                ++from;
        }
    }
    out.height = out.lineSpacing * (out.lines.size() - 1) + metrics.height();
    return out;
}

// Paints from paragraph `first` into `area` (layout units, painter scaled to them).
int paintInLayout(QPainter& painter, const QRectF& area, const RtfDocument& doc, int first) {
    const QList<RtfParagraph>& paragraphs = doc.paragraphs();
    painter.save();
    painter.setClipRect(area);
    qreal y = area.top();
    int next = first;
    for (; next < paragraphs.size(); ++next) {
        const RtfParagraph& p = paragraphs[next];
        const LaidParagraph laid = layParagraph(doc, p, area.width());
        if (y + laid.height > area.bottom() && next > first) break;
        painter.setFont(laid.font);
        painter.setPen(QColor::fromRgb(p.format.rgb));
        for (const QString& line : laid.lines) {
            painter.drawText(QPointF(area.left(), y + laid.ascent), line);
            y += laid.lineSpacing;
        }
    }
    painter.restore();
    return next;
}

double deviceDotsPerLayoutUnit(const QPaintDevice* device) {
    return (device ? device->logicalDpiY() : 96) / kLayoutDpi;
}

} // namespace

int paintListingPage(QPainter& painter, const QRectF& area, const RtfDocument& doc, int first) {
    const double scale = deviceDotsPerLayoutUnit(painter.device());
    painter.save();
    painter.scale(scale, scale);
    const int next = paintInLayout(painter, QRectF(area.topLeft() / scale, area.size() / scale), doc, first);
    painter.restore();
    return next;
}

bool printListing(QPrinter& printer, const RtfDocument& doc) {
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    // The page in layout units from its size in points, not from the device's pixels, so
    // that each device's rounding of its pixels leaves the page the same.
    const QRectF points = printer.paperRect(QPrinter::Point);
    const QRectF page(0, 0, points.width() * kLayoutDpi / 72.0, points.height() * kLayoutDpi / 72.0);
    const qreal margin = kLayoutDpi * 10.0 / 25.4;
    const QRectF area = page.adjusted(margin, margin, -margin, -margin);
    const double scale = printer.resolution() / kLayoutDpi;
    painter.scale(scale, scale);
    int next = 0;
    for (;;) {
        painter.fillRect(page, Qt::white);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        next = paintInLayout(painter, area, doc, next);
        if (next >= doc.paragraphs().size()) break;
        if (!printer.newPage()) break;
    }
    painter.end();
    return true;
}

} // namespace zel
