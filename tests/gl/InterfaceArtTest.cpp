// The interface art of the built archive measured the way the game uses it:
// every key's name in every shipped language, written on the cap the prompt
// code picks for it by the prompt code itself in that language's fonts, must
// lie inside the cap's face and be cut only between letters; every layer of
// the title's landscape must tile, since the title scrolls two copies of a
// layer side by side.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "GLStateFixture.h"
#include "base/Constants.h"
#include "base/Kit_text.h"
#include "base/Words.h"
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

    const unsigned char* pixel(int x, int y) const
    {
        return _title.getData() + (static_cast<size_t>(y) * static_cast<size_t>(_title.getWidth()) + size_t(x)) * 4;
    }

    testsupport::TempDir _dir;
    std::vector<std::string> _paths;
    std::vector<std::string> _languages;
    gx::Image _title;
};

TEST_F(InterfaceArt, EveryKeyNameFitsItsCapAndEveryTitleLayerTiles)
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
    ASSERT_EQ(_title.getBitPerPixel(), 32) << "the title's page is not 8-bit RGBA";
    for (const Case& c : cases) {
        EXPECT_EQ(c.check(), "") << c.name;
    }
}

}  // namespace
