#include "Area.h"

V3f Area::blockSize{16.0f, 16.0f, 16.0f};

Area::Area() : pos(V3i::INVALID), exitDest(V3i::INVALID)
{
}

Area& Area::area()
{
    // No world holds areas yet, so the player is never in one.
    static Area blankArea;
    return blankArea;
}
