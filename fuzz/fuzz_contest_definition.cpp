// Contest definition files (.cso): a definition that reads, written and read again, is
// the same definition.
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
    const QString copy = fuzz::scratch() + QStringLiteral("/copia.cso");
    if (!writeContestDefinition(copy, r.def))
        return 0; // a text Windows-1252 cannot store is refused, nothing written
    const ContestDefinitionRead back = readContestDefinition(copy);
    FUZZ_CHECK(back.ok);
    FUZZ_CHECK(back.def == r.def);
    return 0;
}
