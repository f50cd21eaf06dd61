// Promotion phrase files (.zpr): the lines read survive a write and a second read.
#include "fuzz_support.h"
#include "radio/promotion/promotion_macros.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const PromotionFileRead r =
        readPromotionFile(fuzz::writeScratch(QStringLiteral("frases.zpr"), fuzz::bytesOf(data, size)));
    if (!r.ok) return 0;
    FUZZ_CHECK(r.lines.size() <= kPromotionFileLines);
    for (const QString& line : r.lines)
        FUZZ_CHECK(!line.contains(QLatin1Char('\n')) && !line.contains(QLatin1Char('\r')));
    if (!r.complete()) return 0;
    const QString copy = fuzz::scratch() + QStringLiteral("/copia.zpr");
    if (!writePromotionFile(copy, r.lines)) return 0;
    const PromotionFileRead back = readPromotionFile(copy);
    FUZZ_CHECK(back.ok && back.lines == r.lines);
    return 0;
}
