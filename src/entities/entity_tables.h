#pragma once
// The three read-only tables installed with the program: entities (dxfile.dat), 11-metre
// divisions (divisiones.csv) and DX cluster names (dxclist.qdx). Each loads on its own:
// a missing division table does not cost the entity look-ups.
//
// The tables never change once loaded, and a copy of EntityTables shares them: a worker
// thread takes a copy and reads it without a lock.
#include "entities/entity_record.h"
#include "entities/prefix_index.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

namespace zel {

class AppPaths;

// Columns of an entity row.
enum EntityField {
    entNombre = 0,
    entCq,
    entItu,
    entConti,
    entLatitud,  // north positive
    entLongitud, // WEST positive
    entHuso,     // hours, WEST positive (UTC+1 is stored as -1)
    entDxcc,
    entPrefijo,
    kEntityFieldCount
};
using EntityRow = std::array<QString, kEntityFieldCount>;
// division number, name, continent, locator
using DivisionRow = std::array<QString, 4>;
using ClusterRow = std::array<QString, 3>;

// One line of each file. Lines missing separators give empty fields for what is missing;
// no line makes loading fail.
EntityRow parseEntityLine(const QString& line);
DivisionRow parseDivisionLine(const QString& line);
ClusterRow parseClusterLine(const QString& line);

// "-" removed when present, otherwise put in front: turns a west-positive value east
// positive ("5.5" -> "-5.5", "-1" -> "1", "0" -> "-0"). Empty stays empty.
QString turnSign(const QString& text);

// Division number of an 11-metre callsign: the leading digits among its first three
// characters ("14AT001" -> 14, "161PL" -> 161, "1A" -> 1); 0 when it starts otherwise.
int damedivision(const QString& call);

class EntityTables {
  public:
    struct LoadResult {
        bool ok = false;
        QString error; // Spanish, ready to show
    };

    // Each replaces only its own table, and only when the file could be read.
    LoadResult loadEntities(const QString& path);
    LoadResult loadDivisions(const QString& path);
    LoadResult loadClusters(const QString& path);

    void setEntityLines(const QStringList& lines);
    void setDivisionLines(const QStringList& lines);
    void setClusterLines(const QStringList& lines);

    bool hasEntities() const { return entities_ && !entities_->rows.isEmpty(); }
    int entityRowCount() const { return entities_ ? int(entities_->rows.size()) : 0; }
    const EntityRow& entityRow(int row) const { return entities_->rows.at(row); }
    int divisionRowCount() const { return divisions_ ? int(divisions_->rows.size()) : 0; }
    const DivisionRow& divisionRow(int row) const { return divisions_->rows.at(row); }
    int clusterRowCount() const { return clusters_ ? int(clusters_->rows.size()) : 0; }
    const ClusterRow& clusterRow(int row) const { return clusters_->rows.at(row); }
    // Column 0 of the cluster list: the names the cluster window offers.
    QStringList clusterNames() const;

    // Row of the longest prefix matching `call` (leading 5 down to 1 characters, without
    // regard to case); -1 when none.
    int findDxccRow(const QString& call) const;
    // First entity row whose name equals `name`, ignoring case and blanks; -1.
    int findEntityByName(const QString& name) const;
    // Last division row whose number equals `division`; -1.
    int findDivisionRow(const QString& division) const;

    // Longest-prefix look-up for the log window: latitude, longitude and UTC offset east
    // positive, locator of the entity's position. A position that is not a number leaves
    // the locator empty and sets `error`.
    datosindi damedatosdxcc(const QString& call, QString* error = nullptr) const;
    // 11-metre look-up by division number.
    datosindi damedatoscb(const QString& call) const;
    // `damedatoscb` for the band "11M", `damedatosdxcc` for any other.
    datosindi lookUp(const QString& call, const QString& band, QString* error = nullptr) const;

    // Look-up for imported rows: position and offset as stored (west positive), no locator.
    datosindi lookUpAsStored(const QString& call) const;
    // Look-up for DX cluster spots: position and offset as stored, locator from the
    // stored latitude and the negated stored longitude.
    datosindi lookUpForCluster(const QString& call, QString* error = nullptr) const;

  private:
    // What a look-up returns beyond the stored cells, worked out once at load.
    struct Derived {
        QString longitudeEast;
        QString offsetEast;
        QString locator;       // empty when the position is not a number
        QString positionError; // the reason, when it is not
    };
    struct Entities {
        QList<EntityRow> rows;
        QList<Derived> derived;
        PrefixIndex prefixes;
        QHash<QString, int> byName;
    };
    struct Divisions {
        QList<DivisionRow> rows;
        QHash<QString, int> byNumber;
    };
    struct Clusters {
        QList<ClusterRow> rows;
    };

    datosindi storedRecord(int row) const;

    std::shared_ptr<const Entities> entities_;
    std::shared_ptr<const Divisions> divisions_;
    std::shared_ptr<const Clusters> clusters_;
};

bool isCbBand(const QString& band);

} // namespace zel
