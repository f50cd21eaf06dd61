#pragma once
// The rules of the digital-modes window that need no window: its mode and speed tables,
// the calling frequencies and memories with their bands, the exchange rule, what a word
// taken from the receive pane may hold, and the captions of the transmit states.
#include <QString>
#include <QStringList>
#include <Qt>

#include <optional>

namespace zel::digital {

struct DigiMode {
    QString text;     // entry of the mode box
    int wMode;        // modem mode number
    QString mainMode; // put into the main window's mode field; empty leaves it as it is
    quint32 rigMode;  // rig mode for the CAT link; 0 writes none
};

// The twelve entries of the mode box, in order.
const QList<DigiMode>& digiModes();
inline constexpr int kCwEntry = 11;
// The modem's mode number for Morse (the CW entry keys it).
int cwModemMode();

// The speed list of a mode entry and the entry selected when the mode changes.
QStringList speedList(int modeEntry);
int defaultSpeedIndex(int modeEntry);
// A speed entry's number ("." as decimal separator); nullopt when it is not one.
std::optional<double> parseSpeed(const QString& text);

// The calling frequencies: the prompt, then the 50 entries.
const QStringList& callingFrequencies();
struct CallingFrequency {
    int kHz;
    QString band;
    QString mainMode;
};
// nullopt for the prompt or any entry that is not a frequency.
std::optional<CallingFrequency> parseCallingFrequency(const QString& entry);

// Band of a memory in whole kHz (both ends of each range included); empty outside the table.
QString memoryBand(qint64 kHz);
// A memory's caption: its value, or "M" + number when free.
QString memoryCaption(int number, const QString& value);

// Exchange rule: trimmed; a number of one digit gets "00" in front, of two "0".
QString exchangeRule(const QString& text);

// Words taken from the received text are untrusted: a call keeps only A-Z, 0-9 and "/",
// upper-cased; any other field loses its control characters and is cut to its length.
enum class CaptureField { Call, Name, Locator, City, Country, Exchange };
int captureLength(CaptureField field);
QString cleanCapture(CaptureField field, const QString& text);

// Focus coming into the call field starts a new QSO (and so clears the QSO fields) only when
// the operator moved it there (a click, Tab, Shift+Tab or a shortcut), the field is empty and a
// QSO was logged since the fields were last filled. Going back to the call of the QSO being
// captured, or focus given back after another window, a message box or a menu, keeps it.
bool focusStartsNewQso(Qt::FocusReason reason, bool callFieldEmpty, bool qsoLoggedSince);

// Caption of the transmit button for a modem transmit state.
QString txButtonCaption(int state);
// The signal label for wSN: 0..37 give -26..11; other values stay as they are.
int signalDb(int wSN);
// The drive bar's position to the modem's gain: the top of the bar is full gain.
int modGainFromBar(int position);

} // namespace zel::digital
