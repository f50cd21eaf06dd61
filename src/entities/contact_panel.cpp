/*
 * Shows the look-up of one call in a group box holding twelve caption and value labels in two
 * columns. The entry line's call is looked up at once on the calling thread. A selected log row is
 * instead looked up on a worker thread through QtConcurrent, with everything the look-up needs
 * copied in first. A serial number, raised by every look-up, lets only the newest result reach the
 * labels, and a stable row id finds the row again once the work ends.
 */
#include "entities/contact_panel.h"

#include "entities/distance_texts.h"
#include "logbook/log_grid.h"
#include "platform/app_context.h"

#include <QFutureWatcher>
#include <QGridLayout>
#include <QLabel>
#include <QtConcurrent/QtConcurrentRun>

namespace {
// Puts the caption at `column` and its value label at column + 1. The value label starts as "--"
// and can be selected with the mouse.
QLabel* addRow(QGridLayout* grid, int row, int column, const QString& caption, const QString& name,
               QWidget* parent) {
    grid->addWidget(new QLabel(caption, parent), row, column);
    auto* value = new QLabel(QStringLiteral("--"), parent);
    value->setObjectName(name);
    value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(value, row, column + 1);
    return value;
}
} // namespace

ContactoActualPanel::ContactoActualPanel(zel::AppContext& ctx, QWidget* parent)
    : QGroupBox(QStringLiteral("Contacto Actual"), parent), ctx_(ctx) {
    setObjectName(QStringLiteral("ContactoActualPanel"));
    auto* grid = new QGridLayout(this);
    Label1 = addRow(grid, 0, 0, QStringLiteral("Prefijo:"), QStringLiteral("Label1"), this);
    Label2 = addRow(grid, 1, 0, QStringLiteral("Entidad:"), QStringLiteral("Label2"), this);
    Label22 = addRow(grid, 2, 0, QStringLiteral("DXCC:"), QStringLiteral("Label22"), this);
    Label5 = addRow(grid, 3, 0, QStringLiteral("Continente:"), QStringLiteral("Label5"), this);
    Label3 = addRow(grid, 4, 0, QStringLiteral("ITU:"), QStringLiteral("Label3"), this);
    Label4 = addRow(grid, 5, 0, QStringLiteral("CQ:"), QStringLiteral("Label4"), this);
    Label28 = addRow(grid, 0, 2, QStringLiteral("Hora Local:"), QStringLiteral("Label28"), this);
    Label6 = addRow(grid, 1, 2, QStringLiteral("Locator:"), QStringLiteral("Label6"), this);
    Label7 = addRow(grid, 2, 2, QStringLiteral("Distancia:"), QStringLiteral("Label7"), this);
    Label8 = addRow(grid, 3, 2, QStringLiteral("Or. Inicial:"), QStringLiteral("Label8"), this);
    Label24 = addRow(grid, 4, 2, QStringLiteral("Or. Final:"), QStringLiteral("Label24"), this);
    Label26 = addRow(grid, 5, 2, QStringLiteral("Or. Media:"), QStringLiteral("Label26"), this);
}

ContactoActualPanel::~ContactoActualPanel() = default;

void ContactoActualPanel::setEntityTables(const zel::EntityTables& tables) {
    tables_ = tables;
}

void ContactoActualPanel::setLogGrid(zel::LogGrid* grid) {
    // Drops every connection from the previous grid to this panel before the new grid is taken.
    if (grid_) disconnect(grid_, nullptr, this, nullptr);
    grid_ = grid;
    resetLastRowInfo();
    if (!grid_) return;
    // Row numbers shift or lose their meaning: the next selection must look up again.
    connect(grid_, &zel::LogGrid::modelReset, this, &ContactoActualPanel::resetLastRowInfo);
    connect(grid_, &zel::LogGrid::rowsRemoved, this, &ContactoActualPanel::resetLastRowInfo);
    // Clears the pointer when the grid is destroyed, so the guards on grid_ stop any later look-up
    // or result.
    connect(grid_, &QObject::destroyed, this, [this] { grid_ = nullptr; });
}

// Builds a look-up that holds its own copy of the tables and of the own position, so Execute needs
// nothing else from the panel. Without settings, the position stays at the fallback coordinates.
zel::TDameDatosLocal ContactoActualPanel::prepared(int row, const QString& band, const QString& call,
                                                   const QString& rowLocator) const {
    zel::TDameDatosLocal lookup(row, band, call);
    lookup.FRowLocator = rowLocator;
    lookup.FTables = tables_;
    if (ctx_.settings) lookup.FOwnPosition = zel::ownPositionFrom(*ctx_.settings);
    return lookup;
}

void ContactoActualPanel::damedatos(const QString& indi, const QString& banda,
                                    const QString& currentRowLocator) {
    ++serial_; // whatever a background look-up brings now is older than this
    // This look-up runs at once on this thread, unlike a log row's look-up.
    zel::TDameDatosLocal lookup = prepared(0, banda, indi, currentRowLocator);
    lookup.Execute();
    if (!lookup.FError.isEmpty()) qWarning("%s", qUtf8Printable(lookup.FError));
    // Local time comes from the application clock when one is set, and otherwise from the system
    // clock in UTC.
    const QDateTime utc = ctx_.clock ? ctx_.clock->nowUtc() : QDateTime::currentDateTimeUtc();
    showTexts(zel::panelTextsFor(lookup, utc));
}

void ContactoActualPanel::selectLogRow(int row) {
    // Ignores the title row 0, the last (entry) row, and the row already shown. For a grid of 10
    // rows, only rows 1 to 8 are looked up.
    if (!grid_ || row <= 0 || row >= grid_->rowCount() - 1 || row == FLastRowInfo) return;
    FLastRowInfo = row;
    clearLabels();
    lookUpRow(row);
}

void ContactoActualPanel::lookUpRow(int row) {
    if (!grid_ || row <= 0 || row >= grid_->rowCount() - 1) return;
    // The job carries the prepared look-up, a fresh serial and the row's id. It is copied by value
    // into the worker lambda.
    RowLookup job{prepared(row, grid_->cell(colBanda, row), grid_->cell(colDistintivo, row),
                           grid_->cell(colLocator, row)),
                  ++serial_, grid_->rowId(row)};
    auto* watcher = new QFutureWatcher<RowLookup>(this);
    // pending_ counts the look-ups still running and drops as each watcher reports finished.
    ++pending_;
    connect(watcher, &QFutureWatcher<RowLookup>::finished, this, [this, watcher] {
        --pending_;
        applyRowLookup(watcher->result());
        watcher->deleteLater();
    });
    // mutable lets the worker run Execute on its own copy of the job, which is then handed back
    // whole.
    watcher->setFuture(QtConcurrent::run([job]() mutable {
        job.result.Execute();
        return job;
    }));
}

void ContactoActualPanel::applyRowLookup(const RowLookup& lookup) {
    // A later damedatos or lookUpRow has raised serial_ since this job started, so this older
    // result is dropped.
    if (lookup.serial != serial_ || !grid_) return;
    // The row may have gone while the look-up ran (deleted, another log opened).
    const int row = grid_->rowOfId(lookup.rowId);
    // If the id no longer maps to a log row between the title row and the entry row, the result is
    // dropped.
    if (row <= 0 || row >= grid_->rowCount() - 1) return;
    if (!lookup.result.FError.isEmpty()) qWarning("%s", qUtf8Printable(lookup.result.FError));
    const QDateTime utc = ctx_.clock ? ctx_.clock->nowUtc() : QDateTime::currentDateTimeUtc();
    showTexts(zel::panelTextsFor(lookup.result, utc));
    // Emits the row number as it stands now, which may differ from the number that was selected.
    emit rowLookupShown(row);
}

void ContactoActualPanel::clearLabels() {
    // A default ContactPanelTexts holds "--" in every field.
    showTexts(zel::ContactPanelTexts{});
}

void ContactoActualPanel::showTexts(const zel::ContactPanelTexts& t) {
    Label1->setText(t.prefix);
    Label2->setText(t.name);
    Label3->setText(t.itu);
    Label4->setText(t.cq);
    Label5->setText(t.continent);
    Label22->setText(t.dxcc);
    Label28->setText(t.localTime);
    Label6->setText(t.locator);
    Label7->setText(t.distance);
    Label8->setText(t.initialBearing);
    Label24->setText(t.finalBearing);
    Label26->setText(t.meanBearing);
}

// Reads the twelve labels back into the same fields that showTexts writes them from.
zel::ContactPanelTexts ContactoActualPanel::texts() const {
    zel::ContactPanelTexts t;
    t.prefix = Label1->text();
    t.name = Label2->text();
    t.itu = Label3->text();
    t.cq = Label4->text();
    t.continent = Label5->text();
    t.dxcc = Label22->text();
    t.localTime = Label28->text();
    t.locator = Label6->text();
    t.distance = Label7->text();
    t.initialBearing = Label8->text();
    t.finalBearing = Label24->text();
    t.meanBearing = Label26->text();
    return t;
}
