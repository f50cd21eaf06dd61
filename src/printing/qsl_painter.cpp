#include "printing/qsl_painter.h"

#include <QBuffer>
#include <QFontMetrics>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>

namespace zel {

namespace {

int number(const QString& text, int fallback) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : fallback;
}

// The point size a box asks for; what cannot be read keeps the default.
int pointSize(const QString& text) {
    const int v = number(text, 8);
    return v > 0 && v <= 400 ? v : 8;
}

QString sizeBoxOf(const QslLayout& l, int element) {
    switch (element) {
    case qslMiIndicativo:
        return l.sizeMiIndicativo;
    case qslPara:
        return l.sizePara;
    case qslNota1:
        return l.note1Size;
    case qslNota2:
        return l.note2Size;
    default:
        return l.sizeRest;
    }
}

} // namespace

const QImage& qslCheckerIcon() {
    static const QImage icon = [] {
        QImage img(33, 32, QImage::Format_ARGB32);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(QColor(0, 120, 0), 2));
        p.setBrush(QColor(225, 245, 225));
        p.drawRoundedRect(QRectF(1.5, 1.5, 30, 29), 4, 4);
        p.setPen(QPen(QColor(0, 140, 0), 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath tick;
        tick.moveTo(8, 16);
        tick.lineTo(14, 23);
        tick.lineTo(25, 9);
        p.drawPath(tick);
        return img;
    }();
    return icon;
}

QString qslFontFamily(int fontIndex) {
    switch (fontIndex) {
    case 1:
        return QStringLiteral("Times New Roman");
    case 2:
        return QStringLiteral("Courier New");
    default:
        return QStringLiteral("Tahoma");
    }
}

QColor qslTextColor(int colorIndex) {
    switch (colorIndex) {
    case 0:
        return Qt::black;
    case 1:
        return Qt::white;
    default:
        return QColor(255, 0, 0);
    }
}

void paintQslCard(QPainter& p, const QslCardScene& s) {
    const QslLayout& l = s.layout;
    if (s.showScan && !s.scan.isNull()) p.drawImage(QRect(QPoint(0, 0), qslCardGeometry(l).card), s.scan);
    p.setPen(qslTextColor(l.colorIndex));
    for (int e = 0; e < kQslElementCount; ++e) {
        const QslPlace& place = l.places[e];
        if (!place.shown) continue;
        QFont font(qslFontFamily(l.fontIndex));
        // Sizes are points on a 96 dpi screen, the preview's pixels.
        font.setPixelSize(qMax(1, qRound(pointSize(sizeBoxOf(l, e)) * 96.0 / 72.0)));
        font.setBold(l.bold);
        p.setFont(font);
        const QFontMetrics fm(font, p.device());
        const QPoint at(number(place.left, 0), number(place.top, 0));
        const QString text = s.texts.value(e);
        if (e == qslNota1 || e == qslNota2) {
            // A note is cut at its box width.
            const int width = qMax(0, number(e == qslNota1 ? l.note1Width : l.note2Width, 200));
            p.save();
            p.setClipRect(QRect(at, QSize(width, fm.height() + 2)));
            p.drawText(QPoint(at.x(), at.y() + fm.ascent()), text);
            p.restore();
        } else {
            p.drawText(QPoint(at.x(), at.y() + fm.ascent()), text);
        }
    }
    if (l.checker.shown)
        p.drawImage(QPoint(number(l.checker.left, 0), number(l.checker.top, 0)), qslCheckerIcon());
}

QImage renderQslCard(const QslCardScene& scene, const QSize& size) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QSize area = qslPictureSize(scene.layout);
    p.scale(double(size.width()) / area.width(), double(size.height()) / area.height());
    p.setClipRect(QRect(QPoint(0, 0), area));
    paintQslCard(p, scene);
    p.end();
    return img;
}

QByteArray qslJpeg(const QImage& picture, int quality) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.convertToFormat(QImage::Format_RGB888).save(&buffer, "JPG", quality)) return {};
    return bytes;
}

bool printQslCard(QPagedPaintDevice& device, const QslCardScene& scene, int resolution) {
    QPainter p;
    if (!p.begin(&device)) return false;
    p.scale(resolution / 96.0, resolution / 96.0);
    QslCardScene paper = scene;
    paper.showScan = false;
    paintQslCard(p, paper);
    p.end();
    return true;
}

} // namespace zel
