#pragma once
// The QSO editor's rules without its window: what the fields show for a row, the checks
// of "&Guardar", and the row the save writes.
#include "logbook/log_grid.h"

#include <QMetaType>
#include <QString>
#include <QStringList>

namespace zel {

// Everything the editor's fields hold, in the form the user sees it.
struct QsoEditorFields {
    QString call;                                          // Edit1
    QString utc;                                           // MaskEdit1 "hh:mm"
    QString date;                                          // MaskEdit2 "yyyy/mm/dd"
    QString band;                                          // ComboBox1
    QString mode;                                          // ComboBox2
    QString rstSent;                                       // Edit3
    QString rstReceived;                                   // Edit2
    QString operatorName;                                  // Edit4
    QString frequency;                                     // Edit14, MHz with "."
    bool qslSent = false;                                  // CheckBox1
    bool qslReceived = false;                              // CheckBox2
    QString qslRoute;                                      // ComboBox3
    bool eqslSent = false;                                 // CheckBox3
    bool eqslReceived = false;                             // CheckBox4
    QString name, address1, address2, postalCode, country; // Edit5 ... Edit9
    QString locator;                                       // Edit10
    QString email;                                         // Edit11
    QString qslInfo;                                       // Edit12
    QString comment;                                       // Memo3, with real line breaks
    QStringList references;                                // ListBox1, "reference @ award"

    bool operator==(const QsoEditorFields&) const = default;
};

// Calls `visit` with a pointer to each member of QsoEditorFields, so a rule over every field
// cannot miss one added later.
template <typename Visit> void forEachEditorField(Visit&& visit) {
    using F = QsoEditorFields;
    visit(&F::call), visit(&F::utc), visit(&F::date), visit(&F::band), visit(&F::mode);
    visit(&F::rstSent), visit(&F::rstReceived), visit(&F::operatorName), visit(&F::frequency);
    visit(&F::qslSent), visit(&F::qslReceived), visit(&F::qslRoute), visit(&F::eqslSent);
    visit(&F::eqslReceived), visit(&F::name), visit(&F::address1), visit(&F::address2);
    visit(&F::postalCode), visit(&F::country), visit(&F::locator), visit(&F::email);
    visit(&F::qslInfo), visit(&F::comment), visit(&F::references);
}

// The one rule for a value that reaches a QSO while the editor is open on it (a callbook
// reply, an EDITAR from another station, an eQSL mark, the look-up the editor asked for):
// a field whose value went from `seen` to `now` takes `now`, unless the user changed that
// field in the editor (`typed` differs from what the editor `shown` there). What the user
// changed is kept; nothing the user left alone is written back over what arrived.
QsoEditorFields withArrivedValues(const QsoEditorFields& seen, const QsoEditorFields& now,
                                  const QsoEditorFields& shown, const QsoEditorFields& typed);

// What typing lets into a contact field (log columns 19 to 26, the editor's Edit5 ...
// Edit12): at most `maxLength` characters, upper case when `upper`. Values from outside
// (the callbooks) are held to the same rule.
struct ContactFieldRule {
    int maxLength = 0;
    bool upper = false;
};
ContactFieldRule contactFieldRule(int col);
// A locator of 4, 6 or 8 characters, each of the kind its place asks for (AA00aa00).
bool hasLocatorForm(const QString& locator);
// A value from outside for contact column `col`, as typing could have put it there: cut to
// the field's length, in upper case where typing makes it so, and a locator without the
// locator's form left empty.
QString contactCellFromOutside(int col, const QString& value);

// The fields for a log row when the editor opens it.
QsoEditorFields editorFieldsFromRow(const LogRow& row);

// The comment cell keeps a line break as backslash + "n"; the editor shows real breaks.
QString commentFromCell(const QString& cell);
QString commentToCell(const QString& text);

// Shown when the frequency is not a number or lies outside every amateur band.
QString frequencyFormatMessage();
QString dateTimeInvalidMessage();

struct EditorSaveResult {
    enum class Refusal {
        None,
        FrequencyNotNumber, // frequency field is not a number
        FrequencyOutOfBand, // a number outside every band
        Fields,             // call or an RST too short (see the flags)
        DateTime,           // date or time digits are no valid moment
    };
    Refusal refusal = Refusal::None;
    bool ok() const { return refusal == Refusal::None; }

    // The band field after the frequency step (it changes even when a later check fails).
    QString band;
    bool callTooShort = false;
    bool rstReceivedTooShort = false;
    bool rstSentTooShort = false;

    LogRow cells; // the row to write, when ok
};

// Checks the fields and builds the row from them. `oldRow` gives the QSO number, which
// the editor never changes; `entityCells` (DXCC, continent, CQ, ITU) come from a look-up
// of the call, and an empty list keeps the old row's four cells.
EditorSaveResult buildEditedRow(const QsoEditorFields& fields, const LogRow& oldRow,
                                const QStringList& entityCells);

} // namespace zel

Q_DECLARE_METATYPE(zel::QsoEditorFields)
