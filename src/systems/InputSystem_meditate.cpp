// The meditate item: the hero sits down and stays seated until it is woken
// (InputSystem::useWakeUp). Where it sits decides what follows, once, at
// the press: an ordinary cleared area gives a slow recovery and, while
// secrets are left, reveals them and opens the spirit walls; a story place
// plays the long meditation instead, which lights the stone faces and the
// lore pillars, frees the thief's sphere or opens the doors before a boss.
//
// Everything after the press runs from the game's clock. The steps capture
// plain values only and find the hero and the named entities again when
// they run; those that need the hero seated where it sat down check that
// first, so standing up or leaving the area cancels them.
#include <algorithm>
#include <map>
#include <string>

#include "actions/GXPropertyActions.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_log.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "services/Kit_sound.h"
#include "systems/AISystem.h"
#include "systems/AttackSystem.h"
#include "systems/CollisionSystem.h"
#include "systems/DoorSystem.h"
#include "systems/GearSystem.h"
#include "systems/InputSystem_local.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "systems/SecretSystem.h"
#include "systems/StorySystem.h"
#include "world/AreaPatterns.h"
#include "world/Dungeon.h"
#include "world/World.h"

namespace {

constexpr ItemType kItemThief = 362;
// The switches of a level that open the boss door, and which of the
// level's dungeon keys the door meditation grants (its eighth switch).
constexpr int kBossDoorSwitches = 3;
constexpr int kEighthSwitch = 16;

// The story meditation outlasts the sitting down by this much (shorter in
// permadeath runs, which hurry every ceremony).
constexpr double kStoryExtra = 6.3;
constexpr double kStoryExtraFast = 3.9;
constexpr float kRecoveryAfter = 3.0f;
// The recharge takes five seconds for every hit point of the maximum.
constexpr double kRecoveryPerHp = 5.0;
constexpr float kStoryAfter = 0.1f;
constexpr float kRevealAfter = 2.118f;
constexpr float kRevealAfterFast = 1.118f;
constexpr float kSpiritAfter = 3.618f;
constexpr float kSpiritAfterFast = 2.618f;
constexpr float kSphereSoundAfter = 0.25f;
constexpr float kSphereReleaseAfter = 0.35f;
constexpr int kPulses = 3;

// The sitting down, quicker than the standing up in the slow place.
constexpr float kSitFrame = 0.0618f;
constexpr float kSitFrameSlow = 0.1f;
constexpr float kSeatedMass = 0.8f;
constexpr float kSeatedShadowY = 6.0f;
constexpr float kSeatedReflectionY = 2.0f;
constexpr float kSeatedLiftDelay = 0.5f;

// The long meditation's own moments, counted from its start.
constexpr float kBossDoorLensAfter = 1.0f;
constexpr float kShakeAfter = 6.25f;
constexpr double kShakeSeconds = 5.618;
constexpr float kShakeStrength = 1.618f;
constexpr double kSilenceSeconds = 31.0;
// The great mind answers a meditation with this state of its behaviour,
// from any of the states it waits in.
constexpr int kMindWaitFirst = 70;
constexpr int kMindWaitLast = 78;
constexpr int kMindAnswers = 79;

constexpr float kGlowFadeSeconds = 4.0f;
constexpr float kSphereShakeBefore = 0.4f;
constexpr float kSphereThudBefore = 0.5f;
constexpr double kSphereShakeSeconds = 1.0;
constexpr float kSphereShakeStrength = 10.0f;
constexpr float kLoopFadeSeconds = 1.0f;

// What the press decided; the steps capture the parts they need by value.
struct Meditation {
    bool bossB = false;
    bool permadeath = false;
    bool bossDoor = false;
    bool tower = false;
    bool rockface = false;
    bool lore = false;
    bool velle = false;
    bool kusanagi = false;
    bool story = false;
    bool silence = false;
    bool reveal = false;
    bool start = false;
    double extra = 0;
};

// The first of the numbered story nodes prefix1..prefixN that could run
// now for a seated hero (none marked).
bool anyNodeCanRun(const std::string& prefix, int count, Area& area, const std::map<std::string, bool>& statuses)
{
    for (int i = 1; i <= count; ++i) {
        if (StorySystem::canRunAction(prefix + std::to_string(i), area, 0.0, statuses, false)) {
            return true;
        }
    }
    return false;
}

Meditation decideMeditation(Area& area, const GearComponent& gear)
{
    Meditation m;
    m.bossB = area.pattern == kPatternBossB;
    m.permadeath = Game::isPermadeath() && area.pattern != kPatternBeforeBoss3;
    const std::map<std::string, bool> statuses = {{"manual", true}, {"meditating", true}};
    const uint64_t bossDoorFlags = kFlagBeforeBoss | kFlagSwordless;
    if ((area.flags & bossDoorFlags) == bossDoorFlags && gear.countSwitches(area.pos.z) >= kBossDoorSwitches &&
        DoorSystem::isLocked()) {
        m.bossDoor = true;
        m.story = true;
    } else if (StorySystem::canRunAction("towerBrain1b", area, 0.0, statuses, true)) {
        // Marked now: the great mind hears one meditation only.
        m.tower = true;
        m.story = true;
    } else {
        m.rockface = anyNodeCanRun("rockface", 4, area, statuses);
        m.lore = !m.rockface && anyNodeCanRun("lore", 14, area, statuses);
        m.velle = !m.rockface && !m.lore && StorySystem::canRunAction("velle3b", area, 0.0, statuses, false);
        m.kusanagi = !m.rockface && !m.lore && !m.velle &&
                     StorySystem::canRunAction("kusanagi2a", area, 0.0, statuses, false);
        m.story = m.rockface || m.lore || m.velle || m.kusanagi || m.bossB;
    }
    // Only the boss door's meditation outside the last boss hushes the music.
    m.silence = m.story && !m.rockface && !m.lore && !m.tower && !m.velle && !m.kusanagi && !m.bossB;
    m.reveal = SecretSystem::canRevealSecrets() && !m.bossB;
    m.start = m.story || m.reveal;
    if (m.story) {
        m.extra = m.permadeath ? kStoryExtraFast : kStoryExtra;
    }
    return m;
}

// The first hero, looked up afresh when a step runs (eid 0 for none).
System::Ent meditatingHero()
{
    const System::Ent* hero = GameScene::hero(0);
    return System::Ent(hero != nullptr ? hero->eid : 0);
}

// The hero still sits where it sat down.
bool stillSeatedIn(const V3i& pos)
{
    const System::Ent hero = meditatingHero();
    return hero.eid != 0 && World::getPos() == pos && (hero.input->flags & InputComponent::kSitting) != 0;
}

void recoverWhileSeated()
{
    System::Ent hero = meditatingHero();
    if (hero.eid != 0 && hero.health->full()) {
        // The health system recharges while this runs; waking up stops it.
        hero.health->rechargeDuration = kRecoveryPerHp * hero.health->maxHp;
    }
}

void revealIfSeated(const V3i& pos, bool story)
{
    if (!stillSeatedIn(pos)) {
        return;
    }
    if (!story) {
        Lens::pushEffect(new Lens::Psychedelic(3.0));
    }
    itemuse::playCommonSound("psychedelic");
    Kit::log("Meditation reveals the secrets");
    SecretSystem::revealSecrets(Area::area());
    CollisionSystem::activateAll(0, CollisionComponent::kActivateSpirit);
}

void openSpiritWallsIfSeated(const V3i& pos)
{
    if (stillSeatedIn(pos)) {
        itemuse::openSpiritWalls(Area::area());
    }
}

// A light over a named story object that fades in as the meditation
// reaches it: centred on the top of its sprite, one above it, added.
void glowOver(const std::string& name, const std::string& frame, bool mirrored)
{
    const uint32_t eid = NameComponent::find(name, 0, 0);
    if (eid == 0 || Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
        return;
    }
    Sprite* base = System::Ent::getRender(eid).sprite;
    // Without its frame the glow would be a stray pixel: better none.
    if (base == nullptr || Kit::countSpriteframes(frame) == 0) {
        return;
    }
    Sprite* light = Kit::sprite(nullptr, frame, true, gx::Vec2(0.5f * base->getContentSize().width, 0),
                                gx::Vec2(0.5f, 0.0f), base, base->getGlobalZOrder() + 1.0f, gx::Color3B::WHITE);
    if (light == nullptr) {
        return;
    }
    light->setFlippedX(mirrored && base->isFlippedX());
    light->setOpacity(0);
    light->setBlendFunc(gx::BlendFunc::ADDITIVE);
    light->runAction(gx::FadeTo::create(kGlowFadeSeconds, 255));
}

void playSphereSound(const std::string& key)
{
    if (const Profile* sphere = Profile::get("SphereBig")) {
        sphere->playSound(key, false, 0, false);
    }
}

void releaseSphere()
{
    MusicSystem::fade();
    const uint32_t eid = NameComponent::find("SphereBig", 0, 0);
    if (eid == 0 || Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
        return;
    }
    System::Ent sphere(eid);
    RenderComponent& render = *sphere.render;
    if (render.sprite != nullptr) {
        render.sprite->setAnchorPoint(gx::Vec2(0.5f, 0.0f));
        render.sprite->setColor(gx::Color3B::WHITE);
    }
    render.baseColor = gx::Color3B::WHITE;
    render.setAnimation("release", 0, "released", -1);
    if (Entity::getComponent(AIComponent::cid, eid) != nullptr) {
        Entity::removeComponent(AIComponent::cid, eid);
    }
    Area::area().removeLoopPosition("Sphere0.wav");
    GameScene::stopLoops(kLoopFadeSeconds);

    const float r = sphere.getAnimDuration("release");
    Tick::scheduleBeforeTick(
        [] {
            Lens::pushEffect(new Lens::Shake(kSphereShakeSeconds, kSphereShakeStrength));
            System::Ent hero = meditatingHero();
            if (hero.eid != 0 && hero.gear->full()) {
                hero.gear->counts[kItemThief] = 1;
            }
        },
        std::max(0.0f, r - kSphereShakeBefore));
    Tick::scheduleBeforeTick([] { playSphereSound("thud"); }, std::max(0.0f, r - kSphereThudBefore));
}

void openBossDoor(const V3i& pos)
{
    System::Ent hero = meditatingHero();
    if (hero.eid != 0 && hero.gear->full()) {
        hero.gear->counts[Constants::getItemTypeForDungeonKey(pos.z, kEighthSwitch)] = 1;
    }
    if (World::getPos() != pos) {
        return;
    }
    DoorSystem::lockDoors(Area::area(), false);
    if (hero.eid != 0) {
        DoorSystem::openDoors(hero.eid);
    }
}

// The long meditation of a story place, a moment after sitting down.
void storyMeditation(const Meditation& m)
{
    System::Ent hero = meditatingHero();
    std::string animation;
    if (!m.bossB) {
        Kit::playMusic(m.permadeath ? "Meditate2Fast.wav" : "Meditate1.wav", false);
        if (m.silence) {
            MusicSystem::setSilenceTimer(kSilenceSeconds);
        }
        animation = m.permadeath ? "meditateFast" : "meditate";
        if (hero.eid != 0) {
            hero.setAnimation(animation, 0);
            hero.render->flags &= ~uint32_t(RenderComponent::kAnimOverridable);
        }
    } else {
        animation = "meditateEnergy2";
        if (hero.input->full()) {
            hero.input->cooldowns.fill(0);
        }
        hero.setAnimation(animation, -1);
    }
    const float d = hero.eid != 0 ? hero.getAnimDuration(animation) : 0.0f;
    if (m.bossDoor) {
        const double lens = d - kBossDoorLensAfter;
        Tick::scheduleBeforeTick([lens] { Lens::pushEffect(new Lens::Psychedelic(lens)); }, kBossDoorLensAfter);
    }
    if (m.rockface || m.lore) {
        Tick::scheduleBeforeTick([] { Lens::pushEffect(new Lens::Shake(kShakeSeconds, kShakeStrength)); }, kShakeAfter);
    }
    Tick::scheduleBeforeTick([] { StorySystem::setStatus("meditateFinished", true); }, d + 1.0f);
    Tick::scheduleBeforeTick(&itemuse::wakeTheMind, d + 2.0f);
}

// The hero sits down: still, weightless, passable, shadow lifted. s
// becomes how long the sitting itself takes; the result is how long it
// takes with the sheathing first, when the sword was drawn.
float sitDown(System::Ent& hero, Area& area, float& s)
{
    hero.input->clearDirection();
    hero.input->flags |= InputComponent::kSitting;
    if (hero.position->full()) {
        hero.position->lastPos = hero.position->pos;
    }
    if (hero.move->full()) {
        hero.move->dir = kCompassNone;
        hero.move->lastDir = kCompassN;
    }
    if (hero.collision->full()) {
        hero.collision->mask = 0;
        hero.collision->mass = kSeatedMass;
    }
    const bool slow = area.pattern == kPatternBeforeBoss3;
    const Profile* profile = hero.profile->profile;
    if (profile != nullptr) {
        profile->playSound(slow ? "sit" : "sitFast", false, hero.eid, false);
    }
    if (profile != nullptr && hero.render->full()) {
        if (gx::Animation* sit = profile->getAnimation(RenderSystem::getAnimKey(hero, "sit", false), hero.render->skin)) {
            sit->setDelayPerUnit(slow ? kSitFrameSlow : kSitFrame);
        }
    }
    s = profile != nullptr ? hero.getAnimDuration("sit") : 0.0f;
    float t = s;
    if (GearSystem::sheathSword()) {
        // The sheathing plays out, then the sitting down.
        hero.render->nextAnimName = RenderSystem::getAnimKey(hero, "sit", false);
        hero.render->nextAnimLoops = 0;
        t += hero.getAnimDuration();
    } else {
        hero.setAnimation("sit", 0);
    }
    hero.render->flags &= ~uint32_t(RenderComponent::kAnimOverridable);
    Anims::setShadowOffsetY(hero.eid, kSeatedShadowY, kSeatedLiftDelay);
    Anims::setReflectionOffsetY(hero.eid, kSeatedReflectionY, kSeatedLiftDelay);
    return t;
}

}  // namespace

void itemuse::wakeTheMind()
{
    if (Area::area().pattern != kPatternBossB) {
        return;
    }
    const uint32_t eid = NameComponent::find("Metatron", 0, 0);
    if (eid == 0 || Entity::getComponent(AIComponent::cid, eid) == nullptr) {
        return;
    }
    AIComponent& ai = Entity::getWritable<AIComponent>(eid);
    if (ai.mode >= kMindWaitFirst && ai.mode <= kMindWaitLast) {
        ai.mode = kMindAnswers;
    }
}

void itemuse::useMeditate(int slot, System::Ent& hero)
{
    if (hero.gear->count(kItemMeditate) <= 0 || (hero.input->flags & InputComponent::kSitting) != 0) {
        return;
    }
    Area& area = Area::area();
    const bool foesExempt = area.pattern == kPatternBossB || area.pattern == kPatternTowerBrain;
    if ((!foesExempt && AISystem::countLive(CollisionComponent::kFoe) > 0) ||
        AttackSystem::find(CollisionComponent::kTophat) != 0) {
        return;
    }
    const Meditation m = decideMeditation(area, *hero.gear);

    float s = 0;
    const float t = sitDown(hero, area, s);
    // The cooldown follows the sitting itself, not the sheathing.
    hero.input->setCooldown(slot, s + m.extra);
    if (!m.bossB) {
        GameScene::showHud(false);
    }
    StorySystem::cancelAllDialogue();
    StorySystem::clearTimer();
    StorySystem::setStatus(m.start ? "meditateStart" : "meditateTryStart", true);
    if (m.silence) {
        MusicSystem::setSilenceTimer(0);
        MusicSystem::setMusicFile("");
        MusicSystem::fade(t);
        GameScene::stopLoops(t);
        Profile::fadeAllLoops(1, t);
    }

    Kit::log("Meditation on slot %c: seated after %.2f s, cooldown %.2f s, reveal %s, story %s",
             Constants::getEquipableChar(slot), static_cast<double>(t), s + m.extra, m.reveal ? "yes" : "no",
             m.story ? "yes" : "no");
    const float e = static_cast<float>(m.extra);
    if (!m.story) {
        Tick::scheduleBeforeTick(&recoverWhileSeated, t + kRecoveryAfter);
    }
    const char* pulse = m.start ? "meditating" : "meditatingTry";
    Tick::scheduleBeforeTick([pulse] { StorySystem::setStatus(pulse, true); }, t + e, 1.0f, kPulses);
    const V3i pos = area.pos;
    if (m.reveal) {
        const float a = m.permadeath ? kRevealAfterFast : kRevealAfter;
        const float b = m.permadeath ? kSpiritAfterFast : kSpiritAfter;
        const bool story = m.story;
        Tick::scheduleBeforeTick([pos, story] { revealIfSeated(pos, story); }, t + a);
        Tick::scheduleBeforeTick([pos] { openSpiritWallsIfSeated(pos); }, t + a + b);
    }
    if (m.story) {
        Tick::scheduleBeforeTick([m] { storyMeditation(m); }, t + kStoryAfter);
        if (m.rockface) {
            const std::string frame = Kit::format("Rockface%dGlow.png", Constants::getStyleNumber(area.style));
            Tick::scheduleBeforeTick([frame] { glowOver("Rockface", frame, true); }, t + e);
        }
        if (m.lore) {
            Tick::scheduleBeforeTick([] { glowOver("Lore", "0LoreGlow0.png", false); }, t + e);
        }
        if (m.kusanagi) {
            Tick::scheduleBeforeTick([] { playSphereSound("release"); }, t + e + kSphereSoundAfter);
            Tick::scheduleBeforeTick(&releaseSphere, t + e + kSphereReleaseAfter);
        }
    }
    if (m.bossDoor) {
        Tick::scheduleBeforeTick([pos] { openBossDoor(pos); }, t + e);
    }
}
