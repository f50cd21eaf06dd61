#include "entities/entity_tables.h"

#include "entities/geometry.h"
#include "platform/text_codec.h"

#include <QFileInfo>

namespace zel {

namespace {

QString withoutBlanks(QString text) {
    return text.remove(QLatin1Char(' '));
}

QString nameKey(const QString& name) {
    return withoutBlanks(name).toUpper();
}

// Splits `line` at the first N-1 separators searched from the start; the last field is
// the rest of the line. A field whose separator is missing runs to the end of the line
// and the fields after it stay empty.
template <std::size_t N> std::array<QString, N> splitFields(const QString& line, QChar separator) {
    std::array<QString, N> out;
    qsizetype from = 0;
    for (std::size_t i = 0; i < N; ++i) {
        const qsizetype at = (i + 1 < N) ? line.indexOf(separator, from) : -1;
        if (at < 0) {
            out[i] = line.mid(from);
            break;
        }
        out[i] = line.mid(from, at - from);
        from = at + 1;
    }
    return out;
}

QString readFailure(const QString& path, const QString& reason) {
    return QStringLiteral("%1 (%2)").arg(reason, QFileInfo(path).fileName());
}

// Reads a table file whole; a missing or unreadable file is an error text.
text::ReadResult readTable(const QString& path) {
    text::ReadResult r;
    if (path.isEmpty() || !QFileInfo::exists(path)) {
        r.error = QStringLiteral("no se encuentra el archivo");
        return r;
    }
    r = text::readLines(path);
    if (!r.ok) r.error = readFailure(path, QStringLiteral("no se puede leer el archivo"));
    return r;
}

QString fullPrecision(double value) {
    return QString::number(value, 'g', 15);
}

} // namespace

EntityRow parseEntityLine(const QString& line) {
    // Eight ':' separators; the prefix runs to the first ';' after the last of them.
    const auto head = splitFields<kEntityFieldCount>(line, QLatin1Char(':'));
    EntityRow row;
    row[entNombre] = head[entNombre];
    for (int i = entCq; i < entPrefijo; ++i)
        row[i] = withoutBlanks(head[i]);
    QString prefix = head[entPrefijo];
    const qsizetype end = prefix.indexOf(QLatin1Char(';'));
    if (end >= 0) prefix.truncate(end);
    row[entPrefijo] = withoutBlanks(prefix).remove(QLatin1Char('\t'));
    return row;
}

DivisionRow parseDivisionLine(const QString& line) {
    auto f = splitFields<4>(line, QLatin1Char(','));
    for (auto& field : f)
        field = withoutBlanks(field);
    f[3] = f[3].left(6);
    return f;
}

ClusterRow parseClusterLine(const QString& line) {
    auto f = splitFields<3>(line, QLatin1Char(';'));
    // The third field ends at its own ';'; anything after it is not ours.
    const qsizetype end = f[2].indexOf(QLatin1Char(';'));
    if (end >= 0) f[2].truncate(end);
    return f;
}

QString turnSign(const QString& text) {
    if (text.isEmpty()) return text;
    if (text.contains(QLatin1Char('-'))) return QString(text).remove(QLatin1Char('-'));
    return QLatin1Char('-') + text;
}

int damedivision(const QString& call) {
    int value = 0;
    for (qsizetype i = 0; i < qMin<qsizetype>(3, call.size()); ++i) {
        const QChar c = call[i];
        if (c < u'0' || c > u'9') break;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

bool isCbBand(const QString& band) {
    return band.trimmed().compare(QLatin1String("11M"), Qt::CaseInsensitive) == 0;
}

// --- loading -----------------------------------------------------------------------

void EntityTables::setEntityLines(const QStringList& lines) {
    auto data = std::make_shared<Entities>();
    data->rows.reserve(lines.size());
    data->derived.reserve(lines.size());
    QStringList prefixes;
    prefixes.reserve(lines.size());
    for (const QString& line : lines) {
        const int row = int(data->rows.size());
        const EntityRow e = parseEntityLine(line);
        Derived x;
        x.longitudeEast = turnSign(e[entLongitud].trimmed());
        x.offsetEast = turnSign(e[entHuso]);
        const auto lat = parseDecimal(e[entLatitud].trimmed());
        const auto lon = parseDecimal(x.longitudeEast);
        if (!lat)
            x.positionError = QStringLiteral("Latitud inválida en Form2.StringGrid1 fila %1: '%2'")
                                  .arg(row)
                                  .arg(e[entLatitud].trimmed());
        else if (!lon)
            x.positionError = QStringLiteral("Longitud inválida en Form2.StringGrid1 fila %1: '%2'")
                                  .arg(row)
                                  .arg(x.longitudeEast);
        else
            x.locator = latlong_to_maidenhead(*lon, *lat);
        prefixes.append(e[entPrefijo]);
        const QString key = nameKey(e[entNombre]);
        if (!key.isEmpty() && !data->byName.contains(key)) data->byName.insert(key, row);
        data->rows.append(e);
        data->derived.append(std::move(x));
    }
    data->prefixes.build(prefixes);
    entities_ = std::move(data);
}

void EntityTables::setDivisionLines(const QStringList& lines) {
    auto data = std::make_shared<Divisions>();
    data->rows.reserve(lines.size());
    for (const QString& line : lines) {
        data->rows.append(parseDivisionLine(line));
        data->byNumber.insert(data->rows.last()[0], int(data->rows.size()) - 1); // the last row wins
    }
    divisions_ = std::move(data);
}

void EntityTables::setClusterLines(const QStringList& lines) {
    auto data = std::make_shared<Clusters>();
    data->rows.reserve(lines.size());
    for (const QString& line : lines)
        data->rows.append(parseClusterLine(line));
    clusters_ = std::move(data);
}

EntityTables::LoadResult EntityTables::loadEntities(const QString& path) {
    const auto r = readTable(path);
    if (!r.ok) return {false, r.error};
    bool anyPrefix = false;
    for (const QString& line : r.lines)
        anyPrefix = anyPrefix || !parseEntityLine(line)[entPrefijo].isEmpty();
    if (!anyPrefix) return {false, QStringLiteral("el archivo no contiene ningún prefijo")};
    setEntityLines(r.lines);
    return {true, {}};
}

EntityTables::LoadResult EntityTables::loadDivisions(const QString& path) {
    const auto r = readTable(path);
    if (!r.ok) return {false, r.error};
    setDivisionLines(r.lines);
    return {true, {}};
}

EntityTables::LoadResult EntityTables::loadClusters(const QString& path) {
    const auto r = readTable(path);
    if (!r.ok) return {false, r.error};
    setClusterLines(r.lines);
    return {true, {}};
}

QStringList EntityTables::clusterNames() const {
    QStringList names;
    for (int i = 0; i < clusterRowCount(); ++i)
        names << clusterRow(i)[0];
    return names;
}

// --- look-ups ------------------------------------------------------------------------

int EntityTables::findDxccRow(const QString& call) const {
    return entities_ ? entities_->prefixes.find(call) : -1;
}

int EntityTables::findEntityByName(const QString& name) const {
    if (!entities_) return -1;
    return entities_->byName.value(nameKey(name), -1);
}

int EntityTables::findDivisionRow(const QString& division) const {
    if (!divisions_) return -1;
    return divisions_->byNumber.value(division, -1);
}

datosindi EntityTables::storedRecord(int row) const {
    const EntityRow& e = entityRow(row);
    datosindi d;
    d.prefijo = e[entPrefijo];
    d.nombre = e[entNombre];
    d.itu = e[entItu];
    d.cq = e[entCq];
    d.conti = e[entConti];
    d.lati = e[entLatitud];
    d.longi = e[entLongitud];
    d.huso = e[entHuso];
    d.dxcc = e[entDxcc];
    return d;
}

datosindi EntityTables::damedatosdxcc(const QString& call, QString* error) const {
    if (error) error->clear();
    const int row = findDxccRow(call);
    if (row < 0) return {};
    const Derived& x = entities_->derived.at(row);
    datosindi d = storedRecord(row);
    d.lati = d.lati.trimmed();
    d.longi = x.longitudeEast;
    d.huso = x.offsetEast;
    d.locator = x.locator;
    if (error) *error = x.positionError;
    return d;
}

datosindi EntityTables::damedatoscb(const QString& call) const {
    // A call that does not begin with a division number (an amateur call worked on 11
    // metres) has no division: it is left unknown rather than taken as division 0.
    const int number = damedivision(call);
    const QString division = number > 0 ? QString::number(number) : QString();
    datosindi d;
    d.dxcc = division;
    d.prefijo = division;
    d.nombre = QStringLiteral("N/A");
    d.conti = QStringLiteral("N/A");
    d.itu = QStringLiteral("N/A");
    d.cq = QStringLiteral("N/A");
    const int divRow = findDivisionRow(division);
    if (divRow >= 0) {
        const DivisionRow& r = divisionRow(divRow);
        d.nombre = r[1];
        d.conti = r[2];
        d.locator = r[3];
    }
    const GeoPoint centre = maidenhead_to_latlong(d.locator).value_or(GeoPoint{});
    d.lati = fullPrecision(centre.latitude);
    d.longi = fullPrecision(centre.longitude);
    const int entity = findEntityByName(d.nombre);
    if (entity >= 0) {
        const EntityRow& e = entityRow(entity);
        d.itu = e[entItu];
        d.cq = e[entCq];
        d.huso = turnSign(e[entHuso]);
    }
    return d;
}

datosindi EntityTables::lookUp(const QString& call, const QString& band, QString* error) const {
    return isCbBand(band) ? damedatoscb(call) : damedatosdxcc(call, error);
}

datosindi EntityTables::lookUpAsStored(const QString& call) const {
    const int row = findDxccRow(call);
    return row < 0 ? datosindi{} : storedRecord(row);
}

datosindi EntityTables::lookUpForCluster(const QString& call, QString* error) const {
    if (error) error->clear();
    const int row = findDxccRow(call);
    if (row < 0) return {};
    // The locator of the stored latitude and the negated stored longitude: the one
    // worked out at load.
    datosindi d = storedRecord(row);
    d.locator = entities_->derived.at(row).locator;
    if (error) *error = entities_->derived.at(row).positionError;
    return d;
}

} // namespace zel
