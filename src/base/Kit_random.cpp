// The seeded random table and the generator it is filled from (L'Ecuyer's
// four-part combined Tausworthe generator). Worlds and saved games depend on
// every number here staying exactly the same for the same seed and the same
// order of draws.
#include "base/Kit_random.h"
#include "base/Kit_randomBytes.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>

#include "base/KitTypes.h"
#include "base/Kit_log.h"

namespace {

constexpr unsigned kDrandCount = 1024;
constexpr unsigned kDrandMask = kDrandCount - 1;
constexpr uint32_t kDrandMax = 0xFFFFFFFFu;

uint32_t drands[kDrandCount];
// Each entry's draw of a byte (the entry % 255), made with the table: a new
// area takes three bytes a tile, and the remainders were most of their cost.
unsigned char drandByteTable[kDrandCount];
unsigned drandIndex = 0;
uint32_t drandState1 = 0;
uint32_t drandState2 = 0;
uint32_t drandState3 = 0;
uint32_t drandState4 = 0;
int drandVerbosity = 0;

uint32_t rotl(uint32_t x, int r)
{
    return (x << r) | (x >> (32 - r));
}

void seedState(uint32_t seed)
{
    drandState1 = std::max(rotl(seed, 3), 2u);
    drandState2 = std::max(rotl(seed, 2), 8u);
    drandState3 = std::max(rotl(seed, 1), 16u);
    drandState4 = std::max(seed, 128u);
}

uint32_t nextDraw()
{
    uint32_t z1 = drandState1, z2 = drandState2, z3 = drandState3, z4 = drandState4;
    z1 = ((z1 & 0xFFFFFFFEu) << 18) ^ (((z1 << 6) ^ z1) >> 13);
    z2 = ((z2 & 0xFFFFFFF8u) << 2) ^ (((z2 << 2) ^ z2) >> 27);
    z3 = ((z3 & 0xFFFFFFF0u) << 7) ^ (((z3 << 13) ^ z3) >> 21);
    z4 = ((z4 & 0xFFFFFF80u) << 13) ^ (((z4 << 3) ^ z4) >> 12);
    drandState1 = z1;
    drandState2 = z2;
    drandState3 = z3;
    drandState4 = z4;
    return z1 ^ z2 ^ z3 ^ z4;
}

uint32_t advance()
{
    drandIndex = (drandIndex + 1) & kDrandMask;
    return drands[drandIndex];
}

void logDraw(unsigned long modulus, unsigned long result)
{
    if (drandVerbosity > 2) {
        Kit::log("  drand[%u] %% %lu == %lu", drandIndex, modulus, result);
    }
}

// A remainder as a signed 32-bit value; the one negative case is moved up
// by 2^31 - 1 (so 0x80000000 gives -1).
long fold(uint64_t remainder)
{
    auto r = static_cast<int32_t>(static_cast<uint32_t>(remainder));
    if (r < 0) {
        r = static_cast<int32_t>(static_cast<uint32_t>(r) + 2147483647u);
    }
    return r;
}

// The entry without its one value that would make a fraction reach 1 early.
uint32_t fractionBase()
{
    uint32_t w = advance() % kDrandMax;
    logDraw(kDrandMax, w);
    return w;
}

constexpr float kTwoToMinus32 = 2.3283064365386963e-10f;

// Unlogged, a run of draws is copied from one of the seeded tables in pieces
// up to the table's end, moving the index as the single draws would.
template <typename T>
void copyDraws(const T* table, T* out, size_t n)
{
    unsigned index = drandIndex;
    while (n > 0) {
        const unsigned start = (index + 1) & kDrandMask;
        const size_t piece = std::min<size_t>(n, kDrandCount - start);
        std::copy(table + start, table + start + piece, out);
        out += piece;
        n -= piece;
        index = start + static_cast<unsigned>(piece) - 1;
    }
    drandIndex = index;
}

}  // namespace

void seedDrands(unsigned seed)
{
    if (drandVerbosity > 0) {
        Kit::log("\nSeeding drands with %llu", static_cast<unsigned long long>(seed));
    }
    seedState(seed);
    std::string shown;
    for (unsigned j = 0; j < kDrandCount; ++j) {
        drands[j] = nextDraw();
        drandByteTable[j] = static_cast<unsigned char>(drands[j] % 255u);
        if (j <= 17 && drandVerbosity > 0) {
            if (j > 0) {
                shown += ' ';
            }
            shown += std::to_string(drands[j] % 1000);
        }
    }
    if (drandVerbosity > 0) {
        Kit::log("  %s", shown.c_str());
    }
    drandIndex = 0;
}

void drandWords(uint32_t* out, size_t n)
{
    if (drandVerbosity > 2) {
        for (size_t i = 0; i < n; ++i) {
            out[i] = advance();
            logDraw(0, out[i]);
        }
        return;
    }
    copyDraws(drands, out, n);
}

unsigned getDrandIndex()
{
    return drandIndex;
}

void setDrandIndex(unsigned index)
{
    drandIndex = index & kDrandMask;
    if (drandVerbosity > 1) {
        if (index == drandIndex) {
            Kit::log("  drand index %u, value %u", index, drands[drandIndex]);
        } else {
            Kit::log("  drand index %u => %u, value %u", index, drandIndex, drands[drandIndex]);
        }
    }
}

void drandBytes(unsigned char* out, size_t n)
{
    if (drandVerbosity > 2) {
        for (size_t i = 0; i < n; ++i) {
            const uint32_t r = advance() % 255u;
            logDraw(255, r);
            out[i] = static_cast<unsigned char>(r);
        }
        return;
    }
    copyDraws(drandByteTable, out, n);
}

unsigned long drandu(unsigned long n)
{
    uint32_t v = advance();
    unsigned long r = n == 0 ? v : v % n;
    logDraw(n, r);
    return r;
}

long drand(unsigned long n)
{
    uint32_t v = advance();
    uint64_t r = n == 0 ? v : v % n;
    logDraw(n, r);
    return fold(r);
}

long drand(long a, long b)
{
    uint32_t v = advance();
    uint64_t span = b >= a ? static_cast<uint64_t>(b) - static_cast<uint64_t>(a)
                           : static_cast<uint64_t>(a) - static_cast<uint64_t>(b);
    uint64_t c = span + 1;
    uint64_t r = c == 0 ? v : v % c;
    logDraw(c, r);
    return static_cast<long>(static_cast<uint64_t>(a) + static_cast<uint64_t>(fold(r)));
}

float drandf01()
{
    return static_cast<float>(fractionBase()) * kTwoToMinus32;
}

double drandd01()
{
    return static_cast<double>(fractionBase()) / 4294967295.0;
}

float drandf()
{
    return (static_cast<float>(fractionBase()) * kTwoToMinus32 - 0.5f) * 2;
}

unsigned getDrandMax()
{
    return kDrandMax;
}

unsigned drandAt(int i)
{
    return drands[static_cast<unsigned>(i) & kDrandMask];
}

namespace Kit {

void seedDeterministicRand(unsigned seed)
{
    seedState(seed);
}

unsigned deterministicRand(unsigned n)
{
    uint32_t v = nextDraw();
    return n != 0 ? v % n : v;
}

void setDeterministicRandVerbosity(int level)
{
    drandVerbosity = level;
}

}  // namespace Kit

// ---- shuffles -------------------------------------------------------------------

template <class T>
void Kit::randomizeElements(std::vector<T>& v)
{
    const DrandIndexGuard keep;
    const unsigned long n = v.size();
    for (unsigned long i = 0; i < n; ++i) {
        std::swap(v[0], v[drandu(n)]);
    }
}

template void Kit::randomizeElements<V3i>(std::vector<V3i>& v);
template void Kit::randomizeElements<int>(std::vector<int>& v);  // ItemType
