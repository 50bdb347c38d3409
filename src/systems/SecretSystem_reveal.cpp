// Secrets: hidden exits shown, secrets revealed, and the step that fades
// them by the hero's distance and muffles the music near them.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "look/Kit_nodes.h"
#include "base/Kit_numbers.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "entity/System.h"
#include "play/Tick.h"
#include "world/World.h"
#include "look/Kit_sprites.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "components/SecretComponent.h"
#include "systems/MusicSystem.h"
#include "systems/SecretSystem.h"

namespace {

// Shows what is hidden and runs the secrets' step. openHiddenExit opens one exit fully, while
// revealSecrets starts fades on the exits and walls of an area. Both set the revealed flag on
// secrets, and tick leaves flagged ones alone; without it the step would overwrite a running fade.
// For the others tick sets the opacity from the hero's distance and keeps the smallest distance
// for the music.
constexpr PatternType kPatternBossB = 55;
constexpr EaseType kEaseExponentialIn = 4;
constexpr AchievementType kAchievementPsychedelic = 13;
// A revealed secret wall fades to this opacity.
constexpr uint8_t kRevealedOpacity = 71;
constexpr float kRevealSeconds = 4.9984903f;
// Within this distance of a secret the music muffles, fully on it.
constexpr float kMuffleDistance = 60.0f;
// The distance assumed when no secret is found. It lies well beyond kMuffleDistance, so the music
// then gets no muffling from secrets.
constexpr float kFarAway = 420.0f;

// Leaves out empty components and kilobombable doors, a door type that revealSecrets and tick pass
// over as well.
bool isRevealable(const SecretComponent& secret)
{
    return secret.full() && secret.door != kDoorKilobombable;
}

}  // namespace

bool SecretSystem::openHiddenExit(uint32_t exitEid, uint64_t mask)
{
    if (exitEid == 0) {
        return false;
    }
    System::Ent exit(exitEid);
    if (exit.exit().empty()) {
        return false;
    }
    Sprite* node = exit.render->full() ? exit.render->sprite : nullptr;
    // Only full opacity counts as shown. An exit faded in by revealSecrets stops at 250 and can
    // therefore still be opened here.
    if (node != nullptr && node->isVisible() && node->getOpacity() == 255) {
        return false;
    }
    // One shared bit is enough: mask 6 meets an exit mask of 4 but misses one of 9, and mask 0
    // opens nothing.
    if ((mask & exit.collision->mask) == 0) {
        return false;
    }
    if (exit.secret().full()) {
        // Keeps tick from fading the exit again.
        exit.secret().revealed = true;
    }
    if (node != nullptr) {
        node->setVisible(true);
        node->setOpacity(255);
    }
    Area::area().openSecretStairs();
    Anims::vozTalk("secret", 5, 0.707f, true);
    Lens::pushEffect(new Lens::Shake(3.0, 2.5f));
    Profile::get("Common")->playSound("puzzle", false, 0, false);
    return true;
}

bool SecretSystem::canRevealSecrets()
{
    for (const uint32_t eid : Entity::getAll(SecretComponent::cid)) {
        if (isRevealable(Entity::get<SecretComponent>(eid))) {
            return true;
        }
    }
    return false;
}

bool SecretSystem::revealSecrets(Area& area)
{
    bool shown = false;
    if (area.isExitHidden()) {
        const std::vector<uint32_t> exits = Entity::getAll(ExitComponent::cid);
        for (const uint32_t eid : exits) {
            System::Ent exit(eid);
            if (exit.render->empty() || exit.render->sprite->isVisible()) {
                continue;
            }
            int tx = 0;
            int ty = 0;
            Area::getTilePos(exit.position->pos, tx, ty);
            const bool mountain = Blocks::get(area.pos, tx, ty) == kTileMountain;
            Sprite* node = exit.render->sprite;
            // Set before the sprite becomes visible, so it does not flash up at its old opacity
            // before the fade begins.
            node->setOpacity(1);
            // Ends at 250, not 255, because openHiddenExit takes 255 for an exit that is already
            // open.
            node->runAction(gx::FadeTo::create(1.0f, 250));
            Kit::setSpriteFrame(node, mountain ? "RockCrack.png" : "Empty.png");
            node->setVisible(true);
            // Layer and offset are stored in the component and given to getZOrder below with the
            // same values; change them together, or sprite and component disagree.
            exit.render->zLayer = kZOrderMid;
            exit.render->zOffset = 1.0f;
            node->setGlobalZOrder(RenderComponent::getZOrder(kZOrderMid, 1.0f, exit.position->pos));
            if (!(mountain && Constants::isUndergroundEntrance(area.pos.z))) {
                Anims::itemGlow(*node, kItemBomb);
            }
            shown = true;
        }
        // Runs once after the loop, however many exits showed, and puts the destination on the map
        // before it is redrawn.
        if (shown && area.exitDest.isValid()) {
            GameScene::addMapPos(area.exitDest, false);
            GameScene::drawMap(World::getPos());
            Game::setAchievement(kAchievementPsychedelic);
        }
    }
    if (area.pattern != kPatternBossB) {
        for (const uint32_t eid : Entity::getAll(SecretComponent::cid)) {
            System::Ent ent(eid);
            SecretComponent& secret = ent.secret();
            // Walls already revealed are skipped, so a second call does not restart their fade.
            if (secret.empty() || secret.revealed || secret.door == kDoorEmpty || secret.door == kDoorSecretOpen ||
                secret.door == kDoorKilobombable || ent.render->empty()) {
                continue;
            }
            Sprite* node = ent.render->sprite;
            node->stopAllActions();
            node->runAction(Kit::ease(kEaseExponentialIn, gx::FadeTo::create(kRevealSeconds, kRevealedOpacity)));
            // Set as the fade starts, not when it ends, since tick would otherwise write its own
            // opacity over it. The result stays as it was: revealed walls do not make it true.
            secret.revealed = true;
        }
    }
    return shown;
}

void SecretSystem::tick(double)
{
    const Area& area = Area::area();
    float muffle = area.getMuffle();
    // The step needs a first hero, whose position and box are read right away.
    const System::Ent& hero = *GameScene::hero(0);
    const float heroHeight = hero.collision->size.y;
    const float hx = hero.position->pos.x;
    // Half the box height is added to the hero's y and to the middle's y alike, so it cancels out
    // when the two are compared.
    const float hy = hero.position->pos.y + 0.5f * heroHeight;
    const float cx = 0.5f * area.size.x;
    const float cy = 0.5f * area.size.y + 0.5f * heroHeight;
    const float bx = Area::blockSize.x;
    const float by = Area::blockSize.y;
    const auto dist2 = [](float ax, float ay, float bx2, float by2) {
        return (ax - bx2) * (ax - bx2) + (ay - by2) * (ay - by2);
    };
    // Secrets nearer the middle than the hero fade with the hero's distance.
    const float heroReach = dist2(hx, hy, cx, cy) + 4.0f * bx * by;
    // Squared, like the other distances in this step.
    float nearest = kFarAway * kFarAway;

    for (const uint32_t eid : Entity::getAll(SecretComponent::cid)) {
        System::Ent ent(eid);
        const SecretComponent& secret = ent.secret();
        if (secret.empty() || secret.revealed || secret.door == kDoorKilobombable || ent.position->empty() ||
            ent.render->empty() || ent.collision->empty()) {
            continue;
        }
        const float px = ent.position->pos.x;
        const float py = ent.position->pos.y + 0.5f * by;
        const float d2 = dist2(hx, hy, px, py);
        // A sky path shows as the hero comes near; a wall hides.
        const bool sky = (ent.collision->baseCategory & CollisionComponent::kSky) != 0;
        const float target = sky ? 0.0f : 255.0f;
        // Also squared. With blocks of 16 by 16 a wall reacts up to 1024, which is 32 units, and a
        // sky path up to 512, about 22.6 units.
        const float threshold = (sky ? 2.0f : 4.0f) * bx * by;
        const float base = sky ? 190.0f : 71.0f;
        int opacity = static_cast<int>(target);
        // The second test leaves out secrets lying further from the middle than the hero by more
        // than the slack in heroReach.
        if (threshold >= d2 && heroReach > dist2(px, py, cx, cy)) {
            // With 16 by 16 blocks, a wall at squared distance 256 gives t 0 and opacity 163,
            // halfway from 71 to 255; at 1024 t is 0.75 and the opacity 232. Beyond the threshold
            // it jumps to the plain target.
            const float t = clampf01((d2 - bx * by) / threshold);
            opacity = static_cast<int>(mixf(base, target, mixf(0.5f, 1.0f, t)));
        }
        // Taken before the door test below, so bombable and spirit walls muffle the music although
        // their opacity is left alone and gives no hint of them.
        nearest = std::min(nearest, d2);
        if (secret.door == kDoorBombable || secret.door == kDoorSpirit) {
            continue;
        }
        Sprite* node = ent.render->sprite;
        if (node->getOpacity() != opacity) {
            node->setOpacity(static_cast<uint8_t>(opacity));
        }
    }

    if (!Flux::isFluxing()) {
        // Under boss music only the area's own muffle counts. Otherwise a secret 30 units away
        // adds 1 - 900 / 3600 = 0.75, and the clamp below holds the sum at 1.
        if (!MusicSystem::isMusicFile(":/Boss") && !MusicSystem::isMusicFile(":/Miniboss")) {
            muffle += 1.0f - clampf01(nearest / (kMuffleDistance * kMuffleDistance));
        }
        MusicSystem::setParameter("Muffle", clampf01(muffle));
    }

    if (Tick::getTick() % kTimeOfDayTicks == 0) {
        const Kit::ClockTime now = Kit::localClock();
        // True at 11:11 and 23:11 only. The clock is read just on ticks divisible by
        // kTimeOfDayTicks, tick 0 included.
        if (now.minute == 11 && (now.hour == 11 || now.hour == 23)) {
            Game::setAchievement(kTimeOfDayAchievement);
        }
    }
}
