#pragma once
#include "platform/app_context.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>

class TForm1;

// Path chosen in the last import dialog.
extern QString ficheroImportar;

// What both import progress windows share: the labels and the bar.
class ImportProgressWindow : public QDialog {
    Q_OBJECT
  public:
    ImportProgressWindow(zel::AppContext& ctx, TForm1* main, const QString& working, QWidget* parent);

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

  protected:
    zel::AppContext& ctx_;
    TForm1* main_;
};

// ADIF import progress (Form38).
class TForm38 : public ImportProgressWindow {
    Q_OBJECT
  public:
    TForm38(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm38() override;

    // Reads `ficheroImportar` into the ADIF preview and shows it; nothing starts while
    // that preview is still open.
    void FormShow();
    // The parse; false when the file could not be read (the user has been told).
    bool importar();

    QLabel* Label4 = nullptr;
};

// Cabrillo import progress (Form40).
class TForm40 : public ImportProgressWindow {
    Q_OBJECT
  public:
    TForm40(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm40() override;

    void FormShow();
    bool importacabrillo();
};

extern TForm38* Form38;
extern TForm40* Form40;
