// Draws the statistics display's glyph image and writes it as a C++ source:
//
//   halvaron_fps_glyphs FONT.ttf OUTPUT.cpp
//
// The image is a 999 x 54 RGBA PNG: the 81 characters '.' to '~' in code
// order, character i in the cell at x = 12 * i of the top 32 rows, drawn as
// white with the glyph's coverage as alpha on a transparent background. The
// output defines gx_fps_images_png (the PNG file's bytes) and
// gx_fps_images_len() (their number), which the director decodes when it
// builds its statistics labels. Run it by hand when the look should change and
// commit the output (engine/runtime/gxFPSImages.cpp).
#include <ft2build.h>
#include FT_FREETYPE_H
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 999;
constexpr int kHeight = 54;
constexpr int kCellWidth = 12;
constexpr int kCellHeight = 32;
constexpr char kFirst = '.';
constexpr char kLast = '~';
constexpr int kPixelSize = 19;
constexpr int kBaseline = 24;

void appendToVector(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

bool encodePng(const std::vector<unsigned char>& rgba, std::vector<unsigned char>& out)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &out, appendToVector, nullptr);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, 9);
    png_write_info(png, info);
    for (int y = 0; y < kHeight; ++y) {
        png_write_row(png, const_cast<png_bytep>(&rgba[static_cast<size_t>(y) * kWidth * 4]));
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s FONT.ttf OUTPUT.cpp\n", argv[0]);
        return 2;
    }
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, argv[1], 0, &face) != 0 ||
        FT_Set_Pixel_Sizes(face, 0, kPixelSize) != 0) {
        std::fprintf(stderr, "%s: the font cannot be opened\n", argv[1]);
        return 1;
    }

    std::vector<unsigned char> rgba(static_cast<size_t>(kWidth) * kHeight * 4, 0);
    for (char c = kFirst; c <= kLast; ++c) {
        if (FT_Load_Char(face, static_cast<FT_ULong>(c), FT_LOAD_RENDER) != 0) {
            std::fprintf(stderr, "%s: no glyph for '%c'\n", argv[1], c);
            return 1;
        }
        const FT_GlyphSlot slot = face->glyph;
        const int cellX = (c - kFirst) * kCellWidth;
        // Centred in its cell, on a common baseline.
        const int left = cellX + (kCellWidth - static_cast<int>(slot->bitmap.width)) / 2;
        const int top = kBaseline - slot->bitmap_top;
        for (unsigned int row = 0; row < slot->bitmap.rows; ++row) {
            for (unsigned int col = 0; col < slot->bitmap.width; ++col) {
                const int x = left + static_cast<int>(col);
                const int y = top + static_cast<int>(row);
                if (x < cellX || x >= cellX + kCellWidth || y < 0 || y >= kCellHeight) {
                    continue;
                }
                const unsigned char coverage = slot->bitmap.buffer[row * slot->bitmap.pitch + col];
                unsigned char* pixel = &rgba[(static_cast<size_t>(y) * kWidth + x) * 4];
                pixel[0] = pixel[1] = pixel[2] = 255;
                pixel[3] = coverage;
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(library);

    std::vector<unsigned char> png;
    if (!encodePng(rgba, png)) {
        std::fprintf(stderr, "the image cannot be encoded\n");
        return 1;
    }

    FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::fprintf(stderr, "%s: cannot be written\n", argv[2]);
        return 1;
    }
    std::fprintf(out,
                 "// The statistics display's glyph image: a 999 x 54 RGBA PNG with the characters\n"
                 "// '.' to '~', 12 pixels apart in the top 32 rows. Written by tools/fps_glyphs;\n"
                 "// run that tool again rather than editing the bytes.\n"
                 "#include \"runtime/gxFPSImages.h\"\n\n"
                 "unsigned char gx_fps_images_png[] = {");
    for (size_t i = 0; i < png.size(); ++i) {
        std::fprintf(out, "%s0x%02x,", i % 16 == 0 ? "\n    " : " ", png[i]);
    }
    std::fprintf(out, "\n};\n\nextern \"C\" unsigned int gx_fps_images_len()\n{\n"
                      "    return static_cast<unsigned int>(sizeof(gx_fps_images_png));\n}\n");
    std::fclose(out);
    return 0;
}
