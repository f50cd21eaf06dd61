#include "entities/station_data.h"

#include "entities/geometry.h"
#include "platform/settings_keys.h"
#include "platform/settings_store.h"

namespace zel {

const QStringList& stationKeys() {
    static const QStringList names = {
        keys::kCallsign, keys::kName,        keys::kAddress,    keys::kZip,
        keys::kState,    keys::kCountry,     keys::kLocator,    keys::kEmail,
        keys::kWeb,      keys::kTransceptor, keys::kAntena,     keys::kMicrofono,
        keys::kLatitud,  keys::kLongitud,    keys::kComentario, keys::kMantener};
    return names;
}

StationData loadStationData(const SettingsStore& s) {
    StationData d;
    d.callsign = s.read(keys::kCallsign);
    d.name = s.read(keys::kName);
    d.address = s.read(keys::kAddress);
    d.zip = s.read(keys::kZip);
    d.state = s.read(keys::kState);
    d.country = s.read(keys::kCountry);
    d.locator = s.read(keys::kLocator);
    d.email = s.read(keys::kEmail);
    d.web = s.read(keys::kWeb);
    d.transceiver = s.read(keys::kTransceptor);
    d.antenna = s.read(keys::kAntena);
    d.microphone = s.read(keys::kMicrofono);
    d.latitude = s.read(keys::kLatitud);
    d.longitude = s.read(keys::kLongitud);
    d.comment = s.read(keys::kComentario);
    d.keepComment = s.read(keys::kMantener) == QLatin1String("1");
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
