#include "printing/label_sheet.h"

#include "platform/app_paths.h"
#include "platform/text_codec.h"

#include <QHash>

namespace zel {

namespace {

LabelTemplate a4(const char* caption, const char* file, int qsos, int ox, int oy, int w, int h,
                 int perSheet) {
    return {
        QString::fromUtf8(caption), QString::fromLatin1(file), qsos, false, {ox, oy}, {w, h}, 0, 0, perSheet};
}
LabelTemplate a5(const char* caption, const char* file, int qsos) {
    return {
        QString::fromUtf8(caption), QString::fromLatin1(file), qsos, true, {39, 25}, {750, 480}, 39, 35, 8};
}

QString damagedTemplate(const QString& why) {
    return QStringLiteral("La plantilla de etiquetas no se puede leer: %1").arg(why);
}

} // namespace

const QList<LabelTemplate>& labelTemplates() {
    static const QList<LabelTemplate> list = {
        a4("APLI 70x35 (24-DINA4) 1 QSO - Logo", "etiq35x70_1q_l.lab", 1, 0, 85, 700, 350, 24),
        a4("APLI 70x35 (24-DINA4) 3 QSO", "etiq35x70_3q.lab", 3, 0, 85, 700, 350, 24),
        a4("APLI 70x35 (24-DINA4) 4 QSO", "etiq35x70_4q.lab", 4, 0, 85, 700, 350, 24),
        a4("APLI 105x35 (16-DINA4) 4 QSO - Logo", "etiq35x105_4q_l.lab", 4, 0, 85, 1050, 350, 16),
        a4("APLI 48.5x25.4 (44-DINA4) 1 QSO", "etiq48x25_1q.lab", 1, 80, 88, 485, 254, 44),
        a4("APLI 70x42.4 (21-DINA4) 7 QSO", "etiq70x42_7q.lab", 7, 0, 0, 700, 424, 21),
        a4("APLI 70x42.4 (21-DINA4) 3 QSO - Logo", "etiq70x42_3q_l.lab", 3, 0, 0, 700, 424, 21),
        a5("GENERICO 75x50 (8-DINA5) 1 QSO - Logo", "etiq50x75_1q_l.lab", 1),
        a5("GENERICO 75x50 (8-DINA5) 1 QSO", "etiq50x75_1q.lab", 1),
        a5("GENERICO 75x50 (8-DINA5) 3 QSO - Logo", "etiq50x75_3q_l.lab", 3),
        a5("GENERICO 75x50 (8-DINA5) 3 QSO", "etiq50x75_3q.lab", 3),
        a5("GENERICO 75x50 (8-DINA5) 4 QSO - Logo", "etiq50x75_4q_l.lab", 4),
        a5("GENERICO 75x50 (8-DINA5) 4 QSO", "etiq50x75_4q.lab", 4),
        a5("GENERICO 75x50 (8-DINA5) 6 QSO - Logo", "etiq50x75_6q_l.lab", 6),
        a5("GENERICO 75x50 (8-DINA5) 6 QSO", "etiq50x75_6q.lab", 6),
    };
    return list;
}

QSize labelPaper(const LabelTemplate& t) {
    return t.a5 ? QSize(1600, 2156) : QSize(2100, 2970);
}

QList<PlacedLabel> planLabels(const LabelTemplate& t, int count, int start) {
    QList<PlacedLabel> plan;
    if (count <= 0) return plan;
    plan.reserve(count);
    const QSize paper = labelPaper(t);
    QRect r(t.origin, t.label);
    int page = 0;
    auto advance = [&] {
        r.moveLeft(r.left() + t.label.width() + t.columnGap);
        if (r.left() + t.label.width() > paper.width()) {
            r.moveLeft(t.origin.x());
            r.moveTop(r.top() + t.label.height() + t.rowGap);
            if (r.top() + t.label.height() >= paper.height()) {
                r.moveTopLeft(t.origin);
                ++page;
            }
        }
    };
    for (int skip = qBound(1, start, qMax(1, t.maxStart)) - 1; skip > 0; --skip)
        advance();
    for (int i = 0; i < count; ++i) {
        plan.append({page, r});
        advance();
    }
    return plan;
}

int labelPageCount(const QList<PlacedLabel>& plan) {
    return plan.isEmpty() ? 0 : plan.last().page + 1;
}

LabelTemplateFile parseLabelTemplate(const QByteArray& bytes) {
    LabelTemplateFile out;
    const QStringList lines = text::splitLines(text::decodeCp1252(bytes));
    bool ok = false;
    const int n = lines.value(0).trimmed().toInt(&ok);
    if (!ok || n < 0 || n > 100) {
        out.error = damagedTemplate(QStringLiteral("la primera línea no es un número de elementos"));
        return out;
    }
    if (lines.size() < 1 + 3 * n) {
        out.error = damagedTemplate(QStringLiteral("faltan líneas"));
        return out;
    }
    for (int k = 0; k < n; ++k) {
        LabelElement e;
        e.file = lines[3 * k + 1].trimmed();
        bool okx = false, oky = false;
        e.offset = {lines[3 * k + 2].trimmed().toInt(&okx), lines[3 * k + 3].trimmed().toInt(&oky)};
        if (!isBareFileName(e.file)) {
            out.error =
                damagedTemplate(QStringLiteral("el elemento \"%1\" no es un nombre de fichero").arg(e.file));
            return out;
        }
        if (!okx || !oky) {
            out.error =
                damagedTemplate(QStringLiteral("la posición del elemento %1 no es un número").arg(k + 1));
            return out;
        }
        out.elements.append(e);
    }
    out.ok = true;
    return out;
}

QByteArray encodeLabelTemplate(const QList<LabelElement>& elements) {
    QStringList lines{QString::number(elements.size())};
    for (const LabelElement& e : elements)
        lines << e.file << QString::number(e.offset.x()) << QString::number(e.offset.y());
    return text::encodeLines(lines);
}

LabelData labelData(const LabelQueue& queue, const LabelGroup& group, const QString& ownCall,
                    const QString& comment) {
    LabelData d;
    for (int r : group.rows)
        if (r >= 0 && r < queue.rowCount()) d.qsos.append(queue.row(r));
    d.ownCall = ownCall;
    d.comment = comment;
    return d;
}

QString fillLabelPlaceholders(const QString& text, const LabelData& label) {
    if (!text.contains(QLatin1Char('['))) return text;
    QHash<QString, QString> values;
    for (int n = 1; n <= kMaxQsosPerLabel; ++n) {
        const bool has = n <= label.qsos.size();
        const QStringList q = has ? label.qsos[n - 1] : QStringList();
        const QString k = QString::number(n);
        values.insert(QStringLiteral("mo") + k, has ? padLabelValue(q.value(lqMode), 4) : QString());
        values.insert(QStringLiteral("da") + k, q.value(lqDate));
        values.insert(QStringLiteral("ut") + k, q.value(lqTime));
        values.insert(QStringLiteral("ba") + k, has ? padLabelValue(q.value(lqBand), 4) : QString());
        values.insert(QStringLiteral("rs") + k, has ? padLabelValue(q.value(lqRst), 3) : QString());
        values.insert(QStringLiteral("qs") + k, q.value(lqQsl));
    }
    const QStringList last = label.qsos.isEmpty() ? QStringList() : label.qsos.last();
    const QString via = last.value(lqVia);
    values.insert(QStringLiteral("miindi"), label.ownCall + QLatin1Char(' '));
    values.insert(QStringLiteral("suindi"), last.value(lqCall));
    values.insert(QStringLiteral("mensaje"), label.comment);
    values.insert(QStringLiteral("via"), via.isEmpty() ? QString() : QStringLiteral(" via>> "));
    values.insert(QStringLiteral("viaqrz"), via);

    QString out;
    out.reserve(text.size() + 64);
    qsizetype i = 0;
    while (i < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('['), i);
        if (open < 0) break;
        const qsizetype close = text.indexOf(QLatin1Char(']'), open + 1);
        if (close < 0) break;
        out += QStringView(text).mid(i, open - i);
        const QString key = text.mid(open + 1, close - open - 1).toLower();
        auto it = values.constFind(key);
        if (it != values.constEnd()) {
            out += *it;
            i = close + 1;
        } else {
            // Not ours: keep the bracket and look again from the next character, so that
            // "[[mo1]" still finds its placeholder.
            out += QLatin1Char('[');
            i = open + 1;
        }
    }
    out += QStringView(text).mid(i);
    return out;
}

} // namespace zel
