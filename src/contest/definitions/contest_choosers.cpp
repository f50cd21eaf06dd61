/*
 * Holds two chained dialogs that write a contest definition. The band chooser collects the ticked
 * bands and opens the mode chooser. The mode chooser gathers the modes and the log dialog's fields
 * into a ContestDefinition, saves it as a .cso file and applies that file to the log dialog. Both
 * need attach() before their buttons do anything beyond validating. Showing either dialog sets the
 * log dialog's `importar` to 1, and cancelling either sets it to 0.
 */
#include "contest/definitions/contest_choosers.h"

#include "contest/definitions/contest_definition.h"
#include "contest/definitions/contest_definition_buttons.h"
#include "logbook/log_dialog.h"
#include "logbook/main_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

// Each constructor stores itself here, so these point at the latest dialog built.
TForm48* Form48 = nullptr;
TForm49* Form49 = nullptr;

namespace {

// Lays out one box per caption in columns, and keeps `count` equal to the ticked boxes
// whichever way a box changes.
QList<QCheckBox*> addBoxes(QDialog* dialog, QVBoxLayout* layout, const QStringList& captions, int perColumn,
                           int* count) {
    QList<QCheckBox*> boxes;
    auto* grid = new QGridLayout;
    for (int i = 0; i < captions.size(); ++i) {
        auto* b = new QCheckBox(captions[i], dialog);
        // The count moves only on the toggled signal. Ticking an already ticked box, or unticking
        // an unticked one, leaves it alone. `count` must outlive the boxes; both callers pass a
        // member of the dialog itself.
        QObject::connect(b, &QCheckBox::toggled, dialog, [count](bool on) { *count += on ? 1 : -1; });
        // Boxes fill each column downward. With 7 per column, box 9 sits at row 2, column 1.
        grid->addWidget(b, i % perColumn, i / perColumn);
        boxes << b;
    }
    layout->addLayout(grid);
    return boxes;
}

// Returns the first box with exactly that caption, or nullptr if there is none.
QCheckBox* boxByCaption(const QList<QCheckBox*>& boxes, const QString& caption) {
    for (QCheckBox* b : boxes)
        if (b->text() == caption) return b;
    return nullptr;
}

void untickAll(const QList<QCheckBox*>& boxes) {
    for (QCheckBox* b : boxes)
        b->setChecked(false);
}

// A definition needs a non-empty contest name and the contest combo set to "Si".
bool contestNamed(const TForm4& d) {
    return !d.Edit1->text().isEmpty() && d.ComboBox1->currentText() == QLatin1String("Si");
}

} // namespace

// Band chooser "Bandas".
TForm48::TForm48(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent ? parent : main), ctx_(ctx) {
    Form48 = this;
    setObjectName(QStringLiteral("Form48"));
    setWindowTitle(QStringLiteral("Bandas"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selecciona las bandas de utilización:"), this));
    // The band list is laid out seven boxes to a column, and `cuantos` follows the ticks.
    boxes = addBoxes(this, layout, zel::contestChooserBands(), 7, &cuantos);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Seguir >>"), this);
    Button2 = new QPushButton(QStringLiteral("Cancelar"), this);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TForm48::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm48::Button2Click);
}

void TForm48::attach(TForm4* dialog, TForm49* modeChooser) {
    dialog_ = dialog;
    modeChooser_ = modeChooser;
}

QCheckBox* TForm48::box(const QString& band) const {
    return boxByCaption(boxes, band);
}

void TForm48::showEvent(QShowEvent* e) {
    FormShow();
    QDialog::showEvent(e);
}

void TForm48::FormShow() {
    // Each showing starts from nothing ticked. The reset of `cuantos` backs up the toggled signals
    // of untickAll.
    if (dialog_) dialog_->importar = 1;
    untickAll(boxes);
    cuantos = 0;
}

void TForm48::Button2Click() {
    if (dialog_) dialog_->importar = 0;
    close();
}

void TForm48::Button1Click() {
    // The count is handed over before it is validated, so the mode chooser sees 0 after a failed
    // attempt.
    if (modeChooser_) modeChooser_->estos = cuantos;
    if (cuantos == 0) {
        // Clearing the list stops a list from an earlier round from reaching the mode step.
        bandas.clear();
        ctx_.prompter->message(QStringLiteral("Tienes que seleccionar alguna banda..."));
        return;
    }
    bandas.clear();
    for (QCheckBox* b : boxes) {
        if (b->isChecked()) bandas << b->text();
    }
    // Without an attached mode chooser, the bands are collected but no next step opens.
    if (!modeChooser_) return;
    // Modal over the log dialog, without an event loop of its own: the answer comes
    // back through the chooser's buttons.
    modeChooser_->setWindowModality(Qt::ApplicationModal);
    // show() returns at once, so this handler ends while the mode chooser is still open.
    modeChooser_->show();
    modeChooser_->raise();
}

// Mode chooser "Modo".
TForm49::TForm49(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent ? parent : main), ctx_(ctx), main_(main) {
    Form49 = this;
    setObjectName(QStringLiteral("Form49"));
    setWindowTitle(QStringLiteral("Modo"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Selecciona los modos:"), this));
    // The mode list is laid out five boxes to a column.
    boxes = addBoxes(this, layout, zel::contestChooserModes(), 5, &ticked_);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("Aceptar"), this);
    Button2 = new QPushButton(QStringLiteral("Cancelar"), this);
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    layout->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TForm49::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm49::Button2Click);
}

void TForm49::attach(TForm4* dialog, TForm48* bandChooser) {
    dialog_ = dialog;
    bandChooser_ = bandChooser;
}

QCheckBox* TForm49::box(const QString& mode) const {
    return boxByCaption(boxes, mode);
}

void TForm49::showEvent(QShowEvent* e) {
    FormShow();
    QDialog::showEvent(e);
}

void TForm49::FormShow() {
    // Showing the mode step closes the band step. Its `bandas` stay readable for Button1Click.
    if (bandChooser_) bandChooser_->close();
    if (dialog_) dialog_->importar = 1;
    untickAll(boxes);
    ticked_ = 0;
}

void TForm49::Button2Click() {
    if (dialog_) dialog_->importar = 0;
    close();
}

void TForm49::Button1Click() {
    // Both the log dialog and the main window are needed to build and apply the definition.
    if (!dialog_ || !main_) return;
    TForm4& d = *dialog_;
    d.importar = 1;
    if (!contestNamed(d)) {
        ctx_.prompter->message(QStringLiteral("Solo concurso con nombre correcto del mismo..."));
        return;
    }
    if (ticked_ == 0) {
        ctx_.prompter->message(QStringLiteral("Tienes que seleccionar algún modo..."));
        return;
    }
    // The boxes stay ticked, so that a cancelled save dialog leaves the choice standing.
    modos.clear();
    for (QCheckBox* b : boxes) {
        if (b->isChecked()) modos << b->text();
    }
    zel::ContestDefinition def;
    def.name = d.Edit1->text();
    // mid(0, estos) keeps the first `estos` chosen bands. That is every band ticked when "Seguir
    // >>" was pressed.
    if (bandChooser_) def.bands = bandChooser_->bandas.mid(0, estos);
    def.modes = modos;
    def.puntosEA = d.ComboBox2->currentText();
    def.puntosDX = d.ComboBox3->currentText();
    def.multiDX = d.ComboBox4->currentText();
    def.multiMatricula = d.ComboBox5->currentText();
    def.multiDistritos = d.CheckBox3->isChecked();
    def.numeral = d.CheckBox5->isChecked();
    def.message = zel::contestDefinitionMessage();
    def.spanishDistricts = d.CheckBox4->isChecked() ? zel::SpanishDistricts::On : zel::SpanishDistricts::Off;
    def.multiEA = d.ComboBox7->currentText();

    const QString chosen = ctx_.prompter->saveFileName(QStringLiteral("Exportar Concurso"),
                                                       QStringLiteral("Concurso (*.cso)|*.cso"),
                                                       def.name + QStringLiteral(".cso"));
    // An empty name means the save was cancelled. Nothing is written, and the dialog stays open
    // with its ticks.
    if (chosen.isEmpty()) return;
    // The extension is applied to the chosen name before writing.
    const QString path = zel::withDefinitionExtension(chosen);
    QString error;
    // If writing fails, the dialog stays open so the user can try another path.
    if (!zel::writeContestDefinition(path, def, &error)) {
        ctx_.prompter->message(QStringLiteral("No se pudo guardar el archivo de configuración: ") + error,
                               zel::Prompter::Kind::Error);
        return;
    }
    ctx_.prompter->message(QStringLiteral("El archivo de configuración ha sido guardado..."));
    // The chooser closes before the saved file is applied to the log dialog.
    close();
    zel::applyContestDefinitionFile(d, *main_, *ctx_.prompter, path, true);
}
