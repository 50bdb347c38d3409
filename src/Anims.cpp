// The game's animated effects and notices.
#include "Anims.h"

#include <cctype>

#include "Sprites.h"
#include "Words.h"
#include "actions/GXActionInterval.h"
#include "actions/GXAnimate.h"
#include "actions/GXAnimation.h"

namespace {

std::vector<std::string>& achievementNotices()
{
    static std::vector<std::string> notices;
    return notices;
}

}  // namespace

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
    // Leaves before word[0] is touched, as an empty word has no first letter to change.
    if (word.empty()) {
        return word;
    }
    // toupper is undefined for negative values other than EOF, hence the cast through unsigned
    // char. A word "abc" gives "AchievementAbc.png".
    word[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(word[0])));
    return "Achievement" + word + ".png";
}

std::vector<std::string> Anims::takeAchievementNotices()
{
    std::vector<std::string> taken;
    // The swap hands over the whole list and leaves the shared one empty, so a notice is given out
    // once.
    taken.swap(achievementNotices());
    return taken;
}

void Anims::animate(Sprite* sprite, gx::Animation* animation, int loops)
{
    if (sprite == nullptr || animation == nullptr || animation->getTotalDelayUnits() <= 0.0f) {
        return;
    }
    gx::ActionInterval* action = gx::Animate::create(animation);
    if (loops == -1) {
        action = gx::RepeatForever::create(action);
    } else if (loops > 0) {
        // loops counts the extra runs, while Repeat takes the total: 2 becomes 3.
        action = gx::Repeat::create(action, static_cast<unsigned>(loops) + 1);
    }
    // Tagged after the wrapping, so the tag sits on the action the sprite really runs and not on
    // the Animate inside it.
    action->setTag(kAnimateTag);
    sprite->runAction(action);
}
