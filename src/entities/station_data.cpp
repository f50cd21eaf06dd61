#include "entities/station_data.h"

#include "entities/geometry.h"
#include "platform/settings_store.h"

namespace zel {

const QStringList& stationKeys() {
    static const QStringList keys = {
        QStringLiteral("Callsign"),    QStringLiteral("Name"),     QStringLiteral("Address"),
        QStringLiteral("ZIP"),         QStringLiteral("State"),    QStringLiteral("Country"),
        QStringLiteral("Locator"),     QStringLiteral("Email"),    QStringLiteral("Web"),
        QStringLiteral("Transceptor"), QStringLiteral("Antena"),   QStringLiteral("Microfono"),
        QStringLiteral("Latitud"),     QStringLiteral("Longitud"), QStringLiteral("Comentario"),
        QStringLiteral("Mantener")};
    return keys;
}

StationData loadStationData(const SettingsStore& s) {
    StationData d;
    d.callsign = s.read(QStringLiteral("Callsign"));
    d.name = s.read(QStringLiteral("Name"));
    d.address = s.read(QStringLiteral("Address"));
    d.zip = s.read(QStringLiteral("ZIP"));
    d.state = s.read(QStringLiteral("State"));
    d.country = s.read(QStringLiteral("Country"));
    d.locator = s.read(QStringLiteral("Locator"));
    d.email = s.read(QStringLiteral("Email"));
    d.web = s.read(QStringLiteral("Web"));
    d.transceiver = s.read(QStringLiteral("Transceptor"));
    d.antenna = s.read(QStringLiteral("Antena"));
    d.microphone = s.read(QStringLiteral("Microfono"));
    d.latitude = s.read(QStringLiteral("Latitud"));
    d.longitude = s.read(QStringLiteral("Longitud"));
    d.comment = s.read(QStringLiteral("Comentario"));
    d.keepComment = s.read(QStringLiteral("Mantener")) == QLatin1String("1");
    return d;
}

bool saveStationData(SettingsStore& s, const StationData& d) {
    const QStringList values = {
        d.callsign, d.name,        d.address, d.zip,
        d.state,    d.country,     d.locator, d.email,
        d.web,      d.transceiver, d.antenna, d.microphone,
        d.latitude, d.longitude,   d.comment, d.keepComment ? QStringLiteral("1") : QStringLiteral("0")};
    const QStringList& keys = stationKeys();
    bool ok = true;
    for (int i = 0; i < keys.size(); ++i)
        ok = s.write(keys[i], values[i]) && ok;
    return ok;
}

std::optional<CoordinateTexts> coordinatesFromLocator(const QString& locator) {
    if (!isValidLocator(locator)) return std::nullopt;
    const auto centre = maidenhead_to_latlong(locator);
    if (!centre) return std::nullopt;
    return CoordinateTexts{formatCoordinate(centre->latitude), formatCoordinate(centre->longitude)};
}

bool hasLocatorLength(const StationData& d) {
    return d.locator.size() == 4 || d.locator.size() == 6;
}

bool isStationComplete(const StationData& d) {
    return !d.callsign.isEmpty() && !d.name.isEmpty() && !d.latitude.isEmpty() && !d.longitude.isEmpty();
}

QList<StationField> stationFieldsToFix(const StationData& d) {
    QList<StationField> out;
    if (d.callsign.isEmpty()) out << StationField::Callsign;
    if (d.name.isEmpty()) out << StationField::Name;
    if (!isValidLocator(d.locator)) out << StationField::Locator;
    return out;
}

} // namespace zel
