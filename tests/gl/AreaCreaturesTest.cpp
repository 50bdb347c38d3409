// The harmless creatures an overworld area makes from the build's own
// archive, where the tile bytes and the area's flags place them: flies in
// every area, the squirrel only where its byte is even, the crow where the
// area holds the crow's flag, frogs on the lily pads. Each shows its own
// frames from a loaded sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "ArchiveScene.h"
#include "area/Area.h"
#include "base/Constants.h"
#include "base/KitTypes.h"
#include "base/ValTree.h"
#include "components/AIComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "entity/Entity.h"
#include "entity/System.h"
#include "look/Kit_display.h"
#include "look/Profile.h"
#include "play/Game.h"
#include "scene/GXSprite.h"
#include "world/Blocks.h"
#include "world/World.h"

namespace {

constexpr char kCreaturesSeed[] = "BADGER";

class AreaCreatures : public gltest::ArchiveScene {
protected:
    void SetUp() override
    {
        GLFixture::SetUp();
        start(420, 240, kCreaturesSeed);
        // An earlier test of the run leaves these cached but emptied.
        for (const char* kind : {"Fly", "Squirrel", "Crow", "Frog", "Butterfly", "Hopper"}) {
            Profile* profile = Profile::get(kind);
            if (profile->empty()) {
                ASSERT_TRUE(profile->loadProfile(kind, ValTree())) << kind;
            }
        }
        _start = World::getPos();
    }

    // The scene of the overworld area at p built, the one before torn down.
    static Area& buildAt(const V3i& p, uint64_t extraFlags)
    {
        Area::area().deleteEntities();
        EXPECT_TRUE(World::setPos(p));
        Area& area = Area::area();
        area.addFlags(extraFlags);
        World::createArea();
        return area;
    }

    // The area's own creatures of one kind, in the order it made them.
    static std::vector<uint32_t> kindIn(const Area& area, const std::string& kind)
    {
        std::vector<uint32_t> all;
        ProfileComponent::getEids(all, kind);
        std::vector<uint32_t> owned;
        for (uint32_t eid : area.entities) {
            if (std::find(all.begin(), all.end(), eid) != all.end()) {
                owned.push_back(eid);
            }
        }
        return owned;
    }

    // Overworld areas near the start, nearest rows first, that satisfy ok.
    template <typename Ok>
    std::vector<V3i> overworldAreas(Ok ok, size_t wanted) const
    {
        std::vector<V3i> found;
        for (int d = 0; d <= 4 && found.size() < wanted; ++d) {
            for (int dy = -d; dy <= d && found.size() < wanted; ++dy) {
                for (int dx = -d; dx <= d && found.size() < wanted; ++dx) {
                    const V3i p(_start.x + dx, _start.y + dy, 0);
                    if (std::max(std::abs(dx), std::abs(dy)) == d && World::hasPos(p) && ok(p)) {
                        found.push_back(p);
                    }
                }
            }
        }
        return found;
    }

    V3i _start;
};

// The frame the creature shows: its width and height as drawn (before the
// sheet trimmed its empty edges), (0, 0) for none.
std::pair<int, int> frameOf(uint32_t eid)
{
    const RenderComponent& render = System::Ent::getRender(eid);
    if (!render.full() || render.sprite == nullptr || render.sprite->getTexture() == nullptr) {
        return {0, 0};
    }
    const gx::Size& size = render.sprite->getContentSize();
    return {static_cast<int>(size.width), static_cast<int>(size.height)};
}

TEST_F(AreaCreatures, FliesEverywhereTheSquirrelByItsByteAndTheCrowByItsFlag)
{
    const auto squirrelByte = [](const V3i& p) { return Blocks::getRand3(p, 3, 0) % 2 == 0; };
    const std::vector<V3i> even = overworldAreas(squirrelByte, 1);
    const std::vector<V3i> odd = overworldAreas([&](const V3i& p) { return !squirrelByte(p); }, 1);
    ASSERT_EQ(even.size(), 1u) << "no overworld area near the start with an even squirrel byte";
    ASSERT_EQ(odd.size(), 1u) << "no overworld area near the start with an odd squirrel byte";
    struct Case {
        V3i at;
        uint64_t flags;
        size_t squirrels;
        size_t crows;
    };
    const Case cases[] = {{even[0], kFlagCrow, 1, 1}, {odd[0], 0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "area " << c.at.x << "," << c.at.y);
        Area& area = buildAt(c.at, c.flags);
        ASSERT_TRUE(area.isActive());

        const std::vector<uint32_t> flies = kindIn(area, "Fly");
        EXPECT_EQ(flies.size(), area.ambienceStyle == 1 ? 21u : 7u);
        for (uint32_t fly : flies) {
            EXPECT_EQ(frameOf(fly), std::make_pair(5, 4)) << "a fly shows its buzzing frame";
        }

        const std::vector<uint32_t> squirrels = kindIn(area, "Squirrel");
        ASSERT_EQ(squirrels.size(), c.squirrels);
        for (uint32_t squirrel : squirrels) {
            EXPECT_EQ(frameOf(squirrel), std::make_pair(12, 10));
            const V3f& at = System::Ent::getPosition(squirrel).pos;
            EXPECT_TRUE(at.x > 0 && at.x < area.size.x && at.y > 0 && at.y < area.size.y) << at.x << "," << at.y;
        }

        const std::vector<uint32_t> crows = kindIn(area, "Crow");
        ASSERT_EQ(crows.size(), c.crows);
        for (uint32_t crow : crows) {
            EXPECT_EQ(frameOf(crow), std::make_pair(13, 10));
            EXPECT_EQ(System::Ent::getAI(crow).mood, kMoodCrow);
            const V3f& at = System::Ent::getPosition(crow).pos;
            EXPECT_EQ(at.z, static_cast<float>(area.getTileMaxZ(at))) << "the crow stands on top of its tile";
        }
        area.clearFlags(c.flags);
    }
}

// Frogs sit on the lily pads: as many as the area's byte says, each beside
// a pad, showing the frog's frame; the saved setting "onlyFoes" does not
// keep them or the pads away.
TEST_F(AreaCreatures, FrogsSitOnTheLilyPads)
{
    Game::setBoolSetting("onlyFoes", true);
    // Areas with room for pads: still water of a few tiles at least.
    const std::vector<V3i> wet = overworldAreas(
        [](const V3i& p) { return (Area::area(p).flags & kFlagWaterfall) == 0 && Area::area(p).getTileCount(kTileWater) >= 12; },
        12);
    bool seen = false;
    for (const V3i& p : wet) {
        Area& area = buildAt(p, 0);
        std::vector<V3f> pads;
        for (uint32_t eid : area.entities) {
            // A pad is a ground sprite: its place is the sprite's, in pixels.
            const RenderComponent& render = System::Ent::getRender(eid);
            if (System::Ent::getName(eid).name == "LilyPad" && render.full() && render.sprite != nullptr) {
                const gx::Vec2 at = render.sprite->getPosition() / static_cast<float>(Kit::pixel());
                pads.emplace_back(at.x, at.y, 0);
            }
        }
        const std::vector<uint32_t> frogs = kindIn(area, "Frog");
        if (pads.empty()) {
            EXPECT_TRUE(frogs.empty()) << "a frog without a pad";
            continue;
        }
        seen = true;
        SCOPED_TRACE(testing::Message() << "area " << p.x << "," << p.y);
        EXPECT_EQ(frogs.size(), static_cast<size_t>(Blocks::getRand1(p, 3, 2) % 2 + 3));
        for (uint32_t frog : frogs) {
            EXPECT_EQ(frameOf(frog), std::make_pair(9, 7));
            const V3f& at = System::Ent::getPosition(frog).pos;
            // A pad's spot is a tile above the pad; the frog sits within 4
            // units across and 4 up of it.
            const bool onAPad = std::any_of(pads.begin(), pads.end(), [&](const V3f& pad) {
                return std::abs(at.x - pad.x) <= 4 && at.y == pad.y + Area::blockSize.y + 4;
            });
            EXPECT_TRUE(onAPad) << at.x << "," << at.y;
        }
        break;
    }
    EXPECT_TRUE(seen) << "no area near the start has lily pads";
    Game::setBoolSetting("onlyFoes", false);
}

}  // namespace
