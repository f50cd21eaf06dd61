#pragma once
#include "interchange/adif_reader.h"
#include "interchange/import_preview.h"
#include "platform/app_context.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>

class TForm1;
namespace zel {
class ImportPreviewModel;
}

// What both import previews share: the table of records, marking, and the import of the
// marked rows into the open log.
class ImportPreviewWindow : public QDialog {
    Q_OBJECT
  public:
    ImportPreviewWindow(zel::AppContext& ctx, TForm1* main, zel::ImportKind kind, QWidget* parent);

    // Empties the table and writes its titles.
    void limpiaimporta();
    void setRows(QList<zel::PreviewRow> rows);
    // What the reader saw, for the summary shown when the import ends.
    void setReadSummary(int read, const QStringList& refused, const QStringList& changed);
    const QList<zel::PreviewRow>& rows() const;
    // Shows the window with the count, "Todos" chosen and "No Importar" ticked.
    void showPreview();

    void RadioGroup1Click(int index); // 0 "Todos", 1 "Ninguno"
    void StringGrid1DblClick(int row);
    void SpeedButton1Click(); // "&Cancelar"
    void SpeedButton2Click(); // "&Importar Contactos seleccionados"

    QTableView* StringGrid1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QGroupBox* RadioGroup1 = nullptr;
    QRadioButton* RadioGroup1Todos = nullptr;
    QRadioButton* RadioGroup1Ninguno = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;

  signals:
    void importFinished(int added, int duplicates);

  protected:
    // The progress window of this kind: texts at the start of the import, and closing.
    virtual void showImportProgress(int marked) = 0;
    virtual void closeProgress() = 0;
    virtual void afterClose() {}
    void done(int result) override;

    zel::AppContext& ctx_;
    TForm1* main_;

  private:
    zel::ImportKind kind_;
    zel::ImportPreviewModel* model_ = nullptr;
    zel::ImportSummary summary_;
};

// ADIF import preview (Form6).
class TForm6 : public ImportPreviewWindow {
    Q_OBJECT
  public:
    TForm6(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm6() override;

  protected:
    void showImportProgress(int marked) override;
    void closeProgress() override;
};

// Cabrillo import preview (Form10).
class TForm10 : public ImportPreviewWindow {
    Q_OBJECT
  public:
    TForm10(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm10() override;

  protected:
    void showImportProgress(int marked) override;
    void closeProgress() override;
    void afterClose() override;
};

extern TForm6* Form6;
extern TForm10* Form10;
