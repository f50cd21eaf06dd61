/*
 * Builds the visible-columns dialog: one check box per log column, laid out in columns of ten,
 * with save and cancel buttons. At construction it reads the stored visibility, or the first-start
 * default when there is no settings store, ticks the boxes and applies the same list to the main
 * window's grid views at once. Saving writes the ticked states to settings and lays the grid out
 * again. Cancelling puts the boxes back to openedWith_, the states taken at creation, at each
 * program-asked show and at each save.
 */
#include "logbook/columns_dialog.h"

#include "logbook/grid_views.h"
#include "logbook/grid_views_wiring.h"
#include "logbook/main_window.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Global pointer to the live dialog; the constructor sets it and the destructor clears it only
// while it still points at that instance.
TForm37* Form37 = nullptr;

TForm37::TForm37(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent, Qt::Tool), ctx_(ctx), main_(main) {
    Form37 = this;
    setObjectName(QStringLiteral("Form37"));
    setWindowTitle(QStringLiteral("Columnas visibles"));
    setWindowModality(Qt::ApplicationModal);
    auto* outer = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const QStringList& captions = zel::columnCheckCaptions();
    for (int c = 0; c < zel::kLogColumnCount; ++c) {
        auto* box = new QCheckBox(captions[c], this);
        box->setObjectName(QStringLiteral("CheckBox%1").arg(c + 1));
        CheckBoxes.append(box);
        // Ten boxes per column: box c goes to row c % 10 and column c / 10, so box 23 lands in row
        // 3 of the third column.
        grid->addWidget(box, c % 10, c / 10);
    }
    // The number column cannot be hidden from here.
    CheckBoxes[0]->setEnabled(false);
    outer->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    Button1 = new QPushButton(QStringLiteral("&Guardar"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2 = new QPushButton(QStringLiteral("&Cancelar"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    outer->addLayout(buttons);
    connect(Button1, &QPushButton::clicked, this, &TForm37::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TForm37::Button2Click);
    // Runs last, once every box exists, because it sets the state of each box and lays out the
    // grid.
    FormCreate();
}

TForm37::~TForm37() {
    if (Form37 == this) Form37 = nullptr;
}

QList<bool> TForm37::boxStates() const {
    QList<bool> states;
    for (const QCheckBox* box : CheckBoxes)
        states.append(box->isChecked());
    return states;
}

void TForm37::setBoxStates(const QList<bool>& states) {
    for (int c = 0; c < CheckBoxes.size(); ++c)
        CheckBoxes[c]->setChecked(states.value(c));
}

void TForm37::FormCreate() {
    const QList<bool> visible =
        ctx_.settings ? zel::readColumnVisibility(*ctx_.settings) : zel::defaultVisibleColumns();
    setBoxStates(visible);
    openedWith_ = visible;
    if (main_) {
        LogGridViews* views = installGridViews(main_);
        views->setVisibleColumns(visible);
        views->colocacolumnas();
    }
}

void TForm37::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window; only a
    // show the program asks for takes a new snapshot.
    if (!event->spontaneous()) FormShow();
}

void TForm37::FormShow() {
    openedWith_ = boxStates();
}

void TForm37::Button1Click() {
    const QList<bool> visible = boxStates();
    // The grid is updated even without a settings store; only the stored choice is skipped.
    if (ctx_.settings) zel::writeColumnVisibility(*ctx_.settings, visible);
    openedWith_ = visible;
    if (main_) {
        LogGridViews* views = installGridViews(main_);
        views->setVisibleColumns(visible);
        views->colocacolumnas();
    }
    accept();
}

void TForm37::Button2Click() {
    reject();
}

void TForm37::reject() {
    // Leaving without saving keeps what the grid shows: the boxes go back to it.
    setBoxStates(openedWith_);
    QDialog::reject();
}
