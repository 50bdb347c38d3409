// Button prompts: the key bound to a button, the picture of the button on
// the device in use, and the key's name written on a key cap.
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Input.h"
#include "look/Kit_labels.h"
#include "base/Kit_text.h"
#include "base/Words.h"
#include "text/GXLabel.h"

namespace {

// Pad pictures by button (4 a .. 11 start) for xbox360 and misc, xbox1,
// ps and steam.
constexpr const char* kPadImages[8][4] = {
    {"HudButtonA.png", "XB1HudButtonA.png", "HudButtonPSX.png", "HudButtonSteamA.png"},
    {"HudButtonB.png", "XB1HudButtonB.png", "HudButtonPSCircle.png", "HudButtonSteamB.png"},
    {"HudButtonX.png", "XB1HudButtonX.png", "HudButtonPSSquare.png", "HudButtonSteamX.png"},
    {"HudButtonY.png", "XB1HudButtonY.png", "HudButtonPSTriangle.png", "HudButtonSteamY.png"},
    {"HudButtonL.png", "XB1HudButtonLB.png", "HudButtonPSL1.png", "HudButtonSteamL.png"},
    {"HudButtonR.png", "XB1HudButtonRB.png", "HudButtonPSR1.png", "HudButtonSteamR.png"},
    {"HudButtonSelect.png", "XB1HudButtonSelect.png", "HudButtonPSTouchpad.png", "HudButtonSteamSelect.png"},
    {"HudButtonStart.png", "XB1HudButtonStart.png", "HudButtonPSStart.png", "HudButtonSteamStart.png"},
};

// The longest text a key cap holds, in bytes.
constexpr size_t kCapBytes = 6;

}  // namespace

std::string GameScene::getInputTypeString(InputType, int button, int player, bool shortOnly)
{
    std::vector<uint32_t> codes;
    Input::getCodes(Binding(button, player), codes);
    for (uint32_t code : codes) {
        const std::string& word = Words::lookup(Words::kKeyboard, code);
        if (word.empty()) {
            continue;  // not a keyboard key
        }
        std::string name = Game::getLocalizedString(word);
        if (!shortOnly || name.size() <= 1) {
            return name;
        }
    }
    return std::string();
}

std::string GameScene::getInputTypeImage(InputType type, int button, const std::string& keyName)
{
    if (type == kInputKeyboard) {
        const size_t n = keyName.size();
        return n > 4    ? "HudKeyboardKeyXLarge.png"
               : n == 4 ? "HudKeyboardKeyLarge.png"
               : n >= 2 ? "HudKeyboardKeyMedium.png"
                        : "HudKeyboardKeySmall.png";
    }
    if (type < kInputXbox360 || type > kInputMisc || button < kButtonA || button > kButtonStart) {
        return std::string();
    }
    const int column = type == kInputMisc ? 0 : type - kInputXbox360;
    return kPadImages[button - kButtonA][column];
}

void GameScene::addInputTypeLabel(InputType type, gx::Node& node, const std::string& keyName)
{
    node.removeAllChildrenWithCleanup(true);
    if (type != kInputKeyboard) {
        return;
    }
    const std::string text = Kit::cutAtCharacter(keyName, kCapBytes);
    const bool wide = isUTF(text);
    const FontDesc& font = wide ? kFontShadowless : kFontSmall;
    const gx::Size& size = node.getContentSize();
    gx::Label* label = Kit::label(&node, font, text, gx::Vec2(0.5f * size.width + 2, 3), gx::Vec2(0.5f, 0),
                                  node.getGlobalZOrder() + 1);
    label->setCameraMask(node.getCameraMask(), true);
    Kit::changeSpacing(label, -1);
    label->setOpacity(node.getOpacity());
    // The small font is told by its file: some languages' small font is
    // their shadowless one.
    if (font.file == kFontSmall.file) {
        label->setPositionX(label->getPositionX() + (text.size() < 2 ? 3 : 4));
    } else {
        label->setCameraMask(1, true);
        label->setScale(0.5f * font.scale);
    }
}
