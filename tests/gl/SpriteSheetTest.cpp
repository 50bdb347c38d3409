// Sprite sheets of the four layouts loaded into the frame cache, their
// textures found beside them, aliases and meshes, and sheets with bad data
// that must log and fall back rather than read past their lists.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "actions/GXAnimation.h"
#include "look/Profile.h"
#include "platform/GXFileUtils.h"
#include "renderer/GXTexture2D.h"
#include "renderer/gxGLStateCache.h"
#include "renderer/GXTextureCache.h"
#include "runtime/GXDirector.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSheetList.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/Owned.h"
#include "support/TestSupport.h"

namespace {

using gx::Rect;
using gx::Size;
using gx::SpriteFrame;
using gx::SpriteFrameCache;
using gx::Vec2;
using testsupport::Owned;

// A property list whose "frames" holds the given entries (XML fragments of
// key/dict pairs) and whose metadata says the format.
std::string sheet(int format, const std::string& frames, const std::string& extraMetadata = "")
{
    // The fragments go in as they are, unescaped, so a caller that wants a special character in a
    // name must write the XML entity itself. The extra metadata follows the format inside the same
    // dictionary, as complete key and value pairs.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\"><dict><key>frames</key><dict>" +
           frames + "</dict><key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
           "</integer>" + extraMetadata + "</dict></dict></plist>\n";
}

// One entry of a layout 3 sheet. The frame's rect takes its origin from textureRect and its size
// from spriteSize: {{3,4},{99,99}} with {10,20} must come out as (3, 4, 10, 20), so the 99s show
// up if the wrong size is read. The aliases are string elements, and the mesh is either the pairs
// of meshOf or empty for a plain rectangle.
std::string format3Frame(const std::string& name, const std::string& aliases, const std::string& mesh)
{
    return "<key>" + name +
           "</key><dict><key>spriteSize</key><string>{10,20}</string>"
           "<key>spriteOffset</key><string>{1,2}</string>"
           "<key>spriteSourceSize</key><string>{12,20}</string>"
           "<key>textureRect</key><string>{{3,4},{99,99}}</string>"
           "<key>textureRotated</key><false/>"
           "<key>aliases</key><array>" +
           aliases + "</array>" + mesh + "</dict>";
}

// The three mesh lists are flat numbers parted by blanks: two per vertex in the first two, three
// indices per triangle in the last. Nothing is checked here, so the tests can pass lists that do
// not fit each other.
std::string meshOf(const std::string& vertices, const std::string& uv, const std::string& triangles)
{
    return "<key>vertices</key><string>" + vertices + "</string><key>verticesUV</key><string>" + uv +
           "</string><key>triangles</key><string>" + triangles + "</string>";
}

// Each test writes its sheets and pages into a temporary directory that is also a search path, so
// sheets are loaded by relative name. The frame cache is a singleton and is destroyed after each
// test, so that frames and loaded-sheet records do not leak into the next one.
class SpriteSheets : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be
        // looked for here before going on.
        if (HasFatalFailure()) {
            return;
        }
        gx::FileUtils::getInstance()->addSearchPath(_dir.path(), true);
        _frames = SpriteFrameCache::getInstance();
    }
    void TearDown() override
    {
        // The frames go before the base fixture tears down, while what that fixture set up is
        // still in place.
        SpriteFrameCache::destroyInstance();
        GLStateFixture::TearDown();
    }

    // Writes a text under the temporary directory, making the parent directories first, so names
    // such as "maps.old/hero" work. The ASSERT ends only this helper when it fails; the calling
    // test runs on with the failure recorded.
    void write(const std::string& name, const std::string& text)
    {
        const std::string path = _dir.file(name);
        // The part up to the last slash is the directory to make. The shell command puts it in
        // single quotes, so a name given here must not contain one.
        const size_t slash = path.find_last_of('/');
        ASSERT_EQ(std::system(("mkdir -p '" + path.substr(0, slash) + "'").c_str()), 0);
        testsupport::writeFile(path, text);
    }
    void png(const std::string& name, int w = 64, int h = 64)
    {
        const std::vector<unsigned char> bytes(static_cast<size_t>(w * h * 4), 0x80);
        // The empty file is written only for the directories that come with it; savePng then
        // replaces it.
        write(name, "");
        EXPECT_TRUE(gltest::savePng(_dir.file(name), bytes, w, h));
    }
    // A page of one colour, told apart by its red, the rest full.
    void page(const std::string& name, unsigned char red, int w = 8, int h = 8)
    {
        std::vector<unsigned char> bytes(static_cast<size_t>(w * h * 4), 255);
        // Four bytes a pixel, so a step of four touches red alone. Alpha stays at 255, and a
        // loader that premultiplies colours by alpha would leave the red as given, which lets
        // firstPixel compare it exactly.
        for (size_t i = 0; i < bytes.size(); i += 4) {
            bytes[i] = red;
        }
        write(name, "");
        EXPECT_TRUE(gltest::savePng(_dir.file(name), bytes, w, h));
    }
    // The texture cache's key is the full path in the temporary directory, not the relative name a
    // sheet is loaded by.
    gx::Texture2D* textureOf(const std::string& name)
    {
        return gx::Director::getInstance()->getTextureCache()->getTextureForKey(_dir.file(name));
    }

    // gtest builds a new fixture object for each test, so each starts with a directory of its own.
    testsupport::TempDir _dir;
    // Borrowed from the singleton. After destroyInstance it dangles and must be fetched again
    // before use, as the test of loading in steps does.
    SpriteFrameCache* _frames = nullptr;
};

// Layout 0 spreads a frame over separate number keys, while 1 and 2 pack it into brace strings.
// The same expected rect, (1, 2, 3, 4), is written both ways.
TEST_F(SpriteSheets, EachFormatReadsItsOwnKeys)
{
    // Numbers come as real, integer and string on purpose, since the reader must convert each. The
    // original size loses its sign: -40 by 30 is read as 40 by 30.
    const std::string format0 =
        "<key>f0</key><dict><key>x</key><real>1</real><key>y</key><integer>2</integer>"
        "<key>width</key><string>3</string><key>height</key><real>4</real>"
        "<key>offsetX</key><real>-1</real><key>offsetY</key><real>0.5</real>"
        "<key>originalWidth</key><integer>-40</integer><key>originalHeight</key><integer>30</integer></dict>";
    // One dictionary serves layouts 1 and 2. Its rotated key is true in both, but only layout 2
    // honours it, hence the false expected for f1 and the true for f2.
    const std::string rotatedFrame = "<dict><key>frame</key><string>{{1,2},{3,4}}</string>"
                                     "<key>rotated</key><true/><key>offset</key><string>{5,6}</string>"
                                     "<key>sourceSize</key><string>{7,8}</string></dict>";
    png("sheets/hero.png");
    write("sheets/hero.plist", sheet(0, format0));
    write("one.plist", sheet(1, "<key>f1</key>" + rotatedFrame));
    write("two.plist", sheet(2, "<key>f2</key>" + rotatedFrame));
    png("one.png");
    png("two.png");
    _frames->addSpriteFramesWithFile("sheets/hero.plist");
    _frames->addSpriteFramesWithFile("one.plist");
    _frames->addSpriteFramesWithFile("two.plist");

    SpriteFrame* f0 = _frames->getSpriteFrameByName("f0");
    ASSERT_NE(f0, nullptr);
    // The sheet names no texture, so its own path with the extension changed to .png is used,
    // directory included.
    EXPECT_EQ(f0->getTexture(), textureOf("sheets/hero.png"));
    EXPECT_TRUE(f0->getRectInPixels().equals(Rect(1, 2, 3, 4)));
    EXPECT_EQ(f0->getOffsetInPixels(), Vec2(-1, 0.5f));
    EXPECT_TRUE(f0->getOriginalSizeInPixels().equals(Size(40, 30)));
    EXPECT_FALSE(f0->isRotated());

    struct Case {
        const char* name;
        bool rotated;
    } cases[] = {{"f1", false}, {"f2", true}};
    for (const Case& c : cases) {
        SpriteFrame* frame = _frames->getSpriteFrameByName(c.name);
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_EQ(frame->isRotated(), c.rotated) << c.name;
        EXPECT_TRUE(frame->getRectInPixels().equals(Rect(1, 2, 3, 4))) << c.name;
        EXPECT_EQ(frame->getOffsetInPixels(), Vec2(5, 6)) << c.name;
        EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(Size(7, 8))) << c.name;
    }
    EXPECT_TRUE(_frames->isSpriteFramesWithFileLoaded("one.plist"));
    EXPECT_NE(gx::Sprite::createWithSpriteFrameName("f2"), nullptr);
    EXPECT_EQ(gx::Sprite::createWithSpriteFrameName("nothing"), nullptr);
    forgetLines();
}

// Two ways to a texture: worked out from the sheet's path, or named in its metadata and then
// looked for in the sheet's own directory.
TEST_F(SpriteSheets, TexturesAreFoundBesideTheSheet)
{
    png("maps.png");
    png("art/atlas.png");
    // The only dot in this path is in the directory name. The extension is cut at the last dot of
    // the whole path, so "maps.old/hero" becomes "maps" and then "maps.png", next to the directory
    // and not in it.
    write("maps.old/hero", sheet(1, "<key>m</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>"));
    // Going by the sheet's name would give art/named.png, which does not exist, so the frame can
    // only come from the metadata's name, taken relative to art/.
    write("art/named.plist", sheet(1, "<key>n</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>",
                                   "<key>textureFileName</key><string>atlas.png</string>"));
    _frames->addSpriteFramesWithFile("maps.old/hero");
    _frames->addSpriteFramesWithFile("art/named.plist");
    ASSERT_NE(_frames->getSpriteFrameByName("m"), nullptr);
    EXPECT_EQ(_frames->getSpriteFrameByName("m")->getTexture(), textureOf("maps.png"));
    ASSERT_NE(_frames->getSpriteFrameByName("n"), nullptr);
    EXPECT_EQ(_frames->getSpriteFrameByName("n")->getTexture(), textureOf("art/atlas.png"));
}

// An alias is a second name for the same frame object, not a copy, so both aliases must return the
// very pointer "hero" does. The mesh comes along with the frame and on to a sprite made from it.
TEST_F(SpriteSheets, AliasesAndMeshesOfFormatThree)
{
    png("poly.png");
    write("poly.plist", sheet(3,
                              format3Frame("hero", "<string>a</string><string>b</string>",
                                           meshOf("0 0 10 0 10 20", "0 0 32 0 32 64", "0 1 2")),
                              "<key>size</key><string>{64,64}</string>"));
    _frames->addSpriteFramesWithFile("poly.plist");
    SpriteFrame* hero = _frames->getSpriteFrameByName("hero");
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(_frames->getSpriteFrameByName("a"), hero);
    EXPECT_EQ(_frames->getSpriteFrameByName("b"), hero);
    EXPECT_TRUE(hero->getRectInPixels().equals(Rect(3, 4, 10, 20)));

    ASSERT_TRUE(hero->hasPolygonInfo());
    const gx::PolygonInfo& mesh = hero->getPolygonInfo();
    ASSERT_EQ(mesh.triangles.vertCount, 3);
    ASSERT_EQ(mesh.triangles.indexCount, 3);
    // The sheet counts y downwards and the mesh upwards, so y becomes the height 20 less y: (0, 0)
    // turns into (0, 20), (10, 0) into (10, 20) and (10, 20) into (10, 0). The order of the
    // vertices is kept, because the triangle indices refer to it.
    const Vec2 want[3] = {Vec2(0, 20), Vec2(10, 20), Vec2(10, 0)};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Vec2(mesh.triangles.verts[i].vertices.x, mesh.triangles.verts[i].vertices.y), want[i]) << i;
    }
    // Texture coordinates are written in pixels and divided by the texture's size: the last vertex
    // has v = 64 on a page 64 high, which gives 1.
    EXPECT_FLOAT_EQ(mesh.triangles.verts[2].texCoords.v, 1.0f);

    // A sprite showing the frame draws the mesh.
    gx::Sprite* sprite = gx::Sprite::createWithSpriteFrameName("a");
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getPolygonInfo().getVertCount(), 3);

    // Removing by an alias takes away the frame itself, so its real name and its other alias stop
    // working too. The sheet must then load again in full, aliases included.
    _frames->removeSpriteFrameByName("a");
    EXPECT_EQ(_frames->getSpriteFrameByName("hero"), nullptr);
    EXPECT_EQ(_frames->getSpriteFrameByName("b"), nullptr);
    _frames->addSpriteFramesWithFile("poly.plist");
    EXPECT_NE(_frames->getSpriteFrameByName("b"), nullptr);
}

// Each kind of bad data is kept apart from the others. A broken mesh costs only the mesh, and the
// frame stays as a plain rectangle; a missing texture, a missing frames dictionary or an unknown
// layout costs the whole sheet.
TEST_F(SpriteSheets, BadSheetsLogAndFallBack)
{
    png("bad.png");
    // Three vertices need six texture numbers, and the first case gives four. The second names
    // vertex 7 where only 0 to 2 exist. The third has two indices, which is no whole triangle.
    struct Case {
        const char* name;
        std::string mesh;
        const char* logged;
    } cases[] = {
        {"shortUV", meshOf("0 0 10 0 10 20", "0 0 1 1", "0 1 2"), "\"verticesUV\" is shorter than \"vertices\""},
        {"badIndex", meshOf("0 0 10 0 10 20", "0 0 1 1 2 2", "0 1 7"), "\"triangles\" names a vertex past the vertex count"},
        {"shortTriangles", meshOf("0 0 10 0 10 20", "0 0 1 1 2 2", "0 1"), "\"triangles\" is not a whole number of triangles"},
    };
    for (const Case& c : cases) {
        write(std::string(c.name) + ".plist", sheet(3, format3Frame(c.name, "", c.mesh)));
        // These sheets name no texture, so each needs a page under its own name; a missing page
        // would stop the load before the mesh is looked at.
        ASSERT_EQ(std::system(("cp '" + _dir.file("bad.png") + "' '" + _dir.file(std::string(c.name) + ".png") + "'").c_str()), 0);
        _frames->addSpriteFramesWithFile(std::string(c.name) + ".plist");
        SpriteFrame* frame = _frames->getSpriteFrameByName(c.name);
        ASSERT_NE(frame, nullptr) << c.name;
        EXPECT_FALSE(frame->hasPolygonInfo()) << c.name;
        // The line must name the sheet, the frame and the reason together. If it does not, the
        // last line that was logged is printed to help.
        EXPECT_TRUE(logged(std::string(c.name) + ".plist: frame " + c.name + ": " + c.logged))
            << c.name << ": " << (lines().empty() ? "" : lines().back());
    }

    // No texture: nothing added, nothing recorded, so a later call tries again.
    write("lonely.plist", sheet(1, "<key>lonely</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>"));
    _frames->addSpriteFramesWithFile("lonely.plist");
    EXPECT_EQ(_frames->getSpriteFrameByName("lonely"), nullptr);
    EXPECT_FALSE(_frames->isSpriteFramesWithFileLoaded("lonely.plist"));
    EXPECT_TRUE(logged("lonely.plist: its texture"));
    // Only the page is new here, so the second call must look for it afresh and not remember that
    // the first search failed.
    png("lonely.png");
    _frames->addSpriteFramesWithFile("lonely.plist");
    EXPECT_NE(_frames->getSpriteFrameByName("lonely"), nullptr);

    // No "frames" at all, and a format nobody knows.
    write("empty.plist", "<plist version=\"1.0\"><dict></dict></plist>");
    // The page exists, so the load can fail only for the reason under test and not for want of a
    // texture. The same goes for odd.png below.
    png("empty.png");
    _frames->addSpriteFramesWithFile("empty.plist");
    EXPECT_TRUE(logged("empty.plist: no \"frames\" dictionary"));
    write("odd.plist", sheet(7, "<key>odd</key><dict/>"));
    png("odd.png");
    _frames->addSpriteFramesWithFile("odd.plist");
    EXPECT_TRUE(logged("odd.plist: unknown format 7"));
    EXPECT_EQ(_frames->getSpriteFrameByName("odd"), nullptr);
    forgetLines();
}

// The list comes from another writer than the helpers above, with the indentation and key order
// plistlib gives it. The test needs python3 on the path.
TEST_F(SpriteSheets, ASheetWrittenByPlistlibLoads)
{
    png("py.png");
    const std::string script =
        "import plistlib,sys\n"
        "d={'frames':{'walk_01.png':{'frame':'{{2,4},{6,8}}','offset':'{1,-1}','rotated':True,"
        "'sourceSize':'{10,12}'}},'metadata':{'format':2,'textureFileName':'py.png'}}\n"
        "open(sys.argv[1],'wb').write(plistlib.dumps(d,fmt=plistlib.FMT_XML))\n";
    write("make.py", script);
    ASSERT_EQ(std::system(("python3 '" + _dir.file("make.py") + "' '" + _dir.file("py.plist") + "'").c_str()), 0);
    _frames->addSpriteFramesWithFile("py.plist");
    // The frame's name contains a dot and an extension and must be kept whole as the key.
    SpriteFrame* frame = _frames->getSpriteFrameByName("walk_01.png");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isRotated());
    EXPECT_TRUE(frame->getRectInPixels().equals(Rect(2, 4, 6, 8)));
    EXPECT_EQ(frame->getOffsetInPixels(), Vec2(1, -1));
    EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(Size(10, 12)));
}

// The sheet is loaded whole first and its frames are noted by value. Then the cache and the
// texture are dropped and the same sheet is loaded in steps, so that nothing from the first load
// can stand in for a step that did not do its work.
TEST_F(SpriteSheets, ALoadingInStepsEndsWithWhatAWholeLoadGives)
{
    // Seven frames, every other one rotated, in batches of three.
    std::string frames;
    // Each frame gets numbers of its own, so a mix-up between batches would show. For i = 2 the
    // rect is {{16,2},{5,5}}, the offset {2,-1} and the frame is rotated. The last one ends at 48
    // + 9 = 57, inside the page's 64.
    for (int i = 0; i < 7; ++i) {
        frames += "<key>s" + std::to_string(i) + "</key><dict><key>frame</key><string>{{" + std::to_string(i * 8) +
                  ",2},{" + std::to_string(3 + i) + ",5}}</string><key>rotated</key>" +
                  (i % 2 == 0 ? "<true/>" : "<false/>") + "<key>offset</key><string>{" + std::to_string(i) +
                  ",-1}</string><key>sourceSize</key><string>{20,9}</string></dict>";
    }
    write("steps.plist", sheet(2, frames));
    png("steps.png", 64, 16);
    // Plain values rather than frame pointers, because the frames of the first load are gone by
    // the time the two are compared.
    struct Seen {
        Rect rect;
        Vec2 offset;
        Size original;
        bool rotated;
        Size texture;
    };
    const auto seen = [this] {
        std::vector<Seen> all;
        for (int i = 0; i < 7; ++i) {
            SpriteFrame* f = _frames->getSpriteFrameByName("s" + std::to_string(i));
            // One missing frame makes the whole result empty, so the size checks fail before any
            // element is compared.
            if (f == nullptr) {
                return std::vector<Seen>{};
            }
            all.push_back({f->getRectInPixels(), f->getOffsetInPixels(), f->getOriginalSizeInPixels(), f->isRotated(),
                           f->getTexture()->getContentSizeInPixels()});
        }
        return all;
    };
    _frames->addSpriteFramesWithFile("steps.plist");
    const std::vector<Seen> whole = seen();
    ASSERT_EQ(whole.size(), 7u);
    SpriteFrameCache::destroyInstance();
    // Without this the page would still be cached from the whole load, and the steps that decode
    // it and make its texture would have nothing to do.
    gx::Director::getInstance()->getTextureCache()->removeTextureForKey(_dir.file("steps.png"));
    _frames = SpriteFrameCache::getInstance();

    // The list, the page's decoding, its texture, then 3 + 3 + 1 frames; the
    // sheet counts as loaded only after its last frame.
    SpriteFrameCache::Loading loading("steps.plist", 3);
    // Counts calls, not true results. The call that finishes the work returns false and never
    // enters the loop body, so the count starts at one: five calls return true and the sixth,
    // which adds the last frame, ends it.
    int steps = 1;
    while (_frames->stepLoading(loading)) {
        EXPECT_FALSE(_frames->isSpriteFramesWithFileLoaded("steps.plist")) << "step " << steps;
        ++steps;
    }
    EXPECT_EQ(steps, 6);
    EXPECT_TRUE(loading.isDone());
    EXPECT_TRUE(_frames->isSpriteFramesWithFileLoaded("steps.plist"));
    EXPECT_NE(textureOf("steps.png"), nullptr);
    const std::vector<Seen> stepped = seen();
    ASSERT_EQ(stepped.size(), whole.size());
    for (size_t i = 0; i < whole.size(); ++i) {
        EXPECT_TRUE(stepped[i].rect.equals(whole[i].rect)) << i;
        EXPECT_EQ(stepped[i].offset, whole[i].offset) << i;
        EXPECT_TRUE(stepped[i].original.equals(whole[i].original)) << i;
        EXPECT_EQ(stepped[i].rotated, whole[i].rotated) << i;
        EXPECT_TRUE(stepped[i].texture.equals(whole[i].texture)) << i;
    }
    EXPECT_FALSE(_frames->stepLoading(loading)) << "an ended loading does nothing more";

    // Without its page: ended at the decoding, nothing added or recorded.
    write("lost.plist", sheet(1, "<key>lost</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>"));
    SpriteFrameCache::Loading lost("lost.plist", 3);
    // The same count again: two calls return true and the third ends the loading, with no frame
    // batches after it.
    steps = 1;
    while (_frames->stepLoading(lost)) {
        ++steps;
    }
    EXPECT_EQ(steps, 3);
    EXPECT_EQ(_frames->getSpriteFrameByName("lost"), nullptr);
    EXPECT_FALSE(_frames->isSpriteFramesWithFileLoaded("lost.plist"));
    EXPECT_TRUE(logged("lost.plist: its texture"));
    forgetLines();
}

// The frames of one list, read by the two roads into caches of their own:
// the packer's lists straight into frames, and the general property list.
struct BothRoads {
    bool taken = false;  // the straight road read it
    std::vector<std::string> names;  // as the general reader has them
    // One readable line for each disagreement; empty means that both roads gave the same frames.
    std::vector<std::string> differences;
};

// The text goes into two private caches, one through the call that tries the straight road and one
// through the general property list. The frames are then compared by the names the general reader
// found. The singleton cache is not used. A name that neither cache has is not counted as a
// difference.
BothRoads readBothWays(const std::string& text)
{
    BothRoads both;
    gx::SheetList list;
    // Read separately only to learn whether the straight road accepts the text and how many frames
    // it finds; the cache below is given the text itself.
    both.taken = list.read(text.data(), text.size());
    // The texture has no image. Both caches get the same one, so the comparison only asks whether
    // the frames point to it.
    Owned<gx::Texture2D> texture(new gx::Texture2D());
    Owned<SpriteFrameCache> straight(new SpriteFrameCache());
    Owned<SpriteFrameCache> general(new SpriteFrameCache());
    straight->init();
    general->init();
    straight->addSpriteFramesWithFileContent(text, texture.get());
    gx::ValueMap dictionary = gx::FileUtils::getInstance()->getValueMapFromData(text.data(), static_cast<int>(text.size()));
    general->addSpriteFramesWithDictionary(dictionary, texture.get());
    const auto found = dictionary.find("frames");
    if (found != dictionary.end() && found->second.getType() == gx::Value::Type::MAP) {
        for (const auto& entry : found->second.asValueMap()) {
            both.names.push_back(entry.first);
        }
    }
    // The loop below goes by the general reader's names, so it could not notice an extra frame on
    // the straight road. The count can, and it means something only if that road took the list.
    if (both.taken && list.frames.size() != both.names.size()) {
        both.differences.push_back("the straight road read " + std::to_string(list.frames.size()) + " frames");
    }
    for (const std::string& name : both.names) {
        SpriteFrame* a = straight->getSpriteFrameByName(name);
        SpriteFrame* b = general->getSpriteFrameByName(name);
        // Apart from rect, offset, size, rotation and texture, the sign bit of the x offset is
        // compared, because -0 and 0 are equal to the != operator. An offset such as {-0,1.25} is
        // where the two number readers could part unnoticed.
        if ((a == nullptr) != (b == nullptr)) {
            both.differences.push_back(name + ": found by one road only");
        } else if (a != nullptr &&
                   (!a->getRectInPixels().equals(b->getRectInPixels()) || a->getOffsetInPixels() != b->getOffsetInPixels() ||
                    !a->getOriginalSizeInPixels().equals(b->getOriginalSizeInPixels()) ||
                    a->isRotated() != b->isRotated() || a->getTexture() != b->getTexture() ||
                    std::signbit(a->getOffsetInPixels().x) != std::signbit(b->getOffsetInPixels().x))) {
            both.differences.push_back(name + ": differs");
        }
    }
    return both;
}

// Every sheet of the build's archive is one the straight road reads (a
// packer change that loses it would slow every load without a word), and
// it reads the frames the general reader gives.
TEST_F(SpriteSheets, EveryPackedSheetOfTheArchiveIsReadStraightIntoTheSameFrames)
{
    // The -j option drops the archive's directories, so the sheets land directly in the temporary
    // directory. The loop below needs that, as directory_iterator does not go into subdirectories.
    // This test writes nothing else there, so each entry is a sheet.
    ASSERT_EQ(testsupport::runCommand("cd '" + _dir.path() + "' && unzip -q -j '" HALVARON_BINARY_DIR
                                      "/Assets.zp' 'Assets/Textures/*.plist'"),
              0);
    int sheets = 0;
    size_t frames = 0;
    for (const auto& file : std::filesystem::directory_iterator(_dir.path())) {
        const std::string name = file.path().filename().string();
        const std::string text = testsupport::readFile(file.path().string());
        const BothRoads both = readBothWays(text);
        EXPECT_TRUE(both.taken) << name;
        EXPECT_FALSE(both.names.empty()) << name;
        // gtest evaluates the streamed part only when the check fails, so front() is never called
        // on an empty list.
        EXPECT_TRUE(both.differences.empty()) << name << ": " << both.differences.front();
        ++sheets;
        frames += both.names.size();
    }
    // Lower bounds, so that an archive with few sheets or none cannot pass just because the loop
    // had little to compare.
    EXPECT_GE(sheets, 15);
    EXPECT_GE(frames, 5000u);
}

// Lists a little off the packer's form: the straight road reads those it
// knows and leaves the rest to the general reader, with the same frames.
TEST_F(SpriteSheets, TheStraightRoadTakesOnlyThePackersFormAndGivesTheGeneralReadersFrames)
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"x.dtd\">\n"
                             "<plist version=\"1.0\">\n<dict>\n";
    // Writes a frame with its keys one to a line and in a fixed order. The rotated argument is a
    // whole element, so a case can pass a string where a boolean belongs.
    const auto frame = [](const std::string& name, const std::string& rect, const std::string& offset,
                          const std::string& rotated = "<false/>") {
        return "  <key>" + name + "</key>\n  <dict>\n    <key>frame</key>\n    <string>" + rect +
               "</string>\n    <key>offset</key>\n    <string>" + offset + "</string>\n    <key>rotated</key>\n    " +
               rotated + "\n    <key>sourceSize</key>\n    <string>{9,8}</string>\n  </dict>\n";
    };
    // The names ascend, which the straight road requires. Between them the two frames cover a
    // rotated and an unrotated one, a negative fraction and a negative zero.
    const std::string two = frame("a.png", "{{1,2},{3,4}}", "{0,-0.5}", "<true/>") +
                            frame("b.png", "{{5,6},{7,8}}", "{-0,1.25}");
    // Wraps frames in a complete list. The format can be replaced to try other layouts, and the
    // last argument adds keys at the end of the metadata.
    const auto list = [&head](const std::string& frames, const std::string& format = "2",
                              const std::string& more = "") {
        return head + "<key>frames</key>\n<dict>\n" + frames +
               "</dict>\n<key>metadata</key>\n<dict>\n  <key>format</key>\n  <integer>" + format +
               "</integer>\n  <key>size</key>\n  <string>{64,32}</string>\n  <key>textureFileName</key>\n"
               "  <string>p.png</string>\n" +
               more + "</dict>\n</dict>\n</plist>\n";
    };
    std::string extraKey = frame("a.png", "{{1,2},{3,4}}", "{0,0}");
    // The searched text is seven characters long with its line break, so the extra key goes in as
    // the first one of the frame's dictionary.
    extraKey.insert(extraKey.find("<dict>\n") + 7, "<key>x</key><string>1</string>");
    std::string crlf = list(two);
    // Inserting at the line break moves it to at + 1, so the search goes on from at + 2. From at +
    // 1 it would find the same break again and never end.
    for (size_t at = crlf.find('\n'); at != std::string::npos; at = crlf.find('\n', at + 2)) {
        crlf.insert(at, "\r");
    }
    // The flag says only whether the straight road takes the text. A refused list must still give
    // the same frames, since the cache then falls back to the general reader.
    struct Case {
        const char* what;
        std::string text;
        bool taken;
    } cases[] = {
        {"the packer's form", list(two), true},
        {"layout 1", list(two, "1"), true},
        {"without white space", "<?xml?><!DOCTYPE plist><plist version=\"1.0\"><dict><key>frames</key><dict>"
                                "<key>z</key><dict><key>sourceSize</key><string>{1,1}</string><key>frame</key>"
                                "<string>{{0,0},{1,1}}</string><key>offset</key><string>{0,0}</string></dict>"
                                "</dict><key>metadata</key><dict><key>format</key><integer>2</integer></dict>"
                                "</dict></plist>", true},
        {"metadata first", head + "<key>metadata</key><dict><key>format</key><integer>2</integer></dict>"
                                  "<key>frames</key><dict>" + two + "</dict></dict></plist>", true},
        {"no frames", list(""), true},
        {"layout 3", list(two, "3"), false},
        {"layout 0", list(two, "0"), false},
        {"names out of order", list(frame("b.png", "{{5,6},{7,8}}", "{0,0}") + frame("a.png", "{{1,2},{3,4}}", "{0,0}")), false},
        {"a name twice", list(frame("a.png", "{{1,2},{3,4}}", "{0,0}") + frame("a.png", "{{5,6},{7,8}}", "{0,0}")), false},
        {"a nine-patch frame", list(frame("box.9.png", "{{1,2},{3,4}}", "{0,0}")), false},
        {"an entity in a name", list(frame("a&amp;b.png", "{{1,2},{3,4}}", "{0,0}")), false},
        {"a blank in a number", list(frame("a.png", "{{1, 2},{3,4}}", "{0,0}")), false},
        {"an exponent", list(frame("a.png", "{{1e1,2},{3,4}}", "{0,0}")), false},
        {"a rect with a third pair", list(frame("a.png", "{{1,2},{3,4},{5,6}}", "{0,0}")), false},
        {"a comment", list("<!-- art -->" + two), false},
        {"carriage returns", crlf, false},
        {"another metadata key", list(two, "2", "  <key>premultiplied</key>\n  <true/>\n"), false},
        {"another frame key", list(extraKey), false},
        {"rotated as text", list(frame("a.png", "{{1,2},{3,4}}", "{0,0}", "<string>true</string>")), false},
        {"trailing markup", list(two) + "<plist/>", false},
    };
    for (const Case& c : cases) {
        const BothRoads both = readBothWays(c.text);
        EXPECT_EQ(both.taken, c.taken) << c.what;
        EXPECT_TRUE(both.differences.empty()) << c.what << ": " << both.differences.front();
    }
    // The two frames as written, by either road.
    const BothRoads packed = readBothWays(list(two));
    EXPECT_EQ(packed.names.size(), 2u);
}

// The first pixel of a texture as GL holds it.
std::vector<unsigned char> firstPixel(gx::Texture2D* texture)
{
    // glGetTexImage writes the whole level, so the buffer must hold every pixel although only four
    // bytes are returned. With four bytes a pixel, GL's default pack alignment adds no padding to
    // the rows.
    std::vector<unsigned char> pixels(static_cast<size_t>(texture->getPixelsWide() * texture->getPixelsHigh() * 4));
    glBindTexture(GL_TEXTURE_2D, texture->getName());
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    gx::GL::bindTexture2D(0);
    return {pixels.begin(), pixels.begin() + 4};
}

// A page decoded ahead is read when asked for and decoded beside other
// work: what a later addImage, or the next step of a loading in steps, makes
// its texture of is that decoding's image, not the file read again (here
// the file is changed in between to tell the two apart); a page that does
// not decode fails once.
TEST_F(SpriteSheets, PagesDecodedAheadAreTheOnesTheTexturesAreMadeOf)
{
    gx::TextureCache* textures = gx::Director::getInstance()->getTextureCache();
    page("ahead.png", 200, 16, 8);
    textures->decodeAhead("ahead.png");
    // This can follow at once without a race, because decodeAhead has read the file by the time it
    // returns and only the decoding may still be running. Red 200 means that image was used, red
    // 10 a second read.
    page("ahead.png", 10, 16, 8);
    gx::Texture2D* ahead = textures->addImage("ahead.png");
    ASSERT_NE(ahead, nullptr);
    EXPECT_EQ(firstPixel(ahead), (std::vector<unsigned char>{200, 255, 255, 255}));
    textures->decodeAhead("ahead.png");  // cached: nothing more
    EXPECT_EQ(textures->addImage("ahead.png"), ahead);

    write("stepped.plist", sheet(2, "<key>s</key><dict><key>frame</key><string>{{0,0},{4,4}}</string><key>offset</key>"
                                    "<string>{0,0}</string><key>sourceSize</key><string>{4,4}</string></dict>"));
    page("stepped.png", 120, 16, 8);
    SpriteFrameCache::Loading loading("stepped.plist", 10);
    ASSERT_TRUE(_frames->stepLoading(loading));  // the list; the page's decoding begins
    page("stepped.png", 30, 16, 8);
    // The loop has no body because the condition does the work.
    while (_frames->stepLoading(loading)) {
    }
    ASSERT_NE(_frames->getSpriteFrameByName("s"), nullptr);
    EXPECT_EQ(firstPixel(_frames->getSpriteFrameByName("s")->getTexture()),
              (std::vector<unsigned char>{120, 255, 255, 255}));

    write("broken.png", "not a picture");
    // Earlier lines are dropped so that the count below sees only what this page causes.
    forgetLines();
    textures->decodeAhead("broken.png");
    EXPECT_EQ(textures->addImage("broken.png"), nullptr);
    size_t failures = 0;
    for (const std::string& line : lines()) {
        // rfind with position 0 matches only at the start, so this counts the lines that begin
        // with "Image: " and name the page. Two would mean that addImage decoded the file again
        // after the early decoding had failed.
        failures += line.find("broken.png") != std::string::npos && line.rfind("Image: ", 0) == 0 ? 1 : 0;
    }
    EXPECT_EQ(failures, 1u) << "decoded once";
    EXPECT_TRUE(logged("broken.png: cannot decode the image"));
    forgetLines();
}

// A profile's sheets loaded later, a step a frame: the step that begins a
// sheet reads the next one's list, so the next page is decoded meanwhile
// (here changed on disk right after, to tell its decoding from a later
// read), and asking for that next sheet at once finishes it from there. The
// animations come after the last sheet.
TEST_F(SpriteSheets, AProfilesSheetsSteppedReadTheNextListAhead)
{
    const auto frameList = [](const std::string& frame) {
        return sheet(2, "<key>" + frame + "</key><dict><key>frame</key><string>{{0,0},{4,4}}</string><key>offset</key>"
                        "<string>{0,0}</string><key>sourceSize</key><string>{4,4}</string></dict>");
    };
    for (const char* name : {"sa", "sb", "sc"}) {
        write(std::string(name) + ".plist", frameList(std::string(name) + "0.png"));
        page(std::string(name) + ".png", 100);
    }
    // Tabs show the nesting: three sheets, then one animation whose pattern sb#.png matches the
    // single frame sb0.png. The animation therefore depends on the second sheet only.
    write("SteppedTrio.txt", "spritesheets\n\tsa.plist\n\tsb.plist\n\tsc.plist\nanimations\n\tb\n\t\tformat  sb#.png\n");
    Profile* profile = Profile::getWithSheetsLater("SteppedTrio");
    ASSERT_EQ(profile->getPendingSheets(), (std::vector<std::string>{"sa.plist", "sb.plist", "sc.plist"}));
    // This step begins sa and reads ahead for sb, whose page still has red 100 at that moment.
    ASSERT_TRUE(profile->stepPendingSheet());
    page("sb.png", 20);
    EXPECT_EQ(_frames->getSpriteFrameByName("sb0.png"), nullptr);
    // Asks for sb out of turn, while sa is only begun. It has to be complete on return, and it
    // leaves the pending list without disturbing the order of the others.
    ASSERT_TRUE(profile->loadPendingSheet("sb.plist"));
    ASSERT_NE(_frames->getSpriteFrameByName("sb0.png"), nullptr);
    EXPECT_EQ(firstPixel(_frames->getSpriteFrameByName("sb0.png")->getTexture()),
              (std::vector<unsigned char>{100, 255, 255, 255}));
    EXPECT_EQ(profile->getPendingSheets(), (std::vector<std::string>{"sa.plist", "sc.plist"}));
    EXPECT_EQ(profile->getAnimation("b"), nullptr) << "built only after the last sheet";

    while (profile->stepPendingSheet()) {
    }
    EXPECT_TRUE(profile->getPendingSheets().empty());
    EXPECT_NE(_frames->getSpriteFrameByName("sa0.png"), nullptr);
    EXPECT_NE(_frames->getSpriteFrameByName("sc0.png"), nullptr);
    ASSERT_NE(profile->getAnimation("b"), nullptr);
    EXPECT_EQ(profile->getAnimation("b")->getFrames().size(), 1u);
    profile->clear();
    forgetLines();
}

// Frames from a sheet never replace a name already in the cache, while addSpriteFrame called
// directly does. Unused frames are those that nobody but the cache holds.
TEST_F(SpriteSheets, CacheRulesForNamesAndUse)
{
    png("a.png");
    png("b.png");
    const std::string frameA = "<key>same</key><dict><key>frame</key><string>{{0,0},{1,1}}</string></dict>";
    const std::string frameB = "<key>same</key><dict><key>frame</key><string>{{5,5},{2,2}}</string></dict>";
    write("a.plist", sheet(1, frameA));
    write("b.plist", sheet(1, frameB));
    _frames->addSpriteFramesWithFile("a.plist");
    _frames->addSpriteFramesWithFile("b.plist");
    SpriteFrame* first = _frames->getSpriteFrameByName("same");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->getRectInPixels().equals(Rect(0, 0, 1, 1)));  // the first sheet's stays

    gx::Texture2D* texture = first->getTexture();
    SpriteFrame* replacement = SpriteFrame::createWithTexture(texture, Rect(0, 0, 3, 3));
    _frames->addSpriteFrame(replacement, "same");
    EXPECT_EQ(_frames->getSpriteFrameByName("same"), replacement);

    // createWithTexture returns an autoreleased frame, so the pool holds a reference too until it
    // is cleared.
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    auto shown = testsupport::retained(replacement);  // still shown somewhere
    _frames->addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0, 0, 1, 1)), "spare");
    // Needed before the removal: as long as the pool still held "spare", it would count as used
    // and stay. Now only the cache holds it, while "same" is also held by the retained pointer.
    gx::PoolManager::getInstance()->getCurrentPool()->clear();
    _frames->removeUnusedSpriteFrames();
    EXPECT_EQ(_frames->getSpriteFrameByName("same"), replacement);
    EXPECT_EQ(_frames->getSpriteFrameByName("spare"), nullptr);
    // Once frames have been removed as unused, the sheet no longer counts as loaded.
    EXPECT_FALSE(_frames->isSpriteFramesWithFileLoaded("a.plist"));

    // The text is split at each single blank, and a piece that is not a number becomes 0. So "1
    // 2" has an empty piece in the middle and gives 1, 0, 2; an empty text is one empty piece and
    // gives a single 0.
    struct Case {
        const char* text;
        std::vector<int> values;
    } lists[] = {{"1  2", {1, 0, 2}}, {"", {0}}, {"-3 x 7", {-3, 0, 7}}};
    for (const Case& c : lists) {
        EXPECT_EQ(SpriteFrameCache::parseIntegerList(c.text), c.values) << c.text;
    }
}

}  // namespace
