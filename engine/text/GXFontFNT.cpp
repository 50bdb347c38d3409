// Map: the .fnt readers (text lines, then binary blocks), the cache of parsed
// files, then the font that turns a configuration into an atlas.
#include "text/GXFontFNT.h"

#include <charconv>
#include <cinttypes>
#include <cstdio>

#include "platform/GXFileUtils.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXData.h"
#include "runtime/GXDirector.h"
#include "text/GXFontAtlas.h"

namespace gx {

namespace {

// The value of `key` on a line: searched from `pos`, which moves past the
// key when it is found. The value runs to the next blank. A missing key or a
// value that is not a number reads as 0 (the file is not trusted).
std::string_view valueAfter(std::string_view line, size_t& pos, std::string_view key)
{
    // The key is matched as plain text from `pos` onwards, so callers sharing one `pos` must ask
    // for keys in the order the line has them. A missing key leaves `pos` where it was, and the
    // keys after it can still be found.
    const size_t found = line.find(key, pos);
    if (found == std::string_view::npos) {
        return {};
    }
    pos = found + key.size();
    size_t end = pos;
    // Stopping at the carriage return as well lets files with CR LF line ends parse like the
    // others.
    while (end < line.size() && line[end] != ' ' && line[end] != '\t' && line[end] != '\r') {
        ++end;
    }
    return line.substr(pos, end - pos);
}

int64_t toInteger(std::string_view text)
{
    if (!text.empty() && text.front() == '+') {
        // std::from_chars accepts a leading minus but no plus, so the plus has to go first.
        text.remove_prefix(1);
    }
    int64_t value = 0;
    // On text without a number, or one too large for 64 bits, from_chars leaves `value` alone and
    // the 0 above stands. Trailing characters are ignored: "12px" gives 12.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

float toFloat(std::string_view text)
{
    float value = 0.0f;
    // from_chars takes a point as the decimal sign whatever the locale is, which strtof would not.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

int integerAfter(std::string_view line, size_t& pos, std::string_view key)
{
    return static_cast<int>(toInteger(valueAfter(line, pos, key)));
}

int16_t shortAfter(std::string_view line, size_t& pos, std::string_view key)
{
    return static_cast<int16_t>(toInteger(valueAfter(line, pos, key)));
}

bool startsWith(std::string_view line, std::string_view prefix)
{
    // substr clamps the length, so a line shorter than the prefix compares unequal instead of
    // being read past its end.
    return line.substr(0, prefix.size()) == prefix;
}

uint32_t kerningKey(uint32_t first, uint32_t second)
{
    // The first code fills the upper half and the second the lower: 65 and 86 give 0x00410056.
    // Both keep just their low 16 bits, which matches lookups made with UTF-16 units.
    return (first << 16) | (second & 0xFFFFu);
}

uint16_t u16At(const unsigned char* p)
{
    // Put together byte by byte, low byte first, so neither the alignment of `p` nor the byte
    // order of the machine matters: 0x34 0x12 reads as 0x1234. The caller makes sure that the
    // bytes exist.
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t u32At(const unsigned char* p)
{
    // Each byte is widened before its shift; as a plain int, a top byte of 128 or more would be
    // shifted into the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

using ConfigurationMap = std::unordered_map<std::string, BMFontConfiguration*>;
// Parsed files by the name they were asked for. Each entry owns one reference, taken in
// FNTConfigLoadFile and given back in FontFNT::purgeCachedData.
std::unique_ptr<ConfigurationMap> s_configurations;

}  // namespace

// ---- configuration ----------------------------------------------------------------------

BMFontConfiguration* BMFontConfiguration::create(const std::string& fntFile)
{
    auto* configuration = new BMFontConfiguration();
    // Null means that there was no data or that it began with a zero byte. A file without a single
    // glyph still succeeds here and is turned down later, in createFontAtlas.
    if (configuration->parseConfigFile(fntFile) == nullptr) {
        configuration->release();
        return nullptr;
    }
    configuration->autorelease();
    return configuration;
}

BMFontConfiguration::~BMFontConfiguration()
{
    purgeFontDefDictionary();
    purgeKerningDictionary();
    _atlasName.clear();
}

std::string BMFontConfiguration::description() const
{
    char head[96];
    std::snprintf(head, sizeof(head), "<BMFontConfiguration = %08" PRIXPTR " | Glphys:%d Kernings:%d | Image = ",
                  reinterpret_cast<uintptr_t>(this), static_cast<int>(_fontDefDictionary.size()),
                  static_cast<int>(_kerningDictionary.size()));
    // The image name is joined on outside the fixed buffer because its length has no bound.
    return head + _atlasName + ">";
}

std::set<unsigned int>* BMFontConfiguration::parseConfigFile(const std::string& controlFile)
{
    const Data data = FileUtils::getInstance()->getDataFromFile(controlFile);
    if (data.isNull() || data.getSize() == 0) {
        return nullptr;
    }
    const auto* bytes = data.getBytes();
    const auto size = static_cast<size_t>(data.getSize());
    // The first three bytes alone choose the reader; the size test keeps a shorter file from being
    // read past its end.
    if (size >= 3 && bytes[0] == 'B' && bytes[1] == 'M' && bytes[2] == 'F') {
        return parseBinaryConfigFile(bytes, size, controlFile);
    }
    if (bytes[0] == 0) {
        return nullptr;
    }
    // The view points into `data`, which lives until this function returns, so the parser has to
    // copy whatever it keeps. The set it returns stays owned by the configuration.
    return parseTextConfigFile(std::string_view(reinterpret_cast<const char*>(bytes), size), controlFile);
}

std::set<unsigned int>* BMFontConfiguration::parseTextConfigFile(std::string_view text,
                                                                   const std::string& controlFile)
{
    // Has to exist before the first glyph line, since addFontDef inserts into it without a check.
    _characterSet = std::make_unique<std::set<unsigned int>>();
    // Every line counts, the last one too when the file does not end in a
    // line feed: dropping it would lose a glyph or a kerning pair silently.
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) {
            end = text.size();
        }
        const std::string_view line = text.substr(start, end - start);
        // For a last line without a line feed this lands one past the end of the text, which ends
        // the loop.
        start = end + 1;

        if (startsWith(line, "info face")) {
            parseInfoArguments(line);
        } else if (startsWith(line, "common lineHeight")) {
            parseCommonArguments(line);
        } else if (startsWith(line, "page id")) {
            parseImageFileName(line, controlFile);
        } else if (startsWith(line, "chars c")) {
            // the glyph count: the glyph lines speak for themselves
        } else if (startsWith(line, "char")) {
            // The "chars c" test has to stay ahead of this branch: "chars count=95" also starts
            // with "char" and would otherwise be added as a glyph with code 0.
            _BMFontDef definition;
            parseCharacterDefinition(line, definition);
            addFontDef(definition);
        } else if (startsWith(line, "kerning first")) {
            parseKerningEntry(line);
        }
    }
    return _characterSet.get();
}

void BMFontConfiguration::parseInfoArguments(std::string_view line)
{
    // padding=up,right,down,left
    size_t pos = 0;
    std::string_view rest = valueAfter(line, pos, "padding=");
    int values[4] = {0, 0, 0, 0};
    for (int& value : values) {
        const size_t comma = rest.find(',');
        // Without a comma, substr takes all that is left, and the fields after it read as 0:
        // "padding=1,2" gives top 1, right 2, bottom 0 and left 0.
        value = static_cast<int>(toInteger(rest.substr(0, comma)));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    _padding.top = values[0];
    _padding.right = values[1];
    _padding.bottom = values[2];
    _padding.left = values[3];
}

void BMFontConfiguration::parseCommonArguments(std::string_view line)
{
    // scaleW, scaleH and pages are not checked: a single page is used whatever
    // the file claims.
    size_t pos = 0;
    _commonLineHeight = integerAfter(line, pos, "lineHeight=");
}

void BMFontConfiguration::parseImageFileName(std::string_view line, const std::string& fntFile)
{
    // The name is taken between quotes rather than with valueAfter, which would cut it at the
    // first blank. If either quote is missing, the atlas name stays as it was.
    const size_t open = line.find('"');
    if (open == std::string_view::npos) {
        return;
    }
    const size_t close = line.find('"', open + 1);
    if (close == std::string_view::npos) {
        return;
    }
    const std::string name(line.substr(open + 1, close - open - 1));
    _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, fntFile);
}

void BMFontConfiguration::parseCharacterDefinition(std::string_view line, _BMFontDef& characterDefinition)
{
    size_t pos = 0;
    // One `pos` runs through all the fields, so they are expected in this order: id, x, y, width,
    // height, xoffset, yoffset, xadvance. A field that stands earlier in the line than its turn
    // reads as 0.
    characterDefinition.code = static_cast<uint32_t>(toInteger(valueAfter(line, pos, "id=")));
    characterDefinition.rect.origin.x = toFloat(valueAfter(line, pos, "x="));
    characterDefinition.rect.origin.y = toFloat(valueAfter(line, pos, "y="));
    characterDefinition.rect.size.width = toFloat(valueAfter(line, pos, "width="));
    characterDefinition.rect.size.height = toFloat(valueAfter(line, pos, "height="));
    characterDefinition.xOffset = shortAfter(line, pos, "xoffset=");
    characterDefinition.yOffset = shortAfter(line, pos, "yoffset=");
    characterDefinition.xAdvance = shortAfter(line, pos, "xadvance=");
}

void BMFontConfiguration::parseKerningEntry(std::string_view line)
{
    size_t pos = 0;
    const int first = integerAfter(line, pos, "first=");
    const int second = integerAfter(line, pos, "second=");
    const int amount = integerAfter(line, pos, "amount=");
    // The amount may be negative, which draws the pair closer together.
    addKerning(static_cast<uint32_t>(first), static_cast<uint32_t>(second), amount);
}

void BMFontConfiguration::addFontDef(const _BMFontDef& definition)
{
    // A code that occurs twice is kept twice here but once in the set. createFontAtlas walks this
    // list in order and the atlas overwrites, so the last definition wins.
    _fontDefDictionary.push_back(definition);
    _characterSet->insert(definition.code);
}

void BMFontConfiguration::addKerning(uint32_t first, uint32_t second, int amount)
{
    // A pair that is listed again replaces the earlier amount.
    _kerningDictionary[kerningKey(first, second)] = amount;
}

std::set<unsigned int>* BMFontConfiguration::parseBinaryConfigFile(const unsigned char* data, size_t size,
                                                                     const std::string& controlFile)
{
    _characterSet = std::make_unique<std::set<unsigned int>>();
    // "BMF", a version byte that is not checked, then blocks of a type byte,
    // a 32-bit size and that many bytes. A block that claims more bytes than
    // are left ends the reading: what came before it stays.
    size_t pos = 4;
    // The loop needs a whole 5-byte block header. A file that holds only the three letters "BMF"
    // fails this test at once, as `pos` is already past its end.
    while (pos + 5 <= size) {
        const unsigned char type = data[pos];
        const uint32_t blockSize = u32At(data + pos + 1);
        pos += 5;
        // The loop condition keeps `pos` within `size` after the step of 5, so the subtraction
        // cannot wrap. Comparing with what is left also avoids a sum that a huge block size could
        // overflow.
        if (blockSize > size - pos) {
            break;
        }
        const unsigned char* block = data + pos;
        switch (type) {
        case 1:  // info: padding at bytes 7 to 10
            // Byte 10 is the last one read, so the block needs at least 11 bytes; a shorter one
            // leaves the padding unchanged.
            if (blockSize >= 11) {
                _padding.top = block[7];
                _padding.right = block[8];
                _padding.bottom = block[9];
                _padding.left = block[10];
            }
            break;
        case 2:  // common: the line height first
            if (blockSize >= 2) {
                _commonLineHeight = u16At(block);
            }
            break;
        case 3: {  // page names: the first one only
            size_t length = 0;
            // Bounded by the block, because the terminating zero may be absent.
            while (length < blockSize && block[length] != 0) {
                ++length;
            }
            const std::string name(reinterpret_cast<const char*>(block), length);
            _atlasName = FileUtils::getInstance()->fullPathFromRelativeFile(name, controlFile);
            break;
        }
        case 4:  // chars: 20 bytes each
            // An incomplete record at the end is dropped: a block of 50 bytes yields the glyphs at
            // 0 and 20, and the last 10 bytes are passed over.
            for (uint32_t i = 0; i + 20 <= blockSize; i += 20) {
                const unsigned char* c = block + i;
                _BMFontDef definition;
                definition.code = u32At(c);
                definition.rect = Rect(u16At(c + 4), u16At(c + 6), u16At(c + 8), u16At(c + 10));
                // Offsets and advance are signed, and the cast brings the sign back: the bytes
                // 0xFE 0xFF read as 65534 and become -2.
                definition.xOffset = static_cast<int16_t>(u16At(c + 12));
                definition.yOffset = static_cast<int16_t>(u16At(c + 14));
                definition.xAdvance = static_cast<int16_t>(u16At(c + 16));
                addFontDef(definition);
            }
            break;
        case 5:  // kerning pairs: 10 bytes each
            for (uint32_t i = 0; i + 10 <= blockSize; i += 10) {
                const unsigned char* k = block + i;
                addKerning(u32At(k), u32At(k + 4), static_cast<int16_t>(u16At(k + 8)));
            }
            break;
        default:
            break;
        }
        // Moves by the size the block states, not by what was read from it, so unknown block types
        // and unused tails are skipped alike.
        pos += blockSize;
    }
    return _characterSet.get();
}

// ---- cache of parsed files --------------------------------------------------------------

BMFontConfiguration* FNTConfigLoadFile(const std::string& fntFile)
{
    // The table is made on first use and again after a purge. The pointer returned is not counted
    // for the caller; whoever keeps it must retain it, as the FontFNT constructor does.
    if (!s_configurations) {
        s_configurations = std::make_unique<ConfigurationMap>();
    }
    auto found = s_configurations->find(fntFile);
    if (found != s_configurations->end() && found->second != nullptr) {
        return found->second;
    }
    BMFontConfiguration* configuration = BMFontConfiguration::create(fntFile);
    if (configuration != nullptr) {
        // create returns an autoreleased object; without this reference the table would be left
        // with a dead pointer once the pool drains.
        configuration->retain();
        BMFontConfiguration*& slot = (*s_configurations)[fntFile];
        if (slot != nullptr) {
            slot->release();
        }
        slot = configuration;
    }
    return configuration;
}

void FontFNT::purgeCachedData()
{
    if (s_configurations) {
        for (auto& entry : *s_configurations) {
            if (entry.second != nullptr) {
                // Fonts that still use a configuration hold their own reference, so only the
                // table's share ends here. The next load of the same name parses the file again.
                entry.second->release();
            }
        }
        s_configurations.reset();
    }
}

// ---- font -------------------------------------------------------------------------------

FontFNT* FontFNT::create(const std::string& fntFilePath, const Vec2& imageOffset)
{
    BMFontConfiguration* configuration = FNTConfigLoadFile(fntFilePath);
    if (configuration == nullptr) {
        return nullptr;
    }
    // Loaded here so that a font whose page image is unusable is never made. The font does not
    // keep the texture; createFontAtlas asks the texture cache for it again.
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(configuration->getImageFileName());
    if (texture == nullptr) {
        return nullptr;
    }
    auto* font = new FontFNT(configuration, imageOffset);
    font->autorelease();
    return font;
}

FontFNT::FontFNT(BMFontConfiguration* theContfig, const Vec2& imageOffset) : _configuration(theContfig)
{
    _configuration->retain();
    const float scale = Director::getInstance()->getContentScaleFactor();
    // The offset comes in pixels and is kept in points, ready to be added to the scaled glyph
    // positions.
    _imageOffset = Vec2(imageOffset.x / scale, imageOffset.y / scale);
}

FontFNT::~FontFNT()
{
    _configuration->release();
}

FontAtlas* FontFNT::createFontAtlas()
{
    auto* atlas = new FontAtlas(*this);
    const std::set<unsigned int>* characters = _configuration->getCharacterSet();
    if (_configuration->getFontDefs().empty() || characters == nullptr || characters->empty() ||
        _configuration->getCommonLineHeight() == 0) {
        // The atlas exists before the checks, so each failing path has to give up its creation
        // reference, or the atlas and the font it holds would leak.
        atlas->release();
        return nullptr;
    }
    // Line height and advances stay in font pixels; rectangles become points.
    atlas->setLineHeight(static_cast<float>(_configuration->getCommonLineHeight()));
    const float scale = Director::getInstance()->getContentScaleFactor();
    for (const _BMFontDef& glyph : _configuration->getFontDefs()) {
        FontLetterDefinition letter;
        // At a scale factor of 2, a glyph at x = 64 with an image offset of 10 pixels gets u = 32
        // + 5 = 37.
        letter.u = glyph.rect.origin.x / scale + _imageOffset.x;
        letter.v = glyph.rect.origin.y / scale + _imageOffset.y;
        letter.width = glyph.rect.size.width / scale;
        letter.height = glyph.rect.size.height / scale;
        letter.xOffset = glyph.xOffset;
        letter.yOffset = glyph.yOffset;
        letter.xAdvance = glyph.xAdvance;
        letter.textureIndex = 0;
        letter.valid = true;
        atlas->addLetterDefinition(static_cast<char16_t>(glyph.code & 0xFFFFu), letter);
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(_configuration->getImageFileName());
    if (texture == nullptr) {
        atlas->release();
        return nullptr;
    }
    // All letters name page 0, so the single page image goes into that slot, where the atlas takes
    // its own reference.
    atlas->addTexture(texture, 0);
    return atlas;
}

int FontFNT::getHorizontalKerningForChars(char16_t firstChar, char16_t secondChar) const
{
    const auto& kernings = _configuration->getKernings();
    // The key is built just as addKerning builds it, and the order counts: "AV" and "VA" are
    // separate pairs. A pair the file does not list needs no adjustment.
    auto found = kernings.find(kerningKey(firstChar, secondChar));
    return found == kernings.end() ? 0 : found->second;
}

std::unique_ptr<int[]> FontFNT::getHorizontalKerningForTextUTF16(const std::u16string& text,
                                                                 int& outNumLetters) const
{
    outNumLetters = static_cast<int>(text.size());
    if (outNumLetters == 0) {
        return nullptr;
    }
    std::unique_ptr<int[]> kernings(new int[text.size()]);
    // Entry i is the adjustment between unit i - 1 and unit i, so the first unit has none. If "AV"
    // has -2 and "VA" has -1, the text "AVA" gives 0, -2, -1.
    kernings[0] = 0;
    for (size_t i = 1; i < text.size(); ++i) {
        kernings[i] = getHorizontalKerningForChars(text[i - 1], text[i]);
    }
    return kernings;
}

}  // namespace gx
