#include "printing/qsl_layout.h"

#include "platform/text_codec.h"

namespace zel {

namespace {

QString flag(bool on) {
    return on ? QStringLiteral("-1") : QStringLiteral("0");
}

// The full stops of lines 37 and 38 say which action wrote the file; nothing reads them.
QPair<int, int> fillerOf(QslWriter writer, bool closing) {
    if (closing) return {23, 23};
    switch (writer) {
    case QslWriter::Guardar:
        return {26, 27};
    case QslWriter::Cerrar:
        return {23, 23};
    case QslWriter::Seleccionar:
        return {21, 24};
    case QslWriter::Imprimir:
        return {28, 28};
    }
    return {23, 23};
}

} // namespace

std::optional<bool> qslBool(const QString& text) {
    const QString t = text.trimmed();
    if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) return true;
    if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) return false;
    bool ok = false;
    const qlonglong v = t.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v != 0;
}

QStringList encodeQslLayout(const QslLayout& l, QslWriter writer, bool closing) {
    QStringList out;
    for (int e = qslMiIndicativo; e <= qslNota2; ++e)
        out << l.places[e].top << l.places[e].left << flag(l.places[e].shown);
    const auto filler = fillerOf(writer, closing);
    out << l.checker.top << QString(filler.first, QLatin1Char('.'))
        << QString(filler.second, QLatin1Char('.'));
    out << l.cardPath << l.sizeMiIndicativo << l.sizeRest << QString::number(l.fontIndex) << flag(l.bold);
    out << l.note1Text << l.note1Width << l.note1Size << l.note2Text << l.note2Width << l.note2Size;
    out << l.checker.left << flag(l.checker.shown);
    const QslPlace& c1 = l.places[qslCustom1];
    const QslPlace& c2 = l.places[qslCustom2];
    const QslPlace& c3 = l.places[qslCustom3];
    out << l.customText.value(0) << c1.top << c1.left << flag(c1.shown);
    // The second custom field has always been stored left first.
    out << c2.left << c2.top << l.customText.value(1) << flag(c2.shown);
    out << l.customText.value(2) << c3.top << c3.left << flag(c3.shown);
    out << l.offsetY << l.offsetX << QString::number(l.cardSize) << l.sizePara
        << QString::number(l.colorIndex);
    if (closing) {
        out << flag(l.eqsl);
        const QList<int> w = l.windows.value_or(QList<int>{0, 0, 0, 0});
        for (int i = 0; i < 4; ++i)
            out << QString::number(w.value(i));
    }
    return out;
}

QslLayoutRead decodeQslLayout(const QStringList& lines, bool withWindows) {
    QslLayoutRead r;
    QslLayout& l = r.layout;
    auto text = [&](int line, QString& into) {
        if (line < lines.size())
            into = lines[line];
        else
            r.defaulted << line + 1;
    };
    // Positions, sizes and widths are whole numbers (the boxes take nothing else); an
    // empty box is kept, it gets its default when the designer leaves it.
    auto number = [&](int line, QString& into) {
        const QString t = line < lines.size() ? lines[line].trimmed() : QStringLiteral("x");
        bool ok = t.isEmpty();
        if (!ok) t.toInt(&ok);
        if (ok)
            into = lines[line];
        else
            r.defaulted << line + 1;
    };
    auto tick = [&](int line, bool& into) {
        const std::optional<bool> v = line < lines.size() ? qslBool(lines[line]) : std::nullopt;
        if (v)
            into = *v;
        else
            r.defaulted << line + 1;
    };
    auto index = [&](int line, int& into, int count) {
        bool ok = false;
        const int v = line < lines.size() ? lines[line].trimmed().toInt(&ok) : -1;
        if (ok && v >= 0 && v < count)
            into = v;
        else
            r.defaulted << line + 1;
    };
    for (int e = qslMiIndicativo; e <= qslNota2; ++e) {
        number(3 * e, l.places[e].top);
        number(3 * e + 1, l.places[e].left);
        tick(3 * e + 2, l.places[e].shown);
    }
    if (l.places[qslMiIndicativo].top.isEmpty()) l.places[qslMiIndicativo].top = QStringLiteral("0");
    if (l.places[qslMiIndicativo].left.isEmpty()) l.places[qslMiIndicativo].left = QStringLiteral("0");
    number(36, l.checker.top);
    text(39, l.cardPath);
    number(40, l.sizeMiIndicativo);
    number(41, l.sizeRest);
    index(42, l.fontIndex, 3);
    tick(43, l.bold);
    text(44, l.note1Text);
    number(45, l.note1Width);
    number(46, l.note1Size);
    text(47, l.note2Text);
    number(48, l.note2Width);
    number(49, l.note2Size);
    number(50, l.checker.left);
    tick(51, l.checker.shown);
    text(52, l.customText[0]);
    number(53, l.places[qslCustom1].top);
    number(54, l.places[qslCustom1].left);
    tick(55, l.places[qslCustom1].shown);
    number(56, l.places[qslCustom2].left);
    number(57, l.places[qslCustom2].top);
    text(58, l.customText[1]);
    tick(59, l.places[qslCustom2].shown);
    text(60, l.customText[2]);
    number(61, l.places[qslCustom3].top);
    number(62, l.places[qslCustom3].left);
    tick(63, l.places[qslCustom3].shown);
    text(64, l.offsetY);
    text(65, l.offsetX);
    index(66, l.cardSize, 2);
    number(67, l.sizePara);
    index(68, l.colorIndex, 3);
    for (QString* size : {&l.sizeMiIndicativo, &l.sizeRest, &l.sizePara})
        if (size->trimmed().isEmpty()) *size = QStringLiteral("8");
    // A file written by "Guardar" ends at line 68: the eQSL mode and the window places
    // stay as they were. They are taken only whole.
    if (withWindows && lines.size() >= 74) {
        const std::optional<bool> eqsl = qslBool(lines[69]);
        QList<int> w;
        for (int i = 70; i < 74; ++i) {
            bool ok = false;
            const int v = lines[i].trimmed().toInt(&ok);
            if (!ok) break;
            w << v;
        }
        if (eqsl && w.size() == 4) {
            l.eqsl = *eqsl;
            l.windows = w;
        }
    }
    return r;
}

QString qslCardPathProblem(const QString& path) {
    if (text::fitsWindows1252(path)) return {};
    return QStringLiteral("La ruta \"%1\" tiene letras que el fichero de diseño no puede guardar, y la "
                          "imagen no se podría abrir de nuevo. Copia la imagen a una carpeta cuyo nombre "
                          "solo tenga letras latinas y selecciónala desde allí.")
        .arg(path);
}

} // namespace zel
