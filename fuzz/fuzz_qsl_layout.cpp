// The QSL card design file (vudidoze.prt): any file loads, damaged lines taking their
// defaults, and a design written and read again is the same design.
#include "fuzz_support.h"
#include "platform/text_codec.h"
#include "printing/qsl_layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const QStringList lines = text::splitLines(text::decodeCp1252(fuzz::bytesOf(data, size)));
    const QslLayoutRead r = decodeQslLayout(lines);
    FUZZ_CHECK(r.layout.places.size() == kQslElementCount);
    FUZZ_CHECK(r.layout.fontIndex >= 0 && r.layout.fontIndex < 3);
    FUZZ_CHECK(r.layout.colorIndex >= 0 && r.layout.colorIndex < 3);
    FUZZ_CHECK(r.layout.cardSize >= 0 && r.layout.cardSize < 2);
    // What the file's lines cannot carry (line breaks) never comes out of one.
    const QStringList written = encodeQslLayout(r.layout, QslWriter::Cerrar, true);
    const QslLayoutRead back =
        decodeQslLayout(text::splitLines(text::decodeCp1252(text::encodeLines(written))));
    FUZZ_CHECK(back.layout.places == r.layout.places);
    FUZZ_CHECK(back.layout.customText == r.layout.customText);
    FUZZ_CHECK(back.layout.cardPath == r.layout.cardPath);
    return 0;
}
