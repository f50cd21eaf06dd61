#pragma once
// A log book, settings and a replay server (HTTPS) standing in for HamQTH, QRZ and the
// club member server, with replies shaped as the services document them.
#include "logbook/log_columns.h"
#include "logbook/logbook.h"
#include "peers/replay_server.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "services/callbook/callbooks.h"
#include "support/test_doubles.h"

#include <QTemporaryDir>
#include <QtTest>

namespace zel::test {

inline QString hamLoginOk(const QString& id = QStringLiteral("09b0ae90050be03c452ad235a1f2915ad684393c")) {
    return QStringLiteral(
               "<?xml version=\"1.0\"?>\n<HamQTH version=\"2.7\" xmlns=\"https://www.hamqth.com\">\n"
               "<session>\n<session_id>%1</session_id>\n</session>\n</HamQTH>\n")
        .arg(id);
}

inline QString hamError(const QString& text) {
    return QStringLiteral(
               "<?xml version=\"1.0\"?>\n<HamQTH version=\"2.7\" xmlns=\"https://www.hamqth.com\">\n"
               "<session>\n<error>%1</error>\n</session>\n</HamQTH>\n")
        .arg(text);
}

inline QString hamSearch(const QString& call, const QString& fields) {
    return QStringLiteral(
               "<?xml version=\"1.0\"?>\n<HamQTH version=\"2.7\" xmlns=\"https://www.hamqth.com\">\n"
               "<search>\n<callsign>%1</callsign>\n%2</search>\n</HamQTH>\n")
        .arg(call, fields);
}

inline QString hamFull(const QString& call) {
    return hamSearch(call, "<nick>Petr</nick>\n<qth>Neratovice</qth>\n<country>Czech Republic</country>\n"
                           "<grid>jo70gg</grid>\n<adr_name>Petr Hlozek</adr_name>\n"
                           "<adr_street1>17. listopadu 1065</adr_street1>\n<adr_city>Neratovice</adr_city>\n"
                           "<adr_zip>27711</adr_zip>\n<adr_country>Czech Republic</adr_country>\n"
                           "<lotw>Y</lotw>\n<qsl>N</qsl>\n<qsldirect>Y</qsldirect>\n<eqsl>Y</eqsl>\n"
                           "<email>petr@ok7an.com</email>\n");
}

inline QString qrzLoginOk(const QString& key = QStringLiteral("2331uf894c4bd29f3923f3bacf02c532d7bd9")) {
    return QStringLiteral(
               "<?xml version=\"1.0\" ?>\n<QRZDatabase version=\"1.34\" xmlns=\"http://xmldata.qrz.com\">\n"
               "  <Session>\n    <Key>%1</Key>\n    <Count>123</Count>\n"
               "    <SubExp>Wed Jan 1 12:34:03 2027</SubExp>\n  </Session>\n</QRZDatabase>\n")
        .arg(key);
}

inline QString qrzSession(const QString& inner) {
    return QStringLiteral(
               "<?xml version=\"1.0\" ?>\n<QRZDatabase version=\"1.34\" xmlns=\"http://xmldata.qrz.com\">\n"
               "%1  <Session>\n    <Key>2331uf894c4bd29f3923f3bacf02c532d7bd9</Key>\n  </Session>\n"
               "</QRZDatabase>\n")
        .arg(inner);
}

inline QString qrzError(const QString& text) {
    return QStringLiteral(
               "<?xml version=\"1.0\" ?>\n<QRZDatabase version=\"1.34\" xmlns=\"http://xmldata.qrz.com\">\n"
               "  <Session>\n    <Error>%1</Error>\n  </Session>\n</QRZDatabase>\n")
        .arg(text);
}

inline QString qrzFull(const QString& call) {
    return qrzSession(
        QStringLiteral("  <Callsign>\n    <call>%1</call>\n    <fname>Fred L</fname>\n"
                       "    <name>Lloyd</name>\n    <addr1>8711 E Pinnacle Peak Rd 193</addr1>\n"
                       "    <addr2>Scottsdale</addr2>\n    <zip>85014</zip>\n"
                       "    <country>United States</country>\n    <grid>DM33xt</grid>\n"
                       "  </Callsign>\n")
            .arg(call));
}

inline ReplayRoute route(const QString& path, const QJsonObject& query, const QString& body, int times = 0,
                         int delayMs = 0) {
    ReplayRoute r;
    r.path = path;
    r.query = query;
    r.body = body;
    r.times = times;
    r.delayMs = delayMs;
    r.headers = QJsonObject{{"Content-Type", "text/xml; charset=utf-8"}};
    return r;
}

class CallbookFixture {
  public:
    QTemporaryDir home;
    SettingsStore settings;
    FakeClock clock;
    Logbook logbook;
    ReplayServer server;
    std::unique_ptr<Callbooks> callbooks;
    bool online = true;

    // Empty on success.
    QString start(const QList<ReplayRoute>& routes) {
        settings.open(home.filePath("config.ini"));
        const QString started = server.start(true, routes);
        if (!started.isEmpty()) return started;
        settings.write("HamQTHUrl", server.url("/xml.php").toString());
        settings.write("QRZUrl", server.url("/xml/current/").toString());
        settings.write("ZELServerUrl", server.url("/club/").toString());
        settings.write("CAFile", server.caFile());
        settings.write("CallbookPauseMs", "0");
        settings.write("HamQTHUser", "ea4abc");
        settings.write("HamQTHPass", "hampass");
        settings.write("QRZUser", "ea4abc");
        settings.write("QRZPass", "qrz&pass");
        makeCallbooks();
        return {};
    }

    void makeCallbooks() {
        callbooks = std::make_unique<Callbooks>(&settings, &clock, logbook);
        callbooks->setOnlineProbe([this] { return online; });
    }

    // QSOs (call, band), numbered from 1.
    void setLog(const QList<QPair<QString, QString>>& qsos) {
        QList<LogRow> rows{LogGrid::titleRow()};
        int n = 0;
        for (const auto& [call, band] : qsos) {
            LogRow r(kLogColumnCount);
            r[colNumeral] = QString::number(++n);
            r[colDistintivo] = call;
            r[colBanda] = band;
            rows << r;
        }
        rows << LogRow(kLogColumnCount);
        logbook.grid().replaceAll(rows);
    }

    QString cell(int col, int row) const { return logbook.grid().cell(col, row); }

    // Both services logged in, switches ticked.
    bool connectBoth() {
        callbooks->setSwitch(CallbookService::HamQTH, true);
        callbooks->setSwitch(CallbookService::QRZ, true);
        return QTest::qWaitFor(
            [this] {
                return callbooks->connected(CallbookService::HamQTH) &&
                       callbooks->connected(CallbookService::QRZ);
            },
            8000);
    }

    bool idle() {
        return QTest::qWaitFor([this] { return callbooks->pendingLookups() == 0; }, 8000);
    }

    int requestsWith(const QString& key, const QString& value = {}) const {
        int n = 0;
        for (const QJsonObject& r : server.requests()) {
            const QJsonObject q = r["query"].toObject();
            if (q.contains(key) && (value.isEmpty() || q[key].toString() == value)) ++n;
        }
        return n;
    }
};

// The routes of a working pair of services that know `calls`.
inline QList<ReplayRoute> workingServices(const QStringList& calls) {
    QList<ReplayRoute> routes{
        route("/xml.php", {{"u", "ea4abc"}, {"p", "hampass"}}, hamLoginOk()),
        route("/xml/current/", {{"username", "ea4abc"}, {"password", "qrz&pass"}}, qrzLoginOk())};
    for (const QString& c : calls) {
        routes << route("/xml.php", {{"callsign", c}}, hamFull(c));
        routes << route("/xml/current/", {{"callsign", c}}, qrzFull(c));
    }
    routes << route("/xml.php", {}, hamError("Callsign not found"));
    routes << route("/xml/current/", {}, qrzError("Not found: XX"));
    return routes;
}

} // namespace zel::test
