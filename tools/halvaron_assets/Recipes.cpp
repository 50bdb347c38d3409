/*
 * Turns a recipe text into frames and appends them to the caller's list. The text is first split
 * into blocks, a generator and name followed by parameter lines up to a blank line, and the blocks
 * then run in the order written. A recipe finds its source among the frames already in the list,
 * so it has to stand after the recipes it builds on. Some generators draw from numbers alone, some
 * turn one source frame into a numbered sequence, and the rest make one result for each source
 * frame. The first error stops the run with file and line in its message, and frames appended
 * before it stay in the list.
 */
#include "halvaron_assets/Recipes.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>

namespace assets {

namespace {

struct Parameter {
    // The words after the key, still as text; each generator decides how many it takes and how to
    // read them.
    std::vector<std::string> values;
    size_t line = 0;
};

struct Recipe {
    std::string generator;
    std::string name;
    size_t line = 0;
    // A multimap, so that a key written twice survives the parsing: 'swap' may repeat, and find
    // reports the others.
    std::multimap<std::string, Parameter> parameters;
};

// Reads the parameters of one recipe, reporting with file and line.
class Reader {
public:
    // Keeps references only, so the recipe and the file name have to outlive the reader.
    Reader(const Recipe& recipe, const std::string& file) : _recipe(recipe), _file(file) {}

    // Returns false so that a check can report and give up in one statement. A later message
    // replaces an earlier one, which is why callers stop at the first failure.
    bool fail(size_t line, const std::string& message)
    {
        _error = _file + ":" + std::to_string(line) + ": " + message;
        return false;
    }
    bool fail(const std::string& message) { return fail(_recipe.line, message); }
    const std::string& error() const { return _error; }

    // Rejects a misspelt or foreign key instead of ignoring it. 'repeat' passes for every
    // generator, because run reads it before it looks at which one it is.
    bool only(const std::set<std::string>& keys)
    {
        for (const auto& [key, parameter] : _recipe.parameters) {
            if (keys.count(key) == 0 && key != "repeat") {
                return fail(parameter.line, "a " + _recipe.generator + " recipe has no parameter '" + key + "'");
            }
        }
        return true;
    }
    // Null has two meanings: the key is absent, or it was reported as an error. For an optional
    // key the caller tells them apart by whether error() is empty.
    const Parameter* find(const std::string& key, bool required)
    {
        const auto count = _recipe.parameters.count(key);
        if (count == 0) {
            if (required) {
                fail("the " + _recipe.generator + " recipe " + _recipe.name + " needs '" + key + "'");
            }
            return nullptr;
        }
        const auto found = _recipe.parameters.find(key);
        if (count > 1 && key != "swap") {
            // Equal keys keep the order they were added in, so the line reported is that of the
            // second entry.
            fail(std::next(found)->second.line, "'" + key + "' is given twice");
            return nullptr;
        }
        return &found->second;
    }
    // Reads exactly count whole numbers, each from low to high inclusive. When an optional key is
    // absent, out is left alone, so a caller puts its default there first, as the noise cell does
    // with 4.
    bool integers(const std::string& key, size_t count, std::vector<int>& out, int low, int high, bool required = true)
    {
        const Parameter* p = find(key, required);
        if (p == nullptr) {
            return !required && _error.empty();
        }
        if (p->values.size() != count) {
            return fail(p->line, "'" + key + "' takes " + std::to_string(count) + " number" + (count > 1 ? "s" : ""));
        }
        out.clear();
        for (const std::string& value : p->values) {
            char* end = nullptr;
            const long number = std::strtol(value.c_str(), &end, 10);
            // strtol stops at the first character it can't use, so *end catches "12px". An empty
            // text would read as 0 with nothing left over and needs its own test.
            if (value.empty() || *end != '\0' || number < low || number > high) {
                return fail(p->line, "'" + value + "' is not a whole number from " + std::to_string(low) + " to " +
                                         std::to_string(high));
            }
            out.push_back(static_cast<int>(number));
        }
        return true;
    }
    // Takes any number of colours, even none; the callers check the count, as one, two or at least
    // two are wanted in different places.
    bool colours(const Parameter& p, std::vector<Rgba>& out)
    {
        out.clear();
        for (const std::string& value : p.values) {
            Rgba colour;
            if (!parseColour(value, colour)) {
                return fail(p.line, "'" + value + "' is not a colour (#rrggbb or #rrggbbaa)");
            }
            out.push_back(colour);
        }
        return true;
    }
    bool colour(const std::string& key, Rgba& out)
    {
        const Parameter* p = find(key, true);
        std::vector<Rgba> read;
        if (p == nullptr || !colours(*p, read)) {
            return false;
        }
        if (read.size() != 1) {
            return fail(p->line, "'" + key + "' takes one colour");
        }
        out = read[0];
        return true;
    }
    // The key is optional here, and out keeps the caller's default when it is absent. The message
    // is built from the allowed set, for example "'axis' is horizontal or vertical".
    bool word(const std::string& key, const std::set<std::string>& allowed, std::string& out)
    {
        const Parameter* p = find(key, false);
        if (p == nullptr) {
            return _error.empty();
        }
        if (p->values.size() != 1 || allowed.count(p->values[0]) == 0) {
            std::string list;
            for (const std::string& word : allowed) {
                list += (list.empty() ? "" : " or ") + word;
            }
            return fail(p->line, "'" + key + "' is " + list);
        }
        out = p->values[0];
        return true;
    }
    // Only fetches the text; whether a frame or family of that name exists is for resolveSource to
    // find out.
    bool source(std::string& out)
    {
        const Parameter* p = find("source", true);
        if (p == nullptr) {
            return false;
        }
        if (p->values.size() != 1) {
            return fail(p->line, "'source' takes one frame name or family pattern");
        }
        out = p->values[0];
        return true;
    }

private:
    const Recipe& _recipe;
    const std::string& _file;
    std::string _error;
};

// Division rounding down, where C++ rounds towards zero: -1 by 400 gives -1 and not 0. In scaled
// this keeps a point just left of the source outside it, instead of smearing the edge column
// outwards.
int floorDiv(long long a, long long b)
{
    long long q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) {
        --q;
    }
    return static_cast<int>(q);
}

uint8_t lerp(uint8_t from, uint8_t to, int step, int steps)
{
    // A gradient one pixel long has no steps; it takes the from colour and avoids a division by
    // zero.
    if (steps <= 0) {
        return from;
    }
    // Adding half of steps rounds to the nearest: from 0 to 255 at step 1 of 2 gives 256 / 2 =
    // 128. The step has to lie from 0 to steps for the result to stay between the two ends.
    return static_cast<uint8_t>((from * (steps - step) + to * step + steps / 2) / steps);
}

// Alpha is blended like the colours, so a gradient can fade out.
Rgba lerp(const Rgba& from, const Rgba& to, int step, int steps)
{
    return Rgba{lerp(from.r, to.r, step, steps), lerp(from.g, to.g, step, steps), lerp(from.b, to.b, step, steps),
                lerp(from.a, to.a, step, steps)};
}

// Scrambles the bits so that neighbouring lattice points get unrelated values. Unsigned arithmetic
// wraps by definition, so a seed gives the same picture on every machine; changing a constant or
// shift changes every noise and ridge picture.
uint32_t mix(uint32_t value)
{
    value ^= value >> 16;
    value *= 0x7feb352dU;
    value ^= value >> 15;
    value *= 0x846ca68bU;
    value ^= value >> 16;
    return value;
}

Picture gradient(int width, int height, const Rgba& from, const Rgba& to, bool vertical)
{
    Picture out(width, height);
    // One less than the length, so that the last row or column is exactly the to colour.
    const int steps = (vertical ? height : width) - 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            out.at(x, y) = lerp(from, to, vertical ? y : x, steps);
        }
    }
    return out;
}

// A ring (or, with thickness 0, a disc) of diameter size; edge pixels take
// the share of 4 x 4 samples that fall inside as their alpha.
Picture ring(int size, int thickness, const Rgba& colour)
{
    Picture out(size, size);
    // Units of 1/8 pixel: sample centres at 8x + 2s + 1, the centre at 4 size.
    const long long centre = 4LL * size;
    // Squared distances are compared, which needs no square root and keeps the edge in exact
    // integers.
    const long long outer = centre * centre;
    // One pixel is 8 units. Size 16 with thickness 2 gives an outer radius of 64 and an inner one
    // of 48, that is 8 and 6 pixels. A thickness of half the size or more clamps to 0 and fills
    // the disc.
    const long long innerRadius = thickness > 0 ? std::max(0LL, centre - 8LL * thickness) : 0;
    const long long inner = innerRadius * innerRadius;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int covered = 0;
            for (int sy = 0; sy < 4; ++sy) {
                for (int sx = 0; sx < 4; ++sx) {
                    const long long dx = 8LL * x + 2 * sx + 1 - centre;
                    const long long dy = 8LL * y + 2 * sy + 1 - centre;
                    const long long d = dx * dx + dy * dy;
                    covered += (d <= outer && (thickness <= 0 || d >= inner)) ? 1 : 0;
                }
            }
            if (covered > 0) {
                // Sixteen samples are the full alpha: 8 of them inside with an opaque colour give
                // (255 * 8 + 8) / 16 = 128. The colour itself stays unmixed, as straight alpha
                // wants.
                out.at(x, y) = Rgba{colour.r, colour.g, colour.b, static_cast<uint8_t>((colour.a * covered + 8) / 16)};
            }
        }
    }
    return out;
}

// Value noise on a lattice of cell-sized squares that wraps at the edges,
// so the picture tiles without a seam.
Picture noise(int width, int height, int cell, uint32_t seed, const Rgba& from, const Rgba& to)
{
    // The cell has to divide both sides, which run checks first. That also rules out a cell larger
    // than a side, which would make a count of 0 and a remainder by zero below.
    const int columns = width / cell;
    const int rows = height / cell;
    auto lattice = [&](int x, int y) {
        // The remainders make the point past the last column the same as column 0, which closes
        // the seam. Column and row then take separate halves of the number, so no two lattice
        // points share a key.
        const uint32_t at = uint32_t(x % columns) + uint32_t(y % rows) * 65536U;
        return static_cast<int>(mix(mix(seed) ^ at) & 255U);
    };
    Picture out(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int gx = x / cell, gy = y / cell, fx = x % cell, fy = y % cell;
            // The four corners are weighted by nearness and the weights add up to cell * cell.
            // With cell 4, fx 1 and fy 0 they are 12, 4, 0 and 0, so the left corner counts three
            // times the right one.
            const int value = (lattice(gx, gy) * (cell - fx) * (cell - fy) + lattice(gx + 1, gy) * fx * (cell - fy) +
                               lattice(gx, gy + 1) * (cell - fx) * fy + lattice(gx + 1, gy + 1) * fx * fy) /
                              (cell * cell);
            out.at(x, y) = lerp(from, to, value, 255);
        }
    }
    return out;
}

// One row of value noise that wraps at the width: the height of a ridge's
// crest at each column, from low to high pixels above the foot. Two octaves
// (the cell and half of it) give hills with smaller bumps on them; the
// smooth blend between lattice points keeps the crest free of kinks.
std::vector<int> crestHeights(int width, int cell, uint32_t seed, int low, int high)
{
    // The salt gives each octave its own values from the same seed; without it the small bumps
    // would repeat the numbers of the broad hills.
    auto octave = [&](int size, uint32_t salt) {
        const int points = std::max(1, width / size);
        std::vector<double> out(static_cast<size_t>(width), 0.0);
        for (int x = 0; x < width; ++x) {
            const int i = x / size;
            const double t = double(x % size) / size;
            // The blend is level at both ends of a cell, where t is 0 or 1, so the slopes of
            // neighbouring cells meet without a corner. A quarter of the way along it has moved
            // only 0.156.
            const double s = t * t * (3 - 2 * t);
            // Ten bits of the hash become a height from 0 to 1, both included. The remainder by
            // points makes the last cell blend back to the first point.
            const double a = double(mix(mix(seed ^ salt) ^ uint32_t(i % points)) & 1023U) / 1023.0;
            const double b = double(mix(mix(seed ^ salt) ^ uint32_t((i + 1) % points)) & 1023U) / 1023.0;
            out[size_t(x)] = a + (b - a) * s;
        }
        return out;
    };
    const std::vector<double> broad = octave(cell, 0x51ed27U);
    // An odd cell has no whole half, so the broad octave stands in and the crest is that octave
    // alone. It also keeps a cell of 1 from becoming a cell of 0.
    const std::vector<double> fine = cell % 2 == 0 ? octave(cell / 2, 0x9e3779b9U) : broad;
    std::vector<int> heights(static_cast<size_t>(width));
    for (size_t x = 0; x < heights.size(); ++x) {
        // The hills count twice the bumps, and dividing by 3 keeps the sum from 0 to 1, so the
        // height can't leave low to high. With low 10 and high 30, 0.5 gives 20.
        const double v = (2 * broad[x] + fine[x]) / 3;
        heights[x] = low + static_cast<int>(std::lround(v * (high - low)));
    }
    return heights;
}

// A band of hills: below the crest the body blends from the crest colour at
// the top of the picture to the foot colour at the bottom; above it the
// picture is clear. A rim colour draws the crest line itself.
Picture ridge(int width, int height, int cell, uint32_t seed, int low, int high, const Rgba& from, const Rgba& to,
              const Rgba* rim)
{
    Picture out(width, height);
    const std::vector<int> crest = crestHeights(width, cell, seed, low, high);
    for (int x = 0; x < width; ++x) {
        // Rows count from the top and heights from the foot: a crest of 12 in a height of 40
        // starts at row 28. A crest of 0 starts below the last row, so that column stays clear and
        // gets no rim.
        const int top = height - crest[size_t(x)];
        for (int y = std::max(top, 0); y < height; ++y) {
            // The blend follows the row in the picture and not the depth below the crest, so all
            // columns share one colour on a row.
            out.at(x, y) = (rim != nullptr && y == top) ? *rim : lerp(from, to, y, height - 1);
        }
    }
    return out;
}

// A slanted band of light sweeping left to right over a picture's opaque
// pixels: the first and last frames are clean, the ones between carry the
// band, strongest at its middle. Alpha stays the source's.
std::vector<Picture> glinted(const Picture& in, int count, int band, const Rgba& colour)
{
    std::vector<Picture> out;
    // Far enough for the middle to go from one band before the left edge to one band past the
    // right, with half the height added for the slant.
    const int travel = in.width + in.height / 2 + 2 * band;
    for (int i = 0; i < count; ++i) {
        Picture frame = in;
        if (i > 0 && i < count - 1) {
            // With a 16 x 16 source, band 6 and 5 frames, travel is 36 and the middle stands at 3,
            // 12 and 21 in the three lit frames. The test above also keeps a count of 1 away from
            // the division.
            const int middle = -band + travel * i / (count - 1);
            for (int y = 0; y < in.height; ++y) {
                for (int x = 0; x < in.width; ++x) {
                    Rgba& pixel = frame.at(x, y);
                    // The slant: for every two rows further up, the band lies one pixel further
                    // left. Whole-pixel steps keep its edge as crisp as the art.
                    const int distance = std::abs(x + (in.height - 1 - y) / 2 - middle);
                    if (pixel.a == 0 || distance >= band) {
                        continue;
                    }
                    // At the middle the pixel takes the full band colour, and the share falls by
                    // one part in band for each pixel away from it.
                    const Rgba lit = lerp(pixel, colour, band - distance, band);
                    pixel = Rgba{lit.r, lit.g, lit.b, pixel.a};
                }
            }
        }
        out.push_back(std::move(frame));
    }
    return out;
}

// Horizontal swaps left and right, otherwise top and bottom are swapped; the size stays the same.
Picture mirrored(const Picture& in, bool horizontal)
{
    Picture out(in.width, in.height);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            out.at(x, y) = horizontal ? in.at(in.width - 1 - x, y) : in.at(x, in.height - 1 - y);
        }
    }
    return out;
}

// The result is two pixels wider and higher, with the source at (1, 1), so that an outline fits
// even where the art touches its edge. Anything placed by the frame's corner shifts by that pixel.
Picture outlined(const Picture& in, const Rgba& colour)
{
    Picture out(in.width + 2, in.height + 2);
    out.place(in, 1, 1);
    // Takes positions in the result and answers false outside the source, so the loop can ask for
    // neighbours beyond the edge. Any alpha above 0 counts as solid.
    auto solid = [&](int x, int y) { return in.inside(x - 1, y - 1) && in.at(x - 1, y - 1).a != 0; };
    for (int y = 0; y < out.height; ++y) {
        for (int x = 0; x < out.width; ++x) {
            // Only the four side neighbours count, so an outer corner stays open and the line is
            // one pixel thin on diagonals.
            if (!solid(x, y) && (solid(x - 1, y) || solid(x + 1, y) || solid(x, y - 1) || solid(x, y + 1))) {
                out.at(x, y) = colour;
            }
        }
    }
    return out;
}

Picture shadowed(const Picture& in, const Rgba& colour, int dx, int dy)
{
    Picture out(in.width + std::abs(dx), in.height + std::abs(dy));
    // A negative offset moves the picture instead of the shadow, so that neither gets a position
    // below 0. Offset (-3, 2) puts the picture at (3, 0) and its shadow at (0, 2).
    const int x0 = std::max(0, -dx), y0 = std::max(0, -dy);
    for (int y = 0; y < in.height; ++y) {
        for (int x = 0; x < in.width; ++x) {
            const uint8_t alpha = in.at(x, y).a;
            if (alpha != 0) {
                // The canvas is still empty, so the shadow can be written without blending. Its
                // alpha is scaled by the source's, which keeps soft edges soft.
                out.at(x0 + dx + x, y0 + dy + y) =
                    Rgba{colour.r, colour.g, colour.b, static_cast<uint8_t>((colour.a * alpha + 127) / 255)};
            }
        }
    }
    // Has to come after the shadow, which would otherwise cover the art.
    out.drawOver(in, x0, y0);
    return out;
}

Picture rotated(const Picture& in, int turn, int turns)
{
    // The diagonal, rounded up, holds the source at any angle and gives all frames of a turn one
    // size: 16 x 16 needs 22.6 and gets 23. Turn 0 is padded to that size as well.
    const int side = static_cast<int>(std::ceil(std::sqrt(double(in.width) * in.width + double(in.height) * in.height)));
    Picture out(side, side);
    const double angle = 2.0 * M_PI * turn / turns;
    const double c = std::cos(angle), s = std::sin(angle);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            // The pixel's centre turned back (y points down, so a positive
            // turn is clockwise on screen).
            const double px = x + 0.5 - side / 2.0, py = y + 0.5 - side / 2.0;
            // Each result pixel looks up its source pixel, so the turned picture has no holes.
            // Taking the nearest one without blending adds no colours, which a later recolour by
            // exact match depends on.
            const int sx = static_cast<int>(std::floor(c * px + s * py + in.width / 2.0));
            const int sy = static_cast<int>(std::floor(-s * px + c * py + in.height / 2.0));
            if (in.inside(sx, sy)) {
                out.at(x, y) = in.at(sx, sy);
            }
        }
    }
    return out;
}

// Takes the nearest source pixel, with the middle of the source at the middle of the canvas; what
// lies outside the source stays clear. The percentage has to be above 0.
Picture scaled(const Picture& in, int percent, int canvasWidth, int canvasHeight)
{
    Picture out(canvasWidth, canvasHeight);
    for (int y = 0; y < canvasHeight; ++y) {
        for (int x = 0; x < canvasWidth; ++x) {
            // The pixel's centre measured from the canvas middle, divided by the scale and moved
            // to the source middle, all multiplied by 2 * percent to stay whole. Width 8 at 200 on
            // a canvas of 16: x = 0 gives 100 / 400 = 0 and x = 2 gives 500 / 400 = 1.
            const int sx = floorDiv((2LL * x + 1 - canvasWidth) * 100 + 1LL * in.width * percent, 2LL * percent);
            const int sy = floorDiv((2LL * y + 1 - canvasHeight) * 100 + 1LL * in.height * percent, 2LL * percent);
            if (in.inside(sx, sy)) {
                out.at(x, y) = in.at(sx, sy);
            }
        }
    }
    return out;
}

// A mask filled with a texture: the texture repeats from the mask's bottom
// left (so tall pieces keep their ground line on the texture's rows), and
// each mask pixel's grey scales the texel, 128 leaving it as it is, 255
// doubling it, 0 making it black; the mask's alpha is the result's.
Picture textured(const Picture& mask, const Picture& fill)
{
    Picture out(mask.width, mask.height);
    for (int y = 0; y < mask.height; ++y) {
        // Counts rows from the bottom. With a mask 12 high and a fill 8 high, row 11 takes fill
        // row 7, row 4 takes row 0, and row 3 starts again at row 7.
        const int fy = fill.height - 1 - (mask.height - 1 - y) % fill.height;
        for (int x = 0; x < mask.width; ++x) {
            const Rgba& m = mask.at(x, y);
            if (m.a == 0) {
                continue;
            }
            const Rgba& t = fill.at(x % fill.width, fy);
            auto channel = [](uint8_t texel, uint8_t grey) {
                // Grey 128 returns the texel exactly, since the added 64 is lost in the division.
                // A texel of 200 under grey 255 would come to 398 and is held at 255.
                return static_cast<uint8_t>(std::min(255, (texel * grey + 64) / 128));
            };
            out.at(x, y) = Rgba{channel(t.r, m.r), channel(t.g, m.g), channel(t.b, m.b),
                                static_cast<uint8_t>((m.a * t.a + 127) / 255)};
        }
    }
    return out;
}

Picture swapped(const Picture& in, const std::vector<std::pair<Rgba, Rgba>>& swaps)
{
    Picture out = in;
    for (Rgba& pixel : out.pixels) {
        for (const auto& [from, to] : swaps) {
            // All four channels have to match. A colour written as "#rrggbb" means alpha 255, so
            // it leaves a half-transparent pixel of the same colour alone.
            if (pixel == from) {
                pixel = to;
                // One swap per pixel, so the list acts on the original colours: A to B and B to A
                // exchange the two. Without the break the second swap would undo the first.
                break;
            }
        }
    }
    return out;
}

// The frames a source names: one frame, or every frame of a "#" family in
// number order, each with the digits that stand for its "#".
bool resolveSource(const std::string& pattern, const std::vector<ArtFrame>& frames,
                   std::vector<std::pair<const ArtFrame*, std::string>>& found)
{
    // The results point into frames and hold only until that list grows. run therefore collects
    // its pictures in made, and runRecipes appends them after it has returned.
    found.clear();
    const size_t hash = pattern.find('#');
    if (hash == std::string::npos) {
        for (const ArtFrame& frame : frames) {
            if (frame.name == pattern) {
                found.push_back({&frame, ""});
            }
        }
        return !found.empty();
    }
    const std::string prefix = pattern.substr(0, hash), suffix = pattern.substr(hash + 1);
    std::vector<std::pair<long, std::pair<const ArtFrame*, std::string>>> numbered;
    for (const ArtFrame& frame : frames) {
        const std::string& name = frame.name;
        // Requires at least one character for the "#", and stops a short name from matching with
        // its prefix and suffix overlapping.
        if (name.size() <= prefix.size() + suffix.size() || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
            continue;
        }
        const std::string digits = name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
        // Only one to three digits count, so "walk_#.png" takes walk_07.png but not walk_left.png.
        // The limit also keeps stol within its range.
        if (digits.size() > 3 || digits.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        // The number is for sorting, and the digits are kept as written so that a derived frame
        // can carry the same padding.
        numbered.push_back({std::stol(digits), {&frame, digits}});
    }
    // Sorted as numbers, since as text frame 10 would come before frame 9.
    std::sort(numbered.begin(), numbered.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& entry : numbered) {
        found.push_back(entry.second);
    }
    return !found.empty();
}

// Puts a source frame's own digits into the recipe's name: "red_#.png" with "07" becomes
// red_07.png. A name without "#" belongs to a single frame and comes back unchanged.
std::string numbered(const std::string& pattern, const std::string& digits)
{
    const size_t hash = pattern.find('#');
    return hash == std::string::npos ? pattern : pattern.substr(0, hash) + digits + pattern.substr(hash + 1);
}

// Sequence names: the run of "#" sets the width of the number.
bool sequenceName(const std::string& pattern, int count, std::vector<std::string>& names, std::string& message)
{
    const size_t first = pattern.find('#');
    const size_t last = pattern.find_last_of('#');
    // Finds a second run by looking for another character between the first and last "#". When
    // there is none the search gives npos, which is larger than last.
    if (first == std::string::npos || pattern.find_first_not_of('#', first) <= last || last - first + 1 > 3) {
        message = "the sequence name " + pattern + " needs one run of 1 to 3 '#' for the frame number";
        return false;
    }
    const size_t width = last - first + 1;
    names.clear();
    for (int i = 0; i < count; ++i) {
        std::string digits = std::to_string(i);
        // A single "#" is an unpadded number of any length, so 12 frames run from 0 to 11. Two or
        // three fix the width, and "##" ends at 99.
        if (digits.size() > width && width > 1) {
            message = "the sequence " + pattern + " has " + std::to_string(count) + " frames, more than " +
                      std::to_string(width) + " digits can number";
            return false;
        }
        // Zeros go in front up to the width: frame 7 of "##" is 07.
        digits.insert(0, width > digits.size() ? width - digits.size() : 0, '0');
        names.push_back(pattern.substr(0, first) + digits + pattern.substr(last + 1));
    }
    return true;
}

using Made = std::vector<std::pair<std::string, Picture>>;

// Makes the frames of one recipe into made and leaves frames untouched. On failure error holds the
// reader's message, and the caller drops what was made.
bool run(const Recipe& recipe, const std::string& file, PaletteLibrary& palettes, const std::vector<ArtFrame>& frames,
         Made& made, bool& repeat, std::string& error)
{
    Reader read(recipe, file);
    auto failed = [&]() {
        error = read.error();
        return false;
    };
    // Cut tiles repeat unless the recipe says otherwise; for the other generators it has to be
    // asked for.
    std::string repeatWord = recipe.generator == "tiles" ? "yes" : "no";
    if (!read.word("repeat", {"yes", "no"}, repeatWord)) {
        return failed();
    }
    repeat = repeatWord == "yes";
    const std::string& g = recipe.generator;
    std::vector<int> numbers;
    Rgba from, to, colour;

    if (g == "ridge") {
        std::vector<int> seed, cell, low, high;
        // The chain stops at the first failure, so its message is the one reported, and the values
        // used below are all filled once it has passed.
        if (!read.only({"size", "seed", "cell", "low", "high", "from", "to", "rim"}) ||
            !read.integers("size", 2, numbers, 1, 4096) || !read.integers("seed", 1, seed, 0, 2147483647) ||
            !read.integers("cell", 1, cell, 1, 4096) || !read.integers("low", 1, low, 0, 4096) ||
            !read.integers("high", 1, high, 0, 4096) || !read.colour("from", from) || !read.colour("to", to)) {
            return failed();
        }
        if (recipe.name.find('#') != std::string::npos) {
            read.fail("a ridge recipe makes one frame; its name has no '#'");
            return failed();
        }
        // Without this the last cell would be cut short and the crest would jump where the picture
        // meets itself. Width 64 takes a cell of 16 but not of 24.
        if (numbers[0] % cell[0] != 0) {
            read.fail("the ridge cell " + std::to_string(cell[0]) + " must divide the width, so that it tiles");
            return failed();
        }
        // Keeps the crest's top row from being negative, so no hill is cut off at the upper edge.
        if (low[0] > high[0] || high[0] > numbers[1]) {
            read.fail("the ridge's crest must lie between 'low' and 'high', both within the height");
            return failed();
        }
        Rgba rim;
        const bool hasRim = read.find("rim", false) != nullptr;
        if (hasRim && !read.colour("rim", rim)) {
            return failed();
        }
        made.push_back({recipe.name, ridge(numbers[0], numbers[1], cell[0], uint32_t(seed[0]), low[0], high[0], from,
                                           to, hasRim ? &rim : nullptr)});
        return true;
    }

    if (g == "gradient" || g == "noise" || g == "ring") {
        if (recipe.name.find('#') != std::string::npos) {
            read.fail("a " + g + " recipe makes one frame; its name has no '#'");
            return failed();
        }
        if (g == "ring") {
            std::vector<int> thickness;
            if (!read.only({"size", "colour", "width"}) || !read.integers("size", 1, numbers, 1, 4096) ||
                !read.colour("colour", colour) || !read.integers("width", 1, thickness, 1, 4096, false)) {
                return failed();
            }
            // Without 'width' the vector stays empty, and the 0 asks ring for a filled disc.
            made.push_back({recipe.name, ring(numbers[0], thickness.empty() ? 0 : thickness[0], colour)});
            return true;
        }
        if (!read.integers("size", 2, numbers, 1, 4096) || !read.colour("from", from) || !read.colour("to", to)) {
            return failed();
        }
        if (g == "gradient") {
            std::string direction = "vertical";
            if (!read.only({"size", "from", "to", "direction"}) ||
                !read.word("direction", {"vertical", "horizontal"}, direction)) {
                return failed();
            }
            made.push_back({recipe.name, gradient(numbers[0], numbers[1], from, to, direction == "vertical")});
            return true;
        }
        // The default cell has to divide the size as well: a noise 10 wide with no 'cell' line is
        // refused.
        std::vector<int> seed, cell = {4};
        if (!read.only({"size", "from", "to", "seed", "cell"}) ||
            !read.integers("seed", 1, seed, 0, 2147483647) || !read.integers("cell", 1, cell, 1, 4096, false)) {
            return failed();
        }
        if (numbers[0] % cell[0] != 0 || numbers[1] % cell[0] != 0) {
            read.fail("the noise cell " + std::to_string(cell[0]) + " must divide the size, so that it tiles");
            return failed();
        }
        made.push_back({recipe.name, noise(numbers[0], numbers[1], cell[0], uint32_t(seed[0]), from, to)});
        return true;
    }

    std::string pattern;
    // From here on each generator works on frames that exist already.
    if (!read.source(pattern)) {
        return failed();
    }
    std::vector<std::pair<const ArtFrame*, std::string>> sources;
    if (!resolveSource(pattern, frames, sources)) {
        read.fail("no frame made before this recipe is " + pattern);
        return failed();
    }
    // These generators number their frames themselves, so their source is one frame; the others
    // take their numbers from the source family.
    const bool sequence = g == "tiles" || g == "rotate" || g == "scale" || g == "cycle" || g == "glint";
    if (sequence) {
        if (pattern.find('#') != std::string::npos) {
            read.fail("a " + g + " recipe takes one source frame, not a family");
            return failed();
        }
        // resolveSource succeeded and the pattern has no "#", so there is at least one entry.
        const Picture& in = sources[0].first->picture;
        std::vector<Picture> pictures;
        if (g == "tiles") {
            if (!read.only({"source", "size"}) || !read.integers("size", 2, numbers, 1, 4096)) {
                return failed();
            }
            // cut does not check its rectangle, so this test is what keeps the last column and row
            // of tiles inside the source.
            if (in.width % numbers[0] != 0 || in.height % numbers[1] != 0) {
                read.fail(pattern + " (" + std::to_string(in.width) + " x " + std::to_string(in.height) +
                          ") is not a whole number of " + std::to_string(numbers[0]) + " x " +
                          std::to_string(numbers[1]) + " tiles");
                return failed();
            }
            // Tiles are numbered row by row from the top left: a 32 x 32 source cut to 16 x 16
            // gives 0 and 1 above 2 and 3.
            for (int y = 0; y < in.height; y += numbers[1]) {
                for (int x = 0; x < in.width; x += numbers[0]) {
                    pictures.push_back(in.cut(x, y, numbers[0], numbers[1]));
                }
            }
        } else if (g == "rotate") {
            if (!read.only({"source", "count"}) || !read.integers("count", 1, numbers, 1, 1000)) {
                return failed();
            }
            // The frames share out one full turn and the last stops a step before the start, so
            // the loop has no doubled frame: 8 frames stand 45 degrees apart, from 0 to 315.
            for (int i = 0; i < numbers[0]; ++i) {
                pictures.push_back(rotated(in, i, numbers[0]));
            }
        } else if (g == "scale") {
            std::vector<int> percents, last;
            if (!read.only({"source", "count", "from", "to"}) || !read.integers("count", 1, numbers, 1, 1000) ||
                !read.integers("from", 1, percents, 1, 1600) || !read.integers("to", 1, last, 1, 1600)) {
                return failed();
            }
            // The canvas fits the largest frame, whether the sequence grows or shrinks, so that
            // all frames have one size and keep their middle. The size is rounded up: 10 pixels at
            // 125 percent need 13.
            const int largest = std::max(percents[0], last[0]);
            const int canvasWidth = (in.width * largest + 99) / 100, canvasHeight = (in.height * largest + 99) / 100;
            const int count = numbers[0];
            for (int i = 0; i < count; ++i) {
                // Both ends are hit exactly: 100 to 200 in 5 frames gives 100, 125, 150, 175 and
                // 200. A single frame takes 'from', which avoids dividing by zero.
                const int percent =
                    count == 1 ? percents[0] : percents[0] + (last[0] - percents[0]) * i / (count - 1);
                pictures.push_back(scaled(in, percent, canvasWidth, canvasHeight));
            }
        } else if (g == "glint") {
            std::vector<int> band = {6};
            // At least 3 frames, since the first and last stay clean and would leave none to carry
            // the light.
            if (!read.only({"source", "count", "colour", "width"}) || !read.integers("count", 1, numbers, 3, 1000) ||
                !read.colour("colour", colour) || !read.integers("width", 1, band, 1, 4096, false)) {
                return failed();
            }
            pictures = glinted(in, numbers[0], band[0], colour);
        } else {
            const Parameter* list = read.find("colours", true);
            std::vector<Rgba> cycle;
            if (!read.only({"source", "colours"}) || list == nullptr || !read.colours(*list, cycle)) {
                return failed();
            }
            if (cycle.size() < 2) {
                read.fail(list->line, "'colours' takes at least two colours");
                return failed();
            }
            for (size_t i = 0; i < cycle.size(); ++i) {
                std::vector<std::pair<Rgba, Rgba>> swaps;
                for (size_t j = 0; j < cycle.size(); ++j) {
                    // Frame i moves each colour i places on: with A, B and C, frame 1 turns A to
                    // B, B to C and C to A. Frame 0 swaps each for itself and is the source
                    // unchanged.
                    swaps.push_back({cycle[j], cycle[(j + i) % cycle.size()]});
                }
                pictures.push_back(swapped(in, swaps));
            }
        }
        std::vector<std::string> names;
        std::string message;
        // Named only now, because the number of tiles or colours is known once the pictures are
        // made.
        if (!sequenceName(recipe.name, static_cast<int>(pictures.size()), names, message)) {
            read.fail(message);
            return failed();
        }
        for (size_t i = 0; i < pictures.size(); ++i) {
            made.push_back({names[i], std::move(pictures[i])});
        }
        return true;
    }

    // Both need a "#" or neither does. A family under a plain name would give all its frames one
    // name, and a single frame has no digits to fill a "#" with.
    if ((pattern.find('#') == std::string::npos) != (recipe.name.find('#') == std::string::npos)) {
        read.fail("a family source needs a name with '#', and a single frame a name without");
        return failed();
    }
    // Each branch checks its parameters once and leaves a function for the loop at the end. The
    // functions capture by value, because the branch's own variables are gone by then.
    std::function<Picture(const Picture&)> make;
    if (g == "recolour") {
        std::vector<std::pair<Rgba, Rgba>> swaps;
        if (!read.only({"source", "swap", "palettes"})) {
            return failed();
        }
        // Equal keys come in the order of their lines, so when two lines replace the same colour
        // the earlier one wins.
        const auto range = recipe.parameters.equal_range("swap");
        for (auto it = range.first; it != range.second; ++it) {
            std::vector<Rgba> pair;
            if (!read.colours(it->second, pair)) {
                return failed();
            }
            if (pair.size() != 2) {
                read.fail(it->second.line, "'swap' takes two colours: the one to replace and its replacement");
                return failed();
            }
            swaps.push_back({pair[0], pair[1]});
        }
        if (const Parameter* p = read.find("palettes", false)) {
            Palette before, after;
            std::string message;
            if (p->values.size() != 2) {
                read.fail(p->line, "'palettes' names two shared palettes: the frames' own and the new one");
                return failed();
            }
            if (!palettes.get(p->values[0], before, message) || !palettes.get(p->values[1], after, message)) {
                read.fail(p->line, message);
                return failed();
            }
            // Pairs the two palettes by key; a key that only one of them has is passed over. These
            // swaps follow the written ones, so a 'swap' line overrides the palettes for its
            // colour.
            for (const auto& [key, old] : before) {
                if (after.count(key) != 0) {
                    swaps.push_back({old, after[key]});
                }
            }
        } else if (!read.error().empty()) {
            // No palettes at all is fine, but a second 'palettes' line also comes back as null and
            // is told apart by its message.
            return failed();
        }
        // Reached as well when the two palettes have no key in common, since that leaves nothing
        // to replace.
        if (swaps.empty()) {
            read.fail("a recolour recipe needs 'swap' or 'palettes'");
            return failed();
        }
        make = [swaps](const Picture& in) { return swapped(in, swaps); };
    } else if (g == "mirror") {
        std::string axis = "horizontal";
        if (!read.only({"source", "axis"}) || !read.word("axis", {"horizontal", "vertical"}, axis)) {
            return failed();
        }
        make = [axis](const Picture& in) { return mirrored(in, axis == "horizontal"); };
    } else if (g == "outline") {
        if (!read.only({"source", "colour"}) || !read.colour("colour", colour)) {
            return failed();
        }
        make = [colour](const Picture& in) { return outlined(in, colour); };
    } else if (g == "shadow") {
        std::vector<int> offset = {1, 1};
        // The offset stays at one pixel right and down unless given. The canvas grows by its size,
        // so the range bounds how much larger a frame gets.
        if (!read.only({"source", "colour", "offset"}) || !read.colour("colour", colour) ||
            !read.integers("offset", 2, offset, -64, 64, false)) {
            return failed();
        }
        make = [colour, offset](const Picture& in) { return shadowed(in, colour, offset[0], offset[1]); };
    } else if (g == "texture") {
        const Parameter* p = read.find("fill", true);
        if (!read.only({"source", "fill"}) || p == nullptr) {
            return failed();
        }
        std::vector<std::pair<const ArtFrame*, std::string>> fill;
        // One fill serves every frame of the source, so a family is refused here.
        if (p->values.size() != 1 || p->values[0].find('#') != std::string::npos ||
            !resolveSource(p->values[0], frames, fill)) {
            read.fail(p->line, "'fill' names one frame made before this recipe");
            return failed();
        }
        // A copy, which the function below then owns, so it does not depend on the list of frames.
        const Picture texture = fill[0].first->picture;
        make = [texture](const Picture& in) { return textured(in, texture); };
    } else {
        read.fail("unknown generator '" + g +
                  "' (gradient, ring, noise, ridge, recolour, mirror, outline, shadow, texture, tiles, rotate, scale, "
                  "cycle, glint)");
        return failed();
    }
    // One result per source frame, in number order and with that frame's digits, so a derived
    // family lines up with its source.
    for (const auto& [frame, digits] : sources) {
        made.push_back({numbered(recipe.name, digits), make(frame->picture)});
    }
    return true;
}

}  // namespace

// Frames already in the list can serve as sources, and new ones are added behind them. On false
// the caller has to treat the list as incomplete.
bool runRecipes(const std::string& text, const std::string& file, PaletteLibrary& palettes,
                std::vector<ArtFrame>& frames, std::string& error)
{
    // The whole text is split before anything is drawn, so a malformed recipe line is reported
    // with the list still untouched.
    std::vector<Recipe> recipes;
    bool inRecipe = false;
    const std::vector<std::string> lines = splitLines(text);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::vector<std::string> words = wordsOf(lines[i]);
        if (words.empty()) {
            // A blank line closes the block, and the next line with words has to be a recipe line
            // again.
            inRecipe = false;
            continue;
        }
        // A comment line is skipped without closing the block, so it may stand between parameters.
        if (words[0][0] == ';') {
            continue;
        }
        if (!inRecipe) {
            if (words.size() != 2) {
                error = file + ":" + std::to_string(i + 1) + ": expected a recipe line \"GENERATOR NAME\"";
                return false;
            }
            recipes.push_back(Recipe{words[0], words[1], i + 1, {}});
            inRecipe = true;
            continue;
        }
        // Any first word is taken as a key here, even with no values after it; whether the
        // generator knows it and how many values it needs is checked when the recipe runs.
        recipes.back().parameters.emplace(words[0], Parameter{{words.begin() + 1, words.end()}, i + 1});
    }
    for (const Recipe& recipe : recipes) {
        Made made;
        bool repeat = false;
        if (!run(recipe, file, palettes, frames, made, repeat, error)) {
            return false;
        }
        for (auto& [name, picture] : made) {
            const std::string origin = file + ":" + std::to_string(recipe.line);
            if (!isFrameName(name)) {
                error = origin + ": '" + name + "' is not a frame name (a name ending in \".png\", no blanks or slashes)";
                return false;
            }
            // Compares with every frame so far, including those this recipe has just added,
            // because each is appended before the next name is tested. Sources are found by name,
            // so two frames of one name would be ambiguous.
            for (const ArtFrame& frame : frames) {
                if (frame.name == name) {
                    error = origin + ": frame " + name + " is made twice (first at " + frame.origin + ")";
                    return false;
                }
            }
            // May move the whole list in memory, which is harmless to the pointers from
            // resolveSource only because run has finished with them.
            frames.push_back(ArtFrame{name, std::move(picture), repeat, origin});
        }
    }
    return true;
}

}  // namespace assets
