#include "printing/qsl_card.h"

#include <QLocale>
#include <QUrl>

#include <cmath>

namespace zel {

int mmAPixels(int mm, int dpi) {
    return int(std::lround(double(mm) * dpi / 26.0));
}

QslCardGeometry qslCardGeometry(const QslLayout& layout, int dpi) {
    if (layout.eqsl) {
        const QSize window(1034, 728);
        return {window, QSize(window.width() - 10, window.height() - 105)};
    }
    if (layout.cardSize == 1)
        return {{mmAPixels(150, dpi), mmAPixels(127, dpi)}, {mmAPixels(150, dpi), mmAPixels(100, dpi)}};
    return {{mmAPixels(140, dpi), mmAPixels(117, dpi)}, {mmAPixels(140, dpi), mmAPixels(90, dpi)}};
}

QSize qslPictureSize(const QslLayout& layout, int dpi) {
    const QSize w = qslCardGeometry(layout, dpi).window;
    return {w.width() - 10, w.height() - 105};
}

QString resolveQslCustomField(const QString& text, const LogRow& row) {
    if (text == QStringLiteral("Dirección 2")) return row.value(colDireccion2);
    if (text == QStringLiteral("País")) return row.value(colPais);
    if (text == QStringLiteral("C.P.")) return row.value(colCodigoPostal);
    return text;
}

QStringList qslElementTexts(const QslLayout& layout, const LogRow& row, const QString& operatorText,
                            const QString& stationCall) {
    QStringList t;
    t.resize(kQslElementCount);
    t[qslMiIndicativo] = operatorText.isEmpty() ? stationCall : operatorText;
    t[qslPara] = row.value(colDistintivo);
    t[qslFecha] = row.value(colFecha);
    t[qslUtc] = row.value(colUTC);
    t[qslBanda] = row.value(colBanda);
    t[qslModo] = row.value(colModo);
    t[qslRst] = row.value(colRSTEnviado);
    t[qslOperador] = row.value(colNombre);
    t[qslTnx] = QStringLiteral("TNX");
    t[qslPse] = QStringLiteral("PSE");
    t[qslNota1] = layout.note1Text;
    t[qslNota2] = layout.note2Text;
    for (int i = 0; i < 3; ++i)
        t[qslCustom1 + i] = resolveQslCustomField(layout.customText.value(i), row);
    return t;
}

bool ValidarEmailSimple(const QString& address) {
    if (address.size() < 6) return false;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    if (at < 1) return false;
    if (address.indexOf(QLatin1Char('@'), at + 1) >= 0) return false;
    const QString domain = address.mid(at + 1);
    const qsizetype dot = domain.lastIndexOf(QLatin1Char('.'));
    if (dot < 0) return false;
    return domain.size() - dot - 1 >= 2;
}

bool isSafeMailAddress(const QString& address) {
    if (!ValidarEmailSimple(address)) return false;
    for (QChar c : address) {
        if (c.unicode() < 0x21 || c.unicode() == 0x7F) return false;
        if (QStringLiteral("<>,;\"()[]\\").contains(c)) return false;
    }
    return true;
}

net::SmtpSecurity qslSmtpSecurity(int port) {
    switch (port) {
    case 465:
        return net::SmtpSecurity::ImplicitTls;
    case 587:
    case 25:
        return net::SmtpSecurity::StartTls;
    default:
        return net::SmtpSecurity::Plain;
    }
}

QString qslMailHtml(const LogRow& row, const QString& productLink) {
    auto esc = [](const QString& s) { return s.toHtmlEscaped(); };
    QString h = QStringLiteral(
        "<html><head><style>  .documento {    width: 140mm;    height: 90mm;    border: 1px solid #000;    "
        "display: block;  }</style></head><p>Este correo contiene una tarjeta QSL de confirmaci&oacute;n de "
        "un "
        "QSO que usted ha realizado acorde a los siguientes datos:</p><table style=\"width: 58.8583%; "
        "border-collapse: collapse; border-style: none;\" border=\"0\"><tbody><tr><td style=\"width: "
        "21.6535%;\">De:</td><td style=\"width: 37.2048%;\">");
    h += esc(row.value(colOperador)) + QStringLiteral("</td></tr><tr>");
    const QList<QPair<QString, int>> fields = {{QStringLiteral("Para:"), colDistintivo},
                                               {QStringLiteral("Fecha:"), colFecha},
                                               {QStringLiteral("Hora:"), colUTC},
                                               {QStringLiteral("Banda:"), colBanda},
                                               {QStringLiteral("Modo:"), colModo}};
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i > 0) h += QStringLiteral("<tr>");
        h += QStringLiteral("<td style=\"width: 21.6535%;\">") + fields[i].first + QStringLiteral("</td>");
        h += QStringLiteral("<td style=\"width: 37.2048%;\">") + esc(row.value(fields[i].second)) +
             QStringLiteral("</td></tr>");
    }
    h += QStringLiteral("</tbody></table><br><p>A continuaci&oacute;n se muestra la tarjeta QSL:</p>"
                        "<img src=\"cid:Qsl\" class=\"documento\" alt=\"\"><br><br><p>Puede responder a este "
                        "email para corresponder con su confirmación.</p>");
    h += QStringLiteral("<p>Esta confirmaci&oacute;n ha sido generada y enviada a trav&eacute;s del ");
    // Only a web address is a link; with none set the program is named without one
    // rather than pointing at an address that is not its page.
    const QUrl page(productLink, QUrl::StrictMode);
    if (page.isValid() &&
        (page.scheme() == QLatin1String("https") || page.scheme() == QLatin1String("http")) &&
        !page.host().isEmpty())
        h += QStringLiteral("<a href=\"") + esc(productLink) +
             QStringLiteral("\" target=\"_blank\">RAZIdoruvo</a></p>");
    else
        h += QStringLiteral("RAZIdoruvo</p>");
    h += QStringLiteral("</body></html>");
    return h;
}

namespace {

bool isPlainAscii(const QString& s) {
    for (QChar c : s)
        if (c.unicode() < 0x20 || c.unicode() > 0x7E) return false;
    return true;
}

// An encoded-word per RFC 2047 for text that is not plain ASCII; control characters
// never reach a header.
QByteArray headerText(const QString& text) {
    QString clean;
    for (QChar c : text)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F) clean += c;
    if (isPlainAscii(clean)) return clean.toLatin1();
    return "=?UTF-8?B?" + clean.toUtf8().toBase64() + "?=";
}

QByteArray quotedName(const QString& name) {
    if (!isPlainAscii(name) || name.contains(QLatin1Char('"')) || name.contains(QLatin1Char('\\')))
        return headerText(name);
    return '"' + name.toLatin1() + '"';
}

QByteArray wrapped(const QByteArray& base64) {
    QByteArray out;
    out.reserve(base64.size() + base64.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < base64.size(); i += 76)
        out += base64.mid(i, 76) + "\r\n";
    return out;
}

} // namespace

QByteArray buildQslMailMessage(const QslMail& mail, quint64 uniqueness) {
    const QByteArray boundary = "=_zel_qsl_" + QByteArray::number(uniqueness, 16);
    const QDateTime when = mail.date.toUTC();
    QByteArray m;
    m += "From: " + (mail.fromName.isEmpty() ? QByteArray() : quotedName(mail.fromName) + ' ') + '<' +
         mail.fromAddress.toLatin1() + ">\r\n";
    m += "To: <" + mail.to.toLatin1() + ">\r\n";
    m += "Subject: " + headerText(mail.subject) + "\r\n";
    m += "Date: " + QLocale::c().toString(when, QStringLiteral("ddd, dd MMM yyyy hh:mm:ss")).toLatin1() +
         " +0000\r\n";
    m += "Message-ID: <" + QByteArray::number(uniqueness, 16) + '.' +
         QByteArray::number(when.toSecsSinceEpoch()) + '@' +
         (mail.messageIdHost.isEmpty() ? QByteArray("zel-ridevav") : mail.messageIdHost.toLatin1()) + ">\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/related; boundary=\"" + boundary + "\"; type=\"text/html\"\r\n\r\n";
    m += "--" + boundary + "\r\n";
    m += "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += wrapped(mail.html.toUtf8().toBase64());
    m += "--" + boundary + "\r\n";
    m += "Content-Type: image/jpeg; name=\"qsl.jpg\"\r\nContent-Transfer-Encoding: base64\r\n";
    m += "Content-ID: <Qsl>\r\nContent-Disposition: inline; filename=\"qsl.jpg\"\r\n\r\n";
    m += wrapped(mail.jpeg.toBase64());
    m += "--" + boundary + "--\r\n";
    return m;
}

} // namespace zel
