#include "printing/label_sheet_window.h"

#include "logbook/main_window.h"
#include "printing/label_queue_window.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

TForm29* Form29 = nullptr;

namespace {

void paintOn(QPrinter* printer, const zel::LabelDocument& doc) {
    printer->setFullPage(true);
    if (!zel::printLabelDocument(*printer, doc, printer->resolution()))
        qWarning("The label sheets could not be painted on the printer");
}

} // namespace

TForm29::TForm29(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint), ctx_(ctx), main_(main),
      previewPrinter_(QPrinter::ScreenResolution) {
    Form29 = this;
    setWindowTitle(QStringLiteral("Documento de etiquetas"));
    resize(720, 860);
    auto* layout = new QVBoxLayout(this);
    auto* tools = new QHBoxLayout;
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setText(QStringLiteral("&Generar etiquetas"));
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setText(QStringLiteral("Imprimir Etiquetas"));
    SpeedButton2->setEnabled(false);
    tools->addWidget(SpeedButton1);
    tools->addWidget(SpeedButton2);
    tools->addStretch(1);
    layout->addLayout(tools);
    PrintPreview1 = new QPrintPreviewWidget(&previewPrinter_, this);
    layout->addWidget(PrintPreview1, 1);
    TabSet1 = new QTabBar(this);
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->setExpanding(false);
    layout->addWidget(TabSet1);

    printerSetupHook = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };
    connect(PrintPreview1, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* p) { paintOn(p, doc_); });
    connect(TabSet1, &QTabBar::currentChanged, this, [this](int index) { TabSet1Change(index); });
    connect(SpeedButton1, &QToolButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QToolButton::clicked, this, [this] { SpeedButton2Click(); });
}

TForm29::~TForm29() {
    if (Form29 == this) Form29 = nullptr;
}

void TForm29::SpeedButton1Click() {
    if (!Form28) return;
    const zel::LabelTemplate& sheet = Form28->currentTemplate();
    zel::LabelDocumentLoad loaded = zel::loadLabelDocument(*ctx_.paths, sheet);
    if (!loaded.ok) {
        ctx_.prompter->message(loaded.error, zel::Prompter::Kind::Warning);
        return;
    }
    zel::LabelDocument doc = std::move(loaded.doc);
    doc.outline = Form28->CheckBox1->isChecked();
    const QString ownCall = Form28->Edit2->text();
    const QString comment = Form28->Edit1->text();
    for (const zel::LabelGroup& g : Form28->groups())
        doc.labels.append(zel::labelData(Form28->queue(), g, ownCall, comment));
    doc.plan = zel::planLabels(sheet, int(doc.labels.size()), Form28->SpinEdit1->value());
    doc_ = std::move(doc);

    const QSize paper = zel::labelPaper(sheet);
    previewPrinter_.setFullPage(true);
    previewPrinter_.setPageSize(sheet.a5 ? QPageSize(QSizeF(paper) / 10.0, QPageSize::Millimeter,
                                                     QStringLiteral("A5"), QPageSize::ExactMatch)
                                         : QPageSize(QPageSize::A4));
    PrintPreview1->updatePreview();
    rebuildTabs();
    // An empty queue makes no sheet: there is nothing to print.
    SpeedButton2->setEnabled(doc_.pageCount() > 0);
}

void TForm29::rebuildTabs() {
    syncingTabs_ = true;
    while (TabSet1->count() > 0)
        TabSet1->removeTab(TabSet1->count() - 1);
    for (int i = 0; i < doc_.pageCount(); ++i)
        TabSet1->addTab(QString::number(i + 1));
    syncingTabs_ = false;
    if (TabSet1->count() > 0) TabSet1Change(0);
}

void TForm29::TabSet1Change(int index) {
    if (syncingTabs_ || index < 0) return;
    PrintPreview1->setCurrentPage(index + 1);
}

void TForm29::SpeedButton2Click() {
    if (printing_ || doc_.pageCount() == 0) return;
    ctx_.prompter->message(
        doc_.sheet.a5 ? QStringLiteral("Recuerda seleccionar el tamaño del papel A5 en tu impresora...")
                      : QStringLiteral("Recuerda seleccionar el tamaño del papel A4 en tu impresora..."));
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(QStringLiteral("Etiquetas ") + main_->logbook().session().stationCall());
    if (!printerSetupHook || !printerSetupHook(printer)) return;
    printing_ = true;
    SpeedButton2->setEnabled(false);
    paintOn(&printer, doc_);
    printing_ = false;
    SpeedButton2->setEnabled(doc_.pageCount() > 0);
}

void TForm29::FormClose() {
    doc_ = zel::LabelDocument();
    // The pages are gone: the next opening prints only what it generates itself.
    SpeedButton2->setEnabled(false);
    PrintPreview1->updatePreview();
    syncingTabs_ = true;
    while (TabSet1->count() > 0)
        TabSet1->removeTab(TabSet1->count() - 1);
    syncingTabs_ = false;
}

void TForm29::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TForm29::reject() {
    close();
}
