#pragma once
#include <QDialog>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TForm1;

namespace zel {
struct AppContext;
struct MailSettings;
} // namespace zel

// Mail server settings (Form55, "Configuración Correo"): the account QSL cards are
// e-mailed with.
class TForm55 : public QDialog {
    Q_OBJECT
  public:
    TForm55(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm55() override;

    // Loads the fields and runs the dialog modally.
    void openModal();
    // How the dialog is run modally; tests replace it so that nothing blocks.
    std::function<void(TForm55&)> modalRunner;

    void FormShow();          // fields from the settings
    void SpeedButton1Click(); // "&Guardar"
    void SpeedButton2Click(); // "&Cerrar"

    zel::MailSettings fieldSettings() const;

    QLineEdit* Edit1 = nullptr; // server
    QLineEdit* Edit2 = nullptr; // port
    QLineEdit* Edit3 = nullptr; // address
    QLineEdit* Edit4 = nullptr; // password
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;

  private:
    zel::AppContext& ctx_;
};

extern TForm55* Form55;
