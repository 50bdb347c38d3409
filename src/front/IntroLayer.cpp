// The intro: the ships, the star field, the typed line and the curtain.
#include "front/IntroLayer.h"

#include <cmath>
#include <ctime>
#include <vector>

#include "base/Constants.h"
#include "base/Kit_log.h"
#include "base/Kit_random.h"
#include "base/Kit_text.h"
#include "front/TitleLayer.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/Input.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "scene/GXSpriteFrameCache.h"
#include "text/GXLabel.h"

namespace {

// Leaves the intro for the title; false when the intro is gone already.
void toTitle(IntroLayer* intro, bool music)
{
    // Both the curtain's end and a key can lead here; a layer without a parent has already handed
    // over, and a second title must not be made.
    if (intro->getParent() == nullptr) {
        return;
    }
    // Removal may drop the scene's last reference, so the layer holds itself until the title has
    // been started.
    intro->retain();
    intro->removeFromParentAndCleanup(true);
    Game::runLayer<TitleLayer>();
    if (music) {
        TitleLayer::playMusic();
    }
    intro->release();
}

}  // namespace

// Returns null when init fails. The layer is autoreleased, so the caller must add it to a parent
// for it to stay alive.
IntroLayer* IntroLayer::create()
{
    auto* layer = new IntroLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Finds the start byte of each character, counts how many steps of typing fit into e seconds, and
// cuts the text before the first character not yet due. Empty text or a negative time gives an
// empty string.
std::string IntroLayer::typedText(const std::string& text, double e)
{
    // Characters, not bytes, are typed: a byte count would show half a
    // letter of any text outside ASCII.
    std::vector<size_t> starts;
    for (size_t i = 0; i < text.size(); ++i) {
        // UTF-8 continuation bytes have the top bits 10, so a two-byte letter adds one start, not
        // two.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
            starts.push_back(i);
        }
    }
    const size_t n = starts.size();
    if (n == 0 || e < 0) {
        return std::string();
    }
    // Steps alternate between 0.38 and 0.62 of a unit, an uneven typing rhythm. With ten
    // characters and no blank the unit is 1.715 s, the steps are 0.652 s and 1.063 s, and the
    // tenth character shows after nine steps, at about 7.51 s.
    const float unit = 14.0f / static_cast<float>(n) * 1.225f;
    const float steps[2] = {0.38f * unit, 0.62f * unit};
    // If no step lies beyond e, the count stays at n and the whole text is shown.
    size_t k = n;
    double sum = 0;
    for (size_t count = 1; count < n; ++count) {
        sum += steps[(count - 1) % 2];
        if (sum > e) {
            k = count;
            break;
        }
    }
    // From the first blank on the count runs one ahead, so the blank costs no step. In "AB CD" the
    // blank has index 2: a count of 1 stays 1, 2 becomes 3, and 3 becomes 4, which shows "AB C".
    const size_t blank = text.find(' ');
    if (blank != std::string::npos) {
        size_t blankIndex = 0;
        while (blankIndex < n && starts[blankIndex] < blank) {
            ++blankIndex;
        }
        if (k >= blankIndex) {
            k += 1;
        }
    }
    // The extra character can push the count to n + 1; the limit keeps starts[k] within the
    // vector.
    k = std::max<size_t>(1, std::min(k, n));
    return k >= n ? text : text.substr(0, starts[k]);
}

IntroLayer::IntroLayer()
{
    seedDrands(static_cast<unsigned>(std::time(nullptr)));
    gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SceneShipIntro.plist");
    const gx::Size win = gx::Director::getInstance()->getWinSize();
    const float w = win.width;
    const float h = win.height;
    const auto px = static_cast<float>(Kit::pixel());
    const auto ship = [this, h](const char* frame, float x, float z) {
        return Kit::sprite(nullptr, frame, true, gx::Vec2(x, 0.5f * h), gx::Vec2(0, 0.5f), this, z,
                           gx::Color3B::WHITE);
    };
    ship("HalvaronSide0.png", -420 * px, 0)->runAction(gx::MoveBy::create(kSeconds, gx::Vec2(420 * px, 0)));
    // Starts 4 px behind the first ship and ends 4 px ahead of it, so the two pictures slide 8 px
    // against each other during the crossing.
    ship("HalvaronSide4.png", -424 * px, 3.65f)->runAction(gx::MoveBy::create(kSeconds, gx::Vec2(428 * px, 0)));
    Anims::starfield(this, kSeconds);
    Sprite* side2 = ship("HalvaronSide2.png", 840 * px, 5);
    side2->runAction(gx::RepeatForever::create(gx::Sequence::create(
        gx::EaseSineOut::create(gx::TintTo::create(1.632625f, 98, 98, 98)),
        gx::EaseSineOut::create(gx::TintTo::create(1.632625f, 146, 146, 146)), nullptr)));
    Sprite* side3 = ship("HalvaronSide3.png", 840 * px, 6);
    side3->runAction(gx::RepeatForever::create(gx::Sequence::create(
        gx::FadeTo::create(0.8163125f, 0), gx::FadeTo::create(0.8163125f, 255), nullptr)));
    for (Sprite* near : {side2, side3}) {
        near->runAction(gx::MoveBy::create(kSeconds, gx::Vec2(-1680 * px, 0)));
        const float bob = 3.26525f;
        // The moves add up to zero, so repeating them does not make the ship wander. Eight steps
        // of 3.26525 s take 26.122 s, exactly one crossing.
        const float ys[] = {-5, 10, -10, 10, -10, 10, -10, 5};
        gx::Vector<gx::FiniteTimeAction*> steps;
        for (float y : ys) {
            steps.pushBack(gx::MoveBy::create(bob, gx::Vec2(0, y * px)));
        }
        near->runAction(gx::RepeatForever::create(gx::Sequence::create(steps)));
        // The scale is reduced first, so dividing the current scale by 0.618 gives back the
        // original as the target: the ship grows to its full size over the crossing.
        near->setScale(near->getScale() * 0.618f);
        near->runAction(Kit::ease(0, gx::ScaleTo::create(kSeconds, near->getScale() / 0.618f)));
    }

    presentsLabel = Kit::labelGlitch(this, kFontShadowless, "", gx::Vec2(0.5f * w, 0.5f * h),
                                     gx::Vec2::ANCHOR_MIDDLE, 4, 0, 1.6143396f);
    presentsLabel->setColor(gx::Color3B(249, 249, 237));

    gx::LayerColor* curtain = Kit::layerColor(this, kFadeColor, 100);
    // The parts last 3.26525 + 19.5915 + 3.26525 = 26.122 s, the same as kSeconds, so the title
    // follows as the ships finish. The curtain is hidden in between and must be shown again before
    // it can fade in.
    curtain->runAction(gx::Sequence::create(
        gx::FadeOut::create(3.26525f), gx::Hide::create(), gx::DelayTime::create(19.5915f), gx::Show::create(),
        gx::FadeIn::create(3.26525f), gx::CallFunc::create([this] {
            Kit::log("Intro: done, on to the title\n");
            // No music is asked for here, because the theme was started with the intro.
            toTitle(this, false);
        }),
        nullptr));

    TitleLayer::playMusic();
    startTime = screenNow();
    // Its clock runs from here: a first frame that comes late eats into the
    // typed line's 12.25 s, so the log says how late it came.
    logFirstFrame("Intro", Kit::upTime(), "its clock started");
    presentsText = Game::getLocalizedString("presents");
    // The line feeds go in before the first update, since update() compares the typed part with
    // this text to tell when the line is complete.
    for (char& c : presentsText) {
        if (c == '|') {
            c = '\n';
        }
    }
    scheduleUpdate();
}

IntroLayer::~IntroLayer()
{
    // The destructor body runs before the base class lets go of the children, so a sprite can
    // still be found here. The search ends at the first one.
    for (gx::Node* child : getChildren()) {
        if (auto* sprite = dynamic_cast<gx::Sprite*>(child)) {
            Kit::removeTexture(sprite);
            break;
        }
    }
}

void IntroLayer::update(float /*dt*/)
{
    const double e = screenNow() - startTime;
    if (Input::getHeldKeyCode() != 0) {
        // The key is cleared even when it comes too early; otherwise a key still held from the
        // screen before would skip the intro as soon as the waiting time was over.
        Input::resetHeldKeyCode();
        if (e > kIgnoreKeysSeconds) {
            Kit::log("Intro: skipped, on to the title\n");
            toTitle(this, true);
            // toTitle() may have released the last reference to this layer, so no member may be
            // touched after it.
            return;
        }
    }
    if (e > kLineSeconds) {
        presentsLabel->setVisible(false);
        if (!lineGone) {
            lineGone = true;
            Kit::log("Intro: the line goes at %.2f s", e);
        }
        return;
    }
    const std::string shown = typedText(presentsText, e);
    // The label is rebuilt only when another character is due, not on each frame.
    if (!shown.empty() && presentsLabel->getString() != shown) {
        presentsLabel->setString(shown);
    }
    if (!lineTyped && shown == presentsText) {
        lineTyped = true;
        Kit::log("Intro: the line is typed in full at %.2f s", e);
    }
}
