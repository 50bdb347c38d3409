// Every page of the built archive decodes, through the engine's image
// loader, to the pixels ImageMagick reads from it, premultiplied as the
// engine promises ((c x (a + 1)) >> 8): our reader must agree with another
// decoder on the real sheets, not only on small made-up files.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/GXImage.h"
#include "support/TestSupport.h"

namespace {

TEST(ArchivePages, DecodeAsImageMagickReadsThem)
{
    testsupport::TempDir dir;
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path() + "' && unzip -q '" HALVARON_ASSETS_ARCHIVE
                                      "' 'Assets/Textures/*.png'"),
              0);
    int pages = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.file("Assets/Textures"))) {
        const std::string path = entry.path().string();
        const std::string bytes = testsupport::readFile(path);
        gx::Image image;
        ASSERT_TRUE(image.initWithImageData(reinterpret_cast<const unsigned char*>(bytes.data()),
                                            static_cast<ssize_t>(bytes.size())))
            << path;
        ASSERT_EQ(testsupport::runCommand("convert '" + path + "' -depth 8 'rgba:" + path + ".rgba'"), 0) << path;
        const std::string rgba = testsupport::readFile(path + ".rgba");
        const bool alpha = image.getRenderFormat() == gx::Image::PixelFormat::RGBA8888;
        ASSERT_TRUE(alpha || image.getRenderFormat() == gx::Image::PixelFormat::RGB888) << path;
        std::vector<unsigned char> expected;
        for (size_t i = 0; i + 3 < rgba.size(); i += 4) {
            const unsigned a = static_cast<unsigned char>(rgba[i + 3]);
            for (int c = 0; c < 3; ++c) {
                const unsigned value = static_cast<unsigned char>(rgba[i + c]);
                expected.push_back(static_cast<unsigned char>(alpha ? (value * (a + 1)) >> 8 : value));
            }
            if (alpha) {
                expected.push_back(static_cast<unsigned char>(a));
            }
        }
        ASSERT_EQ(static_cast<size_t>(image.getDataLen()), expected.size()) << path;
        size_t first = 0;
        while (first < expected.size() && image.getData()[first] == expected[first]) {
            ++first;
        }
        EXPECT_EQ(first, expected.size()) << path << ": first difference at byte " << first << " of "
                                          << expected.size();
        ++pages;
    }
    EXPECT_GE(pages, 7);
}

}  // namespace
