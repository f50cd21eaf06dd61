#include "logbook/qso_add.h"

#include "logbook/band_plan.h"
#include "logbook/frequency_units.h"

#include <cmath>

namespace zel {

QString padExchange(const QString& text) {
    bool ok = false;
    text.toInt(&ok);
    if (ok && text.size() <= 2 && !text.isEmpty() && text[0].isDigit())
        return text.rightJustified(3, QLatin1Char('0'));
    return text;
}

std::optional<QDate> qsoDate(QStringView d) {
    bool oky = false, okm = false, okd = false;
    const QDate date(d.mid(0, 4).toInt(&oky), d.mid(5, 2).toInt(&okm), d.mid(8, 2).toInt(&okd));
    // No log holds a QSO before 1930; such a date is a typing or clock slip, and what one
    // path took another would refuse.
    if (!oky || !okm || !okd || !date.isValid() || date < QDate(1930, 1, 1)) return std::nullopt;
    return date;
}

std::optional<QTime> qsoTime(QStringView t) {
    bool okh = false, okn = false;
    const QTime time(t.mid(0, 2).toInt(&okh), t.mid(3, 2).toInt(&okn), 0);
    if (!okh || !okn || !time.isValid()) return std::nullopt;
    return time;
}

std::optional<QDateTime> qsoMoment(QStringView dateText, QStringView timeText) {
    const auto date = qsoDate(dateText);
    const auto time = qsoTime(timeText);
    if (!date || !time) return std::nullopt;
    return QDateTime(*date, *time, Qt::UTC);
}

QString dateTimeRefusalText() {
    return QStringLiteral("fecha u hora no válida");
}

namespace {

QString orStaged(const QString& staged, const QString& fallback) {
    return staged.isEmpty() ? fallback : staged;
}

QString withoutBlanks(QString s) {
    s.remove(QLatin1Char(' '));
    return s;
}

} // namespace

QsoAddOutcome prepareQso(const QsoRequest& req, const LogGrid& grid, const QString& intercambio,
                         const EntityColumnsFn& entityColumns) {
    using R = QsoAddOutcome::Refusal;
    QsoAddOutcome out;
    out.exchange = req.exchange;

    // 1. Exchange.
    if (!intercambio.isEmpty()) {
        if (req.exchange.trimmed().isEmpty()) {
            out.refusal = R::Exchange;
            return out;
        }
        out.exchange = padExchange(req.exchange);
    }
    // 2. Callsign.
    if (req.callsign.trimmed().isEmpty()) {
        out.refusal = R::Callsign;
        return out;
    }
    out.callsign = withoutBlanks(req.callsign);
    // 3. RST.
    const bool ros = req.mode == QLatin1String("ROS");
    if (req.rstReceived.size() < 2 && !ros) {
        out.refusal = R::RstReceived;
        return out;
    }
    if (req.rstSent.size() < 2 && !ros) {
        out.refusal = R::RstSent;
        return out;
    }
    // 4. Date and time, by character position.
    const auto moment = qsoMoment(req.dateText, req.timeText);
    if (!moment) {
        out.refusal = R::DateTime;
        return out;
    }
    out.utc = *moment;
    const QString dateText = moment->date().toString(QStringLiteral("yyyy/MM/dd"));
    const QString timeText = moment->time().toString(QStringLiteral("HH:mm"));

    // The band: the one chosen, else the one the band plan gives for the frequency.
    QString band = orStaged(req.bandasocket, req.band).trimmed();
    if (band.isEmpty()) {
        if (const auto mhz = parseFrequencyMHz(req.frequency)) band = bandFromFrequencyMHz(*mhz);
        if (band.isEmpty()) {
            out.refusal = R::Frequency;
            return out;
        }
    }

    // 5. Numbers: one above the highest number in the log, so a sorted log or a row
    // with a damaged number never blocks or repeats a number.
    out.number = grid.highestNumber() + 1;
    out.progresivo = out.number + 1;

    // 6. Cells.
    LogRow c = LogGrid::emptyRow();
    c[colNumeral] = formatQsoNumber(out.number);
    c[colDistintivo] = out.callsign;
    c[colUTC] = orStaged(req.horasocket, timeText);
    c[colFecha] = orStaged(req.fechasocket, dateText);
    c[colBanda] = band;
    c[colModo] = orStaged(req.modosocket, req.mode);
    const QString rstR = orStaged(req.recibidasocket, req.rstReceived);
    const QString rstS = orStaged(req.enviadasocket, req.rstSent);
    if (req.exchangeEnabled) {
        c[colRSTRecibido] = rstR + QLatin1Char(' ') + padExchange(out.exchange);
        // The serial logged is the QSO's own number, the one the macros transmit; a QSO
        // another station of a shared log made keeps what that station sent.
        const QString sent = !req.sentExchange.isEmpty() ? req.sentExchange
                             : intercambio == QLatin1String("numeral")
                                 ? QStringLiteral("%1").arg(out.number, 3, 10, QLatin1Char('0'))
                                 : intercambio;
        c[colRSTEnviado] = rstS + QLatin1Char(' ') + sent;
    } else {
        c[colRSTRecibido] = rstR;
        c[colRSTEnviado] = rstS;
    }
    QStringList entity = entityColumns ? entityColumns(out.callsign, c[colBanda]) : QStringList();
    while (entity.size() < 4)
        entity << QStringLiteral("--");
    c[colDXCC] = entity[0];
    c[colContinente] = entity[1];
    c[colCQ] = entity[2];
    c[colITU] = entity[3];
    c[colOperador] = orStaged(req.operadorsocket, req.operatorName);
    c[colUnix] = QString::number(out.utc.toSecsSinceEpoch());
    if (req.esmgm) {
        c[colNombre] = req.digiName;
        c[colDireccion2] = req.digiTown;
        c[colPais] = req.digiCountry;
    }
    c[colLocator] = !req.gridsquare.isEmpty() ? req.gridsquare : (req.esmgm ? req.digiLocator : QString());
    if (!req.freqsocket.isEmpty()) {
        c[colFrecuencia] = req.freqsocket;
    } else {
        if (parseFrequencyMHz(req.frequency)) c[colFrecuencia] = frequencyFieldText(req.frequency);
    }
    c[colComentarios] = req.permanente ? req.comentarioPermanente : req.comment;
    c[colQSLEnviada] = c[colQSLRecibida] = c[colEQSLEnviada] = c[colEQSLRecibida] = QStringLiteral("N");
    out.cells = c;
    out.row = grid.entryRow();
    return out;
}

} // namespace zel
