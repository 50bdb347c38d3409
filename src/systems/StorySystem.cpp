// The story runner's state and everything but the step: the story data and
// statuses, the questions other systems ask, and reading the script.
//
//   state ........... the process-wide records (StorySystem_local.h)
//   story data ...... getAllData, setAllData, has, onCompletion, ...
//   statuses ........ setStatus, getStatus
//   questions ....... canRunAction, isRunningActions, ...
//   the script ...... parseStoryNodes, load
//
// The step (tick, runAction, canRun, the overlay) is StorySystem_run.cpp,
// the action words StorySystem_actions.cpp, the dialogue boxes
// StorySystem_dialogue.cpp.
#include "systems/StorySystem.h"

#include <algorithm>

#include "fx/Anims.h"
#include "area/Area.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/GameScene.h"
#include "base/Kit_log.h"
#include "base/Kit_text.h"
#include "entity/System.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "world/World.h"
#include "components/NameComponent.h"
#include "platform/GXFileUtils.h"
#include "systems/StorySystem_local.h"

// ---- state ------------------------------------------------------------------------------

namespace storysystem {

// Keeps the story's shared records and answers questions about them. load reads the script into
// storyNodes and drops the nodes already done or meant for other levels, so the story data has to
// be set before it. canRunAction searches what is left and, when asked to mark, writes a number
// into storyData and the place into storyAreas. Negative marks count as done for has but are held
// back from getAllData; onCompletion and onMusicCompletion later turn two kinds of them into 1.
std::vector<StoryNode> storyNodes;
// By rule name: 0 or no entry means not done, a positive value is handed out by getAllData, and
// markOf gives the negative ones.
std::map<std::string, int> storyData;
std::string storyKey;
std::vector<StoryAction> storyActions;
// Where each rule was last marked; onCompletion needs it to tell whether the finished area is the
// right one.
std::map<std::string, V3i> storyAreas;
std::map<std::string, bool> storyStatus;
std::vector<std::string> dialogueLines;
bool dialogueIsModal = false;
bool dialogueLoopsPaused = false;
// Any value other than 0 means that the story is waiting.
double waitingForInput = 0.0;
V3i waitingForInputPos = V3i::INVALID;
double timer = 0.0;
// A setting rather than story state, so clear leaves it as it is.
int verbosity = 0;
V3i lastSpawnPos = V3i::INVALID;

// A negative x or y matches any column or row: area (-1, 4, 0) fits position (7, 4, 0) but not (7,
// 5, 0). Levels may be negative themselves, so for z the wildcard is a value outside -82 to 111.
bool belongsTo(const StoryAction& action, const V3i& pos)
{
    const bool anyLevel = action.area.z < -82 || action.area.z > 111;
    return (anyLevel || action.area.z == pos.z) && (action.area.x < 0 || action.area.x == pos.x) &&
           (action.area.y < 0 || action.area.y == pos.y);
}

// One key with a value other than 0 is enough, negative marks included; an empty list gives false.
// It uses find because operator[] would add the missing keys.
bool hasData(const std::vector<std::string>& keys)
{
    for (const std::string& key : keys) {
        const auto found = storyData.find(key);
        if (found != storyData.end() && found->second != 0) {
            return true;
        }
    }
    return false;
}

// The flags are tested in order of rank: a node with both kNoSave and kSaveOnComplete gets -1.
// Nothing in this file turns -1 into 1, while -2 waits for onCompletion and -3 for
// onMusicCompletion.
int markOf(const StoryNode& node)
{
    if ((node.flags & StoryNode::kNoSave) != 0) {
        return -1;
    }
    if ((node.flags & StoryNode::kSaveOnComplete) != 0) {
        return -2;
    }
    if ((node.flags & StoryNode::kSaveOnMusicComplete) != 0) {
        return -3;
    }
    return 1;
}

// ---- the script ---------------------------------------------------------------------

namespace {

// The reader's own checks of a node: its name, and the words and numbers of
// its actions.
void checkActions(const StoryNode& node, std::vector<std::string>& problems)
{
    if (node.ruleName.empty()) {
        problems.emplace_back("the node has no name and never runs");
    }
    for (const auto& action : node.actions) {
        const std::string& word = action.first;
        // A word after ";" is an action switched off on purpose.
        if (word.empty() || word[0] == ';') {
            continue;
        }
        if (!StorySystem::knowsAction(word)) {
            // The word "reset" is accepted for delay alone: "delay" with "reset" passes, "idle"
            // with "reset" is reported.
            problems.push_back("unknown action word \"" + word + "\"");
        } else if ((word == "delay" && action.second != "reset") || word == "idle" || word == "uptime") {
            if (!StoryNode::isNumber(action.second)) {
                problems.push_back("the number \"" + action.second + "\" of \"" + word + "\" does not read");
            }
        }
    }
}

}  // namespace

// Appends to storyNodes without emptying it, so load clears the list first; a second call alone
// would double every node.
void parseStoryNodes()
{
    gx::FileUtils* files = gx::FileUtils::getInstance();
    if (files == nullptr) {
        return;
    }
    // A missing script is a game without story, not an error to report.
    const std::string text = files->getStringFromFile(files->fullPathForFilename("Story.txt"));
    if (text.empty()) {
        return;
    }
    ValTree tree;
    tree.parseData(text);
    std::vector<std::string> problems;
    for (const ValTree& child : tree) {
        StoryNode node;
        // The list is shared by the whole loop; without this, one node's problems would be logged
        // again under the next node's name.
        problems.clear();
        node.parse(child, &problems);
        checkActions(node, problems);
        // Told once a load, never in a step: what parsed still runs.
        for (const std::string& problem : problems) {
            Kit::log("Story.txt: node \"%s\": %s", node.ruleName.c_str(), problem.c_str());
        }
        // Comes after the logging, which still needs the rule name that the move takes away.
        storyNodes.push_back(std::move(node));
    }
}

}  // namespace storysystem

using namespace storysystem;

void StorySystem::load(int z)
{
    storyNodes.clear();
    clearNames();
    parseStoryNodes();
    const size_t before = storyNodes.size();
    storyNodes.erase(std::remove_if(storyNodes.begin(), storyNodes.end(),
                                    [z](const StoryNode& node) {
                                        // Pending negative marks count here too, so a rule waiting
                                        // for its area or music to finish is dropped as well.
                                        // Nodes without a name skip this test.
                                        if (!node.ruleName.empty() && has(node.ruleName)) {
                                            return true;
                                        }
                                        // Both ends belong to the range: with 0 to 3, level 3
                                        // keeps the node and level 4 drops it. A node without a
                                        // range stays on every level.
                                        return node.hasZ && (z < node.zRange.x || z > node.zRange.y);
                                    }),
                     storyNodes.end());
    if (verbosity > 0) {
        Anims::debugAlert(std::to_string(before) + " => " + std::to_string(storyNodes.size()) +
                          " story nodes");
    }
}

// ---- story data -------------------------------------------------------------------------

void StorySystem::getAllData(std::map<std::string, int>& out)
{
    out.clear();
    for (const auto& value : storyData) {
        // Leaves out the pending marks, so a rule whose area was never completed is missing from
        // the result and counts as not done once that result is set again.
        if (!value.first.empty() && value.second > 0) {
            out.insert(value);
        }
    }
}

void StorySystem::setAllData(const std::map<std::string, int>& values)
{
    // Replaces everything, pending marks included. storyNodes is not filtered again until the next
    // load.
    storyData = values;
}

void StorySystem::clear()
{
    storyNodes.clear();
    storyData.clear();
    storyActions.clear();
    storyAreas.clear();
    storyStatus.clear();
    dialogueLines.clear();
    dialogueIsModal = false;
    waitingForInput = 0.0;
    waitingForInputPos = V3i::INVALID;
    lastSpawnPos = V3i::INVALID;
    timer = 0.0;
    clearNames();
    dropHoldLabel();
}

// Any value but 0 counts, so a rule marked -1 is done for this question although getAllData never
// hands it out.
bool StorySystem::has(const std::string& name)
{
    const auto found = storyData.find(name);
    return found != storyData.end() && found->second != 0;
}

void StorySystem::onCompletion(const V3i& area)
{
    for (auto& entry : storyData) {
        // Only the -2 marks wait for an area; -1 and -3 pass through unchanged.
        if (entry.second != -2) {
            continue;
        }
        const auto where = storyAreas.find(entry.first);
        // A mark made in (3, 4, 0) stays -2 when (3, 5, 0) is completed, and so does one with no
        // recorded area.
        if (where != storyAreas.end() && where->second == area) {
            entry.second = 1;
        }
    }
}

// Settles every -3 mark wherever it was made; unlike onCompletion it does not look at storyAreas.
void StorySystem::onMusicCompletion()
{
    for (auto& entry : storyData) {
        if (entry.second == -3) {
            entry.second = 1;
        }
    }
}

// ---- statuses ---------------------------------------------------------------------------

void StorySystem::setStatus(const std::string& name, bool value)
{
    if (!name.empty()) {
        storyStatus[name] = value;
    }
}

void StorySystem::setStatus(uint32_t eid, const std::string& status, bool value)
{
    if (eid == 0 || status.empty()) {
        return;
    }
    const NameComponent& name = System::Ent::getName(eid);
    if (name.empty()) {
        return;
    }
    // Only the entity's name is lowercased: "Bat" with status "Dead" is stored as "batDead", and
    // getStatus must be asked for exactly that.
    storyStatus[lowercase(name.name) + status] = value;
}

// A status never set reads as false, and asking does not create an entry.
bool StorySystem::getStatus(const std::string& name)
{
    const auto it = storyStatus.find(name);
    return it != storyStatus.end() && it->second;
}

// ---- questions --------------------------------------------------------------------------

bool StorySystem::canRunAction(const std::string& name, Area& area, double dt,
                               const std::map<std::string, bool>& statuses, bool mark)
{
    if (name.empty()) {
        return false;
    }
    const System::Ent& hero = *GameScene::hero(0);
    forgetNames();
    for (const StoryNode& node : storyNodes) {
        // Several nodes may share a name; the first that can run decides, and later ones are not
        // tried.
        if (node.ruleName != name || !canRun(dt, node, area, hero, statuses)) {
            continue;
        }
        // Without mark the records stay untouched. With it the rule counts as done from here on,
        // before any of its actions has run.
        if (mark) {
            storyData[name] = markOf(node);
            storyAreas[name] = World::getPos();
        }
        return true;
    }
    return false;
}

bool StorySystem::canRunAction(const std::string& name, Area& area, double /*dt*/, bool mark)
{
    // Tells the node's conditions that the request came from code rather than from the step, and
    // which flux is on, as "flux-" followed by the type's word.
    const std::map<std::string, bool> statuses = {
        {"manual", true},
        {"flux-" + Words::reverseLookup(Words::kFluxTypes, Flux::getType()), true},
    };
    return canRunAction(name, area, 0.0, statuses, mark);
}

bool StorySystem::canRunAction(const std::string& name, Area& area, bool mark)
{
    return canRunAction(name, area, 0.0, mark);
}

// Actions bound to another area do not count, so this can be false while storyActions still holds
// some.
bool StorySystem::isRunningActions()
{
    const V3i& pos = World::getPos();
    for (const StoryAction& action : storyActions) {
        if (belongsTo(action, pos)) {
            return true;
        }
    }
    return false;
}

bool StorySystem::isWaitingForInput()
{
    return waitingForInput != 0.0;
}

void StorySystem::delay(double seconds)
{
    // Adds to what is left: delays of 1.5 and 2 seconds make 3.5.
    timer += seconds;
}

void StorySystem::clearTimer()
{
    timer = 0.0;
}

// Drops what is queued but keeps story data and statuses, so a rule marked when its actions began
// stays done although they never finished.
void StorySystem::cancelAllActions()
{
    timer = 0.0;
    storyActions.clear();
}

int StorySystem::getVerbosity()
{
    return verbosity;
}

void StorySystem::setVerbosity(int level)
{
    verbosity = level;
}
