#pragma once
// Where a contact is: Maidenhead locators, positions in decimal degrees (latitude north
// positive, longitude EAST positive) and distances and bearings on the WGS-84 ellipsoid
// by Vincenty's inverse formula.
#include <QString>

#include <optional>

namespace zel {

struct GeoPoint {
    double latitude = 0.0;
    double longitude = 0.0;
};

// Centre of the locator's subsquare. A 4-character locator is read as if "aa" followed
// (the centre of its south-west subsquare): stored own positions rely on that. Letters
// are taken in either case. A text whose length is neither 4 nor 6 gives 0, 0; a locator
// with characters outside A-R, 0-9, a-x gives nothing.
std::optional<GeoPoint> maidenhead_to_latlong(const QString& locator);

// Six-character locator: field letters upper case, subsquare letters lower case. No
// range check: longitude 180 or latitude 90 give the letter S.
QString latlong_to_maidenhead(double longitude, double latitude);

// True for a locator of 4 or 6 characters whose letters and digits are all in range.
bool isValidLocator(const QString& locator);

// WGS-84.
inline constexpr double kWgs84A = 6378137.0;
inline constexpr double kWgs84B = 6356752.3142;
inline constexpr double kWgs84F = 1.0 / 298.257223563;

struct VincentyResult {
    double distanceMetres = 0.0;
    // Initial bearing at point 1 in radians, -pi to pi; 0 for coincident points.
    double initialBearingRadians = 0.0;
    // False when the iteration did not settle (nearly antipodal points).
    bool converged = true;
};

// Double-precision inverse. Coincident points give 0. When the iteration does not settle
// within 100 steps the distance of its last step is kept: a nearly antipodal station is
// still about 20,000 km away, not at 0 km.
VincentyResult vincentyInverse(double lat1, double lon1, double lat2, double lon2);
double distVincenty(double lat1, double lon1, double lat2, double lon2);

// Decimal text of a number read with "." as separator, surrounding blanks allowed.
std::optional<double> parseDecimal(const QString& text);

// A coordinate as the station dialog and the calculator show it: rounded to five
// significant digits, then written with three decimals ("43.021", "-5.958", "-175.960").
QString formatCoordinate(double value);

// Nearest integer, halves to the even neighbour.
long long roundHalfEven(double value);

} // namespace zel
