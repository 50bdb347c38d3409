// The behaviour-tree interpreter: control nodes and the "if" node's
// conditions. One call on the root walks the whole tree afresh; the tree's
// depth is capped when it is parsed, so the recursion here is bounded.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "area/Area.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/Kit_directions.h"
#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_text.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "base/Words.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "systems/AISystem.h"
#include "systems/AISystem_local.h"
#include "systems/CollisionSystem.h"
#include "systems/ExitSystem.h"
#include "systems/MusicSystem.h"

namespace AIBehave {

namespace {

// The step the chance of the "rand" ranges is spread over.
constexpr double kFixedStep = 1.0 / 60.0;
// The squared distance that stands for "far away" when the target has no
// position.
constexpr float kNoTargetDistance = 99980000.0f;

// Word ids and compass directions share one number range here: ids 0 to 7 compare directly with
// values such as ai.dir, so a word outside that range cannot be a direction.
bool isDirection(int id)
{
    return id >= 0 && id <= 7;
}

// "x,y,z" read without allocating: each missing or unreadable part is 0.
V3f readPoint(const std::string& text)
{
    // Zeros first, because a short text ends the loop early and leaves the later parts as they
    // are. "3,,5" gives 3, 0 and 5: on the empty middle part strtof consumes nothing, and the next
    // comma still moves the reading on.
    float parts[3] = {0, 0, 0};
    const char* p = text.c_str();
    for (float& part : parts) {
        char* end = nullptr;
        part = std::strtof(p, &end);
        if (end == p) {
            part = 0;
        }
        p = end;
        // Skips whatever strtof left before the comma, so "4px,2" reads as 4 and 2.
        while (*p != '\0' && *p != ',') {
            ++p;
        }
        // Must come before the step over the comma, or p would pass the terminator.
        if (*p == '\0') {
            break;
        }
        ++p;
    }
    return V3f(parts[0], parts[1], parts[2]);
}

// The OR of a list's flag words, as Kit::parseFlags reads them (split at
// commas when the text holds one, else at blanks; "~word" the complement),
// without allocating once the scratch piece has grown; known is false when
// a piece is not a word of the table.
uint64_t readFlags(const std::string& text, const Words::Table& table, bool& known)
{
    // One scratch string shared by all calls, which ties the function to a single thread. Its
    // content matters only until the lookup below.
    static std::string piece;
    known = true;
    uint64_t flags = 0;
    // One comma anywhere makes the comma the separator for the whole text; blanks then belong to
    // the words.
    const char separator = text.find(',') != std::string::npos ? ',' : ' ';
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(separator, start);
        if (end == std::string::npos) {
            end = text.size();
        }
        // Empty pieces, as from doubled separators, are skipped without clearing known, so an
        // empty text yields 0 with known still true.
        if (end > start) {
            // The 0 or 1 serves both as a yes/no and as the number of characters to skip: "~ab" at
            // start 0 and end 3 takes two characters from index 1.
            const size_t complement = text[start] == '~' ? 1 : 0;
            piece.assign(text, start + complement, end - start - complement);
            const auto found = table.find(piece);
            if (found == table.end()) {
                known = false;
            } else {
                // A complement contributes all bits but its own, and the OR keeps them: with words
                // worth 1 and 4, "a ~b" results in every bit except 4.
                flags |= static_cast<uint64_t>(complement != 0 ? ~found->second : found->second);
            }
        }
        start = end + 1;
    }
    return flags;
}

// The collision categories of a list of kFilters words; 0 without logging
// when a piece is not such a word (a name stands there instead).
uint64_t filterMask(const std::string& text)
{
    // One unknown piece voids the whole mask, even when its other words are known. countCondition
    // depends on this to tell a name from a category list.
    bool known = false;
    const uint64_t mask = readFlags(text, *Words::kFilters, known);
    return known ? mask : 0;
}

// The flags of a component's flag words; a word the table lacks is logged
// as data errors are.
uint64_t flagWords(const std::string& text, const Words::Table& table)
{
    bool known = false;
    const uint64_t mask = readFlags(text, table, known);
    if (!known) {
        // This second reading is made for its log message; the result is dropped, and mask keeps
        // the bits of the words that were found.
        Kit::parseFlags(text, table);
    }
    return mask;
}

// "<" gives below, ">" above, anything else equal.
bool compareBy(int op, double actual, double limit, double equal)
{
    // Both inequalities are strict. Callers that have already made sure op is "<" or ">" pass 0
    // for equal, which is then not looked at.
    if (op == kLess) {
        return actual < limit;
    }
    if (op == kGreater) {
        return actual > limit;
    }
    return actual == equal;
}

// The "target" rows that compare distances: how far the target is from the
// middle of the creature's box, against the node's limits.
bool targetWithin(const Node& node, const System::Ent& ent, const PositionComponent& target, bool near)
{
    // Half the height is added to the creature's y because its position is not the vertical middle
    // of its box; the target's y is taken as it is.
    const V3f& pos = ent.position->pos;
    const float dx = std::fabs(pos.x - target.pos.x);
    const float dy = std::fabs(pos.y + 0.5f * ent.collision->size.y - target.pos.y);
    float lx = 0;
    float ly = 0;
    // Read before the count is checked, so operand has to accept an index past the last one; many
    // conditions below rely on that too. The count includes the leading condition word: 3 means
    // one limit, either "x,y" or a number for both axes, and 4 or more means separate numbers.
    // Without a limit both stay 0.
    const Val& third = operand(node, 2);
    if (node.count == 3 && third.text.find(',') != std::string::npos) {
        const V3f limits = readPoint(third.text);
        lx = limits.x;
        ly = limits.y;
    } else if (node.count == 3) {
        lx = ly = third.number;
    } else if (node.count >= 4) {
        lx = third.number;
        ly = operand(node, 3).number;
    }
    // Near needs both axes within the limits, far needs just one beyond them. With limits 20 and
    // 10, a target 15 across and 12 up is far, not near.
    return near ? (lx >= dx && ly >= dy) : (dx > lx || dy > ly);
}

// Whether the target faces the creature: its facing is the direction from
// it to the creature or one of the two next to that.
bool targetIsLooking(const System::Ent& ent, uint32_t target)
{
    // No target answers false, which is why the "not looking" condition tests for a target itself
    // before negating this.
    if (target == 0) {
        return false;
    }
    const V3f& pos = ent.position->pos;
    const V3f& at = System::Ent::getPosition(target).pos;
    const CompassDir toCreature = compassDirectionFromVector(pos.x - at.x, pos.y - at.y, kCompassAll);
    const CompassDir facing = System::Ent::getMove(target).lastDir;
    // A missing direction has no place on the circle of eight, so it must be sorted out before the
    // arithmetic below.
    if (toCreature == kCompassNone || facing == kCompassNone) {
        return false;
    }
    // The remainder in C++ keeps the sign, hence the added 8. Facing 0 with toCreature 7 gives -7,
    // then 1: neighbours across the wrap. Facing 1 with toCreature 6 gives -5, then 3: not
    // looking.
    const int delta = ((facing - toCreature) % 8 + 8) % 8;
    return delta == 0 || delta == 1 || delta == 7;
}

// Another entity of the category nearer to the creature than its target,
// among those the "nearest" targeting would pick.
bool hasNearer(const Node& node, const System::Ent& ent, uint32_t target)
{
    // The buffer is static to keep its capacity between calls, so it has to be emptied before each
    // use.
    static std::vector<uint32_t> found;
    found.clear();
    const uint64_t mask = static_cast<uint64_t>(Words::lookup(*Words::kFilters, operand(node, 2).text));
    CollisionSystem::getEids(found, ent.eid, mask);
    const V3f& pos = ent.position->pos;
    const PositionComponent& targetPos = System::Ent::getPosition(target);
    // Stays in force when the target has no position: a candidate then counts as nearer from just
    // under 9999 units away.
    float reference = kNoTargetDistance;
    if (targetPos.full()) {
        const float dx = targetPos.pos.x - pos.x;
        const float dy = targetPos.pos.y - pos.y;
        reference = dx * dx + dy * dy;
    }
    for (uint32_t eid : found) {
        if (eid == target) {
            continue;
        }
        // These tests reject what AISystem::isAliveAndActive rejects; a change to one belongs in
        // the other too, or "nearest" and "active" would disagree.
        const HealthComponent& health = System::Ent::getHealth(eid);
        if (health.empty() || (System::Ent::getAI(eid).flags & AIComponent::kDormant) != 0 ||
            (health.flags & (HealthComponent::kInstantRecharge | HealthComponent::kNoLock)) != 0 ||
            (System::Ent::getCollision(eid).flags & CollisionComponent::kUntargetable) != 0 || health.hp < 1) {
            continue;
        }
        const V3f& at = System::Ent::getPosition(eid).pos;
        const float dx = at.x - pos.x;
        const float dy = at.y - pos.y;
        // Squared distances are enough for comparing and save the root. The comparison is strict:
        // with the target at an offset of 30,40 (2500), a candidate at 0,50 (also 2500) is not
        // nearer.
        if (dx * dx + dy * dy < reference) {
            return true;
        }
    }
    return false;
}

// The word after "target" selects the question. Words with a case of their own are answered in the
// first switch; what is left must be a compass direction and is compared with a margin around the
// creature.
bool targetCondition(const Node& node, System::Ent& ent)
{
    const AIComponent& ai = *ent.ai;
    const Val& second = operand(node, 1);
    const Val& third = operand(node, 2);
    const uint32_t target = ai.target;
    switch (second.id) {
    case kNone: return target == 0;
    case kAny: return target != 0;
    case kHero: return target == Game::getMyPlayerEid(0);
    case kAlive: return AISystem::isAlive(System::Ent(target));
    case kCategory:
        // The creature's own live category: a tree asks what it currently is.
        return (filterMask(third.text) & ent.collision->category) != 0;
    case kMask:
        if (node.count < 3) {
            return false;
        }
        // "none" and "any" ask about the creature's target filter, not about its target; other
        // words answer false.
        return third.id == kNone ? ai.targetFilter == 0 : third.id == kAny ? ai.targetFilter != 0 : false;
    case kNear:
    case kFar:
        // Without a target both words answer false, so a negated "near" is not the same as "far".
        return target != 0 && targetWithin(node, ent, System::Ent::getPosition(target), second.id == kNear);
    case kHasNearer: return node.count >= 3 && hasNearer(node, ent, target);
    // True when the target lies on the side of the creature that faces the area's middle. In an
    // area 480 wide, a creature at 300 accepts a target at 200 but not one at 350. Exactly at 240
    // the target has to be to the right.
    case kCenter: {
        const float x = ent.position->pos.x;
        const float tx = System::Ent::getPosition(target).pos.x;
        return x > 0.5f * Area::area().size.x ? tx < x : tx > x;
    }
    default: break;
    }
    if (!isDirection(second.id)) {
        return false;
    }
    // No target needed: without one the blank position stands far west.
    const V3f& pos = ent.position->pos;
    const V3f& at = System::Ent::getPosition(target).pos;
    // The default margin is half the creature's own box: at x 100 with a width of 16, a target is
    // west once its x is below 92. One number replaces the margin on both axes, two replace them
    // separately.
    float mx = 0.5f * ent.collision->size.x;
    float my = 0.5f * ent.collision->size.y;
    if (node.count == 3) {
        mx = my = third.number;
    } else if (node.count == 4) {
        mx = third.number;
        my = operand(node, 3).number;
    }
    // The four cases cover the whole condition; the other ids between 0 and 7 pass the check above
    // but end in false. North is the larger y.
    switch (second.id) {
    case kCompassW: return at.x < pos.x - mx;
    case kCompassE: return at.x > pos.x + mx;
    case kCompassN: return at.y > pos.y + my;
    case kCompassS: return at.y < pos.y - my;
    default: return false;
    }
}

// The draws come from the table that AISystem::tick seeds for the step. Adding, dropping or
// reordering one shifts the numbers that later conditions and creatures get, and so changes how an
// area replays.
bool randCondition(const Node& node, const AIComponent& ai)
{
    if (node.count < 2) {
        return false;
    }
    const Val& second = operand(node, 1);
    const Val& third = operand(node, 2);
    if (second.id == kSmart || second.id == kDumb) {
        // For the same draw the two words are exact opposites. The number scales the intelligence,
        // and a missing, zero or negative one counts as 1. With intelligence 0.5 and number 0.5
        // the threshold is 0.25: "smart" holds about one time in four, "dumb" the other three.
        const double r = drandd01();
        const double k = third.number > 0 ? third.number : 1.0;
        return second.id == kSmart ? r <= k * ai.intelligence : r > k * ai.intelligence;
    }
    if (second.id == kLess) {
        return drandd01() < third.number;
    }
    if (second.id == kGreater) {
        return drandd01() > third.number;
    }
    if (second.type != Val::kNumber && second.type != Val::kText) {
        return false;
    }
    // Drawn before the range's own draw; swapping the two would change the replayed sequence.
    // "intelligent" hands the creature's intelligence to the range in place of a second draw.
    const double r = drandd01();
    const float t = third.id == kIntelligent ? static_cast<float>(ai.intelligence) : drandf01();
    const double every = Kit::parseRange(second.number, second.text, t);
    // Turns an average interval in seconds into a chance per check: an interval of 2 gives a
    // threshold of 1/120, so a node checked on each of 60 steps a second holds about once in two
    // seconds. An interval of zero or less holds on every check.
    return every <= 0 || r < kFixedStep / every;
}

bool stuck(const Node& node, const System::Ent& ent)
{
    // The number's size selects the test. Zero, or no number, asks for exactly the same position,
    // z included; above 0 up to 1 it is compared with the move component's stuck share; otherwise
    // it is a distance, without z. With 2, a move of 1,1 (about 1.41) still counts as stuck.
    const float s = operand(node, 1).number;
    const V3f& pos = ent.position->pos;
    const V3f& last = ent.position->lastPos;
    if (s == 0) {
        return pos.x == last.x && pos.y == last.y && pos.z == last.z;
    }
    if (s > 0 && s <= 1) {
        return ent.move->getStuckPercent() >= s;
    }
    const float dx = pos.x - last.x;
    const float dy = pos.y - last.y;
    return std::sqrt(dx * dx + dy * dy) < s;
}

bool dirCondition(const Node& node, const System::Ent& ent)
{
    const AIComponent& ai = *ent.ai;
    const Val& second = operand(node, 1);
    switch (second.id) {
    case kNone: return ai.dir == kCompassNone;
    case kAny: return ai.dir != kCompassNone;
    case kLast: return ai.dir == ent.move->lastDir;
    case kTarget: {
        if (ai.target == 0) {
            return false;
        }
        const V3f& pos = ent.position->pos;
        const V3f& at = System::Ent::getPosition(ai.target).pos;
        // Uses the creature's own input flags where targetIsLooking allows all directions, so that
        // the result is one the creature can itself hold in ai.dir.
        return ai.dir == compassDirectionFromVector(at.x - pos.x, at.y - pos.y, ent.input->flags);
    }
    default: return isDirection(second.id) && ai.dir == second.id;
    }
}

bool hpCondition(const Node& node, const System::Ent& ent)
{
    const HealthComponent& health = *ent.health;
    if (health.empty()) {
        return false;
    }
    const Val& second = operand(node, 1);
    const Val& third = operand(node, 2);
    if (second.id == kLess || second.id == kGreater) {
        // With "<" or ">" a number from 0 to 1 is a share of the maximum, so 1 means full health;
        // other numbers go through Constants::hp. A maximum of 30 and 0.25 give 7.5, rounded to 8,
        // so "<" holds up to 7 points.
        const float f = third.number;
        const int limit = (f >= 0 && f <= 1) ? static_cast<int>(std::lround(f * static_cast<float>(health.maxHp)))
                                             : Constants::hp(f);
        return second.id == kLess ? health.hp < limit : health.hp > limit;
    }
    // The plain form has no share reading: even a number between 0 and 1 goes through
    // Constants::hp.
    return node.count == 2 && second.type == Val::kNumber && health.hp == Constants::hp(second.number);
}

// A list of entities by kFilters words or by name ("count", "alive",
// "active"), compared with the node's number.
bool countCondition(const Node& node, const System::Ent& ent, int kind)
{
    if (node.count < 3) {
        return false;
    }
    static std::vector<uint32_t> found;
    found.clear();
    const Val& second = operand(node, 1);
    // The text goes in twice: as a category mask, which is 0 when the text is a name, and as the
    // name itself.
    CollisionSystem::getEids(found, ent.eid, filterMask(second.text), second.text);
    long n = 0;
    for (uint32_t eid : found) {
        // "count" takes every entity found, dead or dormant. "alive" accepts dormant ones and
        // those without health, "active" neither.
        if (kind == kCount) {
            ++n;
            continue;
        }
        const System::Ent other(eid);
        if (kind == kAlive ? AISystem::isAlive(other) : AISystem::isAliveAndActive(other)) {
            ++n;
        }
    }
    const Val& third = operand(node, 2);
    // Four operands are an operator and its number; three are a plain number to equal. A fourth
    // operand after something other than "<" or ">" is ignored, and the third is used for
    // equality.
    if (node.count >= 4) {
        const long c = std::lround(operand(node, 3).number);
        if (third.id == kLess) {
            return n < c;
        }
        if (third.id == kGreater) {
            return n > c;
        }
    }
    return n == std::lround(third.number);
}

bool touchingCondition(const Node& node, const System::Ent& ent, bool last)
{
    int at = 1;
    bool negate = false;
    if (operand(node, 1).id == kNot) {
        negate = true;
        at = 2;
    }
    // The slot is a direction word or a plain number, one place further on after "not". Other
    // values leave slot at -1.
    const Val& slotVal = operand(node, at);
    long slot = -1;
    if (slotVal.type == Val::kWord) {
        slot = slotVal.id;
    } else if (slotVal.type == Val::kNumber) {
        slot = std::lround(slotVal.number);
    }
    // Guards the index below. A bad slot answers false even after "not", because the negation is
    // applied later.
    if (slot < 0 || slot > 9) {
        return false;
    }
    const auto& slots = last ? ent.collision->lastTouching : ent.collision->touching;
    const bool set = slots[static_cast<size_t>(slot)] != 0;
    return negate ? !set : set;
}

// Asks about hero 0's gear, whichever creature runs the node. Either a number follows the item,
// for equality, or an operator and then the number.
bool quantityCondition(const Node& node)
{
    const System::Ent* hero = GameScene::hero(0);
    const int have = hero->gear->count(Constants::getItemType(operand(node, 1).text));
    const Val& third = operand(node, 2);
    if (third.id == kLess) {
        return have < std::lround(operand(node, 3).number);
    }
    if (third.id == kGreater) {
        return have > std::lround(operand(node, 3).number);
    }
    return have == std::lround(third.number);
}

bool areaCondition(const Node& node)
{
    const Area& area = Area::area();
    const Val& second = operand(node, 1);
    const Val& third = operand(node, 2);
    if (second.id == kFlags) {
        return (area.flags & static_cast<uint64_t>(Kit::parseWord(third.text, *Words::kFlags))) != 0;
    }
    if (second.id == kLock) {
        return ExitSystem::areExitsLocked();
    }
    if (second.text == "styleChar") {
        // A digit in the tree's text arrives as a number and has to become a character again: 3
        // compares as '3', and 12 is held to '9'. For other text the first character decides.
        if (third.type == Val::kNumber) {
            const long digit = std::clamp(std::lround(third.number), 0L, 9L);
            return area.styleChar == static_cast<char>('0' + digit);
        }
        return !third.text.empty() && area.styleChar == third.text[0];
    }
    return false;
}

// The flags condition: the text's flags meet the component's.
bool flagsCondition(const Node& node, System::Ent& ent)
{
    // A copy, because parseFlagsWord strips the negation sign from the text it is given.
    std::string text = operand(node, 2).text;
    bool negate = false;
    uint64_t mask = 0;
    uint64_t* field = nullptr;
    parseFlagsWord(text, operand(node, 1).id, ent, negate, mask, field);
    // A missing component, or a word that names none, gives a null field and counts as not met.
    // The negated form is therefore true for it.
    const bool meets = field != nullptr && (*field & mask) != 0;
    return negate ? !meets : meets;
}

// The mask condition: the words meet the move or the collision mask.
bool maskCondition(const Node& node, const System::Ent& ent)
{
    // Checked before the negation, so an unknown component word answers false in both forms,
    // unlike in flagsCondition.
    const int which = operand(node, 1).id;
    if (which != kMove && which != kCollision) {
        return false;
    }
    const std::string& text = operand(node, 2).text;
    // A leading "~" or "!" turns the whole answer round and is removed before the words are read.
    // "~a b" thus means neither a nor b, not the complement of a joined with b.
    const bool negate = !text.empty() && (text[0] == '~' || text[0] == '!');
    const uint64_t words = filterMask(negate ? text.substr(1) : text);
    const uint64_t mask = which == kMove ? ent.move->mask : ent.collision->mask;
    const bool meets = (words & mask) != 0;
    return negate ? !meets : meets;
}

// Answers one "if" node by its first word. The operands after it are fetched up front and mean
// something different in each case; unknown words and empty nodes answer false.
bool condition(const Node& node, System::Ent& ent)
{
    if (node.count < 1) {
        return false;
    }
    AIComponent& ai = *ent.ai;
    const Val& second = operand(node, 1);
    const Val& third = operand(node, 2);
    const V3f& pos = ent.position->pos;
    const Sprite* sprite = ent.render->sprite;
    switch (operand(node, 0).id) {
    case kRand: return randCondition(node, ai);
    case kTargetInALine: {
        if (ai.target == 0) {
            return false;
        }
        const V3f& at = System::Ent::getPosition(ai.target).pos;
        // One axis is enough: less than 10 apart across or less than 8 apart in y.
        return std::fabs(at.x - pos.x) < 10 || std::fabs(at.y - pos.y) < 8;
    }
    case kTargetIsLooking: return targetIsLooking(ent, ai.target);
    case kTargetNotLooking: return ai.target != 0 && !targetIsLooking(ent, ai.target);
    case kTarget: return targetCondition(node, ent);
    case kStuck: return stuck(node, ent);
    case kNotStuck: return !stuck(node, ent);
    case kDir: return dirCondition(node, ent);
    case kVector:
        if (second.id == kNone) {
            return ai.vector.x == 0 && ai.vector.y == 0 && ai.vector.z == 0;
        }
        if (second.id == kAny) {
            return ai.vector.x != 0 || ai.vector.y != 0 || ai.vector.z != 0;
        }
        return compare(second.id, third.id, ai.vector, operand(node, 3).number, third.number, second.text);
    case kTimer:
        if (second.id == kBegin) {
            return ai.timer == AIComponent::kTimerNotStarted;
        }
        if (second.id == kEnd) {
            return ai.timer == AIComponent::kTimerRanOut;
        }
        if (node.count < 3 || (second.id != kLess && second.id != kGreater)) {
            return false;
        }
        return compareBy(second.id, ai.timer, third.number, 0);
    case kMode: return ai.mode == std::lround(second.number);
    case kNone: return ProfileComponent::count(second.text) == 0;
    case kAny: return ProfileComponent::count(second.text) > 0;
    case kHp: return hpCondition(node, ent);
    case kInvincible: return ent.health->invincibleTimer > 0;
    case kShield:
        if (second.id == kNone) {
            return ent.health->shieldHp == 0;
        }
        if (second.id == kAny) {
            return ent.health->shieldHp > 0;
        }
        return second.type == Val::kNumber && ent.health->shieldHp == Constants::hp(second.number);
    case kPosition:
        if (second.id == kEdge) {
            return Area::area().getMarginDir(gx::Vec2(pos.x, pos.y)) != kCompassNone;
        }
        return compare(second.id, third.id, pos, operand(node, 3).number, third.number, second.text);
    case kSpeed:
        if (second.id == kLess || second.id == kGreater) {
            return compareBy(second.id, ent.move->speedScale, third.number, 0);
        }
        return ent.move->speedScale == second.number;
    // A creature without a sprite counts as invisible, so for it the condition holds with 0 and
    // fails with 1.
    case kVisible: return (second.number > 0.5f) == (sprite != nullptr && sprite->isVisible());
    case kScale:
        if (sprite == nullptr) {
            return false;
        }
        return compareBy(second.id, sprite->getScale(), third.number, second.number);
    case kOpacity: {
        if (sprite == nullptr) {
            return false;
        }
        // Brings the opacity from 0..255 to the 0..1 of the tree's numbers. The tolerance for
        // equality spans a few of those steps: 0.5 accepts 125 to 130.
        const float o = std::clamp(static_cast<float>(sprite->getOpacity()) / 255.0f, 0.0f, 1.0f);
        if (second.id == kLess || second.id == kGreater) {
            return compareBy(second.id, o, third.number, 0);
        }
        return std::fabs(o - second.number) <= 0.01f;
    }
    case kCategory:
        if (second.id == kNone) {
            return ent.collision->category == 0;
        }
        if (second.id == kAny) {
            return ent.collision->category != 0;
        }
        return (filterMask(second.text) & ent.collision->category) != 0;
    case kMask: return maskCondition(node, ent);
    case kFlags: return flagsCondition(node, ent);
    case kCollision:
        // Alone, the word reads the contact flag already set on the component. With a second word
        // it asks the collision system, using the movement mask for "move" and category words
        // otherwise.
        if (node.count < 2) {
            return (ent.collision->flags & CollisionComponent::kContacted) != 0;
        }
        return CollisionSystem::getCollision(ent, second.id == kMove ? ent.move->mask : filterMask(second.text)) != 0;
    case kCount:
    case kAlive:
    case kActive: return countCondition(node, ent, operand(node, 0).id);
    case kTouching: return touchingCondition(node, ent, false);
    case kLastTouching: return touchingCondition(node, ent, true);
    case kSkin: {
        const std::string& skin = ent.render->skin;
        if (second.id == kNone) {
            return skin.empty();
        }
        if (second.id == kAny) {
            return !skin.empty();
        }
        return skin == second.text;
    }
    // Whatever word follows, other than "none", asks for a path that is not empty.
    case kPath: return second.id == kNone ? ai.path.empty() : !ai.path.empty();
    case kQuantity: return quantityCondition(node);
    case kArea: return areaCondition(node);
    case kOffscreen: return Area::area().isOffscreen(ent);
    case kMusic:
        // The three state words are compared as text first, so what remains is taken as the name
        // of a music file; an empty text answers false.
        if (second.text == "stopped") {
            return !MusicSystem::isPlaying();
        }
        if (second.text == "playing") {
            return MusicSystem::isPlaying();
        }
        if (second.text == "paused") {
            return MusicSystem::isPaused();
        }
        return !second.text.empty() && MusicSystem::isMusicFile(second.text);
    case kPsychedelic: return Lens::Psychedelic::getStrength() > 0.01f;
    default: return false;
    }
}

}  // namespace

// Serves two forms. "x < 5" gives the operator in op and 5 in limit; "x 5" has no operator, and 5
// comes in value. Without an axis word, text is a point, and op, limit and value are not used.
bool compare(int which, int op, const V3f& v, float limit, float value, const std::string& text)
{
    if (which == kX || which == kY || which == kZ) {
        const float c = which == kX ? v.x : which == kY ? v.y : v.z;
        return compareBy(op, c, limit, value);
    }
    const V3f point = readPoint(text);
    // Parts missing from the text are 0 and still compared: "10,20" also needs z within 1 of 0.
    return std::fabs(v.x - point.x) <= 1 && std::fabs(v.y - point.y) <= 1 && std::fabs(v.z - point.z) <= 1;
}

// Splits a flags operand into its sign, its bits and the place they belong to. The three results
// are set on every call, and text loses its sign. The field points into the creature's component,
// so it should be used at once and not kept.
void parseFlagsWord(std::string& text, int which, System::Ent& ent, bool& negate, uint64_t& mask,
                    uint64_t*& field)
{
    // The first sign applies to the whole list and is used up here; a "~" before a later word is
    // still read as that word's complement.
    negate = !text.empty() && (text[0] == '~' || text[0] == '!');
    if (negate) {
        text.erase(0, 1);
    }
    mask = 0;
    field = nullptr;
    switch (which) {
    case kMove:
        mask = flagWords(text, *Words::kMoveFlags);
        // A null field tells the caller that there is nothing to test or change, as when the
        // creature lacks the component.
        field = ent.move->full() ? &ent.move->flags : nullptr;
        break;
    case kCollision:
        mask = flagWords(text, *Words::kCollisionFlags);
        field = ent.collision->full() ? &ent.collision->flags : nullptr;
        break;
    case kHealth:
        mask = flagWords(text, *Words::kHealthFlags);
        field = ent.health->full() ? &ent.health->flags : nullptr;
        break;
    default: break;
    }
}

// Adds the listed flags, or removes them all when the text begins with "~" or "!": flags 6 with
// mask 2 become 4 on removal and stay 6 on adding. Does nothing for an empty text, an unknown
// component word or a component the creature lacks.
void setFlags(System::Ent& ent, int which, const std::string& text)
{
    if (text.empty()) {
        return;
    }
    std::string words = text;
    bool negate = false;
    uint64_t mask = 0;
    uint64_t* field = nullptr;
    parseFlagsWord(words, which, ent, negate, mask, field);
    if (field == nullptr) {
        return;
    }
    *field = negate ? (*field & ~mask) : (*field | mask);
    // Comes after the flags are written, so that the completion check sees the new state.
    if (which == kCollision && (mask & CollisionComponent::kActivatePuzzle) != 0) {
        // Solving (or un-solving) a puzzle piece may decide the area.
        CollisionSystem::checkCompletion(Area::area());
    }
}

// The result steers the parent: true lets a sequence go on and ends a select, false does the
// opposite. In a select of two sequences, a failing "if" at the head of the first skips the rest
// of it and the second is tried. No position is kept between calls, so conditions placed early are
// asked again on each walk.
bool behave(double dt, System::Ent& ent, const Node& node, int verbosity, const std::string& label)
{
    // Logged and answered with true, so a bad node does not block the sequence around it; in a
    // select it ends the search.
    if (node.key.type != Val::kWord) {
        Kit::log("Behavior type %s unrecognized", node.key.text.c_str());
        return true;
    }
    const std::string& first = operand(node, 0).text;
    // A node's own label replaces the inherited one for its children, so an action receives the
    // nearest label above it.
    const std::string& passed = first.empty() ? label : first;
    // Called after the children have succeeded, so an outer node's label overwrites an inner one.
    // The component is checked again because a child's action may have removed the creature.
    const auto labelWith = [&]() {
        if (verbosity > 0 && node.count > 0 && ent.ai->full()) {
            ent.ai->setLabel(first);
        }
    };
    switch (node.key.id) {
    case kSequence:
        // Stops at the first failure, leaving later children unrun; with no children it succeeds.
        for (const Node& child : node.children) {
            if (!behave(dt, ent, child, verbosity, passed)) {
                return false;
            }
        }
        labelWith();
        return true;
    case kSelect:
        // Stops at the first success; with no children it fails.
        for (const Node& child : node.children) {
            if (behave(dt, ent, child, verbosity, passed)) {
                labelWith();
                return true;
            }
        }
        return false;
    case kSucceed:
        // Runs like a sequence, so a failure still skips the later children, but the parent is
        // told true regardless and no label is set.
        for (const Node& child : node.children) {
            if (!behave(dt, ent, child, verbosity, passed)) {
                break;
            }
        }
        return true;
    case kNot:
        // Negates its children taken together as a sequence: with one true and the next false the
        // answer is true. Without children it is false.
        for (const Node& child : node.children) {
            if (!behave(dt, ent, child, verbosity, passed)) {
                return true;
            }
        }
        return false;
    case kIf: return condition(node, ent);
    case kContinue:
    case kMove: return true;
    default: break;
    }
    // An action: each family answers for its own words.
    bool answer = false;
    // Each family returns whether the word is its own and puts the action's result in answer. The
    // order counts: once one claims the word, the later families are not called, so an action runs
    // once.
    if (moveAction(dt, ent, node, verbosity, passed, answer) || spawnAction(dt, ent, node, verbosity, passed, answer) ||
        stateAction(dt, ent, node, verbosity, passed, answer)) {
        return answer;
    }
    return answer;
}

}  // namespace AIBehave
