// The players' input each step: the buffer between the devices and the
// heroes' buttons, and what the buttons start.
#include "systems/InputSystem.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <utility>

#include "area/Area.h"
#include "entity/Entity.h"
#include "flow/Flux.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_parse.h"
#include "base/Kit_text.h"
#include "play/Tick.h"
#include "base/Words.h"
#include "world/World.h"
#include "components/AIComponent.h"
#include "components/GearComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/MoveComponent.h"
#include "components/RenderComponent.h"
#include "systems/InputSystem_local.h"
#include "systems/MusicSystem.h"
#include "systems/StorySystem.h"

namespace inputstate {

std::map<uint32_t, uint32_t> inputBuffer;
int inputsProcessed = 0;
double humanTimer = 0;
double cactusTimer = 0;
bool hadAnyInput = false;
int verbosity = -1;
PlaybackType playbackType = kPlaybackNone;
std::deque<SavedInput> savedInput;
V3i playbackLastArea = V3i::INVALID;
// The replay's index: (tick, seq) of every record kept, in tick order and
// within a tick in recording order, so a step finds its records by halving
// instead of walking the whole recording. Rebuilt when records were added.
std::vector<std::pair<int, uint32_t>> playbackIndex;
bool playbackIndexed = false;
uint32_t nextSeq = 0;

void keep(SavedInput record)
{
    record.seq = nextSeq++;
    savedInput.push_back(record);
    playbackIndexed = false;
}

void reset()
{
    inputBuffer.clear();
    inputsProcessed = 0;
    humanTimer = 0;
    cactusTimer = 0;
    hadAnyInput = false;
    verbosity = -1;
    playbackType = kPlaybackNone;
    savedInput.clear();
    playbackLastArea = V3i::INVALID;
    playbackIndex.clear();
    playbackIndexed = false;
}

}  // namespace inputstate

using namespace inputstate;

namespace {

// A player-1 press hands the companion to a human for this long (with
// "enablePlayer2" at 0, automatic).
constexpr double kHumanTimeout = 13.11;
// The most a slot's cooldown counts down from.
constexpr double kMaxCooldown = 999.9;
// A replay fades out this many steps before its recorded start button.
constexpr int kPlaybackFadeSteps = 120;
constexpr double kPlaybackFadeSeconds = 1.0;
// Real releases of player 0's buttons that end a replay.
const ButtonType kPlaybackQuitButtons[] = {kButtonStart, kButtonA, kButtonB};
// At the bench this note asks the droidsmith to start, instead of being laid down.
constexpr ItemType kItemCaptainsNote = 98;

std::vector<uint32_t> commands[kDebugCommandCount];

bool isQuitButton(ButtonType button)
{
    return std::find(std::begin(kPlaybackQuitButtons), std::end(kPlaybackQuitButtons), button) !=
           std::end(kPlaybackQuitButtons);
}

void askForPause(uint32_t eid)
{
    if (Flux::getType() != kFluxPause) {
        Flux::transition(World::getPos(), eid, kFluxPause);
    }
}

void indexPlayback()
{
    playbackIndex.clear();
    playbackIndex.reserve(savedInput.size());
    for (const SavedInput& record : savedInput) {
        playbackIndex.emplace_back(record.tick, record.seq);
    }
    std::sort(playbackIndex.begin(), playbackIndex.end());
    playbackIndexed = true;
}

// The kept record numbered seq, or end when it has left the recording.
std::deque<SavedInput>::iterator findRecord(uint32_t seq)
{
    const auto it = std::lower_bound(savedInput.begin(), savedInput.end(), seq,
                                     [](const SavedInput& r, uint32_t s) { return r.seq < s; });
    return it != savedInput.end() && it->seq == seq ? it : savedInput.end();
}

// Feeds this step's recorded events into the buffer and drops them from
// the recording; the closing fade starts two seconds before a recorded
// start button. Records of a tick are replayed in recording order.
void replay()
{
    if (!playbackIndexed) {
        indexPlayback();
    }
    const int t = Tick::getTick();
    const auto byTick = [](const std::pair<int, uint32_t>& entry, int tick) { return entry.first < tick; };
    // Records of a later tick are all still kept: only their own step
    // takes them.
    for (auto it = std::lower_bound(playbackIndex.begin(), playbackIndex.end(), t + kPlaybackFadeSteps, byTick);
         it != playbackIndex.end() && it->first == t + kPlaybackFadeSteps; ++it) {
        const auto record = findRecord(it->second);
        if (record != savedInput.end() && record->binding.button == kButtonStart) {
            MusicSystem::fade(kPlaybackFadeSeconds);
        }
    }
    for (auto it = std::lower_bound(playbackIndex.begin(), playbackIndex.end(), t, byTick);
         it != playbackIndex.end() && it->first == t; ++it) {
        const auto found = findRecord(it->second);
        if (found == savedInput.end()) {
            continue;  // replayed already
        }
        const SavedInput record = *found;
        savedInput.erase(found);
        if (record.isArea()) {
            continue;
        }
        // Buffering a replayed event leaves the recording as it is.
        const uint32_t code = Input::getCode(record.binding);
        if (code != 0) {
            InputSystem::setButtonDown(code, record.down, kInputPlayback);
        }
    }
}

// Applies the buffered presses and releases to the bound players' buttons.
void applyBuffer()
{
    const int t = Tick::getTick();
    const bool secondPlayer = Input::isHuman(1);
    inputsProcessed = 0;
    for (auto entry = inputBuffer.begin(); entry != inputBuffer.end();) {
        const Binding& binding = Input::getBinding(entry->first);
        if (!binding.isValid() || (binding.player == 1 && !secondPlayer)) {
            entry = inputBuffer.erase(entry);
            continue;
        }
        InputComponent& input = Entity::getWritable<InputComponent>(Game::getMyPlayerEid(binding.player));
        const uint32_t pending = entry->second & (kPendingPress | kPendingRelease);
        const bool both = pending == (kPendingPress | kPendingRelease);
        // With both waiting, the event that came last waits for the next step.
        const bool down = both ? (entry->second & kPressCameLast) == 0 : pending == kPendingPress;
        const uint32_t handled = down ? kPendingPress : kPendingRelease;
        if (input.empty()) {
            entry->second &= ~handled;
        } else {
            const bool ok = input.setButtonDown(binding.button, down);
            if (playbackType == kPlaybackRecord) {
                keep({t, binding, down, V3i::INVALID});
            }
            if (ok) {
                entry->second &= ~handled;
            }
        }
        ++inputsProcessed;
        const bool done = (entry->second & (kPendingPress | kPendingRelease)) == 0;
        entry = done ? inputBuffer.erase(entry) : std::next(entry);
    }
}

// At the smith's bench a slot button offers its item instead of using it:
// the captain's note only tells the story what the player asks for; any
// other ingredient goes on the first free bench entry, once, and the hero
// walks over to lay it down.
void craft(System::Ent& ent, int slot)
{
    Area& area = Area::area();
    GearComponent& gear = *ent.gear;
    const ItemType item = gear.equipped[static_cast<size_t>(slot)];
    if (!gear.canCraft(item, area)) {
        return;
    }
    if (item == kItemCaptainsNote) {
        if (gear.getCraftableItem(false) != 0) {
            StorySystem::setStatus("craftingWarning", true);
        }
        StorySystem::setStatus("triggerDroidsmith", true);
        return;
    }
    if (gear.isCrafting(item)) {
        return;
    }
    const auto entry = std::find(gear.crafting.begin(), gear.crafting.end(), 0);
    if (entry == gear.crafting.end()) {
        return;  // both entries taken
    }
    *entry = item;
    gear.equipped[static_cast<size_t>(slot)] = 0;
    GameScene::setItemImage(slot, 0);
    Flux::transition(area.pos, ent.eid, kFluxPlaceItem);
}

// The equipment slots of one entity: items are used while their button is
// down and the slot is ready, and released when it goes up.
void useSlots(System::Ent& ent, InputComponent& input)
{
    for (int slot = 0; slot < 6; ++slot) {
        const auto j = static_cast<size_t>(slot);
        const ButtonType button = slot + kButtonA;
        const bool down = input.isButtonDown(button, false);
        const bool released = input.didReleaseButton(button, false);
        if (input.cooldowns[j] == 0 && input.uses[j] < input.useLimits[j]) {
            if (down) {
                if (ent.move->full() && ent.move->idleTime > 0) {
                    ent.move->idleTime = 0;
                }
                // Nothing starts while the wake-up animation runs; in the
                // smith's area the buttons serve the crafting bench.
                const bool locked = (ent.render->flags & RenderComponent::kAnimInputLocked) != 0;
                if (!locked && Area::area().canCraft()) {
                    craft(ent, slot);
                } else if (!locked) {
                    auto handler = InputSystem::kUseItemFuncs.find(ent.gear->equipped[j]);
                    if (handler != InputSystem::kUseItemFuncs.end()) {
                        handler->second(slot, ent);
                    }
                }
            } else if (released) {
                auto handler = InputSystem::kReleaseItemFuncs.find(ent.gear->equipped[j]);
                if (handler != InputSystem::kReleaseItemFuncs.end()) {
                    handler->second(slot, ent);
                }
            }
        }
        if (!down) {
            input.uses[j] = 0;
        }
    }
}

}  // namespace

void InputSystem::setButtonDown(uint32_t code, bool down, InputType type)
{
    const Binding& binding = Input::getBinding(code);
    if (!binding.isValid()) {
        return;
    }
    if (playbackType == kPlaybackPlay) {
        if (Game::isPlayingGame() && type != kInputPlayback) {
            // A real device during a replay only ends it.
            if (!down && binding.player == 0 && isQuitButton(binding.button)) {
                askForPause(Game::getMyPlayerEid(0));
            }
            return;
        }
        type = kInputXbox360;
    }
    uint32_t& bits = inputBuffer[code];
    bits = down ? (bits | kPendingPress | kPressCameLast) : ((bits | kPendingRelease) & ~kPressCameLast);
    if (!down) {
        return;
    }
    if (binding.player == 0) {
        Input::setInputType(type);
    } else if (Game::getIntSetting("enablePlayer2", false) == 0) {
        Input::setHuman(1, true);
        humanTimer = kHumanTimeout;
    }
}

void InputSystem::preTick(double step)
{
    const V3i& pos = World::getPos();
    if (playbackType == kPlaybackRecord && Game::isPlayingGame() && pos != playbackLastArea) {
        keep({Tick::getTick(), Binding(), false, pos});
        playbackLastArea = pos;
    }
    for (uint32_t eid : Entity::getAll(InputComponent::cid)) {
        InputComponent& input = Entity::getWritable<InputComponent>(eid);
        if (input.active) {
            input.tickButtonStates(step);
        }
    }
    Input::preTickControllers(step);
    if (playbackType == kPlaybackPlay && Game::isPlayingGame()) {
        replay();
    }
    applyBuffer();
}

void InputSystem::tick(double step)
{
    const bool paused = Game::isPaused();
    const bool playing = Game::isPlayingGame();
    const bool fluxing = Flux::isFluxing();
    const uint32_t held = Input::getHeldKeyCode();
    const uint32_t hero = Game::getMyPlayerEid(0);
    if (!paused) {
        Area::area().addUptime(step);
    }
    cactusTimer = std::max(0.0, cactusTimer - step);
    if (humanTimer > 0) {
        humanTimer = std::max(0.0, humanTimer - step);
        if (humanTimer == 0) {
            Input::setHuman(1, false);
        }
    }
    // Item handlers may make entities with buttons of their own: walk a copy
    // (kept between steps, so a step allocates nothing).
    static std::vector<uint32_t> eids;
    eids = Entity::getAll(InputComponent::cid);
    for (uint32_t eid : eids) {
        System::Ent ent(eid);
        InputComponent& input = *ent.input;
        if (!input.active || (ent.health->full() && ent.health->hp <= 0)) {
            continue;
        }
        for (double& cooldown : input.cooldowns) {
            if (cooldown > 0) {
                cooldown = clampd(cooldown - step, 0, kMaxCooldown);
            }
        }
        const bool isHero = eid == hero;
        if (isHero && input.didReleaseButton(kButtonStart, true) && Flux::getType() != kFluxPause) {
            Flux::transition(World::getPos(), eid, kFluxPause);
            continue;
        }
        if (paused && (ent.ai->flags & AIComponent::kRunWhilePaused) == 0) {
            continue;
        }
        const uint32_t pose = input.flags & InputComponent::kPoses;
        if (pose != 0) {
            if (input.hasButtonsDown(*kButtonsWakeUp, false)) {
                useWakeUp(ent);
            }
            if (pose != InputComponent::kCelebrate) {
                input.clearDirection();
            }
            if (isHero && !fluxing && (input.flags & InputComponent::kCelebrate) != 0 &&
                input.didReleaseButton(kButtonSelect, false)) {
                Flux::transition(World::getPos(), eid, kFluxGear);
            }
            continue;
        }
        if (isHero && !fluxing && input.didReleaseButton(kButtonSelect, false)) {
            Flux::transition(World::getPos(), eid, kFluxGear);
            continue;
        }
        useSlots(ent, input);
        if (isHero && playing && held == 0 && hadAnyInput && !input.hasCooldowns() &&
            input.getCompassDirection(false) == kCompassNone) {
            GameScene::pingHud(true);
        }
    }
    hadAnyInput = held != 0;
}

void InputSystem::postTick(double step)
{
    Input::postTickControllers(step);
    if (verbosity == -1) {
        verbosity = static_cast<int>(Game::getIntSetting("controllerVerbosity", false));
    }
    if (verbosity <= 0) {
        return;
    }
    const int count = static_cast<int>(GameScene::_heroes.size());
    const InputComponent& input = *GameScene::hero(clampi(verbosity - 1, 0, std::max(0, count - 1)))->input;
    GameScene::setTickLabel(debugText(input), 255);
}

std::string inputstate::debugText(const InputComponent& input)
{
    std::string text = Kit::format("processed: %d\nbuffer: %d\nheld: %x\n", inputsProcessed,
                                   static_cast<int>(inputBuffer.size()), Input::getHeldKeyCode());
    const auto hundredths = [](double seconds) { return seconds < 0 ? 0 : static_cast<int>(std::lround(seconds * 100)); };
    for (int b = 0; b < kNumButtons; ++b) {
        const auto i = static_cast<size_t>(b);
        text += Words::lookup(Words::kButtons, b) + ": " + std::to_string(input.states[i]) + " " +
                std::to_string(hundredths(input.pressTimes[i]));
        if (b >= kButtonA && b <= kButtonR) {
            text += " " + std::to_string(hundredths(input.cooldowns[static_cast<size_t>(b - kButtonA)]));
        }
        text += "\n";
    }
    return text;
}

// ---- debug commands -------------------------------------------------------------------

void InputSystem::setDebugCommandCode(DebugCommandType type, const std::string& keys)
{
    if (type < 0 || type >= kDebugCommandCount) {
        return;
    }
    std::vector<std::string> parts;
    split(keys, ',', parts, true);
    for (const std::string& part : parts) {
        commands[type].push_back(Input::parseCode(part));
    }
}

const std::vector<uint32_t>& InputSystem::getDebugCommandCodes(DebugCommandType type)
{
    static const std::vector<uint32_t> none;
    return type >= 0 && type < kDebugCommandCount ? commands[type] : none;
}

void InputSystem::runDebugCommand(DebugCommandType) {}

// ---- recording and replay -------------------------------------------------------------

void InputSystem::setPlaybackMode(PlaybackType mode)
{
    playbackType = mode;
}

PlaybackType InputSystem::getPlaybackMode()
{
    return playbackType;
}

std::string InputSystem::getPlaybackData()
{
    std::string text;
    for (const SavedInput& record : savedInput) {
        text += std::to_string(record.tick) + ",";
        if (record.isArea()) {
            text += std::to_string(record.pos.x) + "," + std::to_string(record.pos.y) + "," +
                    std::to_string(record.pos.z);
        } else {
            text += std::to_string(record.binding.player) + "," + (record.down ? "" : "~") +
                    Words::lookup(Words::kButtons, record.binding.button);
        }
        text += " ";
    }
    return text;
}

void InputSystem::setPlaybackData(const std::string& text, V3i& startPos)
{
    savedInput.clear();
    playbackIndexed = false;
    startPos = V3i::INVALID;
    std::vector<std::string> pieces;
    split(text, ' ', pieces, true);
    std::vector<std::string> parts;
    for (const std::string& piece : pieces) {
        split(piece, ',', parts, true);
        SavedInput record;
        if (parts.size() == 4) {
            record.tick = parseInt(parts[0]);
            record.pos = V3i(parseInt(parts[1]), parseInt(parts[2]), parseInt(parts[3]));
            if (!startPos.isValid()) {
                startPos = record.pos;
            }
        } else if (parts.size() >= 3) {
            std::string word = parts[2];
            record.down = word.empty() || word[0] != '~';
            if (!record.down) {
                word.erase(0, 1);
            }
            record.tick = parseInt(parts[0]);
            const auto button = static_cast<ButtonType>(Words::reverseLookup(Words::kButtons, word));
            record.binding = Binding(button, parseInt(parts[1]));
        } else {
            continue;  // not a record
        }
        keep(record);
    }
}

uint32_t itemuse::localPlayer()
{
    return Game::getMyPlayerEid(0);
}
