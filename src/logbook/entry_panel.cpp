/*
 * Wraps the main window's entry widgets behind one object: getters read the widgets, setters write
 * them, and widget signals come back out as the panel's own signals. The `quiet_` counter, raised
 * by the scoped `Quiet` guard, silences the frequency, band, mode and operator signals while the
 * panel changes a widget itself. Band and mode setters therefore place the value quietly and then
 * call `announceBand`/`announceMode` once. Those methods emit only when the capitalised text
 * differs from `lastBand_`/`lastMode_`, which the show and list methods update without emitting.
 */
#include "logbook/entry_panel.h"

#include "logbook/frequency_units.h"
#include "platform/gui/field_rules.h"
#include "platform/text_codec.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>

namespace zel {

namespace {
// Scoped counter: each guard adds one and its destructor subtracts one, so guards nest and the
// handlers stay silent until the outermost one ends.
struct Quiet {
    explicit Quiet(int& n) : n_(n) { ++n_; }
    ~Quiet() { --n_; }
    int& n_;
};
} // namespace

EntryPanel::EntryPanel(const Fields& fields, QObject* parent) : QObject(parent), f_(fields) {
    for (QLineEdit* e : {f_.call, f_.rstReceived, f_.rstSent, f_.exchange})
        limitTypedText(e, 0, true);
    for (QComboBox* b : {f_.band, f_.mode, f_.operatorBox}) {
        b->setEditable(true);
        // A typed value is not added to the list: the band and mode lists are written
        // into the log header, and a slip of the keyboard would stay there.
        b->setInsertPolicy(QComboBox::NoInsert);
        upperCaseTyping(b);
    }
    // Seeds the last announced values from what the widgets show now, so choosing the item already
    // shown emits nothing.
    lastBand_ = f_.band->currentText();
    lastMode_ = f_.mode->currentText();

    // Not gated by `quiet_`: every callsign edit, including `setCallsign`, is passed on.
    connect(f_.call, &QLineEdit::textChanged, this, &EntryPanel::callsignChanged);
    connect(f_.frequency, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (quiet_ == 0) emit frequencyChanged(t);
    });
    // A list pick is announced here; while a guard is up the index change is dropped, and
    // `announceBand` drops it again when the text equals `lastBand_`.
    connect(f_.band, &QComboBox::currentIndexChanged, this, [this] {
        if (quiet_ == 0) announceBand();
    });
    // A typed band is carried through the line edit's `editingFinished` into `commitTypedBand`.
    connect(f_.band->lineEdit(), &QLineEdit::editingFinished, this, &EntryPanel::commitTypedBand);
    connect(f_.mode, &QComboBox::currentIndexChanged, this, [this] {
        if (quiet_ == 0) announceMode();
    });
    connect(f_.mode->lineEdit(), &QLineEdit::editingFinished, this, &EntryPanel::commitTypedMode);
    // Operator changes have no last-value check and `setOperatorName` places without a guard, so
    // its change can reach `operatorChanged`; `setOperators` does not.
    connect(f_.operatorBox, &QComboBox::currentTextChanged, this, [this](const QString& t) {
        if (quiet_ == 0) emit operatorChanged(t);
    });
    connect(f_.realTime, &QCheckBox::toggled, this, &EntryPanel::realTimeChanged);
}

// `findText` matches the exact text, so callers pass it already capitalised. Missing text clears
// the selection and shows the text in the edit field without adding it: "2M" absent gives index -1
// and edit text "2M".
void EntryPanel::place(QComboBox* box, const QString& text) {
    const int i = box->findText(text);
    if (i >= 0) {
        box->setCurrentIndex(i);
    } else {
        box->setCurrentIndex(-1);
        box->setEditText(text);
    }
}

// Compares the capitalised text, so "20m" showing after "20M" was announced emits nothing.
void EntryPanel::announceBand() {
    const QString b = band();
    if (b == lastBand_) return;
    lastBand_ = b;
    emit bandChanged(b);
}

void EntryPanel::announceMode() {
    const QString m = mode();
    if (m == lastMode_) return;
    lastMode_ = m;
    emit modeChanged(m);
}

// Empty or unchanged text is ignored. Otherwise the text is placed under the guard, so the index
// change made by `place` does not announce early, and is then announced once. For example, " 40m "
// with `lastBand_` "20M" becomes "40M" and emits `bandChanged("40M")`.
void EntryPanel::commitTypedBand() {
    const QString typed = f_.band->currentText().trimmed().toUpper();
    if (typed.isEmpty() || typed == lastBand_) return;
    {
        Quiet q(quiet_);
        place(f_.band, typed);
    }
    announceBand();
}

void EntryPanel::commitTypedMode() {
    const QString typed = f_.mode->currentText().trimmed().toUpper();
    if (typed.isEmpty() || typed == lastMode_) return;
    {
        Quiet q(quiet_);
        place(f_.mode, typed);
    }
    announceMode();
}

QString EntryPanel::callsign() const {
    return f_.call->text();
}
void EntryPanel::setCallsign(const QString& call) {
    f_.call->setText(call.toUpper());
}
QString EntryPanel::rstReceived() const {
    return f_.rstReceived->text();
}
QString EntryPanel::rstSent() const {
    return f_.rstSent->text();
}

void EntryPanel::setRst(const QString& received, const QString& sent) {
    f_.rstReceived->setText(received);
    f_.rstSent->setText(sent);
}

QString EntryPanel::exchange() const {
    return f_.exchange->text();
}
void EntryPanel::setExchange(const QString& text) {
    f_.exchange->setText(text.toUpper());
}
bool EntryPanel::exchangeEnabled() const {
    return f_.exchange->isEnabled();
}
void EntryPanel::setExchangeEnabled(bool on) {
    f_.exchange->setEnabled(on);
}

QString EntryPanel::band() const {
    return f_.band->currentText().trimmed().toUpper();
}

// Unlike the typed path, an equal band is still placed; `announceBand` then emits nothing.
void EntryPanel::setBand(const QString& band) {
    {
        Quiet q(quiet_);
        place(f_.band, band.trimmed().toUpper());
    }
    announceBand();
}

// Records what is shown as the last announced band, so a later pick of this band stays silent and
// the next different one emits.
void EntryPanel::showBand(const QString& band) {
    Quiet q(quiet_);
    place(f_.band, band.trimmed().toUpper());
    lastBand_ = this->band();
}

QStringList EntryPanel::bandList() const {
    QStringList out;
    for (int i = 0; i < f_.band->count(); ++i)
        out << f_.band->itemText(i);
    return out;
}

// The whole refill runs under the guard because `clear` and `addItems` move the current index.
// `selected` is matched as given, not capitalised. For example, bands {"80M","40M"} with "20M"
// select index 0, and `lastBand_` becomes "80M".
void EntryPanel::setBandList(const QStringList& bands, const QString& selected) {
    Quiet q(quiet_);
    f_.band->clear();
    f_.band->addItems(bands);
    const int i = f_.band->findText(selected);
    f_.band->setCurrentIndex(i >= 0 ? i : (bands.isEmpty() ? -1 : 0));
    lastBand_ = band();
}

QString EntryPanel::mode() const {
    return f_.mode->currentText().trimmed().toUpper();
}
// -1 when the mode shown was typed or placed but is not in the list.
int EntryPanel::modeIndex() const {
    return f_.mode->currentIndex();
}

void EntryPanel::setMode(const QString& mode) {
    {
        Quiet q(quiet_);
        place(f_.mode, mode.trimmed().toUpper());
    }
    announceMode();
}

void EntryPanel::showMode(const QString& mode) {
    Quiet q(quiet_);
    place(f_.mode, mode.trimmed().toUpper());
    lastMode_ = this->mode();
}

QStringList EntryPanel::modeList() const {
    QStringList out;
    for (int i = 0; i < f_.mode->count(); ++i)
        out << f_.mode->itemText(i);
    return out;
}

void EntryPanel::setModeList(const QStringList& modes, const QString& selected) {
    Quiet q(quiet_);
    f_.mode->clear();
    f_.mode->addItems(modes);
    const int i = f_.mode->findText(selected);
    f_.mode->setCurrentIndex(i >= 0 ? i : (modes.isEmpty() ? -1 : 0));
    lastMode_ = mode();
}

QString EntryPanel::operatorName() const {
    // The same trim and `upperForLog` conversion as the setters, so a name read back matches the
    // listed names.
    return text::upperForLog(f_.operatorBox->currentText().trimmed());
}

void EntryPanel::setOperatorName(const QString& name) {
    place(f_.operatorBox, text::upperForLog(name.trimmed()));
}

void EntryPanel::setOperators(const QStringList& operators) {
    Quiet q(quiet_);
    f_.operatorBox->clear();
    // The list shows each name as the log holds it, whatever letters brought it.
    for (const QString& name : operators)
        f_.operatorBox->addItem(text::upperForLog(name.trimmed()));
    // First name selected, or none for an empty list; the guard keeps this from emitting.
    f_.operatorBox->setCurrentIndex(operators.isEmpty() ? -1 : 0);
}

QString EntryPanel::frequency() const {
    return f_.frequency->text();
}

void EntryPanel::setFrequency(const QString& mhz) {
    // A rig or a list may give more digits than the field holds: rounded, not cut.
    const QString text = frequencyFieldText(mhz);
    // Only a differing text is written, and only a written text can reach `frequencyChanged`.
    if (f_.frequency->text() != text) f_.frequency->setText(text);
}

void EntryPanel::showFrequency(const QString& mhz) {
    Quiet q(quiet_);
    // The guard hides the field's `textChanged`, so no `frequencyChanged` follows.
    f_.frequency->setText(frequencyFieldText(mhz));
}

void EntryPanel::setBandAndFrequencyEnabled(bool on) {
    f_.frequency->setEnabled(on);
    f_.band->setEnabled(on);
}

QString EntryPanel::dateText() const {
    return f_.date->text();
}
QString EntryPanel::timeText() const {
    return f_.time->text();
}

void EntryPanel::setDateTime(const QString& date, const QString& time) {
    f_.date->setText(date);
    f_.time->setText(time);
}

bool EntryPanel::realTime() const {
    return f_.realTime->isChecked();
}
void EntryPanel::setRealTime(bool on) {
    // Not gated: a change of state here emits `realTimeChanged`.
    f_.realTime->setChecked(on);
}

} // namespace zel
