#include "interchange/import_preview_window.h"

#include "entities/entity_holder_window.h"
#include "interchange/import_preview_model.h"
#include "interchange/import_progress_window.h"
#include "logbook/main_window.h"
#include "platform/gui/window_showing.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

TForm6* Form6 = nullptr;
TForm10* Form10 = nullptr;

using namespace zel;

ImportPreviewWindow::ImportPreviewWindow(AppContext& ctx, TForm1* main, ImportKind kind, QWidget* parent)
    : QDialog(parent), ctx_(ctx), main_(main), kind_(kind) {
    model_ = new ImportPreviewModel(this);
    StringGrid1 = new QTableView(this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->setModel(model_);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    SpeedButton1 = new QPushButton(QStringLiteral("&Cancelar"), this);
    SpeedButton2 = new QPushButton(QStringLiteral("&Importar Contactos seleccionados"), this);
    Label1 = new QLabel(QStringLiteral("Doble clic para seleccionar o no contacto a importar..."), this);
    QFont italic = Label1->font();
    italic.setItalic(true);
    Label1->setFont(italic);
    Label2 = new QLabel(this);
    Label2->setVisible(false);
    RadioGroup1 = new QGroupBox(QStringLiteral("Seleccionar"), this);
    RadioGroup1Todos = new QRadioButton(QStringLiteral("Todos"), RadioGroup1);
    RadioGroup1Ninguno = new QRadioButton(QStringLiteral("Ninguno"), RadioGroup1);
    RadioGroup1Todos->setChecked(true);
    auto* radios = new QHBoxLayout(RadioGroup1);
    radios->addWidget(RadioGroup1Todos);
    radios->addWidget(RadioGroup1Ninguno);
    GroupBox1 = new QGroupBox(QStringLiteral("Duplicados"), this);
    CheckBox1 = new QCheckBox(QStringLiteral("No Importar"), GroupBox1);
    CheckBox1->setChecked(true);
    (new QHBoxLayout(GroupBox1))->addWidget(CheckBox1);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(RadioGroup1);
    bottom->addWidget(GroupBox1);
    bottom->addStretch(1);
    bottom->addWidget(SpeedButton1);
    bottom->addWidget(SpeedButton2);
    auto* all = new QVBoxLayout(this);
    all->addWidget(Label2);
    all->addWidget(StringGrid1, 1);
    all->addWidget(Label1);
    all->addLayout(bottom);
    resize(kind == ImportKind::Adif ? 1000 : 760, 520);

    connect(RadioGroup1Todos, &QRadioButton::clicked, this, [this] { RadioGroup1Click(0); });
    connect(RadioGroup1Ninguno, &QRadioButton::clicked, this, [this] { RadioGroup1Click(1); });
    connect(StringGrid1, &QTableView::doubleClicked, this,
            [this](const QModelIndex& index) { StringGrid1DblClick(index.row()); });
    connect(SpeedButton1, &QPushButton::clicked, this, &ImportPreviewWindow::SpeedButton1Click);
    connect(SpeedButton2, &QPushButton::clicked, this, &ImportPreviewWindow::SpeedButton2Click);
    limpiaimporta();
}

void ImportPreviewWindow::limpiaimporta() {
    model_->setTitles(previewTitles(kind_));
    model_->setRows({});
    summary_ = {};
}

void ImportPreviewWindow::setReadSummary(int read, const QStringList& refused, const QStringList& changed) {
    summary_ = ImportSummary{};
    summary_.read = read;
    summary_.refused = refused;
    summary_.changed = changed;
}

void ImportPreviewWindow::setRows(QList<PreviewRow> rows) {
    model_->setRows(std::move(rows));
}

const QList<PreviewRow>& ImportPreviewWindow::rows() const {
    return model_->rows();
}

void ImportPreviewWindow::showPreview() {
    Label2->setText(QStringLiteral("Se han encontrado ") + QString::number(model_->rows().size()) +
                    QStringLiteral(" QSOs."));
    Label2->setVisible(true);
    RadioGroup1Todos->setChecked(true);
    CheckBox1->setChecked(true);
    SpeedButton1->setEnabled(true);
    SpeedButton2->setEnabled(true);
    zel::showOrBringBack(this);
}

void ImportPreviewWindow::RadioGroup1Click(int index) {
    (index == 0 ? RadioGroup1Todos : RadioGroup1Ninguno)->setChecked(true);
    model_->markAll(index == 0);
}

void ImportPreviewWindow::StringGrid1DblClick(int row) {
    model_->toggle(row);
}

void ImportPreviewWindow::SpeedButton1Click() {
    reject();
}

void ImportPreviewWindow::SpeedButton2Click() {
    Logbook& logbook = main_->logbook();
    if (!logbook.session().isOpen()) {
        ctx_.prompter->message(QStringLiteral("No hay ningún log abierto en el que importar."),
                               Prompter::Kind::Warning);
        return;
    }
    // Sharing may have begun while the preview was open.
    if (main_->isSharing()) {
        ctx_.prompter->message(QStringLiteral("No se puede importar mientras el log se comparte con otras "
                                              "estaciones."),
                               Prompter::Kind::Warning);
        return;
    }
    SpeedButton1->setEnabled(false);
    SpeedButton2->setEnabled(false);
    int marked = 0;
    for (const PreviewRow& r : model_->rows())
        marked += r.value(pvImportar) == QLatin1String("SI");
    showImportProgress(marked);

    ImportOptions options;
    options.kind = kind_;
    options.skipDuplicates = CheckBox1->isChecked();
    options.nowUtc = ctx_.clock->nowUtc();
    options.nowLocal = ctx_.clock->nowLocal();
    if (Form2) {
        options.entity = [tables = Form2->tables()](const QString& call) {
            const datosindi d = tables.lookUpAsStored(call);
            return QStringList{d.dxcc, d.conti, d.cq, d.itu};
        };
    }
    const ImportPlan plan = planImport(logbook.grid(), model_->rows(), options);
    if (!plan.error.isEmpty()) {
        closeProgress();
        SpeedButton1->setEnabled(true);
        SpeedButton2->setEnabled(true);
        ctx_.prompter->message(plan.error, Prompter::Kind::Warning);
        return;
    }
    // The log announces the new rows; the main window rescores, counts and shows them.
    logbook.appendImported(plan.size(), plan.filler());
    SpeedButton1->setEnabled(true);
    SpeedButton2->setEnabled(true);
    emit importFinished(int(plan.size()), plan.duplicates);
    ImportSummary summary = summary_;
    summary.added = int(plan.size());
    summary.duplicates = plan.duplicates;
    accept();
    ctx_.prompter->message(importSummaryText(summary), Prompter::Kind::Information);
}

void ImportPreviewWindow::done(int result) {
    Label2->setVisible(false);
    afterClose();
    // The header goes back to disk as it stands, as every closing of the preview does.
    if (main_->logbook().session().isOpen()) main_->saveLogHeader();
    closeProgress();
    QDialog::done(result);
}

TForm6::TForm6(AppContext& ctx, TForm1* main, QWidget* parent)
    : ImportPreviewWindow(ctx, main, ImportKind::Adif, parent) {
    Form6 = this;
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Importar desde ADIF"));
    Label2->setStyleSheet(QStringLiteral("color: green;"));
}

TForm6::~TForm6() {
    if (Form6 == this) Form6 = nullptr;
}

void TForm6::showImportProgress(int marked) {
    if (!Form38) return;
    Form38->Label2->setText(QStringLiteral("Importando fichero..."));
    Form38->Label4->setText(QString::number(marked) + QStringLiteral(" QSOs"));
    Form38->ProgressBar1->setRange(0, std::max(marked, 1));
    Form38->ProgressBar1->setValue(0);
    Form38->show();
}

void TForm6::closeProgress() {
    if (Form38) Form38->close();
}

TForm10::TForm10(AppContext& ctx, TForm1* main, QWidget* parent)
    : ImportPreviewWindow(ctx, main, ImportKind::Cabrillo, parent) {
    Form10 = this;
    setObjectName(QStringLiteral("Form10"));
    setWindowTitle(QStringLiteral("Importar desde Cabrillo"));
    setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

TForm10::~TForm10() {
    if (Form10 == this) Form10 = nullptr;
}

void TForm10::showImportProgress(int marked) {
    if (!Form40) return;
    Form40->Label2->setText(QStringLiteral("Se van a incluir ") + QString::number(marked) +
                            QStringLiteral(" contactos..."));
    Form40->ProgressBar1->setRange(0, std::max(marked, 1));
    Form40->ProgressBar1->setValue(0);
    Form40->show();
}

void TForm10::closeProgress() {
    if (Form40) Form40->close();
}

void TForm10::afterClose() {
    RadioGroup1Todos->setChecked(true);
}
