#pragma once
#include "platform/app_context.h"
#include "printing/rtf_writer.h"

#include <QDialog>
#include <QPrinter>

#include <functional>

class QPrintPreviewWidget;
class QPushButton;
class QTabBar;
class TForm1;

// Printed log preview "Impimir Log": the listing page by page, page tabs, "Print".
class TForm18 : public QDialog {
    Q_OBJECT
  public:
    TForm18(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm18() override;

    // Paints the listing into `printer` (the preview's own, or the one chosen to print).
    void RenderRichEdit(QPrinter* printer);
    // "Print": the printer setup, then every page under the job title "Logbook".
    void Button1Click();
    void PageNavigatorChange(int index);
    void PrintPreviewChange();
    void FormShow();
    // New listing in the preview.
    void showListing(const zel::RtfDocument& listing);

    // The listing the preview shows (the hidden rich-text box of the printed log).
    zel::RtfDocument RichEdit1;
    // Lets the user choose and set up a printer; false when cancelled. Tests print to PDF.
    std::function<bool(QPrinter& printer)> printerSetupHook;

    QPrintPreviewWidget* PrintPreview = nullptr;
    QTabBar* PageNavigator = nullptr;
    QPushButton* Button1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    zel::AppContext& ctx_;
    TForm1* main_;
    QPrinter previewPrinter_;
    bool syncingTabs_ = false;
};

extern TForm18* Form18;
