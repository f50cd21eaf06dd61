/*
 * A tool window that lists every log row for one call and is refilled each time the main window
 * emits earlierQsosRequested. Each listed QSO takes one table row of call, date, UTC, band, mode
 * and its log row number in a hairline sixth column. Its row id goes into rowIds_ at the same
 * index, and an empty row stays at the bottom. A double-click maps a list row back through its row
 * id to the current log row and selects it. The window is centred over the main window the first
 * time and afterwards goes back to where it was last hidden.
 */
#include "logbook/earlier_qsos.h"

#include "logbook/log_grid_model.h"
#include "logbook/main_window.h"
#include "platform/gui/window_positions.h"
#include "platform/gui/window_showing.h"

#include <QHeaderView>
#include <QHideEvent>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

TForm17* Form17 = nullptr;

TForm17::TForm17(zel::AppContext& ctx, TForm1* main, QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint), ctx_(ctx), main_(main) {
    Form17 = this;
    setObjectName(QStringLiteral("Form17"));
    resize(420, 220);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // Starts with one empty row; filling writes into the last row and then appends a new empty
    // one.
    StringGrid1 = new QTableWidget(1, 6, this);
    StringGrid1->setObjectName(QStringLiteral("StringGrid1"));
    StringGrid1->horizontalHeader()->setVisible(false);
    StringGrid1->verticalHeader()->setVisible(false);
    StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid1->setColumnWidth(5, 1);
    layout->addWidget(StringGrid1);
    connect(StringGrid1, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { StringGrid1DblClick(row); });
    if (main_) connect(main_, &TForm1::earlierQsosRequested, this, &TForm17::showEarlierQsos);
}

TForm17::~TForm17() {
    if (Form17 == this) Form17 = nullptr;
}

void TForm17::showEarlierQsos(const QString& call) {
    setWindowTitle(QStringLiteral("QSO`s con: ") + call);
    StringGrid1->clearContents();
    StringGrid1->setRowCount(1);
    rowIds_.clear();
    if (main_) {
        const zel::LogGrid& grid = main_->logbook().grid();
        // Each match fills the current empty last row and then grows the table by one, so n
        // matches leave n + 1 rows.
        for (int r : grid.rowsOfCall(call)) {
            const int last = StringGrid1->rowCount() - 1;
            const QString cells[6] = {grid.cell(colDistintivo, r), grid.cell(colFecha, r),
                                      grid.cell(colUTC, r),        grid.cell(colBanda, r),
                                      grid.cell(colModo, r),       QString::number(r)};
            for (int c = 0; c < 6; ++c)
                StringGrid1->setItem(last, c, new QTableWidgetItem(cells[c]));
            // The index in rowIds_ equals the table row, which the double-click relies on.
            rowIds_.append(grid.rowId(r));
            StringGrid1->setRowCount(last + 2);
        }
    }
    placeAndSize();
    zel::showOrBringBack(this);
}

void TForm17::placeAndSize() {
    StringGrid1->resizeColumnsToContents();
    // The row number column stays a hairline (the header's minimum would widen it).
    StringGrid1->horizontalHeader()->setMinimumSectionSize(1);
    StringGrid1->setColumnWidth(5, 1);
    // Both frame edges plus a scroll bar plus every column width, never less than 420.
    int width = 2 * StringGrid1->frameWidth() + StringGrid1->verticalScrollBar()->sizeHint().width();
    for (int c = 0; c < StringGrid1->columnCount(); ++c)
        width += StringGrid1->columnWidth(c);
    resize(std::max(width, 420), height());
    // First call centres over the main window; later refills while hidden restore the last frame
    // position, and a visible window stays where it is.
    if (!placed_) {
        placed_ = true;
        zel::centreOver(this, main_);
    } else if (!isVisible()) {
        zel::moveFrameOnScreen(this, lastFramePos_);
    }
}

void TForm17::hideEvent(QHideEvent* event) {
    // Only hides the program asks for record the position, so minimising does not overwrite it.
    if (!event->spontaneous()) lastFramePos_ = zel::framePosition(this);
    QWidget::hideEvent(event);
}

void TForm17::StringGrid1DblClick(int row) {
    const QTableWidgetItem* numberCell = StringGrid1->item(row, 5);
    // The empty last row has no item in column 5 and no row id, so it stops here.
    if (!main_ || !numberCell || numberCell->text().isEmpty() || row >= rowIds_.size()) return;
    const zel::LogGrid& grid = main_->logbook().grid();
    const int logRow = grid.rowOfId(rowIds_[row]);
    // Only rows 1 to rowCount() - 2 are selected; any other value rowOfId gives is ignored.
    if (logRow < 1 || logRow > grid.rowCount() - 2) return;
    main_->selectLogRow(logRow);
}
