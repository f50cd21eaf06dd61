#include "logbook/station_dialog.h"

#include "entities/geometry.h"
#include "platform/app_context.h"
#include "platform/gui/field_rules.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm3* Form3 = nullptr;

namespace {
QLineEdit* makeEdit(const QString& name, QWidget* parent) {
    auto* e = new QLineEdit(parent);
    e->setObjectName(name);
    return e;
}
} // namespace

TForm3::TForm3(zel::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    Form3 = this;
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Información de la Estación"));
    modalRunner = [](TForm3& dialog) { dialog.exec(); };

    Edit1 = makeEdit(QStringLiteral("Edit1"), this);
    Edit2 = makeEdit(QStringLiteral("Edit2"), this);
    Edit3 = makeEdit(QStringLiteral("Edit3"), this);
    Edit4 = makeEdit(QStringLiteral("Edit4"), this);
    Edit5 = makeEdit(QStringLiteral("Edit5"), this);
    Edit6 = makeEdit(QStringLiteral("Edit6"), this);
    Edit7 = makeEdit(QStringLiteral("Edit7"), this);
    Edit8 = makeEdit(QStringLiteral("Edit8"), this);
    Edit9 = makeEdit(QStringLiteral("Edit9"), this);
    Edit10 = makeEdit(QStringLiteral("Edit10"), this);
    Edit11 = makeEdit(QStringLiteral("Edit11"), this);
    Edit12 = makeEdit(QStringLiteral("Edit12"), this);
    Edit13 = makeEdit(QStringLiteral("Edit13"), this);
    Edit14 = makeEdit(QStringLiteral("Edit14"), this);
    Edit15 = makeEdit(QStringLiteral("Edit15"), this);
    zel::limitTypedText(Edit2, 0, true);
    zel::limitTypedText(Edit4, 5, false);
    zel::limitTypedText(Edit7, 6, true);
    zel::limitTypedText(Edit15, 0, true);
    Edit7->setToolTip(QStringLiteral("Autocompleta latitud y longitud..."));
    // Derived from the locator, never typed.
    Edit13->setEnabled(false);
    Edit14->setEnabled(false);

    CheckBox1 =
        new QCheckBox(QStringLiteral("Comentario QSOs (mantiene comentario en todos los contactos)"), this);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    BitBtn1 = new QPushButton(QStringLiteral("&Guardar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setVisible(false);

    // Typing starts at the callsign, the field shown first.
    setTabOrder(Edit2, Edit1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Distintivo"), Edit2);
    form->addRow(QStringLiteral("Nombre"), Edit1);
    form->addRow(QStringLiteral("Dirección (Calle, número...)"), Edit3);
    form->addRow(QStringLiteral("C. Postal"), Edit4);
    form->addRow(QStringLiteral("Provincia"), Edit5);
    form->addRow(QStringLiteral("País"), Edit6);
    form->addRow(QStringLiteral("Locator"), Edit7);
    form->addRow(QStringLiteral("Email"), Edit8);
    form->addRow(QStringLiteral("Página Web"), Edit9);
    form->addRow(QStringLiteral("Transceptor"), Edit10);
    form->addRow(QStringLiteral("Antena"), Edit11);
    form->addRow(QStringLiteral("Micrófono"), Edit12);
    form->addRow(QStringLiteral("Mi Latitud"), Edit13);
    form->addRow(QStringLiteral("Mi longitud"), Edit14);
    form->addRow(CheckBox1);
    form->addRow(Edit15);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, &TForm3::BitBtn1Click);
    connect(Edit7, &QLineEdit::editingFinished, this, &TForm3::Edit7Exit);

    FormCreate();
}

TForm3::~TForm3() {
    if (Form3 == this) Form3 = nullptr;
}

void TForm3::FormCreate() {
    if (ctx_.settings) setFieldData(zel::loadStationData(*ctx_.settings));
}

zel::StationData TForm3::fieldData() const {
    zel::StationData d;
    d.name = Edit1->text();
    d.callsign = Edit2->text();
    d.address = Edit3->text();
    d.zip = Edit4->text();
    d.state = Edit5->text();
    d.country = Edit6->text();
    d.locator = Edit7->text();
    d.email = Edit8->text();
    d.web = Edit9->text();
    d.transceiver = Edit10->text();
    d.antenna = Edit11->text();
    d.microphone = Edit12->text();
    d.latitude = Edit13->text();
    d.longitude = Edit14->text();
    d.comment = Edit15->text();
    d.keepComment = CheckBox1->isChecked();
    return d;
}

void TForm3::setFieldData(const zel::StationData& d) {
    Edit1->setText(d.name);
    Edit2->setText(d.callsign.toUpper());
    Edit3->setText(d.address);
    Edit4->setText(d.zip);
    Edit5->setText(d.state);
    Edit6->setText(d.country);
    Edit7->setText(d.locator.toUpper());
    Edit8->setText(d.email);
    Edit9->setText(d.web);
    Edit10->setText(d.transceiver);
    Edit11->setText(d.antenna);
    Edit12->setText(d.microphone);
    Edit13->setText(d.latitude);
    Edit14->setText(d.longitude);
    Edit15->setText(d.comment.toUpper());
    CheckBox1->setChecked(d.keepComment);
}

bool TForm3::requireStationData() {
    BitBtn2Click();
    return zel::isStationComplete(fieldData());
}

void TForm3::openModal() {
    if (modalRunner) modalRunner(*this);
}

void TForm3::BitBtn2Click() {
    FormCreate();
    // A locator is asked for once one was written: at the first start the empty dialog
    // opens without a complaint, and "&Guardar" tells what is missing.
    // The dialog opens once: leaving it is the user's answer.
    const bool locatorOk = zel::isValidLocator(Edit7->text());
    if (!locatorOk && ctx_.prompter && !Edit7->text().isEmpty())
        ctx_.prompter->message(QStringLiteral(
            "Tu Locator no es correcto, introduce tu Locator con cuatro o seis caracteres..."));
    if (!locatorOk || !zel::isStationComplete(fieldData())) openModal();
}

void TForm3::Edit7Exit() {
    const auto coordinates = zel::coordinatesFromLocator(Edit7->text());
    if (!coordinates) return;
    Edit13->setText(coordinates->latitude);
    Edit14->setText(coordinates->longitude);
}

void TForm3::BitBtn1Click() {
    const QList<zel::StationField> wrong = zel::stationFieldsToFix(fieldData());
    for (zel::StationField f : wrong) {
        switch (f) {
        case zel::StationField::Callsign:
            zel::flashRed(Edit2);
            break;
        case zel::StationField::Name:
            zel::flashRed(Edit1);
            break;
        case zel::StationField::Locator:
            zel::flashRed(Edit7);
            break;
        }
    }
    if (wrong.contains(zel::StationField::Locator) && ctx_.prompter)
        ctx_.prompter->message(
            QStringLiteral("Necesitas introducir tu Locator correcto de cuatro o seis caracteres..."));
    if (!wrong.isEmpty()) return;

    // The position written always belongs to the locator written.
    Edit7Exit();
    const zel::StationData data = fieldData();
    if (ctx_.settings) zel::saveStationData(*ctx_.settings, data);
    emit permanentCommentChanged(data.keepComment, data.comment);
    emit stationSaved();
    accept();
}

void TForm3::reject() {
    // Leaving without "&Guardar" writes nothing, and the fields go back to the station kept
    // in the settings, since the rest of the program reads them as the station's data.
    FormCreate();
    QDialog::reject();
}
