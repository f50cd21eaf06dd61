// Label sheet templates (.lab): element names never leave the templates' folder, and a
// template read back is the same template.
#include "fuzz_support.h"
#include "platform/app_paths.h"
#include "printing/label_sheet.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zel;
    const LabelTemplateFile t = parseLabelTemplate(fuzz::bytesOf(data, size));
    if (!t.ok) {
        FUZZ_CHECK(!t.error.isEmpty());
        return 0;
    }
    for (const LabelElement& e : t.elements)
        FUZZ_CHECK(isBareFileName(e.file));
    const LabelTemplateFile back = parseLabelTemplate(encodeLabelTemplate(t.elements));
    FUZZ_CHECK(back.ok && back.elements.size() == t.elements.size());
    for (qsizetype i = 0; i < t.elements.size(); ++i)
        FUZZ_CHECK(back.elements[i].file == t.elements[i].file &&
                   back.elements[i].offset == t.elements[i].offset);
    return 0;
}
