#pragma once
// What the program knows about a station from its callsign alone. Every entity look-up
// returns this record; empty fields mean "not known".
#include <QString>

namespace zel {

struct datosindi {
    QString prefijo; // matching prefix (DXCC) or division number (11 m)
    QString nombre;  // entity or division name
    QString itu;
    QString cq;
    QString conti;
    QString locator;
    QString lati;  // decimal degrees, north positive
    QString longi; // decimal degrees, east positive (as stored for the raw look-ups)
    QString huso;  // hours to add to UTC (as stored for the raw look-ups)
    QString dxcc;  // the entity's main prefix: what the log keeps in its DXCC column

    bool operator==(const datosindi&) const = default;
};

} // namespace zel
