// Pad families: a pad of a known layout gets working bindings the first
// time it is plugged in.
#include <string>

#include "base/Kit_log.h"
#include "play/Controllers.h"
#include "play/Game.h"
#include "play/Input.h"
#include "play/Tick.h"

namespace {

using DB = Input::DefaultBinding;

// One table per family, in the order the bindings are made.
std::map<std::string, std::vector<DB>> makeDefaultBindings()
{
    // Codes carry no device here: the upper 16 bits stay zero until setAutoBindings merges in a
    // pad's hash. The last number of an entry is the player, counted from 0.
    std::map<std::string, std::vector<DB>> t;
    // One controller serves two players here: 1004 to 1007 and 1048 to 1049 go to player 1, the
    // rest to player 0.
    t["steam"] = {
        {1000, kButtonUp, 0},    {1001, kButtonDown, 0},    {1003, kButtonLeft, 0}, {1002, kButtonRight, 0},
        {1040, kButtonA, 0},     {1041, kButtonB, 0},       {1042, kButtonX, 0},    {1043, kButtonY, 0},
        {1044, kButtonL, 0},     {1045, kButtonR, 0},       {1046, kButtonSelect, 0}, {1047, kButtonStart, 0},
        {1004, kButtonUp, 1},    {1005, kButtonDown, 1},    {1007, kButtonLeft, 1}, {1006, kButtonRight, 1},
        {1048, kButtonA, 1},     {1049, kButtonB, 1},
    };
    // The two pad layouts of the other vendor differ only in their sticks.
    const auto playstation = [](uint32_t up, uint32_t down, uint32_t left, uint32_t right) {
        // Only the stick codes vary. Each direction is also bound to hat 0, whose east, west,
        // north and south are 1024 to 1027, and several buttons have two sources, such as 1044 and
        // 1046 for kButtonL.
        return std::vector<DB>{
            {up, kButtonUp, 0},       {1026, kButtonUp, 0},      {down, kButtonDown, 0},   {1027, kButtonDown, 0},
            {left, kButtonLeft, 0},   {1025, kButtonLeft, 0},    {right, kButtonRight, 0}, {1024, kButtonRight, 0},
            {1041, kButtonA, 0},      {1042, kButtonB, 0},       {1040, kButtonX, 0},      {1043, kButtonY, 0},
            {1044, kButtonL, 0},      {1045, kButtonR, 0},       {1046, kButtonL, 0},      {1047, kButtonR, 0},
            {1048, kButtonSelect, 0}, {1049, kButtonStart, 0},   {1053, kButtonSelect, 0},
        };
    };
    // Axis a's positive half is 1000 + 2a and its negative half 1001 + 2a, so up (1005) and down
    // (1004) are axis 2, and left and right are axis 3.
    t["playstation-win"] = playstation(1005, 1004, 1007, 1006);
    // Here up and down are axis 1, and left and right are axis 0.
    t["playstation-mac"] = playstation(1003, 1002, 1001, 1000);
    // 1004 and 1010 are the positive halves of axes 2 and 5, so those axes act as kButtonL and
    // kButtonR beside the buttons 1044 and 1045.
    t["xbox-linux"] = {
        {1003, kButtonUp, 0},    {1026, kButtonUp, 0},    {1002, kButtonDown, 0},   {1027, kButtonDown, 0},
        {1001, kButtonLeft, 0},  {1025, kButtonLeft, 0},  {1000, kButtonRight, 0},  {1024, kButtonRight, 0},
        {1040, kButtonA, 0},     {1041, kButtonB, 0},     {1042, kButtonX, 0},      {1043, kButtonY, 0},
        {1044, kButtonL, 0},     {1045, kButtonR, 0},     {1004, kButtonL, 0},      {1010, kButtonR, 0},
        {1046, kButtonSelect, 0}, {1047, kButtonStart, 0}, {1048, kButtonSelect, 0},
    };
    // The same kind of pad numbers its controls differently here: the face buttons start at index
    // 8 (1048), and axes 4 and 5 give the extra kButtonL and kButtonR.
    t["xbox-win"] = {
        {1001, kButtonUp, 0},    {1026, kButtonUp, 0},    {1000, kButtonDown, 0},   {1027, kButtonDown, 0},
        {1003, kButtonLeft, 0},  {1025, kButtonLeft, 0},  {1002, kButtonRight, 0},  {1024, kButtonRight, 0},
        {1048, kButtonA, 0},     {1049, kButtonB, 0},     {1050, kButtonX, 0},      {1051, kButtonY, 0},
        {1044, kButtonL, 0},     {1045, kButtonR, 0},     {1008, kButtonL, 0},      {1010, kButtonR, 0},
        {1041, kButtonSelect, 0}, {1040, kButtonStart, 0},
    };
    return t;
}

}  // namespace

const std::map<std::string, std::vector<Input::DefaultBinding>>& Controllers::defaultBindings()
{
    // Built once on first use, so references and iterators into the table stay valid, and repeated
    // calls can be compared with each other's end().
    static const auto table = makeDefaultBindings();
    return table;
}

const std::map<std::string, std::vector<uint32_t>>& Controllers::defaultInvertedAxes()
{
    // Triggers that rest at full deflection.
    static const std::map<std::string, std::vector<uint32_t>> table = {
        {"steam", {}},
        {"playstation-win", {1009, 1011}},
        {"playstation-mac", {1009, 1011}},
        {"xbox-linux", {1005, 1011}},
        {"xbox-win", {1009, 1011}},
    };
    return table;
}

std::string Controllers::familyOf(const std::string& platform, InputType type, int axes, int buttons, int povs)
{
    // Tested before the platform, so the control counts don't matter for this type.
    if (type == kInputSteam) {
        return "steam";
    }
    if (platform == "windows") {
        if (type == kInputXbox360) {
            // The counts must match as pairs: 6 axes with 11 buttons fits, 5 axes with 11 does
            // not. At least one hat is needed too, because the table binds hat 0.
            const bool fits = (axes == 5 && buttons == 10) || (axes == 6 && (buttons == 11 || buttons == 12));
            return povs >= 1 && fits ? "xbox-win" : "";
        }
        if (type == kInputPs) {
            return axes == 6 && buttons == 14 && povs >= 1 ? "playstation-win" : "";
        }
        return "";
    }
    // Every platform code other than "windows" reaches this point. A kInputXbox360 pad with 4 axes
    // or fewer falls through to the last line and gets no family.
    if (type == kInputXbox360 && axes > 4) {
        return buttons >= 10 && povs >= 1 ? "xbox-linux" : "";
    }
    return type == kInputPs && axes == 10 && buttons == 14 && povs >= 1 ? "playstation-mac" : "";
}

const std::string& Controllers::getFamily(int slot) const
{
    // Gives the returned reference something lasting to point at when the slot is unknown.
    static const std::string none;
    auto found = _families.find(slot);
    return found != _families.end() ? found->second : none;
}

void Controllers::setAutoBindings(int player)
{
    // The hash of a device the player already has bindings for, or 0. It blocks the defaults only
    // if that device is among the connected ones, so bindings for an absent pad don't stop a new
    // one.
    const uint16_t held = Input::getDeviceHash(player, kAxisFirst, kButtonLast);
    if (held != 0) {
        for (const auto& [id, hash] : _deviceHashes) {
            if (hash != held) {
                continue;
            }
            if (_loggedDevices.count(held) == 0) {
                Kit::log("[%d] Not setting automatic controller bindings for %x because it already has bindings",
                         Tick::getTick(), held);
            }
            return;
        }
    }
    // A later pad of a family replaces an earlier one.
    std::map<std::string, uint32_t> candidates;
    for (int slot = 0; slot < _joystickCount; ++slot) {
        const std::string& family = getFamily(slot);
        const uint32_t base = static_cast<uint32_t>(getSlotHash(slot)) << 16;
        // A pad with any bindings is left alone, so a player's own choices are not overwritten.
        if (!family.empty() && !Input::hasBindings(base)) {
            candidates[family] = base;
        }
    }
    // The count is of families, not pads: two unbound pads of one family still qualify, and the
    // one in the higher slot wins. Two different families are ambiguous, so neither is bound.
    if (candidates.size() == 1) {
        const auto& [family, base] = *candidates.begin();
        Kit::log("[%d] Setting automatic controller bindings for player %d, controller %x, type %s", Tick::getTick(),
                 player + 1, base >> 16, family.c_str());
        auto bindings = defaultBindings().find(family);
        if (bindings != defaultBindings().end()) {
            for (const Input::DefaultBinding& entry : bindings->second) {
                // The base has its low 16 bits clear, so OR joins the two parts: 0xABCD0000 with
                // 1040 gives 0xABCD0410. The button comes from the entry, the player from the
                // argument.
                Game::saveBinding(entry.code | base, Binding(entry.binding.button, player));
            }
        }
        auto inverted = defaultInvertedAxes().find(family);
        if (inverted != defaultInvertedAxes().end()) {
            for (uint32_t control : inverted->second) {
                Input::setInvertedAxis(control | base, true);
            }
        }
        // Saves the whole current set, with the axes just added.
        Game::saveInvertedAxes(Input::getInvertedAxes());
        return;
    }
    // Reached with no candidate family or with several. Each hash carries its own leading comma,
    // so the list follows the count directly and is empty for 0.
    if (!_headerLogged) {
        std::string list;
        for (const auto& [family, base] : candidates) {
            list += ", " + std::string(Kit::format("%x", base >> 16));
        }
        Kit::log("[%d] Not setting automatic controller bindings because there are %u available%s", Tick::getTick(),
                 static_cast<unsigned>(candidates.size()), list.c_str());
    }
}
