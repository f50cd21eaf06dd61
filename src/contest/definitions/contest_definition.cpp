/*
 * Writes and reads contest definition files: a fixed number of lines, where fixed comment lines
 * stand between the value lines. contestDefinitionLines builds the text, and
 * writeContestDefinition checks every line against the file's character set before an atomic save.
 * readContestDefinition loads and splits a file, and parseContestDefinition validates it, stopping
 * at the first bad line with a message that names it. bandsFromLine and modesFromLine turn the
 * band and mode lines into entry lists.
 */
#include "contest/definitions/contest_definition.h"

#include "logbook/band_plan.h"
#include "logbook/log_columns.h"
#include "platform/atomic_file.h"
#include "platform/text_codec.h"

#include <QFile>

namespace zel {

namespace {

// Files are a few hundred bytes; anything far larger is not a definition.
constexpr qint64 kLargestFile = 64 * 1024;

// Takes a zero-based line index. Even indices up to 20 map to comments[line / 2], so 0 gives the
// first entry and 20 the eleventh. Indices 21, 23, 24 and 26 have their own notes. Any other index
// is out of range for the list.
const QString& comment(int line) {
    static const QStringList comments = {
        QStringLiteral("/////EN LINEA 2 INTRODUCIMOS NOMBRE DEL CONCURSO/////"),
        QStringLiteral("////EN LINEA 4 INTRODUCIMOS LAS BANDAS SEGUIDAS DE COMA////"),
        QStringLiteral("////EN LINEA 6 INTRODUCIMOS LOS MODOS SEGUIDAS DE COMA////"),
        QStringLiteral("////EN LA LINEA 8 INTRODUCIMOS PUNTOS EA////"),
        QStringLiteral("////EN LINEA 10 INTRODUCIMOS PUNTOS DX////"),
        QStringLiteral("////EN LINEA 12 INTRODUCIMOS MULTIPLICADORES///"),
        QStringLiteral("////EN LINEA 14 INTRODUCIMOS MULTIPLICADORES MATRICULAS SI LOS HUBIESE////"),
        QStringLiteral("////EN LINEA 16 INTRODUCIMOS UN 1 SI LOS DISTRITOS DX VALEN COMO MULTIPLICADOR////"),
        QStringLiteral("////EN LINEA 18 INTRODUCIMOS UN 1 SI UTILIZAMOS NUMERAL////"),
        QStringLiteral(
            "////EN LINEA 20 INTRODUCIMOS TEXTO PARA MOSTRAR UN MENSAJE DESPUES DE LA IMPORTACION////"),
        QStringLiteral("///EN LINEA 23 FACTOR DE CORRECCION EN CALCULO DE PUNTOS///"),
    };
    static const QString factorNote = QStringLiteral("///En ocasiones, debido a la complejidad de los "
                                                     "concursos, RAZIDORUVO necesita un factor de corrección "
                                                     "que multiplica el resultado de puntos por el factor "
                                                     "para que el cálculo sea lo más preciso posible.///");
    static const QString formatNote = QStringLiteral(
        "////Este archivo de configuración debe guardarse con la extenxión .cso y en formato ANSI////");
    static const QString spanishDistrictsNote = QStringLiteral(
        "///EN LINEA 26 INTRODUCIMOS UN 1 SI LOS DISTRITOS ESPAÑOLES VALEN COMO MULTIPLICADOR///");
    static const QString spanishWeightNote = QStringLiteral(
        "///EN LINEA 28 INTRODUCIMOS EL VALOR DEL MULTIPLICADOR DE LOS DISTRITOS ESPAÑOLES///");
    switch (line) {
    case 21:
        return factorNote;
    case 23:
        return formatNote;
    case 24:
        return spanishDistrictsNote;
    case 26:
        return spanishWeightNote;
    default:
        return comments.at(line / 2);
    }
}

QString flag(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// A numeric line with its index, its label in messages, its largest accepted value, and the field
// it fills.
struct WeightLine {
    int line;
    const char* label;
    int max;
    QString ContestDefinition::*field;
};

// A whole number in decimal with nothing around it but blanks.
bool decimalInteger(const QString& text, int* value) {
    // Only ASCII digits and one leading sign pass the character check. A lone "+" passes it but
    // fails toInt, and toInt also reports values beyond int.
    const QString t = text.trimmed();
    if (t.isEmpty()) return false;
    for (int i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (!(c.isDigit() && c.unicode() < 128) && !(i == 0 && (c == u'-' || c == u'+'))) return false;
    }
    bool ok = false;
    *value = t.toInt(&ok);
    return ok;
}

QString lineError(int line, const QString& what) {
    // Indices are zero-based and messages count from 1, so index 7 is reported as "línea 8".
    return QStringLiteral("La línea %1 del archivo %2.").arg(line + 1).arg(what);
}

bool isItemBoundary(const QString& line, qsizetype at) {
    // A position outside the line counts as a boundary, as does any character other than a letter,
    // a digit or '.'.
    if (at < 0 || at >= line.size()) return true;
    const QChar c = line.at(at);
    return !(c.isLetterOrNumber() || c == u'.');
}

bool standsAsItem(const QString& line, const QString& item) {
    // Every occurrence is tried until one stands alone. Looking for "40M" in "140M,40M" skips the
    // match after '1' and accepts the one after ','.
    for (qsizetype at = line.indexOf(item); at >= 0; at = line.indexOf(item, at + 1)) {
        if (isItemBoundary(line, at - 1) && isItemBoundary(line, at + item.size())) return true;
    }
    return false;
}

} // namespace

const QStringList& contestChooserBands() {
    return contestChooserBandList();
}

const QStringList& contestChooserModes() {
    // These are the modes offered as boxes in the mode chooser.
    static const QStringList modes = {"SSB", "CW", "AM", "FM", "RTTY", "PSK", "ROS", "SSTV", "FT8", "OTRO"};
    return modes;
}

const QStringList& contestDefinitionBandOrder() {
    return defaultBandList();
}

const QStringList& contestDefinitionModeOrder() {
    // The order used when reading a mode line. It goes past the chooser's list with FT4 and
    // DIGITALVOICE.
    static const QStringList modes = {"SSB", "CW",   "AM",  "FM",   "RTTY", "PSK",
                                      "ROS", "SSTV", "FT8", "OTRO", "FT4",  "DIGITALVOICE"};
    return modes;
}

QString bandLineItem(const QString& band) {
    // "2M" is written and searched for as "2ME", both when writing and when reading band lines.
    return band == QLatin1String("2M") ? QStringLiteral("2ME") : band;
}

QString contestDefinitionMessage() {
    return QStringLiteral(
        "Recuerde completar la configuración con el DME, el Indicativo y el Operador u Operadores. "
        "Además no olvide seleccionar Multi-operador o Multi-banda, si fuese preciso, asi como "
        "introducir intercambio si lo requiere la actividad...");
}

QStringList contestDefinitionLines(const ContestDefinition& def) {
    QStringList bandItems;
    for (const QString& b : def.bands)
        bandItems << bandLineItem(b);
    // Every line starts empty. Only the value lines are filled in, and the rest come from
    // comment().
    QStringList values(kContestDefinitionLineCount);
    values[1] = def.name;
    values[3] = bandItems.join(u',');
    values[5] = def.modes.join(u',');
    values[7] = def.puntosEA;
    values[9] = def.puntosDX;
    values[11] = def.multiDX;
    values[13] = def.multiMatricula;
    values[15] = flag(def.multiDistritos);
    values[17] = flag(def.numeral);
    values[19] = def.message;
    values[22] = QString(); // score factor: kept for the layout, never read
    values[25] = flag(def.spanishDistricts == SpanishDistricts::On);
    values[27] = def.multiEA;
    QStringList lines;
    lines.reserve(kContestDefinitionLineCount);
    for (int i = 0; i < kContestDefinitionLineCount; ++i) {
        // Even indices up to 20, plus 21, 23, 24 and 26, are comment lines. Every other index
        // carries a value.
        const bool isComment = (i <= 20 && i % 2 == 0) || i == 21 || i == 23 || i == 24 || i == 26;
        lines << (isComment ? comment(i) : values[i]);
    }
    return lines;
}

bool writeContestDefinition(const QString& path, const ContestDefinition& def, QString* error) {
    const QStringList lines = contestDefinitionLines(def);
    for (const QString& l : lines) {
        bool lossless = true;
        // Every line is checked before anything is written, so a rejected definition leaves the
        // file untouched.
        text::encodeCp1252(l, &lossless);
        if (!lossless) {
            if (error)
                *error = QStringLiteral("El texto \"%1\" tiene caracteres que el archivo no puede guardar.")
                             .arg(l);
            return false;
        }
    }
    return saveAtomically(path, text::encodeLines(lines), error);
}

ContestDefinitionRead parseContestDefinition(const QStringList& lines) {
    ContestDefinitionRead r;
    // A file with more lines than required is accepted, and the extra lines are ignored.
    if (lines.size() < kContestDefinitionLineCount) {
        r.error = QStringLiteral("El archivo tiene %1 líneas y una definición de concurso tiene %2.")
                      .arg(lines.size())
                      .arg(kContestDefinitionLineCount);
        return r;
    }
    ContestDefinition& d = r.def;
    // The name is trimmed. The band and mode lines are kept raw for later use.
    d.name = lines[1].trimmed();
    d.bandLine = lines[3];
    d.modeLine = lines[5];
    // A blank band line leaves `bands` empty. Text that names no known band is an error.
    if (!d.bandLine.trimmed().isEmpty()) {
        d.bands = bandsFromLine(d.bandLine).items;
        if (d.bands.isEmpty()) {
            r.error = lineError(3, QStringLiteral("no nombra ninguna banda conocida"));
            return r;
        }
    }
    if (!d.modeLine.trimmed().isEmpty()) {
        d.modes = modesFromLine(d.modeLine).items;
        if (d.modes.isEmpty()) {
            r.error = lineError(5, QStringLiteral("no nombra ningún modo conocido"));
            return r;
        }
    }
    // Multip. DX accepts up to 4, and the other weights up to 3.
    static const WeightLine weights[] = {
        {7, "Puntos EA", 3, &ContestDefinition::puntosEA},
        {9, "Puntos DX", 3, &ContestDefinition::puntosDX},
        {11, "Multip. DX", 4, &ContestDefinition::multiDX},
        {13, "Mu.Matrícula", 3, &ContestDefinition::multiMatricula},
    };
    for (const WeightLine& w : weights) {
        int value = 0;
        const QString label = QString::fromUtf8(w.label);
        if (lines[w.line].trimmed().isEmpty()) {
            r.error = lineError(w.line, QStringLiteral("(%1) está vacía").arg(label));
            return r;
        }
        if (!decimalInteger(lines[w.line], &value) || value < 0 || value > w.max) {
            r.error =
                lineError(w.line, QStringLiteral("(%1) debe ser un número de 0 a %2").arg(label).arg(w.max));
            return r;
        }
        // Values are stored normalized, so " 03 " becomes "3".
        d.*w.field = QString::number(value);
    }
    for (int line : {15, 17}) {
        int value = 0;
        if (lines[line].trimmed().isEmpty()) {
            r.error = lineError(line, QStringLiteral("está vacía"));
            return r;
        }
        if (!decimalInteger(lines[line], &value)) {
            r.error = lineError(line, QStringLiteral("debe ser un número"));
            return r;
        }
        (line == 15 ? d.multiDistritos : d.numeral) = value == 1;
    }
    d.message = lines[19];
    // Any text other than blank, "0" or "1", such as "2", is kept as Other.
    const QString districts = lines[25].trimmed();
    if (districts.isEmpty())
        d.spanishDistricts = SpanishDistricts::Absent;
    else if (districts == QLatin1String("0"))
        d.spanishDistricts = SpanishDistricts::Off;
    else if (districts == QLatin1String("1"))
        d.spanishDistricts = SpanishDistricts::On;
    else
        d.spanishDistricts = SpanishDistricts::Other;
    // A weight that does not sort after "0" ("", "--", "0") means none.
    const QString weight = lines[27].trimmed();
    d.multiEA = QStringLiteral("0");
    // Without the Spanish districts the weight is "0" whatever the line says.
    const bool weightCounts =
        d.spanishDistricts == SpanishDistricts::On || d.spanishDistricts == SpanishDistricts::Other;
    // The comparison is ordinal. "-1" sorts before "0" and is skipped without an error, while "00"
    // sorts after it, parses, and is stored as "0".
    if (weightCounts && weight > QLatin1String("0")) {
        int value = 0;
        if (!decimalInteger(weight, &value) || value < 0 || value > 3) {
            r.error = lineError(27, QStringLiteral("(Multip. EA) debe ser un número de 0 a 3"));
            return r;
        }
        d.multiEA = QString::number(value);
    }
    // `ok` is set only after every line has passed.
    r.ok = true;
    return r;
}

ContestDefinitionRead readContestDefinition(const QString& path) {
    ContestDefinitionRead r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.error = QStringLiteral("No se pudo leer el archivo: ") + f.errorString();
        return r;
    }
    // The size is checked before any bytes are read.
    if (f.size() > kLargestFile) {
        r.error = QStringLiteral("El archivo es demasiado grande para ser una definición de concurso.");
        return r;
    }
    // The whole file is decoded and split into lines before parsing.
    return parseContestDefinition(text::splitLines(text::decodeUtf8OrCp1252(f.readAll())));
}

EntryListChoice bandsFromLine(const QString& line) {
    EntryListChoice c;
    if (line.trimmed().isEmpty()) {
        // A blank line offers every band with "40M" preselected. indexOf gives -1 if "40M" is
        // absent.
        c.items = contestDefinitionBandOrder();
        c.selected = c.items.indexOf(QStringLiteral("40M"));
        return c;
    }
    for (const QString& band : contestDefinitionBandOrder()) {
        // The result follows the definition order, not the line's order. Each band is listed once,
        // however often it appears.
        if (standsAsItem(line, bandLineItem(band))) c.items << band;
    }
    return c;
}

EntryListChoice modesFromLine(const QString& line) {
    EntryListChoice c;
    if (line.trimmed().isEmpty()) {
        // A blank line offers the log's full mode list with "SSB" preselected.
        c.items = logModeList();
        c.selected = c.items.indexOf(QStringLiteral("SSB"));
        return c;
    }
    for (const QString& mode : contestDefinitionModeOrder()) {
        const QString text = mode == QLatin1String("DIGITALVOICE") ? QStringLiteral("DVOICE") : mode;
        // Unlike bands, modes are found by plain substring, with no boundary check. A mode text
        // inside a longer word on the line is also taken.
        if (line.contains(text)) c.items << mode;
    }
    return c;
}

} // namespace zel
