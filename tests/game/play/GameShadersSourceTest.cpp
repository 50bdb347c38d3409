// The game's built-in shader sources: lookup by name, include expansion, and
// the table kept in step with the readable sources in src/look/shaders/.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "play/Game.h"
#include "support/TestSupport.h"

namespace {

TEST(GameShaderSources, NameAndExtensionOrTheWholeFileName)
{
    // The two texts start out different, so they can be equal below only if at least one lookup
    // really wrote its result.
    std::string split = "x";
    std::string whole = "y";
    Game::getShaderSource("Blend", "frag", split);
    Game::getShaderSource("Blend.frag", "", whole);
    EXPECT_EQ(split, whole);
    EXPECT_NE(split.find("mainBlendFrag"), std::string::npos);

    std::string kept = "kept";
    Game::getShaderSource("Missing", "frag", kept);
    EXPECT_EQ(kept, "kept") << "a name the table lacks leaves the text";
    EXPECT_EQ(Game::shaders.size(), 20u);
}

TEST(GameShaderSources, TheTableHoldsTheSourcesOfTheShaderFolder)
{
    // The folder is found through a path fixed at build time, so the test works from any current
    // directory.
    const std::filesystem::path folder = std::filesystem::path(HALVARON_SOURCE_DIR) / "src" / "look" / "shaders";
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // A fresh text for each file means that a name missing from the table is compared as empty
        // instead of with the source before it.
        std::string source;
        Game::getShaderSource(name, "", source);
        EXPECT_EQ(source, testsupport::readFile(entry.path().string()))
            << name << " changed: run scripts/embed-shaders.py";
        ++files;
    }
    // The loop finds files the table lacks or holds in an old form; the equal counts also rule out
    // entries without a file.
    EXPECT_EQ(files, Game::shaders.size());
}

TEST(GameShaderSources, IncludesAreReplacedAndEmptyLinesDropped)
{
    std::string blends;
    std::string hsv;
    Game::getShaderSource("Blends.h", "", blends);
    Game::getShaderSource("HSV.h", "", hsv);
    // The expected text below is joined from these sources as they are, which works only if they
    // have no empty lines for the parser to drop.
    ASSERT_EQ(hsv.find("\n\n"), std::string::npos) << "include texts hold no empty lines";
    ASSERT_EQ(blends.find("\n\n"), std::string::npos);

    // The empty lines go, an indented include with a comment after it is still replaced, and the
    // directive without quotes disappears with its line. The last line, c, gains a line end.
    std::string source = "a\n\n#include \"HSV.h\"\nb\n  #include \"Blends.h\" // both\n#include broken\n\nc";
    Game::parseIncludes(source);
    const std::string expected = "a\n" + hsv + "b\n" + blends + "c\n";
    EXPECT_EQ(source, expected);
    
    std::string missing = "#include \"Nothing.h\"\nx";
    Game::parseIncludes(missing);
    EXPECT_EQ(missing, "\nx\n") << "a missing include leaves an empty line";

    std::string blend;
    Game::getShaderSource("Blend", "frag", blend);
    Game::parseIncludes(blend);
    // GLSL has no include directive of its own, so one left in the text would stop the shader from
    // compiling.
    EXPECT_EQ(blend.find("#include"), std::string::npos);
    EXPECT_NE(blend.find("vec3 rgb2hsv"), std::string::npos);
    EXPECT_NE(blend.find("vec4 getLightColor"), std::string::npos);
    EXPECT_EQ(blend.find("\n\n"), std::string::npos) << "no empty lines";
}

}  // namespace
