// The font baker: its recipes, the characters each language's strings ask
// of the fonts that draw them, a missing character reported rather than
// dropped, and the game's own nine fonts read back by the engine's .fnt
// reader (coverage, metrics, kerning, shadow, crisp edges, one page).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <tuple>

#include "halvaron_assets/AssetSet.h"
#include "halvaron_assets/FontBaker.h"
#include "support/DirectorFixture.h"
#include "support/TestSupport.h"
#include "text/GXFontFNT.h"
#include "ToolTestSupport.h"

using testsupport::readFile;
using testsupport::writeFile;
using tooltest::quoted;
using tooltest::runTool;

namespace {

// Checks the font baker stage by stage and then as a whole. Recipes are parsed, the characters
// that the strings files need are collected, and both go into bakeFont, whose result is written as
// .fnt text and read back by the engine. The FontRecipes and FontCharacters tests feed small
// made-up texts to the first two stages; FontsCommand runs the tool itself on a temporary tree.
// GameFonts bakes the game's real recipes once and shares the result among its tests, which only
// read it. The recipes made by recipe() need DejaVu Sans installed at the path below.
const std::string kSource = HALVARON_SOURCE_DIR;
// Built from kSource and so kept below it: constants of one file are initialised in the order in
// which they stand.
const std::string kRecipes = kSource + "/assets/fonts/fonts.txt";
const std::string kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Makes one complete recipe of size 10. The blank line at its end closes the font, so recipes can
// be joined by plain concatenation; without it the next "font" line would be refused.
std::string recipe(const std::string& name, const std::string& body)
{
    return "font " + name + "\nsource " + kDejaVu + "\nsize 10\n" + body + "\n\n";
}

// Recipes making every font the default font set names, Latin only.
std::string latinRecipes(const std::string& extra = "")
{
    // extra is put straight onto the end of Font's chars line, so it has to start with a blank, as
    // in " U+3042". The other two fonts get only 'A'.
    return recipe("Font", "shadow on\nchars U+0020-U+007E" + extra) + recipe("FontShadowless", "chars U+0041") +
           recipe("SmallFont", "chars U+0041");
}

TEST(FontRecipes, ReadKeysAndRefuseMistakesWithTheirLine)
{
    std::vector<assets::FontRecipe> recipes;
    std::string error;
    ASSERT_TRUE(assets::parseFontRecipes("; fonts\nfont Big\npage Big_0.png\nsource a.ttf /abs/b.ttf\nsize 24\n"
                                         "render smooth\nshadow on\nchars U+20-U+7E U+3042\nchars U+00E9\n"
                                         "copy U+0061-U+007A U+0041\n\nfont Grid\ngrid glyphs.art\nsize 8\n",
                                         "fonts.txt", "/f", recipes, error))
        << error;
    ASSERT_EQ(recipes.size(), 2u);
    const assets::FontRecipe& big = recipes[0];
    EXPECT_EQ(big.page, "Big_0.png");
    // A relative source is taken from the folder passed in, here /f, while an absolute one is kept
    // as it stands.
    EXPECT_EQ(big.sources, (std::vector<std::string>{"/f/a.ttf", "/abs/b.ttf"}));
    EXPECT_EQ(big.size, 24);
    EXPECT_FALSE(big.mono);
    EXPECT_TRUE(big.shadow);
    // Several chars lines add up: two entries from the first and one from the second make three.
    ASSERT_EQ(big.chars.size(), 3u);
    EXPECT_EQ(big.chars[0].first, 0x20u);
    EXPECT_EQ(big.chars[0].last, 0x7Eu);
    // A single code point is kept as a range whose two ends are the same.
    EXPECT_EQ(big.chars[1].first, 0x3042u);
    EXPECT_EQ(big.chars[1].last, 0x3042u);
    ASSERT_EQ(big.copies.size(), 1u);
    // The target is a range and the source one character, so the whole of a to z is to take the
    // glyph of A.
    EXPECT_EQ(big.copies[0].to.first, 0x61u);
    EXPECT_EQ(big.copies[0].from, 0x41u);
    EXPECT_EQ(big.origin, "fonts.txt:2");
    // Without a page key, the page is the font's name with .png.
    EXPECT_EQ(recipes[1].page, "Grid.png");
    EXPECT_EQ(recipes[1].grid, "/f/glyphs.art");
    // With no render key a font is mono; only "render smooth" above turned that off.
    EXPECT_TRUE(recipes[1].mono);

    // A missing key is reported at the line of the font, since there is no line of its own to
    // name, and a wrong key at its own line. U+1F600 does not fit in 16 bits and U+D800 is a
    // surrogate, so neither is accepted. In the page clash, A.png is the name font A got by
    // default, so defaults are compared as well.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {"size 3\n", "fonts.txt:1: expected \"font NAME\""},
        {"font A\nsize 8\n", "fonts.txt:1: the font A needs either 'source' or 'grid'"},
        {"font A\nsource a.ttf\ngrid a.art\nsize 8\n", "fonts.txt:1: the font A needs either 'source' or 'grid'"},
        {"font A\nsource a.ttf\n", "fonts.txt:1: the font A needs 'size'"},
        {"font A\nsource a.ttf\nsize 8\nsize 9\n", "fonts.txt:4: 'size' is given twice"},
        {"font A\nsource a.ttf\nsize 0\n", "fonts.txt:3: a size is 1 to 256 pixels, not '0'"},
        {"font A\nsource a.ttf\nsize 8\ncolour red\n", "fonts.txt:4: a font recipe has no key 'colour'"},
        {"font A\nsource a.ttf\nsize 8\nrender grey\n", "fonts.txt:4: 'render' takes mono or smooth"},
        {"font A\nsource a.ttf\nsize 8\nchars U+7E-U+20\n", "fonts.txt:4: 'U+7E-U+20' is not a code point"},
        {"font A\nsource a.ttf\nsize 8\nchars U+1F600\n", "fonts.txt:4: 'U+1F600' is not a code point"},
        {"font A\nsource a.ttf\nsize 8\nchars U+D800\n", "fonts.txt:4: 'U+D800' is not a code point"},
        {"font A\nsource a.ttf\nsize 8\npage ../A.png\n", "fonts.txt:4: a page is a plain NAME.png"},
        {"font A\nsource a.ttf\nsize 8\nfont B\n", "fonts.txt:4: a blank line ends a font before the next"},
        {"font A\nsource a.ttf\nsize 8\n\nfont A\n", "fonts.txt:5: the font A is made already at fonts.txt:1"},
        {"font A\nsource a.ttf\nsize 8\n\nfont B\npage A.png\nsource a.ttf\nsize 8\n",
         "fonts.txt:5: the page A.png is A's already"},
        {"font A/B\n", "fonts.txt:1: expected \"font NAME\""},
        {"; nothing\n", "fonts.txt: no fonts"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that neither a font name nor a message from the case before
        // can affect this one.
        recipes.clear();
        error.clear();
        EXPECT_FALSE(assets::parseFontRecipes(c.text, "fonts.txt", ".", recipes, error)) << c.text;
        EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.text << "\n" << error;
    }
}

TEST(FontCharacters, EachLanguageAsksItsOwnFontsAndEnglishFillsIn)
{
    testsupport::TempDir dir;
    // Each part that must not count has a letter found nowhere in the texts: é is only in the
    // comment and m only in the key "menu", which has no text of its own.
    writeFile(dir.file("Strings-en.txt"), "// comment é\ntitle  Hi!\nmenu\n\tsub  naïve\n");
    writeFile(dir.file("Strings-ru.txt"), "title  Жук\n");
    // In a subfolder, to show that the search goes below the folder it is given.
    writeFile(dir.file("more/Strings-de.txt"), "title  Straße\n");
    writeFile(dir.file("Strings-jp.txt"), "title  漢\n");
    // Not named like a strings file, so its Ω must not be asked of any font.
    writeFile(dir.file("Other.txt"), "title  Ω\n");
    assets::NeededCharacters needed;
    std::string error;
    ASSERT_TRUE(assets::collectNeededCharacters(dir.path(), needed, error)) << error;

    // Gives the file that asks for a character in a font, or "-" when none does. It looks with
    // find and not with [], which would add the missing font to the map and spoil the check for
    // AlienFont below.
    auto by = [&](const std::string& font, char16_t c) {
        const auto f = needed.find(font);
        if (f == needed.end() || f->second.count(c) == 0) {
            return std::string("-");
        }
        return f->second.at(c);
    };
    // Font and FontShadowless draw en, de and ru; SmallFont only the
    // default set's languages (ru draws small text with Font); the
    // ideographic font jp. Keys and comments are never drawn.
    for (const char* font : {"Font.fnt", "FontShadowless.fnt"}) {
        EXPECT_EQ(by(font, u'Ж'), "Strings-ru.txt") << font;
        EXPECT_EQ(by(font, u'ß'), "Strings-de.txt") << font;
        EXPECT_EQ(by(font, u'ï'), "Strings-en.txt") << font;
        EXPECT_EQ(by(font, u'漢'), "-") << font;
    }
    EXPECT_EQ(by("SmallFont.fnt", u'ß'), "Strings-de.txt");
    EXPECT_EQ(by("SmallFont.fnt", u'Ж'), "-");
    EXPECT_EQ(by("source_han_sans_32.fnt", u'漢'), "Strings-jp.txt");
    EXPECT_EQ(by("source_han_sans_32.fnt", u'H'), "Strings-en.txt") << "untranslated texts show in English";
    // One character each from the comment, the keys, the file with another name and the
    // indentation.
    for (char16_t unseen : {u'é', u'm', u'Ω', u'\t'}) {
        EXPECT_EQ(by("Font.fnt", unseen), "-") << int(unseen);
    }
    EXPECT_EQ(needed.count("AlienFont.fnt"), 0u) << "the alien font draws no language's texts";

    // In the first text, 0xC3 opens a two-byte sequence but "(" cannot continue it. The second is
    // well-formed, being the four bytes of U+1F600, but lies beyond the 16-bit range.
    const struct {
        std::string text;
        const char* message;
    } broken[] = {
        {"title  bad \xC3(\n", "the text of title is not well-formed UTF-8"},
        {"title  \xF0\x9F\x98\x80\n", "the text of title holds a character outside the Basic Multilingual Plane"},
    };
    for (const auto& c : broken) {
        // Replaces the Russian strings only; the other files stay good, so the error must name
        // this one.
        writeFile(dir.file("Strings-ru.txt"), c.text);
        needed.clear();
        EXPECT_FALSE(assets::collectNeededCharacters(dir.path(), needed, error));
        EXPECT_NE(error.find("Strings-ru.txt: " + std::string(c.message)), std::string::npos) << error;
    }
}

// Runs the tool's "fonts" command on recipes and strings in a temporary folder. run() writes the
// recipes and returns what the tool printed; the strings under data/ have to be written by the
// test beforehand.
class FontsCommand : public ::testing::Test {
protected:
    std::string run(const std::string& recipes, int expectedStatus, const std::string& out = "out")
    {
        writeFile(_dir.file("fonts/fonts.txt"), recipes);
        std::string output;
        EXPECT_EQ(runTool("fonts " + quoted(_dir.file("fonts/fonts.txt")) + " " + quoted(_dir.file("data")) + " " +
                              quoted(_dir.file(out)),
                          output),
                  expectedStatus)
            << output;
        return output;
    }
    // Looks for run()'s default output folder, so a refused run must not even create it.
    bool wroteAnything() const { return std::filesystem::exists(_dir.file("out")); }

    testsupport::TempDir _dir;
};

TEST_F(FontsCommand, AMissingCharacterIsNamedWithItsFontAndWhoNeedsIt)
{
    // 漢 is U+6F22 and 字 is U+5B57. The message leads with the lower code point and not with the
    // one that comes first in the string, then gives the number of the rest.
    writeFile(_dir.file("data/Strings-en.txt"), "title  A\nsign  漢字\n");
    std::string output = run(latinRecipes(), 1);
    EXPECT_NE(output.find("Font.fnt: no glyph for U+5B57 (needed by Strings-en.txt) in DejaVuSans.ttf; 1 more "
                          "missing: U+6F22"),
              std::string::npos)
        << output;
    EXPECT_FALSE(wroteAnything());

    // A character of the recipe's own ranges, and one of a grid font.
    writeFile(_dir.file("data/Strings-en.txt"), "title  A\n");
    // The strings are covered now, so the character missing is the one the recipe itself asks for,
    // and the message blames "its chars" and no strings file.
    output = run(latinRecipes(" U+3042"), 1);
    EXPECT_NE(output.find("Font.fnt: no glyph for U+3042 (needed by its chars) in DejaVuSans.ttf"), std::string::npos)
        << output;
    // The art has one frame, A.png, which is the glyph for 'A', two rows high. Size 2 therefore
    // fits, and only U+0042 has no frame.
    writeFile(_dir.file("fonts/Glyphs.art"), "palette\nW #ffffff\n\nframe A.png\nW\nW\n");
    output = run(latinRecipes() + "font Grid\ngrid Glyphs.art\nsize 2\nchars U+0041-U+0042\n", 1);
    EXPECT_NE(output.find("Grid.fnt: no glyph for U+0042 (needed by its chars) in Glyphs.art"), std::string::npos)
        << output;
    output = run(latinRecipes() + "font Grid\ngrid Glyphs.art\nsize 3\nchars U+0041\n", 1);
    EXPECT_NE(output.find("Glyphs.art:4: the glyph A.png is 2 rows high; the font's size is 3"), std::string::npos)
        << output;

    // A language drawing with a font that no recipe makes.
    writeFile(_dir.file("data/Strings-jp.txt"), "title  A\n");
    // The text is a plain 'A', which Font could draw, but the language decides the font, and this
    // one's font is not among the recipes.
    output = run(latinRecipes(), 1);
    EXPECT_NE(output.find("Strings-jp.txt is drawn with source_han_sans_32.fnt, which fonts.txt does not make"),
              std::string::npos)
        << output;
    // Asked once for all the runs above: every one of them failed, and none may have left output.
    EXPECT_FALSE(wroteAnything());
}

// Bakes the game's fonts twice into separate folders and compares the files byte for byte, so that
// a build cannot change its output without a change in its input.
TEST_F(FontsCommand, TwoRunsOfTheGameFontsGiveTheSameBytes)
{
    std::string output;
    for (const char* out : {"one", "two"}) {
        ASSERT_EQ(runTool("fonts " + quoted(kRecipes) + " " + quoted(kSource + "/assets/data") + " " +
                              quoted(_dir.file(out)),
                          output),
                  0)
            << output;
    }
    std::vector<std::string> one, two;
    std::string error;
    ASSERT_TRUE(assets::listSourceFiles(_dir.file("one"), one, error));
    ASSERT_TRUE(assets::listSourceFiles(_dir.file("two"), two, error));
    // The names must agree first, because the loop below goes by the first folder and would not
    // notice a file only the second one has.
    EXPECT_EQ(one, two);
    EXPECT_EQ(one.size(), 18u) << "nine fonts and their pages";
    for (const std::string& file : one) {
        EXPECT_EQ(readFile(_dir.file("one/" + file)), readFile(_dir.file("two/" + file))) << file;
    }
    // The report gives each font's glyphs and page size.
    EXPECT_NE(output.find("  source_han_sans_32   1 page "), std::string::npos) << output;
    EXPECT_NE(output.find(": 9 fonts, "), std::string::npos) << output;
}

// The game's fonts baked from the real recipes and strings, then read back
// by the engine.
class GameFonts : public testsupport::DirectorFixture {
protected:
    // Runs once before the first test of the suite, as baking all the fonts for each test would
    // repeat the same work. The order matters: the recipes and the needed characters are both
    // inputs of bakeFont.
    static void SetUpTestSuite()
    {
        std::string text = readFile(kRecipes), error;
        ASSERT_TRUE(assets::parseFontRecipes(text, kRecipes, kSource + "/assets/fonts", s_recipes, error)) << error;
        ASSERT_TRUE(assets::collectNeededCharacters(kSource + "/assets/data", s_needed, error)) << error;
        for (const assets::FontRecipe& recipe : s_recipes) {
            // The needed characters are kept under the .fnt file name and the recipes under the
            // bare name. A font that no language draws with, such as AlienFont, has no entry and
            // is baked from its own ranges alone.
            const auto needed = s_needed.find(recipe.name + ".fnt");
            ASSERT_TRUE(assets::bakeFont(recipe, needed != s_needed.end() ? needed->second : NeededFor(),
                                         s_fonts[recipe.name], error))
                << error;
        }
    }
    static void TearDownTestSuite()
    {
        s_recipes.clear();
        s_needed.clear();
        s_fonts.clear();
    }
    // Releases what read() retained and purges the engine's font cache before the base class's own
    // TearDown, which comes last.
    void TearDown() override
    {
        for (gx::BMFontConfiguration* configuration : _held) {
            configuration->release();
        }
        gx::FontFNT::purgeCachedData();
        DirectorFixture::TearDown();
    }

    // The font's .fnt written out and read by the engine's reader.
    gx::BMFontConfiguration* read(const assets::BakedFont& font)
    {
        const std::string path = _dir.file(font.name + ".fnt");
        writeFile(path, assets::fntText(font));
        gx::BMFontConfiguration* configuration = gx::BMFontConfiguration::create(path);
        if (configuration != nullptr) {
            // Keeps the configuration alive for the rest of the test; TearDown gives one release
            // for each retain made here.
            configuration->retain();
            _held.push_back(configuration);
        }
        return configuration;
    }
    // Returns a pointer into the font's own list, good for as long as that list is not changed, or
    // null when the font lacks the code.
    static const assets::BakedGlyph* glyph(const assets::BakedFont& font, uint32_t code)
    {
        for (const assets::BakedGlyph& g : font.glyphs) {
            if (g.code == code) {
                return &g;
            }
        }
        return nullptr;
    }

    using NeededFor = std::map<uint32_t, std::string>;
    static std::vector<assets::FontRecipe> s_recipes;
    static assets::NeededCharacters s_needed;
    // Filled once for the suite and keyed by the bare font name, without the .fnt that s_needed
    // uses.
    static std::map<std::string, assets::BakedFont> s_fonts;
    testsupport::TempDir _dir;
    std::vector<gx::BMFontConfiguration*> _held;
};

std::vector<assets::FontRecipe> GameFonts::s_recipes;
assets::NeededCharacters GameFonts::s_needed;
std::map<std::string, assets::BakedFont> GameFonts::s_fonts;

TEST_F(GameFonts, EveryFontReadsBackAsBakedOnOnePage)
{
    const std::set<std::string> names = {"AlienFont", "Font", "FontShadowless", "SmallFont", "source_han_sans_32",
                                         "ume_14", "ume_24", "ume_32", "TitleFont"};
    // With equal counts and each name found in the set below, the fonts made are exactly these
    // nine.
    ASSERT_EQ(s_fonts.size(), names.size());
    for (const auto& [name, font] : s_fonts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(names.count(name), 1u);
        const bool ideographicPage = name == "source_han_sans_32" || name.rfind("ume_", 0) == 0;
        EXPECT_EQ(font.page, name + (ideographicPage ? "_0.png" : ".png"));
        EXPECT_GT(font.image.width, 0);
        EXPECT_LE(font.image.width, 4096);
        EXPECT_LE(font.image.height, 4096);

        const std::string text = assets::fntText(font);
        size_t start = 0, lines = 0;
        while (start < text.size()) {
            const size_t end = text.find('\n', start);
            // Fatal, because without a line feed the end would be npos and the arithmetic on it
            // below would be meaningless.
            ASSERT_NE(end, std::string::npos) << "every line ends in a line feed";
            EXPECT_LE(end - start, 511u) << text.substr(start, 80);
            EXPECT_EQ(text.substr(start, end - start).find('\r'), std::string::npos);
            start = end + 1;
            ++lines;
        }
        EXPECT_EQ(text.rfind("info face=\"" + name + "\"", 0), 0u);
        EXPECT_NE(text.find("\npage id=0 file=\"" + font.page + "\"\n"), std::string::npos);
        // One line for each glyph and each kerning pair, and five more, among them the info and
        // page lines checked above.
        EXPECT_EQ(lines, 5 + font.glyphs.size() + font.kernings.size());

        gx::BMFontConfiguration* configuration = read(font);
        ASSERT_NE(configuration, nullptr);
        EXPECT_GT(configuration->getCommonLineHeight(), 0);
        EXPECT_EQ(configuration->getCommonLineHeight(), font.lineHeight);
        const auto& defs = configuration->getFontDefs();
        // Fatal, since the loop below uses one index for both lists; it also expects the reader to
        // keep the order in which the glyphs were written.
        ASSERT_EQ(defs.size(), font.glyphs.size());
        for (size_t i = 0; i < defs.size(); ++i) {
            const assets::BakedGlyph& g = font.glyphs[i];
            EXPECT_LT(defs[i].code, 0x10000u);
            EXPECT_EQ(defs[i].code, g.code);
            EXPECT_EQ(defs[i].rect.origin.x, g.x);
            EXPECT_EQ(defs[i].rect.origin.y, g.y);
            EXPECT_EQ(defs[i].rect.size.width, g.width);
            EXPECT_EQ(defs[i].rect.size.height, g.height);
            EXPECT_EQ(defs[i].xOffset, g.xoffset);
            EXPECT_EQ(defs[i].yOffset, g.yoffset);
            EXPECT_EQ(defs[i].xAdvance, g.xadvance);
            // The glyph's rectangle must end inside the page, or the engine would draw from beyond
            // its edge.
            EXPECT_LE(g.x + g.width, font.image.width);
            EXPECT_LE(g.y + g.height, font.image.height);
        }
        std::map<uint32_t, int> expected;
        for (const assets::BakedKerning& k : font.kernings) {
            // The reader's key has the first character in the upper 16 bits and the second in the
            // lower: L (0x4C) before T (0x54) is 0x004C0054. That works only because the codes are
            // below 0x10000, as checked above.
            expected[(k.first << 16) | (k.second & 0xFFFF)] = k.amount;
        }
        // Copied into an ordered map, so that the comparison does not depend on the order in which
        // the reader keeps its pairs.
        const std::map<uint32_t, int> kernings(configuration->getKernings().begin(),
                                               configuration->getKernings().end());
        EXPECT_EQ(kernings, expected);
    }
    // The outline faces with kerning tables give pairs, read back above.
    EXPECT_GT(s_fonts.at("Font").kernings.size(), 10u);
    const assets::BakedFont& font = s_fonts.at("Font");
    // The pair looked for is L followed by T, whose shapes leave a gap between them; a negative
    // amount moves the T closer.
    const auto av = std::find_if(font.kernings.begin(), font.kernings.end(),
                                 [](const assets::BakedKerning& k) { return k.first == 'L' && k.second == 'T'; });
    ASSERT_NE(av, font.kernings.end());
    EXPECT_LT(av->amount, 0);
}

TEST_F(GameFonts, FontsCoverTheirRangesAndEveryShippedString)
{
    auto codes = [](const assets::BakedFont& font) {
        std::set<uint32_t> out;
        for (const assets::BakedGlyph& g : font.glyphs) {
            out.insert(g.code);
        }
        return out;
    };
    for (const char* name : {"Font", "FontShadowless"}) {
        const std::set<uint32_t> have = codes(s_fonts.at(name));
        // Both ends of each range belong to it. They are printable ASCII, the upper half of
        // Latin-1, Latin Extended-A, S and T with comma below, and Cyrillic letters.
        for (auto [first, last] : std::vector<std::pair<uint32_t, uint32_t>>{
                 {0x20, 0x7E}, {0xA0, 0xFF}, {0x100, 0x17F}, {0x218, 0x21B}, {0x400, 0x45F}}) {
            for (uint32_t c = first; c <= last; ++c) {
                EXPECT_EQ(have.count(c), 1u) << name << " U+" << std::hex << c;
            }
        }
    }
    // Without this an empty map would let the loop below pass without checking a single character.
    ASSERT_FALSE(s_needed.empty()) << "the shipped strings ask something of the fonts";
    for (const auto& [file, needed] : s_needed) {
        // Takes off the four characters of ".fnt": "Font.fnt" is looked up as "Font".
        const std::string name = file.substr(0, file.size() - 4);
        ASSERT_EQ(s_fonts.count(name), 1u) << file;
        const std::set<uint32_t> have = codes(s_fonts.at(name));
        for (const auto& [code, by] : needed) {
            EXPECT_EQ(have.count(code), 1u) << file << " U+" << std::hex << code << " for " << by;
        }
    }
    // Alien letters have no case: a takes A's glyph.
    const assets::BakedFont& alien = s_fonts.at("AlienFont");
    const assets::BakedGlyph* lower = glyph(alien, 'a');
    const assets::BakedGlyph* upper = glyph(alien, 'A');
    ASSERT_TRUE(lower != nullptr && upper != nullptr);
    // The position on the page is compared as well as the size, so the two letters must share one
    // picture, not two equal ones.
    EXPECT_EQ(std::make_tuple(lower->x, lower->y, lower->width, lower->height, lower->xadvance),
              std::make_tuple(upper->x, upper->y, upper->width, upper->height, upper->xadvance));
    // Two empty glyphs would also compare equal, so the shared one must have some width.
    EXPECT_GT(upper->width, 0);
}

TEST_F(GameFonts, TheShadowIsBakedBelowRightAndTheMetricsStayTheSame)
{
    const assets::BakedFont& shadowed = s_fonts.at("Font");
    const assets::BakedFont& plain = s_fonts.at("FontShadowless");
    // Fatal, because the glyphs are compared index by index; the code check in the loop then makes
    // sure that each pair is the same character.
    ASSERT_EQ(shadowed.glyphs.size(), plain.glyphs.size());
    EXPECT_EQ(shadowed.lineHeight, plain.lineHeight);
    EXPECT_EQ(shadowed.kernings.size(), plain.kernings.size());
    for (size_t i = 0; i < plain.glyphs.size(); ++i) {
        const assets::BakedGlyph& s = shadowed.glyphs[i];
        const assets::BakedGlyph& p = plain.glyphs[i];
        ASSERT_EQ(s.code, p.code);
        // The shadowed picture is larger, yet offsets and advance stay equal, so text keeps its
        // layout when one font is exchanged for the other.
        EXPECT_EQ(std::make_tuple(s.xoffset, s.yoffset, s.xadvance), std::make_tuple(p.xoffset, p.yoffset, p.xadvance))
            << s.code;
        // A glyph with no picture, such as the space, casts no shadow and must not grow by the
        // extra pixel.
        if (p.width == 0) {
            EXPECT_EQ(s.width, 0) << s.code;
            continue;
        }
        // The shadow lies one pixel right and one down, which adds exactly one column and one row.
        ASSERT_EQ(s.width, p.width + 1) << s.code;
        ASSERT_EQ(s.height, p.height + 1) << s.code;
        // Ink where the plain glyph has ink; black shadow only where the
        // glyph one pixel up and left has ink and this pixel has none.
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) {
                // The bounds are needed on both sides: x - 1 is -1 in the first column, and x
                // equals p.width in the last. Without them the lookup would read a neighbouring
                // glyph or leave the page.
                auto plainInk = [&](int px, int py) {
                    return px >= 0 && py >= 0 && px < p.width && py < p.height &&
                           plain.image.at(p.x + px, p.y + py).a != 0;
                };
                const assets::Rgba pixel = shadowed.image.at(s.x + x, s.y + y);
                // Ink is asked for first, so it covers the shadow wherever both fall. A lone inked
                // pixel at 0,0 gives white there, black at 1,1 and clear pixels at 1,0 and 0,1.
                const assets::Rgba want = plainInk(x, y)           ? assets::Rgba{255, 255, 255, 255}
                                          : plainInk(x - 1, y - 1) ? assets::Rgba{0, 0, 0, 255}
                                                                   : assets::Rgba{0, 0, 0, 0};
                // Fatal, so that a glyph out of place is reported once and not for each of its
                // pixels.
                ASSERT_TRUE(pixel == want) << "U+" << std::hex << s.code << std::dec << " at " << x << "," << y;
            }
        }
    }
}

TEST_F(GameFonts, MonoFontsHaveOnlyFullOrEmptyPixelsAndTheGapsStayClear)
{
    for (const assets::FontRecipe& recipe : s_recipes) {
        const assets::BakedFont& font = s_fonts.at(recipe.name);
        // The checks below hold for mono fonts only, as smooth ones have partly covered edges, so
        // a smooth recipe among the game's fonts fails here first.
        ASSERT_TRUE(recipe.mono) << recipe.name;
        // One flag for each pixel of the page, indexed row by row (y * width + x) like the image
        // itself. Glyphs that share a rectangle just set the same flags twice.
        std::vector<bool> covered(font.image.pixels.size(), false);
        for (const assets::BakedGlyph& g : font.glyphs) {
            for (int y = g.y; y < g.y + g.height; ++y) {
                for (int x = g.x; x < g.x + g.width; ++x) {
                    covered[size_t(y) * size_t(font.image.width) + size_t(x)] = true;
                }
            }
        }
        size_t ink = 0;
        for (size_t i = 0; i < font.image.pixels.size(); ++i) {
            const uint8_t a = font.image.pixels[i].a;
            EXPECT_TRUE(a == 0 || a == 255) << recipe.name << " pixel " << i;
            // Stray ink between the rectangles could bleed into a neighbouring glyph when the page
            // is drawn scaled.
            EXPECT_TRUE(a == 0 || covered[i]) << recipe.name << ": ink outside every glyph at pixel " << i;
            ink += a != 0 ? 1 : 0;
        }
        // An empty page would pass both checks above, so there must be more inked pixels than
        // there are glyphs.
        EXPECT_GT(ink, font.glyphs.size()) << recipe.name;
    }
}

}  // namespace
