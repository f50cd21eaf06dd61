#pragma once
#include "services/cluster/cluster_spot.h"

#include <QTimer>
#include <QWidget>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollBar;
class QSystemTrayIcon;
class QTableWidget;
class TForm1;

namespace zel {
struct AppContext;
class ClusterClient;
} // namespace zel

// DX cluster window (Form33, "DX Clúster"): the spots a cluster sends, with the entity of
// each spotted station and whether the log already holds it.
class TForm33 : public QWidget {
    Q_OBJECT
  public:
    enum class BarState { Error, Normal, Paused };
    struct Server {
        QString host;
        quint16 port = 0;
    };

    TForm33(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm33() override;

    void FormCreate(); // the account from the settings
    void FormShow();   // position and the cluster list
    void SpeedButton1Click();
    void StringGrid1Click();
    void StringGrid1DblClick(int row);
    void ScrollBar1Change(int position);
    void ComboBox1Change();
    void ComboBox2Change();
    void Timer1Timer();
    void Timer2Timer();
    void TrayIcon1Click();
    void TrayIcon1DblClick();
    // The main window is closing: remember the place, put the tray icon and timers away.
    void shutDownForExit();

    // A spot as it comes from the link: filtered, listed, looked up, announced.
    void receiveSpot(const zel::ClusterSpot& spot);
    // The server the list's current entry names; port 8000 when the entry has none.
    Server currentServer() const;
    int spotRowCount() const;
    BarState barState() const { return barState_; }
    bool trayIconShown() const;

    // Tunes the rig to a frequency in Hz; set by the CAT panel. Used only while
    // the main window says CAT is connected.
    std::function<void(qint64 hz)> tuneRigHook;

    zel::ClusterClient* telnet = nullptr;
    QLineEdit* Edit1 = nullptr; // password (hidden)
    QLineEdit* Edit2 = nullptr; // user (hidden)
    QTableWidget* StringGrid1 = nullptr;
    QComboBox* ComboBox1 = nullptr; // cluster list
    QComboBox* ComboBox2 = nullptr; // bands
    QComboBox* ComboBox3 = nullptr; // modes
    QPushButton* SpeedButton1 = nullptr;
    QLabel* Label6 = nullptr;
    QProgressBar* ProgressBar2 = nullptr;
    QScrollBar* ScrollBar1 = nullptr;
    QSystemTrayIcon* TrayIcon1 = nullptr;
    QTimer Timer1, Timer2;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    void onConnecting();
    void onConnected();
    void onFailed(const QString& reason);
    void onLinkLost(bool byUser);
    void setStatus(const QString& text, const QString& colour);
    void setBarState(BarState state);
    void applyHoldRule();
    void showNewestSpot();
    void fillClusterList();
    void storePosition();
    void writeStanding(int row, bool workedEntity, bool workedOnBand);
    QString key(const QString& name) const;
    void setKey(const QString& name, const QString& value);

    zel::AppContext& ctx_;
    TForm1* main_ = nullptr;
    BarState barState_ = BarState::Error;
};

extern TForm33* Form33;
