// The activation handlers: chests, gates, switches, torches, sky bridges,
// buttons, pushed blocks, puzzle elements and spirits answer here. Each is
// reached only through CollisionSystem::activate and activateAll, keeps no
// state of its own and acts once by clearing its own bit (the toggle switch
// alternates between two bits instead). While the area is not active the
// handlers set the end states at once and play nothing. Later steps go on
// the fixed-step clock and check first that the game is still in the same
// area, or that their entity is still the same one.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "world/Blocks.h"
#include "base/Constants.h"
#include "entity/Entity.h"
#include "play/GameScene.h"
#include "base/Kit_directions.h"
#include "look/Kit_nodes.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "world/World.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "renderer/GXMathBase.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/CollisionSystem_local.h"
#include "systems/GearSystem.h"
#include "systems/HealthSystem.h"

namespace collisionsystem {

namespace {

constexpr uint64_t kCategorySwitch = CollisionComponent::kSwitch;
// The spirit mask below plus bits 12 to 14; a revealed chest gets it before reduceMask narrows it.
constexpr uint64_t kDefaultMask = 0x3f7000;
constexpr uint64_t kSpiritMask = 0x3f0000;  // sword, tophat, bomb, superBomb, ghostSword, blink
constexpr uint32_t kRenderAnimInputLocked = 0x8;
constexpr TileType kTileSkyBridgeRise = 23;

bool isActive()
{
    return Area::area().isActive();
}

// Runs f delay seconds ahead when the game is still in the area it is in
// now.
void inThisArea(float delay, const std::function<void()>& f)
{
    // Only the position is compared, so f also runs if the game left the area and is back when the
    // delay ends. An entity captured by id may be gone by then, so f has to look it up again.
    const V3i here = World::getPos();
    Tick::scheduleBeforeTick(
        [here, f]() {
            if (World::getPos() == here) {
                f();
            }
        },
        delay);
}

void tileOf(const V3f& p, int& x, int& y)
{
    // Tile centres lie half a block in from the left edge, hence the 0.5 for x, while y is rounded
    // to the nearest row line. With 16-unit blocks, x = 24 gives 1.5 - 0.5 = 1 and y = 30 gives
    // 1.875, rounded to 2.
    x = static_cast<int>(std::lround(p.x / Area::blockSize.x - 0.5f));
    y = static_cast<int>(std::lround(p.y / Area::blockSize.y));
}

V3f tilePos(const V3f& p)
{
    // Goes to tile numbers and back, which moves x and y to the tile's own point and leaves z as
    // it was.
    int x = 0;
    int y = 0;
    tileOf(p, x, y);
    const gx::Vec2 at = Area::getTilePos(x, y);
    return V3f(at.x, at.y, p.z);
}

void playSound(const System::Ent& ent, const char* key)
{
    if (ent.profile->profile != nullptr) {
        ent.profile->profile->playSound(key, false, ent.eid, true);
    }
}

bool hasAnimation(const System::Ent& ent, const std::string& name)
{
    // The skin is part of the looked-up name, so the answer can change when the skin does.
    return ent.profile->profile != nullptr && ent.profile->profile->hasAnimation(name + ent.render->skin);
}

void setAnimation(System::Ent& ent, const std::string& name)
{
    if (ent.render->full()) {
        ent.render->setAnimation(name, 0, "idle", -1);
    }
}

bool isVisible(const System::Ent& ent)
{
    // An entity without a sprite counts as hidden, which matters to the sky bridge tests in
    // activateZeroHP and activateComplete.
    return ent.render->sprite != nullptr && ent.render->sprite->isVisible();
}

// The children of the entity (by name parent) whose names hold "Light".
void lightsOf(uint32_t eid, std::vector<uint32_t>& out)
{
    out.clear();
    std::vector<uint32_t> children;
    NameComponent::findAll(children, "", eid, 0);
    for (uint32_t child : children) {
        if (contains(System::Ent::getName(child).name, "Light")) {
            out.push_back(child);
        }
    }
}

// Once the hero carries the sword, the thing answers only to the sword.
void reduceMask(System::Ent& target)
{
    CollisionSystem::reduceCollisionMasks(Area::area(), target, *GameScene::hero(0));
}

// A puzzle element was solved: the puzzle's own completion when it was the
// last, then the area's.
void puzzleSolved()
{
    // While the area is not active the solved bit is all that remains of the event; no completion
    // follows from here.
    if (!isActive()) {
        return;
    }
    // Relies on the caller having cleared its own puzzle bit, otherwise the last element would
    // still count itself.
    if (CollisionSystem::countPuzzleIncomplete() < 1) {
        CollisionSystem::activateAll(0, CollisionComponent::kActivatePuzzleComplete);
    }
    Area& area = Area::area();
    // For an area whose item is a switch, checkCompletion gives the cue itself when it hands the
    // item over, so playing it here would double it.
    if (CollisionSystem::checkCompletion(area) && !Constants::isSwitch(area.getItem())) {
        Anims::puzzleComplete();
    }
}

void lightTorch(System::Ent& target)
{
    Area& area = Area::area();
    const V3f& pos = target.position->pos;
    // An empty mask ends the torch's answers, and it also makes the fire test in activateZeroHP
    // fail from now on.
    target.collision->mask = 0;
    const uint32_t parent = target.name().parent;
    if (area.isActive()) {
        Profile::get(kCommon)->playSound("ignite", false, target.eid, true);
        // pos is a reference, but the capture copies the vector, so the delayed call does not need
        // the torch to exist any more.
        inThisArea(0.313f, [pos]() {
            AttackSystem::createLighter(pos, kCompassN, true);
            AttackSystem::createLighter(pos, kCompassW, true);
        });
        Anims::lowerFirePillar(parent);
        // The box is two blocks wide in each dimension and its centre lies half a block below the
        // torch: with 16-unit blocks it is 32 wide and centred 8 lower.
        const V3f size(2.0f * Area::blockSize.x, 2.0f * Area::blockSize.y, 2.0f * Area::blockSize.z);
        const V3f centre(pos.x, pos.y - 2.0f * Area::blockSize.y * 0.25f, pos.z);
        AttackSystem::aoeDamage(centre, size, 1, CollisionComponent::kFriend, 0);
    }
    // The flame is made for an inactive area too, so a torch that is already burnt stands lit
    // without sound or damage. If none could be made, the names below stay unchanged.
    const uint32_t fire = area.createFire(V3f(pos.x + 1.0f, pos.y + 3.0f, pos.z), 0, 0);
    if (fire == 0) {
        return;
    }
    System::Ent flame(fire);
    if (flame.render->full()) {
        flame.render->zOffset = 25.0f;
        const V3f& store = System::Ent::getHealth(parent).storePos;
        // A store position with x = -9876 or with three zeros is not used, and the flame then
        // keeps its anchor.
        if (flame.render->sprite != nullptr && store.x != -9876.0f && store != V3f(0.0f, 0.0f, 0.0f)) {
            int tx = 0;
            int ty = 0;
            Area::getTilePos(store, tx, ty);
            // The shift comes from the area and the tile and is -1, 0 or 1 on each axis; a value
            // of 5, for example, gives 5 % 3 - 1 = 1.
            const int r2 = Blocks::getRand2(area.pos, tx, ty);
            const int r3 = Blocks::getRand3(area.pos, tx, ty);
            flame.render->sprite->setAnchorPoint(Kit::anchorOffset(
                flame.render->sprite, gx::Vec2(static_cast<float>(r2 % 3 - 1), static_cast<float>(r3 % 3 - 1))));
        }
    }
    NameComponent& name = flame.name();
    if (name.empty()) {
        Entity::addComponent(NameComponent::cid, fire, new NameComponent("", parent, 0));
    } else {
        name.parent = parent;
    }
    // Fetched through a new Ent because the name component may just have been added, and the
    // earlier reference would then still be to the blank one.
    NameComponent& fireName = System::Ent(fire).name();
    std::string& targetName = target.name().name;
    // The suffix lets lightsOf find the flame among the children of the torch's parent. A torch
    // named UnlitA ends as LitA and its flame as LitALight.
    fireName.name = targetName + "Light";
    if (contains(targetName, "Unlit")) {
        replace(targetName, "Unlit", "Lit");
        replace(fireName.name, "Unlit", "Lit");
    }
}

void riseSkyBridge(System::Ent& target)
{
    Area& area = Area::area();
    // The base delay before the first piece rises, much longer in a boss area that has names.
    const float d0 = area.hasNames() && (area.flags & kFlagBoss) != 0 ? 8.0f : 0.618f;
    int bx = 0;
    int by = 0;
    tileOf(target.position->pos, bx, by);
    int hx = 0;
    int hy = 0;
    tileOf(GameScene::hero(0)->position->pos, hx, hy);
    // The search result starts at the hero's own tile, so if it is left untouched the distance
    // subtracted below is 0.
    int cx = hx;
    int cy = hy;
    Blocks::findClosest(area.pos, {kTileSkyBridgeRise}, hx, hy, cx, cy);
    // Steps from the hero to this piece, less the steps to the closest rise tile, so the bridge
    // rises outwards from its near end. With the hero at (2,2), the closest tile at (4,2) and this
    // piece at (7,2), n is 5 - 2 = 3.
    const int n = clampi(std::abs(bx - hx) + std::abs(by - hy) - (std::abs(hx - cx) + std::abs(hy - cy)), 0, 16);
    const float f = clampf01(static_cast<float>(n) * 0.0625f);
    const uint32_t eid = target.eid;
    // Each step adds up to half a second, shortened by as much as a third at n = 16. For n = 3, f
    // is 0.1875 and the wait is d0 + 1.5 * 0.9375, about d0 + 1.41 seconds.
    inThisArea(d0 + static_cast<float>(n) * 0.5f * (1.0f - f * 0.3333f), [eid]() {
        System::Ent bridge(eid);
        // The piece may have gone during the wait; a blank render component ends the rise.
        if (bridge.render->empty()) {
            return;
        }
        if (bridge.render->sprite != nullptr) {
            bridge.render->sprite->setVisible(true);
        }
        setAnimation(bridge, "release");
        playSound(bridge, "rise");
        // Taking the collision component away shortly after the rise begins means that queries no
        // longer meet this piece.
        Tick::scheduleForEntity(eid, 0.2f, [](uint32_t id) { Entity::removeComponent(CollisionComponent::cid, id); });
    });
}

// The push is over: the block stops, a pushed puzzle block counts as
// solved, and a block that ended near its tile snaps onto it.
void endPush(uint32_t eid)
{
    // Runs one second after activatePush, which pressed a direction button on the block; that
    // button is released here or the block would go on moving.
    System::Ent block(eid);
    if (block.input->full()) {
        block.input->clearDirection();
    }
    // Zero hit points is the state activatePuzzle waits for before it clears the puzzle bit.
    if (block.health->full() && (block.collision->flags & CollisionComponent::kActivatePuzzle) != 0) {
        HealthSystem::forceChangeHP(eid, -block.health->hp, 0);
    }
    if (block.position->empty()) {
        return;
    }
    const V3f at = tilePos(block.position->pos);
    // Half the mean side of a block, 8 for 16 by 16. A block that ended farther than that from its
    // tile's point stays where it is.
    const float halfBlock = (Area::blockSize.x + Area::blockSize.y) * 0.5f * 0.5f;
    const V3f& pos = block.position->pos;
    const float dx = pos.x - at.x;
    const float dy = pos.y - at.y;
    if (std::sqrt(dx * dx + dy * dy) < halfBlock) {
        // Built completely before the assignment because pos refers to the vector being
        // overwritten. The last position is set as well, so the snap does not look like movement.
        const V3f snapped(at.x, at.y + 1.0f, pos.z);
        block.position->pos = snapped;
        block.position->lastPos = snapped;
    }
}

ButtonType buttonOf(CompassDir d)
{
    switch (d) {
        case kCompassN:
            return kButtonUp;
        case kCompassW:
            return kButtonLeft;
        case kCompassS:
            return kButtonDown;
        // East, and also whatever is not one of the three directions above; activatePush passes a
        // direction already reduced to four.
        default:
            return kButtonRight;
    }
}

}  // namespace

// Leaves its bit set, so it answers repeated changes of hit points rather than just the first.
void activateChangeHP(System::Ent& target, System::Ent&)
{
    if ((target.health->flags & HealthComponent::kInstantRecharge) == 0) {
        Anims::hpToFrame(target.eid);
    }
    if ((target.collision->category & kCategorySwitch) != 0) {
        // A damaged switch dims its lights, to half at no hit points.
        const float p = target.health->getHPPercent();
        std::vector<uint32_t> lights;
        lightsOf(target.eid, lights);
        for (uint32_t light : lights) {
            // The scale runs along a quarter sine: full hit points give 1, half give about 0.85
            // and none give 0.5.
            Anims::setLightScale(light, std::sin(p * gx::kPi / 2.0f) * 0.5f + 0.5f);
        }
    }
}

void activateZeroHP(System::Ent& target, System::Ent&)
{
    // With hit points left the bit is kept, so the handler can still act when they do run out.
    if (target.health->hp != 0) {
        return;
    }
    CollisionComponent& collision = *target.collision;
    collision.flags &= ~uint64_t{CollisionComponent::kActivateZeroHP};
    if ((collision.flags & CollisionComponent::kNoRemove) == 0) {
        // The wreck stays visible but stops colliding and acting.
        Tick::scheduleForEntity(target.eid, 0.0f, [](uint32_t eid) {
            Entity::removeComponent(CollisionComponent::cid, eid);
            Entity::removeComponent(ShadowComponent::cid, eid);
            Entity::removeComponent(ReflectionComponent::cid, eid);
            Entity::removeComponent(AIComponent::cid, eid);
        });
    }
    // An exact comparison: a target whose mask holds fire together with other bits is not treated
    // as a torch.
    if (collision.mask == CollisionComponent::kFire) {
        lightTorch(target);
    }
    GearSystem::emitItem(target, isActive());
    if ((collision.category & kCategorySwitch) != 0) {
        std::vector<uint32_t> lights;
        lightsOf(target.eid, lights);
        for (uint32_t light : lights) {
            Anims::removeLight(light, 0.0f, 0.444f);
        }
    }
    if (target.name().name == "SkyBridge" && !isVisible(target)) {
        riseSkyBridge(target);
    }
    if (target.name().name == "Button") {
        // A local list, since changing hit points below can run handlers that remove collision
        // components.
        const std::vector<uint32_t> eids = Entity::getAll(CollisionComponent::cid);
        bool solved = false;
        for (uint32_t eid : eids) {
            // The button itself is left out, and every other entity with an unsolved puzzle bit is
            // brought to zero hit points. The area is then checked once after the loop.
            if (eid != target.eid &&
                (System::Ent::getCollision(eid).flags & CollisionComponent::kActivatePuzzle) != 0) {
                HealthSystem::changeHP(eid, -System::Ent::getHealth(eid).hp, 0);
                solved = true;
            }
        }
        if (solved) {
            CollisionSystem::checkCompletion(Area::area());
        } else {
            // The button is the room's whole puzzle (a chest's ring of
            // pillars): pressing it solves it, so what the puzzle's end
            // reveals shows (the ring's chest).
            puzzleSolved();
        }
    }
}

// Serves one-time contacts and the toggle switch alike. For the toggle switch the bits cleared on
// the way are replaced at the end by the one that waits for release, and activateNoCollision swaps
// them back.
void activateCollision(System::Ent& target, System::Ent& source)
{
    const bool active = isActive();
    const bool toggle = target.name().name == "ToggleSwitch";
    if (toggle && active && (source.move->flags & MoveComponent::kNoGravity) != 0) {
        return;  // flying things do not press toggle switches
    }
    CollisionComponent& collision = *target.collision;
    if (target.profile->full()) {
        collision.flags &= ~uint64_t{CollisionComponent::kActivateCollision};
        if (active) {
            playSound(target, "activateCollision");
        }
    }
    if (target.render->full() && hasAnimation(target, "activateCollision")) {
        collision.flags &= ~uint64_t{CollisionComponent::kActivateCollision};
        target.render->setAnimation("activateCollision", 0);
    }
    if ((collision.category & kCategorySwitch) != 0) {
        collision.flags &= ~uint64_t{CollisionComponent::kActivateCollision};
        // Reaches whatever waits for a switch, such as the gates answered in activateSwitch, with
        // this switch as the source.
        CollisionSystem::activateAll(target.eid, CollisionComponent::kActivateSwitch);
        // A floor button goes down under what stands on it and stays down:
        // pressed is its death, as a chest room's used button is built.
        // (A spirit's button answers the spirit only.)
        if (target.name().name == "Button" && (collision.flags & CollisionComponent::kActivateSpirit) == 0 &&
            target.health->full() && target.health->hp > 0) {
            HealthSystem::changeHP(target.eid, -target.health->hp, source.eid);
        }
        const ItemType item = target.item().type;
        // The item is emitted only when the hero has none and none lies dropped in the area, so
        // pressing again cannot multiply it.
        if (item != 0 && target.profile->profile->getTitle() == "TophatSwitch" &&
            GameScene::hero(0)->gear->count(item) < 1 && Area::area().findItemStatus(ItemStatus::dropped, item) < 0) {
            const uint32_t eid = target.eid;
            inThisArea(1.618f, [eid]() {
                System::Ent hatSwitch(eid);
                GearSystem::emitItem(hatSwitch, true);
            });
        }
    }
    // Everything below flips the hero's saved count, so setting up an inactive area must not get
    // that far.
    if (!toggle || !active) {
        return;
    }
    System::Ent& hero = *GameScene::hero(0);
    const int z = World::getPos().z;
    const ItemType toggleItem = Constants::getItemTypeForZ(kItemFirstSwitch, z) + 6;
    // The count before the flip is the old state and decides everything below. With c = 0 the
    // count becomes 1, "down0" plays, the toggled bit is set, and the later release plays "up1".
    const int c = hero.gear->count(toggleItem);
    const bool wasOff = c < 1;
    if (hero.gear->full()) {
        hero.gear->counts[toggleItem] = wasOff ? 1 : 0;
    }
    World::restoreTiles(z);
    playSound(target, "down");
    if (target.render->full()) {
        target.render->setAnimation(c > 0 ? "down1" : "down0", 0);
    }
    // Swaps the two contact bits, so the switch cannot flip again until it has been released.
    collision.flags &= ~uint64_t{CollisionComponent::kActivateCollision};
    collision.flags |= CollisionComponent::kActivateNoCollision;
    if (wasOff) {
        collision.flags |= CollisionComponent::kToggled;
    } else {
        collision.flags &= ~uint64_t{CollisionComponent::kToggled};
    }
    std::vector<uint32_t> pillars;
    // The set matching the old state sinks and the other rises: from off, the TogglePillar0 group
    // goes down and the TogglePillar1 group comes up.
    NameComponent::findAll(pillars, wasOff ? "TogglePillar0" : "TogglePillar1", 0, 0);
    for (uint32_t eid : pillars) {
        HealthSystem::changeHP(eid, -System::Ent::getHealth(eid).hp, 0);
        System::Ent pillar(eid);
        if (pillar.collision->full()) {
            // Queries match the live category, and 0 shares no bit with any mask, so the pillar
            // stops blocking at once.
            pillar.collision->category = 0;
        }
    }
    pillars.clear();
    NameComponent::findAll(pillars, wasOff ? "TogglePillar1" : "TogglePillar0", 0, 0);
    for (uint32_t eid : pillars) {
        // Adding the maximum brings a pillar that was at zero back to full hit points.
        HealthSystem::changeHP(eid, System::Ent::getHealth(eid).maxHp, 0);
        System::Ent pillar(eid);
        if (pillar.collision->full()) {
            pillar.collision->category = CollisionComponent::kStatic;
        }
        if (pillar.render->full()) {
            pillar.render->setAnimation("heal", 0);
            RenderComponent::setZOrder(eid, kZOrderMid, 4.0f);
        }
    }
}

// Called when nothing stands on the target any more. It finishes what two other handlers began:
// the chest reveal prepared by activateComplete and the release of a toggle switch pressed in
// activateCollision.
void activateNoCollision(System::Ent& target, System::Ent&)
{
    CollisionComponent& collision = *target.collision;
    if (collision.category == 0) {
        // A hidden container whose place is clear now shows itself.
        collision.flags &= ~uint64_t{CollisionComponent::kActivateNoCollision};
        // Leaving category 0 makes the chest findable by queries again, and it also keeps this
        // branch from running twice.
        collision.category = CollisionComponent::kContainer;
        playSound(target, "reveal");
        if (target.render->full()) {
            RenderComponent& render = *target.render;
            if (render.sprite != nullptr) {
                render.sprite->setGlobalZOrder(1.0f);
            }
            render.skin = "-active";
            render.setAnimation("reveal", 0);
            render.flags &= ~RenderComponent::kAnimOverridable;
            // The chest answers nothing while it is being revealed; the step scheduled below gives
            // it its real mask.
            collision.mask = 0;
            const uint32_t eid = target.eid;
            inThisArea(0.0f, [eid]() {
                System::Ent chest(eid);
                if (chest.collision->empty()) {
                    return;
                }
                setAnimation(chest, "activate");
                playSound(chest, "activate");
                chest.collision->mask = kDefaultMask;
                reduceMask(chest);
            });
            playSound(target, "activate");
            Area::area().autoEntity("chestLight", tilePos(target.position->pos));
        }
    }
    if (target.name().name == "ToggleSwitch") {
        // The toggled bit was set at the press and holds the new state, so the release animation
        // shows what the switch has become.
        const bool toggled = (collision.flags & CollisionComponent::kToggled) != 0;
        collision.flags &= ~uint64_t{CollisionComponent::kActivateNoCollision};
        collision.flags |= CollisionComponent::kActivateCollision;
        if (target.render->full()) {
            target.render->setAnimation(toggled ? "up1" : "up0", 0);
        }
        playSound(target, "up");
    }
}

void activateSwitch(System::Ent& target, System::Ent&)
{
    // Other entities carrying the switch bit are left as they are, with the bit still set.
    if (target.name().name != "Gate2") {
        return;
    }
    target.collision->flags &= ~uint64_t{CollisionComponent::kActivateSwitch};
    if (target.health->full() && target.health->hp > 0) {
        HealthSystem::forceChangeHP(target.eid, -target.health->hp, 0);
    }
    const float d = Anims::mooring(target.eid, isActive());
    // The gate goes on blocking for the time that the mooring call returns, then opens. Its
    // component is looked up again by id, as it may be gone by then.
    Tick::scheduleForEntity(target.eid, d, [](uint32_t eid) {
        auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
        if (collision != nullptr) {
            collision->category = 0;  // the gate no longer blocks
        }
    });
}

void activatePuzzle(System::Ent& target, System::Ent&)
{
    if (target.health->hp != 0) {
        return;
    }
    // Cleared before puzzleSolved, which counts the bits still set and would otherwise find this
    // one.
    target.collision->flags &= ~uint64_t{CollisionComponent::kActivatePuzzle};
    puzzleSolved();
}

void activatePush(System::Ent& target, System::Ent& source)
{
    const uint32_t parent = target.name().parent;
    if (parent != 0) {
        // Part of a larger block: the whole block is pushed.
        if ((System::Ent::getCollision(parent).flags & CollisionComponent::kActivatePush) != 0) {
            System::Ent whole(parent);
            activatePush(whole, source);
        }
        return;
    }
    CollisionComponent& collision = *target.collision;
    if (target.input->empty()) {
        return;
    }
    // In an inactive area the push is merely used up; the block does not move.
    if (!isActive()) {
        collision.flags &= ~uint64_t{CollisionComponent::kActivatePush};
        return;
    }
    System::Ent& hero = *GameScene::hero(0);
    if (hero.move->full()) {
        // The pause of 1.2 seconds outlasts the one-second push. It is set before the path is
        // tested, so an attempt against a blocked path costs the hero the pause too.
        hero.move->flags &= ~MoveComponent::kCanPush;
        Tick::scheduleForEntity(hero.eid, 1.2f, [](uint32_t eid) {
            auto* move = static_cast<MoveComponent*>(Entity::getComponent(MoveComponent::cid, eid));
            if (move != nullptr) {
                move->flags |= MoveComponent::kCanPush;
            }
        });
    }
    if (hero.render->full()) {
        hero.render->setAnimation("push", 0, "idle", -1);
        hero.render->flags &= ~RenderComponent::kAnimOverridable;
        hero.render->flags |= kRenderAnimInputLocked;
    }
    const CompassDir d = compassDirOnlyFour(hero.getAttackDir());
    const gx::Vec2 v = vectorFromCompassDirection(d);
    const V3f& pos = target.position->pos;
    const V3f& size = collision.size;
    // Looks one block ahead with a box of half the width and depth, because boxes that only touch
    // count as met and a full-sized one could catch neighbours. With 16-unit blocks and size 16, a
    // push east from (40,32) tests an 8 by 8 box at (56,36).
    const V3f probe(pos.x + v.x * Area::blockSize.x, pos.y + v.y * Area::blockSize.y + size.y * 0.25f, pos.z);
    const V3f box(size.x * 0.5f, size.y * 0.5f, size.z);
    // Returning here keeps the push bit, so the block can be tried again. A block without a move
    // mask is never held back.
    if (target.move->mask != 0 && CollisionSystem::getCollision(target.eid, target.move->mask, probe, box) != 0) {
        return;  // blocked
    }
    collision.flags &= ~uint64_t{CollisionComponent::kActivatePush};
    std::vector<uint32_t> owned;
    NameComponent::findAll(owned, target.eid);
    // The parts hand their pushes to this block, so their bits go with its own.
    for (uint32_t eid : owned) {
        auto* part = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
        if (part != nullptr && part->full()) {
            part->flags &= ~uint64_t{CollisionComponent::kActivatePush};
        }
    }
    // The block moves as if a direction were held down; endPush lets go of it one second later.
    target.input->setButtonDown(buttonOf(d), true);
    playSound(target, "push");
    Tick::scheduleForEntity(target.eid, 1.0f, endPush);
    const V3f centre(pos.x, pos.y - Area::blockSize.y * 0.5f, pos.z);
    AttackSystem::aoeDamage(centre, V3f(2.0f * Area::blockSize.x, 2.0f * Area::blockSize.y, 2.0f * Area::blockSize.z),
                            1, CollisionComponent::kFriend, 0);
}

// Handles three separate cases, a shielded target, a hidden item holder and a hidden sky bridge. A
// target that fits none of them keeps its bits.
void activateComplete(System::Ent& target, System::Ent&)
{
    constexpr uint64_t kBoth = CollisionComponent::kActivateComplete | CollisionComponent::kActivatePuzzleComplete;
    CollisionComponent& collision = *target.collision;
    ItemComponent& item = target.item();
    if (target.health->full() && (target.health->flags & HealthComponent::kShieldUntilComplete) != 0) {
        collision.flags &= ~kBoth;
        target.health->flags &= ~uint64_t{HealthComponent::kShieldUntilComplete};
        // The shield lasts until completion; dropping its points together with the flag leaves the
        // hit points open to damage.
        target.health->shieldHp = 0;
        if (item.full()) {
            if (target.render->full()) {
                target.render->setAnimation("activate", 0, "idle", -1);
                target.render->skin = "-active";
            }
            playSound(target, "activate");
            Area::area().autoEntity("chestLight", tilePos(target.position->pos));
        }
    }
    if (item.full() && (collision.category == 0 || (collision.category & CollisionComponent::kInvalidPos) != 0)) {
        collision.flags &= ~kBoth;
        // This bit tells a chest from a plain item spot. Category 0 and the release bit set here
        // are what activateNoCollision needs to reveal the chest, and the mask names who can hold
        // that up by standing on it.
        if ((collision.flags & CollisionComponent::kActivateChangeHP) != 0) {
            // The chest shows and reveals itself once nothing stands on it.
            if (target.render->sprite != nullptr) {
                target.render->sprite->setVisible(true);
            }
            collision.flags |= CollisionComponent::kActivateNoCollision;
            collision.mask = CollisionComponent::kNeutral | CollisionComponent::kFriend | CollisionComponent::kFoe;
            collision.category = 0;
        } else {
            // In a level the item arrives on a platform; elsewhere it is created on the spot,
            // provided the hero has none.
            if (Constants::isLevel(Constants::getLevelZ(World::getPos().z))) {
                Anims::itemPlatform(item.type, 4.0f);
            } else if (GameScene::hero(0)->gear->count(item.type) < 1) {
                Area::area().createItem(item.type, target.position->pos, true, V3f(0.0f, 1.0f, 10.0f), 0.0f);
            }
            // With the type emptied, the spot has nothing left to give a second time.
            item.type = 0;
        }
    }
    if (target.name().name == "SkyBridge" && !isVisible(target)) {
        collision.flags &= ~kBoth;
        // Zero hit points lead to activateZeroHP, which raises a bridge that is still hidden.
        HealthSystem::changeHP(target.eid, -target.health->hp, 0);
    }
}

void activateSpirit(System::Ent& target, System::Ent&)
{
    CollisionComponent& collision = *target.collision;
    // As in activatePuzzle, the bit goes before the count is taken.
    if (target.health->hp == 0) {
        collision.flags &= ~uint64_t{CollisionComponent::kActivatePuzzle};
        puzzleSolved();
    }
    if (target.render->full() && target.render->sprite != nullptr && !target.render->sprite->isVisible()) {
        if (hasAnimation(target, "activateSpirit")) {
            target.render->setAnimation("activateSpirit", 0, "idle", -1);
        }
        // Opacity is set to 0 before the sprite is shown, otherwise it would flash at full
        // strength; it then fades in to 158 of 255.
        target.render->sprite->runAction(gx::Sequence::create(
            gx::FadeTo::create(0.0f, 0), gx::Show::create(),
            Kit::ease(1, gx::FadeTo::create(1.618f, 158)), nullptr));
    }
    if (target.profile->profile != nullptr) {
        const ValTree& spirit = target.profile->profile->getAttribute("activateSpirit");
        if (!spirit.isNull()) {
            collision.category =
                static_cast<uint64_t>(Kit::parseFlags(spirit.getChild("category").getStr(), Words::kFilters));
            collision.mask = static_cast<uint64_t>(Kit::parseFlags(spirit.getChild("mask").getStr(), Words::kFilters));
        }
    }
    // Reached with 0 when the profile gave no usable value and the entity had none; the target
    // then becomes a switch that answers the spirit mask.
    if (collision.category == 0) {
        collision.category = kCategorySwitch;
    }
    if (collision.mask == 0) {
        collision.mask = kSpiritMask;
    }
    // Comes last because it narrows the final mask; the assignments above would undo an earlier
    // reduction.
    reduceMask(target);
}

}  // namespace collisionsystem
