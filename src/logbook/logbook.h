#pragma once
// The open log book and the operations on it that every source shares: the user's own
// actions, other stations and other programs all change the log through here, so each
// change is numbered, saved and announced the same way.
#include "logbook/log_grid.h"
#include "logbook/log_session.h"
#include "logbook/log_writer.h"
#include "logbook/qso_add.h"

#include <QObject>

namespace zel {

class Logbook : public QObject {
    Q_OBJECT
  public:
    explicit Logbook(QObject* parent = nullptr);

    LogGrid& grid() { return grid_; }
    const LogGrid& grid() const { return grid_; }
    LogSession& session() { return session_; }
    const LogSession& session() const { return session_; }
    LogWriter& writer() { return writer_; }

    // `progresivo`: the next serial to send in contest exchanges.
    qint64 progresivo = 1;
    // `intercambio`: the exchange this station sends.
    QString intercambio;

    void setEntityColumns(EntityColumnsFn fn) { entityColumns_ = std::move(fn); }
    const EntityColumnsFn& entityColumns() const { return entityColumns_; }

    // Checks, writes the row, starts the background save and announces it.
    QsoAddOutcome addQso(const QsoRequest& req);

    // An import's QSOs, already checked and numbered: appended in one go and announced once
    // (`qsosImported`), then a background save. `fill` makes each of the `count` rows as
    // it goes in. Returns the last row added, -1 for none.
    int appendImported(qsizetype count, const LogStore::RowFiller& fill);

    // `TForm1.DeleteRow` on a QSO row, then a background save; false for the title or
    // entry row.
    bool deleteQso(int row);
    // Replaces a QSO row's cells (the editor's save, a received edit); false when `row` is
    // not a QSO row. The caller saves.
    bool replaceQso(int row, const LogRow& cells);
    // "Re-Enumerar log": QSO row n gets number n.
    void renumber();
    // `progresivo` after opening: the walk over the numbers from QSO count + 1.
    static qint64 serialAfterOpen(const LogGrid& grid);

    // Background write of the open log (`Tguardando`).
    void saveInBackground();
    // Synchronous write of the open log; false when nothing is open or it failed.
    bool saveNow(QString* error = nullptr);

  signals:
    void qsoAdded(int row, const zel::QsoAddOutcome& outcome, const zel::QsoRequest& request);
    // Rows `firstRow` .. `lastRow` came in by an import (`lastRow` -1: every row offered
    // was already in the log, and the log is shown and counted again all the same). One signal for the lot:
    // an import of 100,000 QSOs is rescored and counted once, and is never sent to other stations (an import
    // is refused while the log is shared).
    void qsosImported(int firstRow, int lastRow);
    // Just before a QSO row is deleted or replaced, while it still holds its old cells.
    void qsoAboutToChange(int row);
    void qsoDeleted(int row);
    void qsoReplaced(int row);

  private:
    LogGrid grid_;
    LogSession session_;
    LogWriter writer_;
    EntityColumnsFn entityColumns_;
};

} // namespace zel
