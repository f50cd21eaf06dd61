/*
 * QSO editor rules without any widget: turning a log row into editor fields, merging values that
 * arrive while the editor is open, holding outside contact values to typing's limits, and checking
 * and building the row to save. buildEditedRow checks in a fixed order (frequency, then call and
 * RST lengths, then date and time) and returns at the first failing step with its refusal, so
 * flags of later steps stay false. A passing save starts from an empty row, copies the fields in,
 * takes the band from the frequency and the Unix time from date and UTC, and passes every cell
 * through LogGrid::cleanCell.
 */
#include "logbook/editor_rules.h"

#include "entities/geometry.h"
#include "logbook/awards.h"
#include "logbook/band_plan.h"

#include <QDateTime>

namespace zel {

namespace {
// Only plain digits count; a blank or a sign inside a masked field is no date.
bool digitsAt(const QString& text, int from, int count, int* value) {
    // A span running past the end fails, so a short date is no date; `value` is written only on
    // success.
    if (from + count > text.size()) return false;
    int v = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text[i];
        if (c < u'0' || c > u'9') return false;
        v = v * 10 + (c.unicode() - u'0');
    }
    *value = v;
    return true;
}

QString yesNo(bool on) {
    return on ? QStringLiteral("Y") : QStringLiteral("N");
}
} // namespace

QString commentFromCell(const QString& cell) {
    QString text = cell;
    // Only the two-character sequence backslash + "n" becomes a line break, the form commentToCell
    // writes.
    text.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
    return text;
}

QString commentToCell(const QString& text) {
    QString cell = text;
    // CR LF and lone CR are folded into LF first, so each break becomes one backslash + "n", not
    // two.
    cell.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    cell.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    cell.replace(QStringLiteral("\n"), QStringLiteral("\\n"));
    return cell;
}

QString frequencyFormatMessage() {
    return QStringLiteral(
        "La frecuencia debe de tener los MHZ separados del resto por un punto\r\ny debe estar "
        "dentro de las asignadas para el uso por radioaficionados.\r\nEjemplo: 7.000 MHZ");
}

QString dateTimeInvalidMessage() {
    return QStringLiteral("La fecha o la hora no son válidas. Escribe la fecha como aaaa/mm/dd y la hora UTC "
                          "como hh:mm.");
}

QsoEditorFields editorFieldsFromRow(const LogRow& row) {
    auto c = [&](int col) { return row.value(col); };
    QsoEditorFields f;
    f.call = c(colDistintivo);
    f.utc = c(colUTC);
    f.date = c(colFecha);
    f.band = c(colBanda);
    f.mode = c(colModo);
    f.rstSent = c(colRSTEnviado);
    f.rstReceived = c(colRSTRecibido);
    f.operatorName = c(colOperador);
    // A frequency that is no number (or the "0" of a QSO logged without one) shows empty.
    const QString freq = c(colFrecuencia);
    // Only a trimmed text of exactly "0" is dropped; "0.0" parses and is kept as typed.
    if (parseFrequencyMHz(freq) && freq.trimmed() != QLatin1String("0")) f.frequency = freq;
    // Any cell other than "Y", empty included, reads as unticked.
    f.qslSent = c(colQSLEnviada) == QLatin1String("Y");
    f.qslReceived = c(colQSLRecibida) == QLatin1String("Y");
    f.qslRoute = c(colQSLVia);
    f.eqslSent = c(colEQSLEnviada) == QLatin1String("Y");
    f.eqslReceived = c(colEQSLRecibida) == QLatin1String("Y");
    f.name = c(colNombre);
    f.address1 = c(colDireccion1);
    f.address2 = c(colDireccion2);
    f.postalCode = c(colCodigoPostal);
    f.country = c(colPais);
    f.locator = c(colLocator);
    f.email = c(colEmail);
    f.qslInfo = c(colQSLInfo);
    f.comment = commentFromCell(c(colComentarios));
    f.references = awardItemsFromCell(c(colDiplomas));
    return f;
}

QsoEditorFields withArrivedValues(const QsoEditorFields& seen, const QsoEditorFields& now,
                                  const QsoEditorFields& shown, const QsoEditorFields& typed) {
    QsoEditorFields out = typed;
    forEachEditorField([&](auto member) {
        // Example: a callbook reply changes the name from "" (seen) to "ANA" (now); if the name
        // box still holds what the editor showed, the result takes "ANA", but if the user typed
        // "ANNA" that stays. Fields that did not change keep the typed value.
        if (now.*member != seen.*member && typed.*member == shown.*member) out.*member = now.*member;
    });
    return out;
}

// Longer than any name, address or e-mail a station has; a page of text is no name.
constexpr int kContactFieldLength = 100;

ContactFieldRule contactFieldRule(int col) {
    switch (col) {
    case colCodigoPostal:
        // Postal code: at most five characters, case kept; locator: at most eight, upper case.
        return {5, false};
    case colLocator:
        return {8, true};
    case colEmail:
        return {kContactFieldLength, true};
    default:
        return {kContactFieldLength, false};
    }
}

bool hasLocatorForm(const QString& l) {
    // The extended square of an 8-character locator is two more digits.
    const auto digit = [](QChar c) { return c >= u'0' && c <= u'9'; };
    // Eight characters need a valid six-character locator followed by two digits; any other length
    // is judged whole by isValidLocator.
    if (l.size() == 8) return isValidLocator(l.left(6)) && digit(l[6]) && digit(l[7]);
    return isValidLocator(l);
}

QString contactCellFromOutside(int col, const QString& value) {
    const ContactFieldRule rule = contactFieldRule(col);
    QString v = rule.upper ? value.toUpper() : value;
    // Upper-casing comes first, so a lower-case locator can pass; a malformed one is emptied,
    // never cut, since it returns before truncation.
    if (col == colLocator) return hasLocatorForm(v) ? v : QString();
    if (rule.maxLength > 0 && v.size() > rule.maxLength) v.truncate(rule.maxLength);
    return v;
}

EditorSaveResult buildEditedRow(const QsoEditorFields& f, const LogRow& oldRow,
                                const QStringList& entityCells) {
    EditorSaveResult out;
    // Starts as the typed band; a frequency, when given, replaces it, and the caller sees this
    // band even when a later check refuses the save.
    out.band = f.band;

    if (!f.frequency.isEmpty()) {
        const auto mhz = parseFrequencyMHz(f.frequency);
        if (!mhz) {
            out.refusal = EditorSaveResult::Refusal::FrequencyNotNumber;
            return out;
        }
        const QString band = bandFromFrequencyMHz(*mhz);
        if (band.isEmpty()) {
            out.refusal = EditorSaveResult::Refusal::FrequencyOutOfBand;
            return out;
        }
        out.band = band;
    }

    // Lengths count characters: a call needs at least 3 ("EA" fails), an RST at least 2 ("5"
    // fails, "59" passes). All three flags are set before refusing, so each short field can be
    // marked.
    out.callTooShort = f.call.size() <= 2;
    out.rstReceivedTooShort = f.rstReceived.size() <= 1;
    out.rstSentTooShort = f.rstSent.size() <= 1;
    if (out.callTooShort || out.rstReceivedTooShort || out.rstSentTooShort) {
        out.refusal = EditorSaveResult::Refusal::Fields;
        return out;
    }

    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    // Fixed positions follow the masks: date digits at 0-3, 5-6 and 8-9, UTC at 0-1 and 3-4; the
    // separators are not checked. "2024/02/30" has all its digits but QDate rejects it.
    const bool digits = digitsAt(f.date, 0, 4, &year) && digitsAt(f.date, 5, 2, &month) &&
                        digitsAt(f.date, 8, 2, &day) && digitsAt(f.utc, 0, 2, &hour) &&
                        digitsAt(f.utc, 3, 2, &minute);
    const QDate date(year, month, day);
    const QTime time(hour, minute);
    if (!digits || !date.isValid() || !time.isValid()) {
        out.refusal = EditorSaveResult::Refusal::DateTime;
        return out;
    }
    // Built as UTC so the Unix seconds do not depend on the local time zone.
    const QDateTime utc(date, time, Qt::UTC);

    // Starting from an empty row, any column not set below stays empty instead of coming from
    // oldRow.
    LogRow cells = LogGrid::emptyRow();
    cells[colNumeral] = oldRow.value(colNumeral);
    cells[colDistintivo] = f.call;
    // Rebuilt from the parsed numbers with zero padding, so hour 7 and minute 5 are stored as
    // "07:05".
    cells[colUTC] =
        QStringLiteral("%1:%2").arg(hour, 2, 10, QLatin1Char('0')).arg(minute, 2, 10, QLatin1Char('0'));
    cells[colFecha] = QStringLiteral("%1/%2/%3")
                          .arg(year, 4, 10, QLatin1Char('0'))
                          .arg(month, 2, 10, QLatin1Char('0'))
                          .arg(day, 2, 10, QLatin1Char('0'));
    cells[colBanda] = out.band;
    cells[colModo] = f.mode;
    cells[colRSTEnviado] = f.rstSent;
    cells[colRSTRecibido] = f.rstReceived;
    // Fewer than four entity cells, an empty list included, keep all four of the old row.
    const bool haveEntity = entityCells.size() >= 4;
    cells[colDXCC] = haveEntity ? entityCells[0] : oldRow.value(colDXCC);
    cells[colContinente] = haveEntity ? entityCells[1] : oldRow.value(colContinente);
    cells[colCQ] = haveEntity ? entityCells[2] : oldRow.value(colCQ);
    cells[colITU] = haveEntity ? entityCells[3] : oldRow.value(colITU);
    cells[colOperador] = f.operatorName;
    cells[colUnix] = QString::number(utc.toSecsSinceEpoch());
    cells[colQSLEnviada] = yesNo(f.qslSent);
    cells[colQSLRecibida] = yesNo(f.qslReceived);
    cells[colQSLVia] = f.qslRoute;
    cells[colEQSLEnviada] = yesNo(f.eqslSent);
    cells[colEQSLRecibida] = yesNo(f.eqslReceived);
    cells[colNombre] = f.name;
    cells[colDireccion1] = f.address1;
    cells[colDireccion2] = f.address2;
    cells[colCodigoPostal] = f.postalCode;
    cells[colPais] = f.country;
    cells[colLocator] = f.locator;
    cells[colEmail] = f.email;
    cells[colQSLInfo] = f.qslInfo;
    cells[colComentarios] = commentToCell(f.comment);
    cells[colDiplomas] = awardCellFromItems(f.references);
    // Stored as typed, not reformatted; empty when no frequency was given.
    cells[colFrecuencia] = f.frequency;
    // cleanCell runs last on every cell, the ones copied from oldRow too, so its rules win over
    // everything set above.
    for (int c = 0; c < kLogColumnCount; ++c)
        cells[c] = LogGrid::cleanCell(c, cells[c]);
    out.cells = cells;
    return out;
}

} // namespace zel
