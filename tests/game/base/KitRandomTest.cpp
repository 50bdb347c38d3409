/*
 * Checks the repeatable random table and the draws made from it. Seeding fills 1024 entries from
 * the live generator and sets a shared index to 0. A draw first moves that index on by one,
 * wrapping after 1023, and then reads the entry it lands on, while drandAt reads an entry without
 * moving anything. Because the table and the index are global state, each test seeds before it
 * draws, and expected results are computed from drandAt at the entry the draw should reach.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "support/InChild.h"
#include "base/Kit.h"
#include "base/Kit_randomBytes.h"
#include "support/TestSupport.h"

namespace {

TEST(Drand, SeededTablesAreExact)
{
    seedDrands(0);
    EXPECT_EQ(drandAt(0), 1574944u);
    EXPECT_EQ(drandAt(1), 268744u);
    EXPECT_EQ(drandAt(2), 1109394980u);
    EXPECT_EQ(drandAt(3), 8552980u);
    EXPECT_EQ(getDrandIndex(), 0u);
    // The index moves before the read, so the first draw takes entry 1: 268744 % 100 = 44. Entries
    // 2 and 3 both end in 80.
    EXPECT_EQ(drandu(100), 44u);
    EXPECT_EQ(drandu(100), 80u);
    EXPECT_EQ(drandu(100), 80u);
    EXPECT_EQ(getDrandIndex(), 3u);
    EXPECT_EQ(drandAt(1024 + 3), drandAt(3)) << "entries wrap";
    // After the table the live generator goes on from the same state.
    EXPECT_EQ(Kit::deterministicRand(0), 3297271888u);

    seedDrands(12345);
    EXPECT_EQ(drandAt(0), 18036980u);
    EXPECT_EQ(drandAt(1), 338503487u);
    EXPECT_EQ(drandAt(2), 2251307127u);
    EXPECT_EQ(drandAt(3), 2029602966u);
}

TEST(Drand, LiveGeneratorRepeatsTheTable)
{
    seedDrands(99);
    // Filling the table has already run the generator 1024 values ahead, so it must be seeded
    // again to start level with entry 0.
    Kit::seedDeterministicRand(99);
    for (int i = 0; i < 1024; ++i) {
        ASSERT_EQ(Kit::deterministicRand(0), drandAt(i)) << i;
    }
    // Rewinds once more, so that the next value is entry 0 and a non-zero argument shows up as a
    // plain modulus of it.
    Kit::seedDeterministicRand(99);
    EXPECT_EQ(Kit::deterministicRand(1000), drandAt(0) % 1000);
}

TEST(Drand, IndexWalksAndWraps)
{
    seedDrands(5);
    // 1030 is reduced modulo 1024 to 6, and the draw after it therefore reads entry 7.
    setDrandIndex(1030);
    EXPECT_EQ(getDrandIndex(), 6u);
    EXPECT_EQ(drandu(0), drandAt(7));

    seedDrands(5);
    // Starts at 1 because the first draw skips entry 0; these 1023 draws end on the last entry and
    // leave the wrap to the draw below.
    for (int i = 1; i < 1024; ++i) {
        ASSERT_EQ(drandu(0), drandAt(i));
    }
    EXPECT_EQ(drandu(0), drandAt(0)) << "the 1024th draw reads entry 0";
    EXPECT_EQ(getDrandMax(), 0xFFFFFFFFu);
}

// Bytes and words in bulk are the single draws of drandu(255) and drandu(0),
// across the table's wrap (a run ending on its last entry, a run longer than
// two tables), and leave the index where those draws would.
TEST(Drand, BytesAndWordsInBulkAreTheSingleDraws)
{
    struct Case {
        unsigned start;
        size_t first;  // the first run's length, the rest in a second run
        size_t total;
    };
    // From 1000, a run of 23 reads entries 1001 to 1023 and ends exactly on the last one, so the
    // second run starts at entry 0. From 1022, one draw reads entry 1023. The second run of 2093
    // in the 2100 case passes the table's end more than once, and 1024 draws from 9 bring the
    // index back to 9.
    for (const Case c : {Case{0, 3, 40}, Case{1000, 3, 40}, Case{1000, 23, 30}, Case{1022, 1, 1},
                         Case{500, 7, 2100}, Case{9, 1024, 1024}}) {
        // Modulus 255 gives bytes from 0 to 254, and 0 means the whole 32-bit entry.
        for (const unsigned long n : {255ul, 0ul}) {
            seedDrands(77);
            setDrandIndex(c.start);
            std::vector<unsigned long> single;
            for (size_t i = 0; i < c.total; ++i) {
                single.push_back(drandu(n));
            }
            const unsigned after = getDrandIndex();
            // Both ways must start from the same table and index, otherwise neither the values nor
            // the final index could be compared.
            seedDrands(77);
            setDrandIndex(c.start);
            std::vector<unsigned long> bulk(c.total);
            if (n == 255) {
                std::vector<unsigned char> bytes(c.total);
                drandBytes(bytes.data(), c.first);
                // When first equals total this run has length zero; it must write nothing and
                // leave the index alone.
                drandBytes(bytes.data() + c.first, c.total - c.first);
                std::copy(bytes.begin(), bytes.end(), bulk.begin());
            } else {
                std::vector<uint32_t> words(c.total);
                drandWords(words.data(), c.first);
                drandWords(words.data() + c.first, c.total - c.first);
                std::copy(words.begin(), words.end(), bulk.begin());
            }
            EXPECT_EQ(getDrandIndex(), after) << c.start << " " << c.total << " modulus " << n;
            for (size_t i = 0; i < c.total; ++i) {
                ASSERT_EQ(bulk[i], single[i]) << "draw " << i << " from " << c.start << " modulus " << n;
            }
        }
    }
}

// The guard hands the index back on every way out of its scope; it is one
// owner of one saved index, so it cannot be copied.
static_assert(!std::is_copy_constructible_v<Kit::DrandIndexGuard>);
// Assignment is ruled out as well, since overwriting a live guard would lose the index it still
// has to restore.
static_assert(!std::is_copy_assignable_v<Kit::DrandIndexGuard>);

TEST(Drand, IndexGuardPutsTheIndexBackOnEveryWayOut)
{
    seedDrands(7);
    setDrandIndex(40);
    // A pass that stops half-way still hands the index back.
    const auto pass = [](bool stopEarly) {
        // The guard is destroyed after the return value has been computed, so the caller gets the
        // drawn number and the index still goes back.
        const Kit::DrandIndexGuard keep;
        drandu(10);
        if (stopEarly) {
            return drandu(0);
        }
        drandu(10);
        return drandu(0);
    };
    // From index 40 the early exit draws entries 41 and 42 and returns the second; the full pass
    // makes one more draw and returns entry 43.
    EXPECT_EQ(pass(true), drandAt(42));
    EXPECT_EQ(getDrandIndex(), 40u);
    EXPECT_EQ(pass(false), drandAt(43));
    EXPECT_EQ(getDrandIndex(), 40u);
    {
        const Kit::DrandIndexGuard outer(1030);  // taken modulo 1024
        EXPECT_EQ(getDrandIndex(), 6u);
        EXPECT_EQ(drandu(0), drandAt(7));
        {
            // The index is 7 here, so the inner guard starts at 17 and its draw reads entry 18.
            // Guards nest because each one restores the index it found, not the one it was given.
            const Kit::DrandIndexGuard inner(getDrandIndex() + 10);
            EXPECT_EQ(drandu(0), drandAt(18));
        }
        EXPECT_EQ(getDrandIndex(), 7u) << "the inner guard gives back what it found";
    }
    EXPECT_EQ(getDrandIndex(), 40u);
    EXPECT_EQ(drandu(0), drandAt(41)) << "the sequence goes on as if nothing was drawn";
}

TEST(Drand, DrawFormulas)
{
    seedDrands(2024);
    for (int i = 1; i < 200; ++i) {
        const uint32_t e = drandAt(i);
        // Each formula consumes a draw, so the index is put back to i - 1 before every one; that
        // way they all read the same entry i.
        setDrandIndex(static_cast<unsigned>(i - 1));
        // Entries with the top bit set are folded into the signed range.
        const long folded = e >= 0x80000000u ? static_cast<long>(e) - 2147483649L : static_cast<long>(e);
        // The fold subtracts 2^31 + 1: an entry of 0x80000000 becomes -1 and 0xFFFFFFFF becomes
        // 2147483646.
        ASSERT_EQ(drand(0ul), folded) << i;
        setDrandIndex(static_cast<unsigned>(i - 1));
        ASSERT_EQ(drand(7ul), static_cast<long>(e % 7));
        setDrandIndex(static_cast<unsigned>(i - 1));
        // With the larger bound first, the span is still 5 - 2 + 1 = 4 values, but they count up
        // from the first argument, giving 5 to 8.
        const long reversed = drand(5, 2);
        ASSERT_EQ(reversed, 5 + static_cast<long>(e % 4));
        setDrandIndex(static_cast<unsigned>(i - 1));
        ASSERT_EQ(drand(-3, 3), -3 + static_cast<long>(e % 7));
        // The modulus maps the largest entry, 0xFFFFFFFF, to 0, so w is at most 0xFFFFFFFE.
        const uint32_t w = e % 0xFFFFFFFFu;
        setDrandIndex(static_cast<unsigned>(i - 1));
        ASSERT_EQ(drandf01(), static_cast<float>(w) * std::ldexp(1.0f, -32));
        setDrandIndex(static_cast<unsigned>(i - 1));
        ASSERT_EQ(drandd01(), static_cast<double>(w) / 4294967295.0);
        setDrandIndex(static_cast<unsigned>(i - 1));
        const float f = drandf();
        ASSERT_GE(f, -1.0f);
        // The upper end is included: a w near 2^32 rounds up to 2^32 as a float, the scaled value
        // is then exactly 1, and (1 - 0.5) * 2 = 1.
        ASSERT_LE(f, 1.0f);
        ASSERT_EQ(f, (static_cast<float>(w) * std::ldexp(1.0f, -32) - 0.5f) * 2);
    }
}

TEST(Drand, VerboseSeedingLogsTheFirstEntries)
{
    testsupport::TempDir root;
    ASSERT_EQ(gametest::inChild([&] {
                  Kit::setGameRoot(root.path());
                  Kit::logOpen();
                  Kit::setDeterministicRandVerbosity(3);
                  seedDrands(0);
                  drandu(100);
                  setDrandIndex(1030);
                  setDrandIndex(6);
                  // Verbosity goes back to 0 before the second seeding, which must therefore add
                  // nothing to the log.
                  Kit::setDeterministicRandVerbosity(0);
                  seedDrands(0);
                  Kit::logClose();
              }),
              0);
    // The expected text takes entry 6 from the table, so the table has to hold seed 0 at this
    // point too.
    seedDrands(0);
    // The seeding line is followed by the leading entries modulo 1000, such as 1574944 giving 944.
    // A draw logs its entry, modulus and result; setting the index logs the reduction only when
    // the number changes, as 1030 does and 6 does not.
    EXPECT_EQ(testsupport::readFile(root.file("Log.txt")),
              "\nSeeding drands with 0\n"
              "  944 744 980 980 289 874 300 671 766 425 712 896 726 12 342 581 204 247\n"
              "  drand[1] % 100 == 44\n"
              "  drand index 1030 => 6, value " + std::to_string(drandAt(6)) + "\n"
              "  drand index 6, value " + std::to_string(drandAt(6)) + "\n");
}

TEST(Drand, RandomUniqueUsesEachValueOnce)
{
    seedDrands(3);
    std::vector<int> used;
    for (int i = 0; i < 3; ++i) {
        Kit::randomUnique(3, used);
    }
    std::vector<int> sorted = used;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 2}));
    unsigned before = getDrandIndex();
    // All three values are taken by now. The call still returns one in range, but adds no
    // duplicate to the list.
    int fourth = Kit::randomUnique(3, used);
    EXPECT_GE(fourth, 0);
    EXPECT_LE(fourth, 2);
    EXPECT_EQ(used.size(), 3u);
    EXPECT_EQ(getDrandIndex(), before + 1) << "one draw per call";

    // With one value taken, the draw picks among the rest in ascending order.
    seedDrands(3);
    std::vector<int> some = {1};
    int chosen = Kit::randomUnique(3, some);
    const int rest[] = {0, 2};
    // The draw is reduced modulo 3 first and then modulo the 2 values left. Remainders 0 and 2
    // both pick the value 0, and only remainder 1 picks 2.
    EXPECT_EQ(chosen, rest[drandAt(1) % 3 % 2]);
    EXPECT_EQ(some, (std::vector<int>{1, chosen}));
}

}  // namespace
