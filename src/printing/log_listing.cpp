#include "printing/log_listing.h"

#include "logbook/log_grid.h"
#include "platform/atomic_file.h"

namespace zel {

namespace {
struct ListingColumn {
    const char* heading;
    int column;
    int width;
};
constexpr ListingColumn kColumns[] = {
    {"INDICAT.", colDistintivo, 20}, {"FECHA", colFecha, 12}, {"UTC", colUTC, 8},
    {"MODO", colModo, 10},           {"BANDA", colBanda, 10}, {"RST", colRSTEnviado, 5},
    {"OPERADOR", colOperador, 15},
};
constexpr quint32 kDarkGrey = 0x585858;

} // namespace

QString rellenaEspacios(const QString& text, int width) {
    if (text.size() > width) return text;
    return text + QString(width - text.size() + 1, QLatin1Char(' '));
}

RtfDocument buildLogListing(const LogGrid& grid, const ListingHeading& heading) {
    RtfDocument doc(QStringLiteral("Courier"));
    doc.setFormat({13, true, kDarkGrey});
    doc.addParagraph(QStringLiteral("Libro de Guardia de ") + heading.stationCall);
    doc.setFormat({10, false, kDarkGrey});
    doc.addParagraph(QStringLiteral("Referencia: ") + heading.logName);
    doc.addParagraph(QStringLiteral("Exportado : ") + heading.exportedAt +
                     QStringLiteral(" por ZEL Ridevav"));

    doc.setFormat({10, false, 0x000000});
    const QString rule(88, QLatin1Char('-'));
    doc.addParagraph(rule);
    QString titles;
    for (const ListingColumn& c : kColumns)
        titles += rellenaEspacios(QLatin1String(c.heading), c.width);
    doc.addParagraph(titles);
    doc.addParagraph(rule);

    for (int row = 1; row <= grid.rowCount() - 2; ++row) {
        QString line;
        for (const ListingColumn& c : kColumns)
            line += rellenaEspacios(grid.cell(c.column, row), c.width);
        doc.addParagraph(line);
    }
    return doc;
}

bool writeLogListing(const QString& path, const RtfDocument& doc, QString* error) {
    return saveAtomically(path, doc.toRtf(), error);
}

} // namespace zel
