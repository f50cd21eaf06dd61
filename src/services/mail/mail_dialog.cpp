#include "services/mail/mail_dialog.h"

#include "platform/app_context.h"
#include "services/mail/mail_settings.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

TForm55* Form55 = nullptr;

TForm55::TForm55(zel::AppContext& ctx, TForm1*, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    Form55 = this;
    setObjectName(QStringLiteral("Form55"));
    setWindowTitle(QStringLiteral("Configuración Correo"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    Edit1 = new QLineEdit(this);
    Edit2 = new QLineEdit(this);
    // Any TCP port: the submission ports above 999 (2525) too.
    Edit2->setMaxLength(zel::kMailPortDigits);
    Edit2->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(zel::kMailPortDigits)), Edit2));
    Edit3 = new QLineEdit(this);
    // The address is the login user as well; keep it in lower case as it is typed.
    connect(Edit3, &QLineEdit::textEdited, this, [this](const QString& text) {
        const QString lower = zel::normalizedMailAddress(text);
        if (lower != text) {
            const int cursor = Edit3->cursorPosition();
            Edit3->setText(lower);
            Edit3->setCursorPosition(cursor);
        }
    });
    Edit4 = new QLineEdit(this);
    Edit4->setEchoMode(QLineEdit::Password);
    CheckBox1 = new QCheckBox(QStringLiteral("Recibir una copia  "), this);
    SpeedButton1 = new QPushButton(QStringLiteral("&Guardar"), this);
    SpeedButton2 = new QPushButton(QStringLiteral("&Cerrar"), this);
    connect(SpeedButton1, &QPushButton::clicked, this, [this] { SpeedButton1Click(); });
    connect(SpeedButton2, &QPushButton::clicked, this, [this] { SpeedButton2Click(); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Servidor SMTP:"), Edit1);
    form->addRow(QStringLiteral("Puerto:"), Edit2);
    form->addRow(QStringLiteral("Dirección de Correo:"), Edit3);
    form->addRow(QStringLiteral("Contraseña:"), Edit4);
    form->addRow(QString(), CheckBox1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(SpeedButton1);
    buttons->addWidget(SpeedButton2);
    auto* outer = new QVBoxLayout(this);
    outer->addLayout(form);
    outer->addWidget(new QLabel(QStringLiteral("No funciona con hotmail/outlook"), this));
    outer->addLayout(buttons);
    outer->setSizeConstraint(QLayout::SetFixedSize);

    modalRunner = [](TForm55& dialog) { dialog.exec(); };
}

TForm55::~TForm55() {
    if (Form55 == this) Form55 = nullptr;
}

void TForm55::openModal() {
    FormShow();
    if (modalRunner) modalRunner(*this);
}

void TForm55::FormShow() {
    if (!ctx_.settings) return;
    const zel::MailSettings m = zel::loadMailSettings(*ctx_.settings);
    Edit1->setText(m.server);
    Edit2->setText(m.port);
    Edit3->setText(m.address);
    Edit4->setText(m.password);
    CheckBox1->setChecked(m.sendCopyToSelf);
}

zel::MailSettings TForm55::fieldSettings() const {
    return {Edit1->text(), Edit2->text(), Edit3->text(), Edit4->text(), CheckBox1->isChecked()};
}

void TForm55::SpeedButton1Click() {
    if (ctx_.settings) zel::saveMailSettings(*ctx_.settings, fieldSettings());
    accept();
}

void TForm55::SpeedButton2Click() {
    reject();
}
