#pragma once
// Distance and the initial and final bearings between two points, worked in extended
// precision. One object serves one pair of points; a fresh object reads 0 everywhere.
namespace zel {

struct TLaLoDegPoint {
    long double Latitude = 0.0L;
    long double Longitude = 0.0L;
};

class TBearing {
  public:
    void Calculate(const TLaLoDegPoint& p1, const TLaLoDegPoint& p2);

    long double distance() const { return FDistance; }
    // Degrees, 0 <= value < 360.
    long double initialBearing() const { return FInitialBearing; }
    long double finalBearing() const { return FFinalBearing; }
    int iterations() const { return Iter; }

  private:
    long double FDistance = 0.0L;
    long double FInitialBearing = 0.0L;
    long double FFinalBearing = 0.0L;
    long double Lat1 = 0.0L, Lat2 = 0.0L, dLon = 0.0L;
    long double Beta1 = 0.0L, Beta2 = 0.0L;
    long double Lambda = 0.0L, CosSqrAlpha = 0.0L, Lambda0 = 0.0L;
    long double SinSigma = 0.0L, Cos2Sigmam = 0.0L, CosSqr2Sigmam = 0.0L, CosSigma = 0.0L, Sigma = 0.0L;
    long double SinBeta1 = 0.0L, SinBeta2 = 0.0L, CosBeta1 = 0.0L, CosBeta2 = 0.0L;
    long double CosLambda0 = 0.0L, SinLambda0 = 0.0L;
    long double SinAlpha = 0.0L, SinLambda = 0.0L, CosLambda = 0.0L;
    long double uSqr = 0.0L, dSigma = 0.0L, A1 = 0.0L, B1 = 0.0L, C1 = 0.0L;
    int Iter = 0;
};

} // namespace zel
