// The smith's craft: the two ingredients on the table are carried to the
// bench, burnt under a flickering laser over glowing runes, and the crafted
// item is sawn and put back on the table as a pickup.
#include <algorithm>

#include "area/Area.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "components/AIComponent.h"
#include "components/GearComponent.h"
#include "components/ItemComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "look/Kit_nodes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "systems/StorySystem.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "scene/GXLayer.h"

using namespace Flux;

namespace {

constexpr AchievementType kAchievementCraft = 18;
constexpr EaseType kEaseExponentialIn = 4;
const gx::Vec2 kLaserAt(210, 89);
const gx::Vec2 kRunesAt(210, 0);
constexpr float kLaserZ = 2000;

// The segments of the craft in seconds: 19.3 in all.
const std::vector<double> kCraftSegments{1.4, 0.7, 1.5, 1.5, 1.5, 1.5, 0.5, 1.0, 2.5,
                                         0.5, 2.0, 0.5, 2.0, 0.5, 1.0, 0.5, 0.2};

}  // namespace

std::vector<double> craftSegments(bool permadeath)
{
    std::vector<double> segments = kCraftSegments;
    if (permadeath) {
        for (double& seconds : segments) {
            seconds *= 0.618;
        }
    }
    return segments;
}

void PhaseCraft::begin(System::Ent& ent)
{
    laser = nullptr;
    runes = nullptr;
    carriedFrom.clear();
    recipeGone = false;
    if (ent.position->full()) {
        newHeroPos[ent.eid] = ent.position->pos;
        oldHeroPos[ent.eid] = ent.position->pos;
    }
    fluxDuration = setAlphas(craftSegments(Game::isPermadeath()));

    smith = NameComponent::find("SmithWorker0", 0, 0);
    const V3f at = System::Ent::getPosition(smith).pos;
    start = gx::Vec2(at.x, at.y);
    // The smith's stops take their height from where the smith stands now and their x from fixed
    // values around 210. With y0 = 100 the ingredients are brought along to (200, 126) and (220,
    // 126), the smith waits at (210, 90) and the crafted item appears at (210, 130).
    const float y0 = at.y;
    bench = gx::Vec2(210, y0 + 10);
    pickFrom = gx::Vec2(0, 0);
    carryFirst = gx::Vec2(200, y0 + 26);
    carrySecond = gx::Vec2(220, y0 + 26);
    craftAt = gx::Vec2(210, y0 + 30);
    wait = gx::Vec2(210, y0 - 10);
    pickCrafted = gx::Vec2(210, y0 + 35);

    items.clear();
    // The first two entities listed with an ItemComponent are the ingredients. items and
    // carriedFrom are filled side by side, so an index means the same ingredient in both until
    // craft empties or replaces items.
    for (uint32_t eid : Entity::getAll(ItemComponent::cid)) {
        if (items.size() == 2) {
            break;
        }
        items.push_back(eid);
        carriedFrom.push_back(System::Ent::getPosition(eid).pos);
    }
    if (items.size() < 2) {
        // One ingredient makes no recipe: the transition ends with this
        // begin, nothing granted.
        Kit::log("[%d] Craft: %d item(s) on the table, nothing to craft\n", Tick::getTick(),
                 static_cast<int>(items.size()));
        fluxDuration = 0;
        fluxPhase = 0;
    }
    // Every hero is made to stand facing north. lastPos, newHeroPos and oldHeroPos are all set to
    // the present place, so no movement is left over from before the craft.
    Tick::scheduleAfterUpdate([] {
        for (System::Ent& hero : GameScene::_heroes) {
            if (hero.render->full()) {
                hero.render->setAnimation("idleN", -1);
            }
            if (hero.move->full()) {
                hero.move->lastDir = kCompassN;
            }
            if (hero.position->full()) {
                hero.position->lastPos = hero.position->pos;
                newHeroPos[hero.eid] = hero.position->pos;
                oldHeroPos[hero.eid] = hero.position->pos;
            }
            if (hero.ai->full()) {
                hero.ai->dir = -1;
            }
        }
    });
}

// Puts the smith at share a of the way, where 0 is from and 1 is to. Only x and y are written, so
// z keeps its value, and lastPos follows so that the step counts as no movement.
void PhaseCraft::moveSmith(const gx::Vec2& from, const gx::Vec2& to, double a) const
{
    PositionComponent* position = System::Ent(smith).position;
    if (position->full()) {
        const gx::Vec2 at = mix(from, to, a);
        position->pos.x = at.x;
        position->pos.y = at.y;
        position->lastPos = position->pos;
    }
}

// The item takes its place from the smith's present position, so in each frame moveSmith has to
// come first or the item would trail a frame behind. An index with no item is ignored, which lets
// the later segments run on after craft has emptied the list.
void PhaseCraft::carry(size_t index, const V3f& offset) const
{
    if (index >= items.size()) {
        return;
    }
    PositionComponent* item = System::Ent(items[index]).position;
    if (item->full()) {
        item->pos = System::Ent::getPosition(smith).pos + offset;
        item->lastPos = item->pos;
    }
}

// The spot where the smith stands to pick up an item: the item's x and 10 units less in y. With no
// such item the last pickFrom is returned, so the walk keeps a valid target.
gx::Vec2 PhaseCraft::above(size_t index) const
{
    if (index >= items.size()) {
        return pickFrom;
    }
    const V3f at = System::Ent::getPosition(items[index]).pos;
    return gx::Vec2(at.x, at.y - 10);
}

void PhaseCraft::animate(double alpha)
{
    System::Ent smithEnt(smith);
    if (smith == 0 || smithEnt.render->empty()) {
        return;
    }
    if (smithEnt.position->full()) {
        smithEnt.position->lastPos = smithEnt.position->pos;
    }
    double a = 0;
    int s = 0;
    // splitAlpha turns the progress of the whole phase into a segment number s and the progress a
    // within that segment. The flag first guards what may happen once per segment, such as sounds,
    // animations and the craft itself, because this method runs every frame.
    const bool first = splitAlpha(alpha, a, s);
    Profile* smithProfile = entityProfile(smith);
    const auto heroSound = [](const char* key, bool flag) {
        if (Profile* profile = entityProfile(fluxEid)) {
            (void)profile->playSound(key, false, fluxEid, flag);
        }
    };
    const auto smithSound = [smithProfile](const char* key) {
        if (smithProfile != nullptr) {
            (void)smithProfile->playSound(key, false, 0, false);
        }
    };

    switch (s) {
    case 1:
        if (first) {
            smithSound("ok");
            smithEnt.render->setAnimation("ok", 3, kIdle, -1);
        }
        break;
    case 2:
        StorySystem::setStatus("smithSuccess", true);
        pickFrom = above(0);
        moveSmith(start, pickFrom, a);
        break;
    case 3:
        if (first) {
            heroSound("pickup", true);
        }
        moveSmith(pickFrom, carryFirst, a);
        // Offsets of +2 here and -2 for the second item bring the two ingredients to about x 202
        // and 218 at equal height, one on each side of 210.
        carry(0, V3f(2, 14, 0));
        break;
    case 4:
        if (first) {
            heroSound("dropItem", false);
        }
        // pickFrom now changes from the first ingredient's spot to the second's; the next segment
        // starts its walk from this value.
        pickFrom = above(1);
        moveSmith(carryFirst, pickFrom, a);
        break;
    case 5:
        if (first) {
            heroSound("pickup", true);
        }
        moveSmith(pickFrom, carrySecond, a);
        carry(1, V3f(-2, 14, 0));
        break;
    case 6:
        if (first) {
            heroSound("dropItem", false);
        }
        moveSmith(carrySecond, wait, a);
        break;
    case 8:
        // Called on every frame of the segment, not just the first, so that a sprite that could
        // not be made yet for want of a layer still gets made; burn itself limits the rest to the
        // first frame.
        burn(first, smithProfile);
        break;
    case 9:
        if (first) {
            craft();
        }
        break;
    case 10:
        // These calls repeat on each frame of the segment and again in end, so removePhaseSprite
        // has to accept a pointer it has already dealt with.
        removePhaseSprite(laser);
        removePhaseSprite(runes);
        break;
    case 11:
        moveSmith(wait, bench, a);
        break;
    case 12:
        if (first) {
            smithSound("saw");
            smithEnt.render->setAnimation("saw", 0, kIdle, -1);
            // With equal ends the share does not matter: this sets the smith exactly on the bench,
            // wherever the last frame of the walk left it.
            moveSmith(bench, bench, 0);
        }
        break;
    case 13:
        moveSmith(bench, pickCrafted, a);
        break;
    case 14:
        if (first) {
            heroSound("pickup", true);
        }
        moveSmith(pickCrafted, wait, a);
        // Index 0 now means the crafted item, because craft has replaced the list. If nothing was
        // made the list is empty, and the smith walks without an item.
        carry(0, V3f(0, 0, 0));
        // An anchor below the sprite's lower edge draws it above its position: a sprite 16 units
        // high floats 12 units up, as if held overhead. The next segment sets the anchor back to
        // the lower edge when the item is put down.
        anchorItem(gx::Vec2(0.5f, -0.75f));
        break;
    case 15:
        if (first) {
            heroSound("dropItem", false);
        }
        moveSmith(wait, start, a);
        if (!items.empty()) {
            // The item stays where the smith let go of it, at wait, while the smith walks back to
            // start; calling carry here would take it along.
            PositionComponent* item = System::Ent(items[0]).position;
            if (item->full()) {
                item->pos.x = wait.x;
                item->pos.y = wait.y;
                item->lastPos = item->pos;
            }
        }
        anchorItem(gx::Vec2(0.5f, 0));
        break;
    default:
        break;
    }
}

void PhaseCraft::anchorItem(const gx::Vec2& anchor) const
{
    if (items.empty()) {
        return;
    }
    const RenderComponent& render = System::Ent::getRender(items[0]);
    if (render.full() && render.sprite != nullptr) {
        render.sprite->setAnchorPoint(anchor);
    }
}

void PhaseCraft::burn(bool first, Profile* smithProfile)
{
    gx::Layer* layer = GameScene::getMainLayer();
    // The null test makes the laser once although burn runs every frame; the sound belongs to that
    // one creation too.
    if (laser == nullptr && layer != nullptr) {
        if (smithProfile != nullptr) {
            (void)smithProfile->playSound("laser", false, 0, false);
        }
        laser = Kit::sprite(nullptr, "SmithLaser0.png", true, kLaserAt, gx::Vec2(0.5f, 0), layer, kLaserZ,
                            gx::Color3B::WHITE);
        laser->setBlendFunc(gx::BlendFunc::ADDITIVE);
        const uint32_t worker = smith;
        Sprite* flickering = laser;
        // The action runs 20 times a second on the very sprite it captured, and it captures the
        // smith's entity number instead of the phase, so the profile is looked up afresh each
        // time.
        laser->runAction(gx::RepeatForever::create(gx::Sequence::create(
            gx::DelayTime::create(0.05f), gx::CallFunc::create([worker, flickering] {
                // A new frame of the smith's laser at random, mirrored now
                // and then, one unit left of where it was made.
                const float r = drandf01();
                Profile* profile = entityProfile(worker);
                gx::Animation* animation = profile != nullptr ? profile->getAnimation("laser") : nullptr;
                if (animation == nullptr || animation->getFrames().empty()) {
                    return;
                }
                const auto& frames = animation->getFrames();
                const ssize_t count = frames.size();
                // One random number picks both frame and mirroring. With 4 frames, 0.6 gives frame
                // 2 unmirrored and 0.1 gives frame 0 mirrored. The limit count - 1 covers r = 1,
                // which would otherwise index past the last frame.
                const ssize_t index = std::min(count - 1, static_cast<ssize_t>(r * static_cast<float>(count)));
                flickering->setSpriteFrame(frames.at(index)->getSpriteFrame());
                flickering->setFlippedX(r < 0.25f || r > 0.75f);
                flickering->setPositionX(kLaserAt.x - 1);
            }),
            nullptr)));
    }
    if (runes == nullptr && layer != nullptr) {
        runes = Kit::sprite(nullptr, "DroidsmithRunes.png", true, kRunesAt, gx::Vec2(0.5f, 0), layer, kLaserZ,
                            gx::Color3B::WHITE);
    }
    // What follows must happen once: a second pass would stack another movement on the sprites and
    // look for positions already removed.
    if (!first) {
        return;
    }
    const float smithX = System::Ent::getPosition(smith).pos.x;
    for (uint32_t eid : items) {
        const System::Ent item(eid);
        const V3f at = item.position->pos;
        if (item.render->full() && item.render->sprite != nullptr) {
            // Each ingredient is drawn towards the smith, who waits at x 210 between them: from
            // about 202 and 218 they move 5 units inwards and 8 down, and end about 6 units apart.
            const float dx = at.x < smithX ? 5.0f : -5.0f;
            item.render->sprite->runAction(
                Kit::ease(kEaseExponentialIn, gx::MoveBy::create(2.5f, gx::Vec2(dx, -8))));
        }
        // From here the action alone moves its sprite.
        Entity::removeComponent(PositionComponent::cid, eid);
    }
}

void PhaseCraft::craft()
{
    System::Ent hero(fluxEid);
    // The recipe is asked for again at the moment of making, and a hero without gear counts as
    // having none.
    const ItemType recipe = hero.gear->full() ? hero.gear->getCraftableItem(true) : 0;
    if (recipe == 0) {
        // The bench no longer makes a recipe: the ingredients go back to
        // where they were put down, whole, and nothing is made.
        recipeGone = true;
        for (size_t i = 0; i < items.size(); ++i) {
            // Undoes what burn did: the sprite's movement is stopped first, then the position
            // component that burn removed is added again at the recorded place. If the component
            // is still there, it is just moved back, so no second one is added.
            const System::Ent item(items[i]);
            if (item.render->full() && item.render->sprite != nullptr) {
                item.render->sprite->stopAllActions();
            }
            if (i >= carriedFrom.size()) {
                continue;
            }
            if (item.position->empty()) {
                Entity::addComponent(PositionComponent::cid, items[i], new PositionComponent(carriedFrom[i]));
            } else {
                item.position->pos = carriedFrom[i];
                item.position->lastPos = carriedFrom[i];
            }
        }
        // With the list empty, carry, anchorItem and the placing of the item do nothing in the
        // remaining segments, so the ingredients stay where they were put back.
        items.clear();
        Kit::log("[%d] Craft: the bench holds no recipe any more; the ingredients stay\n", Tick::getTick());
        return;
    }
    Area& area = Area::area();
    // Every item entity of the list is deleted, not just the two carried ones. The list is a copy,
    // so deleting entities cannot disturb the loop, and its size is still there for the log line.
    const std::vector<uint32_t> all = Entity::getAll(ItemComponent::cid);
    for (uint32_t eid : all) {
        (void)area.deleteEntity(eid);
    }
    items.clear();
    const uint32_t made = area.createItem(recipe, V3f(craftAt.x, craftAt.y, 0), false, V3f(0, 0, 0), 0);
    if (made != 0) {
        items.push_back(made);
    }
    Kit::log("[%d] Craft: item %d made from %d item(s)\n", Tick::getTick(), recipe, static_cast<int>(all.size()));
}

void PhaseCraft::end(System::Ent& /*ent*/)
{
    if (!recipeGone) {
        Game::setAchievement(kAchievementCraft);
    }
    System::Ent smithEnt(smith);
    if (smith != 0 && smithEnt.render->full()) {
        smithEnt.render->setAnimation("ok", 3, kIdle, -1);
    }
    if (Profile* profile = entityProfile(smith)) {
        (void)profile->playSound("done", false, 0, false);
    }
    // A phase that ends before the clearing segment still has its laser and runes, so they are
    // removed here as well.
    removePhaseSprite(laser);
    removePhaseSprite(runes);
}
