// The whole road of a key, as a player meets it: a real key sent by the
// window system to the game's focused window, the keyboard listener, the
// input buffer, the game's own fixed step with every system, and the main
// hero made by the area walking east. The clock is stepped by hand, so one
// second of play is exactly sixty steps however slow the machine is.
// A game pad takes the same road from the game's step on: a pad plugged in
// for the first time (a test source, since none can be plugged into the
// display) gets its family's bindings, walks the hero, and shakes when the
// hero is hurt.
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <chrono>
#include <functional>
#include <string>

#include "GLStateFixture.h"
#include "area/Area.h"
#include "base/Kit_platform.h"
#include "base/ValTree.h"
#include "components/CollisionComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/PositionComponent.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "game/FakePads.h"
#include "game/AreaTestSupport.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "play/Input_testing.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "support/CapturedLog.h"
#include "support/HandClock.h"
#include "support/TestSupport.h"
#include "systems/HealthSystem.h"
#include "systems/InputSystem_testing.h"
#include "world/World_testing.h"

// GLFW's X11 window of a GLFW window (glfw3native.h needs headers we do not install).
extern "C" unsigned long glfwGetX11Window(GLFWwindow* window);

namespace {

constexpr uint32_t kRightArrow = 27;  // "keyRightArrow", right for player 0
constexpr float kHeroSpeed = 120;     // world units a second, from the profile below
const char* const kHeroProfile =
    "attributes\n"
    "\tinput\n\t\tflags  eight\n"
    "\tmove\n\t\tmask  static\n\t\tspeed  120,120,0\n\t\taccelDuration  0.001\n";

// "Focused": the suite runs alone, since a window another test shows takes
// the display's keyboard focus, and the game pauses itself without it.
class FocusedKeyToHero : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // A window another test of this program made may still be the one
        // the focus check remembers.
        Kit::onExit();
        testsupport::useHandClock(true);
        tickDrive() = TickDrive::game();
        Tick::clearFuncs();
        gametest::clearEntities();
        Input::clearBindings(0);
        Input::clearBindings(1);
        Input::doneSettingBindings();
        Input::resetHeldKeyCode();
        inputstate::reset();
        _savedBlock = Area::blockSize;
        gametest::setBlockSize(V3f(16, 16, 16));
        Area& area = gametest::addArea(V3i(1, 1, 1));
        worldstate::world.pos = area.pos;
        area.active = true;

        // The hero's profile is this test's; one cached before is given back.
        ValTree tree;
        tree.parseData(kHeroProfile);
        Profile* vod = Profile::get("Vod", tree);
        _savedProfile = ValTree();
        for (const ValTree* part : {&vod->getAttributes(), &vod->getBehavior()}) {
            if (!part->isNull()) {
                _savedProfile.addChild(*part);
            }
        }
        vod->loadProfile("Vod", tree);

        Kit::setFramebufferSize(gx::Size(0, 0));
        ASSERT_TRUE(GameScene::createScene(0));
        Sprites::dealloc(true);
        Sprites::alloc(32);
        Sprites::addChildren(GameScene::getMainLayer());
        Area::createMainHero(5, 5);
        _hero = Game::getMyPlayerEid(0);
        ASSERT_NE(_hero, 0u);

        gx::Scene* scene = gx::Scene::create();
        scene->addChild(GameScene::getMainScene());
        Tick::scheduleUpdate(scene);
        Input::createEventListener(scene);
        gx::Director::getInstance()->runWithScene(scene);
        gx::Director::getInstance()->mainLoop();  // the window is mapped
        focus();
        gx::Director::getInstance()->mainLoop();
    }

    void TearDown() override
    {
        // A test stopped between a key's press and release must not leave it
        // held on the display, where the window of the next test would hear
        // it repeat.
        keyAction("keyup");
        Tick::clearFuncs();
        gametest::clearEntities();
        inputstate::reset();
        Input::resetHeldKeyCode();
        Sprites::dealloc(true);
        GameScene::onExit();
        if (_savedProfile.hasChildren()) {
            Profile::get("Vod")->loadProfile("Vod", _savedProfile);
        }
        gametest::setBlockSize(_savedBlock);
        testsupport::useHandClock(false);
        tickDrive() = TickDrive::game();
        Kit::onExit();
        GLStateFixture::TearDown();
    }

    static std::string windowId()
    {
        auto* view = static_cast<gx::GLViewImpl*>(gx::Director::getInstance()->getOpenGLView());
        return std::to_string(glfwGetX11Window(view->getWindow()));
    }

    // The game pauses itself when its window loses the focus.
    static void focus() { ASSERT_EQ(testsupport::runCommand("xdotool windowfocus --sync " + windowId()), 0); }

    // A key action of xdotool on Right, sent to the game's window only, so
    // windows of tests running beside it hear nothing.
    static void keyAction(const char* action)
    {
        ASSERT_EQ(testsupport::runCommand(std::string("xdotool ") + action + " --delay 0 --window " + windowId() +
                                          " Right"),
                  0);
    }

    // The window system's events are read, without a frame, until the ones
    // looked for have reached the game.
    static bool waitFor(const std::function<bool()>& arrived)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (!arrived()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            glfwWaitEventsTimeout(0.01);
        }
        return true;
    }

    // Exactly n more steps: frames of a quarter step's time each, so that
    // no frame runs two.
    static void steps(int n)
    {
        const int until = Tick::getTick() + n;
        for (int frames = 0; Tick::getTick() < until && frames < 8 * n; ++frames) {
            testsupport::fakeNow += Tick::kStep / 4;
            gx::Director::getInstance()->mainLoop();
        }
    }

    float x() const { return Entity::get<PositionComponent>(_hero).pos.x; }

    uint32_t _hero = 0;
    V3f _savedBlock;
    ValTree _savedProfile;
};

TEST_F(FocusedKeyToHero, HoldingRightWalksTheHeroEastAtItsSpeedAndLettingGoStopsIt)
{
    ASSERT_EQ(Entity::get<MoveComponent>(_hero).speed.x, kHeroSpeed);
    const float travelPerStep = kHeroSpeed * Tick::kStep;
    const float start = x();

    keyAction("keydown");
    ASSERT_TRUE(waitFor([] { return Input::getHeldKeyCode() == kRightArrow; })) << "the key never arrived";
    EXPECT_EQ(x(), start) << "nothing moves between steps";
    const int firstTick = Tick::getTick();
    steps(60);
    ASSERT_EQ(Tick::getTick() - firstTick, 60);
    const float afterOneSecond = x();
    EXPECT_NEAR(afterOneSecond - start, kHeroSpeed * 1.0f, travelPerStep);

    // Let go and pressed again between two frames: the hero keeps walking,
    // missing only the step that sees the release.
    keyAction("keyup");
    ASSERT_TRUE(waitFor([] { return Input::getHeldKeyCode() == 0; })) << "the release never arrived";
    keyAction("keydown");
    ASSERT_TRUE(waitFor([] {
        const auto entry = inputstate::inputBuffer.find(kRightArrow);
        return entry != inputstate::inputBuffer.end() &&
               (entry->second & (inputstate::kPendingPress | inputstate::kPendingRelease)) ==
                   (inputstate::kPendingPress | inputstate::kPendingRelease);
    })) << "the key's release and press never arrived";
    steps(30);
    EXPECT_NEAR(x() - afterOneSecond, 29 * travelPerStep, travelPerStep / 2);
    EXPECT_TRUE(Entity::get<InputComponent>(_hero).isButtonDown(kButtonRight, false)) << "the key is down";

    keyAction("keyup");
    ASSERT_TRUE(waitFor([] { return Input::getHeldKeyCode() == 0; })) << "the release never arrived";
    steps(1);
    const float stopped = x();
    steps(30);
    EXPECT_EQ(x(), stopped) << "no further after the release step";
    EXPECT_NE(Flux::getType(), kFluxPause) << "the window kept the focus";
}

TEST_F(FocusedKeyToHero, TheInputLibraryStartsOnTheGameWindow)
{
    std::unique_ptr<JoystickSource> source = JoystickSource::createDesktop();
    ASSERT_TRUE(source->isAvailable()) << "the game's window is known";
    EXPECT_EQ(source->count(), 0) << "no pad on the display";
    JoystickSource::System system;
    ASSERT_TRUE(source->describeSystem(system)) << "an input system on the window";
    EXPECT_EQ(system.version, 0x010300u);
    EXPECT_EQ(system.name, "Linux");
    EXPECT_EQ(system.joysticks, 0);
    source.reset();

    const std::string log = gametest::capturedLog([] {
        gametest::restoreDesktopPads();
        Input::preTickControllers(Tick::kStep);
    });
    EXPECT_NE(log.find("OIS v1.3.0 Custom\n\tLinux\n\t0 joysticks\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Joystick 1"), std::string::npos) << log;
}

TEST_F(FocusedKeyToHero, AnUnboundPadGetsItsDefaultsWalksTheHeroAndShakesWhenItIsHurt)
{
    testsupport::TempDir root;
    const std::string savedPath = Game::getSavePath();
    Game::setSavePath(root.file("Saves.txt"));
    Game::getSaves().clear();
    inputtypes::reset();  // a player who has only used the pad
    gametest::FakePads pads;
    auto feedback = std::make_shared<gametest::RecordingFeedback>(std::vector<OIS::Effect::EType>{OIS::Effect::Constant});
    pads.add(0, "Microsoft X-Box 360 pad", 6, 1, 11, feedback);
    gametest::useFakePads(pads);

    steps(1);  // the game's step finds the pad
    const uint32_t pad = static_cast<uint32_t>(Controllers::get().getSlotHash(0)) << 16;
    ASSERT_NE(pad, 0u);
    EXPECT_EQ(Input::getBinding(pad | Controllers::kAxisFirst), Binding(kButtonRight, 0)) << "stick right";
    const std::string saved = testsupport::readFile(root.file("Saves.txt"));
    EXPECT_NE(saved.find("axis1+  right,0"), std::string::npos) << saved;
    EXPECT_NE(saved.find("inverted  axis3-,axis6-"), std::string::npos) << saved;

    const float travelPerStep = kHeroSpeed * Tick::kStep;
    const float start = x();
    pads.states[0].axes[0] = 30000;
    steps(60);
    EXPECT_NEAR(x() - start, kHeroSpeed * 1.0f, travelPerStep) << "as the arrow key walks it";
    EXPECT_EQ(Input::getInputType(), kInputXbox360) << "the pad is the device in use";
    pads.states[0].axes[0] = 0;
    steps(1);
    const float stopped = x();
    steps(10);
    EXPECT_EQ(x(), stopped);

    // A blow from a foe: sustain 0.25 s and fade 0.25 s at strength 0.625,
    // up to half of it taken off at random each step.
    if (Entity::getComponent(HealthComponent::cid, _hero) == nullptr) {
        Entity::addComponent(HealthComponent::cid, _hero, new HealthComponent(40, 40, 0, 0, 0));
    }
    const uint32_t foe = Entity::create();
    Entity::addComponent(PositionComponent::cid, foe, new PositionComponent(Entity::get<PositionComponent>(_hero).pos));
    Entity::addComponent(CollisionComponent::cid, foe,
                         new CollisionComponent(CollisionComponent::kFoe, 0, V3f(10, 10, 10), 0, 0));
    ASSERT_TRUE(HealthSystem::changeHP(_hero, -2, foe));
    ASSERT_EQ(Input::getRumbles().size(), 1u);
    steps(40);
    const std::vector<gametest::FeedbackCall>& calls = feedback->calls;
    ASSERT_NEAR(static_cast<double>(calls.size()), 30, 1) << "half a second";
    EXPECT_EQ(calls.front().op, "upload");
    EXPECT_EQ(calls.back().op, "remove");
    for (size_t i = 0; i < 14; ++i) {
        EXPECT_GE(calls[i].level, 3125) << i;
        EXPECT_LE(calls[i].level, 6250) << i;
    }
    EXPECT_LT(calls[calls.size() - 2].level, 600) << "faded out";
    EXPECT_TRUE(Input::getRumbles().empty());
    gametest::restoreDesktopPads();
    Game::getSaves().clear();
    Game::setSavePath(savedPath);
}

}  // namespace
