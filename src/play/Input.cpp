// Input codes, the binding table and the devices.
#include "play/Input.h"
#include "play/Input_testing.h"

#include <algorithm>

#include "play/Controllers.h"
#include "play/GameScene.h"
#include "components/AIComponent.h"
#include "components/NameComponent.h"
#include "entity/Entity.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_text.h"
#include "play/Tick.h"
#include "base/Words.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerKeyboard.h"
#include "scene/GXNode.h"
#include "systems/HealthSystem.h"
#include "systems/InputSystem.h"

namespace {

// Keeps the program-wide input state in file-level variables, which the static Input methods read
// and change. Key events arrive through a listener tied to a scene node and go on to InputSystem,
// while pad work and rumbles are passed to the Controllers object. Stored bindings have to be set
// before doneSettingBindings runs, since it decides from the table's contents whether the default
// keys are added. The table is an ordered map, and both the first-match searches and the
// lowest-code test rely on that order.
std::map<uint32_t, Binding> bindings;
// Written only by setBinding, so clearing bindings or adding the default keys leaves it as it was.
bool customBindings = false;
// Keyed by the code with its lower 16 bits cleared, so all controls of one pad share one name.
std::map<uint32_t, std::string> deviceIDs;
std::vector<uint32_t> inverted;
bool humans[2] = {true, false};

// A player with this many bound codes has chosen keys of their own.
constexpr size_t kCustomBindingCount = 12;
// Codes of this value or less are keyboard (and touch) controls.
constexpr uint32_t kLastKeyboardCode = 999;
// Touch controls lie inside the keyboard range, so a bound touch control also keeps
// doneSettingBindings from adding the default keys.
constexpr uint32_t kFirstTouchControl = 990;
constexpr uint32_t kLastTouchControl = 999;
// Compared with the lower 16 bits only; a full pad code is larger because it carries the device
// hash above them.
constexpr uint32_t kFirstPadControl = 1000;
constexpr uint32_t kLastPadControl = 1055;
// The companion's behaviour-tree mode while a person plays it.

// The first code, in ascending order, whose word is exactly the text.
uint32_t findWord(const Words::Names& table, const std::string& text)
{
    // A linear walk, because the table is ordered by code and not by word. The result 0 can mean
    // "not found" because 0 is no input code.
    for (const auto& entry : table) {
        if (entry.second == text) {
            return static_cast<uint32_t>(entry.first);
        }
    }
    return 0;
}

}  // namespace

const std::vector<Input::DefaultBinding>& Input::defaultKeyboardBindings()
{
    // Built once, at the first call. Several keys may share a button, and getCode then returns the
    // lowest: with only these defaults bound, the up button of player 0 gives 28, not 37, 146 or
    // 161.
    static const std::vector<DefaultBinding> table = {
        {28, kButtonUp, 0},     {37, kButtonUp, 0},      {146, kButtonUp, 0},     {161, kButtonUp, 0},
        {29, kButtonDown, 0},   {43, kButtonDown, 0},    {142, kButtonDown, 0},   {162, kButtonDown, 0},
        {26, kButtonLeft, 0},   {39, kButtonLeft, 0},    {124, kButtonLeft, 0},   {159, kButtonLeft, 0},
        {27, kButtonRight, 0},  {41, kButtonRight, 0},   {127, kButtonRight, 0},  {160, kButtonRight, 0},
        {164, kButtonA, 0},     {35, kButtonA, 0},       {128, kButtonA, 0},
        {140, kButtonB, 0},     {149, kButtonX, 0},      {147, kButtonY, 0},
        {126, kButtonL, 0},     {145, kButtonR, 0},
        {8, kButtonSelect, 0},  {59, kButtonSelect, 0},
        {6, kButtonStart, 0},   {1, kButtonStart, 0},    {5, kButtonStart, 0},
    };
    return table;
}

// ---- the binding table ----------------------------------------------------------------

void Input::setBinding(uint32_t code, ButtonType button, int player)
{
    // A code has one binding, so binding it again replaces the old one; a button may still have
    // many codes.
    bindings[code] = Binding(button, player);
    // Counts distinct codes over both players and all devices. Rebinding a known code adds
    // nothing; the twelfth different code turns the flag on.
    customBindings = bindings.size() >= kCustomBindingCount;
}

const Binding& Input::getBinding(uint32_t code)
{
    static const Binding invalidBinding;
    // Looked up with find because operator[] would insert an entry for an unbound code, and
    // hasAnyBindings would then report it.
    auto found = bindings.find(code);
    return found != bindings.end() ? found->second : invalidBinding;
}

uint32_t Input::getCode(const Binding& binding)
{
    for (const auto& entry : bindings) {
        if (entry.second == binding) {
            return entry.first;
        }
    }
    return 0;
}

void Input::getCodes(const Binding& binding, std::vector<uint32_t>& out)
{
    for (const auto& entry : bindings) {
        if (entry.second == binding) {
            // The caller's list is not emptied first, so results of several calls can be gathered
            // in one vector.
            out.push_back(entry.first);
        }
    }
}

bool Input::hasAnyBindings()
{
    return !bindings.empty();
}

bool Input::hasCustomBindings()
{
    return customBindings;
}

bool Input::hasBindings(uint32_t code)
{
    for (const auto& entry : bindings) {
        // Only the device halves are compared, so 0x12340000 matches a bound 0x123403E8. The
        // binding's validity is not looked at here, unlike in getPlayer.
        if ((entry.first & kDeviceMask) == (code & kDeviceMask)) {
            return true;
        }
    }
    return false;
}

void Input::clearBindings(int player)
{
    for (auto entry = bindings.begin(); entry != bindings.end();) {
        // erase returns the entry after the removed one; stepping on from an erased iterator would
        // be undefined.
        entry = entry->second.player == player ? bindings.erase(entry) : std::next(entry);
    }
}

void Input::doneSettingBindings()
{
    // The first entry has the lowest code, so this one test covers the whole table. A pad code
    // with a nonzero hash is at least 65536: a table of such codes alone still gets the default
    // keys, while a single stored key, of either player, keeps them out.
    if (!bindings.empty() && bindings.begin()->first <= kLastKeyboardCode) {
        return;
    }
    for (const DefaultBinding& entry : defaultKeyboardBindings()) {
        // Goes straight into the map and not through setBinding, so the defaults, though more than
        // twelve, don't count as keys the player chose. emplace leaves a code that is already
        // present unchanged.
        bindings.emplace(entry.code, entry.binding);
    }
}

uint16_t Input::getDeviceHash(int player, uint32_t low, uint32_t high)
{
    for (const auto& [code, binding] : bindings) {
        const uint32_t control = code & kCodeMask;
        // With the range 1000..1055, the code 0x123403E8 has control 1000 and gives the hash
        // 0x1234. A match on the keyboard gives 0, the same as no match, so the caller can't tell
        // these apart.
        if (binding.isValid() && binding.player == player && control >= low && control <= high) {
            return static_cast<uint16_t>(code >> 16);
        }
    }
    return 0;
}

int Input::getPlayer(uint32_t deviceHash)
{
    for (const auto& [code, binding] : bindings) {
        // Expects the hash already shifted down (0x1234), whereas hasBindings takes a whole code
        // (0x12340000).
        if ((code >> 16) == deviceHash && binding.isValid()) {
            return binding.player;
        }
    }
    return -1;
}

ButtonType Input::getOppositeButton(ButtonType button)
{
    // Indexed by the button's number, so the entries must stay in the order of the button
    // constants. The pairs are mutual: taking the opposite twice gives the first button back.
    static const ButtonType opposite[kNumButtons] = {
        kButtonDown, kButtonRight, kButtonUp, kButtonLeft, kButtonB, kButtonA,
        kButtonY, kButtonX, kButtonR, kButtonL, kButtonStart, kButtonSelect,
    };
    return button >= 0 && button < kNumButtons ? opposite[button] : -1;
}

const std::map<uint32_t, Binding>& Input::getBindings()
{
    return bindings;
}

// ---- text form ------------------------------------------------------------------------

uint32_t Input::parseCode(const std::string& text)
{
    // Short texts skip the word tables and are read as numbers: "3e8" is code 1000.
    if (text.size() > 3) {
        uint32_t code = 0;
        if (text.compare(0, 3, "key") == 0) {
            code = findWord(Words::kKeyboard, text);
        }
        // Also reached by a text that starts with "key" but is no keyboard word.
        if (code == 0) {
            code = findWord(Words::kControllers, text);
        }
        if (code != 0) {
            return code;
        }
    }
    return static_cast<uint32_t>(parseHex(text));
}

std::string Input::unparseCode(uint32_t code)
{
    return Words::lookup(Words::kControllers, code);
}

// ---- devices --------------------------------------------------------------------------

void Input::setDeviceID(uint32_t code, const std::string& id)
{
    deviceIDs[code & kDeviceMask] = id;
}

const std::string& Input::getDeviceID(uint32_t code)
{
    static const std::string blank = "blank";
    auto found = deviceIDs.find(code & kDeviceMask);
    // The fallback is a static string, so the returned reference stays valid after the call.
    return found != deviceIDs.end() ? found->second : blank;
}

void Input::setInvertedAxis(uint32_t code, bool invert)
{
    if (code == 0) {
        return;
    }
    // Searching before adding keeps each code in the list once, which is why a single erase is
    // enough to switch the inversion off.
    auto found = std::find(inverted.begin(), inverted.end(), code);
    if (invert && found == inverted.end()) {
        inverted.push_back(code);
    } else if (!invert && found != inverted.end()) {
        inverted.erase(found);
    }
}

bool Input::isInvertedAxis(uint32_t code)
{
    return code != 0 && std::find(inverted.begin(), inverted.end(), code) != inverted.end();
}

const std::vector<uint32_t>& Input::getInvertedAxes()
{
    return inverted;
}

void Input::clearInvertedAxes()
{
    inverted.clear();
}

// ---- players --------------------------------------------------------------------------

namespace {

// The input type of the last presses of player 0, one per step.
std::map<int, InputType> inputTypeStream;
InputType currentInputType = kInputKeyboard;
constexpr size_t kInputTypeStreamSize = 50;

}  // namespace

void inputtypes::reset()
{
    inputTypeStream.clear();
    currentInputType = kInputKeyboard;
}

void Input::setInputType(InputType type)
{
    // The step number is the key, so several presses within one step count as one vote, that of
    // the last press.
    const int tick = Tick::getTick();
    if (inputTypeStream.size() >= kInputTypeStreamSize) {
        // The first entry has the lowest step number, so the oldest vote goes. Dropping it before
        // the insert keeps the stream at 50 entries or fewer.
        inputTypeStream.erase(inputTypeStream.begin());
    }
    inputTypeStream[tick] = type;
    std::map<InputType, int> counts;
    for (const auto& entry : inputTypeStream) {
        ++counts[entry.second];
    }
    int best = 0;
    for (const auto& [kind, count] : counts) {
        // The types are walked in ascending order and only a strictly larger count wins, so 25
        // votes against 25 go to the lower type.
        if (count > best) {
            best = count;
            currentInputType = kind;
        }
    }
    // Told on every press, not only when the vote turns: a play scene built
    // after the menus were played with a pad learns the type at its first
    // press, and the scene itself decides whether its pictures change.
    GameScene::setInputType(currentInputType);
}

InputType Input::getInputType()
{
    return currentInputType;
}

namespace {

std::string actionSet;

}  // namespace

void Input::setActionSet(const std::string& name)
{
    actionSet = name;
    Controllers::get().setActionSet(name);
}

const std::string& Input::getActionSet()
{
    return actionSet;
}

namespace {

// Kept in place, not shifted down: a request for 0x123403E8 stores 0x12340000, while the log and
// the binding panel get 0x1234.
uint32_t externalBindingDevice = 0;

}  // namespace

void Input::launchExternalControllerBinding(uint32_t code)
{
    externalBindingDevice = code & kDeviceMask;
    Kit::log("Input: binding window asked for device %04x\n", externalBindingDevice >> 16);
    Controllers::get().showSteamBindingPanel(static_cast<uint16_t>(externalBindingDevice >> 16));
}

uint32_t Input::getExternalBindingDevice()
{
    return externalBindingDevice;
}

bool Input::isHuman(int player)
{
    // The range test comes first and guards the array index.
    return (player == 0 || player == 1) && humans[player];
}

void Input::setHuman(int player, bool human)
{
    if ((player != 0 && player != 1) || humans[player] == human) {
        return;
    }
    // Changed before the heroes' states are derived, so isHuman already gives the new answer if it
    // is asked from there.
    humans[player] = human;
    GameScene::setHeroStates();
    if (player == 1) {
        // The companion's behaviour steps aside while a person plays it.
        const uint32_t velle = NameComponent::find("Velle", 0, 0);
        if (velle != 0) {
            // Without the component, or with an empty one, only the flag and the heroes' states
            // change.
            if (auto* ai = static_cast<AIComponent*>(Entity::getComponent(AIComponent::cid, velle));
                ai != nullptr && !ai->empty()) {
                ai->mode = human ? AIComponent::kModeHuman : 0;
            }
        }
    }
}

// ---- the keyboard listener ----------------------------------------------------

namespace {

// One slot shared by keys, pad controls and touches, with 0 for nothing held. A pad code keeps its
// device hash here, so the setters mask it before testing ranges.
uint32_t heldKey = 0;

// The node the keyboard listener belongs to: it hears keys while it is part
// of the running scene, and its clean-up removes the listener with it.
class EventHandler : public gx::Node {
public:
    static EventHandler* create()
    {
        auto* node = new EventHandler();
        if (!node->init()) {
            delete node;
            return nullptr;
        }
        // Hands the first reference to the autorelease pool; the node lives on only if a parent
        // takes it, as createEventListener arranges at once.
        node->autorelease();
        return node;
    }
    void onKeyPressed(gx::EventKeyboard::KeyCode key)
    {
        // A key's number is its whole input code, since the keyboard's device hash is 0.
        InputSystem::setButtonDown(static_cast<uint32_t>(key), true, kInputKeyboard);
        heldKey = static_cast<uint32_t>(key);
    }
    void onKeyReleased(gx::EventKeyboard::KeyCode key)
    {
        InputSystem::setButtonDown(static_cast<uint32_t>(key), false, kInputKeyboard);
        // Cleared by any key's release: after pressing 26, then 27, letting go of 26 leaves
        // nothing held.
        heldKey = 0;
    }
};

}  // namespace

// Call it once for a parent: a second call adds a second node, and each key event would then be
// delivered twice.
void Input::createEventListener(gx::Node* parent)
{
    if (parent == nullptr) {
        return;
    }
    EventHandler* handler = EventHandler::create();
    if (handler == nullptr) {
        return;
    }
    handler->setTag(kListenerTag);
    parent->addChild(handler);
    auto* listener = gx::EventListenerKeyboard::create();
    listener->onKeyPressed = [handler](gx::EventKeyboard::KeyCode key, gx::Event*) { handler->onKeyPressed(key); };
    listener->onKeyReleased = [handler](gx::EventKeyboard::KeyCode key, gx::Event*) { handler->onKeyReleased(key); };
    // Ties the listener's life to the node. The callbacks hold a bare pointer to the handler, so
    // they must not outlast it.
    gx::Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, handler);
}

void Input::removeEventListener(gx::Node* parent)
{
    if (parent == nullptr) {
        return;
    }
    if (gx::Node* handler = parent->getChildByTag(kListenerTag)) {
        handler->removeFromParentAndCleanup(true);
    }
}

uint32_t Input::getHeldKeyCode()
{
    return heldKey;
}

void Input::resetHeldKeyCode()
{
    heldKey = 0;
}

void Input::setHeldControllerCode(uint32_t code)
{
    const uint32_t control = heldKey & kCodeMask;
    // A held 0x123403E8 has control 1000 and gives way to the new code; a held key 26 stays.
    // Passing 0 therefore clears a pad control but not a key.
    if (control == 0 || (control >= kFirstPadControl && control <= kLastPadControl)) {
        heldKey = code;
    }
}

void Input::setHeldTouchCode(uint32_t code)
{
    const uint32_t control = heldKey & kCodeMask;
    // A held 992 is replaced, a held pad control or ordinary key is kept.
    if (control == 0 || (control >= kFirstTouchControl && control <= kLastTouchControl)) {
        heldKey = code;
    }
}

// ---- game pads ------------------------------------------------------------------

void Input::preTickControllers(double dt)
{
    Controllers::get().preTick(dt);
}

void Input::postTickControllers(double)
{
    Controllers::get().debugDisplay();
}

void Input::enableControllerRefresh(bool on)
{
    Controllers::get().enableRefresh(on);
}

int Input::getControllerCount()
{
    const Controllers& controllers = Controllers::get();
    return controllers.getJoystickCount() + controllers.getSteamControllerCount();
}

bool Input::needsBindings()
{
    const Controllers& controllers = Controllers::get();
    // Needed because the loop below would find nothing to reject and the answer would be true.
    // Steam controllers don't count here.
    if (controllers.getJoystickCount() == 0) {
        return false;
    }
    for (int slot = 0; slot < controllers.getJoystickCount(); ++slot) {
        // Widened before the shift: a 16-bit hash is promoted to a signed int, which a hash of
        // 0x8000 or more would overflow.
        if (hasBindings(static_cast<uint32_t>(controllers.getSlotHash(slot)) << 16)) {
            return false;
        }
    }
    return true;
}

void Input::getControllerTypes(std::vector<InputType>& types)
{
    const Controllers& controllers = Controllers::get();
    for (int slot = 0; slot < controllers.getJoystickCount(); ++slot) {
        const uint16_t hash = controllers.getSlotHash(slot);
        // Pads without a known type are left out, so the list can grow by fewer entries than
        // getControllerCount reports.
        if (controllers.hasDeviceType(hash)) {
            types.push_back(controllers.getDeviceType(hash));
        }
    }
    types.insert(types.end(), static_cast<size_t>(controllers.getSteamControllerCount()), kInputSteam);
}

// ---- rumble ---------------------------------------------------------------------------

namespace {

bool rumbleEnabled = true;

// The health system stands below this room: it is handed the rumble before
// any game code runs.
const bool hurtRumbleHandedIn = (HealthSystem::setRumble(&Input::rumbleController), true);

}  // namespace

void Input::rumbleController(int player, float attack, float sustain, float fade, float strength, float jitter)
{
    // Tested when a rumble is asked for; switching rumble off doesn't remove those already queued.
    if (InputSystem::getPlaybackMode() == kPlaybackPlay || !rumbleEnabled) {
        return;
    }
    Controllers::get().queueRumble(player, attack, sustain, fade, strength, jitter);
}

void Input::enableControllerRumble(bool on)
{
    rumbleEnabled = on;
}

const std::vector<Input::Rumble>& Input::getRumbles()
{
    return Controllers::get().getRumbles();
}

void Input::clearRumbles()
{
    Controllers::get().clearRumbles();
}
