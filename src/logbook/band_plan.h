#pragma once
// One band table for the whole program: the entry panel, the QSO editor, the cluster
// and the CAT panel all ask here.
#include <QString>

#include <optional>

namespace zel {

// Band for a frequency in MHz (edges included, first match wins); empty outside every
// band. Gives "9CM", "33CM" and "1,25M" too, although the band box does not list them.
QString bandFromFrequencyMHz(double mhz);
// Parses MHz text with "." as the decimal point; nullopt when it is not a number.
std::optional<double> parseFrequencyMHz(const QString& text);
// The entry panel's default frequency for a band; empty for bands that have none.
QString defaultFrequencyForBand(const QString& band);
// `FormatRigFreq`: digits of a rig frequency with the point placed by band.
QString FormatRigFreq(const QString& band, const QString& frequency);

// RST defaults of the entry panel.
struct RstPair {
    QString received, sent;
};
// Mode box changed to `index`/`text`.
RstPair rstForModeChange(int index, const QString& text);
// Callsign field entered: returns the new pair (unchanged for other modes).
RstPair rstOnCallEntered(int modeIndex, const QString& modeText, const RstPair& current);

} // namespace zel
