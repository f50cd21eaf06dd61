#pragma once
// A log book pair on disk and the club's FTP server (pyftpdlib) on a free loopback port.
#include "logbook/log_columns.h"
#include "logbook/log_files.h"
#include "logbook/log_grid.h"
#include "peers/peer_process.h"
#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace zel::test {

// Writes NAME.zlb and NAME.zlg into `dir`, with `calls` as its QSOs.
inline void writeLogPair(const QString& dir, const QString& name, const QStringList& calls) {
    QList<LogRow> rows{LogGrid::titleRow()};
    int n = 0;
    for (const QString& c : calls) {
        LogRow r(kLogColumnCount);
        r[colNumeral] = QString::number(++n);
        r[colDistintivo] = c;
        rows << r;
    }
    rows << LogRow(kLogColumnCount);
    QDir().mkpath(dir);
    writeHeader(QDir(dir).filePath(name + ".zlb"), padHeader({"0", name}));
    saveGridDump(QDir(dir).filePath(name + ".zlg"), rows, QList<int>(kLogColumnCount, 64));
}

inline QByteArray fileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct ClubFtp {
    QTemporaryDir root;
    PeerProcess peer;
    QString start() {
        QDir(root.path()).mkpath("web/logs");
        return peer.start("ftp_peer.py",
                          {"--root", root.path(), "--user", "club", "--password", "nube secreta"});
    }
    void configure(SettingsStore& s) const {
        s.write("ZELFtpUrl", QStringLiteral("ftp://127.0.0.1:%1/web/logs").arg(peer.port()));
        s.write("ZELFtpUser", "club");
        s.write("ZELFtpPass", "nube secreta");
    }
    QString member(const QString& user) const { return root.filePath("web/logs/" + user); }
};

} // namespace zel::test
