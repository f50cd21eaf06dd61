#pragma once
// What a QSL card shows for one QSO, and the e-mail that carries it: the texts of the
// design's elements resolved against a log row, the card geometry, the address check and
// the message with the card inline.
#include "logbook/log_grid.h"
#include "platform/net/net_types.h"
#include "printing/qsl_layout.h"

#include <QByteArray>
#include <QDateTime>
#include <QSize>
#include <QString>
#include <QStringList>

namespace zel {

// Millimetres to screen pixels as the card window has always sized itself: mm x dpi / 26.
int mmAPixels(int mm, int dpi = 96);

struct QslCardGeometry {
    QSize window; // outer size of the preview window
    QSize card;   // the card scan
};
QslCardGeometry qslCardGeometry(const QslLayout& layout, int dpi = 96);
// The client area that becomes the picture: outer size less 10 x 105.
QSize qslPictureSize(const QslLayout& layout, int dpi = 96);
// The e-mailed card: 140 x 90 mm at 300 dots per inch.
inline constexpr QSize kQslMailPictureSize{1654, 1063};

// A custom field: one of the three column names, or free text.
QString resolveQslCustomField(const QString& text, const LogRow& row);

// Text of each element for `row`; `operatorText` is the entry panel's operator and
// `stationCall` the station's own call, shown when the operator is empty.
QStringList qslElementTexts(const QslLayout& layout, const LogRow& row, const QString& operatorText,
                            const QString& stationCall);

// The plain address check of the card e-mailer.
bool ValidarEmailSimple(const QString& address);
// One recipient address that may go into a header and an SMTP envelope as it stands.
bool isSafeMailAddress(const QString& address);

// 465 speaks TLS from the start; 587 and 25 must turn to TLS before the password goes;
// any other port is plain, as the operator's server asks.
net::SmtpSecurity qslSmtpSecurity(int port);

// The HTML body, every value from the log escaped.
QString qslMailHtml(const LogRow& row, const QString& productLink);

struct QslMail {
    QString fromAddress;
    QString fromName;
    QString to;
    QString subject;
    QString html;
    QByteArray jpeg;
    QDateTime date;
    QString messageIdHost;
};
// A multipart/related message: the HTML part and the card inline as "cid:Qsl"; headers
// encoded per RFC 2047 where they are not plain ASCII. Blind copies travel only in the
// envelope.
QByteArray buildQslMailMessage(const QslMail& mail, quint64 uniqueness);

} // namespace zel
