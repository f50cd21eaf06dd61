#pragma once
#include "platform/app_context.h"
#include "printing/qsl_painter.h"

#include <QDialog>

#include <functional>

class QPushButton;
class TForm1;
#include "platform/net/net_types.h"
namespace zel::net {
class NetClient;
}

// QSL card preview "Vista Previa VudidOZE": the card of the selected log row as the
// designer lays it out, saved as a picture or e-mailed to the worked station.
class TForm45 : public QDialog {
    Q_OBJECT
  public:
    TForm45(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm45() override;

    void FormShow();
    void SpeedButton1Click(); // "Guardar QSL Digital"
    void SpeedButton2Click(); // "Enviar y Confirmar por Email"

    // The card of the selected row with the designer's current design.
    zel::QslCardScene scene() const;
    // The log row the card shows: the grid's selected QSO row; -1 when the selection is
    // on no QSO (the entry row), and the card then shows no QSO data.
    int cardRow() const { return row_; }
    void setCardRow(int row);
    bool sending() const { return sending_; }
    // The scan is hidden while the card is printed onto paper, then shown again.
    void setScanShown(bool shown);

    // The TLS a port gets; tests point it at their own servers' ports.
    std::function<zel::net::SmtpSecurity(int port)> portSecurity;
    // Opens the mail server settings (modal); tests replace it.
    std::function<void()> mailSettingsHook;

    QPushButton* SpeedButton1 = nullptr;
    QPushButton* SpeedButton2 = nullptr;

  signals:
    // An e-mail attempt ended: with `ok` the row was marked.
    void mailFinished(bool ok, const QString& message);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

  private:
    // A QSO row of the log (not the header, not the entry row).
    bool hasQso(int row) const;
    // 1 when the whole card fits the window, less on a screen too small for it.
    double cardScale() const;
    void loadScan();
    void sendBuilt(const zel::net::SmtpMail& smtp, const QString& number, const QString& call,
                   int rowAtStart);
    void finishMail(bool ok, const QString& message);

    zel::AppContext& ctx_;
    TForm1* main_;
    int row_ = -1;
    QImage scan_;
    QString scanPath_;
    bool scanShown_ = true;
    bool scanTold_ = false; // the picture of scanPath_ could not be loaded, and that was said
    bool sending_ = false;
    QSize full_; // the window's size when the screen has room for the whole card
    zel::net::NetClient* net_ = nullptr;
};

extern TForm45* Form45;
