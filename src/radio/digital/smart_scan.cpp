/*
 * Runs the two hidden sweep channels and the text tests that pull a call out of a CQ. Sample
 * counts from the window enter through audioAdvanced, which fires ScanTimerTimer once per 21 ms of
 * audio; unless the main channel transmits, each tick moves Scanner2 and Scanner3 through
 * scanning, confirming and hold in ScanTick, while ScannerRxChar feeds decoded characters into the
 * scanner's buffer. A hold ends through CallHeardInCq or ExtractCallFromCq, and ReportScanHit
 * appends a hit line and emits hitReported. Both scanners share the SNR threshold with its
 * blanking count, the bucketed ignore table and the per-call report times, so one scanner's exit
 * changes the other's detection. The mode, speed and reset controls rebuild the profile from the
 * main channel and restart the sweep through InitScanners.
 */
#include "radio/digital/smart_scan.h"

#include <QStringView>

#include <algorithm>
#include <cmath>

namespace zel::digital {

namespace {

// Both edges of each half are reachable: NextScanFreq and ExitHold clamp onto them and turn the
// sweep round there.
constexpr int kLowerMinHz = 0;
constexpr int kLowerMaxHz = 1499;
constexpr int kUpperMinHz = 1500;
constexpr int kUpperMaxHz = 2999;
constexpr int kSweepLimit = 400; // candidates looked at in one step
constexpr int kBlankedDb = 1000; // above any signal the channels report

// Only ASCII digits, upper-case letters and the slash; callers upper-case first, so lower-case
// input counts only after toUpper.
bool isCallChar(QChar c) {
    return c == u'/' || (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z');
}
bool isLetter(QChar c) {
    return c >= u'A' && c <= u'Z';
}
bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isAlnum(QStringView s) {
    return std::all_of(s.begin(), s.end(), [](QChar c) { return isLetter(c) || isDigit(c); });
}

} // namespace

// Worked: 37.5 has floor 37, odd, so 38; 122.5 has floor 122, even, so 122; -2.5 has floor -3,
// odd, so -2.
int roundHalfEven(double value) {
    const double floor = std::floor(value);
    const double rest = value - floor;
    double result = floor;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(floor, 2.0) != 0.0)) result = floor + 1.0;
    return static_cast<int>(result);
}

// Worked: "EA4XYZ/P" splits into main "EA4XYZ" and extra "P"; the digit 4 followed by X puts the
// last letter run at X, three letters long, and the one-character alphanumeric extra passes.
bool IsValidCallsign(const QString& word) {
    if (word.size() < 3 || word.size() > 12) return false;
    QStringView main(word);
    QStringView extra;
    const qsizetype slash = word.indexOf(u'/');
    if (slash >= 0) {
        const QStringView before = QStringView(word).left(slash);
        const QStringView after = QStringView(word).mid(slash + 1);
        // On equal lengths the part before the slash is the main one; a second slash stays in a
        // part and fails the alphanumeric test.
        main = after.size() > before.size() ? after : before;
        extra = after.size() > before.size() ? before : after;
    }
    if (main.size() < 3 || main.size() > 7 || !isAlnum(main)) return false;
    // A leading digit needs a letter second and at least four characters, so "4XY" fails and
    // "4X1A" goes on.
    if (isDigit(main[0]) && (main.size() < 4 || !isLetter(main[1]))) return false;
    qsizetype lastLetter = -1;
    // Finds the last digit-to-letter step; a main part with no such step, such as "ABC" or "123",
    // is no call.
    for (qsizetype i = 0; i + 1 < main.size(); ++i)
        if (isDigit(main[i]) && isLetter(main[i + 1])) lastLetter = i + 1;
    if (lastLetter < 0) return false;
    qsizetype run = 0;
    while (lastLetter + run < main.size() && isLetter(main[lastLetter + run]))
        ++run;
    if (run < 1 || run > 4) return false;
    // An empty extra passes, since std::all_of is true on an empty range.
    return extra.size() <= 4 && isAlnum(extra);
}

// Worked: "cq,  de ea4xyz k" gives "CQ DE EA4XYZ K"; leading runs write nothing and a trailing run
// is never written.
QString NormalizeScanText(const QString& text) {
    const QString upper = text.toUpper();
    QString out;
    out.reserve(upper.size());
    bool gap = false;
    for (QChar c : upper) {
        if (isCallChar(c)) {
            if (gap && !out.isEmpty()) out += u' ';
            gap = false;
            out += c;
        } else {
            gap = true;
        }
    }
    return out;
}

QString ExtractCallFromCq(const QString& text) {
    const QStringList words = NormalizeScanText(text).split(u' ', Qt::SkipEmptyParts);
    if (words.size() < 2) return {};
    // Keeps the longest run of consecutive CQ words; on equal runs the first wins, since the test
    // is strictly greater.
    qsizetype bestStart = -1, bestLength = 0;
    for (qsizetype i = 0; i < words.size();) {
        if (words[i] != QLatin1String("CQ")) {
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < words.size() && words[j] == QLatin1String("CQ"))
            ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    if (bestStart < 0) return {};
    // Any DX, CONTEST or word containing TEST widens the search after the CQ run from 8 to 12
    // words.
    const bool contest = std::any_of(words.begin(), words.end(), [](const QString& w) {
        return w == QLatin1String("DX") || w == QLatin1String("CONTEST") || w.contains(QLatin1String("TEST"));
    });
    const qsizetype first = bestStart + bestLength;
    // Worked: "CQ CQ DE EA4XYZ EA4XYZ K" has its run at 0 of length 2, so first is 2 and last is
    // min(10, 5) = 5; a run ending the text makes first greater than last, and neither loop runs.
    const qsizetype last = std::min<qsizetype>(first + (contest ? 12 : 8), words.size() - 1);
    // A call right after DE wins over any earlier word that also passes the call test; the second
    // loop takes the first such word up to and including index last.
    for (qsizetype i = first; i < last; ++i)
        if (words[i] == QLatin1String("DE") && IsValidCallsign(words[i + 1])) return words[i + 1];
    for (qsizetype i = first; i <= last; ++i)
        if (IsValidCallsign(words[i])) return words[i];
    return {};
}

// Worked: "CQ DE EA4X" gives "CQ DE " while "EA4X" may still grow; text ending in a blank or other
// separator comes back whole.
QString ClosedScanText(const QString& text) {
    qsizetype end = text.size();
    while (end > 0 && isCallChar(text[end - 1].toUpper()))
        --end;
    return text.left(end);
}

QString CallHeardInCq(const QString& text) {
    const QString closed = ClosedScanText(text);
    const QString call = ExtractCallFromCq(closed);
    if (call.isEmpty()) return {};
    // A second copy, letter for letter, before the call is trusted: one garbled character in
    // a weak station's only copy would otherwise list a call nobody sent.
    const QStringList words = NormalizeScanText(closed).split(u' ', Qt::SkipEmptyParts);
    return words.count(call) >= 2 ? call : QString();
}

// Splits the line ReportScanHit writes, such as "hh:mm:ss | EA4XYZ | 1024 Hz | VARI2", into 1024
// and "EA4XYZ"; a frequency that does not parse gives 0.
HitLinePick pickFromHitLine(const QString& line) {
    const QStringList parts = line.split(u'|');
    if (parts.size() < 3) return {};
    HitLinePick pick;
    QString hz = parts[2];
    hz.remove(QLatin1String("Hz"));
    bool ok = false;
    const int value = hz.trimmed().toInt(&ok);
    pick.hz = ok ? value : 0;
    pick.call = parts[1].trimmed();
    return pick;
}

// A rate of zero or less becomes 8000, so the sample-to-second divisions never divide by zero.
SmartScan::SmartScan(ScanModem& main, ScanModem& vari2, ScanModem& vari3, const Clock& clock, int sampleRate,
                     QObject* parent)
    : QObject(parent), main_(main), vari2_(vari2), vari3_(vari3), clock_(clock),
      sampleRate_(sampleRate > 0 ? sampleRate : 8000) {
    Scanner2.Id = 2;
    Scanner2.MinHz = kLowerMinHz;
    Scanner2.MaxHz = kLowerMaxHz;
    Scanner3.Id = 3;
    Scanner3.MinHz = kUpperMinHz;
    Scanner3.MaxHz = kUpperMaxHz;
    Scanner3.CurHz = kUpperMinHz;
}

// --- profile and tables ---

const SmartScan::SpeedRow* SmartScan::speedRow() const {
    // Columns follow SpeedRow: afcWidth, afcLevel, offsetDown, offsetUp, blankTicks.
    static const SpeedRow rtty[] = {
        {90, 10, -130, 130, 23},
        {150, 10, -160, 160, 25},
        {220, 10, -195, 192, 27},
    };
    static const SpeedRow psk[] = {
        {32, 12, -10, 10, 14},  {40, 12, -12, 12, 14},  {62, 12, -19, 19, 15},    {124, 12, -38, 38, 19},
        {186, 12, -56, 56, 23}, {250, 12, -75, 75, 26}, {500, 12, -150, 150, 41},
    };
    // The entry is clamped into the table, so an out-of-range speed entry takes the first or last
    // row; ModeClass::None gives nullptr, and each caller then skips the table.
    if (modeClass_ == ModeClass::Rtty) return &rtty[std::clamp(speedEntry_, 0, 2)];
    if (modeClass_ == ModeClass::Psk) return &psk[std::clamp(speedEntry_, 0, 6)];
    return nullptr;
}

void SmartScan::ApplyScanProfile() {
    // The speed is the channel's at this moment; a later speed change keeps the profile.
    const double speed = main_.speed();
    if (modeClass_ == ModeClass::Rtty) {
        FFreqBucketHz = 300;
        FRttyShiftHz = 170;
        // Worked at 45.45 baud: (45.45 + 170) / 2 = 107.725 rounds to 108, plus 30 gives 138;
        // NearMainCarrier adds half the 170 Hz shift, 85, for 223.
        FMainCarrierGuardHz = roundHalfEven((speed + 170.0) / 2.0) + 30;
        FConfirmCharTicks = 100;
        FScanStepHz = 8;
    } else {
        // speed x 1.2 as speed x 6 / 5, so 31.25 baud gives exactly 37.5 and rounds to even.
        FFreqBucketHz = std::max(100, roundHalfEven(speed * 6.0 / 5.0) + 70);
        // Worked at 31.25 baud: the bucket is 38 + 70 = 108 and the guard is round(18.75) = 19,
        // plus 20, giving 39, the same as the fields' starting values.
        FMainCarrierGuardHz = roundHalfEven(speed * 3.0 / 5.0) + 20;
        FRttyShiftHz = 0;
        FConfirmCharTicks = 150;
        FScanStepHz = 5;
    }
    // The threshold and its backup are both reset, so a profile change also ends any blanking in
    // progress.
    FSnrThresholdDb = -14;
    FSnrBoostBackup = -14;
    FConfirmTicksRequired = 2;
    FMaxSilenceInHoldSec = 15;
}

void SmartScan::SyncScannerMode() {
    // The hidden channels take the main channel's mode and speed as they stand at this call.
    for (ScanModem* m : {&vari2_, &vari3_}) {
        m->setMode(main_.mode());
        m->setSpeed(main_.speed());
    }
}

// --- life of the scanners ---

void SmartScan::InitScanners() {
    // Each scanner restarts at the bottom of its half sweeping upward, with an empty buffer and
    // AFC off.
    for (TScannerCtx* s : {&Scanner2, &Scanner3}) {
        s->CurHz = s->MinHz;
        s->State = ssScanning;
        s->DwellCount = 0;
        s->Direction = 1;
        s->Buffer.clear();
        s->FreezeHz = 0;
        s->SeenCQ = false;
        s->AfcLocked = false;
        s->ConfirmHz = 0;
        s->ConfirmTicks = 0;
        ScanModem& m = modemOf(*s);
        m.setTransmitting(false);
        m.setReceiveRequested(true);
        m.setActive(true);
        m.setNet(false);
        m.setRxEnabled(true);
        m.setAfc(false);
        m.setRxCarrier(s->CurHz);
    }
    // Clearing the count and restoring the threshold ends any blanking left over from before the
    // restart.
    FSnrBoostTicks = 0;
    FSnrThresholdDb = FSnrBoostBackup;
    Memo4SetNormalColor();
}

void SmartScan::setTick(bool on) {
    // Only a change from stopped to running rebases the tick count on the current audio time, so
    // missed ticks are not run in a burst; switching on while running changes nothing.
    if (on && !running_) {
        tickOrigin_ = now_;
        ticks_ = 0;
    }
    running_ = on;
}

void SmartScan::StartScanners() {
    InitScanners();
    SyncScannerMode();
    setTick(true);
}

void SmartScan::StopScanners() {
    setTick(false);
    for (ScanModem* m : {&vari2_, &vari3_}) {
        m->setActive(false);
        m->setAfc(false);
    }
}

// Switching off forgets the ignored buckets and the hit lines and puts both bars at 1499.
void SmartScan::SetSmartScan(bool on) {
    if (on) {
        hitListVisible_ = true;
        bar1_ = 0;
        bar2_ = 0;
        StartScanners();
    } else {
        StopScanners();
        FLastFreqHit.clear();
        hitLines_.clear();
        hitListVisible_ = false;
        bar1_ = kLowerMaxHz;
        bar2_ = kLowerMaxHz;
    }
    emit hitListChanged();
    emit barsChanged();
}

void SmartScan::setScanButton(bool down, bool enabled) {
    // Emits only on a real change of either flag.
    if (down == scanButtonDown_ && enabled == scanButtonEnabled_) return;
    scanButtonDown_ = down;
    scanButtonEnabled_ = enabled;
    emit scanButtonChanged();
}

void SmartScan::FormCreate() {
    Scanner2.CurHz = kLowerMinHz;
    Scanner3.CurHz = kUpperMinHz;
    vari2_.setRxCarrier(kLowerMinHz);
    vari3_.setRxCarrier(kUpperMinHz);
    FSmartScanWasActive = true;
    setScanButton(true, true);
    SetSmartScan(true);
    // Entry 0 selects PSK with speed entry 2; FSmartScanWasActive was set just above, so the mode
    // change switches scanning back on.
    CBModeChange(0, 2);
}

void SmartScan::FormShow() {
    clearHitLines();
    SpeedButton17Click();
}

void SmartScan::FormClose() {
    StopScanners();
}

// --- controls ---

void SmartScan::BtnSCNClick(bool down) {
    // Unlike setScanButton, this emits scanButtonChanged even when the state did not change.
    scanButtonDown_ = down;
    FSmartScanWasActive = down;
    SetSmartScan(down);
    emit scanButtonChanged();
}

void SmartScan::SpeedButton17Click() {
    // Stopping and restarting the tick rebases the tick count on the current audio time; the
    // restart happens only while STSCN is down.
    setTick(false);
    FLastFreqHit.clear();
    FLastHit.clear();
    InitScanners();
    SyncScannerMode();
    if (scanButtonDown_) setTick(true);
    Memo4SetNormalColor();
}

void SmartScan::SpeedButton18Click(bool down) {
    flashEnabled_ = down;
    if (!down) Memo4SetNormalColor();
}

void SmartScan::CBModeChange(int modeEntry, int speedEntry) {
    clearHitLines();
    SpeedButton17Click();
    SyncScannerMode();
    speedEntry_ = speedEntry;
    // An entry outside 0..2 switches scanning off and disables STSCN, but records whether it was
    // on, so a later valid entry restores it.
    if (modeEntry < 0 || modeEntry > 2) {
        FSmartScanWasActive = scanButtonDown_ || running_;
        modeClass_ = ModeClass::None;
        SetSmartScan(false);
        setScanButton(false, false);
        return;
    }
    // Entry 0 is PSK; entries 1 and 2 both use the RTTY profile.
    modeClass_ = modeEntry == 0 ? ModeClass::Psk : ModeClass::Rtty;
    ApplyScanProfile();
    SyncScannerMode();
    if (FSmartScanWasActive) {
        setScanButton(true, true);
        SetSmartScan(true);
    } else {
        setScanButton(scanButtonDown_, true);
        SetSmartScan(scanButtonDown_);
    }
}

void SmartScan::CBSpeedChange(int speedEntry) {
    // Only the table row follows the new entry; bucket, guard and step keep the values
    // ApplyScanProfile last derived.
    speedEntry_ = speedEntry;
    SpeedButton17Click();
    SyncScannerMode();
    FLastFreqHit.clear();
    clearHitLines();
}

void SmartScan::Memo4SetNormalColor() {
    if (!hitListFlashing_) return;
    hitListFlashing_ = false;
    emit hitListChanged();
}

void SmartScan::clearHitLines() {
    if (hitLines_.isEmpty()) return;
    hitLines_.clear();
    emit hitListChanged();
}

void SmartScan::resetHitList() {
    Memo4SetNormalColor();
    clearHitLines();
}

void SmartScan::Memo4DblClick(const QString& line) {
    const HitLinePick pick = pickFromHitLine(line);
    // A frequency of 0 from an unparsed line leaves the main carrier alone; calls of two
    // characters or fewer are not passed on.
    if (pick.hz > 0) main_.setRxCarrier(pick.hz);
    if (pick.call.size() > 2) emit callPicked(pick.call);
}

// --- time ---

void SmartScan::audioAdvanced(qint64 totalSamples) {
    // A count that goes back means a new sound card or stream started from zero: the audio
    // time carries on from where it was, so holds and ignore times neither freeze nor jump.
    if (totalSamples < lastTotal_) audioBase_ += lastTotal_;
    lastTotal_ = totalSamples;
    const qint64 audio = audioBase_ + totalSamples;
    while (running_) {
        // The due time is computed from the whole tick count, so rounding never accumulates: at
        // 11025 Hz tick 1 falls at 231 samples and tick 2 at 463, not 462.
        const qint64 due = tickOrigin_ + (ticks_ + 1) * kTickMs * sampleRate_ / 1000;
        if (due > audio) break;
        ++ticks_;
        now_ = due;
        ScanTimerTimer();
    }
    // Ticks set now_ to their exact due time; afterwards it advances to the audio handed in and
    // never goes back.
    now_ = std::max(now_, audio);
}

int SmartScan::wholeSecondsSince(qint64 then) const {
    // Truncates: 23999 samples at 8000 Hz count as 2 seconds.
    return static_cast<int>((now_ - then) / sampleRate_);
}

void SmartScan::ScanTimerTimer() {
    // While the main channel transmits, ticks are still counted in audioAdvanced but do nothing,
    // so blanking and hold timers measured in ticks pause.
    if (main_.transmitting()) return;
    if (const SpeedRow* row = speedRow()) {
        for (ScanModem* m : {&vari2_, &vari3_}) {
            // The table's AFC width and level are pushed on every tick, overriding whatever else
            // wrote them.
            m->setAfcWidth(row->afcWidth);
            m->setAfcLevel(row->afcLevel);
        }
    }
    // When the blanking count reaches zero the threshold returns to the backup, and then stays
    // reset on every later tick.
    if (FSnrBoostTicks > 0) --FSnrBoostTicks;
    if (FSnrBoostTicks == 0) FSnrThresholdDb = FSnrBoostBackup;
    ScanTick(Scanner2);
    ScanTick(Scanner3);
    updateBars();
}

void SmartScan::updateBars() {
    const int b1 = std::clamp(vari2_.rxCarrier(), 0, kLowerMaxHz);
    // The second bar shows VARI3's place within its own half, so 1500 Hz reads as 0.
    const int b2 = std::clamp(vari3_.rxCarrier() - kUpperMinHz, 0, kLowerMaxHz);
    if (b1 == bar1_ && b2 == bar2_) return;
    bar1_ = b1;
    bar2_ = b2;
    emit barsChanged();
}

// --- detection ---

void SmartScan::blankDetection(int ticks) {
    // Set, not added to: however many frequencies a sweep skips, the threshold stays
    // within reach of the backup and never wraps round to a value noise would pass.
    FSnrThresholdDb = FSnrBoostBackup + kBlankedDb;
    FSnrBoostTicks = ticks;
}

int SmartScan::FreqBucketKey(int hz) const {
    if (FFreqBucketHz <= 0) return hz;
    // Worked with a 108 Hz bucket: 1000 Hz gives 9 x 108 - 54 = 918, and 1050 Hz gives 10 x 108 -
    // 54 = 1026; a bucket of zero or less leaves the frequency as its own key.
    return FFreqBucketHz * roundHalfEven(double(hz) / FFreqBucketHz) - FFreqBucketHz / 2;
}

void SmartScan::MarkFreqIgnored(int hz, int seconds) {
    const int key = FreqBucketKey(hz);
    // Worked: 180 seconds at 8000 Hz ends 1,440,000 samples from now.
    const qint64 until = now_ + qint64(seconds) * sampleRate_;
    auto it = FLastFreqHit.find(key);
    if (it == FLastFreqHit.end() || *it < until) FLastFreqHit.insert(key, until);
}

bool SmartScan::IsFreqIgnored(int hz) const {
    const auto it = FLastFreqHit.constFind(FreqBucketKey(hz));
    // Expired entries stay in the table but no longer match.
    return it != FLastFreqHit.constEnd() && now_ < *it;
}

bool SmartScan::NearMainCarrier(int hz) const {
    const int carrier = main_.rxCarrier();
    // A main carrier below 1 Hz turns the guard off.
    if (carrier < 1) return false;
    int guard = FMainCarrierGuardHz;
    if (modeClass_ == ModeClass::Rtty) guard += FRttyShiftHz / 2;
    return std::abs(hz - carrier) <= guard;
}

int SmartScan::NextScanFreq(TScannerCtx& s) {
    int candidate = s.CurHz;
    // Steps in the current direction and turns at either edge; ignored or guarded candidates are
    // skipped, and after 400 tries the last one is returned regardless.
    for (int i = 1; i <= kSweepLimit; ++i) {
        candidate += s.Direction * FScanStepHz;
        if (candidate >= s.MaxHz) {
            candidate = s.MaxHz;
            s.Direction = -1;
        } else if (candidate <= s.MinHz) {
            candidate = s.MinHz;
            s.Direction = 1;
        }
        const bool ignored = IsFreqIgnored(candidate);
        // Each ignored candidate restarts blanking for ceil(bucket / step) ticks: 108 Hz at 5 Hz
        // steps gives 22 ticks, about 110 Hz of sweep past the bucket before detection works
        // again.
        if (ignored) blankDetection(std::max(1, (FFreqBucketHz + FScanStepHz - 1) / FScanStepHz));
        if ((ignored || NearMainCarrier(candidate)) && i < kSweepLimit) continue;
        return candidate;
    }
    return candidate;
}

int SmartScan::signalDb(const TScannerCtx& s) const {
    const int sn = modemOf(s).signalQuality();
    // Values in 0..37 become dB over the noise, so 12 gives -14, the default threshold; other
    // values pass through unchanged.
    return sn >= 0 && sn <= 37 ? sn - 26 : sn;
}

void SmartScan::ScanTick(TScannerCtx& s) {
    ScanModem& m = modemOf(s);
    switch (s.State) {
    case ssScanning:
        // With FScanDwellTicks at 1 the sweep moves on every tick.
        if (++s.DwellCount < FScanDwellTicks) return;
        s.DwellCount = 0;
        s.CurHz = NextScanFreq(s);
        m.setRxCarrier(s.CurHz);
        // Detection compares with the shared threshold, which blanking raises 1000 dB above the
        // backup.
        if (signalDb(s) >= FSnrThresholdDb) EnterConfirming(s);
        return;
    case ssConfirming: {
        const int c = s.ConfirmTicks;
        // With FConfirmTicksRequired at 2 the signal is checked on the two ticks after entry; from
        // the third tick on it is no longer read, and one buffered character moves to hold.
        if (c > FConfirmTicksRequired) {
            if (s.Buffer.isEmpty()) {
                s.ConfirmTicks = c + 1;
                // The empty-buffer wait lasts from count 3 to 152: about 149 ticks, roughly 3.1 s
                // of audio in PSK, or 2.1 s with RTTY's 100.
                if (s.ConfirmTicks >= FConfirmTicksRequired + FConfirmCharTicks) {
                    s.Buffer.clear();
                    leaveConfirming(s);
                }
            } else {
                // In PSK the channel's AFC, on since the second tick, has as a rule found the
                // signal's centre by now: hold there. The table's offset from where the sweep
                // stopped falls short on these channels, which notice a PSK signal 50..60 Hz
                // away; it lands a baud beside the signal, where the decoder can stay locked
                // on the wrong place for the whole hold. (An RTTY signal lies beyond the AFC's
                // width from that point, so there the table's place is the better one.)
                const int found = m.rxCarrier();
                if (modeClass_ == ModeClass::Psk && found != s.ConfirmHz) {
                    EnterHold(s, found);
                } else {
                    m.setRxCarrier(s.ConfirmHz);
                    EnterHold(s);
                }
            }
        } else if (signalDb(s) < FSnrThresholdDb) {
            leaveConfirming(s);
        } else {
            // Reaching the required count turns AFC on and empties the buffer, so only characters
            // decoded after that can lead to a hold.
            s.ConfirmTicks = c + 1;
            if (s.ConfirmTicks == FConfirmTicksRequired) {
                m.setAfc(true);
                s.Buffer.clear();
                s.LastUsefulRxAt = now_;
            }
        }
        return;
    }
    case ssHold:
        // Until locked, the hold follows the AFC carrier every tick; after 3 whole seconds, or at
        // the first useful character in ScannerRxChar, that place becomes the target and the
        // per-tick freeze stops.
        if (!s.AfcLocked) {
            FreezeScanner(s);
            if (wholeSecondsSince(s.HoldStart) >= 3) {
                s.TargetHz = s.FreezeHz;
                s.AfcLocked = true;
            }
        }
        // The channel notices a station from further than half a bucket, so the sweep can stop
        // beside a listed one and the AFC then pulls the hold onto it: nothing new to hear
        // there, and the sweep goes on past it.
        if (wholeSecondsSince(s.LastUsefulRxAt) >= FMaxSilenceInHoldSec || IsFreqIgnored(m.rxCarrier())) {
            FreezeScanner(s);
            ExitHold(s, false);
            return;
        }
        // The hold lasts until the station's call has been heard twice after its CQ, or at
        // most FMaxHoldSeconds: staying on a station already known only keeps the channel
        // from the others in its half.
        if (const QString heard = s.SeenCQ ? CallHeardInCq(s.Buffer) : QString();
            !heard.isEmpty() || wholeSecondsSince(s.HoldStart) >= FMaxHoldSeconds) {
            FreezeScanner(s);
            // At the time limit a call heard only once is still reported when a CQ came in;
            // without a CQ the hold ends unmarked.
            const QString call = !heard.isEmpty() ? heard
                                 : s.SeenCQ       ? ExtractCallFromCq(ClosedScanText(s.Buffer))
                                                  : QString();
            if (!call.isEmpty()) {
                // The reported frequency is the carrier just frozen, clamped into the scanner's
                // half.
                ReportScanHit(call, s.FreezeHz, s.Id);
                ExitHold(s, true);
            } else {
                ExitHold(s, false);
            }
        }
        return;
    }
}

void SmartScan::EnterConfirming(TScannerCtx& s) {
    // The receiver starts afresh where the sweep stopped: while the carrier moved every tick its
    // decoder only tracked noise, and a phase loop or symbol clock caught on that can keep a
    // hold decoding nonsense from a station it sits right on.
    ScanModem& m = modemOf(s);
    m.setActive(false);
    m.setActive(true);
    s.State = ssConfirming;
    // ConfirmHz keeps the place where the sweep stopped; EnterHold returns there unless PSK's AFC
    // has moved away from it.
    s.ConfirmHz = s.CurHz;
    s.ConfirmTicks = 1;
}

void SmartScan::leaveConfirming(TScannerCtx& s) {
    s.State = ssScanning;
    s.ConfirmTicks = 0;
    s.ConfirmHz = 0;
    modemOf(s).setAfc(false);
}

void SmartScan::EnterHold(TScannerCtx& s, int foundHz) {
    if (s.State == ssHold) return;
    s.FreezeHz = s.CurHz;
    // Worked with the PSK row {62, 12, -19, 19, 15}: an upward sweep stopped at 1000 Hz holds at
    // 1000 + 5 + 19 = 1024.
    if (foundHz > 0)
        s.CurHz = std::clamp(foundHz, s.MinHz, s.MaxHz);
    else if (const SpeedRow* row = speedRow())
        s.CurHz = s.FreezeHz + FScanStepHz + (s.Direction < 0 ? row->offsetDown : row->offsetUp);
    s.State = ssHold;
    s.FreezeHz = s.CurHz;
    s.AfcLocked = false;
    // Both hold timers start here, so the 15-second silence and 30-second limit count from entry.
    s.LastUsefulRxAt = now_;
    s.HoldStart = now_;
    s.Buffer.clear();
    s.SeenCQ = false;
    ScanModem& m = modemOf(s);
    m.setRxCarrier(s.CurHz);
    m.setAfc(true);
}

void SmartScan::ExitHold(TScannerCtx& s, bool mark) {
    modemOf(s).setAfc(false);
    FSnrBoostTicks = 0;
    // Only a hold that found a call marks its bucket; silence, a time-out without a call and
    // drifting onto a listed bucket leave the table unchanged.
    if (mark) MarkFreqIgnored(s.FreezeHz, FIgnoreFreqSeconds);
    // The threshold is shared, so this blanking also stops the other scanner from detecting for
    // the row's blankTicks; with no row, the count cleared above restores the threshold on the
    // next tick.
    if (const SpeedRow* row = speedRow()) blankDetection(row->blankTicks);
    // The sweep resumes where the hold ended; at or past an edge it is clamped and turned round.
    if (s.CurHz >= s.MaxHz) {
        s.CurHz = s.MaxHz;
        s.Direction = -1;
    } else if (s.CurHz <= s.MinHz) {
        s.CurHz = s.MinHz;
        s.Direction = 1;
    }
    s.State = ssScanning;
    s.Buffer.clear();
    s.DwellCount = 0;
    s.ConfirmTicks = 0;
    s.ConfirmHz = 0;
}

void SmartScan::FreezeScanner(TScannerCtx& s) {
    const int carrier = modemOf(s).rxCarrier();
    if (carrier <= 0) return;
    s.CurHz = std::clamp(carrier, s.MinHz, s.MaxHz);
    s.FreezeHz = s.CurHz;
}

void SmartScan::ScannerRxChar(int modemId, int nIndex, const QString& text) {
    // Only index 0 of channels 2 and 3 feeds a scanner; strings that upper-case to anything other
    // than one character are dropped.
    if (nIndex != 0 || (modemId != 2 && modemId != 3)) return;
    TScannerCtx& s = modemId == 2 ? Scanner2 : Scanner3;
    const QString upper = text.toUpper();
    if (upper.size() != 1) return;
    const QChar c = upper[0];
    if (c == u'\n' || c == u'\b' || c == u'\r') return;
    if (s.State == ssScanning) return;
    // Only call characters and blanks count as reception: anything else neither reaches the buffer
    // nor postpones the silence exit.
    if (!isCallChar(c) && c != u' ') return;
    s.LastUsefulRxAt = now_;
    if (s.State == ssHold && !s.AfcLocked) {
        FreezeScanner(s);
        s.TargetHz = s.FreezeHz;
        s.AfcLocked = true;
    }
    s.Buffer += c;
    // The buffer keeps the newest 400 characters; the 401st drops the oldest.
    if (s.Buffer.size() > kBufferLimit) s.Buffer.remove(0, s.Buffer.size() - kBufferLimit);
    // The buffer was emptied on entering hold, so the CQ must arrive during the hold; characters
    // stored while confirming never set SeenCQ.
    if (s.State == ssHold && !s.SeenCQ && s.Buffer.contains(QLatin1String("CQ"))) s.SeenCQ = true;
}

void SmartScan::ReportScanHit(const QString& call, int hz, int id) {
    const auto it = FLastHit.constFind(call);
    // A call reported less than FIgnoreFreqSeconds of audio ago adds no line and no signal, though
    // ExitHold still marks its frequency.
    if (it != FLastHit.constEnd() && wholeSecondsSince(*it) < FIgnoreFreqSeconds) return;
    FLastHit.insert(call, now_);
    hitLines_.append(clock_.nowLocal().toString(QStringLiteral("hh:mm:ss")) +
                     QStringLiteral(" | %1 | %2 Hz | VARI%3").arg(call).arg(hz).arg(id));
    if (flashEnabled_) hitListFlashing_ = true;
    emit hitListChanged();
    emit hitReported(call, hz, id);
}

} // namespace zel::digital
