// The story step: the dialogue wait, the statuses the runner sets itself,
// the delay timer, the front queued action, and the choice of one runnable
// node.
//
//   canRun ........ the conditions of one node, in a fixed order
//   runAction ..... the front action: run it, or wait on it
//   tick .......... one step
//   overlay ....... the debug text shown with a verbosity above 0
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>
#include <unordered_map>

#include "fx/Anims.h"
#include "area/Area.h"
#include "world/Dungeon.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "look/Profile.h"
#include "scene/GXLayer.h"
#include "text/GXLabel.h"
#include "look/Kit_display.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_text.h"
#include "world/Maze.h"
#include "base/Words.h"
#include "world/World.h"
#include "components/DialogueComponent.h"
#include "components/GearComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "systems/AISystem.h"
#include "systems/CollisionSystem.h"
#include "systems/ExitSystem.h"
#include "systems/HealthSystem.h"
#include "systems/MusicSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "systems/StorySystem_local.h"

namespace storysystem {

namespace {

// The hero counts as bored after standing this long.
constexpr double kBoredSeconds = 13.11;
// The pose bits of the input flags: sitting, lying down, on knees.
constexpr uint32_t kGroundPoses = 0x700;

int countHeld(const GearComponent& gear, const std::vector<ItemType>& items)
{
    int held = 0;
    for (ItemType item : items) {
        if (gear.count(item) > 0) {
            ++held;
        }
    }
    return held;
}

bool isSet(const std::map<std::string, bool>& statuses, const std::string& name)
{
    const auto found = statuses.find(name);
    return found != statuses.end() && found->second;
}

bool hasActionWord(const StoryNode& node, const char* word)
{
    for (const auto& action : node.actions) {
        if (action.first == word) {
            return true;
        }
    }
    return false;
}

bool fluxBlocksDialogue()
{
    // Cut-scenes, segues and the companion's death stage dialogue of their
    // own; any other transition holds it back.
    constexpr FluxType kCutscene = 14;
    constexpr FluxType kSegue = 25;
    constexpr FluxType kVozDeath = 27;
    if (!Flux::isFluxing()) {
        return false;
    }
    const FluxType type = Flux::getType();
    return type != kCutscene && type != kSegue && type != kVozDeath;
}

}  // namespace

namespace {

struct NamesSeen {
    // The names asked about, each with its entities as the last walk found
    // them; the lists keep their room between walks, so that steps do not
    // allocate once every name has been asked.
    std::unordered_map<std::string, std::vector<uint32_t>> eids;
    bool fresh = false;
};

NamesSeen& namesSeen()
{
    static NamesSeen seen;
    return seen;
}

}  // namespace

const std::vector<uint32_t>& findNamed(const std::string& name)
{
    static const std::vector<uint32_t> none;
    if (name.empty()) {
        return none;
    }
    NamesSeen& seen = namesSeen();
    auto asked = seen.eids.find(name);
    if (asked == seen.eids.end()) {
        asked = seen.eids.emplace(name, std::vector<uint32_t>()).first;
        seen.fresh = false;
    }
    if (!seen.fresh) {
        for (auto& entry : seen.eids) {
            entry.second.clear();
        }
        for (uint32_t eid : Entity::getAll(NameComponent::cid)) {
            const auto found = seen.eids.find(Entity::get<NameComponent>(eid).name);
            if (found != seen.eids.end()) {
                found->second.push_back(eid);
            }
        }
        seen.fresh = true;
    }
    return asked->second;
}

void forgetNames()
{
    namesSeen().fresh = false;
}

void clearNames()
{
    namesSeen().eids.clear();
    namesSeen().fresh = false;
}

bool isNear(const PositionComponent& hero, const std::string& name, float distance, int& count)
{
    const std::vector<uint32_t>& eids = findNamed(name);
    count = static_cast<int>(eids.size());
    for (uint32_t eid : eids) {
        const PositionComponent& position = System::Ent::getPosition(eid);
        if (position.empty()) {
            continue;
        }
        const float dx = position.pos.x - hero.pos.x;
        const float dy = position.pos.y - hero.pos.y;
        if (dx * dx + dy * dy <= distance * distance) {
            return true;
        }
    }
    return false;
}

bool canRun(double dt, const StoryNode& node, const Area& area, const System::Ent& hero,
            const std::map<std::string, bool>& statuses)
{
    if (node.ruleName.empty() || StorySystem::has(node.ruleName)) {
        return false;
    }
    const int z = area.pos.z;
    if (node.hasZ && (z < node.zRange.x || z > node.zRange.y)) {
        return false;
    }
    if (!node.allowedStyles.empty() &&
        std::find(node.allowedStyles.begin(), node.allowedStyles.end(), area.style) ==
            node.allowedStyles.end()) {
        return false;
    }
    if (!node.styleCharList.empty() &&
        std::find(node.styleCharList.begin(), node.styleCharList.end(), area.styleChar) ==
            node.styleCharList.end()) {
        return false;
    }
    if (std::find(node.notStyleChars.begin(), node.notStyleChars.end(), area.styleChar) !=
        node.notStyleChars.end()) {
        return false;
    }
    if ((area.flags & node.requiredFlags) != node.requiredFlags || (area.flags & node.excludedFlags) != 0) {
        return false;
    }
    if ((node.requiredPattern != 0 && node.requiredPattern != area.pattern) ||
        (node.excludedPattern != 0 && node.excludedPattern == area.pattern)) {
        return false;
    }

    const GearComponent& gear = *hero.gear;
    if (!node.hasItems.empty() && countHeld(gear, node.hasItems) < static_cast<int>(node.hasItems.size())) {
        return false;
    }
    if (!node.hasAnyItems.empty() && countHeld(gear, node.hasAnyItems) < 1) {
        return false;
    }
    if (!node.hasNoItems.empty() && countHeld(gear, node.hasNoItems) > 0) {
        return false;
    }
    for (const std::string& word : node.hasWords) {
        if (!StorySystem::has(word)) {
            return false;
        }
    }
    if (!node.hasAnyWords.empty() && !hasData(node.hasAnyWords)) {
        return false;
    }
    if (!node.hasNoWords.empty() && hasData(node.hasNoWords)) {
        return false;
    }
    for (const std::string& status : node.isStatuses) {
        if (!isSet(statuses, status)) {
            return false;
        }
    }
    for (const std::string& status : node.isNotStatuses) {
        if (isSet(statuses, status)) {
            return false;
        }
    }
    if (node.positions > 0 && GameScene::countMapPositions(true) < node.positions) {
        return false;
    }
    for (const auto& quantity : node.quantities) {
        if (gear.count(quantity.first) < quantity.second) {
            return false;
        }
    }
    for (const auto& quantity : node.exactQuantities) {
        if (gear.count(quantity.first) != quantity.second) {
            return false;
        }
    }
    for (const std::string& name : node.existNames) {
        if (findNamed(name).empty()) {
            return false;
        }
    }
    for (const std::string& name : node.notExistNames) {
        if (!findNamed(name).empty()) {
            return false;
        }
    }
    if (node.idle > 0.0) {
        const double idle = hero.move->idleTime;
        if (!(dt > 0.0) || Flux::isFluxing() || !(idle < 0.0 || idle >= node.idle)) {
            return false;
        }
    }
    if (node.uptime >= 0.0 && (!(dt > 0.0) || area.getUptime() < node.uptime)) {
        return false;
    }
    if (!node.nearName.empty()) {
        int count = 0;
        if (!isNear(*hero.position, node.nearName, node.nearDistance, count) || count <= 0) {
            return false;
        }
    }
    for (int level : node.defeatedLevels) {
        if (World::getBossStatus(level) != BossStatus::defeated) {
            return false;
        }
    }
    if (node.requiredGoalItem != 0 || node.requiredGateItem != 0) {
        const Dungeon& dungeon = World::getDungeon(Constants::getLevelZ(z));
        if ((node.requiredGoalItem != 0 && node.requiredGoalItem != dungeon.getGoalItem()) ||
            (node.requiredGateItem != 0 && node.requiredGateItem != dungeon.getGateItem())) {
            return false;
        }
    }
    const bool spawnAny = hasActionWord(node, "spawnAny");
    if (spawnAny || hasActionWord(node, "spawn")) {
        // Spawning asks for a built area, a real step and a new place: the
        // same area never gets a second story spawn in a row.
        if (!area.isActive() || dt == 0.0 || area.pos == lastSpawnPos) {
            return false;
        }
        if (z == 0 && !spawnAny && !World::getMaze(0).isOpenInterior(area.pos.x, area.pos.y)) {
            return false;
        }
    }
    return true;
}

bool runAction(double dt)
{
    if (storyActions.empty() || !belongsTo(storyActions.front(), World::getPos())) {
        return false;
    }
    const StoryAction& action = storyActions.front();
    System::Ent& hero = *GameScene::hero(0);
    const bool inside = Area::area().isWithinArea(hero.position->pos, 0.2f);
    const bool stepping = dt > 0.0;
    if (action.name == "lens" || action.name == "comment") {
        if (!stepping) {
            return true;
        }
    } else if (action.name == "dialogue") {
        if (!stepping || fluxBlocksDialogue() || !inside) {
            return true;
        }
    } else if (action.name == "idle") {
        if (!stepping || Flux::isFluxing() || hero.move->idleTime < action.number ||
            contains(hero.render->skin, "hatless")) {
            return true;
        }
    } else if (action.name == "uptime") {
        if (!stepping || !(Area::area().getUptime() > action.number)) {
            return true;
        }
    } else if (action.name == "near") {
        std::vector<std::string> pieces;
        split(action.argument, ' ', pieces, true);
        int count = 0;
        const bool arrived = pieces.size() >= 2 && stepping && inside && !Flux::isFluxing() &&
                             isNear(*hero.position, pieces[0], parseFloat(pieces[1]), count);
        if (!arrived) {
            // Waiting for somebody who is not there would never end, but
            // a "near" without a name is meant to hold the queue.
            const std::string name = pieces.empty() ? std::string() : pieces[0];
            if (action.argument.empty() || !findNamed(name).empty()) {
                return true;
            }
        }
    }

    const auto& funcs = actionFuncs();
    const auto func = funcs.find(action.name);
    if (func != funcs.end()) {
        // The handler may queue or cancel actions: work on copies.
        const std::string name = action.name;
        const std::string argument = action.argument;
        if (verbosity > 0) {
            Anims::debugAlert(name + " " + argument);
        }
        const size_t queued = storyActions.size();
        func->second(argument);
        forgetNames();
        // A handler that emptied the queue (cancelAllActions) has removed
        // this action already.
        if (!storyActions.empty() && storyActions.size() >= queued) {
            storyActions.erase(storyActions.begin() + static_cast<long>(storyActions.size() - queued));
        }
    } else {
        storyActions.erase(storyActions.begin());
    }
    CollisionSystem::checkCompletion(Area::area());
    return true;
}

namespace {

// "Hold to skip" while a dialogue waits; kept alive by the runner so that a
// scene built again cannot leave it pointing at nothing.
gx::Label* holdLabel = nullptr;
double holdTime = 0.0;

}  // namespace

void dropHoldLabel()
{
    if (holdLabel != nullptr) {
        if (holdLabel->getParent() != nullptr) {
            Anims::removeHoldLabel(holdLabel);
        }
        holdLabel->release();
        holdLabel = nullptr;
    }
    holdTime = 0.0;
}

}  // namespace storysystem

using namespace storysystem;

namespace {

bool skipHeld(double dt)
{
    gx::Layer* scene = GameScene::getMainScene();
    if (holdLabel != nullptr && holdLabel->getParent() != scene) {
        // The scene was built again: the old label went with the old one.
        dropHoldLabel();
    }
    if (holdLabel == nullptr) {
        if (scene == nullptr) {
            return false;
        }
        holdLabel = Anims::addHoldLabel(*scene);
        if (holdLabel == nullptr) {
            return false;
        }
        holdLabel->retain();
    }
    return Anims::didHoldLabel(holdLabel, dt, holdTime, 1.0);
}

// The player held the skip button: the whole dialogue goes, with every
// dialogue still queued, and play resumes.
void skipDialogue()
{
    // The label is on its way out already.
    holdLabel->release();
    holdLabel = nullptr;
    holdTime = 0.0;
    for (uint32_t eid : Entity::getAll(DialogueComponent::cid)) {
        const DialogueComponent& box = Entity::get<DialogueComponent>(eid);
        if (!box.empty() && box.layer->isVisible()) {
            box.layer->setVisible(false);
        }
    }
    dialogueLines.clear();
    waitingForInput = 0.0;
    waitingForInputPos = V3i::INVALID;
    storyActions.erase(std::remove_if(storyActions.begin(), storyActions.end(),
                                      [](const StoryAction& action) { return contains(action.name, "dialogue"); }),
                       storyActions.end());
    Game::setPaused(false, "story input");
    System::Ent* first = GameScene::hero(0);
    if (first != nullptr && !first->input->empty()) {
        first->input->clear();
    }
}

void setOwnStatuses(double dt, const Area& area, const System::Ent& hero)
{
    if (Flux::isFluxing()) {
        static std::string key;  // a long transition word outgrows a short text
        key.assign("flux-");
        key += Words::reverseLookup(Words::kFluxTypes, Flux::getType());
        storyStatus[key] = true;
        storyStatus["fluxing"] = true;
    }
    const auto setIf = [](const char* name, bool value) {
        if (value) {
            storyStatus[name] = true;
        }
    };
    setIf("didStory", area.storyRan);
    setIf("complete", dt > 0.0 && CollisionSystem::isComplete());
    setIf("bored", hero.move->idleTime >= kBoredSeconds);
    setIf("countdown", RenderSystem::hasCountdown());
    setIf("onGround", (hero.input->flags & kGroundPoses) != 0);
    setIf("battling", HealthSystem::getBattlePercent() >= 0.5f);
    setIf("crafted", hero.gear->findCraftedBomb() != 0 || hero.gear->findCraftedVozShield() != 0);
    setIf("bossLocated", GameScene::hasBossPos());
    setIf("permadeath", Game::isPermadeath());
    setIf("silenceTimer", MusicSystem::hasSilenceTimer());
    setIf("exitsLocked", ExitSystem::areExitsLocked());
}

std::string fixed(double value, int digits)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.*g", digits, value);
    return text;
}

void showOverlay()
{
    const Area& area = Area::area();
    const V3i& pos = World::getPos();
    std::string text = "story\n";
    if (CollisionSystem::isComplete()) {
        text += "complete\n";
    } else if (area.getCompletionFactor() < 1.0f) {
        text += std::to_string(x100(area.getCompletionFactor())) + "% complete\n";
    } else {
        const int puzzle = CollisionSystem::countPuzzleIncomplete();
        text += puzzle <= 0 ? std::string("puzzle complete") : std::to_string(puzzle) + " remaining puzzle elements";
        text += ", " + std::to_string(AISystem::countLive(0x40)) + " live foes\n";
    }
    if (Flux::isFluxing()) {
        text += "flux " + Words::reverseLookup(Words::kFluxTypes, Flux::getType()) + "\n";
    }
    if (StorySystem::isRunningActions()) {
        text += "running";
        for (const auto& entry : storyAreas) {
            if (entry.second == pos) {
                text += " " + entry.first;
            }
        }
        text += "\n";
    }
    if (timer > 0.0) {
        text += "timer " + fixed(timer, 2) + "\n";
    }
    if (MusicSystem::getSilenceTimer() > 0.0) {
        text += "silence " + fixed(MusicSystem::getSilenceTimer(), 3) + "\n";
    }
    if (waitingForInput != 0.0) {
        text += "waiting for input\n";
    }
    if (!dialogueLines.empty()) {
        text += std::to_string(dialogueLines.size()) + " dialogue lines\n";
    }
    text += std::to_string(storyActions.size()) + " actions";
    for (const StoryAction& action : storyActions) {
        if (!action.name.empty() && action.name[0] == ';') {
            continue;
        }
        text += "\n" + action.name + " " + action.argument;
        if (!belongsTo(action, pos)) {
            text += " @ " + action.area.desc();
        }
    }
    GameScene::setTickLabel(text, 255);
}

// Queues the node's actions ahead of the older ones and marks it as run.
void queueNode(const StoryNode& node, Area& area)
{
    const V3i& pos = World::getPos();
    storyKey = node.ruleName;
    const V3i where = (node.flags & StoryNode::kSameArea) != 0 ? pos : V3i(-1, -1, pos.z);
    std::vector<StoryAction> queued;
    queued.reserve(node.actions.size() + storyActions.size());
    for (const auto& action : node.actions) {
        StoryAction entry;
        entry.name = action.first;
        entry.argument = action.second;
        entry.number = action.second.empty() ? 0.0 : parseDouble(action.second);
        entry.area = where;
        queued.push_back(std::move(entry));
    }
    queued.insert(queued.end(), storyActions.begin(), storyActions.end());
    storyActions.swap(queued);
    storyData[node.ruleName] = markOf(node);
    storyAreas[node.ruleName] = pos;
    if (area.width > 0) {
        area.storyRan = true;
    }
}

// Steps 2 to 15 of a story step; the caller draws the overlay and forgets
// the statuses whatever happens here.
void step(double dt)
{
    // Whatever happened since the last step (spawns, deaths, scheduled
    // removals) shows in a new walk over the names.
    forgetNames();
    const FluxType type = Flux::getType();
    if (type == kFluxPause || type == kFluxIntro || type == kFluxGear || GameScene::_heroes.empty()) {
        return;
    }
    const V3i& pos = World::getPos();

    if (waitingForInput != 0.0) {
        for (System::Ent& hero : GameScene::_heroes) {
            if (!hero.move->empty() && hero.move->idleTime > 0.0) {
                hero.move->idleTime = 0.0;
            }
        }
        StoryAction at;
        at.area = waitingForInputPos;
        if (!belongsTo(at, pos)) {
            // The hero was taken elsewhere: a dialogue of that area cannot
            // hold the game any longer.
            waitingForInput = 0.0;
            waitingForInputPos = V3i::INVALID;
            Game::setPaused(false, "story input");
        }
    }
    if (waitingForInput != 0.0 && skipHeld(dt)) {
        skipDialogue();
    } else if (waitingForInput == 0.0 && holdLabel != nullptr && holdLabel->getOpacity() > 0) {
        holdLabel->setOpacity(0);
    }
    if (waitingForInput != 0.0) {
        const double now = std::abs(Kit::time());
        // A press that lands with the line is not meant for it.
        if (std::abs(now - waitingForInput) <= 0.1) {
            return;
        }
        System::Ent* first = GameScene::hero(0);
        if (first != nullptr && !first->input->empty() && first->input->didReleaseButton(kButtonA, true)) {
            waitingForInput = dialogueLines.empty() ? 0.0 : now;
            nextDialogueLine();
            if (waitingForInput == 0.0) {
                Game::setPaused(false, "story input");
            }
        }
        if (waitingForInput != 0.0) {
            // Until the player dismisses the line the story holds still.
            return;
        }
    }
    if (dialogueLoopsPaused) {
        // Also after a skip or a change of area, not only after the last press.
        Profile::resumeAllLoops({kCommon});
        dialogueLoopsPaused = false;
    }

    System::Ent& hero = *GameScene::hero(0);
    Area& area = Area::area();
    setOwnStatuses(dt, area, hero);

    bool override = false;
    for (const StoryNode& node : storyNodes) {
        if ((node.flags & StoryNode::kOverride) != 0 && canRun(dt, node, area, hero, storyStatus)) {
            override = true;
            break;
        }
    }

    if (timer > 0.0) {
        constexpr FluxType kSegue = 25;
        constexpr FluxType kVozDeath = 27;
        constexpr FluxType kLiftSword2 = 7;
        if (!Game::isPaused() || type == kSegue || type == kVozDeath || type == kLiftSword2) {
            timer = std::max(0.0, timer - dt);
        }
        if (timer > 0.0 && !override) {
            return;
        }
    }

    if (!dialogueIsModal && !dialogueLines.empty() && !override) {
        // The next line of a comment, once the last one has had its time.
        nextDialogueLine();
        return;
    }

    if (runAction(dt) && !override) {
        return;
    }

    // Kept between steps so that a step allocates nothing once it has grown.
    static std::vector<const StoryNode*> runnable;
    runnable.clear();
    bool flagged = false;
    for (const StoryNode& node : storyNodes) {
        if (canRun(dt, node, area, hero, storyStatus)) {
            runnable.push_back(&node);
            flagged = flagged || node.requiredFlags != 0;
        }
    }
    if (runnable.empty()) {
        return;
    }
    if (flagged) {
        // A node written for this kind of area wins over a general one.
        runnable.erase(std::remove_if(runnable.begin(), runnable.end(),
                                      [](const StoryNode* node) { return node->requiredFlags == 0; }),
                       runnable.end());
    }
    const StoryNode& chosen = *runnable[drandu(runnable.size())];
    queueNode(chosen, area);
    if (override) {
        timer = 0.0;
        if (verbosity > 0) {
            Anims::debugAlert("story override");
        }
    }
}

}  // namespace

bool StorySystem::knowsAction(const std::string& word)
{
    // Known whether or not their handlers have been added yet: the asset
    // linter asks without a game.
    static const std::set<std::string> known = {
        "activate", "animate", "anims", "comment", "delay", "dialogue", "idle", "input", "item",
        "lens", "lockExits", "mapLocation", "mode", "music", "near", "remove", "save", "scan",
        "shadowY", "skin", "sound", "spawn", "spawnAny", "stand", "unlockExits", "unspawn", "uptime"};
    return known.count(word) == 1;
}

void StorySystem::spawnedIn(const V3i& area)
{
    lastSpawnPos = area;
}

void StorySystem::tick(double dt)
{
    step(dt);
    if (verbosity >= 1) {
        showOverlay();
    }
    // Forgotten by value rather than by erasing: the same few names come
    // back step after step, and a step should not allocate.
    for (auto& status : storyStatus) {
        status.second = false;
    }
}
