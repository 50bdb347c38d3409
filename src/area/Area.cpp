// The area record: construction, copies and moves, clearing, the simple
// accessors, names, ambient loops, set-up and reset.
#include "area/Area.h"

#include <cstdio>
#include <unordered_map>
#include <utility>

#include "world/Blocks.h"
#include "play/GameScene.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "look/Kit_sprites.h"
#include "base/Kit_text.h"
#include "look/Profile.h"
#include "base/ValTree.h"
#include "world/World.h"
#include "components/GearComponent.h"
#include "components/AIComponent.h"
#include "components/HealthComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "scene/GXNode.h"
#include "systems/MoveSystem.h"

// Shared by all areas. Set-up multiplies tile counts by it, so an area keeps the size it was given
// if this changes later.
V3f Area::blockSize{16.0f, 16.0f, 16.0f};
float Area::marginX0 = 0.0f;
float Area::marginX1 = 0.0f;
float Area::marginY0 = 0.0f;
float Area::marginY1 = 0.0f;
int Area::tileMarginX0 = 1;
int Area::tileMarginX1 = 1;
int Area::tileMarginY0 = 5;
int Area::tileMarginY1 = 4;
int Area::terrainMarginX0 = 4;
int Area::terrainMarginX1 = 4;
int Area::terrainMarginY0 = 16;
int Area::terrainMarginY1 = 16;
float Area::waterDepth = 0.0f;
// One value for all areas. The destructor sets it back to 0, even when the area that ends is a
// copy or a moved-from record.
int Area::globalAmbienceIndex = 0;
FluxType Area::buildFlux = 0;

namespace {

constexpr PatternType kPatternSword = 111;
constexpr PatternType kPatternWaterfall = 116;
constexpr PatternType kPatternShipBridge = 126;
constexpr PatternType kPatternZeroShip1 = 155;
constexpr PatternType kPatternZeroShip2 = 156;
constexpr PatternType kPatternOverworldSecret1 = 139;
// These two are indexes into the colour list that setup fills; setup checks the list's length
// before using them.
constexpr int kColorRock = 2;
constexpr int kColorWater = 4;

// Gives up one reference and nulls the caller's own pointer, so a second call on the same pointer
// does nothing.
void releaseNode(gx::Node*& node)
{
    if (node != nullptr) {
        node->release();
        node = nullptr;
    }
}


// Copies, moves, destruction and clear drop the masks without touching the
// scene: the record may outlive the director. The scene's end goes through
// Area::deleteMasks (Area_entities.cpp).
void releaseMasks(Area& area)
{
    releaseNode(area.reflectionMask);
    releaseNode(area.shadowMask);
}

}  // namespace

// ---- construction ---------------------------------------------------------------

Area::Area() : Area(ValTree::null())
{
}

// data and attributes hold addresses inside def, not copies, so the tree must outlive this area
// and every area copied or moved from it. data is never null here, which the copy and move
// constructors rely on when they dereference it.
Area::Area(const ValTree& def)
    : pos(V3i::INVALID),
      gravity(kMoveSystemDefaultGravity),
      data(&def),
      attributes(&def.getChild("attributes")),
      exitDest(V3i::INVALID),
      hiddenPos(V3i::INVALID),
      itemPos(V3i::INVALID)
{
}

// The one field list that copying and moving share: a new field has to be added here or it is lost
// in both. The two masks and groundTex are not in it, since they are owned and the callers treat
// them differently. Forwarding the source again and again is fine because each line gives up only
// the member it names.
template <class Source>
void Area::assignRecord(Area& to, Source&& from)
{
    // Containers and texts follow the source's value category: moved from
    // an rvalue, copied from an lvalue.
    to.pos = from.pos;
    to.flags = from.flags;
    to.constantDamage = from.constantDamage;
    to.styleChar = from.styleChar;
    to.pattern = from.pattern;
    to.width = from.width;
    to.height = from.height;
    to.centerX = from.centerX;
    to.centerY = from.centerY;
    to.quarterX = from.quarterX;
    to.quarterY = from.quarterY;
    to.wallThickness = from.wallThickness;
    to.size = from.size;
    to.gravity = from.gravity;
    to.friction = from.friction;
    to.data = from.data;
    to.attributes = from.attributes;
    to.lightness = from.lightness;
    to.outdoorness = from.outdoorness;
    to.active = from.active;
    to.visited = from.visited;
    to.storyRan = from.storyRan;
    to.doors = std::forward<Source>(from).doors;
    to.exitPoints = std::forward<Source>(from).exitPoints;
    to.exitHidden = from.exitHidden;
    to.exitHiddenAtSetup = from.exitHiddenAtSetup;
    to.exitSecret = from.exitSecret;
    to.exitDest = from.exitDest;
    to.hiddenStairs = from.hiddenStairs;
    to.hiddenPos = from.hiddenPos;
    to.itemPos = from.itemPos;
    to.items = std::forward<Source>(from).items;
    to.uptime = from.uptime;
    to.hiddenKind = from.hiddenKind;
    to.style = from.style;
    to.bgStyle = from.bgStyle;
    to.groundStyle = from.groundStyle;
    to.ambienceStyle = from.ambienceStyle;
    to.ambienceId = from.ambienceId;
    to.ambienceIndex = from.ambienceIndex;
    to.ambienceFilename = std::forward<Source>(from).ambienceFilename;
    to.entities = std::forward<Source>(from).entities;
    to.createdTick = from.createdTick;
    to.rand = from.rand;
    to.margin = from.margin;
    to.colors = std::forward<Source>(from).colors;
    to.savedSprites = std::forward<Source>(from).savedSprites;
    to.itemStatuses = std::forward<Source>(from).itemStatuses;
    to.names = std::forward<Source>(from).names;
    to.createdNames = std::forward<Source>(from).createdNames;
    to.foePositions = std::forward<Source>(from).foePositions;
    to.loopPositions = std::forward<Source>(from).loopPositions;
    to.tileCounts = std::forward<Source>(from).tileCounts;
    to.npcCount = from.npcCount;
    to.pathfindEid = from.pathfindEid;
}

// The copy does not take over the masks or the ground image: each mask pointer stands for one
// owned reference, and a Tex cannot be copied.
Area::Area(const Area& other) : Area(*other.data)
{
    assignRecord(*this, other);
}

Area& Area::operator=(const Area& other)
{
    // Without this test, assigning an area to itself would throw away its own masks and ground
    // image.
    if (this != &other) {
        releaseMasks(*this);
        groundTex.clear();
        assignRecord(*this, other);
    }
    return *this;
}

// The delegated constructor finishes first, so the move assignment finds a fully built object
// whose masks it can release.
Area::Area(Area&& other) noexcept : Area(*other.data)
{
    *this = std::move(other);
}

Area& Area::operator=(Area&& other) noexcept
{
    if (this != &other) {
        releaseMasks(*this);
        assignRecord(*this, std::move(other));
        groundTex = std::move(other.groundTex);
        // The references change hands without a retain, so the source's pointers must be nulled
        // below; otherwise its destructor would release the same nodes again.
        reflectionMask = other.reflectionMask;
        shadowMask = other.shadowMask;
        other.reflectionMask = nullptr;
        other.shadowMask = nullptr;
    }
    return *this;
}

Area::~Area()
{
    releaseMasks(*this);
    globalAmbienceIndex = 0;
}

// The defaults every constructor gives. A shared record rather than a
// temporary: destroying an area resets globalAmbienceIndex.
namespace {

const Area& defaults()
{
    static const Area blank;
    return blank;
}

// Compares exactly, without a tolerance: the question is whether the margin still holds the blank
// values, which clear copies over unchanged.
bool sameRect(const gx::Rect& a, const gx::Rect& b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width &&
           a.size.height == b.size.height;
}

}  // namespace

// Puts the plain fields back to those of a blank area. The width goes back too, and setup works
// only on an area whose width is 0. Containers such as names, items and doors keep their contents,
// as do style, data and attributes.
void Area::clear()
{
    const Area& blank = defaults();
    pos = blank.pos;
    flags = blank.flags;
    constantDamage = blank.constantDamage;
    styleChar = blank.styleChar;
    pattern = blank.pattern;
    width = blank.width;
    height = blank.height;
    centerX = blank.centerX;
    centerY = blank.centerY;
    quarterX = blank.quarterX;
    quarterY = blank.quarterY;
    wallThickness = blank.wallThickness;
    size = blank.size;
    gravity = blank.gravity;
    friction = blank.friction;
    lightness = blank.lightness;
    outdoorness = blank.outdoorness;
    active = blank.active;
    visited = blank.visited;
    storyRan = blank.storyRan;
    exitHidden = blank.exitHidden;
    exitHiddenAtSetup = blank.exitHiddenAtSetup;
    exitSecret = blank.exitSecret;
    exitDest = blank.exitDest;
    hiddenPos = blank.hiddenPos;
    itemPos = blank.itemPos;
    uptime = blank.uptime;
    hiddenKind = blank.hiddenKind;
    bgStyle = blank.bgStyle;
    groundStyle = blank.groundStyle;
    ambienceStyle = blank.ambienceStyle;
    ambienceId = blank.ambienceId;
    ambienceIndex = blank.ambienceIndex;
    createdTick = blank.createdTick;
    rand = blank.rand;
    margin = blank.margin;
    npcCount = blank.npcCount;
    pathfindEid = blank.pathfindEid;
    releaseMasks(*this);
    groundTex.clear();
}

// Tests the fields that clear resets, except pathfindEid, so a field added to one list usually
// belongs in the other. Names, items and the other containers have no say in the answer.
bool Area::isClear() const
{
    const Area& blank = defaults();
    return pos == blank.pos && flags == blank.flags && constantDamage == blank.constantDamage &&
           styleChar == blank.styleChar && pattern == blank.pattern && width == blank.width &&
           height == blank.height && centerX == blank.centerX && centerY == blank.centerY &&
           quarterX == blank.quarterX && quarterY == blank.quarterY &&
           wallThickness == blank.wallThickness && size == blank.size && gravity == blank.gravity &&
           friction == blank.friction && lightness == blank.lightness &&
           outdoorness == blank.outdoorness && active == blank.active && visited == blank.visited &&
           storyRan == blank.storyRan && exitHidden == blank.exitHidden &&
           exitHiddenAtSetup == blank.exitHiddenAtSetup && exitSecret == blank.exitSecret &&
           exitDest == blank.exitDest && hiddenPos == blank.hiddenPos && itemPos == blank.itemPos &&
           uptime == blank.uptime && hiddenKind == blank.hiddenKind && bgStyle == blank.bgStyle &&
           groundStyle == blank.groundStyle && ambienceStyle == blank.ambienceStyle &&
           ambienceId == blank.ambienceId && ambienceIndex == blank.ambienceIndex &&
           createdTick == blank.createdTick && rand == blank.rand && sameRect(margin, blank.margin) &&
           npcCount == blank.npcCount && reflectionMask == nullptr && shadowMask == nullptr &&
           groundTex.isClear();
}

// ---- simple accessors -------------------------------------------------------------

double Area::addUptime(double dt)
{
    // The clock of an inactive area stands still, and the answer is then the step itself: with 10
    // seconds on the clock and a step of 0.5, an active area answers 10.5 and an inactive one 0.5.
    if (!active) {
        return dt;
    }
    uptime += dt;
    return uptime;
}

int Area::getFlagNumber() const
{
    // The leading colons reach the free function, which the member of the same name would
    // otherwise hide.
    return ::getFlagNumber(flags);
}

// Bit 2 is tested first and wins when both bits are set; with neither, the wall thickness stays as
// it was. setup does not come through here: it stores the pattern directly and takes the thickness
// from its caller.
void Area::setPattern(PatternType p)
{
    pattern = p;
    const uint32_t patternFlags = Constants::getPatternFlags(p);
    if (patternFlags & 2) {
        wallThickness = 1;
    } else if (patternFlags & 4) {
        wallThickness = 7;
    }
}

bool Area::areWeaponsAllowed() const
{
    return pattern != kPatternShipBridge;
}

// The first matching rule decides. The hero is looked at only in the sword pattern, and while the
// sword is still missing there, the style letter settles the answer as it does elsewhere.
float Area::getMuffle() const
{
    if (pattern == kPatternOverworldSecret1) {
        return 1.0f;
    }
    if (pattern == kPatternSword && GameScene::hero(0)->gear->count(kItemSword) > 0) {
        return 0.0f;
    }
    return styleChar == 'C' ? 1.0f : 0.0f;
}

void Area::format(std::string& s, int n) const
{
    format(s, n, pos.z);
}

void Area::format(std::string& s, int n, int z) const
{
    if (s.empty()) {
        return;
    }
    // The style goes in first, because formatImage counts frames under the text it is given and
    // needs the finished pattern.
    World::formatStyle(s, z);
    Kit::formatImage(s, n);
}

// ---- names ----------------------------------------------------------------------------

bool Area::hasName(const std::string& text) const
{
    for (const auto& entry : names) {
        if (contains(entry.first, text)) {
            return true;
        }
    }
    return false;
}

// Compares whole keys. Once saveName has used up a foe's plain count, the foe is found only under
// its full record, no longer under its title.
bool Area::hasExactName(const std::string& text) const
{
    return names.count(text) != 0;
}

// Adds up the counts, not the entries: a plain "bat" counted 2 and one "bat,dead,..." record make
// 3.
int Area::countNames() const
{
    int sum = 0;
    for (const auto& entry : names) {
        sum += entry.second;
    }
    return sum;
}

void Area::clearName(const std::string& text)
{
    for (auto it = names.begin(); it != names.end();) {
        // erase hands back the element after the erased one, so the loop moves on without touching
        // an iterator that is no longer valid.
        it = contains(it->first, text) ? names.erase(it) : std::next(it);
    }
}

// The share of named foes that are slain, from 0 to 1. A plain "bat" counted 2 beside one
// "bat,dead,..." record gives 1 of 3, about 0.33. Names marked noLock are left out, and an area
// with nothing to count is complete at 1.
float Area::getCompletionFactor() const
{
    if (names.empty()) {
        return 1.0f;
    }
    int total = 0;
    int defeated = 0;
    for (const auto& entry : names) {
        // This also matches ",deadboss", so a slain boss counts as defeated.
        if (entry.first.find(",dead") != std::string::npos) {
            ++defeated;
            ++total;
        } else if (!isNoLock(entry.first)) {
            total += entry.second;
        }
    }
    return total > 0 ? clampf(static_cast<float>(defeated) / static_cast<float>(total), 0.0f, 1.0f) : 1.0f;
}

void Area::addName(const std::string& name, int count)
{
    // emplace leaves an existing count alone and answers its entry either way. An entry that
    // reaches 0 is removed, so a name's presence means there is something to count; a negative
    // count for an unknown name would stay as a negative entry.
    auto it = names.emplace(name, 0).first;
    it->second += count;
    if (it->second == 0) {
        names.erase(it);
    }
}

// Turns one foe of a plain count into a record of its own with state and place. When one of two
// bats dies at (40, 56), "bat" drops from 2 to 1 and "bat,dead,40.000,56.000,0" is added.
void Area::saveName(System::Ent& ent, bool boss)
{
    constexpr uint32_t kRenderCannotSink = 0x2000;
    if ((ent.ai->flags & AIComponent::kSpawned) != 0) {
        return;
    }
    const int hp = ent.health->hp;
    // A living foe at an invalid position gets no record and stays in the plain count; a dead one
    // goes on to the tests below wherever it lies.
    if (hp > 0 && !MoveSystem::isValidPosition(ent, ent.position->pos, size)) {
        return;
    }
    const std::string title = ent.profile->profile != nullptr ? ent.profile->profile->getTitle() : kBlankStr;
    // The title must already be counted, otherwise the subtraction below would leave a count of -1
    // behind.
    if (names.find(title) == names.end() || (ent.health->flags & HealthComponent::kNoLock) != 0 ||
        GameScene::isFreeEid(ent.eid)) {
        return;
    }
    // Subtracted before the sinking test, so a body that sinks leaves neither count nor record,
    // and reset has nothing to bring it back from.
    addName(title, -1);
    TileType tile = 0;
    if ((ent.render->flags & kRenderCannotSink) == 0 && hp <= 0 && doesTileSink(ent.position->pos, tile)) {
        return;
    }
    // The spelling matters to the readers: getCompletionFactor looks for ",dead" and finds both
    // dead states, while reset looks for "dead," and so does not bring back a "deadboss".
    const char* state = hp > 0 ? "alive" : (boss ? "deadboss" : "dead");
    char record[256];
    // Five parts separated by commas, the number reset asks for before it restores a foe. A record
    // longer than 255 characters is cut off there.
    std::snprintf(record, sizeof record, "%s,%s,%.3f,%.3f,%d", title.c_str(), state, static_cast<double>(ent.position->pos.x),
                  static_cast<double>(ent.position->pos.y), ent.render->flipX ? 1 : 0);
    addName(record, 1);
}

// ---- ambient sound loops ---------------------------------------------------------------------

bool Area::hasLoopPosition(const std::string& text) const
{
    for (const auto& entry : loopPositions) {
        if (contains(entry.first, text)) {
            return true;
        }
    }
    return false;
}

void Area::removeLoopPosition(const std::string& text)
{
    for (auto it = loopPositions.begin(); it != loopPositions.end();) {
        it = contains(it->first, text) ? loopPositions.erase(it) : std::next(it);
    }
}

void Area::setLoopPosition(const std::string& name, int x, int y)
{
    setLoopPosition(name, getTilePos(x, y));
}

void Area::setLoopPosition(const std::string& name, const gx::Vec2& position)
{
    // Each name has one position, so setting it again moves the loop; an empty name is ignored.
    if (!name.empty()) {
        loopPositions[name] = position;
    }
}

void Area::changeLoops(const std::string& part, const std::string& newName)
{
    if (width <= 0) {
        return;
    }
    renameLoops(loopPositions, part, newName);
}

// All matching loops end up under the one new name, and the last in key order wins: renaming
// "fire1" and "fire2" to "lava" leaves "lava" at the place of "fire2".
void Area::renameLoops(std::map<std::string, gx::Vec2>& loops, const std::string& part, const std::string& newName)
{
    std::vector<gx::Vec2> removed;
    for (auto it = loops.begin(); it != loops.end();) {
        if (contains(it->first, part)) {
            removed.push_back(it->second);
            it = loops.erase(it);
        } else {
            ++it;
        }
    }
    // Inserted only after the search has ended, since a new name that itself contains part could
    // otherwise be met and removed again.
    for (const gx::Vec2& position : removed) {
        loops[newName] = position;
    }
}

// ---- set-up and reset ----------------------------------------------------------------------------

void Area::setup(int w, int h, int thickness, char letter, StyleType styleType,
                 PatternType patternType, const std::vector<ItemType>& newItems, const V3i& at,
                 const V3i& exit, uint64_t flagBits, float outdoor, float light)
{
    // A width other than 0 means the area is already set up, and a second call changes nothing.
    if (width != 0) {
        return;
    }
    // Every later build of this area's scene starts its draws from here, so
    // areas differ by coordinate and repeat themselves between visits.
    setDrandIndex(static_cast<unsigned>(at.x + at.y + at.z));
    rand = static_cast<uint32_t>(drandu(0));

    width = w;
    // Whole tiles, rounded down: a width of 15 gives centre 7 and quarter 3.
    centerX = w / 2;
    quarterX = w / 4;
    height = h;
    centerY = h / 2;
    quarterY = h / 4;
    styleChar = letter;
    wallThickness = thickness;
    style = styleType;
    bgStyle = 0;
    groundStyle = 1;
    outdoorness = clampf01(outdoor);
    lightness = clampf01(light);
    ambienceStyle = 0;
    ambienceId = -1;
    ambienceIndex = 0;
    pattern = patternType;
    // Appended, not replaced: items the record already held stay and are given this location as
    // well at the end.
    items.insert(items.end(), newItems.begin(), newItems.end());

    pos = at;
    exitHidden = exitHiddenAtSetup = false;
    flags = flagBits;
    if (exit.isValid()) {
        exitDest = exit;
        // Uses pos and flags, which must be set by now. Only an exit on level 0 with the secret or
        // waterfall flag starts hidden; exitHiddenAtSetup keeps that first state apart from the
        // current one.
        exitHidden = exitHiddenAtSetup = pos.z == 0 && (flags & (kFlagSecret | kFlagWaterfall)) != 0;
    }

    World::getColors(pos.z, style, colors);
    // The tints below change this area's own colour list. The size test keeps a short list from
    // being indexed past its end.
    if ((pattern == kPatternZeroShip1 || pattern == kPatternZeroShip2) && colors.size() > kColorRock) {
        colors[kColorRock] = mix(colors[kColorRock], gx::Color3B(17, 0, 0), 0.618);
    } else if (pattern == kPatternWaterfall && colors.size() > kColorWater) {
        ColorHSV water(colors[kColorWater]);
        // Brightness drops to a quarter and the hue moves halfway to 0.725: a hue of 0.5 becomes
        // 0.6125.
        water.v *= 0.25f;
        water.h = 0.5f * water.h + 0.5f * 0.725f;
        colors[kColorWater] = water.toRGB();
    }

    // From tiles to scene units: with the default blocks of 16, 20 by 12 tiles measure 320 by 192,
    // one block deep.
    size = V3f(static_cast<float>(w) * blockSize.x, static_cast<float>(h) * blockSize.y, blockSize.z);
    // The area's rectangle drawn in by the margin on each side; with the default margins of 0 it
    // covers the whole area.
    margin.setRect(marginX0, marginY0, size.x - marginX0 - marginX1, size.y - marginY0 - marginY1);

    for (ItemType item : items) {
        World::setItemLocation(item, pos);
    }
}

// Makes the area unvisited again but keeps its layout, so setup need not run. Records of foes left
// alive stay, and with them the places they were saved at.
void Area::reset()
{
    visited = false;
    storyRan = false;
    ambienceIndex = 0;
    savedSprites.clear();
    itemStatuses.clear();

    // A slain named foe is kept as "name,dead,..." (five parts or more):
    // each such record becomes one more of the plain name again.
    std::vector<std::string> slain;
    for (const auto& entry : names) {
        if (contains(entry.first, "dead,")) {
            // Only collected here: erasing and adding names inside this loop would disturb the map
            // it is walking through.
            slain.push_back(entry.first);
        }
    }
    for (const std::string& key : slain) {
        std::vector<std::string> parts;
        split(key, ',', parts, true);
        if (parts.size() >= 5) {
            names.erase(key);
            // Creates the plain name at 0 first if its count had run out, so
            // "bat,dead,40.000,56.000,0" becomes "bat" with 1, or with 2 if one was left.
            ++names[parts[0]];
        }
    }
}

bool isNoLock(const std::string& name)
{
    // Asked every frame for each named foe of the area (the completion the
    // music follows): the answers are kept until a profile is loaded or
    // emptied, so a name without a profile does not look for its file again
    // each time.
    static std::unordered_map<std::string, bool> answers;
    // Set on the first call only; from then on it tells which state of the profiles the stored
    // answers belong to.
    static unsigned answeredAt = Profile::changes();
    if (answeredAt != Profile::changes()) {
        answers.clear();
        answeredAt = Profile::changes();
    }
    const auto known = answers.find(name);
    if (known != answers.end()) {
        return known->second;
    }
    const Profile* profile = Profile::get(name);
    const bool noLock =
        profile != nullptr && profile->getAttribute("health.flags").getStr().find("noLock") != std::string::npos;
    // Looking the name up may itself have loaded its profile.
    if (answeredAt != Profile::changes()) {
        // Taking over the new number now lets the answer stored below last; otherwise the next
        // call would see a change and throw it away.
        answers.clear();
        answeredAt = Profile::changes();
    }
    answers.emplace(name, noLock);
    return noLock;
}
