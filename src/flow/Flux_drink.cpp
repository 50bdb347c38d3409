// The drink from the cup: the hero drinks and the game is saved, the
// companion complains and runs up, the screen fades out slowly and the hero
// wakes lying in the destination area (also the arrival of a fall into a
// swordless level).
#include "area/Area.h"
#include "base/Kit_log.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"

using namespace Flux;

namespace {

// Used for the fade out and the fade in alike.
constexpr double kDrinkFadeSeconds = 2.618;

}  // namespace

// The lengths of the drink's 11 legs, 6.6 seconds in all. drinkPath() returns 12 points, one more
// than there are legs, and the two have to be changed together.
const std::vector<double>& drinkSegments()
{
    static const std::vector<double> kSegments{0.9, 3.1, 0.6, 0.3, 0.3, 0.27, 0.27, 0.23, 0.23, 0.2, 0.2};
    return kSegments;
}

// The companion's way to the hero. Its starting point appears four times, so it stands still for
// the first three legs, 4.6 seconds, while the hero drinks; the other eight legs take 2 seconds
// and grow shorter towards the end.
std::vector<V3f> drinkPath(const V3f& from, const V3f& hero, bool heroFlipped)
{
    // Stops 15 units beside the hero, to the right if the hero's sprite is flipped and to the left
    // if not, and 2 lower in y.
    const V3f to = hero + V3f(heroFlipped ? 15.0f : -15.0f, -2, 0);
    const auto at = [&from, &to](float f) {
        return V3f(from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f, from.z + (to.z - from.z) * f);
    };
    // Every other point is pulled 10 to the left, which makes the run uneven. Over 80 units from x
    // = 0, the first running points are at 0, 20, 20 and 40.
    const V3f zig(-10, 0, 0);
    return {from,           from,     from,           from,     at(0.125f) + zig, at(0.25f),
            at(0.375f) + zig, at(0.5f), at(0.675f) + zig, at(0.75f), at(0.875f) + zig, to};
}

// Installs the two fade hooks. They capture nothing and read newAreaPos and fluxEid when they run,
// so they work with the transition of that moment, not with the state at construction.
PhaseDrink::PhaseDrink()
{
    onFadeoutBegin = [] { fluxDuration = kDrinkFadeSeconds; };
    onFadeinBegin = [] {
        System::Ent* hero = GameScene::hero(0);
        // Without a hero the hook stops before it changes anything, the fade length included.
        if (hero == nullptr) {
            return;
        }
        const Area& area = Area::area(newAreaPos);
        if (hero->move->full()) {
            hero->move->dir = kCompassN;
            hero->move->lastDir = kCompassN;
        }
        fluxDuration = kDrinkFadeSeconds;
        if (hero->render->full()) {
            hero->render->setAnimation("lyingDown", 0);
            if (hero->render->sprite != nullptr) {
                hero->render->sprite->setVisible(true);
            }
        }
        if (hero->input->full()) {
            // PhaseOpen::end() reads this flag and leaves the HUD out while it is set.
            hero->input->flags |= InputComponent::kLyingDown;
        }
        ShadowComponent& shadow = hero->shadow();
        if (shadow.full()) {
            shadow.setVisible(true);
            shadow.offsetY = 9;
        }
        // The middle of the area, but five tiles less in y: a 30 by 20 area gives tile (15, 5).
        // The hero is then put 12 units left of it.
        const gx::Vec2 tile = Area::getTilePos(area.width / 2, area.height / 2 - 5);
        V3f& end = newHeroPos[fluxEid];
        end.x = tile.x - 12;
        end.y = tile.y;
        // With old and new position equal, the hero is at the spot at once and does not glide
        // there. Only x and y are written; z keeps its value.
        oldHeroPos[fluxEid] = end;
        if (hero->position->full()) {
            hero->position->pos.x = end.x;
            hero->position->pos.y = end.y;
            hero->position->lastPos = hero->position->pos;
        }
    };
}

void PhaseDrink::begin(System::Ent& ent)
{
    fluxDuration = setAlphas(drinkSegments());
    // The companion's eid, or 0 when the hero is alone.
    const uint32_t second = GameScene::_heroEids.size() > 1 ? GameScene::_heroEids[1] : 0;
    const V3f from = System::Ent::getPosition(second).pos;
    const bool flipped = ent.render->full() && ent.render->sprite != nullptr && ent.render->sprite->isFlippedX();
    path = drinkPath(from, ent.position->pos, flipped);
    if (ent.render->full()) {
        ent.render->setAnimation("drink", 0);
        ent.render->flags &= ~static_cast<uint32_t>(RenderComponent::kAnimOverridable);
    }
    Anims::destroyTophat(0);
    // Saved with the old area's position, at the start of the phase and so before the fade.
    Game::saveGame(oldAreaPos, -1);
    Kit::log("[%d] Drink: saved at %s\n", Tick::getTick(), oldAreaPos.desc().c_str());
}

// Moves the companion along the path on every frame and fires the cues of the drink when a segment
// is entered.
void PhaseDrink::animate(double alpha)
{
    double a = 0;
    int s = 0;
    const bool first = splitAlpha(alpha, a, s);
    const uint32_t voz = NameComponent::find("Voz", 0, 0);
    System::Ent ent(fluxEid);
    System::Ent companion(voz);
    // Only on the first frame of a segment; otherwise the sounds and the talk would start again on
    // each frame.
    if (first) {
        const Profile* profile = ent.profile->full() ? ent.profile->profile : nullptr;
        if (s == 1 && profile != nullptr) {
            (void)profile->playSound("drinkCup", false, fluxEid, false);
        } else if (s == 2 && ent.shadow().full()) {
            ent.shadow().offsetY = 5;
        } else if (s == 3 && voz != 0) {
            if (companion.move->full()) {
                // Turns the companion towards the hero: north if the hero's y is greater, south
                // otherwise.
                companion.move->lastDir = ent.position->pos.y > companion.position->pos.y ? kCompassN : kCompassS;
            }
            Anims::vozTalk("complain", 12, 0, false);
        } else if (s == 10 && voz != 0) {
            // Segment 10 belongs to the last of the 11 legs, on which the companion reaches the
            // hero.
            companion.setAnimation("scan", 3);
            if (companion.render->full()) {
                companion.render->flags &= ~static_cast<uint32_t>(RenderComponent::kAnimOverridable);
            }
            if (companion.profile->full() && companion.profile->profile != nullptr) {
                (void)companion.profile->profile->playSound("scan", false, voz, false);
            }
        }
    }
    // The companion is looked up by name on each call, so the move is skipped as soon as it is no
    // longer found.
    if (voz != 0 && !path.empty()) {
        manualMoveHero(companion, path, s, a);
    }
}

void PhaseDrink::end(System::Ent& ent)
{
    if (ent.render->full()) {
        // Only the skin name is reset; the animation and the flag cleared in begin() stay as they
        // are.
        ent.render->skin.clear();
    }
}
