// Entities the area makes while the game runs: from a named template, the
// fires that burning things leave, and creatures made from their profiles.
#include "Area.h"

#include <string>
#include <vector>

#include "Entity.h"
#include "GameScene.h"
#include "Kit_numbers.h"
#include "Kit_parse.h"
#include "Maze.h"
#include "Profile.h"
#include "ValTree.h"
#include "World.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"

namespace {

// The component of that kind built from the template's subtree of that key,
// when it has one.
template <class C>
void attachFrom(uint32_t eid, const ValTree& tmpl, const char* key)
{
    // A key the template lacks gives a null tree, and the entity then goes without that component.
    const ValTree& tree = tmpl.getChild(key);
    if (!tree.isNull()) {
        Entity::addComponent(C::cid, eid, new C(tree));
    }
}

// A position at the placement, moved by the template's own position.
PositionComponent* placeFrom(uint32_t eid, const ValTree& tmpl, const V3f& at)
{
    // Only pos is used from the template's position; the temporary component serves to parse it.
    // Placed at (100, 50, 0) with a template position of (0, 8, 0), the entity stands at (100, 58,
    // 0).
    V3f offset;
    const ValTree& position = tmpl.getChild("position");
    if (!position.isNull()) {
        offset = PositionComponent(position).pos;
    }
    auto* placed = new PositionComponent(at.x + offset.x, at.y + offset.y, at.z + offset.z);
    Entity::addComponent(PositionComponent::cid, eid, placed);
    return placed;
}

void nameFrom(uint32_t eid, const ValTree& tmpl)
{
    const std::string& label = tmpl.getChild("name").getStr();
    if (!label.empty()) {
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(label));
    }
}

}  // namespace

// Returns 0 when nothing was made. The name and the template are checked before Entity::create, so
// a bad name leaves no half-built entity behind.
uint32_t Area::autoEntity(const std::string& name, const V3f& at)
{
    if (name.empty()) {
        return 0;
    }
    const ValTree& tmpl = World::getAnyEntityData(name, styleChar);
    if (tmpl.isNull()) {
        return 0;
    }
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    placeFrom(eid, tmpl, at);
    attachFrom<CollisionComponent>(eid, tmpl, "collision");
    attachFrom<HealthComponent>(eid, tmpl, "health");
    attachFrom<AttackComponent>(eid, tmpl, "attack");
    nameFrom(eid, tmpl);
    // Listed only once its components are attached, so the area's list gets no unfinished entity.
    entities.push_back(eid);
    return eid;
}

uint32_t Area::createFire(const V3f& at, int damage, uint64_t category)
{
    const uint32_t eid = autoEntity("FireSmart", at);
    auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
    if (collision != nullptr) {
        // The base values are set with the current ones; otherwise they would still hold the
        // template's category and damage.
        collision->category = category;
        collision->baseCategory = category;
        collision->damage = damage;
        collision->baseDamage = damage;
    }
    return eid;
}

namespace {

// A being's behaviour: the profile's tree when it has one, else the mood the
// template's "ai" settings ask for; nothing for neither.
void addAI(uint32_t eid, const Profile& profile, const ValTree& settings)
{
    const ValTree& behavior = profile.getBehavior();
    if (!behavior.isNull()) {
        Entity::addComponent(AIComponent::cid, eid, new AIComponent(profile.getTitle(), behavior, settings));
        return;
    }
    // kMoodTree serves here as the mark for no mood found. Of boomerang, explode and scan the
    // first with a positive setting wins, even if others are set too.
    MoodType mood = kMoodTree;
    if (settings.getChild("boomerang").getInt() > 0) {
        mood = kMoodBoomerang;
    } else if (settings.getChild("explode").getInt() > 0) {
        mood = kMoodExplode;
    } else if (settings.getChild("scan").getInt() > 0) {
        mood = kMoodScan;
    }
    if (mood != kMoodTree) {
        Entity::addComponent(AIComponent::cid, eid, new AIComponent(mood));
    }
}

// A value of the profile read as a range "a-b" at t; 0 (keep the
// template's) for anything else.
float rangeAt(const ProfileComponent& profile, const std::string& path, float t)
{
    // t is clamped first, so the value stays within the range's ends.
    return Kit::parseRange(0.0f, profile.getString(path, ""), clampf01(t));
}

}  // namespace

// Makes a creature in three steps: components from the profile's attributes, then strength fitted
// to the difficulty, then registration and placing on the ground. Returns 0 if the name is empty,
// the profile is missing or empty, or no entity can be made. Negative intelligence or difficulty
// asks for values derived from the area.
uint32_t Area::createAI(const std::string& name, const V3f& at, bool place, uint32_t spawner, int index,
                        float intelligence, float difficulty, float drop)
{
    (void)index;
    (void)drop;
    if (name.empty()) {
        return 0;
    }
    Profile* profile = Profile::get(name);
    if (profile == nullptr || profile->empty()) {
        return 0;
    }
    const int level = Constants::getLevelZ(pos.z);
    // Off the overworld level 4 gives intelligence 0.4 and, below, difficulty 3/9, about 0.33;
    // level 1 gives 0.1 and 0, and level 10 gives 1 for both.
    if (intelligence < 0) {
        intelligence = pos.z == 0 ? World::getMaze(0).getDifficulty(pos.x, pos.y) : static_cast<float>(level) / 10.0f;
    }
    // On the overworld the difficulty follows the intelligence, be it the caller's or the maze's,
    // so this must come after the block above.
    if (difficulty < 0) {
        difficulty = pos.z == 0 ? intelligence : static_cast<float>(level - 1) / 9.0f;
    }
    intelligence = clampf01(intelligence);
    difficulty = clampf01(difficulty);

    const ValTree& attrs = profile->getAttributes();
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(name));
    // The returned component is used to note the area the creature was made in.
    placeFrom(eid, attrs, at)->area = pos;
    nameFrom(eid, attrs);
    attachFrom<CollisionComponent>(eid, attrs, "collision");
    const ValTree& input = attrs.getChild("input");
    if (!input.isNull()) {
        auto* pad = new InputComponent();
        pad->active = true;
        pad->flags = static_cast<uint32_t>(Kit::parseFlags(input.getChild("flags").getStr(), Words::kInputFlags));
        Entity::addComponent(InputComponent::cid, eid, pad);
    }
    attachFrom<MoveComponent>(eid, attrs, "move");
    attachFrom<HealthComponent>(eid, attrs, "health");
    attachFrom<AttackComponent>(eid, attrs, "attack");
    addAI(eid, *profile, attrs.getChild("ai"));

    // Fitted to the difficulty.
    System::Ent being(eid);
    // A component the creature lacks is answered by an empty one, not by null, so each fitting
    // step tests empty() before it writes.
    if (!being.ai->empty()) {
        // A profile with a positive "smart" gets full intelligence, whatever was passed or
        // derived.
        being.ai->intelligence = being.profile->getInt("smart", 0) > 0 ? 1.0 : intelligence;
        // The creature takes over this flag from its spawner, so one made by a being that acts
        // during a pause acts then as well.
        if ((System::Ent::getAI(spawner).flags & AIComponent::kRunWhilePaused) != 0) {
            being.ai->flags |= AIComponent::kRunWhilePaused;
        }
    }
    const float hp = rangeAt(*being.profile, "health.hp", difficulty);
    // 0 means the profile gives no range, and the template's health stays. maxHp is set along with
    // hp, so the creature starts at full health.
    if (!being.health->empty() && hp > 0) {
        being.health->hp = being.health->maxHp = Constants::hp(hp);
    }
    const float damage = rangeAt(*being.profile, "collision.damage", difficulty);
    if (!being.collision->empty() && damage > 0) {
        being.collision->damage = being.collision->baseDamage = Constants::hp(damage);
    }
    const float attackDamage = rangeAt(*being.profile, "attack.damage", difficulty);
    if (!being.attack->empty() && attackDamage > 0) {
        being.attack->damage = Constants::hp(attackDamage);
    }
    if (!being.move->empty()) {
        std::vector<std::string> speeds;
        // The speed is written as two vectors, slowest and fastest: "20,20,0-40,40,0" at
        // difficulty 0.5 gives 30,30,0. Anything that does not split into two parts leaves the
        // template's speed.
        split(being.profile->getString("move.speed", ""), '-', speeds, true);
        if (speeds.size() == 2) {
            V3f slow;
            V3f fast;
            slow.set(speeds[0], ',');
            fast.set(speeds[1], ',');
            being.move->speed = slow + (fast - slow) * difficulty;
        }
    }

    // A free entity is handed to GameScene and kept out of the area's own list; it goes into one
    // or the other, not both.
    if (being.profile->getInt("eid.free", 0) == 1) {
        GameScene::addFreeEid(eid);
    } else {
        entities.push_back(eid);
    }
    // Only a height of exactly 0 is replaced by the ground's, so a height from the caller or the
    // template stands, as does that of a creature without gravity.
    if (place && (being.move->flags & MoveComponent::kNoGravity) == 0 && being.position->pos.z == 0.0f) {
        being.position->pos.z = static_cast<float>(getTileMaxZ(being.position->pos));
        // Keeps the lift to the ground from looking like a movement since the last position.
        being.position->lastPos = being.position->pos;
    }
    // Done once the attack's damage and the creature's position are final.
    if (!being.attack->empty()) {
        being.attack->createCollision(spawner);
    }
    // Counts successful creations by name; the early returns above do not reach it, and a new name
    // starts from 0.
    ++createdNames[name];
    return eid;
}
