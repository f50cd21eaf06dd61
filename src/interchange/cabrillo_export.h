#pragma once
// Cabrillo 3.0 text of the open log.
#include <QString>
#include <QStringList>

#include <optional>

namespace zel {

class LogGrid;
struct ExportRows;

// Category choices of the export window, by their texts; "No utilizar" leaves a line out.
struct CabrilloExportOptions {
    QString logCall;
    QString versionText;
    // Contest header lines, written only for a contest log.
    bool contest = false;
    QString club;
    QString contestName;
    bool multiBand = false;
    QString entryBand;
    bool multiOperator = false;
    QString transmitter;
    QString station;
    QString power;
    int modeIndex = 0;        // 0 SSB, 1 CW, 2 RTTY, 3 PSK, 4 FM, 5 AM, 6-9 ROS FT8 FT4 MIXED
    QString scorePoints;      // scoreboard totals column, points row
    QString scoreMultipliers; // same column, multipliers row
    double scoreFactor = 0;   // `fc`; 0 leaves the product alone
    QStringList operators;    // in the log's list order
    QString name, address, state, postalCode, country;
    QString soapbox; // the comment box; only its first line is used
};

struct CabrilloExportResult {
    QStringList lines;
    QString error; // Spanish; set when the score could not be read (lines stop there)
};

// P x M, or fc x P x M rounded half away from zero; nullopt when either is not a whole
// number, with `error` naming the text.
std::optional<qint64> claimedScore(const QString& points, const QString& multipliers, double factor,
                                   QString* error = nullptr);

// The band edge (HF) or designator (50 MHz and up) of a band; other texts padded to 5.
QString cabrilloFrequencyField(const QString& band);
// The QSO's own frequency in kHz when the log holds one inside its band, else as above.
QString cabrilloFrequencyField(const QString& band, const QString& frequencyMHz);
// CATEGORY-BAND for a single-band entry: "20M" as it is, "70CM" as 432, "23CM" as 1.2G.
QString cabrilloCategoryBand(const QString& band);
// The window's mode choice as a QSO line mode, for QSOs whose own mode has no class.
QString cabrilloModeField(int modeIndex);
// The Cabrillo class of a mode as the log holds it: CW, PH, FM, RY or DG; empty for a
// mode it cannot place ("OTRO").
QString cabrilloModeOf(const QString& mode);
// CATEGORY-MODE for the window's mode choice, from Cabrillo 3's values.
QString cabrilloCategoryMode(int modeIndex);
// CATEGORY-STATION for the window's station choice ("EXPEDICION" is EXPEDITION).
QString cabrilloCategoryStation(const QString& choice);
// One QSO line; `fallbackMode` is used when the QSO's own mode has no class.
QString cabrilloQsoLine(const LogGrid& grid, int row, const QString& fallbackMode, const QString& logCall);

CabrilloExportResult cabrilloExport(const LogGrid& grid, const ExportRows& rows,
                                    const CabrilloExportOptions& opt);

} // namespace zel
