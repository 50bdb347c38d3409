// The linter's check of the level styles of World.txt: every key the world
// creation, the tile passes, the scene build and the music read is there for
// every style, and every word is one its reader knows. A missing key reads as
// empty or 0 in the game, which silently gives a level the wrong walls, no
// background or ground, or a dungeon of no rooms; this is where it shows.
#include <algorithm>
#include <cctype>
#include <cstdlib>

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
        // Sky bridges and falling floors lay floor pieces in every style.
        {"ground.tiles.images.tile", {}},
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

// A number written whole, and nothing after it.
bool readNumber(const std::string& text, double& value)
{
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end == text.c_str() + text.size();
}

std::string withLetter(std::string name, char letter)
{
    std::replace(name.begin(), name.end(), '@', letter);
    return name;
}

// Every '#' of the name written as the variant, unpadded.
std::string withVariant(std::string name, int variant)
{
    const std::string number = std::to_string(variant);
    for (size_t at = name.find('#'); at != std::string::npos; at = name.find('#', at + number.size())) {
        name.replace(at, 1, number);
    }
    return name;
}

// The floor piece and its glow: the code puts the style letter for '@' and
// each of the nine variants, unpadded, for '#'. A missing variant is an
// invisible floor tile in one place out of nine.
void checkGroundTiles(Run& run, const TextFile& file, const ValTree& style, char letter)
{
    for (const char* key : {"tile", "glow"}) {
        const ValTree& node = style.query(std::string("ground.tiles.images.") + key);
        const std::string name = withLetter(node.getStr(), letter);
        if (name.empty()) {
            continue;  // a missing tile is reported with the keys; no glow is allowed
        }
        for (int variant = 0; variant < 9; ++variant) {
            const std::string frame = withVariant(name, variant);
            if (!run.hasFrame(frame)) {
                run.report("terrain", file.name(), file.lineOf(node),
                           style.getKey() + ": ground.tiles.images." + key + " " + quoted(node.getStr()) +
                               " has no frame " + quoted(frame));
                break;
            }
        }
    }
}

// The grass and puddle shapes: a list the code scatters is only seen when
// its frames exist, its count is a range, its opacity is more than nothing
// and its colour type is one the style gives (any other tints it white).
void checkShapes(Run& run, const TextFile& file, const ValTree& style, char letter)
{
    const ValTree& colors = style.getChild("colors");
    for (const char* listName : {"grassShapes", "puddleShapes"}) {
        const ValTree& list = style.getChild("ground").getChild(listName);
        if (list.isNull()) {
            continue;
        }
        const std::string where = style.getKey() + ": ground." + listName;
        const ValTree& format = list.getChild("format");
        if (format.getStr().empty()) {
            run.report("world", file.name(), file.lineOf(list), where + ".format is missing");
        } else if (run.countFrames(withLetter(format.getStr(), letter)) < 1) {
            run.report("terrain", file.name(), file.lineOf(format),
                       where + ".format " + quoted(format.getStr()) + " has no frame for style letter " +
                           quoted(std::string(1, letter)));
        }
        const ValTree& amount = list.getChild("amount");
        const std::vector<std::string> ends = amount.getStrs('-');
        double low = 0;
        double high = 0;
        if (ends.size() != 2 || !readNumber(ends[0], low) || !readNumber(ends[1], high) || low < 0 || high < low) {
            run.report("world", file.name(), file.lineOf(amount.isNull() ? list : amount),
                       where + ".amount " + quoted(amount.getStr()) + " is no range low-high");
        }
        const ValTree& opacity = list.getChild("opacity");
        double alpha = 0;
        if (!readNumber(opacity.getStr(), alpha) || alpha <= 0 || alpha > 1) {
            run.report("world", file.name(), file.lineOf(opacity.isNull() ? list : opacity),
                       where + ".opacity " + quoted(opacity.getStr()) + " is no number above 0 and at most 1");
        }
        // No colour type is grass, as the code reads it.
        const ValTree& typeNode = list.getChild("colorType");
        const std::string typeWord = typeNode.getStr().empty() ? "grass" : typeNode.getStr();
        std::vector<std::string> unknown;
        const int64_t type = Kit::parseFlags(typeWord, *Words::kColorTypes, unknown);
        const int line = file.lineOf(typeNode.isNull() ? list : typeNode);
        for (const std::string& word : unknown) {
            run.report("world", file.name(), line,
                       where + ".colorType: " + quoted(word) + " is no word of the colour types table");
        }
        if (!unknown.empty()) {
            continue;
        }
        bool given = false;
        for (const auto& entry : *Words::kColorTypes) {
            given = given || (entry.second == type && !colors.getChild(entry.first).getStr().empty());
        }
        if (!given) {
            run.report("world", file.name(), line,
                       where + ": the style gives no " + quoted(typeWord) + " colour, so the shapes are white");
        }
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
        const std::string& styleChar = style.query("attributes.styleChar").getStr();
        if (!styleChar.empty()) {
            checkGroundTiles(run, file, style, styleChar[0]);
            checkShapes(run, file, style, styleChar[0]);
        }
        checkStyleWords(run, file, style, dungeon);
        checkStyleSound(run, file, style);
    }
}

}  // namespace lint
}  // namespace assets
