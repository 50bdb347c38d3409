#pragma once
// The game's fixed values: shared texts, colours, type lists, font sets, the
// item table with its recipes, and the lookups over them (items, level
// numbering, patterns, styles, health units, bindings).
//
// Everything here is either constant data or built on first use (Lazy), so
// any file may read it from its own static initialisers. The one exception
// to "never changes" is the four current fonts, which the language loading
// overwrites.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "base/KitTypes.h"
#include "base/Lazy.h"
#include "base/Words.h"
#include "runtime/gxTypes.h"

// ---- shared enumerations --------------------------------------------------
// Plain ints: data files and saves hold them as numbers or as the words of
// the matching Words table.
using ItemType = int;         // 0 no item, 1..365
using TileType = int;         // one byte of a tile cell, 0..78 (kTile...)
using ButtonType = int;       // Words::kButtons: 0 up .. 11 start, -1 none
using DoorType = int;         // Words::kDoors
using PatternType = int;      // Words::kPatterns, 0..166
using StyleType = int;        // Words::kStyles, 1..14
using FluxType = int;         // Words::kFluxTypes
using AchievementType = int;  // Words::kAchievements, 0..31
using LeaderboardType = int;  // Words::kLeaderboards
using StatType = int;         // Words::kStats
using InputType = int;        // Words::kInputTypes
using NoteType = int;         // Words::kNotes, 0 "a" .. 11 "g#"
using EaseType = int;         // Words::kEaseTypes: 0 none, 1 sineIn .. 6 exponentialInOut

// The tile kinds. Worlds are stored and compared by these numbers, so they
// never move; the names are the ones every terrain pass uses. Only the gate
// kinds have words (Words::kGates).
enum : TileType {
    kTileEmpty = 0,
    kTileStatic = 1,
    kTileStaticTop = 2,
    kTileStaticBottom = 3,
    kTileStaticInvincible = 4,
    kTileInvalidPos = 5,
    kTileBush = 6,
    kTileTree = 7,
    kTileRock = 8,
    kTileMountain = 9,
    kTileWater = 10,
    kTileVovuveradCave = 11,
    kTileEntrance = 12,
    kTileStatue = 13,
    kTileRefill = 14,
    kTileReserved15 = 15,  // never written nor tested
    kTileWall = 16,
    kTileDebris = 17,
    kTileDoor = 18,
    kTileBossDoor = 19,
    kTileSky = 20,
    kTileSkyEmpty = 21,
    kTileSkyBridgeFall = 22,
    kTileSkyBridgeRise = 23,
    kTileSkySecret = 24,
    kTilePillar = 25,
    kTileLight = 26,
    kTileLightSconce = 27,
    kTileLightPillar = 28,
    kTileLamp = 29,
    kTilePushPillar = 30,
    kTileFirePermanentPillar = 31,  // a fire pillar that never opens as a gate
    kTileButtonDownward = 32,
    kTileButtonUpward = 33,
    kTileSpiritButtonDownward = 34,
    kTileTogglePillar0 = 35,
    kTileTogglePillar1 = 36,
    kTileToggleSwitch = 37,
    kTileSwitchStone = 38,
    kTileSmallChest = 39,
    kTileBossSwitch = 40,
    kTileReserved41 = 41,  // never written nor tested
    kTilePlatformPillar = 42,
    kTileBridgeH = 43,
    kTileBridgeV = 44,
    kTileStairsC = 45,
    kTileStairsLeft = 46,   // the west columns of a cliff edge
    kTileStairsRight = 47,  // the east columns: the same stairs mirrored
    kTileStairsWall = 48,
    kTileBike = 49,
    kTileBikeCrash = 50,
    kTileSphere = 51,
    kTileLavaLamp = 52,
    kTileCliffStairs = 53,
    kTileGargoyle = 54,
    kTileWaterfall = 55,
    kTileTophatSwitch = 56,
    kTileTreeInterest = 57,
    kTileVending = 58,
    kTileSkeleton = 59,
    kTileNpc = 60,
    kTileMisc = 61,
    kTileSystem = 62,
    kTileBoneArch = 63,
    kTileCactusBig = 64,
    kTileCactusSmall = 65,
    kTileWigglyGrass = 66,
    kTileWigglyGrassBig = 67,
    kTileRedRock = 68,
    kTileRedTower = 69,
    kTileGrowback = 70,
    kTileMooring = 71,
    kTileBombablePillar = 72,
    kTileHeat = 73,
    kTileFirePillar = 74,
    kTileGhostPillar = 75,
    kTileAcidPillar = 76,
    kTileShieldTower = 77,
    kTileGloveGate = 78,
};
constexpr int kNumTileTypes = 79;

enum : ButtonType {
    kButtonNone = -1,
    kButtonUp = 0,
    kButtonLeft = 1,
    kButtonDown = 2,
    kButtonRight = 3,
    kButtonA = 4,
    kButtonB = 5,
    kButtonX = 6,
    kButtonY = 7,
    kButtonL = 8,
    kButtonR = 9,
    kButtonSelect = 10,
    kButtonStart = 11,
};
constexpr int kNumButtons = 12;
constexpr int kNumPlayers = 2;

// The terrain styles of Words::kStyles, in its numbering.
enum : StyleType {
    kStyleLight1 = 1,
    kStyleLight2 = 2,
    kStyleLight3 = 3,
    kStyleDark1 = 4,
    kStyleDark2 = 5,
    kStyleDark3 = 6,
    kStyleMountain1 = 7,
    kStyleMountain2 = 8,
    kStyleMountain3 = 9,
    kStyleSand = 10,
    kStyleLake = 11,
    kStyleSea = 12,
    kStyleRiver = 13,
    kStyleWaterfall = 14,
};

// Bits of an area's flag word (Words::kFlags). The upper half holds the
// numbers 1..32 (flagNumberBit); on a gate cell of a maze, bits 60..63 tell
// which sides carry the gate (gateSideBit).
enum : uint64_t {
    kFlagHome = 0x2,
    kFlagRefill = 0x4,
    kFlagInterest = 0x8,
    kFlagEntrance = 0x10,
    kFlagSecret = 0x20,
    kFlagLocked = 0x40,
    kFlagChest = 0x80,
    kFlagChestHidden = 0x100,
    kFlagBossSwitch = 0x200,
    kFlagBeforeBoss = 0x800,
    kFlagBoss = 0x1000,
    kFlagGoal = 0x2000,
    kFlagBirds = 0x4000,
    kFlagCrow = 0x8000,   // the crow companion may show up here
    kFlagCorridor = 0x10000,
    kFlagStore = 0x20000,
    kFlagStairs = 0x40000,
    kFlagWaterfall = 0x80000,
    kFlagRewardItem = 0x100000,
    kFlagGate = 0x200000,
    kFlagDownstairs = 0x400000,
    kFlagUpstairs = 0x800000,
    kFlagSwordless = 0x1000000,
    kFlagPuzzle = 0x2000000,
    kFlagDark = 0x4000000,
    kFlagAdjacentToHome = 0x8000000,
    kFlagOpenBlock = 0x20000000,  // a cell of an open 2 x 2 block of the overworld
    kFlagNumbers = 0xFFFFFFFF00000000,
};
// The bit of number n (1..32).
constexpr uint64_t flagNumberBit(int n)
{
    return uint64_t(1) << (31 + n);
}
constexpr uint64_t gateSideBit(Dir side)
{
    return uint64_t(1) << (60 + side);
}

enum : InputType {
    kInputKeyboard = 0,
    kInputXbox360 = 1,
    kInputXbox1 = 2,
    kInputPs = 3,
    kInputSteam = 4,
    kInputMisc = 5,
    kInputTouch = 6,
    kInputMouse = 7,
    kInputPlayback = 8,
};

// ---- texts ---------------------------------------------------------------
// The shared asset profile that plays the sounds belonging to no entity.
inline constexpr char kCommon[] = "Common";
// The default animation key.
inline constexpr char kIdle[] = "idle";
// The save file in the game root.
inline constexpr char kSaveName[] = "Saves.txt";
// The name on the last line of the gold tier of "Backers.txt".
inline constexpr char kLastGoldBacker[] = "Odalys Brenneke";

// ---- positions -------------------------------------------------------------
// The gravity an area starts with.
inline constexpr gx::Vec3 kMoveSystemDefaultGravity{0.0f, 0.0f, -1618.0f};
// The inset of the text inside the dialogue box.
inline constexpr gx::Vec2 kDialogueMargin{7.0f, 4.0f};
// Far outside every area: where a creature waits when no place was found for
// it. Compared exactly.
inline constexpr gx::Vec2 kAIOffscreenPos{-99999.0f, 0.0f};

// ---- menus -----------------------------------------------------------------
// How much larger the menus' text is drawn than the rest; 1 in the smallest
// (240p) window, where the larger text would not fit.
extern float kMenuFontScale;

// ---- colours and blending -------------------------------------------------
extern const Lazy<gx::Color3B> kRefillRuneStartColor;
extern const Lazy<gx::Color3B> kInventoryLabelColor;
// One colour per equipment slot 0..5.
extern const Lazy<std::array<gx::Color3B, 6>> kEquipableColors;
// The engine's premultiplied-alpha blend, which sprites go back to after a
// special blend.
inline constexpr gx::BlendFunc kDefaultBlendFunc{1, 0x0303};  // GL_ONE, GL_ONE_MINUS_SRC_ALPHA
inline constexpr bool kAlphaPremultiplied = false;

// ---- lists -----------------------------------------------------------------
// Readers test membership, so the order never changes a result.
extern const Lazy<std::vector<std::string>> kAllNPCTypes;
extern const Lazy<std::vector<std::string>> kAllFoeTypes;
extern const Lazy<std::vector<TileType>> kTilesNone;
extern const Lazy<std::vector<TileType>> kTilesOpen;   // tiles a walker may stand on
extern const Lazy<std::vector<TileType>> kTilesWater;
extern const Lazy<std::vector<TileType>> kTilesSink;   // tiles things sink into
extern const Lazy<std::vector<TileType>> kTilesSky;
extern const Lazy<std::vector<ButtonType>> kButtonsCommit;
extern const Lazy<std::vector<ButtonType>> kButtonsWakeUp;
extern const Lazy<std::vector<DoorType>> kDoorsSecret;
extern const Lazy<std::vector<DoorType>> kDoorsNotSecret;
extern const Lazy<std::vector<DoorType>> kDoorsNotDoors;  // openings, not doors

// ---- fonts -----------------------------------------------------------------
// One bitmap font as a label uses it. The offsets and the ideographic flag
// travel with every copy; the label factory applies file, scale and
// antiAlias.
struct FontDesc {
    std::string_view file;  // ".fnt" file under the textures folder
    float scale;
    float offsetX;
    float offsetY;
    bool antiAlias;         // smooth glyph filtering instead of nearest-pixel
    bool ideographic;       // one of the ideographic bitmap fonts
};

// Four descriptions in slot order: normal, small, alien, shadowless.
using FontSet = std::array<FontDesc, 4>;

inline constexpr FontSet kFontSetDefault{{
    {"Font.fnt", 1.0f, 0.0f, 0.0f, false, false},
    {"SmallFont.fnt", 1.0f, 0.0f, 0.0f, false, false},
    {"AlienFont.fnt", 1.0f, 0.0f, 0.0f, false, false},
    {"FontShadowless.fnt", 1.0f, 0.0f, 0.0f, false, false},
}};
// Small text drawn with the normal font at half size.
inline constexpr FontSet kFontSetCyrillic{{
    {"Font.fnt", 1.0f, 0.0f, 0.0f, false, false},
    {"Font.fnt", 0.5f, 0.0f, 0.0f, false, false},
    {"AlienFont.fnt", 1.0f, 0.0f, 0.0f, false, false},
    {"FontShadowless.fnt", 1.0f, 0.0f, 0.0f, false, false},
}};
// The ume bitmap fonts, scaled to the same glyph heights as the Source Han
// set (9.8 and 5.6 pixels). No language uses them at present.
inline constexpr FontSet kFontSetUme24{{
    {"ume_24.fnt", 0.40833333f, -4.0f, -2.0f, false, true},
    {"ume_14.fnt", 0.4f, -4.0f, -2.0f, false, true},
    {"AlienFont.fnt", 1.0f, 0.0f, 0.0f, false, false},
    {"ume_24.fnt", 0.40833333f, -4.0f, -2.0f, false, true},
}};
inline constexpr FontSet kFontSetSourceSanHans32{{
    {"source_han_sans_32.fnt", 0.30625f, -4.0f, -2.0f, false, true},
    {"source_han_sans_32.fnt", 0.175f, -4.0f, -2.0f, false, true},
    {"AlienFont.fnt", 1.0f, 0.0f, 0.0f, false, false},
    {"source_han_sans_32.fnt", 0.30625f, -4.0f, -2.0f, false, true},
}};

// Language code to font set; "default" serves codes it lacks.
extern const Lazy<std::map<std::string, const FontSet*>> kLanguageFonts;

// The current fonts: copies of the default set until a language is chosen.
extern FontDesc kFont;
extern FontDesc kFontSmall;
extern FontDesc kFontAlien;
extern FontDesc kFontShadowless;

// ---- items -----------------------------------------------------------------
struct Item {
    Item(std::string key, std::string spriteFrameName, gx::Color3B color, uint32_t min,
         uint32_t max, uint32_t flags, uint32_t price, ButtonType defaultButton);

    std::string key;              // the item's word in data files and saves
    std::string spriteFrameName;  // may be empty
    gx::Color3B color;
    uint32_t min;
    uint32_t max;
    uint32_t flags;               // Item::kEquippable ...
    uint32_t price;               // in diamonds; for pickups, the diamonds they add
    ButtonType defaultButton;

    static constexpr uint32_t kEquippable = 1;
    static constexpr uint32_t kPassive = 2;
    static constexpr uint32_t kCraftable = 4;
    static constexpr uint32_t kStockable = 8;
    static constexpr uint32_t kDepletable = 16;
    static constexpr uint32_t kEquippableIfDepleted = 32;
    static constexpr uint32_t kSkill = 64;
    static constexpr uint32_t kAlien = 256;
    static constexpr uint32_t kCountsForPercentage = 512;
};

constexpr ItemType kNumItemTypes = 365;

// The item ids the code names, each the row of its key in the item table
// ("bomb" is kItemBomb). Keys, switches and diamond stashes come in runs:
// the first of each run is named, the rest follow it.
constexpr ItemType kItemLife = 1;
constexpr ItemType kItemDiamond = 2;
constexpr ItemType kItemDiamond5 = 3;
constexpr ItemType kItemDiamond10 = 4;
constexpr ItemType kItemDiamond20 = 5;
constexpr ItemType kItemSack = 6;
constexpr ItemType kItemSack2 = 7;
constexpr ItemType kItemSack3 = 8;
constexpr ItemType kItemSword = 9;
constexpr ItemType kItemCactus = 10;
constexpr ItemType kItemFire = 11;
constexpr ItemType kItemIce = 12;
constexpr ItemType kItemLightning = 13;
constexpr ItemType kItemPoison = 14;
constexpr ItemType kItemFear = 15;
constexpr ItemType kItemTophat = 16;
constexpr ItemType kItemBomb = 22;
constexpr ItemType kItemSuperBomb = 23;
constexpr ItemType kItemFireBomb = 24;
constexpr ItemType kItemIceBomb = 25;
constexpr ItemType kItemLightningBomb = 26;
constexpr ItemType kItemPoisonBomb = 27;
constexpr ItemType kItemFearBomb = 28;
constexpr ItemType kItemBlink = 29;
constexpr ItemType kItemBlink2 = 30;
constexpr ItemType kItemBlink3 = 31;
constexpr ItemType kItemGhostSword = 37;
constexpr ItemType kItemFireArmor = 43;
constexpr ItemType kItemIceArmor = 44;
constexpr ItemType kItemLightningArmor = 45;
constexpr ItemType kItemPoisonArmor = 46;
constexpr ItemType kItemFearArmor = 47;
constexpr ItemType kItemChip = 48;
constexpr ItemType kItemBoots = 49;
constexpr ItemType kItemGlove = 50;
constexpr ItemType kItemExtendTophat = 51;
constexpr ItemType kItemTophatBombs = 52;
constexpr ItemType kItemLighter = 53;
constexpr ItemType kItemTeleport = 54;
constexpr ItemType kItemCup = 56;
constexpr ItemType kItemComm = 55;
constexpr ItemType kItemShield = 59;
constexpr ItemType kItemShield2 = 60;
constexpr ItemType kItemShield3 = 61;
constexpr ItemType kItemMeditate = 63;
constexpr ItemType kItemBarrel = 64;
constexpr ItemType kItemAmber = 65;
constexpr ItemType kItemSarira1 = 67;
constexpr ItemType kItemSarira2 = 68;
constexpr ItemType kItemSarira3 = 69;
constexpr ItemType kItemSarira4 = 70;
constexpr ItemType kItemVelle = 82;
constexpr ItemType kItemPalm = 83;
constexpr ItemType kItemVoz = 84;
constexpr ItemType kItemVozStashe = 86;
constexpr ItemType kItemVozSpeed = 87;
constexpr ItemType kItemVozLight = 88;
constexpr ItemType kItemVozLight2 = 89;
constexpr ItemType kItemVozLight3 = 90;
constexpr ItemType kItemVozShield = 91;
constexpr ItemType kItemDroidsmith = 97;
constexpr ItemType kItemLifeContainerQ1 = 110;
constexpr ItemType kItemLifeContainerQ2 = 111;
constexpr ItemType kItemLifeContainerQ3 = 112;
constexpr ItemType kItemLifeContainerQ4 = 113;
constexpr ItemType kItemBombContainer1 = 118;
constexpr ItemType kItemBombContainer11 = 128;
constexpr ItemType kItemBombContainer12 = 129;
constexpr ItemType kItemBombContainer13 = 130;
constexpr ItemType kItemSuperBombContainer2 = 132;
constexpr ItemType kItemSuperBombContainer3 = 133;
constexpr ItemType kItemCactusContainer1 = 134;
constexpr ItemType kItemCactusContainer3 = 136;
constexpr ItemType kItemCactusContainer5 = 138;
constexpr ItemType kItemFlaskEmpty1 = 143;
constexpr ItemType kItemFlaskEmpty2 = 144;
constexpr ItemType kItemFlaskEmpty3 = 145;
constexpr ItemType kItemFlaskQuest = 149;
constexpr ItemType kItemFlaskRefill = 151;
constexpr ItemType kItemMap = 152;
constexpr ItemType kItemMap11 = 163;
constexpr ItemType kItemMap12 = 164;
constexpr ItemType kItemMap13 = 165;
constexpr ItemType kItemCompass = 166;
constexpr ItemType kItemCompass9 = 175;
constexpr ItemType kItemCompass11 = 177;
constexpr ItemType kItemCompass12 = 178;
constexpr ItemType kItemCompass13 = 179;
constexpr ItemType kItemFirstKey = 180;
constexpr ItemType kItemKeyA2 = 253;
constexpr ItemType kItemFirstSwitch = 260;
constexpr ItemType kItemDiamondStash1 = 340;
constexpr ItemType kItemDiamondStash2 = 341;
constexpr ItemType kItemDiamondStash3 = 342;
constexpr ItemType kItemDiamondStash4 = 343;
constexpr ItemType kItemDiamondStash5 = 344;
constexpr ItemType kItemDiamondStash6 = 345;
constexpr ItemType kItemDiamondStash7 = 346;
constexpr ItemType kItemDiamondStash8 = 347;
constexpr ItemType kItemDiamondStash19 = 358;
constexpr ItemType kItemRune = 359;
constexpr ItemType kItemShipFall = 363;
constexpr ItemType kItemEnding = 364;

// ---- bindings ----------------------------------------------------------------
// A game button of a player. Every stored pair is usable: the button is
// brought into 0..11 and the player into 0..1; only the default binding
// (-1, -1) is invalid.
struct Binding {
    Binding() = default;
    Binding(int button, int player) { set(button, player); }
    // "button,player": the button as a word of Words::kButtons or a number.
    explicit Binding(const std::string& text);

    void set(int button, int player);
    bool isValid() const;

    bool operator==(const Binding& other) const
    {
        return button == other.button && player == other.player;
    }
    bool operator!=(const Binding& other) const { return !(*this == other); }
    // Player 0's buttons first, then player 1's.
    bool operator<(const Binding& other) const
    {
        return button + kNumButtons * player < other.button + kNumButtons * other.player;
    }

    int button = -1;
    int player = -1;
};

// ---- item statuses ---------------------------------------------------------------
// Where an item lies in an area and what became of it.
struct ItemStatus {
    enum Type : int {
        none = 0,
        hidden = 1,     // its carrier fell and it was not dropped
        dropped = 2,    // lying loose
        collected = 3,
    };

    ItemStatus() = default;
    ItemStatus(int index, ItemType item, const V3f& pos, Type type) : index(index), item(item), pos(pos), type(type) {}

    int index = -1;  // the record's number within its area; -1 for none
    ItemType item = 0;
    V3f pos;
    Type type = none;  // what became of the item
};

// ---- lookups -------------------------------------------------------------------
struct Constants {
    // Crafting recipes: the result, then the two ingredients. The first row
    // whose ingredients qualify wins, so the order matters.
    static constexpr std::array<std::array<ItemType, 3>, 35> kItemCombinations{{
        {17, 11, 16}, {18, 12, 16}, {19, 13, 16}, {20, 14, 16}, {21, 15, 16},
        {24, 11, 22}, {25, 12, 22}, {26, 13, 22}, {27, 14, 22}, {28, 15, 22},
        {38, 11, 37}, {39, 12, 37}, {40, 13, 37}, {41, 14, 37}, {42, 15, 37},
        {32, 11, 29}, {32, 11, 30}, {32, 11, 31},
        {33, 12, 29}, {33, 12, 30}, {33, 12, 31},
        {34, 13, 29}, {34, 13, 30}, {34, 13, 31},
        {35, 14, 29}, {35, 14, 30}, {35, 14, 31},
        {36, 15, 29}, {36, 15, 30}, {36, 15, 31},
        {92, 11, 91}, {93, 12, 91}, {94, 13, 91}, {95, 14, 91}, {96, 15, 91},
    }};

    // Builds every table now, in the game's order. Runs once before main;
    // calling it again does nothing.
    static void buildAll();

    // Copies the font set of a language code (the "default" set for codes
    // without one) into the four current fonts.
    static void useFontsOf(const std::string& languageCode);

    // -- item rows (a kind without a row gives the neutral answer) --
    static const std::string& getItemKey(ItemType type);         // "" for none
    static ItemType getItemType(const std::string& key);         // 0 for none
    static std::string getTextKey(ItemType type);                // "item-" + key
    // The item's text in the current language reads "name:description";
    // true when it is there with its colon.
    static bool hasTextKey(ItemType type);
    // The item's picture frame, and its text as lines: the name first, then
    // the description wrapped to width characters. No colon: one line with
    // the whole text.
    static void parseTextKey(ItemType type, std::string& frame, std::vector<std::string>& lines, int width);
    static const std::string& getItemSpriteFrameName(ItemType type);
    static uint32_t getItemPrice(ItemType type);
    static uint32_t getItemMin(ItemType type);
    static uint32_t getItemMax(ItemType type);
    static ButtonType getDefaultButton(ItemType type);           // -1 for none
    static const gx::Color3B& getItemColor(ItemType type);       // white for none
    // The collision category of an element shield's element; 0 otherwise.
    static uint64_t getItemFilter(ItemType type);

    static bool isEquippableItem(ItemType type);
    static bool isPassiveItem(ItemType type);
    static bool isCraftableItem(ItemType type);
    static bool isStockableItem(ItemType type);
    static bool isDepletableItem(ItemType type);
    static bool isEquippableIfDepleted(ItemType type);
    static bool isSkillItem(ItemType type);
    static bool isAlienItem(ItemType type);
    static bool countsForPercentage(ItemType type);

    // -- numbered families --
    static bool isDiamonds(ItemType type);
    static bool isSack(ItemType type);
    static bool isBlink(ItemType type);
    static bool isShield(ItemType type);
    static bool isSarira(ItemType type);
    static bool isVozLight(ItemType type);
    static bool isLifeContainer(ItemType type);
    static bool isLifeContainerQuarter(ItemType type);
    static bool isBombContainer(ItemType type);
    static bool isSuperBombContainer(ItemType type);
    static bool isCactusContainer(ItemType type);
    static bool isEmptyFlask(ItemType type);
    static bool isFullFlask(ItemType type);
    static bool isMap(ItemType type);
    static bool isCompass(ItemType type);
    static bool isKey(ItemType type);
    static bool isSwitch(ItemType type);
    static bool isDiamondStash(ItemType type);

    // The family's representative (maps and compasses: the level-1 member).
    static ItemType filterItemType(ItemType type);
    // The member of the same family for dungeon level z (1..10).
    static ItemType getItemTypeForZ(ItemType type, int z);
    // Key n (1..8) or switch n - 8 (9..16) of a level (1..10, -2 for 10).
    static ItemType getItemTypeForDungeonKey(int level, int n);
    static int getZForKey(ItemType type);
    static ItemType getSariraItem(char c);
    static char getEquipableChar(int slot);
    static bool isValidEquipIndex(int slot);

    // -- level numbering by area z --
    static bool isLevel(int z);                 // 1..10
    static bool isExtraLevel(int z);            // 11..110
    static bool isStore(int z);                 // -7..-3
    static bool isUndergroundEntrance(int z);   // -17..-8
    static bool isInterest(int z);              // -33..-18
    static bool isInterest(int z, int n);
    static bool isSecret(int z);                // -65..-34
    static bool isTrip(int z);                  // -75..-66
    static bool isWorldTunnel(int z);           // -81..-76
    static int getLevelZ(int z);                // the dungeon 0..10 z belongs to
    static int getExtraLevelZ(int dungeon, int extra);
    static int getExtra(int z);
    static bool isValidGateNum(int n);

    // -- patterns and styles --
    static uint32_t getPatternFlags(PatternType pattern);
    static bool isChestPattern(PatternType pattern);
    static bool isTeasePattern(PatternType pattern);
    static bool isPatternSecret(PatternType pattern);
    static float getPatternDifficulty(PatternType pattern);
    // The wall thickness of an area of this pattern, at t (0..1) between min
    // and max unless the pattern fixes or narrows the range.
    static int getWallThickness(PatternType pattern, int min, int max, float t);
    static int getStyleNumber(StyleType style);

    // -- health units: four per heart --
    static int hp(float hearts);
    static int hpCeil(float hearts);
    static float unHp(int units);

    // -- music --
    // Appends the seven notes of the note's major scale.
    static void getMusicKey(NoteType root, std::vector<NoteType>& out);
    static NoteType getDrumNote(NoteType root);

    // -- positions --
    // "x,y,z" (missing parts 0); a number ending in "b" counts blocks of the
    // matching axis of blockSize. An empty text leaves out as it was.
    static void parseBlockSize(const std::string& text, V3f& out, const V3f& blockSize);
    // The same with the tile size of the world (Area::blockSize).
    static void parseBlockSize(const std::string& text, V3f& out);

    // -- input --
    // The d-pad buttons of a direction: second is -1 for the straight ones.
    static void compassDirToButtons(CompassDir dir, ButtonType& first, ButtonType& second);
};

// The major scale of every root note.
extern const std::array<std::array<NoteType, 7>, 12> kMusicalKeys;

// The number (1..32) of the lowest numbered area flag in a flag word.
int getFlagNumber(uint64_t flags);

bool isStyleLight(StyleType style);
bool isStyleDark(StyleType style);
bool isStyleMountain(StyleType style);
bool isStyleSand(StyleType style);
