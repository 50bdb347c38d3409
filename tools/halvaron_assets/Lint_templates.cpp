// The linter's check of the templates that tile kinds and level styles name
// rather than the code by a literal of its own: the scene build's table of
// tile kinds built from one template each, and the entrances, whose template
// is the style letter of the level they lead to or stand in followed by
// "entrance" or "entranceDungeon". A template that is missing leaves a hole
// in the area and logs nothing, so this is where it shows.
#include <algorithm>

#include "area/AreaCreation.h"
#include "halvaron_assets/Lint_local.h"
#include "world/World.h"

namespace assets {
namespace lint {

namespace {

const char kTileTable[] = "src/area/AreaCreation.cpp";

// The entrance creator asks for these by exact key, without the shared or
// plain fallback: the overworld's way into a level and the dungeon's own way
// out of it.
const char* const kEntranceTemplates[] = {"entrance", "entranceDungeon"};

void checkTileTable(Run& run)
{
    for (const auto& entry : *kAutoEntities) {
        run.checkTemplate(entry.second, {"world", kTileTable, 0},
                          "tile kind " + std::to_string(entry.first) + "'s template \"" + entry.second + "\"");
    }
}

// Every level of a dungeon style is entered from the overworld and left by
// its own entrance, whichever of its styles' letters it shows.
void checkEntrances(Run& run)
{
    const TextFile& world = run.data(kWorldFile);
    std::vector<char> letters;
    for (const std::string& key : world.tree().query("attributes.dungeonStyles").getStrs(',')) {
        const ValTree& letter = world.tree().getChild(key).query("attributes.styleChar");
        const std::string& text = letter.getStr();
        if (text.empty() || std::find(letters.begin(), letters.end(), text[0]) != letters.end()) {
            continue;  // a style without a letter is the style check's finding
        }
        letters.push_back(text[0]);
        for (const char* name : kEntranceTemplates) {
            const std::string wanted = std::string(1, text[0]) + name;
            if (World::getEntityData(wanted).isNull()) {
                run.report("world", world.name(), world.lineOf(letter),
                           key + ": no template \"" + wanted + "\" for the entrances of its levels");
            }
        }
    }
}

}  // namespace

void checkNamedTemplates(Run& run)
{
    checkTileTable(run);
    if (run.data(kWorldFile).found()) {
        checkEntrances(run);
    }
}

}  // namespace lint
}  // namespace assets
