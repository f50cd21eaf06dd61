#pragma once
#include "platform/app_context.h"
#include "printing/label_sheet.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QTableView;
namespace zel {
class TextTableModel;
}
class QToolButton;
class QPushButton;
class TForm1;

// Label print queue "Cola de Impresión de Etiquetas": the queued QSOs with their print
// marks, the marked QSOs per callsign, the sheet template and what goes on the labels.
class TForm28 : public QDialog {
    Q_OBJECT
  public:
    TForm28(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm28() override;

    void FormShow();
    void RadioButton1Click();
    void RadioButton2Click();
    void StringGrid1DblClick();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void Button1Click();
    void Button2Click();
    void StringGrid3DblClick();
    bool FormCloseQuery();
    void ComboBox1Change();

    // The queue's builders, for the main window's entries.
    void appendLogRow(int logRow);
    void fillFromWholeLog();
    void clearQueue();

    const zel::LabelQueue& queue() const { return queue_; }
    zel::LabelQueue& queue() { return queue_; }
    // Label groups of the last "Preprocesar Cola" (the hidden group grid).
    const QList<zel::LabelGroup>& groups() const { return groups_; }
    const zel::LabelTemplate& currentTemplate() const;
    bool queueFromFile() const { return fromFile_; }

    // Shows the queue grid and the per-callsign list from the queue.
    void refreshGrids();

    QLineEdit* Edit1 = nullptr; // comment
    QLineEdit* Edit2 = nullptr; // own callsign
    QComboBox* ComboBox1 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QLabel* Image1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* SpeedButton3 = nullptr;
    QToolButton* SpeedButton4 = nullptr;
    QTableView* StringGrid1 = nullptr;
    QTableView* StringGrid3 = nullptr;

    // Escape closes like any other way of closing: through the closing steps.
    void reject() override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void refreshQueueGrid();
    void refreshCounts();
    void showLogo();

    zel::AppContext& ctx_;
    TForm1* main_;
    zel::LabelQueue queue_;
    zel::LabelQueue copy_; // StringGrid4: the queue as last read from a file
    QList<zel::LabelGroup> groups_;
    QList<zel::CallCount> counts_;
    bool fromFile_ = false;
    zel::TextTableModel* queueModel_ = nullptr;
    zel::TextTableModel* countsModel_ = nullptr;
};

extern TForm28* Form28;
