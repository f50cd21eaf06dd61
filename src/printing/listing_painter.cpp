#include "printing/listing_painter.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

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

// Paints from paragraph `first` into `area` (layout units, painter scaled to them).
int paintInLayout(QPainter& painter, const QRectF& area, const RtfDocument& doc, int first) {
    const QList<RtfParagraph>& paragraphs = doc.paragraphs();
    painter.save();
    painter.setClipRect(area);
    qreal y = area.top();
    int next = first;
    for (; next < paragraphs.size(); ++next) {
        const RtfParagraph& p = paragraphs[next];
        const QFont font = fontFor(doc, p.format);
        const QFontMetricsF metrics(font);
        if (y + metrics.height() > area.bottom() && next > first) break;
        painter.setFont(font);
        painter.setPen(QColor::fromRgb(p.format.rgb));
        painter.drawText(QPointF(area.left(), y + metrics.ascent()), p.text);
        y += metrics.lineSpacing();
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
