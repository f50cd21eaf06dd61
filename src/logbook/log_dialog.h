#pragma once
#include "platform/app_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include <functional>

class TForm1;

// Log creation dialog "Configuración de la Expedición".
class TForm4 : public QDialog {
    Q_OBJECT
  public:
    TForm4(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);

    void FormShow();
    void ComboBox1Change();
    void CheckBox4Click();
    void CheckBox5Click();
    void AddOperatorClick();
    void RemoveOperatorClick();
    // "C&rear": false when a check refused or the user stopped.
    bool SpeedButton1Click();
    // Prepares the dialog for a new log (as the log window's "C&rear nuevo log" does).
    void prepareNew();

    int importar = 0;
    int limpio = 0;
    int habi = 0;
    int operador = 0, banda = 0, distritos = 0;
    // Existing log files (as the log window lists them).
    std::function<QStringList()> existingLogs;

    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5;
    QListWidget* ListBox1;
    QPushButton *AddOperator, *RemoveOperator;
    QComboBox *ComboBox1, *ComboBox2, *ComboBox3, *ComboBox4, *ComboBox5, *ComboBox6, *ComboBox7;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4, *CheckBox5;
    QPushButton *SpeedButton1, *SpeedButton2, *ImportarConcurso, *ExportarConcurso;
    QLabel* Label6;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    zel::AppContext& ctx_;
    TForm1* main_;
};

extern TForm4* Form4;
