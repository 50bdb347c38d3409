// The notices that slide in at the top right (the saving disk and the
// achievement notice) and the glitches of labels and nodes, on the play
// scene of a real context with the game's interface art.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "play/Game.h"
#include "HudFixture.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "text/GXLabel.h"

namespace {

using Colour = std::array<int, 3>;

constexpr Colour kDiskBlue = {0x2a, 0x3c, 0x8c};
constexpr Colour kTrophyGold = {0xf0, 0xc0, 0x30};

class Notices : public gltest::HudFixture {
protected:
    void SetUp() override
    {
        HudFixture::SetUp();
        // The disk remembers the wall-clock time of the last one for the
        // run: each test's clock reads far from any earlier test's.
        _offset += 10000.0;
        Kit::setTimeSource(&wallClock);
    }

    // Static, so its address can be handed over as the time source. It follows the fake clock,
    // moved on by the offset of the current test.
    static double wallClock() { return testsupport::fakeNow + _offset; }

    // The window's pixels of the colour in the next drawn frame.
    int countColour(const Colour& colour)
    {
        std::vector<unsigned char> pixels(kWidth * kHeight * 4);
        auto* dispatcher = gx::Director::getInstance()->getEventDispatcher();
        // The listener writes into the local pixels by reference, so it has to be removed before
        // this method returns. If several frames are drawn during the run, each overwrites the one
        // before and the last is counted.
        auto* listener = dispatcher->addCustomEventListener(gx::Director::EVENT_AFTER_DRAW, [&pixels](gx::EventCustom*) {
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        });
        run(0.1);
        dispatcher->removeEventListener(listener);
        int n = 0;
        // Four bytes a pixel, with alpha ignored. Each channel may be off by 3: for the disk's red
        // of 0x2a, which is 42, anything from 39 to 45 counts.
        for (size_t i = 0; i < pixels.size(); i += 4) {
            n += std::abs(pixels[i] - colour[0]) <= 3 && std::abs(pixels[i + 1] - colour[1]) <= 3 &&
                         std::abs(pixels[i + 2] - colour[2]) <= 3
                     ? 1
                     : 0;
        }
        return n;
    }

    // The children of the node showing the frame.
    static int countShowing(gx::Node* parent, const std::string& name)
    {
        int n = 0;
        for (gx::Node* child : parent->getChildren()) {
            // Direct children only. A child that is no Sprite gives null from the cast and is not
            // counted; the frames are compared by pointer.
            auto* sprite = dynamic_cast<Sprite*>(child);
            n += sprite != nullptr && sprite->getShownFrame() == frame(name) ? 1 : 0;
        }
        return n;
    }

    // Static because the test framework makes a new fixture object for each test, and the offset
    // has to keep growing across them.
    static inline double _offset = 0;
};

TEST_F(Notices, TheSavingDiskSlidesInAtMostOnceEveryFewSeconds)
{
    // A missing frame would be null and would match any sprite that shows no frame, so the counts
    // below need this check first.
    ASSERT_NE(frame("FloppyDisk.png"), nullptr);
    EXPECT_EQ(countColour(kDiskBlue), 0);
    Anims::save(_scene);
    EXPECT_EQ(countShowing(_scene, "FloppyDisk.png"), 1);
    EXPECT_EQ(countColour(kDiskBlue), 0) << "it starts above the window";
    run(0.5);
    const int shown = countColour(kDiskBlue);
    EXPECT_GT(shown, 40) << "the disk is in";

    // countColour also runs 0.1 s each time. Since the first save that makes 0.1 + 0.5 + 0.1 + 1.4
    // = 2.1 s here, and 4.0 s after the next run.
    run(1.4);
    Anims::save(_scene);
    EXPECT_EQ(countShowing(_scene, "FloppyDisk.png"), 1) << "2 s after the first: no second disk";
    run(1.9);
    EXPECT_EQ(countShowing(_scene, "FloppyDisk.png"), 0) << "gone after its slide out";
    EXPECT_EQ(countColour(kDiskBlue), 0);
    Anims::save(_scene);
    EXPECT_EQ(countShowing(_scene, "FloppyDisk.png"), 1) << "4 s after the first";
    // No expectation follows: the call with no scene only has to return.
    Anims::save(nullptr);
}

TEST_F(Notices, OnlyASaveThatReachedTheDiskShowsTheIndicator)
{
    // The failing save comes first on purpose: if it started the wait between two disks, the good
    // save straight after it would show none.
    Game::setSavePath(_dir.file("missing/folder/Saves.txt"));
    Game::saveGame();
    EXPECT_EQ(countShowing(_scene, "FloppyDisk.png"), 0) << "the write failed";
    Game::setSavePath(_dir.file("Saves.txt"));
    Game::saveGame();
    EXPECT_EQ(countShowing(_scene, "FloppyDisk.png"), 1);
}

TEST_F(Notices, AnAchievementWithoutItsOwnPictureShowsTheGeneralOne)
{
    gx::Node* scene = GameScene::getMainScene();
    const ssize_t before = scene->getChildrenCount();
    Anims::achievement(-1);
    EXPECT_EQ(scene->getChildrenCount(), before) << "a type without a word shows nothing";
    Anims::achievement(1);
    EXPECT_EQ(countShowing(scene, "HudAchievementUnlocked.png"), 1);
    run(0.5);
    EXPECT_GT(countColour(kTrophyGold), 10);
    // With the 0.5 s and the 0.1 s inside countColour, 4.1 s have passed since the notice
    // appeared.
    run(3.5);
    EXPECT_EQ(countShowing(scene, "HudAchievementUnlocked.png"), 0);
    EXPECT_EQ(countColour(kTrophyGold), 0);
}

TEST_F(Notices, GlitchesSquashTintAndSwapInTheirPeriods)
{
    gx::Label* label = Kit::labelGlitch(_scene, kFont, "glitch", gx::Vec2(48, 20), gx::Vec2::ANCHOR_MIDDLE, 5, 1.0f,
                                        0.5f);
    // The scales the label was made with are the base for the checks, which are all relative to
    // them.
    const float scaleX = label->getScaleX();
    const float scaleY = label->getScaleY();
    ASSERT_NE(label->getActionByTag(Anims::kFontGlitchTag), nullptr);
    // 0.05 s lies within the squash of 0.0618 s; the next run ends at 0.15 s, past it.
    run(0.05, 0.01);
    EXPECT_NEAR(label->getScaleY(), scaleY * 0.1f, 1e-3f) << "squashed";
    EXPECT_NEAR(label->getScaleX(), scaleX * 1.2f, 1e-3f);
    run(0.1, 0.01);
    EXPECT_NEAR(label->getScaleY(), scaleY, 1e-3f) << "back after 0.0618 s";
    run(1.0, 0.01);
    EXPECT_NEAR(label->getScaleX(), scaleX, 1e-3f) << "the font swap keeps the scale";
    EXPECT_NEAR(label->getScaleY(), scaleY, 1e-3f);
    // The count must stay the same, not rise by one: two font glitches running on one label would
    // both swap its font.
    const ssize_t running = label->getNumberOfRunningActions();
    Anims::fontGlitch(*label, 2.0f, kFont, kFontAlien);
    EXPECT_EQ(label->getNumberOfRunningActions(), running) << "a new font glitch replaces the old";

    Sprite* node = Kit::sprite(nullptr, "Pixel.png", true, gx::Vec2(10, 10), gx::Vec2::ANCHOR_MIDDLE, _scene, 5,
                               gx::Color3B::WHITE);
    Anims::colorGlitch(*node, 0.5f, gx::Color3B::RED, gx::Color3B::WHITE, 2);
    // Times since the glitch began: red at 0.47 s, white at 0.60 s, red at 1.00 s, white at 1.60 s
    // with the action ended.
    run(0.47, 0.01);
    EXPECT_EQ(node->getColor(), gx::Color3B::RED);
    run(0.13, 0.01);
    EXPECT_EQ(node->getColor(), gx::Color3B::WHITE);
    run(0.4, 0.01);
    EXPECT_EQ(node->getColor(), gx::Color3B::RED) << "the second time";
    run(0.6, 0.01);
    EXPECT_EQ(node->getColor(), gx::Color3B::WHITE);
    EXPECT_EQ(node->getNumberOfRunningActions(), 0) << "two times only";
}

TEST_F(Notices, HudLinesFlashTheAlienFontWhileTheyShow)
{
    GameScene::showHudLabel({"one", "two"}, 3.0f);
    int glitching = 0;
    for (gx::Node* child : GameScene::getMainScene()->getChildren()) {
        auto* label = dynamic_cast<gx::Label*>(child);
        glitching += label != nullptr && label->getString() != "" && label->getActionByTag(Anims::kFontGlitchTag)
                         ? 1
                         : 0;
    }
    EXPECT_EQ(glitching, 2);
    // Taken while both lines are up. They show for 3.0 s, so after 3.2 s the scene must have
    // exactly two children fewer, and nothing else may come or go meanwhile.
    const ssize_t shown = GameScene::getMainScene()->getChildrenCount();
    run(3.2);
    EXPECT_EQ(GameScene::getMainScene()->getChildrenCount(), shown - 2) << "the lines go with their glitches";
}

}  // namespace
