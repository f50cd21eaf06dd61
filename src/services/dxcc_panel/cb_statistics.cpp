#include "services/dxcc_panel/cb_statistics.h"

#include "entities/entity_holder_window.h"
#include "logbook/main_window.h"
#include "platform/gui/visual_style.h"

#include <QHeaderView>
#include <QVBoxLayout>

TForm35* Form35 = nullptr;

namespace {
const QColor kGridBackground(128, 255, 255);
const QColor kConfirmed(0, 255, 0);
} // namespace

TForm35::TForm35(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QDialog(parent ? parent : main), ctx_(ctx), main_(main) {
    Form35 = this;
    setObjectName(QStringLiteral("Form35"));
    setWindowTitle(QStringLiteral("Estadísticas CB27"));
    auto* l = new QVBoxLayout(this);
    StringGrid1 = new QTableWidget(0, 3, this);
    StringGrid1->setHorizontalHeaderLabels(
        {QStringLiteral("División"), QStringLiteral("Nombre de la Entidad"), QStringLiteral("Estado")});
    // The number column is narrow, but never narrower than its caption.
    const int numberWidth = qMax(
        47,
        StringGrid1->horizontalHeader()->fontMetrics().horizontalAdvance(QStringLiteral("División")) + 16);
    StringGrid1->setColumnWidth(0, numberWidth);
    StringGrid1->setColumnWidth(1, 231);
    StringGrid1->setColumnWidth(2, 84);
    StringGrid1->verticalHeader()->setDefaultSectionSize(20);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    zel::setOwnBackground(StringGrid1, kGridBackground);
    StringGrid1->setMinimumWidth(numberWidth + 231 + 84 + 30);
    Button1 = new QPushButton(QStringLiteral("Actualizar"), this);
    l->addWidget(StringGrid1, 1);
    l->addWidget(Button1);
    connect(Button1, &QPushButton::clicked, this, &TForm35::Button1Click);
    if (Form2) tables_ = &Form2->tables();
    resize(420, 480);
}

void TForm35::Button1Click() {
    const zel::EntityTables empty;
    const zel::CbStatistics stats = zel::cbStatistics(main_->logbook().grid(), tables_ ? *tables_ : empty);
    StringGrid1->clearContents();
    StringGrid1->setRowCount(int(stats.rows.size()));
    for (int r = 0; r < stats.rows.size(); ++r) {
        const zel::CbDivisionState& d = stats.rows[r];
        StringGrid1->setItem(r, 0, new QTableWidgetItem(d.number));
        StringGrid1->setItem(r, 1, new QTableWidgetItem(d.name));
        StringGrid1->setItem(r, 2, new QTableWidgetItem(d.state));
        StringGrid1DrawCell(r);
    }
    ctx_.prompter->message(zel::cbStatisticsMessage(stats));
}

void TForm35::StringGrid1DrawCell(int row) {
    QTableWidgetItem* it = StringGrid1->item(row, 2);
    if (!it) return;
    zel::setCellBackground(it, it->text() == QLatin1String("Confirmada") ? kConfirmed : kGridBackground);
}
