/*
 * Finds font files through fontconfig: start and stop bracket the library's use, and fileFor turns
 * a family name into the path of the best match, or an empty string.
 */
#include "platform/GXBitmapDC.h"

#include <fontconfig/fontconfig.h>

namespace gx {
namespace systemfonts {

void start()
{
    FcInit();
}

void stop()
{
    FcFini();
}

std::string fileFor(const std::string& family)
{
    std::string path;
    FcPattern* pattern =
        FcPatternBuild(nullptr, FC_FAMILY, FcTypeString, reinterpret_cast<const FcChar8*>(family.c_str()), nullptr);
    if (pattern == nullptr) {
        return path;
    }
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcChar8* file = nullptr;
    if (match != nullptr && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        // The string belongs to the match pattern, so it is copied before the pattern is
        // destroyed.
        path = reinterpret_cast<const char*>(file);
    }
    if (match != nullptr) {
        FcPatternDestroy(match);
    }
    FcPatternDestroy(pattern);
    return path;
}

std::string fallbackFile()
{
    return "/usr/share/fonts/truetype/freefont/FreeSerif.ttf";
}

}  // namespace systemfonts
}  // namespace gx
