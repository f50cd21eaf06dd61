/*
 * Fills a TDameDatosLocal from the entity tables and the distance texts. Its results then become
 * the panel's label texts and the entity cells of a saved QSO, with "--" wherever a value is
 * empty.
 */
#include "entities/contact_lookup.h"

#include "entities/entity_time.h"

namespace zel {

namespace {
QString orDashes(const QString& text) {
    return text.isEmpty() ? QStringLiteral("--") : text;
}
bool hasLocatorLength(const QString& text) {
    return text.size() == 4 || text.size() == 6;
}
} // namespace

// The call is upper-cased once here, so Execute always looks it up in that form.
TDameDatosLocal::TDameDatosLocal(int ARow, const QString& ABand, const QString& ACall)
    : FRow(ARow), FCall(ACall.toUpper()), FBand(ABand) {}

void TDameDatosLocal::Execute() {
    const datosindi d = FTables.lookUp(FCall, FBand, &FError);
    FPrefijo = d.prefijo;
    FNombre = d.nombre;
    FItu = d.itu;
    FCq = d.cq;
    FConti = d.conti;
    FDxcc = d.dxcc;
    FHuso = d.huso;

    // The row's locator is used when, after trimming, it has 4 or 6 characters; otherwise the
    // entity's locator is used. A 3-character row cell falls back to the entity's locator. If that
    // one has neither length either, all five locator and distance fields become "--" and no
    // distance is worked out.
    const QString rowLocator = FRowLocator.trimmed();
    const QString chosen = hasLocatorLength(rowLocator) ? rowLocator : d.locator.trimmed();
    if (!hasLocatorLength(chosen)) {
        FLocator = FDistancia = FAzimIni = FAzimFin = FAzimMed = QStringLiteral("--");
        return;
    }
    FLocator = chosen.toUpper();
    const DistanceTexts t = damedistancia(FLocator, FOwnPosition);
    FDistancia = t.distance;
    FAzimIni = t.initialBearing;
    FAzimFin = t.finalBearing;
    FAzimMed = t.meanBearing;
}

ContactPanelTexts panelTextsFor(const TDameDatosLocal& lookup, const QDateTime& utc) {
    ContactPanelTexts t;
    t.prefix = orDashes(lookup.FPrefijo);
    t.name = orDashes(lookup.FNombre);
    t.itu = orDashes(lookup.FItu);
    t.cq = orDashes(lookup.FCq);
    t.continent = orDashes(lookup.FConti);
    t.dxcc = orDashes(lookup.FDxcc);
    // Local time is worked out only when the entity has a time-zone value. An empty result from
    // that still shows "--".
    t.localTime = lookup.FHuso.isEmpty() ? QStringLiteral("--") : orDashes(damehoralocal(lookup.FHuso, utc));
    t.locator = orDashes(lookup.FLocator);
    t.distance = orDashes(lookup.FDistancia);
    t.initialBearing = orDashes(lookup.FAzimIni);
    t.finalBearing = orDashes(lookup.FAzimFin);
    t.meanBearing = orDashes(lookup.FAzimMed);
    return t;
}

EntityColumns entityColumnsFor(const EntityTables& tables, const QString& call, const QString& band) {
    // No error text is passed to this look-up, so a bad stored position is not reported from here.
    const datosindi d = tables.lookUp(call.toUpper(), band);
    return {orDashes(d.dxcc), orDashes(d.conti), orDashes(d.cq), orDashes(d.itu)};
}

} // namespace zel
