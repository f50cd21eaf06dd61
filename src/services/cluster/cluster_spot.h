#pragma once
// One spot announced by a DX cluster ("DX de SPOTTER: FREQ CALL COMMENT TIMEZ") and the
// rules the cluster window applies to it.
#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <optional>

namespace zel {

class EntityTables;
class LogGrid;

struct ClusterSpot {
    QString spotter;
    QString frequency; // kHz, as sent
    QString callsign;
    QString comment; // at most 30 characters
    QString time;    // "HHMM", empty when the line carries none
    double frequencyKHz = 0;

    bool operator==(const ClusterSpot&) const = default;
};

// One line as it came from the cluster: UTF-8 when it is valid UTF-8, Windows-1252
// otherwise; control characters (bells, stray carriage returns) dropped.
QString decodeClusterLine(const QByteArray& bytes);

// Cuts a cluster's byte stream into lines at "\n" (the "\r" before it is a control
// character the decoding drops). A line longer than `maxBytes` is no cluster line and is
// dropped whole, wherever the reads cut it, so the lines that come out never depend on how
// TCP cut the stream.
class ClusterLineReader {
  public:
    explicit ClusterLineReader(qsizetype maxBytes) : max_(maxBytes) {}
    // The lines `bytes` completes, without their "\n".
    QList<QByteArray> append(QByteArrayView bytes);
    // What came after the last line end; empty while an overlong line is being dropped.
    const QByteArray& pending() const { return pending_; }
    // Forgets what came after the last line end (a prompt that was answered).
    void clearPending() { pending_.clear(); }
    void clear() {
        pending_.clear();
        dropping_ = false;
    }
    // Overlong lines dropped so far.
    int droppedLines() const { return dropped_; }

  private:
    QByteArray pending_;
    qsizetype max_;
    bool dropping_ = false;
    int dropped_ = 0;
};

// True when the line announces a spot: it starts with "DX de" in any letter case.
bool isSpotLine(const QString& line);
// Reads a spot line. Servers differ in how wide they pad the spotter, frequency and call,
// so the fields are read by their order rather than by column; nullopt when the line
// lacks the spotter's colon, a frequency in kHz (decimal point) or a callsign.
std::optional<ClusterSpot> parseSpotLine(const QString& line);

// The band choices of the cluster window's filter ("TODAS" and the bands).
bool passesBandFilter(const QString& bandChoice, double khz);

// Whether a spotted entity is already in the log.
struct SpotStanding {
    QString dxcc;              // the entity's DXCC prefix; empty when no prefix matches
    bool workedEntity = false; // some QSO of the log has that prefix
    bool workedOnBand = false; // some QSO has it on the spot's band
};
// Only QSO rows count: a call of no known entity is never "worked".
SpotStanding standingOfSpot(const EntityTables& tables, const LogGrid& grid, const QString& call, double khz);

// Band box text for a spot's frequency; empty outside every band.
QString bandOfSpot(double khz);
// What the entry panel's frequency field holds: MHz with at least three decimals.
QString entryFrequencyText(double khz);

// "Nuevo Spot" balloon text.
QString newSpotBalloonText(const ClusterSpot& spot, const SpotStanding& standing);

} // namespace zel
