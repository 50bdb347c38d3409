/*
 * Runs the director, the application loop and scenes frame by frame on a test view. Scenes,
 * actions and callbacks write to one shared log, and its order shows what a frame or a scene
 * switch did and when. Time comes from a clock the tests move by hand, so frame deltas are known.
 * Since end() takes effect in the next mainLoop, tests that drive frames themselves mostly finish
 * with both calls, which leaves a fresh director for the next test. The remaining tests cover the
 * application's interval, language and URL opening, and the console's log forwarding.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <unistd.h>
#include <string>
#include <vector>

#include "actions/GXAction.h"
#include "actions/GXActionManager.h"
#include "actions/GXTransition.h"
#include "platform/GXApplication.h"
#include "platform/GXFileUtils-linux.h"
#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "runtime/GXScheduler.h"
#include "scene/GXScene.h"
#include "support/Owned.h"
#include "support/TestGLView.h"
#include "support/TestSupport.h"

namespace {

using gx::Director;
using testsupport::TestGLView;

// Points at the running fixture's log and is null otherwise, so a notice sent outside a
// DirectorTest is dropped instead of reaching a vector that is gone.
std::vector<std::string>* g_log = nullptr;

void note(const std::string& line)
{
    if (g_log != nullptr) {
        g_log->push_back(line);
    }
}

// A scene that writes its enter and exit notices to the log.
class LoggingScene : public gx::Scene {
public:
    static LoggingScene* create(const std::string& name)
    {
        auto* scene = new LoggingScene(name);
        scene->init();
        scene->autorelease();
        return scene;
    }
    void onEnter() override
    {
        // Each override notes its line before calling the base class, so anything the base call
        // triggers is logged after it.
        note(_label + ".onEnter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override
    {
        note(_label + ".onEnterTransitionDidFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override
    {
        note(_label + ".onExitTransitionDidStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override
    {
        note(_label + ".onExit");
        Scene::onExit();
    }
    void cleanup() override
    {
        note(_label + ".cleanup");
        Scene::cleanup();
    }

protected:
    explicit LoggingScene(std::string label) : _label(std::move(label)) {}
    std::string _label;
};

// A transition without any effect of its own. It lets the director meet a TransitionScene as the
// incoming and then as the outgoing scene, where the switch must send no notices itself.
class FakeTransition : public gx::TransitionScene {
public:
    static FakeTransition* create()
    {
        auto* scene = new FakeTransition();
        scene->init();
        scene->autorelease();
        return scene;
    }
};

// An application whose launch attaches a test view and runs a first scene.
class TestApp : public gx::Application {
public:
    // The count goes to the test view: with 3, run() ends after three frames, while with -1 the
    // loop goes on until the game calls end().
    explicit TestApp(int frames) : _frames(frames) {}
    // The view is still null when the launch was refused or run() was never called, so the release
    // has to accept null.
    ~TestApp() override { GX_SAFE_RELEASE(view); }
    bool applicationDidFinishLaunching() override
    {
        // Set before the check, so a test can tell a refused launch from one that was never
        // attempted.
        launched = true;
        if (!launch) {
            return false;
        }
        view = TestGLView::create(_frames);
        view->retain();  // kept for the test to inspect after run()
        // The view is attached before onLaunch is called, so a scene started there already has a
        // view.
        Director::getInstance()->setOpenGLView(view);
        if (onLaunch) {
            onLaunch();
        }
        return true;
    }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}

    bool launch = true;
    bool launched = false;
    TestGLView* view = nullptr;
    std::function<void()> onLaunch;

private:
    int _frames;
};

// A controllable wall clock for the frame timing.
struct timeval g_now = {1000, 0};
// While false, fakeClock reports failure and leaves the caller's time untouched.
bool g_clockWorks = true;
bool fakeClock(struct timeval* now)
{
    if (!g_clockWorks) {
        return false;
    }
    *now = g_now;
    return true;
}
// Moves the clock by a positive or negative amount and keeps tv_usec between 0 and 999999. From
// 300000, a step of 2000000 gives a total of 2300000: two more seconds and 300000 again.
void advance(long microseconds)
{
    long total = g_now.tv_usec + microseconds;
    g_now.tv_sec += total / 1000000;
    g_now.tv_usec = total % 1000000;
    // Division and remainder round toward zero, so a negative total needs a borrow. From 100000, a
    // step of -200000 leaves a remainder of -100000 and no change in seconds; this turns it into
    // 900000 and one second less.
    if (g_now.tv_usec < 0) {
        g_now.tv_usec += 1000000;
        g_now.tv_sec -= 1;
    }
}

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_log = &log;
        // The clock variables are globals that outlive a test, so each test starts again at 1000 s
        // with a working clock.
        g_now = {1000, 0};
        g_clockWorks = true;
        Director::setClock(fakeClock);
    }
    void TearDown() override
    {
        Director::setClock(nullptr);
        // The log is a member of the fixture and dies with it, so the global pointer must be
        // cleared first.
        g_log = nullptr;
    }
    std::vector<std::string> log;
};

// Counts its destructions.
struct Probe : gx::Ref {
    explicit Probe(int* deaths) : _deaths(deaths) {}
    ~Probe() override { ++*_deaths; }
    int* _deaths;
};

TEST_F(DirectorTest, RunLoopsUntilTheViewClosesThenTearsDownOnce)
{
    int deaths = 0;
    int frames = 0;
    {
        TestApp app(3);
        app.onLaunch = [&] {
            Director::getInstance()->runWithScene(LoggingScene::create("a"));
            Director::getInstance()->getScheduler()->schedulePerFrame(
                [&](float) {
                    ++frames;
                    (new Probe(&deaths))->autorelease();  // gone at the end of its frame
                },
                &frames, 0, false);
        };
        // A stand-in file access, to see the tear-down replace it.
        struct CountingFiles : gx::FileUtilsLinux {
            explicit CountingFiles(int* gone) : _gone(gone) {}
            ~CountingFiles() override { ++*_gone; }
            int* _gone;
        };
        int filesGone = 0;
        auto* files = new CountingFiles(&filesGone);
        ASSERT_TRUE(files->init());
        // The object is neither autoreleased nor released in this test; the delegate slot takes
        // over its creation reference, and the tear-down must give it up.
        gx::FileUtils::setDelegate(files);
        // Launch, three frames and the tear-down are all over when run() returns, so the checks
        // below look at the finished state. The view is still readable because TestApp retained
        // it.
        EXPECT_EQ(app.run(), 0);
        ASSERT_NE(app.view, nullptr);
        EXPECT_EQ(app.view->swaps, 3);
        // The director polls once per frame, the loop once more after it.
        EXPECT_EQ(app.view->polls, 6);
        // The view's end must be reached once, although both the closing of the view and the end
        // of the loop lead towards a tear-down.
        EXPECT_EQ(app.view->ends, 1);
        EXPECT_EQ(frames, 3);
        EXPECT_EQ(deaths, 3);
        // There is no a.onExitTransitionDidStart here: the tear-down sends exit and cleanup alone,
        // while a scene switch sends all three.
        EXPECT_EQ(log, (std::vector<std::string>{"a.onEnter", "a.onEnterTransitionDidFinish", "a.onExit",
                                                  "a.cleanup"}));
        // The tear-down drops the file access with the rest of the services.
        EXPECT_EQ(filesGone, 1);
        // A fresh director after the old one was destroyed.
        Director* second = Director::getInstance();
        // A new director may be allocated at the old one's address, so its state is what tells
        // them apart: it has neither the old view nor a running scene.
        EXPECT_NE(second->getOpenGLView(), app.view);
        EXPECT_EQ(second->getRunningScene(), nullptr);
        // Asking for the instance created a new director, which has to be torn down as well before
        // the next test.
        second->end();
        second->mainLoop();
    }
}

TEST_F(DirectorTest, LaunchThatFailsRunsNoFrame)
{
    TestApp app(3);
    app.launch = false;
    // A refused launch is not reported as an error: run() still returns 0.
    EXPECT_EQ(app.run(), 0);
    EXPECT_TRUE(app.launched);
    EXPECT_EQ(app.view, nullptr);
}

TEST_F(DirectorTest, EndFromTheGameTearsDownAtTheNextFrameWithoutASecondTearDown)
{
    TestApp app(-1);
    int frames = 0;
    app.onLaunch = [&] {
        Director::getInstance()->runWithScene(LoggingScene::create("a"));
        Director::getInstance()->getScheduler()->schedulePerFrame(
            [&](float) {
                if (++frames == 2) {
                    // Called in the middle of frame 2, which still runs to its buffer swap. The
                    // tear-down waits for the next main loop, so the callback is not reached a
                    // third time, and the counts below are 2 swaps and 1 end.
                    Director::getInstance()->end();
                }
            },
            &frames, 0, false);
    };
    EXPECT_EQ(app.run(), 0);
    EXPECT_EQ(frames, 2);
    EXPECT_EQ(app.view->swaps, 2);
    EXPECT_EQ(app.view->ends, 1);
}

TEST_F(DirectorTest, DeltaTimeIsZeroAfterEveryRestartOfTheClock)
{
    // The application object has to exist although it is not run, because the director passes
    // interval changes on to it; the 33 ms checked at the end comes from there.
    TestApp app(-1);  // no run(): frames are driven by hand
    Director* director = Director::getInstance();
    director->setOpenGLView(TestGLView::create(-1));
    std::vector<float> deltas;
    director->getScheduler()->schedulePerFrame([&](float dt) { deltas.push_back(dt); }, &deltas, 0, false);

    director->runWithScene(LoggingScene::create("a"));
    director->mainLoop();  // first frame after a start: 0
    advance(500000);
    director->mainLoop();  // 0.5
    // The clock goes from 1000.5 to 1000.3, and the difference of -0.2 is reported as 0.
    advance(-200000);
    director->mainLoop();  // the clock stepped backwards: 0
    // The earlier reading became the new reference, so 1000.3 to 1002.3 gives 2.0. Had the
    // director kept 1000.5, the delta would be 1.8.
    advance(2000000);
    director->mainLoop();  // a long stall: 2 s, no limit
    director->setAnimationInterval(1 / 30.0f);
    // Without a restart of the clock this would show up as 0.1 in the next delta; the same holds
    // for the step after resume().
    advance(100000);
    director->mainLoop();  // interval changed while started: 0
    director->pause();
    director->resume();
    advance(100000);
    director->mainLoop();  // after resume: 0
    g_clockWorks = false;
    director->mainLoop();  // a failed clock read: 0
    g_clockWorks = true;

    // One delta for each mainLoop: a failed clock read or a backward step gives a delta of 0 but
    // does not skip the update.
    ASSERT_EQ(deltas.size(), 7u);
    EXPECT_FLOAT_EQ(deltas[0], 0.0f);
    EXPECT_NEAR(deltas[1], 0.5f, 1e-6);
    EXPECT_FLOAT_EQ(deltas[2], 0.0f);
    EXPECT_NEAR(deltas[3], 2.0f, 1e-6);
    EXPECT_FLOAT_EQ(deltas[4], 0.0f);
    EXPECT_FLOAT_EQ(deltas[5], 0.0f);
    EXPECT_FLOAT_EQ(deltas[6], 0.0f);
    EXPECT_EQ(app.getAnimationIntervalMilliseconds(), 33);
    director->end();
    director->mainLoop();
}

// An action that notes when it is stepped.
class NoteAction : public gx::Action {
public:
    static NoteAction* create()
    {
        auto* action = new NoteAction();
        action->autorelease();
        return action;
    }
    // Never done, so the action stays with its scene and is stepped in every frame that is not
    // paused.
    bool isDone() const override { return false; }
    void step(float) override { note("action"); }
};

TEST_F(DirectorTest, FrameRunsActionsThenUpdatesThenTimersThenQueuedFunctionsBetweenItsEvents)
{
    TestApp app(-1);
    Director* director = Director::getInstance();
    director->setOpenGLView(TestGLView::create(-1));
    auto* scene = LoggingScene::create("a");
    director->runWithScene(scene);
    // The first frame makes the scene enter; its notices are cleared so that they do not mix with
    // the frame order.
    director->mainLoop();
    log.clear();

    auto* dispatcher = director->getEventDispatcher();
    for (const char* name : {Director::EVENT_BEFORE_UPDATE, Director::EVENT_AFTER_UPDATE, Director::EVENT_AFTER_VISIT,
                             Director::EVENT_AFTER_DRAW}) {
        // The listener outlives this loop, so it captures its own copy of the name.
        std::string text = name;
        dispatcher->addCustomEventListener(name, [text](gx::EventCustom*) { note(text); });
    }
    auto* scheduler = director->getScheduler();
    int target = 0;
    scheduler->schedulePerFrame([](float) { note("update"); }, &target, -1, false);
    // An interval of 0 fires in every frame, but the first frame after scheduling just starts the
    // timer. That is why one more frame runs, and the log is cleared again, before the order is
    // compared.
    scheduler->schedule([](float) { note("timer"); }, &target, 0, false, "t");
    scene->runAction(NoteAction::create());
    director->mainLoop();  // starts the timer
    log.clear();
    // Queued after that warm-up frame, because a queued function would already have been used up
    // by it.
    scheduler->performFunctionInMainThread([] { note("queued"); });
    director->mainLoop();
    // The action comes before the update callback even though that one was scheduled with -1, and
    // the queued function runs after the timers but still before the after-update event.
    EXPECT_EQ(log, (std::vector<std::string>{"director_before_update", "action", "update", "timer", "queued",
                                              "director_after_update", "director_after_visit",
                                              "director_after_draw"}));

    // Paused: no update, no update events, but the frame is still drawn.
    log.clear();
    int swaps = static_cast<TestGLView*>(director->getOpenGLView())->swaps;
    director->pause();
    director->mainLoop();
    EXPECT_EQ(log, (std::vector<std::string>{"director_after_visit", "director_after_draw"}));
    EXPECT_EQ(static_cast<TestGLView*>(director->getOpenGLView())->swaps, swaps + 1);
    director->end();
    director->mainLoop();
}

TEST_F(DirectorTest, SceneSwitchesSendNoticesInOrder)
{
    TestApp app(-1);
    Director* director = Director::getInstance();
    director->setOpenGLView(TestGLView::create(-1));
    director->runWithScene(LoggingScene::create("a"));
    director->mainLoop();

    log.clear();
    // The call only sets the pending scene; the notices come during the next mainLoop. The old
    // scene finishes leaving, cleanup included, before the new one enters.
    director->replaceScene(LoggingScene::create("b"));
    director->mainLoop();
    EXPECT_EQ(log, (std::vector<std::string>{"a.onExitTransitionDidStart", "a.onExit", "a.cleanup", "b.onEnter",
                                              "b.onEnterTransitionDidFinish"}));

    // A pushed scene does not clean up the one below; popping back does.
    log.clear();
    director->pushScene(LoggingScene::create("c"));
    director->mainLoop();
    EXPECT_EQ(log, (std::vector<std::string>{"b.onExitTransitionDidStart", "b.onExit", "c.onEnter",
                                              "c.onEnterTransitionDidFinish"}));
    log.clear();
    director->popScene();
    director->mainLoop();
    // b enters again as the same object, which works because it was not cleaned up when c was
    // pushed. c is cleaned up, as it leaves the stack for good.
    EXPECT_EQ(log, (std::vector<std::string>{"c.onExitTransitionDidStart", "c.onExit", "c.cleanup", "b.onEnter",
                                              "b.onEnterTransitionDidFinish"}));

    // Replacing with the pending scene changes nothing.
    log.clear();
    auto* d = LoggingScene::create("d");
    director->replaceScene(d);
    director->replaceScene(d);
    director->mainLoop();
    // Five lines make exactly one switch: three from b as it leaves and two from d as it enters.
    EXPECT_EQ(log.size(), 5u);

    // A transition runs the scenes' notices itself: the switch sends none.
    log.clear();
    director->replaceScene(FakeTransition::create());
    director->mainLoop();
    // Even d's exit and cleanup notices are missing here, and FakeTransition does not log its own.
    EXPECT_TRUE(log.empty());
    director->replaceScene(LoggingScene::create("e"));
    director->mainLoop();
    EXPECT_EQ(log, (std::vector<std::string>{}));  // entering from a transition: no onEnter from the switch
    director->end();
    director->mainLoop();
}

TEST_F(DirectorTest, SceneStackLevels)
{
    TestApp app(-1);
    Director* director = Director::getInstance();
    director->setOpenGLView(TestGLView::create(-1));
    director->runWithScene(LoggingScene::create("a"));
    // Both pushes happen before a frame has run, so c, the last one pushed, is the only scene that
    // enters in the first mainLoop.
    director->pushScene(LoggingScene::create("b"));
    director->pushScene(LoggingScene::create("c"));
    director->mainLoop();
    EXPECT_EQ(director->getSceneStackSize(), 3u);
    director->popToSceneStackLevel(3);  // at or above the size: nothing
    EXPECT_EQ(director->getSceneStackSize(), 3u);

    log.clear();
    director->popToRootScene();
    director->mainLoop();
    // The stack is down to the root, but b and c left it in different ways, as the log shows.
    EXPECT_EQ(director->getSceneStackSize(), 1u);
    // b never ran, so it is only cleaned up; c leaves through the switch.
    EXPECT_EQ(log, (std::vector<std::string>{"b.cleanup", "c.onExitTransitionDidStart", "c.onExit", "c.cleanup",
                                              "a.onEnter",
                                              "a.onEnterTransitionDidFinish"}));

    // Popping the last scene ends the director at the next main loop.
    auto view = testsupport::retained(static_cast<TestGLView*>(director->getOpenGLView()));
    director->popScene();
    director->mainLoop();
    EXPECT_EQ(view->ends, 1);
}

TEST_F(DirectorTest, RestartDrawsNothingUntilAnimationStarts)
{
    TestApp app(-1);
    Director* director = Director::getInstance();
    auto* view = TestGLView::create(-1);
    director->setOpenGLView(view);
    director->runWithScene(LoggingScene::create("a"));
    director->mainLoop();
    EXPECT_EQ(view->swaps, 1);
    director->restart();
    // The restart is carried out here, at the next main loop, and leaves the animation stopped.
    director->mainLoop();  // rebuilds
    director->mainLoop();  // stopped: nothing
    EXPECT_EQ(view->swaps, 1);
    // Running a scene starts the animation again. The view stayed attached across the restart: it
    // is not set a second time, and its swap count goes on from 1 to 2.
    director->runWithScene(LoggingScene::create("b"));
    director->mainLoop();
    EXPECT_EQ(view->swaps, 2);
    director->end();
    director->mainLoop();
}

TEST_F(DirectorTest, StoppedAnimationStoresIntervalWithoutTellingTheApplication)
{
    TestApp app(-1);
    Director* director = Director::getInstance();
    // 1/60 s is 16.67 ms, which the application stores as 16.
    app.setAnimationInterval(1 / 60.0f);
    director->stopAnimation();
    // While stopped, the director keeps the new interval to itself: it reads back as 0.25 while
    // the application still has 16 ms. startAnimation() then passes it on, giving 250.
    director->setAnimationInterval(0.25f);
    EXPECT_FLOAT_EQ(director->getAnimationInterval(), 0.25f);
    EXPECT_EQ(app.getAnimationIntervalMilliseconds(), 16);
    director->startAnimation();
    EXPECT_EQ(app.getAnimationIntervalMilliseconds(), 250);
    director->end();
    director->mainLoop();
}

TEST_F(DirectorTest, NotificationNodeSetAgainStaysAliveAndRunning)
{
    Director* director = Director::getInstance();
    auto* node = gx::Node::create();
    director->setNotificationNode(node);
    gx::PoolManager::getInstance()->getCurrentPool()->clear();  // the director holds the only reference
    EXPECT_EQ(node->getReferenceCount(), 1u);
    // The director holds the only reference, so releasing the old node before retaining the new
    // one would destroy it here. The count must also not climb to 2.
    director->setNotificationNode(node);
    EXPECT_EQ(director->getNotificationNode(), node);
    EXPECT_EQ(node->getReferenceCount(), 1u);
    // Setting the same node again must not leave it exited.
    EXPECT_TRUE(node->isRunning());
    director->setNotificationNode(nullptr);
    EXPECT_EQ(director->getNotificationNode(), nullptr);
    director->end();
    director->mainLoop();
}

TEST_F(DirectorTest, MatrixStacksPushLoadAndPop)
{
    Director* director = Director::getInstance();
    using gx::MATRIX_STACK_TYPE;
    gx::Mat4 translate;
    gx::Mat4::createTranslation(1, 2, 3, &translate);
    // The push gives the load below an entry of its own, so the pop at the end uncovers the
    // untouched identity matrix.
    director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, translate);
    // Multiplying by the identity keeps every float exact, which is what allows the comparison
    // byte by byte.
    director->multiplyMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION, gx::Mat4::IDENTITY);
    EXPECT_EQ(std::memcmp(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION).m, translate.m, sizeof(translate.m)), 0);
    EXPECT_TRUE(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW).isIdentity());
    director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION);
    EXPECT_TRUE(director->getMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_PROJECTION).isIdentity());
    // An unknown stack reads as the model-view top and ignores writes.
    director->loadMatrix(static_cast<MATRIX_STACK_TYPE>(7), translate);
    // Had the write not been ignored, the translation would show up here, as the read falls back
    // to the model-view stack.
    EXPECT_TRUE(director->getMatrix(static_cast<MATRIX_STACK_TYPE>(7)).isIdentity());
    director->end();
    director->mainLoop();
}

TEST(Application, AnimationIntervalInWholeMilliseconds)
{
    struct App : gx::Application {
        bool applicationDidFinishLaunching() override { return false; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } app;
    // Fractions are cut, not rounded: 1/60 s is 16.67 ms and gives 16, and 1/144 s is 6.94 ms and
    // gives 6.
    const std::pair<float, long long> cases[] = {{1 / 60.0f, 16}, {1 / 30.0f, 33}, {0.25f, 250}, {1 / 144.0f, 6}};
    for (const auto& c : cases) {
        app.setAnimationInterval(c.first);
        EXPECT_EQ(app.getAnimationIntervalMilliseconds(), c.second) << c.first;
    }
    // Constructing an application is enough to make it the instance; nothing registers it
    // separately.
    EXPECT_EQ(gx::Application::getInstance(), &app);
}

TEST(Application, LanguageFromTheEnvironment)
{
    struct App : gx::Application {
        bool applicationDidFinishLaunching() override { return false; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } app;
    struct Case {
        const char* lang;
        gx::LanguageType type;
        const char* code;
    };
    // The code is the first two characters of LANG, whatever they are, so "C.UTF-8" gives "C.".
    // The type is found separately: "de.UTF-8" has the code "de" but falls back to English, while
    // plain "pt" is recognised.
    const Case cases[] = {{"fr_FR.UTF-8", gx::LanguageType::FRENCH, "fr"}, {"zh_CN", gx::LanguageType::CHINESE, "zh"},
                          {"pt", gx::LanguageType::PORTUGUESE, "pt"},      {"C", gx::LanguageType::ENGLISH, "C"},
                          {"C.UTF-8", gx::LanguageType::ENGLISH, "C."},    {"de.UTF-8", gx::LanguageType::ENGLISH, "de"},
                          {"bg_BG", gx::LanguageType::BULGARIAN, "bg"}};
    for (const Case& c : cases) {
        setenv("LANG", c.lang, 1);
        EXPECT_EQ(app.getCurrentLanguage(), c.type) << c.lang;
        EXPECT_STREQ(app.getCurrentLanguageCode(), c.code) << c.lang;
    }
    // Without LANG the code is "en", which differs from the "C" that a plain C locale gives.
    unsetenv("LANG");
    EXPECT_EQ(app.getCurrentLanguage(), gx::LanguageType::ENGLISH);
    EXPECT_STREQ(app.getCurrentLanguageCode(), "en");
}

TEST(Application, OpenURLPassesTheAddressAsOneArgumentWithoutAShell)
{
    struct App : gx::Application {
        bool applicationDidFinishLaunching() override { return false; }
        void applicationDidEnterBackground() override {}
        void applicationWillEnterForeground() override {}
    } app;
    testsupport::TempDir dir;
    // A stand-in opener that records its arguments, one per line.
    testsupport::writeFile(dir.file("xdg-open"),
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> \"" + dir.file("args") +
                               "\"; done\n[ \"$1\" != \"https://fail.invalid/\" ]\n");
    ASSERT_EQ(testsupport::runCommand("chmod +x '" + dir.file("xdg-open") + "'"), 0);
    std::string oldPath = std::getenv("PATH");
    setenv("PATH", (dir.path() + ":" + oldPath).c_str(), 1);

    // The blank, ";", "&" and "$(id)" all mean something to a shell. If one saw this text, it
    // would cut the address apart and run touch, creating the file checked for below.
    const std::string tricky = "https://example.invalid/a b;touch " + dir.file("pwned") + "&x=$(id)";
    EXPECT_TRUE(app.openURL(tricky));
    // One line in the file means one argument; an address split at the blank would have left two
    // or more.
    EXPECT_EQ(testsupport::readFile(dir.file("args")), tricky + "\n");
    // The script's last test is false for this address, so it exits with a failure status, and
    // openURL turns that into false.
    EXPECT_FALSE(app.openURL("https://fail.invalid/"));  // the opener's failure is reported
    EXPECT_FALSE(app.openURL("file:///etc/passwd"));
    EXPECT_FALSE(app.openURL("javascript:alert(1)"));
    EXPECT_NE(access(dir.file("pwned").c_str(), F_OK), 0);  // nothing ran the text after ";"
    // The environment belongs to the whole process, so later tests would otherwise search the
    // temporary directory first.
    setenv("PATH", oldPath.c_str(), 1);
}

}  // namespace

namespace {

TEST(DirectorConsole, KeepsLoggedLinesOnlyWhileForwarding)
{
    Director* director = Director::getInstance();
    gx::Console* console = director->getConsole();
    ASSERT_NE(console, nullptr);
    gx::log("not kept %d", 1);
    // Lines logged while forwarding is off are not stored, so turning it on later cannot bring
    // them back.
    EXPECT_TRUE(console->takePendingLines().empty());
    console->setForwarding(true);
    gx::log("kept %d", 2);
    // The kept text is the formatted line with the newline that log adds.
    EXPECT_EQ(console->takePendingLines(), (std::vector<std::string>{"kept 2\n"}));
    director->end();
    director->mainLoop();
    gx::log("after the director");  // reaches standard output only, and nothing crashes
}

}  // namespace
