#pragma once
// The seeded random table and the live generator it is filled from
// (Kit_random.cpp). Worlds and saved games depend on every number staying
// the same for the same seed and order of draws. Main thread only.

#include <vector>

namespace Kit {

// ---- seeded live generator --------------------------------------------------
// Seeds the generator state that the random table is filled from, without
// filling the table.
void seedDeterministicRand(unsigned seed);
// One step of that generator: the raw value, or value % n for n > 0.
unsigned deterministicRand(unsigned n);
// Logs seeding at 1 and above, index changes at 2, every draw at 3.
void setDeterministicRandVerbosity(int level);

}  // namespace Kit

// ---- the seeded random table ------------------------------------------------
// 1024 numbers filled from a seed; everything that must come out the same for
// the same world draws from it through one wrapping index. Each draw first
// moves the index on by one, so the first draw after seeding reads entry 1.
void seedDrands(unsigned seed);
unsigned getDrandIndex();
void setDrandIndex(unsigned index);  // taken modulo 1024
unsigned long drandu(unsigned long n);  // entry % n, or the entry for n = 0
long drand(unsigned long n);            // the same as a signed 32-bit value
long drand(long a, long b);             // a + entry % (|b - a| + 1)
float drandf01();                        // 0..1, both ends possible
double drandd01();                       // [0, 1)
float drandf();                          // -1..1
unsigned getDrandMax();
unsigned drandAt(int i);  // entry i & 1023; the index does not move

namespace Kit {

// Lends the table's index to one scope: draws inside it move the index as
// usual, and the index the guard found is put back when the scope ends, on
// every way out of it (early returns included). Side passes (shuffles, door
// and room marks, a creature step) draw this way so that the main sequence
// after them stays where saved worlds expect it.
//   const Kit::DrandIndexGuard keep;                      // draw on from here
//   const Kit::DrandIndexGuard keep(getDrandIndex() + 10);  // or from there
class DrandIndexGuard {
public:
    [[nodiscard]] DrandIndexGuard() : _saved(getDrandIndex()) {}
    // Keeps the index, then moves it to `index` (taken modulo 1024).
    [[nodiscard]] explicit DrandIndexGuard(unsigned index) : DrandIndexGuard() { setDrandIndex(index); }
    ~DrandIndexGuard() { setDrandIndex(_saved); }
    DrandIndexGuard(const DrandIndexGuard&) = delete;
    DrandIndexGuard& operator=(const DrandIndexGuard&) = delete;

private:
    unsigned _saved;
};

// Shuffles v by swapping its first element with a drawn one, once per
// element, then puts the table index back: the shuffle does not move the
// sequence, and the next draw repeats its first. Not uniform; worlds depend
// on exactly these swaps. Made for V3i and ItemType.
template <class T>
void randomizeElements(std::vector<T>& v);

}  // namespace Kit
