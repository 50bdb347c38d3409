#pragma once
// What the area's own files share (Area.h maps them), beside the testing
// header's helpers, which nothing outside the family but tests needs.

#include <cstdint>

#include "area/Area.h"
#include "area/Area_testing.h"
#include "world/Blocks.h"

// An area's own cells (0..width - 1, 0..height - 1), read and written
// straight on the level's rows where the area lies whole in its level and
// through the accessors elsewhere: the terrain passes, the path marks and
// the exit points of every area of the world visit each tile once or more.
class OwnCells {
public:
    explicit OwnCells(const Area& area)
        : _pos(area.pos), _cells(Blocks::areaCells(area.pos, area.width, area.height, _stride))
    {
    }
    TileType tile(int x, int y) const
    {
        return _cells != nullptr ? static_cast<TileType>(_cells[x + y * _stride] & 255u) : Blocks::get(_pos, x, y);
    }
    void setTile(int x, int y, TileType t) const
    {
        if (_cells != nullptr) {
            Blocks::Cell& cell = _cells[x + y * _stride];
            cell = (cell & ~Blocks::Cell(255)) | (static_cast<unsigned>(t) & 255u);
        } else {
            Blocks::set(_pos, x, y, t);
        }
    }
    // The random bytes 1..3 of a cell, as the wrapped reads give them.
    int rand1(int x, int y) const { return _cells != nullptr ? byteOf(x, y, 8) : Blocks::getRand1(_pos, x, y); }
    int rand2(int x, int y) const { return _cells != nullptr ? byteOf(x, y, 16) : Blocks::getRand2(_pos, x, y); }
    int rand3(int x, int y) const { return _cells != nullptr ? byteOf(x, y, 24) : Blocks::getRand3(_pos, x, y); }
    // The whole cell, where the area lies whole in its level; null elsewhere.
    // The next row's cell is rowStride() further on.
    const Blocks::Cell* cell(int x, int y) const { return _cells != nullptr ? &_cells[x + y * _stride] : nullptr; }
    int64_t rowStride() const { return _stride; }
    // The path marks, byte 7 of a cell.
    unsigned marks(int x, int y) const
    {
        return _cells != nullptr ? static_cast<unsigned>(_cells[x + y * _stride] >> 56) : Blocks::getFlags(_pos, x, y);
    }
    // Marks tiles x1..x2 of rows y1..y2, all of them the area's own.
    void addMarks(int x1, int x2, int y1, int y2, unsigned mark) const
    {
        for (int y = y1; y <= y2; ++y) {
            for (int x = x1; x <= x2; ++x) {
                if (_cells != nullptr) {
                    _cells[x + y * _stride] |= Blocks::Cell(mark & 255u) << 56;
                } else {
                    Blocks::addFlags(_pos, x, y, mark);
                }
            }
        }
    }

private:
    int byteOf(int x, int y, int shift) const { return static_cast<int>(_cells[x + y * _stride] >> shift) & 255; }

    V3i _pos;
    int64_t _stride = 0;
    Blocks::Cell* _cells;
};
