#pragma once
// Where a callbook reply's values go: the log's callbook columns 19 to 26 (or the same
// eight fields of the QSO editor), by the rule of the path that asked.
#include "logbook/log_grid.h"
#include "services/callbook/callbook_reply.h"

#include <QStringList>

namespace zel {

enum class FillRule {
    AfterChange, // after an add or an edit: only empty cells, QRZ before HamQTH
    GridMenu,    // the grid's pop-up: the service's columns start afresh
    Bulk,        // bulk look-up: QRZ overwrites, HamQTH fills gaps and the locator
    Editor,      // the editor's "Descargar Info": as Bulk for HamQTH, empty fields for QRZ
};

// Eight values, for log columns 19 (name) to 26 (QSL routes).
using ContactCells = QStringList;

ContactCells contactCellsOf(const LogRow& row);
void setContactCells(LogRow& row, const ContactCells& cells);

// Applies one reply; returns the locator written into column 24, if any.
QString fillContact(ContactCells& cells, CallbookService service, const QString& reply, FillRule rule);

} // namespace zel
