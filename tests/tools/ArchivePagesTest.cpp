// Every page of the built archive decodes, through the engine's image
// loader, to the pixels ImageMagick reads from it, premultiplied as the
// engine promises ((c x (a + 1)) >> 8): our reader must agree with another
// decoder on the real sheets, not only on small made-up files. Each also
// loads byte for byte as libpng alone reads it, and the plain ones (all of
// ours) through the quick road, so that road is proven on every real page.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/GXImage.h"
#include "support/PngRoads.h"
#include "support/TestSupport.h"

namespace {

TEST(ArchivePages, DecodeAsImageMagickReadsThem)
{
    testsupport::TempDir dir;
    ASSERT_EQ(testsupport::runCommand("cd '" + dir.path() + "' && unzip -q '" HALVARON_ASSETS_ARCHIVE
                                      "' 'Assets/Textures/*.png'"),
              0);
    int pages = 0;
    int quick = 0;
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

        ASSERT_GT(bytes.size(), 29u) << path;
        const bool plain = bytes[24] == 8 && (bytes[25] == 2 || bytes[25] == 6) && bytes[28] == 0 &&
                           bytes.find("tRNS") == std::string::npos;
        const bool taken = testsupport::PngRoads::quickRoadTakes(bytes);
        EXPECT_EQ(taken, plain) << path;
        EXPECT_TRUE(testsupport::PngRoads::loaded(bytes) == testsupport::PngRoads::throughLibpng(bytes)) << path;
        quick += taken ? 1 : 0;
        ++pages;
    }
    EXPECT_GE(pages, 7);
    EXPECT_EQ(quick, pages) << "every page the packer writes is plain";
}

}  // namespace
