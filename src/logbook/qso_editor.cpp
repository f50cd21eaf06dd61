/*
 * The edit-contact dialog: a tabbed window that loads one logged QSO into its fields, lets the
 * user change them and writes the result back into the same row. openRow copies the row into the
 * fields and records the row as read (rowSeen_), the fields as shown (shown_) and the QSO's row
 * id, number, call and log path, which locateEditedRow uses to find the QSO again even after the
 * log is read anew. When the logbook replaces that row while the window is open,
 * rowChangedElsewhere merges the arrived values into the fields the user has not touched. Saving
 * checks the fields with buildEditedRow, replaces the row, saves in the background and emits
 * signals for other windows and stations. Hiding the window rescores only if a save happened since
 * it was shown, and award references are kept in a list backed by an award-name file.
 */
#include "logbook/qso_editor.h"

#include "logbook/band_plan.h"
#include "logbook/log_columns.h"
#include "logbook/log_grid_model.h"
#include "logbook/main_window.h"
#include "platform/gui/field_rules.h"
#include "platform/gui/window_showing.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

// Points at the live editor; the constructor sets it and the destructor clears it only while it
// still points at that instance.
TForm5* Form5 = nullptr;

TForm5::TForm5(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent), ctx_(ctx), main_(main) {
    Form5 = this;
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Editar Contacto"));
    setWindowModality(Qt::ApplicationModal);
    build();
    // The handler reacts only while the window is open and only to the row the edited QSO is in
    // now, found again by locateEditedRow.
    if (main_)
        connect(&main_->logbook(), &zel::Logbook::qsoReplaced, this, [this](int row) {
            if (isVisible() && row == locateEditedRow()) rowChangedElsewhere();
        });
}

TForm5::~TForm5() {
    if (Form5 == this) Form5 = nullptr;
}

void TForm5::build() {
    auto* outer = new QVBoxLayout(this);
    TabbedNotebook1 = new QTabWidget(this);
    TabbedNotebook1->setObjectName(QStringLiteral("TabbedNotebook1"));
    // Every tab in sight: the window grows to its tab titles instead of hiding
    // "Comentarios" and "Diplomas" behind scroll arrows.
    TabbedNotebook1->setUsesScrollButtons(false);
    outer->addWidget(TabbedNotebook1);

    // maxTyped 0 is passed on as is to limitTypedText; upper makes the field fold letters to
    // capitals as typed.
    auto lineEdit = [this](QWidget* page, const char* name, bool upper = false, int maxTyped = 0) {
        auto* e = new QLineEdit(page);
        e->setObjectName(QLatin1String(name));
        // Every field takes the typing rule: a letter the log cannot hold shows folded
        // as it will be saved.
        zel::limitTypedText(e, maxTyped, upper);
        return e;
    };

    // General
    auto* general = new QWidget(TabbedNotebook1);
    auto* gl = new QFormLayout(general);
    Edit1 = lineEdit(general, "Edit1", true);
    MaskEdit1 = lineEdit(general, "MaskEdit1");
    MaskEdit1->setValidator(nullptr); // digits only, by the mask
    MaskEdit1->setInputMask(QStringLiteral("99:99;_"));
    MaskEdit2 = lineEdit(general, "MaskEdit2");
    MaskEdit2->setValidator(nullptr);
    MaskEdit2->setInputMask(QStringLiteral("9999/99/99;_"));
    ComboBox1 = new QComboBox(general);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Editable with NoInsert: a typed band is not added to the list but is still what currentText
    // returns.
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->addItems(zel::editorBandList());
    ComboBox2 = new QComboBox(general);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->setInsertPolicy(QComboBox::NoInsert);
    ComboBox2->addItems(
        {"SSB", "CW", "AM", "FM", "RTTY", "PSK", "ROS", "SSTV", "FT8", "DIGITALVOICE", "OTRO"});
    Edit3 = lineEdit(general, "Edit3");
    Edit2 = lineEdit(general, "Edit2");
    Edit4 = lineEdit(general, "Edit4");
    Edit14 = lineEdit(general, "Edit14");
    gl->addRow(QStringLiteral("Distintivo"), Edit1);
    gl->addRow(QStringLiteral("UTC:"), MaskEdit1);
    gl->addRow(QStringLiteral("Fecha:"), MaskEdit2);
    gl->addRow(QStringLiteral("Banda"), ComboBox1);
    gl->addRow(QStringLiteral("Modo"), ComboBox2);
    gl->addRow(QStringLiteral("RST Enviado"), Edit3);
    gl->addRow(QStringLiteral("RST Recibido"), Edit2);
    gl->addRow(QStringLiteral("Operador"), Edit4);
    gl->addRow(QStringLiteral("Frecuencia"), Edit14);
    TabbedNotebook1->addTab(general, QStringLiteral("General"));

    // QSL
    auto* qsl = new QWidget(TabbedNotebook1);
    auto* ql = new QVBoxLayout(qsl);
    CheckBox1 = new QCheckBox(QStringLiteral("QSL Enviada"), qsl);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox2 = new QCheckBox(QStringLiteral("QSL Recibida"), qsl);
    CheckBox2->setObjectName(QStringLiteral("CheckBox2"));
    ComboBox3 = new QComboBox(qsl);
    ComboBox3->setObjectName(QStringLiteral("ComboBox3"));
    ComboBox3->setEditable(true);
    ComboBox3->setInsertPolicy(QComboBox::NoInsert);
    ComboBox3->addItems({"Directa", "Bureau", "Eurao", "Email", "Digital", "En Mano"});
    CheckBox3 = new QCheckBox(QStringLiteral("QSL Electrónica Enviada *"), qsl);
    CheckBox3->setObjectName(QStringLiteral("CheckBox3"));
    CheckBox4 = new QCheckBox(QStringLiteral("QSL Electrónica Recibida *"), qsl);
    CheckBox4->setObjectName(QStringLiteral("CheckBox4"));
    for (QWidget* w : {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2),
                       static_cast<QWidget*>(ComboBox3), static_cast<QWidget*>(CheckBox3),
                       static_cast<QWidget*>(CheckBox4)})
        ql->addWidget(w);
    ql->addStretch(1);
    TabbedNotebook1->addTab(qsl, QStringLiteral("QSL"));

    // Contact data
    auto* contact = new QWidget(TabbedNotebook1);
    auto* cl = new QFormLayout(contact);
    // The contact fields keep to the rule that values from the callbooks keep to as well.
    auto contactEdit = [&](const char* name, int col) {
        const zel::ContactFieldRule rule = zel::contactFieldRule(col);
        return lineEdit(contact, name, rule.upper, rule.maxLength);
    };
    Edit5 = contactEdit("Edit5", colNombre);
    Edit6 = contactEdit("Edit6", colDireccion1);
    Edit7 = contactEdit("Edit7", colDireccion2);
    Edit8 = contactEdit("Edit8", colCodigoPostal);
    Edit9 = contactEdit("Edit9", colPais);
    Edit10 = contactEdit("Edit10", colLocator);
    Edit11 = contactEdit("Edit11", colEmail);
    Edit12 = contactEdit("Edit12", colQSLInfo);
    cl->addRow(QStringLiteral("Nombre"), Edit5);
    cl->addRow(QStringLiteral("Dirección"), Edit6);
    cl->addRow(QString(), Edit7);
    cl->addRow(QStringLiteral("C.P."), Edit8);
    cl->addRow(QStringLiteral("País"), Edit9);
    cl->addRow(QStringLiteral("Locator"), Edit10);
    cl->addRow(QStringLiteral("Email"), Edit11);
    cl->addRow(QStringLiteral("QSL Via"), Edit12);
    SpeedButton4 = new QPushButton(QStringLiteral("Descargar Info"), contact);
    SpeedButton4->setObjectName(QStringLiteral("SpeedButton4"));
    auto* hint =
        new QLabel(QStringLiteral("Tienes que estar conectado a\nlas bases de datos (DB)."), contact);
    cl->addRow(SpeedButton4, hint);
    TabbedNotebook1->addTab(contact, QStringLiteral("Datos de contacto"));

    // Comments
    auto* comments = new QWidget(TabbedNotebook1);
    auto* ml = new QVBoxLayout(comments);
    ml->addWidget(new QLabel(QStringLiteral("Comentarios"), comments));
    Memo3 = new QPlainTextEdit(comments);
    Memo3->setObjectName(QStringLiteral("Memo3"));
    zel::limitTypedText(Memo3, false);
    ml->addWidget(Memo3);
    TabbedNotebook1->addTab(comments, QStringLiteral("Comentarios"));

    // Awards
    auto* awards = new QWidget(TabbedNotebook1);
    auto* al = new QGridLayout(awards);
    ListBox1 = new QListWidget(awards);
    ListBox1->setObjectName(QStringLiteral("ListBox1"));
    // The menu opens from the lambda connected below, and only over an item.
    ListBox1->setContextMenuPolicy(Qt::CustomContextMenu);
    ComboBox4 = new QComboBox(awards);
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4->setEditable(true);
    ComboBox4->setInsertPolicy(QComboBox::NoInsert);
    Edit13 = lineEdit(awards, "Edit13", true);
    SpeedButton6 = new QPushButton(QStringLiteral("&Añadir Referencia"), awards);
    SpeedButton6->setObjectName(QStringLiteral("SpeedButton6"));
    SpeedButton7 = new QPushButton(QStringLiteral("+Diploma"), awards);
    SpeedButton7->setObjectName(QStringLiteral("SpeedButton7"));
    al->addWidget(ListBox1, 0, 0, 1, 3);
    al->addWidget(new QLabel(QStringLiteral("Diploma"), awards), 1, 0);
    al->addWidget(ComboBox4, 1, 1);
    al->addWidget(SpeedButton7, 1, 2);
    al->addWidget(new QLabel(QStringLiteral("Referencia"), awards), 2, 0);
    al->addWidget(Edit13, 2, 1);
    al->addWidget(SpeedButton6, 2, 2);
    TabbedNotebook1->addTab(awards, QStringLiteral("Diplomas"));
    // The entry menu acts on ListBox1's current item, which the right-click handler selects first.
    PopupMenu1 = new QMenu(this);
    EditarEntrada1 = PopupMenu1->addAction(QStringLiteral("&Editar Entrada"));
    EliminarEntrada1 = PopupMenu1->addAction(QStringLiteral("E&liminar Entrada"));

    auto* buttons = new QHBoxLayout;
    SpeedButton2 = new QPushButton(QStringLiteral("&Guardar"), this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton1 = new QPushButton(QStringLiteral("&Cancelar"), this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    buttons->addStretch(1);
    buttons->addWidget(SpeedButton2);
    buttons->addWidget(SpeedButton1);
    outer->addLayout(buttons);

    // Enter is ours (save, or add the reference in Edit13), not the dialog's default button.
    for (QPushButton* b : findChildren<QPushButton*>()) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    // findChildren sees only widgets already made, so this loop must stay after every field is
    // built; a field made later would not get the Enter handling of eventFilter.
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QCheckBox*>(w) ||
            qobject_cast<QListWidget*>(w) || qobject_cast<QPlainTextEdit*>(w))
            w->installEventFilter(this);
    }

    connect(SpeedButton2, &QPushButton::clicked, this, &TForm5::SpeedButton2Click);
    connect(SpeedButton1, &QPushButton::clicked, this, &TForm5::SpeedButton1Click);
    connect(SpeedButton4, &QPushButton::clicked, this, &TForm5::SpeedButton4Click);
    connect(SpeedButton6, &QPushButton::clicked, this, &TForm5::SpeedButton6Click);
    connect(SpeedButton7, &QPushButton::clicked, this, &TForm5::SpeedButton7Click);
    connect(EditarEntrada1, &QAction::triggered, this, &TForm5::EditarEntrada1Click);
    connect(EliminarEntrada1, &QAction::triggered, this, &TForm5::EliminarEntrada1Click);
    connect(ListBox1, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        // Making the clicked item current is what lets EditarEntrada1Click and
        // EliminarEntrada1Click find it.
        if (QListWidgetItem* item = ListBox1->itemAt(pos)) {
            ListBox1->setCurrentItem(item);
            PopupMenu1->popup(ListBox1->viewport()->mapToGlobal(pos));
        }
    });
    // Typing in the call or either RST field clears the refused painting a failed save left on it.
    connect(Edit1, &QLineEdit::textChanged, this, [this] { Edit1Change(); });
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
    connect(Edit3, &QLineEdit::textChanged, this, [this] { Edit3Change(); });
    // Only a band the user picks or types empties the frequency; the save's own band
    // choice does not.
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    // textEdited fires for the user's typing only, not for setEditText, so setFields and the
    // save's band correction leave the frequency alone.
    connect(ComboBox1->lineEdit(), &QLineEdit::textEdited, this, [this] { ComboBox1Change(); });
}

// ---------------------------------------------------------------------------------------

zel::QsoEditorFields TForm5::fields() const {
    zel::QsoEditorFields f;
    f.call = Edit1->text();
    f.utc = MaskEdit1->text();
    f.date = MaskEdit2->text();
    f.band = ComboBox1->currentText();
    f.mode = ComboBox2->currentText();
    f.rstSent = Edit3->text();
    f.rstReceived = Edit2->text();
    f.operatorName = Edit4->text();
    f.frequency = Edit14->text();
    f.qslSent = CheckBox1->isChecked();
    f.qslReceived = CheckBox2->isChecked();
    f.qslRoute = ComboBox3->currentText();
    f.eqslSent = CheckBox3->isChecked();
    f.eqslReceived = CheckBox4->isChecked();
    f.name = Edit5->text();
    f.address1 = Edit6->text();
    f.address2 = Edit7->text();
    f.postalCode = Edit8->text();
    f.country = Edit9->text();
    f.locator = Edit10->text();
    f.email = Edit11->text();
    f.qslInfo = Edit12->text();
    f.comment = Memo3->toPlainText();
    for (int i = 0; i < ListBox1->count(); ++i)
        f.references.append(ListBox1->item(i)->text());
    return f;
}

// Each setter writes only when the value differs, so an unchanged field emits no change signal (a
// rewritten call would start a contact look-up) and keeps its cursor.
void TForm5::setFields(const zel::QsoEditorFields& f) {
    auto text = [](QLineEdit* e, const QString& v) {
        if (e->text() != v) e->setText(v);
    };
    auto combo = [](QComboBox* c, const QString& v) {
        if (c->currentText() == v) return;
        // findText gives -1 for a value not in the list, clearing the selection; setEditText then
        // shows the value anyway.
        c->setCurrentIndex(c->findText(v));
        c->setEditText(v);
    };
    auto box = [](QCheckBox* b, bool v) {
        if (b->isChecked() != v) b->setChecked(v);
    };
    text(Edit1, f.call);
    text(MaskEdit1, f.utc);
    text(MaskEdit2, f.date);
    combo(ComboBox1, f.band);
    combo(ComboBox2, f.mode);
    text(Edit3, f.rstSent);
    text(Edit2, f.rstReceived);
    text(Edit4, f.operatorName);
    text(Edit14, f.frequency);
    box(CheckBox1, f.qslSent);
    box(CheckBox2, f.qslReceived);
    combo(ComboBox3, f.qslRoute);
    box(CheckBox3, f.eqslSent);
    box(CheckBox4, f.eqslReceived);
    text(Edit5, f.name);
    text(Edit6, f.address1);
    text(Edit7, f.address2);
    text(Edit8, f.postalCode);
    text(Edit9, f.country);
    text(Edit10, f.locator);
    text(Edit11, f.email);
    text(Edit12, f.qslInfo);
    if (Memo3->toPlainText() != f.comment) Memo3->setPlainText(f.comment);
    QStringList listed;
    for (int i = 0; i < ListBox1->count(); ++i)
        listed.append(ListBox1->item(i)->text());
    // The reference list is rebuilt only when its texts or their order differ.
    if (listed != f.references) {
        ListBox1->clear();
        ListBox1->addItems(f.references);
    }
}

// withArrivedValues weighs the row as last read (seen), the row now (now), the fields as the code
// last set them (shown) and what they hold (typed); nothing happens when the result equals what is
// typed.
void TForm5::applyArrivedValues(const zel::QsoEditorFields& seen, const zel::QsoEditorFields& now,
                                const zel::QsoEditorFields& shown) {
    const zel::QsoEditorFields typed = fields();
    const zel::QsoEditorFields next = zel::withArrivedValues(seen, now, shown, typed);
    if (next == typed) return;
    setFields(next);
    // A field that took what arrived is again one the user has not changed.
    const zel::QsoEditorFields after = fields();
    // Only the fields the merge changed get their shown_ value updated, from what the widgets read
    // back after setFields, since a masked field may not return exactly what was set.
    zel::forEachEditorField([&](auto member) {
        if (next.*member != typed.*member) shown_.*member = after.*member;
    });
}

// Skipped while saving_ is set, so the editor's own replaceQso is not merged back into its fields;
// also skipped when the row still equals rowSeen_.
void TForm5::rowChangedElsewhere() {
    if (!main_ || !isVisible() || saving_) return;
    const int row = locateEditedRow();
    if (row < 0) return;
    const zel::QsoEditorFields now = zel::editorFieldsFromRow(main_->logbook().grid().row(row));
    if (now == rowSeen_) return;
    applyArrivedValues(rowSeen_, now, shown_);
    // rowSeen_ moves on only after the merge, so the next change is compared against this version
    // of the row.
    rowSeen_ = now;
}

// Rows 1 to rowCount()-2 are QSO rows, the same test locateEditedRow uses; any other row returns
// false and leaves the window as it was.
bool TForm5::openRow(int row) {
    if (!main_) return false;
    zel::LogGrid& grid = main_->logbook().grid();
    if (row < 1 || row > grid.rowCount() - 2) return false;
    // Each opening starts on the General tab with no red painting left from an earlier refused
    // save.
    TabbedNotebook1->setCurrentIndex(0);
    for (QWidget* w :
         {static_cast<QWidget*>(Edit1), static_cast<QWidget*>(Edit2), static_cast<QWidget*>(Edit3)})
        resetColour(w);
    rowSeen_ = zel::editorFieldsFromRow(grid.row(row));
    setFields(rowSeen_);
    filaEditada = row;
    // The id, number, call and log path together let locateEditedRow find this QSO after rows move
    // or the log is read anew.
    editedRowId_ = grid.rowId(row);
    editedNumber_ = grid.cell(colNumeral, row);
    editedCall_ = grid.cell(colDistintivo, row);
    editedLogPath_ = main_->logbook().session().rutaLog;
    // Modal without a nested event loop: the network keeps being served while the window
    // is open, and the save finds its QSO again.
    zel::showOrBringBack(this);
    // What the fields show once the window has readied them (FormShow may empty one).
    shown_ = fields();
    return true;
}

// Only shows and hides the program asks for run FormShow and FormHide; window-system ones, such as
// a minimise, do not.
void TForm5::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TForm5::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (!event->spontaneous()) FormHide();
}

void TForm5::FormShow() {
    // The award list is read from its file at every show, so names added elsewhere appear in
    // ComboBox4.
    if (ctx_.paths)
        setAwardNames(zel::sortedAwardNames(zel::loadAwardsList(zel::awardsFilePath(*ctx_.paths))));
    const bool slave = main_ && main_->isSlave();
    // A slave may change only what the EDITAR message carries to its master.
    for (QWidget* w :
         {static_cast<QWidget*>(CheckBox1), static_cast<QWidget*>(CheckBox2),
          static_cast<QWidget*>(CheckBox3), static_cast<QWidget*>(CheckBox4),
          static_cast<QWidget*>(ComboBox3), static_cast<QWidget*>(Edit5), static_cast<QWidget*>(Edit6),
          static_cast<QWidget*>(Edit7), static_cast<QWidget*>(Edit8), static_cast<QWidget*>(Edit9),
          static_cast<QWidget*>(Edit12), static_cast<QWidget*>(SpeedButton4)})
        w->setEnabled(!slave);
    // These fields and buttons are enabled on a slave as well as on a master.
    for (QWidget* w :
         {static_cast<QWidget*>(Edit10), static_cast<QWidget*>(Edit11), static_cast<QWidget*>(Edit13),
          static_cast<QWidget*>(SpeedButton6), static_cast<QWidget*>(SpeedButton7),
          static_cast<QWidget*>(Memo3), static_cast<QWidget*>(ListBox1), static_cast<QWidget*>(ComboBox4)})
        w->setEnabled(true);
    // A frequency cell of "0" is shown as an empty field.
    if (Edit14->text() == QLatin1String("0")) Edit14->clear();
    Edit1->setFocus();
}

void TForm5::FormHide() {
    // Only a saved edit can change the score: closing without saving leaves it as it was,
    // and the main window may already be going away then.
    if (!savedSinceShow_) return;
    savedSinceShow_ = false;
    // An edit rescores without storing; the header copy catches up at the next add.
    if (main_) main_->RecalcularPuntos1Click(false);
}

// ---------------------------------------------------------------------------------------

void TForm5::paintRefused(QWidget* field) {
    zel::paintRefused(field);
    field->setFocus();
}

void TForm5::resetColour(QWidget* field) {
    zel::clearRefused(field);
}

// Also runs when setFields writes a different call, so opening a QSO starts the same look-up as
// typing does; an empty call only clears the partial list.
void TForm5::Edit1Change() {
    if (main_) {
        const QString call = Edit1->text();
        if (call.isEmpty()) {
            main_->clearPartialList();
        } else {
            main_->lookUpContact(call, ComboBox1->currentText());
            main_->compruebapartereves(call);
        }
    }
    resetColour(Edit1);
}

void TForm5::Edit2Change() {
    resetColour(Edit2);
}
void TForm5::Edit3Change() {
    resetColour(Edit3);
}
// Emptying the frequency keeps it from contradicting a band the user has just chosen.
void TForm5::ComboBox1Change() {
    Edit14->clear();
}

// Returns -1 when there is no main window, no open log, or a log at another path than the one the
// QSO was opened from.
int TForm5::locateEditedRow() const {
    if (!main_) return -1;
    const zel::Logbook& book = main_->logbook();
    const zel::LogGrid& grid = book.grid();
    if (!book.session().isOpen() || book.session().rutaLog != editedLogPath_) return -1;
    auto isQsoRow = [&](int r) { return r >= 1 && r <= grid.rowCount() - 2; };
    int row = grid.rowOfId(editedRowId_);
    if (isQsoRow(row)) return row;
    // The same log read again (a slave fetching the master's copy) gives new row ids; the
    // QSO is then the one with the same number and call.
    row = grid.rowOfNumber(editedNumber_);
    if (isQsoRow(row) && grid.cell(colDistintivo, row) == editedCall_) return row;
    return -1;
}

void TForm5::SpeedButton2Click() {
    if (!main_) return;
    // A value that reached the row without a signal is taken now, not written over.
    rowChangedElsewhere();
    zel::QsoEditorFields f = fields();
    // This first call, with an empty old row and no entity, only checks the fields and picks the
    // band; its cells are not written.
    const zel::EditorSaveResult checked = zel::buildEditedRow(f, {}, {});
    // The band the check chose is put back into the combo with setEditText, which does not fire
    // the frequency-clearing handlers.
    if (checked.band != f.band) {
        ComboBox1->setCurrentIndex(ComboBox1->findText(checked.band));
        ComboBox1->setEditText(checked.band);
        f.band = checked.band;
    }
    using Refusal = zel::EditorSaveResult::Refusal;
    switch (checked.refusal) {
    case Refusal::FrequencyNotNumber:
    case Refusal::FrequencyOutOfBand:
        ctx_.prompter->message(zel::frequencyFormatMessage(), zel::Prompter::Kind::Warning);
        Edit14->setFocus();
        Edit14->selectAll();
        return;
    case Refusal::Fields:
        TabbedNotebook1->setCurrentIndex(0);
        // All three flags are tested, so every short field is painted at once rather than one per
        // save attempt.
        if (checked.callTooShort) paintRefused(Edit1);
        if (checked.rstReceivedTooShort) paintRefused(Edit2);
        if (checked.rstSentTooShort) paintRefused(Edit3);
        return;
    case Refusal::DateTime:
        ctx_.prompter->message(zel::dateTimeInvalidMessage(), zel::Prompter::Kind::Warning);
        TabbedNotebook1->setCurrentIndex(0);
        MaskEdit2->setFocus();
        return;
    case Refusal::None:
        break;
    }

    zel::Logbook& book = main_->logbook();
    const int row = locateEditedRow();
    // When the QSO cannot be found the window stays open with the user's edits and nothing is
    // written.
    if (row < 0) {
        ctx_.prompter->message(
            QStringLiteral("No se ha guardado el QSO: ya no está en el log (puede que otra "
                           "estación lo haya borrado o que se haya abierto otro log)."),
            zel::Prompter::Kind::Warning);
        return;
    }
    QStringList entity;
    // The entity columns are looked up fresh for the call and band being saved.
    if (book.entityColumns()) entity = book.entityColumns()(f.call, f.band);
    const zel::EditorSaveResult built = zel::buildEditedRow(f, book.grid().row(row), entity);
    // The real build, against the current row, can still refuse; it then returns without a
    // message.
    if (!built.ok()) return;
    // saving_ stays set across replaceQso so the qsoReplaced handler does not treat this write as
    // a change made elsewhere.
    saving_ = true;
    book.replaceQso(row, built.cells);
    saving_ = false;
    // Marks that hiding the window must rescore the log.
    savedSinceShow_ = true;
    filaEditada = row;
    // The row id is read again after the replace in case it changed.
    editedRowId_ = book.grid().rowId(row);

    main_->focusCallsign();
    main_->Button1Click();
    book.saveInBackground();
    main_->showAddButtonNormal();
    // editSaved is emitted only while main_->FProcesandoRemoto is false.
    if (!main_->FProcesandoRemoto) emit editSaved(row, f);
    main_->dameconfirmados();
    // A callbook look-up is requested only off the 11M band and only when the HamQTH or QRZ option
    // is checked.
    if (f.band != QLatin1String("11M") && ((main_->DatosHamQTH1 && main_->DatosHamQTH1->isChecked()) ||
                                           (main_->DatosQRZ1 && main_->DatosQRZ1->isChecked())))
        emit callbookLookupRequested(row, built.cells[colNumeral]);
    main_->showContactOfRow(row);
    // Hiding runs FormHide, which rescores because savedSinceShow_ is set.
    hide();
}

// Closing without saving writes nothing; FormHide returns at once since nothing was saved.
void TForm5::SpeedButton1Click() {
    hide();
}

void TForm5::SpeedButton4Click() {
    emit downloadInfoRequested();
}

// ---------------------------------------------------------------------------------------
// Awards

QStringList TForm5::awardNames() const {
    QStringList names;
    for (int i = 0; i < ComboBox4->count(); ++i)
        names.append(ComboBox4->itemText(i));
    return names;
}

void TForm5::setAwardNames(const QStringList& names) {
    // The text the user had typed or chosen survives the reload even when it is not in the new
    // list.
    const QString typed = ComboBox4->currentText();
    ComboBox4->clear();
    ComboBox4->addItems(names);
    ComboBox4->setCurrentIndex(ComboBox4->findText(typed));
    ComboBox4->setEditText(typed);
}

// False without paths or when the file cannot be written (a message is shown); the combo takes the
// new names only after a successful write.
bool TForm5::storeAwardNames(const QStringList& names) {
    if (!ctx_.paths) return false;
    QString error;
    if (!zel::saveAwardsList(zel::awardsFilePath(*ctx_.paths), names, &error)) {
        ctx_.prompter->message(QStringLiteral("No se pudo guardar la lista de diplomas: ") + error,
                               zel::Prompter::Kind::Error);
        return false;
    }
    setAwardNames(names);
    return true;
}

// A non-empty text from awardItemProblem refuses the entry with that text as the warning; on
// success both input fields are emptied for the next reference.
void TForm5::SpeedButton6Click() {
    const QString reference = Edit13->text();
    const QString award = ComboBox4->currentText();
    const QString problem = zel::awardItemProblem(reference, award);
    if (!problem.isEmpty()) {
        ctx_.prompter->message(problem, zel::Prompter::Kind::Warning);
        return;
    }
    ListBox1->addItem(zel::joinAwardItem(reference, award));
    ComboBox4->setCurrentIndex(-1);
    ComboBox4->clearEditText();
    Edit13->clear();
}

// A cancelled prompt, or a name that is empty once trimmed, changes nothing; the name is stored in
// capitals.
void TForm5::SpeedButton7Click() {
    QString name;
    if (!ctx_.prompter->inputText(QStringLiteral("Nuevo Diploma"),
                                  QStringLiteral("Teclea el nombre del Diploma"), name))
        return;
    name = name.trimmed().toUpper();
    if (name.isEmpty()) return;
    const QString problem = zel::awardNameProblem(name);
    if (!problem.isEmpty()) {
        ctx_.prompter->message(problem, zel::Prompter::Kind::Warning);
        return;
    }
    const QStringList names = zel::sortedAwardNames(awardNames() << name);
    // The list is written to the file before the combo changes, so a failed write leaves the combo
    // as it was.
    if (!storeAwardNames(names)) return;
    // The award just made is the one the next reference goes to.
    ComboBox4->setCurrentIndex(ComboBox4->findText(name));
    // awardsListChanged is emitted only while main_->FProcesandoRemoto is false.
    if (!(main_ && main_->FProcesandoRemoto)) emit awardsListChanged(names);
}

// Refused names are only logged; if the accepted list cannot be stored, names is emptied so the
// caller sees that nothing was taken.
zel::ReceivedAwards TForm5::applyReceivedAwards(const QString& value) {
    zel::ReceivedAwards received = zel::awardNamesFromMessage(value);
    for (const QString& name : received.refused)
        qWarning("Diploma recibido descartado: %s", qPrintable(name));
    if (!received.names.isEmpty() && !storeAwardNames(received.names)) received.names.clear();
    return received;
}

// Cancelling either prompt keeps the old value of that part only; both parts are put in capitals
// and checked together before the item changes.
void TForm5::EditarEntrada1Click() {
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item) return;
    const zel::AwardItem old = zel::splitAwardItem(item->text());
    QString reference = old.reference;
    if (!ctx_.prompter->inputText(QStringLiteral("Editar Entrada"), QStringLiteral("Teclea la referencia"),
                                  reference))
        reference = old.reference;
    QString award = old.award;
    if (!ctx_.prompter->inputText(QStringLiteral("Editar Entrada"), QStringLiteral("Teclea el Diploma"),
                                  award))
        award = old.award;
    reference = reference.toUpper();
    award = award.toUpper();
    const QString problem = zel::awardItemProblem(reference, award);
    if (!problem.isEmpty()) {
        ctx_.prompter->message(problem, zel::Prompter::Kind::Warning);
        return;
    }
    item->setText(zel::joinAwardItem(reference, award));
}

void TForm5::EliminarEntrada1Click() {
    QListWidgetItem* item = ListBox1->currentItem();
    if (!item) return;
    if (!ctx_.prompter->destructiveQuestion(QStringLiteral("¿De verdad quieres borrar esta referencia?")))
        return;
    // takeItem removes the item from the list and hands it over, so deleting it here frees it.
    delete ListBox1->takeItem(ListBox1->row(item));
}

// ---------------------------------------------------------------------------------------

bool TForm5::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        if (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) {
            // In the comment a modified Enter starts a new line; a plain one saves.
            if (watched == Memo3 && (ke->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier))) {
                Memo3->insertPlainText(QStringLiteral("\n"));
                return true;
            }
            // Enter in the reference field adds the reference; everywhere else, including a plain
            // Enter in the comment, it saves.
            if (watched == Edit13)
                SpeedButton6Click();
            else
                SpeedButton2Click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
