#pragma once
// The scoring parameters a contest log carries in its header. The weights are kept as
// the texts the header holds (a rule is switched off by the text "0"); the scorer takes
// their integer values from `scoringWeights`.
#include <QString>
#include <QStringList>

namespace zel {

struct ContestParameters {
    bool contest = false;                         // line 14, blanks removed, reads "Si"
    QString puntosea = QStringLiteral("0");       // line 15
    QString puntosdx = QStringLiteral("0");       // line 16
    QString multidx = QStringLiteral("0");        // line 17
    QString multimatricula = QStringLiteral("0"); // line 18
    QString intercambio;                          // line 20: "numeral", a fixed text, or empty for none
    int multioperador = 0;                        // line 22
    int multibanda = 0;                           // line 23
    int distritos = 0;                            // line 24: W, VK, VE, JA call areas
    double fc = 0.0;                              // line 84: score factor of the claimed score
    int distritosea = 0;                          // line 90: Spanish call districts
    QString multiea = QStringLiteral("0");        // line 91

    bool operator==(const ContestParameters&) const = default;
};

struct ContestParametersRead {
    ContestParameters params;
    // One Spanish text naming every weight that is not a whole number (each counts 0);
    // empty when all are sound.
    QString warning;
};

// Reads the header lines of a log being opened. `intercambio` and `fc` are read for
// every log; the other fields only for a contest log, while a plain log keeps the values
// of `previous`. A missing line reads as "--".
ContestParametersRead readContestParameters(const QStringList& header,
                                            const ContestParameters& previous = {});

// Integer weights of the rules. A weight that is not a whole number counts 0.
struct ScoringWeights {
    int puntosea = 0;
    int puntosdx = 0;
    int multidx = 0;
    int multimatricula = 0;
    int multiea = 0;
    // A rule runs unless its weight text is exactly "0"; a running rule writes its band's
    // multiplier cell even when it adds nothing.
    bool entityRule = false;
    bool exchangeRule = false;
    bool callAreaRule = false;
    bool spanishDistrictRule = false;
    bool anyMultiplierRule() const {
        return entityRule || exchangeRule || callAreaRule || spanishDistrictRule;
    }
};
ScoringWeights scoringWeights(const ContestParameters& params);

// Line 91: its text when it sorts after "0", else "0" (so "--" gives "0").
QString multieaFromLine(const QString& line);

} // namespace zel
