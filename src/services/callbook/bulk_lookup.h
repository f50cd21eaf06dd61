#pragma once
// "Descarga Masiva de DB": every QSO of the open log looked up at QRZ and HamQTH on a
// worker, one request at a time to each service with the pause the services ask of
// automated clients; each reply is written on the UI thread through the Logbook, so the
// window stays responsive and the run can be cancelled.
#include "services/callbook/callbooks.h"

#include <QObject>
#include <QPointer>

#include <atomic>

namespace zel {

class BulkLookup : public QObject {
    Q_OBJECT
  public:
    BulkLookup(Callbooks& callbooks, Logbook& logbook, QObject* parent = nullptr);
    // Cancels a run and waits for its worker.
    ~BulkLookup() override;

    // Starts over the QSOs of the open log; false while a run is under way.
    bool start();
    void cancel() { cancel_ = true; }
    bool running() const { return running_; }

  signals:
    void progress(int done, int total);
    void finished(bool cancelled);

  private:
    Callbooks& callbooks_;
    // The callbooks may go first at shutdown; their own end then waits for the run.
    QPointer<Callbooks> alive_;
    Logbook& logbook_;
    std::atomic_bool cancel_{false};
    bool running_ = false;
};

} // namespace zel
