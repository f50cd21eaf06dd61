#include "printing/listing_painter.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>

namespace zel {

namespace {
QFont fontFor(const RtfDocument& doc, const RtfFormat& format, QPaintDevice* device) {
    QFont font(doc.fontName(), format.pointSize);
    font.setStyleHint(QFont::TypeWriter);
    font.setFixedPitch(true);
    font.setBold(format.bold);
    return QFont(font, device);
}
} // namespace

int paintListingPage(QPainter& painter, const QRectF& area, const RtfDocument& doc, int first) {
    const QList<RtfParagraph>& paragraphs = doc.paragraphs();
    painter.save();
    painter.setClipRect(area);
    qreal y = area.top();
    int next = first;
    for (; next < paragraphs.size(); ++next) {
        const RtfParagraph& p = paragraphs[next];
        const QFont font = fontFor(doc, p.format, painter.device());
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

bool printListing(QPrinter& printer, const RtfDocument& doc) {
    printer.setFullPage(true);
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRectF page = printer.paperRect(QPrinter::DevicePixel);
    const qreal margin = printer.resolution() * 10.0 / 25.4;
    const QRectF area = page.adjusted(margin, margin, -margin, -margin);
    int next = 0;
    for (;;) {
        painter.fillRect(page, Qt::white);
        painter.setPen(Qt::black);
        painter.setBrush(Qt::NoBrush);
        next = paintListingPage(painter, area, doc, next);
        if (next >= doc.paragraphs().size()) break;
        if (!printer.newPage()) break;
    }
    painter.end();
    return true;
}

} // namespace zel
