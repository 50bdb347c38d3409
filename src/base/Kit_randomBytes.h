#pragma once
// Random bytes and words from the seeded table in bulk (Kit_random.cpp), for
// passes that give every tile its random bytes and every maze its own table:
// one call per tile or maze rather than one per draw, and a remainder by a
// constant rather than a division.

#include <cstddef>
#include <cstdint>

// n draws, each entry % 255 (so never 255): the same numbers, moving the
// index the same way and logged the same way, as n calls of drandu(255).
void drandBytes(unsigned char* out, size_t n);

// n draws of whole entries: the same numbers, moving the index the same way
// and logged the same way, as n calls of drandu(0).
void drandWords(uint32_t* out, size_t n);
