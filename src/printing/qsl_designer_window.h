#pragma once
#include "platform/app_context.h"
#include "printing/qsl_layout.h"

#include <QDialog>
#include <QPrinter>

#include <functional>
#include <optional>
#include <utility>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class TForm1;

namespace zel {
// Where the designer and its preview go side by side inside `area` (outer frames), keeping
// the designer's place as far as both fit; nothing when the area is too narrow for both.
std::optional<std::pair<QPoint, QPoint>> sideBySide(const QRect& area, const QRect& designer,
                                                    const QSize& preview, int gap = 8);
// Room for the frame of a window the window manager has not framed yet.
inline constexpr QSize kFrameAllowance{16, 32};
// The screen area window `w` stands in, and the room a window's client area has in it.
QRect screenArea(const QWidget* w);
QSize clientRoom(const QWidget* w);
// Moves top-level window `w` so that its frame lies inside its screen's available area.
void keepInsideScreen(QWidget* w);
} // namespace zel

// QSL card designer "Configuración VudidOZE": where the fifteen texts and the small
// picture stand on the card, their look, the card scan and size, and the layout files.
class TForm44 : public QDialog {
    Q_OBJECT
  public:
    TForm44(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm44() override;

    void FormShow();
    void Button1Click(); // "Guardar"
    void Button2Click(); // "Importar"
    void Button3Click(); // "Cerrar"
    void Button4Click(); // "Seleccionar"
    void Button5Click(); // "Vista Previa"
    void Button6Click(); // "Imprimir"
    void Button7Click(); // "?"
    bool FormCloseQuery();
    void CheckBox18Click();
    // With no window places kept yet: the designer and its preview side by side on the screen.
    void placeSideBySide();

    // The design as the controls hold it, and back.
    zel::QslLayout layout() const;
    void setLayout(const zel::QslLayout& layout);
    // The fixed layout file in the program folder.
    QString layoutPath() const;
    bool writeLayout(zel::QslWriter writer, bool closing);

    // Lets the user choose and set up a printer; false when cancelled. Tests print to PDF.
    std::function<bool(QPrinter& printer)> printerSetupHook;

    // Position boxes (top, left) and show boxes of the fifteen elements, by element.
    QList<QLineEdit*> topBoxes, leftBoxes;
    QList<QCheckBox*> showBoxes;
    QLineEdit *Edit25 = nullptr, *Edit34 = nullptr; // "Checker" top, left
    QCheckBox* CheckBox14 = nullptr;
    QLineEdit *Edit26 = nullptr, *Edit28 = nullptr, *Edit29 = nullptr; // sizes: Para, Mi Indicativo, rest
    QLineEdit *Edit30 = nullptr, *Edit31 = nullptr, *Edit46 = nullptr; // Nota 1: width, size, text
    QLineEdit *Edit32 = nullptr, *Edit33 = nullptr, *Edit47 = nullptr; // Nota 2
    QLineEdit *Edit35 = nullptr, *Edit40 = nullptr, *Edit41 = nullptr; // custom texts
    QLineEdit *Edit44 = nullptr, *Edit45 = nullptr;                    // card offset Y, X
    QComboBox *ComboBox1 = nullptr, *ComboBox2 = nullptr, *ComboBox3 = nullptr;
    QCheckBox *CheckBox13 = nullptr, *CheckBox18 = nullptr;
    QLabel* Label19 = nullptr;
    QPushButton *Button1 = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr,
                *Button5 = nullptr, *Button6 = nullptr, *Button7 = nullptr;

    // Escape closes like any other way of closing: through the closing steps.
    void reject() override;

  signals:
    // Something the preview shows changed.
    void designChanged();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QLineEdit* numberBox(const QString& fallback, bool digitsOnly = true);
    // The whole design where the screen has room for it, else as much as fits, scrolled.
    void fitToScreen();
    void applyEqslMode();
    void showPreview();

    zel::AppContext& ctx_;
    TForm1* main_;
    QString cardPath_;
    QHash<QLineEdit*, QString> defaults_;
    bool loading_ = false;
    QWidget* body_ = nullptr; // everything the window shows, inside a scroll area
};

// Help window "Info" of the custom fields.
class TForm52 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm52(QWidget* parent = nullptr);
};

extern TForm44* Form44;
extern TForm52* Form52;
