/*
 * Builds deterministic benchmark logs as grid rows. First it makes a weighted list of entity
 * indexes and a fixed pool of stations, each with a call and entity, and optionally one exchange
 * per station. Then, for each QSO, it draws a station skewed toward the start of the pool and
 * spaces the times evenly over the span. It also draws band, mode and reports, and fills the
 * entity, QSL, optional and frequency cells. One QRandomGenerator seeded from the options feeds
 * every draw in a fixed order, so the same options repeat the log exactly, while reordering any
 * draw changes everything after it. The title row comes first and the ">>" entry row last.
 */
#include "common/synthetic_log.h"

#include "common/synthetic_entities.h"
#include "logbook/band_plan.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace zel::bench {

namespace {

struct Station {
    QString call;
    // Index into syntheticEntities(), not a key.
    int entity = 0;
};

const QStringList& provinces() {
    static const QStringList codes = {"A",  "AB", "AL", "AV", "B",  "BA", "BI", "BU", "C",  "CA", "CC", "CS",
                                      "CO", "CR", "CU", "GI", "GR", "GU", "H",  "HU", "J",  "L",  "LE", "LO",
                                      "LU", "M",  "MA", "MU", "NA", "O",  "OU", "P",  "PO", "S",  "SA", "SE",
                                      "SG", "SO", "SS", "T",  "TE", "TO", "V",  "VA", "VI", "Z",  "ZA"};
    return codes;
}

// EA6, EA8 and EA9 get their own codes, one fixed and two chosen between two. Every other spanish
// entity draws uniformly from provinces().
QString provinceOf(const SyntheticEntity& e, QRandomGenerator& rng) {
    if (e.key == QLatin1String("EA6")) return QStringLiteral("PM");
    if (e.key == QLatin1String("EA8")) return rng.bounded(2) ? QStringLiteral("TF") : QStringLiteral("GC");
    if (e.key == QLatin1String("EA9")) return rng.bounded(2) ? QStringLiteral("CE") : QStringLiteral("ML");
    return provinces()[rng.bounded(int(provinces().size()))];
}

double bandBaseMHz(const QString& band) {
    static const QHash<QString, double> base = {
        {"160M", 1.810}, {"80M", 3.500},  {"60M", 5.351},  {"40M", 7.000},  {"30M", 10.100},
        {"20M", 14.000}, {"17M", 18.068}, {"15M", 21.000}, {"12M", 24.890}, {"11M", 27.000},
        {"10M", 28.000}, {"6M", 50.000},  {"4M", 70.000},  {"2M", 144.000}, {"70CM", 430.000}};
    // Bands missing from the table fall back to 14.000 MHz.
    return base.value(band, 14.000);
}

// The top of the band plan's range for `band`; `otherwise` for a band it has no edges for.
double bandTopMHz(const QString& band, double otherwise) {
    // Linear scan of the entry edge set; highKHz divided by 1000 gives MHz.
    for (const BandEdges& b : bandEdges(BandEdgeSet::Entry)) {
        if (b.band == band) return b.highKHz / 1000.0;
    }
    return otherwise;
}

QString letters(QRandomGenerator& rng, int count) {
    QString s;
    for (int i = 0; i < count; ++i)
        s += QChar(u'A' + rng.bounded(26));
    return s;
}

// Locator shape: two field letters A–R, two digits, then optionally two lower-case subsquare
// letters a–x.
QString locator(QRandomGenerator& rng, bool six) {
    QString s;
    s += QChar(u'A' + rng.bounded(18));
    s += QChar(u'A' + rng.bounded(18));
    s += QChar(u'0' + rng.bounded(10));
    s += QChar(u'0' + rng.bounded(10));
    if (six) {
        s += QChar(u'a' + rng.bounded(24));
        s += QChar(u'a' + rng.bounded(24));
    }
    return s;
}

Station makeStation(QRandomGenerator& rng, const QList<int>& weighted) {
    const auto& entities = syntheticEntities();
    // weighted repeats each entity index weight times, so a uniform draw from it picks entities in
    // proportion to weight; an entity of weight 30 is ten times as likely as one of weight 3.
    const int entity = weighted[rng.bounded(int(weighted.size()))];
    const SyntheticEntity& e = entities[entity];
    const QString prefix = e.prefixes[rng.bounded(int(e.prefixes.size()))];
    QString call = prefix;
    // Prefixes already ending in a digit, such as EA8, take no extra district digit.
    if (!prefix.back().isDigit()) {
        // Mainland Spanish districts; 6, 8 and 9 belong to the islands and Africa.
        static const char spanishDigits[] = {'1', '2', '3', '4', '5', '7'};
        call += e.spanish ? QChar(spanishDigits[rng.bounded(6)]) : QChar(u'0' + rng.bounded(10));
    }
    const int roll = rng.bounded(10);
    // Suffix length: a roll of 0 gives 1 letter (10%), 1–4 give 2 (40%) and 5–9 give 3 (50%).
    call += letters(rng, roll == 0 ? 1 : roll < 5 ? 2 : 3);
    return {call, entity};
}

} // namespace

SyntheticLogOptions contestWeekendOptions(int qsoCount, quint32 seed) {
    SyntheticLogOptions o;
    o.qsoCount = qsoCount;
    o.seed = seed;
    o.firstQso = QDateTime(QDate(2024, 3, 2), QTime(14, 0), Qt::UTC);
    o.spanMinutes = 48 * 60;
    o.bands = {"160M", "80M", "40M", "20M", "15M", "10M"};
    o.modes = {"SSB", "CW"};
    o.contestExchange = true;
    return o;
}

QList<LogRow> generateSyntheticLog(const SyntheticLogOptions& options) {
    QRandomGenerator rng(options.seed);
    const auto& entities = syntheticEntities();
    QList<int> weighted;
    for (int i = 0; i < entities.size(); ++i) {
        for (int w = 0; w < entities[i].weight; ++w)
            weighted.append(i);
    }

    // Zero stations means a quarter of the QSO count, with at least one: 100000 QSOs give 25000
    // stations, and 3 QSOs give 1.
    const int stationCount = std::max(1, options.stations > 0 ? options.stations : options.qsoCount / 4);
    QList<Station> stations;
    stations.reserve(stationCount);
    for (int i = 0; i < stationCount; ++i)
        stations.append(makeStation(rng, weighted));
    // Each station keeps its exchange for the whole log.
    QStringList exchanges;
    if (options.contestExchange) {
        exchanges.reserve(stationCount);
        // Runs after all stations are drawn, so the exchange draws follow the station draws in the
        // random sequence. Non-spanish stations store an empty string, which is replaced by a
        // fresh serial on every QSO.
        for (const Station& s : stations)
            exchanges.append(entities[s.entity].spanish ? provinceOf(entities[s.entity], rng) : QString());
    }

    static const QStringList names = {"JOSE", "MARIA", "JUAN", "PETER", "JOHN", "HANS", "PIERRE", "LUIS",
                                      "ANA",  "KEN",   "IVAN", "MARCO", "TOM",  "ERIK", "PAVEL",  "CARLOS"};
    // Empty band or mode lists fall back to 20M and SSB. The reference binds to a temporary whose
    // lifetime is extended.
    const QStringList& bands = options.bands.isEmpty() ? QStringList{"20M"} : options.bands;
    const QStringList& modes = options.modes.isEmpty() ? QStringList{"SSB"} : options.modes;

    QList<LogRow> rows;
    // Two extra slots for the title row and the closing entry row.
    rows.reserve(options.qsoCount + 2);
    rows.append(LogGrid::titleRow());
    const qint64 firstSecs = options.firstQso.toSecsSinceEpoch();
    const QString n = QStringLiteral("N");
    for (int i = 0; i < options.qsoCount; ++i) {
        // A few stations are worked very often, most only a few times.
        const double u = rng.generateDouble();
        // Squaring u skews the draw toward low indexes: the chance of an index below k is
        // sqrt(k/N). With 25000 stations, the first 250 (1%) take about 10% of the QSOs. min keeps
        // the index inside the pool.
        const int stationIndex = std::min(stationCount - 1, int(stationCount * u * u));
        const Station& st = stations[stationIndex];
        const SyntheticEntity& e = entities[st.entity];
        // Times step evenly from the first QSO to the span's end using integer division. Over 2880
        // minutes with 1000 QSOs, QSO index 500 lands at 2880*500/999 = 1441 minutes. A single QSO
        // sits at the start.
        const qint64 minutes = options.qsoCount > 1 ? options.spanMinutes * i / (options.qsoCount - 1) : 0;
        const QDateTime when = QDateTime::fromSecsSinceEpoch(firstSecs + minutes * 60, Qt::UTC);
        const QString band = bands[rng.bounded(int(bands.size()))];
        const QString mode = modes[rng.bounded(int(modes.size()))];
        // Text modes get a three-digit 599, others 59. FT8 then replaces both reports with a dB
        // figure from -24 to 5.
        const bool cw =
            mode == QLatin1String("CW") || mode == QLatin1String("RTTY") || mode == QLatin1String("PSK");
        QString rstSent = cw ? QStringLiteral("599") : QStringLiteral("59");
        QString rstReceived = rstSent;
        if (mode == QLatin1String("FT8")) {
            rstSent = QString::number(-24 + rng.bounded(30));
            rstReceived = QString::number(-24 + rng.bounded(30));
        }
        if (options.contestExchange) {
            const QString& province = exchanges[stationIndex];
            // Received reports gain the station's province, or else a zero-padded serial from 001
            // to 1500.
            rstReceived +=
                QLatin1Char(' ') +
                (province.isEmpty() ? QStringLiteral("%1").arg(1 + rng.bounded(1500), 3, 10, QLatin1Char('0'))
                                    : province);
            // Sent reports carry the QSO's own number padded to three digits, e.g. QSO 7 gives "59
            // 007".
            rstSent += QLatin1Char(' ') + QStringLiteral("%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        }

        LogRow row = LogGrid::emptyRow();
        row[colNumeral] = formatQsoNumber(i + 1);
        row[colDistintivo] = st.call;
        row[colUTC] = when.toString(QStringLiteral("HH:mm"));
        row[colFecha] = when.toString(QStringLiteral("yyyy/MM/dd"));
        row[colBanda] = band;
        row[colModo] = mode;
        row[colRSTEnviado] = rstSent;
        row[colRSTRecibido] = rstReceived;
        row[colDXCC] = e.key;
        row[colContinente] = e.continent;
        row[colCQ] = e.cq;
        row[colITU] = e.itu;
        row[colUnix] = QString::number(when.toSecsSinceEpoch());
        // Confirmed with chance 1/4. QSL received is only S when confirmed, and confirmed QSOs are
        // always marked sent, so a received S implies a sent S. The eQSL flags are drawn
        // independently.
        const bool confirmed = rng.bounded(4) == 0;
        row[colQSLEnviada] = confirmed || rng.bounded(3) == 0 ? QStringLiteral("S") : n;
        row[colQSLRecibida] = confirmed ? QStringLiteral("S") : n;
        row[colEQSLEnviada] = rng.bounded(2) ? QStringLiteral("S") : n;
        row[colEQSLRecibida] = rng.bounded(5) == 0 ? QStringLiteral("S") : n;
        // These draws happen only when their rolls pass, so the number of draws varies per QSO but
        // stays fixed for a given seed.
        if (rng.bounded(10) < 3) row[colNombre] = names[rng.bounded(int(names.size()))];
        if (rng.bounded(10) < 4) row[colLocator] = locator(rng, rng.bounded(2));
        if (rng.bounded(20) == 0) row[colComentarios] = QStringLiteral("TNX QSO");
        // On its band, as a real log holds it: up to 200 kHz above the base and at least 50
        // kHz below the band's top (a file derived from the log may add up to 49 kHz).
        const double base = bandBaseMHz(band);
        // Room is the band top minus the base minus 50 kHz, and the offset is clamped to 1–200
        // kHz. A band without edges uses base+0.25, giving 200. A top 100 kHz above the base gives
        // 50, so offsets run 0–49 kHz. A top within 50 kHz of the base leaves offset 0.
        const int roomKHz = int(std::lround((bandTopMHz(band, base + 0.25) - base) * 1000.0)) - 50;
        const double mhz = base + (rng.bounded(200) % std::clamp(roomKHz, 1, 200)) / 1000.0;
        row[colFrecuencia] = QString::number(mhz, 'f', 3);
        rows.append(row);
    }
    LogRow entry = LogGrid::emptyRow();
    entry[colNumeral] = QStringLiteral(">>");
    // The closing row shows ">>" in the number column and is otherwise empty.
    rows.append(entry);
    return rows;
}

} // namespace zel::bench
