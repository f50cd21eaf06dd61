// Locators, distances and bearings. The figures are checked against independent programs
// run by the test: pyhamtools (locators) and GeographicLib's GeodSolve (geodesics). When
// one is missing the comparison is skipped, never replaced by our own numbers.
#include "entities/bearing.h"
#include "entities/distance_texts.h"
#include "entities/geometry.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cmath>
#include <numbers>

using namespace zel;

namespace {

// Deterministic positions spread over the globe.
struct Lcg {
    // A fixed seed, so each run and each fresh Lcg yields the same sequence and any failing case
    // can be reproduced.
    quint64 state = 0x5eed1234abcdULL;
    double next() { // [0, 1)
        // Unsigned arithmetic wraps modulo 2^64, so the multiply-add never overflows into
        // undefined behaviour.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        // Shifting out 11 of the 64 bits leaves an integer below 2^53, which a double holds
        // exactly; dividing by 2^53 gives a value in [0, 1) that never reaches 1.
        return double(state >> 11) / double(1ULL << 53);
    }
    // Half-open like next(): in(0, 18) truncated by int gives 0 to 17, the letters A to R.
    double in(double lo, double hi) { return lo + (hi - lo) * next(); }
};

// Runs `program` with `input` on its standard input; the output lines, or a skip reason.
bool runTool(const QString& program, const QStringList& args, const QByteArray& input, QStringList& out,
             QString& why) {
    QProcess p;
    p.start(program, args);
    // A missing or unlaunchable program becomes a skip reason instead of a failure.
    if (!p.waitForStarted(5000)) {
        why = program + QStringLiteral(" did not start");
        return false;
    }
    p.write(input);
    // Closing stdin lets the tool see end of input; the script's loop over sys.stdin would
    // otherwise wait until the 15 s timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(15000) || p.exitCode() != 0) {
        why = program + QStringLiteral(" failed: ") + QString::fromLocal8Bit(p.readAllStandardError());
        // Stops a process still running after the timeout before QProcess is destroyed.
        p.kill();
        return false;
    }
    // Empty parts are dropped so the trailing newline adds no entry; lines may still end in '\r'
    // or blanks, which callers trim or split away.
    out = QString::fromLocal8Bit(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return true;
}

// Input lines "P lat lon" print a locator; any other kind, here "L loc", prints the centre with
// repr for full precision. Output is one line per input line in the same order, which the caller
// indexes by.
const char* kPyhamtoolsScript = R"(
import sys
from pyhamtools.locator import latlong_to_locator, locator_to_latlong
for line in sys.stdin:
    kind, a, *rest = line.split()
    if kind == "P":
        print(latlong_to_locator(float(a), float(rest[0])))
    else:
        lat, lon = locator_to_latlong(a)
        print(repr(lat), repr(lon))
)";

// fmod keeps the sign of a - b, so d lies in (-360, 360) and is folded into [-180, 180]; e.g. a =
// 359.9999, b = 0.0001 gives 359.9998, then -0.0002, then 0.0002.
double angleDifference(double a, double b) {
    double d = std::fmod(a - b, 360.0);
    if (d > 180.0) d -= 360.0;
    if (d < -180.0) d += 360.0;
    return std::fabs(d);
}

struct GeodesicCase {
    double lat1, lon1, lat2, lon2;
};

} // namespace

// Each private slot runs as one test; a slot named with _data supplies the rows its namesake
// fetches.
class TestGeometry : public QObject {
    Q_OBJECT
  private slots:
    void locatorToPosition_data();
    void locatorToPosition();
    void positionToLocator_data();
    void positionToLocator();
    void locatorsAgreeWithPyhamtools();
    void geodesicsAgreeWithGeodSolve();
    void coincidentPointsAreZero();
    void coordinateText_data();
    void coordinateText();
    void roundsHalfToEven();
    void circularMean_data();
    void circularMean();
    void distanceTexts();
    void calculatorTexts();
};

void TestGeometry::locatorToPosition_data() {
    QTest::addColumn<QString>("locator");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    // A 4-character locator stands for its south-west subsquare.
    QTest::newRow("IN73") << "IN73" << true << 43 + 1.0 / 48 << -6 + 1.0 / 24;
    QTest::newRow("IN73dl") << "IN73dl" << true << 43 + 11.0 / 24 + 1.0 / 48 << -6 + 3.0 / 12 + 1.0 / 24;
    QTest::newRow("mixed case") << "in73DL" << true << 43 + 11.0 / 24 + 1.0 / 48 << -6 + 3.0 / 12 + 1.0 / 24;
    // A five-character and an empty locator are expected to give a value of 0, 0 rather than none.
    QTest::newRow("five characters") << "IN73d" << true << 0.0 << 0.0;
    QTest::newRow("empty") << "" << true << 0.0 << 0.0;
    // Fields run A to R and subsquares a to x, so Z and z are out of range.
    QTest::newRow("letter for digit") << "IN7X" << false << 0.0 << 0.0;
    QTest::newRow("field beyond R") << "ZZ00" << false << 0.0 << 0.0;
    QTest::newRow("subsquare beyond x") << "IN73zz" << false << 0.0 << 0.0;
}

void TestGeometry::locatorToPosition() {
    QFETCH(QString, locator);
    QFETCH(bool, valid);
    QFETCH(double, lat);
    QFETCH(double, lon);
    const auto p = maidenhead_to_latlong(locator);
    QCOMPARE(p.has_value(), valid);
    // Coordinates are checked only where a value is expected.
    if (valid) {
        QCOMPARE(p->latitude, lat);
        QCOMPARE(p->longitude, lon);
    }
}

void TestGeometry::positionToLocator_data() {
    QTest::addColumn<double>("lat");
    QTest::addColumn<double>("lon");
    QTest::addColumn<QString>("locator");
    // Worked: -5.7 + 180 = 174.3 gives field I (8), square 7 with 0.3 left, and 0.3 * 12 = 3.6
    // gives d; 43.5 + 90 = 133.5 gives N, 3, and 0.5 * 24 = 12 gives m.
    QTest::newRow("Asturias") << 43.5 << -5.7 << "IN73dm";
    // 180 / 10 = 18 gives the letter after R.
    QTest::newRow("north pole has no range check") << 90.0 << 0.0 << "JS00aa";
    QTest::newRow("south-west corner") << -90.0 << -180.0 << "AA00aa";
}

void TestGeometry::positionToLocator() {
    QFETCH(double, lat);
    QFETCH(double, lon);
    QFETCH(QString, locator);
    // Longitude comes first in this call.
    QCOMPARE(latlong_to_maidenhead(lon, lat), locator);
}

void TestGeometry::locatorsAgreeWithPyhamtools() {
    Lcg rng;
    QByteArray input;
    QList<GeoPoint> positions;
    QStringList locators;
    for (int i = 0; i < 300; ++i) {
        // Kept off the poles and the date line by a tenth of a degree.
        const GeoPoint p{rng.in(-89.9, 89.9), rng.in(-179.9, 179.9)};
        positions << p;
        // Seventeen significant digits let the script parse back the same double.
        input += "P " + QByteArray::number(p.latitude, 'g', 17) + ' ' +
                 QByteArray::number(p.longitude, 'g', 17) + '\n';
    }
    for (int i = 0; i < 300; ++i) {
        QString loc;
        loc += QChar(u'A' + int(rng.in(0, 18)));
        loc += QChar(u'A' + int(rng.in(0, 18)));
        loc += QChar(u'0' + int(rng.in(0, 10)));
        loc += QChar(u'0' + int(rng.in(0, 10)));
        if (i % 3) { // a third stay 4 characters long
            loc += QChar(u'a' + int(rng.in(0, 24)));
            loc += QChar(u'a' + int(rng.in(0, 24)));
        }
        locators << loc;
        // Our 4-character reading is the centre of subsquare "aa".
        input += "L " + (loc.size() == 4 ? loc + "aa" : loc).toLatin1() + '\n';
    }
    QStringList out;
    QString why;
    // A non-zero exit, for example when pyhamtools cannot be imported, also leads to a skip.
    if (!runTool(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"), QString::fromLatin1(kPyhamtoolsScript)}, input, out, why))
        QSKIP(qPrintable(why));
    // Positions' answers come first, then locators', matching the order the input was written.
    QCOMPARE(out.size(), positions.size() + locators.size());
    for (int i = 0; i < positions.size(); ++i)
        QCOMPARE(latlong_to_maidenhead(positions[i].longitude, positions[i].latitude).toUpper(),
                 out[i].trimmed());
    for (int i = 0; i < locators.size(); ++i) {
        // The reference line is "lat lon"; agreement must be within 1e-9 degrees.
        const QStringList ref = out[positions.size() + i].split(QLatin1Char(' '));
        const auto ours = maidenhead_to_latlong(locators[i]);
        // Every generated locator is well formed, so a missing value is a failure.
        QVERIFY(ours.has_value());
        QVERIFY2(std::fabs(ours->latitude - ref[0].toDouble()) < 1e-9, qPrintable(locators[i]));
        QVERIFY2(std::fabs(ours->longitude - ref[1].toDouble()) < 1e-9, qPrintable(locators[i]));
    }
}

void TestGeometry::geodesicsAgreeWithGeodSolve() {
    const QString geodSolve = QStandardPaths::findExecutable(QStringLiteral("GeodSolve"));
    if (geodSolve.isEmpty()) QSKIP("GeodSolve (geographiclib-tools) is not installed");
    QList<GeodesicCase> cases = {
        {43.021, -5.958, 40.4, -3.7},      // a few hundred km
        {43.021, -5.958, 43.0211, -5.958}, // about 11 m
        {0.0, 0.0, 0.0, 90.0},             // along the equator
        {10.0, 20.0, -30.0, 20.0},         // along a meridian
        {-33.9, 18.4, 35.7, 139.7},        // across the equator
        {43.021, -5.958, -41.3, 174.8},    // Spain to New Zealand
        {60.0, -170.0, 60.0, 170.0},       // across the date line
        {43.021, -5.958, -42.5, 173.5},    // close to the antipode
        // So close to the antipode that the iteration does not settle.
        {0.0, 0.0, 0.5, 179.5},
        {0.0, 0.0, 0.0, 179.9},
        {43.021, -5.958, -43.0, 174.1},
        {10.0, 0.0, -10.2, 179.7},
    };
    Lcg rng;
    // 412 cases in all: the 12 above plus 400 random pairs.
    for (int i = 0; i < 400; ++i)
        cases.append({rng.in(-89, 89), rng.in(-180, 180), rng.in(-89, 89), rng.in(-180, 180)});
    QByteArray input;
    for (const auto& c : cases)
        input += QByteArray::number(c.lat1, 'g', 17) + ' ' + QByteArray::number(c.lon1, 'g', 17) + ' ' +
                 QByteArray::number(c.lat2, 'g', 17) + ' ' + QByteArray::number(c.lon2, 'g', 17) + '\n';
    QStringList out;
    QString why;
    // -i solves the inverse problem, and each output line reads "azi1 azi2 s12": degrees, degrees,
    // metres; -p 9 asks for more digits.
    if (!runTool(geodSolve, {QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("9")}, input, out,
                 why))
        QSKIP(qPrintable(why));
    QCOMPARE(out.size(), cases.size());

    int compared = 0;
    int unsettled = 0;
    for (int i = 0; i < cases.size(); ++i) {
        const auto& c = cases[i];
        const QStringList ref = out[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const double azi1 = ref[0].toDouble(), azi2 = ref[1].toDouble(), s12 = ref[2].toDouble();
        const VincentyResult v = vincentyInverse(c.lat1, c.lon1, c.lat2, c.lon2);
        TBearing b;
        b.Calculate({c.lat1, c.lon1}, {c.lat2, c.lon2});
        const QString where =
            QStringLiteral("case %1: %2 %3 -> %4 %5").arg(i).arg(c.lat1).arg(c.lon1).arg(c.lat2).arg(c.lon2);
        // Both implementations are checked against the same reference; only the flag from
        // vincentyInverse decides which tolerance applies.
        if (!v.converged) {
            // Nearly antipodal: the last step's distance, within half a percent, not 0 km.
            ++unsettled;
            QVERIFY2(std::fabs(v.distanceMetres - s12) < 0.005 * s12, qPrintable(where));
            QVERIFY2(std::fabs(double(b.distance()) - s12) < 0.005 * s12, qPrintable(where));
            continue;
        }
        ++compared;
        // Converged cases must agree within one metre.
        QVERIFY2(std::fabs(v.distanceMetres - s12) < 1.0, qPrintable(where));
        QVERIFY2(std::fabs(double(b.distance()) - s12) < 1.0, qPrintable(where));
        // Bearings are ill-conditioned next to the antipode.
        if (s12 > 19.9e6) continue;
        // GeodSolve gives azimuths in [-180, 180] and ours lie in [0, 360); angleDifference
        // bridges the wrap.
        QVERIFY2(angleDifference(double(b.initialBearing()), azi1) < 1e-6, qPrintable(where));
        QVERIFY2(angleDifference(double(b.finalBearing()), azi2) < 1e-6, qPrintable(where));
        QVERIFY2(angleDifference(v.initialBearingRadians * 180.0 / std::numbers::pi, azi1) < 1e-6,
                 qPrintable(where));
        QVERIFY(b.initialBearing() >= 0 && b.initialBearing() < 360);
    }
    // Most cases must converge, and at least the four hand-picked near-antipodal ones must not.
    QVERIFY(compared > 350);
    QVERIFY(unsettled >= 4);
}

void TestGeometry::coincidentPointsAreZero() {
    // Identical points must give exactly zero, not a tiny residue from the iteration.
    QCOMPARE(distVincenty(43.021, -5.958, 43.021, -5.958), 0.0);
    TBearing b;
    b.Calculate({43.021L, -5.958L}, {43.021L, -5.958L});
    // distance() is in metres, as compared with s12 above, so this allows under a millimetre.
    QVERIFY(b.distance() < 1e-3L);
}

void TestGeometry::coordinateText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // 43 + 1/48 = 43.02083..., written with three decimals.
    QTest::newRow("IN73 latitude") << 43 + 1.0 / 48 << "43.021";
    QTest::newRow("IN73 longitude") << -6 + 1.0 / 24 << "-5.958";
    QTest::newRow("IN73dl latitude") << 43 + 11.0 / 24 + 1.0 / 48 << "43.479";
    QTest::newRow("IN73dl longitude") << -6 + 3.0 / 12 + 1.0 / 24 << "-5.708";
    // Rounded to five significant digits, -175.96, then padded to three decimals.
    QTest::newRow("five significant digits") << -175.958333 << "-175.960";
    QTest::newRow("zero") << 0.0 << "0.000";
    // Rounding to zero drops the minus sign.
    QTest::newRow("tiny negative") << -0.0001 << "0.000";
}

void TestGeometry::coordinateText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(formatCoordinate(value), text);
}

void TestGeometry::roundsHalfToEven() {
    // Ties go to the even neighbour, in both signs; 2.51 is no tie and goes up.
    QCOMPARE(roundHalfEven(2.5), 2LL);
    QCOMPARE(roundHalfEven(3.5), 4LL);
    QCOMPARE(roundHalfEven(-2.5), -2LL);
    QCOMPARE(roundHalfEven(2.51), 3LL);
}

void TestGeometry::circularMean_data() {
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<double>("mean");
    // A plain average would give 180; the mean crosses north instead.
    QTest::newRow("across north") << 350.0 << 10.0 << 0.0;
    QTest::newRow("across north, reversed") << 10.0 << 350.0 << 0.0;
    QTest::newRow("plain") << 90.0 << 180.0 << 135.0;
    QTest::newRow("half degree") << 359.0 << 2.0 << 0.5;
    // 360 counts as 0, so the mean with 10 is 5.
    QTest::newRow("rounded up to 360") << 360.0 << 10.0 << 5.0;
    QTest::newRow("opposite") << 0.0 << 180.0 << 90.0;
}

void TestGeometry::circularMean() {
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(double, mean);
    QCOMPARE(circularMeanBearing(first, second), mean);
}

void TestGeometry::distanceTexts() {
    // Unusable locators leave every text "--".
    for (const QString& bad :
         {QString(), QStringLiteral("IN73d"), QStringLiteral("IN7X"), QStringLiteral("IN73dlx")}) {
        // Covers empty, five-character, letter-for-digit and seven-character locators; the empty
        // one still gives "--" although maidenhead_to_latlong gives it a value.
        const DistanceTexts t = damedistancia(bad, GeoPoint{43.021, -5.958});
        QCOMPARE(t.distance, QStringLiteral("--"));
        QCOMPARE(t.meanBearing, QStringLiteral("--"));
    }
    // Own locator: no distance.
    const DistanceTexts home = damedistancia(QStringLiteral("in73"), ownPositionFrom(QString(), QString()));
    QCOMPARE(home.distance, QStringLiteral("0 km"));
    // No own position in the settings, or no number there: measured from 43.021, -5.958.
    QCOMPARE(ownPositionFrom(QString(), QStringLiteral("2")).latitude, 43.021);
    // "40,1" is not a number, and then both coordinates fall back, even the valid longitude "2".
    QCOMPARE(ownPositionFrom(QStringLiteral("40,1"), QStringLiteral("2")).longitude, -5.958);
    // A leading blank still parses.
    QCOMPARE(ownPositionFrom(QStringLiteral(" 40.5"), QStringLiteral("-3.25")).longitude, -3.25);

    // Figures against GeodSolve: own 43.021 -5.958 to the centre of JN48aa (48.0208, 8.0417).
    const QString geodSolve = QStandardPaths::findExecutable(QStringLiteral("GeodSolve"));
    if (geodSolve.isEmpty()) QSKIP("GeodSolve (geographiclib-tools) is not installed");
    QStringList out;
    QString why;
    // The first line is the exact JN48 centre; the second is that centre rounded to three
    // decimals, as formatCoordinate writes it.
    const QByteArray input = "43.021 -5.958 48.020833333333336 8.041666666666666\n"
                             "43.021 -5.958 48.021 8.042\n";
    // GeodSolve was found, so a failure to run it fails the test rather than skipping it.
    QVERIFY2(runTool(geodSolve, {QStringLiteral("-i"), QStringLiteral("-p"), QStringLiteral("6")}, input, out,
                     why),
             qPrintable(why));
    const QStringList ref = out[0].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // Adding 360 and taking fmod maps [-180, 180] into [0, 360) before rounding; e.g. -10.4
    // becomes 349.6 and then 350.
    const long long azi1 = std::llround(std::fmod(ref[0].toDouble() + 360.0, 360.0));
    const long long azi2 = std::llround(std::fmod(ref[1].toDouble() + 360.0, 360.0));
    const DistanceTexts t = damedistancia(QStringLiteral("JN48"), GeoPoint{43.021, -5.958});
    QCOMPARE(t.distance, QString::number(std::llround(ref[2].toDouble() / 1000.0)) + QStringLiteral(" km"));
    QCOMPARE(t.initialBearing, QString::number(azi1) + QStringLiteral("\u00B0"));
    QCOMPARE(t.finalBearing, QString::number(azi2) + QStringLiteral("\u00B0"));
    // The expected mean is taken from the whole-degree bearings, not the raw azimuths.
    QCOMPARE(t.meanBearing, QString::number(circularMeanBearing(azi1, azi2)) + QStringLiteral("\u00B0"));
    // The callbook text rounds the locator's centre as the station dialog shows it.
    const QStringList rounded = out[1].split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // This text uses "Km" with a capital K and the rounded centre from the second GeodSolve line.
    QCOMPARE(dameDistanciaLocator(QStringLiteral("JN48"), QStringLiteral("43.021"), QStringLiteral("-5.958")),
             QString::number(std::llround(rounded[2].toDouble() / 1000.0)) + QStringLiteral(" Km"));
    QCOMPARE(dameDistanciaLocator(QStringLiteral("JN4"), QStringLiteral("43.021"), QStringLiteral("-5.958")),
             QStringLiteral("--"));
    // An empty own latitude gives "--" here, with no fallback to the default position.
    QCOMPARE(dameDistanciaLocator(QStringLiteral("JN48"), QString(), QStringLiteral("-5.958")),
             QStringLiteral("--"));
}

void TestGeometry::calculatorTexts() {
    const CalculatorTexts none = zel::calculatorTexts("43.021", "-5.958", "", "");
    // With an empty destination the azimuth has no decimals, and it uses U+00BA, not the degree
    // sign used by damedistancia.
    QCOMPARE(none.distance, QStringLiteral("0 Km"));
    QCOMPARE(none.azimuth, QStringLiteral("0\u00BA"));
    const CalculatorTexts same = zel::calculatorTexts("43.021", "-5.958", "43.021", "-5.958");
    QCOMPARE(same.distance, QStringLiteral("0 Km"));
    QCOMPARE(same.azimuth, QStringLiteral("0.00\u00BA"));
    // Due west along the parallel: the azimuth is written from -180 to 180.
    const CalculatorTexts west = zel::calculatorTexts("0", "10", "0", "0");
    QCOMPARE(west.azimuth, QStringLiteral("-90.00\u00BA"));
    // A latitude of 91 is outside the range and gives "0 Km".
    QCOMPARE(zel::calculatorTexts("91", "0", "0", "0").distance, QStringLiteral("0 Km"));
}

// Creates a QCoreApplication without a GUI and runs every slot; the .moc include is required
// because Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(TestGeometry)
#include "tst_geometry.moc"
