#pragma once
// UTF-8 (the game's text) to and from UTF-16 (the Windows API's).

#include <string>

namespace Kit {

// Zero-terminated UTF-16 to UTF-8; empty for null or for text that does not
// convert.
std::string toUtf8(const wchar_t* text);
// Zero-terminated UTF-8 to UTF-16; empty for null or for text that does not
// convert.
std::wstring toUtf16(const char* text);

}  // namespace Kit
