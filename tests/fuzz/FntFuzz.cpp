// Bitmap font descriptions (.fnt), text and binary.
//
// Oracle: a parsed description's character set holds every glyph it lists.
#include <cstdint>
#include <set>
#include <string>

#include "FuzzSupport.h"
#include "text/GXFontFNT.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzzsupport::writeScratch("font.fnt", data, size);
    gx::BMFontConfiguration* config = new gx::BMFontConfiguration();
    if (std::set<unsigned int>* characters = config->parseConfigFile(path)) {
        for (const auto& def : config->getFontDefs()) {
            fuzzsupport::require(characters->count(def.code) == 1, "every glyph is in the character set");
        }
        (void)config->description();
    }
    config->release();
    return 0;
}
