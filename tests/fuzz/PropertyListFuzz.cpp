// Property lists and the sprite sheets made of them: the dictionary reader,
// its writer, and the sheet reader's frames (every sheet format, aliases,
// polygon meshes, nine-patch names) on a texture of its own.
//
// Oracle: write, read, write is a fixed point for the dictionary (as a
// value: its keys have no order).
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "platform/GXFileUtils.h"
#include "renderer/GXTexture2D.h"
#include "scene/GXSpriteFrameCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20)) {
        return 0;
    }
    gx::FileUtils* files = gx::FileUtils::getInstance();
    gx::ValueMap map = files->getValueMapFromData(reinterpret_cast<const char*>(data), static_cast<int>(size));

    // Dictionaries keep no key order, so the lists are compared as values.
    const std::string path = fuzzsupport::scratchDir() + "/sheet.plist";
    if (files->writeValueMapToFile(map, path)) {
        const std::string first = fuzzsupport::readFile(path);
        gx::ValueMap again = files->getValueMapFromData(first.data(), static_cast<int>(first.size()));
        fuzzsupport::require(files->writeValueMapToFile(again, path), "a written list writes again");
        const std::string second = fuzzsupport::readFile(path);
        const gx::ValueMap third = files->getValueMapFromData(second.data(), static_cast<int>(second.size()));
        fuzzsupport::require(gx::Value(third) == gx::Value(again), "write, read, write is a fixed point");
    }

    static gx::Texture2D* texture = new gx::Texture2D();
    gx::SpriteFrameCache* cache = gx::SpriteFrameCache::getInstance();
    cache->addSpriteFramesWithDictionary(map, texture);
    cache->removeSpriteFrames();
    return 0;
}
