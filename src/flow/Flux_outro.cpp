// The story's close: fifteen steps from the final area over the ship's
// bridge, the smith's places and Voz (repaired or lost) to the tower on the
// planet and the far star. Four scenes stand in real areas of the world,
// edited before they are built; the droidsmith brought to 5 chooses the
// captions and two of the places. The ending follows one step after.
#include <cmath>
#include <string>
#include <vector>

#include "area/Area.h"
#include "components/GearComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ReflectionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "flow/Flux_local.h"
#include "flow/Flux_phases.h"
#include "fx/Anims.h"
#include "fx/Extensions.h"
#include "fx/Lens.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "systems/MusicSystem.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/World.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"

using namespace Flux;

namespace {

// Yields 0 without a hero or his gear, so the outro can still choose a branch. setScenes and
// setupScene both pass the result to isFixed and must reach the same answer, or the places shown
// would not fit the captions.
int droidsmithCount()
{
    System::Ent* hero = GameScene::hero(0);
    return hero != nullptr && hero->gear->full() ? hero->gear->count(kItemDroidsmith) : 0;
}

// The entity wears the skin. One that shows a still picture (an image from
// its template, no animation running) starts its idle, or the skin, which
// only changes animations, would never be seen.
void wear(const System::Ent& e, const std::string& skin)
{
    if (e.eid == 0 || !e.render->full()) {
        return;
    }
    e.render->skin = skin;
    if (e.render->animName.empty()) {
        e.render->setAnimation(kIdle, -1);
    }
}

// The named character, when present, wears the skin.
void wearSkin(const std::string& name, const std::string& skin)
{
    // An absent name gives id 0, which wear ignores, so callers need not check first.
    wear(System::Ent(NameComponent::find(name, 0, 0)), skin);
}

// The character wakes and stands idle.
void wakeAndIdle(uint32_t eid)
{
    if (eid != 0) {
        System::Ent(eid).setAnimation("wakeUp", 0, kIdle, -1);
    }
}

// Every tile of the area that is one of from becomes to.
void replaceTiles(const V3i& area, const std::vector<TileType>& from, TileType to)
{
    const Area& a = Area::area(area);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            for (TileType t : from) {
                if (Blocks::is(area, x, y, t)) {
                    Blocks::set(area, x, y, to);
                    // One match settles the tile. Going on would test the new value against the
                    // rest of the list, where it could match again.
                    break;
                }
            }
        }
    }
}

}  // namespace

void PhaseOutro::setScenes()
{
    const bool fixed = isFixed(droidsmithCount());
    const std::string voz = fixed ? "voz" : "vozDead";
    // One entry per step, so repeating a key makes its scene longer: most take two steps,
    // "ekzerra" three. The keys must match the branches of setupScene, since an unknown one would
    // stage nothing.
    scenes = {"brain", "brain", "bridge",  "bridge",  "smith",   "smith",     "smith2",   "smith2",
              voz,     voz,     "ekzerra", "ekzerra", "ekzerra", "bellatrix", "bellatrix"};
    textKey = fixed ? "story-outro1a" : "story-outro1b";
    spriteSheets = {{"SceneIntro.plist", "VozStanding0.png"},
                    {"SceneShipIntro.plist", "HalvaronSide0.png"},
                    {"SceneVoz.plist", "SceneVoz0.png"}};
    bankFile = "Intro.bank";
    musicEvent = "event:/Outro";
    musicSilence = 84;
}

void PhaseOutro::end(System::Ent& ent)
{
    PhaseCutscenes::end(ent);
    // Deferred to just before the next tick, so the ending's transition starts after this phase's
    // end has returned and not from within it.
    Tick::scheduleBeforeTick([] { Flux::transition(World::getPos(), Game::getMyPlayerEid(0), kFluxEnding); }, 0);
}

void PhaseOutro::setupScene(const std::string& key, int)
{
    const float q = getScenePercent(key);
    const float n = getSceneTotal(key);
    const auto sd = static_cast<float>(sceneDuration);
    // The scene's whole length over all its steps, for movements that should last until it is
    // over.
    const float total = n * sd;
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    const gx::Vec2 c(std::round(window.width / 2), std::round(window.height / 2));
    const gx::Vec2 mid(0.5f, 0.5f);
    const bool fixed = isFixed(droidsmithCount());
    gx::Node* node = sceneNode;

    if (key == "brain") {
        MusicSystem::setSilenceTimer(90);
        const Area& area = Area::area();
        System::Ent* hero = GameScene::hero(0);
        const float half = 0.5f * static_cast<float>(area.height) * Area::blockSize.y;
        // The camera slides 40 up if the hero stands above the middle of the area, otherwise 40
        // down, which is also the choice when there is no hero.
        const float d = hero != nullptr && hero->position->full() && hero->position->pos.y > half ? 40.0f : -40.0f;
        slideCamera(2 * sceneDuration, V3f(0, 0, 1), V3f(0, d, 1));
        // Timed back from the end of the scene's two steps. With steps of 6 seconds the second
        // hero wakes at 6.84 and the first 3.62 later, at 10.46 of 12. The callbacks look the
        // heroes up when they fire, so one who has gone is passed over.
        const auto first = static_cast<float>(2 * sceneDuration - 5.16);
        Tick::scheduleBeforeTick(
            [] {
                if (System::Ent* h = GameScene::hero(1)) {
                    wakeAndIdle(h->eid);
                }
            },
            first);
        Tick::scheduleBeforeTick(
            [] {
                if (System::Ent* h = GameScene::hero(0)) {
                    wakeAndIdle(h->eid);
                }
            },
            first + 3.62f);
    } else if (key == "bridge") {
        const V3i bridge = World::findPattern(-2, kPatternShipBridge);
        hideHeroes();
        // The tiles must be changed before changeArea builds the area from them. The position set
        // to 1 is counted from the middle in whole tiles: 20 by 12 gives column 15, row 9.
        if (bridge.isValid()) {
            const Area& a = Area::area(bridge);
            replaceTiles(bridge, *kTilesSky, kTileWater);
            replaceTiles(bridge, {kTileLightSconce}, kTileEmpty);
            Blocks::setData(bridge, a.width / 2 + 5, a.height / 2 + 3, 1);
        }
        changeArea(bridge);
        slideCamera(2 * sceneDuration, V3f(0, -30, 1), V3f(-20, 0, 1));
        // The shift from each one's usual place, and whether the picture is mirrored. Only a
        // mirrored member loses the reflection component.
        const struct {
            const char* name;
            V3f by;
            bool flip;
        } crew[] = {{"CaptainTusk", V3f(-5, -44, 0), false},
                    {"Guildenstern", V3f(24, 10, 0), false},
                    {"Rosenbow", V3f(13, 16, 0), true}};
        for (const auto& member : crew) {
            const uint32_t eid = NameComponent::find(member.name, 0, 0);
            if (eid == 0) {
                continue;
            }
            const System::Ent e(eid);
            if (e.position->full()) {
                e.position->pos += member.by;
            }
            if (member.flip && Entity::getComponent(ReflectionComponent::cid, eid) != nullptr) {
                Entity::removeComponent(ReflectionComponent::cid, eid);
            }
            if (e.render->full()) {
                wear(e, "-prone");
                e.render->setFlipX(member.flip);
                if (e.position->full()) {
                    // The last position follows the shift, so the two agree and the move does not
                    // look like a step just taken.
                    e.position->lastPos = e.position->pos;
                }
            }
        }
        for (const char* name : {"ShipConsoleS", "ShipConsoleN", "ShipCaptainsChair", "ShipCaptainsConsole"}) {
            wearSkin(name, "-off");
        }
        // He gets up 2.62 seconds before the two steps are over. The kneeling skin replaces the
        // prone one he was given above, while the rest of the crew stay down.
        Tick::scheduleBeforeTick(
            [] {
                const uint32_t tusk = NameComponent::find("CaptainTusk", 0, 0);
                wakeAndIdle(tusk);
                if (tusk != 0 && System::Ent(tusk).render->full()) {
                    System::Ent(tusk).render->skin = "-knee";
                }
            },
            static_cast<float>(2 * sceneDuration - 2.62));
    } else if (key == "smith" || key == "smith2") {
        V3i place;
        const bool first = key == "smith";
        // The two flags give four cases. When fixed, "smith" plays at the start position and
        // "smith2" at the ship's smith; when not, "smith" plays at the ship's systems and "smith2"
        // at the start position. Each run therefore visits the start position once and one ship
        // area once.
        if (first == fixed) {
            place = World::getStartPos(0);
        } else if (first) {
            place = World::findPattern(10, kPatternShipSystems);
            if (place.isValid()) {
                const Area& a = Area::area(place);
                // Existing character tiles go first; in the other order the new one would be wiped
                // out with them. The lamps' data is set before the area is built, as on the
                // bridge.
                replaceTiles(place, {kTileNpc}, kTileEmpty);
                Blocks::set(place, a.width / 2, a.height / 2 - 4, kTileNpc);
                for (int y = 0; y < a.height; ++y) {
                    for (int x = 0; x < a.width; ++x) {
                        if (Blocks::is(place, x, y, kTileLamp)) {
                            Blocks::setData(place, x, y, 1);
                        }
                    }
                }
            }
        } else {
            place = World::findPattern(-2, kPatternShipSmith);
            if (place.isValid()) {
                const Area& a = Area::area(place);
                Blocks::set(place, a.width / 2 - 2, a.height / 2 - 1, kTileNpc);
            }
        }
        changeArea(place);
        // Asked after changeArea, so it describes the place now shown. The camera path depends on
        // it because "smith" can play in either of two places.
        const bool overworld = World::getPos().z == 0;
        if (first) {
            slideCamera(2 * sceneDuration, overworld ? V3f(0, 30, 1) : V3f(-10, 10, 1),
                        overworld ? V3f(5, -10, 1) : V3f(0, -30, 1));
            std::vector<uint32_t> systems;
            // The list stays empty where there are no such entities, and the loop then does
            // nothing.
            NameComponent::findAll(systems, "ShipSystem", 0, 0);
            for (uint32_t eid : systems) {
                wear(System::Ent(eid), "-off");
            }
        } else {
            slideCamera(2 * sceneDuration, V3f(10, -40, 1), V3f(-10, 0, 1));
            const uint32_t tusk = NameComponent::find("CaptainTusk", 0, 0);
            if (World::getPos().z == -2 && tusk != 0 && System::Ent(tusk).render->full()) {
                System::Ent(tusk).render->setFlipX(false);
            }
        }
    } else if (key == "voz" || key == "vozDead") {
        // From here on the scenes are pictures on the scene node, so the entities and lasting
        // effects of the area before them are taken away first.
        Lens::clearForeverEffects();
        Area::area().deleteEntities();
        GameScene::unpingHud();
        setFocalPoint(0.5f, 0.5f);
        hideHeroes();
        if (key == "voz") {
            cutsceneSprite(node, "SceneVoz0.png", c, 0, mid);
            Sprite* visor = cutsceneSprite(node, "SceneVozVisor0.png", c, 0, mid);
            gx::Animation* opening = Kit::anim("SceneVozVisor#.png", 0.1f);
            // The visor starts three quarters into the two steps. Without frames there is nothing
            // to animate and it keeps its first picture.
            if (!opening->getFrames().empty()) {
                visor->runAction(gx::Sequence::create(gx::DelayTime::create(1.5f * sd),
                                                      gx::Animate::create(opening), nullptr));
            }
            // Slides from y = -20 down to -125 over both steps.
            node->setPosition(0, -20);
            node->runAction(MoveByInt::create(2 * sd, gx::Vec2(0, -105)));
        } else {
            cutsceneSprite(node, "SceneVozDead0.png", c, 0, mid);
            gx::Animation* zero = Kit::anim("SceneVozDeadZero#.png", 0.5f);
            // The eye starts on the animation's first frame and then loops without end. The whole
            // picture meanwhile drifts from (0, 20) to (-40, 50).
            Sprite* eye = Kit::sprite(Kit::getSpriteFrame(zero, 0), "SceneVozDeadZero0.png", true, c, mid, node, 0,
                                      gx::Color3B::WHITE);
            Anims::animate(eye, zero, -1);
            cutsceneSprite(node, "SceneVozDead1.png", c + gx::Vec2(80, -40), 0, mid);
            node->setPosition(0, 20);
            node->runAction(gx::MoveBy::create(2 * sd, gx::Vec2(-40, 30)));
        }
    } else if (key == "ekzerra") {
        Area::area().deleteEntities();
        hideHeroes();
        cutsceneSprite(node, "TowerEkzerra0.png", c, 0, mid);
        Sprite* glow = cutsceneSprite(node, "TowerEkzerra1.png", c, 1, mid);
        glow->setOpacity(90);
        glow->runAction(gx::FadeTo::create(total, 255));
        Sprite* tower = cutsceneSprite(node, "TowerEkzerra2.png", c, 5, mid);
        // The tower climbs 70 within a node that sinks 100, so on screen it drops only 30 while
        // the background drops the full 100. That difference gives the view its depth.
        tower->runAction(MoveByInt::create(total, gx::Vec2(0, 70)));
        node->setPosition(20, 80);
        node->runAction(gx::MoveBy::create(total, gx::Vec2(-20, -100)));
    } else if (key == "bellatrix") {
        stageBellatrix(node, sceneDuration);
        // The starting height follows the share of the scene already past: 80 at q = 0 and 0 at q
        // = 0.5.
        node->setPosition(0, std::round(80 - 160 * q));
        // The distance is divided by the number of steps, -100 for two. The time is three steps,
        // longer than the scene's two, so the picture is still moving when they are over.
        node->runAction(MoveByInt::create(3 * sd, gx::Vec2(0, -200 / n)));
    }
}
