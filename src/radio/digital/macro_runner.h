#pragma once
// The twelve macro buttons of the digital-modes window at work: sending a macro, the CQ loop
// of macro 1 (its countdown on the button, its cancel paths), AutoTime, and the button
// captions and colours. The window is reached only through MacroWindow, the macro texts
// only through MacroSource, so the whole behaviour runs without widgets.
#include "platform/app_context.h"
#include "radio/digital/macro_expansion.h"
#include "radio/digital/macro_set.h"
#include "radio/digital/macro_set_file.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <algorithm>
#include <array>

namespace zel {

class PskReporterClient;

// What a CQ report to PSK Reporter needs from the window and the station data.
struct MacroReportContext {
    bool reporting = false; // the " Activar" switch
    QString operatorCall;   // the main window's operator field
    QString stationCall;    // the station's own call
    QString locator;        // the station's own locator
    QString mode;           // the main window's mode text
    QString frequencyMHz;   // the main window's frequency field
};

// The digital-modes window as the macros see it. Whatever keys the rig goes through the
// window's own transmit path, so every way out of a transmission unkeys it.
class MacroWindow {
  public:
    virtual ~MacroWindow() = default;

    // Adds text at the end of the transmit pane (the part already sent stays marked, the
    // caret goes to the end, the pane takes the focus).
    virtual void appendToTransmitPane(const QString& text) = 0;
    // Empties the transmit pane and forgets what of it was sent, so text appended next
    // goes out whole.
    virtual void clearTransmitPane() = 0;

    virtual bool isTransmitting() const = 0; // the modem's bTX
    virtual void startTransmit() = 0;        // bTX := true
    virtual void requestReceive() = 0;       // bReqRX := true
    // A click on BtnTX; the window's handler asks MacroRunner::txButtonClicked first.
    virtual void clickTxButton() = 0;
    virtual QString txButtonCaption() const = 0;
    virtual void setTxButtonCaption(const QString& caption) = 0;

    // Push-to-talk through the CAT link and the link's state.
    virtual bool pttByCat() const = 0;
    virtual bool catConnected() const = 0;
    // Puts the rig back on receive, but only from a keying of the program's own that no
    // transmission uses any more: a rig that something else keyed is left transmitting.
    virtual void setRigReceive() = 0;

    // The QSO fields of the window and the main window's exchange field.
    virtual void clearQsoFields() = 0;

    // Macro button k (1-12): caption, panel (background) and font colour.
    virtual void showMacroButton(int k, const QString& caption, MacroColor panel, MacroColor font) = 0;
    // The key label over macro k (2-12) turns red; the window's signal tick restores it.
    virtual void setKeyPanelRed(int k) = 0;

    // The values the tags take now (the date and the version are filled in by the runner).
    virtual MacroValues macroValues() const = 0;
    virtual MacroReportContext reportContext() const = 0;
};

// Where the macro texts and AUTO TIME are kept: the macro editor.
class MacroSource {
  public:
    virtual ~MacroSource() = default;
    // Macro k's text as it stands now, each line followed by CR LF.
    virtual QString macroText(int k) const = 0;
    virtual QString autoTimeText() const = 0;
};

class MacroRunner : public QObject {
    Q_OBJECT
  public:
    explicit MacroRunner(AppContext& ctx, QObject* parent = nullptr);

    void attachWindow(MacroWindow* window);
    void setSource(MacroSource* source) { source_ = source; }
    void setReporter(PskReporterClient* reporter) { reporter_ = reporter; }

    // A left click on macro button k (1-12), or its function key.
    void sendMacro(int k);
    void SpeedButton1Click() { sendMacro(1); }

    // Automatic mode of macro 1.
    void MacroAuto();
    void RestAuto();
    void Timer4Timer();
    bool autoRunning() const { return Timer4.isActive(); }
    int cuentaAuto() const { return cuentaAuto_; }
    int AutoTime() const { return autoTime_; }
    // A second at least: a count that starts at 0 would run below it and never repeat.
    void setAutoTime(int seconds) { autoTime_ = std::max(1, seconds); }

    // Called first by the window's BtnTX click: true when it was the automatic mode's cancel
    // and the click is done.
    bool txButtonClicked();
    // A click in the receive or transmit pane: true when it cancelled the automatic mode.
    bool paneClicked();
    // A left press on the narrow spectrum view.
    void viewPressed();
    // The window's other controls (modem switch, mode, speed, calling frequency, memories)
    // stop a running automatic mode by clicking BtnTX.
    void stopAutoRepeat();
    // The window's transmitter went to transmit: a CQ sent now is reported.
    void transmissionKeyed();
    // The transmitter would not key (a refused CAT keying, a port that cannot be raised, a
    // rig something else keyed): no CQ is reported, and the automatic mode ends as when the
    // link is down, leaving what was not sent in the pane.
    void keyingRefused();

    // Each show of the window: AutoTime from the editor, the button colours from the
    // default set in the program folder (`styleName` decides the fallback font colour).
    void windowShown(const QString& styleName);

    // The buttons as the editor sets them (`ponbotones`).
    void setCaption(int k, const QString& caption);
    void setColours(int k, MacroColor panel, MacroColor font);
    QString caption(int k) const;
    // The colours macro k is set to (the default set, or the editor), which the set files
    // keep; the countdown's colours on macro 1 are only shown.
    MacroColor panelColour(int k) const;
    MacroColor fontColour(int k) const;
    // The colours on the button now.
    MacroColor shownPanel(int k) const;
    MacroColor shownFont(int k) const;
    QString shownCaption(int k) const;
    // The tooltip of macro button k: its text now.
    QString hint(int k) const;

    // The lines of the default set as read at the last show.
    const QStringList& Memo3() const { return memo3_; }

    QTimer Timer4;

  private:
    struct Button {
        QString caption;
        MacroColor panel;
        MacroColor font;
        QString shownCaption;
        MacroColor shownPanel;
        MacroColor shownFont;
    };

    bool catAllowsSending();
    // Sends macro 1 without its cancel press; false when the CAT link stopped it.
    bool runMacroOne();
    void runPlan(const MacroPlan& plan, const MacroValues& values);
    void reportCq();
    // The cancel paths: automatic mode off, macro 1 back to its colours of the default set.
    void cancelAuto(bool returnToReceive);
    void restoreMacroOneColours();
    MacroValues currentValues() const;
    void show(int k);
    void showMacroOne(const QString& caption, MacroColor panel, MacroColor font);

    AppContext& ctx_;
    MacroWindow* window_ = nullptr;
    MacroSource* source_ = nullptr;
    PskReporterClient* reporter_ = nullptr;
    std::array<Button, kMacroCount> buttons_;
    QStringList memo3_;
    QString styleName_ = QStringLiteral("Windows");
    int autoTime_ = 10;
    int cuentaAuto_ = 0;
    // A CQ macro was sent and its report waits for the transmitter to key.
    bool cqAwaitsKeying_ = false;
    int refusals_ = 0;
};

} // namespace zel
