// The macro buttons at work against a fake digital-modes window: what each press appends
// and keys, the CQ loop of macro 1 tick by tick, its cancel paths, the colours of the
// default set, and the CQ spot to PSK Reporter caught on a loopback socket.
#include "platform/text_codec.h"
#include "radio/digital/macro_runner.h"
#include "radio/digital/psk_reporter.h"
#include "support/test_app.h"
#include "support/test_doubles.h"

#include <QNetworkDatagram>
#include <QTest>
#include <QUdpSocket>
#include <QtEndian>

using namespace zel;

namespace {

// Runs `MacroRunner` against `FakeWindow`, which writes every call it receives into a log, and
// `FakeSource`, which serves macro texts and AUTO TIME; `Rig` wires them together and writes the
// default set's colour lines first. Tests press buttons with `sendMacro` and step macro 1's CQ
// loop by calling `Timer4Timer` by hand, so each tick is one step of the countdown with no real
// time passing. The checks cover the exact order of logged calls, the button's caption and colours
// as shown, the prompter's messages, and the spots a `PskReporterClient` sends to a UDP socket
// bound on loopback.
constexpr quint32 kSilver = 0xC0C0C0, kBlack = 0, kWhite = 0xFFFFFF, kRed = 0x0000FF, kGreen = 0x008000,
                  kHighlight = 0xFF00000D, kMaroon = 0x000080, kYellow = 0x00FFFF;

// The window as the runner sees it: every call is written to `log`; BtnTX goes through the
// runner first, as the real window's handler does.
struct FakeWindow : MacroWindow {
    // Set by `Rig`, so that `startTransmit` and `clickTxButton` can call back into the runner the
    // way the real window does.
    MacroRunner* runner = nullptr;
    // Each entry is one call in order. Appended text is logged with an "append:" prefix and the
    // text exactly as sent.
    QStringList log;
    // Tests switch this on to stand for a CQ that is still going out. Ticks do not count down
    // while it is set.
    bool transmitting = false;
    bool cat = false, catUp = false;
    // The runner changes this to "CANCEL" while the countdown runs and back to "TX" when the loop
    // ends.
    QString txCaption = QStringLiteral("TX");
    struct Shown {
        QString caption;
        quint32 panel = 0, font = 0;
    };
    // Keyed by button number. Each `showMacroButton` call overwrites the entry, so it holds what
    // the button shows now.
    QMap<int, Shown> buttons;
    MacroValues values;
    MacroReportContext report;

    void appendToTransmitPane(const QString& text) override { log << QStringLiteral("append:") + text; }
    void clearTransmitPane() override { log << QStringLiteral("clear-pane"); }
    bool isTransmitting() const override { return transmitting; }
    // A transmitter that keys at once, unless told otherwise.
    bool keysAtOnce = true;
    // With `keysAtOnce` the fake reports keying back at once. When it is false, the runner waits
    // until the test calls `transmissionKeyed` or `keyingRefused`.
    void startTransmit() override {
        log << QStringLiteral("tx");
        if (runner && keysAtOnce) runner->transmissionKeyed();
    }
    void requestReceive() override { log << QStringLiteral("reqrx"); }
    // If the runner takes the click (during the loop), nothing is logged. Otherwise it is the
    // window's own click, logged as "btntx".
    void clickTxButton() override {
        if (runner && runner->txButtonClicked()) return;
        log << QStringLiteral("btntx");
    }
    QString txButtonCaption() const override { return txCaption; }
    void setTxButtonCaption(const QString& c) override { txCaption = c; }
    bool pttByCat() const override { return cat; }
    bool catConnected() const override { return catUp; }
    void setRigReceive() override { log << QStringLiteral("rig-rx"); }
    // Clears the station values as the real window would. The LIMPIA row shows that the text has
    // already been filled before this runs.
    void clearQsoFields() override {
        log << QStringLiteral("clear-fields");
        values.indi.clear();
        values.suNombre.clear();
        values.inter.clear();
    }
    void showMacroButton(int k, const QString& caption, MacroColor panel, MacroColor font) override {
        buttons[k] = {caption, panel.value, font.value};
    }
    void setKeyPanelRed(int k) override { log << QStringLiteral("key-red:%1").arg(k); }
    // Values are returned by copy at call time, so changes to `values` reach the next press.
    MacroValues macroValues() const override { return values; }
    MacroReportContext reportContext() const override { return report; }
};

// Macro k reads index k-1. An index outside the set gives an empty text.
struct FakeSource : MacroSource {
    MacroSet set = MacroSet::defaults();
    // Read by the runner on `windowShown`, so tests that change it call `windowShown` again.
    QString autoTime = QStringLiteral("10");
    QString macroText(int k) const override { return set.texts.value(k - 1); }
    QString autoTimeText() const override { return autoTime; }
};

struct Rig {
    test::TestApp app;
    FakeWindow window;
    FakeSource source;
    MacroRunner runner{app.ctx};

    // `colourLines` replaces lines 24-47 of the default set; none: the file is missing.
    explicit Rig(const QStringList& colourLines = defaultColours()) {
        // The first 24 encoded lines, which hold captions and texts, are followed by the colour
        // lines under test. An empty list writes no file, so the runner falls back to its style
        // defaults.
        if (!colourLines.isEmpty()) {
            QStringList lines = encodeMacroSet(MacroSet::defaults()).mid(0, 24) + colourLines;
            text::writeLines(app.paths.homeFile(QLatin1String(kDefaultMacroSetFile)), lines);
        }
        // The order matters: the source and window are attached before `windowShown` reads AUTO
        // TIME and the colours and shows the buttons. The log is then cleared, so each test sees
        // only its own calls.
        window.runner = &runner;
        window.values.miIndi = QStringLiteral("EA4ZZ");
        window.values.indi = QStringLiteral("EA1ABC");
        runner.setSource(&source);
        runner.attachWindow(&window);
        runner.setCaption(1, QStringLiteral("CQ"));
        runner.windowShown(QStringLiteral("Windows"));
        window.log.clear();
    }
    // Macro 1 maroon on yellow, the rest silver on black.
    static QStringList defaultColours() {
        // The list holds 2 lines plus 2 for each of macros 2 to 12, 24 in all: panel then font
        // colour for each macro.
        QStringList c = {QStringLiteral("clMaroon"), QStringLiteral("clYellow")};
        for (int k = 2; k <= kMacroCount; ++k)
            c << QStringLiteral("clSilver") << QStringLiteral("clBlack");
        return c;
    }
    void setText(int k, const QString& t) { source.set.texts[k - 1] = t; }
    // Returns macro 1's button as last shown, or a default `Shown` if it was never shown.
    FakeWindow::Shown one() const { return window.buttons.value(1); }
};

const QString kCq = QStringLiteral("<TX>\r\nCQ CQ CQ de <MIINDI> <MIINDI> pse K\r\n<RX>\r\n");
// The expected result of `kCq`: the `<TX>` and `<RX>` tags disappear but their line breaks stay,
// and `<MIINDI>` becomes EA4ZZ.
const QString kCqSent = QStringLiteral("append:\r\nCQ CQ CQ de EA4ZZ EA4ZZ pse K\r\n\r\n");
const QString kCatClosed = QStringLiteral("Antes debe de abrir el control del CAT...");

} // namespace

class MacroRunnerTest : public QObject {
    Q_OBJECT
  private slots:
    void sending_data();
    void sending();
    void automaticModeCountsAndRepeats();
    void autoTimeBelowOneTakesOne_data();
    void autoTimeBelowOneTakesOne();
    void cancelPaths_data();
    void cancelPaths();
    void anotherMacroEndsTheLoop();
    void repeatWithTheCatLinkDownEndsTheLoop();
    void coloursOfTheDefaultSet_data();
    void coloursOfTheDefaultSet();
    void captionsAndAutoTimeFromTheEditor();
    void cqSpot_data();
    void cqSpot();
    void cqSpotWaitsForTheTransmitterToKey();
};

// Each row gives the button, its text, the CAT state, the expected log and the expected prompt (""
// for none).
void MacroRunnerTest::sending_data() {
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cat"); // "" no CAT push-to-talk, "down", "up", "up-tx" (transmitting)
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QString>("message");
    QTest::newRow("TX, text, RX on lines of their own")
        << 2 << kCq << "" << QStringList{"key-red:2", kCqSent, "tx", "reqrx"} << "";
    QTest::newRow("TX without RX keeps sending")
        << 5 << "<TX>\r\nQRZ? de <MIINDI>\r\n"
        << "" << QStringList{"key-red:5", "append:\r\nQRZ? de EA4ZZ\r\n", "tx"} << "";
    // Value tags are replaced whatever their case, but a lower-case `<tx>` stays in the text and
    // keys nothing.
    QTest::newRow("lower-case tx is text; a lower-case value tag is replaced")
        << 3 << "<tx><indi>\r\n"
        << "" << QStringList{"key-red:3", "append:<tx>EA1ABC\r\n"} << "";
    QTest::newRow("RX alone asks for receive")
        << 7 << "73<RX>\r\n"
        << "" << QStringList{"key-red:7", "append:73\r\n", "reqrx"} << "";
    QTest::newRow("LIMPIA: the text still names the station")
        << 4 << "<TX>73 <INDI> SK<LIMPIA>\r\n<RX>"
        << "" << QStringList{"key-red:4", "clear-fields", "append:73 EA1ABC SK\r\n", "tx", "reqrx"} << "";
    // AUTO is dropped from macro 5's text: it starts no loop and asks for no receive.
    QTest::newRow("AUTO in macro 5 starts nothing") << 5 << "CQ<AUTO>\r\n"
                                                    << "" << QStringList{"key-red:5", "append:CQ\r\n"} << "";
    // The key panel turns red before the CAT check. When the link is down, only the message
    // follows.
    QTest::newRow("CAT link down: key panel red, nothing sent")
        << 4 << kCq << "down" << QStringList{"key-red:4"} << kCatClosed;
    // With the link up and not transmitting, the rig is put to receive before the text is
    // appended.
    QTest::newRow("CAT link up: the rig to receive first")
        << 4 << kCq << "up" << QStringList{"key-red:4", "rig-rx", kCqSent, "tx", "reqrx"} << "";
    QTest::newRow("CAT link up while sending: the rig is left alone")
        << 4 << kCq << "up-tx" << QStringList{"key-red:4", kCqSent, "tx", "reqrx"} << "";
    QTest::newRow("macro 1 has no key panel") << 1 << kCq << "" << QStringList{kCqSent, "tx", "reqrx"} << "";
    QTest::newRow("macro 1, CAT link down") << 1 << kCq << "down" << QStringList{} << kCatClosed;
    // This row still starts the loop, at 10, because macro 1's text contains AUTO.
    QTest::newRow("macro 1 AUTO without TX only asks for receive")
        << 1 << "CQ<AUTO>\r\n"
        << "" << QStringList{"append:CQ\r\n", "reqrx"} << "";
    // The captured name "Pe\x1bpe\r\n" comes out as "Pepe": its escape character and line break
    // are not sent.
    QTest::newRow("control character of a captured name never sent")
        << 8 << "<SUNOMBRE>!"
        << "" << QStringList{"key-red:8", "append:Pepe!"} << "";
}

void MacroRunnerTest::sending() {
    QFETCH(int, k);
    QFETCH(QString, text);
    QFETCH(QString, cat);
    QFETCH(QStringList, log);
    QFETCH(QString, message);
    Rig r;
    // "" means no CAT push-to-talk, "down" means CAT with no link, "up" means a link while
    // receiving, and "up-tx" means a link while transmitting.
    r.window.cat = !cat.isEmpty();
    r.window.catUp = cat.startsWith(QLatin1String("up"));
    r.window.transmitting = cat == QLatin1String("up-tx");
    r.window.values.suNombre = QStringLiteral("Pe\x1bpe\r\n");
    r.setText(k, text);
    r.runner.sendMacro(k);
    QCOMPARE(r.window.log, log);
    QCOMPARE(r.app.prompter.texts(), message.isEmpty() ? QStringList() : QStringList{message});
    // Only macro 1 with AUTO and no CAT message runs the loop, and it counts from AutoTime, which
    // is 10 here.
    const bool automatic = k == 1 && text.contains(QLatin1String("<AUTO>")) && message.isEmpty();
    QCOMPARE(r.runner.autoRunning(), automatic);
    QCOMPARE(r.runner.cuentaAuto(), automatic ? 10 : 0);
}

void MacroRunnerTest::automaticModeCountsAndRepeats() {
    Rig r;
    r.setText(1, QStringLiteral("<TX>\r\nCQ de <MIINDI>\r\n<AUTO>\r\n"));
    r.runner.sendMacro(1);
    // One round of sending: the text appended, the transmitter keyed and receive asked for. Every
    // repeat must log exactly this again.
    const QStringList once{"append:\r\nCQ de EA4ZZ\r\n\r\n", "tx", "reqrx"};
    QCOMPARE(r.window.log, once);
    QVERIFY(r.runner.autoRunning());
    QCOMPARE(r.runner.cuentaAuto(), 10);

    // While the CQ goes out the button is red under its own caption and nothing counts.
    r.window.transmitting = true;
    r.runner.Timer4Timer();
    QCOMPARE(r.one().caption, QStringLiteral("CQ"));
    QCOMPARE(r.one().panel, kRed);
    QCOMPARE(r.runner.cuentaAuto(), 10);

    // The nine ticks that follow count 9 down to 1. Each shows the number on a panel alternating
    // between highlight and green, with white text and "CANCEL" on the TX button.
    r.window.transmitting = false;
    const quint32 steps[] = {kHighlight, kGreen,     kHighlight, kGreen,    kHighlight,
                             kGreen,     kHighlight, kGreen,     kHighlight};
    for (int i = 0; i < 9; ++i) {
        r.runner.Timer4Timer();
        QCOMPARE(r.one().caption, QString::number(9 - i));
        QCOMPARE(r.one().panel, steps[i]);
        QCOMPARE(r.one().font, kWhite);
        QCOMPARE(r.window.txCaption, QStringLiteral("CANCEL"));
    }
    // The colours the set files keep are not the countdown's.
    QCOMPARE(r.runner.panelColour(1).value, kMaroon);
    QCOMPARE(r.runner.fontColour(1).value, kYellow);

    r.window.log.clear();
    // The tick that reaches 0 shows "0" on red, sends the same round again and starts the count
    // over from 10.
    r.runner.Timer4Timer();
    QCOMPARE(r.one().caption, QStringLiteral("0"));
    QCOMPARE(r.one().panel, kRed);
    QCOMPARE(r.window.log, once);
    QCOMPARE(r.runner.cuentaAuto(), 10);
    QVERIFY(r.runner.autoRunning());

    // A press during the count cancels and sends nothing.
    r.runner.Timer4Timer();
    r.window.log.clear();
    r.runner.sendMacro(1);
    QCOMPARE(r.window.log, QStringList({"clear-pane", "reqrx"}));
    QVERIFY(!r.runner.autoRunning());
    QCOMPARE(r.runner.cuentaAuto(), 0);
    QCOMPARE(r.window.txCaption, QStringLiteral("TX"));
    QCOMPARE(r.one().caption, QStringLiteral("CQ"));
    QCOMPARE(r.one().panel, kMaroon);
    QCOMPARE(r.one().font, kYellow);
    // A tick that was already queued does nothing once the loop is off.
    r.runner.Timer4Timer();
    QCOMPARE(r.one().caption, QStringLiteral("CQ"));
}

void MacroRunnerTest::autoTimeBelowOneTakesOne_data() {
    QTest::addColumn<QString>("autoTime");
    QTest::newRow("0") << "0";
    QTest::newRow("negative") << "-5";
}

// AUTO TIME below 1, whether 0 or negative, is taken as 1. Each single tick then reaches 0, sends
// again and resets the count to 1.
void MacroRunnerTest::autoTimeBelowOneTakesOne() {
    QFETCH(QString, autoTime);
    Rig r;
    r.source.autoTime = autoTime;
    r.runner.windowShown(QStringLiteral("Windows"));
    QCOMPARE(r.runner.AutoTime(), 1);
    r.setText(1, QStringLiteral("CQ<AUTO>\r\n"));
    r.runner.sendMacro(1);
    QCOMPARE(r.runner.cuentaAuto(), 1);
    // One second later the call goes out again, and the count starts over from 1.
    for (int round = 0; round < 3; ++round) {
        r.window.log.clear();
        r.runner.Timer4Timer();
        QCOMPARE(r.one().caption, QStringLiteral("0"));
        // "CQ<AUTO>" has no `<TX>`, so each repeat only appends the text and asks for receive.
        QCOMPARE(r.window.log, QStringList({"append:CQ\r\n", "reqrx"}));
        QCOMPARE(r.runner.cuentaAuto(), 1);
        QVERIFY(r.runner.autoRunning());
    }
    // The editor's own value goes the same way.
    r.runner.setAutoTime(0);
    QCOMPARE(r.runner.AutoTime(), 1);
}

void MacroRunnerTest::cancelPaths_data() {
    QTest::addColumn<QString>("path");
    QTest::newRow("TX button") << "tx";
    QTest::newRow("click in a pane") << "pane";
    QTest::newRow("press on the narrow view") << "view";
    QTest::newRow("another control of the window") << "control";
}

// Two ticks take the count from 10 to 8. Each of the four paths must then end the loop the same
// way and restore button 1.
void MacroRunnerTest::cancelPaths() {
    QFETCH(QString, path);
    Rig r;
    r.setText(1, QStringLiteral("<TX>CQ<AUTO>\r\n"));
    r.runner.sendMacro(1);
    r.runner.Timer4Timer();
    r.runner.Timer4Timer();
    QCOMPARE(r.runner.cuentaAuto(), 8);
    r.window.log.clear();
    if (path == QLatin1String("tx"))
        r.window.clickTxButton();
    else if (path == QLatin1String("pane"))
        QVERIFY(r.runner.paneClicked());
    else if (path == QLatin1String("view"))
        r.runner.viewPressed();
    else
        r.runner.stopAutoRepeat();
    QCOMPARE(r.window.log, QStringList({"clear-pane", "reqrx"}));
    QVERIFY(!r.runner.autoRunning());
    QCOMPARE(r.runner.cuentaAuto(), 0);
    QCOMPARE(r.window.txCaption, QStringLiteral("TX"));
    QCOMPARE(r.one().caption, QStringLiteral("CQ"));
    QCOMPARE(r.one().panel, kMaroon);
    QCOMPARE(r.one().font, kYellow);
    // Outside the loop the same clicks are the window's own.
    r.window.log.clear();
    QVERIFY(!r.runner.paneClicked());
    QVERIFY(!r.runner.txButtonClicked());
    r.runner.viewPressed();
    r.runner.stopAutoRepeat();
    QCOMPARE(r.window.log, QStringList());
}

// A different macro pressed mid-loop clears the pane after keying its own panel red, ends the loop
// and is then sent as usual.
void MacroRunnerTest::anotherMacroEndsTheLoop() {
    Rig r;
    r.setText(1, QStringLiteral("<TX>CQ<AUTO>\r\n"));
    r.setText(3, QStringLiteral("<TX><INDI> de <MIINDI> KN\r\n<RX>"));
    r.runner.sendMacro(1);
    r.runner.Timer4Timer();
    r.window.log.clear();
    r.runner.sendMacro(3);
    QCOMPARE(r.window.log,
             QStringList({"key-red:3", "clear-pane", "append:EA1ABC de EA4ZZ KN\r\n", "tx", "reqrx"}));
    QVERIFY(!r.runner.autoRunning());
    QCOMPARE(r.runner.cuentaAuto(), 0);
    QCOMPARE(r.one().caption, QStringLiteral("CQ"));
    QCOMPARE(r.one().panel, kMaroon);
    QCOMPARE(r.one().font, kYellow);
    // The next press on macro 1 is a CQ again, not a click on the TX button.
    r.window.log.clear();
    // Button 1 is a fresh CQ again and restarts the loop.
    r.runner.sendMacro(1);
    QCOMPARE(r.window.log, QStringList({"append:CQ\r\n", "tx", "reqrx"}));
    QVERIFY(r.runner.autoRunning());
}

// With AutoTime 2, two ticks reach 0 and the repeat runs into the CAT link that is now down. There
// is one message, the loop ends, and later ticks add no message.
void MacroRunnerTest::repeatWithTheCatLinkDownEndsTheLoop() {
    Rig r;
    r.window.cat = r.window.catUp = true;
    r.source.autoTime = QStringLiteral("2");
    r.runner.windowShown(QStringLiteral("Windows"));
    r.setText(1, QStringLiteral("<TX>CQ<AUTO>\r\n"));
    r.runner.sendMacro(1);
    r.window.catUp = false;
    r.runner.Timer4Timer();
    r.runner.Timer4Timer();
    QCOMPARE(r.app.prompter.texts(), QStringList{kCatClosed});
    QVERIFY(!r.runner.autoRunning());
    QCOMPARE(r.runner.cuentaAuto(), 0);
    QCOMPARE(r.window.txCaption, QStringLiteral("TX"));
    r.runner.Timer4Timer();
    QCOMPARE(r.app.prompter.texts().size(), 1);
}

void MacroRunnerTest::coloursOfTheDefaultSet_data() {
    QTest::addColumn<QStringList>("colours"); // lines 24-47; empty: no file
    QTest::addColumn<QString>("style");
    QTest::addColumn<quint32>("panel3");
    QTest::addColumn<quint32>("font3");
    QTest::addColumn<quint32>("font12");
    QStringList named = Rig::defaultColours();
    // A "$" hex form and a system colour name are both read.
    named[4] = QStringLiteral("$00123456");
    named[5] = QStringLiteral("clHighlight");
    QTest::newRow("names and hex") << named << "Windows" << 0x123456u << kHighlight << kBlack;
    // "azul" is unknown, so only macro 3's panel falls back to silver and its font keeps the
    // file's black. Dropping the last line leaves macro 12's font at the Carbon default, white.
    QStringList damaged = Rig::defaultColours();
    damaged[4] = QStringLiteral("azul");
    damaged[22] = QStringLiteral("clRed");
    damaged.removeLast();
    QTest::newRow("a damaged line keeps only its own default")
        << damaged << "Carbon" << kSilver << kBlack << kWhite;
    // With no file the panels are silver. The font is black for the "Windows" style and white for
    // "Carbon".
    QTest::newRow("no file, light style") << QStringList() << "Windows" << kSilver << kBlack << kBlack;
    QTest::newRow("no file, dark style") << QStringList() << "Carbon" << kSilver << kWhite << kWhite;
}

void MacroRunnerTest::coloursOfTheDefaultSet() {
    QFETCH(QStringList, colours);
    QFETCH(QString, style);
    QFETCH(quint32, panel3);
    QFETCH(quint32, font3);
    QFETCH(quint32, font12);
    Rig r(colours);
    r.runner.windowShown(style);
    QCOMPARE(r.window.buttons[3].panel, panel3);
    QCOMPARE(r.window.buttons[3].font, font3);
    QCOMPARE(r.window.buttons[12].font, font12);
    QCOMPARE(r.runner.panelColour(3).value, panel3);
    // `Memo3` holds the file's lines as read: 24 plus the colour lines, so 47 in the damaged row,
    // and none when the file is missing.
    QCOMPARE(r.runner.Memo3().size(), colours.isEmpty() ? 0 : 24 + colours.size());
    if (colours.size() > 22 && colours[22] == QLatin1String("clRed"))
        QCOMPARE(r.window.buttons[12].panel, kRed);
}

// AUTO TIME and captions reach the runner through `windowShown` and `setCaption`. A caption set
// mid-loop waits for the loop to end.
void MacroRunnerTest::captionsAndAutoTimeFromTheEditor() {
    Rig r;
    QCOMPARE(r.window.buttons[2].caption, QStringLiteral("Answer")); // as the window was built
    r.source.autoTime = QStringLiteral("7");
    r.runner.windowShown(QStringLiteral("Windows"));
    QCOMPARE(r.runner.AutoTime(), 7);
    // An empty AUTO TIME keeps what was there.
    r.source.autoTime.clear();
    r.runner.windowShown(QStringLiteral("Windows"));
    QCOMPARE(r.runner.AutoTime(), 7);
    // A caption given during the countdown shows when the loop ends.
    r.setText(1, QStringLiteral("CQ<AUTO>"));
    r.runner.sendMacro(1);
    r.runner.Timer4Timer();
    r.runner.setCaption(1, QStringLiteral("Llamada"));
    // With AutoTime 7, one tick has taken the count to 6. The new caption stays hidden behind the
    // countdown until `RestAuto` ends the loop.
    QCOMPARE(r.one().caption, QStringLiteral("6"));
    r.runner.RestAuto();
    QCOMPARE(r.one().caption, QStringLiteral("Llamada"));
    QCOMPARE(r.one().panel, kSilver);
    QCOMPARE(r.one().font, kBlack);
    // A button's hint is its macro's text as the source holds it.
    QCOMPARE(r.runner.hint(3), r.source.set.texts[2]);
}

// Each row gives the text of macro 2, the reporting switch, the operator's and station's calls,
// and the call expected in the spot.
void MacroRunnerTest::cqSpot_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reporting");
    QTest::addColumn<QString>("operatorCall");
    QTest::addColumn<QString>("stationCall");
    QTest::addColumn<QString>("spotted"); // empty: no spot
    // The upper-case "CQ" is found in the text before the tags are replaced. The operator's call,
    // when given, is spotted instead of the station's.
    QTest::newRow("CQ before the tags are replaced")
        << "<TX>CQ CQ CQ de <MIINDI> <MIINDI> pse K\r\n<RX>" << true << ""
        << "EA4ZZ"
        << "EA4ZZ";
    QTest::newRow("operator's call first") << "CQ de <MIINDI>" << true << "EA4ZZ/P"
                                           << "EA4ZZ"
                                           << "EA4ZZ/P";
    QTest::newRow("lower-case cq") << "cq cq de <MIINDI>" << true << ""
                                   << "EA4ZZ"
                                   << "";
    QTest::newRow("switch off") << "CQ de <MIINDI>" << false << ""
                                << "EA4ZZ"
                                << "";
    QTest::newRow("no station call, an operator") << "CQ de <MIINDI>" << true << "EA4ZZ"
                                                  << ""
                                                  << "";
}

// Binding to port 0 gives a free loopback port, and the client is pointed at it.
void MacroRunnerTest::cqSpot() {
    QFETCH(QString, text);
    QFETCH(bool, reporting);
    QFETCH(QString, operatorCall);
    QFETCH(QString, stationCall);
    QFETCH(QString, spotted);
    Rig r;
    QUdpSocket collector;
    QVERIFY(collector.bind(QHostAddress::LocalHost, 0));
    PskReporterClient client(&r.app.clock);
    client.setCollector(QStringLiteral("127.0.0.1"), collector.localPort());
    client.setEnabled(reporting);
    r.runner.setReporter(&client);
    r.window.report = {reporting,
                       operatorCall,
                       stationCall,
                       QStringLiteral("IN80DJ"),
                       QStringLiteral("PSK"),
                       QStringLiteral("14.070")}; // the main window's field, in MHz
    r.setText(2, text);
    r.runner.sendMacro(2);
    // The sent and pending counts together show that nothing went out and nothing waits in the
    // queue.
    if (spotted.isEmpty()) {
        QCOMPARE(client.datagramsSent() + client.pending(), 0);
        return;
    }
    // The spot travels as a real datagram, so the test waits up to 10 seconds for it.
    QVERIFY(collector.waitForReadyRead(10000));
    const QByteArray d = collector.receiveDatagram().data();
    QVERIFY(d.contains("RAZIdoruvo"));
    QVERIFY(d.contains(("CQ de " + spotted + " in IN80DJ").toUtf8()));
    // The spot: the call, then the frequency in Hz, the mode and the source (1: a CQ sent).
    const QByteArray call = char(spotted.size()) + spotted.toUtf8();
    // The last match is taken, so the fields read next are the ones that follow the spot's call.
    const qsizetype at = d.lastIndexOf(call) + call.size();
    // The frequency "14.070" MHz is sent as the 32-bit big-endian Hz count 14070000. After it
    // comes the length-prefixed mode "\x03PSK", then a source byte of 1.
    QCOMPARE(qFromBigEndian<quint32>(d.constData() + at), 14070000u);
    QCOMPARE(d.mid(at + 4, 4), QByteArray("\x03PSK"));
    QCOMPARE(int(d.at(at + 8)), 1);
}

// A CQ that is transmitted is reported once the transmitter keys; a keying refused reports
// nothing and ends the CQ loop, the text left in the pane.
void MacroRunnerTest::cqSpotWaitsForTheTransmitterToKey() {
    // Keying is held back here, so the spot must wait for `transmissionKeyed`, and `keyingRefused`
    // can be tested on its own.
    Rig r;
    QUdpSocket collector;
    QVERIFY(collector.bind(QHostAddress::LocalHost, 0));
    PskReporterClient client(&r.app.clock);
    client.setCollector(QStringLiteral("127.0.0.1"), collector.localPort());
    client.setEnabled(true);
    r.runner.setReporter(&client);
    r.window.report = {true,
                       QString(),
                       QStringLiteral("EA4ZZ"),
                       QStringLiteral("IN80DJ"),
                       QStringLiteral("PSK"),
                       QStringLiteral("14.070")};
    r.window.keysAtOnce = false;
    r.setText(1, QStringLiteral("<TX>\nCQ CQ de <MIINDI>\n<RX>\n<AUTO>"));
    r.runner.sendMacro(1);
    QVERIFY(r.runner.autoRunning());
    QCOMPARE(client.datagramsSent() + client.pending(), 0);
    // A refusal ends the loop and puts "TX" back, but leaves the text in the pane, with no
    // "clear-pane" in the log.
    r.runner.keyingRefused();
    QVERIFY(!r.runner.autoRunning());
    QCOMPARE(r.runner.cuentaAuto(), 0);
    QCOMPARE(r.window.txCaption, QStringLiteral("TX"));
    QVERIFY(!r.window.log.contains(QStringLiteral("clear-pane")));
    // Keying reported after the refusal belongs to no pending CQ and sends nothing.
    r.runner.transmissionKeyed(); // a late word from the rig reports nothing either
    QCOMPARE(client.datagramsSent() + client.pending(), 0);

    r.runner.sendMacro(1);
    QCOMPARE(client.datagramsSent() + client.pending(), 0);
    // Only the keying of the second press releases its spot, exactly one.
    r.runner.transmissionKeyed();
    QCOMPARE(client.datagramsSent() + client.pending(), 1);
    QVERIFY(collector.waitForReadyRead(10000));
}

// The runner test needs no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(MacroRunnerTest)
#include "tst_macro_runner.moc"
