#pragma once
// The QSL card design: where each of the fifteen texts and the small picture stand on the
// card, their fonts, the card scan and size, and the file that keeps it ("vudidoze.prt",
// one value per line). Box texts are kept as typed, so a file reads back exactly.
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace zel {

// The fifteen text elements in the designer's row order.
enum QslElement {
    qslMiIndicativo = 0,
    qslPara,
    qslFecha,
    qslUtc,
    qslBanda,
    qslModo,
    qslRst,
    qslOperador,
    qslTnx,
    qslPse,
    qslNota1,
    qslNota2,
    qslCustom1,
    qslCustom2,
    qslCustom3,
    kQslElementCount
};

struct QslPlace {
    QString top = QStringLiteral("0");
    QString left = QStringLiteral("0");
    bool shown = false;
    bool operator==(const QslPlace&) const = default;
};

struct QslLayout {
    QList<QslPlace> places = QList<QslPlace>(kQslElementCount);
    QslPlace checker; // the small picture
    QString cardPath; // the card scan
    QString sizeMiIndicativo = QStringLiteral("8");
    QString sizePara = QStringLiteral("8");
    QString sizeRest = QStringLiteral("8");
    int fontIndex = 0; // Tahoma, Times New Roman, Courier New
    bool bold = false;
    QString note1Text, note1Width = QStringLiteral("200"), note1Size = QStringLiteral("8");
    QString note2Text, note2Width = QStringLiteral("200"), note2Size = QStringLiteral("8");
    QStringList customText = {QStringLiteral("Personalizado"), QStringLiteral("Personalizado"),
                              QStringLiteral("Personalizado")};
    QString offsetY = QStringLiteral("0");
    QString offsetX = QStringLiteral("0");
    int cardSize = 0;                  // 0: 90x140 mm, 1: 100x150 mm
    int colorIndex = 2;                // 0 black, 1 white, 2 red
    bool eqsl = false;                 // written only when the designer closes
    std::optional<QList<int>> windows; // designer left, top, preview left, top

    bool operator==(const QslLayout&) const = default;
};

enum class QslWriter { Guardar, Cerrar, Seleccionar, Imprimir };

// Lines 0 to 68, and 69 to 73 (eQSL and the window positions) when `closing`.
QStringList encodeQslLayout(const QslLayout& layout, QslWriter writer, bool closing);

struct QslLayoutRead {
    QslLayout layout;
    // Lines that were missing or could not be read and kept their default (1-based).
    QList<int> defaulted;
};
// Every line that cannot be read keeps its default and the rest still loads. Lines 69 to 73
// are taken only when all five are numbers; `withWindows` false leaves them out (a user
// copy brought in with "Importar").
QslLayoutRead decodeQslLayout(const QStringList& lines, bool withWindows = true);

// The usual string-to-boolean rule: "-1", "0", "True", "False", any integer.
std::optional<bool> qslBool(const QString& text);

// The layout file is Windows-1252: a card scan whose path it cannot hold (a folder named
// in Cyrillic) could not be opened again. The Spanish refusal for such a path, empty for
// one the file keeps as it is.
QString qslCardPathProblem(const QString& path);

inline constexpr const char* kQslLayoutFileName = "vudidoze.prt";

} // namespace zel
