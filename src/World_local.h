#pragma once
// The World code's process-wide objects, shared by its files (World.cpp
// defines them, in this order, so they are built before main in this order
// and destroyed in the reverse order at exit). Only World_*.cpp include this.

#include <map>
#include <string>
#include <vector>

#include "World.h"
#include "ValTree.h"

namespace worldstate {

extern ValTree worldData;   // "World.txt"
extern ValTree entityData;  // "Entities.txt"
extern std::vector<std::string> allDungeonStyles;  // the styles a dungeon may be given
extern std::map<int, std::map<StyleType, std::vector<gx::Color3B>>> kColorCache;  // per z and style
extern Area blankArea;  // every coordinate without an area; width 0
// The door kinds that still let a secret dungeon room count on the map.
extern const std::vector<DoorType> kDoorsSecretButCounts;
extern std::vector<FoeKind> kFoes;  // "Foes.txt", in file order; read once
extern WorldInfo world;
extern int verbosity;  // the world log level

}  // namespace worldstate
