#include "radio/digital/macro_set.h"

#include <QRegularExpression>

namespace zel {

namespace {

struct Named {
    const char* name;
    quint32 value;
};

// The colour names set files carry, with their 0x00BBGGRR values; the first sixteen are
// the editor's grid in cell order.
const Named kNamed[] = {
    {"clBlack", 0x000000},
    {"clMaroon", 0x000080},
    {"clGreen", 0x008000},
    {"clOlive", 0x008080},
    {"clNavy", 0x800000},
    {"clPurple", 0x800080},
    {"clTeal", 0x808000},
    {"clSilver", 0xC0C0C0},
    {"clGray", 0x808080},
    {"clRed", 0x0000FF},
    {"clLime", 0x00FF00},
    {"clYellow", 0x00FFFF},
    {"clBlue", 0xFF0000},
    {"clFuchsia", 0xFF00FF},
    {"clAqua", 0xFFFF00},
    {"clWhite", 0xFFFFFF},
    {"clMoneyGreen", 0xC0DCC0},
    {"clSkyBlue", 0xF0CAA6},
    {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clScrollBar", 0xFF000000},
    {"clBackground", 0xFF000001},
    {"clActiveCaption", 0xFF000002},
    {"clInactiveCaption", 0xFF000003},
    {"clMenu", 0xFF000004},
    {"clWindow", 0xFF000005},
    {"clWindowFrame", 0xFF000006},
    {"clMenuText", 0xFF000007},
    {"clWindowText", 0xFF000008},
    {"clCaptionText", 0xFF000009},
    {"clActiveBorder", 0xFF00000A},
    {"clInactiveBorder", 0xFF00000B},
    {"clAppWorkSpace", 0xFF00000C},
    {"clHighlight", 0xFF00000D},
    {"clHighlightText", 0xFF00000E},
    {"clBtnFace", 0xFF00000F},
    {"clBtnShadow", 0xFF000010},
    {"clGrayText", 0xFF000011},
    {"clBtnText", 0xFF000012},
    {"clInactiveCaptionText", 0xFF000013},
    {"clBtnHighlight", 0xFF000014},
    {"cl3DDkShadow", 0xFF000015},
    {"cl3DLight", 0xFF000016},
    {"clInfoText", 0xFF000017},
    {"clInfoBk", 0xFF000018},
};

// Built once and case-insensitive, so <br>, <BR> and <Br> all turn back into CR LF.
const QRegularExpression& brTag() {
    static const QRegularExpression re(QStringLiteral("<br>"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

// The first table entry with an equal value gives the name; any other value is written as '$' and
// eight upper-case hex digits, e.g. 0x123456 gives "$00123456".
QString MacroColor::text() const {
    for (const Named& n : kNamed)
        if (n.value == value) return QString::fromLatin1(n.name);
    return QStringLiteral("$%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

// Names match after trimming, in any case; otherwise '$' with one to eight hex digits is read. On
// false *out is left as it was, so a caller's preset value stands.
bool MacroColor::parse(const QString& text, MacroColor* out) {
    const QString t = text.trimmed();
    for (const Named& n : kNamed) {
        if (t.compare(QLatin1String(n.name), Qt::CaseInsensitive) == 0) {
            out->value = n.value;
            return true;
        }
    }
    if (t.startsWith(QLatin1Char('$')) && t.size() > 1 && t.size() <= 9) {
        bool ok = false;
        const quint32 v = t.mid(1).toUInt(&ok, 16);
        if (ok) {
            out->value = v;
            return true;
        }
    }
    return false;
}

// Any colour outside the first sixteen entries, system colours included, falls on cell 0.
int macroColorGridCell(const MacroColor& c) {
    for (int i = 0; i < 16; ++i)
        if (kNamed[i].value == c.value) return i;
    return 0;
}

// Out-of-range cells are clamped: -3 gives cell 0, 20 gives cell 15.
MacroColor macroColorOfGridCell(int cell) {
    return {kNamed[qBound(0, cell, 15)].value};
}

MacroSet MacroSet::defaults() {
    MacroSet s;
    s.captions = {"CQ",        "CQ CQ",  "Data KN", "Data SK", "AGN ",   "NR?",
                  "Good Luck", "Answer", "Answer",  "Answer",  "Answer", "Answer"};
    s.texts = {QStringLiteral("CQ CQ CQ de <MIINDI> <MIINDI> pse K\r\n"),
               QStringLiteral("CQ CQ CQ de <MIINDI> <MIINDI> <MIINDI>\r\nCQ CQ CQ de <MIINDI> pse K\r\n")};
    // Ten copies for macros 3 to 12, after the two CQ texts, make twelve texts.
    for (int k = 2; k < kMacroCount; ++k)
        s.texts << QStringLiteral("<TX>\r\n<INDI> de <MIINDI> pse K\r\n<RX>\r\n");
    for (int k = 0; k < kMacroCount; ++k) {
        s.panels << MacroColor{0xC0C0C0};
        s.fonts << MacroColor{0xFFFFFF};
    }
    return s;
}

QStringList encodeMacroSet(const MacroSet& set) {
    QStringList lines;
    for (int k = 0; k < kMacroCount; ++k) {
        // A caption is one line; a text keeps its breaks as <BR>.
        QString caption = set.captions.value(k);
        caption.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
        QString text = set.texts.value(k);
        // CR LF goes first so it becomes one <BR>, not two; a lone LF or CR then becomes one each.
        text.replace(QStringLiteral("\r\n"), QStringLiteral("<BR>"));
        text.replace(QLatin1Char('\n'), QStringLiteral("<BR>"))
            .replace(QLatin1Char('\r'), QStringLiteral("<BR>"));
        lines << caption << text;
    }
    for (int k = 0; k < kMacroCount; ++k)
        lines << set.panels.value(k).text() << set.fonts.value(k).text();
    return lines;
}

MacroSetRead decodeMacroSet(const QStringList& lines, const MacroSet& base) {
    MacroSetRead r;
    r.set = base;
    // base must hold twelve entries in each list, since entries are assigned by index.
    for (int k = 0; k < kMacroCount; ++k) {
        if (2 * k < lines.size())
            r.set.captions[k] = lines[2 * k];
        else
            r.defaulted << 2 * k + 1;
        if (2 * k + 1 < lines.size()) {
            QString text = lines[2 * k + 1];
            text.replace(brTag(), QStringLiteral("\r\n"));
            r.set.texts[k] = text;
        } else {
            r.defaulted << 2 * k + 2;
        }
    }
    for (int k = 0; k < kMacroCount; ++k) {
        MacroColor c;
        const int panelLine = 24 + 2 * k, fontLine = 25 + 2 * k;
        // A colour line that is present but not parseable is reported as defaulted, unlike caption
        // and text lines, which are taken as they stand.
        if (panelLine < lines.size() && MacroColor::parse(lines[panelLine], &c))
            r.set.panels[k] = c;
        else
            r.defaulted << panelLine + 1;
        if (fontLine < lines.size() && MacroColor::parse(lines[fontLine], &c))
            r.set.fonts[k] = c;
        else
            r.defaulted << fontLine + 1;
    }
    return r;
}

} // namespace zel
