#include "services/callbook/bulk_lookup.h"

#include "logbook/log_columns.h"
#include "logbook/logbook.h"

#include <QThread>

namespace zel {

BulkLookup::BulkLookup(Callbooks& callbooks, Logbook& logbook, QObject* parent)
    : QObject(parent), callbooks_(callbooks), alive_(&callbooks), logbook_(logbook) {}

BulkLookup::~BulkLookup() {
    cancel_ = true;
    if (alive_) callbooks_.bulkPool().waitForDone();
}

bool BulkLookup::start() {
    if (running_) return false;
    struct Qso {
        QString number, call;
    };
    QList<Qso> qsos;
    const LogGrid& grid = logbook_.grid();
    for (int r = 1; r <= grid.rowCount() - 2; ++r)
        qsos.append({grid.cell(colNumeral, r), grid.cell(colDistintivo, r).trimmed()});
    const bool online = callbooks_.isOnline();
    // A service whose login state is not "connected" is skipped for the whole run.
    const bool useQrz = online && callbooks_.connected(CallbookService::QRZ);
    const bool useHam = online && callbooks_.connected(CallbookService::HamQTH);
    const CallbookEndpoints endpoints = callbooks_.endpoints();
    struct Accounts {
        CallbookAccount qrz, ham;
    } accounts{callbooks_.account(CallbookService::QRZ), callbooks_.account(CallbookService::HamQTH)};
    cancel_ = false;
    running_ = true;
    emit progress(0, int(qsos.size()));
    callbooks_.bulkPool().start([this, qsos, online, useQrz, useHam, endpoints, accounts] {
        CallbookSessions& sessions = callbooks_.sessions();
        const auto stopped = [this] { return cancel_.load() || callbooks_.shuttingDown().load(); };
        if (online) {
            // Fresh logins at the start, as the run may be long.
            for (CallbookService s : {CallbookService::HamQTH, CallbookService::QRZ}) {
                const CallbookAccount& a = s == CallbookService::QRZ ? accounts.qrz : accounts.ham;
                if (!a.isSet()) continue;
                const Result<QString> key = loginCallbook(s, endpoints, a, &cancel_);
                sessions.setKey(s, key.ok() ? key.value() : QStringLiteral("error"));
            }
        }
        const auto pause = [&] {
            for (int waited = 0; waited < endpoints.pauseMs && !stopped(); waited += 20)
                QThread::msleep(quint32(qMin(20, endpoints.pauseMs - waited)));
        };
        const int total = int(qsos.size());
        for (int i = 0; i < total && !stopped(); ++i) {
            const Qso& q = qsos[i];
            for (CallbookService s : {CallbookService::QRZ, CallbookService::HamQTH}) {
                const bool use = s == CallbookService::QRZ ? useQrz : useHam;
                if (!use || q.call.isEmpty() || stopped() || !isSession(sessions.key(s))) continue;
                const CallbookAccount& a = s == CallbookService::QRZ ? accounts.qrz : accounts.ham;
                const Result<QString> r = lookupWithRenewal(s, endpoints, a, sessions, q.call, &cancel_);
                if (r.ok())
                    QMetaObject::invokeMethod(
                        this,
                        [this, q, s, reply = r.value()] {
                            callbooks_.applyReply(q.number, q.call, s, reply, FillRule::Bulk);
                        },
                        Qt::QueuedConnection);
                pause();
            }
            QMetaObject::invokeMethod(
                this, [this, i, total] { emit progress(i + 1, total); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            this,
            [this] {
                running_ = false;
                emit finished(cancel_.load());
            },
            Qt::QueuedConnection);
    });
    return true;
}

} // namespace zel
