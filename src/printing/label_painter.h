#pragma once
// Paints label sheets: every label of a page with its elements (rich text with the
// placeholders filled in, or the logo) and, when asked, its outline. Lengths on the sheet
// are tenths of a millimetre; the painter is scaled to them for any device.
#include "printing/label_sheet.h"
#include "printing/rtf_reader.h"

#include <QHash>
#include <QImage>

class QPainter;
class QPagedPaintDevice;

namespace zel {

class AppPaths;

struct LabelDocument {
    LabelTemplate sheet;
    QList<LabelElement> elements;
    QHash<QString, RichText> texts; // element file -> its rich text
    QImage logo;
    bool outline = false;
    QList<LabelData> labels; // in print order
    QList<PlacedLabel> plan;
    int pageCount() const { return labelPageCount(plan); }
};

// The logo's slot on a label, in pixels as a 96 dpi screen shows them: a larger picture
// (one made for an older program) is fitted into it, its proportions kept.
inline constexpr int kLabelLogoWidth = 40;
inline constexpr int kLabelLogoHeight = 64;
// The size `logo` prints at on a label, in those pixels.
QSizeF labelLogoSize(const QImage& logo);

// The label logo: "personal.bmp" of the program folder's etiquetas/logos, else the
// installed "_ZEL.bmp"; a null image when neither can be read.
QImage loadLabelLogo(const AppPaths& paths);
// The "etiquetas" file `name` (bare), from the program folder first, then the installed data.
QString labelDataFile(const AppPaths& paths, const QString& name);

struct LabelDocumentLoad {
    bool ok = false;
    LabelDocument doc;
    QString error; // Spanish
};
// Reads the template file and each element it names; nothing is painted from a template
// with a missing or unreadable element.
LabelDocumentLoad loadLabelDocument(const AppPaths& paths, const LabelTemplate& sheet);

// Paints page `page` (0-based) filling the painter's device at its resolution.
void paintLabelPage(QPainter& painter, const LabelDocument& doc, int page, double dotsPerTenthMm);
// Every page onto a printer (or a PDF writer); false when painting could not start.
bool printLabelDocument(QPagedPaintDevice& device, const LabelDocument& doc, int resolution);

} // namespace zel
