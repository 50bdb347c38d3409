// The companion (mood 3): it follows the leader, leads ahead of it in the
// dark, goes for items hidden in the area and scans them, searches a path
// when stuck, is revived by reaching the leader, chats, is steered by
// player 2 in co-op and walks out of the area when told to leave; and its
// shield and scan.
//
//   moodVoz         the step, in the order the companion decides
//   leave           walking out towards the stairs
//   shieldStep      raising the shield against threats near the hero
//   scanAt          the scan and its two callbacks (reveal, speech)
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "base/Words.h"
#include "world/World.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/LightComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "scene/GXLayer.h"
#include "systems/AISystem.h"
#include "systems/AISystem_local.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/HealthSystem.h"
#include "systems/MoveSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"

namespace AIBehave {

namespace {
// Mode 8 diverts moodVoz into leave() before a target is chosen, but after its early returns, so a
// locked animation or a running transition holds the departure back.
constexpr int kModeLeave = 8;
constexpr uint64_t kFoe = CollisionComponent::kFoe;
constexpr uint64_t kHostile = CollisionComponent::kFoe | CollisionComponent::kShotFoe;
constexpr ButtonType kButtonScan = 4;
constexpr ButtonType kButtonShield = 5;
// A failed path search waits this many steps before the next.
constexpr long kPathfindPause = 240;
// Given to setCooldowns when the shield goes up; shieldStep refuses a new one while the input
// component still has cooldowns.
constexpr double kShieldCooldown = 2.9;
// Must stay above the 29 units from which a stuck companion may start scanning an item.
constexpr float kScanRadius = 30.0f;
constexpr int kMostScanned = 10;

// Transitions during which the companion does nothing: slide, sword lift,
// item placing.
const std::vector<FluxType> kVozNoAIFluxTypes = {1, 6, 17};
// Names that a crafted shield always answers, hostile or not.
const std::vector<std::string> kVozAlwaysUseShieldOn = {"Growback"};

bool contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}

// Squared distance in x and y with z left out. Callers compare it with squared ranges and so save
// the root: 256 stands for 16 units, 25 for 5.
float dist2(const V3f& a, const V3f& b)
{
    const float dx = a.x - b.x;
    const float dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The unit vector from a to b in x and y; zero when they meet.
gx::Vec2 towards(const V3f& a, const V3f& b)
{
    gx::Vec2 u(b.x - a.x, b.y - a.y);
    if (u.x != 0.0f || u.y != 0.0f) {
        u.normalize();
    }
    return u;
}

// ---- the scan ----------------------------------------------------------------

// Up to ten hidden items within reach of the point pop out of the ground;
// the story hears whether any did.
void revealItems(const V3f& point, const V3i& world, float radius)
{
    // The reveal runs 0.4 after the scan began, and by then the player may be in another area,
    // where the point would mean nothing. In that case the story gets neither status.
    if (World::getPos() != world) {
        return;
    }
    Area& area = Area::area();
    int revealed = 0;
    for (int i = 0; i < kMostScanned; ++i) {
        ItemStatus status;
        // Hits come nearest first, so the first one beyond the radius ends the search. Each item
        // found must be stored as dropped before the next round, or the hidden search would return
        // it again.
        const float distance = area.findClosestItemStatus(point, ItemStatus::hidden, status);
        if (status.index < 0 || distance > radius) {
            break;
        }
        status.type = ItemStatus::dropped;
        area.setItemStatus(status);
        area.createItem(status.item, status.pos + V3f(0, -2, 0), false, V3f(0, 1, 10), 0);
        // A status holding item 0 is used up like the others but not counted, so a scan that
        // uncovers nothing else reports failure.
        if (status.item != 0) {
            ++revealed;
        }
    }
    StorySystem::setStatus(revealed > 0 ? "vozScanSuccess" : "vozScanFail", true);
}

// The companion (found again by name: it may have been rebuilt) says how
// the scan went and picks a new target.
void sayScanned(bool found, const V3i& world)
{
    System::Ent voz(NameComponent::find("Voz", 0, 0));
    if (voz.eid == 0 || voz.health->hp <= 0) {
        return;
    }
    // Only the target is cleared here; the next moodVoz step fills it with something near a hidden
    // item or falls back on the leader. This happens even when the area has changed, while the
    // speech below does not.
    if (voz.ai->full()) {
        voz.ai->target = 0;
    }
    // scanAt took this flag away, so while it is still missing the running animation is left
    // alone.
    if ((voz.render->flags & RenderComponent::kAnimOverridable) != 0) {
        voz.render->setAnimation(RenderSystem::getAnimKey(voz, "idle", false), -1);
    }
    if (World::getPos() == world) {
        Anims::vozTalk(found ? "scanSuccess" : "scanFail", 0, 0.0f, false);
    }
}

// Starts the scan and leaves its result to two later callbacks, the reveal at 0.4 and the speech
// at 0.5. They capture plain values and not the entity, which may be gone by then. What the
// companion says follows the caller's found, not what the reveal dug up.
void scanAt(System::Ent& ent, bool found, const V3f& point)
{
    // From two seconds on, this timer lets the companion walk through obstacles, so a scan gives
    // it a fresh two seconds of normal collisions.
    vozState().unscannedTimer = 0;
    ent.render->setAnimation("scan", 1);
    ent.render->flags &= ~RenderComponent::kAnimOverridable;
    ent.profile->profile->playSound("scan", false, ent.eid, false);
    const V3i world = World::getPos();
    Tick::scheduleBeforeTick([point, world] { revealItems(point, world, kScanRadius); }, 0.4f);
    Tick::scheduleBeforeTick([found, world] { sayScanned(found, world); }, 0.5f);
}

// ---- the shield ----------------------------------------------------------------

bool isThreat(uint32_t eid, uint64_t filter, bool crafted)
{
    const CollisionComponent& box = System::Ent::getCollision(eid);
    const std::string& name = System::Ent::getName(eid).name;
    // These three pairings of shield element and obstacle count as threats before category and
    // mask are looked at, so water and the pillars need not be hostile.
    if ((filter & CollisionComponent::kIce) != 0 && (box.category & CollisionComponent::kWater) != 0) {
        return true;
    }
    if ((filter & (CollisionComponent::kFire | CollisionComponent::kLightning)) != 0 && name == "FirePillar") {
        return true;
    }
    if ((filter & CollisionComponent::kPoison) != 0 && name == "AcidPillar") {
        return true;
    }
    // The filter always holds kShotFriend, so a box that friendly shots can hit passes this test
    // even if the shield's own element does not touch it. Friends are ruled out here.
    if ((box.category & CollisionComponent::kFriend) != 0 || (box.mask & filter) == 0) {
        return false;
    }
    // The name list lifts the need to be hostile, but only for a crafted shield and only for boxes
    // that passed the mask test above.
    const bool always = crafted && std::find(kVozAlwaysUseShieldOn.begin(), kVozAlwaysUseShieldOn.end(), name) !=
                                       kVozAlwaysUseShieldOn.end();
    return (box.category & kHostile) != 0 || always;
}

// Collects the threats around the companion, decides whether to raise the shield, then answers
// each threat and, for a crafted shield, adds a blast. It needs this step's revived flag, and it
// must run before the walking code, which stops at the lock set here.
void shieldStep(System::Ent& ent, bool coop, bool revived, bool scanning, bool shielding, int shieldItems,
                System::Ent& hero)
{
    if (shieldItems <= 0 || revived || scanning || shielding || ent.health->hp <= 0 || ent.input->hasCooldowns()) {
        return;
    }
    const V3f& pos = ent.position->pos;
    // The same centre and size serve the threat search and the blast below; changing them for one
    // alone would let the shield answer things its blast misses.
    const V3f centre(pos.x, pos.y - Area::blockSize.y, pos.z);
    const V3f size = Area::blockSize * 2.0f;
    std::vector<uint32_t> near;
    CollisionSystem::getCollisions(near, ent.eid, ~0ull, centre, size);
    const ItemType crafted = hero.gear->findCraftedVozShield();
    const uint64_t filter = Constants::getItemFilter(crafted) | CollisionComponent::kShotFriend;
    std::vector<uint32_t> threats;
    for (const uint32_t eid : near) {
        if (isThreat(eid, filter, crafted != 0)) {
            threats.push_back(eid);
        }
    }
    // In co-op the button's release is enough, with or without threats. Alone, the companion needs
    // a threat and a hero who has been idle for less than three seconds, so a hero left standing
    // gets no automatic shield.
    const bool trigger = coop ? ent.input->didReleaseButton(kButtonShield, false)
                              : !threats.empty() && hero.move->idleTime < 3.0;
    if (!trigger) {
        return;
    }
    ent.input->setCooldowns(kShieldCooldown);
    ent.setAnimation("shield", 0, "idle", -1);
    // Held still while the shield plays.
    ent.render->flags &= ~RenderComponent::kAnimOverridable;
    // This lock ends the current step before walking and makes moodVoz return early in later steps
    // for as long as it is set.
    ent.render->flags |= RenderComponent::kAnimInputLocked;
    ent.profile->profile->playSound("shieldItem", false, ent.eid, false);
    for (const uint32_t eid : threats) {
        System::Ent threat(eid);
        // Threats that are not hostile, such as pillars or a listed name, are neither turned nor
        // pushed; only the blast can reach them.
        if ((threat.collision->category & kHostile) == 0) {
            continue;
        }
        // A creature or shot with AI and the reflect flag is switched to mode 1. Of the rest, foes
        // are knocked back from the companion, and foe shots without the flag are left as they
        // are.
        if (threat.ai->full() && (threat.collision->flags & CollisionComponent::kShieldReflect) != 0) {
            threat.ai->mode = 1;
        } else if ((threat.collision->category & CollisionComponent::kShotFoe) == 0) {
            MoveSystem::knockBack(threat, ent.eid, pos, 100.0f, threat.collision->mass);
        }
    }
    if (crafted != 0) {
        const uint32_t blast = AttackSystem::aoeDamage(centre, size, Constants::hp(0.25f), filter, 0);
        // The blast is given the companion as its parent: an existing name component is changed,
        // otherwise one is added. A blast of 0 means there is no entity to mark.
        auto* named = static_cast<NameComponent*>(Entity::getComponent(NameComponent::cid, blast));
        if (named != nullptr && named->full()) {
            named->parent = ent.eid;
        } else if (blast != 0) {
            Entity::addComponent(NameComponent::cid, blast, new NameComponent("", ent.eid, 0));
        }
        Anims::elementExplosion(ent.eid, 0.05f, 0.618f, 10, filter);
    }
}

// ---- leaving -------------------------------------------------------------------

void leave(System::Ent& ent, const Area& area, int lastMode)
{
    AIComponent& ai = *ent.ai;
    MoveComponent& move = *ent.move;
    const V3f& pos = ent.position->pos;
    // The direction is fixed on the first leaving step and kept in ai.vector. Worked out anew each
    // step, it would turn the companion round once it had passed the stairs.
    if (lastMode != kModeLeave) {
        const gx::Vec2 stairs = Area::getTilePos(area.hiddenStairs.x, area.hiddenStairs.y);
        const gx::Vec2 u = towards(pos, V3f(stairs.x, stairs.y, 0));
        ai.vector.x = u.x;
        ai.vector.y = u.y;
        move.lastDir = compassDirectionFromVector(u, 255);
        ent.setAnimation("idle", -1);
    }
    // moodVoz rebuilds the mask from the profile every step, so it has to be emptied each time for
    // the companion to pass through walls on its straight way out.
    move.mask = 0;
    move.slide = V2f(ai.vector.x * 100.0f, ai.vector.y * 100.0f);
    move.decel = 1;
    move.decelDuration = V2f(1, 1);
    ent.render->setFlipX(ai.vector.x < 0.0f);
    // A quarter of the area beyond any edge, the north one too: gone before
    // its next step.
    const float w = area.size.x;
    const float h = area.size.y;
    // For an area 480 wide, the companion is gone once x is below -120 or above 600.
    if (pos.y < -0.25f * h || pos.y > 1.25f * h || pos.x < -0.25f * w || pos.x > 1.25f * w) {
        const uint32_t eid = ent.eid;
        // The destruction is put off because the running step still uses the entity. The stamp
        // guards against the id having passed to another entity before the callback runs.
        const uint64_t stamp = Entity::getStamp(eid);
        Tick::scheduleBeforeTick(
            [eid, stamp] {
                if (Entity::getStamp(eid) == stamp) {
                    GameScene::destroyAnyEid(eid);
                }
            },
            0.0f);
    }
}

// ---- the debug marker -------------------------------------------------------------

void showDebug(System::Ent& ent, int verbosity, size_t pathLength, float stuck, const V3f& smoothed)
{
    VozState& voz = vozState();
    if (verbosity <= 0) {
        // The tint is only undone once a marker exists, since the marker is first made along with
        // the tint.
        if (voz.debug != nullptr) {
            ent.render->sprite->setColor(gx::Color3B::WHITE);
            voz.debug->setVisible(false);
        }
        return;
    }
    // White turns to red as the stuck share goes from 0 to 1; a path or an item left unscanned for
    // two seconds overrides that. The path length was taken before this step's search, so a path
    // just found shows green one step later.
    gx::Color3B color = mix(gx::Color3B::WHITE, gx::Color3B::RED, stuck);
    if (pathLength > 0) {
        color = gx::Color3B::GREEN;
    } else if (voz.unscannedTimer >= 2) {
        color = gx::Color3B::BLUE;
    }
    ent.render->sprite->setColor(color);
    if (voz.debug == nullptr && GameScene::getMainLayer() != nullptr) {
        voz.debug = Kit::sprite("Pixel.png", GameScene::getMainLayer(), 20000);
        voz.debug->setScale(4);
    }
    if (voz.debug != nullptr) {
        const float pixel = static_cast<float>(Kit::pixel());
        voz.debug->setVisible(true);
        voz.debug->setPosition(gx::Vec2(smoothed.x / pixel, smoothed.y / pixel));
    }
    if (verbosity == 2) {
        // Each diamond lives for one step and is drawn again in the next, so the drawing follows
        // the path as tiles are taken off.
        for (const Cell& cell : voz.path) {
            const gx::Vec2 p = Area::getTilePos(cell);
            Anims::debugDiamond(V3f(p.x, p.y, 0), gx::Color3B::GREEN, 8, Tick::kStep);
        }
    }
}

}  // namespace

// ---- the step -----------------------------------------------------------------------

void moodVoz(System::Ent& ent)
{
    // _lastMode is the mode seen by the last step that got as far as the mode check, which is how
    // leave() knows its first step. nextPathfindTick is the tick before which no new search
    // starts; 0 means at once.
    static int _lastMode = 0;
    static long nextPathfindTick = 0;
    VozState& voz = vozState();

    // Gather.
    Area& area = Area::area();
    System::Ent& hero = *GameScene::hero(0);
    AIComponent& ai = *ent.ai;
    MoveComponent& move = *ent.move;
    RenderComponent& render = *ent.render;
    V3f& pos = ent.position->pos;
    // A second human steers only while the companion is inside the area; outside it, the companion
    // acts on its own even in co-op.
    const bool coop = Input::isHuman(1) && area.isWithinArea(pos, 0);
    const int verbosity = RenderSystem::getVerbosity();
    const int speedItems = hero.gear->count(kItemVozSpeed);
    const long tick = Tick::getTick();

    // Rebuilt every step, so each change below lasts one step.
    if (move.full()) {
        move.mask = static_cast<uint64_t>(Kit::parseFlags(ent.profile->getString("move.mask", ""), Words::kFilters));
    }
    if (verbosity == 3) {
        RenderComponent::setLabel(ent.eid, Words::reverseLookup(Words::kCompassDirs, move.lastDir));
    }
    // Returning here leaves the path, the unscanned timer and the last mode untouched, so the
    // companion resumes where it was when the lock or transition ends.
    if (render.empty() || (render.flags & RenderComponent::kAnimInputLocked) != 0 || Flux::is(kVozNoAIFluxTypes) ||
        move.empty()) {
        return;
    }
    if (ai.timer == AIComponent::kTimerNotStarted) {
        ai.timer = 20;
    }

    // Paused: keep beside the hero.
    if (Game::isPaused()) {
        const V3f& h = hero.position->pos;
        // The spot lies 40 units to the side of the hero where the companion already is, so it
        // does not cross over.
        const V3f spot(pos.x > h.x ? h.x + 40 : h.x - 40, h.y + 6, 0);
        const V3f p = MoveSystem::getAnyValidPosition(ent.eid, spot, ent.collision->size, move.mask, false);
        gx::Vec2 d(p.x - pos.x, p.y - pos.y);
        // It stays put within 5 units of the spot, or when the spot is four blocks or more away on
        // either axis. An offset of (3, 3) gives 18, below 25, and counts as arrived.
        if (d.x * d.x + d.y * d.y < 25 || std::fabs(d.x) >= 4 * Area::blockSize.x ||
            std::fabs(d.y) >= 4 * Area::blockSize.y) {
            return;
        }
        d.normalize();
        move.slide = V2f(d.x * 20, d.y * 20);
        move.decel = 1;
        // Cleared only now, because the search for a valid position above needs the real mask.
        move.mask = 0;
        return;
    }

    // A blow or a release drops the path, since the companion may end up away from it. The shadow
    // offset set here is put back to 0 by the first later step that gets past these checks.
    if (contains(render.animName, "hurt") || contains(render.animName, "release")) {
        voz.path.clear();
        if (ent.shadow().full()) {
            ent.shadow().offsetY = 7;
        }
        return;
    }
    if (!coop && RenderSystem::getBossTimer() > 0) {
        return;
    }
    if (ent.shadow().full()) {
        ent.shadow().offsetY = 0;
    }
    if (pos.z < 0) {
        pos.z = 0;
    }
    // Path tiles belong to the grid of the area they were found in and would lead astray in
    // another.
    if (!voz.path.empty() && voz.pathAreaPos != area.pos) {
        voz.path.clear();
    }

    // Read for the rest of the step.
    LightComponent& light = ent.light();
    const uint32_t leader = Game::getMyPlayerEid(0);
    System::Ent leaderEnt(leader);
    const bool scanning = contains(render.animName, "scan");
    const bool shielding = contains(render.animName, "shield");
    const float stuck = move.getStuckPercent();
    const uint32_t previousTarget = ai.target;
    const size_t pathLength = voz.path.size();
    const int shieldItems = leaderEnt.gear->count(kItemVozShield);
    ItemStatus item;
    area.findClosestItemStatus(pos, ItemStatus::hidden, item);
    const bool itemFound = item.index >= 0;
    // Counts seconds at 60 steps each while a hidden item remains anywhere in the area, so the
    // limit of 2 is reached after 120 steps.
    voz.unscannedTimer = itemFound ? voz.unscannedTimer + 1.0 / 60 : 0;

    // Read before it is overwritten, so that leave() sees the previous step's mode.
    const int lastMode = _lastMode;
    _lastMode = ai.mode;
    if (ai.mode == kModeLeave) {
        leave(ent, area, lastMode);
        return;
    }

    // Who steers.
    if (coop) {
        move.mask &= ~kFoe;
        move.flags |= MoveComponent::kPathfind;
        // The old direction must be saved before the input replaces it on the next line.
        move.lastDir = move.dir;
        move.dir = ent.input->getCompassDirection(false);
        move.decelDuration = V2f(0.1f, 0.1f);
        if (area.isWithinMargin(pos, ent.collision->size)) {
            move.mask |= CollisionComponent::kExit;
        }
        if (scanning && pos.x != ent.position->lastPos.x) {
            render.setFlipX(ent.position->lastPos.x > pos.x);
        }
    } else {
        move.flags &= ~MoveComponent::kPathfind;
        move.decelDuration = V2f(1, 1);
    }

    // The light swings slowly to the side it faces.
    if (light.full()) {
        const gx::Vec2 f = vectorFromCompassDirection(move.lastDir);
        // Each step covers 2.5 percent of what is left, about 78 percent after 60 steps. The reach
        // up and down is 0.707 of the reach sideways.
        light.offset = mix(light.offset, V3f(f.x * 24, f.y * 16.968f + 15, 0), 0.025);
    }

    // Target.
    bool roaming = false;
    // The order is the priority: a fallen companion heads for the leader to be revived, a path is
    // walked to its end, a fully stuck one gives up its aim for the leader, and a scan is not
    // disturbed. Only after these may it roam for items.
    if (ent.health->hp == 0) {
        ai.target = leader;
    } else if (!voz.path.empty()) {
        // keeps its target
    } else if (stuck >= 1) {
        ai.target = leader;
    } else if (scanning) {
        // keeps its target
    } else {
        roaming = true;
        if (itemFound) {
            // The target is whatever rendered entity stands nearest the hidden item; the item's
            // own position becomes the goal further down.
            ai.target = PositionComponent::findClosest(Entity::getAll(RenderComponent::cid), item.pos);
        }
        const System::Ent target(ai.target);
        if (target.ai->full() && target.input->empty() &&
            (target.ai->mood == kMoodAlert || target.ai->delay > 0)) {
            ai.target = 0;  // a sleeping creature
        }
        if (target.position->full()) {
            const V3f& t = target.position->pos;
            // Tiles are centred on x but not on y: an x from 2 up to 3 blocks gives column 2,
            // while a y from 1.5 up to 2.5 blocks gives row 2.
            const int tx = static_cast<int>(std::lround(t.x / Blocks::blockSizeX - 0.5f));
            const int ty = static_cast<int>(std::lround(t.y / Blocks::blockSizeY));
            if (!area.isValidPos(tx, ty)) {
                ai.target = 0;
            }
        }
    }
    if (ai.target == 0 ||
        (System::Ent::getRender(ai.target).empty() && System::Ent::getPosition(ai.target).empty())) {
        ai.target = leader;
    }
    const bool toLeader = ai.target == leader;

    // Goal.
    const bool itemInMargin = roaming && itemFound && area.isWithinMargin(item.pos, ent.collision->size);
    V3f goal;
    if (!voz.path.empty()) {
        const gx::Vec2 tile = Area::getTilePos(voz.path.front());
        goal = V3f(tile.x, tile.y, 0);
    } else if (itemInMargin) {
        goal = item.pos;
        ai.vector = item.pos;
    } else {
        PositionComponent::get(System::Ent::getPosition(ai.target), System::Ent::getRender(ai.target), goal);
    }
    // Without this, the remembered aim of the old target would go on pulling the smoothed goal.
    if (ai.target != previousTarget) {
        ai.vector = goal;
    }

    // Side step: 50 units to the left of the straight way, when free.
    if (!coop && voz.path.empty() && !itemInMargin && (stuck > 0 || tick < nextPathfindTick) &&
        dist2(pos, goal) >= 256) {
        // Heading due east, u is (1, 0) and the side point lies 50 units up in y. It is tried
        // while stuck or waiting after a failed search, and not within 16 units of the goal.
        const gx::Vec2 u = towards(pos, goal);
        const V3f side(pos.x - 50 * u.y, pos.y + 50 * u.x, 0);
        if (CollisionSystem::getCollision(ent.eid, move.mask, side, ent.collision->size) == 0) {
            goal = side;
        }
    }

    // The smoothed goal: in the dark the companion leads ahead of the leader.
    float L = 1;
    V3f smoothed = goal;
    if (coop) {
        ai.vector = V3f();
    } else if (voz.path.empty() && toLeader) {
        L = RenderSystem::getLightness();
        // Rolled every step: about 37 percent while the leader walks (0.333, then 0.05 of the
        // rest) and 5 percent while it stands. Between choices the old aim stays, which keeps the
        // companion from twitching.
        bool choose = leaderEnt.move->dir != kCompassNone && drandf01() < 0.333f;
        if (!choose) {
            choose = drandf01() < 0.05f;
        }
        if (choose) {
            gx::Vec2 v = vectorFromCompassDirection(leaderEnt.getAnyDir());
            // Straight up or down, the aim is moved about 16 units sideways, so the companion does
            // not walk exactly in the leader's line.
            if (v.x == 0) {
                v.x = 0.165f;
            }
            V3f p(goal.x + 96 * v.x, goal.y + 67.872f * v.y + 1, goal.z);
            if (drandf01() < 0.111f) {
                p.y += 32 * drandf();
                p.x += 32 * drandf();
            }
            // Lightness is applied here and again in smoothed, so the lead shrinks by its square.
            // With the leader facing east it is 96 units at lightness 0, 24 at 0.5 and none at 1.
            ai.vector = mix(p, goal, L);
        }
        smoothed = mix(ai.vector, goal, L);
    }

    // Distances.
    const float d2 = dist2(smoothed, pos);
    const float far = 210 * 210;
    const float mid = 30 * 30;
    // The ranges are squared. Between 20 and 40 units from the leader the companion rests; other
    // targets must be reached within 4, or 29 for an item when something is in the way.
    const float arrive = toLeader ? 40 * 40 : (itemInMargin && stuck > 0 ? 29 * 29 : 4 * 4);
    const float tooClose = toLeader ? 20 * 20 : 0;
    // The goal keeps pointing at the removed tile for the rest of this step; the next step aims at
    // the following one.
    if (!voz.path.empty() && d2 < 25) {
        voz.path.erase(voz.path.begin());
    }

    // Chatter beside a leader who stands still.
    if (toLeader) {
        const double idle = leaderEnt.move->idleTime;
        // The window is several steps wide so that none skips it, and the check for a running talk
        // keeps the line from starting again inside it.
        if (idle > 10 && idle < 10.2 && !contains(render.animName, "talk")) {
            const long r = drand(2);
            ent.profile->profile->playSound(r == 1 ? "talk1" : "talk2", false, ent.eid, false);
            render.setAnimation("talk", r == 1 ? 3 : 4, "idle", -1);
            render.flags &= ~RenderComponent::kAnimOverridable;
        }
        const double uptime = area.getUptime();
        // Small talk comes about four seconds after the leader stops or the area starts, and only
        // from a free idle animation, with no battle running and no live foe.
        if (contains(render.animName, "idle") && (render.flags & RenderComponent::kAnimOverridable) != 0 &&
            !HealthSystem::hasBattleTimer() && ((idle > 4 && idle < 4.1) || (uptime > 4 && uptime < 4.1)) &&
            AISystem::countLive(kFoe) == 0) {
            ent.profile->profile->playSound("chat", false, ent.eid, false);
            render.setAnimation("talk", 1, "idle", -1);
            render.flags &= ~RenderComponent::kAnimOverridable;
        }
    }

    // Steering and path searches.
    if (!coop) {
        render.setFlipX(pos.x > smoothed.x);
        if (!voz.path.empty()) {
            move.mask = 0;  // a path is walked without collisions
        } else if (!scanning && stuck >= 0.5f && tick >= nextPathfindTick) {
            // A search needs the companion at least half stuck. On success the wait is cleared; on
            // failure it lasts 240 steps, about four seconds, and the stuck record is emptied so
            // that the companion can try its normal way again.
            area.pathfind(ent, pos, smoothed, voz.path);
            if (!voz.path.empty()) {
                voz.pathAreaPos = area.pos;
                nextPathfindTick = 0;
            } else {
                nextPathfindTick = tick + kPathfindPause;
                move.stucks.clear();
            }
        } else if (voz.unscannedTimer >= 2) {
            // An item that could not be reached for two seconds is approached through obstacles
            // from then on.
            move.mask = 0;
        }
    }

    showDebug(ent, verbosity, pathLength, stuck, smoothed);

    // Revival on reaching the leader.
    bool revived = false;
    // In co-op revival needs no distance, otherwise the companion must be within 40 units of the
    // leader. The revived flag keeps shield and scan out of this same step.
    if (ent.health->hp == 0 && ent.health->full() && (coop || (toLeader && d2 < arrive))) {
        ent.health->hp = ent.health->maxHp;
        ent.setAnimation("idle", -1);
        // Up before its fall's dimming has run out (beside the hero, or in
        // co-op), the dimming must stop too, or it takes the light again.
        Anims::restoreLight(ent.eid);
        revived = true;
    }

    shieldStep(ent, coop, revived, scanning, shielding, shieldItems, hero);

    if (coop) {
        if (ent.input->isButtonDown(kButtonScan, false) && ent.health->hp > 0 && !scanning && !revived &&
            (render.flags & RenderComponent::kAnimOverridable) != 0) {
            scanAt(ent, item.item != 0, pos);
        }
        return;
    }

    // Rest beside the target (scanning an item reached), or walk.
    if ((render.flags & RenderComponent::kAnimInputLocked) != 0 ||
        (voz.path.empty() && tooClose <= d2 && d2 <= arrive)) {
        if (!toLeader && itemInMargin) {
            scanAt(ent, item.item != 0, smoothed);
        }
        return;
    }
    // k grows with darkness and distance and shifts the speed from the distance itself to the
    // base. With lightness 0, 60 units to go and base 100, k is 0.5625 and s is 82.5; from 80
    // units on, s is 100. In full light s is just the distance.
    const float k = clampf01(d2 / 6400) * (1 - L);
    float base = move.speed.x;
    if (toLeader && leaderEnt.move->dir != kCompassNone) {
        // A quarter faster than the walking leader, so the companion can get ahead and stay there.
        base = 1.25f * leaderEnt.move->speed.x;
    }
    float s = std::sqrt(d2) * (1 - k) + base * k;
    if (!voz.path.empty()) {
        s = std::max(40.0f, s) * 2;
    } else if (!toLeader) {
        // The floor of 40 keeps a speed equal to the distance from fading out near the target.
        // Between 30 and 210 units it is doubled: 50 units away gives 100, 10 units away gives 40.
        s = std::max(40.0f, s);
        if (mid < d2 && d2 <= far) {
            s *= 2;
        }
    }
    if (speedItems > 0) {
        s *= 1.618f;
    }
    const gx::Vec2 u = towards(pos, smoothed);
    const char* walking = u.y > 0.5f ? "idleN" : "idle";
    gx::Vec2 v = u * s;
    bool backing = false;
    if (voz.path.empty()) {
        gx::Vec2 w = v;
        // Nearer than 20 units to the leader the companion backs off, weighted by lightness: at
        // 0.5 both shares cancel and it stands, at 1 it retreats at full speed. Beyond 210 units
        // the same weight doubles the speed.
        if (toLeader && d2 < tooClose) {
            w = -v;
            backing = true;
        } else if (d2 > far) {
            w = v * 2;
        }
        v = v * (1 - L) + w * L;
    }
    move.slide = V2f(v.x, v.y);
    move.decel = 1;
    // While backing off, the old direction stays, so the companion goes on facing as it did.
    if (!backing) {
        move.lastDir = compassDirectionFromVector(v, ent.input->flags & 0xff);
        // The sprite's flip was set from the goal above and wins, so that direction and picture
        // agree on east and west.
        if (move.lastDir == kCompassW && !render.flipX) {
            move.lastDir = kCompassE;
        } else if (move.lastDir == kCompassE && render.flipX) {
            move.lastDir = kCompassW;
        }
    }
    // The walking picture is set only when it differs and the current animation may be replaced,
    // so a scan, a talk or the running loop is not restarted each step.
    if (render.animName != walking && (render.flags & RenderComponent::kAnimOverridable) != 0 &&
        !contains(render.animName, "scan") && !contains(render.animName, "talk")) {
        render.setAnimation(walking, -1);
    }
}

}  // namespace AIBehave
