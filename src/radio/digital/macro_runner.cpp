#include "radio/digital/macro_runner.h"

#include "logbook/frequency_units.h"
#include "platform/text_codec.h"
#include "platform/version.h"
#include "radio/digital/psk_reporter.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace zel {

namespace {

constexpr MacroColor kSilver{0xC0C0C0};
constexpr MacroColor kBlack{0x000000};
constexpr MacroColor kWhite{0xFFFFFF};
constexpr MacroColor kRed{0x0000FF};
constexpr MacroColor kGreen{0x008000};
constexpr MacroColor kHighlight{0xFF00000D};

const QString kCatClosed = QStringLiteral("Antes debe de abrir el control del CAT...");

// The captions the buttons carry until the editor sets them.
const char* const kDesignCaptions[kMacroCount] = {"CQ TEST", "Answer", "Data KN",   "Data SK",
                                                  "AGN ",    "NR?",    "Good Luck", "Answer",
                                                  "Answer",  "Answer", "Answer",    "Answer"};

bool valid(int k) {
    return k >= 1 && k <= kMacroCount;
}

} // namespace

MacroRunner::MacroRunner(AppContext& ctx, QObject* parent) : QObject(parent), ctx_(ctx) {
    Timer4.setInterval(1000);
    connect(&Timer4, &QTimer::timeout, this, &MacroRunner::Timer4Timer);
    for (int i = 0; i < kMacroCount; ++i) {
        Button& b = buttons_[i];
        b.caption = b.shownCaption = QString::fromLatin1(kDesignCaptions[i]);
        b.panel = b.shownPanel = kSilver;
        b.font = b.shownFont = kWhite;
    }
}

void MacroRunner::attachWindow(MacroWindow* window) {
    window_ = window;
    if (window_)
        for (int k = 1; k <= kMacroCount; ++k)
            show(k);
}

// ---------------------------------------------------------------------------------------
// Sending

MacroValues MacroRunner::currentValues() const {
    MacroValues v = window_->macroValues();
    if (ctx_.clock) v.local = ctx_.clock->nowLocal();
    v.version = appVersionText();
    return v;
}

bool MacroRunner::catAllowsSending() {
    if (!window_->pttByCat()) return true;
    if (!window_->catConnected()) {
        if (ctx_.prompter) ctx_.prompter->message(kCatClosed);
        return false;
    }
    if (!window_->isTransmitting()) window_->setRigReceive();
    return true;
}

void MacroRunner::sendMacro(int k) {
    if (!window_ || !valid(k)) return;
    if (k == 1) {
        // A press during the count is the cancel press: nothing is sent.
        if (cuentaAuto_ > 0) {
            cuentaAuto_ = 0;
            window_->clickTxButton();
            return;
        }
        runMacroOne();
        return;
    }
    window_->setKeyPanelRed(k);
    if (Timer4.isActive()) {
        // Another macro ends the CQ loop for good: the count left over must not turn the
        // next press on macro 1 into a cancel press that keys or unkeys the rig.
        cancelAuto(false);
    }
    if (!catAllowsSending()) return;
    const QString text = source_ ? source_->macroText(k) : QString();
    runPlan(planMacro(k, text), currentValues());
}

bool MacroRunner::runMacroOne() {
    if (!catAllowsSending()) return false;
    const QString text = source_ ? source_->macroText(1) : QString();
    const MacroPlan plan = planMacro(1, text);
    const int refusalsBefore = refusals_;
    runPlan(plan, currentValues());
    // Refused at once: there is no loop to start.
    if (refusals_ != refusalsBefore) return false;
    if (plan.automatic) {
        MacroAuto();
        cuentaAuto_ = autoTime_;
    }
    return true;
}

void MacroRunner::runPlan(const MacroPlan& plan, const MacroValues& values) {
    // The values are taken before <LIMPIA> clears the fields: a closing macro such as
    // "73 <INDI> <LIMPIA>" still names the station it closes with.
    const QString expanded = expandMacroVars(plan.text, values);
    if (plan.clearFields) window_->clearQsoFields();
    window_->appendToTransmitPane(expanded);
    // A CQ that goes out is reported once the transmitter keys, never for one that did not.
    cqAwaitsKeying_ = plan.cqReport && plan.transmit;
    if (plan.transmit) {
        window_->startTransmit();
        if (plan.returnRx) window_->requestReceive();
    } else if (plan.returnRx) {
        window_->requestReceive();
    }
    if (plan.cqReport && !plan.transmit) reportCq();
}

void MacroRunner::transmissionKeyed() {
    if (!cqAwaitsKeying_) return;
    cqAwaitsKeying_ = false;
    reportCq();
}

void MacroRunner::keyingRefused() {
    cqAwaitsKeying_ = false;
    ++refusals_;
    if (!Timer4.isActive() && cuentaAuto_ <= 0) return;
    Timer4.stop();
    cuentaAuto_ = 0;
    if (window_ && window_->txButtonCaption() == QLatin1String("CANCEL"))
        window_->setTxButtonCaption(QStringLiteral("TX"));
    restoreMacroOneColours();
}

void MacroRunner::reportCq() {
    if (!reporter_) return;
    const MacroReportContext c = window_->reportContext();
    const QString station = c.stationCall.trimmed();
    if (!c.reporting || station.isEmpty()) return;
    const QString own = c.operatorCall.trimmed().isEmpty() ? station : c.operatorCall.trimmed();
    // The field holds MHz; a spot carries Hz. A spot on no frequency says nothing: not sent.
    const auto hz = hzFromMHzText(c.frequencyMHz);
    if (!hz || *hz > qint64(std::numeric_limits<quint32>::max())) return;
    const QString locator = c.locator.trimmed();
    PskrStation st;
    st.call = own;
    st.locator = locator;
    st.software = QStringLiteral("RAZIdoruvo") + appVersionText();
    st.antenna = QStringLiteral("CQ de ") + own + QStringLiteral(" in ") + locator;
    PskrSpot spot;
    spot.call = own;
    spot.frequencyHz = quint32(*hz);
    spot.mode = c.mode.trimmed();
    spot.locator = locator;
    spot.source = 1;
    spot.seconds = ctx_.clock ? quint32(ctx_.clock->nowUtc().toSecsSinceEpoch()) : 0;
    reporter_->report(st, spot);
}

// ---------------------------------------------------------------------------------------
// Automatic mode

void MacroRunner::MacroAuto() {
    // The caption to come back to is the one the editor gave macro 1; the countdown only
    // covers it on the button.
    Timer4.start();
}

void MacroRunner::RestAuto() {
    if (!Timer4.isActive()) return;
    Timer4.stop();
    if (!window_) return;
    if (window_->txButtonCaption() == QLatin1String("CANCEL"))
        window_->setTxButtonCaption(QStringLiteral("TX"));
    window_->clearTransmitPane();
    showMacroOne(buttons_[0].caption, kSilver, kBlack);
}

void MacroRunner::Timer4Timer() {
    if (!window_ || !Timer4.isActive()) return;
    Button& one = buttons_[0];
    if (window_->isTransmitting()) {
        showMacroOne(one.caption, kRed, one.shownFont);
        return;
    }
    window_->setTxButtonCaption(QStringLiteral("CANCEL"));
    --cuentaAuto_;
    if (cuentaAuto_ == 0) {
        showMacroOne(QString::number(cuentaAuto_), kRed, kWhite);
        // The repeat is sent as a fresh press; one that cannot go out (the CAT link is
        // down) ends the loop rather than asking again every few seconds.
        if (runMacroOne())
            cuentaAuto_ = autoTime_;
        else
            cancelAuto(true);
        return;
    }
    MacroColor panel = one.shownPanel;
    if (cuentaAuto_ > 0) panel = panel == kHighlight ? kGreen : kHighlight;
    showMacroOne(QString::number(cuentaAuto_), panel, kWhite);
}

void MacroRunner::cancelAuto(bool returnToReceive) {
    RestAuto();
    restoreMacroOneColours();
    if (returnToReceive && window_) {
        window_->requestReceive();
        window_->setTxButtonCaption(QStringLiteral("TX"));
    }
    cuentaAuto_ = 0;
}

void MacroRunner::restoreMacroOneColours() {
    const Button& one = buttons_[0];
    showMacroOne(one.caption, one.panel, one.font);
}

bool MacroRunner::txButtonClicked() {
    if (!Timer4.isActive()) return false;
    cancelAuto(true);
    return true;
}

bool MacroRunner::paneClicked() {
    if (cuentaAuto_ <= 0) return false;
    cancelAuto(true);
    return true;
}

void MacroRunner::viewPressed() {
    if (cuentaAuto_ <= 0 || !window_) return;
    cuentaAuto_ = 0;
    window_->clickTxButton();
}

void MacroRunner::stopAutoRepeat() {
    if (Timer4.isActive() && window_) window_->clickTxButton();
}

// ---------------------------------------------------------------------------------------
// Buttons

void MacroRunner::windowShown(const QString& styleName) {
    styleName_ = styleName;
    if (source_) {
        bool ok = false;
        const int t = source_->autoTimeText().trimmed().toInt(&ok);
        if (ok) setAutoTime(t);
    }
    const QString path = ctx_.paths ? ctx_.paths->homeFile(QLatin1String(kDefaultMacroSetFile)) : QString();
    const text::ReadResult read = path.isEmpty() ? text::ReadResult{} : text::readLinesUtf8OrCp1252(path);
    memo3_ = read.ok ? read.lines : QStringList();
    const MacroColor fallbackFont = styleName == QLatin1String("Carbon") ? kWhite : kBlack;
    for (int k = 1; k <= kMacroCount; ++k) {
        Button& b = buttons_[k - 1];
        // A line that is missing or holds no colour leaves that macro on the plain colours.
        MacroColor c;
        b.panel = MacroColor::parse(memo3_.value(24 + 2 * (k - 1)), &c) ? c : kSilver;
        b.font = MacroColor::parse(memo3_.value(25 + 2 * (k - 1)), &c) ? c : fallbackFont;
        // The countdown keeps macro 1 in its own colours until the loop ends.
        if (k == 1 && Timer4.isActive()) continue;
        b.shownPanel = b.panel;
        b.shownFont = b.font;
        show(k);
    }
}

void MacroRunner::setCaption(int k, const QString& caption) {
    if (!valid(k)) return;
    Button& b = buttons_[k - 1];
    b.caption = caption;
    // The countdown holds macro 1's button; the new caption shows when it ends.
    if (k == 1 && Timer4.isActive()) return;
    b.shownCaption = caption;
    show(k);
}

void MacroRunner::setColours(int k, MacroColor panel, MacroColor font) {
    if (!valid(k)) return;
    Button& b = buttons_[k - 1];
    b.panel = b.shownPanel = panel;
    b.font = b.shownFont = font;
    show(k);
}

QString MacroRunner::caption(int k) const {
    return valid(k) ? buttons_[k - 1].caption : QString();
}
MacroColor MacroRunner::panelColour(int k) const {
    return valid(k) ? buttons_[k - 1].panel : MacroColor{};
}
MacroColor MacroRunner::fontColour(int k) const {
    return valid(k) ? buttons_[k - 1].font : MacroColor{};
}
MacroColor MacroRunner::shownPanel(int k) const {
    return valid(k) ? buttons_[k - 1].shownPanel : MacroColor{};
}
MacroColor MacroRunner::shownFont(int k) const {
    return valid(k) ? buttons_[k - 1].shownFont : MacroColor{};
}
QString MacroRunner::shownCaption(int k) const {
    return valid(k) ? buttons_[k - 1].shownCaption : QString();
}

QString MacroRunner::hint(int k) const {
    return source_ && valid(k) ? source_->macroText(k) : QString();
}

void MacroRunner::show(int k) {
    if (!window_) return;
    const Button& b = buttons_[k - 1];
    window_->showMacroButton(k, b.shownCaption, b.shownPanel, b.shownFont);
}

void MacroRunner::showMacroOne(const QString& caption, MacroColor panel, MacroColor font) {
    Button& one = buttons_[0];
    one.shownCaption = caption;
    one.shownPanel = panel;
    one.shownFont = font;
    show(1);
}

} // namespace zel
