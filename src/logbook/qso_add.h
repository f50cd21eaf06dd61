#pragma once
// Adding a QSO: one operation for every source (typed, digital modes, other stations,
// other programs). Each source builds a QsoRequest; the add checks it, numbers it,
// writes the row and hands it on to whoever listens.
#include "logbook/log_grid.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace zel {

struct QsoRequest {
    // What the entry panel (or the source) holds.
    QString callsign;
    QString rstReceived;
    QString rstSent;
    QString band;
    QString mode;
    QString operatorName;
    QString frequency; // MHz text as typed
    QString exchange;  // received contest exchange
    bool exchangeEnabled = false;
    // What another station of a shared log sent for this QSO; logged instead of this
    // station's own serial, which was never sent to that contact.
    QString sentExchange;
    QString dateText; // "yyyy/mm/dd"
    QString timeText; // "hh:nn"

    // Staged values that take precedence for their cell when not empty (`horasocket`...).
    QString horasocket, fechasocket, bandasocket, modosocket, recibidasocket, enviadasocket, operadorsocket,
        gridsquare, freqsocket, comment;

    // Captured by the digital-modes window (`esmgm` = 1).
    bool esmgm = false;
    QString digiName, digiTown, digiCountry, digiLocator;

    // Permanent comment.
    bool permanente = false;
    QString comentarioPermanente;
};

struct QsoAddOutcome {
    // Frequency: no band was chosen and the frequency is in no band of the band plan; a QSO
    // is never logged without a band.
    enum class Refusal { None, Exchange, Callsign, RstReceived, RstSent, DateTime, Frequency, Number };
    Refusal refusal = Refusal::None;
    bool ok() const { return refusal == Refusal::None; }

    // Field texts the panel shows after the checks (blanks removed, exchange padded).
    QString callsign;
    QString exchange;

    int row = -1;
    LogRow cells;
    qint64 number = 0;
    qint64 progresivo = 0;
    QDateTime utc;
};

// The four cells of columns 8-11 for a call on a band, from a fresh entity look-up.
using EntityColumnsFn = std::function<QStringList(const QString& call, const QString& band)>;

// Checks a request and builds the new row (steps up to the cells); writes nothing.
// `intercambio` is the log's exchange sent ("numeral", fixed text or empty).
QsoAddOutcome prepareQso(const QsoRequest& req, const LogGrid& grid, const QString& intercambio,
                         const EntityColumnsFn& entityColumns);

// The one check of a QSO's date "yyyy/mm/dd" and time "hh:nn", read by character
// position: the add, other stations, other programs and both imports refuse what it
// refuses ("2024/02/30", "1929/12/31", "25:75"), with `dateTimeRefusalText()` as the reason.
std::optional<QDate> qsoDate(QStringView dateText);
std::optional<QTime> qsoTime(QStringView timeText);
std::optional<QDateTime> qsoMoment(QStringView dateText, QStringView timeText);
QString dateTimeRefusalText();

// A digits-only exchange of one or two digits padded to three.
QString padExchange(const QString& text);

} // namespace zel
