// The game's own data readers on text it reads from the archive, chosen by
// the input's first byte: the strings table, the story script's nodes, and
// the world data (with the shipped entity, foe and seed files beside it).
#include <cstdint>
#include <filesystem>
#include <string>

#include "FuzzSupport.h"
#include "base/ValTree.h"
#include "flow/StoryNode.h"
#include "platform/GXFileUtils.h"
#include "play/Game.h"
#include "world/World.h"

namespace {

void strings(const uint8_t* data, size_t size)
{
    fuzzsupport::writeScratch("Strings-en.txt", data, size);
    gx::FileUtils::getInstance()->purgeCachedEntries();
    Game::loadStrings("en");
    ValTree tree;
    tree.parseData(std::string(reinterpret_cast<const char*>(data), size));
    for (const ValTree& entry : tree) {
        (void)Game::getLocalizedString(entry.getKey());
    }
}

void story(const uint8_t* data, size_t size)
{
    ValTree tree;
    tree.parseData(std::string(reinterpret_cast<const char*>(data), size));
    for (const ValTree& node : tree) {
        StoryNode parsed;
        parsed.parse(node);
    }
}

void world(const uint8_t* data, size_t size)
{
    fuzzsupport::writeScratch("World.txt", data, size);
    gx::FileUtils::getInstance()->purgeCachedEntries();
    World::clearWorld();
    World::init();
    World::clearWorld();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The shipped data files the readers look for beside the one fuzzed.
    const std::filesystem::path shipped = std::filesystem::path(HALVARON_SOURCE_DIR) / "assets" / "data";
    for (const auto& entry : std::filesystem::directory_iterator(shipped)) {
        if (entry.is_regular_file()) {
            std::filesystem::copy_file(entry.path(), std::filesystem::path(fuzzsupport::scratchDir()) /
                                                         entry.path().filename());
        }
    }
    gx::FileUtils::getInstance()->setSearchPaths({fuzzsupport::scratchDir() + "/"});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > (1u << 18)) {
        return 0;
    }
    switch (data[0] % 3) {
    case 0: strings(data + 1, size - 1); break;
    case 1: story(data + 1, size - 1); break;
    default: world(data + 1, size - 1); break;
    }
    return 0;
}
