// The action words of the story script and their handlers. A handler takes
// the text after the word; names are entity names (the first entity of that
// name), and a name that matches nothing leaves the action without effect.
// Handlers never block: time is taken by growing the story's delay.
#include <cmath>

#include "area/Area.h"
#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "entity/Entity.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "services/Kit_sound.h"
#include "base/Kit_text.h"
#include "base/Words.h"
#include "components/AIComponent.h"
#include "components/CollisionComponent.h"
#include "components/InputComponent.h"
#include "components/NameComponent.h"
#include "components/RenderComponent.h"
#include "components/ShadowComponent.h"
#include "systems/CollisionSystem.h"
#include "systems/ExitSystem.h"
#include "systems/InputSystem.h"
#include "systems/MoveSystem.h"
#include "systems/MusicSystem.h"
#include "world/World.h"
#include "systems/StorySystem.h"
#include "systems/StorySystem_local.h"
#include "scene/GXNode.h"

namespace storysystem {

namespace {

std::vector<std::string> words(const std::string& argument)
{
    std::vector<std::string> pieces;
    split(argument, ' ', pieces, true);
    return pieces;
}

uint32_t named(const std::string& name)
{
    return NameComponent::find(name, 0, 0);
}

void delayAction(const std::string& argument)
{
    if (argument == "reset") {
        timer = 0.0;
    } else {
        timer += parseFloat(argument);
    }
}

void inputAction(const std::string& argument)
{
    if (argument == "lock" || argument == "unlock") {
        Game::setPaused(argument == "lock", "StorySystem");
        return;
    }
    const std::vector<std::string> w = words(argument);
    if (w.empty() || !contains(w[0], "able")) {
        return;
    }
    // Inactive is what "disable" leaves, so only a missing component is
    // skipped here.
    const uint32_t eid = named(w.size() > 1 ? w[1] : std::string());
    auto* input = static_cast<InputComponent*>(Entity::getComponent(InputComponent::cid, eid));
    if (input != nullptr) {
        input->active = w[0] == "enable";
    }
}

void skinAction(const std::string& argument)
{
    const std::vector<std::string> w = words(argument);
    if (w.empty()) {
        return;
    }
    RenderComponent& render = Entity::getWritable<RenderComponent>(named(w[0]));
    if (!render.empty()) {
        render.skin = w.size() > 1 ? w[1] : std::string();
    }
}

void removeAction(const std::string& argument)
{
    const std::vector<std::string> w = words(argument);
    const uint32_t eid = w.empty() ? 0 : named(w[0]);
    if (eid != 0) {
        Area::area().deleteEntity(eid);
    }
}

void soundAction(const std::string& argument)
{
    const std::vector<std::string> w = words(argument);
    if (!w.empty()) {
        Kit::playSound(w[0], false, 1.0f, 0.0f, false);
    }
}

void shadowYAction(const std::string& argument)
{
    const std::vector<std::string> w = words(argument);
    if (w.size() < 2) {
        return;
    }
    ShadowComponent& shadow = Entity::getWritable<ShadowComponent>(named(w[0]));
    if (!shadow.empty()) {
        shadow.offsetY = parseInt(w[1]);
    }
}

void modeAction(const std::string& argument)
{
    const std::vector<std::string> w = words(argument);
    if (w.size() < 2) {
        return;
    }
    AIComponent& ai = Entity::getWritable<AIComponent>(named(w[0]));
    if (!ai.empty()) {
        ai.mode = parseInt(w[1]);
    }
}

void lockExitsAction(const std::string& argument)
{
    ExitSystem::lockExits(true);
    gx::Node* parent = Game::parent();
    if (argument == "!animated" || parent == nullptr) {
        return;
    }
    // The spikes rise a moment after the lock, in whichever area is current
    // by then.
    parent->scheduleOnce([](float) { Area::area().animateCloseExits(); }, 0.618f, "addSpikes");
}

void unlockExitsAction(const std::string& /*argument*/)
{
    ExitSystem::lockExits(false);
    Area& area = Area::area();
    area.animateOpenExits();
    StorySystem::onCompletion(area.pos);
}

void mapLocationAction(const std::string& /*argument*/)
{
    GameScene::resetBossPos();
    GameScene::pingHud(true);
}

void commentAction(const std::string& argument)
{
    const std::vector<std::string> w = words(argument);
    if (w.empty() || !getDialogueLines(w[0])) {
        return;
    }
    // Said while play goes on, each line paced by the story's delay.
    dialogueIsModal = false;
    nextDialogueLine();
}

void dialogueAction(const std::string& argument)
{
    // A recorded game playing by itself has nobody to press a key.
    if (InputSystem::getPlaybackMode() == kPlaybackPlay) {
        commentAction(argument);
        return;
    }
    if (!getDialogueLines(argument)) {
        return;
    }
    System::Ent* hero = GameScene::hero(0);
    if (hero != nullptr && !hero->input->empty()) {
        hero->input->active = true;
    }
    StorySystem::clearDialogue();
    waitingForInput = std::abs(Kit::time());
    waitingForInputPos = World::getPos();
    dialogueIsModal = true;
    nextDialogueLine();
    // Only a line that waits takes the head-up display and the loops away:
    // a dialogue nobody can say ends at once and nothing would give them
    // back.
    if (waitingForInput != 0.0) {
        GameScene::showHud(false);
        if (!dialogueLoopsPaused) {
            Profile::pauseAllLoops({kCommon});
            dialogueLoopsPaused = true;
        }
        MoveSystem::syncLastPos();
        Game::setPaused(true, "story dialogue");
    }
}

void musicAction(const std::string& argument)
{
    const std::vector<std::string> w = words(argument);
    if (w.empty()) {
        return;
    }
    const std::string second = w.size() > 1 ? w[1] : std::string();
    if (w[0] == "fade") {
        const double seconds = parseDouble(second);
        if (seconds > 0) {
            MusicSystem::fade(seconds);
        } else {
            MusicSystem::fade();
        }
    } else if (w[0] == "silence") {
        MusicSystem::setSilenceTimer(parseDouble(second));
    } else if (w[0] == "bpm") {
        MusicSystem::setBpm(parseDouble(second));
    } else if (w[0] == "area") {
        MusicSystem::play(Area::area());
    } else if (w[0] == "overworld") {
        // The overworld themes take turns, each followed by its silence; once
        // all three have played, the overworld keeps quiet.
        static const struct {
            const char* event;
            double silence;
        } kThemes[] = {{"event:/Overworld1", 174.704}, {"event:/Overworld2", 124.0}, {"event:/Overworld1a", 174.704}};
        const int n = World::getValue("overworldThemeIndex");
        World::setValue("overworldThemeIndex", n + 1);
        if (n < 0 || n >= 3) {
            return;
        }
        MusicSystem::stop();
        MusicSystem::setSilenceTimer(0);
        MusicSystem::setMusicFile(kThemes[n].event);
        MusicSystem::play();
        MusicSystem::setSilenceTimer(kThemes[n].silence);
    } else {
        MusicSystem::setSilenceTimer(0);
        MusicSystem::setMusicFile(w[0]);
        MusicSystem::play();
        if (!second.empty()) {
            MusicSystem::setSilenceTimer(parseInt(second));
        }
    }
}

void activateAction(const std::string& argument)
{
    const std::vector<std::string> w = words(argument);
    if (w.empty()) {
        return;
    }
    const int64_t bits = Kit::parseFlags(w.back(), Words::kCollisionFlags);
    if (bits <= 0) {
        return;
    }
    std::vector<uint32_t> targets;
    if (w.size() == 1) {
        targets = Entity::getAll(CollisionComponent::cid);
    } else {
        NameComponent::findAll(targets, w[0], 0, 0);
    }
    for (uint32_t eid : targets) {
        CollisionSystem::activate(eid, 0, static_cast<uint64_t>(bits));
    }
}

void saveAction(const std::string& /*argument*/)
{
    Game::saveGame(World::getPos(), -1);
}

void animateAction(const std::string& argument)
{
    timer += Anims::storyAnim(argument, static_cast<float>(timer));
}

void standAction(const std::string& /*argument*/)
{
    System::Ent* hero = GameScene::hero(0);
    if (hero != nullptr) {
        InputSystem::useWakeUp(*hero);
    }
}

void scanAction(const std::string& argument)
{
    const std::vector<std::string> w = words(argument);
    if (w.size() < 3) {
        return;
    }
    Anims::scan(named(w[0]), named(w[1]), rgb(w[2]), 1.618f, 1.618f, 4.0f);
    // The beam's way there, its hold and its way back.
    timer += 7.236;
}

}  // namespace

bool getDialogueLines(const std::string& key)
{
    std::string chosen = key;
    std::vector<std::string> pieces;
    if (contains(key, ",")) {
        split(key, ',', pieces, true);
        if (pieces.empty()) {
            return false;
        }
        chosen = pieces[static_cast<size_t>(drand(pieces.size()))];
    } else if (contains(key, "+")) {
        split(key, '+', pieces, true);
        if (pieces.empty()) {
            return false;
        }
        // A sequence says its keys in turn, one per use; the used ones are
        // story data, so the progress is saved with the game. Once all are
        // used the whole key is looked up, which has no text.
        for (const std::string& piece : pieces) {
            const auto found = storyData.find(piece);
            if (found == storyData.end() || found->second == 0) {
                storyData[piece] = 1;
                chosen = piece;
                break;
            }
        }
    }
    std::string text = Game::getLocalizedString("story-" + chosen);
    if (text.empty()) {
        return false;
    }
    // Three blanks in a row break a line as a newline does.
    for (size_t at = text.find("   "); at != std::string::npos; at = text.find("   ", at + 1)) {
        text.replace(at, 3, "\n");
    }
    dialogueLines.clear();
    split(text, '\n', dialogueLines, true);
    return !dialogueLines.empty();
}

namespace {

std::map<std::string, ActionFunc>& handlers()
{
    static std::map<std::string, ActionFunc> funcs = {
        {"activate", &activateAction},
        {"animate", &animateAction},
        {"comment", &commentAction},
        {"delay", &delayAction},
        {"dialogue", &dialogueAction},
        {"input", &inputAction},
        {"lockExits", &lockExitsAction},
        {"mapLocation", &mapLocationAction},
        {"mode", &modeAction},
        {"music", &musicAction},
        {"remove", &removeAction},
        {"save", &saveAction},
        {"scan", &scanAction},
        {"shadowY", &shadowYAction},
        {"skin", &skinAction},
        {"sound", &soundAction},
        {"stand", &standAction},
        {"unlockExits", &unlockExitsAction},
    };
    return funcs;
}

}  // namespace

const std::map<std::string, ActionFunc>& actionFuncs()
{
    return handlers();
}

}  // namespace storysystem

void StorySystem::addAction(const std::string& word, void (*action)(const std::string& argument))
{
    storysystem::handlers()[word] = action;
}
