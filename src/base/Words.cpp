/*
 * Translates fixed words into integer codes and back. The word tables give enumeration values or
 * bit flags, and the name tables run from code to word for keys, controller inputs and buttons.
 * Each builder keeps its table in a function-local static, so the first caller builds it and later
 * callers get a reference to the same constant object. The lookup functions work on whichever
 * table they are passed and report a miss as 0 or the shared blank string, never as an error.
 * Calling all() builds the whole set at once instead of table by table on demand.
 */
#include "base/Words.h"

#include <initializer_list>

// Each table is built once, on first use, and never changes afterwards. The
// tables are listed in value order; the map puts them into byte order.

const std::string& blankStr()
{
    // Misses return this string by reference, so it has to outlive the call; a plain local would
    // leave the caller with a dangling reference.
    static const std::string blank;
    return blank;
}

namespace Words {

using TableMap = CreateMap<std::string, int64_t>;
using NamesMap = CreateMap<int64_t, std::string>;

// A miss gives 0, which many tables also use as a real value. With compassDirs() an unknown word
// therefore reads the same as "south"; a caller that must tell the two apart has to search the
// table itself.
int64_t lookup(const Table& table, const std::string& word)
{
    auto it = table.find(word);
    return it == table.end() ? 0 : it->second;
}

// The result refers to the string inside the table, or to the shared blank one on a miss, so it
// stays valid as long as the table does and nothing is copied.
const std::string& lookup(const Names& table, int64_t code)
{
    auto it = table.find(code);
    return it == table.end() ? blankStr() : it->second;
}

// Scans the whole table, since it is ordered by word and not by value. When several words share a
// value the first in byte order wins: 0 in compassDirs() gives "s" rather than "south", and 0x4000
// in renderFlags() gives "fadeOut" rather than "fadeout", because capitals sort before small
// letters. Only an exact match counts, so two flags joined into one value give the blank string
// unless a word exists for that combination.
const std::string& reverseLookup(const Table& table, int64_t value)
{
    for (const auto& entry : table) {
        if (entry.second == value) {
            return entry.first;
        }
    }
    return blankStr();
}

// The scan runs in code order, so the lowest code wins if a word occurs twice. A miss gives 0,
// which no entry of keyboard() or controllers() uses, but in buttons() 0 is also the code of "up".
int64_t reverseLookup(const Names& table, const std::string& word)
{
    for (const auto& entry : table) {
        if (entry.second == word) {
            return entry.first;
        }
    }
    return 0;
}

// Relies on each direction's input flag being 1 shifted by its direction number. North-east is 5,
// 1 << 5 is 0x20, and the flag word for 0x20 is "ne". Where a direction has a short and a long
// word, the short one comes back, being first in byte order.
std::string fromCompassDir(CompassDir dir)
{
    // Out-of-range directions wrap their shift so that none (-1) asks for the
    // top bit, which no direction word has.
    const uint64_t bit = uint64_t(1) << (static_cast<unsigned>(dir) & 63u);
    // For none, -1 as unsigned masked with 63 is 63, and bit 63 matches no input flag, so the
    // result is the blank string. The shift is done unsigned because shifting a signed 1 by the
    // raw -1 would be undefined.
    return reverseLookup(kInputFlags, static_cast<int64_t>(bit));
}

namespace {

// Words with consecutive values starting at `first`.
Table consecutive(int64_t first, std::initializer_list<const char*> words)
{
    Table table;
    int64_t value = first;
    for (const char* word : words) {
        // A word listed twice would keep its later number, and the earlier number would be left
        // without a word.
        table.insert_or_assign(word, value++);
    }
    return table;
}

// The straight and diagonal directions, numbered as CompassDir, shared by the
// direction table and the behaviour words.
void addCompassWords(Table& table)
{
    const Table directions = TableMap("s", 0)("south", 0)("sw", 1)("w", 2)("west", 2)("nw", 3)
        ("n", 4)("north", 4)("ne", 5)("e", 6)("east", 6)("se", 7);
    // A range insert leaves existing keys alone, so a word the table already holds keeps its old
    // value instead of becoming a direction.
    table.insert(directions.begin(), directions.end());
}

}  // namespace

namespace build {

const Table& compassDirs()
{
    // The lambda lets the table be filled in several steps and still be const; it runs only while
    // the static is being initialised, and the language makes simultaneous first callers wait for
    // it.
    static const Table table = [] {
        // None is -1 because 0 is already south. It has to be looked up by its word, as a missing
        // word gives 0.
        Table t = TableMap("none", -1);
        addCompassWords(t);
        return t;
    }();
    return table;
}

const Table& renderFlags()
{
    // Single bits, to be joined with |. Several words exist in two spellings that set the same
    // bit, and 0x2 has no word.
    static const Table table = TableMap("noFlipX", 0x1)("animOverridable", 0x4)
        ("animInputLocked", 0x8)("nextAnimInputLocked", 0x10)("noZOrderOnDeath", 0x20)
        ("livingGlow", 0x40)("frozen", 0x80)("poisoned", 0x100)("shadowMask", 0x200)
        ("reflectionMask", 0x400)("autoZLayer", 0x800)("noAutoZ", 0x1000)("cannotSink", 0x2000)
        ("fadeOut", 0x4000)("fadeout", 0x4000)("fadeOutChildren", 0x8000)
        ("fadeoutChildren", 0x8000)("noColor", 0x10000)("nocolor", 0x10000)
        ("interpolate", 0x20000);
    return table;
}

const Table& inputFlags()
{
    // The low eight bits follow the CompassDir numbers, as fromCompassDir() requires: west is 2,
    // so its bit is 1 << 2, or 0x4. "four" is the straight directions, 0x1 + 0x4 + 0x10 + 0x40 =
    // 0x55, and "eight" adds the diagonals to reach 0xFF. The remaining words start above that, at
    // 0x100.
    static const Table table = TableMap("s", 0x1)("south", 0x1)("sw", 0x2)("w", 0x4)
        ("west", 0x4)("nw", 0x8)("n", 0x10)("north", 0x10)("ne", 0x20)("e", 0x40)("east", 0x40)
        ("four", 0x55)("se", 0x80)("eight", 0xFF)("sitting", 0x100)("lyingDown", 0x200)
        ("onKnees", 0x400)("celebrate", 0x800);
    return table;
}

const Table& healthFlags()
{
    // The five elements appear in the same order in three groups, each group five bits above the
    // last: fireWeak 0x10000, fireResist 0x200000, fireHeal 0x4000000. "weak" is the sum of its
    // five bits, 0x1F0000. "resist" is its five, 0x3E00000, plus explosiveResist 0x800, which lies
    // outside the group. A new element would have to be added to these sums by hand.
    static const Table table = TableMap("instantRecharge", 0x1)("shieldUntilComplete", 0x2)
        ("storeHP", 0x4)("invincibleDuringAttack", 0x8)("jostle", 0x10)("importantItem", 0x20)
        ("scannedItem", 0x40)("trackStatus", 0x80)("noLock", 0x100)("noRechargeOnDeath", 0x200)
        ("instantRechargeOnDeath", 0x400)("explosiveResist", 0x800)("shieldDisabled", 0x1000)
        ("takeMaxDamage", 0x2000)("noBlood", 0x4000)("fireWeak", 0x10000)("iceWeak", 0x20000)
        ("lightningWeak", 0x40000)("poisonWeak", 0x80000)("fearWeak", 0x100000)
        ("weak", 0x1F0000)("fireResist", 0x200000)("iceResist", 0x400000)
        ("lightningResist", 0x800000)("poisonResist", 0x1000000)("fearResist", 0x2000000)
        ("resist", 0x3E00800)("fireHeal", 0x4000000)("iceHeal", 0x8000000)
        ("lightningHeal", 0x10000000)("poisonHeal", 0x20000000)("fearHeal", 0x40000000);
    return table;
}

const Table& filters()
{
    // Two words are ready-made sums. "default", 0xD5E, joins static, water, sky, neutral, foe,
    // exit, container and switch, and so leaves out ground, friend, invalidPos and item.
    // "defaultMask", 0x3F7000, joins the three shot bits with the six from sword to blink. "all"
    // is -1, which sets every bit of the 64, including those without a word.
    static const Table table = TableMap("all", -1)("none", 0x0)("ground", 0x1)("static", 0x2)
        ("water", 0x4)("sky", 0x8)("neutral", 0x10)("friend", 0x20)("foe", 0x40)
        ("invalidPos", 0x80)("exit", 0x100)("item", 0x200)("container", 0x400)("switch", 0x800)
        ("default", 0xD5E)("shotNeutral", 0x1000)("shotFriend", 0x2000)("shotFoe", 0x4000)
        ("sword", 0x10000)("tophat", 0x20000)("bomb", 0x40000)("superBomb", 0x80000)
        ("ghostSword", 0x100000)("blink", 0x200000)("defaultMask", 0x3F7000)
        ("lighter", 0x400000)("fire", 0x800000)("ice", 0x1000000)("lightning", 0x2000000)
        ("poison", 0x4000000)("fear", 0x8000000);
    return table;
}

const Table& collisionFlags()
{
    // Single bits with gaps: nothing is named between 0x400 and 0x10000, or between 0x200000 and
    // 0x4000000. Both spellings of passThrough set the same bit.
    static const Table table = TableMap("activateChangeHP", 0x1)("activateZeroHP", 0x2)
        ("activateCollision", 0x4)("activateNoCollision", 0x8)("activateSwitch", 0x10)
        ("activatePuzzle", 0x20)("activatePush", 0x40)("activateIncomplete", 0x80)
        ("activateComplete", 0x100)("activatePuzzleComplete", 0x200)("activateSpirit", 0x400)
        ("noRemove", 0x10000)("damageMaximum", 0x20000)("noChain", 0x40000)
        ("shieldReflect", 0x80000)("trackTouching", 0x100000)("untargetable", 0x200000)
        ("toggled", 0x4000000)("passThrough", 0x8000000)("passthrough", 0x8000000);
    return table;
}

// Three number ranges share this table and must not overlap, so that a value alone tells which
// kind of word it came from. The same word can differ between tables: "none" is 129 here but -1 in
// compassDirs().
const Table& behaviors()
{
    static const Table table = [] {
        // 0..7 directions, 8 and 9 the senses of rotation, 100.. the behaviour language.
        Table t = consecutive(100, {
            "sequence", "select", "succeed", "if", "not", "move", "collision", "health", "ai",
            "attack", "category", "continue", "speed", "dir", "button", "delay", "rand", "smart",
            "dumb", "target", "target-in-a-line", "target-is-looking", "target-not-looking",
            "named", "near", "far", "has-nearer", "stuck", "not-stuck", "none", "any", "nearest",
            "opposite", "reflect", "<", ">", "hero", "hero2", "screen", "shake", "sound", "music",
            "spawn", "timer", "timers", "begin", "end", "remove", "visible", "face", "animate",
            "forever", "launch", "shield", "input", "lock", "unlock", "position", "edge", "hp",
            "invincible", "mask", "unmask", "flags", "jump", "lens", "triangle", "sine", "square",
            "count", "alive", "active", "touching", "lastTouching", "skin", "vector", "velocity",
            "frequency", "mode", "intelligent", "last", "center", "path", "spiral", "accel",
            "quantity", "rumble", "explode", "area", "special", "scale", "opacity", "psychedelic",
            "offscreen", "x", "y", "z",
        });
        // Added after the long list, so a direction word that also stood in that list would keep
        // its number from 100 upwards.
        addCompassWords(t);
        const Table turns = TableMap("clockwise", 8)("cw", 8)("ccw", 9)("counter", 9)
            ("countercw", 9);
        t.insert(turns.begin(), turns.end());
        return t;
    }();
    return table;
}

const Table& styles()
{
    // Numbering starts at 1, light1, and ends at 14, waterfall, which leaves 0 to mean that the
    // word was not found.
    static const Table table = consecutive(1, {
        "light1", "light2", "light3", "dark1", "dark2", "dark3", "mountain1", "mountain2",
        "mountain3", "sand", "lake", "sea", "river", "waterfall",
    });
    return table;
}

const Table& colorTypes()
{
    // "key" and "plant" share 3, and turning 3 back into a word gives "key". An unknown word reads
    // as 0, the same as "dirt".
    static const Table table = TableMap("dirt", 0)("grass", 1)("rock", 2)("key", 3)("plant", 3)
        ("water", 4);
    return table;
}

const Table& dialogueTypes()
{
    static const Table table = consecutive(0, {"words", "terminal", "full", "alien"});
    return table;
}

const Table& fluxTypes()
{
    // The numbers are written out because they have gaps: 14 and 22 have no word. None is 0, so a
    // 0 from lookup() is a miss.
    static const Table table = TableMap("slide", 1)("downstairs", 2)("upstairs", 3)
        ("teleport", 4)("open", 5)("liftSword", 6)("liftSword2", 7)("elevatorUp", 8)
        ("elevatorDown", 9)("death", 10)("gear", 11)("item", 12)("buyConfirm", 13)
        ("refill", 15)("pause", 16)("placeItem", 17)("bikeMount", 18)("drink", 19)("intro", 20)
        ("outro", 21)("walkTo", 23)("downToSwordless", 24)("segue", 25)("statueFalls", 26)
        ("vozDeath", 27)("quit", 28);
    return table;
}

const Table& flags()
{
    // The named flags use bits 0 to 28 and the numbered ones bits 32 to 63, so both kinds can be
    // joined in one 64-bit value.
    static const Table table = [] {
        Table t = TableMap("entranceB", 0x1)("home", 0x2)("refill", 0x4)("interest", 0x8)
            ("entrance", 0x10)("secret", 0x20)("locked", 0x40)("chest", 0x80)
            ("chestHidden", 0x100)("bossSwitch", 0x200)("miniBoss", 0x400)("beforeBoss", 0x800)
            ("boss", 0x1000)("goal", 0x2000)("birds", 0x4000)("crow", 0x8000)
            ("corridor", 0x10000)("store", 0x20000)("stairs", 0x40000)("waterfall", 0x80000)
            ("rewardItem", 0x100000)("gate", 0x200000)("downstairs", 0x400000)
            ("upstairs", 0x800000)("swordless", 0x1000000)("puzzle", 0x2000000)
            ("dark", 0x4000000)("adjacentToHome", 0x8000000)("adjacentToStore", 0x10000000);
        // The numbered flags "1".."32" fill the upper half of the word; "32" is
        // the sign bit.
        for (int n = 1; n <= 32; ++n) {
            // Number n takes bit n + 31: "1" is 1 << 32 and "32" is 1 << 63. The shift is unsigned
            // so that it can reach the top bit, after which the cast makes "32" negative; test
            // these flags with != 0, not > 0. The digits are words here, so looking up "1" gives
            // 0x100000000 and not 1.
            t.insert_or_assign(std::to_string(n), static_cast<int64_t>(uint64_t(1) << (n + 31)));
        }
        return t;
    }();
    return table;
}

const Table& patterns()
{
    static const Table table = [] {
        // Numbered families stand in unbroken runs, with A and B following 9: bossSwitch1 to
        // bossSwitchA are 25 to 34, beforeBoss1 to beforeBossA 35 to 44, and boss1 to bossB 45 to
        // 55. A word inserted before or inside a run moves the start of every later one.
        Table t = consecutive(0, {
            "blank", "connector", "island", "twoIslands", "isthmus", "fourDots", "x", "diamond",
            "maze", "diagonalLines", "junction", "corridor", "stairs", "stairs2", "tunnel", "item",
            "dungeonGate", "lore", "chest1", "chest2", "chest3", "teaseS", "teaseW", "teaseN",
            "teaseE", "bossSwitch1", "bossSwitch2", "bossSwitch3", "bossSwitch4", "bossSwitch5",
            "bossSwitch6", "bossSwitch7", "bossSwitch8", "bossSwitch9", "bossSwitchA",
            "beforeBoss1", "beforeBoss2", "beforeBoss3", "beforeBoss4", "beforeBoss5",
            "beforeBoss6", "beforeBoss7", "beforeBoss8", "beforeBoss9", "beforeBossA", "boss1",
            "boss2", "boss3", "boss4", "boss5", "boss6", "boss7", "boss8", "boss9", "bossA",
            "bossB", "goal", "dots", "rows", "tree", "bigTree", "treePond", "rockPile", "statues",
            "secret01", "secret02", "secret03", "secret04", "secret05", "secret06", "secret07",
            "secret08", "entrance01", "entrance02", "entrance03", "entrance04", "entrance05",
            "entrance06", "entrance07", "entrance08", "entrance09", "entrance0A", "entranceU2a",
            "entranceU2b", "entranceU3a", "entranceU3b", "entrance1", "entrance2", "entrance3",
            "entrance4", "entrance5", "entrance6", "entrance7", "entrance8", "entrance9",
            "entranceA", "puzzleOneDot", "puzzleTwoDots", "puzzleFourDots", "puzzleDiamond",
            "puzzleBridge", "puzzleOneWay", "puzzlePushGate", "puzzleFireGate", "puzzleShield1",
            "puzzleShield2", "puzzleShield3", "puzzleToggle", "puzzleToggleWay", "puzzleReward",
            "puzzleSpirit1", "sword", "home", "gate", "refill", "store", "waterfall",
            "drobthMiniboss", "velleConnector", "velleVelle", "velleWarrior", "velleEmpty",
            "velleSecret", "mooringGate", "shipTeleport", "shipSmith", "shipBridge", "shipHangar",
            "shipObservation", "shipSystems", "shipEngine", "sky", "foeCryo", "worldTunnel",
            "worldTunnelMiddle", "brutusCave", "towerBrain", "towerJunction",
            "towerJunctionStairs", "overworldSecret1", "zeroShipInterior", "velleOverworld",
            "rockface1", "brutus", "sphere1", "archway1", "rockface2", "bikeCrash1", "sphere2",
            "memorial1", "rockface3", "bikeCrash2", "bench1", "bikeCrash3", "rockface4",
            "zeroShip1", "zeroShip2", "trip1", "trip2", "trip3", "trip4", "trip5", "trip6",
            "trip7", "trip8", "trip9", "tripA",
        });
        // A second word for 0, added separately because the list gives every word its own number.
        // Turning 0 back into a word still gives "blank", which sorts before "none".
        t.insert_or_assign("none", 0);
        return t;
    }();
    return table;
}

const Table& moveFlags()
{
    // Single bits, with 0x4, 0x2000 and 0x4000 unnamed. "pathfind" and "pathfinding" set the same
    // bit.
    static const Table table = TableMap("pathfind", 0x1)("pathfinding", 0x1)("boundary", 0x2)
        ("noAutoStop", 0x8)("panic", 0x10)("noAutoMask", 0x20)("noGravity", 0x40)
        ("canPush", 0x80)("pushOthers", 0x100)("cannotBePushed", 0x200)("terrainSpeed", 0x400)
        ("moveDuringAttack", 0x800)("noFrictionSlide", 0x1000)("stunResist", 0x8000)
        ("zClamped", 0x10000)("footprints", 0x20000);
    return table;
}

const Table& zOrder()
{
    // The numbers are not in order of height: high is 1 and low is 2, so they must not be compared
    // as levels. An unknown word gives 0, the middle.
    static const Table table = TableMap("mid", 0)("middle", 0)("hi", 1)("high", 1)("lo", 2)
        ("low", 2)("split", 3);
    return table;
}

const Table& storyFlags()
{
    // Three words set 0x2; turning that bit back into a word gives "oncomplete", the first in byte
    // order.
    static const Table table = TableMap("noSave", 0x1)("nosave", 0x1)("oncomplete", 0x2)
        ("saveOnComplete", 0x2)("saveoncomplete", 0x2)("saveOnMusicComplete", 0x4)
        ("sameArea", 0x8)("override", 0x10);
    return table;
}

const Table& lightFlags()
{
    static const Table table = TableMap("castShadows", 0x1)("flicker", 0x2)("beingAdded", 0x4)
        ("beingRemoved", 0x8)("transient", 0x10)("noRemove", 0x20);
    return table;
}

const Table& aiFlags()
{
    static const Table table = TableMap("vectorMovement", 0x1)("dormant", 0x2)("spawned", 0x4)
        ("runWhilePaused", 0x8)("noRemoveOnDeath", 0x10)("noDebug", 0x20)("noSleep", 0x40);
    return table;
}

const Table& attackFlags()
{
    static const Table table = TableMap("clash", 0x1);
    return table;
}

const Table& doorFlags()
{
    static const Table table = TableMap("stayOpen", 0x1)("shake", 0x2);
    return table;
}

const Table& particleTypes()
{
    static const Table table = consecutive(0, {"random", "smoke", "waterfall", "river"});
    return table;
}

const Table& easeTypes()
{
    // 0 is the linear timing, which has no word.
    static const Table table = TableMap("sin", 1)("sine", 1)("sineIn", 1)("sineOut", 2)
        ("sineInOut", 3)("exp", 4)("exponential", 4)("exponentialIn", 4)("exponentialOut", 5)
        ("exponentialInOut", 6);
    return table;
}

const Table& inputTypes()
{
    // An unknown word gives 0, which is also "keyboard".
    static const Table table = consecutive(0, {
        "keyboard", "xbox360", "xbox1", "ps", "steam", "misc", "touch", "mouse", "playback",
    });
    return table;
}

const Table& backgroundStyles()
{
    static const Table table = consecutive(0, {"none", "sky1", "sky2", "fog1"});
    return table;
}

const Table& groundStyles()
{
    // Starts at 1, unlike the background styles: there is no word for none here, so 0 stays free
    // for a miss.
    static const Table table = consecutive(1, {"dirt1", "tiles1", "image1", "image2"});
    return table;
}

const Table& dungeonTypes()
{
    static const Table table = TableMap("random", 0)("rect", 1)("rectangle", 1)("pyramid", 2)
        ("ship", 3)("tower", 4);
    return table;
}

const Table& dungeonFlags()
{
    // Some words also occur in flags() with other bits: "boss" is 0x8 here and 0x1000 there,
    // "goal" 0x10 and 0x2000. A value from one table must not be tested against the other.
    static const Table table = TableMap("gateItem", 0x1)("bossSwitch", 0x2)("beforeBoss", 0x4)
        ("boss", 0x8)("goal", 0x10)("swordless", 0x20)("entranceStairs", 0x40)
        ("entranceUnderground", 0x80)("doubleBossRoom", 0x100);
    return table;
}

const Table& misc()
{
    static const Table table = consecutive(0, {"overworld", "levels"});
    return table;
}

const Table& notes()
{
    // Semitones counted up from a, so the octave begins at a and not at c: c is 3 and g# is 11.
    // There are no flats; a black key is known only by its sharp.
    static const Table table = consecutive(0, {
        "a", "a#", "b", "c", "c#", "d", "d#", "e", "f", "f#", "g", "g#",
    });
    return table;
}

const Table& gates()
{
    // Written out with wide gaps between the numbers, so they cannot serve as array positions
    // without allowing for the holes.
    static const Table table = TableMap("none", 0)("water", 10)("wall", 16)("sky", 20)
        ("growback", 70)("bombablePillar", 72)("firePillar", 74)("ghostPillar", 75)
        ("acidPillar", 76)("shieldTower", 77);
    return table;
}

const Table& doors()
{
    // An unknown word gives 0, the same as "empty".
    static const Table table = consecutive(0, {
        "empty", "openWall", "regular", "locked", "unlocked", "bombable", "kilobombable",
        "spirit", "secretOpen", "secretPath", "gate", "backtrack",
    });
    return table;
}

const Table& achievements()
{
    // Dungeon n has number n + 2, from dungeon1 at 3 to dungeon9 at 11, which holds only while
    // three words stand before them. The first word is 0, so a 0 from lookup() may be that word or
    // a miss.
    static const Table table = consecutive(0, {
        "Tavrik", "sword", "explorer", "dungeon1", "dungeon2", "dungeon3", "dungeon4",
        "dungeon5", "dungeon6", "dungeon7", "dungeon8", "dungeon9", "shop", "psychedelic",
        "secret1", "secret2", "secret3", "gladhand", "craft", "simukill", "omnikill", "clear",
        "clear2", "survive", "permadeath", "speedrun", "anyPercent", "hundredPercent",
        "hundredMap", "noshop", "swordless", "Pelmora",
    });
    return table;
}

const Table& leaderboards()
{
    static const Table table = consecutive(0, {"any", "hundred", "score"});
    return table;
}

const Table& stats()
{
    // Starts at 1, so 0 from lookup() means that no such statistic exists.
    static const Table table = consecutive(1, {
        "kills", "bossKills", "deaths", "dungeonsEntered", "fastestTime", "totalTime",
        "gameStarts", "worldStarts", "worldFinishes", "worldFinishesUnique", "worldSeed",
    });
    return table;
}

const Names& keyboard()
{
    // Codes are handed out by a running counter in the order of the blocks below, from 1 for
    // keyPause to 165 for keyPlay. A key added to any block shifts the codes of all that follow,
    // including those made in the loops.
    static const Names table = [] {
        Names t;
        int64_t code = 1;
        auto add = [&](const std::string& word) { t.insert_or_assign(code++, word); };
        for (const char* word : {
                 "keyPause", "keyScrollLock", "keyPrint", "keySysReq", "keyBreak", "keyEscape",
                 "keyBackspace", "keyTab", "keyBackTab", "keyReturn", "keyCapsLock",
                 "keyLeftShift", "keyRightShift", "keyLeftCtrl", "keyRightCtrl", "keyLeftAlt",
                 "keyRightAlt", "keyMenu", "keyHyper", "keyInsert", "keyHome", "keyPageUp",
                 "keyDelete", "keyEnd", "keyPageDown", "keyLeftArrow", "keyRightArrow",
                 "keyUpArrow", "keyDownArrow", "keyNumLock", "keyKPPlus", "keyKPMinus",
                 "keyKPMultiply", "keyKPDivide", "keyKPEnter", "keyKPHome", "keyKPUp",
                 "keyKPPageUp", "keyKPLeft", "keyKPFive", "keyKPRight", "keyKPEnd", "keyKPDown",
                 "keyKPPageDown", "keyKPInsert", "keyKPDelete"}) {
            add(word);
        }
        // The first block ends at 46, so F1 to F12 are 47 to 58.
        for (int f = 1; f <= 12; ++f) {
            add("keyF" + std::to_string(f));
        }
        for (const char* word : {
                 "keySpace", "keyExclamation", "keyQuote", "keyNumber", "keyDollar",
                 "keyPercent", "keyCircumflex", "keyAmpersand", "keyApostrophe",
                 "keyLeftParenthesis", "keyRightParenthesis", "keyAsterisk", "keyPlus",
                 "keyComma", "keyMinus", "keyPeriod", "keySlash"}) {
            add(word);
        }
        for (char digit = '0'; digit <= '9'; ++digit) {
            // Adding the char appends the digit itself; std::to_string would turn '0' into its
            // character code. Digits 0 to 9 get codes 76 to 85.
            add(std::string("key") + digit);
        }
        for (const char* word : {
                 "keyColon", "keySemicolon", "keyLessThan", "keyEqual", "keyGreaterThan",
                 "keyQuestionMark", "keyAt"}) {
            add(word);
        }
        // Capital and small letters are separate keys in this table: keyCapA to keyCapZ are 93 to
        // 118, and keyA to keyZ further down are 124 to 149.
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            add(std::string("keyCap") + letter);
        }
        for (const char* word : {
                 "keyLeftBracket", "keyBackslash", "keyRightBracket", "keyUnderscore",
                 "keyGrave"}) {
            add(word);
        }
        for (char letter = 'A'; letter <= 'Z'; ++letter) {
            add(std::string("key") + letter);
        }
        for (const char* word : {
                 "keyLeftBrace", "keyPipe", "keyRightBrace", "keyTilde", "keyEuro", "keyPound",
                 "keyYen", "keyMiddleDot", "keySearch", "keyDpadLeft", "keyDpadRight",
                 "keyDpadUp", "keyDpadDown", "keyDpadCenter", "keyEnter", "keyPlay"}) {
            add(word);
        }
        return t;
    }();
    return table;
}

const Names& controllers()
{
    static const Names table = [] {
        Names t;
        // Starting at 1000 keeps these codes clear of the keyboard's, which end at 165, so one
        // number can identify an input from either table.
        int64_t code = 1000;
        // Each direction of an axis is an input of its own. As the count starts even and moves in
        // twos, the plus side is even and the minus side the odd number after it: axis1+ is 1000,
        // axis1- is 1001.
        auto addPair = [&](const std::string& stem) {
            t.insert_or_assign(code++, stem + "+");
            t.insert_or_assign(code++, stem + "-");
        };
        for (int axis = 1; axis <= 8; ++axis) {
            addPair("axis" + std::to_string(axis));
        }
        // The eight axes used 1000 to 1015. Each step here takes four codes, X before Y, so vecX1+
        // is 1016 and vecY2- is 1023.
        for (int vec = 1; vec <= 2; ++vec) {
            addPair("vecX" + std::to_string(vec));
            addPair("vecY" + std::to_string(vec));
        }
        for (int pov = 1; pov <= 4; ++pov) {
            addPair("povX" + std::to_string(pov));
            addPair("povY" + std::to_string(pov));
        }
        // The pov inputs end at 1039, so button n has code 1039 + n, from 1040 to 1055.
        for (int button = 1; button <= 16; ++button) {
            t.insert_or_assign(code++, "button" + std::to_string(button));
        }
        return t;
    }();
    return table;
}

const Names& buttons()
{
    static const Names table = NamesMap(0, "up")(1, "left")(2, "down")(3, "right")(4, "a")
        (5, "b")(6, "x")(7, "y")(8, "l")(9, "r")(10, "select")(11, "start");
    return table;
}

// Calls every builder for its side effect and ignores the references, so the cost of building is
// paid here and not at some later first lookup. The order is free, as no builder uses another's
// table. A new table left out of this list would still work, but would be built on first use.
void all()
{
    compassDirs();
    renderFlags();
    inputFlags();
    healthFlags();
    filters();
    collisionFlags();
    behaviors();
    styles();
    colorTypes();
    dialogueTypes();
    fluxTypes();
    flags();
    patterns();
    moveFlags();
    zOrder();
    storyFlags();
    lightFlags();
    aiFlags();
    attackFlags();
    doorFlags();
    particleTypes();
    easeTypes();
    inputTypes();
    backgroundStyles();
    groundStyles();
    dungeonTypes();
    dungeonFlags();
    misc();
    notes();
    gates();
    doors();
    achievements();
    leaderboards();
    stats();
    keyboard();
    controllers();
    buttons();
}

}  // namespace build
}  // namespace Words
