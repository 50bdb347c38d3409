#pragma once
// Random bytes from the seeded table in bulk (Kit_random.cpp), for passes
// that give every tile its random bytes: one call per tile rather than one
// per byte, and a remainder by a constant rather than a division.

#include <cstddef>

// n draws, each entry % 255 (so never 255): the same numbers, moving the
// index the same way and logged the same way, as n calls of drandu(255).
void drandBytes(unsigned char* out, size_t n);
