#include "logbook/grid_views_wiring.h"

#include "app/startup.h"
#include "logbook/columns_dialog.h"
#include "logbook/earlier_qsos.h"
#include "logbook/grid_sort.h"
#include "logbook/log_grid_model.h"
#include "logbook/main_window.h"
#include "logbook/qso_editor.h"
#include "platform/settings_keys.h"

#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMouseEvent>
#include <QSplitter>
#include <QTableView>

namespace {
const char* const kViewsName = "LogGridViews";

// Busy cursor for the length of a long step, restored however the step ends.
struct BusyCursor {
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

LogGridViews::LogGridViews(TForm1* main) : QObject(main), main_(main) {
    setObjectName(QLatin1String(kViewsName));
    visible_ = main_->context().settings ? zel::readColumnVisibility(*main_->context().settings)
                                         : zel::defaultVisibleColumns();
    menuRule_ = zel::gridMenuInitialEnabling();
    buildSortBar();
    buildPopupMenu();

    QTableView* view = main_->logView();
    viewport_ = view->viewport();
    viewport_->installEventFilter(this);
    connect(view, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { openEditorForRow(zel::LogGridModel::gridRow(index.row())); });

    zel::LogGrid& grid = main_->logbook().grid();
    // A cleared grid is laid out afresh; a loaded one brings its own widths after this.
    connect(&grid, &zel::LogGrid::modelReset, this, [this] {
        if (main_->logbook().grid().rowCount() <= 2) colocacolumnas();
        updateSortBoxes();
    });
    connect(&grid, &zel::LogGrid::rowsInserted, this, [this] { updateSortBoxes(); });
    connect(&grid, &zel::LogGrid::rowsRemoved, this, [this] { updateSortBoxes(); });
    // The add sizes every column for the first QSO of a log; the chosen columns are put
    // back once it has finished.
    connect(&main_->logbook(), &zel::Logbook::qsoAdded, this, [this] {
        if (main_->logbook().grid().qsoCount() == 1)
            QMetaObject::invokeMethod(
                this, [this] { colocacolumnas(); }, Qt::QueuedConnection);
    });
    // An import into an empty log is its first QSOs too: without this its times and dates
    // sit cut in the empty log's narrow columns, and are saved so.
    connect(&main_->logbook(), &zel::Logbook::qsosImported, this, [this](int firstRow, int lastRow) {
        if (firstRow == 1 && lastRow >= 1)
            QMetaObject::invokeMethod(
                this, [this] { colocacolumnas(); }, Qt::QueuedConnection);
    });
    for (QAction* a : {main_->Master1, main_->Esclavo1, main_->Desactivado1}) {
        if (a) connect(a, &QAction::toggled, this, [this] { updateSortBoxes(); });
    }
    connect(main_, &TForm1::logOpened, this, &LogGridViews::keepChosenColumns);
    updateSortBoxes();
}

void LogGridViews::keepChosenColumns() {
    // A log file brings the widths it was saved with, hidden columns included; the columns
    // chosen in "Columnas visibles" hold for every log, so the dialog's boxes always tell
    // what the grid shows. Widths of columns shown either way stay as the file has them.
    zel::LogGrid& grid = main_->logbook().grid();
    for (int c = 0; c < zel::kLogColumnCount; ++c) {
        const bool shown = grid.colWidth(c) > 0;
        if (visible_.value(c) && !shown)
            AutoSizeCol(c);
        else if (!visible_.value(c) && shown)
            grid.setColWidth(c, -1);
    }
}

LogGridViews::~LogGridViews() = default;

// ---------------------------------------------------------------------------------------
// Building

void LogGridViews::buildSortBar() {
    QTableView* view = main_->logView();
    SortBar = new QWidget;
    SortBar->setObjectName(QStringLiteral("SortBar"));
    auto* row = new QHBoxLayout(SortBar);
    row->setContentsMargins(0, 0, 0, 0);
    ComboBox4 = new QComboBox(SortBar);
    ComboBox4->setObjectName(QStringLiteral("ComboBox4"));
    ComboBox4->setToolTip(QStringLiteral("Orden de los contactos en el log"));
    for (const zel::SortChoice& c : zel::sortChoices())
        ComboBox4->addItem(c.item);
    ComboBox4->setCurrentIndex(-1);
    ComboBox5 = new QComboBox(SortBar);
    ComboBox5->setObjectName(QStringLiteral("ComboBox5"));
    ComboBox5->addItems({QStringLiteral("Asc."), QStringLiteral("Des.")});
    ComboBox5->setCurrentIndex(0);
    row->addWidget(ComboBox4);
    row->addWidget(ComboBox5);
    row->addStretch(1);
    connect(ComboBox4, &QComboBox::activated, this, [this] { ComboBox4Change(); });
    connect(ComboBox5, &QComboBox::activated, this, [this] { ComboBox5Change(); });

    // The boxes go right above the grid: the grid's pane becomes the boxes and the grid.
    QWidget* parent = view->parentWidget();
    if (auto* split = qobject_cast<QSplitter*>(parent)) {
        const int at = split->indexOf(view);
        auto* pane = new QWidget;
        auto* column = new QVBoxLayout(pane);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        split->replaceWidget(at, pane);
        column->addWidget(SortBar);
        column->addWidget(view);
        view->show();
    } else if (auto* box = parent ? qobject_cast<QBoxLayout*>(parent->layout()) : nullptr) {
        box->insertWidget(box->indexOf(view), SortBar);
    } else {
        SortBar->setParent(main_);
    }
}

void LogGridViews::buildPopupMenu() {
    PopupMenu1 = new QMenu(main_);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const QStringList& captions = zel::gridMenuCaptions();
    const QStringList& names = zel::gridMenuNames();
    for (int i = 0; i < zel::kGridMenuItemCount; ++i) {
        auto* a = new GridMenuAction(captions[i], PopupMenu1);
        a->setObjectName(names[i]);
        PopupMenu1->addAction(a);
        a->markUnhandled();
        items_.append(a);
        // Other windows take their item through TForm1::bindEntry, like the main menu's.
        if (!main_->entries.contains(captions[i])) main_->entries.insert(captions[i], a);
    }
    TamanoLog1 = PopupMenu1->addMenu(QStringLiteral("Tamaño Log"));
    TamanoLog1->setObjectName(QStringLiteral("TamanoLog1"));
    const std::function<void()> fontHandlers[] = {[this] { Fuente81Click(); },  [this] { Fuente101Click(); },
                                                  [this] { Fuente121Click(); }, [this] { Fuente141Click(); },
                                                  [this] { Fuente161Click(); }, [this] { Fuente181Click(); }};
    for (int i = 0; i < zel::gridFontSizes().size(); ++i) {
        const int size = zel::gridFontSizes()[i];
        QAction* a = TamanoLog1->addAction(QStringLiteral("Fuente %1").arg(size));
        a->setObjectName(QStringLiteral("Fuente%11").arg(size));
        connect(a, &QAction::triggered, this, fontHandlers[i]);
        FontItems.append(a);
    }
    VerColumnasenelLog1 = PopupMenu1->addAction(QStringLiteral("Ver &Columnas en el Log"));
    VerColumnasenelLog1->setObjectName(QStringLiteral("VerColumnasenelLog1"));
    connect(VerColumnasenelLog1, &QAction::triggered, this, &LogGridViews::VerColumnasenelLog1Click);

    connect(items_[zel::menuEditarQSO], &QAction::triggered, this, &LogGridViews::StringGrid1DblClick);
    connect(items_[zel::menuEliminarQSO], &QAction::triggered, main_, &TForm1::EliminarQSOClick);
    connect(items_[zel::menuQSLEnviada], &QAction::triggered, this, &LogGridViews::QSLEnviada1Click);
    connect(items_[zel::menuQSLRecibida], &QAction::triggered, this, &LogGridViews::QSLRecibida1Click);
    applyMenuEnabling();
}

void LogGridViews::applyMenuEnabling() {
    for (int i = 0; i < items_.size(); ++i)
        items_[i]->setEnabled(menuRule_.value(i) && items_[i]->hasHandler());
}

// ---------------------------------------------------------------------------------------
// Columns

void LogGridViews::setVisibleColumns(const QList<bool>& visible) {
    visible_ = visible;
    visible_.resize(zel::kLogColumnCount);
}

zel::CharAdvanceCache& LogGridViews::charAdvances() {
    const QFont font = main_->logView()->font();
    // Character widths are learnt once per font; only the few texts that come close to
    // the widest are measured whole, so a long log sizes its columns quickly.
    if (!advances_ || advancesFont_ != font.key()) {
        const QFontMetrics fm(font);
        advances_ =
            std::make_unique<zel::CharAdvanceCache>([fm](QChar c) { return fm.horizontalAdvance(c); });
        advancesFont_ = font.key();
    }
    return *advances_;
}

int LogGridViews::widthOf(int column, const QStringList& candidates) const {
    QTableView* view = main_->logView();
    const QFontMetrics fm(view->font());
    int widest = 0;
    for (const QString& text : candidates)
        widest = std::max(widest, fm.horizontalAdvance(text));
    const QFontMetrics header(view->horizontalHeader()->font());
    widest = std::max(widest, header.horizontalAdvance(main_->logbook().grid().cell(column, 0)));
    return zel::autoSizeWidth(widest);
}

int LogGridViews::measureColumn(int column) {
    return widthOf(column, zel::widestTextCandidates(main_->logbook().grid(), column, charAdvances()));
}

void LogGridViews::AutoSizeCol(int column) {
    if (column < 0 || column >= zel::kLogColumnCount) return;
    main_->logbook().grid().setColWidth(column, measureColumn(column));
}

void LogGridViews::colocacolumnas() {
    // The grid always has its 30 columns: a file with fewer is widened when it is read.
    // A hidden column ends at -1 whatever its text, so only the visible ones are measured.
    QList<int> shown;
    for (int c = 0; c < zel::kLogColumnCount; ++c)
        if (visible_.value(c)) shown.append(c);
    const QList<QStringList> candidates =
        zel::widestTextCandidates(main_->logbook().grid(), shown, charAdvances());
    QList<int> autoWidths(zel::kLogColumnCount, zel::autoSizeWidth(0));
    for (qsizetype i = 0; i < shown.size(); ++i)
        autoWidths[shown[i]] = widthOf(shown[i], candidates[i]);
    const QList<int> widths = zel::layoutWidths(autoWidths, visible_);
    zel::LogGrid& grid = main_->logbook().grid();
    for (int c = 0; c < zel::kLogColumnCount; ++c)
        grid.setColWidth(c, widths[c]);
}

void LogGridViews::VerColumnasenelLog1Click() {
    if (Form37) Form37->open();
}

// ---------------------------------------------------------------------------------------
// Order

bool LogGridViews::sharingActive() const {
    if (sharingActiveHook) return sharingActiveHook();
    return main_->isSharing() || (main_->Master1 && main_->Master1->isChecked()) ||
           (main_->Esclavo1 && main_->Esclavo1->isChecked());
}

void LogGridViews::updateSortBoxes() {
    const bool enabled = main_->logbook().grid().qsoCount() >= 2 && !sharingActive();
    ComboBox4->setEnabled(enabled);
    const int choice = ComboBox4->currentIndex();
    const bool direction = choice < 0 || zel::sortChoices().value(choice).directionEnabled;
    ComboBox5->setEnabled(enabled && direction);
}

void LogGridViews::Sortgrid(int column, bool ascending) {
    // Rows are addressed by index between stations that share the log.
    if (sharingActive()) return;
    zel::LogGrid& grid = main_->logbook().grid();
    if (grid.qsoCount() < 2) return;
    QTableView* view = main_->logView();
    const int selected = currentGridRow();
    const QList<int> order = zel::sortOrder(grid, column, !ascending);
    grid.permuteQsoRows(order);
    // The selected QSO stays selected where it has gone (found in the order itself, so
    // the grid's indexes need not be rebuilt for it).
    const int moved = isQsoRow(selected) ? int(order.indexOf(selected)) + 1 : selected;
    if (moved >= 1) view->selectRow(zel::LogGridModel::viewRow(moved));
}

void LogGridViews::ComboBox4Change() {
    const int index = ComboBox4->currentIndex();
    if (index < 0 || index >= zel::sortChoices().size()) return;
    const zel::SortChoice& choice = zel::sortChoices()[index];
    const bool descending = choice.directionEnabled && ComboBox5->currentIndex() == 1;
    {
        BusyCursor busy;
        Sortgrid(choice.column, !descending);
    }
    updateSortBoxes();
    main_->logView()->setFocus();
}

void LogGridViews::ComboBox5Change() {
    ComboBox4Change();
}

// ---------------------------------------------------------------------------------------
// Fonts

void LogGridViews::setGridFontSize(int size) {
    QTableView* view = main_->logView();
    QFont font = view->font();
    font.setPointSize(size);
    view->setFont(font);
    const int height = zel::rowHeightForFontSize(size);
    view->verticalHeader()->setMinimumSectionSize(
        std::min(view->verticalHeader()->minimumSectionSize(), height));
    view->verticalHeader()->setDefaultSectionSize(height);
    colocacolumnas();
    main_->grabakey({}, zel::keys::kTamanoGrid, QString::number(size));
    main_->grabakey({}, zel::keys::kAltoGrid, QString::number(height));
}

void LogGridViews::Fuente81Click() {
    setGridFontSize(8);
}
void LogGridViews::Fuente101Click() {
    setGridFontSize(10);
}
void LogGridViews::Fuente121Click() {
    setGridFontSize(12);
}
void LogGridViews::Fuente141Click() {
    setGridFontSize(14);
}
void LogGridViews::Fuente161Click() {
    setGridFontSize(16);
}
void LogGridViews::Fuente181Click() {
    setGridFontSize(18);
}

// ---------------------------------------------------------------------------------------
// Rows

int LogGridViews::currentGridRow() const {
    const QModelIndex index = main_->logView()->currentIndex();
    return index.isValid() ? zel::LogGridModel::gridRow(index.row()) : -1;
}

bool LogGridViews::isQsoRow(int row) const {
    return row >= 1 && row <= main_->logbook().grid().rowCount() - 2;
}

void LogGridViews::markQsl(int column) {
    zel::Logbook& book = main_->logbook();
    if (!zel::markPaperQsl(book.grid(), currentGridRow(), column)) return;
    main_->dameconfirmados();
    book.saveInBackground();
}

void LogGridViews::QSLEnviada1Click() {
    markQsl(colQSLEnviada);
}
void LogGridViews::QSLRecibida1Click() {
    markQsl(colQSLRecibida);
}

void LogGridViews::StringGrid1MouseUp(const QPoint& pos) {
    QTableView* view = main_->logView();
    const QModelIndex index = view->indexAt(pos);
    if (!index.isValid()) return;
    const int row = zel::LogGridModel::gridRow(index.row());
    const bool slave = main_->isSlave();
    menuRule_ = zel::gridMenuEnabling(menuRule_, slave, main_->logbook().grid().cell(colBanda, row));
    applyMenuEnabling();
    view->selectRow(index.row());
    if (isQsoRow(row)) PopupMenu1->popup(view->viewport()->mapToGlobal(pos));
}

void LogGridViews::StringGrid1DblClick() {
    openEditorForRow(currentGridRow());
}

void LogGridViews::openEditorForRow(int row) {
    if (!isQsoRow(row) || !Form5) return;
    Form5->openRow(row);
}

bool LogGridViews::eventFilter(QObject* watched, QEvent* event) {
    // Compared with the kept pointer: the filter also sees events while the window closes.
    if (watched == viewport_ && event->type() == QEvent::MouseButtonRelease) {
        auto* me = static_cast<QMouseEvent*>(event);
        if (me->button() == Qt::RightButton) StringGrid1MouseUp(me->position().toPoint());
    }
    return QObject::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------------------

LogGridViews* installGridViews(TForm1* main) {
    if (!main) return nullptr;
    if (auto* existing =
            main->findChild<LogGridViews*>(QLatin1String(kViewsName), Qt::FindDirectChildrenOnly))
        return existing;
    return new LogGridViews(main);
}

void registerGridViewWindows() {
    using zel::AppContext;
    zel::StartupBlock::registerForm(QStringLiteral("TForm5"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        installGridViews(main);
        return new TForm5(ctx, main, main);
    });
    zel::StartupBlock::registerForm(QStringLiteral("TForm17"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm17(ctx, main, main);
    });
    zel::StartupBlock::registerForm(QStringLiteral("TForm37"), [](AppContext& ctx, TForm1* main) -> QWidget* {
        return new TForm37(ctx, main, main);
    });
}
