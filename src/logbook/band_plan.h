#pragma once
// One band plan for the whole program: every band edge and band list lives here. The
// entry panel, the QSO editor, the cluster and the CAT panel all ask here; where a window
// really works with other edges, it has a named set of its own below.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zel {

// Band for a frequency in MHz (edges included, first match wins); empty outside every
// band. Gives "9CM", "33CM" and "1,25M" too, although the band box does not list them.
QString bandFromFrequencyMHz(double mhz);

// Band edges in kHz, both included.
struct BandEdges {
    QString band;
    double lowKHz = 0;
    double highKHz = 0;
    bool contains(double khz) const { return khz >= lowKHz && khz <= highKHz; }
};
enum class BandEdgeSet {
    // A frequency in the entry panel (typed or the rig's) and the QSO editor: first match
    // wins, and "9CM", "33CM" and "1,25M" are found although the band box does not list them.
    Entry,
    // The DX cluster's band filter: 160M reaches up to 2700 kHz and 60M is the narrow
    // 5351-5367 kHz segment the spots use.
    ClusterFilter,
    // What the CAT panel recognises when it follows the rig; the last match wins, and
    // 11M is the whole 26.5-28 MHz range the rigs tune.
    RigFollow,
    // The CAT panel's band buttons and their scales.
    RigButtons,
    // The digital-modes window's list of calling frequencies: each entry's band by its
    // whole kHz, only the stretches the list holds (27365-27375 kHz is 11M).
    CallingFrequencies,
    // The digital-modes window's frequency memories: the band of a stored frequency, 11M
    // being the whole 26-28 MHz the CB rigs tune.
    Memories,
};
const QList<BandEdges>& bandEdges(BandEdgeSet set);

// Band lists.
// The band box and a new log's header: "160M" ... "6MM" (21 bands).
const QStringList& defaultBandList();
// The QSO editor's band box: the same 21 bands.
const QStringList& editorBandList();
// The DX cluster's band filter, after "TODAS": the bands spots are sorted by (no 11M).
const QStringList& clusterFilterBands();
// The DXCC panel's matrix columns, left to right: the amateur bands from 160M to 13CM,
// without 11M and the microwave bands the matrix has no column for.
const QStringList& dxccPanelBandList();
// The contest band chooser "Bandas", box by box: the default bands with 60M moved to the
// end, where the box was added after the others.
const QStringList& contestChooserBandList();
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
// Mode box changed to `index`/`text`: 599 for CW and every digital mode of the digital-modes
// window (RTTY, PSK, MFSK, by position or by text), +00 for FT8 and FT4, 59 for the rest.
RstPair rstForModeChange(int index, const QString& text);
// Callsign field entered: returns the new pair (unchanged for other modes).
RstPair rstOnCallEntered(int modeIndex, const QString& modeText, const RstPair& current);

} // namespace zel
