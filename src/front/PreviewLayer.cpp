// The preview: backdrop, gradient, the controller picture or the text page,
// the controller icons and the way on to the intro.
#include "front/PreviewLayer.h"

#include <cmath>

#include "base/Constants.h"
#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "base/Kit_platform.h"
#include "base/Kit_text.h"
#include "front/IntroLayer.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Sprites.h"
#include "play/Game.h"
#include "play/Input.h"
#include "services/Steam.h"
#include "systems/MusicSystem.h"
#include "actions/GXActionEase.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

namespace {

// A failed checksum shows the text page instead of the picture, for the
// rest of the run.
bool kDoPreviewText = false;
// The order in which the pictures are cycled. The constructor shows entry 0 itself, which is why
// the cycling begins with entry 1.
const char* const kControllerFrames[] = {"HudControllerPS.png", "HudControllerXB.png", "HudControllerSteam.png",
                                         "HudController.png"};
// Must equal the number of entries in kControllerFrames, as the cycling indexes the table up to
// this limit.
constexpr int kControllerFrameCount = 4;
// Controller icons carry the tags 500 to 507. update() removes them by this range, so no other
// child of the layer may use these tags.
constexpr int kIconTag = 500;
constexpr int kMaxIcons = 8;
const gx::Color3B kTextColor(249, 249, 237);

// Endless fade from the current opacity to low and then on to high, each leg taking the given
// seconds.
gx::ActionInterval* pulse(float seconds, uint8_t low, uint8_t high)
{
    return gx::RepeatForever::create(
        gx::Sequence::create(gx::EaseSineIn::create(gx::FadeTo::create(seconds, low)),
                             gx::EaseSineOut::create(gx::FadeTo::create(seconds, high)), nullptr));
}

// Endless sway: both legs are relative and opposite, so each round ends where it began and the
// sprite does not creep away.
gx::ActionInterval* drift(const gx::Vec2& by, float seconds)
{
    return gx::RepeatForever::create(gx::Sequence::create(gx::EaseSineOut::create(gx::MoveBy::create(seconds, by)),
                                                          gx::EaseSineOut::create(gx::MoveBy::create(seconds, -by)),
                                                          nullptr));
}

// Shows the next controller picture while the sprite is faded out.
void nextControllerPicture(gx::Node* node)
{
    // Index of the next picture, kept between calls. Starting from 1 the pictures follow as 1, 2,
    // 3, 0, 1 and so on: after the last entry the first is set and the index goes back to 1.
    static int index = 1;
    auto* sprite = dynamic_cast<gx::Sprite*>(node);
    if (sprite == nullptr) {
        return;
    }
    if (index < kControllerFrameCount) {
        Kit::setSpriteFrame(sprite, kControllerFrames[index]);
        index += 1;
    } else {
        Kit::setSpriteFrame(sprite, kControllerFrames[0]);
        index = 1;
    }
}

}  // namespace

// Returns null when init fails; otherwise the layer is autoreleased and lives on only if the
// caller adds it to a parent.
PreviewLayer* PreviewLayer::create()
{
    auto* layer = new PreviewLayer();
    if (!layer->init()) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// Splits the page at "|", wraps each part, joins everything with line feeds and cuts it again, so
// that forced and wrapped breaks end up in one flat list.
std::vector<std::string> PreviewLayer::pageLines(const std::string& page)
{
    std::vector<std::string> parts;
    split(page, '|', parts, true);
    std::string text;
    // Taken by value, because the part is changed in place below.
    for (std::string part : parts) {
        int words = 0;
        Kit::lineBreak(28, part, words, " \t\n\r|");
        // "_" becomes a blank only after the wrapping. It is not among the separators given to
        // lineBreak(), so words joined by it stay on one line.
        for (char& c : part) {
            if (c == '_') {
                c = ' ';
            }
        }
        // Each part ends in a line feed, even an empty one: "A||B" becomes "A", an empty line and
        // "B".
        text += part + "\n";
    }
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    // A final line feed leaves start at the end of the text, so no extra empty line is added.
    if (start < text.size()) {
        lines.push_back(text.substr(start));
    }
    return lines;
}

PreviewLayer::PreviewLayer()
{
    // Its pictures and the controller icons are in the head-up display's
    // sheet; the other shared sheets can wait for its first frame.
    Game::loadSharedSheet("Hud.plist");
    // The flag is only ever raised. Once the check has failed, each later preview of the run shows
    // the text page too.
    if (!Game::isChecksumSuccess()) {
        kDoPreviewText = true;
    }
    // Zero point for both the turn of the gradient and the time during which keys are swallowed.
    startTime = screenNow();
    const gx::Size win = gx::Director::getInstance()->getWinSize();
    const float w = win.width;
    const float h = win.height;
    const auto px = static_cast<float>(Kit::pixel());

    // Two copies of the sand lie on each other: the lower at z -1 with half opacity, the upper at
    // z 0 darkened and pulsing. As they share the same drift they stay aligned.
    for (int i = 0; i < 2; ++i) {
        Sprite* sand = Kit::sprite(nullptr, "Sand.png", true, gx::Vec2(0, 0.5f * h), gx::Vec2(0, 0.5f), this,
                                   static_cast<float>(i - 1), gx::Color3B::WHITE);
        if (i == 0) {
            sand->setOpacity(128);
        } else {
            sand->setColor(gx::Color3B(80, 80, 80));
            sand->runAction(pulse(2.814f, 128, 255));
        }
        // The vertical sway takes 8.442 s a round and the sideways one 14.07 s, so the combined
        // path repeats only after 42.21 s.
        sand->runAction(drift(gx::Vec2(0, 2), 4.221f));
        // Shifted 2 units left and down, so that the sway of up to 2 units to the right never
        // pulls the left edge into view.
        sand->setPosition(sand->getPosition() - gx::Vec2(2, 2));
        sand->runAction(drift(gx::Vec2(2, 0), 7.035f));
    }

    gx::LayerGradient* gradient = Kit::layerGradient(this, gx::Color4B(161, 1, 35, 40), gx::Color4B(1, 110, 161, 40),
                                                     gx::Vec2(0.5f, 0.5f), 1);
    const double start = startTime;
    // The direction follows the clock and not a sum of frame times, so uneven frames do not change
    // its speed. One turn takes 30 s: after 7.5 s the angle is a quarter turn and the vector is
    // (0.5, 1.5).
    gradient->schedule(
        [gradient, start](float) {
            const double a = (screenNow() - start) * M_PI / 15;
            gradient->setVector(gx::Vec2(static_cast<float>(0.5 + std::cos(a)), static_cast<float>(0.5 + std::sin(a))));
        },
        1.0f / 120, "bgRotation");

    std::string version = Game::getLocalizedString("version");
    const std::string product = Kit::format("%s r%s", Kit::getProductVersion(), Kit::getProductRevision());
    // The search goes on behind the inserted text, so a "#" inside the product string is not
    // replaced again and the loop must end. The page below is filled in the same way.
    for (size_t at = version.find('#'); at != std::string::npos; at = version.find('#', at + product.size())) {
        version.replace(at, 1, product);
    }
    // Upper case is applied before the version goes in, so the version text keeps its own letter
    // case.
    std::string page = uppercase(Game::getLocalizedString(Game::isChecksumSuccess() ? "preview" : "menuModded"));
    for (size_t at = page.find('#'); at != std::string::npos; at = page.find('#', at + version.size())) {
        page.replace(at, 1, version);
    }

    if (kDoPreviewText) {
        const std::vector<std::string> lines = pageLines(page);
        const float step = 14 * px;
        std::vector<gx::Label*> labels;
        // The labels are made at provisional places, because the width of the widest is known only
        // after the last. The second loop then centres the block.
        float y = h - 56 * px;
        int k = 1;
        float widest = 0;
        for (const std::string& line : lines) {
            gx::Label* label = Kit::labelGlitch(this, kFont, line, gx::Vec2(std::round(105 * px), std::round(y)),
                                                gx::Vec2(0, 0.5f), 4, 0, 6.18f);
            label->setCameraMask(getCameraMask(), true);
            label->setColor(kTextColor);
            label->setOpacity(0);
            // Lines appear one after the other, 0.618 s apart, each fading in over one second.
            label->runAction(gx::Sequence::create(gx::DelayTime::create(static_cast<float>(k) * 0.618f),
                                                  Kit::ease(1, gx::FadeTo::create(1, 255)), nullptr));
            y -= step;
            // Lines of two bytes or less do not use up a turn: after a first line at 0.618 s, an
            // empty line and the text below it both get 1.236 s.
            if (line.size() > 2) {
                ++k;
            }
            // The content size does not include the node's scale, so it is multiplied in to get
            // the width on screen.
            widest = std::max(widest, label->getContentSize().width * label->getScale());
            labels.push_back(label);
        }
        const float height = static_cast<float>(lines.size()) * step;
        // Top of a vertically centred block: with a window 270 high and ten lines of 14, y starts
        // at 270 - (270 - 140) / 2 = 205. The lines share one left edge, set by the widest.
        y = h - (h - height) / 2;
        for (gx::Label* label : labels) {
            label->setPosition(gx::Vec2((w - widest) / 2, y));
            y -= step;
        }
    } else {
        Sprite* pad = Kit::sprite(nullptr, kControllerFrames[0], true, gx::Vec2(0.5f * w, 0.5f * h + 10 * px),
                                  gx::Vec2::ANCHOR_MIDDLE, this, 5, gx::Color3B::WHITE);
        pad->setCameraMask(getCameraMask());
        pad->setOpacity(0);
        pad->runAction(gx::EaseSineIn::create(gx::FadeTo::create(1.407f, 255)));
        // The first fade-in takes 1.407 s and is over before the delay of 2.814 s ends, so the two
        // fades do not meet. The picture is changed between the fades, at opacity 0.
        pad->runAction(gx::RepeatForever::create(gx::Sequence::create(
            gx::DelayTime::create(2.814f), gx::FadeTo::create(0.7035f, 0), gx::CallFuncN::create(&nextControllerPicture),
            gx::FadeTo::create(0.7035f, 255), nullptr)));
        gx::Label* question = Kit::labelGlitch(this, kFontShadowless, "?",
                                               gx::Vec2(0.5f * w + 10 * px, 0.5f * h + 10 * px - 70 * px),
                                               gx::Vec2(0.5f, 0), 5, 0, 0);
        question->setCameraMask(getCameraMask(), true);
        question->setScale(2);
        question->setColor(kTextColor);
        question->setOpacity(0);
        question->runAction(gx::EaseSineIn::create(gx::FadeTo::create(1.407f, 255)));
        // Uses the same times as the picture above, so both vanish and return together; only the
        // picture changes.
        question->runAction(gx::RepeatForever::create(gx::Sequence::create(
            gx::DelayTime::create(2.814f), gx::FadeTo::create(0.7035f, 0), gx::FadeTo::create(0.7035f, 255), nullptr)));
    }

    gx::LayerColor* fade = Kit::layerColor(this, kFadeColor, 100);
    fade->runAction(gx::Sequence::create(gx::FadeOut::create(4.44f), gx::RemoveSelf::create(), nullptr));

    Input::enableControllerRefresh(true);
    // No real count is -1, so the first update always builds the icons.
    lastControllerCount = -1;
    MusicSystem::loadBank("Title.bank");
    MusicSystem::setMusicFile("event:/Hello");
    MusicSystem::play();
    scheduleUpdate();
}

void PreviewLayer::update(float /*dt*/)
{
    const int count = Input::getControllerCount();
    if (count != lastControllerCount) {
        lastControllerCount = count;
        // The whole tag range is cleared, not just the number shown before, so no icon is left
        // over when controllers are unplugged.
        for (int tag = kIconTag; tag < kIconTag + kMaxIcons; ++tag) {
            removeChildByTag(tag);
        }
        std::vector<InputType> types;
        Input::getControllerTypes(types);
        const gx::Vec2& frame = Kit::getFramebufferSizeVec2();
        // Controllers beyond the eighth get no icon, which keeps the tags inside the range cleared
        // above.
        const int shown = std::min(static_cast<int>(types.size()), kMaxIcons);
        for (int i = 0; i < shown; ++i) {
            const InputType type = types[static_cast<size_t>(i)];
            // Types 1 and 2 share a picture; a type other than 1 to 4 gets the general one.
            const char* name = type == 1 || type == 2 ? "HudControllerXBSmall.png"
                               : type == 3            ? "HudControllerPSSmall.png"
                               : type == 4            ? "HudControllerSteamSmall.png"
                                                      : "HudControllerSmall.png";
            // The row is aligned to the right edge, 54 units apart. With a width of 960 and two
            // icons, their right edges are at 896 and 950.
            Sprite* icon = Kit::sprite(nullptr, name, true,
                                       gx::Vec2(frame.x - 10 - static_cast<float>(shown - 1 - i) * 54, 25),
                                       gx::Vec2(1, 0.5f), this, 1, gx::Color3B::WHITE);
            icon->setTag(kIconTag + i);
        }
    }
    if (Input::getHeldKeyCode() == 0) {
        return;
    }
    // Cleared before the time check, so an early key is used up and cannot act once the waiting
    // time is over.
    Input::resetHeldKeyCode();
    if (screenNow() - startTime <= kIgnoreKeysSeconds) {
        return;
    }
    Kit::log("Preview: a key, on to the intro\n");
    leaving = true;
    // Ends the refresh that the constructor switched on.
    Input::enableControllerRefresh(false);
    MusicSystem::fade(0.618);
    // The front end's fade colour with an alpha of 0, so the layer starts invisible and darkens
    // over the same 0.618 s as the music fades.
    gx::LayerColor* fade = Kit::layerColor(this, gx::Color4B(5, 13, 17, 0), 100);
    fade->runAction(gx::Sequence::create(gx::FadeIn::create(0.618f), gx::CallFunc::create([this] {
                                             // Later keys started fades of their own: the
                                             // first to end hands over.
                                             if (getParent() == nullptr) {
                                                 return;
                                             }
                                             // This callback belongs to a child of the layer being
                                             // removed. The extra reference keeps the layer alive
                                             // until the intro is running, so release() has to
                                             // stay last.
                                             retain();
                                             removeFromParentAndCleanup(true);
                                             Game::runLayer<IntroLayer>();
                                             release();
                                         }),
                                         nullptr));
}
