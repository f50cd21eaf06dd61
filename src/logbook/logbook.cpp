#include "logbook/logbook.h"

namespace zel {

Logbook::Logbook(QObject* parent) : QObject(parent) {}

QsoAddOutcome Logbook::addQso(const QsoRequest& req) {
    QsoAddOutcome out = prepareQso(req, grid_, intercambio, entityColumns_);
    if (!out.ok())
        return out;
    out.row = grid_.addQsoAtEntryRow(out.cells);
    progresivo = out.progresivo;
    saveInBackground();
    emit qsoAdded(out.row, out, req);
    return out;
}

void Logbook::saveInBackground() {
    if (session_.rutaLog.isEmpty())
        return;
    writer_.requestSave(session_.rutaLog, grid_);
}

bool Logbook::saveNow(QString* error) {
    if (session_.rutaLog.isEmpty())
        return false;
    return writer_.saveNow(session_.rutaLog, grid_, error);
}

} // namespace zel
