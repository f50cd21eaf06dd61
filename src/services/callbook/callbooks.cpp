#include "services/callbook/callbooks.h"

#include "logbook/editor_rules.h"
#include "logbook/log_columns.h"
#include "logbook/logbook.h"
#include "platform/net/failure_reason.h"
#include "platform/settings_keys.h"
#include "platform/settings_store.h"

#include <QMetaObject>

namespace zel {

namespace {

constexpr qint64 kRelogAfterMs = 30 * 60 * 1000;

QString switchKey(CallbookService s) {
    return s == CallbookService::HamQTH ? QString(keys::kVerQRZ) : QString(keys::kVerQRZ2);
}

QString failedLoginText(CallbookService s) {
    return s == CallbookService::HamQTH
               ? QStringLiteral("No ha sido posible conectarse a HamQTH, pruebe de nuevo más tarde...")
               : QStringLiteral("No ha sido posible conectarse a QRZ.com, pruebe de nuevo más tarde...");
}

QString refusedLoginText(CallbookService s) {
    return QStringLiteral("%1 ha rechazado el usuario o la contraseña. Corríjalos en \"Servicios "
                          "Externos\" (menú General)...")
        .arg(s == CallbookService::HamQTH ? QStringLiteral("HamQTH") : QStringLiteral("QRZ.com"));
}

bool isRefusal(const Result<QString>& r) {
    return !r.ok() && r.code() == int(net::Failure::Login);
}

QString hamPanel(Callbooks::Login l) {
    switch (l) {
    case Callbooks::Login::Connected:
        return QStringLiteral("Conectado a HamQTH");
    case Callbooks::Login::DbConnected:
        return QStringLiteral("Conectado a DB");
    case Callbooks::Login::DbError:
        return QStringLiteral("Error en DB");
    case Callbooks::Login::DbDisconnected:
        return QStringLiteral("Desconectado de BD");
    case Callbooks::Login::Disconnected:
        break;
    }
    return QStringLiteral("Desconectado de HamQTH");
}

QString qrzPanel(Callbooks::Login l) {
    return l == Callbooks::Login::Connected ? QStringLiteral("Conectado a QRZ")
                                            : QStringLiteral("Desconectado de QRZ");
}

} // namespace

Callbooks::Callbooks(SettingsStore* settings, Clock* clock, Logbook& logbook, QObject* parent)
    : QObject(parent), settings_(settings), clock_(clock), logbook_(logbook) {
    for (QThreadPool* p : {&hamPool_, &qrzPool_, &workPool_, &bulkPool_})
        p->setMaxThreadCount(1);
    if (settings_) {
        switchHam_ = settings_->read(switchKey(CallbookService::HamQTH)) == QLatin1String("TRUE");
        switchQrz_ = settings_->read(switchKey(CallbookService::QRZ)) == QLatin1String("TRUE");
    }
}

Callbooks::~Callbooks() {
    shutdown_ = true;
    for (QThreadPool* p : {&hamPool_, &qrzPool_, &workPool_, &bulkPool_})
        p->waitForDone();
}

bool Callbooks::isOnline() const {
    return !online_ || online_();
}

bool Callbooks::switchOn(CallbookService s) const {
    return s == CallbookService::HamQTH ? switchHam_ : switchQrz_;
}

Callbooks::Login Callbooks::loginState(CallbookService s) const {
    return s == CallbookService::HamQTH ? ham_ : qrz_;
}

bool Callbooks::loginRefused(CallbookService s) const {
    const std::optional<CallbookAccount>& refused = s == CallbookService::HamQTH ? refusedHam_ : refusedQrz_;
    return refused.has_value() && *refused == accountFromSettings(settings_, s);
}

void Callbooks::loginFailedWith(CallbookService s, const Result<QString>& r, bool fromUser) {
    qWarning("%s: %s", qPrintable(serviceName(s)), qPrintable(r.error()));
    if (isRefusal(r)) {
        std::optional<CallbookAccount>& refused = s == CallbookService::HamQTH ? refusedHam_ : refusedQrz_;
        const bool saidBefore = loginRefused(s);
        refused = accountFromSettings(settings_, s);
        if (fromUser || !saidBefore) emit accountRefused(int(s), refusedLoginText(s));
        return;
    }
    if (!fromUser) return;
    // A reason the user can act on (a certificate not trusted) is said, not "later".
    const QString reason = net::failureReason(s == CallbookService::HamQTH ? QStringLiteral("HamQTH")
                                                                           : QStringLiteral("QRZ.com"),
                                              r.code(), r.error());
    emit loginFailed(reason.isEmpty() ? failedLoginText(s) : reason);
}

void Callbooks::noteLookupFailure(CallbookService s, const Result<QString>& r) {
    if (r.ok() || r.code() == int(net::Failure::Cancelled) || shutdown_) return;
    if (isRefusal(r)) {
        loginFailedWith(s, r, false);
        if (connected(s)) setLogin(s, Login::Disconnected);
        return;
    }
    // No answer (or an error page): the panel says so, and the reconnection run logs in
    // again, which brings the panel back once the service answers.
    qWarning("%s: %s", qPrintable(serviceName(s)), qPrintable(r.error()));
    if (connected(s)) setLogin(s, Login::Disconnected);
}

QString Callbooks::panelText(int panel) const {
    if (panel == 1) return hamPanel(ham_);
    if (panel == 2) return qrzPanel(qrz_);
    return {};
}

void Callbooks::setLogin(CallbookService s, Login state) {
    (s == CallbookService::HamQTH ? ham_ : qrz_) = state;
    if (s == CallbookService::HamQTH)
        emit panelChanged(1, hamPanel(state));
    else
        emit panelChanged(2, qrzPanel(state));
}

void Callbooks::setServicesState(Login state) {
    setLogin(CallbookService::HamQTH, state);
}

void Callbooks::setClubPanel(const QString& text) {
    emit panelChanged(0, text);
}

void Callbooks::writeSwitch(CallbookService s, bool on) {
    (s == CallbookService::HamQTH ? switchHam_ : switchQrz_) = on;
    if (settings_) settings_->write(switchKey(s), on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    emit switchChanged(int(s), on);
}

void Callbooks::setSwitch(CallbookService s, bool on) {
    if (!on) {
        writeSwitch(s, false);
        setLogin(s, Login::Disconnected);
        return;
    }
    const CallbookAccount account = accountFromSettings(settings_, s);
    if (!account.isSet()) {
        writeSwitch(s, false);
        setLogin(s, Login::Disconnected);
        emit accountMissing(int(s));
        return;
    }
    // Ticked at once so that an untick during the login is noticed; stored on success.
    (s == CallbookService::HamQTH ? switchHam_ : switchQrz_) = true;
    if (!isOnline()) {
        finishLogin(s, Result<QString>::failure(QStringLiteral("Sin conexión a Internet.")), true);
        return;
    }
    if (busy_++ == 0) emit busyChanged(true);
    const CallbookEndpoints endpoints = this->endpoints();
    poolOf(s).start([this, s, endpoints, account] {
        Result<QString> r = loginCallbook(s, endpoints, account, &shutdown_);
        QMetaObject::invokeMethod(
            this,
            [this, s, r] {
                finishLogin(s, r, true);
                if (--busy_ == 0) emit busyChanged(false);
            },
            Qt::QueuedConnection);
    });
}

void Callbooks::finishLogin(CallbookService s, const Result<QString>& result, bool fromUser) {
    sessions_.setKey(s, result.ok() ? result.value() : QStringLiteral("error"));
    if (!switchOn(s)) // unticked while the login ran
        return;
    if (result.ok()) {
        (s == CallbookService::HamQTH ? lastLoginHam_ : lastLoginQrz_) = clock_ ? clock_->monotonicMs() : 0;
        (s == CallbookService::HamQTH ? refusedHam_ : refusedQrz_).reset();
        setLogin(s, Login::Connected);
        writeSwitch(s, true);
        return;
    }
    writeSwitch(s, false);
    setLogin(s, Login::Disconnected);
    loginFailedWith(s, result, fromUser);
}

void Callbooks::startupLogins() {
    for (CallbookService s : {CallbookService::HamQTH, CallbookService::QRZ}) {
        if (switchOn(s)) {
            setSwitch(s, true);
        } else {
            writeSwitch(s, false);
            setLogin(s, Login::Disconnected);
        }
    }
}

bool Callbooks::targetOf(int row, Target* t) const {
    const LogGrid& grid = logbook_.grid();
    if (row < 1 || row > grid.rowCount() - 2) return false;
    t->number = grid.cell(colNumeral, row);
    t->call = grid.cell(colDistintivo, row).trimmed();
    return !t->number.isEmpty() && !t->call.isEmpty();
}

bool Callbooks::applyReply(const QString& number, const QString& call, CallbookService service,
                           const QString& reply, FillRule rule) {
    // An expired session that could not be renewed, an error page or a garbled reply is no
    // answer: nothing is cleared.
    if (!isAnswer(service, reply)) return false;
    const LogGrid& grid = logbook_.grid();
    const int row = grid.rowOfNumber(number);
    if (row < 1 || row > grid.rowCount() - 2 || grid.cell(colDistintivo, row).trimmed() != call) return false;
    LogRow cells = grid.row(row);
    ContactCells contact = contactCellsOf(cells);
    const ContactCells before = contact;
    const QString locator = fillContact(contact, service, reply, rule);
    if (contact == before) return false;
    setContactCells(cells, contact);
    applying_ = true;
    const bool replaced = logbook_.replaceQso(row, cells);
    applying_ = false;
    if (!replaced) return false;
    logbook_.saveInBackground();
    emit rowFilled(row);
    if (!locator.isEmpty()) emit locatorFound(locator);
    return true;
}

void Callbooks::runLookups(const QString& call, QList<CallbookService> services,
                           std::function<bool(CallbookService)> gate, Each each, std::function<void()> done) {
    while (!services.isEmpty() && !gate(services.first()))
        services.removeFirst();
    if (services.isEmpty() || shutdown_) {
        if (done) done();
        return;
    }
    const CallbookService s = services.takeFirst();
    const CallbookEndpoints endpoints = this->endpoints();
    const CallbookAccount account = accountFromSettings(settings_, s);
    poolOf(s).start([=, this] {
        Result<QString> r = lookupWithRenewal(s, endpoints, account, sessions_, call, &shutdown_);
        QMetaObject::invokeMethod(
            this,
            [=, this] {
                noteLookupFailure(s, r);
                if (each) each(s, r);
                runLookups(call, services, gate, each, done);
            },
            Qt::QueuedConnection);
    });
}

void Callbooks::lookupAfterChange(int row) {
    Target t;
    if (applying_ || !targetOf(row, &t)) return;
    if (logbook_.grid().cell(colBanda, row) == QLatin1String("11M")) return;
    if (!switchOn(CallbookService::HamQTH) && !switchOn(CallbookService::QRZ)) return;
    if (!isOnline()) return;
    ++pending_;
    runLookups(
        t.call, {CallbookService::QRZ, CallbookService::HamQTH},
        [this](CallbookService s) { return switchOn(s) && connected(s); },
        [this, t](CallbookService s, const Result<QString>& r) {
            if (r.ok()) applyReply(t.number, t.call, s, r.value(), FillRule::AfterChange);
        },
        [this] {
            --pending_;
            emit lookupFinished();
        });
}

void Callbooks::lookupGridRow(CallbookService service, int row) {
    Target t;
    if (!connected(service) || !targetOf(row, &t) || !isOnline()) return;
    ++pending_;
    runLookups(
        t.call, {service}, [this](CallbookService s) { return connected(s); },
        [this, t](CallbookService s, const Result<QString>& r) {
            if (r.ok()) applyReply(t.number, t.call, s, r.value(), FillRule::GridMenu);
        },
        [this] {
            --pending_;
            emit lookupFinished();
        });
}

bool Callbooks::lookupForEditor(const QString& call, const QString& band, QObject* context,
                                std::function<void(EditorLookup)> done) {
    if (band == QLatin1String("11M") || call.trimmed().isEmpty() || !isOnline()) return false;
    if (!connected(CallbookService::QRZ) && !connected(CallbookService::HamQTH)) return false;
    auto result = std::make_shared<EditorLookup>();
    result->call = call.trimmed();
    // Every field starts empty here, as the editor's fields do before a look-up; the editor
    // then takes only what the replies filled, and keeps what the user typed elsewhere.
    for (int i = 0; i < 8; ++i)
        result->cells << QString();
    QPointer<QObject> receiver(context);
    ++pending_;
    runLookups(
        result->call, {CallbookService::QRZ, CallbookService::HamQTH},
        [this](CallbookService s) { return connected(s); },
        [result](CallbookService s, const Result<QString>& r) {
            if (!r.ok() || !isAnswer(s, r.value())) {
                if (s == CallbookService::HamQTH)
                    result->notes << QStringLiteral("NO SE HA CONECTADO A HAMQTH");
                return;
            }
            result->replied = true;
            fillContact(result->cells, s, r.value(), FillRule::Editor);
            if (s == CallbookService::HamQTH)
                result->notes << QStringLiteral("SE TERMINO DE PROCESAR HAMQTH");
        },
        [this, result, receiver, done] {
            --pending_;
            if (receiver && done) done(*result);
            emit lookupFinished();
        });
    return true;
}

void Callbooks::lookupForDigitalModes(const QString& call, QObject* context,
                                      std::function<void(DigitalModesContact)> done) {
    if (call.trimmed().isEmpty() || !isOnline()) return;
    auto found = std::make_shared<std::optional<DigitalModesContact>>();
    QPointer<QObject> receiver(context);
    ++pending_;
    runLookups(
        call.trimmed(), {CallbookService::HamQTH, CallbookService::QRZ},
        [this, found](CallbookService s) { return switchOn(s) && !found->has_value(); },
        [found](CallbookService s, const Result<QString>& r) {
            if (!r.ok() || replyCall(s, r.value()).isEmpty()) return;
            const QString& x = r.value();
            auto up = [&x](const char* tag) { return tagValue(x, QLatin1String(tag)).toUpper(); };
            // The window's fields take what typing would let into the log's columns.
            auto held = [](const DigitalModesContact& c) {
                return DigitalModesContact{contactCellFromOutside(colNombre, c.name),
                                           contactCellFromOutside(colDireccion2, c.city),
                                           contactCellFromOutside(colPais, c.country),
                                           contactCellFromOutside(colLocator, c.locator)};
            };
            if (s == CallbookService::HamQTH) {
                if (up("nick").isEmpty()) return;
                *found = held({up("nick"), up("adr_city"), up("adr_country"), up("grid")});
            } else {
                *found = held(
                    {up("fname") + QLatin1Char(' ') + up("name"), up("addr2"), up("country"), up("grid")});
            }
        },
        [this, found, receiver, done] {
            --pending_;
            if (receiver && done && found->has_value()) done(**found);
            emit lookupFinished();
        });
}

void Callbooks::reconnectTick() {
    if (reconnecting_) return;
    reconnecting_ = true;
    struct Plan {
        bool online = true;
        bool checkClub = false;
        QString clubUser, clubPass;
        bool loginHam = false, loginQrz = false;
        CallbookAccount hamAccount, qrzAccount;
        CallbookEndpoints endpoints;
    } plan;
    plan.online = isOnline();
    plan.endpoints = endpoints();
    const bool cameOnline = plan.online && !wasOnline_;
    const qint64 now = clock_ ? clock_->monotonicMs() : 0;
    auto needsLogin = [&](CallbookService s, qint64 last) {
        // A refused account is not offered again until the user changes it.
        return switchOn(s) && !loginRefused(s) &&
               (!isSession(sessions_.key(s)) || !connected(s) || cameOnline || last < 0 ||
                now - last >= kRelogAfterMs);
    };
    plan.loginHam = needsLogin(CallbookService::HamQTH, lastLoginHam_);
    plan.loginQrz = needsLogin(CallbookService::QRZ, lastLoginQrz_);
    plan.hamAccount = accountFromSettings(settings_, CallbookService::HamQTH);
    plan.qrzAccount = accountFromSettings(settings_, CallbookService::QRZ);
    // The club membership is checked like a login: when not confirmed, after coming back on
    // line, or after 30 minutes.
    plan.checkClub =
        clubPasswordFieldFilled && clubPasswordFieldFilled() && !plan.endpoints.club.isEmpty() &&
        (!clubMember_ || cameOnline || lastClubCheck_ < 0 || now - lastClubCheck_ >= kRelogAfterMs);
    if (settings_) {
        plan.clubUser = settings_->read(zel::keys::kZELUser);
        plan.clubPass = settings_->read(zel::keys::kZELPass);
    }
    workPool_.start([this, plan] {
        struct Outcome {
            QString club;
            int flag = -1;
            std::optional<Result<QString>> ham, qrz;
        } out;
        if (!plan.online) {
            out.club = QStringLiteral("Desconectado de ZEL");
            out.flag = 0;
        } else {
            if (plan.checkClub) {
                const Result<QString> r = clubReply(plan.endpoints, plan.clubUser, plan.clubPass, &shutdown_);
                const bool member = r.ok() && r.value().contains(QLatin1String("OK"));
                out.club = member ? QStringLiteral("Conectado a ZEL") : QStringLiteral("Desconectado de ZEL");
                out.flag = member ? 1 : 0;
            }
            if (plan.loginQrz)
                out.qrz = loginCallbook(CallbookService::QRZ, plan.endpoints, plan.qrzAccount, &shutdown_);
            if (plan.loginHam)
                out.ham = loginCallbook(CallbookService::HamQTH, plan.endpoints, plan.hamAccount, &shutdown_);
        }
        QMetaObject::invokeMethod(
            this,
            [this, plan, out] {
                if (!out.club.isEmpty()) emit panelChanged(0, out.club);
                const qint64 at = clock_ ? clock_->monotonicMs() : 0;
                if (out.flag >= 0) {
                    clubMember_ = out.flag == 1;
                    lastClubCheck_ = at;
                    emit clubFlagChanged(out.flag);
                }
                if (!plan.online) {
                    setLogin(CallbookService::QRZ, Login::Disconnected);
                    setLogin(CallbookService::HamQTH, Login::Disconnected);
                }
                const std::pair<CallbookService, const std::optional<Result<QString>>*> logins[] = {
                    {CallbookService::QRZ, &out.qrz}, {CallbookService::HamQTH, &out.ham}};
                for (const auto& [s, result] : logins) {
                    if (!result->has_value()) continue;
                    const Result<QString>& r = **result;
                    sessions_.setKey(s, r.ok() ? r.value() : QStringLiteral("error"));
                    if (!switchOn(s)) // unticked during the run: its panel stays as the user left it
                        continue;
                    if (r.ok()) {
                        (s == CallbookService::HamQTH ? lastLoginHam_ : lastLoginQrz_) = at;
                        (s == CallbookService::HamQTH ? refusedHam_ : refusedQrz_).reset();
                    }
                    setLogin(s, r.ok() ? Login::Connected : Login::Disconnected);
                    if (!r.ok()) loginFailedWith(s, r, false);
                }
                wasOnline_ = plan.online;
                reconnecting_ = false;
                emit reconnectFinished();
            },
            Qt::QueuedConnection);
    });
}

void Callbooks::clubLogin(const QString& user, const QString& password, QObject* context,
                          std::function<void(QString memo, QString problem)> done) {
    const CallbookEndpoints endpoints = this->endpoints();
    QPointer<QObject> receiver(context);
    workPool_.start([=, this] {
        const Result<QString> r = clubReply(endpoints, user, password, &shutdown_);
        QMetaObject::invokeMethod(
            this,
            [=] {
                if (!receiver || !done) return;
                if (r.ok() && !r.value().isEmpty())
                    done(r.value().toUpper(), QString());
                else
                    done(QStringLiteral("Imposible"), r.ok() ? QString() : r.error());
            },
            Qt::QueuedConnection);
    });
}

void Callbooks::servicesLogin(QObject* context, std::function<void(QString memo)> done) {
    const CallbookEndpoints endpoints = this->endpoints();
    const CallbookAccount account = accountFromSettings(settings_, CallbookService::HamQTH);
    QPointer<QObject> receiver(context);
    hamPool_.start([=, this] {
        const Result<QString> r = loginReplyText(CallbookService::HamQTH, endpoints, account, &shutdown_);
        QMetaObject::invokeMethod(
            this,
            [=] {
                if (receiver && done) done(r.ok() ? r.value().toUpper() : QStringLiteral("Imposible"));
            },
            Qt::QueuedConnection);
    });
}

} // namespace zel
