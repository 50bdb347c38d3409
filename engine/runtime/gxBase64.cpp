/*
 * Turns bytes into base64 text and back, on two levels. The extern "C" pair allocates the result
 * with malloc, hands it to the matching gx function and returns a length, or 0 with a null *out on
 * failure. The gx functions do the bit work and check no bounds on the output they are given. Both
 * directions rest on the one alphabet array, the decoder through a reverse table built from it.
 */
#include "runtime/gxBase64.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace gx {

const char alphabet[65] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

namespace {

// 6-bit value of each byte, or -1 for bytes outside the alphabet.
struct DecodeTable {
    // Explicitly signed, since plain char may be unsigned and could then not hold -1.
    signed char value[256];
    constexpr DecodeTable() : value()
    {
        for (int i = 0; i < 256; ++i) {
            value[i] = -1;
        }
        for (int i = 0; i < 64; ++i) {
            value[static_cast<unsigned char>(alphabet[i])] = static_cast<signed char>(i);
        }
    }
};

const DecodeTable kDecode;

}  // namespace

int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int* outputLength)
{
    unsigned int written = 0;
    uint32_t group = 0;
    int pending = 0;
    bool padded = false;
    for (unsigned int i = 0; i < inputLength; ++i) {
        // Tested before the table lookup, which gives -1 for "=" and would skip it like a blank.
        if (input[i] == '=') {
            padded = true;
            break;
        }
        const int value = kDecode.value[input[i]];
        if (value < 0) {
            continue;
        }
        // Four values make 24 bits with the first character's on top, so the bytes come off at
        // shifts 16, 8 and 0.
        group = (group << 6) | uint32_t(value);
        if (++pending == 4) {
            output[written++] = static_cast<unsigned char>(group >> 16);
            output[written++] = static_cast<unsigned char>(group >> 8);
            output[written++] = static_cast<unsigned char>(group);
            group = 0;
            pending = 0;
        }
    }
    int errors = 0;
    if (padded) {
        // The spare low bits of a cut group are shifted out. "TWE=" leaves 18 bits, 79236: >> 10
        // gives 77 and >> 2, cut to a byte, gives 97, which is "Ma".
        if (pending == 2) {
            output[written++] = static_cast<unsigned char>(group >> 4);
        } else if (pending == 3) {
            output[written++] = static_cast<unsigned char>(group >> 10);
            output[written++] = static_cast<unsigned char>(group >> 2);
        } else if (pending == 1) {
            // One character carries 6 bits, too few for a byte.
            std::fprintf(stderr, "base64Decode: encoding incomplete: at least 2 bits missing");
            errors = 1;
        }
    }
    *outputLength = written;
    return errors;
}

void _base64Encode(const unsigned char* input, unsigned int inputLength, char* output)
{
    unsigned int i = 0;
    for (; i + 3 <= inputLength; i += 3) {
        const uint32_t group = (uint32_t(input[i]) << 16) | (uint32_t(input[i + 1]) << 8) | input[i + 2];
        *output++ = alphabet[(group >> 18) & 63];
        *output++ = alphabet[(group >> 12) & 63];
        *output++ = alphabet[(group >> 6) & 63];
        *output++ = alphabet[group & 63];
    }
    const unsigned int rest = inputLength - i;
    // Missing input bytes count as zero bits: "Ma" gives the values 19, 22 and 4, then one "=".
    if (rest > 0) {
        uint32_t group = uint32_t(input[i]) << 16;
        if (rest == 2) {
            group |= uint32_t(input[i + 1]) << 8;
        }
        *output++ = alphabet[(group >> 18) & 63];
        *output++ = alphabet[(group >> 12) & 63];
        *output++ = rest == 2 ? alphabet[(group >> 6) & 63] : '=';
        *output++ = '=';
    }
    *output = '\0';
}

}  // namespace gx

extern "C" int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out)
{
    // Worked out in 64 bits: every 4 characters give 3 bytes at most, and a
    // last group of 2 or 3 one or two.
    const uint64_t room = uint64_t(inLength) * 3 / 4 + 1;
    *out = static_cast<unsigned char*>(std::malloc(room));
    if (*out == nullptr) {
        return 0;
    }
    unsigned int length = 0;
    if (gx::_base64Decode(in, inLength, *out, &length) != 0) {
        std::printf("Base64Utils: error decoding");
        std::fflush(stdout);
        std::free(*out);
        *out = nullptr;
        return 0;
    }
    // A length of 0 with a non-null *out is a valid empty result, not a failure.
    return static_cast<int>(length);
}

extern "C" int base64Encode(const unsigned char* in, unsigned int inLength, char** out)
{
    // For 2 bytes this is 2 + 4 = 6 while the text has 4 characters, so the buffer is large
    // enough.
    const uint64_t length = uint64_t(inLength) * 4 / 3 + (inLength % 3 != 0 ? 4 : 0);
    if (length > INT_MAX) {
        *out = nullptr;
        return 0;
    }
    *out = static_cast<char*>(std::malloc(length + 1));
    if (*out == nullptr) {
        return 0;
    }
    gx::_base64Encode(in, inLength, *out);
    return static_cast<int>(length);
}
