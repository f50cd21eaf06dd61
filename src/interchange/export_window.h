#pragma once
#include "platform/app_context.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

class TForm1;

// Log export window (Form9): ADIF, Cabrillo or CSV text of the open log, editable before
// it is saved.
class TForm9 : public QDialog {
    Q_OBJECT
  public:
    TForm9(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm9() override;

    // Shown modally from the menu.
    void openModal();
    void FormShow();

    void SpeedButton3Click(); // "Generar ADIF"
    void SpeedButton1Click(); // "Generar Cabrillo"
    void SpeedButton5Click(); // "Generar CSV"
    void SpeedButton2Click(); // "&Guardar Fichero"

    // Kind of the last text generated: "ADI", "LOG", "CSV" or empty.
    QString tipoExportado;

    QPlainTextEdit* Memo1 = nullptr;
    QComboBox* ComboBox1 = nullptr;
    QComboBox* ComboBox2 = nullptr;
    QComboBox* ComboBox3 = nullptr;
    QComboBox* ComboBox4 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPlainTextEdit* Memo2 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;
    QPushButton* SpeedButton3 = nullptr;
    QPushButton* SpeedButton4 = nullptr;
    QPushButton* SpeedButton5 = nullptr;

  private:
    int firstRow_ = 1, lastRow_ = 0;
    void readRange();
    void startGeneration(const QString& kind);
    // What the result box holds, every character kept.
    QString resultText() const;

    zel::AppContext& ctx_;
    TForm1* main_;
};

extern TForm9* Form9;
