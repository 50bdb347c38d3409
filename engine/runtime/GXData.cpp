/*
 * Owns one malloc'ed byte block and its size: copying duplicates the bytes, moving empties the
 * source, and clear frees what is held. The constructors rely on the members' null and zero start
 * values, since copy and move both clear the old block first.
 */
#include "runtime/GXData.h"

#include <cstdlib>
#include <cstring>

namespace gx {

const Data Data::Null;

Data::Data(const Data& other)
{
    copy(other._bytes, other._size);
}

Data::Data(Data&& other) noexcept
{
    move(other);
}

Data::~Data()
{
    clear();
}

Data& Data::operator=(const Data& other)
{
    if (this != &other) {
        copy(other._bytes, other._size);
    }
    return *this;
}

Data& Data::operator=(Data&& other) noexcept
{
    move(other);
    return *this;
}

void Data::move(Data& other)
{
    if (this == &other) {
        return;
    }
    clear();
    _bytes = other._bytes;
    _size = other._size;
    other._bytes = nullptr;
    other._size = 0;
}

void Data::copy(const unsigned char* bytes, int64_t size)
{
    // The source may be our own block (copying a buffer into itself), so the
    // new block is filled before the old one goes.
    unsigned char* fresh = nullptr;
    if (size > 0 && bytes != nullptr) {
        fresh = static_cast<unsigned char*>(std::malloc(static_cast<size_t>(size)));
        // When malloc fails, fresh stays null and the object ends up empty, just as for a null
        // source or size 0.
        if (fresh != nullptr) {
            std::memcpy(fresh, bytes, static_cast<size_t>(size));
        }
    }
    clear();
    if (fresh != nullptr) {
        _bytes = fresh;
        _size = size;
    }
}

void Data::fastSet(unsigned char* bytes, int64_t size)
{
    _bytes = bytes;
    _size = size;
}

void Data::clear()
{
    std::free(_bytes);
    _bytes = nullptr;
    _size = 0;
}

}  // namespace gx
