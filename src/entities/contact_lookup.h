#pragma once
// What the "Contacto Actual" panel shows for a call, and the entity columns a QSO gets.
// Everything here is plain computation on values captured beforehand, so it may run on
// a worker thread.
#include "entities/distance_texts.h"
#include "entities/entity_tables.h"
#include "entities/geometry.h"

#include <QDateTime>
#include <QString>

namespace zel {

// The look-up of one call for the panel: entity (or 11-metre division), then locator,
// distance and bearings from the own station. The locator cell of the QSO's row, when it
// holds 4 or 6 characters, wins over the entity's own locator.
class TDameDatosLocal {
  public:
    TDameDatosLocal(int ARow, const QString& ABand, const QString& ACall);

    void Execute();

    // Inputs, captured on the user-interface thread before the work starts.
    int FRow = 0;
    QString FCall;
    QString FBand;
    QString FRowLocator;
    GeoPoint FOwnPosition{kFallbackOwnLatitude, kFallbackOwnLongitude};
    EntityTables FTables;

    // Results ("--" where the distance part has nothing).
    QString FPrefijo, FNombre, FItu, FCq, FConti, FLocator, FDxcc, FHuso;
    QString FDistancia, FAzimIni, FAzimFin, FAzimMed;
    // Set when the entity's stored position is not a number.
    QString FError;
};

// Texts of the panel's twelve value labels; "--" for anything unknown.
struct ContactPanelTexts {
    QString prefix = QStringLiteral("--");         // Label1
    QString name = QStringLiteral("--");           // Label2
    QString itu = QStringLiteral("--");            // Label3
    QString cq = QStringLiteral("--");             // Label4
    QString continent = QStringLiteral("--");      // Label5
    QString dxcc = QStringLiteral("--");           // Label22
    QString localTime = QStringLiteral("--");      // Label28
    QString locator = QStringLiteral("--");        // Label6
    QString distance = QStringLiteral("--");       // Label7
    QString initialBearing = QStringLiteral("--"); // Label8
    QString finalBearing = QStringLiteral("--");   // Label24
    QString meanBearing = QStringLiteral("--");    // Label26

    bool operator==(const ContactPanelTexts&) const = default;
};

ContactPanelTexts panelTextsFor(const TDameDatosLocal& lookup, const QDateTime& utc);

// The four cells a new or edited QSO gets in its entity columns, from a look-up of the
// call being saved: colDXCC, colContinente, colCQ, colITU, each "--" when unknown.
struct EntityColumns {
    QString dxcc;
    QString continent;
    QString cq;
    QString itu;

    QStringList cells() const { return {dxcc, continent, cq, itu}; }
};
EntityColumns entityColumnsFor(const EntityTables& tables, const QString& call, const QString& band);

} // namespace zel
