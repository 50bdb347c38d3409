#pragma once
// The game's word tables: the words that data files, profiles, the story,
// saves and bindings use for enumerations and flag bits, and the lookups over
// them.
//
// Two shapes of table exist. A Table maps a word to its value and may hold
// several words (synonyms) for one value; a Names table maps a code to its
// one word. Both are ordered: words by their bytes (capitals before small
// letters, a prefix before the longer word), codes by number. A reverse
// lookup walks that order and answers the first match, so for synonyms it
// is always the word that sorts first.
//
// Lookups are exact and case-sensitive and never log: a missing word reads as
// 0 and a missing value as the empty text.

#include <cstdint>
#include <map>
#include <string>

#include "base/Lazy.h"

enum CompassDir : int;

// Builder for a map written as a list of pairs: CreateMap<K, V>(k1, v1)(k2, v2).
// A repeated key keeps the later value.
template <class K, class V>
class CreateMap {
public:
    CreateMap(const K& key, const V& value) { _map.insert_or_assign(key, value); }
    CreateMap& operator()(const K& key, const V& value)
    {
        _map.insert_or_assign(key, value);
        return *this;
    }
    operator std::map<K, V>() const { return _map; }

private:
    std::map<K, V> _map;
};

// The one shared empty text that failed lookups hand out by reference.
const std::string& blankStr();
inline constexpr Lazy<std::string> kBlankStr{&blankStr};

namespace Words {

using Table = std::map<std::string, int64_t>;  // word -> value
using Names = std::map<int64_t, std::string>;  // code -> word

// The value of exactly this word; 0 when the table lacks it.
int64_t lookup(const Table& table, const std::string& word);
// The word of this code; kBlankStr when the table lacks it.
const std::string& lookup(const Names& table, int64_t code);
// The first word, in byte order, whose value is exactly this value; kBlankStr
// when there is none. A mask of several bits is never split into words.
const std::string& reverseLookup(const Table& table, int64_t value);
// The first code, in ascending order, whose word is exactly this word; 0 when
// there is none.
int64_t reverseLookup(const Names& table, const std::string& word);

// The direction word of kInputFlags for a compass direction ("s" ... "se");
// empty for none.
std::string fromCompassDir(CompassDir dir);

namespace build {
const Table& compassDirs();
const Table& renderFlags();
const Table& inputFlags();
const Table& healthFlags();
const Table& filters();
const Table& collisionFlags();
const Table& behaviors();
const Table& styles();
const Table& colorTypes();
const Table& dialogueTypes();
const Table& fluxTypes();
const Table& flags();
const Table& patterns();
const Table& moveFlags();
const Table& zOrder();
const Table& storyFlags();
const Table& lightFlags();
const Table& aiFlags();
const Table& attackFlags();
const Table& doorFlags();
const Table& particleTypes();
const Table& easeTypes();
const Table& inputTypes();
const Table& backgroundStyles();
const Table& groundStyles();
const Table& dungeonTypes();
const Table& dungeonFlags();
const Table& misc();
const Table& notes();
const Table& gates();
const Table& doors();
const Table& achievements();
const Table& leaderboards();
const Table& stats();
const Names& keyboard();
const Names& controllers();
const Names& buttons();

// Builds every table now, in the order the game has always built them.
void all();
}  // namespace build

// Flag tables: words to bits, combined with Kit::parseFlags.
inline constexpr Lazy<Table> kFlags{&build::flags};                    // area and room flags
inline constexpr Lazy<Table> kRenderFlags{&build::renderFlags};
inline constexpr Lazy<Table> kInputFlags{&build::inputFlags};          // direction and pose bits
inline constexpr Lazy<Table> kHealthFlags{&build::healthFlags};
inline constexpr Lazy<Table> kFilters{&build::filters};                // collision categories
inline constexpr Lazy<Table> kCollisionFlags{&build::collisionFlags};
inline constexpr Lazy<Table> kMoveFlags{&build::moveFlags};
inline constexpr Lazy<Table> kStoryFlags{&build::storyFlags};
inline constexpr Lazy<Table> kLightFlags{&build::lightFlags};
inline constexpr Lazy<Table> kAIFlags{&build::aiFlags};
inline constexpr Lazy<Table> kAttackFlags{&build::attackFlags};
inline constexpr Lazy<Table> kDoorFlags{&build::doorFlags};
inline constexpr Lazy<Table> kDungeonFlags{&build::dungeonFlags};

// Enumeration tables: words to values.
inline constexpr Lazy<Table> kCompassDirs{&build::compassDirs};
inline constexpr Lazy<Table> kBehaviors{&build::behaviors};
inline constexpr Lazy<Table> kStyles{&build::styles};
inline constexpr Lazy<Table> kColorTypes{&build::colorTypes};
inline constexpr Lazy<Table> kDialogueTypes{&build::dialogueTypes};
inline constexpr Lazy<Table> kFluxTypes{&build::fluxTypes};
inline constexpr Lazy<Table> kPatterns{&build::patterns};
inline constexpr Lazy<Table> kZOrder{&build::zOrder};
inline constexpr Lazy<Table> kParticleTypes{&build::particleTypes};
inline constexpr Lazy<Table> kEaseTypes{&build::easeTypes};
inline constexpr Lazy<Table> kInputTypes{&build::inputTypes};
inline constexpr Lazy<Table> kBackgroundStyles{&build::backgroundStyles};
inline constexpr Lazy<Table> kGroundStyles{&build::groundStyles};
inline constexpr Lazy<Table> kDungeonTypes{&build::dungeonTypes};
inline constexpr Lazy<Table> kMisc{&build::misc};
inline constexpr Lazy<Table> kNotes{&build::notes};
inline constexpr Lazy<Table> kGates{&build::gates};
inline constexpr Lazy<Table> kDoors{&build::doors};

// Names shared with the community service: words to values.
inline constexpr Lazy<Table> kAchievements{&build::achievements};
inline constexpr Lazy<Table> kLeaderboards{&build::leaderboards};
inline constexpr Lazy<Table> kStats{&build::stats};

// Input names: codes to words.
inline constexpr Lazy<Names> kKeyboard{&build::keyboard};       // engine key codes 1..165
inline constexpr Lazy<Names> kControllers{&build::controllers}; // pad inputs 1000..1055
inline constexpr Lazy<Names> kButtons{&build::buttons};         // game buttons 0..11

}  // namespace Words
