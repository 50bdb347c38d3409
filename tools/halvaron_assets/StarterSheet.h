#pragma once
// The one sprite sheet the game needs from its first screen on, for an
// archive built without the packed sheets (a source tree of data alone): "Hud", with
// the frames "Pixel.png", the white pixel that stands in for every frame the
// game does not know (and that the interface scales and tints), and
// "Empty.png", a transparent pixel for entities that show nothing.

#include <string>

namespace assets {

class AssetSet;

// Adds "Hud.png" and "Hud.plist" to the set unless its sources gave a sheet
// of that name; false, with error set, when the picture cannot be made.
[[nodiscard]] bool addStarterSheet(AssetSet& set, std::string& error);

}  // namespace assets
