#pragma once
// The eQSL exchanges of the open log book, on the UI thread side: uploads of QSOs (after
// an add and from the grid), the mailbox downloads and the card fetch. Requests run on
// the network layer's workers with time-outs; their results come back queued, and a QSO
// is found again by its number and call, never by a row index kept across the wait.
#include "platform/net/net_client.h"
#include "services/eqsl/eqsl_messages.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>

namespace zel {

class Logbook;
class SettingsStore;

class EqslService : public QObject {
    Q_OBJECT
  public:
    EqslService(SettingsStore* settings, Logbook& logbook, QObject* parent = nullptr);

    EqslEndpoints endpoints() const { return eqslEndpointsFromSettings(settings_); }
    net::NetClient& client() { return client_; }

    // Sends QSO row `row`; false when nothing could be sent (no such QSO, no user).
    bool upload(int row, const EqslAccount& account, const QString& message);
    int pendingUploads() const { return uploads_; }
    // The last upload reply as it came (the status bar's double click shows it).
    QString lastReply() const { return lastReply_; }

    // A mailbox load: request, then the ADIF file it links to.
    void loadMailbox(EqslMailbox box, const EqslAccount& account, const QDate& from, const QDate& to);
    // The card of a mailbox row; an overloaded service is asked again after a pause.
    void fetchCard(const MailboxRow& row, const EqslAccount& account);
    // Pause between two card requests of an overloaded service, and how many more times.
    void setOverloadRetry(int pauseMs, int times) {
        retryPauseMs_ = pauseMs;
        retryTimes_ = times;
    }
    // Stops every load and card fetch under way (and a card's pending retry); the wait
    // window goes with them.
    void cancelRequests();
    bool busy() const { return busy_ != 0; }

  signals:
    void panelChanged(int panel, const QString& text);
    // An upload was accepted and its QSO marked as sent.
    void uploadMarked(int row);
    void uploadFinished();

    void mailboxLoaded(const QList<zel::MailboxRow>& rows, const QString& problem);
    // A mailbox load ended without a table; `closePanel` after a refused login.
    void mailboxFailed(const QString& message, bool closePanel);
    void cardReady(const QByteArray& picture, const QString& name);
    void cardFailed(const QString& message, bool information);
    void busyChanged(bool busy);

  private:
    enum Work { Mailbox = 1, Card = 2 };
    void requestCard(const QUrl& url, int triesLeft, int generation);
    void began(Work work);
    void ended(Work work);
    net::Limits limits(int readMs) const;

    SettingsStore* settings_;
    Logbook& logbook_;
    net::NetClient client_;
    QString lastReply_;
    int uploads_ = 0;
    // What is under way (Work bits); a load or fetch replaced or cancelled is recognised by
    // its generation and ends nothing of the one after it.
    int busy_ = 0;
    int mailboxGeneration_ = 0;
    int cardGeneration_ = 0;
    int retryPauseMs_ = 10000;
    int retryTimes_ = 6;
    int mailboxReadMs_ = 20000;
    QTimer retry_;
};

} // namespace zel
