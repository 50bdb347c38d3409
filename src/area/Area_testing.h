#pragma once
// What the area's own files share that tests reach too (Area_local.h
// includes it).

#include <vector>

class Area;

// Area::isExitPathTo towards one target for every tile of an area, with the
// exits' lines drawn once: the layout passes ask it of every tile, and walking
// each exit's line for each tile was most of their time. The area's exit
// points and doors must not change while a mask is in use.
class ExitPathMask {
public:
    ExitPathMask(const Area& area, int tx, int ty);
    // Exactly area.isExitPathTo(x, y, tx, ty); tiles beyond the area are
    // asked of the area itself.
    bool has(int x, int y) const;

private:
    const Area& _area;
    int _tx;
    int _ty;
    std::vector<unsigned char> _onLine;  // by x + y * width
};
