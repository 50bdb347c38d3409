// Labels in the game's bitmap fonts.
#include "look/Kit_labels.h"

#include <map>
#include <new>

#include "fx/Anims.h"
#include "look/Kit_display.h"
#include "base/Kit_text.h"
#include "platform/GXFileUtils.h"
#include "renderer/GXTexture2D.h"
#include "runtime/GXDirector.h"
#include "scene/GXSprite.h"
#include "text/GXFontAtlas.h"
#include "text/GXLabel.h"

namespace {

// Builds labels in bitmap fonts and adjusts the letters of finished ones. label() makes the
// object, gives it its font through setFont(), then its place, text and alignment, and hands it to
// the parent; labelGlitch() adds timed effects to the result. setFont() asks this function first,
// and the map keeps each answer, found or not, so a file name is searched for once.
// changeSpacing() needs a label that already has its text and anchor, and suggestSpacing() picks a
// value for it from the label's width.
bool fontExists(const std::string& file)
{
    // Never cleared: a font missing once stays missing for the run.
    static std::map<std::string, bool> _fontFiles;
    auto found = _fontFiles.find(file);
    if (found != _fontFiles.end()) {
        return found->second;
    }
    gx::FileUtils* files = gx::FileUtils::getInstance();
    const std::string path = files->fullPathForFilename(file);
    const bool exists = !path.empty() && files->isFileExist(path);
    _fontFiles.emplace(file, exists);
    return exists;
}

gx::TextHAlignment horizontalFor(float x)
{
    if (x >= 0.667f) {
        return gx::TextHAlignment::RIGHT;
    }
    return x >= 0.333f ? gx::TextHAlignment::CENTER : gx::TextHAlignment::LEFT;
}

gx::TextVAlignment verticalFor(float y)
{
    // Y grows upwards, so an anchor near 1 means the top.
    if (y >= 0.667f) {
        return gx::TextVAlignment::TOP;
    }
    return y >= 0.333f ? gx::TextVAlignment::CENTER : gx::TextVAlignment::BOTTOM;
}

}  // namespace

namespace Kit {

void setFont(gx::Label* label, const FontDesc& font)
{
    const std::string file(font.file);
    if (label == nullptr || file.empty() || !fontExists(file)) {
        return;
    }
    label->setBMFontFilePath(file, gx::Vec2::ZERO);
    label->setScale(font.scale);
    // The filter is set on the atlas's textures and not on the label, so other labels drawing from
    // the same textures take it too.
    if (gx::FontAtlas* atlas = label->getFontAtlas()) {
        for (const auto& page : atlas->getTextures()) {
            if (page.second == nullptr) {
                continue;
            }
            if (font.antiAlias) {
                page.second->setAntiAliasTexParameters();
            } else {
                page.second->setAliasTexParameters();
            }
        }
    }
}

gx::Label* label(gx::Node* parent, const FontDesc& font, const std::string& text, const gx::Vec2& position,
                 const gx::Vec2& anchor, float z)
{
    auto* made = new (std::nothrow) gx::Label(gx::TextHAlignment::LEFT, gx::TextVAlignment::TOP);
    if (made == nullptr) {
        // One blank serves all failed calls; it is neither initialised nor added to the parent.
        static gx::Label* blank = new gx::Label(gx::TextHAlignment::LEFT, gx::TextVAlignment::TOP);
        return blank;
    }
    made->init();
    setFont(made, font);
    made->disableEffect(gx::LabelEffect::ALL);
    made->setAnchorPoint(anchor);
    made->setPosition(position);
    if (!text.empty()) {
        made->setString(text);
    }
    made->setAlignment(horizontalFor(anchor.x), verticalFor(anchor.y));
    made->setCameraMask(Kit::getCameraFlag(), true);
    made->setGlobalZOrder(z);
    if (parent != nullptr) {
        // The parent takes its own reference, so release() then drops the one from new. The local
        // order is z cut to an int: 2.7 sorts as 2 among siblings, while the global order stays
        // 2.7.
        parent->addChild(made, static_cast<int>(z));
        made->release();
    } else {
        made->autorelease();
    }
    return made;
}

gx::Label* labelGlitch(gx::Node* parent, const FontDesc& font, const std::string& text, const gx::Vec2& position,
                       const gx::Vec2& anchor, int z, float scaleGlitch, float fontGlitch)
{
    gx::Label* made = label(parent, font, text, position, anchor, static_cast<float>(z));
    if (scaleGlitch > 0) {
        Anims::scaleYGlitch(*made, scaleGlitch);
    }
    if (fontGlitch > 0) {
        Anims::fontGlitch(*made, fontGlitch, font, kFontAlien);
    }
    return made;
}

void changeSpacing(gx::Label* label, float spacing)
{
    if (label == nullptr || spacing == 0.0f || label->getStringLength() < 2) {
        return;
    }
    std::u16string text;
    widen(label->getString(), text);
    const int n = static_cast<int>(text.size());
    const bool right = label->getAnchorPoint().x >= 0.75f;
    // The walk begins next to the letter that stays. With spacing 2, "ABC" anchored left moves B
    // by 2 and C by 4; anchored right it moves B by -2 and A by -4.
    const int start = right ? (n < 2 ? 0 : n - 2) : 1;
    const int step = right ? -1 : 1;
    if (right) {
        spacing = -spacing;
    }
    int k = 0;
    for (int i = start; i >= 0 && i < n; i += step) {
        const char16_t unit = text[static_cast<size_t>(i)];
        if (unit == u'\n') {
            // The next letter raises this to 0 and so stays in place: in "AB\nCD" anchored left, C
            // does not move and D moves by one gap.
            k = -1;
        } else if (unit == u' ') {
            // In "A B" the blank brings k to 2 and B makes it 3, so B moves by three spacings.
            k += 2;
        } else if (unit == u'\t' || unit == u'\r') {
            k += 1;
        } else {
            k += 1;
            // A unit without a sprite has still been counted, so the letters after it keep their
            // distance.
            if (gx::Sprite* letter = label->getLetter(i)) {
                // Added to the letter's present place, so repeated calls add up unless the label
                // lays out its letters again.
                letter->setPositionX(letter->getPositionX() + static_cast<float>(k) * spacing);
                letter->setCameraMask(label->getCameraMask(), true);
            }
        }
    }
}

float suggestSpacing(gx::Label* label)
{
    if (label == nullptr) {
        return 0.0f;
    }
    const float window = gx::Director::getInstance()->getWinSize().width;
    const float width = label->getContentSize().width;
    // In a window 1000 wide, a label of 700 gives -1.5, one of 400 gives -1 and one of 300 gives
    // 0.
    if (width >= 0.667f * window) {
        return -1.5f;
    }
    return width >= 0.333f * window ? -1.0f : 0.0f;
}

}  // namespace Kit
