// The interface art of the built archive measured the way the game uses it:
// every key's name in every shipped language, written on the cap the prompt
// code picks for it by the prompt code itself in that language's fonts, must
// lie inside the cap's face and be cut only between letters; every layer of
// the title's landscape must tile, since the title scrolls two copies of a
// layer side by side, and all of the title's pictures lie on one page of at
// most 2048 pixels a side; every pad family's button pictures, drawn from the
// built sheet as the prompts draw them, are that family's own.
#include <gtest/gtest.h>

#include <GL/glew.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "PixelWindow.h"
#include "base/Constants.h"
#include "base/Kit_text.h"
#include "base/Words.h"
#include "halvaron_assets/ArtSource.h"
#include "halvaron_assets/SheetBuilder.h"
#include "look/Kit_nodes.h"
#include "look/Sprites.h"
#include "platform/GXFileUtils.h"
#include "platform/GXImage.h"
#include "play/Game.h"
#include "play/GameScene.h"
#include "scene/GXSprite.h"
#include "scene/GXSpriteFrame.h"
#include "scene/GXSpriteFrameCache.h"
#include "support/TestSupport.h"
#include "text/GXFontFNT.h"
#include "text/GXLabel.h"

namespace {

class InterfaceArt : public gltest::GLStateFixture {
protected:
    void SetUp() override
    {
        GLStateFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The files the checks read, taken out of the build's archive: the
        // strings of every language that ships (the archive holds every
        // file of assets/data) and the fonts their sets draw with.
        std::vector<std::string> names = {"Textures/Buttons.plist", "Textures/Buttons.png",
                                          "Textures/SceneTitle.plist", "Textures/SceneTitle.png",
                                          "Textures/SmallFont.fnt", "Textures/SmallFont.png",
                                          "Textures/FontShadowless.fnt", "Textures/FontShadowless.png",
                                          "Textures/Font.fnt", "Textures/Font.png",
                                          "Textures/source_han_sans_32.fnt", "Textures/source_han_sans_32_0.png"};
        for (const auto& entry : std::filesystem::directory_iterator(HALVARON_SOURCE_DIR "/assets/data")) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("Strings-", 0) == 0 && entry.path().extension() == ".txt") {
                _languages.push_back(name.substr(8, name.size() - 12));
                names.push_back("Data/" + name);
            }
        }
        std::sort(_languages.begin(), _languages.end());
        for (const std::string& name : names) {
            const std::string entry = std::string("Assets/") + name;
            const std::string bare = entry.substr(entry.rfind('/') + 1);
            ASSERT_EQ(testsupport::runCommand("unzip -p '" HALVARON_BINARY_DIR "/Assets.zp' " + entry + " > '" +
                                              _dir.file(bare) + "'"),
                      0)
                << entry;
        }
        gx::FileUtils* files = gx::FileUtils::getInstance();
        _paths = files->getSearchPaths();
        files->setSearchPaths({_dir.path() + "/"});
        files->purgeCachedEntries();
        Game::loadStrings("en");
        Game::setFonts("en");
        gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("Buttons.plist");
        gx::SpriteFrameCache::getInstance()->addSpriteFramesWithFile("SceneTitle.plist");
        ASSERT_TRUE(_title.initWithImageFile(_dir.file("SceneTitle.png")));
    }
    void TearDown() override
    {
        Game::loadStrings("en");
        Game::setFonts("en");
        gx::SpriteFrameCache::destroyInstance();
        gx::PoolManager::getInstance()->getCurrentPool()->clear();
        gx::FontFNT::purgeCachedData();
        gx::FileUtils* files = gx::FileUtils::getInstance();
        files->setSearchPaths(_paths);
        files->purgeCachedEntries();
        GLStateFixture::TearDown();
    }

    // "" when the key's name, in the language loaded, lies inside its cap's
    // face (the frame's opaque pixels less the one-pixel rim and one pixel
    // of room) and the cap shows whole letters of it.
    static std::string capFits(const std::string& word)
    {
        const std::string name = Game::getLocalizedString(word);
        if (name.empty()) {
            return "no name";
        }
        const std::string capName = GameScene::getInputTypeImage(kInputKeyboard, kButtonA, name);
        gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(capName);
        if (frame == nullptr) {
            return "no frame " + capName;
        }
        gx::Sprite* cap = gx::Sprite::createWithSpriteFrame(frame);
        GameScene::addInputTypeLabel(kInputKeyboard, *cap, name);
        if (cap->getChildrenCount() != 1) {
            return "the prompt code wrote no label";
        }
        auto* label = dynamic_cast<gx::Label*>(cap->getChildren().at(0));
        if (label == nullptr || label->getStringLength() == 0) {
            return "the label is empty";
        }
        const std::string shown = label->getString();
        std::u16string letters;
        Kit::widen(shown, letters);
        if (name.rfind(shown, 0) != 0 || letters.empty()) {
            return "\"" + name + "\" is shown as \"" + shown + "\", not whole letters of it";
        }
        // The trimmed picture's place within the untrimmed frame, from its
        // lower left corner, as the sprite lays it out.
        const gx::Rect rect = frame->getRect();
        const gx::Size whole = frame->getOriginalSize();
        const gx::Vec2 offset = frame->getOffset();
        const float left = 0.5f * (whole.width - rect.size.width) + offset.x;
        const float bottom = 0.5f * (whole.height - rect.size.height) + offset.y;
        const float faceLeft = left + 2;
        const float faceRight = left + rect.size.width - 2;
        const gx::Rect box = label->getBoundingBox();
        if (box.getMinX() < faceLeft || box.getMaxX() > faceRight) {
            return "\"" + name + "\" spans x " + std::to_string(box.getMinX()) + " to " +
                   std::to_string(box.getMaxX()) + " on " + capName + ", whose face spans " +
                   std::to_string(faceLeft) + " to " + std::to_string(faceRight);
        }
        if (box.getMinY() < bottom + 1) {
            return "\"" + name + "\" starts below the face of " + capName;
        }
        return std::string();
    }

    // "" when the layer tiles: the step from its last column back to its
    // first is no larger than the largest step between neighbouring
    // columns inside it, so two copies side by side show no seam.
    std::string layerTiles(const std::string& name) const
    {
        gx::SpriteFrame* frame = gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name);
        if (frame == nullptr) {
            return "no frame";
        }
        if (frame->isRotated()) {
            return "packed turned";
        }
        const gx::Rect rect = frame->getRectInPixels();
        const auto width = static_cast<int>(rect.size.width);
        if (width != static_cast<int>(frame->getOriginalSizeInPixels().width)) {
            return "trimmed to " + std::to_string(width) + " columns: the copies would leave a gap";
        }
        if (width < 420) {
            return "narrower than the 420 pixels of the screen";
        }
        const auto x0 = static_cast<int>(rect.origin.x);
        const auto y0 = static_cast<int>(rect.origin.y);
        const auto height = static_cast<int>(rect.size.height);
        auto step = [&](int a, int b) {
            long total = 0;
            for (int y = y0; y < y0 + height; ++y) {
                const unsigned char* p = pixel(a, y);
                const unsigned char* q = pixel(b, y);
                for (int c = 0; c < 4; ++c) {
                    total += std::abs(int(p[c]) - int(q[c]));
                }
            }
            return total;
        };
        long inside = 0;
        for (int x = x0; x + 1 < x0 + width; ++x) {
            inside = std::max(inside, step(x, x + 1));
        }
        const long seam = step(x0 + width - 1, x0);
        if (seam > inside) {
            return "the seam changes by " + std::to_string(seam) + ", neighbouring columns by at most " +
                   std::to_string(inside);
        }
        return std::string();
    }

    // "" when the title's page is at most 2048 pixels a side and holds
    // every layer and every frame of the logo's glint.
    std::string onOneSmallPage() const
    {
        if (_title.getWidth() > 2048 || _title.getHeight() > 2048) {
            return "the page is " + std::to_string(_title.getWidth()) + " x " + std::to_string(_title.getHeight());
        }
        std::vector<std::string> names = {"TitleBg1.png", "TitleBg2.png", "TitleBg3.png", "TitleBg4.png",
                                          "TitleBg5.png", "TitleBg6.png", "TitleFg1.png"};
        auto* frames = gx::SpriteFrameCache::getInstance();
        for (int i = 0; frames->getSpriteFrameByName("TitleFg3Anim" + std::to_string(i) + ".png") != nullptr; ++i) {
            names.push_back("TitleFg3Anim" + std::to_string(i) + ".png");
        }
        if (names.size() < 9) {
            return "the logo's glint has fewer than two frames";
        }
        for (const std::string& name : names) {
            gx::SpriteFrame* frame = frames->getSpriteFrameByName(name);
            if (frame == nullptr) {
                return "no frame " + name;
            }
            const gx::Rect rect = frame->getRectInPixels();
            const float w = frame->isRotated() ? rect.size.height : rect.size.width;
            const float h = frame->isRotated() ? rect.size.width : rect.size.height;
            if (rect.origin.x < 0 || rect.origin.y < 0 || rect.origin.x + w > float(_title.getWidth()) ||
                rect.origin.y + h > float(_title.getHeight())) {
                return name + " lies outside the page";
            }
        }
        return std::string();
    }

    const unsigned char* pixel(int x, int y) const
    {
        return _title.getData() + (static_cast<size_t>(y) * static_cast<size_t>(_title.getWidth()) + size_t(x)) * 4;
    }

    // A picture as drawn over black, row by row from the top: red, green
    // and blue per pixel.
    using Rgb = std::array<int, 3>;
    struct Drawn {
        int width = 0;
        int height = 0;
        std::vector<Rgb> pixels;
        bool operator==(const Drawn& other) const
        {
            return width == other.width && height == other.height && pixels == other.pixels;
        }
    };

    static constexpr int kPictureScale = 2;
    static constexpr int kPictureAt = 8;  // window pixels from the bottom left

    // The frame drawn the way the prompts make their button pictures (a
    // pixel-art sprite of the frame), twice its size from (8, 8) in the
    // window; each source pixel read back from every window pixel it
    // covers. A covered pixel that disagrees with the others of its source
    // pixel, or a lit pixel outside the picture, is named in problem.
    static Drawn drawFrame(const std::string& name, int width, int height, std::string& problem)
    {
        const gx::Vec2 corner{float(kPictureAt), float(kPictureAt)};
        Sprite* sprite = Kit::sprite(nullptr, name, true, corner, gx::Vec2::ZERO, nullptr, 0, gx::Color3B::WHITE);
        sprite->setScale(float(kPictureScale));
        gltest::drawInWindow(sprite);
        std::vector<unsigned char> window(64 * 64 * 4);
        glReadPixels(0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, window.data());
        auto at = [&](int x, int y) {
            const unsigned char* p = &window[(static_cast<size_t>(y) * 64 + static_cast<size_t>(x)) * 4];
            return Rgb{p[0], p[1], p[2]};
        };
        Drawn drawn{width, height, {}};
        for (int row = 0; row < height; ++row) {
            for (int column = 0; column < width; ++column) {
                const int x = kPictureAt + kPictureScale * column;
                const int y = kPictureAt + kPictureScale * (height - 1 - row);
                drawn.pixels.push_back(at(x, y));
                for (int k = 1; k < kPictureScale * kPictureScale; ++k) {
                    if (at(x + k % kPictureScale, y + k / kPictureScale) != drawn.pixels.back() && problem.empty()) {
                        problem = "source pixel " + std::to_string(column) + "," + std::to_string(row) +
                                  " is not drawn as one colour";
                    }
                }
            }
        }
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const bool inside = x >= kPictureAt && x < kPictureAt + kPictureScale * width && y >= kPictureAt &&
                                    y < kPictureAt + kPictureScale * height;
                if (!inside && at(x, y) != Rgb{0, 0, 0} && problem.empty()) {
                    problem = "window pixel " + std::to_string(x) + "," + std::to_string(y) +
                              " outside the picture is lit";
                }
            }
        }
        return drawn;
    }

    // The art sources' picture as it should come out over black.
    static Drawn overBlack(const assets::Picture& picture)
    {
        Drawn drawn{picture.width, picture.height, {}};
        for (const assets::Rgba& p : picture.pixels) {
            drawn.pixels.push_back(Rgb{(p.r * p.a + 127) / 255, (p.g * p.a + 127) / 255, (p.b * p.a + 127) / 255});
        }
        return drawn;
    }

    // The colour most pixels of the picture have: the button's face.
    static Rgb face(const Drawn& drawn)
    {
        std::map<Rgb, int> counts;
        for (const Rgb& p : drawn.pixels) {
            ++counts[p];
        }
        return std::max_element(counts.begin(), counts.end(),
                                [](const auto& a, const auto& b) { return a.second < b.second; })
            ->first;
    }

    // Pixels apart by more than a rounding step of the blend.
    static int differing(const Drawn& a, const Drawn& b)
    {
        int count = 0;
        for (size_t i = 0; i < a.pixels.size() && i < b.pixels.size(); ++i) {
            for (int c = 0; c < 3; ++c) {
                if (std::abs(a.pixels[i][static_cast<size_t>(c)] - b.pixels[i][static_cast<size_t>(c)]) > 1) {
                    ++count;
                    break;
                }
            }
        }
        return count;
    }

    testsupport::TempDir _dir;
    std::vector<std::string> _paths;
    std::vector<std::string> _languages;
    gx::Image _title;
};

TEST_F(InterfaceArt, EveryKeyNameFitsItsCapAndEveryTitleLayerTilesOnOneSmallPage)
{
    struct Case {
        std::string name;
        std::function<std::string()> check;
    };
    // Each shipped language's names in its own fonts, as the game switches them.
    ASSERT_GT(_languages.size(), 1u);
    for (const std::string& code : _languages) {
        Game::loadStrings(code);
        Game::setFonts(code);
        for (const auto& key : *Words::kKeyboard) {
            EXPECT_EQ(capFits(key.second), "") << "key " << key.second << " in " << code;
        }
    }
    std::vector<Case> cases;
    for (const char* layer : {"TitleBg1.png", "TitleBg2.png", "TitleBg3.png", "TitleBg4.png", "TitleBg5.png",
                              "TitleBg6.png", "TitleFg1.png"}) {
        const std::string name = layer;
        cases.push_back({"layer " + name, [this, name] { return layerTiles(name); }});
    }
    // The title's pictures come from one page, uploaded once, small enough
    // for any graphics card the game runs on.
    cases.push_back({"the title's page", [this] { return onOneSmallPage(); }});
    ASSERT_EQ(_title.getBitPerPixel(), 32) << "the title's page is not 8-bit RGBA";
    for (const Case& c : cases) {
        EXPECT_EQ(c.check(), "") << c.name;
    }
}

TEST_F(InterfaceArt, EachPadFamilyDrawsItsOwnButtonPictures)
{
    // What the art sources make under each name, to compare the drawn
    // pictures with.
    assets::PaletteLibrary palettes(HALVARON_SOURCE_DIR "/assets/art/palettes");
    std::vector<assets::ArtFrame> sources;
    std::string error;
    ASSERT_TRUE(assets::readSheetSources(HALVARON_SOURCE_DIR "/assets/art/Buttons", palettes, sources, error)) << error;
    auto source = [&](const std::string& name) -> const assets::ArtFrame* {
        for (const assets::ArtFrame& frame : sources) {
            if (frame.name == name) {
                return &frame;
            }
        }
        return nullptr;
    };

    // The face colour of each family's buttons a, b, x, y, l, r, select and
    // start: the first family's coloured letters' buttons, the xbox one's
    // dark ones (but its grey shoulders), the ps family's dark ones with a
    // grey touchpad, the steam family's grey ones.
    const Rgb green{0x2f, 0xa8, 0x4a}, red{0xd8, 0x3a, 0x3a}, blue{0x3a, 0x6a, 0xd8}, yellow{0xe8, 0xc0, 0x30};
    const Rgb grey{0x6a, 0x6a, 0x78}, dark{0x26, 0x26, 0x2e}, psDark{0x2a, 0x2a, 0x34}, steamGrey{0x4a, 0x4a, 0x56};
    struct Family {
        InputType type;
        const char* name;
        std::array<Rgb, 8> faces;
    };
    const Family families[] = {
        {kInputXbox360, "xbox360", {green, red, blue, yellow, grey, grey, grey, grey}},
        {kInputXbox1, "xbox1", {dark, dark, dark, dark, grey, grey, dark, dark}},
        {kInputPs, "ps", {psDark, psDark, psDark, psDark, psDark, psDark, grey, psDark}},
        {kInputSteam, "steam", {steamGrey, steamGrey, steamGrey, steamGrey, steamGrey, steamGrey, steamGrey,
                                steamGrey}},
        {kInputMisc, "misc", {green, red, blue, yellow, grey, grey, grey, grey}},
    };
    for (int button = kButtonA; button <= kButtonStart; ++button) {
        std::map<InputType, Drawn> drawn;
        for (const Family& family : families) {
            const std::string name = GameScene::getInputTypeImage(family.type, button, "");
            SCOPED_TRACE(std::string(family.name) + " button " + std::to_string(button) + " " + name);
            const assets::ArtFrame* made = source(name);
            ASSERT_NE(made, nullptr) << "no art makes the picture";
            ASSERT_NE(gx::SpriteFrameCache::getInstance()->getSpriteFrameByName(name), nullptr)
                << "the built sheet has no such frame";
            std::string problem;
            const Drawn seen = drawFrame(name, made->picture.width, made->picture.height, problem);
            EXPECT_EQ(problem, "");
            EXPECT_EQ(differing(seen, overBlack(made->picture)), 0) << "drawn unlike the art's picture";
            EXPECT_EQ(face(seen), family.faces[static_cast<size_t>(button - kButtonA)]);
            drawn[family.type] = seen;
        }
        // Only the misc pads borrow another family's pictures.
        EXPECT_EQ(differing(drawn[kInputMisc], drawn[kInputXbox360]), 0) << "button " << button;
        const InputType own[] = {kInputXbox360, kInputXbox1, kInputPs, kInputSteam};
        for (size_t i = 0; i < 4; ++i) {
            for (size_t j = i + 1; j < 4; ++j) {
                EXPECT_FALSE(drawn[own[i]] == drawn[own[j]]) << "button " << button << ": families " << own[i]
                                                             << " and " << own[j] << " draw the same picture";
            }
        }
    }
}

}  // namespace
