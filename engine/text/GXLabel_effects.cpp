// Map: outline fonts and the creation functions around them; the system
// font; text colour and the outline, shadow and glow effects; the custom
// drawing; the system-font sprites.
#include "platform/GXFileUtils.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramState.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXDirector.h"
#include "text/GXFontAtlas.h"
#include "text/GXFontAtlasCache.h"
#include "text/GXLabel.h"

namespace gx {

namespace {

// Maps bytes 0 to 255 onto 0.0 to 1.0, the form in which the colour uniforms are set.
Color4F toColor4F(const Color4B& color)
{
    return Color4F(color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, color.a / 255.0f);
}

}  // namespace

// ---- outline fonts ----------------------------------------------------------------------

Label* Label::createWithTTF(const std::string& text, const std::string& fontFilePath, float fontSize,
                            const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new Label(hAlignment, vAlignment);
    // The file test comes first, so a missing font is turned down before the atlas cache is asked
    // for it. Either failure drops the label's one reference and so destroys it.
    if (!FileUtils::getInstance()->isFileExist(fontFilePath) ||
        !label->setTTFConfig(TTFConfig(fontFilePath, fontSize, GlyphCollection::DYNAMIC))) {
        label->release();
        return nullptr;
    }
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    label->autorelease();
    return label;
}

Label* Label::createWithTTF(const TTFConfig& ttfConfig, const std::string& text, TextHAlignment hAlignment,
                            int maxLineWidth)
{
    auto* label = new Label(hAlignment, TextVAlignment::TOP);
    if (!FileUtils::getInstance()->isFileExist(ttfConfig.fontFilePath) || !label->setTTFConfig(ttfConfig)) {
        label->release();
        return nullptr;
    }
    // No dimensions are set on this path, because a fixed width would make the label ignore the
    // maximum line width.
    label->setMaxLineWidth(static_cast<float>(maxLineWidth));
    label->setString(text);
    label->autorelease();
    return label;
}

// Has no failure result: the font is not tried here. One that cannot be drawn shows up in
// createSpriteForSystemFont, as an empty content size.
Label* Label::createWithSystemFont(const std::string& text, const std::string& font, float fontSize,
                                   const Size& dimensions, TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    auto* label = new Label(hAlignment, vAlignment);
    label->setSystemFontName(font);
    label->setSystemFontSize(fontSize);
    label->setDimensions(dimensions.width, dimensions.height);
    label->setString(text);
    label->autorelease();
    return label;
}

Label* Label::create(const std::string& text, const std::string& font, float fontSize, const Size& dimensions,
                     TextHAlignment hAlignment, TextVAlignment vAlignment)
{
    // The choice rests on the file's existence alone. A file that exists but is not a usable font
    // gives null from createWithTTF; there is no second try with the system font.
    if (FileUtils::getInstance()->isFileExist(font)) {
        return createWithTTF(text, font, fontSize, dimensions, hAlignment, vAlignment);
    }
    return createWithSystemFont(text, font, fontSize, dimensions, hAlignment, vAlignment);
}

// Fetches the shared atlas for the configuration, installs it and derives effect and program from
// the outline size. An earlier glow does not survive, since the effect ends as OUTLINE or NORMAL;
// enableGlow therefore sets its effect after calling this. Callers that alter one field pass a
// changed copy of _fontConfig, so the stored configuration changes only once an atlas has been
// found.
bool Label::setTTFConfig(const TTFConfig& ttfConfig)
{
    FontAtlas* atlas = FontAtlasCache::getFontAtlasTTF(&ttfConfig);
    if (atlas == nullptr) {
        reset();
        return false;
    }
    // Drops a pending system-font change, which would otherwise replace this font at the next
    // content update.
    _systemFontDirty = false;
    _currentLabelType = LabelKind::TTF;
    setFontAtlas(atlas, ttfConfig.distanceFieldEnabled, true);
    _fontConfig = ttfConfig;
    if (_fontConfig.outlineSize > 0) {
        // An outlined atlas carries the ring in its own channel; no field.
        _fontConfig.distanceFieldEnabled = false;
        _useDistanceField = false;
        _useA8Shader = false;
        _currLabelEffect = LabelEffect::OUTLINE;
    } else {
        _currLabelEffect = LabelEffect::NORMAL;
    }
    // Comes last, when the effect and the distance-field and A8 flags have their final values.
    updateShaderProgram();
    return true;
}

// The page atlases go before the font atlas they were made for. The pointer is cleared so that the
// same reference is not given back twice.
void Label::releasePageAtlasesAndFont()
{
    releasePageAtlases();
    FontAtlasCache::releaseFontAtlas(_fontAtlas);
    _fontAtlas = nullptr;
}

// ---- the system font --------------------------------------------------------------------

void Label::setSystemFontName(const std::string& systemFont)
{
    // Raises the system-font flag and not _contentDirty, which is what makes the next update
    // change the kind of label. Setting the name already stored raises nothing.
    changeSetting(_systemFont, systemFont, _systemFontDirty);
}

void Label::setSystemFontSize(float fontSize)
{
    changeSetting(_systemFontSize, fontSize, _systemFontDirty);
}

// Describes the text without shadow or stroke: the shadow is a sprite of its own, made from a
// recoloured copy of this definition. The size loses its fraction, so 12.7 becomes 12, and the
// text colour is split into fill colour and alpha.
FontDefinition Label::_getFontDefinition() const
{
    FontDefinition systemFontDef;
    systemFontDef._fontName = _systemFont;
    systemFontDef._fontSize = static_cast<int>(_systemFontSize);
    systemFontDef._alignment = _hAlignment;
    systemFontDef._vertAlignment = _vAlignment;
    systemFontDef._dimensions = _labelDimensions;
    systemFontDef._fontFillColor = Color3B(_textColor.r, _textColor.g, _textColor.b);
    systemFontDef._fontAlpha = _textColor.a;
    systemFontDef._shadow._shadowEnabled = false;
    systemFontDef._stroke._strokeEnabled = false;
    return systemFontDef;
}

void Label::setFontDefinition(const FontDefinition& textDefinition)
{
    // Assigned directly and not through the setters, so _systemFontDirty stays as it is and an
    // atlas label keeps its font.
    _systemFont = textDefinition._fontName;
    _systemFontSize = static_cast<float>(textDefinition._fontSize);
    _hAlignment = textDefinition._alignment;
    _vAlignment = textDefinition._vertAlignment;
    setDimensions(textDefinition._dimensions.width, textDefinition._dimensions.height);
    const Color3B& fill = textDefinition._fontFillColor;
    setTextColor(Color4B(fill.r, fill.g, fill.b, textDefinition._fontAlpha));
    _outlineSize = 0.0f;
    if (textDefinition._shadow._shadowEnabled) {
        // Takes opacity, offset and blur from the definition but uses black as the colour; an
        // opacity of 0.5 becomes alpha 127. A definition without shadow leaves the label's present
        // shadow setting alone.
        enableShadow(Color4B(0, 0, 0, static_cast<uint8_t>(255 * textDefinition._shadow._shadowOpacity)),
                     textDefinition._shadow._shadowOffset, static_cast<int>(textDefinition._shadow._shadowBlur));
    }
}

void Label::computeStringNumLines()
{
    if (_utf16Text.empty()) {
        _numberOfLines = 0;
        return;
    }
    // A trailing newline opens no line of its own.
    int lines = 1;
    // Stops before the last unit: "a\nb\n" counts the newline at index 1 and skips the one at
    // index 3, giving 2 lines. A lone newline gives 1.
    for (size_t i = 0; i + 1 < _utf16Text.size(); ++i) {
        if (_utf16Text[i] == u'\n') {
            ++lines;
        }
    }
    _numberOfLines = lines;
}

// ---- effects ----------------------------------------------------------------------------

void Label::setTextColor(const Color4B& color)
{
    // The system font has its colour rendered into the texture, so a new colour needs a new
    // texture. Outline fonts read _textColorF as a uniform at each draw and need no layout.
    if (_currentLabelType == LabelKind::STRING_TEXTURE && !(_textColor == color)) {
        _contentDirty = true;
    }
    _textColor = color;
    _textColorF = toColor4F(color);
}

// A size of 0 or less means "keep the present ring": without an outline the call does nothing, and
// on an outlined font it changes just the colour. A new positive size needs another font atlas, so
// it goes through setTTFConfig, which also sets the effect to OUTLINE.
void Label::enableOutline(const Color4B& outlineColor, int outlineSize)
{
    if (outlineSize <= 0 && _currLabelEffect != LabelEffect::OUTLINE) {
        return;
    }
    if (_currentLabelType == LabelKind::TTF) {
        _effectColorF = toColor4F(outlineColor);
        if (outlineSize > 0 && _fontConfig.outlineSize != outlineSize) {
            TTFConfig config = _fontConfig;
            config.outlineSize = outlineSize;
            setTTFConfig(config);
        }
    } else if (!(_effectColorF == toColor4F(outlineColor)) || _outlineSize != static_cast<float>(outlineSize)) {
        // Bitmap fonts, char maps and the system font only record it.
        _effectColorF = toColor4F(outlineColor);
        _currLabelEffect = LabelEffect::OUTLINE;
        _outlineSize = static_cast<float>(outlineSize);
        _contentDirty = true;
    }
}

void Label::enableGlow(const Color4B& glowColor)
{
    if (_currentLabelType != LabelKind::TTF) {
        return;
    }
    // A glow needs a distance field, and setTTFConfig switches the field off for any outline, so
    // the ring size goes to 0 in the same step. Glow and outline therefore exclude each other.
    if (!_fontConfig.distanceFieldEnabled) {
        TTFConfig config = _fontConfig;
        config.outlineSize = 0;
        config.distanceFieldEnabled = true;
        if (!setTTFConfig(config)) {
            return;
        }
        _contentDirty = true;
    }
    // Set after setTTFConfig, which leaves the effect at NORMAL; the program is then chosen again
    // for the glow.
    _currLabelEffect = LabelEffect::GLOW;
    _effectColorF = toColor4F(glowColor);
    updateShaderProgram();
}

void Label::enableShadow(const Color4B& shadowColor, const Size& offset, int /*blurRadius*/)
{
    _shadowEnabled = true;
    _shadowDirty = true;
    _shadowOffset = offset;
    // Kept from before the overwrite, to tell below whether the colour changed or just the offset.
    const Color4F previous = _shadowColor4F;
    _shadowColor3B = Color3B(shadowColor.r, shadowColor.g, shadowColor.b);
    _shadowOpacity = shadowColor.a;
    _shadowColor4F = toColor4F(shadowColor);

    // With a text sprite that is up to date, the shadow sprite can be changed at once. A new
    // colour means rendering the shadow again, while a new offset just moves the sprite. When a
    // rebuild is pending, nothing is made from the outdated text.
    if (!_systemFontDirty && !_contentDirty && _textSprite != nullptr) {
        const FontDefinition fontDef = _getFontDefinition();
        if (_shadowSprite == nullptr) {
            createShadowSpriteForSystemFont(fontDef);
        } else if (!(previous == _shadowColor4F)) {
            GX_SAFE_RELEASE_NULL(_shadowSprite);
            createShadowSpriteForSystemFont(fontDef);
        } else {
            _shadowSprite->setPosition(Vec2(offset.width, offset.height));
        }
    }
    // The shadow of these kinds is the same quads drawn under a second matrix, which onDrawShadow
    // hands to the program as a uniform. Disabling the shadow has updateShaderProgram choose the
    // program again.
    if (_currentLabelType == LabelKind::BMFONT || _currentLabelType == LabelKind::CHARMAP) {
        setGLProgramState(
            GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    }
}

void Label::disableEffect()
{
    // Outline and glow share _currLabelEffect, so at most one of the first two calls finds work;
    // the shadow has its own flag and can accompany either.
    disableEffect(LabelEffect::GLOW);
    disableEffect(LabelEffect::OUTLINE);
    disableEffect(LabelEffect::SHADOW);
}

void Label::disableEffect(LabelEffect effect)
{
    switch (effect) {
    case LabelEffect::OUTLINE:
        if (_currLabelEffect == LabelEffect::OUTLINE) {
            if (_currentLabelType == LabelKind::TTF) {
                // The ring is part of the font atlas, so removing it means installing the font
                // again with size 0. The distance field that the outline switched off stays off.
                TTFConfig config = _fontConfig;
                config.outlineSize = 0;
                setTTFConfig(config);
            }
            _currLabelEffect = LabelEffect::NORMAL;
            _contentDirty = true;
        }
        break;
    case LabelEffect::SHADOW:
        if (_shadowEnabled) {
            _shadowEnabled = false;
            GX_SAFE_RELEASE_NULL(_shadowSprite);
            if (_currentLabelType == LabelKind::BMFONT || _currentLabelType == LabelKind::CHARMAP) {
                // The program is chosen as for a plain label, then the recorded effect is put
                // back: a bitmap font or char map may carry OUTLINE as a mere record.
                const LabelEffect current = _currLabelEffect;
                _currLabelEffect = LabelEffect::NORMAL;
                updateShaderProgram();
                _currLabelEffect = current;
            }
        }
        break;
    case LabelEffect::GLOW:
        if (_currLabelEffect == LabelEffect::GLOW) {
            // Just the program changes. The font keeps its distance field, so a later enableGlow
            // needs no new atlas.
            _currLabelEffect = LabelEffect::NORMAL;
            updateShaderProgram();
        }
        break;
    case LabelEffect::ALL:
        disableEffect(LabelEffect::SHADOW);
        disableEffect(LabelEffect::GLOW);
        disableEffect(LabelEffect::OUTLINE);
        break;
    default:
        break;
    }
}

// Uniform locations belong to one linked program, so they have to be read again after another
// program is installed. Without a program both become -1, OpenGL's value for "no such uniform".
void Label::readUniformLocations()
{
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        _uniformTextColor = _uniformEffectColor = -1;
        return;
    }
    _uniformTextColor = program->getUniformLocation("u_textColor");
    _uniformEffectColor = program->getUniformLocation("u_effectColor");
}

void Label::setGlobalZOrder(float globalZOrder)
{
    Node::setGlobalZOrder(globalZOrder);
    // The system-font sprites are not added as children when they are made, so the label passes
    // the order on itself. A shadow sprite is made only from a text sprite, hence the nested test.
    if (_textSprite != nullptr) {
        _textSprite->setGlobalZOrder(globalZOrder);
        if (_shadowSprite != nullptr) {
            _shadowSprite->setGlobalZOrder(globalZOrder);
        }
    }
}

void Label::setCameraMask(unsigned short mask, bool applyChildren)
{
    Node::setCameraMask(mask, applyChildren);
    if (_textSprite != nullptr) {
        _textSprite->setCameraMask(mask, applyChildren);
    }
    if (_shadowSprite != nullptr) {
        _shadowSprite->setCameraMask(mask, applyChildren);
    }
}

// ---- the custom drawing -----------------------------------------------------------------

void Label::drawPages()
{
    for (TextureAtlas* atlas : _pageAtlases) {
        atlas->drawQuads();
    }
}

void Label::onDraw(const Mat4& transform, bool /*transformUpdated*/)
{
    GLProgram* glProgram = getGLProgram();
    if (glProgram == nullptr) {
        return;
    }
    // The program must be in use before uniforms are set. The shadow is drawn before the text so
    // that it lies underneath.
    glProgram->use();
    GL::blendFunc(_blendFunc.src, _blendFunc.dst);
    if (_shadowEnabled) {
        onDrawShadow(glProgram);
    }
    // Follows the shadow pass, which leaves _shadowTransform in the program; without this line the
    // text would be drawn at the shadow's place.
    glProgram->setUniformsForBuiltins(transform);
    // Brings the quads of handed-out letters up to date with their sprites before the text is
    // drawn. The shadow pass does the same for its own draw.
    for (auto& letter : _letters) {
        letter.second->updateTransform();
    }
    // The other kinds carry their colour in the quads and need no colour uniforms.
    if (_currentLabelType == LabelKind::TTF) {
        switch (_currLabelEffect) {
        case LabelEffect::OUTLINE:
            // The ring first, then (below) the text over it without its ring.
            glProgram->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                                _textColorF.a);
            glProgram->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g,
                                                _effectColorF.b, _effectColorF.a);
            // First of two passes. The second, after the switch, runs with effect alpha 0, so
            // letters cover the parts of a neighbour's ring that reach over them.
            drawPages();
            glProgram->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g,
                                                _effectColorF.b, 0.0f);
            break;
        case LabelEffect::GLOW:
            glProgram->setUniformLocationWith4f(_uniformEffectColor, _effectColorF.r, _effectColorF.g,
                                                _effectColorF.b, _effectColorF.a);
            glProgram->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                                _textColorF.a);
            break;
        default:
            glProgram->setUniformLocationWith4f(_uniformTextColor, _textColorF.r, _textColorF.g, _textColorF.b,
                                                _textColorF.a);
            break;
        }
    }
    drawPages();
}

// Draws the pages once with _shadowTransform. Outline fonts get the shadow colour through
// uniforms, which onDraw sets anew for the text; the other kinds have their quads recoloured and
// restored here.
void Label::onDrawShadow(GLProgram* glProgram)
{
    if (_currentLabelType == LabelKind::TTF) {
        const Color4F& c = _shadowColor4F;
        glProgram->setUniformLocationWith4f(_uniformTextColor, c.r, c.g, c.b, c.a);
        // The ring or glow takes the shadow's colour too, or it would show in its own colour
        // inside the shadow.
        if (_currLabelEffect == LabelEffect::OUTLINE || _currLabelEffect == LabelEffect::GLOW) {
            glProgram->setUniformLocationWith4f(_uniformEffectColor, c.r, c.g, c.b, c.a);
        }
        glProgram->setUniformsForBuiltins(_shadowTransform);
        for (auto& letter : _letters) {
            letter.second->updateTransform();
        }
        drawPages();
        return;
    }
    // The same quads in the shadow's colour and opacity, then back.
    const Color3B realColor = _realColor;
    const uint8_t displayedOpacity = _displayedOpacity;
    // The opacity is swapped before setColor, which then brings both into the quads. The way back
    // keeps the same order. The saved colour is _realColor, the one setColor replaces, and not the
    // displayed colour.
    _displayedOpacity = _shadowOpacity;
    setColor(_shadowColor3B);
    glProgram->setUniformsForBuiltins(_shadowTransform);
    for (auto& letter : _letters) {
        letter.second->updateTransform();
    }
    drawPages();
    _displayedOpacity = displayedOpacity;
    setColor(realColor);
}

// ---- system-font sprites ----------------------------------------------------------------

void Label::createSpriteForSystemFont(const FontDefinition& fontDef)
{
    _currentLabelType = LabelKind::STRING_TEXTURE;
    auto* texture = new Texture2D();
    if (!texture->initWithString(_utf8Text.c_str(), fontDef)) {
        // Nothing to show (no text, or no font to draw it with).
        texture->release();
        setContentSize(Size::ZERO);
        return;
    }
    _textSprite = Sprite::createWithTexture(texture);
    // Gives up the reference from new; from here on the texture lives through the sprite.
    texture->release();
    if (_textSprite == nullptr) {
        return;
    }
    // createWithTexture returns an autoreleased sprite, so the label needs a reference of its own.
    _textSprite->retain();
    _textSprite->setCameraMask(getCameraMask());
    _textSprite->setGlobalZOrder(getGlobalZOrder());
    _textSprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    setContentSize(_textSprite->getContentSize());
    // Passed on only when the flag is up; otherwise the sprite keeps the blend function it was
    // created with.
    if (_blendFuncDirty) {
        _textSprite->setBlendFunc(_blendFunc);
    }
    // The text colour is already in the texture; the node's displayed colour and opacity are
    // applied over it by hand, as the sprite is no child.
    _textSprite->updateDisplayedColor(_displayedColor);
    _textSprite->updateDisplayedOpacity(_displayedOpacity);
}

// Needs the text sprite, and a null _shadowSprite, because the pointer is overwritten without a
// release. When rendering fails it stays null and the text is shown without shadow.
void Label::createShadowSpriteForSystemFont(const FontDefinition& fontDef)
{
    if (_textSprite == nullptr) {
        return;
    }
    // Without a stroke, a shadow of the same colour and alpha has the same pixels as the text, so
    // white text with an opaque white shadow shares one texture. Any difference requires a second
    // rendering.
    if (!fontDef._stroke._strokeEnabled && fontDef._fontFillColor == _shadowColor3B &&
        fontDef._fontAlpha == _shadowOpacity) {
        _shadowSprite = Sprite::createWithTexture(_textSprite->getTexture());
    } else {
        FontDefinition shadowFontDefinition = fontDef;
        shadowFontDefinition._fontFillColor = _shadowColor3B;
        shadowFontDefinition._fontAlpha = _shadowOpacity;
        // The stroke takes the shadow's colour as well, so that a stroked text casts a shadow of a
        // single colour.
        shadowFontDefinition._stroke._strokeColor = _shadowColor3B;
        shadowFontDefinition._stroke._strokeAlpha = _shadowOpacity;
        auto* texture = new Texture2D();
        if (texture->initWithString(_utf8Text.c_str(), shadowFontDefinition)) {
            _shadowSprite = Sprite::createWithTexture(texture);
        }
        texture->release();
    }
    if (_shadowSprite == nullptr) {
        return;
    }
    _shadowSprite->retain();
    if (_blendFuncDirty) {
        _shadowSprite->setBlendFunc(_blendFunc);
    }
    _shadowSprite->setCameraMask(getCameraMask());
    _shadowSprite->setGlobalZOrder(getGlobalZOrder());
    _shadowSprite->setAnchorPoint(Vec2::ANCHOR_BOTTOM_LEFT);
    // An offset of (2, -2) puts the shadow 2 points to the right of the text and 2 below it.
    _shadowSprite->setPosition(Vec2(_shadowOffset.width, _shadowOffset.height));
    _shadowSprite->updateDisplayedColor(_displayedColor);
    _shadowSprite->updateDisplayedOpacity(_displayedOpacity);
}

}  // namespace gx
