#include "entities/distance_texts.h"

#include "entities/bearing.h"
#include "platform/settings_keys.h"
#include "platform/settings_store.h"

#include <cmath>
#include <numbers>

namespace zel {

namespace {
const QString kDegree = QStringLiteral("\u00B0");
}

GeoPoint ownPositionFrom(const QString& latitudeText, const QString& longitudeText) {
    const auto lat = parseDecimal(latitudeText);
    const auto lon = parseDecimal(longitudeText);
    if (latitudeText.isEmpty() || longitudeText.isEmpty() || !lat || !lon)
        return {kFallbackOwnLatitude, kFallbackOwnLongitude};
    return {*lat, *lon};
}

GeoPoint ownPositionFrom(const SettingsStore& settings) {
    return ownPositionFrom(settings.read(zel::keys::kLatitud), settings.read(zel::keys::kLongitud));
}

double circularMeanBearing(double first, double second) {
    double delta = std::fmod(second - first, 360.0);
    if (delta > 180.0)
        delta -= 360.0;
    else if (delta < -180.0)
        delta += 360.0;
    double mean = (std::fabs(delta) == 180.0) ? (first + second) / 2.0 : first + delta / 2.0;
    mean = std::fmod(mean, 360.0);
    if (mean < 0.0) mean += 360.0;
    return mean;
}

DistanceTexts damedistancia(const QString& locator, const GeoPoint& own) {
    DistanceTexts out;
    if (!isValidLocator(locator)) return out;
    const auto remote = maidenhead_to_latlong(locator.toUpper());
    if (!remote) return out;
    TBearing bearing;
    bearing.Calculate({own.latitude, own.longitude}, {remote->latitude, remote->longitude});
    const double km = distVincenty(own.latitude, own.longitude, remote->latitude, remote->longitude) / 1000.0;
    const long long initial = roundHalfEven(double(bearing.initialBearing()));
    const long long final = roundHalfEven(double(bearing.finalBearing()));
    out.distance = QString::number(roundHalfEven(km)) + QStringLiteral(" km");
    out.initialBearing = QString::number(initial) + kDegree;
    out.finalBearing = QString::number(final) + kDegree;
    out.meanBearing = QString::number(circularMeanBearing(double(initial), double(final))) + kDegree;
    return out;
}

DistanceTexts damedistancia(const QString& locator, const SettingsStore& settings) {
    return damedistancia(locator, ownPositionFrom(settings));
}

QString dameDistanciaLocator(const QString& locator, const QString& latitudeText,
                             const QString& longitudeText) {
    const QString none = QStringLiteral("--");
    if (!isValidLocator(locator)) return none;
    const auto centre = maidenhead_to_latlong(locator);
    const auto ownLat = parseDecimal(latitudeText);
    const auto ownLon = parseDecimal(longitudeText);
    if (!centre || !ownLat || !ownLon) return none;
    const auto lat = parseDecimal(formatCoordinate(centre->latitude));
    const auto lon = parseDecimal(formatCoordinate(centre->longitude));
    const double km = distVincenty(*ownLat, *ownLon, lat.value_or(0.0), lon.value_or(0.0)) / 1000.0;
    return QString::number(roundHalfEven(km)) + QStringLiteral(" Km");
}

std::optional<GeoPoint> positionFromTexts(const QString& latitudeText, const QString& longitudeText) {
    const auto lat = parseDecimal(latitudeText);
    const auto lon = parseDecimal(longitudeText);
    if (!lat || !lon || std::fabs(*lat) > 90.0 || std::fabs(*lon) > 180.0) return std::nullopt;
    return GeoPoint{*lat, *lon};
}

CalculatorTexts calculatorTexts(const QString& lat1, const QString& lon1, const QString& lat2,
                                const QString& lon2) {
    CalculatorTexts out;
    const auto p1 = positionFromTexts(lat1, lon1);
    const auto p2 = positionFromTexts(lat2, lon2);
    if (!p1 || !p2) return out;
    const VincentyResult r = vincentyInverse(p1->latitude, p1->longitude, p2->latitude, p2->longitude);
    out.distance = QString::number(roundHalfEven(r.distanceMetres / 1000.0)) + QStringLiteral(" Km");
    out.azimuth = QString::number(r.initialBearingRadians * 180.0 / std::numbers::pi, 'f', 2) +
                  QStringLiteral("\u00BA");
    return out;
}

} // namespace zel
