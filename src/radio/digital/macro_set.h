#pragma once
// The twelve macros of the digital-modes window: captions, texts and button colours, the
// macro set files (.zmc, 48 lines) and the colours written by their platform names
// ("clSilver") or as "$00BBGGRR".
#include <QList>
#include <QString>
#include <QStringList>

namespace zel {

inline constexpr int kMacroCount = 12;
inline constexpr int kMacroSetLines = 48;

// A button colour as the set files write it: 0x00BBGGRR, or a system colour
// (0xFF0000nn) that follows the desktop's palette.
struct MacroColor {
    quint32 value = 0x00C0C0C0; // clSilver
    bool operator==(const MacroColor&) const = default;
    bool isSystem() const { return (value & 0xFF000000) == 0xFF000000; }
    // The desktop colour's index (0x0D is the selection colour) for a system colour.
    int systemIndex() const { return int(value & 0xFF); }
    // 0xRRGGBB of a plain colour.
    quint32 rgb() const { return ((value & 0xFF) << 16) | (value & 0xFF00) | ((value >> 16) & 0xFF); }
    QString text() const;
    // "clRed", "$000000FF", "$FF00000D"; nullopt-like false when it is neither.
    static bool parse(const QString& text, MacroColor* out);
};

// Cell of the editor's 16-colour grid for a colour name (any other: 0).
int macroColorGridCell(const MacroColor& c);
MacroColor macroColorOfGridCell(int cell);

struct MacroSet {
    QStringList captions;
    QStringList texts; // line breaks as CR LF
    QList<MacroColor> panels;
    QList<MacroColor> fonts;
    bool operator==(const MacroSet&) const = default;

    // The texts the editor starts with.
    static MacroSet defaults();
};

QStringList encodeMacroSet(const MacroSet& set);

struct MacroSetRead {
    MacroSet set;
    // Lines (1-based) that were missing or damaged and kept their default.
    QList<int> defaulted;
    bool complete() const { return defaulted.isEmpty(); }
};
// Every line that cannot be read keeps its value in `base`; the rest still loads.
MacroSetRead decodeMacroSet(const QStringList& lines, const MacroSet& base = MacroSet::defaults());

} // namespace zel
