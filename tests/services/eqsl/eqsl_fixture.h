#pragma once
// Log rows and eQSL replies shaped as the service documents them.
#include "logbook/log_columns.h"
#include "logbook/log_grid.h"
#include "peers/replay_server.h"

#include <QJsonObject>

namespace zel::test {

struct Qso {
    QString call, date, time, band, mode, rst = QStringLiteral("59");
};

inline LogRow qsoRow(int number, const Qso& q) {
    LogRow r(kLogColumnCount);
    r[colNumeral] = QString::number(number);
    r[colDistintivo] = q.call;
    r[colFecha] = q.date;
    r[colUTC] = q.time;
    r[colBanda] = q.band;
    r[colModo] = q.mode;
    r[colRSTEnviado] = q.rst;
    r[colRSTRecibido] = QStringLiteral("59");
    return r;
}

inline QList<LogRow> logRows(const QList<Qso>& qsos) {
    QList<LogRow> rows{LogGrid::titleRow()};
    int n = 0;
    for (const Qso& q : qsos)
        rows << qsoRow(++n, q);
    rows << LogRow(kLogColumnCount);
    return rows;
}

inline QString uploadAccepted(const QString& call) {
    return QStringLiteral("<HTML><BODY>\r\n Result: 1 out of 1 records added<BR>\r\n"
                          "Information: From: EA4ABC To: %1 Date: 20240305 Time: 0709<BR>\r\n</BODY></HTML>")
        .arg(call);
}

inline QString uploadDuplicate() {
    return QStringLiteral("<HTML><BODY>Result: 0 out of 1 records added<BR>\r\n"
                          "Error: Bad record: Duplicate<BR>\r\n</BODY></HTML>");
}

inline QString uploadBadLogin() {
    return QStringLiteral("<HTML><BODY>Error: No match on eQSL_User/eQSL_Pswd for date 20240305<BR>"
                          "\r\n</BODY></HTML>");
}

inline QString inboxPage(const QString& file) {
    return QStringLiteral("<HTML><BODY><H1>Your ADIF log file has been built</H1>\r\n"
                          "<LI><A HREF=\"downloadedfiles/%1\">.ADI file</A>\r\n</BODY></HTML>")
        .arg(file);
}

inline QString inboxAdif() {
    return QStringLiteral(
        "ADIF 2 Export from eQSL.cc\r\n<PROGRAMID:21>eQSL.cc DownloadInBox\r\n<EOH>\r\n"
        "<CALL:4>ea1x <QSO_DATE:8:D>20240307 <time_on:6>090500 <BAND:3>20m <MODE:3>SSB "
        "<RST_SENT:2>57 <RST_RCVD:2>55 <QSLMSG:9>tnx 73 gl <EOR>\r\n"
        "<QSO_DATE:8>20240308 <TIME_ON:4>1000 <BAND:3>40M <MODE:2>CW <EOR>\r\n"
        "<CALL:5>OK7AN <QSO_DATE:8>20240309 <TIME_ON:4>1130 <BAND:3>30M <MODE:4>MFSK <EOR>\r\n");
}

// A small card in a text picture format, since the replay server sends text.
inline QString cardPicture() {
    return QStringLiteral("/* XPM */\nstatic char *card[] = {\n\"4 2 2 1\",\n\"r c #FF0000\",\n"
                          "\"b c #0000FF\",\n\"rrbb\",\n\"bbrr\"};\n");
}

inline ReplayRoute eqslRoute(const QString& path, const QString& body, const QJsonObject& query = {},
                             int times = 0) {
    ReplayRoute r;
    r.path = path;
    r.body = body;
    r.query = query;
    r.times = times;
    r.headers = QJsonObject{{"Content-Type", "text/html"}};
    return r;
}

} // namespace zel::test
