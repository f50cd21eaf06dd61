/*
 * Solves the inverse problem on the WGS-84 ellipsoid. Calculate turns two latitude/longitude
 * points in degrees into a distance in metres and into initial and final bearings in degrees. It
 * reduces both latitudes, then iterates on the longitude difference on the auxiliary sphere until
 * that difference settles, and finally applies a series correction to get the distance. All of
 * this is worked on a copy of the object, which replaces the stored results only when every output
 * is finite.
 */
#include "entities/bearing.h"

#include <cmath>
#include <numbers>

namespace zel {

namespace {
// WGS-84 as this routine has always carried it: flattening and second eccentricity
// squared to 14 decimals.
constexpr long double kFlattening = 0.00335281066474L;
constexpr long double kSecondEccentricitySq = 0.00673949674227L;
constexpr long double kSemiMinor = 6356752.3142L;
constexpr long double kPi = std::numbers::pi_v<long double>;
constexpr long double kTwoPi = 2.0L * kPi;
constexpr long double kDegToRad = kPi / 180.0L;
constexpr long double kRadToDeg = 57.29577951308232L;

// Folds an atan2 angle from (-π, π] into degrees in [0, 360): 2π is added, then whole turns are
// removed. For -π/2 the shifted value is 3π/2 and trunc(0.75) is 0, giving 270. For π the shifted
// value is 3π and trunc(1.5) is 1, giving 180.
long double toBearingDegrees(long double theta) {
    const long double shifted = theta + kTwoPi;
    return (shifted - kTwoPi * std::trunc(shifted / kTwoPi)) * kRadToDeg;
}
} // namespace

void TBearing::Calculate(const TLaLoDegPoint& p1, const TLaLoDegPoint& p2) {
    // Work on a copy so that a computation that breaks down (a division by zero somewhere
    // in the series) leaves the results as they were.
    TBearing w = *this;
    const long double f = kFlattening;
    w.Lat1 = p1.Latitude * kDegToRad;
    w.Lat2 = p2.Latitude * kDegToRad;
    w.dLon = (p2.Longitude - p1.Longitude) * kDegToRad;
    // Reduced latitudes on the auxiliary sphere, from tan β = (1 − f) tan φ.
    w.Beta1 = std::atan((1.0L - f) * std::tan(w.Lat1));
    w.Beta2 = std::atan((1.0L - f) * std::tan(w.Lat2));
    w.Lambda = w.dLon;
    w.Iter = 0;
    // Only the first point's sine and cosine are shifted by 1e-15, so a first point on the equator
    // does not give a sine of exactly zero.
    w.CosBeta1 = std::cos(w.Beta1) + 1e-15L;
    w.SinBeta1 = std::sin(w.Beta1) + 1e-15L;
    w.CosBeta2 = std::cos(w.Beta2);
    w.SinBeta2 = std::sin(w.Beta2);

    // Repeats until lambda moves by no more than 1e-12 radians or 100 passes are done. Iter keeps
    // the pass count that iterations() reports.
    do {
        ++w.Iter;
        w.Lambda0 = w.Lambda;
        w.SinLambda0 = std::sin(w.Lambda0);
        w.CosLambda0 = std::cos(w.Lambda0);
        const long double t1 = w.CosBeta2 * w.SinLambda0;
        const long double t2 = w.CosBeta1 * w.SinBeta2 - w.SinBeta1 * w.CosBeta2 * w.CosLambda0;
        w.SinSigma = std::sqrt(t1 * t1 + t2 * t2);
        w.CosSigma = w.SinBeta1 * w.SinBeta2 + w.CosBeta1 * w.CosBeta2 * w.CosLambda0;
        w.Sigma = std::atan2(w.SinSigma, w.CosSigma);
        w.SinAlpha = w.CosBeta1 * w.CosBeta2 * w.SinLambda0 / w.SinSigma;
        w.CosSqrAlpha = (1.0L + w.SinAlpha) * (1.0L - w.SinAlpha);
        // A geodesic running along the equator has a cos²α of 0. In that case the midpoint term is
        // set to 0 rather than divided by it.
        if (std::fabs(w.CosSqrAlpha) < 1e-50L)
            w.Cos2Sigmam = 0.0L;
        else
            w.Cos2Sigmam = w.CosSigma - 2.0L * w.SinBeta1 * w.SinBeta2 / w.CosSqrAlpha;
        w.CosSqr2Sigmam = w.Cos2Sigmam * w.Cos2Sigmam;
        w.C1 = f / 16.0L * w.CosSqrAlpha * (4.0L + f * (4.0L - 3.0L * w.CosSqrAlpha));
        w.Lambda =
            w.dLon + (1.0L - w.C1) * f * w.SinAlpha *
                         (w.Sigma + w.C1 * w.SinSigma *
                                        (w.Cos2Sigmam + w.C1 * w.CosSigma * (2.0L * w.CosSqr2Sigmam - 1.0L)));
    } while (w.Iter < 100 && std::fabs(w.Lambda - w.Lambda0) > 1e-12L);

    // u² yields the series coefficients A and B, which give the correction dSigma. The distance is
    // then the semi-minor axis times A times (sigma − dSigma), in metres.
    w.uSqr = kSecondEccentricitySq * w.CosSqrAlpha;
    w.A1 = 1.0L + w.uSqr / 16384.0L * (4096.0L + w.uSqr * (-768.0L + w.uSqr * (320.0L - 175.0L * w.uSqr)));
    w.B1 = w.uSqr / 1024.0L * (256.0L + w.uSqr * (-128.0L + w.uSqr * (74.0L - 47.0L * w.uSqr)));
    w.dSigma = w.B1 * w.SinSigma *
               (w.Cos2Sigmam + w.B1 / 4.0L *
                                   (w.CosSigma * (2.0L * w.CosSqr2Sigmam - 1.0L) -
                                    w.B1 / 6.0L * w.Cos2Sigmam * (4.0L * w.SinSigma * w.SinSigma - 3.0L) *
                                        (4.0L * w.CosSqr2Sigmam - 3.0L)));
    w.FDistance = kSemiMinor * w.A1 * (w.Sigma - w.dSigma);
    w.SinLambda = std::sin(w.Lambda);
    w.CosLambda = std::cos(w.Lambda);
    w.FInitialBearing = toBearingDegrees(std::atan2(
        w.CosBeta2 * w.SinLambda, w.CosBeta1 * w.SinBeta2 - w.SinBeta1 * w.CosBeta2 * w.CosLambda));
    w.FFinalBearing = toBearingDegrees(std::atan2(
        w.CosBeta1 * w.SinLambda, w.CosBeta1 * w.SinBeta2 * w.CosLambda - w.SinBeta1 * w.CosBeta2));

    // When any output is NaN or infinite, the results from the earlier call stay in place.
    if (std::isfinite(w.FDistance) && std::isfinite(w.FInitialBearing) && std::isfinite(w.FFinalBearing))
        *this = w;
}

} // namespace zel
