// The dirt floor of an area, painted pixel by pixel on the CPU: a fill
// colour, wavy bands of the neighbours' colours where the area opens to
// them, splotches cut from shared noise fields, a dark rim under light
// rows, a shading with grain and a vignette, and the light of the tile
// corners' heights. Four noise fields serve every area, built once a run
// from the overworld's settings, so the ground never depends on the seed.
#include "area/Area.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "area/AreaCreation.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Kit_directions.h"
#include "base/Kit_log.h"
#include "base/Kit_numbers.h"
#include "base/Kit_random.h"
#include "base/Kit_shapes.h"
#include "base/Kit_parse.h"
#include "base/ValTree.h"
#include "base/Words.h"
#include "components/NameComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "look/Kit_display.h"
#include "look/Sprites.h"
#include "world/Blocks.h"
#include "world/Maze.h"
#include "world/PerlinNoise.h"
#include "world/World.h"

namespace {

// Paints an area's floor into its groundTex and turns the result into a sprite entity.
// generateTerrain must have filled the shared noise fields before painting reads them; once they
// are filled it does nothing until clearTerrain empties them. createGroundTexture calls
// paintGroundTexture, which works out the colours, fills the buffer and runs the Painter passes
// over it, each changing the pixels the last one left. The buffer is then made into a texture and
// cleared.
PerlinNoise groundFields[4];

// Widths, in pixels, of the bands in which edgeFactor climbs from 0 to 1.
constexpr float kEdgeFadeX = 42.0f;
constexpr float kEdgeFadeY = 29.694f;
constexpr int kFieldMin = 64;
constexpr int kFieldMax = 2048;
constexpr int kNoiseMin = 128;
constexpr float kGroundTextureZ = -1000;

// The painted size: the frame buffer with the terrain margins.
void textureSize(int& w, int& h)
{
    const gx::Size& fb = Kit::getFramebufferSize();
    w = static_cast<int>(fb.width + static_cast<float>(Area::terrainMarginX0 + Area::terrainMarginX1));
    h = static_cast<int>(fb.height + static_cast<float>(Area::terrainMarginY0 + Area::terrainMarginY1));
}

// The shared field an area at (x, y) reads, turned by its place so that
// neighbours differ.
PerlinNoise& fieldFor(const V3i& at)
{
    // x % 4 picks the field and y % 4 the mirroring: odd values mirror x, 2 and 3 mirror y. Place
    // (5, 6) gives 1 + 4 * 2 = 9, so field 1 mirrored in y only. The flags are set on the shared
    // field itself, so a reference got here reads differently after a later call for the same
    // field at another place.
    const int z = (at.x % 4) + 4 * (at.y % 4);
    PerlinNoise& field = groundFields[z & 3];
    field.setMirrorX((z & 7) > 3);
    field.setMirrorY((z & 15) > 7);
    return field;
}

gx::Color3B colourOf(const Area& area, int type)
{
    return type >= 0 && static_cast<size_t>(type) < area.colors.size() ? area.colors[static_cast<size_t>(type)]
                                                                       : gx::Color3B::WHITE;
}

// A colour type word is the area's colour of that type; anything else a
// hexadecimal colour.
gx::Color3B wordColour(const Area& area, const std::string& word)
{
    const Words::Table& types = *Words::kColorTypes;
    const auto type = types.find(word);
    return type != types.end() ? colourOf(area, static_cast<int>(type->second)) : rgb(word);
}

// 1 inside, falling to 0 over the fade band at the texture's sides.
float edgeFactor(int px, int py, int w, int h)
{
    // The factor is 0 up to 4 pixels from a side and 1 from 46 pixels on; px = 25 gives 21 / 42 =
    // 0.5. In height the fade starts at rows h - 240 and 240, so with h = 270 it is 0 up to row 30
    // and again from row 240.
    const float fx = clampf(static_cast<float>(px < w / 2 ? px - 4 : w - px - 4), 0, kEdgeFadeX) / kEdgeFadeX;
    const float fy = clampf(static_cast<float>(py < h / 2 ? py - (h - 240) : 240 - py), 0, kEdgeFadeY) / kEdgeFadeY;
    return std::min(1.0f, std::min(fx, fy));
}

// What a check of the shown picture compares it with: the painted
// buffer's checksum and every eighth texel of three rows about its middle.
void logPainted(const Area& area, const Tex& tex)
{
    uint32_t hash = 0;
    hash = Kit::hash32(tex.getPixels(), hash, tex.getByteSize(), true);
    const int middle = tex.getHeight() / 2;
    const int rows[3] = {middle - 24, middle, middle + 24};
    std::string texels;
    char hex[8];
    for (const int row : rows) {
        for (int x = 0; x < tex.getWidth(); x += 8) {
            gx::Color4B c;
            tex.getColor(x, row, c);
            std::snprintf(hex, sizeof hex, " %02x%02x%02x", c.r, c.g, c.b);
            texels += hex;
        }
    }
    Kit::log("Ground painted for area %d %d %d: %dx%d, checksum %08x, rows %d %d %d every 8th texel:%s", area.pos.x,
             area.pos.y, area.pos.z, tex.getWidth(), tex.getHeight(), hash, rows[0], rows[1], rows[2], texels.c_str());
}

// Works on the area's buffer in place, so w and h must be the size that tex was set to. The passes
// depend on their order: later ones compare colours that earlier ones painted.
struct Painter {
    Area& area;
    Tex& tex;
    int w;
    int h;

    void paintRun(int x0, int x1, int y, const gx::Color3B& c)
    {
        for (int x = x0; x <= x1; ++x) {
            tex.setColor(x, y, c);
        }
    }

    // The bands where the area opens to a neighbour; each shared edge walks
    // from the western or southern area's bytes, so both sides line up.
    void neighbourBands(const gx::Color3B (&colours)[4])
    {
        const Maze& maze = World::getMaze(area.pos.z);
        // What the texture has beyond 420 x 240, halved: the margin on each side. With w = 480, ox
        // is 30, and the bands begin around that line.
        const int ox = (w - 420) >> 1;
        const int oy = (h - 240) >> 1;
        const int mx = area.pos.x;
        const int my = area.pos.y;
        auto walk = [](const Area& from, int k, float spread, float& s, bool first) {
            // Moves the border line by one random step. With spread 16, s = 3 and r = 0.75 give 3
            // + 12 - 8 = 7. The cast drops the fraction at each step, so s stays a whole pixel. k
            // is read as a tile number of the area passed in.
            const int width = std::max(from.width, 1);
            const float r =
                first ? Blocks::getRand1f(from.pos, k % width, k / width) : Blocks::getRand2f(from.pos, k % width, k / width);
            s = static_cast<float>(static_cast<int>(s + r * spread - spread * 0.5f));
        };
        if (mx < maze.getSizeX() - 1 && maze.hasOpening(mx, my, kDirEast)) {
            float s = 0;
            for (int k = 0; k < h; ++k) {
                walk(area, k, 16, s, true);
                paintRun(w + static_cast<int>(s) - ox, w - 1, k, colours[kDirEast]);
            }
        }
        // Walks the western area's numbers with the same spread and the same choice of random
        // function as that area's own east band. Both get the same s in row k, so w - ox + s over
        // there and ox + s here are the same line.
        if (mx > 0 && maze.hasOpening(mx, my, kDirWest)) {
            const Area& west = Area::area(V3i(mx - 1, my, area.pos.z));
            float s = 0;
            for (int k = 0; k < h; ++k) {
                walk(west, k, 16, s, true);
                paintRun(0, ox + static_cast<int>(s) - 1, k, colours[kDirWest]);
            }
        }
        // The north and south bands come after east and west and so win where they overlap in a
        // corner.
        if (my < maze.getSizeY() - 1 && maze.hasOpening(mx, my, kDirNorth)) {
            float s = 0;
            for (int k = 0; k < w; ++k) {
                walk(area, k, 9, s, false);
                for (int y = h + static_cast<int>(s) - oy; y < h; ++y) {
                    tex.setColor(k, y, colours[kDirNorth]);
                }
            }
        }
        if (my > 0 && maze.hasOpening(mx, my, kDirSouth)) {
            const Area& south = Area::area(V3i(mx, my - 1, area.pos.z));
            float s = 0;
            for (int k = 0; k < w; ++k) {
                walk(south, k, 9, s, false);
                for (int y = 0; y < oy + static_cast<int>(s); ++y) {
                    tex.setColor(k, y, colours[kDirSouth]);
                }
            }
        }
    }

    void splotches(const gx::Color3B& colour)
    {
        // Looks the tiles up once instead of for each pixel's nine neighbours. The clamps further
        // down keep the indices within these 20 rows and 21 columns.
        bool avoid[20][21];
        for (int r = 0; r < 20; ++r) {
            for (int c = 0; c < 21; ++c) {
                avoid[r][c] = Blocks::is(area.pos, c, r, *kTilesSplotchesAvoid);
            }
        }
        // Two places further on is a different field from the one shade reads for this area, so
        // the splotches do not follow the shading.
        PerlinNoise& second = fieldFor(V3i(area.pos.x + 2, area.pos.y, area.pos.z));
        const int t2 = static_cast<int>(second.getThresholds());
        const bool stairs = (area.flags & kFlagStairs) != 0;
        const bool light = isStyleLight(area.style);
        std::vector<uint8_t> isSplotch(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                if (edgeFactor(px, py, w, h) < 0.5f) {
                    continue;
                }
                const int level = static_cast<int>(second.getTerrain(0, 0, px, py));
                // Drops the lowest and the highest level: with 5 thresholds, levels 1 to 3 make
                // splotches.
                if (level <= 0 || level >= t2 - 1) {
                    continue;
                }
                if (stairs && static_cast<float>(py) > area.size.y * 0.5f) {
                    continue;
                }
                const int tx = static_cast<int>(lround(static_cast<float>(px) / Area::blockSize.x - 0.5f));
                const int ty = static_cast<int>(lround(static_cast<float>(py) / Area::blockSize.y));
                if (!(tx > 0 && tx < area.width - 1 && ty > 0 && ty < area.height - 1)) {
                    continue;
                }
                bool near = false;
                for (int dy = -1; dy <= 1 && !near; ++dy) {
                    for (int dx = -1; dx <= 1 && !near; ++dx) {
                        near = avoid[clampi(ty + dy, 0, 19)][clampi(tx + dx, 0, 20)];
                    }
                }
                if (!near) {
                    // Only marks the pixel. Painting waits for the second pass, which must know
                    // the marks on both sides to find where a splotch begins and ends.
                    isSplotch[static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)] = 1;
                }
            }
        }
        auto at = [&](int px, int py) {
            return px >= 0 && px < w && isSplotch[static_cast<size_t>(py) * static_cast<size_t>(w) + static_cast<size_t>(px)] != 0;
        };
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                if (!at(px, py)) {
                    continue;
                }
                tex.setColor(px, py, colour);
                // Frays the left and right ends by a random run. Marked pixels have an edge factor
                // of at least 0.5 and so lie 25 pixels or more from the sides, which leaves room
                // for the run.
                if (!at(px - 1, py)) {
                    const int n = static_cast<int>(drand(5));
                    paintRun(px - n, px, py, colour);
                }
                if (!at(px + 1, py)) {
                    const int n = static_cast<int>(drand(5));
                    paintRun(px, px + n, py, colour);
                }
                if (light) {
                    area.createGrass(V2f(static_cast<float>(px), static_cast<float>(py)));
                }
            }
        }
    }

    // A row darker than the lighter row under it, where that row's colour
    // ends: the rims of the splotches.
    void darkenBelowLight()
    {
        for (int r = 0; r < h; ++r) {
            for (int px = 0; px < w; ++px) {
                gx::Color4B a;
                gx::Color4B b;
                gx::Color4B c;
                tex.getColor(px, r, a);
                tex.getColor(px, r - 1, b);
                tex.getColor(px, r + 1, c);
                // b is row r - 1 and already went through this pass, which keeps the rim one pixel
                // high: over a light row, a first dark row with channels of 100 drops to 87, and
                // the next row, still 100, is no longer darker than the one under it. A single
                // dark row between two rows of the same light colour is left alone.
                if (b.a != 0 && a.r + a.g + a.b < b.r + b.g + b.b &&
                    (c.r != b.r || c.g != b.g || c.b != b.b || c.a != b.a)) {
                    tex.setColor(px, r, static_cast<int>(a.r * 0.87f), static_cast<int>(a.g * 0.87f),
                                 static_cast<int>(a.b * 0.87f), a.a);
                }
            }
        }
    }

    void shade(const ValTree& node, const gx::Color3B& colour1)
    {
        PerlinNoise& field = fieldFor(area.pos);
        const float thresholds = static_cast<float>(field.getThresholds());
        const float fill = static_cast<float>(node.getChild("fill").getFloat());
        const float noise = static_cast<float>(node.getChild("noise").getFloat());
        const float pillow = static_cast<float>(node.getChild("pillow").getFloat());
        const ValTree& terrain = node.getChild("terrain");
        const float shading = static_cast<float>(terrain.getChild("shading").getFloat());
        const float shadows = static_cast<float>(terrain.getChild("shadows").getFloat());
        // The highest level as a share, 0.8 with 5 thresholds. Towards the sides v blends from the
        // field's level to this fixed value, so the noise pattern fades out there.
        const float base = thresholds > 0 ? clampf01((thresholds - 1) / thresholds) : 0;
        for (int py = 0; py < h; ++py) {
            for (int px = 0; px < w; ++px) {
                const float e = edgeFactor(px, py, w, h);
                const unsigned t0 = field.getTerrain(0, 0, px, py);
                const unsigned t1 = field.getTerrain(0, 0, px, py + 1);
                const float dx = clampf01(static_cast<float>(std::abs(w / 2 - px)) / 105.0f);
                // Each distance stops growing at 105 pixels across or 60 up and down, so d is 0 in
                // the middle and at most about 1.41 in the corners.
                const float dy = clampf01(static_cast<float>(std::abs(h / 2 - py)) / 60.0f);
                const float d = std::sqrt(dx * dx + dy * dy);
                const float level = thresholds > 0 ? clampf01(static_cast<float>(t0) / thresholds) : 0;
                const float v = mixf(base, level, e);
                const float g = Blocks::getRandf(area.pos, py * w + px);
                float f = fill + v * shading + g * noise + d * pillow;
                gx::Color4B c;
                tex.getColor(px, py, c);
                // Shadow falls where the next row has a higher level, and only on pixels that
                // still have the exact fill colour. Bands, splotches and rims in other colours get
                // none.
                if (t0 < t1 && c.a == 255 && c.r == colour1.r && c.g == colour1.g && c.b == colour1.b) {
                    f += e * shadows;
                }
                tex.setColor(px, py, static_cast<int>(c.r * f), static_cast<int>(c.g * f), static_cast<int>(c.b * f),
                             c.a);
            }
        }
    }

    // Lighter where the tile corners stand higher.
    void cornerDepths()
    {
        const int tw = static_cast<int>(Area::blockSize.x);
        const int th = static_cast<int>(Area::blockSize.y);
        // Rounds up so that a cut-off tile at the far side is still covered: 501 pixels with tiles
        // of 20 give 26 columns.
        const int columns = (w + tw - 1) / tw;
        const int rows = (h + th - 1) / th;
        for (int ty = 0; ty < rows; ++ty) {
            for (int tx = 0; tx < columns; ++tx) {
                float depth[4];
                Blocks::getCornerDepths(area.pos, tx, ty, 1.0f / 3.0f, depth);
                for (float& d : depth) {
                    // Maps depth 0 to 0.75 and depth 1 to 1, so this pass darkens by a quarter at
                    // most and does not brighten.
                    d = clampf01(d) * 0.25f + 0.75f;
                }
                for (int fy = 0; fy < th; ++fy) {
                    for (int fx = 0; fx < tw; ++fx) {
                        // Counts from 1, so the last pixel of a tile has exactly the value of its
                        // eastern or northern corners and the next tile goes on from there.
                        const float u = static_cast<float>(fx + 1) / static_cast<float>(tw);
                        const float v = static_cast<float>(fy + 1) / static_cast<float>(th);
                        const float m = mixf(mixf(depth[kQuadrantSW], depth[kQuadrantSE], u),
                                             mixf(depth[kQuadrantNW], depth[kQuadrantNE], u), v);
                        const int px = tx * tw + fx;
                        const int py = ty * th + fy;
                        gx::Color4B c;
                        tex.getColor(px, py, c);
                        tex.setColor(px, py, static_cast<int>(c.r * m), static_cast<int>(c.g * m),
                                     static_cast<int>(c.b * m), c.a);
                    }
                }
            }
        }
    }
};

}  // namespace

void Area::generateTerrain()
{
    const ValTree& texture = World::getData(0).query("ground.texture");
    // The first field stands for all four: the loop below fills them together. Leaving early on
    // unsuitable settings keeps them empty, and a later call tries again.
    if (!groundFields[0].empty()) {
        return;
    }
    int w = 0;
    int h = 0;
    textureSize(w, h);
    if (w < kFieldMin || w > kFieldMax || h < kFieldMin || h > kFieldMax) {
        return;
    }
    const ValTree& terrain = texture.getChild("terrain");
    const std::string& sizeText = terrain.getChild("size").getStr();
    if (sizeText.empty()) {
        return;
    }
    V3f size;
    size.set(sizeText, 'x');
    const float fw = static_cast<float>(w) * size.x;
    const float fh = static_cast<float>(h) * size.y;
    if (fw < kNoiseMin || fw > kFieldMax || fh < kNoiseMin || fh > kFieldMax) {
        return;
    }
    const Kit::DrandIndexGuard keep;
    // A negative setting must become 0 before the cast, as it would otherwise turn into a huge
    // unsigned count.
    const unsigned levels = static_cast<unsigned>(std::max<int64_t>(0, terrain.getChild("thresholds").getInt()));
    for (unsigned i = 0; i < 4; ++i) {
        // Fixed starting points 0, 77, 154 and 231 make the four fields differ from each other.
        setDrandIndex(77 * i);
        groundFields[i].generate(1, 1, static_cast<unsigned>(fw), static_cast<unsigned>(fh), levels);
    }
}

void Area::clearTerrain()
{
    for (PerlinNoise& field : groundFields) {
        field.clear();
    }
}

bool Area::paintGroundTexture(const ValTree& node)
{
    if (node.isNull()) {
        return false;
    }
    gx::Color3B colour1 = gx::Color3B::BLACK;
    gx::Color3B colour2 = gx::Color3B::BLACK;
    std::vector<std::string> words;
    split(node.getChild("colors").getStr(), ',', words, true);
    if (!words.empty()) {
        colour1 = wordColour(*this, words[0]);
        if (words.size() > 1) {
            colour2 = wordColour(*this, words[1]);
        }
        // In a light style the splotches take the fill colour, so it is the grass planted on them
        // that shows.
        if (isStyleLight(style)) {
            colour2 = colour1;
        }
    }

    const Words::Table& types = *Words::kColorTypes;
    const auto edge = types.find(node.getChild("edges").getStr());
    const bool bands = edge != types.end() && edge->second <= 4;
    gx::Color3B neighbours[4];
    if (bands) {
        const Maze& maze = World::getMaze(pos.z);
        for (int d = 0; d < 4; ++d) {
            V3i next = pos;
            addDir(static_cast<Dir>(d), next.x, next.y);
            // A side without a valid place in the maze takes this area's own colour, so the array
            // is filled for all four directions.
            neighbours[d] = maze.isValidPos(next.x, next.y) ? colourOf(Area::area(next), static_cast<int>(edge->second))
                                                            : colourOf(*this, static_cast<int>(edge->second));
        }
    }

    int w = 0;
    int h = 0;
    textureSize(w, h);
    groundTex.setSize(w, h);
    if (groundTex.isClear()) {
        return false;
    }
    groundTex.fill(colour1.r, colour1.g, colour1.b, 255);
    Painter painter{*this, groundTex, w, h};
    if (bands) {
        painter.neighbourBands(neighbours);
    }
    if (node.getChild("splotches").getInt() > 0) {
        painter.splotches(colour2);
    }
    // Must follow the splotches, whose rims it draws, and come before shade, whose grain would
    // make neighbouring rows differ everywhere. shade in turn needs the fill colour unchanged for
    // its shadow test, so cornerDepths comes last.
    painter.darkenBelowLight();
    painter.shade(node, colour1);
    painter.cornerDepths();
    return true;
}

uint32_t Area::createGroundTexture(const ValTree& node)
{
    if (!paintGroundTexture(node)) {
        return 0;
    }
    logPainted(*this, groundTex);
    gx::Texture2D* texture = groundTex.createTexture();
    // From here on, each way out clears groundTex, so the pixels do not outlive the call.
    if (texture == nullptr) {
        groundTex.clear();
        return 0;
    }
    const uint32_t eid = Entity::create();
    if (eid == 0) {
        groundTex.clear();
        return 0;
    }
    auto* render = new RenderComponent(texture, kGroundTextureZ, gx::Color3B::WHITE, gx::Vec2(0, 0), false);
    Entity::addComponent(RenderComponent::cid, eid, render);
    Entity::addComponent(NameComponent::cid, eid, new NameComponent("Ground"));
    entities.push_back(eid);
    if (render->sprite != nullptr) {
        const float pixel = static_cast<float>(Kit::pixel());
        // The sprite is placed directly, since this entity gets no PositionComponent. Rounding
        // down to whole pixels keeps the scaled texels on the screen's pixel grid.
        render->sprite->setPosition(std::floor(pixel * size.x / 2), std::floor(pixel * size.y / 2));
        render->sprite->setAnchorPoint(gx::Vec2(0.5f, 0.5f));
        render->sprite->setScale(pixel);
        render->sprite->setDoReleaseTexture(true);
    }
    groundTex.clear();
    return eid;
}
