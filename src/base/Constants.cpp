// The game's fixed values and the lookups over them.
//
//   colours, lists, fonts    built on first use
//   item table               rows as constant data, records built on first use
//   item lookups             keys, rows, flags, families, levels
//   level numbering          area z ranges
//   patterns and styles      the pattern flag words
//   health, music, input     small conversions
//   start-up                 builds everything before main, in a fixed order
#include "base/Constants.h"

#include <cmath>
#include <unordered_map>
#include <utility>

#include "area/Area.h"
#include "play/Game.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"

namespace {

// Held inside the function so that it exists whenever it is first asked for, and so that
// getItemColor can return a reference to it.
const gx::Color3B& white()
{
    static const gx::Color3B color(255, 255, 255);
    return color;
}

// True when type lies in first..last; below first counts as outside thanks to
// the unsigned difference, which is taken in unsigned arithmetic so that a
// kind far below first (a corrupt save's) wraps instead of overflowing.
bool inRange(int type, int first, int last)
{
    // For 2..5, type 4 gives 2 <= 3 and is inside. Type 1 gives 4294967295 <= 3 and is outside, so
    // a single comparison checks both ends.
    return static_cast<unsigned>(type) - static_cast<unsigned>(first) <=
           static_cast<unsigned>(last) - static_cast<unsigned>(first);
}

// Both ends are included. If lo is greater than hi nothing fits.
bool between(int z, int lo, int hi)
{
    return z >= lo && z <= hi;
}

}  // namespace

// ---- colours, lists, fonts ---------------------------------------------------

float kMenuFontScale = 1.2f;

// The value lives in a static inside the lambda, so it is made on the first call and the reference
// stays good afterwards. The other lists here follow the same form, and Constants::buildAll
// touches them to have that first call over before main.
const Lazy<gx::Color3B> kRefillRuneStartColor{[]() -> const gx::Color3B& {
    static const gx::Color3B color(89, 87, 82);
    return color;
}};

const Lazy<gx::Color3B> kInventoryLabelColor{[]() -> const gx::Color3B& {
    static const gx::Color3B color(137, 137, 137);
    return color;
}};

const Lazy<std::array<gx::Color3B, 6>> kEquipableColors{
    []() -> const std::array<gx::Color3B, 6>& {
        static const std::array<gx::Color3B, 6> colors{
            rgb(0xE5FF62), rgb(0xFF333B), rgb(0x1793FF),
            rgb(0xFFB938), rgb(0x61FFFE), rgb(0xEE61FF),
        };
        return colors;
    }};

const Lazy<std::vector<std::string>> kAllNPCTypes{[]() -> const std::vector<std::string>& {
    static const std::vector<std::string> types{
        "Brutus", "Zero", "Rockface", "Lore", "CaptainTusk", "VelleFloating", "Scout1",
        "Ship1", "Ship2", "SmithWorker0", "Kiel",
    };
    return types;
}};

const Lazy<std::vector<std::string>> kAllFoeTypes{[]() -> const std::vector<std::string>& {
    static const std::vector<std::string> types{
        "Baiyag", "Baiyag2", "Blob", "Blob0", "Blob2", "Blob3", "Cratue", "DragonIce",
        "Drobth", "Drobth2", "DroidBat", "Droleit", "Jiter", "JiterFire", "MidgeFear",
        "MidgeIce", "MidgeLightning", "Ntinel", "Phant", "Phant2", "Raaz", "Raymeiik",
        "Rossupine", "Sack", "SackFire", "SackIce", "Scorpion", "Sentacle", "Shade", "Sinth",
        "SinthFire", "Spide", "SpideFire", "Viper", "Virlocke", "Virlocke2", "VirlockeAcid",
        "VirlockeFear", "VirlockeFire", "VirlockeIce", "Zchivek", "Zurrub",
    };
    return types;
}};

// Fixes the element type to int for the lists below; it is undefined again after the last of them.
#define INT_LIST(name, ...) LAZY_LIST(int, name, __VA_ARGS__)

// Not an empty list: it holds the empty tile.
INT_LIST(kTilesNone, kTileEmpty);
// kTileInvalidPos counts as open, so Area::isPathClear does not treat a sample of that kind as an
// obstacle.
INT_LIST(kTilesOpen, kTileEmpty, kTileInvalidPos, kTileBridgeH, kTileBridgeV, kTileStairsC,
         kTileStairsLeft, kTileStairsRight, kTileCliffStairs);
INT_LIST(kTilesWater, kTileWater, kTileMooring);
// The two water kinds and the four sky kinds together. Area::doesTileSink walks this list, so a
// kind added to kTilesWater or kTilesSky sinks nothing until it is added here too.
INT_LIST(kTilesSink, kTileWater, kTileMooring, kTileSky, kTileSkySecret, kTileSkyBridgeRise,
         kTileSkyEmpty);
INT_LIST(kTilesSky, kTileSky, kTileSkySecret, kTileSkyEmpty, kTileSkyBridgeRise);
// Leaves out the four directions. The list below has them, but lacks select and start.
INT_LIST(kButtonsCommit, kButtonA, kButtonB, kButtonX, kButtonY, kButtonL, kButtonR,
         kButtonSelect, kButtonStart);
INT_LIST(kButtonsWakeUp, kButtonUp, kButtonDown, kButtonLeft, kButtonRight, kButtonA,
         kButtonB, kButtonX, kButtonY, kButtonL, kButtonR);
// bombable, kilobombable, spirit, secretPath, secretOpen
INT_LIST(kDoorsSecret, 5, 6, 7, 9, 8);
// empty, openWall, regular, locked, unlocked, gate, backtrack
INT_LIST(kDoorsNotSecret, 0, 1, 2, 3, 4, 10, 11);
// empty, openWall, then the secret kinds
INT_LIST(kDoorsNotDoors, 0, 1, 8, 5, 6, 7, 9);

#undef INT_LIST

// Several codes may share a set. The "default" entry must stay, because useFontsOf reads it with
// at(), which throws if it is gone.
const Lazy<std::map<std::string, const FontSet*>> kLanguageFonts{
    []() -> const std::map<std::string, const FontSet*>& {
        static const std::map<std::string, const FontSet*> fonts =
            CreateMap<std::string, const FontSet*>("default", &kFontSetDefault)
                ("en", &kFontSetDefault)("ru", &kFontSetCyrillic)
                ("jp", &kFontSetSourceSanHans32)("tw", &kFontSetSourceSanHans32);
        return fonts;
    }};

// Constant-initialised from constant data, so they are right before any code
// runs.
FontDesc kFont = kFontSetDefault[0];
FontDesc kFontSmall = kFontSetDefault[1];
FontDesc kFontAlien = kFontSetDefault[2];
FontDesc kFontShadowless = kFontSetDefault[3];

// Copies the four descriptions into the global fonts, in the order in which the sets are laid out:
// normal, small, alien, shadowless. An unknown language code takes the default set, so the globals
// are always replaced as a group.
void Constants::useFontsOf(const std::string& languageCode)
{
    const auto& fonts = *kLanguageFonts;
    const auto found = fonts.find(languageCode);
    const FontSet& set = *(found != fonts.end() ? found->second : fonts.at("default"));
    kFont = set[0];
    kFontSmall = set[1];
    kFontAlien = set[2];
    kFontShadowless = set[3];
}

// ---- item table ---------------------------------------------------------------

Item::Item(std::string key, std::string spriteFrameName, gx::Color3B color, uint32_t min,
           uint32_t max, uint32_t flags, uint32_t price, ButtonType defaultButton)
    : key(std::move(key)),
      spriteFrameName(std::move(spriteFrameName)),
      color(color),
      min(min),
      max(max),
      flags(flags),
      price(price),
      defaultButton(defaultButton)
{
}

namespace {

// A run of kinds that share every value. A single kind with number -1 has the
// key as written; otherwise the keys are the stem followed by number,
// number + 1, ... Min is 0 in every row.
struct ItemRow {
    // Both ends are included, so a single kind has first equal to last.
    ItemType first;
    ItemType last;
    const char* key;
    int number;
    // An empty name means that the kind has no picture of its own; getItemSpriteFrameName then
    // answers with the unknown-item frame.
    const char* sprite;
    // Written as 0xRRGGBB and turned into a colour by rgb() when the record is built.
    uint32_t color;
    uint32_t max;
    // A sum of the Item flag bits, tested through hasFlag.
    uint32_t flags;
    uint32_t price;
    ButtonType button;
};

// Short names that keep the last column of kItemRows narrow. They are visible throughout the rest
// of this source file.
constexpr ButtonType A = kButtonA;
constexpr ButtonType B = kButtonB;
constexpr ButtonType X = kButtonX;
constexpr ButtonType Y = kButtonY;
constexpr ButtonType L = kButtonL;
constexpr ButtonType R = kButtonR;
constexpr ButtonType NO = kButtonNone;

// Kinds 180..339 (keys and switches) and 340..358 (diamond stashes) are made
// by rule in items().
constexpr ItemRow kItemRows[] = {
    {1, 1, "life", -1, "ItemLife.png", 0xFF2222, 14, 8, 2, NO},
    {2, 2, "diamond", -1, "ItemDiamond.png", 0xBFBCBD, 255, 10, 1, NO},
    {3, 3, "diamond5", -1, "ItemDiamond5.png", 0xFF3CDD, 0, 8, 5, NO},
    {4, 4, "diamond10", -1, "ItemDiamond10.png", 0x5D6AE4, 0, 8, 10, NO},
    {5, 5, "diamond20", -1, "ItemDiamond20.png", 0x76F849, 0, 8, 20, NO},
    {6, 6, "sack", -1, "ItemSack.png", 0x5B462E, 1, 514, 80, NO},
    {7, 7, "sack2", -1, "ItemSack2.png", 0x5B462E, 1, 514, 80, NO},
    {8, 8, "sack3", -1, "ItemSack3.png", 0x5B462E, 1, 514, 80, NO},
    {9, 9, "sword", -1, "ItemSword.png", 0xFFFFFF, 3, 561, 0, A},
    {10, 10, "cactus", -1, "ItemCactus.png", 0x2CF8FF, 3, 9, 5, Y},
    {11, 11, "fire", -1, "ItemFire.png", 0xE76A3F, 2, 532, 120, NO},
    {12, 12, "ice", -1, "ItemIce.png", 0xB5E3F0, 2, 532, 110, NO},
    {13, 13, "lightning", -1, "ItemLightning.png", 0xFFFFDF, 2, 532, 100, NO},
    {14, 14, "poison", -1, "ItemPoison.png", 0x9ECD5A, 2, 532, 90, NO},
    {15, 15, "fear", -1, "ItemFear.png", 0xA67C62, 2, 788, 200, NO},
    {16, 16, "tophat", -1, "ItemTophat.png", 0xFFCC72, 2, 565, 0, X},
    {17, 17, "fireTophat", -1, "ItemFireTophat.png", 0xE76A3F, 1, 2, 0, NO},
    {18, 18, "iceTophat", -1, "ItemIceTophat.png", 0xB5E3F0, 1, 2, 0, NO},
    {19, 19, "lightningTophat", -1, "ItemLightningTophat.png", 0xFFFFDF, 1, 2, 0, NO},
    {20, 20, "poisonTophat", -1, "ItemPoisonTophat.png", 0x9ECD5A, 1, 2, 0, NO},
    {21, 21, "fearTophat", -1, "ItemFearTophat.png", 0xA67C62, 1, 2, 0, NO},
    {22, 22, "bomb", -1, "Bomb1.png", 0xFF7679, 4, 13, 10, B},
    {23, 23, "superBomb", -1, "ItemSuperBomb1.png", 0xFF7679, 3, 9, 15, L},
    {24, 24, "fireBomb", -1, "ItemFireBomb.png", 0xE76A3F, 1, 2, 0, NO},
    {25, 25, "iceBomb", -1, "ItemIceBomb.png", 0xB5E3F0, 1, 2, 0, NO},
    {26, 26, "lightningBomb", -1, "ItemLightningBomb.png", 0xFFFFDF, 1, 2, 0, NO},
    {27, 27, "poisonBomb", -1, "ItemPoisonBomb.png", 0x9ECD5A, 1, 2, 0, NO},
    {28, 28, "fearBomb", -1, "ItemFearBomb.png", 0x15100C, 1, 2, 0, NO},
    {29, 29, "blink", -1, "ItemBlink.png", 0x000000, 2, 565, 500, R},
    {30, 30, "blink2", -1, "ItemBlink.png", 0x000000, 2, 565, 500, R},
    {31, 31, "blink3", -1, "ItemBlink.png", 0x000000, 2, 565, 500, R},
    {32, 32, "fireBlink", -1, "ItemFireBlink.png", 0xFDF742, 1, 2, 0, NO},
    {33, 33, "iceBlink", -1, "ItemIceBlink.png", 0xB5E3F0, 1, 2, 0, NO},
    {34, 34, "lightningBlink", -1, "ItemLightningBlink.png", 0xFFFFDF, 1, 2, 0, NO},
    {35, 35, "poisonBlink", -1, "ItemPoisonBlink.png", 0x9ECD5A, 1, 2, 200, NO},
    {36, 36, "fearBlink", -1, "ItemFearBlink.png", 0xA67C62, 1, 2, 200, NO},
    {37, 37, "ghostSword", -1, "ItemGhostSword.png", 0x9099FF, 2, 566, 0, NO},
    {38, 38, "fireSword", -1, "ItemFireSword.png", 0xF7936D, 1, 2, 0, NO},
    {39, 39, "iceSword", -1, "ItemIceSword.png", 0x6CE6FF, 1, 2, 0, NO},
    {40, 40, "lightningSword", -1, "ItemLightningSword.png", 0xFFE898, 1, 2, 0, NO},
    {41, 41, "poisonSword", -1, "ItemPoisonSword.png", 0x6FEB6F, 1, 2, 0, NO},
    {42, 42, "fearSword", -1, "ItemFearSword.png", 0x0E0E0E, 1, 2, 0, NO},
    {43, 43, "fireArmor", -1, "ItemFireArmor.png", 0x6CE6FF, 1, 514, 0, NO},
    {44, 44, "iceArmor", -1, "ItemIceArmor.png", 0x6CE6FF, 1, 514, 0, NO},
    {45, 45, "lightningArmor", -1, "ItemLightningArmor.png", 0xFFE898, 1, 514, 0, NO},
    {46, 46, "poisonArmor", -1, "ItemPoisonArmor.png", 0x6FEB6F, 1, 514, 0, NO},
    {47, 47, "fearArmor", -1, "ItemFearArmor.png", 0x0E0E0E, 1, 514, 0, NO},
    {48, 48, "chip", -1, "ItemChip.png", 0xFFFFFF, 1, 514, 160, NO},
    {49, 49, "boots", -1, "ItemBoot.png", 0xFFFFFF, 2, 514, 120, NO},
    {50, 50, "glove", -1, "ItemGlove.png", 0xFFFFFF, 1, 514, 170, NO},
    {51, 51, "extendTophat", -1, "ItemExtendTophat.png", 0xFFFFFF, 1, 514, 250, NO},
    {52, 52, "tophatBombs", -1, "ItemTophatBombs.png", 0xFFFFFF, 1, 514, 80, NO},
    {53, 53, "lighter", -1, "ItemLighter.png", 0xFCC949, 1, 513, 5, L},
    {54, 54, "teleport", -1, "ItemTeleport.png", 0xFFFFFF, 1, 513, 70, NO},
    {55, 55, "comm", -1, "ItemComm.png", 0xFFFFFF, 1, 514, 0, NO},
    {56, 56, "cup", -1, "ItemCup.png", 0xB0232C, 1, 513, 0, NO},
    {57, 57, "dash", -1, "", 0xDF86F5, 1, 65, 0, NO},
    {58, 58, "charge", -1, "", 0xDF86F5, 1, 65, 0, NO},
    {59, 59, "shield", -1, "ItemShield.png", 0xDF86F5, 1, 578, 0, NO},
    {60, 60, "shield2", -1, "ItemShield.png", 0xDF86F5, 1, 578, 0, NO},
    {61, 61, "shield3", -1, "ItemShield.png", 0xDF86F5, 1, 578, 0, NO},
    {62, 62, "sprint", -1, "", 0xDF86F5, 1, 65, 0, NO},
    {63, 63, "meditate", -1, "ItemMeditate.png", 0xDF86F5, 1, 577, 0, NO},
    {64, 64, "barrel", -1, "ItemBarrel.png", 0xD5BC97, 2, 18, 0, NO},
    {65, 65, "amber", -1, "ItemAmber.png", 0xF7B93A, 1, 514, 0, NO},
    {66, 66, "shirt", -1, "HudItemUnknown.png", 0xFFFFFF, 1, 2, 0, NO},
    {67, 81, "sarira", 1, "ItemSarira.png", 0x6EAADF, 2, 18, 0, NO},
    {82, 82, "velle", -1, "", 0xFFFFFF, 2, 0, 0, NO},
    {83, 83, "palm", -1, "", 0xFFFFFF, 1, 5, 0, NO},
    {84, 84, "voz", -1, "", 0xFFFFFF, 2, 0, 0, NO},
    {85, 85, "vozDead", -1, "ItemVozDead.png", 0xFFFFFF, 2, 18, 0, NO},
    {86, 86, "vozStashe", -1, "ItemStashe.png", 0x000000, 1, 2, 60, NO},
    {87, 87, "vozSpeed", -1, "ItemVozSpeed.png", 0x000000, 1, 514, 90, NO},
    {88, 88, "vozLight", -1, "ItemVozLight.png", 0xFFFCF2, 1, 514, 75, NO},
    {89, 89, "vozLight2", -1, "ItemVozLight2.png", 0xFFFCF2, 1, 514, 75, NO},
    {90, 90, "vozLight3", -1, "ItemVozLight3.png", 0xFFFCF2, 1, 514, 75, NO},
    {91, 91, "vozShield", -1, "HudItemVozShield.png", 0xFFFFFF, 2, 534, 90, NO},
    {92, 92, "vozFireShield", -1, "HudItemVozFireShield.png", 0xF7936D, 1, 2, 0, NO},
    {93, 93, "vozIceShield", -1, "HudItemVozIceShield.png", 0x6CE6FF, 1, 2, 0, NO},
    {94, 94, "vozLightningShield", -1, "HudItemVozLightningShield.png", 0xFFE898, 1, 2, 0, NO},
    {95, 95, "vozPoisonShield", -1, "HudItemVozPoisonShield.png", 0x6FEB6F, 1, 2, 0, NO},
    {96, 96, "vozFearShield", -1, "HudItemVozFearShield.png", 0x0E0E0E, 1, 2, 0, NO},
    {97, 97, "droidsmith", -1, "", 0xFFFFFF, 5, 0, 0, NO},
    {98, 98, "captainsNote", -1, "ItemCaptainsNote.png", 0xFFFFFF, 1, 6, 0, NO},
    {99, 108, "lifeContainer", 1, "LifeContainer.png", 0xFF2222, 1, 514, 0, NO},
    {109, 109, "lifeContainer", 11, "LifeContainer.png", 0xFF2222, 1, 2, 0, NO},
    {110, 113, "lifeContainerQ", 1, "LifeContainerQ.png", 0xFF2222, 2, 530, 0, NO},
    {114, 117, "lifeContainerQ", 5, "LifeContainerQ.png", 0xFF2222, 2, 18, 0, NO},
    {118, 130, "bombContainer", 1, "BombContainer.png", 0xFFFFFF, 1, 514, 80, NO},
    {131, 133, "superBombContainer", 1, "ItemSuperBombContainer.png", 0xFFFFFF, 1, 514, 420, NO},
    {134, 142, "cactusContainer", 1, "ItemCactusContainer.png", 0xFFFFFF, 1, 514, 120, NO},
    {143, 145, "flaskEmpty", 1, "ItemFlaskEmpty.png", 0xFFFFFF, 1, 514, 400, Y},
    {146, 148, "flaskFull", 1, "ItemFlask.png", 0xFFFFFF, 1, 1, 0, Y},
    {149, 149, "flaskQuest", -1, "ItemFlaskQuest.png", 0xFFFFFF, 2, 18, 0, NO},
    {150, 150, "flaskQuestComplete", -1, "Empty.png", 0xFFFFFF, 1, 0, 0, NO},
    {151, 151, "flaskRefill", -1, "ItemFlask.png", 0xFFFFFF, 1, 0, 20, NO},
    {152, 152, "map", 0, "ItemMap.png", 0xFFFFFF, 2, 17, 40, L},
    {153, 153, "map", 1, "ItemMap.png", 0xFFFFFF, 2, 529, 40, L},
    {154, 160, "map", 2, "ItemMap.png", 0xFFFFFF, 2, 529, 40, NO},
    {161, 165, "map", 9, "ItemMap.png", 0xFFFFFF, 2, 17, 40, NO},
    {166, 166, "compass", 0, "ItemCompass.png", 0xFFFFFF, 2, 17, 30, L},
    {167, 167, "compass", 1, "ItemCompass.png", 0xFFFFFF, 2, 529, 30, L},
    {168, 174, "compass", 2, "ItemCompass.png", 0xFFFFFF, 2, 529, 30, NO},
    {175, 179, "compass", 9, "ItemCompass.png", 0xFFFFFF, 2, 17, 30, NO},
    {359, 359, "rune", -1, "HudItemUnknown.png", 0xFFFFFF, 255, 10, 100, NO},
    {360, 360, "shopper", -1, "HudItemUnknown.png", 0xFFFFFF, 1, 0, 0, NO},
    {361, 361, "brutus", -1, "", 0x000000, 1, 0, 0, NO},
    {362, 362, "thief", -1, "", 0x000000, 2, 0, 0, NO},
    {363, 363, "shipFall", -1, "", 0xFFFFFF, 3, 0, 0, NO},
    {364, 364, "ending", -1, "", 0xFF0000, 6, 0, 0, NO},
    {365, 365, "victory", -1, "ItemVictory.png", 0xFFFFFF, 1, 2, 0, NO},
};
// Indexed by stash number less one. The 19 entries match the loop in items() and the kinds
// 340..358, so the three must change together. Prices do not rise throughout: stash 11 costs 95
// and stash 12 costs 80.
constexpr uint32_t kDiamondStashPrices[19] = {40, 50, 55, 60, 65, 70, 75, 80, 85, 90,
                                              95, 80, 90, 95, 100, 105, 110, 115, 120};

// The level digit of key and switch words: "1".."9", then "A" for level 10.
char levelDigit(int level)
{
    // Level 10 needs a letter because the words give the level a single character. Key 3 of level
    // 10 is "keyA3".
    return level == 10 ? 'A' : static_cast<char>('0' + level);
}

// Built once, on the first call, by the lambda that is run in place. Nothing changes the table
// afterwards, so pointers and references into it stay good while the program runs.
const std::map<ItemType, Item>& items()
{
    static const std::map<ItemType, Item> table = [] {
        std::map<ItemType, Item> map;
        auto add = [&map](ItemType type, const std::string& key, const char* sprite,
                          uint32_t color, uint32_t max, uint32_t flags, uint32_t price,
                          ButtonType button) {
            // A kind added twice keeps the later record, so the kinds made by rule below would
            // replace a row with the same number.
            map.insert_or_assign(type, Item(key, sprite, rgb(color), 0, max, flags, price,
                                             button));
        };
        for (const ItemRow& row : kItemRows) {
            for (ItemType type = row.first; type <= row.last; ++type) {
                // The number counts up with the kind. Row 161..165 starts at 9, so kind 163 is 9 +
                // 163 - 161 = 11, "map11".
                const std::string key = row.number < 0
                                            ? std::string(row.key)
                                            : row.key + std::to_string(row.number + type - row.first);
                add(type, key, row.sprite, row.color, row.max, row.flags, row.price, row.button);
            }
        }
        // Eight keys and eight switches per dungeon level.
        for (int level = 1; level <= 10; ++level) {
            for (int n = 1; n <= 8; ++n) {
                const std::string suffix = {levelDigit(level), static_cast<char>('0' + n)};
                // Level 3, number 5 gives 8 * 2 + 4 = 20, so "key35" is kind 180 + 20 = 200.
                // getItemTypeForZ, getItemTypeForDungeonKey and getZForKey undo or repeat this
                // layout and must follow any change to it.
                const ItemType offset = 8 * (level - 1) + (n - 1);
                add(kItemFirstKey + offset, "key" + suffix, "Key.png", 0xFFFFFF, 2, 18, 0, NO);
                add(kItemFirstSwitch + offset, "switch" + suffix, "", 0xFFFFFF, 1, 0, 0, NO);
            }
        }
        for (int i = 0; i < 19; ++i) {
            // Keys count from 1 while kinds and prices count from 0: kind 340 is "diamondStash1"
            // at 40.
            add(kItemDiamondStash1 + i, "diamondStash" + std::to_string(i + 1),
                "ItemDiamondStash.png", 0xFFFFFF, 1, 0, kDiamondStashPrices[i], NO);
        }
        return map;
    }();
    return table;
}

// Null for a number that no record has, such as 0 or a negative one. The lookups below each turn
// that into a neutral answer, so they can be called with any number.
const Item* findItem(ItemType type)
{
    const auto& table = items();
    const auto found = table.find(type);
    return found == table.end() ? nullptr : &found->second;
}

// True if any of the bits in flag is set; an unknown kind has none.
bool hasFlag(ItemType type, uint32_t flag)
{
    const Item* item = findItem(type);
    return item != nullptr && (item->flags & flag) != 0;
}

}  // namespace

// ---- item lookups ---------------------------------------------------------------

const std::string& Constants::getItemKey(ItemType type)
{
    // The result is a reference, so an unknown kind needs a lasting empty string and not a
    // temporary one.
    const Item* item = findItem(type);
    return item != nullptr ? item->key : blankStr();
}

// Answers 0 for a word that no item has, and 0 is not a kind in the table. Matching is exact,
// including upper and lower case.
ItemType Constants::getItemType(const std::string& key)
{
    // Keys are unique, so an index answers as a walk in kind order would.
    static const std::unordered_map<std::string, ItemType> byKey = [] {
        std::unordered_map<std::string, ItemType> index;
        for (const auto& entry : items()) {
            // emplace leaves an existing entry alone, and the table is walked in rising order, so
            // the lowest kind would win if two shared a key.
            index.emplace(entry.second.key, entry.first);
        }
        return index;
    }();
    const auto found = byKey.find(key);
    return found == byKey.end() ? 0 : found->second;
}

// An unknown kind gives just "item-", as its key is empty.
std::string Constants::getTextKey(ItemType type)
{
    return "item-" + getItemKey(type);
}

bool Constants::hasTextKey(ItemType type)
{
    const std::string text = Game::getLocalizedString(getTextKey(type));
    // The colon parts the name from the description. Text without one does not count here, though
    // parseTextKey can still take a name from it.
    return !text.empty() && text.find(':') != std::string::npos;
}

// Splits an item's text into its name, as the first line, and the description wrapped to width.
// Whatever lines held before is dropped, and it always ends up with at least one entry, which is
// empty if the text is.
void Constants::parseTextKey(ItemType type, std::string& frame, std::vector<std::string>& lines, int width)
{
    frame = getItemSpriteFrameName(type);
    const std::string text = Game::getLocalizedString(getTextKey(type));
    const size_t colon = text.find(':');
    lines.clear();
    // Without a colon this takes the whole text as the name, since substr accepts npos as a
    // length.
    lines.push_back(text.substr(0, colon));
    if (colon == std::string::npos) {
        return;
    }
    std::string description = text.substr(colon + 1);
    int words = 0;
    // Only the description goes through the line breaking, so a long name is not held to width.
    // The split below turns each line of the result into its own entry.
    Kit::lineBreak(width, description, words, " \t\n\r|-");
    std::vector<std::string> pieces;
    split(description, '\n', pieces, true);
    lines.insert(lines.end(), pieces.begin(), pieces.end());
}

// Two different fallbacks: an unknown kind gives an empty name, while a known kind without a
// picture, such as "dash", gives the unknown-item frame. Callers can tell the cases apart by
// testing for empty.
const std::string& Constants::getItemSpriteFrameName(ItemType type)
{
    static const std::string unknown = "HudItemUnknown.png";
    const Item* item = findItem(type);
    if (item == nullptr) {
        return blankStr();
    }
    return item->spriteFrameName.empty() ? unknown : item->spriteFrameName;
}

// A price of 0 does not tell an unknown kind from one that has no price, such as the sword.
uint32_t Constants::getItemPrice(ItemType type)
{
    const Item* item = findItem(type);
    return item != nullptr ? item->price : 0;
}

uint32_t Constants::getItemMin(ItemType type)
{
    const Item* item = findItem(type);
    return item != nullptr ? item->min : 0;
}

// Kinds worth several diamonds, 3 to 5, have a maximum of 0 in the table, so 0 is not a sign of an
// unknown kind.
uint32_t Constants::getItemMax(ItemType type)
{
    const Item* item = findItem(type);
    return item != nullptr ? item->max : 0;
}

ButtonType Constants::getDefaultButton(ItemType type)
{
    const Item* item = findItem(type);
    return item != nullptr ? item->defaultButton : kButtonNone;
}

const gx::Color3B& Constants::getItemColor(ItemType type)
{
    // Keys and switches wear the current area's key colour (white when it
    // has none); held here, since the area answers by value.
    if (isKey(type) || isSwitch(type)) {
        // One static is shared by all keys and switches and is refilled on each call. A reference
        // kept from an earlier call therefore changes when the area's colour does; copy the colour
        // if it has to last.
        static gx::Color3B keyColor;
        keyColor = Area::area().getColor(3, white());  // colour type 3: the key colour
        return keyColor;
    }
    const Item* item = findItem(type);
    return item != nullptr ? item->color : white();
}

uint64_t Constants::getItemFilter(ItemType type)
{
    // The element shields 92..96 carry the element bits fire..fear of
    // Words::kFilters, which are consecutive.
    if (!inRange(type, 92, 96)) {
        return 0;
    }
    // The first shield, 92, gives the lowest bit, 0x800000. Kind 94 shifts it by 2 to 0x2000000
    // and kind 96 by 4 to 0x8000000. The kinds must stay in the order of the filter bits.
    return uint64_t(0x800000) << (type - 92);
}

// These tests read the table's flags, so a kind gains or loses a property by its row alone. An
// unknown kind fails each of them.
bool Constants::isEquippableItem(ItemType type) { return hasFlag(type, Item::kEquippable); }
bool Constants::isPassiveItem(ItemType type) { return hasFlag(type, Item::kPassive); }
bool Constants::isCraftableItem(ItemType type) { return hasFlag(type, Item::kCraftable); }
bool Constants::isStockableItem(ItemType type) { return hasFlag(type, Item::kStockable); }
bool Constants::isDepletableItem(ItemType type) { return hasFlag(type, Item::kDepletable); }
bool Constants::isSkillItem(ItemType type) { return hasFlag(type, Item::kSkill); }
bool Constants::isAlienItem(ItemType type) { return hasFlag(type, Item::kAlien); }

bool Constants::isEquippableIfDepleted(ItemType type)
{
    return hasFlag(type, Item::kEquippableIfDepleted);
}

bool Constants::countsForPercentage(ItemType type)
{
    return type != 0 && hasFlag(type, Item::kCountsForPercentage);
}

// The family tests below compare against fixed kind numbers, not against the table. If a run in
// kItemRows is moved, split or lengthened, its range here must be changed with it.
bool Constants::isDiamonds(ItemType type) { return inRange(type, 2, 5); }
bool Constants::isSack(ItemType type) { return inRange(type, 6, 8); }
bool Constants::isBlink(ItemType type) { return inRange(type, 29, 31); }
bool Constants::isShield(ItemType type) { return inRange(type, 59, 61); }
bool Constants::isSarira(ItemType type) { return inRange(type, 67, 81); }
bool Constants::isVozLight(ItemType type) { return inRange(type, 88, 90); }
// Includes 109, the eleventh container, which has a row of its own with other flags.
bool Constants::isLifeContainer(ItemType type) { return inRange(type, 99, 109); }
bool Constants::isLifeContainerQuarter(ItemType type) { return inRange(type, 110, 117); }
bool Constants::isBombContainer(ItemType type) { return inRange(type, 118, 130); }
bool Constants::isSuperBombContainer(ItemType type) { return inRange(type, 131, 133); }
bool Constants::isCactusContainer(ItemType type) { return inRange(type, 134, 142); }
bool Constants::isEmptyFlask(ItemType type) { return inRange(type, 143, 145); }
bool Constants::isFullFlask(ItemType type) { return inRange(type, 146, 148); }
bool Constants::isMap(ItemType type) { return inRange(type, 152, 165); }
bool Constants::isCompass(ItemType type) { return inRange(type, 166, 179); }
// Ten levels of eight keys fill 180..259, and the switches follow in 260..339.
bool Constants::isKey(ItemType type) { return inRange(type, kItemFirstKey, 259); }
bool Constants::isSwitch(ItemType type) { return inRange(type, kItemFirstSwitch, 339); }
bool Constants::isDiamondStash(ItemType type) { return inRange(type, kItemDiamondStash1, 358); }

// Folds the numbered kinds of a family into one, for callers that care only about what sort of
// thing it is. Compass 172 becomes 167, for example. Switches have no entry and stay distinct, as
// does any kind outside the families.
ItemType Constants::filterItemType(ItemType type)
{
    struct Family {
        bool (*test)(ItemType);
        ItemType collapsed;
    };
    // Maps and compasses fold to the kind of level 1, not to the first of their range, which
    // belongs to level 0. The ranges do not overlap, so the order of the entries has no effect.
    static constexpr Family kFamilies[] = {
        {&isSarira, 67},         {&isLifeContainer, 99}, {&isLifeContainerQuarter, 110},
        {&isBombContainer, 118}, {&isSuperBombContainer, 131}, {&isCactusContainer, 134},
        {&isEmptyFlask, 143},    {&isFullFlask, 146},    {&isMap, 153},
        {&isCompass, 167},       {&isKey, kItemFirstKey},    {&isDiamondStash, kItemDiamondStash1},
    };
    for (const Family& family : kFamilies) {
        if (family.test(type)) {
            return family.collapsed;
        }
    }
    return type;
}

// Swaps a kind that exists once per level for its counterpart on level z. Outside levels 1 to 10,
// or for a kind without counterparts, the kind comes back unchanged.
ItemType Constants::getItemTypeForZ(ItemType type, int z)
{
    if (!isLevel(z)) {
        return type;
    }
    if (isLifeContainer(type)) {
        // 98 + z works because container 1 is kind 99: level 3 gives 101, "lifeContainer3". Bomb
        // containers follow the same rule from 117, while maps and compasses start at level 0 and
        // so add z to their first kind.
        return 98 + z;
    }
    if (isMap(type)) {
        return 152 + z;
    }
    if (isCompass(type)) {
        return 166 + z;
    }
    if (isBombContainer(type)) {
        return 117 + z;
    }
    if (isKey(type)) {
        // The remainder keeps the key's number within its level. Kind 200, "key35", has offset 20
        // and remainder 4, so on level 7 it becomes 180 + 48 + 4 = 232, "key75".
        return kItemFirstKey + 8 * (z - 1) + (type - kItemFirstKey) % 8;
    }
    if (isSwitch(type)) {
        return kItemFirstSwitch + 8 * (z - 1) + (type - kItemFirstSwitch) % 8;
    }
    return type;
}

// One number covers both sorts: 1 to 8 are the keys of the level and 9 to 16 its switches. Level 2
// with n = 11 gives 260 + 8 + 2 = 270, "switch23". Any other level or number gives 0.
ItemType Constants::getItemTypeForDungeonKey(int level, int n)
{
    // -2 is accepted as another name for level 10, and must be replaced before the range test,
    // which would turn it away.
    if (level == -2) {
        level = 10;
    }
    if (!isLevel(level)) {
        return 0;
    }
    if (between(n, 1, 8)) {
        return kItemFirstKey + 8 * (level - 1) + n - 1;
    }
    if (between(n, 9, 16)) {
        return kItemFirstSwitch + 8 * (level - 1) + n - 9;
    }
    return 0;
}

// Kind 200 gives 20 / 8 + 1 = 3. Anything but a key gives 0, and so do switches.
int Constants::getZForKey(ItemType type)
{
    return isKey(type) ? (type - kItemFirstKey) / 8 + 1 : 0;
}

ItemType Constants::getSariraItem(char c)
{
    // Has to come before the digit rule: 'C' lies 19 past '0', so the clamp would make it 80.
    if (c == 'C') {
        return 78;
    }
    // '0' to '9' give 70 to 79. A character below '0' is held at 70 and one above '9' at 80.
    return 70 + clampi(c - '0', 0, 10);
}

// The letters follow the slot numbers, so slot 2 is 'X'. A slot outside 0 to 5 gives the null
// character and never indexes the string.
char Constants::getEquipableChar(int slot)
{
    return isValidEquipIndex(slot) ? "ABXYLR"[slot] : '\0';
}

bool Constants::isValidEquipIndex(int slot)
{
    return between(slot, 0, 5);
}

// ---- level numbering -------------------------------------------------------------

bool Constants::isLevel(int z) { return between(z, 1, 10); }
// The special areas below fill -81..-3 without gaps or overlaps, so a z there belongs to exactly
// one sort. Widening one range means shrinking its neighbour.
bool Constants::isExtraLevel(int z) { return between(z, 11, 110); }
bool Constants::isStore(int z) { return between(z, -7, -3); }
bool Constants::isUndergroundEntrance(int z) { return between(z, -17, -8); }
bool Constants::isInterest(int z) { return between(z, -33, -18); }
// Counts from 0 downwards in z: -18 is number 0 and -20 is number 2.
bool Constants::isInterest(int z, int n) { return isInterest(z) && n == -18 - z; }
bool Constants::isSecret(int z) { return between(z, -65, -34); }
bool Constants::isTrip(int z) { return between(z, -75, -66); }
bool Constants::isWorldTunnel(int z) { return between(z, -81, -76); }

// Maps an area's z to the level it belongs to. Entrance -8 gives 1 and -17 gives 10; the extra
// levels come in tens, so 11..20 give 1 and 101..110 give 10. For other values the clamp turns
// anything negative into 0 and anything above 110 into 10.
int Constants::getLevelZ(int z)
{
    if (isUndergroundEntrance(z)) {
        return -z - 7;
    }
    if (isExtraLevel(z)) {
        return (z - 11) / 10 + 1;
    }
    return clampi(z, 0, 10);
}

// The inverse of getLevelZ and getExtra for extra levels: dungeon 3, extra 2 gives 33, and from 33
// they return 3 and 2. The arguments are not checked; extra must be 0 to 9, or the result falls in
// another dungeon's ten.
int Constants::getExtraLevelZ(int dungeon, int extra)
{
    return 10 * dungeon + extra + 1;
}

// The result 0 means either the first extra level of a dungeon or no extra level at all;
// isExtraLevel tells which.
int Constants::getExtra(int z)
{
    return isExtraLevel(z) ? (z - 11) % 10 : 0;
}

bool Constants::isValidGateNum(int n)
{
    return between(n, 1, 9);
}

// Finds the lowest set bit among bits 32 to 63 and numbers it from 1, so bit 32 is 1 and bit 63 is
// 32. Lower bits are ignored, and 0 means that none of the upper ones is set.
int getFlagNumber(uint64_t flags)
{
    for (int n = 1; n <= 32; ++n) {
        if (flags & (uint64_t(1) << (n + 31))) {
            return n;
        }
    }
    return 0;
}

// ---- patterns and styles ------------------------------------------------------------

namespace {

// Sizes both tables below and bounds the lookups. A higher pattern number needs this raised first.
constexpr PatternType kLastPattern = 166;

// The flag words of patterns 2..166, written as runs that share a word.
struct PatternRun {
    // The whole word shared by the patterns first..last, both included. A pattern in no run has
    // the word 0.
    uint32_t flags;
    PatternType first;
    PatternType last;
};

constexpr PatternRun kPatternRuns[] = {
    {1, 2, 2}, {1, 7, 7}, {1, 59, 59}, {1, 99, 99},
    {2, 105, 105}, {4, 14, 14}, {8, 13, 13}, {16, 140, 140}, {32, 132, 132},
    {64, 15, 16}, {64, 21, 24}, {64, 72, 85}, {64, 110, 111}, {64, 119, 121},
    {64, 124, 128}, {64, 133, 134}, {64, 148, 148}, {64, 157, 166},
    {65, 96, 98}, {66, 12, 12}, {66, 18, 18}, {68, 106, 107},
    {72, 17, 17}, {72, 100, 100}, {72, 137, 138},
    {128, 112, 112}, {128, 115, 115},
    {256, 86, 87}, {256, 91, 92}, {256, 94, 94}, {260, 89, 89},
    {320, 35, 38}, {320, 40, 42}, {320, 44, 44}, {320, 88, 88}, {320, 95, 95}, {320, 109, 109},
    {322, 11, 11}, {322, 39, 39}, {322, 90, 90}, {322, 93, 93}, {322, 129, 129},
    {336, 108, 108}, {354, 56, 56}, {360, 43, 43}, {514, 10, 10}, {834, 130, 130},
    {1024, 147, 147}, {1024, 151, 151}, {1024, 153, 153},
    {1088, 135, 135}, {1088, 143, 143},
    {2049, 61, 62}, {2049, 66, 67}, {2049, 70, 71},
    {2112, 141, 142}, {2112, 146, 146}, {2112, 150, 150}, {2112, 154, 154},
    {4160, 20, 20}, {4160, 101, 101}, {4160, 103, 103}, {4164, 104, 104}, {4416, 102, 102},
    {32832, 139, 139}, {65536, 113, 114}, {65536, 123, 123}, {67648, 116, 116},
    {84032, 155, 156}, {100416, 117, 117}, {131136, 144, 144},
    {262208, 25, 28}, {262208, 31, 33}, {262210, 29, 30}, {262216, 136, 136},
    {262400, 55, 55}, {262464, 45, 48}, {262464, 51, 51}, {262472, 49, 49},
    {262472, 52, 52}, {262472, 54, 54}, {262504, 53, 53}, {270690, 50, 50},
};

// Spreads the runs into one word per pattern during compilation, so a lookup is a single array
// read. Entries 0 and 1 stay 0.
constexpr std::array<uint32_t, kLastPattern + 1> makePatternFlags()
{
    std::array<uint32_t, kLastPattern + 1> flags{};
    for (const PatternRun& run : kPatternRuns) {
        for (PatternType p = run.first; p <= run.last; ++p) {
            flags[p] = run.flags;
        }
    }
    return flags;
}

constexpr std::array<uint32_t, kLastPattern + 1> kPatternFlags = makePatternFlags();

// A pattern in two runs would silently take the word of the later one. This check turns that, or a
// run that starts below 2, into a failed build.
constexpr bool runsAreDisjoint()
{
    std::array<int, kLastPattern + 1> uses{};
    for (const PatternRun& run : kPatternRuns) {
        for (PatternType p = run.first; p <= run.last; ++p) {
            if (++uses[p] > 1 || p < 2) {
                return false;
            }
        }
    }
    return true;
}
static_assert(runsAreDisjoint(), "a pattern has two flag words");

}  // namespace

// A number outside 2..166 gives no flags, so callers can test bits without checking the pattern
// first.
uint32_t Constants::getPatternFlags(PatternType pattern)
{
    return between(pattern, 2, kLastPattern) ? kPatternFlags[pattern] : 0;
}

bool Constants::isChestPattern(PatternType pattern) { return between(pattern, 18, 20); }
bool Constants::isTeasePattern(PatternType pattern) { return between(pattern, 21, 24); }
bool Constants::isPatternSecret(PatternType pattern) { return between(pattern, 64, 71); }

float Constants::getPatternDifficulty(PatternType pattern)
{
    switch (pattern) {
    case 97:  // puzzleTwoDots
        return 0.125f;
    case 98:  // puzzleFourDots
        return 0.25f;
    default:
        return 0.0f;
    }
}

// The pattern's flags narrow the range before withinRange picks from it with t. With min 2 and max
// 5, pattern 14 (word 4) leaves 5 to 5 and pattern 12 (word 66, which holds bit 2) leaves 2 to 2.
// Out-of-range patterns keep the range as given.
int Constants::getWallThickness(PatternType pattern, int min, int max, float t)
{
    if (between(pattern, 2, kLastPattern)) {
        const uint32_t flags = kPatternFlags[pattern];
        // Bit 16 wins over bit 8, and both ignore the min and max passed in.
        if (flags & 16) {
            min = max = 7;
        } else if (flags & 8) {
            min = max = 1;
        } else {
            // The order counts if both bits are set: max has already dropped to min, so the second
            // step changes nothing and the thin wall stays.
            if (flags & 2) {
                max = min;
            }
            if (flags & 4) {
                min = max;
            }
        }
    }
    return withinRange(min, max, t);
}

// Area::getTileStyle relies on the same numbering, with light and dark as one range and mountain
// and sand as another.
bool isStyleLight(StyleType style) { return between(style, 1, 3); }
bool isStyleDark(StyleType style) { return between(style, 4, 6); }
bool isStyleMountain(StyleType style) { return between(style, 7, 9); }
bool isStyleSand(StyleType style) { return style == 10; }

// Light styles share the result 0 with those outside the four groups.
int Constants::getStyleNumber(StyleType style)
{
    if (isStyleSand(style)) {
        return 1;
    }
    if (isStyleDark(style)) {
        return 2;
    }
    return isStyleMountain(style) ? 3 : 0;
}

// ---- health, music, input ----------------------------------------------------------

namespace {

// Hearts from data files are held where their quarters fit an int, so a wild
// number saturates instead of wrapping; NaN reads as 0.
float boundedHearts(float hearts)
{
    // Four times the limit is 2,000,000,000, which is still below the largest int, 2,147,483,647.
    return clampf(hearts, -5.0e8f, 5.0e8f);
}

}  // namespace

// Health is kept in quarter hearts. This rounds to the nearest, with halves going away from zero:
// 2.6 hearts are 10.4 units and give 10, while 2.125 are 8.5 and give 9.
int Constants::hp(float hearts)
{
    return static_cast<int>(std::lround(4.0f * boundedHearts(hearts)));
}

// Rounds away from zero in both directions, so a small loss or gain does not vanish: 2.1 hearts
// give 9 units and -2.1 give -9.
int Constants::hpCeil(float hearts)
{
    const float units = 4.0f * boundedHearts(hearts);
    return static_cast<int>(units >= 0.0f ? std::ceil(units) : std::floor(units));
}

// Goes from quarters back to hearts, so 10 units are 2.5. What hp rounded off is not recovered.
float Constants::unHp(int units)
{
    return units * 0.25f;
}

namespace {

// Builds the major scale for each of the twelve roots. Notes wrap at 12, so a row starts at its
// root but does not keep rising: root 9 gives 9, 11, 1, 2, 4, 6, 8.
constexpr std::array<std::array<NoteType, 7>, 12> makeMusicalKeys()
{
    constexpr int kMajorSteps[7] = {0, 2, 4, 5, 7, 9, 11};
    std::array<std::array<NoteType, 7>, 12> keys{};
    for (int root = 0; root < 12; ++root) {
        for (int i = 0; i < 7; ++i) {
            keys[root][i] = (root + kMajorSteps[i]) % 12;
        }
    }
    return keys;
}

}  // namespace

const std::array<std::array<NoteType, 7>, 12> kMusicalKeys = makeMusicalKeys();

// Appends the seven notes without clearing out, so a caller can gather several scales. The root
// must be 0 to 11; at() throws for anything else.
void Constants::getMusicKey(NoteType root, std::vector<NoteType>& out)
{
    const auto& scale = kMusicalKeys.at(root);
    out.insert(out.end(), scale.begin(), scale.end());
}

// Walks the scale from its root, not from the lowest note. Root 0 gives 2, its second note, and
// root 11 passes 11 and 1 before it settles on 3. As above, a root outside 0 to 11 throws.
NoteType Constants::getDrumNote(NoteType root)
{
    // The first note of the scale among "b", "c" and "c#".
    for (NoteType note : kMusicalKeys.at(root)) {
        if (between(note, 2, 4)) {
            return note;
        }
    }
    return 3;
}

void Constants::compassDirToButtons(CompassDir dir, ButtonType& first, ButtonType& second)
{
    // Directions run clockwise from the south, so 0 is down alone and 1, the south-west, is down
    // with left. Diagonals use both buttons and the straight directions only the first.
    static constexpr ButtonType kButtons[8][2] = {
        {kButtonDown, kButtonNone}, {kButtonDown, kButtonLeft}, {kButtonLeft, kButtonNone},
        {kButtonUp, kButtonLeft},   {kButtonUp, kButtonNone},   {kButtonUp, kButtonRight},
        {kButtonRight, kButtonNone}, {kButtonDown, kButtonRight},
    };
    // Set before the range test, so an invalid direction leaves both as no button instead of their
    // old values.
    second = kButtonNone;
    first = kButtonNone;
    if (between(dir, 0, 7)) {
        first = kButtons[dir][0];
        second = kButtons[dir][1];
    }
}

// Reads up to three numbers parted by commas. A number ending in 'b' is counted in blocks and
// multiplied by the block size of its own axis: with blockSize.x at 32, "2b,16" gives 64, 16, 0.
void Constants::parseBlockSize(const std::string& text, V3f& out, const V3f& blockSize)
{
    // Empty text leaves out as it was, so a caller can fill in a default first. Any other text
    // sets all three values, with 0 for those not given.
    if (text.empty()) {
        return;
    }
    std::vector<std::string> parts;
    split(text, ',', parts, true);
    const float sizes[3] = {blockSize.x, blockSize.y, blockSize.z};
    float values[3] = {0.0f, 0.0f, 0.0f};
    for (size_t i = 0; i < 3 && i < parts.size(); ++i) {
        values[i] = Kit::readFloat(parts[i]);
        if (parts[i].back() == 'b') {
            values[i] *= sizes[i];
        }
    }
    out.set(values[0], values[1], values[2]);
}

// The same, measured in the area's own block size.
void Constants::parseBlockSize(const std::string& text, V3f& out)
{
    parseBlockSize(text, out, Area::blockSize);
}

// ---- bindings ------------------------------------------------------------------------

void Binding::set(int newButton, int newPlayer)
{
    // Negative numbers become 0 and large ones wrap round, so the result is always a valid
    // binding; kNumButtons + 1 gives button 1. A wrong number therefore turns into another button
    // and is not reported.
    button = (newButton < 0 ? 0 : newButton) % kNumButtons;
    player = (newPlayer < 0 ? 0 : newPlayer) % kNumPlayers;
}

bool Binding::isValid() const
{
    return between(button, 0, kNumButtons - 1) && between(player, 0, kNumPlayers - 1);
}

// Takes text of the form button,player, where the button is a word or a number and the player a
// number counted from 0. Parts left out stay at -1, which set() turns into 0.
Binding::Binding(const std::string& text)
{
    std::vector<std::string> pieces;
    split(text, ',', pieces, true);
    int newButton = -1;
    int newPlayer = -1;
    if (!pieces.empty()) {
        // "up" is code 0, which is also what a word that the table lacks gives.
        const int64_t code = Words::reverseLookup(Words::kButtons, pieces[0]);
        // Looking the code up again tells the two cases of 0 apart: "up" comes back as "up", while
        // an unknown word does not match and is read as a number instead.
        const bool isWord = Words::lookup(Words::kButtons, code) == pieces[0];
        newButton = isWord ? static_cast<int>(code) : static_cast<int>(Kit::readLong(pieces[0]));
    }
    if (pieces.size() > 1) {
        newPlayer = static_cast<int>(Kit::readLong(pieces[1]));
    }
    set(newButton, newPlayer);
}

// ---- start-up -------------------------------------------------------------------------

void Constants::buildAll()
{
    // Called by the last initialiser in this source file, so the lazy lists defined above it
    // already exist. The shared empty string comes first, since the lookups may return it.
    blankStr();
    kRefillRuneStartColor.get();
    kInventoryLabelColor.get();
    kEquipableColors.get();
    kAllNPCTypes.get();
    kAllFoeTypes.get();
    kTilesNone.get();
    kTilesOpen.get();
    kTilesWater.get();
    kTilesSink.get();
    kTilesSky.get();
    kButtonsCommit.get();
    kButtonsWakeUp.get();
    kDoorsSecret.get();
    kDoorsNotSecret.get();
    kDoorsNotDoors.get();
    kLanguageFonts.get();
    // Comes before the key index, which is made from these records.
    items();
    // Called only so that the index from key to kind gets built; the answer is dropped.
    getItemType(kBlankStr);
    Words::build::all();
}

namespace {

// Everything exists before main, so the first frame pays for none of it.
const bool kConstantsBuiltBeforeMain = (Constants::buildAll(), true);

}  // namespace
