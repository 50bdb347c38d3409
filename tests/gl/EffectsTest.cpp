// The effects of fighting and blasts in a new game made from the build's
// own archive: how many numbers each call takes from the shared seeded
// table (the replays depend on it), how a storm thins smoke and dust, where
// blood lands and what it leaves, that marks and stains come back with their
// area, how an element explosion keys its bursts, that an additive burst
// lights what it covers, and that a bomb's flash outlives a stalled frame;
// and the effect basics that need the play scene: animations on sprites of
// their own and their additive copies over an entity, the pulsing glow, an
// item faded out, stopped from touching anything and then deleted, a scan's
// rays swept over their target, a secret wall's motes by weather, a
// thief's all-or-nothing theft, the goal container's column on time, a
// floor that falls away from heroes and foes, a reward's platform coming
// down, courage's camera, the shield's fade and a countdown's shakes.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <map>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "fmod/FmodStandIn.h"
#include "PixelWindow.h"
#include "area/Area.h"
#include "base/KitTypes.h"
#include "base/Kit_random.h"
#include "base/Words.h"
#include "components/CollisionComponent.h"
#include "components/MoveComponent.h"
#include "components/ShadowComponent.h"
#include "components/GearComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/System.h"
#include "fx/Anims.h"
#include "game/ProfileDefs.h"
#include "base/ValTree.h"
#include "fx/Particles.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "components/HealthComponent.h"
#include "components/ItemComponent.h"
#include "play/Game.h"
#include "play/Game_testing.h"
#include "systems/RenderSystem.h"
#include "world/World_testing.h"
#include "scene/GXDrawNode.h"
#include "components/AIComponent.h"
#include "systems/AISystem.h"
#include "systems/HealthSystem.h"
#include "entity/Entity.h"
#include "look/Kit_display.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/GameScene.h"
#include "runtime/GXDirector.h"
#include "actions/GXActionManager.h"
#include "runtime/GXScheduler.h"
#include "services/Kit_sound.h"
#include "actions/GXAnimation.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "support/HandClock.h"
#include "support/SteppedClock.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

constexpr char kEffectsSeed[] = "BADGER";
constexpr int kEffectsWidth = 420;
constexpr int kEffectsHeight = 240;

class Effects : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(kEffectsWidth, kEffectsHeight, kEffectsSeed);
        Area::createMainHero(10, 9);
        World::createArea();
        _hero = GameScene::hero(0)->eid;
        _layer = GameScene::getMainLayer();
        ASSERT_NE(_layer, nullptr);
        // One frame: the scene runs, and with it its nodes' actions and
        // callbacks; advance() steps the actions itself.
        gx::Director* director = gx::Director::getInstance();
        director->getScheduler()->unscheduleUpdate(director->getActionManager());
        testsupport::fakeNow += 1.0 / 60.0;
        director->mainLoop();
        Anims::takeEffects();
    }

    // How many numbers the call took from the table.
    template <typename F>
    static unsigned drawsOf(F call)
    {
        const unsigned before = getDrandIndex();
        call();
        return (getDrandIndex() + 1024 - before) % 1024;
    }

    // Makes effects on a layer of their own over a black cover of the whole
    // window, both drawn by the window's own camera, and lifts what make
    // added over the cover, whatever order it gave them.
    void overBlack(const std::function<void(gx::Layer&)>& make)
    {
        gx::Layer* top = gx::Layer::create();
        _scene->addChild(top);
        gx::LayerColor* cover = gx::LayerColor::create(gx::Color4B(0, 0, 0, 255), kEffectsWidth, kEffectsHeight);
        top->addChild(cover);
        cover->setGlobalZOrder(2990);
        const uint16_t worldFlag = Kit::getCameraFlag();
        Kit::setCameraFlag(static_cast<uint16_t>(1));
        make(*top);
        Kit::setCameraFlag(worldFlag);
        for (gx::Node* child : top->getChildren()) {
            if (child != cover) {
                child->setGlobalZOrder(std::max(child->getGlobalZOrder(), 3000.0f));
            }
        }
    }

    // Runs the scheduler (callbacks and actions) for seconds.
    static void advance(float seconds, float dt = 1.0f / 60)
    {
        gx::Director* director = gx::Director::getInstance();
        for (float t = 0; t < seconds - 1e-4f; t += dt) {
            director->getScheduler()->update(dt);
            director->getActionManager()->update(dt);
        }
    }

    // The world point over tile (x, y) that blood landing straight down
    // there reads its tile at.
    static gx::Vec2 bloodPointOver(int x, int y)
    {
        return gx::Vec2((static_cast<float>(x) + 0.5f) * Blocks::blockSizeX,
                        static_cast<float>(y) * Blocks::blockSizeY + 0.4f * Area::blockSize.y);
    }
    static gx::Vec2 tileMiddle(int x, int y)
    {
        return gx::Vec2((static_cast<float>(x) + 0.5f) * Blocks::blockSizeX, static_cast<float>(y) * Blocks::blockSizeY);
    }

    // The main layer's sprites of the current area shown at that opacity.
    int shownAt(int opacity) const
    {
        void* key = reinterpret_cast<void*>(static_cast<uintptr_t>(World::getPos().hashVP()));
        int n = 0;
        for (gx::Node* child : _layer->getChildren()) {
            n += child->isVisible() && child->getUserData() == key && child->getOpacity() == opacity ? 1 : 0;
        }
        return n;
    }

    // Status particles of the current area still hidden, waiting for their turn.
    int waitingParticles() const
    {
        void* key = reinterpret_cast<void*>(static_cast<uintptr_t>(World::getPos().hashVP()));
        int n = 0;
        for (gx::Node* child : _layer->getChildren()) {
            n += !child->isVisible() && child->getUserData() == key && child->getGlobalZOrder() == 2001 &&
                         child->isScheduled("actions")
                     ? 1
                     : 0;
        }
        return n;
    }

    // What the main layer shows now, to tell what a call adds: pooled
    // sprites stay in the layer, so a child counts by its latest hand-out
    // while it is visible.
    using Shown = std::map<gx::Node*, uint32_t>;
    static uint32_t shownAs(gx::Node* child)
    {
        if (!child->isVisible()) {
            return 0;
        }
        auto* sprite = dynamic_cast<Sprite*>(child);
        return sprite != nullptr ? sprite->getHandout() + 1 : 1;
    }
    Shown children() const
    {
        Shown shown;
        for (gx::Node* child : _layer->getChildren()) {
            shown[child] = shownAs(child);
        }
        return shown;
    }
    std::vector<gx::Node*> addedSince(const Shown& before) const
    {
        std::vector<gx::Node*> added;
        for (gx::Node* child : _layer->getChildren()) {
            const uint32_t now = shownAs(child);
            const auto was = before.find(child);
            if (now != 0 && (was == before.end() || was->second != now)) {
                added.push_back(child);
            }
        }
        return added;
    }

    uint32_t _hero = 0;
    gx::Layer* _layer = nullptr;
};

TEST_F(Effects, EachCallTakesItsNumbersFromTheTable)
{
    const V3i area = World::getPos();
    Blocks::set(area, 5, 5, 0);
    Blocks::set(area, 7, 5, 10);  // water
    gx::Node* node = gx::Node::create();
    _layer->addChild(node);
    const gx::Color3B white = gx::Color3B::WHITE;
    ASSERT_EQ(World::getWeatherType(), 0) << "a new game has calm weather";

    struct Case {
        const char* what;
        std::function<void()> call;
        unsigned draws;
    };
    const std::vector<Case> cases = {
        {"foam of no puffs", [&] { Anims::foam(*node, 0, 121, 0, 2, gx::Vec2(40, 4), white, 0); }, 0},
        // a, rise, c, d, then one scale per sprite, two sprites a puff
        {"foam of three puffs", [&] { Anims::foam(*node, 3, 121, 0, 2, gx::Vec2(40, 4), white, 0); }, 18},
        // jx, jy, the z step, size, frame, turn, rise, drift
        {"smoke of five puffs", [&] { Anims::smoke(tileMiddle(5, 5), gx::Vec2(64, 48), 5, 7, 1, 62, white, 0); }, 40},
        {"smoke at a given z", [&] { Anims::smoke(tileMiddle(5, 5), gx::Vec2(64, 48), 2, 7, 1, 62, white, 5); }, 16},
        {"dust of four puffs", [&] { Anims::dust(tileMiddle(5, 5), 4, 1); }, 24},
        {"a burn mark over water", [&] { Anims::burnMark(tileMiddle(7, 5), "FireBurn#.png", 1); }, 0},
        {"a burn mark on the ground", [&] { Anims::burnMark(tileMiddle(5, 5), "FireBurn#.png", 1); }, 2},
        {"four drones", [&] { Anims::drones(tileMiddle(5, 5), 4, 2, white); }, 0},
        // the splash size, then a frame and two jitters a drop
        {"two drops of blood", [&] { Anims::blood(*_layer, bloodPointOver(5, 5), gx::Vec2(0, 0), 2, white, 0, 10); },
         7},
        // angle, size jitter and speed coin a spark
        {"five sparks", [&] { Anims::sparks(*_layer, tileMiddle(5, 5), gx::Vec2(32, 32), 5, 1, white); }, 15},
        {"a small explosion", [&] { Anims::smallExplosion(*_layer, tileMiddle(5, 5), 0, 1, white); }, 2},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drawsOf(c.call), c.draws) << c.what;
    }

    // A boss's blast: c.x, c.y, the small explosion's scale and its two,
    // three a spark of five, the blood's splash and three a drop of twenty,
    // then 4 and 6 puffs of smoke of eight each; an item adds dy and dx.
    // (The new item's own glow and sparkle draw as well.)
    const unsigned blast = drawsOf([&] { Anims::bossExplosion(_hero, V2f(52, 32), 0); });
    EXPECT_EQ(blast, 2u + 3 + 15 + 61 + 80);
    const V3f at = System::Ent::getPosition(_hero).pos;
    const unsigned item = drawsOf([&] { Area::area().createItem(kItemLife, at, true, V3f(1, 1, 15), 0); });
    EXPECT_EQ(drawsOf([&] { Anims::bossExplosion(_hero, V2f(52, 32), kItemLife); }), blast + 2 + item);
}

TEST_F(Effects, AStormOutdoorsHalvesSmokeAndDust)
{
    for (int i = 1; i <= 3; ++i) {
        World::setBossStatus(BossStatus::defeated, i);
    }
    ASSERT_EQ(World::getWeatherType(), 3);
    ASSERT_GT(Area::area().outdoorness, 0);

    std::set<gx::Node*> earlier;
    for (gx::Node* child : _layer->getChildren()) {
        if (child->getTag() == 7) {
            earlier.insert(child);
        }
    }
    EXPECT_EQ(drawsOf([&] { Anims::smoke(tileMiddle(5, 5), gx::Vec2(64, 48), 5, 7, 1, 201, gx::Color3B::BLACK, 0); }),
              16u)
        << "two puffs of five";
    int puffs = 0;
    for (gx::Node* child : _layer->getChildren()) {
        puffs += child->getTag() == 7 && earlier.count(child) == 0 ? 1 : 0;
    }
    EXPECT_EQ(puffs, 2);
    EXPECT_EQ(drawsOf([&] { Anims::smoke(tileMiddle(5, 5), gx::Vec2(64, 48), 1, 7, 1, 201, gx::Color3B::BLACK, 0); }),
              0u)
        << "one puff halved is none";
    EXPECT_EQ(drawsOf([&] { Anims::dust(tileMiddle(5, 5), 4, 1); }), 12u) << "two puffs of four";
    for (int i = 1; i <= 3; ++i) {
        World::setBossStatus(BossStatus::undefeated, i);
    }
}

// A secret wall's burst of debris: five bursts of motes, fewer and fainter
// only outdoors in the two stormy weathers, and its smoke every burst.
TEST_F(Effects, ASecretWallsMotesThinOutdoorsInAStormOnly)
{
    struct Case {
        int bosses;  // bosses down: the weather type
        bool outdoors;
        int motes;
        int opacity;
    };
    const float outdoorness = Area::area().outdoorness;
    ASSERT_GT(outdoorness, 0);
    const Case cases[] = {{0, true, 40, 128}, {3, true, 20, 24},  {4, true, 20, 24},
                          {5, true, 40, 128}, {3, false, 40, 128}, {4, false, 40, 128}};
    for (const Case& c : cases) {
        for (int i = 1; i <= 9; ++i) {
            World::setBossStatus(i <= c.bosses ? BossStatus::defeated : BossStatus::undefeated, i);
        }
        ASSERT_EQ(World::getWeatherType(), c.bosses);
        Area::area().outdoorness = c.outdoors ? outdoorness : 0;
        // A mote starts as a speck, all but clear, and grows and shows from
        // the next frame on (smoke puffs, tagged 7, start so too).
        const auto specks = [this] {
            std::vector<gx::Node*> found;
            for (gx::Node* child : _layer->getChildren()) {
                if (child->isVisible() && child->getTag() != 7 && child->getUserData() == Anims::areaKey() &&
                    child->getOpacity() == 1 &&
                    std::fabs(child->getScale() - 0.01f) < 1e-4f) {
                    found.push_back(child);
                }
            }
            return found;
        };
        ASSERT_TRUE(specks().empty());
        Anims::takeEffects();
        Anims::secretWall(kCompassS, false);
        const std::vector<gx::Node*> motes = specks();
        EXPECT_EQ(static_cast<int>(motes.size()), c.motes) << c.bosses << (c.outdoors ? " outdoors" : " indoors");
        EXPECT_EQ(Anims::countEffects("smoke"), 5) << "smoke with every burst";
        EXPECT_EQ(Anims::countEffects("secretWall"), 1);
        advance(2.0f / 60);  // an action's first frame only starts it
        int brightest = 0;
        for (gx::Node* mote : motes) {
            brightest = std::max(brightest, static_cast<int>(mote->getOpacity()));
        }
        EXPECT_LE(brightest, c.opacity) << c.bosses;
        EXPECT_GE(brightest, c.opacity * 9 / 10) << c.bosses;
        advance(0.7f);
    }
    Area::area().outdoorness = outdoorness;
    for (int i = 1; i <= 9; ++i) {
        World::setBossStatus(BossStatus::undefeated, i);
    }
}

// As a player meets it: the start area built again under a storm, with a
// lamp whose template makes it glow, read back from the window step by
// step.
TEST_F(Effects, AStormRainsDownTheWindowAndALampsGlowPulses)
{
    for (int i = 1; i <= 4; ++i) {
        World::setBossStatus(BossStatus::defeated, i);
    }
    ASSERT_EQ(World::getWeatherType(), 4) << "four bosses down: the storm";
    Area& area = Area::area();
    ASSERT_GT(area.outdoorness, 0);
    area.deleteEntities();
    World::createArea();
    Particles* rain = nullptr;
    for (gx::Node* child : _layer->getChildren()) {
        auto* box = dynamic_cast<Particles*>(child);
        if (box != nullptr && box->getKind() == 4 && box->isRunning()) {
            rain = box;
        }
    }
    ASSERT_NE(rain, nullptr) << "the area build brings the rain";

    ValTree lampTemplate;
    lampTemplate.parseData("glowingLamp\n\trender\n\t\timage  Pixel.png\n\t\tscale  12,12\n\t\tzOrder  high\n"
                           "\t\tglow\n\t\t\topacity  0.2-0.9\n\t\t\tperiod  0.3,0.6\n");
    const uint32_t lamp = area.createEntity(lampTemplate.getFirstChild(), V3f(6 * 16 + 8, 10 * 16, 0), true);
    Sprite* light = System::Ent::getRender(lamp).sprite;
    ASSERT_NE(light, nullptr);

    using Picture = std::vector<unsigned char>;
    const size_t pixels = static_cast<size_t>(kEffectsWidth) * kEffectsHeight;
    auto frame = [](double dt) {
        testsupport::fakeNow += dt;
        Picture picture(pixels * 4);
        gltest::onNextFrame([&] {
            glReadPixels(0, 0, kEffectsWidth, kEffectsHeight, GL_RGBA, GL_UNSIGNED_BYTE, picture.data());
        });
        return picture;
    };
    auto sum = [](const Picture& picture, size_t i) {
        return picture[4 * i] + picture[4 * i + 1] + picture[4 * i + 2];
    };

    // Every step draws four frames of one moment, no time passing after the
    // first: as it is, without the rain, without rain and lamp, and without
    // rain with the lamp fully lit. The rain is what differs between the
    // first two; the storm's flashes and the scene's light change the
    // picture from moment to moment, so the lamp is measured against the
    // last two of its own moment.
    const float step = 0.1f;
    std::vector<std::vector<int>> drops;
    float worst = 0;
    float low = 1;
    float high = 0;
    for (int k = 1; k <= 14; ++k) {  // 1.3 s: the hold, a rise, a fall and half a rise
        gx::Director::getInstance()->getActionManager()->update(step);
        const Picture rainy = frame(step);
        rain->setVisible(false);
        const Picture dry = frame(0);
        const uint8_t glowing = light->getOpacity();
        light->setVisible(false);
        const Picture ground = frame(0);
        light->setVisible(true);
        light->setOpacity(255);
        const Picture lit = frame(0);
        light->setOpacity(glowing);
        rain->setVisible(true);

        std::vector<int> seen;
        float shown = 0;
        int lampPixels = 0;
        for (size_t i = 0; i < pixels; ++i) {
            if (sum(rainy, i) - sum(dry, i) > 24) {
                seen.push_back(static_cast<int>(i));
            }
            const int full = sum(lit, i) - sum(ground, i);
            if (full > 60) {
                shown += static_cast<float>(sum(dry, i) - sum(ground, i)) / static_cast<float>(full);
                ++lampPixels;
            }
        }
        drops.push_back(seen);
        ASSERT_GE(lampPixels, 64) << "the lamp shows on the window";
        shown /= static_cast<float>(lampPixels);
        // Holds 0.2 for 0.3 s, up to 0.9 over 0.6 s, down over 0.3 s, up
        // again (the first step only starts the glow's clock).
        const float t = static_cast<float>(k - 1) * step;
        const float u = t < 0.3f ? 0 : std::fmod(t - 0.3f, 0.9f);
        const float expected = t < 0.3f ? 0.2f : u < 0.6f ? 0.2f + 0.7f * u / 0.6f : 0.9f - 0.7f * (u - 0.6f) / 0.3f;
        worst = std::max(worst, std::fabs(shown - expected));
        low = std::min(low, shown);
        high = std::max(high, shown);
    }
    EXPECT_LT(worst, 0.03f) << "the glow follows its pulse";
    EXPECT_NEAR(low, 0.2f, 0.02f);
    EXPECT_NEAR(high, 0.9f, 0.02f);

    // From one frame to the next the drops lie lower in the window: the
    // shift that lays the most drops of one frame onto the next goes down
    // (rows count up from the bottom) and far beats chance.
    int falls = 0;
    for (size_t k = 0; k + 1 < drops.size(); ++k) {
        const std::vector<int>& before = drops[k];
        std::vector<char> after(pixels, 0);
        for (int i : drops[k + 1]) {
            after[static_cast<size_t>(i)] = 1;
        }
        ASSERT_GT(before.size(), 200u) << "rain shows in frame " << k;
        int bestHits = -1;
        int bestDy = 0;
        std::vector<int> counts;
        for (int dy = -45; dy <= 15; ++dy) {
            for (int dx = -30; dx <= 30; ++dx) {
                int hits = 0;
                for (size_t j = 0; j < before.size(); j += std::max<size_t>(1, before.size() / 300)) {
                    const int x = before[j] % kEffectsWidth + dx;
                    const int y = before[j] / kEffectsWidth + dy;
                    hits += x >= 0 && x < kEffectsWidth && y >= 0 && y < kEffectsHeight &&
                                    after[static_cast<size_t>(y * kEffectsWidth + x)] != 0
                                ? 1
                                : 0;
                }
                counts.push_back(hits);
                if (hits > bestHits) {
                    bestHits = hits;
                    bestDy = dy;
                }
            }
        }
        std::nth_element(counts.begin(), counts.begin() + static_cast<long>(counts.size() / 2), counts.end());
        const int chance = counts[counts.size() / 2];
        if (bestHits > std::max(20, 4 * chance)) {
            EXPECT_LT(bestDy, -2) << "frame " << k << ": the drops do not fall";
            ++falls;
        }
    }
    EXPECT_GT(falls, 9) << "the drops fall from frame to frame";
    for (int i = 1; i <= 4; ++i) {
        World::setBossStatus(BossStatus::undefeated, i);
    }
}

TEST_F(Effects, BloodStainsDryGroundOnlyAndComesBackWithItsArea)
{
    const V3i area = World::getPos();
    struct Case {
        const char* what;
        TileType tile;
        bool outside;
        size_t stains;
    };
    const Case cases[] = {
        {"dry ground", 0, false, 1},
        {"a wall", 16, false, 0},
        {"water", 10, false, 0},
        {"a hole", 20, false, 0},
        {"beyond the area", 0, true, 0},
    };
    for (const Case& c : cases) {
        Blocks::set(area, 6, 6, c.tile);
        const gx::Vec2 at = c.outside ? gx::Vec2(-40, 30) : bloodPointOver(6, 6);
        const size_t before = Area::area().savedSprites.size();
        Anims::blood(*_layer, at, gx::Vec2(0, 0), 1, gx::Color3B::BLACK, 0, 10);
        ASSERT_EQ(Area::area().savedSprites.size(), before + c.stains) << c.what;
        if (c.stains > 0) {
            const SavedSprite& stain = Area::area().savedSprites.back();
            EXPECT_EQ(stain.opacity, 97) << c.what;
            EXPECT_EQ(stain.globalZOrder, -996) << c.what;
            EXPECT_EQ(stain.position, at) << c.what;
        }
        advance(2.0f);
    }

    // A burn mark and a stain are shown again when the area is built again.
    Blocks::set(area, 6, 6, 0);
    Anims::burnMark(tileMiddle(6, 6), "FireBurn#.png", 1);
    ASSERT_FALSE(Area::area().savedSprites.empty());
    EXPECT_EQ(Area::area().savedSprites.back().opacity, 157);
    Area::area().clearSprites();
    ASSERT_EQ(shownAt(157), 0);
    World::createArea();
    EXPECT_EQ(shownAt(157), 1) << "the burn mark";
    EXPECT_EQ(shownAt(97), 1) << "the stain";
}

TEST_F(Effects, AnElementExplosionKeysItsBurstsOnTheEntity)
{
    gx::Node* node = System::Ent::getRender(_hero).sprite;
    ASSERT_NE(node, nullptr);
    auto pending = [node] {
        int n = 0;
        for (int j = 0; j < 300; ++j) {
            n += node->isScheduled("fireExplosions" + std::to_string(j)) ? 1 : 0;
        }
        return n;
    };
    const unsigned first = getDrandIndex();
    EXPECT_EQ(drawsOf([&] { Anims::fireExplosion(_hero, 3, 0.618f, 70); }), 300u) << "one delay a burst";
    EXPECT_EQ(pending(), 300);
    EXPECT_FALSE(node->isScheduled("fireExplosions300"));
    // Burst j waits j (0.01 + 0.02 r) s for its draw r, at once when below 0.
    int due = 0;
    {
        const Kit::DrandIndexGuard replay(first);
        for (int j = 0; j < 300; ++j) {
            due += static_cast<float>(j) * (0.01f + 0.02f * drandf()) <= 0.49f ? 1 : 0;
        }
    }
    advance(0.5f);
    const int fired = 300 - pending();
    EXPECT_GE(fired, due - 2) << "the bursts due at 0.49..0.5 s";
    EXPECT_LE(fired, due + 3);
    EXPECT_GT(fired, 50);
    // A second call draws all its delays again but adds only the keys that fired.
    EXPECT_EQ(drawsOf([&] { Anims::fireExplosion(_hero, 3, 0.618f, 70); }), 300u);
    EXPECT_EQ(pending(), 300);

    // The element is the first of the bits, in the order fire, ice, ...; never courage.
    Anims::takeEffects();
    Anims::elementExplosion(_hero, 0.05f, 0.618f, 10, CollisionComponent::kFire | CollisionComponent::kIce);
    Anims::elementExplosion(_hero, 0.05f, 0.618f, 10, 0);
    EXPECT_EQ(Anims::countEffects("fireExplosion"), 1);
    EXPECT_EQ(Anims::countEffects("iceExplosion"), 0);
    EXPECT_EQ(Anims::countEffects("courageExplosion"), 0);
    EXPECT_EQ(drawsOf([&] { Anims::iceExplosion(_hero, 0.005f, 10); }), 0u) << "shorter than one step";
}

TEST_F(Effects, StatusParticlesWaitHiddenForTheirTime)
{
    auto waiting = [this] { return waitingParticles(); };
    const int before = waiting();
    Anims::healingParticles(_hero, 1.118f, 0);
    Anims::healingParticles(_hero, 1.118f, -2);
    EXPECT_EQ(waiting(), before) << "no count, no particles";
    Anims::achievementParticles(_hero, 1.0f);
    EXPECT_EQ(waiting(), before + 10) << "ten a second";
    advance(0.05f);
    EXPECT_EQ(waiting(), before + 9) << "the first shows at once";
    advance(0.1f);
    EXPECT_EQ(waiting(), before + 8) << "the next 0.1 s later";
}

TEST_F(Effects, AnAchievementRaisesSparksOverTheHeroOnce)
{
    constexpr AchievementType kOmnikill = 20;
    const std::string word = Words::reverseLookup(Words::kAchievements, kOmnikill);
    const std::vector<int> registered = GameLocal::registeredAchievements;
    GameLocal::registeredAchievements = {kOmnikill};
    World::setValue(word, 0);
    const int before = waitingParticles();
    Game::setAchievement(kOmnikill);
    EXPECT_EQ(waitingParticles(), before + 40) << "four seconds of sparks, ten a second";
    Game::setAchievement(kOmnikill);
    EXPECT_EQ(waitingParticles(), before + 40) << "granted once a game";
    World::setValue(word, 0);
    GameLocal::registeredAchievements = registered;
}

TEST_F(Effects, AFreezingGasFromTheCreatureBuilderIsAnIcyCloudThatGoes)
{
    const uint32_t eid = Area::area().createAI("FreezingGas", V3f(120, 100, 0), true, 0, 0, 1, 1, 0);
    ASSERT_NE(eid, 0u);
    Sprite* cloud = System::Ent::getRender(eid).sprite;
    ASSERT_NE(cloud, nullptr);
    EXPECT_EQ(cloud->getBlendFunc(), gx::BlendFunc::ADDITIVE);
    EXPECT_EQ(cloud->getColor(), gx::Color3B(0xca, 0xe6, 0xf0));
    EXPECT_EQ(cloud->getOpacity(), 0);
    advance(0.6f);
    EXPECT_NEAR(cloud->getOpacity(), 128, 3) << "it fades in over half a second";
    // Its own behaviour takes it out of the area once it has faded.
    const std::vector<uint32_t>& entities = Area::area().entities;
    auto listed = [&entities, eid] { return std::find(entities.begin(), entities.end(), eid) != entities.end(); };
    ASSERT_TRUE(listed());
    int steps = 0;
    for (; steps < 4 * 60 && listed(); ++steps) {
        AISystem::tick(Tick::kStep);
    }
    EXPECT_FALSE(listed()) << "gone after three and a half seconds";
    EXPECT_NEAR(steps, 3.5 * 60, 2);
}

TEST_F(Effects, AnAdditiveBurstLightsWhatItCovers)
{
    overBlack([](gx::Layer& top) {
        Anims::explosionOval(top, 3000, gx::Vec2(kEffectsWidth / 2.0f, kEffectsHeight / 2.0f), 1.0f, 128);
    });
    advance(0.25f);
    testsupport::fakeNow += 1.0 / 60.0;
    const std::vector<gltest::Rgba> seen = gltest::pixelsOfNextFrame({{kEffectsWidth / 2, kEffectsHeight / 2}, {4, 4}});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_LT(seen[1][0] + seen[1][1] + seen[1][2], 30) << "the cover is black";
    EXPECT_GT(seen[0][0], seen[1][0] + 40) << "the burst brightens the middle";
    EXPECT_GT(seen[0][2], seen[1][2] + 40);
}

// A small explosion's ring, once its core has gone, is a thin line round an
// empty middle, grown to twice its scale across (its 32 px picture scaled
// from a quarter by eight); by 0.618 s it has faded away.
TEST_F(Effects, ASmallExplosionsRingGrowsRoundAnEmptyMiddleAndFades)
{
    overBlack([](gx::Layer& top) {
        Anims::smallExplosion(top, gx::Vec2(kEffectsWidth / 2.0f, kEffectsHeight / 2.0f), 0, 1.0f,
                              gx::Color3B::WHITE);
    });
    std::vector<std::array<int, 2>> row;
    for (int x = 0; x < kEffectsWidth; ++x) {
        row.push_back({x, kEffectsHeight / 2});
    }
    // Where the row through the middle is lit, as distances from the middle.
    const auto litDistances = [&row] {
        testsupport::fakeNow += 1.0 / 60.0;
        const std::vector<gltest::Rgba> seen = gltest::pixelsOfNextFrame(row);
        std::vector<int> lit;
        for (size_t x = 0; x < seen.size(); ++x) {
            if (seen[x][0] + seen[x][1] + seen[x][2] > 60) {
                lit.push_back(static_cast<int>(x) - kEffectsWidth / 2);
            }
        }
        return lit;
    };

    advance(0.35f);  // grown eightfold by 0.3 s, the core gone at 0.309 s
    const std::vector<int> lit = litDistances();
    ASSERT_FALSE(lit.empty()) << "the ring shows";
    int nearest = kEffectsWidth;
    int farthest = 0;
    bool left = false;
    bool right = false;
    for (const int d : lit) {
        nearest = std::min(nearest, std::abs(d));
        farthest = std::max(farthest, std::abs(d));
        left = left || d < 0;
        right = right || d > 0;
    }
    EXPECT_TRUE(left && right) << "round the middle";
    EXPECT_GE(nearest, 26) << "an empty middle: a ring, not a disc (lit from " << nearest << " px)";
    EXPECT_LE(farthest, 36) << "twice its scale across (lit to " << farthest << " px)";
    EXPECT_LE(farthest - nearest, 6) << "a thin line (lit from " << nearest << " to " << farthest << " px)";

    advance(0.3f);
    EXPECT_TRUE(litDistances().empty()) << "faded away by 0.618 s";
}

TEST_F(Effects, AnAnimationOfItsOwnPlaysOnTheMainLayerAndGoesAfterOnePlayUnlessLooped)
{
    gx::Animation* ripple = Profile::get("Common")->getAnimation("rippleSmall");
    ASSERT_NE(ripple, nullptr);
    ASSERT_GT(ripple->getFrames().size(), 1u);
    const float once = ripple->getDuration();
    struct Case {
        int loops;
        float plays;  // how long to run, in plays of the animation
        bool kept;
        bool playing;
    };
    const Case cases[] = {
        {0, 0.5f, true, true},  {0, 1.2f, false, false}, {-2, 1.2f, false, false},
        {3, 2.5f, true, true},  {3, 3.3f, true, false},  {-1, 7.5f, true, true},
    };
    gx::Node* elsewhere = gx::Node::create();
    _scene->addChild(elsewhere);
    for (const Case& c : cases) {
        // The node given is not where it goes: always the main layer.
        Sprite* sprite = Anims::separateAnim(elsewhere, 321, ripple, gx::Vec2(50, 60), c.loops);
        const uint32_t handout = sprite->getHandout();
        ASSERT_EQ(sprite->getParent(), _layer) << c.loops;
        EXPECT_TRUE(sprite->isHandout(handout));
        EXPECT_EQ(sprite->getGlobalZOrder(), 321);
        EXPECT_EQ(sprite->getAnchorPoint(), gx::Vec2::ANCHOR_MIDDLE_BOTTOM);
        EXPECT_EQ(sprite->getPosition(), gx::Vec2(50, 60));
        EXPECT_EQ(sprite->getUserData(), Anims::areaKey()) << "it goes with the area";
        advance(0.02f);
        advance(c.plays * once);
        EXPECT_EQ(sprite->isHandout(handout), c.kept) << c.loops << " after " << c.plays;
        if (c.kept) {
            EXPECT_EQ(sprite->getNumberOfRunningActions() > 0, c.playing) << c.loops << " after " << c.plays;
            sprite->stopAllActions();
            Sprites::unget(sprite, handout);
        }
    }
    // Nothing to show: the shared blank, never in the scene.
    Sprite* none = Anims::separateAnim(_layer, 1, nullptr, gx::Vec2(), 0);
    EXPECT_EQ(none->getParent(), nullptr);
    EXPECT_EQ(Anims::separateAnim(_layer, 1, gx::Animation::create(), gx::Vec2(), 0), none);
}

TEST_F(Effects, AnAdditiveCopyLiesOverItsEntityScaledFromItsFeetAndFacingItsWay)
{
    gx::Animation* ripple = Profile::get("Common")->getAnimation("rippleSmall");
    ASSERT_NE(ripple, nullptr);
    Sprite* body = System::Ent::getRender(_hero).sprite;
    ASSERT_NE(body, nullptr);
    body->setFlippedX(true);
    const V3f& at = System::Ent::getPosition(_hero).pos;
    const float height = body->getContentSize().height;
    ASSERT_GT(height, 0);

    Sprite* plain = Anims::separateAnim(_layer, 0, ripple, gx::Vec2(at.x, at.y), -1);
    Sprite* copy = Anims::additiveAnim(_hero, ripple, 1.5f, 100, -1);
    ASSERT_EQ(copy->getParent(), _layer);
    EXPECT_EQ(copy->getGlobalZOrder(), body->getGlobalZOrder()) << "drawn with the entity";
    EXPECT_FLOAT_EQ(copy->getPositionX(), at.x);
    EXPECT_FLOAT_EQ(copy->getPositionY(), at.y - 0.5f * 0.5f * height) << "grown about its middle, not its feet";
    EXPECT_FLOAT_EQ(copy->getScale(), 1.5f * plain->getScale());
    EXPECT_TRUE(copy->isFlippedX());
    EXPECT_EQ(copy->getBlendFunc(), gx::BlendFunc::ADDITIVE);
    EXPECT_EQ(copy->getOpacity(), 100);
    EXPECT_NE(plain->getBlendFunc(), gx::BlendFunc::ADDITIVE);

    Sprite* none = Anims::additiveAnim(_hero, nullptr, 1.5f, 100, -1);
    EXPECT_EQ(none->getParent(), nullptr);
    EXPECT_NE(none->getBlendFunc(), gx::BlendFunc::ADDITIVE) << "the blank is handed back untouched";
}

TEST_F(Effects, AGlowPulsesUnderItsNodeAndIsAdditiveUnlessBlack)
{
    struct Case {
        gx::Color3B color;
        int opacity;
        bool additive;
    };
    const Case cases[] = {{gx::Color3B(255, 200, 100), 180, true}, {gx::Color3B::BLACK, 90, false}};
    for (const Case& c : cases) {
        gx::Node* holder = gx::Node::create();
        _layer->addChild(holder);
        holder->setContentSize(gx::Size(30, 20));
        Anims::pulsingGlow(holder, 2.0f, c.color, c.opacity);
        ASSERT_EQ(holder->getChildrenCount(), 1);
        auto* glow = dynamic_cast<Sprite*>(holder->getChildren().at(0));
        ASSERT_NE(glow, nullptr);
        EXPECT_EQ(glow->getPosition(), gx::Vec2(15, 10));
        EXPECT_EQ(glow->getAnchorPoint(), gx::Vec2::ANCHOR_MIDDLE);
        EXPECT_EQ(glow->getLocalZOrder(), -1) << "under what it adorns";
        EXPECT_EQ(glow->getColor(), c.color);
        EXPECT_EQ(glow->getOpacity(), c.opacity);
        EXPECT_EQ(glow->getBlendFunc() == gx::BlendFunc::ADDITIVE, c.additive);
        EXPECT_FLOAT_EQ(glow->getScale(), 0.001f);
        // Out to 0.444 in half a period and back to 0.1 in the other half,
        // period after period: three peaks in three periods.
        float highest = 0;
        float lowest = 1;
        int peaks = 0;
        bool rising = true;
        float last = glow->getScale();
        for (int frame = 0; frame < 360; ++frame) {
            advance(1.0f / 60);
            const float now = glow->getScale();
            highest = std::max(highest, now);
            if (frame >= 60) {
                lowest = std::min(lowest, now);
            }
            if (rising && now < last) {
                ++peaks;
            }
            rising = now >= last;
            last = now;
        }
        EXPECT_NEAR(highest, 0.444f, 0.005f);
        EXPECT_NEAR(lowest, 0.1f, 0.005f);
        EXPECT_EQ(peaks, 3);
        holder->removeFromParent();
    }
}

// Where a ripple shows and how strongly: on water, elsewhere only where the
// area allows it; a big one fainter than a small one, both fainter at night.
TEST_F(Effects, RipplesShowOnWaterOrWhereTheAreaAllowsAndFadeAtNight)
{
    const V3i area = World::getPos();
    Blocks::set(area, 5, 5, 0);
    Blocks::set(area, 7, 5, 10);  // water
    ValTree anywhere;
    anywhere.parseData("ground\n\tripples  1\n");
    Area& here = Area::area();
    const ValTree* own = here.data;
    const double gameTime = Game::getGameTime();
    ASSERT_GT(Game::cacheShaders(false), 0);  // the night is told by the lighting
    RenderSystem::setAttributes(area);
    struct Case {
        const char* what;
        bool anywhere;
        int x;  // the tile
        bool night;
        int type;
        int opacity;  // 0: no ripple
    };
    const Case cases[] = {
        {"grass", false, 5, false, Anims::kRippleSmall, 0},
        {"grass where the area allows", true, 5, false, Anims::kRippleSmall, 188},
        {"water by day", false, 7, false, Anims::kRippleSmall, 188},
        {"water at night", false, 7, true, Anims::kRippleSmall, 94},
        {"a big one by day", false, 7, false, Anims::kRippleBig, 116},
        {"a big one at night", false, 7, true, Anims::kRippleBig, 58},
    };
    for (const Case& c : cases) {
        GameLocal::setTimes(0, 0, c.night ? 409.5 : 109.5);  // midnight or noon
        RenderSystem::animate(0, 1);
        ASSERT_EQ(RenderSystem::isNight(), c.night) << c.what;
        here.data = c.anywhere ? &anywhere : own;
        const Shown before = children();
        const gx::Vec2 at = tileMiddle(c.x, 5);
        EXPECT_EQ(drawsOf([&] { Anims::ripple(V3f(at.x, at.y, 0), c.type); }), 0u) << c.what;
        here.data = own;
        std::vector<gx::Node*> ripples;
        for (gx::Node* child : addedSince(before)) {
            if (child->getGlobalZOrder() == -990) {
                ripples.push_back(child);
            }
        }
        ASSERT_EQ(ripples.size(), c.opacity > 0 ? 1u : 0u) << c.what;
        if (!ripples.empty()) {
            EXPECT_EQ(ripples[0]->getOpacity(), c.opacity) << c.what;
        }
    }
    GameLocal::setTimes(0, 0, gameTime);
    RenderSystem::animate(0, 1);
}

TEST_F(Effects, AFootprintLiesBesideTheFeetTurnedTheWayTheWalkerFaces)
{
    System::Ent hero(_hero);
    ASSERT_TRUE(hero.move->full());
    if (hero.ai->full()) {
        hero.ai->dir = kCompassNone;
    }
    hero.move->dir = kCompassE;
    const V3f p = hero.position->pos;
    const gx::Vec2 base(p.x, p.y + 0.5f * hero.collision->size.y);
    for (const bool left : {true, false}) {
        const Shown before = children();
        Anims::footprint(_hero, left);
        const std::vector<gx::Node*> prints = addedSince(before);
        ASSERT_EQ(prints.size(), 1u);
        EXPECT_EQ(prints[0]->getPosition(), base + gx::Vec2(0, left ? 2.0f : -2.0f)) << "left is north facing east";
        EXPECT_FLOAT_EQ(prints[0]->getRotation(), 0);
        EXPECT_FLOAT_EQ(prints[0]->getGlobalZOrder(), RenderComponent::getZOrder(kZOrderLow, 2));
    }
    hero.move->dir = kCompassN;
    const Shown before = children();
    Anims::footprint(_hero, true);
    const std::vector<gx::Node*> north = addedSince(before);
    ASSERT_EQ(north.size(), 1u);
    EXPECT_NEAR(north[0]->getPositionX(), base.x - 2, 1e-4) << "left is west facing north";
    EXPECT_NEAR(north[0]->getRotation(), -90, 1e-3);
    const Shown none = children();
    Anims::footprint(0, true);
    EXPECT_TRUE(addedSince(none).empty());
}

TEST_F(Effects, ABurnMarkLiesOnlyOnDryGroundOutsideTheSphere)
{
    const V3i area = World::getPos();
    Area& here = Area::area();
    const PatternType pattern = here.pattern;
    struct Case {
        const char* what;
        TileType tile;
        PatternType pattern;
        unsigned draws;  // the variant and the flip
        size_t saved;
    };
    const Case cases[] = {
        {"dry ground", 0, pattern, 2, 1},  {"water", 10, pattern, 0, 0},  {"deep water", 71, pattern, 0, 0},
        {"sky", 20, pattern, 0, 0},        {"far sky", 24, pattern, 0, 0}, {"ground in the sphere", 0, 144, 0, 0},
    };
    for (const Case& c : cases) {
        Blocks::set(area, 6, 6, c.tile);
        here.pattern = c.pattern;
        const size_t before = here.savedSprites.size();
        EXPECT_EQ(drawsOf([&] { Anims::burnMark(tileMiddle(6, 6), "FireBurn#.png", 1); }), c.draws) << c.what;
        EXPECT_EQ(here.savedSprites.size(), before + c.saved) << c.what;
        here.pattern = pattern;
    }
}

// Smoke and dust by weather and place: only a storm outdoors (weathers 3
// and 4) halves them, smoke's opacity with its count, dust down to 24.
TEST_F(Effects, OnlyAStormOutdoorsThinsSmokeAndDust)
{
    const float outdoorness = Area::area().outdoorness;
    ASSERT_GT(outdoorness, 0);
    struct Case {
        int weather;
        bool outdoors;
        int smokePuffs;
        int smokeOpacity;
        int dustPuffs;
        int dustOpacity;
    };
    const Case cases[] = {{0, true, 5, 201, 4, 128}, {3, true, 2, 100, 2, 24},  {4, true, 2, 100, 2, 24},
                          {5, true, 5, 201, 4, 128}, {3, false, 5, 201, 4, 128}, {4, false, 5, 201, 4, 128}};
    for (const Case& c : cases) {
        for (int i = 1; i <= 9; ++i) {
            World::setBossStatus(i <= c.weather ? BossStatus::defeated : BossStatus::undefeated, i);
        }
        ASSERT_EQ(World::getWeatherType(), c.weather);
        Area::area().outdoorness = c.outdoors ? outdoorness : 0;
        Shown before = children();
        Anims::smoke(tileMiddle(5, 5), gx::Vec2(64, 48), 5, 7, 1, 201, gx::Color3B::BLACK, 0);
        const std::vector<gx::Node*> puffs = addedSince(before);
        before = children();
        Anims::dust(tileMiddle(5, 5), 4, 7);
        const std::vector<gx::Node*> dust = addedSince(before);
        advance(2.0f / 60);  // the opacity is set by the first step of an action
        EXPECT_EQ(static_cast<int>(puffs.size()), c.smokePuffs) << c.weather << (c.outdoors ? " outdoors" : "");
        EXPECT_EQ(static_cast<int>(dust.size()), c.dustPuffs) << c.weather << (c.outdoors ? " outdoors" : "");
        for (gx::Node* puff : puffs) {
            EXPECT_EQ(puff->getTag(), 7);
            EXPECT_NEAR(puff->getOpacity(), c.smokeOpacity, 2) << c.weather;
        }
        for (gx::Node* puff : dust) {
            EXPECT_NEAR(puff->getOpacity(), c.dustOpacity, 2) << c.weather;
        }
    }
    Area::area().outdoorness = outdoorness;
    for (int i = 1; i <= 9; ++i) {
        World::setBossStatus(BossStatus::undefeated, i);
    }

    // The same draws rise sixteen times higher in black smoke.
    const auto rise = [this](const gx::Color3B& color, unsigned index) {
        const Kit::DrandIndexGuard same(index);
        const Shown before = children();
        Anims::smoke(tileMiddle(5, 5), gx::Vec2(64, 48), 1, 1, 1, 200, color, 0);
        const std::vector<gx::Node*> puff = addedSince(before);
        EXPECT_EQ(puff.size(), 1u);
        if (puff.empty()) {
            return gx::Vec2();
        }
        auto* sprite = static_cast<Sprite*>(puff[0]);
        const uint32_t handout = sprite->getHandout();
        const gx::Vec2 from = sprite->getPosition();
        advance(0.95f);  // near its end: the pool clears it when it goes
        const gx::Vec2 moved = sprite->getPosition() - from;
        advance(0.1f);
        EXPECT_FALSE(sprite->isHandout(handout)) << "gone after its time";
        return moved;
    };
    const unsigned index = getDrandIndex();
    const gx::Vec2 black = rise(gx::Color3B::BLACK, index);
    const gx::Vec2 grey = rise(gx::Color3B(90, 90, 90), index);
    ASSERT_GT(grey.y, 0.01f);
    EXPECT_NEAR(black.y / grey.y, 16, 0.01);
    EXPECT_FLOAT_EQ(black.x, grey.x);
}

TEST_F(Effects, DronesSpiralOutAQuarterTurnApartAndAThawFlashesFivePerSecond)
{
    const gx::Vec2 at = tileMiddle(5, 5);
    const Shown before = children();
    EXPECT_EQ(drawsOf([&] { Anims::drones(at, 4, 1.8f, gx::Color3B::WHITE); }), 0u);
    const std::vector<gx::Node*> drones = addedSince(before);
    ASSERT_EQ(drones.size(), 4u);
    advance(0.2f + 0.25f);  // the rise (a ninth of the time), then part of the spiral
    const float turn = 0.5f * gx::kPi;
    float first = 0;
    for (size_t i = 0; i < drones.size(); ++i) {
        const gx::Vec2 d = drones[i]->getPosition() - at;
        ASSERT_GT(d.length(), 1.0f) << "drone " << i << " spirals out";
        const float angle = std::atan2(d.y, d.x);
        if (i == 0) {
            first = angle;
            continue;
        }
        const float apart = std::remainder(angle - first - static_cast<float>(i) * turn, 2 * gx::kPi);
        EXPECT_NEAR(apart, 0, 1e-3) << "drone " << i;
    }

    // A flash is the sprite drawn with another program for half of each
    // fifth of a second.
    ASSERT_GT(Game::cacheShaders(false), 0);
    Sprite* body = System::Ent::getRender(_hero).sprite;
    ASSERT_NE(body, nullptr);
    gx::GLProgramState* own = body->getGLProgramState();
    Anims::thaw(_hero, 0.5f);
    int flashes = 0;
    bool flashing = false;
    for (int i = 0; i < 40; ++i) {
        advance(1.0f / 60);
        const bool now = body->getGLProgramState() != own;
        flashes += now && !flashing ? 1 : 0;
        flashing = now;
    }
    EXPECT_EQ(flashes, 2);
    EXPECT_EQ(body->getGLProgramState(), own) << "its own look again";
}

// A drop's flight time from its draws: the splash size, the frame, then r1.
float bloodFlight(unsigned first)
{
    const Kit::DrandIndexGuard replay(first + 2);
    const float w = 1 - std::fabs(drandf());
    return 0.8f * w + 0.309f;
}

TEST_F(Effects, BloodSinksInWaterAndFallsDownAHole)
{
    const V3i area = World::getPos();
    struct Case {
        const char* what;
        TileType tile;
        float depth;
        float seconds;
    };
    const Case cases[] = {{"water", 10, 12, 0.8f}, {"a hole", 20, 80, 0.618f}};
    for (const Case& c : cases) {
        Blocks::set(area, 6, 6, c.tile);
        const gx::Vec2 at = bloodPointOver(6, 6);
        const Shown before = children();
        const unsigned first = getDrandIndex();
        Anims::blood(*_layer, at, gx::Vec2(0, 0), 1, gx::Color3B::BLACK, 0, 10);
        const std::vector<gx::Node*> drops = addedSince(before);
        ASSERT_EQ(drops.size(), 1u) << c.what;
        auto* drop = static_cast<Sprite*>(drops[0]);
        const uint32_t handout = drop->getHandout();
        const float flight = bloodFlight(first);
        advance(flight + 0.05f);
        EXPECT_FLOAT_EQ(drop->getPositionX(), at.x) << c.what;
        EXPECT_GT(drop->getPositionY(), at.y - 0.1f * c.depth) << c.what << ": just landed";
        // Frame by frame until it goes: its last place shown lies all but
        // the depth down (eased in, the last frame still lacks a little).
        float last = drop->getPositionY();
        float took = 0.05f;
        while (drop->isHandout(handout) && took < 2) {
            last = drop->getPositionY();
            advance(1.0f / 60);
            took += 1.0f / 60;
        }
        EXPECT_NEAR(took, c.seconds, 0.05f) << c.what << ": gone at the bottom";
        EXPECT_NEAR(last, at.y - c.depth, 0.05f * c.depth) << c.what;
    }
}

// The first place in the table whose landing roll brings forth a Wyrm.
unsigned wyrmRoll()
{
    unsigned lucky = 0;
    for (; lucky < 1024; ++lucky) {
        const Kit::DrandIndexGuard at(lucky);
        if (drand(100) < 42) {
            break;
        }
    }
    return lucky;
}

// The Wyrms of the current area.
std::vector<uint32_t> areaWyrms()
{
    std::vector<uint32_t> wyrms;
    for (const uint32_t eid : Area::area().entities) {
        if (System::Ent::getName(eid).name == "Wyrm") {
            wyrms.push_back(eid);
        }
    }
    return wyrms;
}

// A landing drop may bring forth a Wyrm (42 in 100) while fewer than 2048
// entities live and fewer than 256 Wyrms; it draws its chance either way.
TEST_F(Effects, ALandingDropBringsAWyrmOnlyWhileThereIsRoom)
{
    const unsigned lucky = wyrmRoll();
    ASSERT_LT(lucky, 1024u);
    const V3i area = World::getPos();
    Blocks::set(area, 6, 6, 0);
    struct Case {
        const char* what;
        uint32_t live;   // entities alive when the drop lands, at least
        uint32_t wyrms;  // Wyrms among them
        bool spawns;
    };
    const Case cases[] = {
        {"2047 alive", 2047, 0, true},
        {"2048 alive", 2048, 0, false},
        {"255 Wyrms", 0, 255, true},
        {"256 Wyrms", 0, 256, false},
    };
    for (const Case& c : cases) {
        std::vector<uint32_t> fillers;
        while (NameComponent::count("Wyrm", 0, 0) < c.wyrms) {
            const uint32_t eid = Entity::create();
            Entity::addComponent(NameComponent::cid, eid, new NameComponent("Wyrm"));
            fillers.push_back(eid);
        }
        const unsigned first = getDrandIndex();
        Anims::blood(*_layer, bloodPointOver(6, 6), gx::Vec2(0, 0), 1, gx::Color3B::BLACK, 0, 10);
        const float flight = bloodFlight(first);
        advance(flight - 0.05f);
        // The fill comes last: the drop's own sprite is no entity.
        while (Entity::count() < c.live) {
            fillers.push_back(Entity::create());
        }
        ASSERT_TRUE(c.live == 0 || Entity::count() == c.live) << c.what;
        ASSERT_EQ(NameComponent::count("Wyrm", 0, 0), c.wyrms) << c.what;
        setDrandIndex(lucky);
        const uint32_t wyrms = NameComponent::count("Wyrm", 0, 0);
        advance(0.1f);
        EXPECT_EQ(getDrandIndex(), (lucky + 1) % 1024) << c.what << ": one draw a landing";
        EXPECT_EQ(NameComponent::count("Wyrm", 0, 0), wyrms + (c.spawns ? 1 : 0)) << c.what;
        for (uint32_t eid : fillers) {
            Entity::destroyNow(eid);
        }
        // A Wyrm it brought forth belongs to the area; it goes too.
        std::vector<uint32_t>& entities = Area::area().entities;
        for (const uint32_t eid : areaWyrms()) {
            Entity::destroyNow(eid);
            entities.erase(std::find(entities.begin(), entities.end(), eid));
        }
    }
}

// The Wyrm a drop brings forth is the game's own creature: it stands where
// the drop landed, in its own frames, and shows in the window as a red
// crawler (the pixels it covers, read with and without it, on a still
// clock so nothing else changes between the two pictures).
TEST_F(Effects, ALandingDropsWyrmShowsWhereItLanded)
{
    const unsigned lucky = wyrmRoll();
    ASSERT_LT(lucky, 1024u);
    const V3f heroAt = System::Ent::getPosition(_hero).pos;
    const int tx = static_cast<int>(heroAt.x / Blocks::blockSizeX) + 3;
    const int ty = static_cast<int>(heroAt.y / Blocks::blockSizeY);
    Blocks::set(World::getPos(), tx, ty, 0);
    const gx::Vec2 at = bloodPointOver(tx, ty);
    const unsigned first = getDrandIndex();
    Anims::blood(*_layer, at, gx::Vec2(0, 0), 1, gx::Color3B::BLACK, 0, 10);
    const float flight = bloodFlight(first);
    advance(flight - 0.05f);
    ASSERT_TRUE(areaWyrms().empty());
    setDrandIndex(lucky);
    advance(0.1f);
    const std::vector<uint32_t> wyrms = areaWyrms();
    ASSERT_EQ(wyrms.size(), 1u) << "no Wyrm template or profile in the archive?";
    const uint32_t wyrm = wyrms[0];
    EXPECT_NEAR(System::Ent::getPosition(wyrm).pos.x, at.x, 0.01f);
    EXPECT_NEAR(System::Ent::getPosition(wyrm).pos.y, at.y, 0.01f);
    Sprite* body = System::Ent::getRender(wyrm).sprite;
    ASSERT_NE(body, nullptr);
    ASSERT_NE(body, Sprites::getBlank());
    EXPECT_EQ(body->getSpriteFrame(), Kit::getSpriteFrame("WyrmIdle0.png")) << "its own first frame";
    ASSERT_NE(Kit::getSpriteFrame("WyrmIdle0.png"), nullptr);

    const auto window = [] {
        std::vector<gltest::Rgba> seen;
        gltest::onNextFrame([&seen] {
            std::vector<unsigned char> rgba(static_cast<size_t>(kEffectsWidth * kEffectsHeight * 4));
            glReadPixels(0, 0, kEffectsWidth, kEffectsHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            for (size_t i = 0; i < rgba.size(); i += 4) {
                seen.push_back({rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]});
            }
        });
        return seen;
    };
    testsupport::fakeNow += 1.0 / 60.0;
    window();  // the Wyrm's first frame on screen: its place and animation settle
    const std::vector<gltest::Rgba> shown = window();
    body->setVisible(false);
    const std::vector<gltest::Rgba> hidden = window();
    body->setVisible(true);
    ASSERT_EQ(shown.size(), hidden.size());
    int changed = 0;
    int red = 0;  // its body's red, brighter than the dark rim round it
    for (size_t i = 0; i < shown.size(); ++i) {
        if (shown[i] == hidden[i]) {
            continue;
        }
        ++changed;
        const gltest::Rgba& p = shown[i];
        red += p[0] > 110 && p[0] > p[1] + 60 && p[0] > p[2] + 50 ? 1 : 0;
    }
    EXPECT_GE(red, 12) << "a red crawler on screen (" << changed << " pixels changed)";
    EXPECT_GE(red * 4, changed) << "its red body, not another picture";
}

// The flames of a fire trail fall straight from 14 units up (no arc, so
// no draws for one): on ground they lie down and burn, in water they go
// under with a splash, down a hole they fall; the splash is not made for
// an area the player has left.
TEST_F(Effects, AFallingFlameLandsByTheTileUnderIt)
{
    const V3i area = World::getPos();
    const V3f p = System::Ent::getPosition(_hero).pos;
    const int tx = static_cast<int>(std::lround(p.x / Blocks::blockSizeX - 0.5f));
    const int ty = static_cast<int>(std::lround(p.y / Blocks::blockSizeY));
    V3i elsewhere = area;
    elsewhere.x += 1;
    struct Case {
        const char* what;
        TileType tile;
        bool leave;
        unsigned burstDraws;    // u, v, the colour and, not sinking, the end's delay
        unsigned landingDraws;  // six a rising circle of a splash
        size_t landingAdds;     // a splash's ripple and seven rising circles
        float landedZ;          // 0: not changed at landing
        bool keptAfterASecond;
    };
    const Case cases[] = {
        {"ground", 0, false, 4, 0, 0, -997, true},
        {"water", 10, false, 3, 42, 8, 0, false},
        {"a hole", 20, false, 3, 0, 0, 0, false},
        {"water of an area left", 10, true, 3, 0, 0, 0, true},
    };
    const float flightZ = RenderComponent::getZOrder(kZOrderMid, -2, V3f(p.x, p.y, 0));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Blocks::set(area, tx, ty, c.tile);
        Shown before = children();
        EXPECT_EQ(drawsOf([&] { Anims::fireTrail(_hero, 0.05f); }), 1u) << "one burst, one delay";
        unsigned at = getDrandIndex();
        advance(2.0f / 60);  // a callback due at once fires on the scheduler's second step
        EXPECT_EQ((getDrandIndex() + 1024 - at) % 1024, c.burstDraws);
        const std::vector<gx::Node*> flames = addedSince(before);
        ASSERT_EQ(flames.size(), 1u);
        auto* flame = static_cast<Sprite*>(flames[0]);
        const uint32_t handout = flame->getHandout();
        EXPECT_FLOAT_EQ(flame->getGlobalZOrder(), flightZ) << "in the air";
        advance(0.45f);
        EXPECT_FLOAT_EQ(flame->getGlobalZOrder(), flightZ) << "still in the air";
        if (c.leave) {
            ASSERT_TRUE(World::setPos(elsewhere));
        }
        before = children();
        at = getDrandIndex();
        advance(0.25f);  // it lands 0.618 s after its burst
        EXPECT_EQ((getDrandIndex() + 1024 - at) % 1024, c.landingDraws);
        EXPECT_EQ(addedSince(before).size(), c.landingAdds);
        if (c.landedZ != 0) {
            EXPECT_FLOAT_EQ(flame->getGlobalZOrder(), c.landedZ) << "on the ground";
        }
        advance(0.9f);
        EXPECT_EQ(flame->isHandout(handout), c.keptAfterASecond);
        if (c.leave) {
            ASSERT_TRUE(World::setPos(area));
        }
        if (flame->isHandout(handout)) {
            flame->stopAllActions();
            Sprites::unget(flame, handout);
        }
    }
    Blocks::set(area, tx, ty, 0);
}

TEST_F(Effects, IceComesInFourSizesAndAPoisonDropLiesThenFades)
{
    const V3i area = World::getPos();
    const V3f p = System::Ent::getPosition(_hero).pos;
    const int tx = static_cast<int>(std::lround(p.x / Blocks::blockSizeX - 0.5f));
    const int ty = static_cast<int>(std::lround(p.y / Blocks::blockSizeY));
    Blocks::set(area, tx, ty, 0);

    Shown before = children();
    Anims::iceExplosion(_hero, 0.4f, 10);
    advance(1.3f);  // the last of forty waits up to 39 x 0.03 s
    std::set<float> scales;
    int bits = 0;
    for (gx::Node* child : addedSince(before)) {
        if (child->getScale() >= 1) {  // not a splash's circle
            scales.insert(child->getScale());
            ++bits;
        }
    }
    EXPECT_GE(bits, 36);
    EXPECT_EQ(scales, (std::set<float>{2, 3, 4, 5}));

    before = children();
    Anims::poisonTrail(_hero, 0.05f, 2);
    advance(2.0f / 60);
    const std::vector<gx::Node*> drops = addedSince(before);
    ASSERT_EQ(drops.size(), 1u);
    auto* drop = static_cast<Sprite*>(drops[0]);
    const uint32_t handout = drop->getHandout();
    EXPECT_EQ(drop->getGlobalZOrder(), -996);
    advance(0.618f + 5.1f - 0.1f);
    EXPECT_EQ(drop->getOpacity(), 255) << "lies 5.1 s after its fall";
    advance(0.1f + 1.65f);
    EXPECT_NEAR(drop->getOpacity(), 128, 8) << "half faded";
    EXPECT_TRUE(drop->isHandout(handout));
    advance(1.75f);
    EXPECT_FALSE(drop->isHandout(handout)) << "gone after 3.3 s of fading";
}

// The boss's blast takes its centre from its first two draws (x, then y)
// and the small explosion's scale from the third; a dropped item is thrown
// by the two after the smoke, dy first.
TEST_F(Effects, ABossBlastTakesItsCentreAndItsThrowInOrder)
{
    const V3f p = System::Ent::getPosition(_hero).pos;
    const V2f size(52, 32);
    const Shown before = children();
    const unsigned first = getDrandIndex();
    Anims::bossExplosion(_hero, size, kItemLife);
    float cx = 0;
    float cy = 0;
    float scale = 0;
    float dy = 0;
    float dx = 0;
    {
        const Kit::DrandIndexGuard replay(first);
        cx = p.x + drandf() * size.x * 0.5f;
        cy = p.y + drandf01() * size.y;
        scale = 0.5f + 0.118f * drandf01();
        setDrandIndex(first + 161);  // past the sparks, the blood and the smoke
        dy = Area::blockSize.y * drandf() * 3;
        dx = Area::blockSize.x * drandf() * 3;
    }
    const std::vector<gx::Node*> added = addedSince(before);
    ASSERT_GE(added.size(), 7u);
    gx::Node* ring = added[0];
    EXPECT_FLOAT_EQ(ring->getPositionX(), cx);
    EXPECT_FLOAT_EQ(ring->getPositionY(), cy);
    EXPECT_FLOAT_EQ(ring->getScale(), 0.25f * scale);
    for (size_t i = 2; i < 7; ++i) {
        EXPECT_EQ(added[i]->getPosition(), gx::Vec2(cx, cy)) << "a spark with no speed stays at the centre";
    }
    const uint32_t item = Area::area().entities.back();
    const MoveComponent& move = Entity::get<MoveComponent>(item);
    ASSERT_TRUE(move.full());
    EXPECT_NEAR(move.slide.x, 4.5f * dx, 0.05f);
    EXPECT_NEAR(move.slide.y, 5.5f * dy, 0.05f);
}

// The first puff of foam and of smoke and a burn mark's flip, from the
// draws they take in their order.
TEST_F(Effects, FoamSmokeAndBurnMarksTakeTheirDrawsInOrder)
{
    gx::Node* node = gx::Node::create();
    node->setContentSize(gx::Size(20, 10));
    _layer->addChild(node);
    unsigned first = getDrandIndex();
    Anims::foam(*node, 1, 121, 0, 2, gx::Vec2(40, 4), gx::Color3B::WHITE, 0);
    ASSERT_EQ(node->getChildrenCount(), 2) << "inner and outer";
    {
        const Kit::DrandIndexGuard replay(first);
        const float a = drandf();
        drandf01();  // rise
        const float c = drandf();
        drandf();  // d
        const float inner = 0.2f + 0.4f * drandf01();
        const float outer = 0.2f + 0.4f * drandf01();
        for (gx::Node* puff : node->getChildren()) {
            EXPECT_EQ(puff->getPosition(), gx::Vec2(0.5f * 40 * a + 10, 4 * c));
        }
        EXPECT_FLOAT_EQ(node->getChildren().at(0)->getScale(), inner);
        EXPECT_FLOAT_EQ(node->getChildren().at(1)->getScale(), outer);
    }

    const gx::Vec2 at = tileMiddle(5, 5);
    const Shown before = children();
    first = getDrandIndex();
    Anims::smoke(at, gx::Vec2(64, 48), 1, 7, 1, 62, gx::Color3B::BLACK, 0);
    const std::vector<gx::Node*> puffs = addedSince(before);
    ASSERT_EQ(puffs.size(), 1u);
    {
        const Kit::DrandIndexGuard replay(first);
        const float jx = drandf();
        const float jy = drandf();
        const gx::Vec2 p(at.x + 32 * jx, at.y + 24 * jy);
        const float z = RenderComponent::getZOrder(kZOrderMid, 0, V3f(p.x, p.y, 0)) +
                        static_cast<float>(drand(3) - 1) * 12;
        drandf01();  // size
        drand(1);    // frame: the table moves on whatever the count
        const float turn = 360 * drandf01();
        EXPECT_EQ(puffs[0]->getPosition(), p);
        EXPECT_FLOAT_EQ(puffs[0]->getGlobalZOrder(), z);
        EXPECT_FLOAT_EQ(puffs[0]->getRotation(), turn);
    }

    const V3i area = World::getPos();
    Blocks::set(area, 6, 6, 0);
    for (int k = 0; k < 4; ++k) {
        const Shown earlier = children();
        first = getDrandIndex();
        Anims::burnMark(tileMiddle(6, 6), "FireBurn#.png", 1);
        const std::vector<gx::Node*> marks = addedSince(earlier);
        ASSERT_EQ(marks.size(), 1u);
        const Kit::DrandIndexGuard replay(first + 1);
        EXPECT_EQ(static_cast<Sprite*>(marks[0])->isFlippedX(), drandf01() < 0.5f) << "the flip after the variant";
    }
}

// A profile of the test's own gives the hero a "dash" of the ripple's
// frames, so that the trail's count of frames is the test's.
TEST_F(Effects, ADashTrailLaysItsFramesAlongTheWayOneAfterAnother)
{
    ValTree data;
    data.parseData("animations\n\tdash\n\t\tformat  RippleSmall#.png\n");
    Profile* dasher = Profile::get("DashTrailTest");
    ASSERT_TRUE(dasher->loadProfile("DashTrailTest", data));
    System::Ent hero(_hero);
    ASSERT_TRUE(hero.profile->full());
    Profile* own = hero.profile->profile;
    hero.profile->profile = dasher;
    if (hero.ai->full()) {
        hero.ai->flags &= ~AIComponent::kVectorMovement;
    }
    hero.move->dir = kCompassE;
    gx::Animation* dash = dasher->getAnimation("dash", hero.render->skin);
    ASSERT_NE(dash, nullptr);
    const auto n = static_cast<int>(dash->getFrames().size());
    ASSERT_GT(n, 2);
    const V3f p = hero.position->pos;
    const Shown before = children();
    EXPECT_EQ(drawsOf([&] { Anims::dashTrail(_hero, 0.6f, 40, gx::Color3B::WHITE, 1); }), 0u);
    const std::vector<gx::Node*> images = addedSince(before);
    hero.profile->profile = own;
    ASSERT_EQ(static_cast<int>(images.size()), n);
    for (int i = 0; i < n; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(n);
        EXPECT_NEAR(images[i]->getPositionX(), p.x + f * 40, 1e-3) << "frame " << i;
        EXPECT_NEAR(images[i]->getPositionY(), p.y, 1e-3) << "frame " << i;
        EXPECT_EQ(images[i]->getOpacity(), 0) << "frame " << i;
        EXPECT_EQ(static_cast<Sprite*>(images[i])->getBlendFunc(), gx::BlendFunc::ADDITIVE);
    }
    advance(3.0f / 60);
    EXPECT_GT(images[0]->getOpacity(), 0) << "the first shows at once";
    EXPECT_EQ(images[n - 1]->getOpacity(), 0) << "the last waits its turn";
    advance(0.3f);
    for (int i = 0; i < n; ++i) {
        EXPECT_GT(images[i]->getOpacity(), 0) << "frame " << i << " shows within half the time";
    }
}

// The play scene running as the game runs it: frames of the director on
// the hand clock, the game's loop in the scene (its systems silent), and
// the engine's actions stepped by the frames.
class EffectsInPlay : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(kEffectsWidth, kEffectsHeight, kEffectsSeed);
        Area::createMainHero(10, 9);
        World::createArea();
        tickDrive() = testsupport::silentTickDrive();
        Tick::scheduleUpdate(_scene);
        frame(1.0 / 60);
        frame(1.0 / 60);
        // The scene is hidden from here on: under a software renderer a
        // frame's drawing is most of its time, and the checks read the
        // entities, nodes and clocks, which run as they do in a shown scene.
        // A case that reads pixels shows it again.
        if (_scene != nullptr) {
            _scene->setVisible(false);
        }
    }
    void TearDown() override
    {
        if (_scene != nullptr) {
            _scene->setVisible(true);
        }
        Tick::clearFuncs();
        tickDrive() = TickDrive::game();
        ArchiveScene::TearDown();
    }
    static void frame(double seconds)
    {
        testsupport::fakeNow += seconds;
        gx::Director::getInstance()->mainLoop();
    }
};

TEST_F(EffectsInPlay, ABombsFlashOutlivesTheStalledFrameThatFirstDrawsIt)
{
    _scene->setVisible(true);  // the flash is judged by its pixels
    // The bomb's flash and ring on the main layer, where the bomb puts them.
    const gx::Vec2 at(kEffectsWidth / 2.0f, kEffectsHeight / 2.0f);
    const std::vector<gltest::Rgba> ground = gltest::pixelsOfNextFrame({{kEffectsWidth / 2, kEffectsHeight / 2}});
    ASSERT_EQ(ground.size(), 1u);
    gx::Layer* layer = GameScene::getMainLayer();
    const auto shown = [layer] {
        int n = 0;
        for (gx::Node* child : layer->getChildren()) {
            n += child->isVisible() && child->getUserData() == Anims::areaKey() && child->getOpacity() > 0 ? 1 : 0;
        }
        return n;
    };
    const int before = shown();
    Anims::explosionOval(*layer, 3000, at, 0.6f, 128);
    Anims::energyWave(gx::Vec2(at.x, at.y - 2), 1.618f, 3.0f, 128, gx::Color3B::WHITE);
    frame(1.0 / 60);
    // The next frame takes 3 s (programs built on first use by a slow
    // driver): the effects move a quarter of a second, as the game does.
    frame(3.0);
    EXPECT_EQ(shown(), before + 2) << "the flash and the ring are still there";
    testsupport::fakeNow += 1.0 / 60;
    const std::vector<gltest::Rgba> seen = gltest::pixelsOfNextFrame({{kEffectsWidth / 2, kEffectsHeight / 2}});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_GT(seen[0][0] + seen[0][1] + seen[0][2], ground[0][0] + ground[0][1] + ground[0][2] + 120)
        << "the flash lights the ground under it";
}



TEST_F(EffectsInPlay, AStrikeAndAScanShowTheirOwnEntitiesAndClearThemAway)
{
    const auto before = Entity::count();
    Anims::lightning(gx::Vec2(200, 100));
    ASSERT_EQ(Entity::count(), before + 1) << "the bolt";
    const uint32_t bolt = Area::area().entities.back();
    Sprite* sprite = System::Ent::getRender(bolt).sprite;
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isVisible());
    EXPECT_EQ(sprite->getContentSize().height, 120) << "the bolt's own picture, from the sky to its foot";
    EXPECT_EQ(sprite->getColor(), gx::Color3B(0xff, 0xfd, 0xec));
    for (int i = 0; i < 150; ++i) {
        frame(1.0 / 60);
    }
    EXPECT_EQ(Entity::count(), before) << "the bolt is gone 2.1 s after the strike";

    // A scan from the hero over a pillar: after its fade-in an eye and one
    // ray for every 1.4 pixels of the pillar's width, in the scan's colour,
    // all gone after hold and fade-out.
    const uint32_t hero = GameScene::hero(0)->eid;
    const uint32_t pillar = Area::area().autoEntity("pillar", V3f(240, 100, 0));
    ASSERT_NE(pillar, 0u);
    const int width = System::Ent::getRender(pillar).width;
    ASSERT_GT(width, 0);
    const auto rays = static_cast<unsigned>(std::ceil(0.707f * static_cast<float>(width)));
    const auto ready = Entity::count();
    const gx::Color3B green(40, 240, 90);
    Anims::scan(hero, pillar, green, 0.1f, 0.2f, 0.5f);
    EXPECT_EQ(Entity::count(), ready) << "nothing before the fade-in ends";
    for (int i = 0; i < 12; ++i) {
        frame(1.0 / 60);
    }
    ASSERT_EQ(Entity::count(), ready + 1 + rays);
    int tinted = 0;
    for (uint32_t eid : Area::area().entities) {
        const Sprite* s = System::Ent::getRender(eid).sprite;
        tinted += s != nullptr && s->getColor() == green && s->getContentSize().width > 0 ? 1 : 0;
    }
    EXPECT_EQ(tinted, static_cast<int>(1 + rays)) << "the eye and its rays";
    EXPECT_EQ(System::Ent::getRender(hero).sprite->getColor(), green) << "the hero it is cast from glows too";
    for (int i = 0; i < 60; ++i) {
        frame(1.0 / 60);
    }
    EXPECT_EQ(Entity::count(), ready) << "the eye and its rays live for hold and fade-out";
}

// The scan's eye sweeps its rays over the target with the creatures' own
// step: every ray stands on the eye and its tip lands on the target, the
// fan spread over the middle of the target's width, climbing to 0.707 of
// its height at mid-hold and back down; after the hold the rays go dark and
// the target is white again. The table is the rays' tips step by step.
TEST_F(EffectsInPlay, AScanSweepsItsRaysUpAndDownOverItsTarget)
{
    tickDrive().aiTick = &AISystem::tick;
    const uint32_t hero = GameScene::hero(0)->eid;
    const uint32_t pillar = Area::area().autoEntity("pillar", V3f(240, 100, 0));
    ASSERT_NE(pillar, 0u);
    Sprite* target = System::Ent::getRender(pillar).sprite;
    ASSERT_NE(target, nullptr);
    const float halfW = 0.47f * target->getContentSize().width;
    const float h = 0.707f * target->getContentSize().height;
    ASSERT_GT(h, 4.0f);
    const V3f aim = System::Ent::getPosition(pillar).pos;

    const gx::Color3B green(40, 240, 90);
    const size_t made = Area::area().entities.size();
    Anims::scan(hero, pillar, green, 0.1f, 0.2f, 1.0f);
    for (int i = 0; i < 12 && Area::area().entities.size() == made; ++i) {
        frame(1.0 / 60);
    }
    ASSERT_GT(Area::area().entities.size(), made) << "the eye after the fade-in";
    const uint32_t beam = Area::area().entities[made];  // the eye first, then its rays
    ASSERT_NE(Entity::getComponent(AIComponent::cid, beam), nullptr) << "the eye has a mind of its own";
    std::vector<uint32_t> rays;
    NameComponent::findAll(rays, "", beam, 0);
    ASSERT_GE(rays.size(), 2u);

    // Where a ray's tip is, from its place, turn and stretch.
    const auto tip = [](uint32_t ray) {
        const Sprite* s = System::Ent::getRender(ray).sprite;
        const V3f& at = System::Ent::getPosition(ray).pos;
        const float length = s->getScaleY() * s->getContentSize().height;
        const float turn = s->getRotation() * static_cast<float>(M_PI) / 180.0f;
        return gx::Vec2(at.x + length * std::sin(turn), at.y + length * std::cos(turn));
    };
    std::vector<float> climb;   // the middle ray's tip above the target's foot
    std::vector<float> spread;  // from the first ray's tip to the last's
    bool glowed = false;        // the target in the beam's colour at mid-hold
    for (int step = 0; step < 60; ++step) {
        frame(1.0 / 60);
        for (uint32_t ray : rays) {
            const gx::Vec2 end = tip(ray);
            EXPECT_NEAR(end.x, aim.x, 0.5f * halfW + 1.5f) << "step " << step << ": the tip is over the target";
            EXPECT_GE(end.y, aim.y - 1.5f) << "step " << step;
            EXPECT_LE(end.y, aim.y + h + 1.5f) << "step " << step;
        }
        climb.push_back(tip(rays[rays.size() / 2]).y - aim.y);
        spread.push_back(tip(rays.back()).x - tip(rays.front()).x);
        glowed = glowed || (step == 30 && target->getColor() != gx::Color3B::WHITE);
    }
    const auto top = std::max_element(climb.begin(), climb.end()) - climb.begin();
    EXPECT_NEAR(climb[static_cast<size_t>(top)], h, 2.0f) << "up to 0.707 of the target's height";
    EXPECT_NEAR(static_cast<double>(top), 30.0, 3.0) << "at mid-hold";
    EXPECT_LT(climb.front(), 0.2f * h) << "from the foot";
    EXPECT_LT(climb.back(), 0.2f * h) << "and back down";
    EXPECT_NEAR(spread.front(), halfW, 2.0f) << "the fan covers the target's middle";
    EXPECT_NEAR(spread[static_cast<size_t>(top)], 0.5f * halfW, 2.0f) << "and narrows to half at mid-hold";
    EXPECT_TRUE(glowed) << "the target glows in the beam's colour";

    for (int step = 0; step < 3; ++step) {
        frame(1.0 / 60);
    }
    for (uint32_t ray : rays) {
        EXPECT_FALSE(System::Ent::getRender(ray).sprite->isVisible()) << "dark after the hold";
    }
    EXPECT_EQ(target->getColor(), gx::Color3B::WHITE);
}

// A thief that goes for a pack of five diamonds takes all five or none:
// with four on the hero it leaves them be.
TEST_F(EffectsInPlay, AThiefTakesAllFiveDiamondsOrNone)
{
    gametest::defineProfile("PackThief", "attributes\n\thealth\n\t\thp  3\n\t\tstealItem  1\n\t\t\tdiamond5  1\n");
    const uint32_t thief = Entity::create();
    Entity::addComponent(PositionComponent::cid, thief, new PositionComponent(V3f(200, 100, 0)));
    Entity::addComponent(HealthComponent::cid, thief, new HealthComponent(3, 3, 0.5, 0, 0));
    Entity::addComponent(ProfileComponent::cid, thief, new ProfileComponent(std::string("PackThief")));
    const uint32_t hero = GameScene::hero(0)->eid;
    auto& gear = Entity::getWritable<GearComponent>(hero);
    ASSERT_TRUE(gear.full());
    for (const int had : {4, 5, 7}) {
        gear.counts[kItemDiamond] = had;
        Anims::steal(thief);
        EXPECT_EQ(gear.count(kItemDiamond), had < 5 ? had : had - 5) << had << " diamonds";
        for (int i = 0; i < 60; ++i) {
            frame(1.0 / 60);
        }
    }
    gametest::restoreProfiles();
}

// The goal container's light column with duration 2 and delay 1: a line
// at 1.0 s, four tiles wide at 2.0 s, gone at 2.5 s.
TEST_F(EffectsInPlay, TheGoalContainersColumnRisesWidensAndGoesOnTime)
{
    const uint32_t goal = Area::area().autoEntity("pillar", V3f(240, 100, 0));
    ASSERT_NE(goal, 0u);
    const gx::Size screen = Kit::getFramebufferSize();
    ASSERT_GT(screen.width, 0);
    gx::Layer* layer = GameScene::getMainLayer();
    const std::vector<gx::Node*> before(layer->getChildren().begin(), layer->getChildren().end());
    const auto column = [&]() -> gx::Node* {
        for (gx::Node* child : layer->getChildren()) {
            if (std::find(before.begin(), before.end(), child) == before.end() &&
                child->getContentSize().equals(screen) && child->getUserData() == Anims::areaKey()) {
                return child;
            }
        }
        return nullptr;
    };
    double now = 0;  // seconds since the call
    const auto until = [&now](double seconds) {
        for (; now < seconds - 1e-6; now += 1.0 / 60) {
            frame(1.0 / 60);
        }
    };
    Anims::goalContainer(goal, 2.0f, 1.0f);
    until(0.95);
    EXPECT_EQ(column(), nullptr) << "nothing before the delay";
    until(1.05);
    gx::Node* light = column();
    ASSERT_NE(light, nullptr) << "the column at 1.0 s";
    light->retain();
    EXPECT_LT(light->getScaleX() * screen.width, 0.5f * Area::blockSize.x) << "a thin line first";
    until(2.05);
    EXPECT_NEAR(light->getScaleX() * screen.width, 4 * Area::blockSize.x, 0.01f) << "four tiles wide at 2.0 s";
    until(2.45);
    EXPECT_NE(light->getParent(), nullptr);
    until(2.55);
    EXPECT_EQ(light->getParent(), nullptr) << "gone at 2.5 s";
    light->release();
}

TEST_F(EffectsInPlay, ARemovedItemTouchesNothingAtOnceFadesAndIsDeletedAfterItsTime)
{
    const uint32_t item = Area::area().autoEntity("pillar", V3f(240, 100, 0));
    ASSERT_NE(item, 0u);
    ASSERT_NE(System::Ent::getCollision(item).category, 0u);
    Sprite* sprite = System::Ent::getRender(item).sprite;
    ASSERT_NE(sprite, nullptr);
    gx::Node* shine = gx::Node::create();
    sprite->addChild(shine);
    const auto before = Entity::count();

    Anims::removeItem(item, 0.5f);
    EXPECT_EQ(System::Ent::getCollision(item).category, 0u) << "it stops touching things at once";
    for (int i = 0; i < 15; ++i) {
        frame(1.0 / 60);
    }
    EXPECT_NEAR(sprite->getOpacity(), 128, 20) << "half way";
    EXPECT_NEAR(shine->getOpacity(), 128, 20);
    EXPECT_EQ(Entity::count(), before);
    for (int i = 0; i < 25; ++i) {
        frame(1.0 / 60);
    }
    EXPECT_EQ(Entity::count(), before - 1) << "deleted once faded";

    // Without a collision there is nothing to remove.
    const uint32_t bare = Area::area().autoEntity("pillar", V3f(300, 100, 0));
    Entity::removeComponent(CollisionComponent::cid, bare);
    Anims::removeItem(bare, 0.5f);
    for (int i = 0; i < 40; ++i) {
        frame(1.0 / 60);
    }
    EXPECT_EQ(System::Ent::getRender(bare).sprite->getOpacity(), 255);
    EXPECT_EQ(Entity::count(), before);
}

// One hit on a freshly made thing: a pillar (hard, 8 quarters), a tree
// (a plant that shakes) or a foe made from the pillar.
struct HitCase {
    const char* what;
    const char* tmpl;
    bool foe;
    uint64_t sourceCategory;
    int hp;      // the target's hit points (and most) before the blow
    int amount;  // the blow
    int sparks;  // spark bursts expected (size 8 from a sword)
    int smokes;
    bool jostles;
    bool sparkles;
    bool bleeds;
    double shake;  // the camera shake's length, 0 for none
};

class HitReactions : public EffectsInPlay {
protected:
    // Shown: what a hit draws takes numbers from the random table (ten
    // fewer over the reactions in a hidden scene), and the later reactions
    // would start from other numbers than the game's.
    void SetUp() override
    {
        EffectsInPlay::SetUp();
        if (_scene != nullptr) {
            _scene->setVisible(true);
        }
    }
    uint32_t target(const HitCase& c)
    {
        const uint32_t eid = Area::area().autoEntity(c.tmpl, V3f(120, 120, 0));
        EXPECT_NE(eid, 0u) << c.tmpl;
        System::Ent ent(eid);
        if (c.foe) {
            ent.collision->category = CollisionComponent::kFoe;
            ent.collision->baseCategory = CollisionComponent::kFoe;
        }
        ent.health->maxHp = c.hp;
        ent.health->hp = c.hp;
        ent.health->invincibleTimer = 0;
        return eid;
    }
    static uint32_t blow(uint64_t category)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(100, 120, 0)));
        Entity::addComponent(CollisionComponent::cid, eid,
                             new CollisionComponent(category, 0, V3f(10, 10, 10), 0, 0));
        return eid;
    }
    static const Lens::Shake* shake()
    {
        for (Lens::Effect* effect : Lens::getEffects()) {
            if (auto* s = dynamic_cast<Lens::Shake*>(effect)) {
                return s;
            }
        }
        return nullptr;
    }
};

TEST_F(HitReactions, EachKindOfTargetShowsItsOwnReaction)
{
    constexpr uint64_t kSword = CollisionComponent::kSword;
    constexpr uint64_t kHat = CollisionComponent::kTophat;
    const HitCase cases[] = {
        {"a pillar struck by a sword", "pillar", false, kSword, 8, -1, 1, 2, false, true, false, 0.309},
        {"a pillar broken by a sword still bursts", "pillar", false, kSword, 8, -8, 1, 2, false, true, false, 0.309},
        {"a weak pillar shakes nothing", "pillar", false, kSword, 4, -1, 1, 2, false, true, false, 0},
        {"a tree shakes and sheds, nothing else", "tree", false, kSword, 4, -1, 0, 0, true, false, false, 0},
        {"a foe bleeds and the camera shakes", "pillar", true, kSword, 8, -1, 0, 0, false, true, true, 0.2},
        {"a top hat's blow shakes no camera", "pillar", true, kHat, 8, -1, 0, 0, false, true, true, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(c.what);
        Lens::clearAll();
        Anims::takeEffects();
        const uint32_t eid = target(c);
        Sprite* sprite = System::Ent::getRender(eid).sprite;
        ASSERT_NE(sprite, nullptr);
        const unsigned before = getDrandIndex();
        const ssize_t children = sprite->getChildrenCount();
        ASSERT_TRUE(HealthSystem::changeHP(eid, c.amount, blow(c.sourceCategory)));
        const unsigned draws = (getDrandIndex() + 1024 - before) % 1024;
        EXPECT_EQ(sprite->isScheduled("jostle") || sprite->isScheduled("jostle2"), c.jostles);
        // A shaken plant sheds 6 to 9 leaves from its own sprite.
        const ssize_t leaves = sprite->getChildrenCount() - children;
        EXPECT_GE(leaves, c.jostles ? 6 : 0);
        EXPECT_LE(leaves, c.jostles ? 9 : 0);
        EXPECT_EQ(sprite->isScheduled("sparkle"), c.sparkles) << "the spark off the blow waits 0.1 s";
        EXPECT_EQ(Anims::countEffects("sparks"), 0) << "the burst comes a moment later";
        const std::vector<Anims::Effect> now = Anims::takeEffects();
        int drops = 0;
        for (const Anims::Effect& e : now) {
            drops += std::string(e.kind) == "blood" ? e.count : 0;
        }
        if (c.bleeds) {
            EXPECT_GE(drops, 3);
            EXPECT_LE(drops, 5);
            // The sword's hit-stop, the drop count, the splash size, three
            // per drop; a top hat stops no time.
            EXPECT_EQ(draws, (c.sourceCategory == kSword ? 1u : 0u) + 2u + 3u * static_cast<unsigned>(drops));
        } else {
            EXPECT_EQ(drops, 0);
        }
        const Lens::Shake* s = shake();
        EXPECT_EQ(s != nullptr, c.shake > 0);
        if (s != nullptr) {
            EXPECT_DOUBLE_EQ(s->duration, c.shake);
            EXPECT_FLOAT_EQ(s->strength, c.foe ? 0.707f : 0.5f);
        }

        for (int i = 0; i < 12; ++i) {
            frame(1.0 / 60);
        }
        int sparks = 0;
        int smokes = 0;
        for (const Anims::Effect& e : Anims::takeEffects()) {
            if (std::string(e.kind) == "sparks") {
                ++sparks;
                EXPECT_EQ(e.count, 8) << "a light thing throws 8";
                EXPECT_FLOAT_EQ(e.duration, 8.0f) << "a sword's sparks are long";
            }
            smokes += std::string(e.kind) == "smoke" ? 1 : 0;
        }
        EXPECT_EQ(sparks, c.sparks);
        EXPECT_EQ(smokes, c.smokes);
    }
    Lens::clearAll();
}

TEST_F(HitReactions, AHurtHeroSpillsCourageAndAFoesTouchShakesNoCamera)
{
    const uint32_t hero = GameScene::hero(0)->eid;
    Game::setMyPlayerEid(hero, 0);
    HealthComponent& health = *System::Ent(hero).health;
    health.invincibleTimer = 0;
    const int hp = health.hp;
    Lens::clearAll();
    Anims::takeEffects();
    ASSERT_TRUE(HealthSystem::changeHP(hero, -2, blow(CollisionComponent::kFoe)));
    EXPECT_EQ(health.hp, hp - 2);
    int courage = 0;
    for (const Anims::Effect& e : Anims::takeEffects()) {
        if (std::string(e.kind) == "courageExplosion") {
            ++courage;
            EXPECT_FLOAT_EQ(e.duration, 0.1f) << "0.05 s a quarter heart";
        }
    }
    EXPECT_EQ(courage, 1);
    EXPECT_EQ(shake(), nullptr) << "a foe's touch shakes no camera";
}

// The red corners of a hurt player, on the scene the game hangs from: a
// blow shows them at once and fades them, a low-health pulse fades them in
// first; each call takes a frame and a scale per corner.
TEST_F(EffectsInPlay, TheHurtCornersShowAtOnceOrFadeInThenGo)
{
    gx::Node* parent = Game::parent();
    GameLocal::setParent(_scene);
    const auto corners = [this] {
        std::vector<gx::Node*> found;
        for (gx::Node* child : _scene->getChildren()) {
            if (child->getGlobalZOrder() == 2001 && dynamic_cast<Sprite*>(child) != nullptr &&
                child->getColor() == gx::Color3B(32, 0, 0)) {
                found.push_back(child);
            }
        }
        return found;
    };
    struct Case {
        const char* what;
        float fadeIn;
        float fadeOut;
        int opacity;
        int atOnce;
        float peakAt;  // when it is at its height
    };
    const Case cases[] = {{"a blow", 0, 0.2f, 128, 128, 0}, {"a pulse", 0.6f, 0.4f, 96, 0, 0.6f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const unsigned before = getDrandIndex();
        Anims::hurt(c.fadeIn, c.fadeOut, c.opacity);
        EXPECT_EQ((getDrandIndex() + 1024 - before) % 1024, 8u);
        const std::vector<gx::Node*> four = corners();
        ASSERT_EQ(four.size(), 4u) << "made once, kept";
        const gx::Size win = gx::Director::getInstance()->getWinSize();
        for (size_t j = 0; j < four.size(); ++j) {
            auto* corner = static_cast<Sprite*>(four[j]);
            const gx::Vec2 anchor((j & 1) != 0 ? 1.0f : 0.0f, (j & 2) != 0 ? 1.0f : 0.0f);
            EXPECT_EQ(corner->getAnchorPoint(), anchor);
            EXPECT_EQ(corner->getPosition(), gx::Vec2(anchor.x * win.width, anchor.y * win.height));
            EXPECT_EQ(corner->isFlippedX(), (j & 1) != 0);
            EXPECT_EQ(corner->isFlippedY(), (j & 2) == 0);
            EXPECT_TRUE(corner->isVisible());
            EXPECT_EQ(corner->getOpacity(), c.atOnce);
        }
        if (c.peakAt > 0) {
            for (double t = 0; t < c.peakAt - 1e-6; t += 1.0 / 60) {
                frame(1.0 / 60);
            }
            EXPECT_NEAR(four[0]->getOpacity(), c.opacity, 6) << "at its height";
        }
        for (double t = 0; t < c.fadeOut * 0.5 - 1e-6; t += 1.0 / 60) {
            frame(1.0 / 60);
        }
        // Half way out, give or take the frame an action takes to start.
        EXPECT_GT(four[0]->getOpacity(), c.opacity / 4) << "half way out";
        EXPECT_LT(four[0]->getOpacity(), c.opacity * 3 / 4) << "half way out";
        EXPECT_TRUE(four[3]->isVisible());
        for (double t = 0; t < c.fadeOut * 0.5 + 0.05; t += 1.0 / 60) {
            frame(1.0 / 60);
        }
        for (gx::Node* corner : four) {
            EXPECT_FALSE(corner->isVisible()) << "hidden at the end";
        }
    }
    GameLocal::setParent(parent);
}

TEST_F(EffectsInPlay, AShadowsOffsetChangesAfterItsDelayToAWholeNumber)
{
    auto* shadow = static_cast<ShadowComponent*>(Entity::getComponent(ShadowComponent::cid, GameScene::hero(0)->eid));
    ASSERT_NE(shadow, nullptr);
    shadow->offsetY = 0;
    Anims::setShadowOffsetY(GameScene::hero(0)->eid, 3.9f, 0.25f);
    for (int i = 0; i < 12; ++i) {
        frame(1.0 / 60);
    }
    EXPECT_EQ(shadow->offsetY, 0) << "not before its time";
    for (int i = 0; i < 6; ++i) {
        frame(1.0 / 60);
    }
    EXPECT_EQ(shadow->offsetY, 3);
}

// A floor gives way everywhere but under a hero or a foe and on the four
// tiles beside them (a diagonal neighbour is not spared), and "tileFall"
// plays once however many tiles drop, and not at all when none does. (The
// sound layer drops a repeat within 0.15 s, so "once" here means one sound
// at the moment of the fall, not a later one per tile.)
TEST_F(EffectsInPlay, TheFloorFallsAwayFromHeroesAndFoesWithOneSound)
{
    Area& area = Area::area();
    int hx = 0;
    int hy = 0;
    Area::getTilePos(System::Ent::getPosition(GameScene::hero(0)->eid).pos, hx, hy);
    const uint32_t foe = Entity::create();
    const gx::Vec2 foeAt = Area::getTilePos(hx + 4, hy);
    Entity::addComponent(PositionComponent::cid, foe, new PositionComponent(V3f(foeAt.x, foeAt.y, 0)));
    Entity::addComponent(AIComponent::cid, foe, new AIComponent(kMoodAlert));
    Entity::addComponent(CollisionComponent::cid, foe,
                         new CollisionComponent(CollisionComponent::kFoe, 0, V3f(10, 10, 10), 0, 0));
    struct Tile {
        int dx;
        int dy;
        bool falls;
        uint32_t eid;
    };
    Tile tiles[] = {
        {0, 0, false, 0},   // under the hero
        {0, 1, false, 0},   // beside it
        {-1, 0, false, 0},  // beside it
        {1, 1, true, 0},    // diagonal: two steps away
        {-3, 0, true, 0},
        {2, 0, true, 0},    // two from the hero and two from the foe
        {3, 0, false, 0},   // beside the foe
        {4, 0, false, 0},   // under the foe
        {4, -1, false, 0},  // beside the foe
    };
    for (Tile& t : tiles) {
        ASSERT_TRUE(area.isValidPos(hx + t.dx, hy + t.dy));
        ASSERT_NE(Blocks::get(area.pos, hx + t.dx, hy + t.dy), 20) << "not fallen yet";
        t.eid = Entity::create();
        const gx::Vec2 at = Area::getTilePos(hx + t.dx, hy + t.dy);
        auto* render = new RenderComponent("Empty.png", 0, gx::Color3B::WHITE, at, false);
        Entity::addComponent(RenderComponent::cid, t.eid, render);
        ASSERT_NE(render->sprite, nullptr);
        render->sprite->setPosition(at);
        Entity::addComponent(NameComponent::cid, t.eid, new NameComponent("TestFloor"));
    }

    // The archive's sounds, which the play scene's search leaves out.
    gx::FileUtils::getInstance()->addSearchPath(unpackedArchive() + "/Assets/Sounds/");
    FMOD::StandIn::reset();
    FMOD::StandIn::allowDevice(false);
    FMOD::StandIn::useManualClock(true);
    Kit::startSoundEngine();
    FMOD::StandIn::recordCalls(true);
    const auto falls = [] {
        int n = 0;
        for (const std::string& call : FMOD::StandIn::calls()) {
            n += call.rfind("System::playSound TileFall", 0) == 0 ? 1 : 0;
        }
        return n;
    };
    Anims::groundDestroy("TestFloor", 0);
    EXPECT_EQ(falls(), 0) << "nothing asked, nothing dropped, no sound";
    Anims::groundDestroy("TestFloor", 99);
    EXPECT_EQ(falls(), 1) << "one sound for every tile that fell";
    for (int f = 0; f < 3; ++f) {
        frame(1.0 / 60);  // the tiles go with the next tick
    }
    for (const Tile& t : tiles) {
        SCOPED_TRACE(testing::Message() << t.dx << "," << t.dy);
        EXPECT_EQ(Blocks::get(area.pos, hx + t.dx, hy + t.dy) == 20, t.falls);
        EXPECT_EQ(Entity::getComponent(RenderComponent::cid, t.eid) == nullptr, t.falls);
    }
    Anims::groundDestroy("TestFloor", 99);
    EXPECT_EQ(falls(), 1) << "only spared tiles are left: no sound";
    FMOD::StandIn::recordCalls(false);
    Kit::endSoundEngine();
    FMOD::StandIn::reset();
}

// A reward's platform over one second: 60 steps down from 157.5 by 2.625,
// the last at 2.625, and only that step raises the tile under it.
TEST_F(EffectsInPlay, ThePlatformComesDownInSixtyStepsAndRaisesItsTileOnTheLast)
{
    Area& area = Area::area();
    int tx = 0;
    int ty = 0;
    Area::getTilePos(V2f(area.size.x / 2, area.size.y / 2), tx, ty);
    Blocks::setZ(area.pos, tx, ty, 1);  // low enough to rise by two
    const std::vector<unsigned> before = area.entities;
    Anims::itemPlatform(kItemLife, 1.0f);
    uint32_t platform = 0;
    for (const unsigned eid : area.entities) {
        if (std::find(before.begin(), before.end(), eid) == before.end() && System::Ent::getItem(eid).empty()) {
            platform = eid;
        }
    }
    ASSERT_NE(platform, 0u);
    const PositionComponent& position = System::Ent::getPosition(platform);
    std::vector<float> heights{position.pos.z};
    for (int f = 0; f < 80; ++f) {
        frame(1.0 / 60);
        if (position.pos.z != heights.back()) {
            heights.push_back(position.pos.z);
        }
        const bool landed = std::fabs(position.pos.z - 2.625f) < 1e-3f;
        EXPECT_EQ(Blocks::getZ(area.pos, tx, ty), landed ? 3 : 1) << "frame " << f;
    }
    ASSERT_EQ(heights.size(), 60u) << "157.5 and 59 steps below it";
    for (size_t i = 0; i < heights.size(); ++i) {
        EXPECT_NEAR(heights[i], 157.5f - 2.625f * static_cast<float>(i), 1e-3f) << i;
    }
    EXPECT_EQ(System::Ent::getRender(platform).zLayer, kZOrderLow) << "sunk into the floor";
}

// Courage zooms in only while the hero stands within a quarter of the
// area's size of its middle; near an edge it only hides the display.
TEST_F(EffectsInPlay, CourageZoomsInAwayFromTheEdgesAndAlwaysHidesTheDisplay)
{
    const uint32_t hero = GameScene::hero(0)->eid;
    const Area& area = Area::area();
    const auto zooms = [] {
        int n = 0;
        for (Lens::Effect* effect : Lens::getEffects()) {
            n += dynamic_cast<Lens::Zoom*>(effect) != nullptr ? 1 : 0;
        }
        return n;
    };
    struct Place {
        const char* what;
        int x;
        int y;
        bool zoom;
    };
    const Place places[] = {
        {"in the middle", area.centerX, area.centerY, true},
        {"a quarter off", area.centerX + area.quarterX, area.centerY - area.quarterY, true},
        {"by the west edge", 1, area.centerY, false},
        {"a tile past a quarter north", area.centerX, area.centerY + area.quarterY + 1, false},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        const gx::Vec2 at = Area::getTilePos(p.x, p.y);
        auto& position = Entity::getWritable<PositionComponent>(hero);
        position.pos = V3f(at.x, at.y, position.pos.z);
        position.lastPos = position.pos;
        Lens::clearEffects(false);
        GameScene::showHud(true);
        ASSERT_GT(Anims::courage(hero), 0.0f);
        EXPECT_EQ(zooms(), p.zoom ? 1 : 0);
        EXPECT_FALSE(GameScene::isHudVisible());
        for (int f = 0; f < 3 * 60; ++f) {
            frame(1.0 / 60);
        }
    }
    Lens::clearEffects(false);
}

// The shield's outlines show and fade from 170 to 90; raised again
// mid-fade they start again from 170; lowered they fade out and hide.
TEST_F(EffectsInPlay, AShieldFadesFrom170EachTimeItIsRaised)
{
    const uint32_t hero = GameScene::hero(0)->eid;
    std::vector<Sprite*> outlines;
    for (Sprite* s : System::Ent::getRender(hero).extraSprites) {
        if (s != nullptr && s->getTag() == Anims::kShieldTag) {
            outlines.push_back(s);
        }
    }
    ASSERT_EQ(outlines.size(), 3u);
    // Each outline's opacities over the next frames.
    const auto opacities = [&outlines](int frames) {
        std::vector<std::vector<int>> seen(outlines.size());
        for (int f = 0; f < frames; ++f) {
            frame(1.0 / 60);
            for (size_t i = 0; i < outlines.size(); ++i) {
                seen[i].push_back(outlines[i]->getOpacity());
            }
        }
        return seen;
    };
    const auto contains = [](const std::vector<int>& v, int x) { return std::find(v.begin(), v.end(), x) != v.end(); };
    Anims::enableShield(hero, true);
    for (const std::vector<int>& seen : opacities(4)) {
        EXPECT_TRUE(contains(seen, 170)) << "starts at 170";
    }
    for (const std::vector<int>& seen : opacities(20)) {
        EXPECT_LT(seen.back(), 150) << "fading";
        EXPECT_GT(seen.back(), 90);
    }
    Anims::enableShield(hero, true);
    for (const std::vector<int>& seen : opacities(4)) {
        EXPECT_TRUE(contains(seen, 170)) << "from 170 again";
    }
    for (const std::vector<int>& seen : opacities(60)) {
        EXPECT_EQ(seen.back(), 90);
    }
    for (Sprite* s : outlines) {
        EXPECT_TRUE(s->isVisible());
    }
    Anims::enableShield(hero, false);
    opacities(12);
    for (Sprite* s : outlines) {
        EXPECT_EQ(s->getOpacity(), 0);
        EXPECT_FALSE(s->isVisible());
    }
}

// A countdown of seven seconds shakes the camera at 0, 3 and 6 s in
// ceil(7 / 3) = 3 steps, step i with the strength 1 + 2i / 3 and a draw
// below 1, and stops with the countdown. (Later calls shake on a draw;
// from this place in the table all three do.)
TEST_F(EffectsInPlay, ACountdownShakesInThreeRisingStepsAndStopsWithIt)
{
    // The shakes pushed since the last look (finished ones leave the list).
    std::vector<std::pair<const Lens::Effect*, float>> seen;
    const auto newShakes = [&seen] {
        std::vector<std::pair<const Lens::Effect*, float>> now;
        std::vector<float> added;
        for (const Lens::Effect* effect : Lens::getEffects()) {
            if (const auto* shake = dynamic_cast<const Lens::Shake*>(effect)) {
                const std::pair<const Lens::Effect*, float> entry(effect, shake->strength);
                if (std::find(seen.begin(), seen.end(), entry) == seen.end()) {
                    added.push_back(shake->strength);
                }
                now.push_back(entry);
            }
        }
        seen = now;
        return added;
    };
    newShakes();
    const Kit::DrandIndexGuard from(4);
    RenderSystem::setCountdown(7);
    Anims::countdownShakes(7);
    std::vector<std::pair<int, float>> shakes;  // frame, strength
    for (const float strength : newShakes()) {
        shakes.emplace_back(0, strength);
    }
    ASSERT_EQ(shakes.size(), 1u) << "the first call always shakes";
    for (int f = 1; f <= 9 * 60 + 6; ++f) {
        if (f == 7 * 60) {
            RenderSystem::setCountdown(0);
        }
        frame(1.0 / 60);
        for (const float strength : newShakes()) {
            shakes.emplace_back(f, strength);
        }
    }
    ASSERT_EQ(shakes.size(), 3u) << "three steps, none after the countdown";
    EXPECT_EQ(shakes[2].first - shakes[1].first, 180);
    for (size_t i = 0; i < shakes.size(); ++i) {
        SCOPED_TRACE(i);
        // A new timer starts with the next frame, a frame or two late.
        EXPECT_NEAR(shakes[i].first, 180 * static_cast<int>(i), 3) << "every three seconds";
        const float rise = 1 + 2 * static_cast<float>(i) / 3;
        EXPECT_GE(shakes[i].second, rise);
        EXPECT_LT(shakes[i].second, rise + 1);
    }
    EXPECT_FALSE(GameScene::getMainLayer()->isScheduled("countdownShakes")) << "no countdown, no more calls";
    Lens::clearEffects(false);
}

}  // namespace
