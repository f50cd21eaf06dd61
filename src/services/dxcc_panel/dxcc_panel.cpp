#include "services/dxcc_panel/dxcc_panel.h"

#include "entities/entity_holder_window.h"
#include "logbook/main_window.h"
#include "platform/gui/visual_style.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

TForm34* Form34 = nullptr;

namespace {

QFrame* square(QWidget* parent, const QColor& c) {
    auto* f = new QFrame(parent);
    f->setFrameShape(QFrame::Box);
    f->setFixedSize(22, 22);
    zel::setOwnBackground(f, c);
    return f;
}

} // namespace

TForm34::TForm34(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent ? parent : main), ctx_(ctx), main_(main) {
    Form34 = this;
    setObjectName(QStringLiteral("Form34"));
    setWindowTitle(QStringLiteral("Control DXCC"));
    setWindowFlags(windowFlags() | Qt::Tool | Qt::WindowStaysOnTopHint);
    states_.fill(zel::SquareState::NotWorked);

    auto* top = new QVBoxLayout(this);
    auto* choose = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("Selecciona Entidad"), this);
    ComboBox1 = new QComboBox(this);
    ComboBox1->setEditable(false);
    ComboBox1->setMinimumWidth(280);
    choose->addWidget(Label1);
    choose->addWidget(ComboBox1, 1);
    top->addLayout(choose);

    auto* grid = new QGridLayout;
    const QStringList& labels = zel::dxccPanelBandLabels();
    const QStringList& groups = zel::dxccPanelModeGroups();
    for (int b = 0; b < labels.size(); ++b)
        grid->addWidget(new QLabel(labels[b], this), 0, b + 1, Qt::AlignCenter);
    for (int g = 0; g < groups.size(); ++g)
        grid->addWidget(new QLabel(groups[g], this), g + 1, 0);
    for (int i = 0; i < zel::kDxccSquares; ++i) {
        QFrame* f = square(this, colorOf(zel::SquareState::NotWorked));
        f->setObjectName(QStringLiteral("Shape") + QString::number(i + 1));
        Shape << f;
        grid->addWidget(f, i % 5 + 1, i / 5 + 1, Qt::AlignCenter);
    }
    top->addLayout(grid);

    auto* legend = new QHBoxLayout;
    const std::pair<zel::SquareState, const char*> keys[] = {
        {zel::SquareState::NotWorked, "DXCC No trabajado"},
        {zel::SquareState::Worked, "DXCC Trabajado"},
        {zel::SquareState::Confirmed, "DXCC Confirmado"}};
    for (const auto& [state, text] : keys) {
        legend->addWidget(square(this, colorOf(state)));
        legend->addWidget(new QLabel(QString::fromUtf8(text), this));
        legend->addSpacing(12);
    }
    legend->addStretch(1);
    top->addLayout(legend);

    connect(ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    if (Form2) tables_ = &Form2->tables();
    FormCreate();
}

QColor TForm34::colorOf(zel::SquareState state) {
    switch (state) {
    case zel::SquareState::Worked:
        return QColor(0, 128, 0);
    case zel::SquareState::Confirmed:
        return QColor(0, 255, 0);
    case zel::SquareState::NotWorked:
        break;
    }
    return QColor(Qt::white);
}

void TForm34::FormCreate() {
    const QSignalBlocker block(ComboBox1);
    ComboBox1->clear();
    if (tables_) ComboBox1->addItems(zel::dxccEntityItems(*tables_));
    if (ComboBox1->count() > 0) ComboBox1->setCurrentIndex(0);
}

void TForm34::ComboBox1Change() {
    if (ComboBox1->currentIndex() < 0) return;
    paint(zel::dxccMatrix(main_->logbook().grid(), zel::prefixOfEntityItem(ComboBox1->currentText())));
}

void TForm34::paint(const zel::DxccMatrix& matrix) {
    states_ = matrix;
    for (int i = 0; i < zel::kDxccSquares; ++i) {
        zel::setOwnBackground(Shape[i], colorOf(matrix[size_t(i)]));
    }
}
