#pragma once
// Base64 in the standard alphabet with "=" padding, as the user-defaults
// store, the debug console and the game's built-in shader sources use it.
//
// Decoding stops at the first "=", skips every byte outside the alphabet
// (blanks, line breaks) and decodes only complete groups of four when there
// is no padding; a single character left before "=" is an error.
// Buffers come from malloc and belong to the caller (free them with free).

namespace gx {

// The 64 characters, indexed by 6-bit value.
extern const char alphabet[65];

// Decodes into output, which has room for the result; stores the decoded
// length and returns the number of errors (0 or 1).
int _base64Decode(const unsigned char* input, unsigned int inputLength, unsigned char* output,
                  unsigned int* outputLength);
// Writes the text for inputLength bytes and a zero byte into output, which
// has room for 4 characters per started group of 3 bytes, plus one.
void _base64Encode(const unsigned char* input, unsigned int inputLength, char* output);

}  // namespace gx

extern "C" {

// The decoded length, with *out at a new buffer one byte longer than that
// (not zero-terminated); 0 and null on an error or when memory runs out.
int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out);
// A new zero-terminated text at *out. Returns 4n/3 (rounded down) plus 4
// when n is not a multiple of 3: the text length for whole groups, one or
// two more otherwise; measure the text by its terminator. 0 and null when
// memory runs out or the text could not be measured by an int.
int base64Encode(const unsigned char* in, unsigned int inLength, char** out);

}  // extern "C"
