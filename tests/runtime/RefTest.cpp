/*
 * Tests reference counting and the autorelease pools by watching when objects die. An object
 * starts with one reference, and each autorelease hands one reference to the current pool, which
 * gives it up when the pool is cleared or destroyed. The probes report their destruction through a
 * counter owned by the test, so each step can be checked at the moment it happens. The current
 * pool is shared between tests, so each test clears what it puts there.
 */
#include <gtest/gtest.h>

#include <type_traits>

#include "runtime/GXAutoreleasePool.h"
#include "runtime/GXRef.h"

namespace {

static_assert(!std::is_copy_constructible_v<gx::Ref>, "engine objects are shared, never copied");
static_assert(!std::is_copy_assignable_v<gx::Ref>, "engine objects are shared, never copied");

// Counts its destructions so tests see exactly when the last release happens.
struct Probe : gx::Ref {
    // Borrows the counter, which must outlive the probe because the destructor writes to it.
    explicit Probe(int* deaths) : _deaths(deaths) {}
    ~Probe() override { ++*_deaths; }
    int* _deaths;
};

// Autoreleases another probe from its destructor, as nodes do with children.
struct ChainProbe : gx::Ref {
    explicit ChainProbe(gx::Ref* next) : _next(next) {}
    // Runs while the pool is releasing its objects, so the pool gets a new entry in the middle of
    // its own clear.
    ~ChainProbe() override { _next->autorelease(); }
    gx::Ref* _next;
};

TEST(Ref, RetainAndReleaseBalance)
{
    int deaths = 0;
    auto* p = new Probe(&deaths);
    EXPECT_EQ(p->getReferenceCount(), 1u);
    p->retain();
    EXPECT_EQ(p->getReferenceCount(), 2u);
    p->release();
    EXPECT_EQ(deaths, 0);
    p->release();
    EXPECT_EQ(deaths, 1);
}

TEST(AutoreleasePool, ClearReleasesOncePerAutorelease)
{
    int deaths = 0;
    auto* pool = gx::PoolManager::getInstance()->getCurrentPool();
    auto* unowned = new Probe(&deaths);
    unowned->autorelease();
    auto* kept = new Probe(&deaths);
    kept->autorelease();
    // Two references, one of them owed to the pool, so one is left after the clear.
    kept->retain();
    auto* twice = new Probe(&deaths);
    // Each autorelease needs a reference of its own. With this retain there are two for the two
    // entries, and the clear brings the count to exactly zero.
    twice->retain();
    twice->autorelease();
    twice->autorelease();

    EXPECT_TRUE(pool->contains(unowned));
    EXPECT_TRUE(gx::PoolManager::getInstance()->isObjectInPools(kept));
    pool->clear();
    EXPECT_EQ(deaths, 2);  // the unowned probe and the twice-autoreleased one
    EXPECT_EQ(kept->getReferenceCount(), 1u);
    EXPECT_FALSE(gx::PoolManager::getInstance()->isObjectInPools(kept));
    kept->release();
    EXPECT_EQ(deaths, 3);
}

TEST(AutoreleasePool, ObjectAutoreleasedDuringClearWaitsForNextClear)
{
    int deaths = 0;
    auto* pool = gx::PoolManager::getInstance()->getCurrentPool();
    auto* tail = new Probe(&deaths);
    (new ChainProbe(tail))->autorelease();
    // Releases the ChainProbe, whose destructor puts tail into the pool. Tail stays alive until
    // the second clear, because this one handles only the entries that were there when it began.
    pool->clear();
    EXPECT_EQ(deaths, 0);
    EXPECT_TRUE(pool->contains(tail));
    pool->clear();
    EXPECT_EQ(deaths, 1);
}

TEST(AutoreleasePool, NestedPoolBecomesCurrentAndDrainsOnDestruction)
{
    int deaths = 0;
    auto* outer = gx::PoolManager::getInstance()->getCurrentPool();
    {
        // Constructing a pool makes it current, and its destructor drains it and puts the outer
        // one back. Pools therefore have to nest by scope.
        gx::AutoreleasePool inner("inner");
        EXPECT_EQ(gx::PoolManager::getInstance()->getCurrentPool(), &inner);
        (new Probe(&deaths))->autorelease();
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(gx::PoolManager::getInstance()->getCurrentPool(), outer);
}

}  // namespace
