#include "entities/locator_calculator.h"

#include "entities/distance_texts.h"
#include "entities/geometry.h"
#include "platform/app_context.h"
#include "platform/gui/field_rules.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TForm54* Form54 = nullptr;

namespace {
QLineEdit* addEdit(QGridLayout* grid, int row, const QString& caption, const QString& name, QWidget* parent) {
    grid->addWidget(new QLabel(caption, parent), row, 0);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(name);
    zel::limitTypedText(edit, 6, false);
    grid->addWidget(edit, row, 1);
    return edit;
}

QPushButton* makeButton(const QString& text, const QString& name, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}
} // namespace

TForm54::TForm54(zel::AppContext& ctx, QWidget* parent) : QDialog(parent), ctx_(ctx) {
    Form54 = this;
    setObjectName(QStringLiteral("Form54"));
    setWindowTitle(QStringLiteral("Calculadora de Locator 1.0"));
    setModal(true);

    auto* side1 = new QGridLayout;
    Edit1 = addEdit(side1, 0, QStringLiteral("Latitud 1:"), QStringLiteral("Edit1"), this);
    Edit2 = addEdit(side1, 1, QStringLiteral("Longitud 1:"), QStringLiteral("Edit2"), this);
    Edit3 = addEdit(side1, 2, QStringLiteral("Locator:"), QStringLiteral("Edit3"), this);
    Button1 = makeButton(QStringLiteral("Locator"), QStringLiteral("Button1"), this);
    Button2 = makeButton(QStringLiteral("Coordenadas"), QStringLiteral("Button2"), this);
    side1->addWidget(Button1, 3, 0);
    side1->addWidget(Button2, 3, 1);

    auto* side2 = new QGridLayout;
    Edit4 = addEdit(side2, 0, QStringLiteral("Latitud 2:"), QStringLiteral("Edit4"), this);
    Edit5 = addEdit(side2, 1, QStringLiteral("Longitud 2:"), QStringLiteral("Edit5"), this);
    Edit6 = addEdit(side2, 2, QStringLiteral("Locator:"), QStringLiteral("Edit6"), this);
    Button4 = makeButton(QStringLiteral("Locator"), QStringLiteral("Button4"), this);
    Button5 = makeButton(QStringLiteral("Coordenadas"), QStringLiteral("Button5"), this);
    side2->addWidget(Button4, 3, 0);
    side2->addWidget(Button5, 3, 1);

    auto* sides = new QHBoxLayout;
    sides->addLayout(side1);
    sides->addLayout(side2);

    auto* results = new QGroupBox(QStringLiteral("Cálculos 1<-->2"), this);
    auto* resultsLayout = new QHBoxLayout(results);
    Label8 = new QLabel(QStringLiteral("0 Km"), results);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label9 = new QLabel(QStringLiteral("0\u00BA"), results);
    Label9->setObjectName(QStringLiteral("Label9"));
    resultsLayout->addWidget(Label8);
    resultsLayout->addStretch();
    resultsLayout->addWidget(new QLabel(QStringLiteral("Azimut:"), results));
    resultsLayout->addWidget(Label9);

    Button3 = makeButton(QStringLiteral("Cerrar"), QStringLiteral("Button3"), this);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sides);
    layout->addWidget(results);
    layout->addWidget(Button3, 0, Qt::AlignRight);

    connect(Button1, &QPushButton::clicked, this, &TForm54::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm54::Button2Click);
    connect(Button4, &QPushButton::clicked, this, &TForm54::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TForm54::Button5Click);
    connect(Button3, &QPushButton::clicked, this, &TForm54::Button3Click);
}

TForm54::~TForm54() {
    if (Form54 == this) Form54 = nullptr;
}

void TForm54::showEvent(QShowEvent* event) {
    FormShow();
    QDialog::showEvent(event);
}

void TForm54::FormShow() {
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6})
        e->clear();
    Label8->setText(QStringLiteral("0 Km"));
    Label9->setText(QStringLiteral("0\u00BA"));
}

bool TForm54::toLocator(QLineEdit* lat, QLineEdit* lon, QLineEdit* locator) {
    const auto p = zel::positionFromTexts(lat->text(), lon->text());
    if (lat->text().isEmpty() || lon->text().isEmpty() || !p) {
        if (ctx_.prompter) ctx_.prompter->message(QStringLiteral("Las coordenadas no son correctas..."));
        return false;
    }
    locator->setText(zel::latlong_to_maidenhead(p->longitude, p->latitude));
    return true;
}

bool TForm54::toCoordinates(QLineEdit* locator, QLineEdit* lat, QLineEdit* lon) {
    // Only a whole, valid locator has a position; anything else would put the station
    // somewhere it is not.
    if (!zel::isValidLocator(locator->text())) {
        if (ctx_.prompter) ctx_.prompter->message(QStringLiteral("Introduce un Locator correcto..."));
        return false;
    }
    const auto centre = zel::maidenhead_to_latlong(locator->text());
    lat->setText(zel::formatCoordinate(centre->latitude));
    lon->setText(zel::formatCoordinate(centre->longitude));
    return true;
}

void TForm54::computePair(QLineEdit* otherLat, QLineEdit* otherLon) {
    zel::CalculatorTexts t;
    if (!otherLat->text().isEmpty() && !otherLon->text().isEmpty())
        t = zel::calculatorTexts(Edit1->text(), Edit2->text(), Edit4->text(), Edit5->text());
    Label8->setText(t.distance);
    Label9->setText(t.azimuth);
}

void TForm54::Button1Click() {
    if (toLocator(Edit1, Edit2, Edit3)) computePair(Edit4, Edit5);
}

void TForm54::Button2Click() {
    if (toCoordinates(Edit3, Edit1, Edit2)) computePair(Edit4, Edit5);
}

void TForm54::Button4Click() {
    if (toLocator(Edit4, Edit5, Edit6)) computePair(Edit1, Edit2);
}

void TForm54::Button5Click() {
    if (toCoordinates(Edit6, Edit4, Edit5)) computePair(Edit1, Edit2);
}

void TForm54::Button3Click() {
    close();
}
