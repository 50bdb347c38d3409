#pragma once
// A sprite sheet's frame list read straight from its property-list text into
// frame records, for the lists our packer writes: layout 1 or 2, each frame
// a dictionary of "frame", "offset", "sourceSize" (brace texts) and
// "rotated", the frames in byte order of their names, and a "metadata"
// dictionary of "format", "size" and "textureFileName". Building the general
// value tree of such a list and freeing it was half of a large sheet's load.
//
// Anything else (another layout, another key or kind of value, a comment,
// an entity, a carriage return, names out of order or repeated, a nine-patch
// frame, numbers written any other way) makes read give up, and the sheet is
// read through the general property-list reader as before, which decides: a
// list this reader takes gives exactly the frames that reader would.
//
// Any thread; one object at a time.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/GXGeometry.h"

namespace gx {

class SheetList {
public:
    struct Frame {
        std::string_view name;  // into the text read
        Rect rect;
        Vec2 offset;
        Size sourceSize;
        bool rotated = false;
    };

    // True with the list filled when the text is one of those lists; false,
    // with the list emptied, otherwise. Names point into text, which must
    // outlive the list's use.
    bool read(const char* text, size_t length);

    int format = 0;
    Size textureSize;
    std::string textureFileName;
    std::vector<Frame> frames;
};

}  // namespace gx
