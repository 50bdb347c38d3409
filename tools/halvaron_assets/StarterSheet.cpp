#include "halvaron_assets/StarterSheet.h"

#include <vector>

#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/SheetPacker.h"

namespace assets {

bool addStarterSheet(AssetSet& set, std::string& error)
{
    const std::string sheet = std::string("Hud") + ".plist";
    if (set.has(sheet)) {
        return true;
    }
    // "Pixel.png" repeats: scaled up with linear filtering it stays white to
    // its edges. "Empty.png" is a transparent pixel.
    std::vector<ArtFrame> frames = {{"Empty.png", Picture(1, 1), false, "the starter sheet"},
                                    {"Pixel.png", Picture(1, 1), true, "the starter sheet"}};
    frames[1].picture.at(0, 0) = Rgba{255, 255, 255, 255};
    PackedSheet packed;
    std::string texture;
    if (!packSheet("Hud", frames, packed, error) || !encodePng(packed.page, texture, error)) {
        return false;
    }
    if (!set.add("Hud.png", std::move(texture), "the starter sheet") ||
        !set.add(sheet, sheetPlist(packed), "the starter sheet")) {
        error = set.error();
        return false;
    }
    return true;
}

}  // namespace assets
