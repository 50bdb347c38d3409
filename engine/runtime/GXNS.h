#pragma once
// Points, sizes and rectangles read from the brace notation of sprite-sheet
// property lists: "{x,y}", "{w,h}" and "{{x,y},{w,h}}". Numbers are read with
// utils::atof, so blanks around them are allowed and a piece that is not a
// number reads as 0. Malformed text gives the zero value, never an error.

#include <cstddef>
#include <string>

#include "renderer/GXGeometry.h"

namespace gx {

// One number of that notation, as the three read it: text that is not one
// reads as 0.
float NumberFromText(const char* text, size_t length);

Rect RectFromString(const std::string& text);
Vec2 PointFromString(const std::string& text);
Size SizeFromString(const std::string& text);

}  // namespace gx
