// Entities built from data templates: the core build and its gates, the
// render name a template asks for, the placed builds with their behaviour,
// placement steps and children, and the area-owned forms.
//
// Sections: gates and component readers; the core build; render names;
// placed builds and children; behaviour; area-owned entities; tiles.
#include "area/Area.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "area/AreaCreation.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "look/Kit_sprites.h"
#include "base/Kit_text.h"
#include "look/Profile.h"
#include "entity/System.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "world/World.h"
#include "components/AIComponent.h"
#include "components/AttackComponent.h"
#include "components/CollisionComponent.h"
#include "components/DialogueComponent.h"
#include "components/DoorComponent.h"
#include "components/ExitComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/SecretComponent.h"
#include "components/ShadowComponent.h"

namespace {

// ---- gates and component readers ----------------------------------------------

// "requireItem": a comma-separated item list, then optionally a blank and a
// count (1 without). A plain item passes while hero 0 holds at least count
// of it, one written "!item" while it holds fewer; every item must pass.
bool meetsItemRequirement(const ValTree& tmpl)
{
    const std::string& text = tmpl.getChild("requireItem").getStr();
    if (text.empty()) {
        return true;
    }
    std::vector<std::string> parts;
    split(text, ' ', parts, true);
    const int count = parts.size() >= 2 ? parseInt(parts[1]) : 1;
    std::vector<std::string> words;
    if (!parts.empty()) {
        split(parts[0], ',', words, true);
    }
    const GearComponent& gear = System::Ent::getGear(GameScene::hero(0)->eid);
    for (std::string word : words) {
        const bool negated = word[0] == '!';
        if (negated) {
            word.erase(0, 1);
        }
        const int held = gear.count(Constants::getItemType(word));
        if (negated ? held >= count : held < count) {
            return false;
        }
    }
    return true;
}

// "requireValidPos" non-zero: the placement must lie on a tile of the area.
bool meetsPositionRequirement(const Area& area, const ValTree& tmpl, const V3f& pos)
{
    if (tmpl.getChild("requireValidPos").getInt() == 0) {
        return true;
    }
    int x = 0;
    int y = 0;
    Area::getTilePos(pos, x, y);
    return area.isValidPos(x, y);
}

// The component of class C made from the template's subtree of that key,
// when the template has the key.
template <class C>
void attachFrom(uint32_t eid, const ValTree& tmpl, const char* key)
{
    const ValTree& tree = tmpl.getChild(key);
    if (!tree.isNull()) {
        Entity::addComponent(C::cid, eid, new C(tree));
    }
}

// Reflections are decided once per run: the setting changes the shaders
// compiled at launch, which a running game cannot take back.
bool reflectionsEnabled()
{
    static int enabled = -1;
    if (enabled < 0) {
        enabled = Game::getBoolSetting("noReflection", false) ? 0 : 1;
    }
    return enabled == 1;
}

}  // namespace

// ---- the core build -------------------------------------------------------------

uint32_t Area::createEntity(const ValTree& tmpl, const std::string& renderName, bool alive)
{
    if (!meetsItemRequirement(tmpl)) {
        return 0;
    }
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        return 0;
    }
    attachFrom<ProfileComponent>(eid, tmpl, "profile");
    const ValTree& render = tmpl.getChild("render");
    if (!render.isNull()) {
        Entity::addComponent(RenderComponent::cid, eid,
                             new RenderComponent(render, renderName, tmpl.getChild("profile").getStr()));
    }
    attachFrom<PositionComponent>(eid, tmpl, "position");
    attachFrom<ItemComponent>(eid, tmpl, "item");
    const ValTree& name = tmpl.getChild("name");
    if (!name.isNull()) {
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(name.getStr()));
    }
    attachFrom<ExitComponent>(eid, tmpl, "exit");
    attachFrom<LightComponent>(eid, tmpl, "light");
    attachFrom<DoorComponent>(eid, tmpl, "door");
    if (reflectionsEnabled()) {
        attachFrom<ReflectionComponent>(eid, tmpl, "reflection");
    }

    if (alive) {
        attachFrom<CollisionComponent>(eid, tmpl, "collision");
        attachFrom<InputComponent>(eid, tmpl, "input");
        attachFrom<MoveComponent>(eid, tmpl, "move");
        attachFrom<HealthComponent>(eid, tmpl, "health");
        attachFrom<AttackComponent>(eid, tmpl, "attack");
        attachFrom<ShadowComponent>(eid, tmpl, "shadow");
        attachFrom<DialogueComponent>(eid, tmpl, "dialogue");
        attachFrom<SecretComponent>(eid, tmpl, "secret");
        return eid;
    }

    // A sprite that keeps its draw order after death keeps its shadow too.
    if ((System::Ent::getRender(eid).flags & RenderComponent::kNoZOrderOnDeath) != 0) {
        attachFrom<ShadowComponent>(eid, tmpl, "shadow");
    }
    // Lifeless: only what stays in the world after death. A wall that must
    // not vanish keeps its box, as an obstacle.
    const ValTree& collisionTree = tmpl.getChild("collision");
    if (!collisionTree.isNull()) {
        auto* collision = new CollisionComponent(collisionTree);
        if ((collision->flags & CollisionComponent::kNoRemove) != 0) {
            collision->category = CollisionComponent::kStatic;
            Entity::addComponent(CollisionComponent::cid, eid, collision);
        } else {
            delete collision;
        }
    }
    return eid;
}

// ---- render names -------------------------------------------------------------------

std::string Area::getRenderName(const ValTree& tmpl) const
{
    std::string name = tmpl.query("render.anim").getStr();
    if (name.empty()) {
        name = tmpl.query("render.image").getStr();
        if (name.find('%') != std::string::npos) {
            // The same name in the same area always shows the same frame.
            int sum = 0;
            for (const char c : name) {
                sum += static_cast<signed char>(c);
            }
            Kit::formatImage(name, static_cast<int>(Blocks::getRand(pos, static_cast<unsigned>(sum), 0)));
        }
    }
    World::formatStyle(name, pos.z);
    return name;
}

uint32_t Area::createEntity(const ValTree& tmpl, bool alive)
{
    return createEntity(tmpl, getRenderName(tmpl), alive);
}

// ---- placed builds and children ---------------------------------------------------------

namespace {

// A placed build from the blank tree means the template its caller looked
// up is missing from the data; the entity it makes has nothing but a place,
// so the hole is said aloud.
void noteBlankTemplate(const ValTree& tmpl, const V3f& at)
{
    if (tmpl.isNull()) {
        Kit::log("No entity template for the build at (%.0f, %.0f)", static_cast<double>(at.x),
                 static_cast<double>(at.y));
    }
}

// What every placed build does once the entity exists: its behaviour, the
// placement steps of its components, then its children.
void place(Area& area, uint32_t eid, const ValTree& tmpl, const V3f& pos, bool alive)
{
    if (alive) {
        addAI(eid, tmpl.getChild("ai"));
    }
    PositionComponent::setDataWithPos(eid, tmpl, pos, area);
    ProfileComponent::setDataWithPos(eid, tmpl, pos, area);
    RenderComponent::setDataWithPos(eid, tmpl, pos, area);
    CollisionComponent::setDataWithPos(eid, tmpl, pos, area);
    HealthComponent::setDataWithPos(eid, tmpl, pos, area);
    DoorComponent::setDataWithPos(eid, tmpl, pos, area);
    area.createChildren(tmpl, pos, alive, eid);
}

}  // namespace

uint32_t Area::createEntity(const ValTree& tmpl, const V3f& at, bool alive)
{
    noteBlankTemplate(tmpl, at);
    if (!meetsPositionRequirement(*this, tmpl, at)) {
        return 0;
    }
    const uint32_t eid = createEntity(tmpl, alive);
    if (eid != 0) {
        place(*this, eid, tmpl, at, alive);
    }
    return eid;
}

uint32_t Area::createEntity(const ValTree& tmpl, const std::string& renderName, const V3f& at, bool alive)
{
    noteBlankTemplate(tmpl, at);
    if (!meetsPositionRequirement(*this, tmpl, at)) {
        return 0;
    }
    const uint32_t eid = createEntity(tmpl, renderName, alive);
    if (eid != 0) {
        place(*this, eid, tmpl, at, alive);
    }
    return eid;
}

uint32_t Area::createEntity(const std::string& profileName, const V3f& at, bool alive)
{
    const ValTree& attrs = Profile::get(profileName)->getAttributes();
    if (!meetsPositionRequirement(*this, attrs, at)) {
        return 0;
    }
    const uint32_t eid = createEntity(attrs, profileName, alive);
    if (eid == 0) {
        return 0;
    }
    // The profile is the one named, whatever its attributes say.
    Entity::addComponent(ProfileComponent::cid, eid, new ProfileComponent(profileName));
    place(*this, eid, attrs, at, alive);
    return eid;
}

void Area::createChildren(const ValTree& tmpl, const V3f& at, bool alive, uint32_t parent)
{
    if (parent == 0) {
        return;
    }
    for (const ValTree& node : tmpl.getChild("children")) {
        const uint32_t child = createEntity(node, at, alive);
        if (child == 0) {
            continue;
        }
        auto* parentPosition = static_cast<PositionComponent*>(Entity::getComponent(PositionComponent::cid, parent));
        const PositionComponent& childPosition = Entity::get<PositionComponent>(child);
        if (parentPosition != nullptr && parentPosition->full() && childPosition.full()) {
            parentPosition->chain.emplace_back(child, childPosition.pos - at);
        }
        // The child dies with its parent; a named child keeps its name and
        // index to be found by.
        auto* name = static_cast<NameComponent*>(Entity::getComponent(NameComponent::cid, child));
        if (name == nullptr || name->empty()) {
            name = new NameComponent("", parent, 0);
            Entity::addComponent(NameComponent::cid, child, name);
        }
        name->owner = parent;
        name->parent = parent;
    }
}

// ---- behaviour --------------------------------------------------------------------------------

void addAI(uint32_t eid, const ValTree& ai)
{
    const Profile& profile = *Entity::get<ProfileComponent>(eid).profile;
    const ValTree& behavior = profile.getBehavior();
    if (!behavior.isNull()) {
        Entity::addComponent(AIComponent::cid, eid, new AIComponent(profile.getTitle(), behavior, ai));
        return;
    }
    MoodType mood = kMoodTree;
    if (ai.getChild("boomerang").getInt() > 0) {
        mood = kMoodBoomerang;
    } else if (ai.getChild("explode").getInt() > 0) {
        mood = kMoodExplode;
    } else if (ai.getChild("scan").getInt() > 0) {
        mood = kMoodScan;
    }
    if (mood != kMoodTree) {
        Entity::addComponent(AIComponent::cid, eid, new AIComponent(mood));
    }
}

// ---- area-owned entities -----------------------------------------------------------------------

uint32_t Area::autoEntity(const std::string& name, const V3f& at)
{
    if (name.empty()) {
        return 0;
    }
    uint32_t eid = 0;
    const ValTree& tmpl = World::getAnyEntityData(name, styleChar);
    if (!tmpl.isNull()) {
        eid = createEntity(tmpl, at, true);
    } else if (!Profile::get(name)->getAttributes().isNull()) {
        eid = createEntity(name, at, true);
    } else {
        // A name that is neither would leave a silent hole in the area.
        Kit::log("No entity template or profile \"%s\" (style %c)", name.c_str(), styleChar);
    }
    if (eid != 0) {
        entities.push_back(eid);
    }
    return eid;
}

uint32_t Area::autoEntity(const std::string& name, int x, int y)
{
    return autoEntity(name, V3f((static_cast<float>(x) + 0.5f) * blockSize.x, static_cast<float>(y) * blockSize.y, 0));
}

uint32_t Area::autoEntity(const ValTree& tmpl, const std::string& name, const V3f& at)
{
    if (tmpl.isNull()) {
        return 0;
    }
    const uint32_t eid = name.empty() ? createEntity(tmpl, at, true) : createEntity(name, at, true);
    if (eid != 0) {
        entities.push_back(eid);
    }
    return eid;
}

// ---- tiles ------------------------------------------------------------------------------------------

bool Area::createTile(TileType tile, int x, int y)
{
    const auto templateName = kAutoEntities->find(tile);
    if (templateName != kAutoEntities->end()) {
        autoEntity(templateName->second, x, y);
        return true;
    }
    // A kind whose creator is not attached yet is handled: it builds nothing.
    const auto member = kTileFuncs->find(tile);
    if (member != kTileFuncs->end()) {
        if (member->second != nullptr) {
            (this->*(member->second))(x, y);
        }
        return true;
    }
    const auto free = kTileStaticFuncs->find(tile);
    if (free != kTileStaticFuncs->end()) {
        if (free->second != nullptr) {
            free->second(*this, x, y);
        }
        return true;
    }
    return false;
}
