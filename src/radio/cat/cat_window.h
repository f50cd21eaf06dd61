#pragma once
#include "platform/app_context.h"
#include "radio/cat/rig_control.h"

#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class TForm1;

// In the program's folder while the rig may still be keyed by us through CAT.
inline constexpr const char* kReceiveMarkerFile = "cat-ptt-keyed";

// CAT panel: follows the transceiver's frequency and mode and tunes it.
class TForm13 : public QWidget {
    Q_OBJECT
  public:
    TForm13(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm13() override;

    // Read by the add, the cluster, the digital-modes window and the macros.
    bool conectado = false;
    zel::cat::RigControl* OmniRig = nullptr; // the rig while the link is up
    qint64 frecuenciaRig = 0;                // Hz, as last known

    void conectaClick();
    // Starts opening the link; the answer arrives later (see linkOpened).
    bool CreateRigControl();
    void KillRigControl();
    void Timer1Timer(); // poll
    void Timer2Timer(); // connection watchdog
    // "Control del Transceptor": show, press "Conectar" and connect (again, when up).
    void connectFromToolbar();

    void BandButtonClick(const QString& band);
    void StepButtonClick(int hz);
    void ModeButtonClick(const QString& text);
    // Marker drag, in the marker's own coordinates like the mouse events.
    void Shape4MouseDown(int x);
    void Shape4MouseMove(int x);
    void Shape4MouseUp();

    void FormShow();
    void FormCloseQuery();
    void FormClose();
    void storePosition();

    qint64 bandMemory(const QString& band) const { return memories_.value(band); }
    int markerLeft() const { return markerLeft_; }
    qint64 scaleLower() const { return lower_; }
    qint64 scaleUpper() const { return upper_; }

    // Tests hand in a rig of their own; the program uses Hamlib.
    std::function<std::unique_ptr<zel::cat::RigControl>()> rigFactory;
    // The digital-modes window resets its scanner hit list here when the rig moves.
    std::function<void()> hitListResetHook;

    QPushButton* conecta = nullptr;
    QLabel* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QWidget* scaleBar = nullptr;
    QFrame* Shape4 = nullptr;
    QLabel* statusText = nullptr;
    QHash<QString, QPushButton*> modeButtons;
    QHash<QString, QPushButton*> bandButtons;
    QHash<QString, QPushButton*> stepButtons;
    QTimer Timer1;
    QTimer Timer2;

  signals:
    // A transmission keyed through CAT cannot go on: the link closed (disconnected, lost,
    // the panel closed) or the rig refused to key. `reason` is for the operator.
    void pttLost(const QString& reason);
    // The rig confirmed it went to transmit when told through CAT.
    void pttKeyed();

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void connectStep();
    void disconnectStep();
    void linkOpened(bool ok, const QString& error);
    void linkLost(const QString& error);
    void placeMarker(qint64 hz);
    void setConectaLook(const QString& caption, const QColor& colour);
    // The line under the buttons: why the link failed or went away, or nothing.
    void setStatus(const QString& text);
    void setMainEntryEnabled(bool on);
    void followInMain(qint64 hz);

    zel::AppContext& ctx_;
    TForm1* main_;
    std::unique_ptr<zel::cat::RigControl> rig_;
    QHash<QString, qint64> memories_;
    qint64 lower_ = 0;
    qint64 upper_ = 0;
    qint64 previousPolled_ = 0;
    int markerLeft_ = 8;
    bool dragging_ = false;
    int pressX_ = 0;
    bool stepPlaced_ = false;
    bool connecting_ = false;
};

extern TForm13* Form13;
