#pragma once
// Contest definition files (.cso): 28 Windows-1252 lines with CR LF ends, fixed comment
// lines alternating with the values of a contest's rules, so that a contest log can be
// set up in one step. Reading is all or nothing: a file either yields every value or an
// error, and nothing is applied from a damaged file.
#include <QString>
#include <QStringList>

namespace zel {

inline constexpr int kContestDefinitionLineCount = 28;

// The order the band chooser shows its boxes in (60M last) and the order bands are
// written in.
const QStringList& contestChooserBands();
// The order the mode chooser shows its boxes in.
const QStringList& contestChooserModes();
// The order in which bands and modes of a definition go back into the entry lists.
const QStringList& contestDefinitionBandOrder();
const QStringList& contestDefinitionModeOrder();

// A band as it stands in the band line: "2M" is written "2ME" so that it can never be
// read inside "12M".
QString bandLineItem(const QString& band);

// The state of "Multi-Distritos EA" as the file gives it (line 25).
enum class SpanishDistricts {
    Absent, // empty line: unticked and disabled
    Off,    // "0": unticked and disabled, weight "0"
    On,     // "1": ticked and enabled
    Other,  // anything else: unticked, enabled state left alone
};

struct ContestDefinition {
    QString name;      // line 1
    QStringList bands; // chooser captions, in chooser order
    QStringList modes;
    QString puntosEA = QStringLiteral("0");                    // line 7
    QString puntosDX = QStringLiteral("0");                    // line 9
    QString multiDX = QStringLiteral("0");                     // line 11
    QString multiMatricula = QStringLiteral("0");              // line 13
    bool multiDistritos = false;                               // line 15
    bool numeral = false;                                      // line 17
    QString message;                                           // line 19
    SpanishDistricts spanishDistricts = SpanishDistricts::Off; // line 25
    QString multiEA = QStringLiteral("0");                     // line 27
    QString bandLine;                                          // line 3 as read
    QString modeLine;                                          // line 5 as read

    bool operator==(const ContestDefinition&) const = default;
};

// The message every written file carries in line 19.
QString contestDefinitionMessage();

// The 28 lines of a new file. Bands and modes are written in the order given.
QStringList contestDefinitionLines(const ContestDefinition& def);

// Writes the file atomically. Fails, writing nothing, when a text holds a character
// Windows-1252 cannot store.
bool writeContestDefinition(const QString& path, const ContestDefinition& def, QString* error = nullptr);

struct ContestDefinitionRead {
    bool ok = false;
    ContestDefinition def;
    QString error; // Spanish, names the line at fault
};
ContestDefinitionRead parseContestDefinition(const QStringList& lines);
// Reads Windows-1252 (or UTF-8, for files made by hand with other editors), any line end.
ContestDefinitionRead readContestDefinition(const QString& path);

// An entry list restored from a definition, and the entry selected in it.
struct EntryListChoice {
    QStringList items;
    int selected = 0;
};
// Every band of the fixed order that stands in the line as a whole item; an empty line
// gives the whole band list with 40M selected.
EntryListChoice bandsFromLine(const QString& line);
// Every mode of the fixed order whose text occurs in the line ("DVOICE" for the digital
// voice mode); an empty line gives the log's whole mode list with SSB selected.
EntryListChoice modesFromLine(const QString& line);

} // namespace zel
