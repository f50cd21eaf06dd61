#include "app/about_dialog.h"

#include "platform/gui/visual_style.h"
#include "platform/version.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

TForm16* Form16 = nullptr;

TForm16::TForm16(const QString& styleName, QWidget* parent) : QDialog(parent), styleName_(styleName) {
    Form16 = this;
    setObjectName(QStringLiteral("Form16"));
    setWindowTitle(QStringLiteral("Acerca de..."));
    auto* l = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<b>ZEL Ridevav</b>"), this);
    Label3 = new QLabel(this);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setReadOnly(true);
    Memo1->setPlainText(
        QStringLiteral("Libro de guardia para radioaficionados y operadores de 11 metros (CB).\n\n"
                       "Este programa se distribuye sin ninguna garantía.\n\n"
                       "Datos de entidades: fichero de países (cty.dat) de AD1C, licencia MIT.\n"
                       "Construido con Qt, libcurl, Hamlib, PortAudio, FFTW y liquid-dsp."));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    l->addWidget(title);
    l->addWidget(Label3);
    l->addWidget(Memo1);
    l->addWidget(buttons);
    resize(460, 320);
}

void TForm16::FormShow() {
    zel::setOwnBackground(Memo1, styleName_ == QLatin1String("Carbon") ? palette().color(QPalette::Shadow)
                                                                       : palette().color(QPalette::Button));
    Label3->setText(QStringLiteral("Versión") + zel::appVersionText() + QStringLiteral(" (Beta) - Murna"));
}

void TForm16::showEvent(QShowEvent* e) {
    FormShow();
    QDialog::showEvent(e);
}
