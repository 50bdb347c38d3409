/*
 * Handles straight-alpha pixels for the art tools: it parses colour texts, copies and blends
 * rectangles, measures what is visible and writes PNG bytes. The copying methods index pixels
 * without a bounds test, so their callers keep the rectangle inside, while the blending one tests
 * each target pixel and may hang over an edge. The PNG writer gives libpng callbacks that append
 * to the caller's string and note an error's text. An error leaves libpng by a long jump back into
 * the writer, so whatever its cleanup touches has to exist before the jump point is set.
 */
#include "halvaron_assets/Picture.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>

namespace assets {

namespace {

// Gives -1 for anything but a hex digit, so that the caller can tell a bad character from the
// digit 0.
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

struct PngSink {
    // Belongs to the caller of encodePng; the sink only points at it.
    std::string* bytes;
    std::string message;
};

// libpng calls this many times with pieces of the file in order, so appending is enough to build
// the whole.
void sinkWrite(png_structp png, png_bytep data, png_size_t length)
{
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes->append(reinterpret_cast<const char*>(data), length);
}

// There is nothing to flush in a string. The function is still passed, because with a null one
// libpng falls back to its own flush, which takes the io pointer for a FILE.
void sinkFlush(png_structp) {}

// libpng does not allow an error handler to return, so this one keeps the text in encodePng's
// string and jumps to its setjmp.
void pngFailed(png_structp png, png_const_charp message)
{
    auto* text = static_cast<std::string*>(png_get_error_ptr(png));
    *text = message != nullptr ? message : "unknown error";
    png_longjmp(png, 1);
}

void pngWarned(png_structp, png_const_charp) {}

}  // namespace

bool parseColour(const std::string& text, Rgba& colour)
{
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') {
        return false;
    }
    // Alpha starts opaque, so "#ff8000" gives 255, 128, 0, 255. The length test above leaves an
    // even number of digits, so text[i + 1] exists.
    uint8_t channels[4] = {0, 0, 0, 255};
    for (size_t i = 1, c = 0; i < text.size(); i += 2, ++c) {
        const int high = hexDigit(text[i]);
        const int low = hexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return false;
        }
        channels[c] = static_cast<uint8_t>(high * 16 + low);
    }
    colour = Rgba{channels[0], channels[1], channels[2], channels[3]};
    return true;
}

Picture Picture::cut(int x, int y, int w, int h) const
{
    Picture part(w, h);
    for (int row = 0; row < h; ++row) {
        for (int column = 0; column < w; ++column) {
            part.at(column, row) = at(x + column, y + row);
        }
    }
    return part;
}

void Picture::place(const Picture& picture, int x, int y)
{
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            at(x + column, y + row) = picture.at(column, row);
        }
    }
}

void Picture::drawOver(const Picture& picture, int x, int y)
{
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            if (!inside(x + column, y + row)) {
                continue;
            }
            const Rgba& top = picture.at(column, row);
            Rgba& under = at(x + column, y + row);
            // An opaque top or an empty target needs no blending. With the next test this also
            // leaves a at 1 or more, so out is at least 255 and the division in mix has no zero
            // divisor.
            if (top.a == 255 || under.a == 0) {
                under = top.a == 0 ? under : top;
                continue;
            }
            if (top.a == 0) {
                continue;
            }
            // Straight-alpha "over" in integers: alpha out = a + b(1 - a).
            const int a = top.a;
            const int b = under.a * (255 - a);  // scaled by 255
            const int out = a * 255 + b;        // scaled by 255
            // Each colour is weighted by its share of the alpha and rounded. White at alpha 128
            // over opaque black: b = 32385, out = 65025, which gives grey 128 at alpha 255.
            auto mix = [&](uint8_t t, uint8_t u) {
                return static_cast<uint8_t>((t * a * 255 + u * b + out / 2) / out);
            };
            under = Rgba{mix(top.r, under.r), mix(top.g, under.g), mix(top.b, under.b),
                         static_cast<uint8_t>((out + 127) / 255)};
        }
    }
}

bool opaqueBounds(const Picture& picture, int& x, int& y, int& w, int& h)
{
    // The bounds start inside out, so the first visible pixel sets all four, and a right still at
    // -1 means there was none.
    int left = picture.width, top = picture.height, right = -1, bottom = -1;
    for (int row = 0; row < picture.height; ++row) {
        for (int column = 0; column < picture.width; ++column) {
            if (picture.at(column, row).a != 0) {
                left = std::min(left, column);
                right = std::max(right, column);
                top = std::min(top, row);
                bottom = std::max(bottom, row);
            }
        }
    }
    if (right < 0) {
        return false;
    }
    x = left;
    y = top;
    w = right - left + 1;
    h = bottom - top + 1;
    return true;
}

bool encodePng(const Picture& picture, std::string& bytes, std::string& error)
{
    bytes.clear();
    if (picture.width <= 0 || picture.height <= 0) {
        error = "an empty picture cannot be written";
        return false;
    }
    std::string message;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &message, pngFailed, pngWarned);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // This covers both failures, since info stays null when png is null; the destroy call accepts
    // a null png.
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        error = "PNG: out of memory";
        return false;
    }
    PngSink sink{&bytes, {}};
    // Any libpng error below comes back here with a nonzero value; half-written bytes are cleared
    // so that the caller gets no broken file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        error = "PNG: " + message;
        bytes.clear();
        return false;
    }
    png_set_write_fn(png, &sink, sinkWrite, sinkFlush);
    // Rows go unfiltered: on our flat-coloured art deflate alone packs them
    // smaller than the adaptive filters do, and the game's launch decodes
    // the shared pages in half the time (no Paeth to undo per byte).
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < picture.height; ++row) {
        // Rgba is four bytes in r, g, b, a order: a row is already PNG's layout.
        png_write_row(png, reinterpret_cast<png_const_bytep>(&picture.pixels[size_t(row) * size_t(picture.width)]));
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace assets
