#include "printing/qsl_preview_window.h"

#include "logbook/main_window.h"
#include "logbook/qso_editor.h"
#include "platform/atomic_file.h"
#include "platform/gui/visual_style.h"
#include "platform/net/net_client.h"
#include "platform/save_target.h"
#include "platform/settings_keys.h"
#include "printing/qsl_designer_window.h"
#include "services/mail/mail_dialog.h"
#include "services/mail/mail_settings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHostInfo>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

TForm45* Form45 = nullptr;

namespace {

constexpr int kButtonHeight = 35;

const QString kMailIncomplete =
    QStringLiteral("La configuración SMTP está incompleta: escribe el servidor, el puerto, la dirección y la "
                   "contraseña en General > Correo.");

// The operator typed in the entry panel, shown as "Mi Indicativo".
QString entryOperator(TForm1* main) {
    return main ? main->entryPanel().operatorName() : QString();
}

} // namespace

TForm45::TForm45(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint), ctx_(ctx),
      main_(main) {
    Form45 = this;
    setWindowTitle(QStringLiteral("Vista Previa VudidOZE"));
    zel::setOwnBackground(this, Qt::white);
    setMouseTracking(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addStretch(1);
    SpeedButton1 = new QPushButton(QStringLiteral("Guardar QSL Digital"), this);
    SpeedButton2 = new QPushButton(QStringLiteral("Enviar y Confirmar por Email"), this);
    for (QPushButton* b : {SpeedButton1, SpeedButton2}) {
        b->setFixedHeight(kButtonHeight);
        layout->addWidget(b);
    }
    net_ = new zel::net::NetClient(this, 1);
    mailSettingsHook = [] {
        if (Form55) Form55->openModal();
    };
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    // The preview follows the design as it is typed; a new card size resizes it.
    if (Form44) connect(Form44, &TForm44::designChanged, this, [this] { FormShow(); });
    if (main_) {
        // The entry row too: it is no QSO, so the card shows none.
        connect(main_, &TForm1::logCurrentRowChanged, this, [this](int row) { setCardRow(row); });
        connect(&main_->logbook(), &zel::Logbook::qsoReplaced, this, [this] { update(); });
    }
    FormShow();
}

TForm45::~TForm45() {
    if (Form45 == this) Form45 = nullptr;
}

void TForm45::setCardRow(int row) {
    row_ = hasQso(row) ? row : -1;
    update();
}

bool TForm45::hasQso(int row) const {
    return main_ && row >= 1 && row <= main_->logbook().grid().rowCount() - 2;
}

void TForm45::setScanShown(bool shown) {
    scanShown_ = shown;
    update();
}

zel::QslCardScene TForm45::scene() const {
    zel::QslCardScene s;
    s.layout = Form44 ? Form44->layout() : zel::QslLayout();
    const zel::LogGrid& grid = main_->logbook().grid();
    const zel::LogRow row = hasQso(row_) ? grid.row(row_) : zel::LogGrid::emptyRow();
    s.texts =
        zel::qslElementTexts(s.layout, row, entryOperator(main_), ctx_.settings->read(zel::keys::kCallsign));
    s.scan = scan_;
    s.showScan = scanShown_;
    return s;
}

void TForm45::loadScan() {
    const QString path = Form44 ? Form44->layout().cardPath : QString();
    // A picture that cannot be had is told once, not at every change of the design.
    if (path == scanPath_ && (!scan_.isNull() || scanTold_)) return;
    scanPath_ = path;
    scan_ = QImage();
    scanTold_ = false;
    if (path.isEmpty() || !scan_.load(path)) {
        scanTold_ = true;
        // Told once the windows being shown are placed: a message run inside a show handler
        // leaves the window it interrupts where the window manager put it meanwhile (the
        // designer's title bar above the screen).
        QMetaObject::invokeMethod(
            this,
            [this] {
                ctx_.prompter->message(
                    QStringLiteral("No ha sido posible cargar la QSL: elige la imagen de la tarjeta con "
                                   "\"Seleccionar\" en la Configuración VudidOZE."),
                    zel::Prompter::Kind::Warning);
            },
            Qt::QueuedConnection);
    }
}

void TForm45::FormShow() {
    const zel::QslLayout layout = Form44 ? Form44->layout() : zel::QslLayout();
    const zel::QslCardGeometry g = zel::qslCardGeometry(layout);
    full_ = g.window.boundedTo(QSize(1050, 800)).expandedTo(QSize(400, 300));
    // A screen smaller than the card (the eQSL size on a laptop) shows it scaled down.
    const QSize size = full_.boundedTo(zel::clientRoom(this));
    if (size != this->size()) {
        setFixedSize(size);
        if (isVisible()) zel::keepInsideScreen(this);
    }
    if (Form44 && isVisible()) loadScan();
    update();
}

double TForm45::cardScale() const {
    const int buttons = 2 * kButtonHeight;
    const double across = double(width()) / full_.width();
    const double down = double(height() - buttons) / std::max(1, full_.height() - buttons);
    return std::clamp(std::min(across, down), 0.05, 1.0);
}

void TForm45::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    loadScan();
}

void TForm45::paintEvent(QPaintEvent* event) {
    QDialog::paintEvent(event);
    QPainter p(this);
    p.setClipRect(QRect(0, 0, width(), height() - 2 * kButtonHeight));
    const double scale = cardScale();
    if (scale < 1.0) p.scale(scale, scale);
    zel::paintQslCard(p, scene());
}

void TForm45::mousePressEvent(QMouseEvent* event) {
    setScanShown(true);
    QDialog::mousePressEvent(event);
}

void TForm45::mouseMoveEvent(QMouseEvent* event) {
    if (!scanShown_) setScanShown(true);
    QDialog::mouseMoveEvent(event);
}

void TForm45::SpeedButton1Click() {
    const zel::QslCardScene s = scene();
    const QByteArray jpeg = zel::qslJpeg(zel::renderQslCard(s, zel::qslPictureSize(s.layout)), 90);
    const QString path =
        zel::chooseSaveTarget(*ctx_.prompter, QStringLiteral("Guardar QSL Digital"),
                              QStringLiteral("JPEG Image File (*.jpg)|*.jpg"), QStringLiteral("jpg"),
                              QStringLiteral("¿Quieres sobreinscribir archivo?..."));
    if (path.isEmpty()) return;
    QString error;
    if (jpeg.isEmpty() || !zel::saveAtomically(path, jpeg, &error))
        ctx_.prompter->message(QStringLiteral("No se pudo guardar la QSL \"%1\": %2").arg(path, error),
                               zel::Prompter::Kind::Error);
}

void TForm45::SpeedButton2Click() {
    if (sending_) return;
    const zel::LogGrid& grid = main_->logbook().grid();
    if (!hasQso(row_)) {
        ctx_.prompter->message(
            QStringLiteral("No hay ningún QSO seleccionado: seleccione en el libro el QSO cuya QSL quiere "
                           "enviar..."),
            zel::Prompter::Kind::Warning);
        return;
    }
    const zel::LogRow row = grid.row(row_);
    const zel::MailSettings mail = zel::loadMailSettings(*ctx_.settings);
    if (mail.server.trimmed().isEmpty() || mail.port.trimmed().isEmpty() ||
        mail.address.trimmed().isEmpty() || mail.password.trimmed().isEmpty()) {
        ctx_.prompter->message(kMailIncomplete, zel::Prompter::Kind::Warning);
        if (mailSettingsHook) mailSettingsHook();
        return;
    }
    const QString op = row.value(colOperador);
    if (op.size() < 3) {
        ctx_.prompter->message(
            QStringLiteral("No existe el campo Operador o no es correcto para este QSO..."),
            zel::Prompter::Kind::Warning);
        return;
    }
    const QString to = row.value(colEmail).trimmed();
    if (!zel::isSafeMailAddress(to)) {
        ctx_.prompter->message(
            QStringLiteral("No existe ninguna dirección de correo donde enviar la confirmación..."),
            zel::Prompter::Kind::Warning);
        return;
    }
    bool portOk = false;
    const int port = mail.port.trimmed().toInt(&portOk);
    if (!portOk || port <= 0 || port > 65535 || !zel::isSafeMailAddress(mail.address.trimmed())) {
        ctx_.prompter->message(kMailIncomplete, zel::Prompter::Kind::Warning);
        return;
    }

    zel::net::SmtpMail smtp;
    smtp.host = mail.server.trimmed();
    smtp.port = port;
    smtp.security = portSecurity ? portSecurity(port) : zel::qslSmtpSecurity(port);
    smtp.user = mail.address.trimmed();
    smtp.password = mail.password;
    smtp.from = mail.address.trimmed();
    smtp.to = {to};
    const QString own = ctx_.settings->read(zel::keys::kEmail).trimmed();
    if (mail.sendCopyToSelf && zel::isSafeMailAddress(own)) smtp.to << own; // blind copy: envelope only
    smtp.limits.connectTimeoutMs = 15000;
    smtp.limits.readTimeoutMs = 30000;
    smtp.limits.totalTimeoutMs = 120000;

    zel::QslMail message;
    message.fromAddress = smtp.from;
    message.fromName = op;
    message.to = to;
    message.subject = QStringLiteral("Confirmación de QSO con ") + row.value(colDistintivo);
    message.html = zel::qslMailHtml(row, ctx_.settings->read(zel::keys::kProductPageUrl).trimmed());
    message.date = ctx_.clock->nowUtc();
    message.messageIdHost = smtp.from.mid(smtp.from.indexOf(QLatin1Char('@')) + 1);
    const zel::QslCardScene card = scene();
    const quint64 uniqueness = QRandomGenerator::global()->generate64();

    // The QSO is found again by its number and call when the answer comes back.
    const QString number = row.value(colNumeral);
    const QString call = row.value(colDistintivo);
    sending_ = true;
    SpeedButton2->setEnabled(false);
    SpeedButton2->setCursor(Qt::BusyCursor);
    zel::net::TlsOptions tls;
    tls.caFile = ctx_.settings->read(zel::keys::kCAFile);
    net_->setTlsOptions(tls);
    // Painting the card at 300 dpi and encoding it take longer than a frame: a worker does
    // it, and the finished message goes to the mail worker.
    auto* built = new QFutureWatcher<QByteArray>(this);
    // The row the card was sent from is marked, unless the log moved meanwhile.
    const int rowAtStart = row_;
    connect(built, &QFutureWatcher<QByteArray>::finished, this,
            [this, built, smtp, number, call, rowAtStart]() mutable {
                built->deleteLater();
                smtp.message = built->result();
                sendBuilt(smtp, number, call, rowAtStart);
            });
    built->setFuture(QtConcurrent::run([card, message, uniqueness]() mutable {
        message.jpeg = zel::qslJpeg(zel::renderQslCard(card, zel::kQslMailPictureSize), 85);
        return zel::buildQslMailMessage(message, uniqueness);
    }));
}

void TForm45::sendBuilt(const zel::net::SmtpMail& smtp, const QString& number, const QString& call,
                        int rowAtStart) {
    net_->smtp(smtp, this, [this, number, call, rowAtStart](zel::Status sent) {
        if (!sent.ok()) {
            finishMail(false, QStringLiteral("Error enviando correo: ") + sent.error());
            return;
        }
        zel::Logbook& book = main_->logbook();
        const zel::LogGrid& grid = book.grid();
        const bool unmoved = rowAtStart >= 1 && rowAtStart <= grid.rowCount() - 2 &&
                             grid.cell(colNumeral, rowAtStart) == number;
        const int r = unmoved ? rowAtStart : grid.rowOfNumber(number);
        if (r >= 1 && book.grid().cell(colDistintivo, r) == call) {
            zel::LogRow cells = book.grid().row(r);
            cells[colQSLEnviada] = QStringLiteral("Y");
            cells[colQSLVia] = QStringLiteral("Email");
            book.replaceQso(r, cells);
            book.saveInBackground();
            main_->dameconfirmados();
            if (Form5 && Form5->filaEditada == r && Form5->CheckBox1) Form5->CheckBox1->setChecked(true);
        }
        finishMail(true, QStringLiteral("Correo enviado correctamente a ") + call + QStringLiteral("..."));
    });
}

void TForm45::finishMail(bool ok, const QString& message) {
    sending_ = false;
    SpeedButton2->setEnabled(true);
    SpeedButton2->unsetCursor();
    ctx_.prompter->message(message, ok ? zel::Prompter::Kind::Information : zel::Prompter::Kind::Error);
    emit mailFinished(ok, message);
}
