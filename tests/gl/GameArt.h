#pragma once
// The game's own pictures for GL tests: the fonts as the build's archive
// holds them, and sprite sheets packed from the repository's art sources
// (once a program), written as "<name>.png" and "<name>.plist" into a
// test's folder.

#include <gtest/gtest.h>

#include <map>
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

// A packed sheet as its two files hold it.
struct PackedFiles {
    std::string png;
    std::string plist;
};

// Sheets packed from the same sources come out the same, and packing one
// under the sanitizers costs seconds (most of a cut-scene case's set-up):
// each is packed once per test program, by what it was packed from, and
// written afresh into every test's own folder.
inline std::map<std::string, PackedFiles>& packedSheets()
{
    static std::map<std::string, PackedFiles> packed;
    return packed;
}

inline void packFrames(const std::string& name, const std::vector<assets::ArtFrame>& frames, PackedFiles& files)
{
    std::string error;
    assets::PackedSheet sheet;
    ASSERT_TRUE(assets::packSheet(name, frames, sheet, error)) << error;
    ASSERT_TRUE(assets::encodePng(sheet.page, files.png, error)) << error;
    files.plist = assets::sheetPlist(sheet);
}

// Writes the sheet's files "<name>.png" and "<name>.plist" into the folder,
// packed by readFrames(palettes, frames) the first time the program asks
// for that key; with load, its frames join the frame cache.
template <typename ReadFrames>
void writeSheet(const std::string& folder, const std::string& name, const std::string& key, bool load,
                ReadFrames readFrames)
{
    auto found = packedSheets().find(key);
    if (found == packedSheets().end()) {
        assets::PaletteLibrary palettes(std::string(HALVARON_SOURCE_DIR) + "/assets/art/palettes");
        std::vector<assets::ArtFrame> frames;
        ASSERT_NO_FATAL_FAILURE(readFrames(palettes, frames));
        PackedFiles files;
        ASSERT_NO_FATAL_FAILURE(packFrames(name, frames, files));
        found = packedSheets().emplace(key, std::move(files)).first;
    }
    testsupport::writeFile(folder + "/" + name + ".png", found->second.png);
    testsupport::writeFile(folder + "/" + name + ".plist", found->second.plist);
    if (load) {
        gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile(folder + "/" + name + ".plist");
    }
}

// A sheet of some art files (paths under assets/art).
inline void packArtFiles(const std::string& folder, const std::string& name, const std::vector<std::string>& files,
                         bool load)
{
    std::string key = "files " + name;
    for (const std::string& file : files) {
        key += " " + file;
    }
    writeSheet(folder, name, key, load,
               [&files](assets::PaletteLibrary& palettes, std::vector<assets::ArtFrame>& frames) {
                   std::string error;
                   for (const std::string& file : files) {
                       const std::string text =
                           testsupport::readFile(std::string(HALVARON_SOURCE_DIR) + "/assets/art/" + file);
                       ASSERT_TRUE(assets::parseArt(text, file, palettes, frames, error)) << error;
                   }
               });
}

// A whole sheet folder of the game's art (assets/art/<name>).
inline void packSheetFolder(const std::string& folder, const std::string& name, bool load)
{
    writeSheet(folder, name, "folder " + name, load,
               [&name](assets::PaletteLibrary& palettes, std::vector<assets::ArtFrame>& frames) {
                   std::string error;
                   ASSERT_TRUE(assets::readSheetSources(std::string(HALVARON_SOURCE_DIR) + "/assets/art/" + name,
                                                        palettes, frames, error))
                       << error;
               });
}

}  // namespace gltest
