// The linter's check of the level styles of World.txt: every key the world
// creation, the tile passes, the scene build and the music read is there for
// every style, and every word is one its reader knows. A missing key reads as
// empty or 0 in the game, which silently gives a level the wrong walls, no
// background or ground, or a dungeon of no rooms; this is where it shows.
#include <algorithm>
#include <cctype>

#include "base/Constants.h"
#include "base/Kit_parse.h"
#include "base/Words.h"
#include "halvaron_assets/Lint_local.h"

namespace assets {
namespace lint {

namespace {

struct StyleKey {
    const char* path;                        // below the style record
    std::vector<std::string> words;          // the accepted texts; empty: any non-empty text
    const Words::Table& (*table)() = nullptr;  // or a word table
};

// What every style needs, dungeon-shaped or not.
const std::vector<StyleKey>& everyStyleKeys()
{
    static const std::vector<StyleKey> keys = {
        {"attributes.styleChar", {}},
        {"attributes.wallThickness", {}},
        {"attributes.outdoorness", {}},
        {"attributes.lightness", {}},
        {"attributes.background", {}, &Words::build::backgroundStyles},
        {"attributes.ground", {}, &Words::build::groundStyles},
        {"attributes.wallType", {"wall", "sky", "water", "bush", "rock", "mountain"}},
        {"attributes.skyType", {"sky", "water"}},
        {"attributes.waterType", {"water", "sky", "none"}},
        {"attributes.music.bpm", {}},
        {"attributes.music.direction", {"up", "down", "free"}},
        {"ground.tiles.fall", {}},
        {"colors.dirt", {}},
        {"colors.rock", {}},
        {"colors.plant", {}},
        {"colors.water", {}},
    };
    return keys;
}

// What a dungeon-shaped style (one with a "shape") needs besides.
const std::vector<StyleKey>& dungeonKeys()
{
    static const std::vector<StyleKey> keys = {
        {"attributes.shape", {}, &Words::build::dungeonTypes},
        {"attributes.width", {}},
        {"attributes.height", {}},
        {"attributes.numRooms", {}},
        {"attributes.numKeys", {}},
        {"attributes.numPuzzles", {}},
        {"attributes.numSecrets", {}},
        {"attributes.numDarkRooms", {}},
        {"attributes.numOpenWalls", {}},
        {"attributes.numTunnels", {}},
        {"attributes.friction", {}},
        {"attributes.goalTeleport", {"overworld", "entrance"}},
        {"attributes.flags", {}},
    };
    return keys;
}

std::string quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

bool isHexColor(const std::string& text)
{
    return text.size() == 6 && std::all_of(text.begin(), text.end(), [](char c) {
               return std::isxdigit(static_cast<unsigned char>(c)) != 0;
           });
}

void checkKey(Run& run, const TextFile& file, const ValTree& style, const StyleKey& key)
{
    const ValTree& node = style.query(key.path);
    const std::string& text = node.getStr();
    const int line = file.lineOf(node.isNull() ? style : node);
    const std::string where = style.getKey() + ": " + key.path;
    if (text.empty()) {
        run.report("world", file.name(), line, where + " is missing");
        return;
    }
    if (!key.words.empty() && std::find(key.words.begin(), key.words.end(), text) == key.words.end()) {
        std::string accepted;
        for (const std::string& word : key.words) {
            accepted += (accepted.empty() ? "" : ", ") + word;
        }
        run.report("world", file.name(), line, where + ": " + quoted(text) + " is none of " + accepted);
    }
    if (key.table != nullptr && key.table().count(text) == 0) {
        run.report("world", file.name(), line, where + ": " + quoted(text) + " is no word of its table");
    }
    if (std::string(key.path).rfind("colors.", 0) == 0 && !isHexColor(text)) {
        run.report("world", file.name(), line, where + ": " + quoted(text) + " is not six hex digits");
    }
}

// Flag words (maze or dungeon table) and item keys.
void checkStyleWords(Run& run, const TextFile& file, const ValTree& style, bool dungeon)
{
    const ValTree& flags = style.query("attributes.flags");
    std::vector<std::string> unknown;
    Kit::parseFlags(flags.getStr(), dungeon ? *Words::kDungeonFlags : *Words::kFlags, unknown);
    for (const std::string& word : unknown) {
        run.report("world", file.name(), file.lineOf(flags),
                   style.getKey() + ": attributes.flags: " + quoted(word) + " is no word of the " +
                       (dungeon ? "dungeon flags" : "area flags") + " table");
    }
    const ValTree& items = style.query("attributes.items");
    for (const std::string& key : items.getStrs(',')) {
        if (Constants::getItemType(key) == 0) {
            run.report("world", file.name(), file.lineOf(items),
                       style.getKey() + ": attributes.items: " + quoted(key) + " is no item key");
        }
    }
    const ValTree& damage = style.query("attributes.constantDamage");
    unknown.clear();
    Kit::parseFlags(damage.getStr(), *Words::kFilters, unknown);
    for (const std::string& word : unknown) {
        run.report("world", file.name(), file.lineOf(damage),
                   style.getKey() + ": attributes.constantDamage: " + quoted(word) + " is no word of the filters table");
    }
}

// The music's banks and event are the sound group's: the style names them,
// the banks must ship them. Both may be left out: a style without banks
// loads none, one without an event plays the game's world music.
void checkStyleSound(Run& run, const TextFile& file, const ValTree& style)
{
    const ValTree& banks = style.query("attributes.music.banks");
    for (const std::string& bank : banks.getStrs(',')) {
        if (!run.has(bank)) {
            run.report("sound", file.name(), file.lineOf(banks), style.getKey() + ": no sound bank " + quoted(bank));
        }
    }
    const ValTree& event = style.query("attributes.music.event");
    if (!event.getStr().empty() && run.events.count(event.getStr()) == 0) {
        run.report("sound", file.name(), file.lineOf(event),
                   style.getKey() + ": music event " + quoted(event.getStr()) + " is in no shipped bank");
    }
}

}  // namespace

void checkStyles(Run& run)
{
    if (!run.checkReadable(kWorldFile, {"world", "src/world/World_data.cpp", 0})) {
        return;
    }
    const TextFile& file = run.data(kWorldFile);
    const ValTree& root = file.tree();
    for (const char* path : {"defaults.style", "attributes.dungeonStyles"}) {
        const ValTree& node = root.query(path);
        for (const std::string& key : node.getStrs(',')) {
            if (root.getChild(key).isNull()) {
                run.report("world", file.name(), file.lineOf(node), std::string(path) + ": no style " + quoted(key));
            }
        }
    }
    const std::string overworld = root.query("defaults.style").getStr();
    for (const ValTree& style : root) {
        if (style.getKey() == "defaults" || style.getKey() == "attributes") {
            continue;
        }
        const bool dungeon = !style.query("attributes.shape").getStr().empty();
        for (const StyleKey& key : everyStyleKeys()) {
            checkKey(run, file, style, key);
        }
        if (dungeon) {
            for (const StyleKey& key : dungeonKeys()) {
                checkKey(run, file, style, key);
            }
        }
        // A painted ground needs its texture; the overworld's also builds the
        // shared noise fields and opens its maze by its difficulty.
        if (style.query("attributes.ground").getStr() == "dirt1" && style.query("ground.texture").isNull()) {
            run.report("world", file.name(), file.lineOf(style), style.getKey() + ": ground.texture is missing");
        }
        if (style.getKey() == overworld) {
            for (const StyleKey& key : std::vector<StyleKey>{{"colors.grass", {}},
                                                              {"maze.difficulty", {}},
                                                              {"ground.texture.terrain.size", {}},
                                                              {"ground.texture.terrain.thresholds", {}}}) {
                checkKey(run, file, style, key);
            }
        }
        // The picture an image ground shows is the terrain art's.
        const ValTree& image = style.query("ground.image");
        if (!image.getStr().empty() && !run.hasFrame(image.getStr()) && !run.has(image.getStr())) {
            run.report("terrain", file.name(), file.lineOf(image),
                       style.getKey() + ": ground.image " + quoted(image.getStr()) + " has no frame in any sheet");
        }
        checkStyleWords(run, file, style, dungeon);
        checkStyleSound(run, file, style);
    }
}

}  // namespace lint
}  // namespace assets
