// The music muffles as the hero nears a hidden secret: the secret step's
// "Muffle" as the playing music event receives it in our sound layer.
#include <gtest/gtest.h>

#include <string>

#include "area/Area.h"
#include "entity/Entity.h"
#include "play/GameScene.h"
#include "base/Kit.h"
#include "SoundFixture.h"
#include "look/Sprites.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "components/CollisionComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "components/SecretComponent.h"
#include "systems/MusicSystem.h"
#include "systems/SecretSystem.h"
#include "support/Owned.h"

namespace {

using soundtest::inGame;

// The secret and the hero both start here, so a row's offset is exactly the distance between them:
// 30 puts the hero at (198, 160, 0).
const V3f kSecret(168, 160, 0);

// T is deduced from the pointer, so the component is filed under its own type's cid, and the
// returned reference lets the caller go on changing it in place.
template <class T>
T& attach(uint32_t eid, T* component)
{
    Entity::addComponent(T::cid, eid, component);
    return *component;
}

TEST(SecretMuffle, TheMusicMufflesNearAHiddenSecretUnlessABossPlays)
{
    inGame([] {
        Kit::startSoundEngine();
        Kit::loadBank("Forest.bank");
        Kit::loadBank("Bosses.bank");
        // A reference to the stored area, not a copy, so the style set for each row reaches the
        // world itself.
        Area& area = worldstate::world.areas.emplace(V3i::ZERO.hash(), Area()).first;
        area.setup(21, 20, 1, '0', 0, 0, {}, V3i::ZERO, V3i::INVALID, 0, 1.0f, 1.0f);
        worldstate::world.pos = V3i::ZERO;

        // A hidden secret path, drawn by a sprite that stands in a tree.
        auto stage = testsupport::retained(gx::Node::create());
        const uint32_t secret = Entity::create();
        attach(secret, new PositionComponent(kSecret));
        attach(secret, new SecretComponent(kDoorSecretPath));
        attach(secret, new CollisionComponent(CollisionComponent::kStatic, 0, V3f(16, 16, 16), 0, 0));
        Sprite* sprite = new Sprite();
        stage->addChild(sprite);
        attach(secret, new RenderComponent()).sprite = sprite;

        const uint32_t heroEid = Entity::create();
        auto& hero = attach(heroEid, new PositionComponent(kSecret));
        attach(heroEid, new CollisionComponent(CollisionComponent::kFriend, 0, V3f(10, 16, 10), 0, 0));
        System::Ent heroEnt(heroEid);
        GameScene::addHero(heroEnt);

        struct Case {
            const char* music;
            char style;
            float away;  // the hero east of the secret
            float muffle;
        };
        // The first three rows do not lie on a straight line: from 1 at no distance to 0 at 60,
        // the halfway point is 0.75, not 0.5. The later rows change the style or the music at a
        // distance already tried, so a different result comes from that change alone.
        const Case cases[] = {
            {"event:/Music/Forest", '0', 0, 1.0f},
            {"event:/Music/Forest", '0', 30, 0.75f},
            {"event:/Music/Forest", '0', 60, 0.0f},
            {"event:/Music/Forest", 'C', 60, 1.0f},  // the area's own muffle
            {"event:/Boss", '0', 0, 0.0f},           // a boss's music ignores secrets
            {"event:/Miniboss", 'C', 0, 1.0f},
        };
        for (const Case& c : cases) {
            MusicSystem::setMusicFile(c.music);
            MusicSystem::play();
            // The rows share one area and one hero, so both are set every time; otherwise the 'C'
            // of the fourth row would carry over into the boss row, which expects 0.
            area.styleChar = c.style;
            hero.pos = kSecret + V3f(c.away, 0, 0);
            // The secret step runs before the music step and the parameter is read after both, so
            // the check sees this row's values.
            SecretSystem::tick(1.0 / 60);
            MusicSystem::animate(0, 0);
            EXPECT_FLOAT_EQ(Kit::getSoundParameter(c.music, "Muffle"), c.muffle)
                << c.music << " " << c.style << " " << c.away;
        }
        MusicSystem::stop();
        Entity::dealloc();
        // These lists are static and would still hold the hero after the entities are gone.
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
    });
}

}  // namespace
