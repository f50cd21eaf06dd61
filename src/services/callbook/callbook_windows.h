#pragma once
// The online services' small windows: the external-services dialog, the wait window,
// the bulk look-up and the club login dialog.
#include <QDialog>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class TForm1;

namespace zel {
struct AppContext;
class BulkLookup;
} // namespace zel

// External-services dialog "Servicios Externos": the user's own callbook accounts, the
// eQSL account copy and the HamQTH login check.
class TForm42 : public QDialog {
    Q_OBJECT
  public:
    TForm42(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm42() override;

    void openModal();
    // Opened by a look-up switch (0 HamQTH, 1 QRZ) whose account is missing or was
    // refused: "Aceptar" ticks that switch again with the account typed.
    void openForSwitch(int service);
    std::function<void(TForm42&)> modalRunner;

    void FormShow();
    void Button1Click(); // "Aceptar"
    void conecta();
    void decodifica();

    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;                    // "Acceso a ZEL"
    QLineEdit *Edit7 = nullptr, *Edit8 = nullptr, *Edit10 = nullptr; // eQSL
    QLineEdit *HamQTHUser = nullptr, *HamQTHPass = nullptr;
    QLineEdit *QRZUser = nullptr, *QRZPass = nullptr;
    QPushButton* Button1 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

  private:
    zel::AppContext& ctx_;
    TForm1* main_;
    int openedBySwitch_ = -1;
};

// Wait window shown while slow logins run.
class TForm43 : public QWidget {
    Q_OBJECT
  public:
    explicit TForm43(QWidget* parent = nullptr);
    ~TForm43() override;
    QLabel *Label1 = nullptr, *Label2 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
};

// Bulk look-up "Importando": progress of "Descarga Masiva de DB", with a cancel button.
class TForm47 : public QDialog {
    Q_OBJECT
  public:
    TForm47(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm47() override;

    void FormShow();     // starts the run
    void descargas();    // the run itself, on a worker
    void Button1Click(); // "Cancelar"
    zel::BulkLookup* run() const { return bulk_; }

    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* Button1 = nullptr;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    TForm1* main_;
    zel::BulkLookup* bulk_ = nullptr;
};

// Club login dialog "Acceso Remoto ZEL".
class TForm21 : public QDialog {
    Q_OBJECT
  public:
    TForm21(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm21() override;

    void openModal();
    std::function<void(TForm21&)> modalRunner;

    void FormCreate();
    void FormShow();
    void Edit1Click();
    void Edit2Change();
    void SpeedButton1Click(); // "&Conectar"
    void SpeedButton2Click(); // "&Cancelar"
    void entrada();

    QLineEdit *Edit1 = nullptr, *Edit2 = nullptr;
    QPushButton *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    zel::AppContext& ctx_;
    TForm1* main_;
};

extern TForm42* Form42;
extern TForm43* Form43;
extern TForm47* Form47;
extern TForm21* Form21;
