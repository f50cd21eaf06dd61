/*
 * Holds the window-free rules of the digital-modes window as functions of their arguments alone.
 * These cover the mode table with its log and rig modes, per-mode speed lists and defaults, and
 * the calling-frequency list with its parsing into kHz, band and mode. They also cover memory
 * bands and captions, exchange padding, cleaning of captured words, and the transmit-button,
 * signal and gain conversions. The tables are function-local statics built on first use and
 * returned by reference. Band lookups go through the band plan, using one edge set for calling
 * frequencies and another for memories.
 */
#include "radio/digital/digital_rules.h"

#include "logbook/band_plan.h"

#include "radio/cat/rig_modes.h"
#include "radio/modem/mode_codec.h"

#include <QLocale>
#include <QRegularExpression>

namespace zel::digital {

// Entries are indexed from 0 in the order below, so kCwEntry (11) is the CW line. CW's wMode is
// -1, and its modem mode comes from cwModemMode instead.
const QList<DigiMode>& digiModes() {
    using namespace zel::cat;
    // MFSK goes into the log as "MFSK": logging it as PSK would misstate the QSO's mode. A
    // QSO made in Morse is a CW QSO, whatever mode the main window held before.
    static const QList<DigiMode> modes = {
        {QStringLiteral("BPSK - Standard bpsk"), 4, QStringLiteral("PSK"), 0},
        {QStringLiteral("RTTY/L- RTTY BAUDOT (LSB)"), 5, QStringLiteral("RTTY"), kModeLsb},
        {QStringLiteral("RTTY/U - RTTY BAUDOT (USB)"), 6, QStringLiteral("RTTY"), kModeUsb},
        {QStringLiteral("MFSK/L - MFSK (LSB)"), 7, QStringLiteral("MFSK"), kModeLsb},
        {QStringLiteral("MFSK/U - MFSK (USB)"), 8, QStringLiteral("MFSK"), kModeUsb},
        {QStringLiteral("QPSK/L - Standard qpsk (LSB)"), 9, QStringLiteral("PSK"), kModeLsb},
        {QStringLiteral("QPSK/U -Standard qpsk (USB)"), 10, QStringLiteral("PSK"), kModeUsb},
        {QStringLiteral("GMSK - MBCS experiment (HF)"), 0, QStringLiteral("PSK"), 0},
        {QStringLiteral("FSK - MBCS experiment (V/UHF)"), 1, QStringLiteral("PSK"), 0},
        {QStringLiteral("FSK/W - MBCS experiment (V/UHF, satellite)"), 2, QStringLiteral("PSK"), 0},
        {QStringLiteral("BPSK - MBCS experiment (HF)"), 3, QStringLiteral("PSK"), 0},
        {QStringLiteral("CW - Morse Code"), -1, QStringLiteral("CW"), 0},
    };
    return modes;
}

int cwModemMode() {
    return modem::kModeCw;
}

QStringList speedList(int modeEntry) {
    // Entries 1 and 2 are the RTTY lines and 3 and 4 the MFSK ones. Every other entry, CW
    // included, gets the seven PSK speeds.
    if (modeEntry == 1 || modeEntry == 2) return {"45.45", "75", "110"};
    if (modeEntry == 3 || modeEntry == 4)
        return {"3.9063", "7.8125", "10.767", "15.625", "21.533", "31.25", "32", "62.5"};
    return {"15.625", "20", "31.25", "62.5", "93.75", "125", "250"};
}

// RTTY starts at 45.45. MFSK and the rest both start at 31.25, which is index 5 of the MFSK list
// and index 2 of the other.
int defaultSpeedIndex(int modeEntry) {
    if (modeEntry == 1 || modeEntry == 2) return 0;
    if (modeEntry == 3 || modeEntry == 4) return 5;
    return 2;
}

std::optional<double> parseSpeed(const QString& text) {
    bool ok = false;
    // Uses the C locale, so "31.25" is accepted and "31,25" rejected; zero and negatives are not
    // speeds.
    const double v = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok || v <= 0) return std::nullopt;
    return v;
}

const QStringList& callingFrequencies() {
    // Built once: the prompt, 12 BPSK and 38 RTTY entries, each as kHz + ".000 " + the word, as in
    // "14070.000 BPSK".
    static const QStringList list = [] {
        QStringList l{QStringLiteral("Selecciona una frecuencia...")};
        for (int k : {1807, 3580, 7030, 7070, 10135, 14070, 18100, 21070, 24920, 27365, 27375, 28120})
            l << QStringLiteral("%1.000 BPSK").arg(k);
        for (int k :
             {1800,  1830,  1840,  3520,  3525,  3570,  3590,  3600,  3620,  3630,  7020,  7025,  7035,
              7040,  7045,  7050,  7080,  7100,  10120, 10140, 10150, 14060, 14080, 14100, 14120, 18110,
              21060, 21080, 21100, 21120, 21150, 24910, 24930, 28050, 28060, 28080, 28100, 28150})
            l << QStringLiteral("%1.000 RTTY").arg(k);
        return l;
    }();
    return list;
}

namespace {
QString bandOf(BandEdgeSet set, double khz) {
    // The first range containing khz wins; text outside every range gives an empty band.
    for (const BandEdges& b : bandEdges(set))
        if (b.contains(khz)) return b.band;
    return {};
}
} // namespace

std::optional<CallingFrequency> parseCallingFrequency(const QString& entry) {
    // The 9 is ".000 " plus the four-letter word: "3580.000 BPSK" (13 characters) leaves "3580".
    // The prompt's head is not a number, so it fails.
    if (entry.size() <= 9) return std::nullopt;
    const QString word = entry.right(4);
    bool ok = false;
    const int k = entry.left(entry.size() - 9).toInt(&ok);
    if (!ok || k <= 0) return std::nullopt;
    CallingFrequency f{k, bandOf(BandEdgeSet::CallingFrequencies, k),
                       word == QLatin1String("RTTY") ? QStringLiteral("RTTY") : QStringLiteral("PSK")};
    return f;
}

QString memoryBand(qint64 k) {
    return bandOf(BandEdgeSet::Memories, double(k));
}

QString memoryCaption(int number, const QString& value) {
    // Memory 3 with no value shows "M3".
    return value.isEmpty() ? QStringLiteral("M%1").arg(number) : value;
}

bool focusStartsNewQso(Qt::FocusReason reason, bool callFieldEmpty, bool qsoLoggedSince) {
    // A click into an empty call field after logging starts a new QSO. The same click with a call
    // typed, or focus coming back from a popup or another window, does not.
    if (!callFieldEmpty || !qsoLoggedSince) return false;
    switch (reason) {
    case Qt::MouseFocusReason:
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;
    }
}

QString exchangeRule(const QString& text) {
    QString t = text.trimmed();
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    // "7" becomes "007" and "42" becomes "042"; "123", "5A" and "" are left as they are.
    if (digits.match(t).hasMatch()) {
        if (t.size() == 1)
            t.prepend(QStringLiteral("00"));
        else if (t.size() == 2)
            t.prepend(QLatin1Char('0'));
    }
    return t.trimmed();
}

int captureLength(CaptureField field) {
    switch (field) {
    case CaptureField::Call:
        return 20;
    case CaptureField::Locator:
        return 10;
    case CaptureField::Exchange:
        return 20;
    // Name, City and Country fall to the default of 60.
    default:
        return 60;
    }
}

QString cleanCapture(CaptureField field, const QString& text) {
    QString out;
    // Call and Locator keep only ASCII letters and digits after upper-casing, with "/" kept only
    // for Call. "ea4/abc-1" gives "EA4/ABC1" as a call and "EA4ABC1" as a locator.
    if (field == CaptureField::Call || field == CaptureField::Locator) {
        for (QChar c : text.toUpper()) {
            const char16_t u = c.unicode();
            const bool keep =
                (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || (field == CaptureField::Call && u == '/');
            if (keep) out += c;
        }
    } else {
        for (QChar c : text)
            if (!c.isNull() && c.category() != QChar::Other_Control && c != QChar(0x7f)) out += c;
    }
    // The cut comes after cleaning, so dropped characters do not count against the length.
    return out.left(captureLength(field));
}

QString txButtonCaption(int state) {
    switch (state) {
    case 0:
        return QStringLiteral("TX");
    case 1:
        return QStringLiteral("RX");
    case 2:
        return QStringLiteral("ReqRX");
    case 3:
        return QString(); // the wait shows on the tune button
    default:
        // Any other state, negative ones included, shows "Tone".
        return QStringLiteral("Tone");
    }
}

int signalDb(int wSN) {
    // 0 gives -26, 26 gives 0 and 37 gives 11; 38 or -1 pass through unchanged.
    return (wSN >= 0 && wSN <= 37) ? wSN - 26 : wSN;
}

int modGainFromBar(int position) {
    // Position 0 gives 32767, and position 32767 gives 0.
    return 32767 + 0 - position;
}

} // namespace zel::digital
