#pragma once
#include "platform/app_context.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QPushButton;
class TForm1;

// "Columnas visibles": one box per log column; the boxes are the visibility the column
// layout follows while the program runs.
class TForm37 : public QDialog {
    Q_OBJECT
  public:
    TForm37(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm37() override;

    // Ticks the stored choice (or the first-start one) and lays the columns out.
    void FormCreate();
    void FormShow();
    void Button1Click(); // "&Guardar"
    void Button2Click(); // "&Cancelar"

    QList<bool> boxStates() const;
    void setBoxStates(const QList<bool>& states);

    QList<QCheckBox*> CheckBoxes; // CheckBox1 ... CheckBox30
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;

  public slots:
    void reject() override;

  private:
    zel::AppContext& ctx_;
    TForm1* main_;
    QList<bool> openedWith_;
};

extern TForm37* Form37;
