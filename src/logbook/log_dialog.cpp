#include "logbook/log_dialog.h"

#include "logbook/band_plan.h"
#include "logbook/log_files.h"
#include "logbook/log_opening.h"
#include "logbook/main_window.h"
#include "platform/gui/field_rules.h"
#include "platform/text_codec.h"

#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QShowEvent>
#include <QVBoxLayout>

TForm4* Form4 = nullptr;

namespace {
QComboBox* numberBox(QWidget* parent, int max) {
    auto* b = new QComboBox(parent);
    for (int i = 0; i <= max; ++i)
        b->addItem(QString::number(i));
    return b;
}
void upperCase(QLineEdit* e) {
    zel::limitTypedText(e, 0, true);
}
} // namespace

TForm4::TForm4(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent ? parent : main), ctx_(ctx), main_(main) {
    Form4 = this;
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Configuración de la Expedición"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    auto* grid = new QGridLayout(this);
    auto* form = new QFormLayout;
    Edit1 = new QLineEdit(this);
    upperCase(Edit1);
    Edit2 = new QLineEdit(this);
    Edit2->setMaxLength(5);
    Edit3 = new QLineEdit(this);
    upperCase(Edit3);
    form->addRow(QStringLiteral("Nombre del Log o del concurso"), Edit1);
    form->addRow(QStringLiteral("Municipio"), Edit2);
    form->addRow(QStringLiteral("Indicativo Empleado"), Edit3);
    grid->addLayout(form, 0, 0);

    auto* ops = new QVBoxLayout;
    ops->addWidget(new QLabel(QStringLiteral("Operadores"), this));
    ListBox1 = new QListWidget(this);
    ListBox1->setSortingEnabled(true);
    ops->addWidget(ListBox1);
    auto* opButtons = new QHBoxLayout;
    AddOperator = new QPushButton(QStringLiteral("+"), this);
    RemoveOperator = new QPushButton(QStringLiteral("-"), this);
    opButtons->addWidget(AddOperator);
    opButtons->addWidget(RemoveOperator);
    ops->addLayout(opButtons);
    grid->addLayout(ops, 0, 1);

    auto* contest = new QFormLayout;
    ComboBox1 = new QComboBox(this);
    ComboBox1->addItems({QStringLiteral("No"), QStringLiteral("Si")});
    ComboBox1->setToolTip(QStringLiteral("Activa modo concurso"));
    ComboBox2 = numberBox(this, 3);
    ComboBox2->setToolTip(QStringLiteral("Puntos por estación EA"));
    ComboBox3 = numberBox(this, 3);
    ComboBox3->setToolTip(QStringLiteral("Puntos por estación DX"));
    ComboBox4 = numberBox(this, 4);
    ComboBox4->setToolTip(QStringLiteral("Multiplicadores DX incluido país propio"));
    ComboBox5 = numberBox(this, 3);
    ComboBox5->setToolTip(QStringLiteral("Activa los multiplocadores del intercambio..."));
    Edit4 = new QLineEdit(this);
    Edit4->setToolTip(QStringLiteral("Si existe un indicativo especial multiplicador"));
    Edit4->setVisible(false);
    Edit5 = new QLineEdit(this);
    Edit5->setToolTip(QStringLiteral("Introduce tu intercambio si el concurso lo requiere..."));
    upperCase(Edit5);
    ComboBox6 = numberBox(this, 3);
    ComboBox6->setToolTip(QStringLiteral("Puntos indicativo multiplicador"));
    ComboBox6->setVisible(false);
    CheckBox1 = new QCheckBox(QStringLiteral("Multi-Operador"), this);
    CheckBox2 = new QCheckBox(QStringLiteral("Multi-Banda"), this);
    CheckBox3 = new QCheckBox(QStringLiteral("Multi-Distritos"), this);
    CheckBox4 = new QCheckBox(QStringLiteral("Multi-Distritos EA"), this);
    ComboBox7 = numberBox(this, 3);
    CheckBox5 = new QCheckBox(QStringLiteral("Numeral"), this);
    CheckBox5->setToolTip(QStringLiteral("Selecciona si el intercambio es el número de orden del QSO"));
    contest->addRow(QStringLiteral("Concurso"), ComboBox1);
    contest->addRow(QStringLiteral("Puntos EA"), ComboBox2);
    contest->addRow(QStringLiteral("Puntos DX"), ComboBox3);
    contest->addRow(QStringLiteral("Multip. DX"), ComboBox4);
    contest->addRow(QStringLiteral("Mu.Matrícula"), ComboBox5);
    contest->addRow(QStringLiteral("Intercam."), Edit5);
    contest->addRow(CheckBox5);
    contest->addRow(CheckBox1);
    contest->addRow(CheckBox2);
    contest->addRow(CheckBox3);
    contest->addRow(CheckBox4);
    contest->addRow(QStringLiteral("Multip. EA"), ComboBox7);
    contest->addRow(Edit4);
    contest->addRow(ComboBox6);
    grid->addLayout(contest, 1, 0, 1, 2);

    auto* buttons = new QHBoxLayout;
    ImportarConcurso = new QPushButton(QStringLiteral("Importar Concurso"), this);
    ExportarConcurso = new QPushButton(QStringLiteral("Exportar Concurso"), this);
    ImportarConcurso->setEnabled(false);
    ExportarConcurso->setEnabled(false);
    SpeedButton1 = new QPushButton(QStringLiteral("C&rear"), this);
    SpeedButton2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    buttons->addWidget(ImportarConcurso);
    buttons->addWidget(ExportarConcurso);
    buttons->addStretch(1);
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    grid->addLayout(buttons, 2, 0, 1, 2);
    // Enter in a field creates the log (which checks what was written first); "+", made
    // first, would otherwise take it and ask for an operator instead.
    SpeedButton1->setDefault(true);
    Label6 = new QLabel(QStringLiteral("---"), this);
    Label6->setVisible(false);

    connect(ComboBox1, &QComboBox::currentIndexChanged, this, [this] { ComboBox1Change(); });
    connect(CheckBox4, &QCheckBox::toggled, this, [this] { CheckBox4Click(); });
    connect(CheckBox5, &QCheckBox::toggled, this, [this] { CheckBox5Click(); });
    connect(AddOperator, &QPushButton::clicked, this, &TForm4::AddOperatorClick);
    connect(RemoveOperator, &QPushButton::clicked, this, &TForm4::RemoveOperatorClick);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] {
        if (SpeedButton1Click()) accept();
    });
    connect(SpeedButton2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm4::prepareNew() {
    limpio = 0;
    Label6->setText(QStringLiteral("---"));
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
}

void TForm4::showEvent(QShowEvent* e) {
    // Restoring the minimised dialog shows it again (a spontaneous show): what was typed
    // stays; only opening the dialog prepares it afresh.
    if (!e->spontaneous()) FormShow();
    QDialog::showEvent(e);
    // What the user types first is the log's name.
    if (!e->spontaneous()) Edit1->setFocus();
}

void TForm4::FormShow() {
    importar = 0;
    if (limpio != 0) return;
    {
        const QSignalBlocker b(ComboBox1);
        ComboBox1->setCurrentIndex(0);
    }
    ExportarConcurso->setEnabled(false);
    for (QComboBox* b : {ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6, ComboBox7}) {
        b->setCurrentIndex(0);
        b->setEnabled(false);
    }
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5}) {
        const QSignalBlocker b(c);
        c->setChecked(false);
        c->setEnabled(false);
    }
    Edit5->clear();
    Edit5->setEnabled(false);
    Edit4->setEnabled(false);
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    ListBox1->clear();
}

void TForm4::ComboBox1Change() {
    const bool on = ComboBox1->currentText() == QLatin1String("Si");
    ExportarConcurso->setEnabled(on);
    for (QComboBox* b : {ComboBox2, ComboBox3, ComboBox4, ComboBox5, ComboBox6})
        b->setEnabled(on);
    Edit4->setEnabled(on);
    for (QCheckBox* c : {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5})
        c->setEnabled(on);
    ComboBox7->setEnabled(on && CheckBox4->isChecked());
    Edit5->setEnabled(on && !CheckBox5->isChecked());
}

void TForm4::CheckBox4Click() {
    ComboBox7->setEnabled(CheckBox4->isChecked());
}

void TForm4::CheckBox5Click() {
    if (CheckBox5->isChecked()) {
        Edit5->clear();
        Edit5->setEnabled(false);
    } else {
        Edit5->setEnabled(true);
    }
}

void TForm4::AddOperatorClick() {
    if (ListBox1->count() >= 10) return;
    QString v;
    if (!ctx_.prompter->inputText(QStringLiteral("Añadir Operador"),
                                  QStringLiteral("Escribe su indicativo o nombre"), v))
        return;
    // The list shows each name as the log header will hold it.
    const QString name = zel::text::upperForLog(v.trimmed());
    if (name.size() <= 3) {
        ctx_.prompter->message(QStringLiteral("No se ha añadido \"%1\": el indicativo o nombre del operador "
                                              "ha de tener más de 3 letras.")
                                   .arg(name),
                               zel::Prompter::Kind::Warning);
        return;
    }
    ListBox1->addItem(name);
}

void TForm4::RemoveOperatorClick() {
    QListWidgetItem* it = ListBox1->currentItem();
    if (!it) return;
    if (ctx_.prompter->destructiveQuestion(QStringLiteral("¿De verdad quieres borrar a ") + it->text() +
                                           QStringLiteral(" de la lista?")))
        delete it;
}

bool TForm4::SpeedButton1Click() {
    const QString name = Edit1->text().trimmed();
    const QStringList existing = existingLogs ? existingLogs() : zel::listLogFiles(ctx_.paths->logsDir());
    for (const QString& e : existing) {
        if (e.compare(name + QStringLiteral(".zlb"), Qt::CaseInsensitive) != 0) continue;
        // The open log cannot be replaced under the window that shows it and its writer.
        const QString openHeader = main_->logbook().session().headerPath;
        if (!openHeader.isEmpty() &&
            QFileInfo(openHeader).canonicalFilePath() ==
                QFileInfo(ctx_.paths->logsDir() + QLatin1Char('/') + e).canonicalFilePath()) {
            ctx_.prompter->message(QStringLiteral("El log \"%1\" es el que está abierto y no se puede "
                                                  "sustituir. Escribe otro nombre para el log nuevo.")
                                       .arg(name),
                                   zel::Prompter::Kind::Warning);
            Edit1->setFocus();
            return false;
        }
        if (!ctx_.prompter->destructiveQuestion(
                QStringLiteral("Ya existe un Log con este nombre y se eliminará.\r¿Quiéres continuar?...")))
            return false;
    }
    if (name.size() <= 2) {
        ctx_.prompter->message(QStringLiteral("Tienes que darle un nombre al Log o al concurso..."));
        return false;
    }
    // The name becomes a file name: only a bare one is taken.
    if (!zel::isBareFileName(name)) {
        ctx_.prompter->message(
            QStringLiteral("El nombre del log no puede contener \"/\", \"\\\", \"..\" ni empezar por "
                           "un punto..."));
        return false;
    }
    if (Edit3->text().size() <= 3 &&
        !ctx_.prompter->question(
            QStringLiteral("No has escrito un indicativo correcto.\r¿Quieres continuar guardando sin ello?")))
        return false;
    const bool contest = ComboBox1->currentText() == QLatin1String("Si");
    if (contest && Edit5->text().isEmpty() && !CheckBox5->isChecked()) {
        ctx_.prompter->message(
            QStringLiteral("No has introducido ningún Intercambio...\rEs necesario un intercambio, "
                           "normalmente la matrícula de tu provincia."));
        return false;
    }
    bool dmeOk = false;
    Edit2->text().toInt(&dmeOk);
    if (!dmeOk &&
        !ctx_.prompter->question(QStringLiteral(
            "No has escrito un Municipio (DME) correcto. \r¿Quieres continuar guardando sin ello?")))
        return false;
    if (ListBox1->count() == 0 && !ctx_.prompter->question(QStringLiteral(
                                      "No has añadido operadores.\r ¿Quieres continuar guardando sin ello?")))
        return false;

    zel::NewLogForm f;
    f.name = name;
    f.dme = Edit2->text();
    f.call = Edit3->text();
    for (int i = 0; i < ListBox1->count(); ++i)
        f.operators << ListBox1->item(i)->text();
    f.contest = contest;
    f.puntosEA = ComboBox2->currentText();
    f.puntosDX = ComboBox3->currentText();
    f.multiDX = ComboBox4->currentText();
    f.multiMatricula = ComboBox5->currentText();
    f.specialCall = Edit4->text();
    f.specialPoints = ComboBox6->currentText();
    f.exchange = Edit5->text();
    f.numeral = CheckBox5->isChecked();
    f.multiOperador = CheckBox1->isChecked();
    f.multiBanda = CheckBox2->isChecked();
    f.multiDistritos = CheckBox3->isChecked();
    f.multiDistritosEA = CheckBox4->isChecked();
    f.multiEA = ComboBox7->currentText();

    QStringList bands, modes;
    if (importar != 0) {
        bands = main_->entryPanel().bandList();
    } else {
        bands = zel::defaultBandList();
    }
    modes = zel::logModeList();
    const QStringList header = zel::buildNewLogHeader(f, bands, modes, importar != 0 ? main_->fc : 0);
    QString dir = ctx_.paths->logsDir();
    QString error;
    if (!ctx_.paths->ensureHome(&error)) {
        ctx_.prompter->message(error, zel::Prompter::Kind::Error);
        return false;
    }
    const QString existingPath = zel::AppPaths::findNoCase(dir, name + QStringLiteral(".zlb"));
    const QString headerPath =
        existingPath.isEmpty() ? dir + QLatin1Char('/') + name + QStringLiteral(".zlb") : existingPath;
    if (!zel::writeHeader(headerPath, header, &error)) {
        ctx_.prompter->message(QStringLiteral("No se pudo crear el log: ") + error,
                               zel::Prompter::Kind::Error);
        return false;
    }
    Label6->setText(headerPath);
    habi = contest ? 1 : 0;
    operador = f.multiOperador;
    banda = f.multiBanda;
    distritos = f.multiDistritos;
    main_->adoptNewLog(header, headerPath);
    if (contest) main_->entryPanel().setExchangeEnabled(!f.exchange.isEmpty() || f.numeral);
    return true;
}
