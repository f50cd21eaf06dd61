/*
 * Builds and runs the CAT panel: a connect button, a frequency display, a scale bar with a
 * draggable marker, and mode, band and step buttons. Connecting goes through conectaClick,
 * connectStep and CreateRigControl, which opens the rig asynchronously while Timer2 serves as a
 * ten-second watchdog. linkOpened then starts Timer1, which on each tick shows the last reading,
 * asks for the next one and mirrors it in the main window's entry. Each way down runs
 * KillRigControl, which clears OmniRig and conectado and emits pttLost if the link was up. lower_
 * and upper_ hold the scale the marker is placed and read against.
 */
#include "radio/cat/cat_window.h"

#include "logbook/main_window.h"
#include "platform/gui/visual_style.h"
#include "platform/gui/window_positions.h"
#include "platform/gui/window_showing.h"
#include "platform/settings_keys.h"
#include "radio/cat/cat_scale.h"
#include "radio/cat/hamlib_rig_control.h"
#include "radio/cat/rig_modes.h"
#include "radio/cat/rig_settings.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QMouseEvent>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

// Set by the constructor; only the same instance's destructor clears it.
TForm13* Form13 = nullptr;

namespace {

const QColor kConnectedColour(255, 128, 128);
const QColor kDisconnectedColour(255, 255, 128);
const QColor kConectaFace(48, 48, 56);
// The marker's fixed y inside scaleBar; only its x ever changes.
constexpr int kMarkerTop = 2;
// What the panel says when the rig would not key through CAT; the reason follows it.
const QString kTxRefusedText = QStringLiteral("El transceptor no ha pasado a transmisión por CAT.");

} // namespace

TForm13::TForm13(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ctx_(ctx), main_(main) {
    Form13 = this;
    setObjectName(QStringLiteral("Form13"));
    setWindowTitle(QStringLiteral("Transceptor"));

    conecta = new QPushButton(QStringLiteral("Conectar"), this);
    conecta->setCheckable(true);
    connect(conecta, &QPushButton::clicked, this, [this] { conectaClick(); });
    Panel1 = new QLabel(QStringLiteral("----"), this);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setAlignment(Qt::AlignCenter);
    QFont big = Panel1->font();
    big.setPointSize(big.pointSize() + 8);
    big.setBold(true);
    Panel1->setFont(big);
    Panel1->setMinimumWidth(160);
    Label1 = new QLabel(this);
    Label7 = new QLabel(this);
    Label9 = new QLabel(QStringLiteral("MIN"), this);
    Label10 = new QLabel(QStringLiteral("MAX"), this);
    Label10->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    scaleBar = new QWidget(this);
    // The bar is 16 px wider than the last marker position, so the 8 px marker still fits at
    // kBarRight.
    scaleBar->setFixedSize(zel::cat::kBarRight + 16, 24);
    auto* line = new QFrame(scaleBar);
    line->setFrameShape(QFrame::HLine);
    line->setGeometry(zel::cat::kBarLeft, 10, zel::cat::kBarRight - zel::cat::kBarLeft + 8, 4);
    Shape4 = new QFrame(scaleBar);
    Shape4->setFrameShape(QFrame::Box);
    zel::setOwnBackground(Shape4, Qt::red);
    Shape4->setGeometry(zel::cat::kBarLeft, kMarkerTop, 8, 20);
    // Through eventFilter, the marker's mouse press, move and release reach the Shape4Mouse
    // handlers.
    Shape4->installEventFilter(this);

    auto* top = new QHBoxLayout;
    top->addWidget(conecta);
    top->addWidget(Panel1, 1);
    top->addWidget(Label1);
    top->addWidget(Label7);
    auto* ends = new QHBoxLayout;
    ends->addWidget(Label9);
    ends->addStretch();
    ends->addWidget(Label10);

    auto* modes = new QHBoxLayout;
    for (const char* m : {"AM", "FM", "USB", "LSB", "DIG/U", "DIG/L", "CW"}) {
        const QString text = QString::fromLatin1(m);
        auto* b = new QPushButton(text, this);
        connect(b, &QPushButton::clicked, this, [this, text] { ModeButtonClick(text); });
        modeButtons.insert(text, b);
        modes->addWidget(b);
    }
    auto* bands = new QGridLayout;
    int column = 0;
    for (const auto& band : zel::cat::bandButtons()) {
        const QString name = band.range.band;
        memories_.insert(name, band.memory);
        auto* b = new QPushButton(name, this);
        connect(b, &QPushButton::clicked, this, [this, name] { BandButtonClick(name); });
        bandButtons.insert(name, b);
        // Seven buttons per row: the eighth band goes to row 1, column 0.
        bands->addWidget(b, column / 7, column % 7);
        ++column;
    }
    auto* steps = new QHBoxLayout;
    // Steps in Hz: 2.5 kHz and 100 Hz, either way.
    for (const auto& [text, hz] : {std::pair{"<<", -2500}, {"<", -100}, {">", 100}, {">>", 2500}}) {
        const int step = hz;
        auto* b = new QPushButton(QString::fromLatin1(text), this);
        connect(b, &QPushButton::clicked, this, [this, step] { StepButtonClick(step); });
        stepButtons.insert(QString::fromLatin1(text), b);
        steps->addWidget(b);
    }
    statusText = new QLabel(this);
    statusText->setWordWrap(true);
    statusText->setTextFormat(Qt::PlainText);
    statusText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Room for the longest message (Hamlib's reason after ours) from the start: a message
    // never resizes the panel, which stays where the operator put it over other windows.
    statusText->setFixedHeight(3 * statusText->fontMetrics().lineSpacing() + 4);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(ends);
    layout->addWidget(scaleBar);
    layout->addLayout(modes);
    layout->addLayout(bands);
    layout->addLayout(steps);
    layout->addWidget(statusText);

    // Timer1 polls every 100 ms while linked. Timer2 fires once, ten seconds after connectStep
    // starts it.
    Timer1.setInterval(100);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    Timer2.setInterval(10000);
    Timer2.setSingleShot(true);
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });

    setConectaLook(QStringLiteral("Conectar"), kDisconnectedColour);
    adjustSize();
    const QScreen* screen = QGuiApplication::primaryScreen();
    const int screenWidth = screen ? screen->geometry().width() : 1024;
    // The panel starts 10 px in from the primary screen's right edge. FormShow may move it to a
    // stored position.
    move(screenWidth - width() - 10, 92);
}

TForm13::~TForm13() {
    // Closing the link first still emits pttLost while the rig object exists.
    KillRigControl();
    rig_.reset();
    if (Form13 == this) Form13 = nullptr;
}

void TForm13::conectaClick() {
    if (conecta->isChecked())
        connectStep();
    else
        disconnectStep();
}

void TForm13::connectStep() {
    // The watchdog starts before opening, so a rig that never answers is given up after ten
    // seconds.
    Timer2.start();
    if (!CreateRigControl()) {
        KillRigControl();
        conecta->setChecked(false);
        disconnectStep();
    }
}

bool TForm13::CreateRigControl() {
    // Connecting again while up makes a fresh link; the old one is let go first.
    KillRigControl();
    // rig_ is kept across connects, so its signals are connected only once and never duplicated.
    if (!rig_) {
        rig_ = rigFactory ? rigFactory() : std::make_unique<zel::cat::HamlibRigControl>();
        if (!rig_) return false;
        if (auto* hamlib = qobject_cast<zel::cat::HamlibRigControl*>(rig_.get())) {
            hamlib->setCommandDeadline(ctx_.clock);
            // A session that ended with the rig keyed (killed, crashed, the power gone) left
            // this behind: the first link of this one puts the rig on receive.
            if (ctx_.paths) hamlib->setReceiveMarker(ctx_.paths->homeFile(QLatin1String(kReceiveMarkerFile)));
        }
        connect(rig_.get(), &zel::cat::RigControl::opened, this,
                [this](bool ok, const QString& error) { linkOpened(ok, error); });
        connect(rig_.get(), &zel::cat::RigControl::linkLost, this,
                [this](const QString& error) { linkLost(error); });
        connect(rig_.get(), &zel::cat::RigControl::commandFailed, this,
                [this](const QString& error) { setStatus(error); });
        connect(rig_.get(), &zel::cat::RigControl::txRefused, this, [this](const QString& error) {
            const QString why = kTxRefusedText + QLatin1Char(' ') + error;
            setStatus(why);
            emit pttLost(why);
        });
        connect(rig_.get(), &zel::cat::RigControl::txConfirmed, this, [this](bool transmitting) {
            if (!transmitting || !conectado) return;
            // The rig keyed this time: why an earlier keying was refused is old news.
            if (statusText->text().startsWith(kTxRefusedText)) setStatus(QString());
            emit pttKeyed();
        });
    }
    // Set before open() so that linkOpened accepts the answer; KillRigControl clears it, and later
    // answers are then ignored.
    connecting_ = true;
    rig_->open(zel::cat::readRigSettings(*ctx_.settings));
    return true;
}

void TForm13::linkOpened(bool ok, const QString& error) {
    // An answer arriving after a disconnect, or after the watchdog has fired, is dropped here.
    if (!connecting_) return;
    connecting_ = false;
    if (ok) {
        OmniRig = rig_.get();
        conectado = true;
        // Reset so that the first reading of a new link does not fire hitListResetHook.
        previousPolled_ = 0;
        Timer1.start();
        setStatus(QString());
        setConectaLook(QStringLiteral("Desconectar"), kConnectedColour);
        Timer2.stop();
        return;
    }
    KillRigControl();
    conecta->setChecked(false);
    disconnectStep();
    // No box, but the reason stays readable on the panel.
    setStatus(QStringLiteral("No se pudo conectar con el transceptor. %1").arg(error));
}

void TForm13::linkLost(const QString& error) {
    KillRigControl();
    conecta->setChecked(false);
    disconnectStep();
    // What the rig last said is of a rig nobody hears now, maybe tuned elsewhere since: the
    // entry is left without it, so no QSO goes into the log on a band the rig has left.
    if (main_) {
        main_->entryPanel().showBand(QString());
        main_->entryPanel().showFrequency(QString());
    }
    setStatus(QStringLiteral("Se perdió la conexión con el transceptor. %1").arg(error));
}

void TForm13::KillRigControl() {
    // Taken before conectado is cleared, so pttLost is emitted only when the link had been up.
    const bool wasUp = conectado;
    if (rig_) rig_->close();
    OmniRig = nullptr;
    Timer1.stop();
    conectado = false;
    connecting_ = false;
    if (wasUp) emit pttLost(QStringLiteral("Transmisión detenida: el control CAT se ha cerrado."));
}

void TForm13::disconnectStep() {
    KillRigControl();
    setConectaLook(QStringLiteral("Conectar"), kDisconnectedColour);
    Timer2.stop();
    // Hands band and frequency entry back to the operator, which Timer1Timer had taken away.
    setMainEntryEnabled(true);
}

void TForm13::Timer2Timer() {
    Timer2.stop();
    // If the link has already opened or been closed, the timeout does nothing.
    if (!connecting_) return;
    // The rig thread may still be waiting on the rig; closing drops whatever it brings back.
    KillRigControl();
    conecta->setChecked(false);
    setConectaLook(QStringLiteral("Conectar"), kDisconnectedColour);
    ctx_.prompter->message(QStringLiteral("Error al iniciar CAT, compruebe su equipo de radio..."),
                           zel::Prompter::Kind::Error);
}

void TForm13::connectFromToolbar() {
    zel::showOrBringBack(this);
    conecta->setChecked(true);
    conectaClick();
}

void TForm13::Timer1Timer() {
    // No polling during a drag, so a reading never moves the marker under the mouse;
    // Shape4MouseDown also stops Timer1.
    if (dragging_ || !OmniRig) return;
    const zel::cat::RigState st = OmniRig->state();
    // Ask for the next reading now; this tick shows the last one that came back, unless the
    // link was given up on the way (a command overdue): its readings are no longer the rig's.
    OmniRig->poll();
    // Checked again because the link can be given up during poll(), which leaves OmniRig null.
    if (!OmniRig || !st.valid) return;
    const qint64 f = st.frequencyHz;
    frecuenciaRig = f;
    // Fires only when a known earlier reading differs. 7074000 followed by 7076000 fires it; the
    // first reading after connecting does not.
    if (previousPolled_ != 0 && previousPolled_ != f && hitListResetHook) hitListResetHook();
    previousPolled_ = f;
    Label1->setText(zel::cat::RigModeName(st.mode));
    const zel::cat::ScaleRange scale = zel::cat::scaleForFrequency(f);
    lower_ = scale.lower;
    upper_ = scale.upper;
    Label7->setText(scale.band);
    Label9->setText(scale.lowerText);
    Label10->setText(scale.upperText);
    // While the rig is followed, the main window's band and frequency fields cannot be edited by
    // hand.
    setMainEntryEnabled(false);
    Panel1->setText(zel::cat::kilohertzText(f));
    if (f > 0) placeMarker(f);
    followInMain(f);
}

void TForm13::followInMain(qint64 hz) {
    if (!main_) return;
    zel::EntryPanel& entry = main_->entryPanel();
    const zel::cat::EntryReading reading = zel::cat::entryReading(hz);
    // The band is set only when it differs; the frequency is written on every tick.
    if (entry.band() != reading.band) entry.setBand(reading.band);
    entry.setFrequency(reading.frequency);
}

void TForm13::setMainEntryEnabled(bool on) {
    if (!main_) return;
    main_->entryPanel().setBandAndFrequencyEnabled(on);
}

void TForm13::placeMarker(qint64 hz) {
    // Not clamped, so a frequency beyond the scale puts the marker off the bar.
    markerLeft_ = zel::cat::markerLeftFor(hz, lower_, upper_);
    Shape4->move(markerLeft_, kMarkerTop);
    // After a step, Panel1's text is left for the next poll to update; the flag covers this one
    // call only.
    if (!stepPlaced_) Panel1->setText(zel::cat::kilohertzText(hz));
    stepPlaced_ = false;
}

void TForm13::StepButtonClick(int hz) {
    // A step never takes the rig to zero or below.
    if (frecuenciaRig + hz <= 0) return;
    frecuenciaRig += hz;
    stepPlaced_ = true;
    placeMarker(frecuenciaRig);
    // Without a link, only the marker moves.
    if (OmniRig) OmniRig->SetSimplexMode(frecuenciaRig);
}

void TForm13::BandButtonClick(const QString& band) {
    for (const auto& b : zel::cat::bandButtons()) {
        if (b.range.band != band) continue;
        Label10->setText(b.range.upperText);
        Label9->setText(b.range.lowerText);
        lower_ = b.range.lower;
        upper_ = b.range.upper;
        Label7->setText(band);
        // The memory starts from bandButtons and is changed by marker releases on bands that keep
        // them.
        const qint64 memory = memories_.value(band);
        placeMarker(memory);
        if (OmniRig) OmniRig->SetSimplexMode(memory);
        return;
    }
}

void TForm13::ModeButtonClick(const QString& text) {
    // The label shows the chosen mode even when no rig is linked.
    if (OmniRig) OmniRig->setMode(zel::cat::modeValueForButton(text));
    Label1->setText(text);
}

void TForm13::Shape4MouseDown(int x) {
    // x is in the marker's own coordinates, so it marks where on the marker it was grabbed.
    pressX_ = x;
    dragging_ = true;
    Timer1.stop();
}

void TForm13::Shape4MouseMove(int x) {
    if (!dragging_) return;
    // The marker moves with the mouse, so x - pressX_ is the movement since the last event.
    // Grabbed at 3, a mouse at 7 moves the marker 4 px right, kept within 8 to 424.
    markerLeft_ = zel::cat::clampMarker(markerLeft_ + x - pressX_);
    Shape4->move(markerLeft_, kMarkerTop);
    Panel1->setText(zel::cat::kilohertzText(zel::cat::frequencyAtMarker(markerLeft_, lower_, upper_)));
}

void TForm13::Shape4MouseUp() {
    if (!dragging_) return;
    dragging_ = false;
    bool ok = false;
    // Panel1 holds kilohertzText output with "." as its point, so the C locale reads it:
    // "7074.000" gives 7074000 Hz.
    const double khz = QLocale::c().toDouble(Panel1->text(), &ok);
    // Before the first reading the display holds no number; the marker still says where.
    const qint64 hz =
        ok ? qint64(std::nearbyint(khz * 1000.0)) : zel::cat::frequencyAtMarker(markerLeft_, lower_, upper_);
    frecuenciaRig = std::max<qint64>(hz, 0);
    for (const auto& b : zel::cat::bandButtons()) {
        // The release is stored only for a band that keeps releases, and only while Label7 shows
        // that band.
        if (b.keepsRelease && b.range.band == Label7->text()) memories_[b.range.band] = frecuenciaRig;
    }
    if (OmniRig) {
        OmniRig->SetSimplexMode(frecuenciaRig);
        // Polling resumes only with a link; otherwise Timer1 stays stopped after the drag.
        Timer1.start();
    }
}

void TForm13::FormShow() {
    bool okTop = false, okLeft = false;
    // The settings store both values as text; trimming and the C locale make "120 " read as 120.
    const int top = QLocale::c().toInt(ctx_.settings->read(zel::keys::kCatTop).trimmed(), &okTop);
    const int left = QLocale::c().toInt(ctx_.settings->read(zel::keys::kCatLeft).trimmed(), &okLeft);
    // A missing or damaged position keeps where the panel is.
    const QPoint now = zel::framePosition(this);
    zel::moveFrameOnScreen(this, QPoint(okLeft ? left : now.x(), okTop ? top : now.y()));
}

void TForm13::storePosition() {
    const QPoint p = zel::framePosition(this);
    ctx_.settings->write(zel::keys::kCatLeft, QString::number(p.x()));
    ctx_.settings->write(zel::keys::kCatTop, QString::number(p.y()));
}

void TForm13::FormCloseQuery() {
    // The position is saved while the window still has its frame.
    storePosition();
    setMainEntryEnabled(true);
}

void TForm13::FormClose() {
    conecta->setChecked(false);
    disconnectStep();
}

void TForm13::setStatus(const QString& text) {
    // Skipping identical text avoids needless label and tooltip updates.
    if (statusText->text() == text) return;
    statusText->setText(text);
    // The tooltip carries the full text in case it overflows the fixed height.
    statusText->setToolTip(text);
}

void TForm13::setConectaLook(const QString& caption, const QColor& colour) {
    conecta->setText(caption);
    QPalette p = conecta->palette();
    p.setColor(QPalette::ButtonText, colour);
    // The light red and light yellow captions need a dark face to be read; on the
    // desktop's grey button they all but vanish.
    p.setColor(QPalette::Button, kConectaFace);
    conecta->setPalette(p);
}

void TForm13::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Only a non-spontaneous show, one the program itself asked for, reapplies the stored
    // position.
    if (!event->spontaneous()) FormShow();
}

void TForm13::closeEvent(QCloseEvent* event) {
    FormCloseQuery();
    FormClose();
    // Stores the position, returns entry to the main window, disconnects, and always lets the
    // panel close.
    event->accept();
}

bool TForm13::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Shape4) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            // position() is relative to Shape4, as the Shape4Mouse handlers expect.
            Shape4MouseDown(int(static_cast<QMouseEvent*>(event)->position().x()));
            return true;
        case QEvent::MouseMove:
            Shape4MouseMove(int(static_cast<QMouseEvent*>(event)->position().x()));
            return true;
        case QEvent::MouseButtonRelease:
            Shape4MouseUp();
            return true;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
