#pragma once
// An owned block of bytes: file contents, encoded images, decoded pixels.
//
// Data is a value: copying copies the bytes, moving hands the block over, and
// the destructor gives the block back with free(). Blocks handed in with
// fastSet must therefore come from malloc.

#include <cstdint>

namespace gx {

class Data {
public:
    // A shared empty buffer for functions that return a Data by reference.
    static const Data Null;

    Data() = default;
    Data(const Data& other);
    Data(Data&& other) noexcept;
    ~Data();

    Data& operator=(const Data& other);
    Data& operator=(Data&& other) noexcept;

    // Frees the current block and takes the other's; the other becomes empty.
    void move(Data& other);
    // Frees the current block and copies size bytes from bytes; a size below 1
    // leaves the buffer empty.
    void copy(const unsigned char* bytes, int64_t size);
    // Adopts a malloc'ed block without copying. The block held before is not
    // freed, so call this on an empty buffer.
    void fastSet(unsigned char* bytes, int64_t size);
    void clear();

    bool isNull() const { return _bytes == nullptr || _size == 0; }
    unsigned char* getBytes() const { return _bytes; }
    int64_t getSize() const { return _size; }

private:
    unsigned char* _bytes = nullptr;
    int64_t _size = 0;
};

}  // namespace gx
