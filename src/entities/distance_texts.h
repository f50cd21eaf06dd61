#pragma once
// The distance and bearing texts the log window shows for a contact, measured from the
// own station.
#include "entities/geometry.h"

#include <QString>

#include <optional>

namespace zel {

class SettingsStore;

// Own position used when the settings hold none (or hold no number).
inline constexpr double kFallbackOwnLatitude = 43.021;
inline constexpr double kFallbackOwnLongitude = -5.958;

struct DistanceTexts {
    QString distance = QStringLiteral("--");       // "1234 km"
    QString initialBearing = QStringLiteral("--"); // "45°"
    QString finalBearing = QStringLiteral("--");
    QString meanBearing = QStringLiteral("--"); // may end in ".5"
};

// Own position from the two settings texts (`Latitud`, `Longitud`), or the fallback
// when either is empty or not a number.
GeoPoint ownPositionFrom(const QString& latitudeText, const QString& longitudeText);
GeoPoint ownPositionFrom(const SettingsStore& settings);

// From the own position to the centre of `locator`; every text stays "--" unless the
// locator is a valid 4- or 6-character one.
DistanceTexts damedistancia(const QString& locator, const GeoPoint& own);
DistanceTexts damedistancia(const QString& locator, const SettingsStore& settings);

// Mean direction of two bearings in degrees, 0 <= result < 360: 350 and 10 give 0.
// Opposite bearings (no mean direction) give their arithmetic mean.
double circularMeanBearing(double first, double second);

// "1234 Km" from the position given as two texts (the station dialog's latitude and
// longitude fields) to the centre of `locator`, whose coordinates are first rounded as
// the dialog shows them. "--" when the locator or a coordinate is not usable.
QString dameDistanciaLocator(const QString& locator, const QString& latitudeText,
                             const QString& longitudeText);

// The locator calculator's figures from point 1 to point 2: "1234 Km" and the initial
// bearing at point 1 in degrees, -180 to 180, with two decimals ("-45.27º"). "0 Km" and
// "0º" while either point lacks a usable latitude or longitude.
struct CalculatorTexts {
    QString distance = QStringLiteral("0 Km");
    QString azimuth = QStringLiteral("0\u00BA");
};
CalculatorTexts calculatorTexts(const QString& lat1, const QString& lon1, const QString& lat2,
                                const QString& lon2);

// A position typed as two texts: both numbers, latitude within +-90 and longitude within
// +-180; nothing otherwise.
std::optional<GeoPoint> positionFromTexts(const QString& latitudeText, const QString& longitudeText);

} // namespace zel
