#include "services/callbook/callbook_reply.h"

#include "logbook/editor_rules.h"
#include "logbook/log_columns.h"

#include <QXmlStreamReader>

namespace zel {

namespace {

// The five predefined entities and numeric character references; anything else stays
// as it stands so no text is lost.
QString decodeEntities(const QString& text) {
    if (!text.contains(QLatin1Char('&'))) return text;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            out += text[i];
            continue;
        }
        const qsizetype semi = text.indexOf(QLatin1Char(';'), i + 1);
        if (semi < 0 || semi - i > 12) {
            out += text[i];
            continue;
        }
        const QString name = text.mid(i + 1, semi - i - 1);
        QString decoded;
        if (name == QLatin1String("amp"))
            decoded = QStringLiteral("&");
        else if (name == QLatin1String("lt"))
            decoded = QStringLiteral("<");
        else if (name == QLatin1String("gt"))
            decoded = QStringLiteral(">");
        else if (name == QLatin1String("quot"))
            decoded = QStringLiteral("\"");
        else if (name == QLatin1String("apos"))
            decoded = QStringLiteral("'");
        else if (name.startsWith(QLatin1Char('#'))) {
            bool ok = false;
            const uint code = name.startsWith(QLatin1String("#x"), Qt::CaseInsensitive)
                                  ? name.mid(2).toUInt(&ok, 16)
                                  : name.mid(1).toUInt(&ok, 10);
            if (ok && code >= 0x20 && code <= 0x10FFFF && !(code >= 0xD800 && code <= 0xDFFF)) {
                const char32_t c = char32_t(code);
                decoded = QString::fromUcs4(&c, 1);
            }
        }
        if (decoded.isNull()) {
            out += text[i];
            continue;
        }
        out += decoded;
        i = semi;
    }
    return out;
}

// Control characters never reach a grid cell.
QString cleaned(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value)
        out += (c.unicode() < 0x20 || c.unicode() == 0x7f) ? QLatin1Char(' ') : c;
    return out.simplified();
}

QString upperValue(const QString& reply, const char* tag, int column) {
    return contactCellFromOutside(column, cleaned(tagValue(reply, QLatin1String(tag))).toUpper());
}

} // namespace

QString tagValue(const QString& text, const QString& tag) {
    const QString open = QLatin1Char('<') + tag + QLatin1Char('>');
    const QString close = QStringLiteral("</") + tag + QLatin1Char('>');
    const qsizetype start = text.indexOf(open);
    if (start < 0) return {};
    const qsizetype from = start + open.size();
    const qsizetype end = text.indexOf(close, from);
    if (end < 0) return {};
    return decodeEntities(text.mid(from, end - from)).trimmed();
}

bool isWellFormedXml(const QString& text) {
    QXmlStreamReader xml(text);
    bool sawElement = false;
    while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement) sawElement = true;
    }
    return sawElement && !xml.hasError();
}

bool isSession(const QString& key) {
    return key.size() >= 6;
}

QString qslRouteText(const QString& reply) {
    QStringList routes;
    const std::pair<const char*, const char*> names[] = {
        {"lotw", "LoTW"}, {"qsl", "Bureau"}, {"qsldirect", "Directa"}, {"eqsl", "eQSL"}};
    for (const auto& [tag, word] : names)
        if (tagValue(reply, QLatin1String(tag)) == QLatin1String("Y")) routes << QLatin1String(word);
    return routes.join(QLatin1Char('+'));
}

QString replyError(CallbookService service, const QString& reply) {
    return tagValue(reply,
                    service == CallbookService::HamQTH ? QStringLiteral("error") : QStringLiteral("Error"));
}

bool refusesAccount(const QString& error) {
    for (const char* word : {"password", "user name", "username"})
        if (error.contains(QLatin1String(word), Qt::CaseInsensitive)) return true;
    return false;
}

bool isAnswer(CallbookService service, const QString& reply) {
    if (!isWellFormedXml(reply)) return false;
    if (!replyCall(service, reply).isEmpty()) return true;
    const QString error = replyError(service, reply);
    return service == CallbookService::HamQTH ? error == QLatin1String("Callsign not found")
                                              : error.startsWith(QLatin1String("Not found"));
}

bool isExpiredSession(CallbookService service, const QString& reply) {
    const QString error = replyError(service, reply);
    if (service == CallbookService::HamQTH)
        return error == QLatin1String("Session does not exist or expired");
    return error == QLatin1String("Invalid session key") || error == QLatin1String("Session Timeout");
}

QString replyCall(CallbookService service, const QString& reply) {
    return tagValue(reply,
                    service == CallbookService::HamQTH ? QStringLiteral("callsign") : QStringLiteral("call"))
        .toUpper();
}

CallbookValues valuesFromReply(CallbookService service, const QString& reply) {
    CallbookValues v;
    if (service == CallbookService::HamQTH) {
        v.name = upperValue(reply, "nick", colNombre);
        v.address1 = upperValue(reply, "adr_street1", colDireccion1);
        v.address2 = upperValue(reply, "adr_city", colDireccion2);
        v.zip = upperValue(reply, "adr_zip", colCodigoPostal);
        v.country = upperValue(reply, "adr_country", colPais);
        v.locator = upperValue(reply, "grid", colLocator);
        v.email = upperValue(reply, "email", colEmail);
        v.qslRoutes = qslRouteText(reply);
    } else {
        v.name = upperValue(reply, "fname", colNombre);
        v.address1 = upperValue(reply, "addr1", colDireccion1);
        v.address2 = upperValue(reply, "addr2", colDireccion2);
        v.country = upperValue(reply, "country", colPais);
    }
    return v;
}

} // namespace zel
