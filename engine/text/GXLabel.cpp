// Map: letter sprites, then the label's construction and reset, fonts, text
// and content update, letters handed out, colour, and drawing. The layout is
// in GXLabel_layout.cpp.
#include "text/GXLabel.h"

#include <cstdio>

#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXEventListenerCustom.h"
#include "runtime/gxUTF8.h"
#include "text/GXFont.h"
#include "text/GXFontAtlas.h"
#include "text/GXFontAtlasCache.h"

namespace gx {

namespace {

// The colour a quad gets for a displayed colour and opacity: channels scaled
// by the opacity (truncated) when it modifies RGB.
Color4B quadColor(const Color3B& color, uint8_t opacity, bool opacityModifyRGB)
{
    Color4B result(color.r, color.g, color.b, opacity);
    if (opacityModifyRGB) {
        // At opacity 128 the factor is about 0.502, so a red of 200 becomes 100.39 and is stored
        // as 100. The alpha stays 128.
        const float factor = static_cast<float>(opacity) / 255.0f;
        result.r = static_cast<uint8_t>(static_cast<float>(result.r) * factor);
        result.g = static_cast<uint8_t>(static_cast<float>(result.g) * factor);
        result.b = static_cast<uint8_t>(static_cast<float>(result.b) * factor);
    }
    return result;
}

void paint(V3F_C4B_T2F_Quad& quad, const Color4B& color)
{
    quad.tl.colors = quad.bl.colors = quad.tr.colors = quad.br.colors = color;
}

}  // namespace

// ---- letter sprites ---------------------------------------------------------------------

LabelLetter* LabelLetter::createWithTexture(Texture2D* texture, const Rect& rect)
{
    auto* letter = new LabelLetter();
    if (!letter->initWithTexture(texture, rect, false)) {
        letter->release();
        return nullptr;
    }
    letter->autorelease();
    return letter;
}

LabelLetter* LabelLetter::create()
{
    auto* letter = new LabelLetter();
    if (!letter->init()) {
        letter->release();
        return nullptr;
    }
    letter->autorelease();
    return letter;
}

LabelLetter::~LabelLetter()
{
    // Balances the retain in setLetterAtlas.
    GX_SAFE_RELEASE(_letterAtlas);
}

void LabelLetter::setLetterAtlas(TextureAtlas* atlas)
{
    // Held: a label that drops its pages must not leave letters pointing at
    // freed quads; an orphaned atlas is simply no longer drawn.
    GX_SAFE_RETAIN(atlas);
    // The release comes after the retain, so setting the atlas the letter already holds cannot
    // free it in between.
    GX_SAFE_RELEASE(_letterAtlas);
    _letterAtlas = atlas;
}

void LabelLetter::writeToAtlas()
{
    // A letter of an older layout may name a quad that no longer exists.
    if (_letterAtlas != nullptr && _letterAtlasIndex >= 0 && _letterAtlasIndex < _letterAtlas->getTotalQuads()) {
        _letterAtlas->updateQuad(&_quad, _letterAtlasIndex);
    }
}

void LabelLetter::updateTransform()
{
    // Corners are computed in the label's space from the letter's own transform and go into both
    // the letter's quad and the page. A letter that has not moved skips this and leaves the
    // placement in the page as it is.
    if (isDirty()) {
        const Mat4& m = getNodeToParentTransform();
        float x1 = _offsetPosition.x;
        float y1 = _offsetPosition.y;
        float x2 = x1 + _rect.size.width;
        float y2 = y1 + _rect.size.height;
        if (_flippedX) {
            // Flipping swaps the corner positions and leaves the quad's texture coordinates alone,
            // so the same image shows mirrored.
            std::swap(x1, x2);
        }
        if (_flippedY) {
            std::swap(y1, y2);
        }
        const float z = _positionZ;
        auto corner = [&](float x, float y) {
            // Elements 12 and 13 hold the translation. With no scale or rotation, a translation of
            // (10, 20), a zero offset and an 8 by 16 rect, the bottom left corner is (10, 20) and
            // the top right is (18, 36).
            return Vec3(m.m[0] * x + m.m[4] * y + m.m[12], m.m[1] * x + m.m[5] * y + m.m[13], z);
        };
        _quad.bl.vertices = corner(x1, y1);
        _quad.br.vertices = corner(x2, y1);
        _quad.tl.vertices = corner(x1, y2);
        _quad.tr.vertices = corner(x2, y2);
        writeToAtlas();
        _spriteRecursiveDirty = false;
        setDirty(false);
    }
    Node::updateTransform();
}

void LabelLetter::updateColor()
{
    // Letters for blank glyphs, made by create(), have no page and so no quad to paint.
    if (_letterAtlas == nullptr) {
        return;
    }
    const Color4B color = quadColor(_displayedColor, _displayedOpacity, _opacityModifyRGB);
    paint(_quad, color);
    // Only the colour: the corners reach the quad with the next transform
    // update, and until then the quad keeps the label's placement.
    if (_letterAtlasIndex >= 0 && _letterAtlasIndex < _letterAtlas->getTotalQuads()) {
        paint(_letterAtlas->getQuads()[_letterAtlasIndex], color);
    }
}

// ---- construction -----------------------------------------------------------------------

Label* Label::create()
{
    auto* label = new Label();
    label->autorelease();
    return label;
}

Label* Label::createWithBMFont(const std::string& bmfontPath, const std::string& text, TextHAlignment hAlignment,
                               int maxLineWidth, const Vec2& imageOffset)
{
    auto* label = new Label(hAlignment, TextVAlignment::TOP);
    if (!label->setBMFontFilePath(bmfontPath, imageOffset)) {
        label->release();
        return nullptr;
    }
    // The width and the text just mark the content dirty, so the layout runs once, when it is
    // first needed. The width takes effect because a fresh label has no dimensions set.
    label->setMaxLineWidth(static_cast<float>(maxLineWidth));
    label->setString(text);
    label->autorelease();
    return label;
}

namespace {

// Shared by the three createWithCharMap overloads. The callable gets a fresh label and returns
// whether its font was set; on false the label is released and the caller gets null.
template <typename SetCharMap>
Label* createCharMapLabel(SetCharMap setCharMap)
{
    auto* label = new Label();
    if (!setCharMap(label)) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

}  // namespace

Label* Label::createWithCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return createCharMapLabel(
        [&](Label* label) { return label->setCharMap(texture, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return createCharMapLabel(
        [&](Label* label) { return label->setCharMap(charMapFile, itemWidth, itemHeight, startCharMap); });
}

Label* Label::createWithCharMap(const std::string& plistFile)
{
    return createCharMapLabel([&](Label* label) { return label->setCharMap(plistFile); });
}

Label::Label(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    setAnchorPoint(Vec2::ANCHOR_MIDDLE);
    // reset() sets the alignment to left and top, so it has to run before the constructor's
    // arguments are stored.
    reset();
    _hAlignment = hAlignment;
    _vAlignment = vAlignment;
    // The command runs later, from the renderer, so the transform and flags are read from the
    // command rather than captured here. It captures the label itself, which must still exist when
    // the renderer gets to it.
    _customCommand.func = [this] {
        onDraw(_customCommand.getTransform(), (_customCommand.getFlags() & FLAGS_TRANSFORM_DIRTY) != 0);
    };

    // Held by the label too: a director reset drops every listener, and the
    // label still removes its own when it goes.
    _purgeTextureListener = EventListenerCustom::create(FontAtlas::CMD_PURGE_FONTATLAS,
                                                        [this](EventCustom* event) { onPurge(event); });
    _purgeTextureListener->retain();
    _eventDispatcher->addEventListenerWithFixedPriority(_purgeTextureListener, 1);
    _resetTextureListener = EventListenerCustom::create(FontAtlas::CMD_RESET_FONTATLAS,
                                                        [this](EventCustom* event) { onReset(event); });
    _resetTextureListener->retain();
    _eventDispatcher->addEventListenerWithFixedPriority(_resetTextureListener, 2);
}

Label::~Label()
{
    // Children and pages go before the font atlas they were built from. The Node version is named
    // outright because a destructor does not dispatch to derived overrides, and _letters is
    // cleared by hand since that version knows nothing of it.
    if (_fontAtlas != nullptr) {
        Node::removeAllChildrenWithCleanup(true);
        _letters.clear();
        releasePageAtlases();
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }
    GX_SAFE_RELEASE_NULL(_reusedLetter);
    GX_SAFE_RELEASE_NULL(_textSprite);
    GX_SAFE_RELEASE_NULL(_shadowSprite);
    // The callbacks capture this, so both listeners must leave the dispatcher before the label is
    // gone. The releases below balance the retains in the constructor.
    _eventDispatcher->removeEventListener(_purgeTextureListener);
    _eventDispatcher->removeEventListener(_resetTextureListener);
    _purgeTextureListener->release();
    _resetTextureListener->release();
}

// Brings the label back to the state the constructor starts from: no font, no text, default
// settings and white. The parts that depend on the font atlas go first, then the atlas itself. A
// setting added to the label needs its default here as well, or it will survive a failed font
// change.
void Label::reset()
{
    GX_SAFE_RELEASE_NULL(_textSprite);
    GX_SAFE_RELEASE_NULL(_shadowSprite);
    Node::removeAllChildrenWithCleanup(true);
    GX_SAFE_RELEASE_NULL(_reusedLetter);
    _letters.clear();
    releasePageAtlases();
    _lettersInfo.clear();
    if (_fontAtlas != nullptr) {
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
        _fontAtlas = nullptr;
    }

    // With this kind and no font atlas, updateContent takes the system font path until a font is
    // set.
    _currentLabelType = LabelKind::STRING_TEXTURE;
    _contentDirty = false;
    _utf16Text.clear();
    _utf8Text.clear();
    _numberOfLines = 0;
    _bmFontPath.clear();
    _lengthOfString = 0;
    _lineHeight = 0.0f;
    _lineSpacing = 0.0f;
    _additionalKerning = 0.0f;
    _horizontalKernings.reset();
    _lineBreakWithoutSpaces = false;
    _maxLineWidth = 0.0f;
    _labelDimensions = Size::ZERO;
    _hAlignment = TextHAlignment::LEFT;
    _vAlignment = TextVAlignment::TOP;
    _textHeight = 0.0f;
    _linesWidth.clear();
    _linesOffsetX.clear();
    _letterOffsetY = 0.0f;
    _tailoredTopY = 0.0f;
    _tailoredBottomY = 0.0f;
    _currLabelEffect = LabelEffect::NORMAL;
    _fontConfig = TTFConfig();
    _outlineSize = 0.0f;
    _systemFontDirty = false;
    _systemFont = "Helvetica";
    _systemFontSize = 12.0f;
    _effectColorF = Color4F::BLACK;
    _textColor = Color4B::WHITE;
    _textColorF = Color4F::WHITE;
    _shadowDirty = false;
    _shadowEnabled = false;
    _shadowOffset = Size::ZERO;
    _useDistanceField = false;
    _useA8Shader = false;
    _blendFuncDirty = false;
    _blendFunc = BlendFunc::ALPHA_PREMULTIPLIED;
    _isOpacityModifyRGB = false;

    setColor(Color3B::WHITE);
}

// Drops the label's own references. A letter that was given a page holds another one, so that page
// lives until the letter lets go.
void Label::releasePageAtlases()
{
    for (TextureAtlas* atlas : _pageAtlases) {
        atlas->release();
    }
    _pageAtlases.clear();
}

// ---- fonts ------------------------------------------------------------------------------

bool Label::setBMFontFilePath(const std::string& bmfontFilePath, const Vec2& imageOffset)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasFNT(bmfontFilePath, imageOffset);
    if (atlas == nullptr) {
        log("Label: %s: the bitmap font cannot be used", bmfontFilePath.c_str());
        // A failed load does not keep the earlier font: text, alignment, children and settings are
        // cleared too.
        reset();
        return false;
    }
    _bmFontPath = bmfontFilePath;
    // The kind must be set before setFontAtlas, which reads it to decide whether to reset the
    // effect and choose the shader program.
    _currentLabelType = LabelKind::BMFONT;
    setFontAtlas(atlas, false, false);
    return true;
}

bool Label::setCharMap(const std::string& charMapFile, int itemWidth, int itemHeight, int startCharMap)
{
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(charMapFile, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(Texture2D* texture, int itemWidth, int itemHeight, int startCharMap)
{
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(texture, itemWidth, itemHeight, startCharMap));
}

bool Label::setCharMap(const std::string& plistFile)
{
    return useCharMapAtlas(FontAtlasCache::getFontAtlasCharMap(plistFile));
}

// Common end of the three setCharMap overloads. As with bitmap fonts, a null atlas resets the
// whole label.
bool Label::useCharMapAtlas(FontAtlas* atlas)
{
    if (atlas == nullptr) {
        reset();
        return false;
    }
    _currentLabelType = LabelKind::CHARMAP;
    setFontAtlas(atlas, false, false);
    return true;
}

// Takes over the use of the atlas that the caller got from FontAtlasCache. The label holds one
// such use at a time and gives it back here, in reset(), in onPurge() or in the destructor.
void Label::setFontAtlas(FontAtlas* atlas, bool distanceFieldEnabled, bool useA8Shader)
{
    // The label already holds a use of this atlas, so the one just handed in goes back to the
    // cache. Returning here also keeps the current line height, shader flags and content state.
    if (atlas == _fontAtlas) {
        FontAtlasCache::releaseFontAtlas(atlas);
        return;
    }
    if (_fontAtlas != nullptr) {
        // The pages hold quads made for the old atlas, so they go together with it.
        releasePageAtlases();
        FontAtlasCache::releaseFontAtlas(_fontAtlas);
    }
    _fontAtlas = atlas;
    if (_reusedLetter == nullptr) {
        _reusedLetter = Sprite::create();
        _reusedLetter->setOpacityModifyRGB(_isOpacityModifyRGB);
        // Keeps the sprite past the autorelease pool; reset() and the destructor release it.
        _reusedLetter->retain();
        _reusedLetter->setAnchorPoint(Vec2::ANCHOR_TOP_LEFT);
    }
    if (_fontAtlas != nullptr) {
        // The font's line height replaces a value set earlier, so setLineHeight has to come after
        // the font is chosen.
        _lineHeight = _fontAtlas->getLineHeight();
        _contentDirty = true;
    }
    _useDistanceField = distanceFieldEnabled;
    _useA8Shader = useA8Shader;
    // Fonts of the other kinds are drawn without effects. For TTF the effect and program are left
    // untouched here.
    if (_currentLabelType != LabelKind::TTF) {
        _currLabelEffect = LabelEffect::NORMAL;
        updateShaderProgram();
    }
}

// Picks the program from the effect, the distance field and A8 flags, and the shadow state, in
// that order of precedence. It has to run again after one of these changes, because draw() chooses
// between the custom command and the quad commands by the shadow and the font kind, and each path
// needs a program that suits it.
void Label::updateShaderProgram()
{
    const char* program = nullptr;
    switch (_currLabelEffect) {
    case LabelEffect::NORMAL:
        if (_useDistanceField) {
            program = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_NORMAL;
        } else if (_useA8Shader) {
            program = GLProgram::SHADER_NAME_LABEL_NORMAL;
        } else if (_shadowEnabled) {
            // The custom path draws the quads as they are: the program moves them.
            program = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR;
        } else {
            // The renderer moves the quads by the label's transform itself.
            program = GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR_NO_MVP;
        }
        break;
    case LabelEffect::OUTLINE:
        program = GLProgram::SHADER_NAME_LABEL_OUTLINE;
        break;
    case LabelEffect::GLOW:
        if (_useDistanceField) {
            program = GLProgram::SHADER_NAME_LABEL_DISTANCEFIELD_GLOW;
        }
        break;
    default:
        break;
    }
    // Glow without a distance field finds no program, and the current one then stays in place.
    if (program != nullptr) {
        setGLProgramState(GLProgramState::getOrCreateWithGLProgramName(program));
    }
    // Uniform locations belong to a program, so they are read after the switch.
    readUniformLocations();
}

void Label::onPurge(EventCustom* event)
{
    // Only atlases that render on demand purge their pages.
    if (_fontAtlas == nullptr || _currentLabelType != LabelKind::TTF || event->getUserData() != _fontAtlas) {
        return;
    }
    // Letters let go of the page textures before the atlas is given back.
    for (auto& letter : _letters) {
        letter.second->setTexture(static_cast<Texture2D*>(nullptr));
    }
    releasePageAtlases();
    // The pointer stays, so that the reset event that follows still matches.
    FontAtlasCache::releaseFontAtlas(_fontAtlas);
}

// Second half of the pair begun by onPurge. The pointer kept there serves here for the comparison
// alone and is then dropped, not released.
void Label::onReset(EventCustom* event)
{
    if (_fontAtlas == nullptr || _currentLabelType != LabelKind::TTF || event->getUserData() != _fontAtlas) {
        return;
    }
    // The purge gave the atlas back: a fresh one from the same configuration,
    // and the letter sprites point at it.
    _fontAtlas = nullptr;
    // With _fontAtlas null, setFontAtlas cannot take the new atlas for the old one or give the old
    // one back a second time.
    setTTFConfig(_fontConfig);
    // The indices are copied first because getLetter may run a layout and add to _letters, which
    // would upset a loop over the map itself.
    std::vector<int> letters;
    for (auto& letter : _letters) {
        letters.push_back(letter.first);
    }
    for (int index : letters) {
        getLetter(index);
    }
}

// ---- text -------------------------------------------------------------------------------

void Label::setString(const std::string& text)
{
    // Setting the same text again costs no new layout.
    if (text == _utf8Text) {
        return;
    }
    std::u16string utf16;
    // The conversion goes into a local, so a refusal leaves both stored forms of the text as they
    // were and still matching each other.
    if (!StringUtils::UTF8ToUTF16(text, utf16)) {
        // Storing it would make getString report text that is not shown.
        log("Label: text that is not valid UTF-8 is refused (%zu bytes)", text.size());
        return;
    }
    _utf8Text = text;
    _utf16Text = std::move(utf16);
    _contentDirty = true;
}

// Counts UTF-16 units, not characters: a character outside the basic plane, such as most emoji,
// counts as 2. No layout is needed for this.
int Label::getStringLength()
{
    _lengthOfString = static_cast<int>(_utf16Text.length());
    return _lengthOfString;
}

int Label::getStringNumLines()
{
    if (_contentDirty) {
        updateContent();
    }
    // For atlas fonts the layout has already set the count; for system font text it is worked out
    // separately.
    if (_currentLabelType == LabelKind::STRING_TEXTURE) {
        computeStringNumLines();
    }
    return _numberOfLines;
}

void Label::setAlignment(TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    if (hAlignment != _hAlignment || vAlignment != _vAlignment) {
        _hAlignment = hAlignment;
        _vAlignment = vAlignment;
        _contentDirty = true;
    }
}

void Label::setMaxLineWidth(float maxLineWidth)
{
    // Once a width is set through setDimensions, that width governs wrapping. After
    // setDimensions(200, 0), a call of setMaxLineWidth(100) changes nothing.
    if (_labelDimensions.width == 0.0f && _maxLineWidth != maxLineWidth) {
        _maxLineWidth = maxLineWidth;
        _contentDirty = true;
    }
}

void Label::setDimensions(float width, float height)
{
    if (width != _labelDimensions.width || height != _labelDimensions.height) {
        _labelDimensions = Size(width, height);
        // Keeps the wrapping width equal to the box width. A width of 0 also hands control back to
        // setMaxLineWidth.
        _maxLineWidth = width;
        _contentDirty = true;
    }
}

void Label::setLineBreakWithoutSpace(bool breakWithoutSpace)
{
    changeSetting(_lineBreakWithoutSpaces, breakWithoutSpace, _contentDirty);
}

void Label::setLineHeight(float height)
{
    changeSetting(_lineHeight, height, _contentDirty);
}

void Label::setLineSpacing(float height)
{
    changeSetting(_lineSpacing, height, _contentDirty);
}

void Label::setAdditionalKerning(float space)
{
    changeSetting(_additionalKerning, space, _contentDirty);
}

// Brings what is drawn in line with the current text and settings. Setters merely raise the dirty
// flags; visit() and the getters that need a finished layout call this. Code reached from here
// must not call Label::getContentSize, which would enter this method again while _contentDirty is
// still set.
void Label::updateContent()
{
    if (_systemFontDirty) {
        // A pending system font replaces the font atlas, and the test of _fontAtlas below then
        // decides which path builds the text.
        if (_fontAtlas != nullptr) {
            releasePageAtlasesAndFont();
        }
        _systemFontDirty = false;
    }
    // Stale sprites must go even when an atlas is used now: drawSelf prefers _textSprite, and
    // getLetter returns null while there is one.
    GX_SAFE_RELEASE_NULL(_textSprite);
    GX_SAFE_RELEASE_NULL(_shadowSprite);
    if (_fontAtlas != nullptr) {
        int letters = 0;
        // Kerning is found for the current text before alignText lays it out.
        _horizontalKernings = _fontAtlas->getFont()->getHorizontalKerningForTextUTF16(_utf16Text, letters);
        alignText();
    } else {
        const FontDefinition fontDef = _getFontDefinition();
        createSpriteForSystemFont(fontDef);
        if (_shadowEnabled) {
            createShadowSpriteForSystemFont(fontDef);
        }
    }
    _contentDirty = false;
}

const Size& Label::getContentSize() const
{
    if (_contentDirty || _systemFontDirty) {
        // The size is that of the laid-out text: lay it out first.
        const_cast<Label*>(this)->updateContent();
    }
    return Node::getContentSize();
}

Rect Label::getBoundingBox() const
{
    // Called for its side effect: a pending layout runs first, so the box is built from the new
    // size.
    getContentSize();
    return Node::getBoundingBox();
}

std::string Label::getDescription() const
{
    char head[64];
    // The longest tag, -2147483648, gives 37 characters, well within the buffer. The text has no
    // such bound and is therefore appended as a string.
    std::snprintf(head, sizeof(head), "<Label | Tag = %d, Label = >", _tag);
    return head + _utf8Text;
}

// ---- letters ----------------------------------------------------------------------------

Vec2 Label::letterCentre(const LetterInfo& info, float width, float height) const
{
    // A record left from an older text may name a line this layout lacks.
    float lineOffset = 0.0f;
    if (info.lineIndex >= 0 && static_cast<size_t>(info.lineIndex) < _linesOffsetX.size()) {
        lineOffset = _linesOffsetX[static_cast<size_t>(info.lineIndex)];
    }
    // The record's position is the letter's top left corner, with y pointing up. For x 10, width 8
    // and line offset 5 the centre is at 10 + 4 + 5 = 19; for y 40, height 12 and letter offset 3
    // it is at 40 - 6 + 3 = 37.
    return Vec2(info.positionX + width / 2 + lineOffset, info.positionY - height / 2 + _letterOffsetY);
}

// Makes a sprite for a letter on first request and returns the same one afterwards. The sprite
// acts as a handle: changes to it are written into the label's page quads by updateTransform and
// updateColor. Null means that the text is not drawn from an atlas, the index is out of range, or
// the letter has no valid record.
Sprite* Label::getLetter(int letterIndex)
{
    if (_systemFontDirty || _currentLabelType == LabelKind::STRING_TEXTURE) {
        return nullptr;
    }
    // The layout must be current before the index is checked, because _lettersInfo describes the
    // last text laid out.
    if (_contentDirty) {
        updateContent();
    }
    // The index is checked against both the text length and the records, because the records may
    // outnumber the letters of the current text.
    if (_textSprite != nullptr || letterIndex < 0 || letterIndex >= _lengthOfString || static_cast<size_t>(letterIndex) >= _lettersInfo.size() ||
        !_lettersInfo[static_cast<size_t>(letterIndex)].valid || _fontAtlas == nullptr) {
        return nullptr;
    }
    auto found = _letters.find(letterIndex);
    if (found != _letters.end()) {
        return found->second;
    }
    const LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    FontLetterDefinition definition;
    _fontAtlas->getLetterDefinitionForChar(info.utf16Char, definition);
    const Rect rect(definition.u, definition.v, definition.width, definition.height);

    LabelLetter* letter = nullptr;
    // Glyphs with no area, as a space may have, still give the caller a usable node, but one
    // without page, index or position.
    if (rect.size.width <= 0.0f || rect.size.height <= 0.0f) {
        letter = LabelLetter::create();
    } else {
        letter = LabelLetter::createWithTexture(_fontAtlas->getTexture(definition.textureIndex), rect);
        if (letter != nullptr) {
            // The letter's quad is already in the page that the label draws, so a visible sprite
            // would draw the letter twice.
            letter->setVisible(false);
            if (definition.textureIndex >= 0 && static_cast<size_t>(definition.textureIndex) < _pageAtlases.size()) {
                letter->setLetterAtlas(_pageAtlases[static_cast<size_t>(definition.textureIndex)]);
            }
            letter->setLetterAtlasIndex(info.atlasIndex);
            letter->setPosition(letterCentre(info, rect.size.width, rect.size.height));
            letter->setOpacity(_realOpacity);
        }
    }
    if (letter == nullptr) {
        return nullptr;
    }
    addChild(letter);
    // The map takes no reference of its own; the child list keeps the letter alive. The two
    // removal overrides below drop the entries so that none outlives its letter.
    _letters[letterIndex] = letter;
    return letter;
}

void Label::removeChild(Node* child, bool cleanup)
{
    Node::removeChild(child, cleanup);
    // The child may already be freed at this point, so its address is compared and never followed.
    for (auto it = _letters.begin(); it != _letters.end(); ++it) {
        if (it->second == child) {
            _letters.erase(it);
            break;
        }
    }
}

void Label::removeAllChildrenWithCleanup(bool cleanup)
{
    Node::removeAllChildrenWithCleanup(cleanup);
    _letters.clear();
}

// ---- colour -----------------------------------------------------------------------------

void Label::updateColor()
{
    // Without pages there are no quads to paint; system font sprites get their colour in
    // updateDisplayedColor.
    if (_pageAtlases.empty()) {
        return;
    }
    const Color4B color = quadColor(_displayedColor, _displayedOpacity, _isOpacityModifyRGB);
    for (TextureAtlas* atlas : _pageAtlases) {
        V3F_C4B_T2F_Quad* quads = atlas->getQuads();
        for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
            paint(quads[i], color);
        }
    }
}

void Label::updateDisplayedColor(const Color3B& parentColor)
{
    // The base call works out _displayedColor from the parent's colour, and the rest hands that
    // result on, so it has to come first.
    Node::updateDisplayedColor(parentColor);
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedColor(_displayedColor);
        if (_shadowSprite != nullptr) {
            _shadowSprite->updateDisplayedColor(_displayedColor);
        }
    }
    // Letters take the label's colour whether or not it cascades: their quads
    // are the label's.
    for (auto& letter : _letters) {
        letter.second->updateDisplayedColor(_displayedColor);
    }
}

void Label::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // As with the colour, _displayedOpacity must be settled by the base class before the sprites
    // and letters receive it.
    Node::updateDisplayedOpacity(parentOpacity);
    if (_textSprite != nullptr) {
        _textSprite->updateDisplayedOpacity(_displayedOpacity);
        if (_shadowSprite != nullptr) {
            _shadowSprite->updateDisplayedOpacity(_displayedOpacity);
        }
    }
    for (auto& letter : _letters) {
        letter.second->updateDisplayedOpacity(_displayedOpacity);
    }
}

void Label::setOpacityModifyRGB(bool isOpacityModifyRGB)
{
    if (isOpacityModifyRGB != _isOpacityModifyRGB) {
        _isOpacityModifyRGB = isOpacityModifyRGB;
        // Quad colours have the opacity worked in or not depending on this flag, so the existing
        // quads are painted anew.
        updateColor();
    }
}

void Label::setBlendFunc(const BlendFunc& blendFunc)
{
    _blendFunc = blendFunc;
    _blendFuncDirty = true;
    // Atlas quads pick up _blendFunc at the next draw(), but sprites keep their own copy and have
    // to be told.
    if (_textSprite != nullptr) {
        _textSprite->setBlendFunc(blendFunc);
        if (_shadowSprite != nullptr) {
            _shadowSprite->setBlendFunc(blendFunc);
        }
    }
}

// ---- drawing ----------------------------------------------------------------------------

void Label::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // An empty label is still visited when it has children, since these may have something to
    // draw.
    if (!_visible || (_utf8Text.empty() && _children.empty())) {
        return;
    }
    // The layout can change the content size, which the anchor-based transform depends on, so it
    // must precede processParentFlags.
    if (_systemFontDirty || _contentDirty) {
        updateContent();
    }
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    if (!_utf8Text.empty() && _shadowEnabled && (_shadowDirty || (flags & FLAGS_DIRTY_MASK) != 0)) {
        // The node's transform with the position moved by the offset.
        const Vec2 position = _position;
        // The position is moved just long enough to compute one matrix. With the label at (100,
        // 50) and an offset of (2, -2), the shadow's transform is built at (102, 48), and then the
        // position returns to (100, 50).
        _position.x += _shadowOffset.width;
        _position.y += _shadowOffset.height;
        // Without raising the flags, the cached matrix for the unmoved position would be used.
        _transformDirty = _inverseDirty = true;
        _shadowTransform = transform(parentTransform);
        _position = position;
        // Raised again so that the matrix just cached for the shadow is not later taken for the
        // label's own.
        _transformDirty = _inverseDirty = true;
        _shadowDirty = false;
    }
    const bool visibleByCamera = isVisitableByVisitingCamera();
    // Just a label without children or text sprite can stop here. Children may lie in view even
    // when the label's own box does not.
    if (_children.empty() && _textSprite == nullptr && !visibleByCamera) {
        return;
    }
    _director->pushMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
    // Replaces the copy that was just pushed. The pop at the end restores the parent's matrix, so
    // nothing between the two may return early.
    _director->loadMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW, _modelViewTransform);
    if (!_children.empty()) {
        sortAllChildren();
        ssize_t i = 0;
        // Children with a negative local z order are drawn behind the text, the rest after it. The
        // loop relies on the sort above and leaves i at the first child for the second pass.
        for (; i < _children.size() && _children.at(i)->getLocalZOrder() < 0; ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
        drawSelf(visibleByCamera, renderer, flags);
        for (; i < _children.size(); ++i) {
            _children.at(i)->visit(renderer, _modelViewTransform, flags);
        }
    } else {
        drawSelf(visibleByCamera, renderer, flags);
    }
    _director->popMatrix(MATRIX_STACK_TYPE::MATRIX_STACK_MODELVIEW);
}

void Label::drawSelf(bool visibleByCamera, Renderer* renderer, uint32_t flags)
{
    if (_textSprite != nullptr) {
        // The shadow goes first so that it lies behind the text.
        if (_shadowSprite != nullptr) {
            _shadowSprite->visit(renderer, _modelViewTransform, flags);
        }
        // The text sprite is visited whatever visibleByCamera says; that result matters for atlas
        // text below.
        _textSprite->visit(renderer, _modelViewTransform, flags);
    } else if (visibleByCamera && !_utf8Text.empty()) {
        draw(renderer, _modelViewTransform, flags);
    }
}

void Label::draw(Renderer* renderer, const Mat4& transform, uint32_t flags)
{
    if (_pageAtlases.empty() || _lengthOfString <= 0 || _utf8Text.empty()) {
        return;
    }
    // These labels are drawn by onDraw through the custom command. Plain bitmap and character map
    // fonts go on to the quad commands. The shadow test mirrors the one in updateShaderProgram,
    // and the two must agree on which path moves the quads.
    if (_shadowEnabled || _currentLabelType == LabelKind::TTF || _currentLabelType == LabelKind::STRING_TEXTURE) {
        _customCommand.init(_globalZOrder, transform, flags);
        // The renderer receives the address of a member, so the label must live until the command
        // has run.
        renderer->addCommand(&_customCommand);
        return;
    }
    // Moved, scaled or recoloured letters write their quads now.
    for (auto& letter : _letters) {
        letter.second->updateTransform();
    }
    // One command per page; a bitmap font has one page, so one command.
    _quadCommands.resize(_pageAtlases.size());
    // The vector gets its full size before the loop because the renderer is given pointers to its
    // elements; growing it between two addCommand calls could move commands already queued.
    for (size_t page = 0; page < _pageAtlases.size(); ++page) {
        TextureAtlas* atlas = _pageAtlases[page];
        // A skipped page leaves its command unused, so command and page indices stay matched.
        if (atlas->getTotalQuads() == 0 || atlas->getTexture() == nullptr) {
            continue;
        }
        _quadCommands[page].init(_globalZOrder, atlas->getTexture()->getName(), getGLProgramState(), _blendFunc,
                                 atlas->getQuads(), atlas->getTotalQuads(), transform, flags);
        renderer->addCommand(&_quadCommands[page]);
    }
}

}  // namespace gx
