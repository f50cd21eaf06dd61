// Contest definition files (.cso): what reads is written back with the same contest, and
// a file the program wrote reads back as itself.
#include "contest/definitions/contest_definition.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const ContestDefinitionRead r =
        readContestDefinition(fuzz::writeScratch(QStringLiteral("concurso.cso"), fuzz::bytesOf(data, size)));
    if (!r.ok) {
        FUZZ_CHECK(!r.error.isEmpty());
        return 0;
    }
    // A hand-made file may say more than the editor shows (a districts line that is
    // neither "0" nor "1" is written back unticked), so the first write may normalise it;
    // from then on a file the program wrote reads back as exactly what was written.
    const QString copy = fuzz::scratch() + QStringLiteral("/copia.cso");
    if (!writeContestDefinition(copy, r.def))
        return 0; // a text Windows-1252 cannot store is refused, nothing written
    const ContestDefinitionRead written = readContestDefinition(copy);
    FUZZ_CHECK(written.ok);
    FUZZ_CHECK(written.def.name == r.def.name && written.def.bands == r.def.bands &&
               written.def.modes == r.def.modes);
    FUZZ_CHECK(written.def.puntosEA == r.def.puntosEA && written.def.puntosDX == r.def.puntosDX);
    FUZZ_CHECK(written.def.message == r.def.message && written.def.numeral == r.def.numeral);
    FUZZ_CHECK(writeContestDefinition(copy, written.def));
    const ContestDefinitionRead again = readContestDefinition(copy);
    FUZZ_CHECK(again.ok && again.def == written.def);
    FUZZ_CHECK(contestDefinitionLines(again.def) == contestDefinitionLines(written.def));
    return 0;
}
