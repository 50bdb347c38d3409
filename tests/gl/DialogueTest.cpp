// Speech boxes, letterbox bars and the hold-to-skip label on a real play
// scene: the game's own fonts from the built archive, its interface art,
// the world drawn through the play scene's buffer into a 420 x 240 window,
// and both clocks stepped by hand so that a reveal can be followed letter by
// letter. Voices are read from the sound layer's call log.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "GameArt.h"
#include "PlayScene.h"
#include "PixelWindow.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/Kit_parse.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/Kit_text.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "components/DialogueComponent.h"
#include "components/DoorComponent.h"
#include "components/HealthComponent.h"
#include "components/InputComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "fmod/FmodStandIn.h"
#include "flow/Flux.h"
#include "flow/StoryActions.h"
#include "front/PreviewLayer.h"
#include "fx/Anims.h"
#include "fx/Lens.h"
#include "halvaron_assets/ArtSource.h"
#include "halvaron_assets/SheetPacker.h"
#include "look/Kit_display.h"
#include "look/Kit_labels.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "platform/GXFileUtils.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "play/Game_testing.h"
#include "play/Tick.h"
#include "play/Tick_testing.h"
#include "renderer/GXAffineTransform.h"
#include "renderer/GXFrameBuffer.h"
#include "runtime/GXDirector.h"
#include "runtime/GXEventCustom.h"
#include "runtime/GXEventDispatcher.h"
#include "runtime/GXScheduler.h"
#include "scene/GXLayer.h"
#include "scene/GXScene.h"
#include "scene/GXSpriteFrameCache.h"
#include "services/Kit_sound.h"
#include "support/AllocationCounter.h"
#include "support/HandClock.h"
#include "support/SceneOnlyDrive.h"
#include "support/TestSupport.h"
#include "systems/InputSystem.h"
#include "systems/RenderSystem.h"
#include "systems/StorySystem.h"
#include "systems/StorySystem_testing.h"
#include "world/Blocks.h"
#include "world/World.h"
#include "world/World_testing.h"
#include "game/AreaTestSupport.h"
#include "text/GXFontFNT.h"
#include "text/GXLabel.h"

namespace {

constexpr int kWidth = 420;
constexpr int kHeight = 240;
const gx::Color3B kBoxColor(30, 60, 200);

class Dialogue : public gltest::GLFixture {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        ASSERT_NE(openAttached(kWidth, kHeight), nullptr);
        gltest::keepGLDriverLoaded();
        gx::GL::invalidateStateCache();
        forgetLines();
        Kit::setFramebufferSize(gx::Size(0, 0));
        Kit::setCameraFlag(static_cast<uint16_t>(1));
        gltest::unpackFonts(_dir.path());
        loadInterfaceSheet();
        _paths = gx::FileUtils::getInstance()->getSearchPaths();
        gx::FileUtils::getInstance()->setSearchPaths({_dir.path() + "/"});
        gx::FileUtils::getInstance()->purgeCachedEntries();
        testsupport::fakeNow = 0.5;
        Kit::setTimeSource(&testsupport::fakeClock);
        gx::Director::setClock(&testsupport::fakeDirectorClock);
        tickDrive() = testsupport::sceneOnly(true);

        // One buffer: the world's picture goes straight to the window.
        Game::setIntSetting("graphicsPerformance", 1);
        ASSERT_GT(Game::cacheShaders(true), 0);
        ASSERT_TRUE(GameScene::createScene(0));
        ASSERT_EQ(GameScene::getLastCameraFlag(), 2);
        _scene = gx::Scene::create();
        Tick::scheduleUpdate(_scene);
        gx::Director::getInstance()->runWithScene(_scene);
        _scene->addChild(GameScene::getMainScene());
        run(0.1);
    }
    void TearDown() override
    {
        GameScene::clearScene();
        GameScene::onExit();
        DialogueComponent::activeEids.clear();
        Entity::destroyAll();
        gltest::forgetPlayState();
        gx::FontFNT::purgeCachedData();
        gx::FileUtils::getInstance()->setSearchPaths(_paths);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        GLFixture::TearDown();
    }

    // Frames of frame seconds each, for the given seconds.
    void run(double seconds, double frame = 1.0 / 60)
    {
        for (double t = 0; t < seconds - 1e-9; t += frame) {
            testsupport::fakeNow += frame;
            gx::Director::getInstance()->mainLoop();
        }
    }

    // A speaker of that box type standing in the world, with three voices
    // of its own.
    uint32_t speaker(const std::string& name, int type, const FontDesc& font = kFont)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
        auto* position = new PositionComponent();
        position->pos = V3f(200, 100, 0);
        Entity::addComponent(PositionComponent::cid, eid, position);
        auto* box = new DialogueComponent();
        box->active = true;
        box->font = font;
        box->textColor = gx::Color3B::WHITE;
        box->boxColor = kBoxColor;
        box->type = type;
        box->sounds = {"VoiceLow.wav", "VoiceAccent.wav", "VoiceLast.wav"};
        Entity::addComponent(DialogueComponent::cid, eid, box);
        return eid;
    }
    static DialogueComponent& box(uint32_t eid) { return Entity::getWritable<DialogueComponent>(eid); }
    static gx::Label* text(uint32_t eid) { return static_cast<gx::Label*>(box(eid).textLabel); }
    static int opacity(uint32_t eid, int letter)
    {
        gx::Sprite* sprite = text(eid)->getLetter(letter);
        return sprite == nullptr ? -1 : sprite->getOpacity();
    }

    // A tenth of a second of silence under each name, and the sound layer
    // started on its own clock with its call log recording.
    void startSounds(const std::vector<std::string>& names)
    {
        testsupport::writeFile(_dir.file("silence.raw"), std::string(22050 / 10 * 2, '\0'));
        for (const std::string& name : names) {
            ASSERT_EQ(testsupport::runCommand("oggenc -Q -r -B 16 -C 1 -R 22050 -o '" + _dir.file(name + ".ogg") +
                                              "' '" + _dir.file("silence.raw") + "'"),
                      0);
        }
        FMOD::StandIn::reset();
        FMOD::StandIn::allowDevice(false);
        FMOD::StandIn::useManualClock(true);
        Kit::startSoundEngine();
        FMOD::StandIn::recordCalls(true);
    }
    // How often the sound layer was asked to play a sound of that name.
    static int playedCount(const std::string& name)
    {
        int n = 0;
        for (const std::string& call : FMOD::StandIn::calls()) {
            n += call.rfind("System::playSound " + name, 0) == 0 ? 1 : 0;
        }
        return n;
    }

    // The window's pixels of the next frame, bottom row first.
    std::vector<unsigned char> nextFrame()
    {
        std::vector<unsigned char> pixels(kWidth * kHeight * 4);
        auto* dispatcher = gx::Director::getInstance()->getEventDispatcher();
        auto* listener = dispatcher->addCustomEventListener(gx::Director::EVENT_AFTER_DRAW, [&pixels](gx::EventCustom*) {
            gx::experimental::FrameBuffer::applyDefaultFBO();
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        });
        testsupport::fakeNow += 1.0 / 60;
        gx::Director::getInstance()->mainLoop();
        dispatcher->removeEventListener(listener);
        return pixels;
    }
    // Pixels brighter than 200 in every channel within x0..x1 of rows y0..y1.
    static int countWhite(const std::vector<unsigned char>& pixels, int x0, int x1, int y0, int y1)
    {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, kHeight); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x) {
                const unsigned char* p = &pixels[static_cast<size_t>((y * kWidth + x) * 4)];
                n += p[0] > 200 && p[1] > 200 && p[2] > 200 ? 1 : 0;
            }
        }
        return n;
    }

    gx::Scene* _scene = nullptr;
    testsupport::TempDir _dir;

private:
    void loadInterfaceSheet()
    {
        gltest::packArtFiles(_dir.path(), "Hud",
                             {"Hud/Basics.art", "Hud/Interface.art", "Hud/Notices.art", "Buttons/Pads.art"}, true);
    }

    std::vector<std::string> _paths;
};

TEST_F(Dialogue, ALineFindsItsSpeakerWrapsAndTellsHowLongItStays)
{
    const uint32_t voz = speaker("Voz", Anims::kDialogueWords);
    const uint32_t screen = speaker("Screen", Anims::kDialogueFull);
    const struct {
        const char* line;
        bool modal;
        uint32_t eid;
        const char* shown;
        float seconds;
    } cases[] = {
        // 0.05 to start, 0.027 a unit, 0.3 more for the full stop; a modal
        // line's empty last line (the prompt's) is one more unit.
        {"Voz: Hi   there.", false, voz, "Hi there.", 1.593f},
        {"Voz: Hi there.", true, voz, "Hi there.\n", 0.620f},
        {"Hi there.", false, voz, "Hi there.", 1.593f},  // the first named entity
        // A full box: 0.3 to start, 0.045 a unit, no prompt line.
        {"Screen: Hi there.", true, screen, "Hi there.", 0.3f + 9 * 0.045f + 0.3f},
        {"Voz: abcdefghi abcdefghi abc", false, voz, "abcdefghi abcdefghi\nabc", 0.05f + 23 * 0.027f + 1},
        {"Nobody: Hi.", true, 0, "", 0},
        {"Voz:    ", true, 0, "", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const size_t spoken = DialogueComponent::activeEids.size();
        EXPECT_NEAR(Anims::dialogue(c.line, c.modal), c.seconds, 1e-3);
        if (c.eid == 0) {
            EXPECT_EQ(DialogueComponent::activeEids.size(), spoken) << "nobody spoke";
            continue;
        }
        ASSERT_EQ(DialogueComponent::activeEids.back(), c.eid);
        EXPECT_EQ(text(c.eid)->getString(), c.shown);
        EXPECT_EQ(box(c.eid).prompt != nullptr, c.modal && c.eid == voz);
    }
}

// A character beside the hero speaks: its box stands over its head, follows
// it halfway each frame, and turns under it near the top of the area.
TEST_F(Dialogue, TheBoxStandsOverItsSpeakerAndGlidesAfterIt)
{
    worldstate::world.areas.clear();
    gametest::addArea(V3i(0, 0, 1));
    World::setPos(V3i(0, 0, 1));
    const uint32_t voz = speaker("Voz", Anims::kDialogueWords);
    box(voz).height = 30;
    auto* render = new RenderComponent();
    render->sprite = new Sprite();
    render->sprite->setPosition(150, 80);
    GameScene::getMainLayer()->addChild(render->sprite);
    Entity::addComponent(RenderComponent::cid, voz, render);
    System::Ent ent(voz);

    ASSERT_GT(Anims::dialogue("Voz: Hi there.", true), 0);
    StorySystem::moveDialogue(ent, false);
    gx::Node* layer = box(voz).layer;
    const float w = layer->getContentSize().width;
    EXPECT_EQ(layer->getPosition(), gx::Vec2(std::round(150 - w / 2), 110)) << "30 over the speaker";
    auto* pointer = static_cast<gx::Sprite*>(box(voz).pointer);
    EXPECT_FALSE(pointer->isFlippedY());
    EXPECT_NEAR(pointer->getPositionX(), w / 2, 1);

    run(0.3);
    const std::vector<unsigned char> pixels = nextFrame();
    auto blue = [&pixels](int y0, int y1) {
        int n = 0;
        for (int y = y0; y < y1; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const unsigned char* p = &pixels[static_cast<size_t>((y * kWidth + x) * 4)];
                n += p[2] > 100 && p[2] > p[0] + 40 ? 1 : 0;
            }
        }
        return n;
    };
    EXPECT_GT(blue(111, 140), 500) << "the box over the speaker";
    EXPECT_GT(blue(104, 110), 0) << "its pointer down to the speaker";
    EXPECT_EQ(blue(0, 100), 0) << "nothing of it at the speaker or below";

    render->sprite->setPosition(250, 80);
    StorySystem::moveDialogue(ent, false);
    EXPECT_EQ(layer->getPositionX(), std::round(200 - w / 2)) << "half way after its speaker";

    render->sprite->setPosition(250, 250);  // above 0.65 of the area's 320
    for (int i = 0; i < 12; ++i) {
        StorySystem::moveDialogue(ent, false);
    }
    const float h = layer->getContentSize().height;
    EXPECT_NEAR(layer->getPositionY(), 250 - h - pointer->getContentSize().height, 1) << "under the speaker";
    EXPECT_TRUE(pointer->isFlippedY()) << "pointing up";
    EXPECT_EQ(pointer->getAnchorPoint(), gx::Vec2(0.5f, 0));
    EXPECT_EQ(pointer->getPositionY(), std::round(h));
}

TEST_F(Dialogue, WordsAppearAtTheirSpaceWithTheirVoicesAndAPressCompletesThem)
{
    startSounds({"VoiceLow", "VoiceAccent", "VoiceLast"});

    const uint32_t voz = speaker("Voz", Anims::kDialogueWords);
    ASSERT_NEAR(Anims::dialogue("Voz: Hi there.", true), 0.620f, 1e-3);
    ASSERT_NE(text(voz)->getLetter(0), nullptr);
    for (int i : {0, 1, 3, 8}) {
        EXPECT_EQ(opacity(voz, i), 0) << "hidden at first: " << i;
    }
    std::vector<unsigned char> before = nextFrame();
    run(0.06);
    EXPECT_EQ(opacity(voz, 0), 255);
    EXPECT_EQ(opacity(voz, 1), 255);
    EXPECT_EQ(opacity(voz, 3), 0) << "the second word waits for 0.104 s";
    const std::vector<unsigned char> first = nextFrame();
    run(0.1);
    EXPECT_EQ(opacity(voz, 3), 255);
    EXPECT_EQ(opacity(voz, 8), 255) << "the whole word at once";
    const std::vector<unsigned char> both = nextFrame();
    ASSERT_NE(box(voz).prompt, nullptr);
    EXPECT_FALSE(box(voz).prompt->isVisible()) << "the prompt waits for 0.3 s at least";
    EXPECT_EQ(static_cast<Sprite*>(box(voz).prompt)->getShownFrame(),
              gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("HudKeyboardKeySmall.png"))
        << "the key cap of the confirm button";

    // The box stands at the world's origin until the story places it: its
    // text is the white there.
    const int inkBefore = countWhite(before, 0, 120, 0, 60);
    const int inkFirst = countWhite(first, 0, 120, 0, 60);
    const int inkBoth = countWhite(both, 0, 120, 0, 60);
    EXPECT_EQ(inkBefore, 0);
    EXPECT_GT(inkFirst, 10) << "Hi";
    EXPECT_GT(inkBoth, inkFirst + 10) << "there.";
    const auto right = static_cast<int>(box(voz).layer->getContentSize().width);
    EXPECT_EQ(countWhite(both, right - 3, right + 20, 0, 60), 0) << "the last letter stays inside its box";

    std::vector<std::string> voices;
    for (const std::string& call : FMOD::StandIn::calls()) {
        if (call.rfind("System::playSound Voice", 0) == 0) {
            voices.push_back(call.substr(18, call.find(' ', 18) - 18));
        }
    }
    // H and i speak together, and the sound layer takes that as one.
    EXPECT_EQ(voices, (std::vector<std::string>{"VoiceLow.ogg", "VoiceLast.ogg"}));
    EXPECT_EQ(box(voz).soundCount, 3) << "H, i, and only the first letter of the last word";

    EXPECT_TRUE(Anims::finishDialogue(voz)) << "the prompt was still to come: the press only completed the line";
    EXPECT_EQ(box(voz).prompt->getOpacity(), 255);
    EXPECT_TRUE(box(voz).prompt->isVisible());
    EXPECT_FALSE(Anims::finishDialogue(voz)) << "all shown: the next press goes on";
    Kit::endSoundEngine();
    FMOD::StandIn::reset();
}

// Everything a reveal needs is made when the box opens, the speaker's
// voices read in with it (in the background: the count begins once they
// have landed, as their reading is not the frames'): no frame of the reveal
// takes from the heap, those in which a voice starts included (a load, or a
// sound layer that builds a path or a table entry per play, fails it).
TEST_F(Dialogue, RevealFramesAllocateNothing)
{
    if (!testsupport::countingAllocations()) {
        GTEST_SKIP() << "allocations are counted in the sanitized build only";
    }
    startSounds({"VoiceLow", "VoiceAccent", "VoiceLast"});
    const uint32_t voz = speaker("Voz", Anims::kDialogueWords);
    const std::string line = "Voz: The river bends twice before the old mill, and the ferry waits on the far side.";
    const float reveal = Anims::dialogue(line, true);
    ASSERT_GT(reveal, 1.0f);
    // The call log is the test's and allocates a line per call. Voices are
    // seen as channels instead: on the layer's hand clock none plays out.
    FMOD::StandIn::recordCalls(false);
    ASSERT_TRUE(FMOD::StandIn::channels().empty());
    FMOD::StandIn::advanceClock(0);  // the voices' reads land
    gx::Scheduler* scheduler = gx::Director::getInstance()->getScheduler();
    scheduler->update(1.0f / 60);  // the first frame starts every letter's actions
    size_t madeQuiet = 0;
    size_t madeVoiced = 0;
    int quiet = 0;
    int voiced = 0;
    for (float t = 1.0f / 60; t < reveal + 0.5f; t += 1.0f / 60) {
        const size_t playing = FMOD::StandIn::channels().size();
        const testsupport::AllocationCount count;
        testsupport::fakeNow += 1.0 / 60;
        scheduler->update(1.0f / 60);
        const size_t made = count.allocations();
        if (FMOD::StandIn::channels().size() > playing) {
            madeVoiced += made;
            ++voiced;
        } else {
            madeQuiet += made;
            ++quiet;
        }
    }
    EXPECT_EQ(madeQuiet, 0u) << "over " << quiet << " frames without a voice";
    EXPECT_EQ(madeVoiced, 0u) << "over " << voiced << " frames in which a voice started";
    EXPECT_GT(quiet, 60);
    EXPECT_GE(voiced, 8) << "a voice for most words";
    EXPECT_GE(box(voz).soundCount, 10);
    int low = 0;
    for (const FMOD::StandIn::ChannelState& channel : FMOD::StandIn::channels()) {
        low += channel.sound == "VoiceLow.ogg" ? 1 : 0;
    }
    EXPECT_GE(low, 3);
    const std::string shownText = text(voz)->getString();
    EXPECT_EQ(opacity(voz, static_cast<int>(shownText.rfind('.'))), 255) << "the reveal ran to its end";
    Kit::endSoundEngine();
    FMOD::StandIn::reset();
}

TEST_F(Dialogue, APressDuringAJapaneseLineShowsEveryLetter)
{
    const uint32_t voz = speaker("Voz", Anims::kDialogueTerminal, kFontSetUme24[0]);
    // Latin letters after kana: a walk by bytes would lose count of them.
    const std::string line = "こんにちは せかい a b c d";
    ASSERT_GT(Anims::dialogue("Voz: " + line, false), 0.5f);
    std::u16string units;
    Kit::widen(line, units);
    int letters = 0;
    for (size_t i = 0; i < units.size(); ++i) {
        letters += units[i] != u' ' && text(voz)->getLetter(static_cast<int>(i)) != nullptr ? 1 : 0;
    }
    ASSERT_EQ(letters, 12) << "every letter has its glyph";
    run(0.15);
    EXPECT_EQ(opacity(voz, 0), 255) << "letter by letter: the first is in";
    EXPECT_EQ(opacity(voz, 16), 0) << "the last is not";
    EXPECT_TRUE(Anims::finishDialogue(voz));
    for (size_t i = 0; i < units.size(); ++i) {
        if (units[i] != u' ') {
            EXPECT_EQ(opacity(voz, static_cast<int>(i)), 255) << i;
        }
    }
    EXPECT_FALSE(Anims::finishDialogue(voz));
}

// A shipped translation's speech line in its language's font set, as the
// game shows it: every letter of the wrapped text has a glyph, and each
// glyph leaves white ink on the window inside its own rectangle, within the
// box. The default fonts hold no kana, so the set is what draws Japanese.
class TranslatedDialogue : public Dialogue {
protected:
    void drawsEveryLetter(const std::string& code, const std::string& key, const std::string& accented = "")
    {
        ValTree strings;
        ASSERT_TRUE(strings.parseData(
            testsupport::readFile(std::string(HALVARON_SOURCE_DIR) + "/assets/data/Strings-" + code + ".txt")));
        const std::string line = strings.getChild(key).getStr();
        ASSERT_EQ(line.rfind("Voz: ", 0), 0u) << line;
        const auto set = kLanguageFonts->find(code);
        const FontSet& fonts = *(set != kLanguageFonts->end() ? set->second : kLanguageFonts->at("default"));
        const uint32_t voz = speaker("Voz", Anims::kDialogueWords, fonts[0]);
        ASSERT_GT(Anims::dialogue(line, false), 0.5f);
        EXPECT_TRUE(Anims::finishDialogue(voz));
        run(0.2);
        const std::vector<unsigned char> pixels = nextFrame();

        std::u16string units;
        Kit::widen(text(voz)->getString(), units);
        std::u16string wanted;
        Kit::widen(accented, wanted);
        for (char16_t letter : wanted) {
            EXPECT_NE(units.find(letter), std::u16string::npos)
                << "the line shown lacks U+" << std::hex << int(letter);
        }
        const gx::Rect boxRect =
            gx::RectApplyTransform(gx::Rect(gx::Vec2::ZERO, box(voz).layer->getContentSize()),
                                   box(voz).layer->getNodeToWorldTransform());
        int letters = 0;
        for (size_t i = 0; i < units.size(); ++i) {
            if (units[i] == u' ' || units[i] == u'\n' || units[i] == u'\u00a0') {
                continue;
            }
            gx::Sprite* glyph = text(voz)->getLetter(static_cast<int>(i));
            ASSERT_NE(glyph, nullptr) << "no glyph for letter " << i << " U+" << std::hex << int(units[i]);
            const gx::Rect at = gx::RectApplyTransform(glyph->getBoundingBox(),
                                                       glyph->getParent()->getNodeToWorldTransform());
            const int x0 = static_cast<int>(std::floor(at.getMinX()));
            const int x1 = static_cast<int>(std::ceil(at.getMaxX()));
            const int y0 = static_cast<int>(std::floor(at.getMinY()));
            const int y1 = static_cast<int>(std::ceil(at.getMaxY()));
            EXPECT_GT(countWhite(pixels, x0, x1, y0, y1), 0)
                << "letter " << i << " U+" << std::hex << int(units[i]) << " drew no ink";
            EXPECT_TRUE(boxRect.containsPoint(gx::Vec2(at.getMidX(), at.getMidY())))
                << "letter " << i << " outside its box";
            ++letters;
        }
        EXPECT_GT(letters, 8);
        Entity::destroyNow(voz);
    }
};

TEST_F(TranslatedDialogue, ARussianLineDrawsInTheCyrillicSet)
{
    drawsEveryLetter("ru", "story-bossRoom1");
}

TEST_F(TranslatedDialogue, AJapaneseLineDrawsInTheIdeographicSetAndNotInTheDefaultOne)
{
    drawsEveryLetter("jp", "story-bossRoom1");
    const uint32_t latin = speaker("Lore", Anims::kDialogueWords, kFontSetDefault[0]);
    ASSERT_GT(Anims::dialogue("Lore: 何か大きなもの", false), 0.5f);
    EXPECT_EQ(text(latin)->getLetter(0), nullptr) << "the default font has no kanji";
}

TEST_F(TranslatedDialogue, AChineseLineDrawsInTheIdeographicSet)
{
    drawsEveryLetter("tw", "story-bossRoom1");
}

// The Latin languages draw with the default set: their accented letters
// are baked into it and leave ink like the plain ones.
TEST_F(TranslatedDialogue, LatinLinesDrawTheirAccentedLettersInTheDefaultSet)
{
    const struct {
        const char* code;
        const char* key;
        const char* letters;
    } cases[] = {
        {"de", "story-bored3", "üö"},
        {"fr", "story-firstSteps", "àœ"},
        {"es", "story-wakeUp", "¿á"},
        {"it", "story-leaveHome", "èù"},
        {"nl", "story-bored2", "ë"},
        {"sv", "story-firstSteps", "äåö"},
        {"ro", "story-wakeUp", "îșă"},
        {"br", "story-farAfield", "ãÓ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        drawsEveryLetter(c.code, c.key, c.letters);
    }
}

// Every shipped language's menu, preview, caption and speech texts measured
// with the game's label code in that language's font set, as each screen
// cuts and scales them: every piece fits the screen between the menu's
// margins, or is no wider than the English one where English is wider.
TEST_F(TranslatedDialogue, EveryShippedTextFitsTheScreenInItsFontSet)
{
    const std::string data = std::string(HALVARON_SOURCE_DIR) + "/assets/data/";
    auto read = [&data](const std::string& code) {
        ValTree strings;
        EXPECT_TRUE(strings.parseData(testsupport::readFile(data + "Strings-" + code + ".txt"))) << code;
        return strings;
    };
    gx::Node* parent = GameScene::getMainLayer();
    auto width = [parent](const std::string& text, float scale) {
        gx::Label* label = Kit::label(parent, kFont, text, gx::Vec2::ZERO, gx::Vec2::ZERO, 1);
        const float w = label->getContentSize().width * kFont.scale * scale;
        label->removeFromParent();
        return w;
    };
    // The pieces of a text as the screens show them: the preview's pages
    // wrapped as it wraps them, menu lines at "|", captions and speech
    // lines at three blanks, speech wrapped by the box.
    auto pieces = [](const std::string& key, const std::string& text) {
        std::vector<std::string> out;
        if (key == "preview" || key == "menuModded") {
            return PreviewLayer::pageLines(text);
        }
        if (key.rfind("story-", 0) != 0) {
            split(text, '|', out, true);
            return out;
        }
        std::string lines = text;
        for (size_t at = lines.find("   "); at != std::string::npos; at = lines.find("   ", at + 1)) {
            lines.replace(at, 3, "\n");
        }
        std::vector<std::string> spoken;
        split(lines, '\n', spoken, true);
        for (const std::string& line : spoken) {
            std::string words = Anims::splitSpeaker(line).text;
            Anims::wrapDialogue(words, Anims::kDialogueWords);
            std::vector<std::string> wrapped;
            split(words, '\n', wrapped, true);
            out.insert(out.end(), wrapped.begin(), wrapped.end());
        }
        return out;
    };
    const float room = static_cast<float>(kWidth - 32);
    // Menu entries are drawn larger; the seed prompt and the preview's
    // pages at the font's own scale. The corrupt-data notice is the
    // system's message box, not a screen of ours.
    auto scaleOf = [](const std::string& key) {
        const bool plain = key == "menuEnterMegaSeed" || key == "preview" || key == "menuModded";
        return key.rfind("menu", 0) == 0 && !plain ? kMenuFontScale : 1.0f;
    };
    auto shown = [](const std::string& key) {
        return key != "menuCorrupt" && key != "menuCorruptTitle" &&
               (key.rfind("menu", 0) == 0 || key.rfind("story-", 0) == 0 || key == "preview");
    };
    std::map<std::string, float> english;
    const ValTree englishTexts = read("en");
    Constants::useFontsOf("en");
    for (const ValTree& text : englishTexts) {
        const std::string& key = text.getKey();
        for (const std::string& piece : pieces(key, text.getStr())) {
            english[key] = std::max(english[key], width(piece, scaleOf(key)));
        }
    }
    // Every translation that ships, found as the game finds them.
    std::vector<std::string> shipped;
    for (const auto& entry : std::filesystem::directory_iterator(data)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Strings-", 0) == 0 && name != "Strings-en.txt") {
            shipped.push_back(name.substr(8, name.size() - 12));
        }
    }
    std::sort(shipped.begin(), shipped.end());
    for (const char* code : {"br", "de", "es", "fr", "it", "jp", "nl", "ro", "ru", "sv", "tw"}) {
        EXPECT_TRUE(std::binary_search(shipped.begin(), shipped.end(), code)) << code << " does not ship";
    }
    int checked = 0;
    for (const std::string& code : shipped) {
        SCOPED_TRACE(code);
        Constants::useFontsOf(code);
        for (const ValTree& text : read(code)) {
            const std::string& key = text.getKey();
            if (!shown(key)) {
                continue;
            }
            for (const std::string& piece : pieces(key, text.getStr())) {
                EXPECT_LE(width(piece, scaleOf(key)), std::max(room, english[key]))
                    << key << ": " << piece;
                ++checked;
            }
        }
    }
    Constants::useFontsOf("en");
    EXPECT_GT(checked, static_cast<int>(shipped.size()) * 150);
}

// Which glyph set shows each word: a terminal box in English writes the
// commonest words in alien glyphs (full stops and dashes aside), in other
// languages none; an alien box writes everything in them.
TEST_F(Dialogue, TerminalAndAlienBoxesChooseTheirGlyphsByWord)
{
    const uint32_t terminal = speaker("Terminal", Anims::kDialogueTerminal);
    const uint32_t alien = speaker("Alien", Anims::kDialogueAlien);
    // Letters 0-2 "the", 4-7 "door", 9-10 "is", 12-16 "open.", 18-21 "You-".
    const std::string line = "the door is open. You-";
    auto shows = [](gx::Node* label, int letter) {
        gx::Sprite* sprite = static_cast<gx::Label*>(label)->getLetter(letter);
        return sprite != nullptr && sprite->isVisible() && sprite->getOpacity() == 255;
    };
    const struct {
        uint32_t eid;
        const char* language;
        std::vector<int> normal;
        std::vector<int> glyphs;
    } cases[] = {
        {terminal, "en", {4, 12, 16}, {0, 2, 9, 18, 21}},
        {terminal, "de", {0, 4, 9, 12, 18}, {}},
        {alien, "en", {}, {0, 4, 9, 12, 18}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        Game::setStringSetting("language", c.language);
        ASSERT_GT(Anims::dialogue(Entity::get<NameComponent>(c.eid).name + ": " + line, false), 0);
        run(1.5);
        for (int i : c.normal) {
            EXPECT_TRUE(shows(box(c.eid).textLabel, i)) << "normal letter " << i;
            EXPECT_FALSE(shows(box(c.eid).alienLabel, i)) << "no glyph over letter " << i;
        }
        for (int i : c.glyphs) {
            EXPECT_TRUE(shows(box(c.eid).alienLabel, i)) << "glyph " << i;
            EXPECT_FALSE(shows(box(c.eid).textLabel, i)) << "no letter under glyph " << i;
        }
    }
}

// A line that is not modal fades out by itself: from its time less 0.6 s,
// hidden just before its time.
TEST_F(Dialogue, ALineThatIsNotModalFadesOutByItself)
{
    const uint32_t voz = speaker("Voz", Anims::kDialogueWords);
    gx::Layer* world = GameScene::getMainLayer();
    ASSERT_NE(world, nullptr);
    ASSERT_GT(Anims::dialogue("Voz: Hi there.", true), 0.0f);
    EXPECT_FALSE(world->isScheduled("resumeLightBeams")) << "a line the player reads leaves the beams alone";
    StorySystem::cancelAllDialogue();
    const float seconds = Anims::dialogue("Voz: Hi there.", false);
    ASSERT_NEAR(seconds, 1.593f, 1e-3);
    EXPECT_TRUE(world->isScheduled("resumeLightBeams")) << "the light beams rest while a remark shows";
    gx::Node* layer = box(voz).layer;
    run(seconds - 0.65);
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->getOpacity(), 161) << "a box that is not modal is lighter";
    EXPECT_EQ(opacity(voz, 3), 255);
    // The fade takes 0.5 s from the first frame past T - 0.6 s.
    run(0.58);
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_EQ(opacity(voz, 3), 0) << "its text fades with it";
    EXPECT_TRUE(layer->isVisible()) << "hidden only at T - 0.05 s";
    run(0.05);
    EXPECT_FALSE(layer->isVisible());

    // A line cut short by the next one on its box does not fade the next one.
    ASSERT_GT(Anims::dialogue("Voz: Hi there.", false), 1.5f);
    run(0.8);
    ASSERT_GT(Anims::dialogue("Voz: And once more.", false), 1.5f);
    run(0.5);
    EXPECT_EQ(layer->getOpacity(), 161) << "past the first line's fade-out";
    EXPECT_TRUE(layer->isVisible());

    // A speaker that goes while it speaks leaves no box behind.
    layer->retain();
    Entity::destroyNow(voz);
    run(2.0);
    EXPECT_FALSE(layer->isVisible());
    EXPECT_EQ(layer->getParent(), nullptr) << "the box of nobody leaves the scene";
    layer->release();
}

TEST_F(Dialogue, LetterboxBarsOfHeightZeroLeaveAPictureOfEightTwentyFirsts)
{
    const gx::Color3B red(200, 0, 0);
    Anims::letterbox(*GameScene::getMainScene(), 0, 0, 3, 0.3f, 0.3f, red, 9000, 1);
    run(1.0);
    const std::vector<unsigned char> pixels = nextFrame();
    auto isRed = [&](int y) {
        int n = 0;
        for (int x = 0; x < kWidth; ++x) {
            const unsigned char* p = &pixels[static_cast<size_t>((y * kWidth + x) * 4)];
            n += p[0] == 200 && p[1] == 0 && p[2] == 0 ? 1 : 0;
        }
        return n == kWidth;
    };
    for (int y : {0, 39, kHeight - 40, kHeight - 1}) {
        EXPECT_TRUE(isRed(y)) << "row " << y;
    }
    for (int y : {40, kHeight / 2, kHeight - 41}) {
        EXPECT_FALSE(isRed(y)) << "row " << y;
    }
    run(2.5);
    const std::vector<unsigned char> after = nextFrame();
    EXPECT_NE(after[0], 200) << "gone after its duration";
}

// A title with fade 0.5 over 2 s: the cover hides the world for the first
// second and fades over the second; the text comes in over 0.4 s, stays no
// longer and fades over a second.
TEST_F(Dialogue, ATitleCoversTheWorldAndFadesAway)
{
    const gx::Color3B red(200, 0, 0);
    Kit::layerColor(GameScene::getMainLayer(), gx::Color4B(red.r, red.g, red.b, 255), kWidth, kHeight,
                    gx::Vec2::ZERO, 1);
    auto redAt = [](const std::vector<unsigned char>& pixels, int x, int y) {
        const unsigned char* p = &pixels[static_cast<size_t>((y * kWidth + x) * 4)];
        return p[0] == 200 && p[1] == 0 && p[2] == 0;
    };
    ASSERT_TRUE(redAt(nextFrame(), 10, 10));
    Anims::title("Halvaron", 2.0f, 0.5f);
    run(0.5);
    const std::vector<unsigned char> shown = nextFrame();
    EXPECT_FALSE(redAt(shown, 10, 10)) << "covered";
    EXPECT_GT(countWhite(shown, kWidth / 2 - 60, kWidth / 2 + 60, kHeight / 2 - 15, kHeight / 2 + 15), 10)
        << "the title in the middle";
    run(1.1);
    const std::vector<unsigned char> faded = nextFrame();
    EXPECT_EQ(countWhite(faded, 0, kWidth, 0, kHeight), 0) << "the title has gone";
    run(0.5);
    EXPECT_TRUE(redAt(nextFrame(), 10, 10)) << "the cover has gone";
}

// Of the development markers only the diamond shows, for its time and then
// fading out.
TEST_F(Dialogue, DevelopmentMarkersShowWhereAndForAsLongAsAsked)
{
    auto count = [](const std::vector<unsigned char>& pixels, const gx::Color3B& c, int x0, int x1, int y0, int y1) {
        int n = 0;
        for (int y = std::max(y0, 0); y < std::min(y1, kHeight); ++y) {
            for (int x = std::max(x0, 0); x < std::min(x1, kWidth); ++x) {
                const unsigned char* p = &pixels[static_cast<size_t>((y * kWidth + x) * 4)];
                n += std::abs(p[0] - c.r) < 40 && std::abs(p[1] - c.g) < 40 && std::abs(p[2] - c.b) < 40 ? 1 : 0;
            }
        }
        return n;
    };
    const gx::Color3B green(0, 255, 0);
    Anims::debugDiamond(V3f(100, 100, 0), green, 8, 0.5f);
    run(0.1);
    EXPECT_GT(count(nextFrame(), green, 90, 110, 90, 110), 30);
    run(1.0);
    EXPECT_EQ(count(nextFrame(), green, 0, kWidth, 0, kHeight), 0);

    // The dot and the open-path overlay draw nothing, whatever the verbosity.
    struct Verbosity {
        int was = World::getVerbosity();
        ~Verbosity() { World::setVerbosity(was); }
    } restore;
    World::setVerbosity(1);
    const size_t children = GameScene::getMainLayer()->getChildrenCount();
    Anims::debugDot(V3f(60, 50, 0), green, 4);
    Anims::debugOpenPaths();
    EXPECT_EQ(GameScene::getMainLayer()->getChildrenCount(), children);
    EXPECT_EQ(count(nextFrame(), green, 0, kWidth, 0, kHeight), 0);
}

// A line shown so fast that its reveal ends at once still keeps its prompt
// back for 0.3 s: a press that came with the line must not confirm it.
TEST_F(Dialogue, APromptShowsNoEarlierThanThreeTenthsOfASecond)
{
    const uint32_t voz = speaker("Voz", Anims::kDialogueWords);
    ASSERT_LT(Anims::dialogue("Voz: Hi", true), 0.2f);
    ASSERT_NE(box(voz).prompt, nullptr);
    run(0.28);
    EXPECT_FALSE(box(voz).prompt->isVisible());
    run(0.05);
    EXPECT_TRUE(box(voz).prompt->isVisible());
}

TEST_F(Dialogue, AHoldCompletesOnlyPastItsTimeAndAReleaseStartsAgain)
{
    gx::Label* label = Anims::addHoldLabel(*GameScene::getMainScene());
    ASSERT_NE(label, nullptr);
    label->retain();
    EXPECT_EQ(label->getOpacity(), 0);
    double held = 0;
    for (int step = 1; step <= 4; ++step) {
        EXPECT_FALSE(Anims::didHoldLabel(label, true, 0.25, held, 1.0)) << step;
    }
    EXPECT_DOUBLE_EQ(held, 1.0);
    EXPECT_EQ(label->getOpacity(), 255) << "exactly the hold time is not yet past it";
    EXPECT_FALSE(Anims::didHoldLabel(label, false, 0.25, held, 1.0));
    EXPECT_EQ(held, 0);
    EXPECT_EQ(label->getOpacity(), 0);
    EXPECT_FALSE(Anims::didHoldLabel(label, true, 0.1, held, 1.0));
    EXPECT_EQ(label->getOpacity(), static_cast<int>(185 * 0.35f)) << "shows at once, dim";

    Tick::setTimeScale(2);
    EXPECT_FALSE(Anims::didHoldLabel(label, true, 5.0, held, 1.0));
    EXPECT_NEAR(held, 0.1, 1e-9) << "fast forward never progresses";
    Tick::setTimeScale(1);

    held = 1.0;
    EXPECT_TRUE(Anims::didHoldLabel(label, true, 0.01, held, 1.0));
    EXPECT_NE(label->getParent(), nullptr) << "it blinks before it goes";
    run(1.5);
    EXPECT_EQ(label->getParent(), nullptr);
    label->release();
}

// A button icon takes the picture of the device's button, and a key cap
// the key's name.
TEST_F(Dialogue, AnInputIconShowsTheDevicesPictureOfTheButton)
{
    Sprite* icon = Kit::sprite(nullptr, "Pixel.png", true, gx::Vec2(50, 50), gx::Vec2::ZERO,
                               GameScene::getMainScene(), 10, gx::Color3B::WHITE);
    auto shown = [icon] { return icon->getShownFrame(); };
    auto named = [](const std::string& name) {
        return gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
    };
    for (InputType type : {kInputXbox360, kInputPs}) {
        SCOPED_TRACE(type);
        const std::string image = GameScene::getInputTypeImage(type, kButtonA, "");
        ASSERT_NE(named(image), nullptr) << image;
        Anims::inputIcon(icon, type, kButtonA, 0);
        EXPECT_EQ(shown(), named(image));
        EXPECT_EQ(icon->getChildrenCount(), 0) << "a pad's picture needs no name";
    }
    Anims::inputIcon(icon, kInputKeyboard, kButtonA, 0);
    EXPECT_EQ(shown(), named(GameScene::getInputTypeImage(kInputKeyboard, kButtonA, "")));
    Anims::inputIcon(nullptr, kInputKeyboard, kButtonA, 0);
}

// The skip button is hero 0's b, held or not while the game is paused.
TEST_F(Dialogue, TheHeroHoldingBFillsTheHold)
{
    const uint32_t eid = Entity::create();
    Entity::addComponent(InputComponent::cid, eid, new InputComponent(0, 0));
    System::Ent hero(eid);
    GameScene::addHero(hero);
    gx::Label* label = Anims::addHoldLabel(*GameScene::getMainScene());
    double held = 0;
    EXPECT_FALSE(Anims::didHoldLabel(label, 0.5, held, 1.0));
    EXPECT_EQ(held, 0) << "b is up";
    ASSERT_TRUE(Entity::getWritable<InputComponent>(eid).setButtonDown(kButtonB, true));
    EXPECT_FALSE(Anims::didHoldLabel(label, 0.5, held, 1.0));
    EXPECT_EQ(held, 0.5);
    EXPECT_EQ(label->getOpacity(), static_cast<int>(185 * 0.5f));
    EXPECT_FALSE(Anims::didHoldLabel(label, 0.6, held, 0)) << "0 asks for the usual 1.618 s";
    EXPECT_TRUE(Anims::didHoldLabel(label, 0.6, held, 0));
    run(1.5);  // its blink ends and it goes
}

// A run with one life asks for 0.618 of the hold, whichever hold is asked.
TEST_F(Dialogue, APermadeathRunHoldsForLess)
{
    struct Restore {
        ~Restore() { GameLocal::permadeath = false; }
    } restore;
    const struct {
        double holdTime;
        double before;  // held this long: not yet
        double past;    // and this long: done
    } cases[] = {{1.0, 0.61, 0.63}, {0, 0.99, 1.01}, {2.0, 1.23, 1.25}};
    for (bool permadeath : {false, true}) {
        GameLocal::permadeath = permadeath;
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "permadeath " << permadeath << ", hold " << c.holdTime);
            gx::Label* label = Anims::addHoldLabel(*GameScene::getMainScene());
            double held = 0;
            EXPECT_FALSE(Anims::didHoldLabel(label, true, c.before, held, c.holdTime));
            EXPECT_EQ(Anims::didHoldLabel(label, true, c.past - c.before, held, c.holdTime), permadeath);
            if (!permadeath) {
                Anims::removeHoldLabel(label);
            }
        }
    }
    run(1.5);
}

// The gear menu's hold bar: a share of its width in a tone of its colour
// that fades away when the hold stops, and blinks three times when full.
TEST_F(Dialogue, TheHoldBarShowsItsShareAndBlinksWhenFull)
{
    gx::Node* frame = Kit::layerColor(GameScene::getMainScene(), gx::Color4B::WHITE, 10, 2, gx::Vec2::ZERO, 1);
    gx::Node* bar = Kit::layerColor(GameScene::getMainScene(), gx::Color4B::WHITE, 1, 2, gx::Vec2::ZERO, 2);
    const gx::Color3B color(200, 100, 50);
    Anims::holdBar(*frame, *bar, false, 0.5f, 40, color);
    EXPECT_FALSE(bar->isVisible()) << "idle: nothing shows";
    EXPECT_FALSE(frame->isVisible());

    Anims::holdBar(*frame, *bar, true, 0.5f, 40, color);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(bar->getScaleX(), 20);
    EXPECT_EQ(bar->getColor(), applyTone(color, 0.5f));
    run(1.1);
    Anims::holdBar(*frame, *bar, false, 0.5f, 40, color);
    EXPECT_FALSE(bar->isVisible()) << "faded and hidden after a second";
    EXPECT_TRUE(frame->isVisible()) << "the frame stays a little longer";
    run(1.1);
    EXPECT_FALSE(frame->isVisible());

    Anims::holdBar(*frame, *bar, true, 1.0f, 40, color);
    EXPECT_EQ(bar->getScaleX(), 40);
    ASSERT_NE(bar->getActionByTag(Anims::kFlashTag), nullptr) << "full: the bar blinks";
    int blinks = 0;
    bool was = bar->isVisible();
    for (int i = 0; i < 60; ++i) {
        run(1.0 / 60);
        blinks += !bar->isVisible() && was ? 1 : 0;
        was = bar->isVisible();
    }
    EXPECT_EQ(blinks, 3) << "each blink ends hidden";
    EXPECT_FALSE(bar->isVisible());
    run(0.5);
    EXPECT_EQ(frame->getNumberOfRunningActions(), 0) << "the frame has faded too";
}

// The story's dialogue through the real runner: a script of the test's own,
// strings of its own and a speaker with a box. The hero's button a is
// pressed and released step by step, as the input system would.
class StoryDialogue : public Dialogue {
protected:
    void SetUp() override
    {
        Dialogue::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        worldstate::world.areas.clear();
        gametest::addArea(V3i(0, 0, 1));
        gametest::addArea(V3i(1, 0, 1));
        World::setPos(V3i(0, 0, 1));
        gametest::clearTransition();
        StorySystem::clear();
        Game::clearPaused();
        _hero = Entity::create();
        auto* position = new PositionComponent();
        position->pos = V3f(100, 100, 0);
        Entity::addComponent(PositionComponent::cid, _hero, position);
        Entity::addComponent(InputComponent::cid, _hero, new InputComponent(0, 0));
        System::Ent hero(_hero);
        GameScene::addHero(hero);
        _voz = speaker("Voz", Anims::kDialogueWords);
        testsupport::writeFile(_dir.file("Strings-en.txt"),
                               "story-two  Voz: First one.   Voz: Second one.\n"
                               "story-aside  Voz: By the way.\n"
                               "story-a  Voz: Line a.\n"
                               "story-b  Voz: Line b.\n"
                               "story-c  Voz: Line c.\n"
                               "story-blanks  Voz: One.      Voz: Two.\n"
                               "story-stranger  Nobody: Hello?\n");
        gx::FileUtils::getInstance()->purgeCachedEntries();
        Game::loadStrings("en");
    }
    void TearDown() override
    {
        StorySystem::clear();
        Game::clearPaused();
        Dialogue::TearDown();
    }

    void load(const std::string& script)
    {
        testsupport::writeFile(_dir.file("Story.txt"), script);
        gx::FileUtils::getInstance()->purgeCachedEntries();
        StorySystem::load(1);
    }
    InputComponent& input() { return Entity::getWritable<InputComponent>(_hero); }
    // Frames of the scene with a story step each.
    void play(double seconds)
    {
        constexpr double frame = 1.0 / 60;
        for (double t = 0; t < seconds - 1e-9; t += frame) {
            run(frame);
            StorySystem::tick(frame);
            input().tickButtonStates(frame);
        }
    }
    // Button a down for a step and up in the next, which the story sees.
    void press()
    {
        ASSERT_TRUE(input().setButtonDown(kButtonA, true));
        play(1.0 / 60);
        ASSERT_TRUE(input().setButtonDown(kButtonA, false));
        play(1.0 / 60);
    }
    std::string shown() const
    {
        const DialogueComponent& b = box(_voz);
        if (b.layer == nullptr || !b.layer->isVisible() || b.textLabel == nullptr) {
            return "";
        }
        std::string line = static_cast<gx::Label*>(b.textLabel)->getString();
        line.erase(std::remove(line.begin(), line.end(), '\n'), line.end());
        return line;
    }

    uint32_t _hero = 0;
    uint32_t _voz = 0;
};

TEST_F(StoryDialogue, AModalLinePausesPlayUntilAPressAdvancesItAndACommentFollowsUnpaused)
{
    load("talk\n\tactions\n\t\tdialogue  two\n\t\tcomment  aside\n");
    play(0.05);
    ASSERT_TRUE(StorySystem::isWaitingForInput());
    EXPECT_TRUE(Game::isPaused());
    EXPECT_EQ(shown(), "First one.");

    press();
    EXPECT_EQ(shown(), "First one.") << "a press with the line is not meant for it";
    play(0.1);
    press();
    EXPECT_TRUE(StorySystem::isWaitingForInput()) << "the press completed the line still being written";
    EXPECT_EQ(shown(), "First one.");
    EXPECT_EQ(text(_voz)->getLetter(8)->getOpacity(), 255);
    play(0.2);
    press();
    EXPECT_EQ(shown(), "Second one.");
    EXPECT_TRUE(Game::isPaused());

    play(1.0);  // written out: the next press ends the dialogue
    press();
    EXPECT_FALSE(StorySystem::isWaitingForInput());
    EXPECT_FALSE(Game::isPaused());
    play(0.1);
    EXPECT_EQ(shown(), "By the way.") << "a comment needs no press";
    EXPECT_FALSE(Game::isPaused());
    EXPECT_FALSE(StorySystem::isWaitingForInput());
}

TEST_F(StoryDialogue, TheWaitEndsWithoutAPressWhenNobodyCanSayTheLineOrTheHeroLeaves)
{
    load("lost\n\tactions\n\t\tdialogue  stranger\n\t\tdialogue  two\n");
    play(2.0 / 60);  // the node is chosen, then its first action runs
    EXPECT_FALSE(StorySystem::isWaitingForInput()) << "no speaker named Nobody";
    EXPECT_FALSE(Game::isPaused());
    play(1.0 / 60);
    ASSERT_TRUE(StorySystem::isWaitingForInput());
    ASSERT_TRUE(Game::isPaused());
    World::setPos(V3i(1, 0, 1));
    play(1.0 / 60);
    EXPECT_FALSE(StorySystem::isWaitingForInput()) << "a line of another area";
    EXPECT_FALSE(Game::isPaused());
}

TEST_F(StoryDialogue, ARecordedGamePlayingByItselfGetsItsDialogueAsAComment)
{
    InputSystem::setPlaybackMode(kPlaybackPlay);
    load("attract\n\tactions\n\t\tdialogue  two\n");
    play(2.0 / 60);
    EXPECT_FALSE(StorySystem::isWaitingForInput());
    EXPECT_FALSE(Game::isPaused());
    EXPECT_EQ(shown(), "First one.");
    play(3.0);
    EXPECT_EQ(shown(), "Second one.") << "the next line follows on the clock";
    InputSystem::setPlaybackMode(kPlaybackNone);
}

TEST_F(StoryDialogue, HoldingBSkipsTheWholeDialogueAndItsQueuedLines)
{
    load("skip\n\tactions\n\t\tdialogue  two\n\t\tdialogue  aside\n\t\tcomment  a\n");
    play(0.05);
    ASSERT_TRUE(StorySystem::isWaitingForInput());
    ASSERT_TRUE(input().setButtonDown(kButtonB, true));
    play(1.2);
    EXPECT_FALSE(StorySystem::isWaitingForInput());
    EXPECT_FALSE(Game::isPaused());
    EXPECT_TRUE(storysystem::dialogueLines.empty());
    play(0.1);
    EXPECT_EQ(shown(), "Line a.") << "both dialogues dropped, the comment kept";
    play(1.5);  // the hold label blinks and goes
}

TEST_F(StoryDialogue, KeyFormsPickAtRandomOrInTurnAndBlanksBreakLines)
{
    using storysystem::dialogueLines;
    using storysystem::getDialogueLines;
    ASSERT_TRUE(getDialogueLines("blanks"));
    EXPECT_EQ(dialogueLines, (std::vector<std::string>{"Voz: One.", "Voz: Two."}));
    EXPECT_FALSE(getDialogueLines("missing"));
    EXPECT_EQ(dialogueLines.size(), 2u) << "a key without text leaves the lines";
    EXPECT_FALSE(getDialogueLines(",,"));

    seedDrands(87);
    std::map<std::string, int> seen;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(getDialogueLines("a,,b"));
        ASSERT_EQ(dialogueLines.size(), 1u);
        ++seen[dialogueLines[0]];
    }
    EXPECT_EQ(seen.size(), 2u);
    EXPECT_GT(seen["Voz: Line a."], 10);
    EXPECT_GT(seen["Voz: Line b."], 10);

    const std::vector<std::string> turns = {"Voz: Line a.", "Voz: Line b.", "Voz: Line c."};
    for (const std::string& line : turns) {
        ASSERT_TRUE(getDialogueLines("a+b+c"));
        EXPECT_EQ(dialogueLines, std::vector<std::string>{line});
    }
    EXPECT_FALSE(getDialogueLines("a+b+c")) << "every key said";
    std::map<std::string, int> saved;
    StorySystem::getAllData(saved);
    EXPECT_EQ(saved, (std::map<std::string, int>{{"a", 1}, {"b", 1}, {"c", 1}})) << "kept with the game";
}

TEST_F(StoryDialogue, ThePauseMenuHidesTheShownBoxAndGivesItBack)
{
    const uint32_t other = speaker("Echo", Anims::kDialogueWords);
    load("talk\n\tactions\n\t\tdialogue  two\n");
    play(0.05);
    ASSERT_EQ(shown(), "First one.");
    ASSERT_TRUE(box(other).empty()) << "Echo has not spoken: no box of its own";

    DialogueComponent::showAll(false);
    EXPECT_EQ(shown(), "");
    DialogueComponent::showAll(false);
    EXPECT_FALSE(box(_voz).layer->isVisible()) << "nothing else to hide, and nothing forgotten";
    DialogueComponent::showAll(true);
    EXPECT_EQ(shown(), "First one.");
    box(_voz).layer->setVisible(false);
    DialogueComponent::showAll(true);
    EXPECT_FALSE(box(_voz).layer->isVisible()) << "shown once: the memory went with it";

    // A speaker gone while the menu is open, its eid taken by another:
    // the newcomer's box stays as it is.
    box(_voz).layer->setVisible(true);
    DialogueComponent::showAll(false);
    gx::Node* old = box(_voz).layer;
    old->retain();
    Entity::destroyNow(_voz);
    const uint32_t again = speaker("Voz", Anims::kDialogueWords);
    ASSERT_EQ(again, _voz) << "the lowest free eid comes back";
    Anims::dialogue("Voz: Hello.", false);
    ASSERT_FALSE(box(again).empty());
    box(again).layer->setVisible(false);
    DialogueComponent::showAll(true);
    EXPECT_FALSE(box(again).layer->isVisible());
    old->release();

    // Two speakers with boxes up (a remark beside a conversation) and one
    // whose box had already gone: the menu hides both shown boxes, and
    // gives back just those two.
    box(again).layer->setVisible(true);
    Anims::dialogue("Echo: Over here.", false);
    const uint32_t quiet = speaker("Hush", Anims::kDialogueWords);
    Anims::dialogue("Hush: Shh.", false);
    ASSERT_FALSE(box(other).empty());
    ASSERT_FALSE(box(quiet).empty());
    box(quiet).layer->setVisible(false);
    DialogueComponent::showAll(false);
    for (uint32_t eid : {again, other, quiet}) {
        EXPECT_FALSE(box(eid).layer->isVisible()) << "box of " << eid << " over the menu";
    }
    DialogueComponent::showAll(true);
    EXPECT_TRUE(box(again).layer->isVisible());
    EXPECT_TRUE(box(other).layer->isVisible()) << "the second box stayed hidden after the menu";
    EXPECT_FALSE(box(quiet).layer->isVisible()) << "a box hidden before the menu came back";
}

// The story's scripted effects through the runner's own handlers ("anims",
// and the "lens" and "unspawn" words that stage with them): each leaves its
// mark in the game, on the play scene or on the sound layer's call log, at
// once and after its time.
class StoryEffects : public StoryDialogue {
protected:
    void SetUp() override
    {
        StoryDialogue::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        StoryActions::install();
        startSounds({"Siren1", "Siren2", "SuperBombEnergy2"});
        // The pictures the play scene draws come from its pool, as in a game.
        Sprites::dealloc(true);
        Sprites::alloc(256);
        Sprites::addChildren(GameScene::getMainLayer());
        // The bursts' and rings' own art, so that they can be seen drawn.
        gltest::packSheetFolder(_dir.path(), "NoShadow", true);
        // A hero with health, taken on again so that its handle sees it.
        Entity::addComponent(HealthComponent::cid, _hero, new HealthComponent(6, 6, 0, 0, 0));
        GameScene::_heroes.clear();
        GameScene::_heroEids.clear();
        System::Ent hero(_hero);
        GameScene::addHero(hero);
        RenderSystem::setOutdoorness(0);
        RenderSystem::setLightness(0.8f);
        Area::area(V3i(1, 0, 1)).pattern = static_cast<PatternType>(Words::lookup(Words::kPatterns, "lore"));
    }
    void TearDown() override
    {
        Lens::clearAll();
        gametest::clearTransition();
        Kit::endSoundEngine();
        FMOD::StandIn::reset();
        RenderSystem::setLightness(1.0f);
        StoryDialogue::TearDown();
    }

    // An entity of that name showing a picture of the interface sheet.
    uint32_t prop(const std::string& name)
    {
        const uint32_t eid = Entity::create();
        Entity::addComponent(NameComponent::cid, eid, new NameComponent(name));
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(150, 80, 0)));
        gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName("HudKeyboardKeySmall.png");
        Entity::addComponent(RenderComponent::cid, eid,
                             new RenderComponent(frame, 0, gx::Color3B::WHITE, gx::Vec2(150, 80), false));
        return eid;
    }
    // The main layer's children added at z (their order among siblings is
    // its whole part).
    static int childrenAt(float z)
    {
        int n = 0;
        for (gx::Node* child : GameScene::getMainLayer()->getChildren()) {
            n += child->getLocalZOrder() == static_cast<int>(z) ? 1 : 0;
        }
        return n;
    }
    // The pictures shown on the main layer that draw at z (the pool's
    // sprites keep their place among its children and draw at their own z).
    static int picturesAt(float z)
    {
        int n = 0;
        for (gx::Node* child : GameScene::getMainLayer()->getChildren()) {
            n += child->isVisible() && child->getGlobalZOrder() == z ? 1 : 0;
        }
        return n;
    }
    // The pixels a picture added over the frame before: how many grew
    // brighter by more than 12 in red and blue (and, for white, in green;
    // for the energies' violet, less in green), and their middle.
    struct Glow {
        int count = 0;
        gx::Vec2 middle;
    };
    static Glow glowOver(const std::vector<unsigned char>& before, const std::vector<unsigned char>& after, bool white)
    {
        Glow glow;
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = static_cast<size_t>((y * kWidth + x) * 4);
                const int r = after[i] - before[i];
                const int g = after[i + 1] - before[i + 1];
                const int b = after[i + 2] - before[i + 2];
                if (r > 12 && b > 12 && (white ? g > 12 : g < std::min(r, b))) {
                    ++glow.count;
                    glow.middle += gx::Vec2(static_cast<float>(x), static_cast<float>(y));
                }
            }
        }
        if (glow.count > 0) {
            glow.middle = glow.middle / static_cast<float>(glow.count);
        }
        return glow;
    }
    static std::string labelAt(float z)
    {
        for (gx::Node* child : GameScene::getMainLayer()->getChildren()) {
            if (child->getLocalZOrder() == static_cast<int>(z)) {
                if (auto* label = dynamic_cast<gx::Label*>(child)) {
                    return label->getString();
                }
            }
        }
        return "";
    }
};

TEST_F(StoryEffects, EachEffectLeavesItsMarkAtOnceAndAfterItsTime)
{
    const uint32_t crate = prop("Crate");
    Sprite* crateSprite = Entity::get<RenderComponent>(crate).sprite;
    ASSERT_NE(crateSprite, nullptr);
    // A red part that turns green when the hue goes a third of the way round.
    gx::Node* part = gx::Node::create();
    part->setColor(gx::Color3B(255, 0, 0));
    crateSprite->addChild(part);

    // A closed door and one standing open.
    const auto door = [](bool open) {
        const uint32_t eid = Entity::create();
        Entity::addComponent(PositionComponent::cid, eid, new PositionComponent(V3f(300, 200, 0)));
        auto* d = new DoorComponent();
        d->openDistance = 10;
        d->closeDistance = 30;
        d->duration = 0.5;
        d->open = open;
        Entity::addComponent(DoorComponent::cid, eid, d);
        return eid;
    };
    const uint32_t shut = door(false);
    const uint32_t ajar = door(true);
    const auto doorTimer = [](uint32_t eid) { return Entity::get<DoorComponent>(eid).timer; };

    const uint32_t wisp = Entity::create();
    Entity::addComponent(NameComponent::cid, wisp, new NameComponent("Wisp"));
    Entity::addComponent(PositionComponent::cid, wisp, new PositionComponent(V3f(60, 60, 0)));
    Area::area().entities.push_back(wisp);

    const float energyZ = RenderComponent::getZOrder(kZOrderHigh, 1001);
    std::vector<unsigned char> before;  // the frame before each word
    const auto energyGlows = [&](float x, float y, int least) {
        EXPECT_EQ(picturesAt(energyZ), 1);
        const Glow glow = glowOver(before, nextFrame(), false);
        EXPECT_GT(glow.count, least);
        EXPECT_NEAR(glow.middle.x, x, 12);
        EXPECT_NEAR(glow.middle.y, y, 12);
    };
    const auto energyGone = [&] {
        EXPECT_EQ(picturesAt(energyZ), 0);
        EXPECT_EQ(glowOver(before, nextFrame(), false).count, 0);
    };
    const auto lastLens = [] {
        const std::vector<Lens::Effect*>& effects = Lens::getEffects();
        return effects.empty() ? nullptr : effects.back();
    };
    const auto facesLeft = [crate] { return Entity::get<RenderComponent>(crate).flipX; };
    const auto isGreen = [](const gx::Color3B& c) { return c.r < 8 && c.g > 247 && c.b < 8; };

    const struct {
        const char* word;
        const char* argument;
        double soon;  // seconds before the first look
        std::function<void()> atOnce;
        double later;  // seconds more before the second
        std::function<void()> afterwards;
    } cases[] = {
        {"anims", "alarm 2 0.25 #ff0000 Siren#.wav", 0.3,
         [&] {
             EXPECT_EQ(childrenAt(9999), 1) << "the flash layer";
             EXPECT_EQ(playedCount("Siren1"), 1);
             EXPECT_EQ(playedCount("Siren2"), 0);
         },
         0.6,
         [&] {
             EXPECT_EQ(playedCount("Siren1"), 1);
             EXPECT_EQ(playedCount("Siren2"), 1) << "'#' takes 1 and 2 in turn";
             EXPECT_EQ(childrenAt(9999), 0) << "two flashes, then gone";
         }},
        {"anims", "segue goal Nowhere", 0.05,
         [&] {
             EXPECT_EQ(Flux::getType(), kFluxNone) << "no such place on the level";
             EXPECT_NE(Flux::getString(), "Nowhere") << "no caption without a segue";
         },
         0, [] {}},
        {"anims", "segue lore Onward", 0.05,
         [&] {
             EXPECT_EQ(Flux::getType(), kFluxSegue);
             EXPECT_EQ(Flux::getString(), "Onward");
             gametest::clearTransition();
         },
         0, [] {}},
        {"anims", "title aside 1", 0.05,
         [&] {
             EXPECT_EQ(labelAt(10000), "Voz: By the way.");
             EXPECT_EQ(childrenAt(9999), 1) << "the black cover";
             EXPECT_DOUBLE_EQ(storysystem::timer, 1.0) << "the story waits for the title";
             storysystem::timer = 0;
         },
         1.2,
         [&] {
             EXPECT_EQ(childrenAt(10000), 0);
             EXPECT_EQ(childrenAt(9999), 0);
         }},
        {"anims", "flip x Crate", 0,
         [&] {
             EXPECT_TRUE(facesLeft()) << "turned";
             EXPECT_TRUE(crateSprite->isFlippedX());
         },
         0, [] {}},
        // The sprite follows once the turn's cooldown is over.
        {"anims", "flip x Crate 0", 0, [&] { EXPECT_FALSE(facesLeft()) << "set"; }, 0, [] {}},
        {"anims", "flip y Crate", 0,
         [&] {
             EXPECT_TRUE(crateSprite->isFlippedY());
             EXPECT_FALSE(facesLeft());
         },
         0, [] {}},
        {"anims", "flip x Nobody", 0, [&] { EXPECT_FALSE(facesLeft()); }, 0, [] {}},
        {"anims", "doors open", 0,
         [&] {
             EXPECT_DOUBLE_EQ(doorTimer(shut), 0.5) << "the closed door starts to open";
             EXPECT_DOUBLE_EQ(doorTimer(ajar), 0.0) << "the open one stays";
         },
         0, [] {}},
        {"anims", "doors close", 0, [&] { EXPECT_DOUBLE_EQ(doorTimer(ajar), 0.5) << "the open door closes"; }, 0,
         [] {}},
        {"anims", "hueShift Crate 1 0.3333333", 0.5,
         [&] { EXPECT_FALSE(isGreen(part->getColor())) << "on its way"; }, 0.6,
         [&] {
             EXPECT_TRUE(isGreen(part->getColor()))
                 << int(part->getColor().r) << "," << int(part->getColor().g) << "," << int(part->getColor().b);
         }},
        {"anims", "lightness 1 0.5", 0.5,
         [&] {
             EXPECT_LT(RenderSystem::getLightness(), 0.75f);
             EXPECT_GT(RenderSystem::getLightness(), 0.45f);
         },
         0.6, [&] { EXPECT_NEAR(RenderSystem::getLightness(), 0.4f, 1e-4) << "half as light, in a second"; }},
        // The energies glow violet where their share of the picture puts
        // them, at full strength after half their time; gone after theirs.
        {"anims", "zeroEnergy 0.5,0.5 1", 0.5, [&] { energyGlows(kWidth / 2, kHeight / 2, 48); }, 1.0,
         [&] { energyGone(); }},
        {"anims", "friendEnergy 0.25,0.75 1", 0.5, [&] { energyGlows(kWidth / 4, kHeight * 3 / 4, 16); }, 1.0,
         [&] { energyGone(); }},
        {"anims", "endingExplosion 1", 0.15,
         [&] {
             // White over the hero's feet.
             const Glow glow = glowOver(before, nextFrame(), true);
             EXPECT_GT(glow.count, 50);
             EXPECT_NEAR(glow.middle.x, 100, 12);
             EXPECT_NEAR(glow.middle.y, 110, 12);
             auto* shake = dynamic_cast<Lens::Shake*>(lastLens());
             ASSERT_NE(shake, nullptr);
             EXPECT_EQ(shake->strength, 10.0f);
             EXPECT_EQ(playedCount("SuperBombEnergy2"), 1);
             EXPECT_EQ(picturesAt(3001), 1) << "the burst over the first hero";
             EXPECT_EQ(picturesAt(3000), 1) << "a ring under each hero";
             EXPECT_EQ(Entity::get<HealthComponent>(_hero).flags & HealthComponent::kShieldDisabled, 0u);
         },
         0.5,
         [&] {
             EXPECT_NE(Entity::get<HealthComponent>(_hero).flags & HealthComponent::kShieldDisabled, 0u)
                 << "the heroes lie down, shields off";
         }},
        {"lens", "psychedelic 2", 0,
         [&] {
             auto* effect = dynamic_cast<Lens::Psychedelic*>(lastLens());
             ASSERT_NE(effect, nullptr);
             EXPECT_EQ(effect->duration, 2.0);
         },
         0, [] {}},
        {"lens", "shake 1.5 4", 0,
         [&] {
             auto* effect = dynamic_cast<Lens::Shake*>(lastLens());
             ASSERT_NE(effect, nullptr);
             EXPECT_EQ(effect->duration, 1.5);
             EXPECT_EQ(effect->strength, 4.0f);
         },
         0, [] {}},
        {"unspawn", "Wisp holoOut", 0,
         [&] { EXPECT_TRUE(Entity::exists(wisp)) << "the hologram fades out first"; }, 0.1,
         [&] { EXPECT_FALSE(Entity::exists(wisp)) << "then leaves"; }},
    };
    const auto& words = storysystem::actionFuncs();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.argument);
        const size_t lenses = Lens::getEffects().size();
        before = nextFrame();
        words.at(c.word)(c.argument);
        if (std::string(c.word) != "lens" && std::string(c.argument) != "endingExplosion 1") {
            EXPECT_EQ(Lens::getEffects().size(), lenses) << "no camera effect";
        }
        run(c.soon);
        c.atOnce();
        run(c.later);
        c.afterwards();
    }
}

}  // namespace
