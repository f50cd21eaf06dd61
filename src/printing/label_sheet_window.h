#pragma once
#include "platform/app_context.h"
#include "printing/label_painter.h"

#include <QDialog>
#include <QPrinter>

#include <functional>

class QPrintPreviewWidget;
class QTabBar;
class QToolButton;
class TForm1;

// Label sheets "Documento de etiquetas": the queue's labels laid out on sheets, previewed
// page by page and printed.
class TForm29 : public QDialog {
    Q_OBJECT
  public:
    TForm29(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm29() override;

    // "&Generar etiquetas": lays the label groups of the queue out on sheets.
    void SpeedButton1Click();
    // "Imprimir Etiquetas": the paper reminder, the printer setup, every page.
    void SpeedButton2Click();
    void TabSet1Change(int index);
    void FormClose();

    const zel::LabelDocument& document() const { return doc_; }
    int pageCount() const { return doc_.pageCount(); }
    bool printing() const { return printing_; }

    // Lets the user choose and set up a printer; false when cancelled. Tests print to PDF.
    std::function<bool(QPrinter& printer)> printerSetupHook;

    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QPrintPreviewWidget* PrintPreview1 = nullptr;
    QTabBar* TabSet1 = nullptr;

    // Escape closes like any other way of closing: through the closing steps.
    void reject() override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void rebuildTabs();

    zel::AppContext& ctx_;
    TForm1* main_;
    QPrinter previewPrinter_;
    zel::LabelDocument doc_;
    bool printing_ = false;
    bool syncingTabs_ = false;
};

extern TForm29* Form29;
