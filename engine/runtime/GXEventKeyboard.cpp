/*
 * Builds key events and checks the key code count at compile time.
 */
#include "runtime/GXEventKeyboard.h"

namespace gx {

EventKeyboard::EventKeyboard(KeyCode keyCode, bool isPressed)
    : Event(Type::KEYBOARD), _keyCode(keyCode), _isPressed(isPressed)
{
}

// KEY_PLAY is 165, so the count must be 166.
static_assert(static_cast<int>(EventKeyboard::KeyCode::KEY_PLAY) + 1 == EventKeyboard::KEY_CODE_COUNT,
              "key codes are stored by number: append new keys after the last one");

}  // namespace gx
