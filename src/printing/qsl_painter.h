#pragma once
// One painter for the QSL card wherever it goes: the preview window, the paper card in
// the printer, the saved picture and the e-mailed one. It paints in the preview's pixels;
// the caller scales the painter to the device.
#include "printing/qsl_card.h"

#include <QImage>

class QPainter;
class QPagedPaintDevice;

namespace zel {

struct QslCardScene {
    QslLayout layout;
    QStringList texts; // qslElementTexts
    QImage scan;       // the card scan; null when none could be read
    bool showScan = true;
};

// The small picture of the "Checker" element.
const QImage& qslCheckerIcon();
QString qslFontFamily(int fontIndex);
QColor qslTextColor(int colorIndex);

// Paints the card in preview pixels: the scan at the top-left corner at the card's size,
// then every element that is shown.
void paintQslCard(QPainter& painter, const QslCardScene& scene);
// The card as a picture of `size`, the preview's picture area stretched onto it.
QImage renderQslCard(const QslCardScene& scene, const QSize& size);
QByteArray qslJpeg(const QImage& picture, int quality);
// Onto paper: the elements only (the card is pre-printed), each window pixel at the size
// it has on a 96 dpi screen, from the printable area's top-left corner.
bool printQslCard(QPagedPaintDevice& device, const QslCardScene& scene, int resolution);

} // namespace zel
