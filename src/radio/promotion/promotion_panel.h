#pragma once
#include "platform/app_context.h"
#include "radio/promotion/promotion_macros.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class TForm1;

// Promotion control panel "Panel de Control de Promoción de la Radio": seven phrases,
// each put on the promotion display by its button.
class TForm8 : public QWidget {
    Q_OBJECT
  public:
    TForm8(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm8() override;

    static constexpr int kCollapsedWidth = 135;
    static constexpr int kExpandedWidth = 742;

    void FormCreate();
    // Row `row` (1-7): its phrase, tags filled in, onto the display.
    void rowButtonClick(int row);
    void Button1Click() { rowButtonClick(1); }
    void Button2Click() { rowButtonClick(2); }
    void Button3Click() { rowButtonClick(3); }
    void Button4Click() { rowButtonClick(4); }
    void Button5Click() { rowButtonClick(5); }
    void Button6Click() { rowButtonClick(6); }
    void Button7Click() { rowButtonClick(7); }
    void Button8Click();  // "Guardar"
    void Button9Click();  // "Abrir"
    void Button10Click(); // "Ayuda"
    void Button11Click(); // "Config." / "Aplicar"

    // The values the tags take now: open log, entry panel and the menu's alphabet.
    zel::PromotionValues currentValues() const;
    // Lines 0-13 into Edit1 ... Edit14; the button captions only from a whole file.
    // False, with nothing changed, when the file cannot be read.
    bool loadPromotionFile(const QString& path, QString* error = nullptr);
    QStringList fieldLines() const;

    QList<QPushButton*> rowButtons;  // Button1 ... Button7
    QList<QLineEdit*> textFields;    // Edit1 ... Edit7
    QList<QLineEdit*> captionFields; // Edit8 ... Edit14
    QLabel* titleLabel = nullptr;    // the window's name, over the buttons
    QPushButton *Button8 = nullptr, *Button9 = nullptr, *Button10 = nullptr, *Button11 = nullptr;

  private:
    void setCaptionsFromFields();

    zel::AppContext& ctx_;
    TForm1* main_;
};

extern TForm8* Form8;
