#pragma once
// The callbook look-ups and logins of the open log book, on the UI thread side: the two
// look-up switches and their settings, the login state behind status panels 0-2, the
// shared session keys, the look-ups after an add or edit, from the grid, the editor and
// the digital-modes window, the reconnection cycle and the club and services dialogs'
// logins. Requests run on workers, one at a time per service; every result comes back
// queued to this object, and rows change only through the Logbook.
#include "platform/clock.h"
#include "services/callbook/callbook_fill.h"
#include "services/callbook/callbook_requests.h"

#include <QObject>
#include <QPointer>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <optional>

namespace zel {

class Logbook;
class SettingsStore;

// What a QSO editor look-up brought, for its eight contact fields.
struct EditorLookup {
    QString call;         // the call asked about
    bool replied = false; // at least one service answered
    ContactCells cells;   // Edit5 ... Edit12: the values the replies fill, empty elsewhere
    QStringList notes;    // lines for the reply memo
};

// Contact values for the digital-modes window (name, city, country, locator).
struct DigitalModesContact {
    QString name, city, country, locator;
};

class Callbooks : public QObject {
    Q_OBJECT
  public:
    enum class Login { Disconnected, Connected, DbConnected, DbError, DbDisconnected };

    Callbooks(SettingsStore* settings, Clock* clock, Logbook& logbook, QObject* parent = nullptr);
    ~Callbooks() override;

    // Whether the machine is on line; asked on the UI thread before each piece of work.
    void setOnlineProbe(std::function<bool()> probe) { online_ = std::move(probe); }
    bool isOnline() const;

    CallbookEndpoints endpoints() const { return endpointsFromSettings(settings_); }
    CallbookSessions& sessions() { return sessions_; }
    CallbookAccount account(CallbookService service) const { return accountFromSettings(settings_, service); }

    // The look-up switches (`VerQRZ` HamQTH, `VerQRZ2` QRZ).
    bool switchOn(CallbookService service) const;
    // A click on the switch, after its tick toggled.
    void setSwitch(CallbookService service, bool on);
    // The first show of the main window: a login for each ticked switch.
    void startupLogins();

    Login loginState(CallbookService service) const;
    // The service refused the account it has now: the reconnection run does not ask again
    // until the account changes.
    bool loginRefused(CallbookService service) const;
    // A look-up of that service may run (panel shows "Conectado a ...").
    bool connected(CallbookService service) const { return loginState(service) == Login::Connected; }
    QString panelText(int panel) const;

    // After an add or an edit of `row`: QRZ then HamQTH, empty cells only.
    void lookupAfterChange(int row);
    // The grid's pop-up items "Descargar Info QRZ.com" and "Descargar Info HamQTH".
    void lookupGridRow(CallbookService service, int row);
    // The editor's "Descargar Info" for `call` on `band`; `done` gets the values the replies
    // fill (QRZ first, HamQTH after it), and is not called when nothing may be asked.
    bool lookupForEditor(const QString& call, const QString& band, QObject* context,
                         std::function<void(EditorLookup)> done);
    // The digital-modes window's look-up: `done` runs only for a reply that names a call.
    void lookupForDigitalModes(const QString& call, QObject* context,
                               std::function<void(DigitalModesContact)> done);
    // Look-ups started and not finished.
    int pendingLookups() const { return pending_; }

    // One run of the reconnection worker (`TForm1.Timer5`); reconnectFinished() ends it.
    void reconnectTick();
    bool reconnecting() const { return reconnecting_; }
    // True while a look-up is writing its own reply into the log (not a user's edit).
    bool applying() const { return applying_; }
    // The club dialog's password field is not empty (the worker checks the club then).
    std::function<bool()> clubPasswordFieldFilled;

    // "&Conectar" of the club dialog: `done` gets the memo text ("Imposible" on failure).
    // `problem` holds the reason when no reply came.
    void clubLogin(const QString& user, const QString& password, QObject* context,
                   std::function<void(QString memo, QString problem)> done);
    // "Aceptar" of the external-services dialog: a HamQTH login with the user's account.
    void servicesLogin(QObject* context, std::function<void(QString memo)> done);
    // Panel 1 after the external-services dialog's reply.
    void setServicesState(Login state);
    void setClubPanel(const QString& text);

    // The bulk look-up's own steps, for the run in bulk_lookup.
    QThreadPool& bulkPool() { return bulkPool_; }
    const std::atomic_bool& shuttingDown() const { return shutdown_; }
    // Writes one reply into the QSO that still has `number` and `call`; true when it changed.
    bool applyReply(const QString& number, const QString& call, CallbookService service, const QString& reply,
                    FillRule rule);

  signals:
    void panelChanged(int panel, const QString& text);
    void switchChanged(int service, bool on);
    // The wait window ("Conectando con servidores...") should show or go.
    void busyChanged(bool busy);
    // A login asked for by the user failed: the box to show.
    void loginFailed(const QString& message);
    // A switch was ticked with no account of that service: the services dialog should open.
    void accountMissing(int service);
    // The service refused the user name or password: the message to show, then the
    // services dialog, whose "Aceptar" ticks that service's switch again.
    void accountRefused(int service, const QString& message);
    void clubFlagChanged(int flag);
    // A look-up wrote this locator into the log (the "Contacto Actual" labels follow).
    void locatorFound(const QString& locator);
    // A row changed through a look-up (sharing sends it as an edit).
    void rowFilled(int row);
    void lookupFinished();
    void reconnectFinished();

  private:
    struct Target {
        QString number;
        QString call;
    };
    using Each = std::function<void(CallbookService, Result<QString>)>;
    // Asks each service in turn (the next only once the previous reply is applied), skipping
    // those `gate` refuses at their turn.
    void runLookups(const QString& call, QList<CallbookService> services,
                    std::function<bool(CallbookService)> gate, Each each, std::function<void()> done);
    QThreadPool& poolOf(CallbookService service) {
        return service == CallbookService::HamQTH ? hamPool_ : qrzPool_;
    }
    void setLogin(CallbookService service, Login state);
    void finishLogin(CallbookService service, const Result<QString>& result, bool fromUser);
    // A login that failed: a refused account is remembered and said once.
    void loginFailedWith(CallbookService service, const Result<QString>& result, bool fromUser);
    // A look-up that got no answer shows its service disconnected until a login answers.
    void noteLookupFailure(CallbookService service, const Result<QString>& result);
    void writeSwitch(CallbookService service, bool on);
    bool targetOf(int row, Target* t) const;

    SettingsStore* settings_;
    Clock* clock_;
    Logbook& logbook_;
    std::function<bool()> online_;
    CallbookSessions sessions_;
    bool switchHam_ = false;
    bool switchQrz_ = false;
    Login ham_ = Login::Disconnected;
    Login qrz_ = Login::Disconnected;
    std::optional<CallbookAccount> refusedHam_, refusedQrz_;
    qint64 lastLoginHam_ = -1;
    qint64 lastLoginQrz_ = -1;
    qint64 lastClubCheck_ = -1;
    bool clubMember_ = false;
    bool wasOnline_ = true;
    bool reconnecting_ = false;
    bool applying_ = false;
    int pending_ = 0;
    int busy_ = 0;
    std::atomic_bool shutdown_{false};
    QThreadPool hamPool_;
    QThreadPool qrzPool_;
    QThreadPool workPool_;
    QThreadPool bulkPool_;
};

} // namespace zel
