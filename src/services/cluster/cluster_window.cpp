/*
 * Shows the spots a ClusterClient delivers in a table and lets a double click carry one into the
 * main window's entry panel. The client's signals drive the button text, status label, progress
 * bar and tray icon. receiveSpot filters each spot by band, writes it into the table's empty last
 * row, looks its entity up in the log and appends a fresh empty row. Timer2 is the hold: while it
 * runs, new spots leave the selection alone and a balloon announces them. User, password, chosen
 * server and window position live in the settings.
 */
#include "services/cluster/cluster_window.h"

#include "entities/entity_holder_window.h"
#include "entities/station_data.h"
#include "logbook/band_plan.h"
#include "logbook/main_window.h"
#include "platform/app_context.h"
#include "platform/gui/visual_style.h"
#include "platform/gui/window_positions.h"
#include "platform/settings_keys.h"
#include "services/cluster/cluster_client.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QSystemTrayIcon>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

TForm33* Form33 = nullptr;

namespace {
enum SpotColumn {
    colSpotCall = 0,
    colSpotTime,
    colSpotFreq,
    colSpotComment,
    colSpotDxcc,
    colSpotWho,
    colSpotEnt,
    colSpotBand
};
const QString kTrayTitle = QStringLiteral("RAZIdoruvo (conexiones)");
const QString kLinkError = QStringLiteral("Error en conexión");
// Where the window opens when no place was stored yet.
constexpr int kDefaultLeft = 100;
constexpr int kDefaultTop = 100;
// Used when the server's entry has no port, or one that is not a number from 1 to 65535.
constexpr quint16 kDefaultPort = 8000;
// From this many table rows (the empty last one included) a look at an older spot holds
// the table where it is.
constexpr int kHoldRows = 10;
} // namespace

TForm33::TForm33(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowStaysOnTopHint), ctx_(ctx), main_(main) {
    Form33 = this;
    setObjectName(QStringLiteral("Form33"));
    setWindowTitle(QStringLiteral("DX Clúster"));

    telnet = new zel::ClusterClient(this);
    Edit1 = new QLineEdit(this);
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->hide();
    Edit2 = new QLineEdit(this);
    Edit2->hide();

    // Starts with one empty row: each spot is written into the last row and a new empty one is
    // added after it, so spotRowCount is rowCount minus one.
    StringGrid1 = new QTableWidget(1, 8, this);
    StringGrid1->setHorizontalHeaderLabels({QStringLiteral("DX Spot"), QStringLiteral("UTC"),
                                            QStringLiteral("Frec."), QStringLiteral("Comentario"),
                                            QStringLiteral("DXCC"), QStringLiteral("Quien"),
                                            QStringLiteral("Ent."), QStringLiteral("Ban.")});
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setDefaultSectionSize(16);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    StringGrid1->setToolTip(QStringLiteral("Doble click para QSO..."));
    StringGrid1->setColumnWidth(colSpotComment, 220);
    for (int c : {colSpotTime, colSpotDxcc, colSpotEnt, colSpotBand})
        StringGrid1->setColumnWidth(c, 48);
    connect(StringGrid1, &QTableWidget::cellClicked, this, [this] { StringGrid1Click(); });
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { StringGrid1DblClick(row); });

    ScrollBar1 = new QScrollBar(Qt::Vertical, this);
    // Hidden with range 0..0 until the first spot; each spot widens it to one position per listed
    // spot.
    ScrollBar1->setRange(0, 0);
    ScrollBar1->hide();
    connect(ScrollBar1, &QScrollBar::valueChanged, this, [this](int v) { ScrollBar1Change(v); });

    ComboBox1 = new QComboBox(this);
    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    ComboBox2 = new QComboBox(this);
    ComboBox2->addItem(QStringLiteral("TODAS"));
    ComboBox2->addItems(zel::clusterFilterBands());
    connect(ComboBox2, &QComboBox::activated, this, [this] { ComboBox2Change(); });
    ComboBox3 = new QComboBox(this);
    ComboBox3->addItems(
        {"TODOS", "SSB", "CW", "AM", "FM", "RTTY", "PSK", "ROS", "SSTV", "FT4", "FT8", "DIGITALVOICE"});
    // Choosing a mode runs the band box's handler, which only brings back the newest spot.
    connect(ComboBox3, &QComboBox::activated, this, [this] { ComboBox2Change(); });

    SpeedButton1 = new QPushButton(QStringLiteral("&CONECTAR"), this);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    Label6 = new QLabel(this);
    Label6->hide();
    ProgressBar2 = new QProgressBar(this);
    ProgressBar2->setTextVisible(false);
    ProgressBar2->setMaximumHeight(10);
    setBarState(BarState::Error);

    auto* top = new QHBoxLayout;
    top->addWidget(SpeedButton1);
    top->addWidget(ComboBox1);
    top->addWidget(new QLabel(QStringLiteral("Bandas:"), this));
    top->addWidget(ComboBox2);
    top->addWidget(new QLabel(QStringLiteral("Modos:"), this));
    top->addWidget(ComboBox3);
    top->addStretch();
    auto* table = new QHBoxLayout;
    table->addWidget(StringGrid1);
    table->addWidget(ScrollBar1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Label6);
    bottom->addWidget(ProgressBar2, 1);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(top);
    outer->addLayout(table, 1);
    outer->addLayout(bottom);
    resize(760, 320);

    // Timer1 hides the tray icon 5 s after a link is lost; Timer2 is the 60 s hold that keeps the
    // table on an older spot.
    Timer1.setInterval(5000);
    Timer2.setInterval(60000);
    connect(&Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connect(&Timer2, &QTimer::timeout, this, [this] { Timer2Timer(); });

    TrayIcon1 = new QSystemTrayIcon(style()->standardIcon(QStyle::SP_ComputerIcon), this);
    TrayIcon1->setToolTip(QStringLiteral("DX Clúster"));
    // A single click on the icon brings this window back; a double click brings the main window up
    // maximized.
    connect(TrayIcon1, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason r) {
        if (r == QSystemTrayIcon::DoubleClick)
            TrayIcon1DblClick();
        else if (r == QSystemTrayIcon::Trigger)
            TrayIcon1Click();
    });
    connect(TrayIcon1, &QSystemTrayIcon::messageClicked, this, [this] { TrayIcon1Click(); });

    connect(telnet, &zel::ClusterClient::connecting, this, [this] { onConnecting(); });
    connect(telnet, &zel::ClusterClient::connected, this, [this] { onConnected(); });
    connect(telnet, &zel::ClusterClient::failed, this, [this](const QString& r) { onFailed(r); });
    connect(telnet, &zel::ClusterClient::linkLost, this, [this](bool byUser) { onLinkLost(byUser); });
    connect(telnet, &zel::ClusterClient::spotReceived, this,
            [this](const zel::ClusterSpot& s) { receiveSpot(s); });
    connect(telnet, &zel::ClusterClient::spotRejected, this,
            [](const QString& line) { qWarning("Spot del clúster no válido: %s", qPrintable(line)); });

    FormCreate();
    fillClusterList();
}

TForm33::~TForm33() {
    if (Form33 == this) Form33 = nullptr;
}

QString TForm33::key(const QString& name) const {
    return ctx_.settings ? ctx_.settings->read(name) : QString();
}

void TForm33::setKey(const QString& name, const QString& value) {
    if (ctx_.settings) ctx_.settings->write(name, value);
}

void TForm33::FormCreate() {
    Edit2->setText(key(zel::keys::kDXClusterUser));
    Edit1->setText(key(zel::keys::kDXClusterPass));
    // With no stored user, the station's own callsign is the login.
    if (Edit2->text().isEmpty() && ctx_.settings)
        Edit2->setText(zel::loadStationData(*ctx_.settings).callsign);
}

void TForm33::FormShow() {
    bool okLeft = false, okTop = false;
    // A stored coordinate that is not a whole number falls back to 100 on its own axis only.
    const int left = QLocale::c().toInt(key(zel::keys::kSpotLeft).trimmed(), &okLeft);
    const int top = QLocale::c().toInt(key(zel::keys::kSpotTop).trimmed(), &okTop);
    zel::moveFrameOnScreen(this, QPoint(okLeft ? left : kDefaultLeft, okTop ? top : kDefaultTop));
    // The list is rebuilt from Form2's tables each time the window shows.
    fillClusterList();
}

void TForm33::showEvent(QShowEvent* event) {
    FormShow();
    QWidget::showEvent(event);
}

void TForm33::closeEvent(QCloseEvent* event) {
    // Closing only hides: the link stays up and spots keep arriving.
    storePosition();
    event->accept();
}

void TForm33::storePosition() {
    const QPoint p = zel::framePosition(this);
    setKey(zel::keys::kSpotLeft, QString::number(p.x()));
    setKey(zel::keys::kSpotTop, QString::number(p.y()));
}

void TForm33::fillClusterList() {
    // Signals are blocked while the list is rebuilt; the stored index is then restored, or 0 when
    // it is missing or outside the list.
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    if (Form2) ComboBox1->addItems(Form2->tables().clusterNames());
    bool ok = false;
    const int stored = key(zel::keys::kDXClusterServer).trimmed().toInt(&ok);
    ComboBox1->setCurrentIndex(ok && stored >= 0 && stored < ComboBox1->count() ? stored : 0);
}

void TForm33::ComboBox1Change() {
    setKey(zel::keys::kDXClusterServer, QString::number(ComboBox1->currentIndex()));
}

TForm33::Server TForm33::currentServer() const {
    Server server;
    const int index = ComboBox1->currentIndex();
    if (!Form2 || index < 0 || index >= Form2->tables().clusterRowCount()) return server;
    const zel::ClusterRow& row = Form2->tables().clusterRow(index);
    // Column 0 holds the host and column 1 the port: "7300" gives 7300, while "abc", "0" or
    // "70000" give 8000. Without Form2 or a valid selection the host stays empty and the port 0.
    server.host = row[0].trimmed();
    bool ok = false;
    const uint port = row[1].trimmed().toUInt(&ok);
    server.port = ok && port > 0 && port <= 65535 ? quint16(port) : kDefaultPort;
    return server;
}

bool TForm33::trayIconShown() const {
    return TrayIcon1->isVisible();
}

// ---------------------------------------------------------------------------------------
// The link

void TForm33::SpeedButton1Click() {
    // While connecting or connected the button closes the link; the label goes only if close() has
    // already ended it here.
    if (telnet->isActive()) {
        telnet->close();
        if (!telnet->isActive()) Label6->hide();
        return;
    }
    // The account is stored before each attempt, whatever its outcome.
    setKey(zel::keys::kDXClusterUser, Edit2->text());
    setKey(zel::keys::kDXClusterPass, Edit1->text());
    const Server server = currentServer();
    // The result is not checked: a link that cannot start reports through failed, which onFailed
    // shows.
    telnet->open(server.host, server.port, Edit2->text(), Edit1->text());
}

void TForm33::setStatus(const QString& text, const QString& colour) {
    Label6->setText(text);
    Label6->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(colour));
    Label6->show();
}

void TForm33::setBarState(BarState state) {
    barState_ = state;
    switch (state) {
    case BarState::Normal:
        // A 0..0 range makes the bar a busy indicator; the other two states fill it with one
        // colour.
        ProgressBar2->setRange(0, 0); // moving while spots can arrive
        ProgressBar2->setStyleSheet({});
        break;
    case BarState::Error:
        ProgressBar2->setRange(0, 1);
        ProgressBar2->setValue(1);
        ProgressBar2->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: red; }"));
        break;
    case BarState::Paused:
        ProgressBar2->setRange(0, 1);
        ProgressBar2->setValue(1);
        ProgressBar2->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: orange; }"));
        break;
    }
}

void TForm33::onConnecting() {
    SpeedButton1->setText(QStringLiteral("&Desconectar"));
}

void TForm33::onConnected() {
    TrayIcon1->show();
    setStatus(QStringLiteral("Recibiendo datos..."), QStringLiteral("green"));
    setBarState(BarState::Normal);
    if (main_)
        main_->MensajeTray(kTrayTitle, QStringLiteral("Conexión al cluster realizada correctamente..."));
}

void TForm33::onFailed(const QString& reason) {
    qWarning("No se pudo conectar al clúster: %s", qPrintable(reason));
    SpeedButton1->setText(QStringLiteral("&Conectar"));
    setStatus(kLinkError, QStringLiteral("red"));
    // The label shows only a fixed error text; the reason is kept in its tooltip.
    Label6->setToolTip(reason);
    setBarState(BarState::Error);
}

void TForm33::onLinkLost(bool byUser) {
    SpeedButton1->setText(QStringLiteral("&Conectar"));
    setStatus(kLinkError, QStringLiteral("red"));
    setBarState(BarState::Paused);
    // A close by the user hides the status at once and sends no tray message; a lost link keeps
    // the red label and warns.
    if (byUser) {
        Label6->hide();
    } else if (main_) {
        main_->MensajeTray(kTrayTitle, QStringLiteral("Se ha perdido la conexión al cluster, comprueba tu "
                                                      "configuración o tu conexión a Internet..."));
    }
    Timer1.start();
}

void TForm33::Timer1Timer() {
    Timer1.stop();
    TrayIcon1->hide();
}

void TForm33::Timer2Timer() {
    // Stopping it ends the hold, so the next spot moves the table to the newest again.
    Timer2.stop();
}

void TForm33::shutDownForExit() {
    // A hidden window already stored its place when it was closed.
    if (isVisible()) storePosition();
    TrayIcon1->hide();
    Timer1.stop();
    Timer2.stop();
}

// ---------------------------------------------------------------------------------------
// Spots

int TForm33::spotRowCount() const {
    return StringGrid1->rowCount() - 1;
}

void TForm33::writeStanding(int row, bool workedEntity, bool workedOnBand) {
    const auto paint = [&](int col, bool yes) {
        auto* item = new QTableWidgetItem(yes ? QStringLiteral("SI") : QStringLiteral("NO"));
        zel::setCellBackground(item, yes ? QColor(0, 255, 0) : QColor(Qt::red));
        StringGrid1->setItem(row, col, item);
    };
    paint(colSpotEnt, workedEntity);
    paint(colSpotBand, workedOnBand);
}

void TForm33::receiveSpot(const zel::ClusterSpot& spot) {
    // The band choice applies at arrival: a filtered spot is never listed, and changing the choice
    // later leaves listed spots in place.
    if (!zel::passesBandFilter(ComboBox2->currentText(), spot.frequencyKHz)) return;
    const int row = spotRowCount();
    const auto put = [&](int col, const QString& text) {
        StringGrid1->setItem(row, col, new QTableWidgetItem(text));
    };
    put(colSpotCall, spot.callsign);
    put(colSpotTime, spot.time);
    put(colSpotFreq, spot.frequency);
    put(colSpotComment, spot.comment);
    put(colSpotWho, spot.spotter);
    // Without Form2 or the main window the spot gets an empty DXCC and two NO cells.
    zel::SpotStanding standing;
    if (Form2 && main_)
        standing =
            zel::standingOfSpot(Form2->tables(), main_->logbook().grid(), spot.callsign, spot.frequencyKHz);
    put(colSpotDxcc, standing.dxcc);
    writeStanding(row, standing.workedEntity, standing.workedOnBand);

    // The new empty last row; the scroll bar then spans every listed spot, with its signal blocked
    // so this is not taken as the user scrolling.
    StringGrid1->insertRow(StringGrid1->rowCount());
    {
        const QSignalBlocker block(ScrollBar1);
        ScrollBar1->setMaximum(spotRowCount() - 1);
    }
    const bool holding = Timer2.isActive();
    if (!holding) showNewestSpot();
    // A balloon goes out when the window is hidden or the table is held on an older spot, so a
    // spot the table does not show is still announced.
    if (!isVisible() || holding) {
        if (ctx_.notifier)
            ctx_.notifier->balloon(QStringLiteral("Nuevo Spot"), zel::newSpotBalloonText(spot, standing));
    }
}

void TForm33::showNewestSpot() {
    const int newest = spotRowCount() - 1;
    if (newest < 0) return;
    StringGrid1->selectRow(newest);
    StringGrid1->scrollToItem(StringGrid1->item(newest, colSpotCall));
    const QSignalBlocker block(ScrollBar1);
    ScrollBar1->setValue(ScrollBar1->maximum());
    ScrollBar1->show();
}

void TForm33::applyHoldRule() {
    // Looking at the newest spot ends the hold; looking at an older one starts or restarts the 60
    // s hold, but only from 10 rows (nine spots and the empty row), so a short list never holds.
    if (StringGrid1->currentRow() == spotRowCount() - 1)
        Timer2.stop();
    else if (StringGrid1->rowCount() >= kHoldRows)
        Timer2.start();
}

void TForm33::StringGrid1Click() {
    applyHoldRule();
}

void TForm33::ScrollBar1Change(int position) {
    // More than 9 rows is the same threshold as kHoldRows; the empty last row is never selected
    // from here.
    if (StringGrid1->rowCount() > 9 && position >= 0 && position < spotRowCount())
        StringGrid1->selectRow(position);
    applyHoldRule();
}

void TForm33::ComboBox2Change() {
    if (!Timer2.isActive()) showNewestSpot();
}

void TForm33::StringGrid1DblClick(int row) {
    // The empty last row and clicks outside the table do nothing.
    if (row < 0 || row >= spotRowCount()) return;
    const auto cell = [&](int col) {
        const QTableWidgetItem* item = StringGrid1->item(row, col);
        return item ? item->text() : QString();
    };
    bool ok = false;
    const double khz = QLocale::c().toDouble(cell(colSpotFreq), &ok);
    if (!ok || !main_) return;
    // The frequency is read back from the cell in kHz: "14025.5" gives 14025500 Hz.
    const qint64 hz = std::llround(khz * 1000.0);
    const QString band = zel::bandOfSpot(khz);
    // The band goes in first: choosing it puts the band's usual frequency in the entry
    // panel, which the spot's own frequency then replaces.
    zel::EntryPanel& entry = main_->entryPanel();
    if (!band.isEmpty()) entry.setBand(band);
    // With CAT connected and a hook set the rig is tuned; otherwise only the entry field gets the
    // MHz text.
    if (main_->isCatConnected() && tuneRigHook)
        tuneRigHook(hz);
    else
        entry.setFrequency(zel::entryFrequencyText(khz));
    entry.setCallsign(cell(colSpotCall));
    // A double click counts as looking at the row, so it may start or end the hold.
    applyHoldRule();
}

void TForm33::TrayIcon1Click() {
    showNormal();
    raise();
    activateWindow();
}

void TForm33::TrayIcon1DblClick() {
    if (!main_) return;
    main_->showMaximized();
    main_->raise();
    main_->activateWindow();
}
