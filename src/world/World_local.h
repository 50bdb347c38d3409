#pragma once
// The World code's process-wide objects and creation steps, shared by its
// files and by nothing else; the part that tests and benchmarks reach is
// World_testing.h, included here. World.cpp defines the objects of both
// headers in one order, so they are built before main in that order and
// destroyed in the reverse order at exit. Only World_*.cpp include this.

#include <algorithm>
#include <functional>
#include <map>
#include <vector>

#include "world/World_testing.h"

namespace worldstate {

extern std::map<int, std::map<StyleType, std::vector<gx::Color3B>>> kColorCache;  // per z and style
extern Area blankArea;  // every coordinate without an area; width 0
// The door kinds that still let a secret dungeon room count on the map.
extern const std::vector<DoorType> kDoorsSecretButCounts;
extern int verbosity;  // the world log level

// ---- world creation: the steps only the World files take --------------------------

// Whether the list holds the item.
inline bool has(const std::vector<ItemType>& items, ItemType item)
{
    return std::find(items.begin(), items.end(), item) != items.end();
}

// Every generated area is this many tiles wide and high.
constexpr int kAreaW = 21;
constexpr int kAreaH = 20;

// One salted attempt at the whole world; world.error holds why it failed.
bool createWorldAttempt(const std::string& seed, unsigned salt);
// Level z as a dungeon-shaped level (dungeons 1..10 and the extra levels
// with a style of their own) or as a maze level.
bool createZ(int z, int w, int h, int sx, int sy);
void setSpecialItemLocations(Area& area);
// "attributes.wallThickness" as min and max, each within 1..7.
void getWallThicknessRange(const ValTree& style, int& min, int& max);

// A level's last passes, once every area of the level is laid out
// (World_finish.cpp): they may touch only that level's tiles and areas and
// draw nothing. Inside a FinishingLater scope with two creation threads they
// are queued for the second thread, which runs them in the order given;
// otherwise they run at once. The stages they are handed are the ones to add
// their times to.
void finishLevel(int z, std::function<void(CreationStages&)> finish);
// Waits, on the main thread, until level z's queued finish has run: for a
// read of an earlier level's tiles while its finish may be writing them
// (they share their cells). Nothing on the finishing thread, whose tasks run
// in the levels' order, nor when nothing is queued.
void awaitLevel(int z);
// While one lives, finishLevel may queue; its end waits for every queued
// finish, so what they wrote is the main thread's again.
class FinishingLater {
public:
    [[nodiscard]] FinishingLater();
    ~FinishingLater();
    FinishingLater(const FinishingLater&) = delete;
    FinishingLater& operator=(const FinishingLater&) = delete;
};
// Held around every lookup and growth of the world's maps of areas, mazes
// and dungeons while levels are queued for the second thread: the main
// thread grows them as it makes the next levels, and a finishing level
// looks up its neighbours in them. Takes nothing otherwise.
class MapsLock {
public:
    [[nodiscard]] MapsLock();
    ~MapsLock();
    MapsLock(const MapsLock&) = delete;
    MapsLock& operator=(const MapsLock&) = delete;

private:
    bool _held;
};

}  // namespace worldstate
