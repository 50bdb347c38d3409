// The label's line layout: letters placed from their glyph definitions, lines
// broken at newlines and (with a maximum width) between words or letters,
// each line aligned across the box and the block down it, letters clipped to
// a fixed height, and the page quads rebuilt.
//
// Coordinates are label points, origin at the bottom-left of the content box,
// y up. The pen starts at (0, 0) on the first line and moves down line by
// line; letterOffsetY then lifts every letter into the box. Pen x, glyph
// offsets, advances and kernings are font pixels; positions are points (pen
// divided by the content scale factor).
#include <algorithm>

#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
#include "runtime/GXConsole.h"
#include "runtime/GXDirector.h"
#include "runtime/gxUTF8.h"
#include "text/GXFontAtlas.h"
#include "text/GXLabel.h"

namespace gx {

namespace {

// Quads each page atlas starts with. It is not a limit: updateQuads() replaces a full atlas with a
// larger one, so the first growth goes from 29 to (29 + 1) * 4 / 3 = 40.
constexpr ssize_t kPageCapacity = 29;

bool isNewline(char16_t unit)
{
    return unit == u'\n';
}

// Both layouts give a carriage return a placeholder entry and leave the pen alone, so "\r\n"
// breaks the line once, at the newline.
bool isCarriageReturn(char16_t unit)
{
    return unit == u'\r';
}

}  // namespace

// Adds an atlas for each font page that has none yet. Counting starts at the current size of
// _pageAtlases, so calling it again after the font has gained pages keeps the existing atlases.
// The position in _pageAtlases must equal the font page number, because updateQuads() and
// updateLabelLetters() index it with a glyph's textureIndex.
void Label::createPageAtlases()
{
    const auto& pages = _fontAtlas->getTextures();
    for (ssize_t page = static_cast<ssize_t>(_pageAtlases.size()); page < _fontAtlas->getPageCount(); ++page) {
        auto found = pages.find(page);
        if (found == pages.end()) {
            log("Label: the font atlas has no texture for page %zd", page);
            // Stopping rather than skipping keeps positions equal to page numbers; with a gap,
            // every later atlas would sit one place too low.
            break;
        }
        Texture2D* texture = found->second;
        TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, kPageCapacity);
        if (atlas == nullptr) {
            break;
        }
        // The page's texture decides how quads blend, as for a sprite batch.
        _isOpacityModifyRGB = texture->hasPremultipliedAlpha();
        _blendFunc = texture->hasPremultipliedAlpha() ? BlendFunc::ALPHA_PREMULTIPLIED
                                                      : BlendFunc::ALPHA_NON_PREMULTIPLIED;
        // The label keeps its own reference to each atlas in the vector; updateQuads() gives that
        // reference up when it swaps in a larger atlas.
        atlas->retain();
        _pageAtlases.push_back(atlas);
    }
}

// Runs the whole layout again, and the order matters. Glyph definitions come first because
// preparing them can add font pages, which then need atlases. The wrap pass fills the letter
// records, line widths and text height that the alignment offsets are worked out from, and the
// quads need both records and offsets.
void Label::alignText()
{
    if (_fontAtlas == nullptr || _utf16Text.empty()) {
        setContentSize(Size::ZERO);
        return;
    }
    _fontAtlas->prepareLetterDefinitions(_utf16Text);
    createPageAtlases();
    if (_pageAtlases.empty()) {
        return;
    }
    _lengthOfString = 0;
    _textHeight = 0.0f;
    _linesWidth.clear();
    // Without a maximum width the per-letter layout also serves, since its own width test is then
    // off and only newlines break lines.
    if (_maxLineWidth > 0 && !_lineBreakWithoutSpaces) {
        multilineTextWrapByWord();
    } else {
        multilineTextWrapByChar();
    }
    computeAlignmentOffset();
    updateQuads();
    // Must follow updateQuads(), which may replace a page atlas and gives letters new quad
    // indices; the letter sprites have to be handed both again.
    updateLabelLetters();
    // The rebuilt quads are copies of the scratch letter's quad, colours included, so the colour
    // pass has to come after them.
    updateColor();
}

// ---- letter records ---------------------------------------------------------------------

void Label::recordLetterInfo(const Vec2& point, char16_t utf16Char, int letterIndex, int lineIndex)
{
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    }
    LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    info.lineIndex = lineIndex;
    info.utf16Char = utf16Char;
    info.valid = true;
    info.positionX = point.x;
    info.positionY = point.y;
}

// Keeps one entry per UTF-16 unit even when nothing is drawn for it, so that letter indices stay
// equal to text indices. Only the unit and the flag are written; position and line may be left
// from an earlier layout and mean nothing while valid is false.
void Label::recordPlaceholderInfo(int letterIndex, char16_t utf16Char)
{
    if (static_cast<size_t>(letterIndex) >= _lettersInfo.size()) {
        _lettersInfo.resize(static_cast<size_t>(letterIndex) + 1);
    }
    LetterInfo& info = _lettersInfo[static_cast<size_t>(letterIndex)];
    info.utf16Char = utf16Char;
    info.valid = false;
}

// ---- the two layouts --------------------------------------------------------------------

namespace {

// Where the layout stands: the line, the pen, the right edge of the line so
// far, and the extent of everything placed.
struct LinePen {
    int lineIndex = 0;
    float x = 0.0f;
    float y = 0.0f;
    float letterRight = 0.0f;
    float longestLine = 0.0f;
    float highestY = 0.0f;
    float lowestY = 0.0f;

    void newLine(std::vector<float>& lineWidths, float lineStep)
    {
        // The width goes in before it is reset, so a line with no letters counts as 0. The longest
        // line needs no update here because the layouts raise it as letters are placed.
        lineWidths.push_back(letterRight);
        letterRight = 0.0f;
        ++lineIndex;
        x = 0.0f;
        y -= lineStep;
    }
};

}  // namespace

// Gives the pen for the letter after this one, in font pixels. With the pen at 10, a pair kerning
// of -2, an advance of 20 and an additional kerning of 1, the result is 29. The last letter opens
// no pair, so it takes no pair kerning.
float Label::penAfterLetter(int index, const FontLetterDefinition& letterDef, float penX) const
{
    // Entry index + 1 holds the kerning of the pair this letter opens.
    if (_horizontalKernings && index < _lengthOfString - 1) {
        penX += static_cast<float>(_horizontalKernings[static_cast<size_t>(index) + 1]);
    }
    return static_cast<float>(letterDef.xAdvance) + _additionalKerning + penX;
}

// Places text word by word. Each word is tried with local copies of the pen and extents, which are
// committed only when the whole word fits, so a word that runs over leaves the finished line's
// width and extents untouched.
bool Label::multilineTextWrapByWord()
{
    const int textLen = getStringLength();
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The line height is in font pixels but the spacing is in points, hence the scaling. A height
    // of 40, a spacing of 5 and a scale of 2 give a step of 50 pixels, or 25 points.
    const float lineStep = _lineHeight + _lineSpacing * scale;
    LinePen pen;
    FontLetterDefinition letterDef;

    for (int index = 0; index < textLen;) {
        const char16_t character = _utf16Text[static_cast<size_t>(index)];
        if (isNewline(character)) {
            pen.newLine(_linesWidth, lineStep);
            recordPlaceholderInfo(index, character);
            ++index;
            continue;
        }

        // A word is a run of units that are neither a line break, a space nor
        // CJK; each space and each CJK character is a word of its own.
        int wordLen = 1;
        if (!StringUtils::isCJKUnicode(character) && !StringUtils::isUnicodeSpace(character) && index + 1 < textLen &&
            !isNewline(_utf16Text[static_cast<size_t>(index) + 1])) {
            int end = index + 1;
            while (end < textLen) {
                const char16_t unit = _utf16Text[static_cast<size_t>(end)];
                if (isNewline(unit) || StringUtils::isUnicodeSpace(unit) || StringUtils::isCJKUnicode(unit)) {
                    break;
                }
                ++end;
            }
            wordLen = end - index;
        }

        float wordHighestY = pen.highestY;
        float wordLowestY = pen.lowestY;
        float wordRight = pen.letterRight;
        float nextLetterX = pen.x;
        bool newLine = false;
        for (int position = index; position < index + wordLen; ++position) {
            const char16_t unit = _utf16Text[static_cast<size_t>(position)];
            if (isCarriageReturn(unit) || !_fontAtlas->getLetterDefinitionForChar(unit, letterDef)) {
                recordPlaceholderInfo(position, unit);
                continue;
            }
            const float letterX = (nextLetterX + letterDef.xOffset) / scale;
            // The test looks at pen.x, where the word starts, and not at nextLetterX, so only a
            // word with something before it on the line can move down. With a maximum of 100, a
            // scale of 1 and a word starting at 60, a letter spanning 90 to 105 sends the whole
            // word to the next line. Records already written for its earlier letters are
            // overwritten on the second try.
            if (_maxLineWidth > 0.0f && pen.x > 0.0f && letterX + letterDef.width > _maxLineWidth) {
                pen.newLine(_linesWidth, lineStep);
                newLine = true;
                break;
            }
            // This is the letter's top edge: yOffset is measured downwards from the line's top,
            // and a negative one puts the letter above it.
            const float letterY = (pen.y - letterDef.yOffset) / scale;
            recordLetterInfo(Vec2(letterX, letterY), unit, position, pen.lineIndex);
            nextLetterX = penAfterLetter(position, letterDef, nextLetterX);
            wordRight = letterX + letterDef.width;
            wordHighestY = std::max(wordHighestY, letterY);
            wordLowestY = std::min(wordLowestY, letterY - letterDef.height);
        }
        if (newLine) {
            // The word goes again from the start of the new line; with the
            // pen at 0 it is not broken again, so an over-long word sticks out.
            continue;
        }
        pen.x = nextLetterX;
        pen.letterRight = wordRight;
        pen.highestY = std::max(pen.highestY, wordHighestY);
        pen.lowestY = std::min(pen.lowestY, wordLowestY);
        pen.longestLine = std::max(pen.longestLine, pen.letterRight);
        index += wordLen;
    }
    // The last line has no break to record it. With this entry _linesWidth holds exactly one width
    // per line, matching the line indices in the letter records.
    _linesWidth.push_back(pen.letterRight);
    finishLayout(pen.lineIndex, pen.longestLine, pen.highestY, pen.lowestY);
    return true;
}

// Places letters one at a time and breaks before whichever letter would cross the maximum width.
// It keeps the same records, widths and extents as the word layout, but commits each letter at
// once because nothing has to be tried again.
bool Label::multilineTextWrapByChar()
{
    const int textLen = getStringLength();
    const float scale = Director::getInstance()->getContentScaleFactor();
    const float lineStep = _lineHeight + _lineSpacing * scale;
    LinePen pen;
    FontLetterDefinition letterDef;

    for (int index = 0; index < textLen; ++index) {
        const char16_t character = _utf16Text[static_cast<size_t>(index)];
        if (isCarriageReturn(character)) {
            recordPlaceholderInfo(index, character);
            continue;
        }
        if (isNewline(character)) {
            pen.newLine(_linesWidth, lineStep);
            recordPlaceholderInfo(index, character);
            continue;
        }
        if (!_fontAtlas->getLetterDefinitionForChar(character, letterDef)) {
            recordPlaceholderInfo(index, character);
            continue;
        }
        float letterX = (pen.x + letterDef.xOffset) / scale;
        // Requiring pen.x above 0 keeps a letter wider than the maximum on the line it opens,
        // instead of leaving an empty line before it.
        if (_maxLineWidth > 0.0f && pen.x > 0.0f && letterX + letterDef.width > _maxLineWidth) {
            pen.newLine(_linesWidth, lineStep);
            // newLine() moved the pen back to 0, so the position computed for the old line no
            // longer applies.
            letterX = letterDef.xOffset / scale;
        }
        const float letterY = (pen.y - letterDef.yOffset) / scale;
        recordLetterInfo(Vec2(letterX, letterY), character, index, pen.lineIndex);
        pen.x = penAfterLetter(index, letterDef, pen.x);
        pen.letterRight = letterX + letterDef.width;
        pen.highestY = std::max(pen.highestY, letterY);
        pen.lowestY = std::min(pen.lowestY, letterY - letterDef.height);
        pen.longestLine = std::max(pen.longestLine, pen.letterRight);
    }
    _linesWidth.push_back(pen.letterRight);
    finishLayout(pen.lineIndex, pen.longestLine, pen.highestY, pen.lowestY);
    return true;
}

// Turns the extents of either layout into the text height, the content size and the clipping
// limits. Three lines of height 40 at a scale of 2 with a spacing of 5 make 3 * 40 / 2 + 2 * 5 =
// 70 points; there is no spacing after the last line.
void Label::finishLayout(int lineIndex, float longestLine, float highestY, float lowestY)
{
    _numberOfLines = lineIndex + 1;
    const float scale = Director::getInstance()->getContentScaleFactor();
    _textHeight = static_cast<float>(_numberOfLines) * _lineHeight / scale;
    if (_numberOfLines != 1) {
        _textHeight += static_cast<float>(_numberOfLines - 1) * _lineSpacing;
    }
    Size contentSize(_labelDimensions.width, _labelDimensions.height);
    // A dimension of 0 or less means the box takes its size from the text on that axis.
    if (contentSize.width <= 0.0f) {
        contentSize.width = longestLine;
    }
    if (contentSize.height <= 0.0f) {
        contentSize.height = _textHeight;
    }
    // The qualified call runs Node's version even if Label overrides setContentSize().
    Node::setContentSize(contentSize);

    // The clipping limits are the box edges, widened by as much as glyphs overshoot the text
    // block. With a text height of 70 and a lowest edge at -74, the bottom limit becomes -4, so
    // descenders of the last line are not cut off.
    _tailoredTopY = contentSize.height;
    _tailoredBottomY = 0.0f;
    if (highestY > 0.0f) {
        _tailoredTopY = contentSize.height + highestY;
    }
    if (lowestY < -_textHeight) {
        _tailoredBottomY = _textHeight + lowestY;
    }
}

// ---- alignment and quads ----------------------------------------------------------------

void Label::computeAlignmentOffset()
{
    _linesOffsetX.clear();
    const float width = _contentSize.width;
    switch (_hAlignment) {
    case TextHAlignment::LEFT:
        _linesOffsetX.assign(static_cast<size_t>(_numberOfLines), 0.0f);
        break;
    case TextHAlignment::CENTER:
        for (float lineWidth : _linesWidth) {
            // A line wider than the box gets a negative offset and sticks out equally on both
            // sides: 120 in a box of 100 starts at -10.
            _linesOffsetX.push_back((width - lineWidth) * 0.5f);
        }
        break;
    case TextHAlignment::RIGHT:
        for (float lineWidth : _linesWidth) {
            _linesOffsetX.push_back(width - lineWidth);
        }
        break;
    }
    switch (_vAlignment) {
    case TextVAlignment::TOP:
        _letterOffsetY = _contentSize.height;
        break;
    case TextVAlignment::CENTER:
        // The first line's top is at y 0, so the offset is where that top lands in the box. For a
        // box of 100 and text of 70 it is 85, and the text runs from 85 down to 15.
        _letterOffsetY = (_contentSize.height + _textHeight) * 0.5f;
        break;
    case TextVAlignment::BOTTOM:
        _letterOffsetY = _textHeight;
        break;
    }
}

// Empties every page atlas and appends one quad per visible letter to the page its glyph lives on.
// Quad indices are therefore counted per page and differ from text indices; atlasIndex links the
// two.
void Label::updateQuads()
{
    for (TextureAtlas* atlas : _pageAtlases) {
        atlas->removeAllQuads();
    }
    FontLetterDefinition letterDef;
    for (int index = 0; index < _lengthOfString; ++index) {
        LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
        if (!info.valid) {
            continue;
        }
        _fontAtlas->getLetterDefinitionForChar(info.utf16Char, letterDef);
        Rect rect(letterDef.u, letterDef.v, letterDef.width, letterDef.height);
        float py = info.positionY + _letterOffsetY;
        // Clipping applies only to a fixed height; otherwise the box was sized from the text.
        if (_labelDimensions.height > 0.0f) {
            if (py > _tailoredTopY) {
                // Trimming the top also moves the texture rectangle down, so the remaining part
                // keeps its own pixels. A top at 105 with a limit of 100 and a height of 20 leaves
                // 15, starting 5 further into the glyph.
                const float clipTop = py - _tailoredTopY;
                rect.origin.y += clipTop;
                rect.size.height -= clipTop;
                py = _tailoredTopY;
            }
            if (py - letterDef.height < _tailoredBottomY) {
                // Trimming the bottom leaves the rectangle's origin alone and keeps the upper
                // part: a top at 8 over a limit of 0 leaves a height of 8. A letter wholly below
                // the limit gets 0 and so no quad.
                rect.size.height = py < _tailoredBottomY ? 0.0f : py - _tailoredBottomY;
            }
        }
        if (rect.size.height <= 0.0f || rect.size.width <= 0.0f || letterDef.textureIndex < 0 ||
            static_cast<size_t>(letterDef.textureIndex) >= _pageAtlases.size()) {
            // No quad: an index from an older layout would let this letter's
            // sprite write over another letter's quad.
            info.atlasIndex = -1;
            continue;
        }
        TextureAtlas* atlas = _pageAtlases[static_cast<size_t>(letterDef.textureIndex)];
        ssize_t quadIndex = atlas->getTotalQuads();
        if (quadIndex >= atlas->getCapacity()) {
            // Grow by a third, keeping the quads made so far.
            TextureAtlas* grown = TextureAtlas::createWithTexture(atlas->getTexture(), (atlas->getCapacity() + 1) * 4 / 3);
            if (grown == nullptr) {
                log("Label: no room for more than %zd letters on one page", quadIndex);
                break;
            }
            std::copy(atlas->getQuads(), atlas->getQuads() + quadIndex, grown->getQuads());
            // The copy alone does not change the count; without this the next getTotalQuads()
            // would start again at 0 and overwrite the copied quads.
            grown->increaseTotalQuadsWith(quadIndex);
            grown->retain();
            atlas->release();
            atlas = grown;
            _pageAtlases[static_cast<size_t>(letterDef.textureIndex)] = grown;
        }
        info.atlasIndex = static_cast<int>(quadIndex);

        // The quad spans x from the letter's left edge by its width, and y
        // from its top edge down by its height (the scratch letter's anchor is
        // its top-left corner); texture coordinates are the rectangle's.
        _reusedLetter->setTexture(atlas->getTexture());
        _reusedLetter->setTextureRect(rect, false, rect.size);
        V3F_C4B_T2F_Quad quad = _reusedLetter->getQuad();
        // The alignment offset is added here and not stored, so the letter records keep their
        // unaligned positions.
        const float left = info.positionX + _linesOffsetX[static_cast<size_t>(info.lineIndex)];
        const float bottom = py - rect.size.height;
        for (V3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br}) {
            corner->vertices.x += left;
            corner->vertices.y += bottom;
        }
        atlas->updateQuad(&quad, quadIndex);
    }
}

// Brings the existing letter sprites, keyed by text index, in line with the new layout: those past
// the end of the text are removed, the others get the texture, rectangle, atlas, quad index and
// position of the letter now at their index.
void Label::updateLabelLetters()
{
    for (auto it = _letters.begin(); it != _letters.end();) {
        const int index = it->first;
        LabelLetter* letter = it->second;
        if (index >= _lengthOfString) {
            // The entry goes before the child is removed, so the map does not hold a pointer to a
            // removed sprite; erase() also returns the next valid iterator.
            it = _letters.erase(it);
            Node::removeChild(letter, true);
            continue;
        }
        const LetterInfo& info = _lettersInfo[static_cast<size_t>(index)];
        FontLetterDefinition letterDef;
        auto found = _fontAtlas->getLetterDefinitions().find(info.utf16Char);
        if (found != _fontAtlas->getLetterDefinitions().end()) {
            letterDef = found->second;
        }
        letter->setTexture(_fontAtlas->getTexture(letterDef.textureIndex));
        const Rect rect(letterDef.u, letterDef.v, letterDef.width, letterDef.height);
        if (rect.size.width <= 0.0f || rect.size.height <= 0.0f || !info.valid ||
            static_cast<size_t>(letterDef.textureIndex) >= _pageAtlases.size()) {
            letter->setLetterAtlas(nullptr);
        } else {
            letter->setTextureRect(rect, false, rect.size);
            letter->setLetterAtlas(_pageAtlases[static_cast<size_t>(letterDef.textureIndex)]);
            // This is -1 for a letter that was clipped away entirely, since the test above uses
            // the unclipped glyph size.
            letter->setLetterAtlasIndex(info.atlasIndex);
        }
        letter->setPosition(letterCentre(info, rect.size.width, rect.size.height));
        ++it;
    }
}

}  // namespace gx
