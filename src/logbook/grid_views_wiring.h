#pragma once
// The log grid's views on the main window: the two order boxes above the grid, the
// grid's pop-up menu with "Tamaño Log" and the paper-QSL marks, the column layout, and
// the double click that opens the QSO editor.
#include "logbook/grid_views.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QPoint>

#include <functional>
#include <memory>

class QComboBox;
class QMenu;
class QWidget;
class TForm1;

// A pop-up item is offered only once something handles it, so the items of windows this
// build does not have yet keep their place, disabled.
class GridMenuAction : public QAction {
    Q_OBJECT
  public:
    using QAction::QAction;
    // Called once the menu holds the item: the menu's own connection is no handler.
    void markUnhandled() { ownConnections_ = receivers(SIGNAL(triggered(bool))); }
    bool hasHandler() const { return receivers(SIGNAL(triggered(bool))) > ownConnections_; }

  private:
    int ownConnections_ = 0;
};

class LogGridViews : public QObject {
    Q_OBJECT
  public:
    explicit LogGridViews(TForm1* main);
    ~LogGridViews() override;

    // Column layout: every column auto-sized, the hidden ones at -1.
    void colocacolumnas();
    // Shows the chosen columns and hides the others in a log just opened.
    void keepChosenColumns();
    // Width of `column` from its widest text in the grid's font.
    void AutoSizeCol(int column);
    int measureColumn(int column);

    // Sorts the log's QSO rows by `column`; the entry row stays last.
    void Sortgrid(int column, bool ascending);
    void ComboBox4Change();
    void ComboBox5Change();
    void updateSortBoxes();

    void VerColumnasenelLog1Click();
    void Fuente81Click();
    void Fuente101Click();
    void Fuente121Click();
    void Fuente141Click();
    void Fuente161Click();
    void Fuente181Click();
    void setGridFontSize(int size);

    void QSLEnviada1Click();
    void QSLRecibida1Click();

    // Right-button release at `pos` (grid viewport coordinates).
    void StringGrid1MouseUp(const QPoint& pos);
    // Opens the QSO editor on the selected row ("&Editar QSO" too).
    void StringGrid1DblClick();
    void openEditorForRow(int row);

    // The visibility the layout follows (the columns dialog's boxes).
    QList<bool> visibleColumns() const { return visible_; }
    void setVisibleColumns(const QList<bool>& visible);

    // True while the log is shared with other stations: rows must keep their order then.
    // Falls back to the main window's hook, then to "Master" or "Esclavo" being ticked.
    std::function<bool()> sharingActiveHook;
    bool sharingActive() const;

    GridMenuAction* menuItem(int item) const { return items_.value(item); }
    // The grid row the menu acts on (the selected one).
    int selectedRow() const { return currentGridRow(); }

    QWidget* SortBar = nullptr;
    QComboBox* ComboBox4 = nullptr;
    QComboBox* ComboBox5 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* TamanoLog1 = nullptr;
    QList<QAction*> FontItems; // Fuente81 ... Fuente181
    QAction* VerColumnasenelLog1 = nullptr;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void buildSortBar();
    void buildPopupMenu();
    void applyMenuEnabling();
    void markQsl(int column);
    zel::CharAdvanceCache& charAdvances();
    int widthOf(int column, const QStringList& candidates) const;
    int currentGridRow() const;
    bool isQsoRow(int row) const;

    TForm1* main_;
    QObject* viewport_ = nullptr;
    QList<bool> visible_;
    QList<GridMenuAction*> items_;
    QList<bool> menuRule_;
    std::unique_ptr<zel::CharAdvanceCache> advances_;
    QString advancesFont_;
};

// Creates the views on `main` once; later calls return the same object.
LogGridViews* installGridViews(TForm1* main);

// Registers the editor (TForm5), the earlier-QSOs window (TForm17) and the
// visible-columns dialog (TForm37) with the start-up block.
void registerGridViewWindows();
