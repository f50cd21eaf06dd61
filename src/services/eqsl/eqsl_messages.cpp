#include "services/eqsl/eqsl_messages.h"

#include "interchange/adif_export.h"
#include "interchange/adif_field.h"
#include "interchange/adif_reader.h"
#include "logbook/log_columns.h"
#include "platform/net/curl_transfer.h"
#include "platform/settings_keys.h"
#include "platform/settings_store.h"

#include <algorithm>

namespace zel {

const QString kEqslThanks = QStringLiteral("Thank You for this QSO, 73");
const QString kEqslDefaultComment = QStringLiteral("Thank You for this nice QSO, 73");

EqslEndpoints eqslEndpointsFromSettings(SettingsStore* settings) {
    EqslEndpoints e;
    const QString url = settings ? settings->read(zel::keys::keQSLUrl).trimmed() : QString();
    e.service = QUrl(url.isEmpty() ? QStringLiteral("https://www.eqsl.cc") : url);
    e.tls.caFile = settings ? settings->read(zel::keys::kCAFile).trimmed() : QString();
    return e;
}

QString eqslUploadAdif(const LogRow& cells, const EqslAccount& account, const QString& message) {
    auto cell = [&cells](int col) { return cells.value(col); };
    QString date = cell(colFecha);
    date.remove(QLatin1Char('/'));
    QString time = cell(colUTC);
    time.remove(QLatin1Char(':'));
    // The tag of the version keeps the mixed case the service has always been sent.
    QString adif = QStringLiteral("upload ") + adifField(QStringLiteral("adIF_ver"), QStringLiteral("2.1.9"));
    adif += adifField(QStringLiteral("EQSL_USER"), account.user);
    adif += adifField(QStringLiteral("EQSL_PSWD"), account.password);
    adif += adifField(QStringLiteral("PROGRAMID"), QStringLiteral("ZEL Ridevav"));
    adif += adifField(QStringLiteral("BAND"), cell(colBanda));
    adif += adifField(QStringLiteral("CALL"), cell(colDistintivo));
    adif += adifField(QStringLiteral("MODE"), cell(colModo));
    adif += adifField(QStringLiteral("QSO_DATE"), date);
    adif += adifField(QStringLiteral("TIME_ON"), time);
    adif += adifField(QStringLiteral("RST_SENT"), cell(colRSTEnviado));
    adif += adifField(QStringLiteral("QSLMSG"), message.isEmpty() ? kEqslThanks : message);
    return adif + QStringLiteral("<EOR>");
}

namespace {

QUrl withPath(const QUrl& service, const QString& path) {
    QUrl url = service;
    url.setPath(path);
    url.setQuery(QString());
    url.setFragment(QString());
    return url;
}

} // namespace

QUrl eqslUploadUrl(const QUrl& service, const QString& adif) {
    QUrl url = withPath(service, QStringLiteral("/qslcard/importADIF.cfm"));
    url.setQuery(QStringLiteral("ADIFdata=") + QString::fromLatin1(adif.toUtf8().toPercentEncoding()),
                 QUrl::StrictMode);
    return url;
}

EqslUploadVerdict evaluateEqslUpload(const QString& reply) {
    EqslUploadVerdict v;
    if (reply.contains(QLatin1String(" Result: 1 out of 1 records added"))) {
        v.kind = EqslUploadVerdict::Sent;
        const qsizetype to = reply.indexOf(QLatin1String("To: "));
        const qsizetype date = reply.indexOf(QLatin1String("Date:"));
        QString echoed;
        if (to >= 0 && date > to) echoed = reply.mid(to + 4, date - to - 4);
        // A panel shows one line.
        v.panel = QStringLiteral("eQSL Enviada a ") + stripMarkup(echoed).simplified();
    } else if (reply.contains(QLatin1String("Bad record: Duplicate"))) {
        v.kind = EqslUploadVerdict::Duplicate;
        v.panel = QStringLiteral("ERROR eQSL: QSO duplicado");
    } else {
        v.panel = QStringLiteral("ERROR eQSL");
    }
    return v;
}

namespace {

// A tag that breaks the line in a browser ("<P>", "<BR>", "</TD>"...): the words on either
// side of it are two words.
bool breaksLine(QStringView tag) {
    qsizetype i = 1;
    if (i < tag.size() && tag[i] == QLatin1Char('/')) ++i;
    qsizetype end = i;
    while (end < tag.size() && tag[end].isLetterOrNumber())
        ++end;
    const QString name = tag.mid(i, end - i).toString().toLower();
    static const QStringList blocks{
        QStringLiteral("p"),      QStringLiteral("br"),         QStringLiteral("div"),
        QStringLiteral("h1"),     QStringLiteral("h2"),         QStringLiteral("h3"),
        QStringLiteral("h4"),     QStringLiteral("h5"),         QStringLiteral("h6"),
        QStringLiteral("li"),     QStringLiteral("ul"),         QStringLiteral("ol"),
        QStringLiteral("tr"),     QStringLiteral("td"),         QStringLiteral("th"),
        QStringLiteral("table"),  QStringLiteral("hr"),         QStringLiteral("title"),
        QStringLiteral("body"),   QStringLiteral("html"),       QStringLiteral("head"),
        QStringLiteral("center"), QStringLiteral("blockquote"), QStringLiteral("pre"),
        QStringLiteral("dl"),     QStringLiteral("dt"),         QStringLiteral("dd")};
    return blocks.contains(name);
}

} // namespace

QString stripMarkup(const QString& text) {
    QString out;
    out.reserve(text.size());
    bool blankDue = false;
    // Text after a line-breaking tag is kept apart from the text before it by one blank,
    // put only between words (never at either end, nor beside a blank already there).
    auto append = [&](QStringView piece) {
        if (piece.isEmpty()) return;
        if (blankDue && !out.isEmpty() && !out.back().isSpace() && !piece.front().isSpace())
            out += QLatin1Char(' ');
        blankDue = false;
        out += piece;
    };
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), i);
        const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('>'), open);
        if (open < 0 || close < 0) {
            append(QStringView(text).mid(i));
            break;
        }
        append(QStringView(text).mid(i, open - i));
        if (breaksLine(QStringView(text).mid(open, close - open))) blankDue = true;
        i = close + 1;
    }
    return out;
}

QUrl eqslMailboxUrl(const QUrl& service, EqslMailbox box, const EqslAccount& account, const QDate& from,
                    const QDate& to) {
    const bool outbox = box == EqslMailbox::Salida;
    const QUrl base = withPath(service, outbox ? QStringLiteral("/qslcard/downloadadif.cfm")
                                               : QStringLiteral("/qslcard/DownloadInBox.cfm"));
    const QString format = QStringLiteral("MM/dd/yyyy");
    QList<QPair<QString, QString>> query{{QStringLiteral("UserName"), account.user},
                                         {QStringLiteral("Password"), account.password},
                                         {QStringLiteral("LimitDateLo"), from.toString(format)},
                                         {QStringLiteral("LimitDateHi"), to.toString(format)}};
    if (box == EqslMailbox::Entrada) query.append({QStringLiteral("UnconfirmedOnly"), QStringLiteral("1")});
    if (box == EqslMailbox::Confirmadas) query.append({QStringLiteral("ConfirmedOnly"), QStringLiteral("1")});
    return net::withQuery(base, query);
}

EqslMailboxVerdict evaluateEqslMailbox(const QString& reply) {
    EqslMailboxVerdict v;
    if (reply.contains(QLatin1String("No such Username/Password found"))) {
        v.kind = EqslMailboxVerdict::BadLogin;
        v.message = QStringLiteral("Error recibiendo desde eQSL.\nComprueba usuario y contraseña...");
        return v;
    }
    if (reply.contains(QLatin1String("<H3>You have no log entries</H3>"))) {
        v.kind = EqslMailboxVerdict::NoEntries;
        v.message = QStringLiteral("No se han encontrado QSOs.\nComprueba la fecha \"Desde\" de las opciones "
                                   "del buzón...");
        return v;
    }
    const qsizetype start = reply.indexOf(QLatin1String("downloadedfiles/"));
    const qsizetype end = start < 0 ? -1 : reply.indexOf(QLatin1String("\">.ADI file</A>"), start);
    const QString link = end > start ? reply.mid(start, end - start) : QString();
    // Only a plain file of that folder: the link comes from outside and becomes a request.
    const bool sound = !link.isEmpty() && !link.contains(QLatin1String("..")) &&
                       !link.contains(QLatin1Char('"')) && !link.contains(QLatin1Char('<')) &&
                       std::none_of(link.begin(), link.end(), [](QChar c) { return c.unicode() < 0x20; });
    if (sound) {
        v.kind = EqslMailboxVerdict::FileLink;
        v.link = link;
        return v;
    }
    v.kind = EqslMailboxVerdict::NoLink;
    QString said = stripMarkup(reply).simplified();
    if (said.size() > 300) said = said.left(300) + QStringLiteral("...");
    v.message = QStringLiteral("Error recibiendo desde eQSL.");
    if (!said.isEmpty()) v.message += QLatin1Char('\n') + said;
    return v;
}

QUrl eqslFileUrl(const QUrl& service, const QString& link) {
    QUrl url = withPath(service, QStringLiteral("/") + link);
    return url;
}

MailboxRead readEqslMailboxAdif(QByteArrayView bytes) {
    MailboxRead out;
    // The service's files open with a header; a text without "<EOH>" (in any case) is none.
    const bool bom = bytes.startsWith("\xEF\xBB\xBF");
    if (bom) bytes = bytes.sliced(3);
    bool headed = false;
    for (qsizetype at = bytes.indexOf('<'); at >= 0 && !headed; at = bytes.indexOf('<', at + 1))
        headed = at + 5 <= bytes.size() && adif_field::tagIs(bytes.sliced(at + 1, 3), "EOH") &&
                 bytes[at + 4] == '>';
    if (!headed) return out;
    out.adif = true;
    const bool utf8 = bom || adif_field::isUtf8(bytes);
    // Values that repeat from row to row (bands, modes, reports, the message) are shared,
    // so a mailbox of many QSOs holds each of them once.
    AdifValueCache cache;
    const auto value = [&](const AdifRecordSpans& spans, int tag, const QString& fallback) -> QString {
        if (!spans.present[tag]) return fallback;
        const QByteArrayView v = spans.value[tag];
        if (const QString* held = cache.find(tag, v)) return *held;
        const QString text = LogGrid::cleanCell(colDistintivo, adif_field::decodeUpper(v, utf8));
        if (tag != tagCall && tag != tagTimeOn && tag != tagQsoDate) cache.keep(tag, v, text);
        return text;
    };
    static const QString kSsb = QStringLiteral("SSB"), k59 = QStringLiteral("59"),
                         kMidnight = QStringLiteral("000000"), kNoDate = QStringLiteral("00000000");
    int unreadable = 0;
    AdifScanCallbacks cb;
    cb.onRecord = [&](const AdifRecordSpans& spans) {
        // A record without a call is passed over.
        if (!spans.present[tagCall]) return;
        const QString date = value(spans, tagQsoDate, kNoDate).left(8);
        const QString time = value(spans, tagTimeOn, kMidnight);
        // A date or time shorter than it should be shows what there is.
        const QString when = date.mid(0, 4) + QLatin1Char('/') + date.mid(4, 2) + QLatin1Char('/') +
                             date.mid(6, 2) + QLatin1Char(' ') + time.mid(0, 2) + QLatin1Char(':') +
                             time.mid(2, 2);
        const QString sent = value(spans, tagRstSent, k59), rcvd = value(spans, tagRstRcvd, k59);
        QString reports;
        reports.reserve(sent.size() + 1 + rcvd.size());
        reports.append(sent).append(QLatin1Char('/')).append(rcvd);
        // Only the columns the table shows are kept.
        out.rows.append(MailboxRow{value(spans, tagCall, QString()), when, value(spans, tagBand, QString()),
                                   value(spans, tagMode, kSsb), reports, value(spans, tagQslMsg, QString())});
    };
    cb.onError = [&](int, QByteArrayView) { ++unreadable; };
    scanAdif(bytes, adif_field::LengthUnit::Bytes, utf8 && adif_field::hasNonAscii(bytes), cb);
    if (unreadable > 0)
        out.error = QStringLiteral("El archivo recibido de eQSL tiene %1 registro(s) que no se pueden leer; "
                                   "se muestran los demás QSOs.")
                        .arg(unreadable);
    return out;
}

void sortMailboxNewestFirst(QList<MailboxRow>& rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [](const MailboxRow& a, const MailboxRow& b) { return a.value(1) > b.value(1); });
}

QUrl eqslCardUrl(const QUrl& service, const EqslAccount& account, const MailboxRow& row) {
    const QString when = row.value(1);
    return net::withQuery(withPath(service, QStringLiteral("/qslcard/GeteQSL.cfm")),
                          {{QStringLiteral("Username"), account.user},
                           {QStringLiteral("Password"), account.password},
                           {QStringLiteral("CallsignFrom"), row.value(0)},
                           {QStringLiteral("QSOYear"), when.mid(0, 4)},
                           {QStringLiteral("QSOMonth"), when.mid(5, 2)},
                           {QStringLiteral("QSODay"), when.mid(8, 2)},
                           {QStringLiteral("QSOHour"), when.mid(11, 2)},
                           {QStringLiteral("QSOMinute"), when.mid(14, 2)},
                           {QStringLiteral("QSOBand"), row.value(2)},
                           {QStringLiteral("QSOMode"), row.value(3)}});
}

EqslCardVerdict evaluateEqslCard(const QString& reply) {
    EqslCardVerdict v;
    if (reply.contains(QLatin1String("Overload"))) {
        v.kind = EqslCardVerdict::Overload;
        v.message = QStringLiteral("Error recibiendo desde eQSL, sobrecarga del servidor remoto, inténtelo "
                                   "más tarde...");
        return v;
    }
    if (reply.contains(QLatin1String("Error: I cannot find that log entry"))) {
        v.kind = EqslCardVerdict::NotFound;
        v.message = QStringLiteral("Error desde eQSL, no se ha podido encontrar la entrada...");
        return v;
    }
    if (reply.contains(QLatin1String("Error: That QSO has been Rejected by"))) {
        v.kind = EqslCardVerdict::Rejected;
        v.message = QStringLiteral("Este QSO no ha sido aceptado por el destinatario...");
        v.information = true;
        return v;
    }
    const QString img = QStringLiteral("<img src=\"");
    const qsizetype at = reply.indexOf(img);
    if (at >= 0) {
        const qsizetype from = at + img.size();
        for (const char* ext : {"PNG", "JPG"}) {
            const QString tail = QLatin1String(ext) + QStringLiteral("\" alt=\"\" />");
            const qsizetype end = reply.indexOf(tail, from);
            if (end >= 0) {
                const QString path = reply.mid(from, end + 3 - from);
                if (!path.contains(QLatin1Char('"')) && !path.contains(QLatin1String("://"))) {
                    v.kind = EqslCardVerdict::Image;
                    v.path = path;
                    return v;
                }
            }
        }
    }
    v.kind = EqslCardVerdict::NoImage;
    v.message = QStringLiteral("Error recibiendo desde eQSL, la respuesta no contiene la tarjeta.");
    return v;
}

namespace {

bool setReceived(LogGrid& grid, int row) {
    const bool was = grid.cell(colEQSLRecibida, row) == QLatin1String("Y");
    if (!was) grid.setCell(colEQSLRecibida, row, QStringLiteral("Y"));
    return !was;
}

} // namespace

namespace {

// Whether QSO row `r` was on that date, band and mode, compared as the log stores them
// (the number of the value in the column's table where it has one), without making the
// row's strings.
class QsoKey {
  public:
    QsoKey(const LogGrid& grid, const QString& date, const QString& band, const QString& mode) : grid_(grid) {
        const int cols[3] = {colFecha, colBanda, colModo};
        const QString* texts[3] = {&date, &band, &mode};
        for (int i = 0; i < 3; ++i) {
            col_[i] = cols[i];
            text_[i] = *texts[i];
            const LogStore& store = grid.store();
            id_[i] = store.hasValueTable(cols[i]) ? store.findValue(cols[i], text_[i]) : LogStore::kNoValue;
            interned_[i] = store.hasValueTable(cols[i]);
        }
    }
    bool matches(int r) const {
        const LogStore& store = grid_.store();
        for (int i = 0; i < 3; ++i) {
            if (interned_[i] ? id_[i] == LogStore::kNoValue || store.valueId(col_[i], r) != id_[i]
                             : store.cell(col_[i], r) != text_[i])
                return false;
        }
        return true;
    }

  private:
    const LogGrid& grid_;
    int col_[3] = {};
    QString text_[3];
    quint32 id_[3] = {};
    bool interned_[3] = {};
};

} // namespace

MarkOutcome markOneReceived(LogGrid& grid, const MailboxRow& m) {
    MarkOutcome out;
    const QsoKey key(grid, m.value(1).left(10), m.value(2), m.value(3));
    // The call index narrows the walk to the QSOs with that call.
    for (int r : grid.rowsOfCall(m.value(0))) {
        if (key.matches(r)) {
            out.row = r;
            out.kind = setReceived(grid, r) ? MarkOutcome::Marked : MarkOutcome::AlreadyMarked;
            return out;
        }
    }
    return out;
}

MarkAllOutcome markAllReceived(LogGrid& grid, const QList<MailboxRow>& mailboxRows) {
    MarkAllOutcome out;
    // The log's own call index narrows each mailbox row to the QSOs with its call.
    for (const MailboxRow& m : mailboxRows) {
        const QList<int> rows = grid.rowsOfCall(m.value(0));
        if (rows.isEmpty()) continue;
        const QString& mode = m.value(3);
        const QsoKey key(grid, m.value(1).left(10), m.value(2),
                         mode == QLatin1String("MFSK") ? QStringLiteral("FT4") : mode);
        for (int r : rows) {
            if (!key.matches(r)) continue;
            if (setReceived(grid, r)) ++out.newlyMarked;
            out.rows.append(r);
        }
    }
    return out;
}

} // namespace zel
