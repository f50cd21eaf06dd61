/*
 * Turns a macro's text into what the window sends. expandMacroVars replaces each value tag, in any
 * letter case, with its value after dropping the value's control characters. planMacro works on
 * the raw text: it spots control tags only when typed in upper case, records them as flags and
 * removes them, leaving value tags in place. A caller therefore plans first and then expands the
 * plan's text.
 */
#include "radio/digital/macro_expansion.h"

#include <QLocale>

namespace zel {

namespace {

// Keeps every character from space upward except DEL, so a tab or line break in a value is
// dropped: "G3\tX" becomes "G3X".
QString clean(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (QChar c : value)
        if (c.unicode() >= 0x20 && c.unicode() != 0x7F) out += c;
    return out;
}

void removeAll(QString& text, const QString& tag) {
    text.remove(tag, Qt::CaseInsensitive);
}

} // namespace

QString expandMacroVars(const QString& text, const MacroValues& v) {
    // Text without '<' can hold no tag and comes back unchanged, skipping the table and the date
    // formatting.
    if (!text.contains(QLatin1Char('<'))) return text;
    const QLocale c = QLocale::c();
    const QPair<const char*, QString> tags[] = {
        {"<MIINDI>", v.miIndi},
        {"<INDI>", v.indi},
        {"<SIGNAL>", v.signal},
        {"<REFERENCIA>", v.referencia},
        {"<LOCATOR>", v.locator},
        {"<MINOMBRE>", v.miNombre},
        {"<FRECUENCIA>", v.frecuencia},
        {"<BANDA>", v.banda},
        {"<SOFTWARE>", QStringLiteral("ZEL Ridevav")},
        {"<VERSION>", v.version},
        {"<FECHA>", v.local.isValid() ? c.toString(v.local.date(), QStringLiteral("dd/MM/yyyy")) : QString()},
        {"<HORA>", v.local.isValid() ? c.toString(v.local.time(), QStringLiteral("HH:mm:ss")) : QString()},
        {"<SUNOMBRE>", v.suNombre},
        {"<NUMERAL>", v.numeral},
        {"<INTER>", v.inter},
    };
    QString out = text;
    // A value inserted by one step can itself be expanded later: a <MIINDI> value holding "<INDI>"
    // gets the worked call.
    for (const auto& [tag, value] : tags)
        out.replace(QLatin1String(tag), clean(value), Qt::CaseInsensitive);
    return out;
}

MacroPlan planMacro(int number, const QString& text) {
    MacroPlan p;
    p.text = text;
    // Control tags count only as typed in upper case; once one counts, every spelling of
    // it goes.
    if (p.text.contains(QLatin1String("<LIMPIA>"))) {
        removeAll(p.text, QStringLiteral("<LIMPIA>"));
        p.clearFields = true;
    }
    // Only macro 1 keeps <AUTO>, as <RX>, so the <RX> checks below set returnRx for it; other
    // macros lose it.
    if (number == 1) {
        if (p.text.contains(QLatin1String("<AUTO>"))) {
            p.text.replace(QLatin1String("<AUTO>"), QLatin1String("<RX>"), Qt::CaseInsensitive);
            p.automatic = true;
        }
    } else {
        removeAll(p.text, QStringLiteral("<AUTO>"));
    }
    if (p.text.contains(QLatin1String("<TX>"))) {
        removeAll(p.text, QStringLiteral("<TX>"));
        p.transmit = true;
        if (p.text.contains(QLatin1String("<RX>"))) {
            removeAll(p.text, QStringLiteral("<RX>"));
            p.returnRx = true;
        }
    } else if (p.text.contains(QLatin1String("<RX>"))) {
        removeAll(p.text, QStringLiteral("<RX>"));
        p.returnRx = true;
    }
    // Case-sensitive and matched anywhere: "cq" does not count, while "CQD" does.
    p.cqReport = p.text.contains(QLatin1String("CQ"));
    return p;
}

} // namespace zel
