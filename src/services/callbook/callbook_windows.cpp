#include "services/callbook/callbook_windows.h"

#include "logbook/main_window.h"
#include "platform/app_context.h"
#include "platform/gui/visual_style.h"
#include "platform/gui/window_positions.h"
#include "platform/settings_keys.h"
#include "platform/settings_store.h"
#include "services/callbook/bulk_lookup.h"
#include "services/callbook/callbook_wiring.h"
#include "services/callbook/club_replies.h"
#include "services/eqsl/eqsl_messages.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TForm42* Form42 = nullptr;
TForm43* Form43 = nullptr;
TForm47* Form47 = nullptr;
TForm21* Form21 = nullptr;

namespace {

QLineEdit* passwordEdit(QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

// Fields whose text is typed in upper case.
void keepUpper(QLineEdit* edit) {
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString& text) {
        if (text != text.toUpper()) {
            const int cursor = edit->cursorPosition();
            edit->setText(text.toUpper());
            edit->setCursorPosition(cursor);
        }
    });
}

} // namespace

// ---------------------------------------------------------------------------------------
// TForm42

TForm42::TForm42(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent), ctx_(ctx), main_(main) {
    Form42 = this;
    setObjectName(QStringLiteral("Form42"));
    setWindowTitle(QStringLiteral("Servicios Externos"));

    Edit1 = new QLineEdit(this);
    keepUpper(Edit1);
    Edit2 = passwordEdit(this);
    auto* zel = new QGroupBox(QStringLiteral("Acceso a ZEL"), this);
    auto* zf = new QFormLayout(zel);
    zf->addRow(QStringLiteral("Usuario:"), Edit1);
    zf->addRow(QStringLiteral("Contraseña:"), Edit2);

    Edit7 = new QLineEdit(this);
    Edit8 = passwordEdit(this);
    Edit10 = new QLineEdit(zel::kEqslDefaultComment, this);
    Edit10->setMaxLength(31);
    // The message reads whole, and with it every field of the dialog.
    Edit10->setMinimumWidth(Edit10->fontMetrics().horizontalAdvance(Edit10->text()) +
                            Edit10->fontMetrics().averageCharWidth() * 4);
    auto* eqsl = new QGroupBox(QStringLiteral("eQSL"), this);
    auto* ef = new QFormLayout(eqsl);
    ef->addRow(QStringLiteral("Usuario:"), Edit7);
    ef->addRow(QStringLiteral("Contraseña:"), Edit8);
    ef->addRow(QStringLiteral("Mensaje:"), Edit10);
    // The club and eQSL accounts are kept by their own dialogs ("Acceso ZEL", "Acceso eQSL"):
    // here they are shown, not taken, so nothing typed here can be silently dropped. They
    // look like what they are, and the focus passes them by.
    for (QLineEdit* shown : {Edit1, Edit2, Edit7, Edit8, Edit10}) {
        shown->setReadOnly(true);
        shown->setFocusPolicy(Qt::NoFocus);
        zel::setOwnBackground(shown, shown->palette().color(QPalette::Window));
        shown->setToolTip(shown == Edit1 || shown == Edit2 ? QStringLiteral("Se cambia en \"Acceso ZEL\".")
                                                           : QStringLiteral("Se cambia en \"Acceso eQSL\"."));
    }
    zf->addRow(new QLabel(QStringLiteral("Se cambian en \"Acceso ZEL\" (menú General)."), zel));
    ef->addRow(new QLabel(QStringLiteral("Se cambian en \"Acceso eQSL\" (menú General)."), eqsl));

    HamQTHUser = new QLineEdit(this);
    HamQTHPass = passwordEdit(this);
    auto* ham = new QGroupBox(QStringLiteral("HamQTH"), this);
    auto* hf = new QFormLayout(ham);
    hf->addRow(QStringLiteral("Usuario:"), HamQTHUser);
    hf->addRow(QStringLiteral("Contraseña:"), HamQTHPass);

    QRZUser = new QLineEdit(this);
    QRZPass = passwordEdit(this);
    auto* qrz = new QGroupBox(QStringLiteral("QRZ.com"), this);
    auto* qf = new QFormLayout(qrz);
    qf->addRow(QStringLiteral("Usuario:"), QRZUser);
    qf->addRow(QStringLiteral("Contraseña:"), QRZPass);

    Button1 = new QPushButton(QStringLiteral("Aceptar"), this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setVisible(false);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { decodifica(); });

    auto* outer = new QVBoxLayout(this);
    for (QWidget* w : {static_cast<QWidget*>(zel), static_cast<QWidget*>(eqsl), static_cast<QWidget*>(ham),
                       static_cast<QWidget*>(qrz)})
        outer->addWidget(w);
    outer->addWidget(Button1, 0, Qt::AlignRight);
    outer->addWidget(Memo1);
    modalRunner = [](TForm42& dialog) { dialog.exec(); };
}

TForm42::~TForm42() {
    if (Form42 == this) Form42 = nullptr;
}

void TForm42::openModal() {
    openedBySwitch_ = -1;
    FormShow();
    if (modalRunner) modalRunner(*this);
}

void TForm42::openForSwitch(int service) {
    FormShow();
    openedBySwitch_ = service;
    if (modalRunner) modalRunner(*this);
    openedBySwitch_ = -1;
}

void TForm42::FormShow() {
    Button1->setEnabled(true);
    const zel::CallbookAccount ham = zel::accountFromSettings(ctx_.settings, zel::CallbookService::HamQTH);
    const zel::CallbookAccount qrz = zel::accountFromSettings(ctx_.settings, zel::CallbookService::QRZ);
    if (zel::SettingsStore* s = ctx_.settings) {
        Edit1->setText(s->read(zel::keys::kZELUser));
        Edit2->setText(s->read(zel::keys::kZELPass));
        Edit7->setText(s->read(zel::keys::keQSLUser));
        Edit8->setText(s->read(zel::keys::keQSLPass));
        const QString comment = s->read(zel::keys::keQSLComment);
        Edit10->setText(comment.isEmpty() ? zel::kEqslDefaultComment : comment);
        // The message reads from its start.
        for (QLineEdit* shown : {Edit1, Edit7, Edit10})
            shown->setCursorPosition(0);
    }
    HamQTHUser->setText(ham.user);
    HamQTHPass->setText(ham.password);
    QRZUser->setText(qrz.user);
    QRZPass->setText(qrz.password);
}

void TForm42::Button1Click() {
    zel::saveAccount(ctx_.settings, zel::CallbookService::HamQTH, {HamQTHUser->text(), HamQTHPass->text()});
    zel::saveAccount(ctx_.settings, zel::CallbookService::QRZ, {QRZUser->text(), QRZPass->text()});
    const int service = openedBySwitch_;
    openedBySwitch_ = -1;
    zel::Callbooks* callbooks = zel::callbooksOf(main_);
    if (service >= 0 && callbooks) {
        // The switch's own login checks the account; the dialog's check would leave
        // panel 1 on its own texts, where HamQTH look-ups do not run.
        accept();
        if (callbooks->account(zel::CallbookService(service)).isSet())
            callbooks->setSwitch(zel::CallbookService(service), true);
        return;
    }
    Button1->setEnabled(false);
    conecta();
    accept();
}

void TForm42::conecta() {
    zel::Callbooks* callbooks = zel::callbooksOf(main_);
    if (!callbooks) return;
    callbooks->servicesLogin(this, [this](const QString& memo) {
        Button1->setEnabled(true);
        Memo1->setPlainText(memo);
    });
}

void TForm42::decodifica() {
    const zel::ServicesLoginOutcome o = zel::evaluateServicesLogin(Memo1->toPlainText());
    if (o.kind == zel::ServicesLoginOutcome::Nothing) return;
    zel::Callbooks* callbooks = zel::callbooksOf(main_);
    if (callbooks && o.kind == zel::ServicesLoginOutcome::Unreachable)
        callbooks->setServicesState(zel::Callbooks::Login::DbDisconnected);
    else if (callbooks && o.kind == zel::ServicesLoginOutcome::ServiceError)
        callbooks->setServicesState(zel::Callbooks::Login::DbError);
    else if (callbooks && o.kind == zel::ServicesLoginOutcome::Connected)
        callbooks->setServicesState(zel::Callbooks::Login::DbConnected);
    // The club link is the club login's business, not this dialog's.
    if (o.memo != Memo1->toPlainText()) {
        const QSignalBlocker block(Memo1);
        Memo1->setPlainText(o.memo);
    }
}

// ---------------------------------------------------------------------------------------
// TForm43

// On top: it is shown while modal windows (the eQSL panel) are open and must not hide behind them.
TForm43::TForm43(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    Form43 = this;
    setObjectName(QStringLiteral("Form43"));
    setFixedSize(271, 60);
    setCursor(Qt::WaitCursor);
    Label1 = new QLabel(QStringLiteral("Conectando con servidores..."), this);
    QFont big = Label1->font();
    big.setPixelSize(16);
    Label1->setFont(big);
    Label2 = new QLabel(QStringLiteral("Esto puede durar unos minutos"), this);
    Label1->setAlignment(Qt::AlignCenter);
    Label2->setAlignment(Qt::AlignCenter);
    auto* l = new QVBoxLayout(this);
    l->addWidget(Label1);
    l->addWidget(Label2);
}

TForm43::~TForm43() {
    if (Form43 == this) Form43 = nullptr;
}

void TForm43::showEvent(QShowEvent* event) {
    // Over the window the user waits in: the modal one in front (the eQSL panel), else the
    // main window; kept above it, as both may stay on top.
    QWidget* owner = QApplication::activeModalWidget();
    if (!owner || owner == this || !owner->isVisible())
        owner = parentWidget() ? parentWidget()->window() : nullptr;
    if (owner) move(owner->geometry().center() - rect().center());
    zel::keepAbove(this, owner);
    QWidget::showEvent(event);
}

// ---------------------------------------------------------------------------------------
// TForm47

TForm47::TForm47(zel::AppContext&, TForm1* main, QWidget* parent) : QDialog(parent), main_(main) {
    Form47 = this;
    setObjectName(QStringLiteral("Form47"));
    setWindowTitle(QStringLiteral("Importando"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    Label1 = new QLabel(QStringLiteral("Procesando espere..."), this);
    ProgressBar1 = new QProgressBar(this);
    Label2 = new QLabel(QStringLiteral("Si el proceso no avanza compruebe su conexión a Internet."), this);
    Label2->setStyleSheet(QStringLiteral("color: red;"));
    Button1 = new QPushButton(QStringLiteral("Cancelar"), this);
    connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    auto* l = new QVBoxLayout(this);
    l->addWidget(Label1);
    l->addWidget(ProgressBar1);
    l->addWidget(Label2);
    l->addWidget(Button1, 0, Qt::AlignRight);
}

TForm47::~TForm47() {
    if (Form47 == this) Form47 = nullptr;
}

void TForm47::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void TForm47::closeEvent(QCloseEvent* event) {
    // Closing is never refused; a run still going stops.
    if (bulk_) bulk_->cancel();
    event->accept();
}

void TForm47::FormShow() {
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
    descargas();
}

void TForm47::descargas() {
    zel::Callbooks* callbooks = zel::callbooksOf(main_);
    if (!callbooks || !main_) return;
    if (!bulk_) {
        bulk_ = new zel::BulkLookup(*callbooks, main_->logbook(), this);
        connect(bulk_, &zel::BulkLookup::progress, this, [this](int done, int total) {
            ProgressBar1->setMaximum(total);
            ProgressBar1->setValue(done);
        });
        connect(bulk_, &zel::BulkLookup::finished, this, [this] { hide(); });
    }
    ProgressBar1->setMinimum(0);
    ProgressBar1->setMaximum(main_->logbook().grid().qsoCount());
    ProgressBar1->setValue(0);
    Button1->setEnabled(true);
    bulk_->start();
}

void TForm47::Button1Click() {
    if (bulk_) bulk_->cancel();
    Button1->setEnabled(false);
}

// ---------------------------------------------------------------------------------------
// TForm21

TForm21::TForm21(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent), ctx_(ctx), main_(main) {
    Form21 = this;
    setObjectName(QStringLiteral("Form21"));
    setWindowTitle(QStringLiteral("Acceso Remoto ZEL"));
    Edit1 = new QLineEdit(this);
    Edit1->setPlaceholderText(QStringLiteral("EAXXXXZEL"));
    keepUpper(Edit1);
    Edit1->installEventFilter(this);
    Edit2 = new QLineEdit(this);
    Edit2->setEchoMode(QLineEdit::Password);
    Edit2->setStyleSheet(QStringLiteral("lineedit-password-character: 42;")); // "*"
    SpeedButton1 = new QPushButton(QStringLiteral("&Conectar"), this);
    SpeedButton2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setVisible(false);
    connect(Edit2, &QLineEdit::textChanged, this, [this] { Edit2Change(); });
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });
    connect(Memo1, &QPlainTextEdit::textChanged, this, [this] { entrada(); });
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Usuario:"), Edit1);
    form->addRow(QStringLiteral("Contraseña:"), Edit2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addLayout(buttons);
    outer->addWidget(Memo1);
    // Wide enough for its title beside the frame's buttons.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
    modalRunner = [](TForm21& dialog) { dialog.exec(); };
    FormCreate();
}

TForm21::~TForm21() {
    if (Form21 == this) Form21 = nullptr;
}

bool TForm21::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::MouseButtonPress) Edit1Click();
    return QDialog::eventFilter(watched, event);
}

void TForm21::openModal() {
    FormShow();
    if (modalRunner) modalRunner(*this);
}

void TForm21::FormCreate() {
    if (!ctx_.settings) return;
    Edit2->setText(ctx_.settings->read(zel::keys::kZELPass));
    Edit1->setText(ctx_.settings->read(zel::keys::kZELUser));
}

void TForm21::FormShow() {
    FormCreate();
    SpeedButton1->setEnabled(true);
}

void TForm21::Edit1Click() {
    SpeedButton1->setEnabled(true);
}

void TForm21::Edit2Change() {
    SpeedButton1->setEnabled(true);
}

void TForm21::SpeedButton1Click() {
    zel::Callbooks* callbooks = zel::callbooksOf(main_);
    if (!callbooks) return;
    setCursor(Qt::WaitCursor);
    SpeedButton1->setEnabled(false);
    if (ctx_.settings) {
        ctx_.settings->write(zel::keys::kZELUser, Edit1->text());
        ctx_.settings->write(zel::keys::kZELPass, Edit2->text());
    }
    callbooks->clubLogin(Edit1->text(), Edit2->text(), this,
                         [this](const QString& memo, const QString& problem) {
                             unsetCursor();
                             SpeedButton1->setEnabled(true);
                             if (problem == zel::kClubNotConfigured) {
                                 if (ctx_.prompter)
                                     ctx_.prompter->message(problem, zel::Prompter::Kind::Warning);
                                 return;
                             }
                             Memo1->setPlainText(memo);
                         });
}

void TForm21::SpeedButton2Click() {
    reject();
}

void TForm21::entrada() {
    const zel::ClubLoginOutcome o = zel::evaluateClubLogin(Memo1->toPlainText());
    if (o.kind == zel::ClubLoginOutcome::Nothing) return;
    {
        const QSignalBlocker block(Memo1);
        Memo1->setPlainText(o.memo);
    }
    if (o.flag >= 0 && main_) main_->conexion_zel = o.flag;
    if (!o.panel0.isEmpty() && main_) main_->setPanelText(0, o.panel0);
    if (!o.message.isEmpty() && ctx_.prompter)
        ctx_.prompter->message(o.message, o.kind == zel::ClubLoginOutcome::NoRights
                                              ? zel::Prompter::Kind::Warning
                                              : zel::Prompter::Kind::Error);
    if (o.close) accept();
}
