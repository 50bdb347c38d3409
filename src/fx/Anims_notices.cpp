// Glitches that give labels and nodes their unstable look, the notices that
// slide in at the top right (saving, achievements), the creatures' alert
// sounds, delayed entity sounds and the development aids.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "fx/Anims.h"
#include "area/Area.h"
#include "world/Blocks.h"
#include "entity/Entity.h"
#include "fx/Extensions.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Kit_sprites.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "play/Tick.h"
#include "base/Words.h"
#include "world/World.h"
#include "actions/GXActionEase.h"
#include "components/ProfileComponent.h"
#include "actions/GXActionInstant.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

namespace {

// Builds chains of timed steps and runs them on labels, nodes and sprites. Glitches loop or repeat
// a counted number of times, notices remove themselves at the end, and the debug label is kept and
// used again. State that outlives a call sits in function statics: the titles whose alert has
// sounded, the time of the last save notice and the debug label. Titles gather in playAlert until
// resetAlerts clears them; a delayed sound passes through Tick and plays only if the entity's
// stamp is unchanged.
gx::DelayTime* wait(float seconds)
{
    // Callers subtract a fixed part from a period; a period of 0.05 less 0.1 would be negative and
    // becomes no wait.
    return gx::DelayTime::create(std::max(seconds, 0.0f));
}

// Sets the font and keeps the label's scale: a glitch must not undo a
// scale its owner gave the label or a squash running on it.
gx::CallFunc* swapFont(gx::Label* label, const FontDesc& font)
{
    return gx::CallFunc::create([label, font] {
        const float sx = label->getScaleX();
        const float sy = label->getScaleY();
        Kit::setFont(label, font);
        label->setScaleX(sx);
        label->setScaleY(sy);
    });
}

// A notice at the top right of the window: it drops in by drop pixels of
// the game, stays, and slides back up to go.
void slideNotice(Sprite* notice, float drop)
{
    const float p = static_cast<float>(Kit::pixel());
    notice->setCameraMask(1, true);
    notice->setPositionY(notice->getPositionY() + drop * p);
    notice->setVisible(false);
    gx::Vector<gx::FiniteTimeAction*> steps;
    steps.pushBack(gx::Show::create());
    steps.pushBack(gx::EaseSineOut::create(gx::MoveBy::create(0.3333f, gx::Vec2(0, -drop * p))));
    steps.pushBack(wait(2.22f));
    steps.pushBack(gx::EaseSineOut::create(MoveByInt::create(0.667f, gx::Vec2(0, drop * p))));
    steps.pushBack(gx::Hide::create());
    // The moves and the wait add up to about 3.22 seconds before the notice removes itself.
    steps.pushBack(gx::RemoveSelf::create());
    notice->runAction(gx::Sequence::create(steps));
}

gx::Vec2 topRight()
{
    const gx::Size& window = gx::Director::getInstance()->getWinSize();
    const float p = static_cast<float>(Kit::pixel());
    return gx::Vec2(window.width - 21 * p, window.height - 14 * p);
}

std::vector<std::string>& soundAlerts()
{
    static std::vector<std::string> kinds;
    return kinds;
}

}  // namespace

// ---- glitches ----------------------------------------------------------------------------

void Anims::scaleYGlitch(gx::Node& node, float period)
{
    // The second scaling undoes the first, 1/1.2 and 10 against 1.2 and 0.1, so the owner's scale
    // returns after each pass. Both scalings come on top of the period: 1 second gives a cycle of
    // 1.02.
    node.runAction(gx::RepeatForever::create(gx::Sequence::create(
        gx::ScaleBy::create(0.01f, 1.2f, 0.1f), wait(0.0618f), gx::ScaleBy::create(0.01f, 1.0f / 1.2f, 10.0f),
        wait(period - 0.0618f), nullptr)));
}

void Anims::fontGlitch(gx::Label& label, float period, const FontDesc& font, const FontDesc& glitchFont)
{
    label.stopActionByTag(kFontGlitchTag);
    // The font swaps take no time, so a period of 1 shows the glitch font for 0.1 seconds and the
    // normal one for 0.9.
    gx::Action* glitch = gx::RepeatForever::create(gx::Sequence::create(
        swapFont(&label, glitchFont), wait(0.1f), swapFont(&label, font), wait(period - 0.1f), nullptr));
    glitch->setTag(kFontGlitchTag);
    label.runAction(glitch);
}

void Anims::colorGlitch(gx::Node& node, float period, const gx::Color3B& flash, const gx::Color3B& base, int times)
{
    gx::Sequence* once = gx::Sequence::create(wait(period - 0.05f), gx::TintTo::create(0.01f, flash), wait(0.05f),
                                              gx::TintTo::create(0.01f, base), nullptr);
    // A count of 0 or less means for ever, which also keeps a negative number out of the unsigned
    // cast.
    if (times >= 1) {
        node.runAction(gx::Repeat::create(once, static_cast<unsigned>(times)));
    } else {
        node.runAction(gx::RepeatForever::create(once));
    }
}

void Anims::decodeAlienFont(gx::Label& label, float delay, float duration)
{
    Kit::setFont(&label, kFontAlien);
    // The normal font is the one of the language when each step runs.
    gx::Label* target = &label;
    const auto plain = [target] { return gx::CallFunc::create([target] { Kit::setFont(target, kFont); }); };
    const auto alien = [target] { return gx::CallFunc::create([target] { Kit::setFont(target, kFontAlien); }); };
    // After the delay the waits are 1/8, 1/4, 1/8 and 1/2 of the duration, which add up to the
    // whole: with 2 seconds the normal font shows at 0, the alien one at 0.25, the normal one at
    // 0.75, the alien one at 1, and the normal one for good at 2.
    gx::Vector<gx::FiniteTimeAction*> steps;
    steps.pushBack(wait(delay));
    steps.pushBack(plain());
    steps.pushBack(wait(duration / 8));
    steps.pushBack(alien());
    steps.pushBack(wait(duration / 4));
    steps.pushBack(plain());
    steps.pushBack(wait(duration / 8));
    steps.pushBack(alien());
    steps.pushBack(wait(duration / 2));
    steps.pushBack(plain());
    label.runAction(gx::Sequence::create(steps));
}

// ---- notices -----------------------------------------------------------------------------

void Anims::save(gx::Node* parent)
{
    static double lastTime = 0;
    if (parent == nullptr) {
        return;
    }
    const double now = std::fabs(Kit::time());
    // A lastTime of 0 means no notice yet. The gap matches the time slideNotice takes, so that
    // disks do not pile up; a null parent has returned before the time is stored.
    if (lastTime != 0 && std::fabs(now - lastTime) < 3.22) {
        return;
    }
    lastTime = now;
    Sprite* disk = Kit::sprite(nullptr, "FloppyDisk.png", true, topRight(), gx::Vec2::ANCHOR_TOP_RIGHT, parent,
                               19999, gx::Color3B::WHITE);
    slideNotice(disk, 64);
}

void Anims::achievement(AchievementType type)
{
    gx::Node* scene = GameScene::getMainScene();
    std::string image = achievementImage(type);
    if (scene == nullptr || image.empty()) {
        return;
    }
    if (Kit::getSpriteFrame(image) == nullptr) {
        image = "HudAchievementUnlocked.png";
    }
    Sprite* notice = Kit::sprite(nullptr, image, true, topRight(), gx::Vec2::ANCHOR_TOP_RIGHT, scene, 20000,
                                 gx::Color3B::WHITE);
    slideNotice(notice, 96);
    // The anchor is the top right corner, so halving the size keeps the margins there.
    notice->setScale(0.5f);
}

std::string Anims::achievementImage(AchievementType type)
{
    std::string word = Words::reverseLookup(Words::kAchievements, type);
    if (word.empty()) {
        return word;
    }
    // The empty check above must come first, since this writes the first letter; a word such as
    // "first" becomes AchievementFirst.png. toupper needs a value in the range of unsigned char.
    word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return "Achievement" + word + ".png";
}

// ---- creature moments --------------------------------------------------------------------

void Anims::playAlert(const System::Ent& ent)
{
    // The caller must pass an entity with its profile component in place; only the profile inside
    // it may be null.
    const Profile* profile = ent.profile->profile;
    if (profile == nullptr || !profile->hasSound("alert")) {
        return;
    }
    std::vector<std::string>& kinds = soundAlerts();
    // Titles are compared, so a second creature of the same title stays silent.
    if (std::find(kinds.begin(), kinds.end(), profile->getTitle()) != kinds.end()) {
        return;
    }
    profile->playSound("alert", false, 0, false);
    kinds.push_back(profile->getTitle());
}

void Anims::resetAlerts()
{
    soundAlerts().clear();
}

void Anims::playSound(uint32_t eid, const std::string& key, float delay, bool loop)
{
    const auto play = [eid, key, loop] {
        const Profile* profile = System::Ent::getProfile(eid).profile;
        if (profile != nullptr) {
            profile->playSound(key, loop, eid, false);
        }
    };
    if (delay <= 0) {
        play();
        return;
    }
    // The id may stand for another entity when the delay is over; the stamp taken now shows
    // whether it is still the same one.
    const uint64_t stamp = Entity::getStamp(eid);
    Tick::scheduleBeforeTick(
        [eid, stamp, play] {
            if (Entity::getStamp(eid) == stamp) {
                play();
            }
        },
        delay);
}

// ---- development aids ----------------------------------------------------------------------

void Anims::debugAlert(const std::string& text)
{
    // One label for the run, held by us so that the play scene's teardown
    // never frees it while we still name it.
    static gx::Label* label = nullptr;
    gx::Node* scene = GameScene::getMainScene();
    if (text.empty() || scene == nullptr) {
        return;
    }
    if (label == nullptr) {
        const gx::Size& window = gx::Director::getInstance()->getWinSize();
        label = Kit::labelGlitch(scene, kFont, text, gx::Vec2(window.width / 2, window.height / 5),
                                 gx::Vec2::ANCHOR_MIDDLE, 99999, 1.618f, 0.618f);
        label->retain();
        // Registered once per label made; the release pairs with the retain above, and the null
        // lets a later call make a new label.
        Game::scheduleOnExit([] {
            label->removeFromParentAndCleanup(true);
            label->release();
            label = nullptr;
        });
    } else if (label->getParent() != scene) {
        // Our retain keeps the label alive between leaving the old scene and joining the new one.
        label->removeFromParentAndCleanup(true);
        scene->addChild(label, 99999);
    }
    label->setCameraMask(1, true);
    label->setString(text);
    // The last alert's fade may have left it at 0 or part way.
    label->setOpacity(255);
    // This also ends the glitches it was made with.
    label->stopAllActions();
    label->runAction(gx::Sequence::create(gx::DelayTime::create(1.707f), gx::FadeTo::create(0.3f, 0), nullptr));
}

void Anims::showTileZs(bool show)
{
    gx::Node* layer = GameScene::getMainLayer();
    const Area& area = Area::area();
    if (layer == nullptr) {
        return;
    }
    const int tiles = std::max(area.width, 0) * std::max(area.height, 0);
    // Old labels go first in both cases, so showing twice does not stack them. One child is
    // removed per pass, up to the number of tiles: 10 by 8 allows 80 passes.
    for (int i = 0; i < tiles && layer->getChildByTag(kTileZTag) != nullptr; ++i) {
        layer->removeChildByTag(kTileZTag, true);
    }
    if (!show) {
        return;
    }
    void* areaTag = reinterpret_cast<void*>(static_cast<uintptr_t>(World::getPos().hashVP()));
    for (int y = 0; y < area.height; ++y) {
        for (int x = 0; x < area.width; ++x) {
            const std::string text = std::to_string(Blocks::getZ(area.pos, x, y));
            gx::Label* label = Kit::label(layer, kFontSmall, text, Area::getTilePos(x, y) + gx::Vec2(5, 5),
                                          gx::Vec2::ANCHOR_MIDDLE_BOTTOM, 2000);
            label->setTag(kTileZTag);
            label->setCameraMask(GameScene::getLastCameraFlag(), true);
            label->setOpacity(51);
            label->setBlendFunc(gx::BlendFunc::ADDITIVE);
            label->setUserData(areaTag);
        }
    }
}
