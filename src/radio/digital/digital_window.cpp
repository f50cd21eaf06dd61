#include "radio/digital/digital_window.h"

#include "entities/station_data.h"
#include "logbook/frequency_units.h"
#include "logbook/log_columns.h"
#include "logbook/main_window.h"
#include "platform/gui/visual_style.h"
#include "platform/gui/window_positions.h"
#include "platform/gui/window_showing.h"
#include "platform/notifier.h"
#include "platform/settings_keys.h"
#include "radio/cat/cat_window.h"
#include "radio/cat/rig_control.h"
#include "radio/cat/rig_modes.h"
#include "radio/cat/transceiver_dialog.h"
#include "radio/digital/digital_rules.h"
#include "radio/digital/sound_card.h"
#include "radio/modem_views/txmmv_level.h"
#include "radio/modem_views/txmmv_view.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScrollBar>
#include <QStyle>
#include <QTextBlock>
#include <QVBoxLayout>

#include <limits>

using namespace zel::digital;

TForm11* Form11 = nullptr;

namespace {

// The receive pane keeps this much text; the oldest goes first.
constexpr int kReceivePaneLimit = 200000;

// The window's smallest width, unless its controls need more.
constexpr int kMinimumWidth = 1075;

// Fifteen buttons share the bottom row: each is as narrow as its caption allows (not the
// style's wider default), so the row fits the window's smallest width.
void fitToCaption(QPushButton* b) {
    const QFontMetrics fm = b->fontMetrics();
    b->setMinimumWidth(fm.horizontalAdvance(b->text()) + 2 * fm.averageCharWidth() + 8);
}

const char* const kMemoryKeys[6] = {"M1", "M2", "M3", "M4", "M5", "M6"};

// A channel of the host as SmartScan sees it. Every call takes the host's lock, so the
// scanner, which runs on this thread, never meets the audio thread inside a channel; and the
// channel is looked up afresh each time, since the host rebuilds its channels for a card at
// another rate.
class HostScanChannel final : public ScanModem {
  public:
    HostScanChannel(ModemHost& host, int index) : host_(host), index_(index) {}
    int rxCarrier() const override {
        return get<int>([](ScanModem& m) { return m.rxCarrier(); });
    }
    void setRxCarrier(int hz) override {
        put([hz](ScanModem& m) { m.setRxCarrier(hz); });
    }
    int signalQuality() const override {
        return get<int>([](ScanModem& m) { return m.signalQuality(); });
    }
    bool transmitting() const override {
        return get<bool>([](ScanModem& m) { return m.transmitting(); });
    }
    void setTransmitting(bool on) override {
        put([on](ScanModem& m) { m.setTransmitting(on); });
    }
    void setReceiveRequested(bool on) override {
        put([on](ScanModem& m) { m.setReceiveRequested(on); });
    }
    void setActive(bool on) override {
        put([on](ScanModem& m) { m.setActive(on); });
    }
    void setNet(bool on) override {
        put([on](ScanModem& m) { m.setNet(on); });
    }
    void setRxEnabled(bool on) override {
        put([on](ScanModem& m) { m.setRxEnabled(on); });
    }
    void setAfc(bool on) override {
        put([on](ScanModem& m) { m.setAfc(on); });
    }
    void setAfcWidth(int hz) override {
        put([hz](ScanModem& m) { m.setAfcWidth(hz); });
    }
    void setAfcLevel(int level) override {
        put([level](ScanModem& m) { m.setAfcLevel(level); });
    }
    int mode() const override {
        return get<int>([](ScanModem& m) { return m.mode(); });
    }
    void setMode(int mode) override {
        put([mode](ScanModem& m) { m.setMode(mode); });
    }
    double speed() const override {
        return get<double>([](ScanModem& m) { return m.speed(); });
    }
    void setSpeed(double baud) override {
        put([baud](ScanModem& m) { m.setSpeed(baud); });
    }

  private:
    void put(const std::function<void(ScanModem&)>& fn) const {
        host_.withModem([&](ModemChannels& c) {
            zel::modem::TMMVARI& m = index_ == 0 ? c.main : index_ == 1 ? c.scan1 : c.scan2;
            ScanModemOf<zel::modem::TMMVARI> view(m);
            fn(view);
        });
    }
    template <class R, class F> R get(F fn) const {
        R r{};
        put([&](ScanModem& m) { r = fn(m); });
        return r;
    }

    ModemHost& host_;
    int index_;
};

// The status line under the panes keeps to one line of the width the window has: a message
// longer than that is cut short with "…" (the whole text is its tooltip). Measured by its
// text, a long message (a device path, Hamlib's reason) widened the window past the screen.
class StatusLine final : public QLabel {
  public:
    using QLabel::QLabel;
    QSize sizeHint() const override { return {0, QLabel::sizeHint().height()}; }
    QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QRect r = contentsRect();
        const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, r.width());
        style()->drawItemText(&painter, r, int(alignment()), palette(), isEnabled(), shown, foregroundRole());
    }
};

QColor macroColor(zel::MacroColor c, const QPalette& palette) {
    if (!c.isSystem()) return QColor::fromRgb(c.rgb());
    // Desktop colours: the selection colour, else the button face.
    return c.systemIndex() == 0x0D ? palette.color(QPalette::Highlight) : palette.color(QPalette::Button);
}

void paintLabel(QLabel* label, const QString& text, const QColor& back, const QColor& fore = Qt::black) {
    label->setText(text);
    label->setStyleSheet(QStringLiteral("background:%1; color:%2;").arg(back.name(), fore.name()));
}

} // namespace

TForm39::TForm39(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Frecuencia"));
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(new QLabel(QStringLiteral("Introduce frecuencia en KHZ:"), this));
    Edit1 = new QLineEdit(this);
    Edit1->setMaxLength(6);
    Edit1->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), Edit1));
    lay->addWidget(Edit1);
    auto* box = new QDialogButtonBox(this);
    box->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    box->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    lay->addWidget(box);
}

TForm11::TForm11(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), ctx_(ctx), main_(main) {
    Form11 = this;
    setObjectName(QStringLiteral("Form11"));
    setWindowTitle(QStringLiteral("Modos digitales"));
    host_ = new ModemHost(8000, this);
    pskr_ = new zel::PskReporterClient(ctx.clock, this);
    scanMain_ = std::make_unique<HostScanChannel>(*host_, 0);
    scan2_ = std::make_unique<HostScanChannel>(*host_, 1);
    scan3_ = std::make_unique<HostScanChannel>(*host_, 2);
    scan_ = new SmartScan(*scanMain_, *scan2_, *scan3_, ctx.clock ? *ctx.clock : systemClock_, 8000, this);
    buildUi();
    wireHost();
    wireSmartScan();

    // Creation steps.
    const QString pskrmap = ctx_.settings ? ctx_.settings->read(QStringLiteral("pskrmap")) : QString();
    CheckBox1->setChecked(pskrmap.isEmpty() || pskrmap == QLatin1String("true"));
    bool ok = false;
    const int pwr = ctx_.settings ? ctx_.settings->read(QStringLiteral("PWR")).toInt(&ok) : 0;
    if (ok) TrackBar3->setValue(pwr);
    Label11->setText(QString::number(TrackBar2->value()));
    CBMode->setCurrentIndex(0);
    move(10, 92);
    for (int i = 0; i < 6; ++i) {
        const QString v =
            ctx_.settings ? ctx_.settings->read(QString::fromLatin1(kMemoryKeys[i])) : QString();
        memoryButtons[i]->setText(memoryCaption(i + 1, v));
    }
    // At creation the window is not showing yet: the modem takes its mode, but the main
    // window's mode and the rig are left alone until the operator opens the window.
    creating_ = true;
    CBModeChange();
    creating_ = false;
    // SmartScan set-up: it runs its own part of the mode change for the first entry.
    scan_->FormCreate();
    if (main_) {
        connect(main_, &TForm1::closing, this, [this] {
            storeKeys();
            if (isVisible()) close();
            host_->stop();
        });
        connect(main_, &TForm1::qsoLogged, this, [this](int row) {
            qsoLogged_ = true;
            reportLoggedQso(row);
        });
        main_->digiFields = [this](zel::QsoRequest& r) {
            r.digiName = Edit3->text();
            r.digiTown = Edit5->text();
            r.digiCountry = Edit6->text();
            r.digiLocator = Edit4->text();
        };
    }
}

TForm11::~TForm11() {
    if (runner_) {
        runner_->Timer4.stop();
        runner_->attachWindow(nullptr);
    }
    // The scanner reaches the channels through the host: it goes before them.
    delete scan_;
    scan_ = nullptr;
    if (keyed_ && Form12) Form12->keyTransmitter(false);
    if (main_) main_->digiFields = nullptr;
    if (Form11 == this) Form11 = nullptr;
}

void TForm11::buildUi() {
    auto* outer = new QVBoxLayout(this);

    // Top bar.
    auto* top = new QHBoxLayout;
    BtnActive = new QPushButton(QStringLiteral("&ON Digi"), this);
    BtnActive->setCheckable(true);
    btnAFC = new QPushButton(QStringLiteral("AFC"), this);
    btnAFC->setCheckable(true);
    btnAFC->setChecked(true);
    BtnSCN = new QPushButton(QStringLiteral("STSCN"), this);
    BtnSCN->setCheckable(true);
    BtnSCN->setToolTip(QStringLiteral("Activa/Desactiva SmartScan"));
    pskGroup = new QGroupBox(QStringLiteral("PSK RMAP"), this);
    auto* pl = new QHBoxLayout(pskGroup);
    CheckBox1 = new QCheckBox(QStringLiteral(" Activar"), pskGroup);
    CheckBox1->setToolTip(QStringLiteral("Activar envío de datos a PSKReporterMap..."));
    SpeedButton15 = new QPushButton(QStringLiteral("ABRIR"), pskGroup);
    pskrStatus = new QLabel(pskGroup);
    pskrStatus->setObjectName(QStringLiteral("pskrStatus"));
    pl->addWidget(CheckBox1);
    pl->addWidget(SpeedButton15);
    pl->addWidget(pskrStatus);
    Shape1 = new QFrame(this);
    auto* sl = new QHBoxLayout(Shape1);
    Label7 = new QLabel(Shape1);
    Label7->setAlignment(Qt::AlignCenter);
    Label7->setMinimumWidth(40);
    sl->addWidget(Label7);
    setLamp(false);
    BtnTX = new QPushButton(QStringLiteral("TX"), this);
    BtnTX->setObjectName(QStringLiteral("BtnTX"));
    BtnTune = new QPushButton(QStringLiteral("TUNE"), this);
    audioButton = new QPushButton(QStringLiteral("Audio..."), this);
    audioButton->setToolTip(QStringLiteral("Tarjeta de sonido y frecuencia de muestreo"));
    for (QWidget* w : std::initializer_list<QWidget*>{BtnActive, btnAFC, BtnSCN, pskGroup, Shape1, BtnTX,
                                                      BtnTune, audioButton})
        top->addWidget(w);
    top->addStretch();
    outer->addLayout(top);

    // Left column, panes and QSO fields.
    auto* middle = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    CBMode = new QComboBox(this);
    for (const DigiMode& m : digiModes())
        CBMode->addItem(m.text);
    CBSpeed = new QComboBox(this);
    Frecuencia = new QComboBox(this);
    Frecuencia->addItems(callingFrequencies());
    // Captions beside their boxes: the window's height has to fit a 768-line screen.
    auto* choices = new QFormLayout;
    choices->addRow(QStringLiteral("Modo"), CBMode);
    choices->addRow(QStringLiteral("Velocidad"), CBSpeed);
    left->addLayout(choices);
    left->addWidget(Frecuencia);
    auto* mem = new QGridLayout;
    for (int i = 0; i < 6; ++i) {
        memoryButtons[i] = new QPushButton(this);
        memoryButtons[i]->setContextMenuPolicy(Qt::CustomContextMenu);
        mem->addWidget(memoryButtons[i], i / 3, i % 3);
        connect(memoryButtons[i], &QPushButton::clicked, this, [this, i] { MemoryClick(i + 1); });
        connect(memoryButtons[i], &QWidget::customContextMenuRequested, this, [this, i](const QPoint& p) {
            QMenu menu(this);
            QAction* edit = menu.addAction(QStringLiteral("&Editar"));
            QAction* clear = menu.addAction(QStringLiteral("&Limpiar"));
            QAction* chosen = menu.exec(memoryButtons[i]->mapToGlobal(p));
            if (chosen == edit) MemoryEdit(i + 1);
            if (chosen == clear) MemoryClear(i + 1);
        });
    }
    left->addLayout(mem);
    S_Meter = new QProgressBar(this);
    S_Meter->setRange(-26, 11);
    S_Meter->setValue(-26);
    S_Meter->setTextVisible(false);
    Label9 = new QLabel(QStringLiteral("--- dB"), this);
    auto* meter = new QHBoxLayout;
    meter->addWidget(S_Meter, 1);
    meter->addWidget(Label9);
    left->addLayout(meter);
    auto* datos = new QGroupBox(QStringLiteral("DATOS"), this);
    auto* df = new QFormLayout(datos);
    auto field = [&](QLineEdit*& e, const QString& label, CaptureField f) {
        e = new QLineEdit(datos);
        e->setMaxLength(captureLength(f));
        df->addRow(label, e);
        e->installEventFilter(this);
        // Upper case, as the log keeps these fields.
        connect(e, &QLineEdit::textEdited, e, [e](const QString& t) {
            if (t != t.toUpper()) {
                const int pos = e->cursorPosition();
                e->setText(t.toUpper());
                e->setCursorPosition(pos);
            }
        });
        connect(e, &QLineEdit::returnPressed, this, [this] { SpeedButton8Click(); });
    };
    field(Edit2, QStringLiteral("Indicativo:"), CaptureField::Call);
    field(Edit3, QStringLiteral("Operador:"), CaptureField::Name);
    field(Edit4, QStringLiteral("Locator:"), CaptureField::Locator);
    field(Edit5, QStringLiteral("Ciudad:"), CaptureField::City);
    field(Edit6, QStringLiteral("País:"), CaptureField::Country);
    field(Edit7, QStringLiteral("Intercambio:"), CaptureField::Exchange);
    left->addWidget(datos);
    Memo4 = new QPlainTextEdit(this);
    Memo4->setObjectName(QStringLiteral("Memo4"));
    Memo4->setReadOnly(true);
    Memo4->setMaximumHeight(110);
    Memo4->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo4->setVisible(false);
    Memo4->installEventFilter(this);
    Memo4->viewport()->installEventFilter(this);
    left->addWidget(Memo4);
    left->addStretch();
    middle->addLayout(left);

    auto* panes = new QVBoxLayout;
    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    RichEdit1->setReadOnly(true);
    RichEdit1->setLineWrapMode(QTextEdit::WidgetWidth);
    RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
    RichEdit1->viewport()->installEventFilter(this);
    RichEdit1->installEventFilter(this);
    RichEdit2 = new QTextEdit(this);
    RichEdit2->setObjectName(QStringLiteral("RichEdit2"));
    RichEdit2->setAcceptRichText(false);
    RichEdit2->setContextMenuPolicy(Qt::CustomContextMenu);
    RichEdit2->installEventFilter(this);
    RichEdit2->viewport()->installEventFilter(this);
    panes->addWidget(RichEdit1, 3);
    panes->addWidget(RichEdit2, 1);
    statusLabel = new StatusLine(this);
    statusLabel->setObjectName(QStringLiteral("statusLabel"));
    audioGapsLabel = new QLabel(this);
    audioGapsLabel->setObjectName(QStringLiteral("audioGapsLabel"));
    auto* statusRow = new QHBoxLayout;
    statusRow->addWidget(statusLabel, 1);
    statusRow->addWidget(audioGapsLabel);
    panes->addLayout(statusRow);
    middle->addLayout(panes, 1);
    outer->addLayout(middle, 1);

    PopupMenu1 = new QMenu(this);
    const std::pair<const char*, Capture> items[] = {{"Indicativo", Capture::Indicativo},
                                                     {"Operador", Capture::Operador},
                                                     {"Locator", Capture::Locator},
                                                     {"Ciudad", Capture::Ciudad},
                                                     {"País", Capture::Pais},
                                                     {"Intercambio", Capture::Intercambio},
                                                     {"Limpiar", Capture::Limpiar}};
    for (const auto& [text, what] : items) {
        const Capture w = what;
        PopupMenu1->addAction(QString::fromUtf8(text), this, [this, w] { captureWord(w); });
    }
    connect(RichEdit1, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopupMenu1->popup(RichEdit1->mapToGlobal(p)); });
    connect(RichEdit2, &QWidget::customContextMenuRequested, this, [this](const QPoint& p) {
        QMenu menu(this);
        QAction* clear = menu.addAction(QStringLiteral("Limpiar"));
        if (menu.exec(RichEdit2->mapToGlobal(p)) == clear && !transmitting_) RichEdit2->clear();
    });

    // Bottom: views and bars.
    auto* bottom = new QHBoxLayout;
    auto* controls = new QGridLayout;
    WaveView = new QComboBox(this);
    WaveView->addItems(
        {QStringLiteral("FFT"), QStringLiteral("WaterFall"), QStringLiteral("Sync"), QStringLiteral("Wave")});
    WaveView->setCurrentIndex(1);
    Label4 = new QLabel(QStringLiteral("--"), this);
    TrackBar2 = new QSlider(Qt::Horizontal, this);
    TrackBar2->setRange(0, 20);
    TrackBar2->setValue(3);
    Label11 = new QLabel(this);
    TrackBar4 = new QSlider(Qt::Horizontal, this);
    TrackBar4->setRange(3, 60);
    Label37 = new QLabel(this);
    Label14 = new QLabel(QStringLiteral("----"), this);
    controls->addWidget(WaveView, 0, 0);
    controls->addWidget(Label4, 0, 1);
    controls->addWidget(new QLabel(QStringLiteral("SQL"), this), 1, 0);
    controls->addWidget(TrackBar2, 1, 1);
    controls->addWidget(Label11, 1, 2);
    controls->addWidget(new QLabel(QStringLiteral("AFC"), this), 2, 0);
    controls->addWidget(TrackBar4, 2, 1);
    controls->addWidget(Label37, 2, 2);
    controls->addWidget(Label14, 3, 1);
    bottom->addLayout(controls);
    TrackBar3 = new QSlider(Qt::Vertical, this);
    TrackBar3->setRange(0, 32767);
    TrackBar3->setValue(16384);
    TrackBar3->setInvertedAppearance(true);
    TrackBar3->setToolTip(QStringLiteral("PWR"));
    bottom->addWidget(TrackBar3);
    LEVEL = new TXMMVLvl(this);
    LEVEL->setMinimumSize(16, 80);
    LEVEL->installEventFilter(this);
    bottom->addWidget(LEVEL);
    auto* views = new QVBoxLayout;
    XMMVView1 = new TXMMVView(this);
    XMMVView1->setMinimumHeight(30);
    XMMVView1->setMaximumHeight(40);
    VIEW = new TXMMVView(this);
    VIEW->setMinimumHeight(80);
    views->addWidget(XMMVView1);
    views->addWidget(VIEW);
    // SmartScan's two sweeps, each under its half of the waterfall.
    auto* bars = new QHBoxLayout;
    for (QProgressBar** bar : {&scanBar1, &scanBar2}) {
        *bar = new QProgressBar(this);
        (*bar)->setRange(0, 1499);
        (*bar)->setValue(1499);
        (*bar)->setTextVisible(false);
        (*bar)->setMaximumHeight(6);
        bars->addWidget(*bar, 1);
    }
    views->addLayout(bars);
    bottom->addLayout(views, 1);
    outer->addLayout(bottom);

    // Key strip and button row.
    auto* strip = new QGridLayout;
    for (int i = 0; i < 12; ++i) {
        keyPanels[i] = new QLabel(this);
        keyPanels[i]->setAlignment(Qt::AlignCenter);
        paintLabel(keyPanels[i], i == 0 ? QStringLiteral("RAZIDORUVO") : QStringLiteral("F%1").arg(i),
                   QColor(0x80, 0x80, 0x00), Qt::white);
        macroButtons[i] = new QPushButton(QStringLiteral("Macro %1").arg(i + 1), this);
        strip->addWidget(keyPanels[i], 0, i);
        strip->addWidget(macroButtons[i], 1, i);
        macroButtons[i]->installEventFilter(this);
        connect(macroButtons[i], &QPushButton::clicked, this, [this, i] { sendMacro(i + 1); });
    }
    SpeedButton8 = new QPushButton(QStringLiteral("Añadir QSO"), this);
    SpeedButton3 = new QPushButton(QStringLiteral("Limpia QSO"), this);
    SpeedButton17 = new QPushButton(QStringLiteral("RESET"), this);
    SpeedButton17->setToolTip(QStringLiteral("Reiniciar SmartScan"));
    SpeedButton18 = new QPushButton(QStringLiteral("HITS "), this);
    SpeedButton18->setToolTip(QStringLiteral("Activar aviso visual SmartScan"));
    SpeedButton18->setCheckable(true);
    SpeedButton18->setChecked(true);
    addKeyPanel = new QLabel(this);
    addKeyPanel->setAlignment(Qt::AlignCenter);
    paintLabel(addKeyPanel, QStringLiteral("F12"), QColor(0x80, 0x80, 0x00), Qt::white);
    // F12 names the key that adds the QSO, over "Añadir QSO"; "Limpia QSO" keeps a cell of
    // its own beside that label, where nothing lies over it.
    strip->addWidget(addKeyPanel, 0, 12);
    strip->addWidget(SpeedButton8, 1, 12);
    strip->addWidget(SpeedButton3, 0, 13);
    strip->addWidget(SpeedButton17, 1, 13);
    strip->addWidget(SpeedButton18, 1, 14);
    for (QPushButton* b : macroButtons)
        fitToCaption(b);
    for (QPushButton* b : {SpeedButton8, SpeedButton3, SpeedButton17, SpeedButton18})
        fitToCaption(b);
    outer->addLayout(strip);
    // Never smaller than 1075 x 690, nor than its controls need (the QSO fields, a long macro
    // caption, the hit list once it shows): below that they would be squeezed out of sight.
    outer->addStrut(kMinimumWidth);
    outer->setSizeConstraint(QLayout::SetMinimumSize);

    connect(BtnActive, &QPushButton::clicked, this, [this] { BtnActiveClick(); });
    connect(btnAFC, &QPushButton::clicked, this, [this] { btnAFCClick(); });
    connect(CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(SpeedButton15, &QPushButton::clicked, this, [this] { SpeedButton15Click(); });
    connect(BtnTX, &QPushButton::clicked, this, [this] { BtnTXClick(); });
    connect(BtnTune, &QPushButton::clicked, this, [this] { BtnTuneClick(); });
    connect(audioButton, &QPushButton::clicked, this, [this] { openSoundCardDialog(); });
    connect(CBMode, &QComboBox::activated, this, [this] { CBModeChange(); });
    connect(CBSpeed, &QComboBox::activated, this, [this] { CBSpeedChange(); });
    connect(Frecuencia, &QComboBox::activated, this, [this] { FrecuenciaChange(); });
    connect(WaveView, &QComboBox::activated, this, [this] { WaveViewChange(); });
    connect(TrackBar2, &QSlider::valueChanged, this, [this] { TrackBar2Change(); });
    connect(TrackBar4, &QSlider::valueChanged, this, [this] { TrackBar4Change(); });
    connect(LEVEL, &TXMMVLvl::OnLMouseUp, this, [this] { LEVELMouseUp(); });
    connect(SpeedButton8, &QPushButton::clicked, this, [this] { SpeedButton8Click(); });
    connect(SpeedButton3, &QPushButton::clicked, this, [this] { SpeedButton3Click(); });
    connect(RichEdit2, &QTextEdit::textChanged, this,
            [this] { host_->setTransmitText(RichEdit2->toPlainText()); });
    connect(VIEW, &TXMMVView::OnRMouseDown, this, [this](int hz) {
        if (const int n = VIEW->wMouseNotch; n != 0) {
            host_->withModem([n](ModemChannels& c) { c.main.DeleteNotch(n - 1); });
            return;
        }
        VIEW->wCursorFreq = hz;
        QMenu menu(this);
        QAction* set = menu.addAction(QStringLiteral("&Set Notch"));
        QAction* all = menu.addAction(QStringLiteral("&Delete all Notches"));
        QAction* chosen = menu.exec(QCursor::pos());
        VIEW->wCursorFreq = 0;
        if (chosen == set) host_->withModem([hz](ModemChannels& c) { c.main.AddNotchFreq(hz); });
        if (chosen == all) host_->withModem([](ModemChannels& c) { c.main.DeleteNotch(-1); });
    });
    connect(XMMVView1, &TXMMVView::OnLMouseDown, this, [this](int hz) {
        if (runner_) runner_->viewPressed();
        tuneTo(hz);
    });
    connect(VIEW, &TXMMVView::OnLMouseDown, this, [this](int hz) { tuneTo(hz); });
    connect(Edit2, &QLineEdit::textEdited, this, [this](const QString& t) {
        const QString call = cleanCapture(CaptureField::Call, t);
        if (main_) main_->entryPanel().setCallsign(call);
        paintCall(callIsDupe());
    });
    connect(Edit2, &QLineEdit::editingFinished, this, [this] {
        senalIndicativo = Label9->text();
        if (Edit2->text().size() > 2) startLookup(Edit2->text());
    });
    // What the operator types into the QSO fields belongs to the QSO now being made.
    for (QLineEdit* e : {Edit2, Edit3, Edit4, Edit5, Edit6, Edit7})
        connect(e, &QLineEdit::textEdited, this, [this] { qsoLogged_ = false; });
    connect(Edit7, &QLineEdit::editingFinished, this, [this] {
        Edit7->setText(exchangeRule(Edit7->text()));
        if (main_ && main_->entryPanel().exchangeEnabled()) main_->entryPanel().setExchange(Edit7->text());
    });

    driveTimer.setInterval(100);
    signalTimer.setInterval(1000);
    tuneTimer.setInterval(1000);
    pskrTimer.setInterval(10000);
    connect(&driveTimer, &QTimer::timeout, this, [this] { DriveTimer(); });
    connect(&signalTimer, &QTimer::timeout, this, [this] { SignalTimer(); });
    connect(&tuneTimer, &QTimer::timeout, this, [this] { TuneTimer(); });
    connect(&pskrTimer, &QTimer::timeout, pskr_, [this] { pskr_->tick(); });
    connect(pskr_, &zel::PskReporterClient::statusChanged, pskrStatus, &QLabel::setText);
}

void TForm11::wireHost() {
    connect(host_, &ModemHost::rxChar, this, [this](int ch, const QString& text, int) {
        if (ch == 0)
            receiveText(text);
        else
            scan_->ScannerRxChar(ch + 1, 0, text); // VARI2, VARI3
    });
    connect(host_, &ModemHost::audioAdvanced, scan_, &SmartScan::audioAdvanced);
    connect(host_, &ModemHost::rxCarrier, this, [this](int ch, int hz) {
        if (ch == 0) Label4->setText(QString::number(hz) + QStringLiteral("Hz"));
    });
    connect(host_, &ModemHost::txState, this, [this](int s) { onTxState(s); });
    connect(host_, &ModemHost::ptt, this, [this](bool on) {
        if (!on && keyed_) {
            // The end of an earlier transmission, reaching us after the next one was keyed and
            // started (the modem says it transmits again): that one's keying stays.
            bool tx = false;
            host_->withModem([&](ModemChannels& c) { tx = c.main.bTX; });
            if (tx) return;
        }
        onPtt(on);
    });
    connect(host_, &ModemHost::modemError, this, [this](int code) { showStatus(modemErrorText(code)); });
    connect(host_, &ModemHost::audioGaps, this, [this](qulonglong out, qulonglong in) {
        audioGapsLabel->setText(QStringLiteral("Cortes de audio: %1 TX, %2 RX").arg(out).arg(in));
    });
    connect(host_, &ModemHost::audioFailed, this, [this](const QString& text) {
        // The card went away: receive is off, the window stays.
        onPtt(false);
        BtnActive->setChecked(false);
        BtnActiveClick();
        showStatus(text);
        if (ctx_.prompter) ctx_.prompter->message(text, zel::Prompter::Kind::Error);
    });
    connect(host_, &ModemHost::drawFft, this, [this] {
        const auto h = host_->mainHandle();
        host_->withModem([&](ModemChannels&) {
            VIEW->Draw(h);
            LEVEL->Draw(h);
            XMMVView1->Draw(h);
        });
    });
    connect(host_, &ModemHost::drawWave, this, [this] {
        const auto h = host_->mainHandle();
        host_->withModem([&](ModemChannels&) {
            VIEW->DrawWave(h);
            XMMVView1->Draw(h);
        });
    });
    connect(host_, &ModemHost::txCharSent, this, [this](int pos) {
        posicionTx = pos + 1;
        double speed = 0;
        host_->withModem([&](ModemChannels& c) { speed = c.main.dblSpeed; });
        if (speed < 63) {
            // Slow speeds show what has gone out, character by character.
            QTextCursor c(RichEdit2->document());
            c.setPosition(pos);
            c.setPosition(pos + 1, QTextCursor::KeepAnchor);
            QTextCharFormat f;
            f.setForeground(Qt::red);
            const bool blocked = RichEdit2->blockSignals(true);
            c.mergeCharFormat(f);
            RichEdit2->blockSignals(blocked);
        }
    });
}

void TForm11::showStatus(const QString& text) {
    statusLabel->setText(text);
    statusLabel->setToolTip(text);
}

void TForm11::setLamp(bool tx) {
    paintLabel(Label7, tx ? QStringLiteral("TX") : QStringLiteral("RX"),
               tx ? QColor(Qt::red) : QColor(0x00, 0xff, 0x00));
}

bool TForm11::catType() const {
    // The choice "Aceptar" stored: buttons clicked in the open dialog key nothing yet.
    return Form12 && Form12->pttChoice().means == zel::cat::PttMeans::Cat;
}
bool TForm11::catUp() const {
    return Form13 && Form13->conectado && Form13->OmniRig;
}

quint32 TForm11::rigTx() const {
    // Whatever keys the rig: another program, a foot switch or the rig's own VOX.
    if (catUp()) return Form13->OmniRig->Tx();
    return zel::cat::kTxReceive;
}

void TForm11::showFromMain() {
    const bool wasShowing = isVisible();
    zel::showOrBringBack(this);
    if (!wasShowing) {
        if (main_) main_->esmgm = 0;
        BtnActive->setChecked(true);
        BtnActiveClick();
    }
}

void TForm11::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!event->spontaneous()) FormShow();
}

void TForm11::FormShow() {
    int afcLevel = 0;
    host_->withModem([&](ModemChannels& c) { afcLevel = c.main.wAFCLevel; });
    TrackBar4->blockSignals(true);
    TrackBar4->setValue(afcLevel);
    TrackBar4->blockSignals(false);
    Label37->setText(QString::number(afcLevel));
    driveTimer.start();
    signalTimer.start();
    if (main_) {
        zel::EntryPanel& entry = main_->entryPanel();
        entryBefore_ = EntryModeAndReports{entry.mode(), entry.rstReceived(), entry.rstSent()};
        entry.setRst(QStringLiteral("599"), QStringLiteral("599"));
        noteEntrySet();
    }
    firstTickDone_ = false;
    XMMVView1->wType = 0;
    if (CheckBox1->isChecked()) startPskReporter();
    applyMainMode(CBMode->currentIndex());
    const int e = CBMode->currentIndex();
    if (e >= 1 && e <= 6) writeRigMode(e);
    // Bounds from the keys; a first run (keys missing or not numbers) keeps the creation place.
    if (ctx_.settings) {
        bool ok[4];
        const int t = ctx_.settings->read(QStringLiteral("DigiTop")).toInt(&ok[0]);
        const int l = ctx_.settings->read(QStringLiteral("DigiLeft")).toInt(&ok[1]);
        const int h = ctx_.settings->read(QStringLiteral("DigiHeight")).toInt(&ok[2]);
        const int w = ctx_.settings->read(QStringLiteral("DigiWidth")).toInt(&ok[3]);
        if (ok[0] && ok[1] && ok[2] && ok[3])
            setGeometry(l, t, std::max(w, minimumWidth()), std::max(h, minimumHeight()));
    }
    scan_->FormShow();
    if (runner_) runner_->windowShown(main_ ? main_->styleName() : QStringLiteral("Windows"));
}

void TForm11::closeEvent(QCloseEvent* event) {
    FormClose();
    event->accept();
}

void TForm11::FormClose() {
    stopAutoRepeat();
    scan_->FormClose();
    driveTimer.stop();
    if (main_) main_->esmgm = 0;
    RichEdit1->clear();
    RichEdit2->clear();
    host_->resetTransmitText();
    host_->withModem([](ModemChannels& c) {
        c.main.bReqRX = true;
        // Closing ends a transmission now: the rig is unkeyed below, the audio must stop too.
        c.main.bTX = false;
    });
    setLamp(false);
    tuneTimer.stop();
    signalTimer.stop();
    if (Form12) Form12->keyTransmitter(false);
    keyed_ = false;
    awaitingKey_ = KeyFor::Nothing;
    receiveAfterKey_ = false;
    pskr_->setEnabled(false);
    pskrTimer.stop();
    storeKeys();
    if (ctx_.settings)
        ctx_.settings->write(QStringLiteral("pskrmap"), CheckBox1->isChecked() ? "true" : "false");
    BtnActive->setChecked(false);
    BtnActiveClick();
    giveEntryBack();
    entryBefore_.reset();
}

void TForm11::noteEntrySet() {
    if (!main_) return;
    const zel::EntryPanel& entry = main_->entryPanel();
    entrySet_ = {entry.mode(), entry.rstReceived(), entry.rstSent()};
}

void TForm11::giveEntryBack() {
    if (!main_ || !entryBefore_) return;
    zel::EntryPanel& entry = main_->entryPanel();
    // The operator chose another mode in the main window: that mode, and the reports that
    // came with it or were typed since, are the operator's.
    if (entry.mode() != entrySet_.mode) return;
    const bool reportsAsSet =
        entry.rstReceived() == entrySet_.rstReceived && entry.rstSent() == entrySet_.rstSent;
    const QString received = entry.rstReceived();
    const QString sent = entry.rstSent();
    entry.setMode(entryBefore_->mode);
    // Giving the mode back runs the mode box's report rule; reports the operator typed stay.
    if (reportsAsSet)
        entry.setRst(entryBefore_->rstReceived, entryBefore_->rstSent);
    else
        entry.setRst(received, sent);
}

void TForm11::storeKeys() {
    if (!ctx_.settings) return;
    ctx_.settings->write(QStringLiteral("PWR"), QString::number(TrackBar3->value()));
    if (!isVisible()) return;
    const QRect g = geometry();
    ctx_.settings->write(QStringLiteral("DigiHeight"), QString::number(g.height()));
    ctx_.settings->write(QStringLiteral("DigiWidth"), QString::number(g.width()));
    ctx_.settings->write(QStringLiteral("DigiLeft"), QString::number(g.left()));
    ctx_.settings->write(QStringLiteral("DigiTop"), QString::number(g.top()));
}

void TForm11::BtnActiveClick() {
    stopAutoRepeat();
    if (!BtnActive->isChecked()) {
        host_->withModem([](ModemChannels& c) { c.main.bActive = false; });
        // The card is let go of, so other programs may use it while the modem is off.
        host_->stop();
        audioGapsLabel->clear();
        BtnActive->setText(QStringLiteral("&ON Digi"));
        BtnActive->setStyleSheet(QString());
        return;
    }
    if (!host_->running()) {
        QString error;
        std::unique_ptr<zel::modem::AudioDevice> device =
            audioFactory
                ? audioFactory()
                : openSoundCard(ctx_.settings ? readSoundCardChoice(*ctx_.settings) : SoundCardChoice{},
                                &error);
        if (!device) {
            if (error.isEmpty()) error = QStringLiteral("No se ha podido abrir la tarjeta de sonido.");
            BtnActive->setChecked(false);
            showStatus(error);
            if (ctx_.prompter) ctx_.prompter->message(error, zel::Prompter::Kind::Error);
            return;
        }
        host_->start(std::move(device), pumpPeriodMs);
        audioGapsLabel->setText(QStringLiteral("Cortes de audio: 0 TX, 0 RX"));
    }
    const int view = WaveView->currentIndex();
    const bool afc = btnAFC->isChecked();
    host_->withModem([&](ModemChannels& c) {
        c.main.bActive = true;
        c.main.bNET = true;
        c.main.bReqRX = true;
        c.main.bAFC = afc;
    });
    VIEW->wType = view < 2 ? view : 2;
    XMMVView1->wType = 0;
    VIEW->wWidthFreq = 3000;
    XMMVView1->wWidthFreq = 3000;
    BtnActive->setText(QStringLiteral("&OFF Digi"));
    BtnActive->setStyleSheet(QStringLiteral("color: red;"));
    showStatus(QString());
}

void TForm11::applyMainMode(int entry) {
    if (!main_ || entry < 0 || entry >= digiModes().size()) return;
    const QString m = digiModes().at(entry).mainMode;
    if (m.isEmpty()) return;
    main_->entryPanel().setMode(m);
    if (entryBefore_) noteEntrySet();
}

void TForm11::writeRigMode(int entry) {
    if (!catUp() || entry < 1 || entry > 6) return;
    Form13->OmniRig->setMode(digiModes().at(entry).rigMode);
}

void TForm11::CBModeChange() {
    const int e = CBMode->currentIndex();
    if (e < 0) return;
    if (!creating_) stopAutoRepeat();
    const int wMode = e == kCwEntry ? cwModemMode() : digiModes().at(e).wMode;
    host_->withModem([&](ModemChannels& c) {
        c.main.wMode = wMode;
        for (zel::modem::TMMVARI* s : {&c.scan1, &c.scan2}) {
            s->wMode = wMode;
            s->dblSpeed = c.main.dblSpeed;
        }
    });
    CBSpeed->clear();
    CBSpeed->addItems(speedList(e));
    CBSpeed->setCurrentIndex(defaultSpeedIndex(e));
    // The modem runs the speed the box shows: the previous mode's speed would be no speed of
    // this one (RTTY at 31.25 baud, BPSK at 45.45).
    applySpeed();
    if (creating_) return;
    scan_->CBModeChange(e, CBSpeed->currentIndex());
    applyMainMode(e);
    if (catType()) writeRigMode(e);
}

void TForm11::applySpeed() {
    const auto speed = parseSpeed(CBSpeed->currentText());
    if (!speed) return;
    host_->withModem([&](ModemChannels& c) {
        c.main.dblSpeed = *speed;
        for (zel::modem::TMMVARI* s : {&c.scan1, &c.scan2}) {
            s->dblSpeed = *speed;
            s->wMode = c.main.wMode;
        }
    });
}

void TForm11::CBSpeedChange() {
    stopAutoRepeat();
    if (!parseSpeed(CBSpeed->currentText())) return;
    applySpeed();
    scan_->CBSpeedChange(CBSpeed->currentIndex());
}

void TForm11::tuneTo(int hz) {
    // The main receiver goes where the click fell; with bNET the transmitter follows it.
    if (hz <= 0) return;
    host_->withModem([hz](ModemChannels& c) { c.main.wRxCarrier = hz; });
}

void TForm11::FrecuenciaChange() {
    stopAutoRepeat();
    const auto f = parseCallingFrequency(Frecuencia->currentText());
    if (!f || !main_) return;
    // Another part of the band: what was heard here no longer is.
    scan_->resetHitList();
    scan_->SpeedButton17Click();
    const qint64 hz = zel::hzFromKHz(f->kHz);
    if (catUp()) {
        Form13->OmniRig->SetSimplexMode(hz);
    } else {
        main_->entryPanel().setBand(f->band);
        main_->entryPanel().setMode(f->mainMode);
    }
    // The list is in kHz; the main window's field holds MHz.
    main_->entryPanel().setFrequency(zel::mhzTextFromHz(hz));
}

void TForm11::btnAFCClick() {
    const bool on = btnAFC->isChecked();
    host_->withModem([on](ModemChannels& c) { c.main.bAFC = on; });
}

void TForm11::WaveViewChange() {
    static const int types[4] = {0, 1, 2, 2};
    static const int collect[4] = {0, 0, 1, 2};
    const int i = std::clamp(WaveView->currentIndex(), 0, 3);
    VIEW->wType = types[i];
    host_->withModem([i](ModemChannels& c) { c.main.wCollectType = collect[i]; });
}

void TForm11::TrackBar2Change() {
    const int v = TrackBar2->value();
    Label11->setText(QString::number(v));
    host_->withModem([v](ModemChannels& c) { c.main.wSQLevel = v * 100; });
}

void TForm11::LEVELMouseUp() {
    int sq = 0;
    host_->withModem([&](ModemChannels& c) { sq = c.main.wSQLevel; });
    const int pos = int(std::lround(sq / 100.0));
    Label11->setText(QString::number(pos));
    const bool blocked = TrackBar2->blockSignals(true);
    TrackBar2->setValue(pos);
    TrackBar2->blockSignals(blocked);
}

void TForm11::TrackBar4Change() {
    const int v = TrackBar4->value();
    int back = v;
    host_->withModem([&](ModemChannels& c) {
        c.main.wAFCLevel = v;
        back = c.main.wAFCLevel;
    });
    Label37->setText(QString::number(back));
}

void TForm11::DriveTimer() {
    const int gain = modGainFromBar(TrackBar3->value());
    host_->withModem([gain](ModemChannels& c) { c.main.wModGain = gain; });
}

void TForm11::SignalTimer() {
    bool tx = false, active = false;
    int sn = 0;
    double speed = 0;
    host_->withModem([&](ModemChannels& c) {
        tx = c.main.bTX;
        active = c.main.bActive;
        sn = c.main.wSN;
        speed = c.main.dblSpeed;
    });
    // Enabled while transmitting, and while the CQ loop counts down, when it reads "CANCEL":
    // a greyed cancel could not be pressed.
    BtnTX->setEnabled(tx || (runner_ && runner_->autoRunning()));
    if (!tx)
        for (int i = 1; i < 12; ++i)
            paintLabel(keyPanels[i], QStringLiteral("F%1").arg(i), QColor(0x80, 0x80, 0x00), Qt::white);
    // A modem that is off hears nothing: no reading rather than a false -26.
    const int db = signalDb(sn);
    S_Meter->setValue(active ? std::clamp(db, -26, 11) : S_Meter->minimum());
    Label9->setText(active ? QString::number(db) : QString());
    // The first tick after a show only wakes the transmit path; the modem keys nothing
    // unless audio is pulled in between, which under the lock it cannot be. A modem that is
    // off has no transmit path to wake: asking would only replace the status line (why the
    // modem is off, a missing sound card say) with its "not active" error.
    if (!firstTickDone_) {
        firstTickDone_ = true;
        host_->withModem([](ModemChannels& c) {
            // A transmission already under way (TX pressed, a macro sent before this first
            // tick came, late on a busy machine) is not a path to wake: setting bTX false
            // would end it.
            if (!c.main.bActive || c.main.bTX) return;
            c.main.bTX = true;
            c.main.bTX = false;
        });
    }
    Label14->setText(QLocale::c().toString(speed));
}

void TForm11::onTxState(int state) {
    txState_ = state;
    transmitting_ = state != 0;
    switch (state) {
    case 0:
        keepUnsentText();
        BtnTX->setText(QStringLiteral("TX"));
        tuneTimer.stop();
        BtnTune->setText(QStringLiteral("TUNE"));
        Label14->setText(QStringLiteral("----"));
        break;
    case 1:
        BtnTX->setText(QStringLiteral("RX"));
        tuneTimer.stop();
        BtnTune->setText(QStringLiteral("TUNE"));
        break;
    case 2:
        BtnTX->setText(QStringLiteral("ReqRX"));
        break;
    case 3:
        BtnTune->setText(QStringLiteral("Wait"));
        break;
    default:
        BtnTX->setText(QStringLiteral("Tone"));
        break;
    }
    BtnTX->setCheckable(true);
    BtnTX->setChecked(state != 0);
    if (state != 0) BtnTX->setEnabled(true);
}

void TForm11::onPtt(bool on) {
    setLamp(on);
    if (!Form12) {
        keyed_ = on;
        if (on && runner_) runner_->transmissionKeyed();
        return;
    }
    if (!on) {
        Form12->keyTransmitter(false);
        keyed_ = false;
        return;
    }
    if (!keyed_) {
        // The transmitter was keyed before the modem started, and that keying has been let go
        // of since (the line closed, the link lost): nothing is sent into an unkeyed rig.
        setLamp(false);
        host_->withModem([](ModemChannels& c) { c.main.bTX = false; });
        return;
    }
    // Why an earlier transmission stopped or never keyed is old news once this one is on the air.
    if (keyingStatus_) {
        keyingStatus_ = false;
        showStatus(QString());
    }
    if (runner_) runner_->transmissionKeyed();
}

void TForm11::keyingFailed(const QString& reason) {
    awaitingKey_ = KeyFor::Nothing;
    receiveAfterKey_ = false;
    showStatus(reason);
    keyingStatus_ = true;
    if (runner_) runner_->keyingRefused();
}

bool TForm11::rigBusy() {
    if (rigTx() == zel::cat::kTxReceive) return false;
    // Something else keyed the rig (another program, a foot switch): that transmission is
    // left alone, and ours does not start over it.
    showStatus(QStringLiteral("El equipo está transmitiendo; no se inicia la transmisión."));
    keyingStatus_ = true;
    if (runner_) runner_->keyingRefused();
    return true;
}

void TForm11::beginTransmit(KeyFor what) {
    if (rigBusy()) return;
    bool active = false;
    host_->withModem([&](ModemChannels& c) { active = c.main.bActive; });
    // A modem that is off keys nothing: it says so itself, and the rig is left alone.
    if (!Form12 || !active) {
        runTransmit(what);
        return;
    }
    // The transmitter is keyed first, by the choice "Aceptar" stored: the serial line is
    // opened and raised, or the rig is told through CAT and its yes awaited. The modem
    // starts only then, so a keying that fails sends no audio at all (a rig on VOX would
    // key on it).
    awaitingKey_ = what;
    receiveAfterKey_ = false;
    QString error;
    if (!Form12->keyTransmitter(true, &error)) {
        keyingFailed(error);
        return;
    }
    // A rig that answers at once confirms inside the call above; Vox and a serial line are
    // keyed as soon as the call returns.
    if (!Form12->keyingAwaitsRig()) transmitterKeyed();
}

void TForm11::catPttKeyed() {
    transmitterKeyed();
}

void TForm11::transmitterKeyed() {
    if (awaitingKey_ == KeyFor::Nothing) return;
    const KeyFor what = awaitingKey_;
    awaitingKey_ = KeyFor::Nothing;
    keyed_ = true;
    // A line raised or a rig that said yes is on the air from now: the lamp says so before the
    // first audio reaches it. A rig on VOX keys only once the audio comes.
    if (Form12 && Form12->pttChoice().means != zel::cat::PttMeans::Vox) setLamp(true);
    runTransmit(what);
    if (receiveAfterKey_) {
        receiveAfterKey_ = false;
        requestReceive();
    }
}

void TForm11::runTransmit(KeyFor what) {
    bool on = false;
    host_->withModem([&](ModemChannels& c) {
        if (what == KeyFor::Tone)
            c.main.SendTone();
        else
            c.main.bTX = true;
        on = c.main.bTX;
    });
    if (!on) {
        // The modem did not start (its reason comes as a modem error): whatever was keyed
        // for it is let go, and nothing counts down as if it had gone out.
        if (keyed_ && Form12) Form12->keyTransmitter(false);
        if (keyed_) setLamp(false);
        keyed_ = false;
        if (runner_) runner_->keyingRefused();
        return;
    }
    if (what == KeyFor::Tone) {
        segundosTune = 20;
        BtnTune->setText(QStringLiteral("20"));
        tuneTimer.start();
    }
}

void TForm11::keepUnsentText() {
    posicionTx = 0;
    const QString text = RichEdit2->toPlainText();
    const int sent = std::clamp(host_->transmitPosition(), 0, int(text.size()));
    host_->resetTransmitText();
    if (sent >= text.size())
        RichEdit2->clear();
    else
        RichEdit2->setPlainText(text.mid(sent));
}

void TForm11::stopTransmitting() {
    awaitingKey_ = KeyFor::Nothing;
    receiveAfterKey_ = false;
    RichEdit2->clear();
    host_->resetTransmitText();
    if (Form12) Form12->keyTransmitter(false);
    keyed_ = false;
    host_->withModem([](ModemChannels& c) { c.main.bReqRX = true; });
    setLamp(false);
    tuneTimer.stop();
}

void TForm11::catPttLost(const QString& reason) {
    if (!catType()) return;
    pttLineClosed(reason);
}

void TForm11::pttLineClosed(const QString& reason) {
    if (awaitingKey_ != KeyFor::Nothing) {
        // The rig never keyed: no audio went out, and the text waits in the pane.
        if (Form12) Form12->keyTransmitter(false);
        keyed_ = false;
        keyingFailed(reason);
        return;
    }
    if (!keyed_) return;
    if (Form12) Form12->keyTransmitter(false);
    keyed_ = false;
    setLamp(false);
    tuneTimer.stop();
    // The end of transmission keeps what had not gone out yet in the pane.
    host_->withModem([](ModemChannels& c) { c.main.bTX = false; });
    showStatus(reason);
    keyingStatus_ = true;
    if (runner_) runner_->keyingRefused();
}

void TForm11::BtnTXClick() {
    // While the CQ loop counts down, the button is its cancel.
    if (runner_ && runner_->txButtonClicked()) return;
    bool tx = false;
    host_->withModem([&](ModemChannels& c) { tx = c.main.bTX; });
    if (tx || awaitingKey_ != KeyFor::Nothing) {
        stopTransmitting();
        return;
    }
    if (catType() && !catUp()) {
        if (ctx_.prompter)
            ctx_.prompter->message(QStringLiteral("Antes debe de abrir el control del CAT..."));
        return;
    }
    posicionTx = 0;
    tuneTimer.stop();
    beginTransmit(KeyFor::Text);
}

void TForm11::BtnTuneClick() {
    if (BtnTX->text() != QLatin1String("TX")) {
        host_->withModem([](ModemChannels& c) { c.main.bReqRX = true; });
        return;
    }
    if (catType() && !catUp()) {
        if (ctx_.prompter)
            ctx_.prompter->message(QStringLiteral("Antes debe de abrir el control del CAT..."));
        return;
    }
    if (awaitingKey_ != KeyFor::Nothing) return;
    // The count starts with the tone itself: a modem that is off sends none.
    beginTransmit(KeyFor::Tone);
}

void TForm11::TuneTimer() {
    --segundosTune;
    BtnTune->setText(QString::number(segundosTune));
    if (segundosTune <= 0) {
        tuneTimer.stop();
        BtnTXClick();
    }
}

void TForm11::sendMacro(int number) {
    if (runner_) runner_->sendMacro(number);
}

void TForm11::attachMacros(zel::MacroRunner* runner, std::function<void(int)> openEditorFor) {
    if (runner_ && runner_ != runner) runner_->attachWindow(nullptr);
    runner_ = runner;
    openEditorFor_ = std::move(openEditorFor);
    if (!runner) return;
    runner->attachWindow(this);
    runner->setReporter(pskr_);
    if (isVisible()) runner->windowShown(main_ ? main_->styleName() : QStringLiteral("Windows"));
}

void TForm11::stopAutoRepeat() {
    if (runner_) runner_->stopAutoRepeat();
}

void TForm11::appendToTransmitPane(const QString& text) {
    // Line breaks as the pane keeps them; what has gone out keeps its colour, the new text
    // is written in the pane's own.
    QString plain = text;
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    plain.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QTextCursor c(RichEdit2->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    f.setForeground(RichEdit2->palette().color(QPalette::Text));
    c.insertText(plain, f);
    RichEdit2->setTextCursor(c);
    RichEdit2->setFocus();
}

void TForm11::clearTransmitPane() {
    RichEdit2->clear();
    host_->resetTransmitText();
    posicionTx = 0;
}

bool TForm11::isTransmitting() const {
    // Waiting for the rig to key counts: the rig is not put back on receive meanwhile.
    if (awaitingKey_ != KeyFor::Nothing) return true;
    bool tx = false;
    host_->withModem([&](ModemChannels& c) { tx = c.main.bTX; });
    return tx;
}

void TForm11::startTransmit() {
    // A macro pressed during our own transmission joins it: its text is already in the pane,
    // and the transmitter is keyed (or about to be).
    if (awaitingKey_ != KeyFor::Nothing) return;
    bool tx = false;
    host_->withModem([&](ModemChannels& c) { tx = c.main.bTX; });
    if (tx) {
        if (keyed_ && runner_) runner_->transmissionKeyed();
        return;
    }
    // A macro keys through the same path as the button: never over a transmitting rig.
    tuneTimer.stop();
    beginTransmit(KeyFor::Text);
}

void TForm11::requestReceive() {
    // A transmission still waiting for the rig returns to receive once its text has gone out.
    if (awaitingKey_ != KeyFor::Nothing) {
        receiveAfterKey_ = true;
        return;
    }
    host_->withModem([](ModemChannels& c) { c.main.bReqRX = true; });
}

void TForm11::clickTxButton() {
    BtnTXClick();
}

QString TForm11::txButtonCaption() const {
    return BtnTX->text();
}

void TForm11::setTxButtonCaption(const QString& caption) {
    BtnTX->setText(caption);
}

bool TForm11::pttByCat() const {
    return catType();
}

bool TForm11::catConnected() const {
    return catUp();
}

void TForm11::setRigReceive() {
    // Only a keying of our own is let go of, and only one no transmission of ours still uses:
    // a rig keyed by something else (another program, a foot switch) keeps transmitting.
    if (keyed_ || awaitingKey_ != KeyFor::Nothing || !Form12 || !Form12->pttLine().keyed()) return;
    Form12->keyTransmitter(false);
}

void TForm11::clearQsoFields() {
    clearQsoFields(true);
    paintCall(false);
}

void TForm11::showMacroButton(int k, const QString& caption, zel::MacroColor panel, zel::MacroColor font) {
    if (k < 1 || k > 12) return;
    QPushButton* b = macroButtons[k - 1];
    b->setText(caption);
    fitToCaption(b);
    b->setStyleSheet(QStringLiteral("background:%1; color:%2;")
                         .arg(macroColor(panel, b->palette()).name(), macroColor(font, b->palette()).name()));
}

void TForm11::setKeyPanelRed(int k) {
    if (k < 2 || k > 12) return;
    paintLabel(keyPanels[k - 1], QStringLiteral("F%1").arg(k - 1), Qt::red, Qt::white);
}

zel::MacroValues TForm11::macroValues() const {
    zel::MacroValues v;
    v.indi = Edit2->text();
    v.signal = senalIndicativo;
    v.suNombre = Edit3->text();
    v.inter = Edit7->text();
    if (ctx_.settings) {
        const zel::StationData st = zel::loadStationData(*ctx_.settings);
        v.locator = st.locator;
        v.miNombre = st.name;
    }
    if (main_) {
        v.miIndi = main_->stationCall();
        v.referencia = main_->logName().isEmpty() ? QStringLiteral("--") : main_->logName();
        v.frecuencia = main_->entryPanel().frequency();
        v.banda = main_->entryPanel().band();
        v.numeral = QString::number(main_->logbook().progresivo);
    }
    return v;
}

zel::MacroReportContext TForm11::reportContext() const {
    zel::MacroReportContext r;
    r.reporting = CheckBox1->isChecked();
    if (ctx_.settings) {
        r.stationCall = ctx_.settings->read(QStringLiteral("Callsign"));
        r.locator = ctx_.settings->read(QStringLiteral("Locator"));
    }
    if (main_) {
        r.operatorCall = main_->entryPanel().operatorName();
        r.mode = main_->entryPanel().mode();
        r.frequencyMHz = main_->entryPanel().frequency();
    }
    return r;
}

void TForm11::wireSmartScan() {
    connect(scan_, &SmartScan::hitListChanged, this, [this] { showHitList(); });
    connect(scan_, &SmartScan::scanButtonChanged, this, [this] {
        BtnSCN->setChecked(scan_->scanButtonDown());
        BtnSCN->setEnabled(scan_->scanButtonEnabled());
    });
    connect(scan_, &SmartScan::barsChanged, this, [this] {
        scanBar1->setValue(scan_->bar1());
        scanBar2->setValue(scan_->bar2());
    });
    // A double-clicked hit: the call is taken as if picked from the receive pane.
    connect(scan_, &SmartScan::callPicked, this, [this](const QString& call) { takeCall(call); });
    connect(BtnSCN, &QPushButton::clicked, this, [this] { scan_->BtnSCNClick(BtnSCN->isChecked()); });
    connect(SpeedButton17, &QPushButton::clicked, this, [this] { scan_->SpeedButton17Click(); });
    connect(SpeedButton18, &QPushButton::clicked, this,
            [this] { scan_->SpeedButton18Click(SpeedButton18->isChecked()); });
}

void TForm11::showHitList() {
    const QString text = scan_->hitLines().join(QLatin1Char('\n'));
    if (Memo4->toPlainText() != text) {
        Memo4->setPlainText(text);
        QTextCursor c = Memo4->textCursor();
        c.movePosition(QTextCursor::End);
        Memo4->setTextCursor(c);
        Memo4->ensureCursorVisible();
    }
    Memo4->setVisible(scan_->hitListVisible());
    Memo4->setStyleSheet(scan_->hitListFlashing() ? QStringLiteral("background: lime; color: black;")
                                                  : QString());
}

void TForm11::callbookReply(const QString& call, const QString& name, const QString& city,
                            const QString& country, const QString& locator) {
    // A slow reply for a station the operator has already left must not land on the next one.
    if (Edit2->text() != call) return;
    // The reply comes from outside: no control characters, no more than each field holds.
    Edit3->setText(cleanCapture(CaptureField::Name, name).toUpper());
    Edit5->setText(cleanCapture(CaptureField::City, city).toUpper());
    Edit6->setText(cleanCapture(CaptureField::Country, country).toUpper());
    Edit4->setText(cleanCapture(CaptureField::Locator, locator).toUpper());
}

void TForm11::receiveText(const QString& text) {
    QTextCursor c(RichEdit1->document());
    c.movePosition(QTextCursor::End);
    QTextCharFormat f;
    const bool red = txState_ != 0;
    const bool carbon = main_ && main_->styleName() == QLatin1String("Carbon");
    f.setForeground(red ? (carbon ? QColor(Qt::red) : QColor(0x80, 0, 0)) : QColor(0, 0x80, 0x80));
    for (const QChar ch : text) {
        if (ch == QLatin1Char('\n')) continue;
        if (ch == QLatin1Char('\b')) {
            // One character back; a line break counts as one.
            if (!c.atStart()) c.deletePreviousChar();
            continue;
        }
        if (ch == QLatin1Char('\r')) {
            c.insertBlock();
            continue;
        }
        if (ch.category() == QChar::Other_Control) continue;
        c.insertText(QString(ch), f);
    }
    // A pane left open for days must not grow without end.
    QTextDocument* doc = RichEdit1->document();
    if (doc->characterCount() > kReceivePaneLimit) {
        QTextCursor cut(doc);
        cut.movePosition(QTextCursor::Start);
        cut.setPosition(doc->characterCount() - kReceivePaneLimit * 3 / 4, QTextCursor::KeepAnchor);
        cut.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        cut.removeSelectedText();
        cut.deleteChar();
    }
    RichEdit1->verticalScrollBar()->setValue(RichEdit1->verticalScrollBar()->maximum());
}

bool TForm11::callIsDupe() const {
    return main_ && main_->addButtonShowsDupe();
}

void TForm11::paintCall(bool dupe) {
    Edit2->setStyleSheet(dupe ? QStringLiteral("color: red;") : QString());
}

void TForm11::clearQsoFields(bool withCall) {
    if (withCall) Edit2->clear();
    for (QLineEdit* e : {Edit3, Edit4, Edit5, Edit6, Edit7})
        e->clear();
    if (main_) main_->entryPanel().setExchange(QString());
}

void TForm11::SpeedButton3Click() {
    if (main_) main_->entryPanel().setCallsign(QString());
    clearQsoFields(true);
    paintCall(false);
}

void TForm11::setCall(const QString& call) {
    qsoLogged_ = false;
    Edit2->setText(call);
    if (main_) main_->entryPanel().setCallsign(call);
}

void TForm11::startLookup(const QString& call) {
    if (lookupHook) lookupHook(call);
}

void TForm11::takeCall(const QString& word) {
    clearQsoFields(true);
    senalIndicativo = Label9->text();
    const QString call = cleanCapture(CaptureField::Call, word);
    setCall(call);
    if (callIsDupe()) {
        paintCall(true);
        return;
    }
    paintCall(false);
    if (call.size() > 2) startLookup(call);
}

void TForm11::RichEdit1DblClick(const QString& selected) {
    if (!Edit2->text().isEmpty()) {
        palabraPulsada = selected;
        PopupMenu1->popup(QCursor::pos());
        return;
    }
    takeCall(selected);
}

void TForm11::captureWord(Capture what) {
    const QString w = palabraPulsada;
    qsoLogged_ = false;
    switch (what) {
    case Capture::Indicativo: {
        const QString call = cleanCapture(CaptureField::Call, w);
        setCall(call);
        clearQsoFields(false);
        if (callIsDupe()) {
            paintCall(true);
            return;
        }
        paintCall(false);
        senalIndicativo = Label9->text();
        if (call.size() > 2) startLookup(call);
        break;
    }
    case Capture::Operador:
        Edit3->setText(cleanCapture(CaptureField::Name, w).toUpper());
        break;
    case Capture::Locator:
        Edit4->setText(cleanCapture(CaptureField::Locator, w));
        break;
    case Capture::Ciudad:
        Edit5->setText(cleanCapture(CaptureField::City, w).toUpper());
        break;
    case Capture::Pais:
        Edit6->setText(cleanCapture(CaptureField::Country, w).toUpper());
        break;
    case Capture::Intercambio:
        Edit7->setText(exchangeRule(cleanCapture(CaptureField::Exchange, w).toUpper()));
        Edit7->setStyleSheet(zel::backgroundStyle(QColor(0xff, 0xff, 0xe0)));
        if (main_ && main_->entryPanel().exchangeEnabled()) main_->entryPanel().setExchange(Edit7->text());
        break;
    case Capture::Limpiar:
        RichEdit1->clear();
        clearQsoFields(true);
        break;
    }
}

void TForm11::SpeedButton8Click() {
    if (!main_) return;
    if (Edit2->text().size() < 3) {
        if (ctx_.prompter)
            ctx_.prompter->message(QStringLiteral("El Indicativo no es correcto < de 3 caracteres..."));
        return;
    }
    zel::EntryPanel& panel = main_->entryPanel();
    if (panel.exchangeEnabled() && Edit7->text().isEmpty()) {
        Edit7->setFocus();
        if (ctx_.prompter) ctx_.prompter->message(QStringLiteral("Falta Intercambio..."));
        return;
    }
    Edit7->setText(exchangeRule(Edit7->text()));
    if (panel.exchangeEnabled()) panel.setExchange(Edit7->text());
    if (!main_->logbook().session().isOpen()) {
        if (ctx_.prompter) ctx_.prompter->message(QStringLiteral("No hay ningún log abierto."));
        return;
    }
    main_->esmgm = 1;
    applyMainMode(CBMode->currentIndex());
    panel.setCallsign(Edit2->text());
    const int before = main_->logbook().grid().qsoCount();
    main_->SpeedButton1Click();
    if (main_->logbook().grid().qsoCount() > before) {
        // The add clears the main window's fields; the window's own go with them.
        clearQsoFields(true);
        paintCall(false);
    }
}

void TForm11::reportLoggedQso(int row) {
    if (!isVisible() || !CheckBox1->isChecked() || !main_ || !ctx_.settings) return;
    zel::PskrStation st;
    const QString op = main_->entryPanel().operatorName();
    st.call = !op.isEmpty() ? op : ctx_.settings->read(QStringLiteral("Callsign"));
    st.locator = ctx_.settings->read(QStringLiteral("Locator"));
    st.software = QStringLiteral("RAZIdoruvo") + TForm1::GetAppVersion();
    st.antenna = ctx_.settings->read(QStringLiteral("Antena"));
    zel::PskrSpot spot;
    spot.mode = main_->entryPanel().mode();
    // The field holds MHz; a spot carries Hz. A frequency a spot cannot hold is left out.
    const auto hz = zel::hzFromMHzText(main_->entryPanel().frequency());
    spot.frequencyHz = hz && *hz <= qint64(std::numeric_limits<quint32>::max()) ? quint32(*hz) : 0;
    // The station worked, with its own locator; our own locator goes with our record.
    const auto& grid = main_->logbook().grid();
    if (row > 0 && row < grid.rowCount()) {
        spot.call = grid.cell(colDistintivo, row);
        spot.locator = grid.cell(colLocator, row);
    }
    if (spot.call.isEmpty()) return;
    spot.source = 2;
    spot.seconds = ctx_.clock ? quint32(ctx_.clock->nowUtc().toSecsSinceEpoch()) : 0;
    pskr_->report(st, spot);
}

void TForm11::startPskReporter() {
    // The collector is a setting: a private collector or a test peer instead of the public one.
    if (ctx_.settings) {
        bool ok = false;
        const uint port = ctx_.settings->read(zel::keys::kPskrPort).toUInt(&ok);
        pskr_->setCollector(ctx_.settings->read(zel::keys::kPskrHost),
                            ok && port > 0 && port <= 65535 ? quint16(port) : zel::kPskrPort);
    }
    pskr_->setEnabled(true);
    pskrTimer.start();
}

void TForm11::CheckBox1Click() {
    if (CheckBox1->isChecked()) {
        startPskReporter();
        return;
    }
    pskr_->setEnabled(false);
    pskrTimer.stop();
}

void TForm11::SpeedButton15Click() {
    if (ctx_.urlOpener) ctx_.urlOpener->open(QStringLiteral("https://pskreporter.info/pskmap.html"));
}

void TForm11::MemoryClick(int number) {
    stopAutoRepeat();
    const QString value =
        ctx_.settings ? ctx_.settings->read(QString::fromLatin1(kMemoryKeys[number - 1])) : QString();
    if (value.isEmpty()) {
        MemoryEdit(number);
        return;
    }
    bool ok = false;
    const qint64 khz = value.toLongLong(&ok);
    if (!ok || khz <= 0 || !main_) return;
    const qint64 hz = zel::hzFromKHz(double(khz));
    scan_->resetHitList();
    scan_->SpeedButton17Click();
    if (catType()) {
        if (catUp()) {
            Form13->OmniRig->SetSimplexMode(hz);
            Frecuencia->setCurrentIndex(0);
            applyMainMode(CBMode->currentIndex());
        }
        return;
    }
    const QString band = memoryBand(khz);
    if (!band.isEmpty()) main_->entryPanel().setBand(band);
    // A memory holds kHz; the main window's field holds MHz.
    main_->entryPanel().setFrequency(zel::mhzTextFromHz(hz));
}

void TForm11::MemoryEdit(int number) {
    TForm39 dialog(this);
    const QString key = QString::fromLatin1(kMemoryKeys[number - 1]);
    dialog.Edit1->setText(ctx_.settings ? ctx_.settings->read(key) : QString());
    dialog.Edit1->selectAll();
    dialog.adjustSize();
    zel::centreOver(&dialog, main_);
    if (memoryDialogRunner)
        memoryDialogRunner(dialog);
    else
        dialog.exec();
    if (dialog.result() == QDialog::Accepted && !dialog.Edit1->text().isEmpty() && ctx_.settings) {
        ctx_.settings->write(key, dialog.Edit1->text());
        memoryButtons[number - 1]->setText(dialog.Edit1->text());
    }
}

void TForm11::MemoryClear(int number) {
    memoryButtons[number - 1]->setText(memoryCaption(number, QString()));
    if (ctx_.settings) ctx_.settings->write(QString::fromLatin1(kMemoryKeys[number - 1]), QString());
}

void TForm11::openSoundCardDialog() {
    QDialog d(this);
    d.setWindowTitle(QStringLiteral("Tarjeta de sonido"));
    auto* form = new QFormLayout(&d);
    auto* in = new QComboBox(&d);
    auto* out = new QComboBox(&d);
    auto* rate = new QComboBox(&d);
    in->addItem(QStringLiteral("(predeterminada)"), QString());
    out->addItem(QStringLiteral("(predeterminada)"), QString());
    for (const CardName& c : recordingCards())
        in->addItem(c.name, c.name);
    for (const CardName& c : playingCards())
        out->addItem(c.name, c.name);
    for (int r : offeredSampleRates())
        rate->addItem(QString::number(r), r);
    const SoundCardChoice now = ctx_.settings ? readSoundCardChoice(*ctx_.settings) : SoundCardChoice{};
    in->setCurrentIndex(std::max(0, in->findData(now.input)));
    out->setCurrentIndex(std::max(0, out->findData(now.output)));
    rate->setCurrentIndex(std::max(0, rate->findData(now.sampleRate)));
    form->addRow(QStringLiteral("Entrada:"), in);
    form->addRow(QStringLiteral("Salida:"), out);
    form->addRow(QStringLiteral("Muestreo (Hz):"), rate);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &d);
    connect(box, &QDialogButtonBox::accepted, &d, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, &d, &QDialog::reject);
    form->addRow(box);
    if (d.exec() != QDialog::Accepted || !ctx_.settings) return;
    writeSoundCardChoice(*ctx_.settings, {in->currentData().toString(), out->currentData().toString(),
                                          rate->currentData().toInt()});
    // A running modem moves to the new card at once.
    if (host_->running()) {
        host_->stop();
        BtnActiveClick();
    }
}

void TForm11::keyPressEvent(QKeyEvent* event) {
    const int k = event->key();
    if (k >= Qt::Key_F1 && k <= Qt::Key_F11) {
        const int i = k - Qt::Key_F1 + 1;
        paintLabel(keyPanels[i], QStringLiteral("F%1").arg(i), Qt::red, Qt::white);
        macroButtons[i]->click();
        return;
    }
    if (k == Qt::Key_F12) {
        SpeedButton8->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

bool TForm11::eventFilter(QObject* watched, QEvent* event) {
    for (int i = 0; i < 12; ++i) {
        if (watched != macroButtons[i]) continue;
        if (event->type() == QEvent::Enter && runner_) macroButtons[i]->setToolTip(runner_->hint(i + 1));
        if (event->type() == QEvent::MouseButtonPress &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
            // The right button opens the editor on this macro's tab.
            if (openEditorFor_) openEditorFor_(i + 1);
            return true;
        }
        return QWidget::eventFilter(watched, event);
    }
    if (watched == Memo4 || watched == Memo4->viewport()) {
        if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn)
            scan_->Memo4SetNormalColor();
        if (event->type() == QEvent::MouseButtonDblClick)
            QTimer::singleShot(0, this, [this] { scan_->Memo4DblClick(Memo4->textCursor().block().text()); });
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() == QEvent::MouseButtonPress &&
        (watched == RichEdit1->viewport() || watched == RichEdit2->viewport()) && runner_)
        runner_->paneClicked();
    if (watched == LEVEL && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        // The meter sets the squelch where the click fell; the modem runs on the audio thread,
        // so the level is set under the host's lock rather than by the meter itself.
        const int level = LEVEL->squelchAt(static_cast<QMouseEvent*>(event)->position().toPoint());
        const auto h = host_->mainHandle();
        host_->withModem([&](ModemChannels& c) {
            c.main.wSQLevel = level;
            LEVEL->Draw(h);
        });
        LEVEL->update();
        LEVELMouseUp();
        return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* ke = static_cast<QKeyEvent*>(event);
        const int k = ke->key();
        // Function keys work whatever control has the focus.
        if (k >= Qt::Key_F1 && k <= Qt::Key_F12) {
            keyPressEvent(ke);
            return true;
        }
        if (watched == RichEdit1 && (k == Qt::Key_Return || k == Qt::Key_Enter)) {
            SpeedButton8Click();
            return true;
        }
        if (watched == RichEdit2 && posicionTx > 0) {
            // What has gone out stays as it went: typing lands at the end, never before it.
            QTextCursor c = RichEdit2->textCursor();
            const bool erase = k == Qt::Key_Backspace || k == Qt::Key_Delete;
            const int start = c.selectionStart();
            if (erase &&
                (start < posicionTx || (k == Qt::Key_Backspace && !c.hasSelection() && start <= posicionTx)))
                return true;
            if (!erase && (start < posicionTx) &&
                (!ke->text().isEmpty() || ke->matches(QKeySequence::Paste))) {
                c.movePosition(QTextCursor::End);
                RichEdit2->setTextCursor(c);
            }
            if (ke->matches(QKeySequence::Cut) && start < posicionTx) return true;
        }
    }
    if (event->type() == QEvent::FocusIn && watched == Edit2 &&
        focusStartsNewQso(static_cast<QFocusEvent*>(event)->reason(), Edit2->text().isEmpty(), qsoLogged_)) {
        clearQsoFields(true);
        qsoLogged_ = false;
    }
    if (event->type() == QEvent::MouseButtonDblClick &&
        (watched == RichEdit1->viewport() || watched == RichEdit2->viewport())) {
        stopAutoRepeat();
        // Let the pane select the word first, then take it from the receive pane.
        QTimer::singleShot(0, this, [this] { RichEdit1DblClick(RichEdit1->textCursor().selectedText()); });
    }
    return QWidget::eventFilter(watched, event);
}
