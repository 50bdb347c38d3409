// The terrain frames of the built archive against what the tile code asks
// and what assets/design/TILES.md promises: every frame index the frame
// functions return exists for every style letter of World.txt, each frame
// is a tile wide, its edges join or stop as the table says, the repeating
// middles have no seam, and no style borrows another's walls, doors or
// windows.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "area/Area.h"
#include "base/ValTree.h"
#include "game/AreaTestSupport.h"
#include "platform/GXImage.h"
#include "services/FileUtilsZip.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

// A frame's pixels as drawn (untrimmed), straight from the packed page.
struct TileFrame {
    int width = 0, height = 0;
    std::vector<std::array<int, 4>> pixels;  // rows from the top
    const std::array<int, 4>& at(int x, int y) const { return pixels[size_t(y) * size_t(width) + size_t(x)]; }
};

class TerrainSheets : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        auto files = std::make_unique<FileUtilsZip>(HALVARON_ASSETS_ARCHIVE, HALVARON_BINARY_DIR "/");
        ASSERT_TRUE(files->init());
        ASSERT_TRUE(files->loadFiles()) << HALVARON_ASSETS_ARCHIVE;
        gx::FileUtils::setDelegate(files.release());
        for (const char* sheet : {"32.plist", "Backgrounds.plist"}) {
            readSheet(sheet);
        }
        ValTree world;
        world.parseData(gx::FileUtils::getInstance()->getStringFromFile("World.txt"));
        std::sscanf(world.query("defaults.blockSize").getStr().c_str(), "%d,%d", &_tileWidth, &_tileHeight);
        for (const ValTree& style : world) {
            const std::string& letter = style.query("attributes.styleChar").getStr();
            if (!letter.empty() && _letters.find(letter[0]) == std::string::npos) {
                _letters += letter[0];
            }
        }
        gx::FileUtils::destroyInstance();
    }
    static void TearDownTestSuite() { _frames.clear(); }

    static void readSheet(const std::string& plistName)
    {
        const gx::ValueMap plist = gx::FileUtils::getInstance()->getValueMapFromFile(plistName);
        ASSERT_EQ(plist.count("frames"), 1u) << plistName;
        const std::string page = plist.at("metadata").asValueMap().at("textureFileName").asString();
        const gx::Data png = gx::FileUtils::getInstance()->getDataFromFile(page);
        gx::Image image;
        ASSERT_TRUE(image.initWithImageData(png.getBytes(), png.getSize())) << page;
        for (const auto& [name, value] : plist.at("frames").asValueMap()) {
            const gx::ValueMap& f = value.asValueMap();
            int x = 0, y = 0, w = 0, h = 0, sw = 0, sh = 0;
            float ox = 0, oy = 0;
            ASSERT_EQ(std::sscanf(f.at("frame").asString().c_str(), "{{%d,%d},{%d,%d}}", &x, &y, &w, &h), 4);
            ASSERT_EQ(std::sscanf(f.at("offset").asString().c_str(), "{%f,%f}", &ox, &oy), 2);
            ASSERT_EQ(std::sscanf(f.at("sourceSize").asString().c_str(), "{%d,%d}", &sw, &sh), 2);
            TileFrame out;
            out.width = sw;
            out.height = sh;
            out.pixels.assign(size_t(sw) * size_t(sh), {0, 0, 0, 0});
            const int left = static_cast<int>(std::lround(ox + (sw - w) / 2.0f));
            const int top = static_cast<int>(std::lround((sh - h) / 2.0f - oy));
            for (int row = 0; row < h; ++row) {
                for (int col = 0; col < w; ++col) {
                    const unsigned char* p = image.getData() + (size_t(y + row) * image.getWidth() + x + col) * 4;
                    out.pixels[size_t(top + row) * size_t(sw) + size_t(left + col)] = {p[0], p[1], p[2], p[3]};
                }
            }
            _frames[name] = std::move(out);
        }
    }

    static const TileFrame* frame(const std::string& name)
    {
        const auto found = _frames.find(name);
        return found == _frames.end() ? nullptr : &found->second;
    }

    static std::map<std::string, TileFrame> _frames;
    static std::string _letters;
    static int _tileWidth;   // a tile's width in pixels (World.txt "blockSize")
    static int _tileHeight;  // how far apart rows of tiles stand
};

std::map<std::string, TileFrame> TerrainSheets::_frames;
std::string TerrainSheets::_letters;
int TerrainSheets::_tileWidth = 0;
int TerrainSheets::_tileHeight = 0;

// The frame numbers the tile code returns, over every pattern of neighbours
// of one tile (and of heights for mountains).
struct ReturnedFrames {
    std::set<int> plain, corners, heights;
};

ReturnedFrames returnedFrames()
{
    ReturnedFrames out;
    World::clearWorld();
    const V3f saved = Area::blockSize;
    gametest::setBlockSize(V3f(16, 16, 16));
    Area& area = gametest::addArea(V3i(1, 1, 2), 0, 3);
    const V3i& p = area.pos;
    const int dx[8] = {0, 0, -1, 1, -1, -1, 1, 1};
    const int dy[8] = {1, -1, 0, 0, -1, 1, 1, -1};
    for (int mask = 0; mask < 256; ++mask) {
        Blocks::set(p, 5, 5, kTileWall);
        for (int i = 0; i < 8; ++i) {
            Blocks::set(p, 5 + dx[i], 5 + dy[i], (mask >> i & 1) != 0 ? kTileWall : kTileEmpty);
            Blocks::setHeight(p, 5 + dx[i], 5 + dy[i], (mask >> i & 1) != 0 ? 48 : 0);
        }
        out.plain.insert(area.getFrame(5, 5, kTileWall));
        out.corners.insert(area.getFrameWithCorners(5, 5, kTileWall));
        out.heights.insert(area.getHeightFrame(5, 5, 32));
    }
    gametest::setBlockSize(saved);
    World::clearWorld();
    return out;
}

// One row of TILES.md: a family pattern, an index and whether each side
// (north, south, west, east) joins.
struct TileRow {
    std::string family;
    int index = 0;
    bool joins[4] = {};
};

std::vector<TileRow> tileRows()
{
    std::ifstream in(HALVARON_SOURCE_DIR "/assets/design/TILES.md");
    std::vector<TileRow> rows;
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::stringstream cellsIn(line);
        std::string cell;
        while (std::getline(cellsIn, cell, '|')) {
            const size_t a = cell.find_first_not_of(' '), b = cell.find_last_not_of(' ');
            cells.push_back(a == std::string::npos ? std::string() : cell.substr(a, b - a + 1));
        }
        if (cells.size() < 7 || cells[1].find('#') == std::string::npos) {
            continue;
        }
        TileRow row;
        row.family = cells[1];
        row.index = std::stoi(cells[2]);
        for (int s = 0; s < 4; ++s) {
            row.joins[s] = cells[3 + s] == "join";
        }
        rows.push_back(row);
    }
    return rows;
}

// The family's frame name for one style letter and index ("@" the letter,
// "#" the index; sky frames take depth 0).
std::string nameOf(const std::string& family, char letter, int index)
{
    std::string name = family;
    const size_t at = name.find('@');
    if (at != std::string::npos) {
        name[at] = letter;
    }
    name.replace(name.find('#'), 1, std::to_string(index) + (family == "Sky#" ? "0" : ""));
    return name + ".png";
}

// The pixels of one side of a frame, a fixed inset from its ends: north and
// south are the top and bottom rows (y points down in the picture).
std::vector<std::array<int, 4>> side(const TileFrame& f, int s)
{
    std::vector<std::array<int, 4>> out;
    const int n = s < 2 ? f.width : f.height;
    for (int k = 2; k < n - 2; ++k) {
        out.push_back(s == 0 ? f.at(k, 0) : s == 1 ? f.at(k, f.height - 1) : s == 2 ? f.at(0, k) : f.at(f.width - 1, k));
    }
    return out;
}

bool samePixel(const std::array<int, 4>& a, const std::array<int, 4>& b)
{
    for (int c = 0; c < 4; ++c) {
        if (std::abs(a[c] - b[c]) > 8) {
            return false;
        }
    }
    return true;
}

// The share of a side's pixels that equal the middle frame's.
double matching(const TileFrame& f, const TileFrame& middle, int s)
{
    const auto a = side(f, s), b = side(middle, s);
    if (a.size() != b.size() || a.empty()) {
        return 0;
    }
    size_t same = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        same += samePixel(a[i], b[i]) ? 1 : 0;
    }
    return double(same) / double(a.size());
}

// Mean colour difference between two columns (or rows) of a frame.
double lineDifference(const TileFrame& f, bool columns, int a, int b)
{
    const int n = columns ? f.height : f.width;
    double sum = 0;
    for (int k = 0; k < n; ++k) {
        const auto& p = columns ? f.at(a, k) : f.at(k, a);
        const auto& q = columns ? f.at(b, k) : f.at(k, b);
        for (int c = 0; c < 3; ++c) {
            sum += std::abs(p[c] - q[c]);
        }
    }
    return sum / n;
}

}  // namespace

TEST_F(TerrainSheets, EveryIndexTheTileCodeReturnsExistsForEveryStyle)
{
    ASSERT_FALSE(_letters.empty());
    const ReturnedFrames returned = returnedFrames();
    ASSERT_EQ(returned.plain.size(), 13u) << "0 to 9, 11, 13, 15";
    std::vector<std::string> wanted;
    for (char letter : _letters) {
        const std::string l(1, letter);
        for (int c : returned.corners) {
            for (int w : c == 0 ? std::vector<int>{0, 1, 2} : std::vector<int>{c + 2}) {
                wanted.push_back("Wall" + l + std::to_string(w) + ".png");
            }
        }
        wanted.push_back("Wall" + l + "20.png");
        wanted.push_back("Wall" + l + "21.png");
        for (int f : returned.heights) {
            const std::vector<int> looks = f <= 8 ? std::vector<int>{f, f + 18, f + 36}
                                                  : std::vector<int>{f - 9 + 9, f - 9 + 27};
            for (int m : looks) {
                wanted.push_back("Mountain" + l + std::to_string(m) + ".png");
            }
        }
        for (int f : returned.plain) {
            wanted.push_back("Rock" + l + std::to_string(f) + ".png");
        }
        wanted.push_back("Rock" + l + "17.png");
        for (const char* prop : {"Bush", "Tree", "Pillar", "Static", "StaticTop", "StaticBottom"}) {
            wanted.push_back(prop + l + "0.png");
        }
    }
    for (int f : returned.plain) {
        wanted.push_back("Water" + std::to_string(f) + ".png");
        if (f > 8) {
            wanted.push_back("SkyB" + std::to_string(f - 9) + ".png");
            continue;
        }
        const int deepest = (f == 3 || f == 4 || f == 5) ? 0 : (f == 2 || f == 6 || f == 8) ? 4 : 5;
        for (int depth = 0; depth <= deepest; ++depth) {
            wanted.push_back("Sky" + std::to_string(f) + std::to_string(depth) + ".png");
        }
    }
    wanted.push_back("Water17.png");
    for (const std::string& name : wanted) {
        EXPECT_NE(frame(name), nullptr) << name;
    }
}

TEST_F(TerrainSheets, EdgesJoinOrStopAsTheTableSaysAndMiddlesHaveNoSeam)
{
    const std::vector<TileRow> rows = tileRows();
    ASSERT_GT(rows.size(), 100u) << "TILES.md lost its table";
    ASSERT_GT(_tileWidth, 0) << "World.txt lost defaults.blockSize";
    const std::map<std::string, int> middles = {{"Wall@#", 10}, {"Mountain@#", 8}, {"Rock@#", 8},
                                                {"Water#", 8},  {"Sky#", 8},       {"SkyB#", 8}};
    const char* sides[4] = {"north", "south", "west", "east"};
    for (const TileRow& row : rows) {
        const std::string letters = row.family.find('@') != std::string::npos ? _letters : std::string("-");
        for (char letter : letters) {
            const std::string name = nameOf(row.family, letter, row.index);
            const TileFrame* f = frame(name);
            const std::string middleFamily = row.family == "SkyB#" ? "Sky#" : row.family;
            const TileFrame* middle = frame(nameOf(middleFamily, letter, middles.at(row.family)));
            ASSERT_NE(f, nullptr) << name;
            ASSERT_NE(middle, nullptr) << name;
            // Tiles stand side by side a tile's width apart: a narrower frame
            // leaves a gap between them.
            EXPECT_EQ(f->width, _tileWidth) << name;
            for (int s = 0; s < 4; ++s) {
                const double share = matching(*f, *middle, s);
                if (row.joins[s]) {
                    EXPECT_GE(share, 0.5) << name << " should join to the " << sides[s];
                } else {
                    EXPECT_LE(share, 0.25) << name << " should stop to the " << sides[s];
                }
            }
        }
    }
    // A repeating middle: its first and last columns differ no more than
    // neighbouring columns do somewhere inside it. Rows of tiles stand a
    // tile's height apart, less than a frame is high: the tile to the south,
    // drawn in front, covers the bottom rows with its top rows, so those
    // must be the same rows again, or the texture breaks at every join.
    ASSERT_GT(_tileHeight, 0) << "World.txt lost defaults.blockSize";
    for (char letter : _letters) {
        for (const std::string family : {"Wall@#", "Mountain@#", "Rock@#"}) {
            const std::string name = nameOf(family, letter, middles.at(family));
            const TileFrame& f = *frame(name);
            double inside = 0;
            for (int k = 0; k + 1 < f.width; ++k) {
                inside = std::max(inside, lineDifference(f, true, k, k + 1));
            }
            EXPECT_LE(lineDifference(f, true, 0, f.width - 1), inside) << name << " columns";
            for (int row = 0; row + _tileHeight < f.height; ++row) {
                int same = 0;
                for (int x = 0; x < f.width; ++x) {
                    same += samePixel(f.at(x, row), f.at(x, row + _tileHeight)) ? 1 : 0;
                }
                EXPECT_GE(2 * same, f.width) << name << ": row " << row + _tileHeight << " is covered by a row unlike it";
            }
        }
    }
}

TEST_F(TerrainSheets, NoStyleBorrowsAnothersWalls)
{
    auto mean = [](const TileFrame& f) {
        std::array<double, 3> sum = {0, 0, 0};
        int count = 0;
        for (const auto& p : f.pixels) {
            if (p[3] == 0) {
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                sum[c] += p[c];
            }
            ++count;
        }
        for (double& c : sum) {
            c /= std::max(count, 1);
        }
        return sum;
    };
    // The walls, and the fixtures built into them (a door, a window), which
    // each style fills with its own wall texture.
    const std::pair<const char*, int> families[] = {{"Wall@#", 10}, {"DoorN@#", 0}, {"Window@#", 0}};
    for (const auto& [family, index] : families) {
        for (size_t i = 0; i < _letters.size(); ++i) {
            for (size_t j = i + 1; j < _letters.size(); ++j) {
                const TileFrame* a = frame(nameOf(family, _letters[i], index));
                const TileFrame* b = frame(nameOf(family, _letters[j], index));
                ASSERT_NE(a, nullptr) << nameOf(family, _letters[i], index);
                ASSERT_NE(b, nullptr) << nameOf(family, _letters[j], index);
                const auto ma = mean(*a), mb = mean(*b);
                const double distance =
                    std::fabs(ma[0] - mb[0]) + std::fabs(ma[1] - mb[1]) + std::fabs(ma[2] - mb[2]);
                EXPECT_GT(distance, 12.0) << _letters[i] << " and " << _letters[j] << ": " << family << " look alike";
            }
        }
    }
}
