#include "printing/log_print_window.h"

#include "platform/gui/visual_style.h"
#include "printing/listing_painter.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

TForm18* Form18 = nullptr;

TForm18::TForm18(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent), ctx_(ctx), main_(main), previewPrinter_(QPrinter::ScreenResolution) {
    Form18 = this;
    setWindowTitle(QStringLiteral("Impimir Log"));
    resize(760, 860);
    previewPrinter_.setPageSize(QPageSize(QPageSize::A4));
    previewPrinter_.setPageOrientation(QPageLayout::Portrait);

    auto* layout = new QVBoxLayout(this);
    Button1 = new QPushButton(QStringLiteral("Print"), this);
    layout->addWidget(Button1, 0, Qt::AlignLeft);
    PrintPreview = new QPrintPreviewWidget(&previewPrinter_, this);
    layout->addWidget(PrintPreview, 1);
    PageNavigator = new QTabBar(this);
    PageNavigator->setShape(QTabBar::RoundedSouth);
    PageNavigator->setExpanding(false);
    layout->addWidget(PageNavigator);

    printerSetupHook = [this](QPrinter& printer) {
        QPrintDialog dialog(&printer, this);
        return dialog.exec() == QDialog::Accepted;
    };

    connect(PrintPreview, &QPrintPreviewWidget::paintRequested, this,
            [this](QPrinter* p) { RenderRichEdit(p); });
    connect(PrintPreview, &QPrintPreviewWidget::previewChanged, this, [this] { PrintPreviewChange(); });
    connect(PageNavigator, &QTabBar::currentChanged, this, [this](int index) { PageNavigatorChange(index); });
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TForm18::~TForm18() {
    if (Form18 == this) Form18 = nullptr;
}

void TForm18::RenderRichEdit(QPrinter* printer) {
    if (!printer) return;
    if (!zel::printListing(*printer, RichEdit1))
        qWarning("The printed log could not be painted on the printer");
}

void TForm18::Button1Click() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setDocName(QStringLiteral("Logbook"));
    if (!printerSetupHook || !printerSetupHook(printer)) return;
    RenderRichEdit(&printer);
}

void TForm18::PageNavigatorChange(int index) {
    if (syncingTabs_ || index < 0) return;
    PrintPreview->setCurrentPage(index + 1);
}

void TForm18::PrintPreviewChange() {
    syncingTabs_ = true;
    const int pages = PrintPreview->pageCount();
    while (PageNavigator->count() < pages)
        PageNavigator->addTab(QString::number(PageNavigator->count() + 1));
    while (PageNavigator->count() > pages)
        PageNavigator->removeTab(PageNavigator->count() - 1);
    if (pages > 0) PageNavigator->setCurrentIndex(qBound(0, PrintPreview->currentPage() - 1, pages - 1));
    syncingTabs_ = false;
}

void TForm18::FormShow() {
    // The paper stays white and the text black whatever the visual style.
    zel::setOwnBackground(PrintPreview, Qt::white);
    PrintPreview->updatePreview();
}

void TForm18::showListing(const zel::RtfDocument& listing) {
    RichEdit1 = listing;
    PrintPreview->updatePreview();
    // A listing opens at its first page, not at the page the last one was left at.
    PrintPreview->setCurrentPage(1);
    PrintPreviewChange();
}

void TForm18::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}
