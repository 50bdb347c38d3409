// The generation screen: background, caption, the growing maze and the
// hand-over to the game scene.
#include "front/GenerateLayer.h"

#include <algorithm>
#include <cmath>

#include "base/Constants.h"
#include "base/Kit_log.h"
#include "flow/Flux.h"
#include "front/TitleLayer.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "services/Kit_sound.h"
#include "systems/MusicSystem.h"
#include "world/Maze.h"
#include "world/World.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "platform/GXGLView.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

namespace {

// Plays the growth of a maze and then starts the game. onEnter generates the whole maze at once;
// for each new cell drawCell makes a hidden sprite whose actions wait for that cell's turn, so
// what looks like growth is a set of staggered delays. The list below holds the cells drawn and
// also serves as their counter: it sets each cell's delay and, through fadeDelay, the moment the
// black layer fades in. The black layer's last action removes this layer and creates the game
// scene.
std::vector<V3i> generatedPositions;
constexpr int kMazeColumns = 14;

// One carved sub-square: its cell appears once, in carving order.
void drawCell(gx::Node* layer, int sx, int sy)
{
    // Two sub-squares per axis share a cell: (4, 6) and (5, 7) both give (2, 3), and the later one
    // is skipped.
    const V3i cell(sx >> 1, sy >> 1, 0);
    if (std::find(generatedPositions.begin(), generatedPositions.end(), cell) != generatedPositions.end()) {
        return;
    }
    generatedPositions.push_back(cell);
    const auto count = static_cast<float>(generatedPositions.size());
    const auto px = static_cast<float>(Kit::pixel());
    const float size = GenerateLayer::kCellSize;
    Sprite* pixel = Kit::sprite(nullptr, "Pixel.png", true,
                                gx::Vec2(static_cast<float>(cell.x) * size * px, static_cast<float>(cell.y) * size * px),
                                gx::Vec2::ZERO, layer, 2, gx::Color3B::WHITE);
    pixel->setOpacity(0);
    const float t = 12 * GenerateLayer::kCellStep;
    const auto tint = [t](uint8_t r, uint8_t g, uint8_t b) { return gx::TintTo::create(t, r, g, b); };
    const auto sound = [](const char* name) {
        return gx::CallFunc::create([name] { (void)Kit::playSound(name, false, 1, 0, false); });
    };
    gx::Vector<gx::FiniteTimeAction*> steps;
    // count includes this cell, so the first one waits 0.0707 + 1.618 = 1.6887 s. The eight stages
    // after it take 12 * 0.0707 = 0.8484 s each, about 6.79 s together.
    steps.pushBack(gx::DelayTime::create(count * GenerateLayer::kCellStep + GenerateLayer::kLead));
    steps.pushBack(gx::FadeTo::create(0, 255));
    steps.pushBack(sound("Seed1.wav"));
    steps.pushBack(gx::Spawn::create(gx::EaseExponentialOut::create(gx::ScaleTo::create(t, px, size * px)),
                                     tint(255, 128, 128), nullptr));
    steps.pushBack(sound("Seed2.wav"));
    // 31 against a cell size of 30: each square reaches one unit into its neighbours, which leaves
    // no seam between them.
    steps.pushBack(gx::Spawn::create(gx::EaseExponentialOut::create(gx::ScaleTo::create(t, 31 * px, 31 * px)),
                                     tint(255, 191, 128), nullptr));
    for (const gx::Color3B& c : {gx::Color3B(255, 255, 128), gx::Color3B(191, 255, 128), gx::Color3B(128, 255, 128),
                                 gx::Color3B(128, 255, 191), gx::Color3B(128, 255, 255), gx::Color3B(128, 191, 255)}) {
        steps.pushBack(tint(c.r, c.g, c.b));
    }
    pixel->runAction(gx::Sequence::create(steps));
}

}  // namespace

// A height of 240 gives 8 rows, 250 is rounded up to 9, and 400 is held at 12.
int GenerateLayer::rowsForHeight(float designHeight)
{
    return std::max(8, std::min(12, static_cast<int>(std::ceil(designHeight / kCellSize))));
}

const std::vector<V3i>& GenerateLayer::getGeneratedPositions()
{
    return generatedPositions;
}

double GenerateLayer::fadeDelay(size_t cells)
{
    // In double, as the delays of the cells' own fades are summed.
    return static_cast<double>(cells) * 0.0707 + 1.309;
}

void GenerateLayer::onEnter()
{
    gx::Node::onEnter();
    const gx::GLView* view = gx::Director::getInstance()->getOpenGLView();
    const float designHeight = view != nullptr ? view->getDesignResolutionSize().height : 240;
    const int rows = rowsForHeight(designHeight);
    const gx::Size win = gx::Director::getInstance()->getWinSize();
    const auto px = static_cast<float>(Kit::pixel());

    gx::LayerColor* background = Kit::layerColor(this, gx::Color4B(79, 79, 79, 0), -1);
    background->runAction(gx::EaseSineIn::create(gx::FadeIn::create(kLead)));

    const int slot = Game::getSaveGameIndex();
    const std::string caption = Game::getLocalizedString("menuGenerating") + " " +
                                Game::getLocalizedString(Kit::format("menuSlot%c", 'A' + slot)) + "...";
    gx::Label* label = Kit::labelGlitch(this, kFont, caption,
                                        gx::Vec2(0.5f * win.width, px * (static_cast<float>(rows) - 2.5f) * 30),
                                        gx::Vec2::ANCHOR_MIDDLE, 1, 0, 21.13108f);
    label->setColor(gx::Color3B(162, 162, 162));
    label->setBlendFunc(gx::BlendFunc::ADDITIVE);
    label->setOpacity(0);
    label->runAction(gx::Sequence::create(gx::EaseExponentialIn::create(gx::FadeIn::create(kLead)),
                                          gx::DelayTime::create(kLead),
                                          gx::EaseSineOut::create(gx::FadeOut::create(kLead)), nullptr));

    // Cells left from an earlier run would be skipped by drawCell as already drawn and would
    // lengthen the delays of the new ones, so the list is emptied before generating.
    generatedPositions.clear();
    World::seed("", 0);
    {
        Maze maze;
        maze.setup(kMazeColumns, rows, 7, 0);
        maze.setGenerateCallback([this](int sx, int sy, int) { drawCell(this, sx, sy); });
        (void)maze.generate();
    }

    const double delay = fadeDelay(generatedPositions.size());
    Kit::log("Generation: %zu cells in %d rows, the game starts in %.2f s\n", generatedPositions.size(), rows,
             delay + kBlackFade);
    gx::LayerColor* black = Kit::layerColor(this, gx::Color4B(0, 0, 0, 0), 10);
    black->runAction(gx::Sequence::create(
        gx::DelayTime::create(static_cast<float>(delay)), gx::EaseSineInOut::create(gx::FadeIn::create(kBlackFade)),
        gx::CallFunc::create([this] {
            Kit::stopMusic();
            // The removal can drop the last reference to this layer while its own callback is
            // still running; the extra reference keeps it alive until the release below.
            retain();
            removeFromParentAndCleanup(true);
            Kit::log("Generation: done, the game scene starts with the intro\n");
            // This layer is already out of the scene here, so a failed creation has to bring up
            // another one, the title.
            if (!GameScene::createScene(kFluxIntro)) {
                Kit::log("Generation: no world could be made for slot %d, back to the title\n",
                         Game::getSaveGameIndex());
                Game::runLayer<TitleLayer>();
            }
            release();
        }),
        nullptr));
    // The value is 0.118 s short of the end of the black fade, which is at delay + 3.618.
    MusicSystem::fade(delay + 3.5);
}
