#pragma once
// SmartScan: the two hidden channels of the digital-modes window sweep their half of the
// passband (VARI2 0..1499 Hz, VARI3 1500..2999 Hz), stop on a signal, hold on it for up to
// 30 seconds and list the station when what it sent holds a CQ with a plausible call.
//
// Everything is timed by audio: the window hands in the number of samples the sound card
// has delivered, and a tick runs for every 21 ms of them, so a recording gives the same
// hits however fast it is played. The wall clock only writes the time at the head of a
// hit line. The window owns the controls; this class owns what they show.
#include "platform/clock.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace zel::digital {

// What the scanner needs of a modem channel (the main one and the two hidden ones).
class ScanModem {
  public:
    virtual ~ScanModem() = default;
    virtual int rxCarrier() const = 0;
    virtual void setRxCarrier(int hz) = 0;
    virtual int signalQuality() const = 0; // wSN, 0..37
    virtual bool transmitting() const = 0;
    virtual void setTransmitting(bool on) = 0;
    virtual void setReceiveRequested(bool on) = 0;
    virtual void setActive(bool on) = 0;
    virtual void setNet(bool on) = 0;
    virtual void setRxEnabled(bool on) = 0;
    virtual void setAfc(bool on) = 0;
    virtual void setAfcWidth(int hz) = 0;
    // In the measure of signalQuality(): dB over the noise in 2500 Hz, plus 26.
    virtual void setAfcLevel(int level) = 0;
    virtual int mode() const = 0;
    virtual void setMode(int mode) = 0;
    virtual double speed() const = 0;
    virtual void setSpeed(double baud) = 0;
};

// Any channel with the modem's properties (TMMVARI) seen as a ScanModem; header only, so the
// scanner stays free of the modem library and the window wraps its three channels.
template <class Modem> class ScanModemOf final : public ScanModem {
  public:
    explicit ScanModemOf(Modem& modem) : m_(modem) {}
    int rxCarrier() const override { return m_.wRxCarrier; }
    void setRxCarrier(int hz) override { m_.wRxCarrier = hz; }
    int signalQuality() const override { return m_.wSN; }
    bool transmitting() const override { return m_.bTX; }
    void setTransmitting(bool on) override { m_.bTX = on; }
    void setReceiveRequested(bool on) override { m_.bReqRX = on; }
    void setActive(bool on) override { m_.bActive = on; }
    void setNet(bool on) override { m_.bNET = on; }
    void setRxEnabled(bool on) override { m_.bRxEnabled = on; }
    void setAfc(bool on) override { m_.bAFC = on; }
    void setAfcWidth(int hz) override { m_.wAFCWidth = hz; }
    // The modem's own AFC level counts the signal over the noise in one symbol's bandwidth
    // (Es/N0), not in 2500 Hz: written as it stands, the scanner's 12 (-14 dB, its detection
    // threshold) would ask a PSK31 station for -7 dB, and the weaker stations the sweep stops
    // on would never be pulled in.
    void setAfcLevel(int level) override {
        const double baud = m_.dblSpeed;
        const double db = level - 26 + (baud > 0 ? 10.0 * std::log10(2500.0 / baud) : 0.0);
        m_.wAFCLevel = std::max(0, static_cast<int>(std::lround(db)));
    }
    int mode() const override { return m_.wMode; }
    void setMode(int mode) override { m_.wMode = mode; }
    double speed() const override { return m_.dblSpeed; }
    void setSpeed(double baud) override { m_.dblSpeed = baud; }

  private:
    Modem& m_;
};

enum TScannerState { ssScanning, ssConfirming, ssHold };

// One hidden channel's sweep. Times are audio sample counts.
struct TScannerCtx {
    int Id = 0;
    TScannerState State = ssScanning;
    int CurHz = 0;
    int MinHz = 0;
    int MaxHz = 0;
    int Direction = 1;
    int DwellCount = 0;
    QString Buffer; // call characters and blanks, the last 400
    int FreezeHz = 0;
    qint64 HoldStart = 0;
    bool SeenCQ = false;
    bool AfcLocked = false;
    int TargetHz = 0;
    qint64 LastUsefulRxAt = 0;
    int ConfirmHz = 0;
    int ConfirmTicks = 0;
};

// Round to the nearest whole number, halves to the even neighbour (37.5 -> 38, 122.5 -> 122).
int roundHalfEven(double value);
// The word test for a callsign heard in a CQ.
bool IsValidCallsign(const QString& word);
// Upper case, call characters kept, every other run one blank, trimmed.
QString NormalizeScanText(const QString& text);
// The call a CQ names, or empty.
QString ExtractCallFromCq(const QString& text);

// `text` without its last word when nothing has closed it yet: a call still arriving ("EA4X"
// of "EA4XYZ") passes the call test too.
QString ClosedScanText(const QString& text);
// The CQ's call once its closed words hold it twice, or empty: enough to end a hold.
QString CallHeardInCq(const QString& text);

// What a double-click on a hit line tunes and picks.
struct HitLinePick {
    int hz = 0;
    QString call;
};
HitLinePick pickFromHitLine(const QString& line);

class SmartScan : public QObject {
    Q_OBJECT
  public:
    static constexpr int kTickMs = 21;
    static constexpr int kBufferLimit = 400;

    // `sampleRate` is the rate of the sample counts handed to audioAdvanced (the card's).
    SmartScan(ScanModem& main, ScanModem& vari2, ScanModem& vari3, const Clock& clock, int sampleRate,
              QObject* parent = nullptr);

    // --- the window's life ---
    void FormCreate(); // settings, STSCN down and on, then the mode change for entry 0
    void FormShow();   // hit list emptied, RESET
    void FormClose();  // scanners stopped

    // --- the window's controls ---
    void BtnSCNClick(bool down);
    void SpeedButton17Click();          // "RESET"
    void SpeedButton18Click(bool down); // "HITS "
    // After the window wrote the main channel's wMode and filled CBSpeed.
    void CBModeChange(int modeEntry, int speedEntry);
    // After the window wrote the main channel's dblSpeed.
    void CBSpeedChange(int speedEntry);
    void Memo4SetNormalColor();
    void Memo4DblClick(const QString& line);
    // What the CAT panel calls when the rig moves: normal colours, list emptied.
    void resetHitList();

    // --- the channels and the audio ---
    void ScannerRxChar(int modemId, int nIndex, const QString& text);
    // The card has delivered `totalSamples` so far: runs every tick that is due. A count that
    // starts again from zero (a new card) continues the audio time.
    void audioAdvanced(qint64 totalSamples);
    void ScanTimerTimer(); // one tick

    // --- what the window shows ---
    bool running() const { return running_; }
    bool scanButtonDown() const { return scanButtonDown_; }
    bool scanButtonEnabled() const { return scanButtonEnabled_; }
    bool hitsButtonDown() const { return flashEnabled_; }
    const QStringList& hitLines() const { return hitLines_; }
    bool hitListVisible() const { return hitListVisible_; }
    bool hitListFlashing() const { return hitListFlashing_; } // lime with black text
    int bar1() const { return bar1_; }
    int bar2() const { return bar2_; }
    const TScannerCtx& scanner(int id) const { return id == 2 ? Scanner2 : Scanner3; }
    qint64 audioTime() const { return now_; }

    // Profile and settings, readable for the window and tests.
    int scanStepHz() const { return FScanStepHz; }
    int freqBucketHz() const { return FFreqBucketHz; }
    int mainCarrierGuardHz() const { return FMainCarrierGuardHz; }
    int confirmCharTicks() const { return FConfirmCharTicks; }
    int snrThresholdDb() const { return FSnrThresholdDb; }
    int FreqBucketKey(int hz) const;
    bool IsFreqIgnored(int hz) const;
    // Skips the bucket of `hz` for `seconds` of audio (a later end already stored is kept).
    void MarkFreqIgnored(int hz, int seconds);
    bool NearMainCarrier(int hz) const;

  signals:
    void hitListChanged();                // lines, visibility or colours
    void scanButtonChanged();             // STSCN down or enabled
    void barsChanged();                   // bar1, bar2
    void callPicked(const QString& call); // a double-clicked hit: first call pick
    void hitReported(const QString& call, int hz, int modemId);

  private:
    enum class ModeClass { None, Psk, Rtty };
    struct SpeedRow {
        int afcWidth, afcLevel, offsetDown, offsetUp, blankTicks;
    };

    ScanModem& modemOf(const TScannerCtx& s) const { return s.Id == 2 ? vari2_ : vari3_; }
    const SpeedRow* speedRow() const;
    int wholeSecondsSince(qint64 then) const;

    void ApplyScanProfile();
    void SyncScannerMode();
    void InitScanners();
    void StartScanners();
    void StopScanners();
    void SetSmartScan(bool on);
    void setTick(bool on);
    void blankDetection(int ticks);
    int NextScanFreq(TScannerCtx& s);
    int signalDb(const TScannerCtx& s) const;
    void ScanTick(TScannerCtx& s);
    void EnterConfirming(TScannerCtx& s);
    void leaveConfirming(TScannerCtx& s);
    // At `foundHz` when the channel's AFC has already found the signal, else the table's offset.
    void EnterHold(TScannerCtx& s, int foundHz = 0);
    void ExitHold(TScannerCtx& s, bool mark);
    void FreezeScanner(TScannerCtx& s);
    void ReportScanHit(const QString& call, int hz, int id);
    void updateBars();
    void clearHitLines();
    void setScanButton(bool down, bool enabled);

    ScanModem& main_;
    ScanModem& vari2_;
    ScanModem& vari3_;
    const Clock& clock_;
    int sampleRate_;

    TScannerCtx Scanner2;
    TScannerCtx Scanner3;

    int FScanDwellTicks = 1;
    int FScanStepHz = 5;
    int FSnrThresholdDb = -14;
    int FSnrBoostBackup = -14;
    int FSnrBoostTicks = 0;
    int FConfirmTicksRequired = 2;
    int FConfirmCharTicks = 150;
    int FMaxHoldSeconds = 30;
    int FMaxSilenceInHoldSec = 15;
    int FIgnoreFreqSeconds = 180;
    int FFreqBucketHz = 108;
    int FMainCarrierGuardHz = 39;
    int FRttyShiftHz = 0;
    bool flashEnabled_ = true; // FMemo4FlashEnabled
    bool FSmartScanWasActive = true;
    QHash<QString, qint64> FLastHit; // call -> audio time of its report
    QHash<int, qint64> FLastFreqHit; // bucket key -> end of its ignore time

    ModeClass modeClass_ = ModeClass::Psk;
    int speedEntry_ = 2;

    bool running_ = false;
    qint64 now_ = 0;
    qint64 ticks_ = 0;      // ticks run since the audio clock started
    qint64 tickOrigin_ = 0; // audio time the tick count is measured from
    qint64 lastTotal_ = 0;  // the count last handed in
    qint64 audioBase_ = 0;  // audio time at which the current count started

    bool scanButtonDown_ = false;
    bool scanButtonEnabled_ = true;
    QStringList hitLines_;
    bool hitListVisible_ = false;
    bool hitListFlashing_ = false;
    int bar1_ = 1499;
    int bar2_ = 1499;
};

} // namespace zel::digital
