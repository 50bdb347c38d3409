// The close's scenes that stand in real places: a real world (the seed the
// smoke tests start from) with the hero in its start area, the close begun
// as the last boss ends it and jumped to one scene, and the world read
// after that scene has staged itself. Which place each scene takes by the
// droidsmith count, and the tiles it changes there; the first scene in the
// area the close began in, and the star that ends it. Also the development
// switches that make an opening lead into the close or the ending.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ArchiveScene.h"
#include "CloseSteps.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_files.h"
#include "base/ValTree.h"
#include "actions/GXAnimation.h"
#include "scene/GXSpriteFrame.h"
#include "components/GearComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "flow/Flux.h"
#include "flow/Flux_phases.h"
#include "flow/Flux_testing.h"
#include "flow/Phase.h"
#include "fx/Lens.h"
#include "look/Profile.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "systems/MusicSystem.h"
#include "world/AreaPatterns.h"
#include "world/Blocks.h"
#include "world/World.h"
#include "scene/GXNode.h"
#include "text/GXLabel.h"

namespace {

constexpr char kCloseSeed[] = "BADGER";
constexpr int kCloseWidth = 420;
constexpr int kCloseHeight = 240;

// The cells of the area holding tile t.
std::vector<std::pair<int, int>> cellsOf(const V3i& area, TileType t)
{
    std::vector<std::pair<int, int>> cells;
    const Area& a = Area::area(area);
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (Blocks::is(area, x, y, t)) {
                cells.emplace_back(x, y);
            }
        }
    }
    return cells;
}

class CloseStaging : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(kCloseWidth, kCloseHeight, kCloseSeed);
        tickDrive().isActiveWindow = [] { return true; };
        _savedRoot = Kit::getGameRoot();
        Kit::setGameRoot(_root.path() + "/");
        _home = World::getPos();
        Area::createMainHero(10, 9);
        World::createArea();
        _hero = Game::getMyPlayerEid(0);
        ASSERT_NE(_hero, 0u);
    }
    void TearDown() override
    {
        endPlayLoop();
        Kit::setGameRoot(_savedRoot);
        ArchiveScene::TearDown();
    }

    PhaseOutro& stageStep(int droidsmith, int step) { return gltest::startCloseAtStep(_hero, droidsmith, step); }
    // The game's loop for that long, a step a frame.
    void run(double seconds)
    {
        if (!_looping) {
            Tick::scheduleUpdate(_scene);
            _looping = true;
        }
        for (double t = 0; t < seconds - 1e-9; t += Tick::kStep) {
            testsupport::fakeNow += Tick::kStep;
            gx::Director::getInstance()->mainLoop();
        }
    }
    static const std::string& heroAnimation(uint32_t eid) { return System::Ent(eid).render->animName; }
    static const Lens::Slide* lastSlide()
    {
        const Lens::Slide* found = nullptr;
        for (Lens::Effect* effect : Lens::getEffects()) {
            if (auto* slide = dynamic_cast<const Lens::Slide*>(effect)) {
                found = slide;
            }
        }
        return found;
    }
    bool _looping = false;

    testsupport::TempDir _root;
    std::string _savedRoot;
    V3i _home;
    uint32_t _hero = 0;
};

// With the droidsmith brought to five the smith's first scene is home and
// the second the ship's forge, with a figure set down beside the anvil;
// without, the first is the ship's systems room, emptied of figures but the
// one before its machines, its lamps lit, and the second is home.
TEST_F(CloseStaging, TheSmithsScenesTakeTheirPlacesByTheDroidsmith)
{
    const V3i systems = World::findPattern(10, kPatternShipSystems);
    const V3i forge = World::findPattern(-2, kPatternShipSmith);
    ASSERT_TRUE(systems.isValid());
    ASSERT_TRUE(forge.isValid());
    ASSERT_EQ(World::getStartPos(0), _home);
    ASSERT_FALSE(cellsOf(systems, kTileLamp).empty()) << "the room has lamps to light";

    const struct {
        int droidsmith;
        int step;
        const char* key;
        V3i place;
    } cases[] = {
        {5, 4, "smith", _home},
        {5, 6, "smith2", forge},
        {4, 4, "smith", systems},
        {4, 6, "smith2", _home},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + " with " + std::to_string(c.droidsmith));
        World::setPos(_home);
        const PhaseOutro& outro = stageStep(c.droidsmith, c.step);
        ASSERT_EQ(outro.scenes[static_cast<size_t>(c.step)], c.key);
        EXPECT_EQ(World::getPos(), c.place) << World::getPos().desc();
        EXPECT_TRUE(Area::area().active) << "the place is built";
        if (!(c.place == _home)) {
            EXPECT_FALSE(Area::area(_home).active) << "home is torn down";
        }
        Flux::forceEndPhase();
        Tick::clearFuncs();
        Area::area().deleteEntities();
    }

    const Area& room = Area::area(systems);
    EXPECT_EQ(cellsOf(systems, kTileNpc), (std::vector<std::pair<int, int>>{{room.width / 2, room.height / 2 - 4}}));
    for (const auto& [x, y] : cellsOf(systems, kTileLamp)) {
        EXPECT_EQ(Blocks::getData(systems, x, y), 1u) << "lamp at " << x << " " << y;
    }
    const Area& smithy = Area::area(forge);
    EXPECT_TRUE(Blocks::is(forge, smithy.width / 2 - 2, smithy.height / 2 - 1, kTileNpc));
}

// The bridge scene: the ship's bridge with its sky turned to water, its
// sconces gone and the mark set beside the helm.
TEST_F(CloseStaging, TheBridgeSceneDrownsTheSkyAndDarkensTheSconces)
{
    const V3i bridge = World::findPattern(-2, kPatternShipBridge);
    ASSERT_TRUE(bridge.isValid());
    size_t sky = 0;
    for (TileType t : *kTilesSky) {
        sky += cellsOf(bridge, t).size();
    }
    ASSERT_GT(sky, 0u) << "a bridge with a view";
    const size_t water = cellsOf(bridge, kTileWater).size();

    const PhaseOutro& outro = stageStep(5, 2);
    ASSERT_EQ(outro.scenes[2], "bridge");
    EXPECT_EQ(World::getPos(), bridge);
    for (TileType t : *kTilesSky) {
        EXPECT_TRUE(cellsOf(bridge, t).empty()) << "sky tile " << t << " left";
    }
    EXPECT_EQ(cellsOf(bridge, kTileWater).size(), water + sky);
    EXPECT_TRUE(cellsOf(bridge, kTileLightSconce).empty());
    const Area& a = Area::area(bridge);
    EXPECT_EQ(Blocks::getData(bridge, a.width / 2 + 5, a.height / 2 + 3), 1u);
}

// The first scene is the area the close began in: the camera drifts 40
// units towards the half of the area the hero stands in, the music's
// silence is 90 s, and the hero wakes 9.71 s in, not before.
TEST_F(CloseStaging, TheFirstSceneStaysInTheFinalAreaAndDriftsTowardsTheHero)
{
    const Area& area = Area::area();
    const float half = 0.5f * static_cast<float>(area.height) * Area::blockSize.y;
    const struct {
        float y;
        float drift;
    } cases[] = {{half + 8, 40}, {half - 8, -40}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.drift);
        System::Ent(_hero).position->pos.y = c.y;
        Flux::transition(World::getPos(), _hero, kFluxOutro);
        ASSERT_TRUE(Flux::is(kFluxOutro));
        EXPECT_EQ(World::getPos(), _home) << "no other area yet";
        EXPECT_DOUBLE_EQ(MusicSystem::getSilenceTimer(), 90);
        const Lens::Slide* slide = lastSlide();
        ASSERT_NE(slide, nullptr);
        EXPECT_EQ(slide->from, V3f(0, 0, 1));
        EXPECT_EQ(slide->to, V3f(0, c.drift, 1));
        Flux::forceEndPhase();
        Tick::clearFuncs();
        Lens::clearTemporaryEffects();
    }

    Flux::transition(World::getPos(), _hero, kFluxOutro);
    run(9.6);
    EXPECT_NE(heroAnimation(_hero), "wakeUp") << "awake before 9.71 s";
    run(0.3);
    EXPECT_EQ(heroAnimation(_hero), "wakeUp");
}

// The last scene is the opening's star without the date's title, lowered
// by 80 and sinking 100 more over three steps' time; its second step
// carries the same pictures on.
TEST_F(CloseStaging, TheLastSceneIsTheOpeningsStarLoweredAndSinking)
{
    PhaseOutro& outro = stageStep(5, 13);
    ASSERT_EQ(outro.scenes[13], "bellatrix");
    gx::Node* node = outro.sceneNode;
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getPosition(), gx::Vec2(0, -80));
    ASSERT_EQ(node->getChildrenCount(), 4u) << "the backdrop, the star and its two glows";
    for (gx::Node* child : node->getChildren()) {
        EXPECT_EQ(dynamic_cast<gx::Label*>(child), nullptr) << "a title";
    }
    gx::Node* first = node->getChildren().at(0);
    run(5.625 + 0.5);
    ASSERT_EQ(outro.sceneIndex, 15) << "into the last step";
    EXPECT_EQ(outro.sceneNode, node);
    EXPECT_EQ(node->getChildrenCount(), 4u);
    EXPECT_EQ(node->getChildren().at(0), first) << "not staged again";
    // 100 units over 16.875 s: about 36 after 6.125 s, in whole units.
    EXPECT_NEAR(node->getPositionY(), -80 - 100 * 6.125 / 16.875, 1.01);
}

// What the close's end starts: the ending, opening on its tenth of a
// second of black.
TEST_F(CloseStaging, TheEndingOpensOnATenthOfASecondOfBlack)
{
    ASSERT_TRUE(Flux::accepts(World::getPos(), kFluxEnding));
    Flux::transition(World::getPos(), _hero, kFluxEnding);
    run(3 * Tick::kStep);
    EXPECT_EQ(Flux::getType(), kFluxEnding);
    EXPECT_EQ(Flux::fluxPhase, kPhaseEnding);
    EXPECT_DOUBLE_EQ(Flux::fluxDuration, 0.1);
    Flux::forceEndPhase();
    Flux::fluxType = kFluxNone;
    Tick::clearFuncs();
}

// The profiles of the named kinds, read again from this test's archive when
// an earlier test of the run left them cached and emptied (an empty profile
// makes its kind without frames).
void readProfiles(const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        Profile* profile = Profile::get(name);
        if (profile->empty()) {
            ASSERT_TRUE(profile->loadProfile(name, ValTree())) << name;
        }
    }
}

// Whether the entity is there, wears the skin and plays an animation its
// profile draws for that skin (not the plain one the look-up falls back
// to), with every frame on a loaded sheet; says what it found when not.
testing::AssertionResult wearsSkin(uint32_t eid, const std::string& skin)
{
    const std::string name = eid == 0 ? std::string() : System::Ent::getName(eid).name;
    if (eid == 0) {
        return testing::AssertionFailure() << "no such entity";
    }
    const Profile* profile = System::Ent::getProfile(eid).profile;
    if (profile == nullptr || profile->empty() || Entity::getComponent(RenderComponent::cid, eid) == nullptr) {
        return testing::AssertionFailure() << name << " has no profile or no render component";
    }
    const RenderComponent& render = System::Ent::getRender(eid);
    if (render.skin != skin) {
        return testing::AssertionFailure() << name << " wears '" << render.skin << "'";
    }
    if (!profile->hasAnimation(render.animName, skin)) {
        return testing::AssertionFailure() << name << " plays '" << render.animName << "', which has no '" << skin
                                           << "' frames";
    }
    for (gx::AnimationFrame* frame : profile->getAnimation(render.animName, skin)->getFrames()) {
        if (frame->getSpriteFrame() == nullptr || frame->getSpriteFrame()->getTexture() == nullptr) {
            return testing::AssertionFailure() << name << ": a frame of '" << render.animName << skin
                                               << "' is on no loaded sheet";
        }
    }
    return testing::AssertionSuccess();
}

// The bridge's crew, made by its NPC tiles, is found by name and lies on the
// floor in its own lying frames, the navigator turned the other way; the
// consoles and the captain's chair show their dark frames.
TEST_F(CloseStaging, TheBridgeCrewLiesDownAndItsConsolesGoDark)
{
    readProfiles({"CaptainTusk", "Guildenstern", "Rosenbow", "ShipConsoleS", "ShipConsoleN", "ShipCaptainsChair",
                  "ShipCaptainsConsole"});
    stageStep(5, 2);
    ASSERT_EQ(World::getPos(), World::findPattern(-2, kPatternShipBridge));
    for (const char* name : {"CaptainTusk", "Guildenstern", "Rosenbow"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(wearsSkin(NameComponent::find(name, 0, 0), "-prone"));
    }
    for (const char* name : {"ShipConsoleS", "ShipConsoleN", "ShipCaptainsChair", "ShipCaptainsConsole"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(wearsSkin(NameComponent::find(name, 0, 0), "-off"));
    }
    const uint32_t navigator = NameComponent::find("Rosenbow", 0, 0);
    ASSERT_NE(navigator, 0u);
    EXPECT_TRUE(System::Ent::getRender(navigator).flipX);
}

// Without the droidsmith at five the smith's first scene is the ship's
// systems room, where every system cabinet stands switched off.
TEST_F(CloseStaging, TheSystemsRoomsCabinetsStandSwitchedOff)
{
    readProfiles({"ShipSystem"});
    stageStep(4, 4);
    ASSERT_EQ(World::getPos(), World::findPattern(10, kPatternShipSystems));
    std::vector<uint32_t> cabinets;
    NameComponent::findAll(cabinets, "ShipSystem", 0, 0);
    ASSERT_FALSE(cabinets.empty()) << "the room's system tiles made no cabinet the close can find";
    for (const uint32_t eid : cabinets) {
        EXPECT_TRUE(wearsSkin(eid, "-off"));
    }
}

}  // namespace
