#pragma once
// TForm11: the digital-modes window, "Modos digitales".
#include "platform/app_context.h"
#include "radio/digital/macro_runner.h"
#include "radio/digital/modem_host.h"
#include "radio/digital/psk_reporter.h"
#include "radio/digital/smart_scan.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>

class TForm1;
class TXMMVView;
class TXMMVLvl;

namespace zel::modem {
class AudioDevice;
}

class TForm39;

class TForm11 : public QWidget, public zel::MacroWindow {
    Q_OBJECT
  public:
    TForm11(zel::AppContext& ctx, TForm1* main, QWidget* parent = nullptr);
    ~TForm11() override;

    zel::digital::ModemHost& host() { return *host_; }

    // The main window's "Modos Digitales": shows the window and switches the modem on.
    void showFromMain();
    void FormShow();
    void FormClose();
    void BtnActiveClick();
    void CBModeChange();
    void CBSpeedChange();
    // A left click in the waterfall or the spectrum: the main receiver goes there.
    void tuneTo(int hz);
    void FrecuenciaChange();
    void btnAFCClick();
    void WaveViewChange();
    void TrackBar2Change();
    void TrackBar4Change();
    void LEVELMouseUp();
    void DriveTimer();
    void SignalTimer();
    void BtnTXClick();
    void BtnTuneClick();
    void TuneTimer();
    void SpeedButton8Click(); // "Añadir QSO"
    void SpeedButton3Click(); // "Limpia QSO"
    // The CAT link closed or the rig would not key: a transmission keyed by CAT ends, or one
    // waiting for the rig never starts.
    void catPttLost(const QString& reason);
    // The rig confirmed the keying asked for through CAT: the transmission waiting for it starts.
    void catPttKeyed();
    // The line that keyed the transmitter was let go of (a new choice in the transceiver
    // dialog, the CAT link gone): the transmission ends, keeping what was not sent, and says why.
    void pttLineClosed(const QString& reason);
    void SpeedButton15Click(); // "ABRIR"
    void CheckBox1Click();
    // A macro button or its function key.
    void sendMacro(int number);
    // The macro runner kept by the macro editor, and how the editor opens on one button's tab.
    void attachMacros(zel::MacroRunner* runner, std::function<void(int button)> openEditorFor);
    zel::MacroRunner* macroRunner() const { return runner_; }
    // Double-click in a pane: the selected word of the receive pane.
    void RichEdit1DblClick(const QString& selected);
    // Items of the receive pane's pop-up menu, on the word taken last.
    enum class Capture { Indicativo, Operador, Locator, Ciudad, Pais, Intercambio, Limpiar };
    void captureWord(Capture what);
    void MemoryClick(int number);
    void MemoryEdit(int number);
    void MemoryClear(int number);
    // Sound card choice dialog.
    void openSoundCardDialog();

    // Received text as the modem delivers it (channel 0).
    void receiveText(const QString& text);

    // Keys written at the main window's close.
    void storeKeys();

    // Tests put an audio device of their own in place of the sound card.
    std::function<std::unique_ptr<zel::modem::AudioDevice>()> audioFactory;
    // Where the callbook look-up of a captured call goes; the reply comes back through
    // callbookReply.
    std::function<void(const QString& call)> lookupHook;
    // A callbook's reply for `call`: name, city, country and locator into the QSO fields.
    void callbookReply(const QString& call, const QString& name, const QString& city, const QString& country,
                       const QString& locator);
    // How often the host moves audio; 0 leaves the pumping to the caller (host().pumpOnce()).
    int pumpPeriodMs = 10;

    zel::digital::SmartScan& smartScan() { return *scan_; }

    // Values shared with the macros.
    int cuentaAuto = 0;
    QString senalIndicativo;
    int posicionTx = 0;
    QString palabraPulsada;

    // Controls.
    QPushButton* BtnActive = nullptr;
    QPushButton* btnAFC = nullptr;
    QPushButton* BtnSCN = nullptr;
    QGroupBox* pskGroup = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* SpeedButton15 = nullptr;
    QFrame* Shape1 = nullptr;
    QLabel* Label7 = nullptr;
    QPushButton* BtnTX = nullptr;
    QPushButton* BtnTune = nullptr;
    QPushButton* audioButton = nullptr;
    QComboBox* CBMode = nullptr;
    QComboBox* CBSpeed = nullptr;
    QComboBox* Frecuencia = nullptr;
    QPushButton* memoryButtons[6] = {};
    QProgressBar* S_Meter = nullptr;
    QLabel* Label9 = nullptr;
    QTextEdit* RichEdit1 = nullptr;
    QTextEdit* RichEdit2 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QLineEdit *Edit2 = nullptr, *Edit3 = nullptr, *Edit4 = nullptr, *Edit5 = nullptr, *Edit6 = nullptr,
              *Edit7 = nullptr;
    QComboBox* WaveView = nullptr;
    QLabel* Label4 = nullptr;
    QSlider* TrackBar2 = nullptr;
    QLabel* Label11 = nullptr;
    QSlider* TrackBar4 = nullptr;
    QLabel* Label37 = nullptr;
    QLabel* Label14 = nullptr;
    QSlider* TrackBar3 = nullptr;
    TXMMVLvl* LEVEL = nullptr;
    TXMMVView* XMMVView1 = nullptr;
    TXMMVView* VIEW = nullptr;
    QPushButton* macroButtons[12] = {};
    QLabel* keyPanels[12] = {};
    QPushButton* SpeedButton8 = nullptr;
    QPushButton* SpeedButton3 = nullptr;
    QPushButton* SpeedButton17 = nullptr;
    QPushButton* SpeedButton18 = nullptr;
    QPlainTextEdit* Memo4 = nullptr; // SmartScan's hits
    QProgressBar* scanBar1 = nullptr;
    QProgressBar* scanBar2 = nullptr;
    QLabel* statusLabel = nullptr;
    QLabel* pskrStatus = nullptr;     // what PSK Reporter has sent and failed to send
    QLabel* audioGapsLabel = nullptr; // the card's gaps while the modem runs
    QLabel* addKeyPanel = nullptr;    // "F12" over "Añadir QSO"
    QTimer driveTimer, signalTimer, tuneTimer, pskrTimer;
    int segundosTune = 0;

    zel::PskReporterClient& pskReporter() { return *pskr_; }
    // Runs the memory dialog; tests answer it instead of waiting on it.
    std::function<void(TForm39&)> memoryDialogRunner;
    // The add path reports while the window shows with the switch on.
    void reportLoggedQso(int row);

    // What the macros see of the window.
    void appendToTransmitPane(const QString& text) override;
    void clearTransmitPane() override;
    bool isTransmitting() const override;
    void startTransmit() override;
    void requestReceive() override;
    void clickTxButton() override;
    QString txButtonCaption() const override;
    void setTxButtonCaption(const QString& caption) override;
    bool pttByCat() const override;
    bool catConnected() const override;
    void setRigReceive() override;
    void clearQsoFields() override;
    void showMacroButton(int k, const QString& caption, zel::MacroColor panel, zel::MacroColor font) override;
    void setKeyPanelRed(int k) override;
    zel::MacroValues macroValues() const override;
    zel::MacroReportContext reportContext() const override;

  protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildUi();
    void wireHost();
    void onTxState(int state);
    void onPtt(bool keyed);
    void setLamp(bool tx);
    void stopTransmitting();
    // What a transmission is started for: the pane's text or the tuning tone.
    enum class KeyFor { Nothing, Text, Tone };
    // Every transmission starts here, whatever asked for it (TX, TUNE, a macro, the CQ loop).
    void beginTransmit(KeyFor what);
    // The rig transmits by something else's keying: says so, and nothing starts.
    bool rigBusy();
    // The transmitter is keyed for the transmission waiting for it: the modem starts.
    void transmitterKeyed();
    void runTransmit(KeyFor what);
    // The transmitter would not key: nothing goes out, and the CQ loop ends.
    void keyingFailed(const QString& reason);
    // The transmission ended: what went out leaves the pane, what did not stays for the next over.
    void keepUnsentText();
    void showStatus(const QString& text);
    void setCall(const QString& call);
    bool callIsDupe() const;
    void paintCall(bool dupe);
    void clearQsoFields(bool withCall);
    void takeCall(const QString& word);
    bool catType() const;
    bool catUp() const;
    quint32 rigTx() const;
    void writeRigMode(int entry);
    void applyMainMode(int entry);
    void startLookup(const QString& call);
    void wireSmartScan();
    void showHitList();
    void stopAutoRepeat();
    void applySpeed();
    void startPskReporter();

    zel::AppContext& ctx_;
    TForm1* main_;
    zel::digital::ModemHost* host_ = nullptr;
    zel::PskReporterClient* pskr_ = nullptr;
    bool firstTickDone_ = false;
    bool creating_ = false;
    bool keyed_ = false;
    // Through CAT the rig is keyed first and the modem starts only once the rig says it keyed:
    // a rig that refuses (or a VOX behind it) never hears a transmission that did not key.
    KeyFor awaitingKey_ = KeyFor::Nothing;
    bool receiveAfterKey_ = false;
    // The status line tells why a transmission stopped or did not key.
    bool keyingStatus_ = false;
    // The main window's mode and reports before the window set its own, and what the window
    // last set there. Closing gives back only what still stands as the window set it: the
    // voice QSOs that follow are not logged as PSK 599, and a mode the operator chose in the
    // main window meanwhile stays.
    struct EntryModeAndReports {
        QString mode, rstReceived, rstSent;
    };
    std::optional<EntryModeAndReports> entryBefore_;
    EntryModeAndReports entrySet_;
    void noteEntrySet();
    void giveEntryBack();
    bool transmitting_ = false;
    // A QSO went into the log since the QSO fields were last filled: moving into the empty
    // call field starts the next one.
    bool qsoLogged_ = false;
    int txState_ = 0;
    int memoryMenuFor_ = 0;
    QPointer<zel::MacroRunner> runner_;
    std::function<void(int)> openEditorFor_;
    std::unique_ptr<zel::digital::ScanModem> scanMain_, scan2_, scan3_;
    zel::SystemClock systemClock_;
    zel::digital::SmartScan* scan_ = nullptr;
};

// TForm39: a memory's frequency in kHz.
class TForm39 : public QDialog {
    Q_OBJECT
  public:
    explicit TForm39(QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;
};

extern TForm11* Form11;
