#pragma once
// A log book on a temporary data file, and a sharing link that records what it sends.
#include "logbook/logbook.h"
#include "network/sync_link.h"
#include "support/test_doubles.h"

#include <QTemporaryDir>

#include <utility>

namespace zel::test {

struct SentMessage {
    SyncCommand command;
    QByteArray wire;
    SyncPeerId except;
};

class RecordingLink : public SyncLink {
  public:
    bool sharing = true;
    bool master = false;
    QList<SentMessage> sent;
    int leaves = 0;

    bool sharingOn() const override { return sharing; }
    bool isMaster() const override { return master; }
    void send(SyncCommand command, const QByteArray& wire, SyncPeerId except) override {
        sent.append({command, wire, except});
    }
    void leaveAfterMasterDisconnect() override { ++leaves; }
};

// An open, empty log whose data file lives in `dir`.
inline void openTemporaryLog(Logbook& logbook, const QTemporaryDir& dir) {
    logbook.grid().clear();
    logbook.session().rutaLog = dir.filePath(QStringLiteral("prueba.zlg"));
    logbook.session().headerPath = dir.filePath(QStringLiteral("prueba.zlb"));
}

// A QSO row as the add would write it, for tests that need rows to exist.
inline QsoRequest typedQso(const QString& call, const QString& time = QStringLiteral("10:15")) {
    QsoRequest r;
    r.callsign = call;
    r.rstReceived = QStringLiteral("59");
    r.rstSent = QStringLiteral("59");
    r.band = QStringLiteral("40M");
    r.mode = QStringLiteral("SSB");
    r.operatorName = QStringLiteral("EA4XYZ");
    r.frequency = QStringLiteral("7.100");
    r.dateText = QStringLiteral("2026/12/14");
    r.timeText = time;
    return r;
}

} // namespace zel::test
