#pragma once
// The maze of one level: a grid of cells, one per screen-sized area, each
// split into 2 x 2 sub-squares. Passages are openings between sub-squares, so
// a cell can be entered through either half of a side and its inside can be
// open or partly walled. Beside the openings the maze keeps per sub-square a
// terrain style, a walking distance from the start and pathway marks, and per
// cell a section number and a 64-bit flag word (Words::kFlags: entrance,
// store, gate, secret and the like).
//
// Addressing: sub-square (sx, sy) lies in cell (sx >> 1, sy >> 1) as the
// quadrant its parity gives (Quadrant: se 0, sw 1, nw 2, ne 3). The two
// quadrants on side d of a cell are d and (d + 1) % 4.
//
// Opening byte of a sub-square: bits 0..3 open towards S, W, N, E (bit Dir);
// bits 4..7 are traversal marks, bit 4 + d meaning that the carving walk came
// in from the neighbour in direction d. A sub-square with a mark but no
// opening is reserved: the walk never enters it.
//
// Outside the grid: reads answer neutral values (0, false, -1 for sections),
// except that the opening-byte reads by sub-square or cell read sub-square
// index 0 (quadrant se of cell (0, 0)); every write is ignored.
//
// Everything is drawn from the maze's own table of 1024 values, filled from
// the world's random table at setup, so the same seed always carves the same
// maze. The order of draws is part of that promise.
//
// Files: Maze.cpp (storage, primitive reads and writes, the text dump),
// Maze_queries.cpp (derived questions), Maze_generate.cpp (carving and
// repair), Maze_placement.cpp (flag locations, entrances, stores, gates on
// section borders), and the overworld's passes: Maze_overworldPre.cpp (style
// regions, sections, gates and dungeon sites before carving),
// Maze_overworldPost.cpp (widening, joining and numbering after it) and
// Maze_overworldPlaces.cpp (its special cells and final shape).

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/Lazy.h"
#include "world/Pathfinder.h"

class Maze : public Pathfinder {
public:
    // Told of every opening change made through a cell-and-quadrant or a
    // sub-square write: (sub-square x, sub-square y, its opening byte after
    // the change).
    using GenerateCallback = std::function<void(int, int, int)>;

    static constexpr int kNumRands = 1024;
    // The most steps a path search between two places of the maze takes.
    static constexpr int kPathSteps = 2048;

    Maze();
    ~Maze();
    // A maze lives where it is built (the world's map constructs it in
    // place); copies would share nothing and mean nothing.
    Maze(const Maze&) = delete;
    Maze& operator=(const Maze&) = delete;

    // ---- set-up ----------------------------------------------------------------
    // Sizes the grid, zeroes every array and fills the maze's random table
    // with 1024 draws of the world's table. A maze is set up once: later
    // calls change nothing and draw nothing.
    void setup(int sizeX, int sizeY, int startX, int startY);
    int getSizeX() const { return _sizeX; }
    int getSizeY() const { return _sizeY; }
    void getStart(int& x, int& y) const;
    int getNumSecrets() const { return _numSecrets; }
    int getNumInterests() const { return _numInterests; }
    bool isValidPos(int x, int y) const;
    bool isValidPosSq(int sx, int sy) const;
    static Quadrant getQuad(int sx, int sy);
    // (x + y * sizeX) / (sizeX * sizeY) within 0..1; 0 for an empty maze.
    float getPosWeight(int x, int y) const;
    static void setVerbosity(int level);
    void setGenerateCallback(const GenerateCallback& callback);
    void setRoomsEnabled(bool enabled) { _roomsEnabled = enabled; }

    // ---- the maze's own random table ------------------------------------------
    // A draw first moves the index on (wrapping at 1024), then reads.
    unsigned getRand(int n);  // the value % n; the raw value for n == 0
    float getRandf();         // the value / getDrandMax()
    // Keyed reads that leave the index alone: entry (k + 16x + 16 sizeX y)
    // wrapped to the table.
    unsigned getRand(int x, int y, int k) const;
    float getRandf(int x, int y, int k) const;
    int getRandIndex() const { return _randIndex; }
    void setRandIndex(int index);
    // 1024 fresh draws of the world's table.
    void setRands();

    // ---- openings ------------------------------------------------------------------
    void setOpen(int x, int y, Quadrant q, Dir dir, bool open);
    void setOpenSq(int x, int y, Quadrant q, Dir dir, bool open) { setOpen(x, y, q, dir, open); }
    void setOpenSq(int sx, int sy, Dir dir, bool open);
    // By storage index 4 (x + sizeX y) + q; tells no callback.
    void setOpen(int index, Dir dir, bool open);
    // Both quadrants of one side.
    void setOpenings(int x, int y, Dir dir, bool open);
    // The four outer sides.
    void setOpenings(int x, int y, bool s, bool w, bool n, bool e);
    // Only opens: the eight inner half-walls (interior) or the eight outer
    // ones.
    void setOpenings(int x, int y, bool interior);
    void setOpenInterior(int x, int y);
    // The passage to the cell north of (x, y) through its east or west half
    // only; the other half closes.
    void setOpenNS(int x, int y, bool east);
    // The passage to the cell east of (x, y) through its south or north half
    // only.
    void setOpenWE(int x, int y, bool south);
    // An open side narrowed to one half that bends towards the middle of both
    // cells (south and north passages on the east half turning west, west and
    // east passages on the south half turning north). A closed side stays
    // closed.
    void centerOpenings(int x, int y, Dir dir);
    // The inside opened and side dir opened on one quadrant.
    void setDeadEnd(int x, int y, Dir dir);

    bool isOpen(int x, int y, Dir dir) const;  // either quadrant of the side
    bool isOpenSq(int sx, int sy) const;       // any direction
    bool isOpenSq(int sx, int sy, Dir dir) const;
    bool isQuadOpen(int x, int y, Quadrant q, Dir dir) const;

    // ---- the grid the path finder walks: sub-squares, each step costing 1 ----------
    int pathfindWidth() const override { return 2 * _sizeX; }
    int pathfindHeight() const override { return 2 * _sizeY; }
    bool pathfindIsOpen(int sx, int sy, Dir dir) const override { return isOpenSq(sx, sy, dir); }
    int pathfindCost(int, int, Dir) const override { return 1; }

    // ---- traversal marks -------------------------------------------------------------
    int getTraversedSq(int sx, int sy) const;  // the four marks as 0..15
    int getTraversedSq(int x, int y, Quadrant q) const;
    void setTraversedSq(int sx, int sy, Dir from);
    bool isTraversedSq(int sx, int sy) const;
    bool isTraversed(int x, int y, Quadrant q) const;
    bool isTraversed(int x, int y) const;
    // Any of the four sub-squares astride side dir (two inside, two across).
    bool isTraversed(int x, int y, Dir dir) const;
    bool hasNonTraversableSq(int sx, int sy) const;  // reserved
    bool hasNonTraversable(int x, int y) const;

    // ---- sections --------------------------------------------------------------------
    void setSection(int x, int y, int section);
    // -1 for a cell outside; 0 on a maze that was never set up.
    int getSection(int x, int y) const;
    int getSection(int x, int y, Dir dir) const;  // of the neighbour across dir
    int getSectionSq(int sx, int sy) const;
    bool hasSections() const { return _hasSections; }
    bool isSectionMatchSq(int sx, int sy, Dir dir) const;
    // The cell form tests the neighbour against the sub-square bounds first
    // (kept as worlds were made with it); a neighbour outside the cells then
    // counts as section -1.
    bool isSectionMatch(int x, int y, Dir dir) const;

    // ---- styles ------------------------------------------------------------------------
    StyleType getStyle(int x, int y, Quadrant q) const;
    void setStyle(int x, int y, Quadrant q, StyleType style);
    StyleType getStyleSq(int sx, int sy) const;
    void setStyleSq(int sx, int sy, StyleType style);
    void setFourStyles(int x, int y, StyleType style);
    int countStyle(int x, int y, StyleType style) const;
    std::vector<StyleType> getStyles(int x, int y) const;  // se, sw, nw, ne
    bool hasStyles(int x, int y, const std::vector<StyleType>& styles) const;
    bool hasStyles(int x, int y, Dir dir, const std::vector<StyleType>& styles) const;
    bool hasStylesSq(int sx, int sy, const std::vector<StyleType>& styles) const;
    // The first of light1, dark1, mountain1, sand that a quadrant has; 0 when
    // none.
    StyleType getDominantStyle(int x, int y) const;

    // ---- flags and gates -----------------------------------------------------------------
    uint64_t getFlags(int x, int y) const;
    bool hasFlag(int x, int y, uint64_t mask) const;   // any bit
    bool hasFlags(int x, int y, uint64_t mask) const;  // every bit
    void setFlag(int x, int y, uint64_t mask);
    void setAllFlags(int x, int y, uint64_t flags);
    // Adds the gate bit, the number bit of n and the side bit of dir for a
    // gate number 1..9; anything else changes nothing.
    void setGate(int x, int y, Dir dir, int n);
    bool hasGates() const { return _hasGates; }
    int getGateNum(int x, int y) const;  // the lowest number 1..9 of a gate cell
    bool hasGate(int x, int y, Dir dir) const;
    // The single number clampi(n, 1, 9) in place of numbers 1..9.
    void resetGateNum(int x, int y, int n);

    // ---- distances and pathways -----------------------------------------------------------
    int getDistanceSq(int sx, int sy) const;  // 0: not reached from the start
    void setDistanceSq(int sx, int sy, int distance);
    float getDifficultySq(int sx, int sy) const;
    // The mean distance of the reached quadrants over the largest distance.
    float getDifficulty(int x, int y) const;
    void setPathwaySq(int sx, int sy, Dir dir);
    bool hasPathwaySq(int sx, int sy) const;
    bool hasPathway(int x, int y, Dir dir) const;

    // ---- the text dump -----------------------------------------------------------------------
    // Four lines of five characters per cell, the northern row first.
    std::string getLogText() const;
    void log() const;

    // ---- derived questions (Maze_queries.cpp) -------------------------------------------------
    int countOpenings(int x, int y) const;
    int countOpeningsSq(int sx, int sy) const;
    // Open from both sides.
    bool hasOpening(int x, int y, Dir dir) const;
    bool hasOpening(int x, int y) const;
    bool isOpenInterior(int x, int y) const;
    std::vector<bool> getOpeningsInterior(int x, int y) const;
    // Quadrants with neither a mark nor an opening.
    int countEmpty(int x, int y) const;
    bool hasDeadEnd(int x, int y) const;
    // The south-west sub-square of the first cell, row by row, other than
    // the one holding (x, y), with two or more untouched quadrants; (-1, -1)
    // when none.
    void findEmpty(int& x, int& y) const;
    // Whether the passage on side dir has the shape centerOpenings gives it.
    bool areOpeningsCentered(int x, int y, Dir dir) const;
    bool isSecretOpening(int x, int y, Dir dir) const;
    bool hasSecretOpenings(int x, int y) const;
    // The first cell, row by row, carrying every bit of mask; INVALID when
    // none.
    V3i findFlags(uint64_t mask) const;
    V3i findEntrance(int n) const;  // the entrance of dungeon n (1..32)
    bool doFlagsOpenTo(int x, int y, Dir dir, uint64_t mask) const;
    bool doFlagsOpenTo(int x, int y, uint64_t mask) const;
    bool hasNearbyFlag(int x, int y, int radius, bool diamond, uint64_t mask) const;
    // Whether the sub-square path between the two cells' south-west
    // sub-squares passes through cell (x, y).
    bool isOnPath(int x, int y, int x1, int y1, int x2, int y2) const;
    // The highest gate number crossed on that path.
    int getMaxGateNum(int x1, int y1, int x2, int y2) const;
    // A waterfall cell: river and waterfall to the south, its northern
    // sub-squares reserved while they have no opening.
    void setWaterfall(int x, int y);

    // ---- carving (Maze_generate.cpp) ----------------------------------------------------------
    // The random walk, the closed border and the fixed layouts of the small
    // sizes. Always true.
    bool generate();
    // The walk's steps. getDirectionSq answers the direction to carve from
    // (sx, sy), backtracking the square when it is boxed in, or -1 when the
    // walk is stuck; previousPos steps back along a traversal mark;
    // autoConnectSq joins the square just entered (moving in dir) to
    // neighbours that already open towards it.
    int getDirectionSq(int& sx, int& sy);
    bool previousPos(int& sx, int& sy);
    void autoConnectSq(int sx, int sy, Dir dir);
    void setDistances();
    void connectUnconnected();
    void fixOrphanedStyles();

    // ---- placements on the overworld (Maze_placement.cpp) -----------------------------------
    // Candidate cells for a flag, best first: away from the start, unflagged,
    // without river and with an outer side open. Distance counts x fully and
    // y by weightY; with weight 1 it is the straight-line distance.
    void getPossibleFlagLocations(std::vector<V3i>& out, float weightY) const;
    // Thins locations in place to at most count cells more than minDistance
    // apart, one draw per cell examined.
    void chooseFlagLocations(std::vector<V3i>& locations, int count, float minDistance);
    // Makes (x, y) the entrance of dungeon n + 1 and appends n to assigned.
    void assignIngress(int x, int y, int n, std::vector<int>& assigned);
    // Places the next store at (x, y) when the rules allow; whether more
    // stores are wanted.
    bool placeStore(int x, int y, int maxStores, int& left, int& right);
    // A gate where an open passage crosses a section border: number 1 on a
    // passage inside one section or on the way to a key cell, else 2.
    void gateSectionBorder(int x, int y, Dir dir, const std::vector<V3i>& keyCells);

    // ---- the overworld (Maze_overworldPre.cpp, Maze_overworldPost.cpp,
    // Maze_overworldPlaces.cpp) ------------------------------------------------------------
    // Before carving: style regions, sections, gates between regions,
    // dungeon entrances and tunnel waterfalls. After carving: openings,
    // joining, dungeon order, refills, interests, stores, secrets, corridors,
    // the pathway, the final styles, open blocks, start gates and the checks.
    // Each is false, with the world's error text set, when a step fails; the
    // maze is then left as far as it got.
    bool generateOverworldPre();
    bool generateOverworldPost();
    // Dead-end cells and entrances, easiest first (see the key in the
    // source); the corners join a list shorter than nine.
    void getDeadEnds(std::vector<V3i>& out) const;

    // Single steps, for the passes above and for checking them one at a time.
    // Paints sand beside the sea at the first size that finds a place; the
    // block tested lies half a block up and right of the painted one.
    bool placeSand(int seaX, int seaY, int& centreX, int& centreY);
    // Numbers the entrances by walking distance, giving the south-only
    // dungeons their cells first.
    bool orderDungeons();
    // Secrets 1..16 from the front of the easiest cells, 17..31 from the back.
    void placeSecrets();
    void bleedStyles();

private:
    void paintMountains(int pivot);
    void paintSea(int pivot, int& centreX, int& centreY);
    std::vector<V3i> placeLakes(int pivot);
    void paintLight(int pivot, int sandX);
    bool placeRegionGates();
    bool placeDungeonSites(const std::vector<V3i>& lakes);
    bool placeTunnels();
    void openByDifficulty(float openness);
    void openStartArea();
    void joinSections();
    void repairGates();
    void removeOneSidedOpenings();
    void placeDeadEndSecret(std::vector<V3i>& dead);
    void placeCliffStairs(const std::vector<V3i>& dead);
    void openSouthOnly(int x, int y);
    bool placeRefillsInterestsStores();
    void placeRefills();
    bool placeTopInterests();
    bool placeInterests();
    void lowerGatesOnTheWay();
    bool checkFirstDungeonsReachable();
    bool placeStores();
    bool placeSecretsAndStyles();
    bool finishOverworld();
    void placeOpenBlocks();
    void placeStartGates();

    int index(int x, int y, Quadrant q) const { return 4 * (x + _sizeX * y) + q; }
    // The storage index of a sub-square; 0 outside.
    int indexSq(int sx, int sy) const;
    int indexCell(int x, int y, Quadrant q) const;
    uint8_t byteAt(int i) const { return _openings.empty() ? 0 : _openings[i]; }
    void changeOpening(int i, int sx, int sy, Dir dir, bool open);
    unsigned nextRand();
    bool isFreeSq(int sx, int sy) const;
    bool tryRoom(int& sx, int& sy);
    void closeBorder();
    void applyFixedLayout();

    std::vector<uint8_t> _openings;
    int _numSquares = 0;
    int _sizeX = 0;
    int _sizeY = 0;
    int _startX = 0;
    int _startY = 0;
    std::vector<StyleType> _styles;
    std::vector<int> _sections;
    std::vector<int> _distances;
    std::vector<uint8_t> _pathways;
    std::vector<uint64_t> _flags;  // one word per cell
    std::array<uint32_t, kNumRands> _rands{};
    int _randIndex = 0;
    GenerateCallback _generateCallback;
    int _stepsSinceRoom = 0;
    int _roomInterval = 0;
    int _maxDistance = 1;
    int _numSecrets = 0;
    int _numInterests = 0;
    bool _hasGates = false;
    bool _hasSections = false;
    bool _roomsEnabled = false;
    V3i _interest3 = V3i::INVALID;
    std::vector<V3i> _gateTargets;  // dungeons 1, 2 and Velle's cave

    static int verbosity;
};

// ---- start-up tables of the overworld passes -------------------------------------
// One rule of style bleeding: a cell whose dominant style is a target style
// takes the first source style when its keyed random entry (offset keyOffset)
// is below threshold and the cell north of it, or the one step.x beside it,
// has a source style.
struct StyleBleed {
    // The threshold of a probability p: getDrandMax() * p in single
    // precision.
    static unsigned thresholdFor(float p);

    int keyOffset;
    unsigned threshold;
    V3i step;
    std::vector<StyleType> sourceStyles;
    std::vector<StyleType> targetStyles;
};

// The six rules every overworld starts from; the pass copies them.
extern const Lazy<std::vector<StyleBleed>> kStyleBleeds;

// The "attributes.ingress" text of dungeons 1..9 (entry d - 1 for dungeon
// d), filled before the overworld is carved; "uncenterNorth" is read here.
extern std::vector<std::string> kIngressOptions;
