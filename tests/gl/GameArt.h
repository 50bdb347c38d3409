#pragma once
// The game's own pictures for GL tests: the fonts as the build's archive
// holds them, and sprite sheets packed from the repository's art sources,
// written as "<name>.png" and "<name>.plist" into a test's folder.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "halvaron_assets/ArtSource.h"
#include "halvaron_assets/SheetBuilder.h"
#include "halvaron_assets/SheetPacker.h"
#include "scene/GXSpriteFrameCache.h"

namespace gltest {

inline void unpackFonts(const std::string& folder)
{
    const std::string archive = std::string(HALVARON_BINARY_DIR) + "/Assets.zp";
    ASSERT_EQ(testsupport::runCommand("cd '" + folder + "' && unzip -q -j '" + archive +
                                      "' 'Assets/Textures/Font*' 'Assets/Textures/AlienFont*' "
                                      "'Assets/Textures/SmallFont*' 'Assets/Textures/ume_24*' "
                                      "'Assets/Textures/source_han_sans_32*'"),
              0);
}

// Packs the frames into the sheet's files in the folder; with load, its
// frames join the frame cache.
inline void writeSheet(const std::string& folder, const std::string& name, const std::vector<assets::ArtFrame>& frames,
                       bool load)
{
    std::string error;
    assets::PackedSheet sheet;
    ASSERT_TRUE(assets::packSheet(name, frames, sheet, error)) << error;
    std::string png;
    ASSERT_TRUE(assets::encodePng(sheet.page, png, error)) << error;
    testsupport::writeFile(folder + "/" + name + ".png", png);
    testsupport::writeFile(folder + "/" + name + ".plist", assets::sheetPlist(sheet));
    if (load) {
        gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(folder + "/" + name + ".plist");
    }
}

// A sheet of some art files (paths under assets/art).
inline void packArtFiles(const std::string& folder, const std::string& name, const std::vector<std::string>& files,
                         bool load)
{
    assets::PaletteLibrary palettes(std::string(HALVARON_SOURCE_DIR) + "/assets/art/palettes");
    std::vector<assets::ArtFrame> frames;
    std::string error;
    for (const std::string& file : files) {
        const std::string text = testsupport::readFile(std::string(HALVARON_SOURCE_DIR) + "/assets/art/" + file);
        ASSERT_TRUE(assets::parseArt(text, file, palettes, frames, error)) << error;
    }
    writeSheet(folder, name, frames, load);
}

// A whole sheet folder of the game's art (assets/art/<name>).
inline void packSheetFolder(const std::string& folder, const std::string& name, bool load)
{
    assets::PaletteLibrary palettes(std::string(HALVARON_SOURCE_DIR) + "/assets/art/palettes");
    std::vector<assets::ArtFrame> frames;
    std::string error;
    ASSERT_TRUE(assets::readSheetSources(std::string(HALVARON_SOURCE_DIR) + "/assets/art/" + name, palettes, frames,
                                         error))
        << error;
    writeSheet(folder, name, frames, load);
}

}  // namespace gltest
