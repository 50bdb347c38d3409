// The broadphase (the cache of collision entities and its 64 bins) and the
// queries that read it.
#include <algorithm>
#include <cmath>

#include "area/Area.h"
#include "entity/Entity.h"
#include "base/Kit_log.h"
#include "base/Kit_random.h"
#include "base/KitTypes.h"
#include "components/CollisionComponent.h"
#include "components/GearComponent.h"
#include "components/MoveComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "systems/CollisionSystem.h"

namespace {
// The weapon bits an entity stops answering to once the hero has the sword:
// the three shots, top hat, bomb, super bomb and ghost sword.
constexpr uint64_t kReducedWeapons = 0x1E7000;

// Main thread only; static so that steady-state queries allocate nothing
// (lists are emptied, never freed).
CollisionSystem::Object sObjects[CollisionSystem::kMaxObjects];
uint32_t sCount = 0;
bool sValid = false;
// The component removals seen by the build: entries point at components,
// so any removal of either kind since then makes the cache stale.
uint64_t sRemovalsAtBuild = 0;
std::vector<uint16_t> sBroadphaseBins[CollisionSystem::kBins];
std::vector<uint32_t> sCoverageList;

uint64_t removalsNow()
{
    return Entity::getRemovals(PositionComponent::cid) + Entity::getRemovals(CollisionComponent::cid);
}

void ensureCache()
{
    if (!sValid || sRemovalsAtBuild != removalsNow()) {
        CollisionSystem::cacheObjects();
    }
}

// A cell coordinate from a float in cell units: toward zero, and a value
// no float-to-int conversion can get wrong (NaN counts as 0).
int cellOf(float units)
{
    if (!(units == units)) {
        return 0;
    }
    const float kLimit = 16777216.0f;
    return static_cast<int>(std::trunc(std::max(-kLimit, std::min(kLimit, units))));
}

bool overlaps(const V3f& o, const V3f& t, const V3f& p, const V3f& s)
{
    if (!(o.y <= p.y + s.y && p.y <= o.y + t.y)) {
        return false;
    }
    if (!(o.z <= p.z + s.z && p.z <= o.z + t.z)) {
        return false;
    }
    const float a = p.x - s.x * 0.5f;
    const float b = o.x - t.x * 0.5f;
    return b <= a + s.x && a <= b + t.x;
}

// Calls visit(entry) for every entry of a bin covered by the box, in the
// coverage order, until it answers true.
template <class Visit>
void scan(const V3f& pos, const V3f& size, Visit visit)
{
    for (uint32_t bin : CollisionSystem::getCoverage(pos, size)) {
        for (uint16_t index : sBroadphaseBins[bin]) {
            if (visit(sObjects[index])) {
                return;
            }
        }
    }
}

}  // namespace

// ---- the cache ------------------------------------------------------------------------

void CollisionSystem::clearCache()
{
    sValid = false;
    sObjects[0].eid = 0;
}

int CollisionSystem::getBin(int cx, int cy)
{
    // Two's-complement wrap-around, low six bits.
    const uint32_t h = 1997u * static_cast<uint32_t>(cx) + 2659u * static_cast<uint32_t>(cy) + 4662u;
    return static_cast<int>(h & 63u);
}

const std::vector<uint32_t>& CollisionSystem::getCoverage(const V3f& pos, const V3f& size)
{
    sCoverageList.clear();
    sCoverageList.reserve(kBins);  // each bin is listed once at most
    const int x0 = cellOf((pos.x - size.x * 0.5f) * 0.05f);
    const int x1 = cellOf(std::ceil(pos.x + size.x * 0.5f) * 0.05f);
    const int y0 = cellOf(pos.y * 0.05f);
    const int y1 = cellOf(std::ceil(pos.y + size.y) * 0.05f);
    // A bin met again adds nothing a query could find first, so each is
    // listed once; 64 rows or columns already cover them all, which keeps a
    // huge box from walking millions of cells.
    uint64_t seen = 0;
    for (int cy = y0; cy <= y1 && seen != ~uint64_t(0); ++cy) {
        for (int cx = x0; cx <= x1 && seen != ~uint64_t(0); ++cx) {
            const int bin = getBin(cx, cy);
            if ((seen >> bin & 1) == 0) {
                seen |= uint64_t(1) << bin;
                sCoverageList.push_back(static_cast<uint32_t>(bin));
            }
        }
    }
    return sCoverageList;
}

void CollisionSystem::cacheObjects()
{
    // The groups, in the order their entries are cached: foes, friends,
    // static objects with containers and switches, then every other bit of
    // the low 32.
    static const uint32_t masks[4] = {0x40, 0x20, 0xc02, 0xfffff39d};
    // Room for a busy area from the start (64 KiB in all), so that entries
    // moving between bins from one build to the next do not make them grow.
    constexpr size_t kBinRoom = 512;
    for (auto& bin : sBroadphaseBins) {
        bin.clear();
        if (bin.capacity() < kBinRoom) {
            bin.reserve(kBinRoom);
        }
    }
    sCount = 0;
    bool full = false;
    for (uint32_t mask : masks) {
        for (uint32_t eid : Entity::getAll(CollisionComponent::cid)) {
            auto* collision = static_cast<CollisionComponent*>(Entity::getComponent(CollisionComponent::cid, eid));
            if ((static_cast<uint32_t>(collision->category) & mask) == 0) {
                continue;
            }
            if (sCount + 1 >= kMaxObjects) {
                full = true;
                break;
            }
            auto* position = &Entity::getWritable<PositionComponent>(eid);
            Object& entry = sObjects[sCount];
            entry.eid = eid;
            entry.collision = collision;
            entry.position = position;
            entry.category = collision->category;
            for (uint32_t bin : getCoverage(position->pos, collision->size)) {
                sBroadphaseBins[bin].push_back(static_cast<uint16_t>(sCount));
            }
            ++sCount;
        }
    }
    if (full) {
        Kit::log("CollisionSystem: the cache is full at %u entries; the rest are not found", sCount);
    }
    sObjects[sCount].clear();
    sValid = true;
    sRemovalsAtBuild = removalsNow();
}

uint32_t CollisionSystem::countObjects()
{
    ensureCache();
    return sCount;
}

const CollisionSystem::Object& CollisionSystem::getObject(uint32_t index)
{
    ensureCache();
    return sObjects[std::min(index, sCount)];
}

// ---- queries ----------------------------------------------------------------------------

uint32_t CollisionSystem::getCollision(uint32_t eid, uint64_t mask, const V3f& pos, const V3f& size)
{
    if (mask == 0) {
        return 0;
    }
    ensureCache();
    uint32_t found = 0;
    scan(pos, size, [&](const Object& o) {
        if ((o.category & mask) == 0 || o.eid == eid) {
            return false;
        }
        if (overlaps(o.position->pos, o.collision->size, pos, size)) {
            found = o.eid;
            return true;
        }
        return false;
    });
    return found;
}

bool CollisionSystem::isFloorPlate(uint32_t eid)
{
    const CollisionComponent& collision = System::Ent::getCollision(eid);
    return (collision.category & CollisionComponent::kSwitch) != 0 && collision.size.z <= kStride;
}

uint32_t CollisionSystem::getObstacle(uint32_t eid, uint64_t mask, const V3f& pos, const V3f& size)
{
    const uint32_t met = getCollision(eid, mask, pos, size);
    if (met == 0 || !isFloorPlate(met)) {
        return met;
    }
    // The hero's mask has switches so that standing ones (a boss switch, a
    // toggle switch) stop it; a walker stopped at a plate's edge would never
    // stand on it.
    static std::vector<uint32_t> all;
    getCollisions(all, eid, mask, pos, size);
    for (uint32_t other : all) {
        if (!isFloorPlate(other)) {
            return other;
        }
    }
    return 0;
}

uint32_t CollisionSystem::getCollision(const System::Ent& ent, uint64_t mask)
{
    if (ent.position->empty() || ent.collision->empty() || mask == 0) {
        return 0;
    }
    return getCollision(ent.eid, mask, ent.position->pos, ent.collision->size);
}

bool CollisionSystem::isWalledIn(uint32_t eid, uint64_t mask, const V3f& pos, const V3f& size)
{
    if (mask == 0) {
        return false;
    }
    constexpr float kHair = 0.25f;
    const V3f point(0, 0, size.z);
    for (const float x : {pos.x - 0.5f * size.x + kHair, pos.x + 0.5f * size.x - kHair}) {
        for (const float y : {pos.y + kHair, pos.y + size.y - kHair}) {
            if (getCollision(eid, mask, V3f(x, y, pos.z), point) == 0) {
                return false;
            }
        }
    }
    return true;
}

void CollisionSystem::getCollisions(std::vector<uint32_t>& out, uint32_t eid, uint64_t mask, const V3f& pos,
                                    const V3f& size)
{
    out.clear();
    if (mask == 0) {
        return;
    }
    ensureCache();
    scan(pos, size, [&](const Object& o) {
        if ((o.category & mask) != 0 && o.eid != eid && overlaps(o.position->pos, o.collision->size, pos, size)) {
            out.push_back(o.eid);
        }
        return false;
    });
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
}

void CollisionSystem::getEids(std::vector<uint32_t>& out, uint32_t eid, uint64_t mask)
{
    ensureCache();
    for (uint32_t i = 0; i < sCount; ++i) {
        if ((sObjects[i].category & mask) != 0 && sObjects[i].eid != eid) {
            out.push_back(sObjects[i].eid);
        }
    }
}

void CollisionSystem::getEids(std::vector<uint32_t>& out, uint32_t eid, uint64_t mask, const std::string& name)
{
    if (eid != 0 && mask != 0) {
        getEids(out, eid, mask);
    }
    if (out.empty()) {
        ProfileComponent::getEids(out, name);
    }
    if (out.empty()) {
        NameComponent::findAll(out, name, 0, 0);
    }
}

bool CollisionSystem::isClearLine(const System::Ent& ent, const V3f& from, const V3f& to)
{
    gx::Vec2 d(to.x - from.x, to.y - from.y);
    d.normalize();
    const float sx = d.x * 0.5f * Area::blockSize.x;
    const float sy = d.y * 0.5f * Area::blockSize.y;
    const float dx = to.x - from.x;
    const float dy = to.y - from.y;
    float steps;
    if (sx == 0.0f && sy == 0.0f) {
        return true;
    }
    if (sy == 0.0f) {
        steps = std::ceil(std::max(0.0f, dx / sx));
    } else if (sx == 0.0f) {
        if (dy / sy <= 0.0f) {
            return true;
        }
        steps = std::ceil(dy / sy);
    } else {
        steps = std::ceil(std::max(dy / sy, dx / sx));
    }
    // Both quotients are distances over a positive step along the line, so
    // they are finite; the clamp only guards the conversion.
    const int n = static_cast<int>(std::min(steps, 1e6f));
    if (n <= 1) {
        return true;
    }
    const uint64_t mask = ent.move->mask;
    if (mask == 0) {
        return true;
    }
    for (int i = 1; i < n; ++i) {
        const V3f sample(from.x + sx * i, from.y + sy * i, from.z);
        if (getCollision(ent.eid, mask, sample, ent.collision->size) != 0) {
            return false;
        }
    }
    return true;
}

CompassDir CollisionSystem::getSmartDir(const System::Ent& ent)
{
    CompassDir free[8];
    int count = 0;
    const V3f& pos = ent.position->pos;
    const V3f& size = ent.collision->size;
    const uint64_t mask = ent.move->mask;
    for (int d = 0; d < 8; ++d) {
        const gx::Vec2 v = vectorFromCompassDirection(static_cast<CompassDir>(d));
        const V3f probe(pos.x + v.x * size.x, pos.y + v.y * size.y, pos.z);
        if (mask == 0 || getCollision(ent.eid, mask, probe, size) == 0) {
            free[count++] = static_cast<CompassDir>(d);
        }
    }
    if (count == 0) {
        return kCompassNone;
    }
    return free[drand(static_cast<unsigned long>(count))];
}

bool CollisionSystem::isIntersection(const V3f& posA, const V3f& sizeA, const V3f& posB, const V3f& sizeB)
{
    return overlaps(posB, sizeB, posA, sizeA);
}

void CollisionSystem::reduceCollisionMasks(const Area& area, const System::Ent& ent, const System::Ent& hero)
{
    if ((area.flags & kFlagSwordless) != 0 || hero.gear->count(kItemSword) < 1 || ent.collision->empty()) {
        return;
    }
    ent.collision->mask &= ~kReducedWeapons;
}
