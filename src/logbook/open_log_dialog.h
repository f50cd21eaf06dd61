#pragma once
#include "platform/app_context.h"

#include <QDialog>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTimer>

class TForm1;

// Log window "Abrir Libro de Guardia": lists, opens, creates and deletes log books.
class TForm19 : public QDialog {
    Q_OBJECT
  public:
    TForm19(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);

    void FormShow();
    void refreshList();
    void ListBox1Click();
    // "&Abrir Log"; true when the log opened.
    bool AbrirLogClick();
    void CrearNuevoLogClick();
    void EliminarClick();
    void Timer1Timer();

    QLabel* Label1;
    QListWidget* ListBox1;
    QPushButton *CrearNuevoLog, *AbrirLog, *ImportaNube, *ImportaPC, *ImportaMaster, *Eliminar;
    QTimer Timer1;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    zel::AppContext& ctx_;
    TForm1* main_;
};

extern TForm19* Form19;
