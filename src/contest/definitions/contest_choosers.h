#pragma once
// The two small steps of writing a contest definition: which bands, then which modes.
#include "platform/app_context.h"

#include <QCheckBox>
#include <QDialog>
#include <QList>
#include <QPushButton>
#include <QStringList>

class TForm1;
class TForm4;
class TForm49;

// Band chooser "Bandas".
class TForm48 : public QDialog {
    Q_OBJECT
  public:
    TForm48(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);

    void FormShow();
    void Button1Click(); // "Seguir >>"
    void Button2Click(); // "Cancelar"
    // Ties the chooser to the log dialog it writes for and the step after it.
    void attach(TForm4* dialog, TForm49* modeChooser);

    QCheckBox* box(const QString& band) const;

    // Ticked boxes, counted as they change, whoever changes them.
    int cuantos = 0;
    // The chosen bands, in the chooser's order (the main window keeps no copy).
    QStringList bandas;
    QList<QCheckBox*> boxes;
    QPushButton *Button1, *Button2;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    zel::AppContext& ctx_;
    TForm4* dialog_ = nullptr;
    TForm49* modeChooser_ = nullptr;
};

// Mode chooser "Modo": writes the definition file and applies it to the log dialog.
class TForm49 : public QDialog {
    Q_OBJECT
  public:
    TForm49(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);

    void FormShow();
    void Button1Click(); // "Aceptar"
    void Button2Click(); // "Cancelar"
    void attach(TForm4* dialog, TForm48* bandChooser);

    QCheckBox* box(const QString& mode) const;

    // Number of bands handed over by the band chooser.
    int estos = 0;
    // The chosen modes, in the chooser's order.
    QStringList modos;
    QList<QCheckBox*> boxes;
    QPushButton *Button1, *Button2;

  protected:
    void showEvent(QShowEvent* e) override;

  private:
    zel::AppContext& ctx_;
    TForm1* main_;
    TForm4* dialog_ = nullptr;
    TForm48* bandChooser_ = nullptr;
    int ticked_ = 0;
};

extern TForm48* Form48;
extern TForm49* Form49;
