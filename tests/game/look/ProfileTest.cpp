// Asset profiles and the profile component: the cache, loading from files
// and inline trees, and the typed attribute getters.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "entity/Entity.h"
#include "look/Profile.h"
#include "base/ValTree.h"
#include "components/HealthComponent.h"
#include "components/ProfileComponent.h"
#include "look/Kit_sprites.h"
#include "actions/GXAnimation.h"
#include "platform/GXFileUtils.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/AllocationCounter.h"
#include "support/CapturedLog.h"
#include "renderer/GXGeometry.h"
#include "renderer/GXVec2.h"
#include "support/TestSupport.h"

namespace {

// Profile files in a fresh folder that the engine's file access searches.
class ProfileFiles {
public:
    ProfileFiles() : _saved(gx::FileUtils::getInstance()->getSearchPaths())
    {
        // The fresh folder replaces the whole list of search paths, so a profile of the same name
        // among the real assets cannot be picked up by mistake.
        gx::FileUtils::getInstance()->setSearchPaths({_dir.path() + "/"});
    }
    // The old paths are back before the members are destroyed, so the engine is not left searching
    // a folder that is being removed.
    ~ProfileFiles() { gx::FileUtils::getInstance()->setSearchPaths(_saved); }

    // Writing only changes the file. A profile that is already loaded stays in the profile cache,
    // even after this object is gone, so tests need names of their own.
    void write(const std::string& name, const std::string& text) { testsupport::writeFile(_dir.file(name), text); }

private:
    testsupport::TempDir _dir;
    std::vector<std::string> _saved;
};

// An entity template's profile node: the value names the profile, the
// children (when there are any) are the profile itself.
ValTree inlineProfile(const std::string& text)
{
    ValTree tree;
    // Parsing fills a root node whose children are the top-level lines, so the profile line is the
    // root's first child.
    tree.parseData(text);
    return tree.getFirstChild();
}

// The keys speed and size stand there without a value on purpose: the getters have to tell a key
// that is present but empty from one that is absent.
const char kKnight[] =
    "profile  KnightOfTests\n"
    "\tattributes\n"
    "\t\tmove\n"
    "\t\t\tspeed\n"
    "\t\t\tjump  3\n"
    "\t\tshadow\n"
    "\t\t\toffset  3,4\n"
    "\t\t\tsize\n"
    "\t\tbrave  2\n"
    "\t\tweight  2.5\n"
    "\t\tmotto  onward\n"
    "\tbehavior\n"
    "\t\tselect\n";

TEST(Profile, RequestsThatCannotLoadGiveTheClearedBlank)
{
    ProfileFiles files;
    // This file exists and has content, so the blank answer for "Dot.ted" shows that the name is
    // refused because of its dot and not because nothing was found.
    files.write("Dot.ted.txt", "attributes\n\tx  1\n");
    files.write("Empty.txt", "");
    for (const char* name : {"", "Dot.ted", "Empty", "NoSuchKind"}) {
        Profile* profile = Profile::get(name);
        EXPECT_TRUE(profile->empty()) << name;
        // All failed requests share one blank object. Writing to it would change what every other
        // failed request sees.
        EXPECT_EQ(profile, Profile::get("")) << name;
        EXPECT_TRUE(profile->getAttribute("x").isNull()) << name;
        EXPECT_TRUE(profile->getTitle().empty()) << name;
        // Here a failed load gives null, while get turns it into the blank, so only callers of
        // this function need a null check.
        EXPECT_EQ(Profile::profileWithName(name, ValTree()), nullptr) << name;
    }
}

TEST(Profile, LoadsItsFileOnceAndLooksAgainForAMissingOne)
{
    ProfileFiles files;
    // This miss must not be remembered under the name, or the file written next would not be
    // found.
    EXPECT_TRUE(Profile::get("LateKind")->empty());
    files.write("LateKind.txt",
                "attributes\n\thealth\n\t\texplosionsSize  4\n"
                "sounds\n\tloop  Hum.wav\nbehavior\n\tselect\n\t\tmove  s\n"
                "banks\n\tForest\n\tCaves\n");
    Profile* profile = Profile::get("LateKind");
    ASSERT_FALSE(profile->empty());
    EXPECT_EQ(profile->getTitle(), "LateKind");
    EXPECT_EQ(profile->getAttribute("health.explosionsSize").getInt(), 4);
    EXPECT_TRUE(profile->getAttribute("health.missing").isNull());
    EXPECT_EQ(profile->getBehavior().getFirstChild().getKey(), "select");
    EXPECT_EQ(profile->getAttributes().getChild("health").size(), 1);

    files.write("LateKind.txt", "attributes\n\tchanged  1\n");
    EXPECT_EQ(Profile::get("LateKind"), profile) << "a loaded profile is never reloaded";
    EXPECT_TRUE(profile->getAttribute("changed").isNull());
    ValTree other;
    other.parseData("profile  LateKind\n\tattributes\n\t\tother  1\n");
    EXPECT_EQ(Profile::get("LateKind", other.getFirstChild()), profile) << "nor replaced inline";

    int visited = 0;
    // The second argument lists titles to leave out, and the result is the number of profiles
    // visited. Profiles from other tests may be in the cache, so the test compares two counts
    // instead of expecting a fixed number.
    const int count = Profile::forAll([&](Profile& each) { visited += each.getTitle() == "LateKind"; },
                                      {"LateKind"});
    EXPECT_EQ(visited, 0);
    EXPECT_EQ(Profile::forAll([](Profile&) {}), count + 1);
}

// Emptying a cached profile only unloads it: the next request reads it
// again, from its file or from the inline tree it comes with, into the
// object that components already point at.
TEST(Profile, AnEmptiedProfileIsReadAgainWhenNextAsked)
{
    ProfileFiles files;
    files.write("Mothling.txt", "attributes\n\thealth\n\t\thp  2\n");
    Profile* profile = Profile::get("Mothling");
    ASSERT_FALSE(profile->empty());
    profile->clear();
    ASSERT_TRUE(profile->empty());
    // The same address matters here, because components hold plain pointers to the profile and
    // would otherwise keep pointing at the emptied one.
    EXPECT_EQ(Profile::get("Mothling"), profile);
    EXPECT_FALSE(profile->empty());
    EXPECT_EQ(profile->getTitle(), "Mothling");
    EXPECT_EQ(profile->getAttribute("health.hp").getInt(), 2);

    const ValTree knight = inlineProfile(kKnight);
    Profile* inlined = Profile::get("KnightOfTests", knight);
    inlined->clear();
    // The tree has to be passed again: this profile has no file in the folder, so its name alone
    // would not bring the content back.
    EXPECT_EQ(Profile::get("KnightOfTests", knight), inlined);
    EXPECT_EQ(inlined->getTitle(), "KnightOfTests");
    EXPECT_EQ(inlined->getAttribute("shadow.offset").getStr(), "3,4");
}

// Frames named in the engine's frame cache for one test; each frame's rect x
// is its number, so a shown frame tells which one it is.
class ProfileFrames : public ::testing::Test {
protected:
    void add(const std::string& stem, int count)
    {
        for (int i = 0; i < count; ++i) {
            const std::string name = stem + std::to_string(i) + ".png";
            // Numbers start at 0 for each stem, so frames of two stems can share a number. A test
            // that mixes stems cannot tell them apart by it.
            gx::SpriteFrameCache::getInstance()->addSpriteFrame(
                gx::SpriteFrame::create("sheet.png", gx::Rect(static_cast<float>(i), 0, 1, 1)), name);
            _names.push_back(name);
        }
    }
    void TearDown() override
    {
        // Only the frames are removed. Profiles made by a test stay cached together with the
        // animations they built, so each test uses kind names of its own.
        for (const std::string& name : _names) {
            gx::SpriteFrameCache::getInstance()->removeSpriteFrameByName(name);
        }
    }
    // The animations text must be indented by two tabs to land below the animations node. If a
    // loaded profile of this name exists, that one is returned and the text is ignored.
    static Profile* inlineKind(const std::string& name, const std::string& animations)
    {
        ValTree tree;
        tree.parseData("profile  " + name + "\n\tanimations\n" + animations);
        return Profile::get(name, tree.getFirstChild());
    }
    // The frame numbers an animation shows, in order.
    static std::vector<int> numbers(const gx::Animation* animation)
    {
        std::vector<int> shown;
        // A null animation gives an empty list, just like an animation without frames. Callers
        // that care about the difference check for null or call hasAnimation first.
        for (int i = 0; animation != nullptr && i < static_cast<int>(animation->getFrames().size()); ++i) {
            shown.push_back(static_cast<int>(Kit::getSpriteFrame(animation, i)->getRect().origin.x));
        }
        return shown;
    }

private:
    std::vector<std::string> _names;
};

TEST_F(ProfileFrames, BuildsEachAnimationOnceFromItsEntry)
{
    add("PfTen", 10);
    add("PfFour", 4);
    add("PfOne", 1);
    // The frames value is a first and a last number, both inclusive. "2,4" asks for three frames,
    // and "1" alone leaves the end open.
    Profile* kind = inlineKind("FramesKind",
                               "\t\tidle\n\t\t\tformat  PfTen#.png\n"
                               "\t\twalk\n\t\t\tformat  PfTen#.png\n\t\t\tframes  2,4\n\t\t\tdelay  0.001\n"
                               "\t\tshort\n\t\t\tformat  PfFour#.png\n\t\t\tframes  2,4\n\t\t\tdelay  500\n"
                               "\t\tback\n\t\t\tformat  PfFour#.png\n\t\t\treverse  1\n\t\t\tframes  1\n"
                               "\t\tstill\n\t\t\tformat  PfOne0.png\n\t\t\tdelay  0.2\n"
                               "\t\tnothing\n\t\t\tformat  PfMissing#.png\n");
    ASSERT_FALSE(kind->empty());
    struct Case {
        const char* name;
        std::vector<int> frames;
        float delay;
    } cases[] = {
        {"idle", {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 0.1f},  // no delay: 0.1
        {"walk", {2, 3, 4}, 0.01f},                      // a delay clamped up
        {"short", {2, 3}, 120.0f},                       // fewer frames than asked, delay clamped down
        {"back", {3, 2, 1}, 0.1f},                       // from 1 to the end, reversed
        {"still", {0}, 1.0f},                            // one frame lasts at least a second
        {"nothing", {}, 0.1f},
    };
    for (const Case& c : cases) {
        gx::Animation* animation = kind->getAnimation(c.name);
        ASSERT_NE(animation, nullptr) << c.name;
        EXPECT_EQ(numbers(animation), c.frames) << c.name;
        EXPECT_FLOAT_EQ(animation->getDelayPerUnit(), c.delay) << c.name;
        // Since the same object is handed out again, a caller that changed its delay or frames
        // would change them for everyone who shows this kind.
        EXPECT_EQ(kind->getAnimation(c.name), animation) << c.name << ": built once, shared";
        // The duration follows the corrected delay, not the one in the entry: walk lasts 3 * 0.01
        // = 0.03 seconds, and an animation without frames lasts 0.
        EXPECT_FLOAT_EQ(kind->getAnimDuration(c.name), c.delay * static_cast<float>(c.frames.size())) << c.name;
    }
    // The index counts within the animation, not within the family: walk holds frames 2, 3 and 4,
    // so -1 is index 2, which shows frame 4. Index 3 is past the end, although the family has more
    // frames.
    EXPECT_EQ(kind->getSpriteFrame("walk", -1), Kit::getSpriteFrame(kind->getAnimation("walk"), 2));
    EXPECT_EQ(kind->getSpriteFrame("walk", 3), nullptr);
    EXPECT_EQ(kind->getSpriteFrame("run", 0), nullptr);
    EXPECT_EQ(kind->getAnimation(""), nullptr);
    EXPECT_EQ(kind->getAnimDuration("run"), 0.0f);

    // Code that got the blank after a failed request can ask it for animations without a check of
    // its own and gets null or false.
    Profile* blank = Profile::get("");
    EXPECT_EQ(blank->getAnimation("idle"), nullptr);
    EXPECT_EQ(blank->getSpriteFrame("idle", 0), nullptr);
    EXPECT_FALSE(blank->hasAnimation("idle"));
}

TEST_F(ProfileFrames, SkinsFallBackOnlyWhenFetchingAndIndexesClamp)
{
    add("PfSkin", 3);
    add("PfPlain", 2);
    Profile* kind = inlineKind("SkinnedKind",
                               "\t\tidle\n\t\t\tformat  PfPlain#.png\n"
                               "\t\tidle-red\n\t\t\tformat  PfSkin#.png\n");
    // A skin is a suffix joined to the name, its dash included, so "idle" with "-red" is the entry
    // "idle-red".
    EXPECT_EQ(kind->getAnimation("idle", "-red"), kind->getAnimation("idle-red"));
    EXPECT_EQ(kind->getAnimation("idle", "-blue"), kind->getAnimation("idle")) << "fetching falls back";
    EXPECT_EQ(kind->getAnimation("idle", ""), kind->getAnimation("idle"));
    EXPECT_TRUE(kind->hasAnimation("idle", "-red"));
    EXPECT_FALSE(kind->hasAnimation("idle", "-blue")) << "asking does not";
    EXPECT_TRUE(kind->hasAnimation("idle", ""));
    EXPECT_EQ(kind->getSpriteFrame("idle", "-red", -1), Kit::getSpriteFrame(kind->getAnimation("idle-red"), 2));
    // The duration falls back as fetching does: there is no blue skin, so it is the 2 plain frames
    // of 0.1 seconds each.
    EXPECT_FLOAT_EQ(kind->getAnimDuration("idle", "-blue"), 0.2f);
    // An entry with a single format has just index 0. As with skins, asking about another index
    // gives false, while fetching it clamps to one that exists.
    EXPECT_TRUE(kind->hasAnimation("idle", 0));
    EXPECT_FALSE(kind->hasAnimation("idle", 1));

    // The captured code runs in a child process, where a failed expectation would not reach this
    // test. It writes a line to the log instead, and the parent looks for that line.
    const std::string log = gametest::capturedLog([&] {
        if (kind->getAnimation("idle", 3) != kind->getAnimation("idle")) {
            Kit::log("wrong animation");
        }
        (void)kind->getAnimation("idle", 0);
    });
    EXPECT_NE(log.find("Animation 'idle.3' clamped to index 0 for profile 'SkinnedKind'"), std::string::npos) << log;
    EXPECT_EQ(log.find("wrong animation"), std::string::npos) << log;
    EXPECT_EQ(log.find("idle.0"), std::string::npos) << "an index in range is not logged";
}

TEST_F(ProfileFrames, SkinnedNamesAreFoundAsTheJoinedName)
{
    add("PfJoin", 1);
    // The names are prefixes of one another, so a search that compares only the beginning, or
    // stops too early, would find the wrong one. The entry "-red" is what an empty name with that
    // skin has to find.
    Profile* kind = inlineKind("JoinedKind",
                               "\t\tid\n\t\t\tformat  PfJoin0.png\n"
                               "\t\tidle\n\t\t\tformat  PfJoin0.png\n"
                               "\t\tidle-r\n\t\t\tformat  PfJoin0.png\n"
                               "\t\tidle-red\n\t\t\tformat  PfJoin0.png\n"
                               "\t\tidle-redder\n\t\t\tformat  PfJoin0.png\n"
                               "\t\t-red\n\t\t\tformat  PfJoin0.png\n");
    ASSERT_FALSE(kind->empty());
    // Every split of each probe into a name and a non-empty skin finds what
    // the whole probe names; fetching falls back to the name part alone.
    for (const std::string probe : {"idle-red", "idle-re", "idle-redx", "idle-redder", "idle-r", "idle", "id",
                                    "i", "idle-blue", "idlf", "-red", "zz"}) {
        // The cut stops before the end, so the skin part is never empty, while the name part is
        // empty at cut 0.
        for (size_t cut = 0; cut < probe.size(); ++cut) {
            const std::string name = probe.substr(0, cut);
            const std::string skin = probe.substr(cut);
            EXPECT_EQ(kind->hasAnimation(name, skin), kind->hasAnimation(probe)) << name << " + " << skin;
            gx::Animation* whole = kind->getAnimation(probe);
            // For "idle-redx" the whole name is absent. Cut after "idle" it falls back to "idle",
            // and cut before the "x" it falls back to "idle-red". Cut inside "idle" after "idl",
            // it gives null.
            EXPECT_EQ(kind->getAnimation(name, skin), whole != nullptr ? whole : kind->getAnimation(name))
                << name << " + " << skin;
        }
    }
}

TEST_F(ProfileFrames, CachedAndSkinnedLookUpsAllocateNothing)
{
    add("PfCharge", 2);
    Profile* kind = inlineKind("AllocKnight", "\t\tchargeAttack\n\t\t\tformat  PfCharge#.png\n"
                                              "\t\tchargeAttack-sword\n\t\t\tformat  PfCharge1.png\n");
    const std::string title = "AllocKnight";
    const std::string name = "chargeAttack";  // 12 characters
    const std::string skin = "-sword";        // 6: joined, past a short string
    const std::string other = "-spear";
    // These first fetches also build both animations, which allocates. They have to come before
    // the counting, or the loop would be charged for building.
    ASSERT_EQ(Profile::get(title), kind);
    ASSERT_NE(kind->getAnimation(name, skin), kind->getAnimation(name));
    // The skip comes after the assertions above, so those still run in builds that do not count
    // allocations.
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    gx::Animation* const skinned = kind->getAnimation(name, skin);
    gx::Animation* const plain = kind->getAnimation(name);
    int right = 0;
    // Counting starts where this object is made, so the strings and the expected pointers have to
    // be ready by now. A std::string created inside the loop could add allocations of its own.
    const testsupport::AllocationCount count;
    for (int i = 0; i < 100; ++i) {
        // Results are summed instead of asserted, so the loop holds nothing but the look-ups being
        // measured. Five right answers in each of 100 passes make 500.
        right += Profile::get(title) == kind;
        right += kind->getAnimation(name, skin) == skinned;
        right += kind->getAnimation(name, other) == plain;
        right += kind->hasAnimation(name, skin);
        right += !kind->hasAnimation(name, other);
    }
    EXPECT_EQ(count.allocations(), 0u);
    EXPECT_EQ(right, 500);
}

TEST_F(ProfileFrames, BrokenFilesLoadWhatTheyHold)
{
    ProfileFiles files;
    // There are just frames 0 to 2, so the row that asks for 1 to 7 ends at 2, and "1," with its
    // last number cut off runs from 1 to the end.
    add("PfCut", 3);
    struct Case {
        const char* name;
        const char* text;
        const char* motto;      // the attribute "motto" as loaded
        const char* animation;
        std::vector<int> frames;
        const char* sheet;      // the one sheet the file names, or none
    } cases[] = {
        // Cut in the middle of a value, of a key, after a list's comma and
        // after an indent: what came before the cut is there.
        {"CutValueKind", "animations\n\tidle\n\t\tformat  PfCut#.png\nattributes\n\tmotto  onw", "onw", "idle",
         {0, 1, 2}, ""},
        {"CutKeyKind", "attributes\n\tmotto  on\nanimations\n\tidle\n\t\tformat  PfCut#.png\n\t\tdel", "on", "idle",
         {0, 1, 2}, ""},
        {"CutListKind", "attributes\n\tmotto  x\nanimations\n\twalk\n\t\tformat  PfCut#.png\n\t\tframes  1,", "x",
         "walk", {1, 2}, ""},
        {"CutIndentKind", "attributes\n\tmotto  y\nanimations\n\twalk\n\t\tformat  PfCut#.png\n\t\t", "y", "walk",
         {0, 1, 2}, ""},
        // A sheet that is not there: the animations that wanted its frames
        // stay empty, or end where the frames already cached end.
        {"SheetlessKind", "spritesheets\n\tNoSuchSheet.plist\nattributes\n\tmotto  z\n"
                          "animations\n\tidle\n\t\tformat  PfFromSheet#.png\n",
         "z", "idle", {}, "NoSuchSheet.plist"},
        {"HalfSheetKind", "spritesheets\n\tNoSuchSheetEither.plist\nattributes\n\tmotto  w\n"
                          "animations\n\twalk\n\t\tformat  PfCut#.png\n\t\tframes  1,7\n",
         "w", "walk", {1, 2}, "NoSuchSheetEither.plist"},
    };
    std::vector<std::string> sheets;
    for (const Case& c : cases) {
        files.write(std::string(c.name) + ".txt", c.text);
        if (c.sheet[0] != '\0') {
            // The names are collected in the order of the rows, which is also the order of the
            // requests below, so the log lines can be compared one by one.
            sheets.push_back(c.sheet);
        }
    }
    // The first requests, in a child, tell what loading logs: the sheet
    // loader's own line for each missing sheet, and nothing else.
    const std::string log = gametest::capturedLog([&] {
        // What the child loads stays in the child. The parent's cache is untouched, so the
        // requests further down read the same files again and check their content.
        for (const Case& c : cases) {
            (void)Profile::get(c.name);
        }
    });
    std::vector<std::string> lines;
    // Text after the last newline is not collected, so a log that ends with a newline gives no
    // extra empty line.
    for (size_t start = 0, end; (end = log.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(log.substr(start, end - start));
    }
    // This has to stop the test on a mismatch, because the loop below uses the line's index to
    // read from sheets.
    ASSERT_EQ(lines.size(), sheets.size()) << log;
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].rfind('[', 0), 0u) << lines[i];
        // The text inside the brackets and after the comma is left open. The comma itself makes
        // sure that the sheet's name ends there.
        EXPECT_NE(lines[i].find("] Loaded spritesheet " + sheets[i] + ", "), std::string::npos) << lines[i];
    }
    for (const Case& c : cases) {
        Profile* profile = Profile::get(c.name);
        ASSERT_FALSE(profile->empty()) << c.name;
        EXPECT_EQ(profile->getAttribute("motto").getStr(), c.motto) << c.name;
        // Even an animation without frames counts as present, because its entry exists. This also
        // rules out null before numbers is called, which would hide it as an empty list.
        ASSERT_TRUE(profile->hasAnimation(c.animation)) << c.name;
        EXPECT_EQ(numbers(profile->getAnimation(c.animation)), c.frames) << c.name;
    }
}

TEST(ProfileComponent, ReadsTypedAttributesWithDefaults)
{
    // Another test may have cached this profile already. That does no harm, as both use the same
    // text, so the order of the tests does not matter.
    const ProfileComponent knight(inlineProfile(kKnight));
    ASSERT_TRUE(knight.full());
    EXPECT_EQ(knight.profile->getTitle(), "KnightOfTests");
    EXPECT_EQ(knight.getInt("move.jump", 7), 3);
    EXPECT_EQ(knight.getInt("move.run", 7), 7);
    // The default stands in for an absent key only. A key without a value is read as 0, 0.0, false
    // or an empty string, while the vector and size getters below do use their default.
    EXPECT_EQ(knight.getInt("move.speed", 7), 0) << "present but empty";
    EXPECT_EQ(knight.getFloat("weight", 1.0f), 2.5f);
    EXPECT_EQ(knight.getFloat("move.speed", 1.0f), 0.0f);
    // The value is 2, so a number other than 1 also counts as true.
    EXPECT_TRUE(knight.getBool("brave", false));
    EXPECT_FALSE(knight.getBool("move.speed", true));
    EXPECT_TRUE(knight.getBool("coward", true));
    EXPECT_EQ(knight.getString("motto", "none"), "onward");
    EXPECT_EQ(knight.getString("move.speed", "none"), "");
    EXPECT_EQ(knight.getString("slogan", "none"), "none");
    EXPECT_EQ(knight.getVec2("shadow.offset", gx::Vec2(1, 2)), gx::Vec2(3, 4));
    EXPECT_EQ(knight.getVec2("shadow.size", gx::Vec2(1, 2)), gx::Vec2(1, 2)) << "empty text: the default";
    // Sizes are read from the same "a,b" text as vectors, so one attribute can serve both getters.
    EXPECT_TRUE(knight.getSize("shadow.offset", gx::Size(1, 2)).equals(gx::Size(3, 4)));
    EXPECT_TRUE(knight.getSize("shadow.size", gx::Size(1, 2)).equals(gx::Size(1, 2)));

    // A component without a profile gives the caller's default for each typed getter tried here,
    // so callers need not ask whether it is empty first.
    const ProfileComponent blank;
    EXPECT_TRUE(blank.empty());
    EXPECT_EQ(blank.getInt("move.jump", 7), 7);
    EXPECT_EQ(blank.getString("motto", "none"), "none");
    EXPECT_TRUE(blank.getBool("brave", true));
    EXPECT_EQ(blank.getFloat("weight", 1.5f), 1.5f);
}

TEST(ProfileComponent, CountsAndListsTheLivingOfAKind)
{
    // The counts below run over all entities, so those left by an earlier test have to go first.
    Entity::dealloc();
    const ValTree node = inlineProfile(kKnight);
    std::vector<uint32_t> knights;
    for (int i = 0; i < 3; ++i) {
        knights.push_back(Entity::create());
        Entity::addComponent(ProfileComponent::cid, knights.back(), new ProfileComponent(node));
    }
    // This knight has 0 health and the next one 3, while the first has no health component at all.
    // That covers the three cases which the list of the living has to tell apart.
    Entity::addComponent(HealthComponent::cid, knights[1], new HealthComponent(0, 8, 0, 0, 0));
    Entity::addComponent(HealthComponent::cid, knights[2], new HealthComponent(3, 8, 0, 0, 0));
    Entity::addComponent(ProfileComponent::cid, Entity::create(), new ProfileComponent(""));

    // The count includes the knight with 0 health, whereas getEids leaves it out, so the two can
    // differ for the same kind.
    EXPECT_EQ(ProfileComponent::count("KnightOfTests"), 3u);
    // An entity with a blank profile exists, yet an empty title matches nothing. The next check
    // shows that a title has to match as a whole and not just at its beginning.
    EXPECT_EQ(ProfileComponent::count(""), 0u);
    EXPECT_EQ(ProfileComponent::count("Knight"), 0u);
    // The 42 is there to show that getEids appends and keeps what the list held. A caller that
    // reuses a list has to clear it first.
    std::vector<uint32_t> living{42};
    ProfileComponent::getEids(living, "KnightOfTests");
    EXPECT_EQ(living, (std::vector<uint32_t>{42, knights[0], knights[2]}));
    ProfileComponent::getEids(living, "");
    EXPECT_EQ(living.size(), 3u);
    Entity::dealloc();
}

}  // namespace
