/*
 * Writes a line to standard output, turns text into pixels through the shared BitmapDC, and gives
 * the accelerometer, screen and vibration calls empty bodies. A text request hands the
 * definition's dimensions, font name and font size to getBitmap, and the caller's outputs are set
 * only when that succeeds.
 */
#include "platform/GXCommon.h"

// What every platform's device services share; the rest is in
// GXCommon-linux.cpp and GXCommon-win32.cpp.

#include <cstdio>

#include "platform/GXBitmapDC.h"
#include "runtime/gxTypes.h"

namespace gx {

void LuaLog(const char* text)
{
    std::printf("%s\n", text != nullptr ? text : "");
    // Flushed at once, so the line is not held back in the buffer when standard output is a pipe
    // or a file.
    std::fflush(stdout);
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha)
{
    Data pixels;
    int madeWidth = 0;
    int madeHeight = 0;
    if (text != nullptr &&
        BitmapDC::sharedBitmapDC().getBitmap(text, static_cast<int>(textDefinition._dimensions.width),
                                             static_cast<int>(textDefinition._dimensions.height), align,
                                             textDefinition._fontName, textDefinition._fontSize, &pixels,
                                             &madeWidth, &madeHeight)) {
        width = madeWidth;
        height = madeHeight;
        hasPremultipliedAlpha = true;
    }
    return pixels;
}

void Device::setAccelerometerEnabled(bool) {}

void Device::setAccelerometerInterval(float) {}

void Device::setKeepScreenOn(bool) {}

void Device::vibrate(float) {}

}  // namespace gx
