// Macro set files (.zmc): whatever loads is the same after a write and a second read, and
// a damaged line never leaves a macro without its caption, text or colours.
#include "fuzz_support.h"
#include "radio/digital/macro_set_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const MacroSet base = MacroSet::defaults();
    const MacroSetFileRead r =
        readMacroSetFile(fuzz::writeScratch(QStringLiteral("juego.zmc"), fuzz::bytesOf(data, size)), base);
    if (!r.ok) return 0;
    const MacroSet& set = r.read.set;
    FUZZ_CHECK(set.captions.size() == kMacroCount && set.texts.size() == kMacroCount);
    FUZZ_CHECK(set.panels.size() == kMacroCount && set.fonts.size() == kMacroCount);
    for (const QString& c : set.captions)
        FUZZ_CHECK(!c.contains(QLatin1Char('\n')) && !c.contains(QLatin1Char('\r')));
    const QString copy = fuzz::scratch() + QStringLiteral("/copia.zmc");
    if (!writeMacroSetFile(copy, set)) return 0;
    const MacroSetFileRead back = readMacroSetFile(copy, base);
    FUZZ_CHECK(back.ok && back.read.complete());
    FUZZ_CHECK(back.read.set == set);
    return 0;
}
