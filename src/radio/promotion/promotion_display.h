#pragma once
#include "platform/app_context.h"

#include <QColor>
#include <QFont>
#include <QWidget>

#include <functional>

class QLabel;
class QToolButton;
class TForm1;

// Promotion display "Pantalla de Promoción de la Radio": the phrase in large letters.
class TForm7 : public QWidget {
    Q_OBJECT
  public:
    TForm7(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm7() override;

    // Colour of the text's background.
    void SpeedButton1Click();
    // Font of the text.
    void SpeedButton2Click();

    // The choosers; false when cancelled. Tests answer them.
    std::function<bool(QColor& colour)> chooseColourHook;
    std::function<bool(QFont& font)> chooseFontHook;

    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QLabel* Label1 = nullptr;

  private:
    zel::AppContext& ctx_;
    TForm1* main_;
};

extern TForm7* Form7;
