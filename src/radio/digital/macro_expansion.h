#pragma once
// What a macro sends: its value tags replaced by the station's, the contact's and the log's
// data, and its control tags (<TX>, <RX>, <LIMPIA>, <AUTO>) turned into what the window
// does with the text.
#include <QDateTime>
#include <QString>

namespace zel {

struct MacroValues {
    QString miIndi;     // the call used for the open log
    QString indi;       // the worked station
    QString signal;     // its signal when its call was taken
    QString referencia; // the open log's reference
    QString locator;
    QString miNombre;
    QString frecuencia;
    QString banda;
    QString version; // with its leading blank
    QString suNombre;
    QString numeral; // the next serial
    QString inter;   // exchange received
    QDateTime local; // now, local time
};

// Every value tag, in any letter case, in table order; each step works on the result of
// the step before. Control characters in a value never reach the air.
QString expandMacroVars(const QString& text, const MacroValues& values);

struct MacroPlan {
    QString text;             // to append, control tags removed, value tags still in
    bool transmit = false;    // <TX>: key and send
    bool returnRx = false;    // <RX>: back to receive once the text has gone
    bool clearFields = false; // <LIMPIA>
    bool automatic = false;   // macro 1 with <AUTO>: the CQ loop
    bool cqReport = false;    // "CQ" in upper case, for PSK Reporter
};

// Macro `number` (1 to 12) with `text` (lines ended by CR LF).
MacroPlan planMacro(int number, const QString& text);

} // namespace zel
