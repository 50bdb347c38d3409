#pragma once
// Platform services: messages for the player that cannot wait for the game's
// own interface (the window could not be made, the driver is too old), text
// in a system font rendered into pixels, and the screen's density.
//
// Main thread only.

#include "runtime/GXData.h"

namespace gx {

struct FontDefinition;

// Logs "title: message" and, where a desktop is present, also shows the text
// in a dialog and waits until the player closes it.
void MessageBox(const char* msg, const char* title);

// Writes the text and a newline to standard output.
void LuaLog(const char* text);

class Device {
public:
    // High nibble down (1 top, 2 bottom, 3 centre), low nibble across
    // (1 left, 2 right, 3 centre).
    enum class TextAlign {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Dots per inch of the default X screen, measured once. Without a
    // display there is nothing to measure, and the answer is 96, the density
    // desktops assume.
    static int getDPI();

    // Renders UTF-8 text in the definition's font (family or font file name),
    // size in pixels and dimensions (0 = unbounded; the text breaks into lines
    // at the width) as white RGBA8888 premultiplied by coverage, top row
    // first. Empty when nothing could be rendered; the outputs are then left
    // as they were.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);

    // No sensors, screen lock or vibration on the desktop: these do nothing.
    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);
    static void setKeepScreenOn(bool keepScreenOn);
    static void vibrate(float duration);

    Device() = delete;
};

}  // namespace gx
