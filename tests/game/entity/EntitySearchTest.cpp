// Finding entities: by position, by name, parent and index, by owner, and
// the exits of an area with their locks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "area/Area.h"
#include "entity/Entity.h"
#include "base/ValTree.h"
#include "components/CollisionComponent.h"
#include "components/ExitComponent.h"
#include "components/NameComponent.h"
#include "components/PositionComponent.h"
#include "components/ProfileComponent.h"
#include "components/RenderComponent.h"
#include "renderer/GXVec2.h"
#include "systems/ExitSystem.h"

namespace {

using Eids = std::vector<uint32_t>;

// The store is global and searches go through all of it, so it is emptied before and after each
// test; leftovers would change which entity is found first.
class EntitySearch : public ::testing::Test {
protected:
    void SetUp() override { Entity::dealloc(); }
    void TearDown() override { Entity::dealloc(); }

    template <class T>
    static uint32_t with(T* component, uint32_t eid = 0)
    {
        // Id 0 stands for no entity, which lets it mean "make a new one". Passing an id adds a
        // further component to that entity.
        if (eid == 0) {
            eid = Entity::create();
        }
        Entity::addComponent(T::cid, eid, component);
        return eid;
    }
};

TEST_F(EntitySearch, PositionsFromDataAndByHand)
{
    const V3f saved = Area::blockSize;
    // A number followed by b counts blocks: 2b is 2 * 20 = 40 and 1b is 20. The size is read while
    // the component is built, so the global can be put back straight away.
    Area::blockSize = V3f(20.0f, 20.0f, 16.0f);
    ValTree tree("position", "2b,1b,0");
    const PositionComponent fromData(tree);
    Area::blockSize = saved;
    EXPECT_EQ(fromData.pos, V3f(40.0f, 20.0f, 0.0f));
    EXPECT_EQ(fromData.lastPos, fromData.pos);
    EXPECT_EQ(fromData.area, V3i::ZERO);
    EXPECT_TRUE(fromData.full());
    EXPECT_TRUE(PositionComponent(ValTree("position", "")).full()) << "no text is the origin";

    const PositionComponent byHand(gx::Vec2(3.0f, 4.0f));
    EXPECT_EQ(byHand.pos, V3f(3.0f, 4.0f, 0.0f));
    EXPECT_EQ(byHand.area, V3i::INVALID);
    EXPECT_TRUE(PositionComponent().empty());
    // An x of -9876 marks a position as empty, whatever y and z hold.
    EXPECT_TRUE(PositionComponent(-9876.0f, 5.0f, 5.0f).empty());

    // Links compare by entity id alone; the differing offset plays no part.
    EXPECT_TRUE(PositionComponent::Chain(7, V3f(1.0f, 0.0f, 0.0f)) == PositionComponent::Chain(7));
    EXPECT_TRUE(PositionComponent::Chain(7) != PositionComponent::Chain(8));
    EXPECT_TRUE(PositionComponent::Chain(7) == 7u);
}

TEST_F(EntitySearch, ByPosition)
{
    const V3f here(100.0f, 100.0f, 0.0f);
    const uint32_t far = with(new PositionComponent(110.0f, 100.0f, 0.0f));
    const uint32_t near = with(new PositionComponent(100.0f, 105.0f, 7.0f));
    const uint32_t alsoNear = with(new PositionComponent(95.0f, 100.0f, 0.0f));
    const uint32_t exact = with(new PositionComponent(100.0f, 100.0f, 0.0f));
    const uint32_t exactToo = with(new PositionComponent(100.0f, 100.0f, 0.0f));
    const uint32_t lost = with(new PositionComponent(10100.0f, 100.0f, 0.0f));

    // near and alsoNear are both 5 away in the plane, and near wins as the first in the list. Its
    // z of 7 is not counted, or it would be about 8.6 away and lose.
    EXPECT_EQ(PositionComponent::findClosest({far, near, alsoNear}, here), near) << "ties keep the first";
    // 10000 units away is too far to count as closest, so even a lone candidate gives 0.
    EXPECT_EQ(PositionComponent::findClosest({lost}, here), 0u);
    EXPECT_EQ(PositionComponent::findClosest({}, here), 0u);
    EXPECT_EQ(PositionComponent::findEid(here), exact);
    EXPECT_EQ(PositionComponent::findEid(V3f(100.0f, 100.0f, 1.0f)), 0u) << "z counts";
    // The 99 is there to show that findEids appends and keeps what the vector already holds.
    Eids found{99};
    PositionComponent::findEids(here, found);
    EXPECT_EQ(found, (Eids{99, exact, exactToo}));

    // An entity without a position stands where its sprite does; without a
    // sprite, at the origin. z is left alone.
    V3f out(5.0f, 6.0f, 7.0f);
    PositionComponent::get(Entity::create(), out);
    EXPECT_EQ(out, V3f(0.0f, 0.0f, 7.0f));
    PositionComponent::get(near, out);
    EXPECT_EQ(out, V3f(100.0f, 105.0f, 7.0f));
}

TEST_F(EntitySearch, ByNameParentAndIndex)
{
    const uint32_t first = with(new NameComponent("A", 7, 1));
    const uint32_t second = with(new NameComponent("A", 7, 2));
    const uint32_t third = with(new NameComponent("B", 7, 1));
    const uint32_t lower = with(new NameComponent("a"));
    const uint32_t longer = with(new NameComponent("Ab"));
    with(new NameComponent());
    struct Case {
        std::string name;
        uint32_t parent;
        int index;
        Eids expected;
    };
    // An empty name, parent 0 and index 0 each mean "do not care", and the conditions that remain
    // must all hold. With none left, as in the first row, nothing matches rather than everything.
    // Names are compared whole and by case, so "A" finds neither "a" nor "Ab".
    const Case cases[] = {
        {"", 0, 0, {}},
        {"A", 7, 2, {second}},
        {"", 7, 1, {first, third}},
        {"A", 0, 0, {first, second}},
        {"", 7, 0, {first, second, third}},
        {"a", 0, 0, {lower}},
        {"Ab", 0, 0, {longer}},
        {"A", 8, 0, {}},
        {"C", 0, 0, {}},
    };
    for (const auto& c : cases) {
        const std::string label = c.name + "/" + std::to_string(c.parent) + "/" + std::to_string(c.index);
        EXPECT_EQ(NameComponent::find(c.name, c.parent, c.index), c.expected.empty() ? 0u : c.expected[0])
            << label;
        EXPECT_EQ(NameComponent::count(c.name, c.parent, c.index), c.expected.size()) << label;
        Eids all{1234};
        NameComponent::findAll(all, c.name, c.parent, c.index);
        Eids expected{1234};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(all, expected) << label;
    }
}

TEST_F(EntitySearch, ByOwner)
{
    const uint32_t boss = Entity::create();
    auto* ownedName = new NameComponent("Minion");
    ownedName->owner = boss;
    const uint32_t minion = with(ownedName);
    with(new NameComponent("Child", boss, 1));
    auto* blankOwned = new NameComponent();
    const uint32_t quiet = with(blankOwned);
    // The owner is set after the component was added and is still found, so the search reads the
    // field as it stands now. An empty name does not hide an owned entity.
    blankOwned->owner = boss;
    Eids owned;
    NameComponent::findAll(owned, boss);
    EXPECT_EQ(owned, (Eids{minion, quiet})) << "a parent is not an owner";
    Eids none;
    // Owner 0 means unowned, and asking for it must not return all entities without an owner.
    NameComponent::findAll(none, 0u);
    EXPECT_TRUE(none.empty());
}

TEST_F(EntitySearch, AnyNameFallsBackToProfileImageAndNumber)
{
    ValTree kind;
    kind.parseData("profile  Lantern\n\tattributes\n\t\tlight  1\n");
    const uint32_t named = with(new NameComponent("Vod"));
    with(new ProfileComponent(kind.getFirstChild()), named);
    const uint32_t profiled = with(new ProfileComponent(kind.getFirstChild()));
    // The name component is there but its name is empty, so the profile's name is used. The entity
    // above has both, and its own name wins.
    with(new NameComponent("", 3, 1), profiled);
    auto* render = new RenderComponent();
    render->format = "Torch#";
    const uint32_t drawn = with(render);
    // Makes entities until id 41 exists. After that 7 is an entity without components and 42 is
    // none at all, and both read as their number.
    while (Entity::create() < 41) {
    }
    EXPECT_EQ(NameComponent::getAnyName(named), "Vod");
    EXPECT_EQ(NameComponent::getAnyName(profiled), "Lantern");
    EXPECT_EQ(NameComponent::getAnyName(drawn), "Torch#");
    EXPECT_EQ(NameComponent::getAnyName(42), "42");
    EXPECT_EQ(NameComponent::getAnyName(7), "7");
}

TEST_F(EntitySearch, ExitsFoundLockedAndDisabled)
{
    const V3f saved = Area::blockSize;
    Area::blockSize = V3f(16.0f, 16.0f, 16.0f);
    const auto exit = [&](const V3i& to, FluxType flux, float x, uint64_t category) {
        const uint32_t eid = with(new ExitComponent(to, flux));
        with(new PositionComponent(x, 0.0f, 0.0f), eid);
        // 99 stands for an exit without a collision box; 0 cannot be used for that because it is a
        // category tested here.
        if (category != 99) {
            with(new CollisionComponent(category, 0, V3f(16.0f, 16.0f, 16.0f), 0, 0), eid);
        }
        return eid;
    };
    // The blank exit is made first, so a search that did not skip it would return it before the
    // others.
    with(new ExitComponent());
    const uint32_t slide = exit(V3i(1, 0, 0), 1, 0.0f, 0x100);
    const uint32_t down = exit(V3i(5, 5, 5), 2, 100.0f, 0x100);
    const uint32_t down2 = exit(V3i(6, 6, 6), 2, 200.0f, 0x100);
    const uint32_t lift = exit(V3i(7, 7, 7), 8, 300.0f, 0x100);
    const uint32_t shut = exit(V3i(8, 8, 8), 1, 400.0f, 0);
    const uint32_t bare = exit(V3i(9, 9, 9), 2, 500.0f, 99);

    // An exit matches by its target area or by its flux, and the first one made wins. V3i::INVALID
    // and flux 0 leave out one test each. For (6, 6, 6) with flux 1, slide matches by flux before
    // down2 is reached by area.
    EXPECT_EQ(ExitComponent::find(V3i::INVALID, 2), down);
    EXPECT_EQ(ExitComponent::find(V3i(5, 5, 5), 0), down);
    EXPECT_EQ(ExitComponent::find(V3i(6, 6, 6), 1), slide) << "either test finds it";
    EXPECT_EQ(ExitComponent::find(V3i(9, 9, 9), 3), bare);
    EXPECT_EQ(ExitComponent::find(V3i::INVALID, 0), 0u) << "the blank exit is skipped";

    const auto category = [](uint32_t eid) { return Entity::get<CollisionComponent>(eid).category; };
    // Locking gives the exits of flux 1 category 2, even the one that was at 0, while the exit of
    // flux 8 drops to 0.
    ExitSystem::lockExits(true);
    EXPECT_TRUE(ExitSystem::areExitsLocked());
    EXPECT_EQ(category(slide), 2u);
    EXPECT_EQ(category(lift), 0u);
    EXPECT_EQ(category(shut), 2u);
    ExitSystem::lockExits(false);
    EXPECT_FALSE(ExitSystem::areExitsLocked());
    EXPECT_EQ(category(lift), 0x100u);
    EXPECT_EQ(category(shut), 0x100u);
    // Unlocking set this exit to 0x100 although it began at 0, since the earlier category is not
    // remembered. The checks below need it shut again.
    Entity::getWritable<CollisionComponent>(shut).category = 0;

    // Only exits with flux 2 are touched here. Flux 0 in the later calls means exits of every
    // flux, still leaving out those that are shut or have no box.
    ExitSystem::enableExits(false, 2);
    const auto disabled = [](uint32_t eid) { return Entity::get<ExitComponent>(eid).disabled; };
    EXPECT_TRUE(disabled(down) && disabled(down2));
    EXPECT_FALSE(disabled(slide) || disabled(lift) || disabled(bare));
    ExitSystem::enableExits(false, 0);
    EXPECT_TRUE(disabled(slide) && disabled(lift));
    EXPECT_FALSE(disabled(shut)) << "a shut exit keeps its state";
    EXPECT_FALSE(disabled(bare)) << "so does one without a box";

    ExitSystem::enableExits(true, 0);
    Entity::getWritable<ExitComponent>(down).disabled = true;
    // The one disabled exit is at x 100. A point 31 away is near enough, one 32 away, twice the
    // block size, is not. The point at 200 lies on down2, which is enabled.
    EXPECT_TRUE(ExitSystem::isExitDisabled(V3f(131.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(ExitSystem::isExitDisabled(V3f(132.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(ExitSystem::isExitDisabled(V3f(200.0f, 0.0f, 0.0f)));
    Area::blockSize = saved;
}

}  // namespace
