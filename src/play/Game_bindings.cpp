// The input bindings in the save file's "bindings" subtree: restored into
// the input layer at launch, stored one change at a time.
//
//   bindings
//       keyW  up,0                    a keyboard key: its word, "button,player"
//       controller-1a2b               a game pad by its device hash
//           id  Some Pad              the pad's name
//           button1  down,1           a pad input: its word
//           inverted  axis2+,axis3-   its inverted axes
#include "play/Game.h"

#include <cstdlib>
#include <map>

#include "play/Game_local.h"
#include "play/Input.h"
#include "base/Kit_log.h"
#include "base/Kit_parse.h"
#include "base/ValTree.h"
#include "base/Words.h"

namespace {

const char kBindingsKey[] = "bindings";
const char kBlockTag[] = "controller-";

// The tag may stand anywhere in the key, so a true result promises at least one dash, which
// clearBindings relies on when it looks for the last one.
bool isPadBlock(const std::string& key)
{
    return key.find(kBlockTag) != std::string::npos;
}

// The device part of a block key "controller-<hex>"; 0 when the key is not
// exactly two pieces or its hash is not hexadecimal.
uint32_t blockDevice(const std::string& key)
{
    std::vector<std::string> pieces;
    split(key, '-', pieces, true);
    if (pieces.size() != 2) {
        return 0;
    }
    // The hash goes into the upper 16 bits, leaving the lower 16 free for the control:
    // "controller-1a2b" gives 0x1a2b0000. Text that is not hexadecimal makes strtol return 0,
    // which stays 0 after the shift.
    return static_cast<uint32_t>(std::strtol(pieces[1].c_str(), nullptr, 16)) << 16;
}

// The way back from blockDevice: the lower 16 bits are dropped, so every input of one pad lands in
// the same block. 0x1a2b0003 gives "bindings.controller-1a2b".
std::string blockPath(uint32_t code)
{
    return std::string(kBindingsKey) + "." + kBlockTag + Kit::format("%x", code >> 16);
}

// Code 0 means the word was not recognised; such an entry, or one whose text makes no valid
// binding, is skipped and the rest still load.
void applyBinding(uint32_t code, const std::string& text)
{
    if (code == 0) {
        return;
    }
    Binding binding(text);
    if (binding.isValid()) {
        Input::setBinding(code, binding.button, binding.player);
    }
}

// The binding text belongs to the player: "...,<player>".
bool isPlayers(const std::string& text, int player)
{
    // The length test comes first because it keeps the index size() - 2 in range. Only a single
    // digit after the comma matches: "up,0" is player 0's.
    return text.size() >= 3 && text[text.size() - 2] == ',' && text.back() == static_cast<char>('0' + player);
}

}  // namespace

void Game::loadBindings()
{
    bool invertedCleared = false;
    for (const ValTree& entry : GameLocal::saves().getChild(kBindingsKey)) {
        const std::string& key = entry.getKey();
        if (!isPadBlock(key)) {
            applyBinding(Input::parseCode(key), entry.getStr());
            continue;
        }
        const uint32_t device = blockDevice(key);
        if (device != 0) {
            for (const ValTree& input : entry) {
                if (input.getKey() != "id") {
                    const uint32_t control = Input::parseCode(input.getKey());
                    // An unknown control must stay 0 here: joined with the device it would no
                    // longer be 0 and would slip past the check in applyBinding.
                    applyBinding(control != 0 ? device | control : 0, input.getStr());
                }
            }
        }
        // Cleared once, before the first pad block's axes are set; clearing for each block would
        // wipe those of the pads before it. Without a pad block in the save, the axes stay as they
        // are.
        if (!invertedCleared) {
            Input::clearInvertedAxes();
            invertedCleared = true;
        }
        std::vector<std::string> axes;
        split(entry.getChild("inverted").getStr(), ',', axes, true);
        for (const std::string& axis : axes) {
            const uint32_t control = Input::parseCode(axis);
            if (control != 0) {
                Input::setInvertedAxis(device | control, true);
            }
        }
    }
    Input::doneSettingBindings();
}

void Game::saveBinding(uint32_t code, const Binding& binding)
{
    const std::string& button = Words::lookup(Words::kButtons, binding.button);
    if (button.empty()) {
        return;
    }
    const std::string text = button + "," + std::to_string(binding.player);
    std::string path;
    // Pad codes carry the device hash from bit 16 up, so any with a hash is at least 65536;
    // keyboard codes are taken to be 999 or less.
    if (code > 999) {
        path = blockPath(code);
        const std::string& input = Words::lookup(Words::kControllers, code & Input::kCodeMask);
        // An input without a word cannot be stored, but the binding still reaches the input layer
        // below and holds for this run.
        if (!input.empty()) {
            setSaveKeyVal(path + ".id", Input::getDeviceID(code));
            setSaveKeyVal(path + "." + input, text);
        }
    } else {
        path = kBindingsKey;
        const std::string& keyWord = Words::lookup(Words::kKeyboard, code);
        if (!keyWord.empty()) {
            path += "." + keyWord;
            setSaveKeyVal(path, text);
        }
    }
    (void)flushSaveGame();
    Input::setBinding(code, binding.button, binding.player);
    Kit::log("Saved %s: %s", path.c_str(), text.c_str());
}

void Game::saveInvertedAxes(const std::vector<uint32_t>& codes)
{
    if (codes.empty()) {
        return;
    }
    // Grouped by device because each block keeps its axes as one joined text, such as
    // "axis2+,axis3-". That text is written whole, so codes should hold all the inverted axes of
    // each pad it names.
    std::map<uint32_t, std::vector<std::string>> lists;  // device hash -> input words
    for (uint32_t code : codes) {
        lists[code >> 16].push_back(Input::unparseCode(code & Input::kCodeMask));
    }
    for (const auto& device : lists) {
        std::string joined;
        for (size_t i = 0; i < device.second.size(); ++i) {
            joined += (i > 0 ? "," : "") + device.second[i];
        }
        // The map's key is the bare hash, so it is shifted back up to the place blockPath reads it
        // from.
        setSaveKeyVal(blockPath(device.first << 16) + ".inverted", joined);
    }
    (void)flushSaveGame();
}

void Game::clearBindings(int player)
{
    if (player != 0 && player != 1) {
        return;
    }
    Kit::log("Clearing bindings for player %d", player + 1);
    ValTree& stored = GameLocal::saves().getChild(kBindingsKey);
    // The paths are gathered first and cleared after the loops, so the tree does not change while
    // it is being walked.
    std::vector<std::string> paths;
    for (const ValTree& entry : stored) {
        const std::string& key = entry.getKey();
        if (!isPadBlock(key)) {
            if (isPlayers(entry.getStr(), player)) {
                paths.push_back(key);
            }
            continue;
        }
        const size_t dash = key.rfind('-');
        const uint32_t device = static_cast<uint32_t>(std::strtol(key.c_str() + dash + 1, nullptr, 16)) << 16;
        // Pads with this name keep their stored bindings; only the input layer's clearing at the
        // end still runs for the player.
        if (Input::getDeviceID(device).find("Steam Controller") != std::string::npos) {
            continue;
        }
        for (const ValTree& input : entry) {
            if (isPlayers(input.getStr(), player)) {
                // Relative to the "bindings" subtree, as the query below starts there:
                // "controller-1a2b.button1".
                paths.push_back(key + "." + input.getKey());
            }
        }
    }
    for (const std::string& path : paths) {
        stored.query(path).clear();
    }
    Input::clearBindings(player);
}
