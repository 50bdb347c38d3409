#pragma once
// A text node on a char map: each byte of its string is one quad showing the
// cell (byte - firstChar), cells counted row by row from the image's top
// left, all drawn with one command. The director's statistics lines and the
// atlas-font menu item use it.
//
// Main thread only.

#include <string>

#include "scene/GXProtocols.h"
#include "text/GXAtlasNode.h"

namespace gx {

class LabelAtlas : public AtlasNode, public LabelProtocol {
public:
    // An empty label; one of the initWithString forms makes it usable.
    static LabelAtlas* create();
    // Each autoreleased, or null when the map cannot be used.
    static LabelAtlas* create(const std::string& text, const std::string& charMapFile, int itemWidth,
                              int itemHeight, int startCharMap);
    static LabelAtlas* create(const std::string& text, const std::string& plistFile);

    LabelAtlas() = default;

    bool initWithString(const std::string& text, const std::string& charMapFile, int itemWidth, int itemHeight,
                        int startCharMap);
    bool initWithString(const std::string& text, Texture2D* texture, int itemWidth, int itemHeight,
                        int startCharMap);
    // The property list's cell size is in pixels and becomes points here.
    bool initWithString(const std::string& text, const std::string& plistFile);

    // Before an initWithString the label has no atlas and the text is ignored.
    void setString(const std::string& text) override;
    const std::string& getString() const override { return _string; }

    void updateAtlasValues() override;
    std::string getDescription() const override;

    GX_DISALLOW_COPY_AND_ASSIGN(LabelAtlas)

protected:
    void updateColor() override;

    std::string _string;
    char _mapStartChar = 0;
};

}  // namespace gx
