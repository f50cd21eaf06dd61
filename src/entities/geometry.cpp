#include "entities/geometry.h"

#include <charconv>
#include <cmath>
#include <numbers>

namespace zel {

namespace {

constexpr double kDegToRad = std::numbers::pi / 180.0;

// Position of a locator character in its alphabet, or -1 when it is out of range.
int fieldIndex(QChar c) {
    const char16_t u = c.toUpper().unicode();
    return (u >= u'A' && u <= u'R') ? int(u - u'A') : -1;
}
int digitIndex(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') ? int(u - u'0') : -1;
}
int subsquareIndex(QChar c) {
    const char16_t l = c.toLower().unicode();
    return (l >= u'a' && l <= u'x') ? int(l - u'a') : -1;
}

} // namespace

std::optional<GeoPoint> maidenhead_to_latlong(const QString& locator) {
    const qsizetype n = locator.size();
    if (n != 4 && n != 6) return GeoPoint{0.0, 0.0};
    const int f1 = fieldIndex(locator[0]);
    const int f2 = fieldIndex(locator[1]);
    const int d3 = digitIndex(locator[2]);
    const int d4 = digitIndex(locator[3]);
    int s5 = 0;
    int s6 = 0;
    if (n == 6) {
        s5 = subsquareIndex(locator[4]);
        s6 = subsquareIndex(locator[5]);
    }
    if (f1 < 0 || f2 < 0 || d3 < 0 || d4 < 0 || s5 < 0 || s6 < 0) return std::nullopt;
    GeoPoint p;
    p.latitude = f2 * 10.0 + d4 - 90.0 + s6 / 24.0 + 1.0 / 48.0;
    p.longitude = f1 * 20.0 + d3 * 2.0 - 180.0 + s5 / 12.0 + 1.0 / 24.0;
    return p;
}

bool isValidLocator(const QString& locator) {
    const qsizetype n = locator.size();
    return (n == 4 || n == 6) && maidenhead_to_latlong(locator).has_value();
}

QString latlong_to_maidenhead(double longitude, double latitude) {
    const double x = longitude + 180.0;
    const double y = latitude + 90.0;
    const auto tx = static_cast<long long>(std::trunc(x));
    const auto ty = static_cast<long long>(std::trunc(y));
    QString out(6, QLatin1Char(' '));
    out[0] = QChar(u'A' + static_cast<int>(std::trunc(x / 20.0)));
    out[1] = QChar(u'A' + static_cast<int>(std::trunc(y / 10.0)));
    out[2] = QChar(u'0' + static_cast<int>((tx % 20) / 2));
    out[3] = QChar(u'0' + static_cast<int>(ty % 10));
    out[4] = QChar(u'a' + static_cast<int>(std::trunc((x - 2.0 * std::trunc(x / 2.0)) * 12.0)));
    out[5] = QChar(u'a' + static_cast<int>(std::trunc((y - std::trunc(y)) * 24.0)));
    return out;
}

VincentyResult vincentyInverse(double lat1, double lon1, double lat2, double lon2) {
    constexpr double a = kWgs84A;
    constexpr double b = kWgs84B;
    constexpr double f = kWgs84F;
    VincentyResult r;
    const double L = (lon2 - lon1) * kDegToRad;
    const double U1 = std::atan((1.0 - f) * std::tan(lat1 * kDegToRad));
    const double U2 = std::atan((1.0 - f) * std::tan(lat2 * kDegToRad));
    const double sinU1 = std::sin(U1), cosU1 = std::cos(U1);
    const double sinU2 = std::sin(U2), cosU2 = std::cos(U2);

    double lambda = L;
    double lambdaPrev = 100.0;
    int limit = 100;
    double sinSigma = 0.0, cosSigma = 0.0, sigma = 0.0, cosSqAlpha = 0.0, cos2SigmaM = 0.0;
    double sinLambda = 0.0, cosLambda = 0.0;
    while (std::fabs(lambda - lambdaPrev) > 1e-12 && limit > 0) {
        sinLambda = std::sin(lambda);
        cosLambda = std::cos(lambda);
        const double t1 = cosU2 * sinLambda;
        const double t2 = cosU1 * sinU2 - sinU1 * cosU2 * cosLambda;
        sinSigma = std::sqrt(t1 * t1 + t2 * t2);
        if (sinSigma == 0.0) return r; // coincident points
        cosSigma = sinU1 * sinU2 + cosU1 * cosU2 * cosLambda;
        sigma = std::atan2(sinSigma, cosSigma);
        const double sinAlpha = cosU1 * cosU2 * sinLambda / sinSigma;
        cosSqAlpha = 1.0 - sinAlpha * sinAlpha;
        if (sinU1 != 0.0 && sinU2 != 0.0 && cosSqAlpha != 0.0)
            cos2SigmaM = cosSigma - 2.0 * sinU1 * sinU2 / cosSqAlpha;
        else
            cos2SigmaM = cosSigma;
        const double C = f / 16.0 * cosSqAlpha * (4.0 + f * (4.0 - 3.0 * cosSqAlpha));
        lambdaPrev = lambda;
        lambda = L + (1.0 - C) * f * sinAlpha *
                         (sigma +
                          C * sinSigma * (cos2SigmaM + C * cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0)));
        --limit;
    }
    r.converged = std::fabs(lambda - lambdaPrev) <= 1e-12;

    const double uSq = cosSqAlpha * (a * a - b * b) / (b * b);
    const double A = 1.0 + uSq / 16384.0 * (4096.0 + uSq * (-768.0 + uSq * (320.0 - 175.0 * uSq)));
    const double B = uSq / 1024.0 * (256.0 + uSq * (-128.0 + uSq * (74.0 - 47.0 * uSq)));
    const double deltaSigma = B * sinSigma *
                              (cos2SigmaM + B / 4.0 *
                                                (cosSigma * (2.0 * cos2SigmaM * cos2SigmaM - 1.0) -
                                                 B / 6.0 * cos2SigmaM * (4.0 * sinSigma * sinSigma - 3.0) *
                                                     (4.0 * cos2SigmaM * cos2SigmaM - 3.0)));
    const double distance = b * A * (sigma - deltaSigma);
    const double bearing = std::atan2(cosU2 * sinLambda, cosU1 * sinU2 - sinU1 * cosU2 * cosLambda);
    if (std::isfinite(distance) && std::isfinite(bearing)) {
        r.distanceMetres = distance;
        r.initialBearingRadians = bearing;
    }
    return r;
}

double distVincenty(double lat1, double lon1, double lat2, double lon2) {
    return vincentyInverse(lat1, lon1, lat2, lon2).distanceMetres;
}

std::optional<double> parseDecimal(const QString& text) {
    // Plain decimal text only ("." separator, optional sign and exponent); whatever the
    // process locale says. Short enough to convert in a stack buffer.
    const QString t = text.trimmed();
    char buffer[64];
    if (t.isEmpty() || t.size() >= qsizetype(sizeof buffer)) return std::nullopt;
    qsizetype n = 0;
    for (QChar c : t) {
        const char16_t u = c.unicode();
        const bool allowed =
            (u >= u'0' && u <= u'9') || u == u'.' || u == u'-' || u == u'+' || u == u'e' || u == u'E';
        if (!allowed) return std::nullopt;
        buffer[n++] = char(u);
    }
    const char* begin = buffer;
    const char* end = buffer + n;
    if (*begin == '+') {
        ++begin;
        if (begin != end && (*begin == '-' || *begin == '+')) return std::nullopt;
    }
    double value = 0.0;
    const auto [ptr, ec] = std::from_chars(begin, end, value);
    if (ec != std::errc() || ptr != end || !std::isfinite(value)) return std::nullopt;
    return value;
}

QString formatCoordinate(double value) {
    const double fiveDigits = QString::number(value, 'g', 5).toDouble();
    if (!std::isfinite(fiveDigits) || std::fabs(fiveDigits) < 0.0005) return QStringLiteral("0.000");
    return QString::number(fiveDigits, 'f', 3);
}

long long roundHalfEven(double value) {
    return static_cast<long long>(std::nearbyint(value));
}

} // namespace zel
