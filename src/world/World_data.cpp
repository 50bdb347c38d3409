// The world data files and the lookups over them: level styles, style
// letters, colours, gate tiles, named values, entity templates and the
// sprite-name templates.
//
// "World.txt" holds one record per level style ("defaults.style" for levels
// never given one); "Entities.txt" the entity templates, a template for one
// style letter c keyed c + name, one shared by all styles "0" + name;
// "Foes.txt" the foe rules (World_rules.cpp).
#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "base/Kit_shapes.h"
#include "look/Kit_sprites.h"
#include "base/Kit_text.h"
#include "world/World.h"
#include "world/World_local.h"
#include "platform/GXFileUtils.h"

using namespace worldstate;

namespace {

constexpr int kNumColorTypes = 5;
const gx::Color3B kWhite(255, 255, 255);

// The file's text through the game's file access (the archive, else the
// disk); empty, with one log line, when it cannot be read.
std::string readDataFile(const std::string& name, bool fullPath)
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    std::string text;
    if (files != nullptr) {
        text = files->getStringFromFile(fullPath ? files->fullPathForFilename(name) : name);
    }
    if (text.empty()) {
        Kit::log("World: %s: missing or empty", name.c_str());
    }
    return text;
}

// The nearest light, dark or mountain style that colours fall back to.
StyleType groupStyle(StyleType style)
{
    if (isStyleLight(style)) {
        return kStyleLight1;
    }
    if (isStyleDark(style)) {
        return kStyleDark1;
    }
    if (isStyleMountain(style)) {
        return kStyleMountain1;
    }
    return 0;
}

}  // namespace

// ---- loading ---------------------------------------------------------------------------

void WorldInfo::parse()
{
    clear();
    worldData.clear();
    worldData.parseData(readDataFile("World.txt", false));
    entityData.clear();
    entityData.parseData(readDataFile("Entities.txt", false));
    allDungeonStyles.clear();  // split keeps the old list for an empty text
    split(worldData.query("attributes.dungeonStyles").getStr(), ',', allDungeonStyles, true);
    if (allDungeonStyles.empty()) {
        // Every world creation attempt will fail with this reason too.
        Kit::log("World: World.txt lists no dungeon styles (attributes.dungeonStyles)");
    }

    // The foe rules survive world clears: read once, tried again while
    // nothing was read.
    if (kFoes.empty()) {
        ValTree foes;
        foes.parseData(readDataFile("Foes.txt", true));
        for (const ValTree& rule : foes) {
            FoeKind kind;
            kind.parse(rule);
            kFoes.push_back(kind);
        }
    }
}

// ---- styles ------------------------------------------------------------------------------

ValTree& World::getData()
{
    return worldData;
}

ValTree& World::getData(int z)
{
    return worldData.getChild(getStyleKey(z));
}

std::string& World::getStyleKey(int z)
{
    std::string& key = world.styleKeys[z];
    if (key.empty()) {
        key = worldData.query("defaults.style").getStr();
    }
    return key;
}

char World::getStyleChar(int z)
{
    auto cached = world.styleChars.find(z);
    if (cached != world.styleChars.end()) {
        return cached->second;
    }
    const std::string& text = getData(z).query("attributes.styleChar").getStr();
    if (text.empty()) {
        return '_';
    }
    world.styleChars.emplace(z, text[0]);
    return text[0];
}

int World::getLevelZForStyleChar(char c)
{
    for (const auto& entry : world.styleChars) {
        if (entry.first >= 0 && entry.second == c) {
            return entry.first;
        }
    }
    return 0;
}

bool World::isSwordless(int z)
{
    return getData(z).query("attributes.swordless").getInt() > 0;
}

namespace {

int nthDungeon(int n, bool swordless)
{
    for (int z = 1; z <= 10; ++z) {
        if (World::isSwordless(z) == swordless && n-- == 0) {
            return z;
        }
    }
    return -1;
}

}  // namespace

int World::getSwordedZ(int n)
{
    return nthDungeon(n, false);
}

int World::getSwordlessZ(int n)
{
    return nthDungeon(n, true);
}

void World::getColors(int z, StyleType style, std::vector<gx::Color3B>& out)
{
    out.assign(kNumColorTypes, kWhite);
    auto level = kColorCache.find(z);
    if (level != kColorCache.end()) {
        auto cached = level->second.find(style);
        if (cached != level->second.end() && !cached->second.empty()) {
            out = cached->second;
            return;
        }
    }

    const ValTree& colors = getData(z).getChild("colors");
    const ValTree* source = &colors.getChild(Words::reverseLookup(Words::kStyles, style));
    if (source->isNull()) {
        source = &colors.getChild(Words::reverseLookup(Words::kStyles, groupStyle(style)));
    }
    if (source->isNull()) {
        source = &colors;
    }
    // Word order, so "plant" (read after "key") decides colour type 3 when
    // both are given.
    for (const auto& entry : *Words::kColorTypes) {
        const ValTree& color = source->getChild(entry.first);
        if (!color.isNull() && entry.second >= 0 && entry.second < kNumColorTypes) {
            out[static_cast<size_t>(entry.second)] = rgb(color.getStr());
        }
    }
    kColorCache[z][style] = out;
}

// ---- gates and values ----------------------------------------------------------------------

TileType World::getGateTile(int n)
{
    if (!Constants::isValidGateNum(n)) {
        return 0;
    }
    return world.gateTiles[n];
}

int World::getGateNum(TileType tile)
{
    for (const auto& entry : world.gateTiles) {
        if (entry.second == tile) {
            return entry.first;
        }
    }
    return 0;
}

bool World::isSmall(int z)
{
    const Maze& maze = getMaze(z);
    return maze.getSizeX() > 0 && maze.getSizeX() * maze.getSizeY() < 4;
}

int World::getValue(const std::string& name)
{
    auto it = world.values.find(name);
    return it == world.values.end() ? 0 : it->second;
}

void World::setValue(const std::string& name, int value)
{
    world.values[name] = value;
}

// ---- entity templates ---------------------------------------------------------------------------

ValTree& World::getEntityData(const std::string& path)
{
    return entityData.query(path);
}

ValTree& World::getAnyEntityData(const std::string& name, char c)
{
    for (const std::string& key : {std::string(1, c) + name, "0" + name, name}) {
        ValTree& node = entityData.getChild(key);
        if (!node.isNull()) {
            return node;
        }
    }
    return ValTree::null();
}

// ---- sprite names ---------------------------------------------------------------------------------

void World::formatStyle(std::string& text, int z)
{
    if (contains(text, '@')) {
        replace(text, '@', getStyleChar(z));
    }
}

void World::formatRand(std::string& text, int r)
{
    if (!contains(text, '*')) {
        return;
    }
    std::string variants = text;
    replace(variants, '#', '0');
    replace(variants, '*', '#');
    const int count = Kit::countSpriteframes(variants);
    if (count >= 1) {
        replace(text, '*', std::to_string(r % count));
    }
}

void World::formatFrame(std::string& text, int f)
{
    // The frame f modulo the frames found, 0 without frames, with the
    // family's digit count.
    if (contains(text, '#')) {
        Kit::formatImage(text, f);
    }
}

void World::format(std::string& text, int z, int r, int f)
{
    formatStyle(text, z);
    formatRand(text, r);
    formatFrame(text, f);
}
