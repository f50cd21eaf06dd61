#pragma once
// Paints a listing page by page: one paragraph a line in the document's fixed-width font;
// a line wider than the page is painted smaller, and what still does not fit goes on the
// next lines, so no value is cut at the paper's edge. The painter and the area come from
// the caller, so the same code fills a preview, a printer, a PDF file or an image.
#include "printing/rtf_writer.h"

#include <QRectF>

class QPainter;
class QPrinter;

namespace zel {

// Paints the paragraphs from `first` that fit in `area` (device units of the painter's
// device) and returns the index of the first one left; paragraphs().size() when all
// are painted. A paragraph taller than an empty area is painted clipped, so every page
// advances.
int paintListingPage(QPainter& painter, const QRectF& area, const RtfDocument& doc, int first);

// Every page of `doc` on `printer`: white paper, black text unless a paragraph says
// otherwise, 10 mm kept free on every side. False when the printer could not be opened.
bool printListing(QPrinter& printer, const RtfDocument& doc);

} // namespace zel
