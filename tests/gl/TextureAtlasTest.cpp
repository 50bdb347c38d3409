// The texture atlas: its quad edits (each one checked against what the quads
// should read afterwards), its refusals of anything past its room, its growth
// and cap, and runs of quads drawn with one indexed call, read back.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <string>
#include <vector>

#include "GLCallLog.h"
#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "renderer/GXGLProgram.h"
#include "renderer/GXGLProgramCache.h"
#include "renderer/GXRenderer.h"
#include "renderer/GXTexture2D.h"
#include "renderer/GXTextureAtlas.h"
#include "renderer/gxGLStateCache.h"
#include "runtime/GXDirector.h"
#include "support/Owned.h"

namespace {

using gx::TextureAtlas;
using gx::V3F_C4B_T2F_Quad;

// A quad told apart by its mark (kept in the top-left corner's x).
V3F_C4B_T2F_Quad marked(char mark)
{
    // The braces zero every field, so a quad holds nothing but its mark; 'A' is stored as 65,
    // which a float holds exactly.
    V3F_C4B_T2F_Quad quad{};
    quad.tl.vertices.x = static_cast<float>(mark);
    quad.br.vertices.y = static_cast<float>(mark);  // a second field, so whole quads must move
    return quad;
}

// The marks of the quads in use, e.g. "ABCD".
std::string marks(TextureAtlas* atlas)
{
    std::string out;
    const V3F_C4B_T2F_Quad* quads = atlas->getQuads();
    for (ssize_t i = 0; i < atlas->getTotalQuads(); ++i) {
        const auto mark = static_cast<char>(quads[i].tl.vertices.x);
        // A zeroed quad has mark 0 and prints as a dot, which lets the expected strings show gaps.
        out += mark == 0 ? '.' : mark;
        // The two fields sit in different corners, so a move that copied only part of a quad
        // leaves them unequal.
        EXPECT_EQ(quads[i].br.vertices.y, quads[i].tl.vertices.x) << "quad " << i << " was torn";
    }
    return out;
}

// Builds small atlases whose contents can be written as a string of letters. The tests edit such
// an atlas and compare marks() with the string expected.
class TextureAtlasFixture : public gltest::GLStateFixture {
protected:
    // An atlas of the given room holding one quad per letter.
    TextureAtlas* atlasWith(const std::string& letters, ssize_t capacity = 10)
    {
        // The edits touch only the stored quads, so no texture is needed. The tests do not release
        // the atlas; the create function's autorelease takes care of it.
        TextureAtlas* atlas = TextureAtlas::createWithTexture(nullptr, capacity);
        EXPECT_NE(atlas, nullptr);
        for (size_t i = 0; i < letters.size(); ++i) {
            const V3F_C4B_T2F_Quad quad = marked(letters[i]);
            // Updating the index just past the last quad also raises the count, so letters "ABC"
            // leave three quads in use.
            atlas->updateQuad(&quad, static_cast<ssize_t>(i));
        }
        return atlas;
    }
};

TEST_F(TextureAtlasFixture, EditsMoveWholeQuads)
{
    struct Case {
        const char* name;
        const char* before;
        std::function<void(TextureAtlas*)> edit;
        const char* after;
    };
    // The lambdas below capture these by reference, so they must be declared before the cases and
    // outlive them.
    const V3F_C4B_T2F_Quad n = marked('n');
    const V3F_C4B_T2F_Quad xy[2] = {marked('X'), marked('Y')};
    // Target indices are positions in the finished order. Moving two quads from 1 to 3 in ABCDEF
    // takes out BC, leaving ADEF, and puts B at index 3: ADEBCF. Without an amount,
    // moveQuadsFromIndex copies the tail over the target and keeps the count, so ABCD becomes
    // CDCD. Updating index 5 of an empty atlas makes six quads, the first five zeroed.
    const std::vector<Case> cases = {
        {"update past the end", "", [&](TextureAtlas* a) { a->updateQuad(&n, 5); }, ".....n"},
        {"update in place", "ABC", [&](TextureAtlas* a) { a->updateQuad(&n, 1); }, "AnC"},
        {"insert inside", "ABCD", [&](TextureAtlas* a) { a->insertQuad(&n, 2); }, "ABnCD"},
        {"insert at the end", "AB", [&](TextureAtlas* a) { a->insertQuad(&n, 2); }, "ABn"},
        {"insert then remove", "ABCD", [&](TextureAtlas* a) { a->insertQuad(&n, 2); a->removeQuadAtIndex(2); }, "ABCD"},
        {"insert two", "ABC", [&](TextureAtlas* a) { a->insertQuads(xy, 1, 2); }, "AXYBC"},
        {"move one down", "ABCD", [](TextureAtlas* a) { a->insertQuadFromIndex(3, 1); }, "ADBC"},
        {"move one up", "ABCD", [](TextureAtlas* a) { a->insertQuadFromIndex(1, 3); }, "ACDB"},
        {"move one nowhere", "ABCD", [](TextureAtlas* a) { a->insertQuadFromIndex(2, 2); }, "ABCD"},
        {"remove the last", "ABCD", [](TextureAtlas* a) { a->removeQuadAtIndex(3); }, "ABC"},
        {"remove a run", "ABCDEF", [](TextureAtlas* a) { a->removeQuadsAtIndex(1, 3); }, "AEF"},
        {"move a run down", "ABCDEF", [](TextureAtlas* a) { a->moveQuadsFromIndex(4, 2, 1); }, "AEFBCD"},
        {"move a run up", "ABCDEF", [](TextureAtlas* a) { a->moveQuadsFromIndex(1, 2, 3); }, "ADEBCF"},
        {"move the tail", "ABCD", [](TextureAtlas* a) { a->moveQuadsFromIndex(2, 0); }, "CDCD"},
        {"zero a run", "ABCD", [](TextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(1, 2); }, "A..D"},
        {"count quads written in place", "AB",
         [](TextureAtlas* a) { a->getQuads()[2] = marked('w'); a->increaseTotalQuadsWith(1); }, "ABw"},
        {"remove all", "ABC", [](TextureAtlas* a) { a->removeAllQuads(); }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh atlas with room for ten, so no edit runs out of space or sees the
        // result of another.
        TextureAtlas* atlas = atlasWith(c.before);
        c.edit(atlas);
        EXPECT_EQ(marks(atlas), c.after);
    }
}

TEST_F(TextureAtlasFixture, NothingIsWrittenOrReadPastTheQuads)
{
    // Each would reach past the room (updates, inserts) or the quads in use
    // (removals, moves); under AddressSanitizer a stray copy would also fail.
    const V3F_C4B_T2F_Quad n = marked('n');
    const V3F_C4B_T2F_Quad many[4] = {marked('1'), marked('2'), marked('3'), marked('4')};
    // The atlas is full, four quads in a room of four, so valid indices are 0 to 3 and each edit
    // steps just outside them. Removing three from 2 would need index 4; moving the tail of three
    // from 1 to 2, or zeroing two from 3, would end at 5.
    const std::vector<std::pair<const char*, std::function<void(TextureAtlas*)>>> refused = {
        {"update at the room", [&](TextureAtlas* a) { a->updateQuad(&n, 4); }},
        {"update below zero", [&](TextureAtlas* a) { a->updateQuad(&n, -1); }},
        {"insert into a full atlas", [&](TextureAtlas* a) { a->insertQuad(&n, 0); }},
        {"insert a run into a full atlas", [&](TextureAtlas* a) { a->insertQuads(many, 1, 2); }},
        {"remove past the quads", [](TextureAtlas* a) { a->removeQuadAtIndex(4); }},
        {"remove a run past the quads", [](TextureAtlas* a) { a->removeQuadsAtIndex(2, 3); }},
        {"move a quad from past the quads", [](TextureAtlas* a) { a->insertQuadFromIndex(7, 0); }},
        {"move a run past the quads", [](TextureAtlas* a) { a->moveQuadsFromIndex(0, 2, 3); }},
        {"move the tail past the room", [](TextureAtlas* a) { a->moveQuadsFromIndex(1, 2); }},
        {"zero past the room", [](TextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(3, 2); }},
        {"count past the room", [](TextureAtlas* a) { a->increaseTotalQuadsWith(1); }},
    };
    for (const auto& [name, edit] : refused) {
        SCOPED_TRACE(name);
        TextureAtlas* atlas = atlasWith("ABCD", 4);
        // Drops earlier log lines, so the message found below must come from this edit.
        forgetLines();
        edit(atlas);
        // A refusal has to leave every quad and the count as they were, as well as being logged.
        EXPECT_EQ(marks(atlas), "ABCD");
        EXPECT_TRUE(logged("reaches past")) << name;
    }
    forgetLines();
}

TEST_F(TextureAtlasFixture, GrowthKeepsTheQuadsAndStopsAtTheCap)
{
    TextureAtlas* atlas = atlasWith("ABCD", 4);
    ASSERT_TRUE(atlas->resizeCapacity(9));
    EXPECT_EQ(atlas->getCapacity(), 9);
    EXPECT_EQ(marks(atlas), "ABCD");
    // 4 + 5 = 9 uses up the new room exactly, which brings the added quads into view for marks().
    atlas->increaseTotalQuadsWith(5);
    EXPECT_EQ(marks(atlas), "ABCD.....");  // the new room is zeroed

    // Shrinking below the quads in use cuts the count to the new room and keeps the first ones.
    ASSERT_TRUE(atlas->resizeCapacity(2));
    EXPECT_EQ(atlas->getTotalQuads(), 2);
    EXPECT_EQ(marks(atlas), "AB");

    // The cap follows from the 16-bit indices: 16384 quads of four corners make 65536 vertices,
    // the most such an index can address. One more is refused, and the atlas keeps its room and
    // quads.
    ASSERT_TRUE(atlas->resizeCapacity(TextureAtlas::kMaxQuads));
    EXPECT_FALSE(atlas->resizeCapacity(TextureAtlas::kMaxQuads + 1));
    EXPECT_TRUE(logged("cannot hold 16385 quads (at most 16384)"));
    EXPECT_EQ(atlas->getCapacity(), TextureAtlas::kMaxQuads);
    EXPECT_EQ(marks(atlas), "AB");

    // A room of zero is allowed and simply drops the quads, whereas the create function below
    // refuses a negative one.
    ASSERT_TRUE(atlas->resizeCapacity(0));
    EXPECT_EQ(atlas->getTotalQuads(), 0);

    EXPECT_EQ(TextureAtlas::createWithTexture(nullptr, TextureAtlas::kMaxQuads + 1), nullptr);
    EXPECT_EQ(TextureAtlas::createWithTexture(nullptr, -1), nullptr);
    EXPECT_EQ(TextureAtlas::create("missing.png", 4), nullptr);
    // The description gives the quads in use, three, not the room of ten.
    EXPECT_EQ(atlasWith("ABC")->getDescription(), "<TextureAtlas | totalQuads = 3>");
    forgetLines();
}

// Quads in clip space with plain colours over a white texture.
V3F_C4B_T2F_Quad coloured(float left, float right, gx::Color4B colour)
{
    // Every quad spans the full height, y from -1 to 1, so only left and right decide which pixels
    // it covers.
    V3F_C4B_T2F_Quad quad{};
    quad.tl = {gx::Vec3(left, 1, 0), colour, {0, 0}};
    quad.bl = {gx::Vec3(left, -1, 0), colour, {0, 1}};
    quad.tr = {gx::Vec3(right, 1, 0), colour, {1, 0}};
    quad.br = {gx::Vec3(right, -1, 0), colour, {1, 1}};
    return quad;
}

TEST_F(TextureAtlasFixture, ARunOfQuadsIsOneIndexedDraw)
{
    // White texels leave the vertex colours unchanged when the program multiplies the two.
    const unsigned char white[2 * 2 * 4] = {255, 255, 255, 255, 255, 255, 255, 255,
                                            255, 255, 255, 255, 255, 255, 255, 255};
    testsupport::Owned<gx::Texture2D> texture(new gx::Texture2D());
    ASSERT_TRUE(texture->initWithData(white, sizeof(white), gx::Texture2D::PixelFormat::RGBA8888, 2, 2,
                                      gx::Size(2, 2)));
    TextureAtlas* atlas = TextureAtlas::createWithTexture(texture, 3);
    ASSERT_NE(atlas, nullptr);
    // The third quad covers the whole view, so drawing it by mistake would turn both sampled
    // pixels blue.
    const V3F_C4B_T2F_Quad quads[3] = {coloured(-1, 0, {255, 0, 0, 255}), coloured(0, 1, {0, 255, 0, 255}),
                                       coloured(-1, 1, {0, 0, 255, 255})};
    atlas->insertQuads(quads, 0, 3);

    gx::GLProgram* program =
        gx::GLProgramCache::getInstance()->getGLProgram(gx::GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR);
    ASSERT_NE(program, nullptr);
    // The program must be in use before its uniforms are set, as GL writes them to the current
    // program. The identity matrix leaves the positions in clip space.
    program->use();
    program->setUniformsForBuiltins(gx::Mat4());
    // Source times one plus destination times zero: the quad replaces what was there, and the
    // pixels read back are its exact colour.
    gx::GL::blendFunc(GL_ONE, GL_ZERO);
    glViewport(0, 0, 64, 64);
    gx::Renderer* renderer = gx::Director::getInstance()->getRenderer();
    renderer->clearDrawStats();

    // Created after the setup, so it records only the calls made from here on.
    gltest::GLCallLog log;
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // In the 64-pixel view, x = 16 lies in the left half (-1 to 0) and x = 48 in the right half (0
    // to 1).
    atlas->drawNumberOfQuads(2);  // red left, green right; the blue one is left out
    EXPECT_EQ(gltest::pixelAt(16, 32), (gltest::Rgba{255, 0, 0, 255}));
    EXPECT_EQ(gltest::pixelAt(48, 32), (gltest::Rgba{0, 255, 0, 255}));

    glClear(GL_COLOR_BUFFER_BIT);
    // The arguments are the number of quads and the first one. The clear before it matters:
    // otherwise the red of the previous draw would still be on the left.
    atlas->drawNumberOfQuads(1, 1);  // green alone
    EXPECT_EQ(gltest::pixelAt(16, 32), (gltest::Rgba{0, 0, 0, 255}));
    EXPECT_EQ(gltest::pixelAt(48, 32), (gltest::Rgba{0, 255, 0, 255}));

    // Two ways of having nothing to draw, a count of zero and an emptied atlas; neither may reach
    // GL.
    atlas->drawNumberOfQuads(0, 1);
    atlas->removeAllQuads();
    atlas->drawQuads();

    const std::vector<gltest::GLCall> draws = log.draws();
    ASSERT_EQ(draws.size(), 2u);  // nothing for no quads
    // Six indices per quad: two quads make 12. The second draw skips one quad, 6 indices of 2
    // bytes, hence its byte offset of 12.
    EXPECT_EQ(draws[0].count, 12);
    EXPECT_EQ(draws[0].offset, 0);
    EXPECT_EQ(draws[1].count, 6);
    EXPECT_EQ(draws[1].offset, 12);  // six 16-bit indices per quad
    EXPECT_EQ(log.vertexUploads().size(), 0u);  // edits refresh with a sub-upload, not a new buffer
    EXPECT_EQ(renderer->getDrawnBatches(), 2u);
    // The renderer counts indices, 12 + 6 = 18, not the four stored corners of each quad, which
    // would give 12.
    EXPECT_EQ(renderer->getDrawnVertices(), 18u);
}

}  // namespace
