#include "logbook/band_plan.h"

#include <QHash>
#include <QLocale>
#include <QStringList>

#include <cmath>

namespace zel {

namespace {
struct BandRange {
    const char* band;
    double low, high;
};
// Each band's whole range, wherever a QSO on it may be logged: 80M reaches 4 MHz (Region 2)
// and 11M is the whole 26.5-28 MHz the CB rigs tune, not only the 40 channels.
constexpr BandRange kBands[] = {
    {"6MM", 47000, 47200}, {"1.5CM", 24000, 24250}, {"3CM", 10000, 10500},    {"6CM", 5650, 5925},
    {"9CM", 3300, 3500},   {"13CM", 2300, 2450},    {"23CM", 1240, 1300},     {"33CM", 902, 928},
    {"70CM", 420, 450},    {"1,25M", 220, 225},     {"2M", 144, 148},         {"4M", 70, 70.5},
    {"6M", 50, 54},        {"10M", 28, 29.7},       {"11M", 26.5, 27.999999}, {"12M", 24.89, 24.99},
    {"15M", 21, 21.45},    {"17M", 18.068, 18.168}, {"20M", 14, 14.35},       {"30M", 10, 10.15},
    {"40M", 7, 7.3},       {"60M", 5.2, 5.5},       {"80M", 3.5, 4.0},        {"160M", 1.8, 2.0},
};
} // namespace

const QList<BandEdges>& bandEdges(BandEdgeSet set) {
    static const QList<BandEdges> entry = [] {
        QList<BandEdges> out;
        for (const auto& b : kBands)
            out.append({QString::fromLatin1(b.band), b.low * 1000.0, b.high * 1000.0});
        return out;
    }();
    static const QList<BandEdges> cluster = {
        {"160M", 1810, 2700},   {"80M", 3500, 3800},      {"60M", 5351, 5367},   {"40M", 7000, 7200},
        {"30M", 10000, 10150},  {"20M", 14000, 14350},    {"17M", 18068, 18168}, {"15M", 21000, 21450},
        {"12M", 24890, 24990},  {"10M", 28000, 29700},    {"6M", 50000, 52000},  {"4M", 70150, 70200},
        {"2M", 144000, 146000}, {"70CM", 430000, 440000},
    };
    static const QList<BandEdges> rigFollow = {
        {"160M", 1800, 2000},   {"80M", 3500, 3900},       {"60M", 5200, 5500},   {"40M", 7000, 7300},
        {"20M", 14000, 14350},  {"15M", 21000, 21450},     {"10M", 28000, 29700}, {"6M", 50000, 54000},
        {"2M", 144000, 146000}, {"70CM", 430000, 440000},  {"30M", 10100, 10150}, {"17M", 18068, 18168},
        {"12M", 24890, 24990},  {"11M", 26500, 27999.999},
    };
    static const QList<BandEdges> rigButtons = {
        {"160M", 1800, 2000},   {"80M", 3500, 3900},      {"60M", 5250, 5410},   {"40M", 7000, 7300},
        {"30M", 10100, 10150},  {"20M", 14000, 14350},    {"17M", 18068, 18168}, {"15M", 21000, 21450},
        {"12M", 24890, 24990},  {"11M", 26500, 27900},    {"10M", 28000, 29700}, {"6M", 50000, 54000},
        {"2M", 144000, 146000}, {"70CM", 430000, 440000},
    };
    static const QList<BandEdges> calling = {
        {"160M", 1800, 1840},  {"80M", 3520, 3630},   {"40M", 7020, 7100},   {"30M", 10120, 10150},
        {"20M", 14060, 14120}, {"17M", 18100, 18110}, {"15M", 21060, 21150}, {"12M", 24910, 24930},
        {"11M", 27365, 27375}, {"10M", 28050, 28150},
    };
    static const QList<BandEdges> memories = {
        {"160M", 1810, 2700},  {"80M", 3500, 3800},    {"60M", 5351, 5366},      {"40M", 7000, 7200},
        {"30M", 10000, 10150}, {"20M", 14000, 14350},  {"17M", 18068, 18168},    {"15M", 21000, 21450},
        {"12M", 24890, 24990}, {"11M", 26000, 27999},  {"10M", 28000, 29700},    {"6M", 50000, 52000},
        {"4M", 70150, 70200},  {"2M", 144000, 146000}, {"70CM", 430000, 440000},
    };
    switch (set) {
    case BandEdgeSet::CallingFrequencies:
        return calling;
    case BandEdgeSet::Memories:
        return memories;
    case BandEdgeSet::Entry:
        return entry;
    case BandEdgeSet::ClusterFilter:
        return cluster;
    case BandEdgeSet::RigFollow:
        return rigFollow;
    case BandEdgeSet::RigButtons:
        return rigButtons;
    }
    return entry;
}

const QStringList& defaultBandList() {
    static const QStringList bands = {"160M", "80M",  "60M",  "40M", "30M", "20M",   "17M",
                                      "15M",  "12M",  "11M",  "10M", "6M",  "4M",    "2M",
                                      "70CM", "23CM", "13CM", "6CM", "3CM", "1.5CM", "6MM"};
    return bands;
}

const QStringList& editorBandList() {
    return defaultBandList();
}

const QStringList& dxccPanelBandList() {
    static const QStringList bands = [] {
        const QStringList& all = defaultBandList();
        QStringList out = all.mid(0, all.indexOf(QStringLiteral("23CM")) + 2);
        out.removeOne(QStringLiteral("11M"));
        return out;
    }();
    return bands;
}

const QStringList& contestChooserBandList() {
    static const QStringList bands = [] {
        QStringList out = defaultBandList();
        out.removeOne(QStringLiteral("60M"));
        out << QStringLiteral("60M");
        return out;
    }();
    return bands;
}

const QStringList& clusterFilterBands() {
    static const QStringList bands = [] {
        QStringList out;
        for (const BandEdges& b : bandEdges(BandEdgeSet::ClusterFilter))
            out << b.band;
        return out;
    }();
    return bands;
}

QString bandFromFrequencyMHz(double mhz) {
    // Compare in kHz units rounded, so "27.405" typed is inside 27.405 exactly.
    const double v = std::round(mhz * 1e6) / 1e6;
    for (const auto& b : kBands) {
        if (v >= b.low - 1e-9 && v <= b.high + 1e-9) return QString::fromLatin1(b.band);
    }
    return {};
}

std::optional<double> parseFrequencyMHz(const QString& text) {
    // The C locale alone would read "7,042" as 7042 (a group separator); a comma is not
    // a decimal point here, so such a text is not a number.
    static const QLocale strict = [] {
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        return c;
    }();
    bool ok = false;
    const double v = strict.toDouble(text.trimmed(), &ok);
    if (!ok) return std::nullopt;
    return v;
}

QString defaultFrequencyForBand(const QString& band) {
    static const QHash<QString, QString> table = {
        {"160M", "1.870"},    {"80M", "3.580"},    {"60M", "5.357"},  {"40M", "7.042"},  {"30M", "10.140"},
        {"20M", "14.070"},    {"17M", "18.100"},   {"15M", "21.070"}, {"12M", "24.910"}, {"11M", "27.165"},
        {"10M", "28.120"},    {"6M", "51.000"},    {"4M", "70.150"},  {"2M", "145.500"}, {"70CM", "435.000"},
        {"23CM", "1272.000"}, {"13CM", "2320.000"}};
    return table.value(band);
}

QString FormatRigFreq(const QString& band, const QString& frequency) {
    QString digits;
    for (QChar c : frequency) {
        if (c >= u'0' && c <= u'9') digits += c;
    }
    while (digits.size() > 1 && digits[0] == u'0')
        digits.remove(0, 1);
    if (digits.isEmpty()) digits = QStringLiteral("0");
    const QString b = band.toUpper();
    int n = 0;
    static const QStringList n1 = {"160M", "80M", "60M", "40M"};
    static const QStringList n2 = {"30M", "20M", "17M", "15M", "12M", "11M", "10M", "6M", "4M"};
    static const QStringList n3 = {"2M", "1.25M", "70CM", "33CM"};
    static const QStringList n4 = {"23CM", "13CM", "9CM", "6CM"};
    static const QStringList n5 = {"3CM", "1.5CM", "6MM"};
    if (n1.contains(b))
        n = 1;
    else if (n2.contains(b))
        n = 2;
    else if (n3.contains(b))
        n = 3;
    else if (n4.contains(b))
        n = 4;
    else if (n5.contains(b))
        n = 5;
    if (digits.size() > n) return digits.left(n) + QLatin1Char('.') + digits.mid(n);
    return digits;
}

namespace {

// CW and every keyboard mode of the digital-modes window are reported with a tone figure.
bool reportsWithTone(int index, const QString& text) {
    if (index == 1 || index == 4 || index == 5) return true;
    static const QStringList modes = {QStringLiteral("CW"), QStringLiteral("RTTY"), QStringLiteral("PSK"),
                                      QStringLiteral("MFSK")};
    return modes.contains(text);
}

bool reportsInDecibels(const QString& text) {
    return text == QLatin1String("FT8") || text == QLatin1String("FT4");
}

} // namespace

RstPair rstForModeChange(int index, const QString& text) {
    if (reportsInDecibels(text)) return {QStringLiteral("+00"), QStringLiteral("+00")};
    if (reportsWithTone(index, text)) return {QStringLiteral("599"), QStringLiteral("599")};
    return {QStringLiteral("59"), QStringLiteral("59")};
}

RstPair rstOnCallEntered(int modeIndex, const QString& modeText, const RstPair& current) {
    RstPair p = current;
    if ((modeIndex == 0 || modeIndex == 2 || modeIndex == 3) &&
        (p.received == QLatin1String("599") || p.sent == QLatin1String("599")))
        p = {QStringLiteral("59"), QStringLiteral("59")};
    if (reportsWithTone(-1, modeText))
        p = {QStringLiteral("599"), QStringLiteral("599")};
    else if (reportsInDecibels(modeText))
        p = {QStringLiteral("+00"), QStringLiteral("+00")};
    return p;
}

} // namespace zel
