/*
 * Turns font recipes and the game's translated texts into bitmap fonts, each a .fnt text with a
 * PNG page. buildFonts runs the whole path: it parses the recipes, gathers the characters the
 * texts need, bakes every font in memory and only then writes. Glyphs come from outline font files
 * or from a hand-drawn grid; both fill one map from code point to trimmed picture and metrics,
 * which bakeFont shadows, packs and joins with copied glyphs. Packing relies on that map's code
 * order. renderContactSheet stands apart and draws a sample text in several fonts, one row each.
 */
#include "halvaron_assets/FontBaker.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "base/Constants.h"
#include "base/ValTree.h"
#include "halvaron_assets/ArtSource.h"
#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/FontFace.h"
#include "halvaron_assets/SheetPacker.h"
#include "runtime/gxUTF8.h"

namespace fs = std::filesystem;

namespace assets {

namespace {

// "U+hex" with one to four digits, inside the BMP and not a surrogate.
bool parseCode(const std::string& text, uint32_t& code)
{
    if (text.size() < 3 || text.size() > 6 || text.compare(0, 2, "U+") != 0) {
        return false;
    }
    code = 0;
    for (size_t i = 2; i < text.size(); ++i) {
        const char c = text[i];
        const int digit = c >= '0' && c <= '9' ? c - '0'
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : -1;
        if (digit < 0) {
            return false;
        }
        code = code * 16 + static_cast<uint32_t>(digit);
    }
    // Control characters are refused too, as the lower limit is the space: "U+41" gives 4 * 16 + 1
    // = 0x41, while "U+1F" fails.
    return code >= 0x20 && (code < 0xD800 || code > 0xDFFF);
}

bool parseRange(const std::string& text, CharRange& range)
{
    const size_t dash = text.find('-');
    if (dash == std::string::npos) {
        return parseCode(text, range.first) && (range.last = range.first, true);
    }
    // Both ends are already outside the surrogates, so the last test only catches a range that
    // spans them, such as U+D000-U+E000.
    return parseCode(text.substr(0, dash), range.first) && parseCode(text.substr(dash + 1), range.last) &&
           range.first <= range.last && (range.first > 0xDFFF || range.last < 0xD800);
}

bool isPlainName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    });
}

std::string inFolder(const std::string& folder, const std::string& path)
{
    // An absolute path is kept; any other counts from folder, which buildFonts sets to the recipes
    // file's own folder.
    return fs::path(path).is_absolute() ? path : (fs::path(folder) / path).string();
}

// Reads the blocks of a recipes text, one key at a time.
class RecipeReader {
public:
    // The calls must come in order: start opens a font, key fills it, finish checks and stores it.
    // A failed call leaves its message in error().
    RecipeReader(const std::string& file, const std::string& folder) : _file(file), _folder(folder) {}

    bool fail(size_t line, const std::string& message)
    {
        _error = _file + ":" + std::to_string(line) + ": " + message;
        return false;
    }

    // The name check sees only fonts already finished, which suffices because parseFontRecipes
    // refuses a new font while another is open.
    bool start(const std::vector<std::string>& words, size_t line, std::vector<FontRecipe>& recipes)
    {
        if (words.size() != 2 || !isPlainName(words[1])) {
            return fail(line, "expected \"font NAME\" (letters, digits, '_' and '-')");
        }
        for (const FontRecipe& other : recipes) {
            if (other.name == words[1]) {
                return fail(line, "the font " + words[1] + " is made already at " + other.origin);
            }
        }
        _recipe = FontRecipe{};
        _recipe.name = words[1];
        _recipe.origin = _file + ":" + std::to_string(line);
        _line = line;
        _seen.clear();
        _open = true;
        return true;
    }

    bool key(const std::vector<std::string>& words, size_t line)
    {
        const std::string& key = words[0];
        const std::vector<std::string> values(words.begin() + 1, words.end());
        // 'chars' and 'copy' add to lists and may repeat; for other keys, insert tells through
        // second whether the key is new.
        if (key != "chars" && key != "copy" && !_seen.insert(key).second) {
            return fail(line, "'" + key + "' is given twice");
        }
        auto one = [&](const char* what) {
            return values.size() == 1 || fail(line, "'" + key + "' takes " + what);
        };
        if (key == "page") {
            if (!one("one file name")) {
                return false;
            }
            // Five characters is one for the name plus ".png"; the test also keeps the
            // subtractions from wrapping.
            if (values[0].size() < 5 || values[0].compare(values[0].size() - 4, 4, ".png") != 0 ||
                !isPlainName(values[0].substr(0, values[0].size() - 4))) {
                return fail(line, "a page is a plain NAME.png, not '" + values[0] + "'");
            }
            _recipe.page = values[0];
        } else if (key == "source") {
            if (values.empty()) {
                return fail(line, "'source' takes one or more font files");
            }
            for (const std::string& value : values) {
                _recipe.sources.push_back(inFolder(_folder, value));
            }
        } else if (key == "grid") {
            if (!one("one .art file")) {
                return false;
            }
            _recipe.grid = inFolder(_folder, values[0]);
        } else if (key == "size") {
            if (!one("one number of pixels")) {
                return false;
            }
            char* end = nullptr;
            const long size = std::strtol(values[0].c_str(), &end, 10);
            // end must reach the closing zero, so "12px" is refused. The lower limit of 1 leaves 0
            // free for finish to read as no size given.
            if (*end != '\0' || size < 1 || size > 256) {
                return fail(line, "a size is 1 to 256 pixels, not '" + values[0] + "'");
            }
            _recipe.size = static_cast<int>(size);
        } else if (key == "render") {
            if (!one("mono or smooth") || (values[0] != "mono" && values[0] != "smooth")) {
                return fail(line, "'render' takes mono or smooth");
            }
            _recipe.mono = values[0] == "mono";
        } else if (key == "shadow") {
            if (!one("on or off") || (values[0] != "on" && values[0] != "off")) {
                return fail(line, "'shadow' takes on or off");
            }
            _recipe.shadow = values[0] == "on";
        } else if (key == "chars") {
            if (values.empty()) {
                return fail(line, "'chars' takes code points U+XXXX or ranges U+XXXX-U+YYYY");
            }
            for (const std::string& value : values) {
                CharRange range;
                if (!parseRange(value, range)) {
                    return fail(line, "'" + value + "' is not a code point U+XXXX or a range U+XXXX-U+YYYY of "
                                      "printable characters in the Basic Multilingual Plane");
                }
                _recipe.chars.push_back(range);
            }
        } else if (key == "copy") {
            FontRecipe::Copy copy;
            // The last glyph taken must stay within the BMP: for U+0041-U+005A from U+FFF0 the sum
            // is 0xFFF0 + 0x19 = 0x10009, so it is refused.
            if (values.size() != 2 || !parseRange(values[0], copy.to) || !parseCode(values[1], copy.from) ||
                copy.from + (copy.to.last - copy.to.first) > 0xFFFF) {
                return fail(line, "expected \"copy U+XXXX-U+YYYY U+ZZZZ\" (the range takes the glyphs from ZZZZ on)");
            }
            _recipe.copies.push_back(copy);
        } else {
            return fail(line, "a font recipe has no key '" + key + "'");
        }
        return true;
    }

    bool finish(std::vector<FontRecipe>& recipes)
    {
        if (!_open) {
            return true;
        }
        _open = false;
        // Equal means both given or both absent; just one of the two must be there.
        if (_recipe.sources.empty() == _recipe.grid.empty()) {
            return fail(_line, "the font " + _recipe.name + " needs either 'source' or 'grid'");
        }
        if (_recipe.size == 0) {
            return fail(_line, "the font " + _recipe.name + " needs 'size'");
        }
        if (_recipe.page.empty()) {
            _recipe.page = _recipe.name + ".png";
        }
        // Pages share one output folder, so two fonts with one page name would overwrite each
        // other. The test follows the default name above so that it covers that too.
        for (const FontRecipe& other : recipes) {
            if (other.page == _recipe.page) {
                return fail(_line, "the page " + _recipe.page + " is " + other.name + "'s already");
            }
        }
        recipes.push_back(_recipe);
        return true;
    }

    bool open() const { return _open; }
    const std::string& error() const { return _error; }

private:
    std::string _file, _folder, _error;
    FontRecipe _recipe;
    size_t _line = 0;
    std::set<std::string> _seen;
    bool _open = false;
};

// A glyph before packing: its trimmed picture and metrics.
struct DrawnGlyph {
    Picture picture;  // trimmed; 0 x 0 for a glyph that shows nothing
    // The offsets lead from the pen position and the line's top to the picture's top left corner;
    // xadvance moves the pen on.
    int xoffset = 0, yoffset = 0, xadvance = 0;
};

// Trims the picture to its ink, moving the offsets with it.
DrawnGlyph trimmed(const Picture& picture, int xoffset, int yoffset, int xadvance)
{
    // Without ink the picture stays empty and the offsets unchanged, but the advance is kept, as a
    // space needs it.
    DrawnGlyph glyph{Picture(), xoffset, yoffset, xadvance};
    int x = 0, y = 0, w = 0, h = 0;
    if (opaqueBounds(picture, x, y, w, h)) {
        glyph.picture = picture.cut(x, y, w, h);
        // Cutting blank columns off the left must move the picture right by as much: offset 1 with
        // 2 blank columns becomes offset 3.
        glyph.xoffset += x;
        glyph.yoffset += y;
    }
    return glyph;
}

// The glyph over a black copy of itself one pixel right and down.
Picture withShadow(const Picture& glyph)
{
    // One more row and column make room for the shadow. The glyph keeps its place at 0, 0, so the
    // offsets need no change.
    Picture out(glyph.width + 1, glyph.height + 1);
    Picture shadow = glyph;
    for (Rgba& pixel : shadow.pixels) {
        pixel = Rgba{0, 0, 0, pixel.a};
    }
    // The shadow goes down first so that the glyph covers it where they overlap.
    out.place(shadow, 1, 1);
    out.drawOver(glyph, 0, 0);
    return out;
}

std::string fileName(const std::string& path)
{
    return fs::path(path).filename().string();
}

// Who needs a code point, for messages.
std::string neededBy(const std::map<uint32_t, std::string>& wanted, uint32_t code)
{
    const auto found = wanted.find(code);
    // bakeFont records an empty string for a character the recipe itself asks for.
    return found == wanted.end() || found->second.empty() ? "its chars" : found->second;
}

// The faces are tried in the recipe's order for each character, so later files only fill gaps.
// Line metrics come from the first face alone.
bool drawOutlines(const FontRecipe& recipe, const std::map<uint32_t, std::string>& wanted,
                  std::map<uint32_t, DrawnGlyph>& drawn, BakedFont& font, std::vector<BakedKerning>& kernings,
                  std::string& error)
{
    std::vector<std::unique_ptr<FontFace>> faces;
    for (const std::string& source : recipe.sources) {
        faces.push_back(std::make_unique<FontFace>());
        if (!faces.back()->open(source, recipe.size, recipe.mono, error)) {
            error = recipe.name + ".fnt: " + error;
            return false;
        }
    }
    const FontFace& main = *faces.front();
    font.base = main.ascender();
    font.lineHeight = main.lineHeight();

    std::vector<uint32_t> missing;
    std::vector<uint32_t> fromMain;
    for (const auto& [code, by] : wanted) {
        // A lambda names a structured binding only through a capture of its own.
        const auto face =
            std::find_if(faces.begin(), faces.end(), [&, code = code](const auto& f) { return f->has(code); });
        if (face == faces.end()) {
            // Collected rather than reported at once, so that one message can name several.
            missing.push_back(code);
            continue;
        }
        GlyphImage image;
        if (!(*face)->render(code, image, error)) {
            error = recipe.name + ".fnt: " + error;
            return false;
        }
        // image.top counts up from the baseline, while yoffset counts down from the line's top:
        // with base 12 and top 9 the untrimmed picture starts 3 rows down.
        drawn[code] = trimmed(image.picture, image.left, font.base - image.top, image.advance);
        if (face == faces.begin()) {
            // Kerning is asked of the first face only, so only the characters it drew can take
            // part.
            fromMain.push_back(code);
        }
    }
    if (!missing.empty()) {
        std::string sources;
        for (const std::string& source : recipe.sources) {
            sources += (sources.empty() ? "" : ", ") + fileName(source);
        }
        error = recipe.name + ".fnt: no glyph for " + codePointName(missing.front()) + " (needed by " +
                neededBy(wanted, missing.front()) + ") in " + sources;
        if (missing.size() > 1) {
            error += "; " + std::to_string(missing.size() - 1) + " more missing:";
            // Eight more names at most follow the first: with 12 missing, the message gives one,
            // says 11 more, lists eight and ends in dots.
            for (size_t i = 1; i < missing.size() && i <= 8; ++i) {
                error += " " + codePointName(missing[i]);
            }
            error += missing.size() > 9 ? " ..." : "";
        }
        return false;
    }
    if (main.hasKerning()) {
        // Pairs are ordered, so both directions are asked; n characters cost n * n queries, 40000
        // for 200 of them.
        for (uint32_t first : fromMain) {
            for (uint32_t second : fromMain) {
                const int amount = main.kerning(first, second);
                if (amount != 0) {
                    kernings.push_back({first, second, amount});
                }
            }
        }
    }
    return true;
}

// The code point a grid frame draws: "A.png" (one character) or "U+0041.png".
bool gridCode(const std::string& frameName, uint32_t& code)
{
    // Cutting four characters relies on the ".png" ending that frame names must have.
    const std::string stem = frameName.substr(0, frameName.size() - 4);
    // Tried first, yet a lone "U" or "+" is too short for it and is taken below as the character
    // itself.
    if (parseCode(stem, code)) {
        return true;
    }
    std::u16string units;
    if (!gx::StringUtils::UTF8ToUTF16(stem, units) || units.size() != 1) {
        return false;
    }
    code = units[0];
    // The space is refused in this form; it is drawn as "U+0020.png", which parseCode accepts.
    return code >= 0x21 && (code < 0xD800 || code > 0xDFFF);
}

// Each frame of the .art file is one glyph, and its untrimmed grid spans the line from top to
// base, so a frame must be recipe.size rows high.
bool drawGrids(const FontRecipe& recipe, const std::map<uint32_t, std::string>& wanted,
               std::map<uint32_t, DrawnGlyph>& drawn, BakedFont& font, std::string& error)
{
    std::string text;
    if (!readWhole(recipe.grid, text)) {
        error = recipe.name + ".fnt: cannot read " + recipe.grid;
        return false;
    }
    PaletteLibrary palettes((fs::path(recipe.grid).parent_path() / "palettes").string());
    std::vector<ArtFrame> frames;
    if (!parseArt(text, recipe.grid, palettes, frames, error)) {
        return false;
    }
    // Points into frames, which must not grow once this map is filled.
    std::map<uint32_t, const ArtFrame*> byCode;
    for (const ArtFrame& frame : frames) {
        uint32_t code = 0;
        if (!gridCode(frame.name, code)) {
            error = frame.origin + ": a glyph frame is named by its character (\"A.png\") or code point "
                                   "(\"U+0041.png\"), not " + frame.name;
            return false;
        }
        if (frame.picture.height != recipe.size) {
            error = frame.origin + ": the glyph " + frame.name + " is " + std::to_string(frame.picture.height) +
                    " rows high; the font's size is " + std::to_string(recipe.size);
            return false;
        }
        // Two names can mean one character, as "A.png" and "U+0041.png" do.
        if (!byCode.emplace(code, &frame).second) {
            error = frame.origin + ": " + codePointName(code) + " is drawn twice";
            return false;
        }
    }
    // The base sits at the bottom of the grid, and one extra row separates lines: size 8 gives a
    // base of 8 and a line height of 9.
    font.base = recipe.size;
    font.lineHeight = recipe.size + 1;
    for (const auto& [code, by] : wanted) {
        const auto found = byCode.find(code);
        if (found == byCode.end()) {
            error = recipe.name + ".fnt: no glyph for " + codePointName(code) + " (needed by " + neededBy(wanted, code) +
                    ") in " + fileName(recipe.grid);
            return false;
        }
        // One blank column after every glyph.
        drawn[code] = trimmed(found->second->picture, 0, 0, found->second->picture.width + 1);
    }
    return true;
}

// The frame name under which a glyph is packed: hex digits of one width, so
// that name order is code order.
std::string packName(uint32_t code)
{
    char text[16];
    // Without the leading zeros "100.png" would sort before "20.png", though 0x100 is the larger
    // code.
    std::snprintf(text, sizeof(text), "%04X.png", static_cast<unsigned>(code));
    return text;
}

void putLine(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void putLine(std::string& out, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    out += line;
    out += '\n';
}

}  // namespace

// A font runs from its "font" line to the next blank line or the end of the text. Comment lines
// are skipped before the blank test, so they do not end a font.
bool parseFontRecipes(const std::string& text, const std::string& file, const std::string& folder,
                      std::vector<FontRecipe>& recipes, std::string& error)
{
    RecipeReader reader(file, folder);
    const std::vector<std::string> lines = splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> words = wordsOf(lines[i]);
        const size_t line = i + 1;
        if (!words.empty() && words[0][0] == ';') {
            continue;
        }
        bool ok = true;
        if (words.empty()) {
            ok = reader.finish(recipes);
        } else if (words[0] == "font") {
            ok = (!reader.open() || reader.fail(line, "a blank line ends a font before the next")) &&
                 reader.start(words, line, recipes);
        } else if (!reader.open()) {
            ok = reader.fail(line, "expected \"font NAME\"");
        } else {
            ok = reader.key(words, line);
        }
        if (!ok) {
            error = reader.error();
            return false;
        }
    }
    if (!reader.finish(recipes)) {
        error = reader.error();
        return false;
    }
    if (recipes.empty()) {
        error = file + ": no fonts";
        return false;
    }
    return true;
}

bool collectNeededCharacters(const std::string& stringsFolder, NeededCharacters& needed, std::string& error)
{
    std::vector<std::string> files;
    if (!listSourceFiles(stringsFolder, files, error)) {
        return false;
    }
    // Code points of each language's texts, by language code.
    std::map<std::string, std::set<uint32_t>> texts;
    std::map<std::string, std::string> fileOf;
    for (const std::string& relative : files) {
        const std::string name = fileName(relative);
        // Twelve is the length of "Strings-" plus ".txt", so the language code has at least one
        // character: "Strings-en.txt" has 14 and gives "en".
        if (name.size() <= 12 || name.compare(0, 8, "Strings-") != 0 ||
            name.compare(name.size() - 4, 4, ".txt") != 0) {
            continue;
        }
        const std::string code = name.substr(8, name.size() - 12);
        const std::string path = (fs::path(stringsFolder) / relative).string();
        std::string text;
        ValTree tree;
        bool whole = true;
        if (!readWhole(path, text)) {
            error = path + ": cannot read";
            return false;
        }
        if (!text.empty() && (!tree.parseData(text, whole) || !whole)) {
            error = path + ": not a whole tree-text file";
            return false;
        }
        std::set<uint32_t>& codes = texts[code];
        fileOf[code] = name;
        // An explicit stack replaces recursion; the order of visits does not change the result,
        // because the codes go into a set.
        std::vector<const ValTree*> open{&tree};
        while (!open.empty()) {
            const ValTree* node = open.back();
            open.pop_back();
            for (const ValTree& child : *node) {
                open.push_back(&child);
                std::u16string units;
                if (!gx::StringUtils::UTF8ToUTF16(child.getStr(), units)) {
                    error = path + ": the text of " + child.getKey() + " is not well-formed UTF-8";
                    return false;
                }
                for (char16_t unit : units) {
                    // A character outside the BMP arrives as two surrogate units in UTF-16, so
                    // either unit gives it away.
                    if (unit >= 0xD800 && unit <= 0xDFFF) {
                        error = path + ": the text of " + child.getKey() +
                                " holds a character outside the Basic Multilingual Plane, which no bitmap font "
                                "can hold";
                        return false;
                    }
                    // Line breaks and other control characters are not asked of the fonts.
                    if (unit >= 0x20) {
                        codes.insert(unit);
                    }
                }
            }
        }
    }
    const auto& sets = *kLanguageFonts;
    for (const auto& [code, codes] : texts) {
        const auto set = sets.find(code);
        // A language without an entry of its own uses the "default" fonts.
        const FontSet& fonts = *(set != sets.end() ? set->second : sets.at("default"));
        // The alien slot draws made-up words, not the language's texts.
        for (const FontDesc* desc : {&fonts[0], &fonts[1], &fonts[3]}) {
            // Several languages can share a font file; emplace keeps the first file that asked for
            // a character, which messages then name.
            auto& into = needed[std::string(desc->file)];
            for (uint32_t c : codes) {
                into.emplace(c, fileOf[code]);
            }
            // Texts missing from a translation are shown in English.
            if (code != "en" && texts.count("en") != 0) {
                for (uint32_t c : texts["en"]) {
                    into.emplace(c, fileOf["en"]);
                }
            }
        }
    }
    return true;
}

// Characters to copy are replaced by their source glyph before drawing, so a source is drawn and
// packed once and its copies share its place on the page.
bool bakeFont(const FontRecipe& recipe, const std::map<uint32_t, std::string>& needed, BakedFont& font,
              std::string& error)
{
    font = BakedFont{};
    font.name = recipe.name;
    // Named after itself, not its source: a renamed rendering keeps the
    // source faces' names out of ours, as their licences ask of derivatives.
    font.face = recipe.name;
    font.page = recipe.page;
    font.size = recipe.size;
    font.smooth = !recipe.mono;

    // Code point -> who needs it ("" for the recipe's own chars).
    std::map<uint32_t, std::string> wanted;
    std::map<uint32_t, uint32_t> copied;  // copy -> the glyph it takes
    for (const FontRecipe::Copy& copy : recipe.copies) {
        for (uint32_t c = copy.to.first; c <= copy.to.last; ++c) {
            // With "copy U+0061-U+007A U+0041", U+0063 is 2 past the start and takes U+0043.
            copied[c] = copy.from + (c - copy.to.first);
        }
    }
    auto want = [&](uint32_t code, const std::string& by) {
        const auto copy = copied.find(code);
        // emplace keeps the first asker. The recipe's own chars come first below, so a character
        // wanted by both is put down to the recipe.
        wanted.emplace(copy != copied.end() ? copy->second : code, copy != copied.end() ? "" : by);
    };
    for (const CharRange& range : recipe.chars) {
        for (uint32_t c = range.first; c <= range.last; ++c) {
            want(c, "");
        }
    }
    for (const auto& [code, by] : needed) {
        want(code, by);
    }
    for (const auto& [to, from] : copied) {
        // Sources are wanted even when neither the chars nor the texts name them or their copies.
        want(from, "");
    }

    std::map<uint32_t, DrawnGlyph> drawn;
    if (!(recipe.grid.empty() ? drawOutlines(recipe, wanted, drawn, font, font.kernings, error)
                              : drawGrids(recipe, wanted, drawn, font, error))) {
        return false;
    }

    std::vector<ArtFrame> frames;
    frames.reserve(drawn.size());
    for (auto& [code, glyph] : drawn) {
        // Shadowing comes after trimming and before packing, so the page holds the extra row and
        // column; the advance stays as it was. A glyph without ink gets no shadow.
        if (recipe.shadow && glyph.picture.width > 0) {
            glyph.picture = withShadow(glyph.picture);
        }
        // A glyph without ink keeps one transparent pixel on the page.
        frames.push_back(ArtFrame{packName(code), glyph.picture.width > 0 ? glyph.picture : Picture(1, 1), false,
                                  recipe.origin});
    }
    PackedSheet packed;
    if (!packSheet(recipe.name, frames, packed, error)) {
        return false;
    }
    std::map<uint32_t, BakedGlyph> glyphs;
    size_t i = 0;
    for (const auto& [code, glyph] : drawn) {
        // Packed frames are matched to drawn glyphs by position, so the packed order must be the
        // code order that packName keeps.
        const PackedFrame& frame = packed.frames[i++];
        const bool ink = glyph.picture.width > 0;
        // A glyph without ink is listed as 0 x 0, although it has a one-pixel place on the page.
        glyphs[code] = BakedGlyph{code,           frame.x,        frame.y,       ink ? frame.width : 0,
                                  ink ? frame.height : 0, glyph.xoffset, glyph.yoffset, glyph.xadvance};
    }
    for (const auto& [to, from] : copied) {
        BakedGlyph glyph = glyphs.at(from);
        glyph.code = to;
        glyphs[to] = glyph;
    }
    // Copies can fall between drawn codes; reading the map back gives the glyphs in ascending
    // order.
    for (const auto& [code, glyph] : glyphs) {
        font.glyphs.push_back(glyph);
    }
    font.image = std::move(packed.page);
    return true;
}

std::string fntText(const BakedFont& font)
{
    std::string face = font.face;
    // A quote within the name would end the quoted face value early.
    std::replace(face.begin(), face.end(), '"', '\'');
    std::string out;
    putLine(out,
            "info face=\"%.200s\" size=%d bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=%d aa=1 "
            "padding=0,0,0,0 spacing=1,1 outline=0",
            face.c_str(), font.size, font.smooth ? 1 : 0);
    putLine(out,
            "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0 alphaChnl=0 redChnl=4 "
            "greenChnl=4 blueChnl=4",
            font.lineHeight, font.base, font.image.width, font.image.height);
    putLine(out, "page id=0 file=\"%s\"", font.page.c_str());
    putLine(out, "chars count=%zu", font.glyphs.size());
    for (const BakedGlyph& g : font.glyphs) {
        putLine(out,
                "char id=%-5u x=%-5d y=%-5d width=%-4d height=%-4d xoffset=%-4d yoffset=%-4d xadvance=%-4d "
                "page=0  chnl=15",
                static_cast<unsigned>(g.code), g.x, g.y, g.width, g.height, g.xoffset, g.yoffset, g.xadvance);
    }
    putLine(out, "kernings count=%zu", font.kernings.size());
    for (const BakedKerning& k : font.kernings) {
        putLine(out, "kerning first=%-5u second=%-5u amount=%d", static_cast<unsigned>(k.first),
                static_cast<unsigned>(k.second), k.amount);
    }
    return out;
}

bool buildFonts(const std::string& recipesFile, const std::string& stringsFolder, const std::string& outputFolder,
                std::vector<FontReport>& reports, std::string& error)
{
    std::string text;
    if (!readWhole(recipesFile, text)) {
        error = recipesFile + ": cannot read";
        return false;
    }
    std::vector<FontRecipe> recipes;
    NeededCharacters needed;
    if (!parseFontRecipes(text, recipesFile, fs::path(recipesFile).parent_path().string(), recipes, error) ||
        !collectNeededCharacters(stringsFolder, needed, error)) {
        return false;
    }
    for (const auto& [file, codes] : needed) {
        const bool made = std::any_of(recipes.begin(), recipes.end(),
                                      [&, &file = file](const FontRecipe& r) { return r.name + ".fnt" == file; });
        if (!made) {
            error = codes.begin()->second + " is drawn with " + file + ", which " + fileName(recipesFile) +
                    " does not make";
            return false;
        }
    }
    // Every font is made before anything is written.
    std::vector<std::pair<std::string, std::string>> outputs;  // file name, bytes
    reports.clear();
    for (const FontRecipe& recipe : recipes) {
        BakedFont font;
        // A font that no text uses gets an empty map below and so holds just the recipe's chars
        // and copies.
        const auto found = needed.find(recipe.name + ".fnt");
        if (!bakeFont(recipe, found != needed.end() ? found->second : std::map<uint32_t, std::string>(), font,
                      error)) {
            return false;
        }
        std::string png;
        if (!encodePng(font.image, png, error)) {
            error = recipe.page + ": " + error;
            return false;
        }
        outputs.emplace_back(recipe.name + ".fnt", fntText(font));
        outputs.emplace_back(recipe.page, std::move(png));
        reports.push_back({recipe.name, font.glyphs.size(), font.kernings.size(), font.image.width,
                           font.image.height});
    }
    std::error_code ec;
    // An error here is left to writeIfChanged, which fails if the folder is not there.
    fs::create_directories(outputFolder, ec);
    // Files go out one at a time, so a failed write can leave some new and some old ones.
    for (const auto& [name, bytes] : outputs) {
        if (!writeIfChanged((fs::path(outputFolder) / name).string(), bytes, error)) {
            return false;
        }
    }
    return true;
}

// Rows are rendered and measured first, since the sheet's size is known only when every font is
// done; a second pass draws them.
bool renderContactSheet(const std::vector<std::string>& fonts, int size, const std::string& sample, Picture& sheet,
                        std::string& error)
{
    std::u16string units;
    if (fonts.empty() || !gx::StringUtils::UTF8ToUTF16(sample, units)) {
        error = fonts.empty() ? "no fonts to show" : "the sample is not well-formed UTF-8";
        return false;
    }
    struct Row {
        std::vector<GlyphImage> glyphs;
        int base = 0, height = 0, width = 0;
    };
    std::vector<Row> rows;
    int width = 1;
    int height = 0;
    for (const std::string& path : fonts) {
        FontFace face;
        if (!face.open(path, size, true, error)) {
            return false;
        }
        Row row;
        row.base = face.ascender();
        // Four more: two pixels above and two below, matching the y + 2 used when drawing.
        row.height = face.lineHeight() + 4;
        for (char16_t unit : units) {
            GlyphImage glyph;
            // With size 20 the box is 10 x 10, stands on the baseline because its top is 10, and
            // moves the pen on by 11.
            if (!face.render(unit, glyph, error)) {
                // A missing character shows as a red box.
                glyph = GlyphImage{Picture(size / 2, size / 2), 0, size / 2, size / 2 + 1};
                std::fill(glyph.picture.pixels.begin(), glyph.picture.pixels.end(), Rgba{255, 0, 0, 255});
            }
            row.width += glyph.advance;
            row.glyphs.push_back(std::move(glyph));
        }
        width = std::max(width, row.width + 4);
        height += row.height;
        rows.push_back(std::move(row));
    }
    sheet = Picture(width, height);
    std::fill(sheet.pixels.begin(), sheet.pixels.end(), Rgba{0, 0, 0, 255});
    int y = 0;
    for (const Row& row : rows) {
        int pen = 2;
        for (const GlyphImage& glyph : row.glyphs) {
            // left shifts the picture from the pen, and base - top turns a height above the
            // baseline into rows below the line's top.
            sheet.drawOver(glyph.picture, pen + glyph.left, y + 2 + row.base - glyph.top);
            pen += glyph.advance;
        }
        y += row.height;
    }
    return true;
}

}  // namespace assets
