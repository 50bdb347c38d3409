#pragma once
// Searches of the path finder that answer on a flat grid rather than in
// hash maps (Pathfinder.cpp), for callers that read every reached cell.

#include <vector>

#include "world/Pathfinder.h"

// Pathfinder::getCosts laid out by x + y * width of the grid, 0 where no
// step reaches (every reached cell costs at least 1). False, with costs
// left empty, when the start lies off the grid: getCosts answers that.
bool getCostGrid(const Pathfinder& grid, const Cell& start, std::vector<int>& costs, int maxSteps);
