// "Descarga Masiva de DB" over 1,000 QSOs of a synthetic log against the local HTTPS
// replay server standing in for QRZ and HamQTH: the longest stall of the UI thread while
// the run goes on, and the run's time beside the time its requests take when made one
// after another with nothing else around them.
#include "common/synthetic_log.h"
#include "logbook/log_columns.h"
#include "logbook/logbook.h"
#include "peers/replay_server.h"
#include "platform/clock.h"
#include "platform/settings_store.h"
#include "services/callbook/bulk_lookup.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>
#include <ctime>

using namespace zel;

namespace {

zel::test::ReplayRoute xmlRoute(const QString& path, const QJsonObject& query, const QString& body) {
    zel::test::ReplayRoute r;
    r.path = path;
    r.query = query;
    r.body = body;
    r.headers = QJsonObject{{"Content-Type", "text/xml; charset=utf-8"}};
    return r;
}

void line(const char* name, double value, double target, const char* unit) {
    std::printf("%-52s %10.1f %s   target <= %g %s   %s\n", name, value, unit, target, unit,
                value <= target ? "PASS" : "FAIL");
    std::fflush(stdout);
}

// Times every event the UI thread handles, in the thread's own CPU time: the longest one
// is how long our code held the thread, whatever time the system gave to other processes
// on a loaded machine (that shows in the stall figure instead).
qint64 threadCpuNs() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

class TimedApp : public QCoreApplication {
  public:
    using QCoreApplication::QCoreApplication;
    bool notify(QObject* receiver, QEvent* event) override {
        const qint64 start = threadCpuNs();
        const bool r = QCoreApplication::notify(receiver, event);
        if (measuring) longestEventNs = std::max(longestEventNs, threadCpuNs() - start);
        return r;
    }
    bool measuring = false;
    qint64 longestEventNs = 0;
};

} // namespace

int main(int argc, char** argv) {
    TimedApp app(argc, argv);
    if (qEnvironmentVariableIsEmpty("ZEL_SOURCE_DIR")) qputenv("ZEL_SOURCE_DIR", ZEL_BENCH_SOURCE_DIR);
    const int qsoCount = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000;

    zel::test::ReplayServer server;
    const QString ham = QStringLiteral(
        "<?xml version=\"1.0\"?>\n<HamQTH version=\"2.7\" xmlns=\"https://www.hamqth.com\">\n<search>\n"
        "<callsign>X</callsign>\n<nick>Petr</nick>\n<grid>jo70gg</grid>\n<adr_street1>17. listopadu "
        "1065</adr_street1>\n"
        "<adr_city>Neratovice</adr_city>\n<adr_zip>27711</adr_zip>\n<adr_country>Czech "
        "Republic</adr_country>\n"
        "<lotw>Y</lotw>\n<qsl>Y</qsl>\n<email>petr@ok7an.com</email>\n</search>\n</HamQTH>\n");
    const QString qrz =
        QStringLiteral("<?xml version=\"1.0\" ?>\n<QRZDatabase "
                       "version=\"1.34\">\n<Callsign>\n<call>X</call>\n<fname>Fred</fname>\n"
                       "<addr1>8711 E Pinnacle Peak Rd</addr1>\n<addr2>Scottsdale</addr2>\n<country>United "
                       "States</country>\n"
                       "</Callsign>\n<Session>\n<Key>2331uf894c4bd29f3923f3bacf02c532d7bd9</Key>\n</"
                       "Session>\n</QRZDatabase>\n");
    const QString started = server.start(
        true, {xmlRoute("/xml.php", {{"u", "bench"}},
                        "<HamQTH><session><session_id>0123456789abcdef</session_id></session></HamQTH>"),
               xmlRoute("/xml/current/", {{"username", "bench"}},
                        "<QRZDatabase><Session><Key>0123456789abcdef</Key></Session></QRZDatabase>"),
               xmlRoute("/xml.php", {}, ham), xmlRoute("/xml/current/", {}, qrz)});
    if (!started.isEmpty()) {
        std::fprintf(stderr, "replay server: %s\n", qPrintable(started));
        return 2;
    }

    QTemporaryDir home;
    SettingsStore settings;
    settings.open(home.filePath("config.ini"));
    settings.write("HamQTHUrl", server.url("/xml.php").toString());
    settings.write("QRZUrl", server.url("/xml/current/").toString());
    settings.write("CAFile", server.caFile());
    settings.write("CallbookPauseMs", "0"); // the figure is about our own overhead
    for (const char* k : {"HamQTHUser", "QRZUser", "HamQTHPass", "QRZPass"})
        settings.write(QLatin1String(k), "bench");

    bench::SyntheticLogOptions options;
    options.qsoCount = qsoCount;
    options.seed = 77;
    Logbook logbook;
    logbook.grid().replaceAll(bench::generateSyntheticLog(options));
    // Every filled row is saved in the background, as in the program.
    logbook.session().rutaLog = home.filePath("BENCH.zlg");
    // Callbook columns start empty so that every reply writes the row.
    for (int r = 1; r <= logbook.grid().rowCount() - 2; ++r)
        for (int c = colNombre; c <= colQSLInfo; ++c)
            logbook.grid().setCell(c, r, QString());
    SystemClock clock;
    Callbooks callbooks(&settings, &clock, logbook);
    callbooks.setOnlineProbe([] { return true; });
    for (CallbookService s : {CallbookService::QRZ, CallbookService::HamQTH})
        callbooks.setSwitch(s, true);
    QElapsedTimer wait;
    wait.start();
    while (!(callbooks.connected(CallbookService::QRZ) && callbooks.connected(CallbookService::HamQTH)) &&
           wait.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (!callbooks.connected(CallbookService::QRZ)) {
        std::fprintf(stderr, "logins failed\n");
        return 2;
    }

    // The requests alone, one after another, as the run makes them.
    const CallbookEndpoints endpoints = callbooks.endpoints();
    QElapsedTimer t;
    t.start();
    for (int r = 1; r <= logbook.grid().rowCount() - 2; ++r)
        for (CallbookService s : {CallbookService::QRZ, CallbookService::HamQTH})
            fetchCallbook(s, endpoints, callbooks.sessions().key(s), logbook.grid().cell(colDistintivo, r));
    const double requestsMs = double(t.elapsed());

    // The run, with a timer on the UI thread measuring how long the thread is away.
    BulkLookup bulk(callbooks, logbook);
    bool done = false;
    QObject::connect(&bulk, &BulkLookup::finished, [&] { done = true; });
    QElapsedTimer gap;
    qint64 longestStallMs = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout,
                     [&] { longestStallMs = std::max(longestStallMs, gap.restart()); });
    t.restart();
    gap.start();
    tick.start();
    app.measuring = true;
    bulk.start();
    while (!done)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double runMs = double(t.elapsed());
    app.measuring = false;
    tick.stop();
    int filled = 0;
    for (int r = 1; r <= logbook.grid().rowCount() - 2; ++r)
        filled += logbook.grid().cell(colNombre, r) == QLatin1String("FRED") ? 1 : 0;

    std::printf("bulk look-up of %d QSOs (%d filled), %d requests, loopback HTTPS\n", qsoCount, filled,
                2 * qsoCount);
    line("longest UI-thread stall during the run", double(longestStallMs), 20, "ms");
    line("longest event handled on the UI thread (CPU time)", double(app.longestEventNs) / 1e6, 20, "ms");
    line("run time over the requests' own time", 100.0 * (runMs - requestsMs) / requestsMs, 10, "%");
    std::printf("  requests alone %.0f ms, run %.0f ms\n", requestsMs, runMs);
    return 0;
}
