// The game's animated effects and notices.
#include "Anims.h"

#include <cctype>

#include "Game.h"
#include "GameScene.h"
#include "Kit_labels.h"
#include "Words.h"
#include "actions/GXActionInterval.h"
#include "actions/GXPropertyActions.h"
#include "runtime/GXDirector.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"

namespace {

std::vector<std::string>& achievementNotices()
{
    static std::vector<std::string> notices;
    return notices;
}

constexpr size_t kMaxEffects = 256;

struct EffectRing {
    Anims::Effect items[kMaxEffects];
    size_t first = 0;
    size_t count = 0;

    void push(const Anims::Effect& e)
    {
        if (count == kMaxEffects) {
            first = (first + 1) % kMaxEffects;
            --count;
        }
        items[(first + count) % kMaxEffects] = e;
        ++count;
    }
};

EffectRing& effects()
{
    static EffectRing ring;
    return ring;
}

}  // namespace

void Anims::ripple(const V3f& pos, int type)
{
    effects().push(Effect{"ripple", 0, pos, type, 0});
}

void Anims::skid(uint32_t eid, int puffs, float duration)
{
    effects().push(Effect{"skid", eid, V3f(), puffs, duration});
}

void Anims::knockbackDust(uint32_t eid, int puffs, float delay, float)
{
    effects().push(Effect{"knockbackDust", eid, V3f(), puffs, delay});
}

void Anims::footprint(uint32_t eid, bool left)
{
    effects().push(Effect{"footprint", eid, V3f(), left ? 1 : 0, 0});
}

void Anims::flash(uint32_t eid, float duration, int times, float, int)
{
    effects().push(Effect{"flash", eid, V3f(), times, duration});
}

std::vector<Anims::Effect> Anims::takeEffects()
{
    EffectRing& ring = effects();
    std::vector<Effect> taken;
    taken.reserve(ring.count);
    for (size_t i = 0; i < ring.count; ++i) {
        taken.push_back(ring.items[(ring.first + i) % kMaxEffects]);
    }
    ring.count = 0;
    ring.first = 0;
    return taken;
}

void Anims::achievement(AchievementType type)
{
    std::string image = achievementImage(type);
    if (!image.empty()) {
        achievementNotices().push_back(std::move(image));
    }
}

std::string Anims::achievementImage(AchievementType type)
{
    std::string word = Words::reverseLookup(Words::kAchievements, type);
    if (word.empty()) {
        return word;
    }
    word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return "Achievement" + word + ".png";
}

std::vector<std::string> Anims::takeAchievementNotices()
{
    std::vector<std::string> taken;
    taken.swap(achievementNotices());
    return taken;
}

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
        label = Kit::label(scene, kFont, text, gx::Vec2(window.width / 2, window.height / 5), gx::Vec2(0.5f, 0.5f),
                           99999);
        label->retain();
        Game::scheduleOnExit([] {
            label->removeFromParentAndCleanup(true);
            label->release();
            label = nullptr;
        });
    } else if (label->getParent() != scene) {
        label->removeFromParentAndCleanup(true);
        scene->addChild(label, 99999);
    }
    label->setCameraMask(1, true);
    label->setString(text);
    label->setOpacity(255);
    label->stopAllActions();
    label->runAction(gx::Sequence::create(gx::DelayTime::create(1.707f), gx::FadeTo::create(0.3f, 0), nullptr));
}
