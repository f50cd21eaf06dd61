/*
 * Turns the cluster's bytes into spots and judges them for the cluster window. ClusterLineReader
 * cuts the stream into lines, decodeClusterLine makes each one text, and parseSpotLine reads the
 * fields of a "DX de" line. The other functions hold no state and serve the band filter, the log
 * lookup and the display texts; only the reader keeps state between calls.
 */
#include "services/cluster/cluster_spot.h"

#include "entities/entity_tables.h"
#include "logbook/band_plan.h"
#include "logbook/frequency_units.h"
#include "logbook/log_grid.h"
#include "platform/text_codec.h"

#include <QLocale>
#include <QRegularExpression>

namespace zel {

QList<QByteArray> ClusterLineReader::append(QByteArrayView bytes) {
    QList<QByteArray> lines;
    qsizetype start = 0;
    // Each "\n" closes one line made of what was pending plus the bytes before it; with max 8192
    // and 8000 bytes pending, a 250-byte piece makes 8250 and is counted as dropped, while exactly
    // 8192 still passes.
    for (qsizetype end = bytes.indexOf('\n'); end >= 0; end = bytes.indexOf('\n', start)) {
        const QByteArrayView piece = bytes.sliced(start, end - start);
        if (!dropping_ && pending_.size() + piece.size() <= max_) {
            lines << pending_ + piece.toByteArray();
        } else if (!dropping_) {
            ++dropped_;
        }
        pending_.clear();
        dropping_ = false;
        start = end + 1;
    }
    const QByteArrayView rest = bytes.sliced(start);
    if (dropping_) return lines;
    // The tail waits for the next read unless it already makes the line too long.
    if (pending_.size() + rest.size() > max_) {
        // Dropped from here to its line end, which may be reads away.
        pending_.clear();
        dropping_ = true;
        ++dropped_;
    } else {
        pending_ += rest.toByteArray();
    }
    return lines;
}

QString decodeClusterLine(const QByteArray& bytes) {
    QString text = text::decodeUtf8OrCp1252(bytes);
    text.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
    return text;
}

bool isSpotLine(const QString& line) {
    return line.left(5).compare(QLatin1String("DX DE"), Qt::CaseInsensitive) == 0;
}

std::optional<ClusterSpot> parseSpotLine(const QString& line) {
    if (!isSpotLine(line)) return std::nullopt;
    const qsizetype colon = line.indexOf(QLatin1Char(':'), 5);
    if (colon < 0) return std::nullopt;
    ClusterSpot spot;
    spot.spotter = line.mid(5, colon - 5).remove(QLatin1Char(' ')).trimmed();
    if (spot.spotter.isEmpty()) return std::nullopt;

    // FREQ CALL [COMMENT] [HHMMZ [LOCATOR]]
    static const QRegularExpression body(
        QStringLiteral("^\\s*(\\d+(?:\\.\\d*)?)\\s+(\\S+)(.*?)(?:\\s(\\d{4})Z(?:\\s+\\S*)?)?\\s*$"));
    // For " 14025.0  K1ABC  CQ DX 1234Z IN80" this gives frequency "14025.0", call "K1ABC",
    // comment "CQ DX" and time "1234"; the token after the time is matched but kept nowhere.
    // Without a trailing "HHMMZ" the whole rest becomes the comment.
    const auto m = body.match(line.mid(colon + 1));
    if (!m.hasMatch()) return std::nullopt;
    bool ok = false;
    spot.frequency = m.captured(1);
    spot.frequencyKHz = QLocale::c().toDouble(spot.frequency, &ok);
    if (!ok || spot.frequencyKHz <= 0) return std::nullopt;
    spot.callsign = m.captured(2);
    spot.comment = m.captured(3).trimmed().left(30);
    spot.time = m.captured(4);
    return spot;
}

bool passesBandFilter(const QString& bandChoice, double khz) {
    for (const BandEdges& r : bandEdges(BandEdgeSet::ClusterFilter)) {
        // A choice naming no band lets every spot through.
        if (bandChoice == r.band) return r.contains(khz);
    }
    return true; // "TODAS"
}

QString bandOfSpot(double khz) {
    return bandFromFrequencyMHz(khz / 1000.0);
}

SpotStanding standingOfSpot(const EntityTables& tables, const LogGrid& grid, const QString& call,
                            double khz) {
    SpotStanding s;
    if (call.isEmpty() || !tables.hasEntities()) return s;
    s.dxcc = tables.lookUpForCluster(call.toUpper()).dxcc;
    if (s.dxcc.isEmpty()) return s;
    const QString band = bandOfSpot(khz);
    const int entry = grid.entryRow();
    // Scans from row 1 up to, not including, the entry row; a match on another band only sets
    // workedEntity and the scan goes on until a row on the spot's band.
    for (int r = 1; r < entry; ++r) {
        if (grid.cell(colDXCC, r).compare(s.dxcc, Qt::CaseInsensitive) != 0) continue;
        s.workedEntity = true;
        if (!band.isEmpty() && grid.cell(colBanda, r).compare(band, Qt::CaseInsensitive) == 0) {
            s.workedOnBand = true;
            break;
        }
    }
    return s;
}

QString entryFrequencyText(double khz) {
    return mhzTextFromHz(hzFromKHz(khz));
}

QString newSpotBalloonText(const ClusterSpot& spot, const SpotStanding& standing) {
    const auto yesNo = [](bool b) { return b ? QStringLiteral("SI") : QStringLiteral("NO"); };
    return spot.callsign + QStringLiteral(" >> ") + spot.frequency + QLatin1Char('\n') +
           QStringLiteral("DXCC Trabajado: ") + yesNo(standing.workedEntity) + QLatin1Char('\n') +
           QStringLiteral("DXCC en Banda : ") + yesNo(standing.workedOnBand);
}

} // namespace zel
