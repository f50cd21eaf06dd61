#pragma once
// How the log grid is shown: which columns are visible and how wide, the font sizes of
// "Tamaño Log", the paper-QSL marks and which items of the grid's pop-up menu apply to a
// row. The window side only measures text and shows the result.
#include "logbook/log_grid.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace zel {

class SettingsStore;

// ---- Visible columns ---------------------------------------------------------------

// Captions of the visible-columns boxes, in column order.
const QStringList& columnCheckCaptions();
// "ColCheck1" ... "ColCheck30" for columns 0 ... 29.
QString columnCheckKey(int column);
// What a first start shows: number, call, time, date, band, mode, both RSTs, DXCC,
// operator, the four QSL marks, name, locator and comments.
QList<bool> defaultVisibleColumns();
// The stored choice when ColCheck1 has a value (only "TRUE" is visible), else the
// first-start choice.
QList<bool> readColumnVisibility(const SettingsStore& settings);
void writeColumnVisibility(SettingsStore& settings, const QList<bool>& visible);

// Width of a visible column from its widest text; a hidden column is -1.
inline constexpr int kGridLineWidth = 1;
inline int autoSizeWidth(int widestTextWidth) {
    return widestTextWidth + kGridLineWidth + 15;
}
QList<int> layoutWidths(const QList<int>& autoWidths, const QList<bool>& visible);

// Text widths from the width of each character, asked once per character. Used to pick
// the few texts of a column worth measuring exactly.
class CharAdvanceCache {
  public:
    explicit CharAdvanceCache(std::function<int(QChar)> measure);
    int advance(QChar c) {
        const int cached = table_[c.unicode()];
        return cached >= 0 ? cached : learn(c);
    }
    int estimate(const QString& text);

  private:
    int learn(QChar c);
    std::function<int(QChar)> measure_;
    std::vector<int> table_;
};

// The distinct texts of `column` (title and entry row included) whose estimated width
// comes close to the widest, widest first; at most `limit` of them.
QStringList widestTextCandidates(const LogGrid& grid, int column, CharAdvanceCache& widths, int limit = 12);
// The same for several columns in one pass over the rows, one list per column given.
QList<QStringList> widestTextCandidates(const LogGrid& grid, const QList<int>& columns,
                                        CharAdvanceCache& widths, int limit = 12);

// ---- Fonts ------------------------------------------------------------------------

// "Fuente 8" ... "Fuente 18".
const QList<int>& gridFontSizes();
inline int rowHeightForFontSize(int size) {
    return size + 7;
}

// ---- Paper QSL marks -----------------------------------------------------------------

// "QSL Enviada" / "QSL Recibida": "Y" in column 14 or 15 of a QSO row. False for the
// title or entry row, or another column.
bool markPaperQsl(LogGrid& grid, int row, int column);

// ---- Pop-up menu of the grid ---------------------------------------------------------

enum GridMenuItem {
    menuEditarQSO,
    menuEliminarQSO,
    menuDescargarInfoQRZ,
    menuDescargarInfoHamQTH,
    menuEnviarleEQSL,
    menuEnviarleMyeQSL,
    menuEQSLEnviada,
    menuEQSLRecibida,
    menuQSLEnviada,
    menuQSLRecibida,
    menuColaImpresion,
    menuConfirmarImprimir,
    menuVerQRZ,
    menuVerHamQTH,
    menuVerMyeQSL,
    kGridMenuItemCount
};
// Captions in menu order (the font submenu and the columns item follow them).
const QStringList& gridMenuCaptions();
// Object names of the items.
const QStringList& gridMenuNames();
// Which items the rule enables after a right click on a QSO row; `current` is kept for
// the items the rule leaves alone.
QList<bool> gridMenuEnabling(const QList<bool>& current, bool connectedSlave, const QString& band);
// The three web-page items start disabled.
QList<bool> gridMenuInitialEnabling();

} // namespace zel
