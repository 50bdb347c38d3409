// The achievement glue: an achievement is granted once per game (the world
// remembers it under its word), reaches the community service, and the last
// one of the list grants the award for all the others. Met characters and
// defeated foe kinds are tracked in the current slot for two of them.
#include "play/Game.h"

#include <algorithm>
#include <vector>

#include "fx/Anims.h"
#include "base/Constants.h"
#include "play/GameScene.h"
#include "play/Game_local.h"
#include "look/Profile.h"
#include "look/Sprites.h"
#include "base/Kit_parse.h"
#include "services/Steam.h"
#include "world/World.h"
#include "base/Words.h"
#include "components/RenderComponent.h"
#include "systems/InputSystem.h"

namespace {

// The award for holding every other achievement.
constexpr AchievementType kAllAchievements = 0;
constexpr AchievementType kGladhand = 17;
constexpr AchievementType kOmnikill = 20;

void onAchievementUnlock(AchievementType type)
{
    if (Game::getIntSetting("showAchievements", false) != 0) {
        Anims::achievement(type);
    }
}

void checkFinalAchievement(Kit::Achievement* list, int count)
{
    int unlocked = 0;
    for (int i = 0; i < count; ++i) {
        unlocked += list[i].achieved ? 1 : 0;
    }
    if (unlocked >= static_cast<int>(GameLocal::registeredAchievements.size()) - 1) {
        Game::setAchievement(kAllAchievements);
    }
}

// Adds name to the sorted list under key; grants the achievement once the
// list holds every name of all.
void trackName(const std::string& key, const std::string& name, AchievementType type,
               const std::vector<std::string>& all)
{
    std::vector<std::string> names;
    split(Game::getSaveGameKeyVal(key), ' ', names, true);
    if (std::find(names.begin(), names.end(), name) != names.end()) {
        return;
    }
    names.push_back(name);
    std::sort(names.begin(), names.end());
    std::string joined;
    for (const std::string& each : names) {
        joined += (joined.empty() ? "" : " ") + each;
    }
    Game::setSaveGameKeyVal(key, joined);
    for (const std::string& needed : all) {
        if (std::find(names.begin(), names.end(), needed) == names.end()) {
            return;
        }
    }
    Game::setAchievement(type);
}

}  // namespace

void Game::setAchievement(AchievementType type)
{
    if (InputSystem::getPlaybackMode() == kPlaybackPlay) {
        return;
    }
    const std::string& word = Words::reverseLookup(Words::kAchievements, type);
    const auto& registered = GameLocal::registeredAchievements;
    if (std::find(registered.begin(), registered.end(), type) == registered.end() || word.empty() ||
        World::getValue(word) > 0) {
        return;
    }
    World::setValue(word, 1);
    Kit::communitySetAchievement(type, onAchievementUnlock);
    System::Ent& hero = *GameScene::hero(0);
    const RenderComponent& look = *hero.render;
    if (look.full() && look.sprite != nullptr && look.sprite->isVisible()) {
        Anims::achievementParticles(hero.eid, 4.0f);
        Profile::get(kCommon)->playSound("achievement", false, 0, false);
    }
    Kit::communityGetAchievements(checkFinalAchievement);
}

void Game::trackFoes(const std::string& name)
{
    trackName("foes", name, kOmnikill, *kAllFoeTypes);
}

void Game::trackNPCs(const std::string& name)
{
    trackName("npcs", name, kGladhand, *kAllNPCTypes);
}
