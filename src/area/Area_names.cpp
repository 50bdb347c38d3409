// The named creatures of an area: what its `names` table remembers, built
// again at every visit, alive or as they fell.
#include "area/Area.h"

#include <string>

#include "base/KitTypes.h"
#include "base/Kit_text.h"
#include "base/ValTree.h"
#include "look/Profile.h"

namespace {

// A record "Name,dead" stands for a fallen one; any other key is a kind
// with its count of living ones.
constexpr char kDeadMark[] = ",dead";

}  // namespace

void Area::createNames()
{
    // Each creature stands on its own tile of the open middle of the area,
    // in name order, so a visit always places them alike.
    int placed = 0;
    const std::map<std::string, int> records = names;
    for (const auto& [key, count] : records) {
        const size_t mark = key.find(kDeadMark);
        const bool alive = mark == std::string::npos;
        const std::string kind = alive ? key : key.substr(0, mark);
        if (Profile::get(kind)->getAttributes().isNull()) {
            continue;  // a kind this game has no profile for stays unbuilt
        }
        const int n = alive ? count : 1;
        for (int i = 0; i < n; ++i, ++placed) {
            int x = centerX + (placed % 5) - 2;
            int y = centerY + (placed / 5) % 5 - 2;
            clampWithinWalls(x, y, 0);
            const uint32_t eid = createBeing(kind, V3f((static_cast<float>(x) + 0.5f) * blockSize.x,
                                                       static_cast<float>(y) * blockSize.y, 0),
                                             alive, 0.5f, 0.5f, 0.5f);
            if (eid != 0) {
                entities.push_back(eid);
                ++createdNames[kind];
            }
        }
    }
}
