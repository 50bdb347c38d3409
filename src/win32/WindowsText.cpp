/*
 * Converts in two calls each way: the first, without a buffer, asks for the size, and the second
 * fills a string of that size. The strict flags make malformed text fail instead of being
 * replaced.
 */
#include "win32/WindowsText.h"

#include <windows.h>

namespace Kit {

std::string toUtf8(const wchar_t* text)
{
    if (text == nullptr) {
        return {};
    }
    // The size asked for counts the terminating zero, which the string keeps
    // for itself.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 0) {
        return {};
    }
    std::string out(static_cast<size_t>(size), '\0');
    if (WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, out.data(), size, nullptr, nullptr) != size) {
        return {};
    }
    // The terminating zero was written inside the string; "abc" gives size 4 and must end with
    // length 3.
    out.pop_back();
    return out;
}

std::wstring toUtf16(const char* text)
{
    if (text == nullptr) {
        return {};
    }
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (size <= 0) {
        return {};
    }
    std::wstring out(static_cast<size_t>(size), L'\0');
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, out.data(), size) != size) {
        return {};
    }
    out.pop_back();
    return out;
}

}  // namespace Kit
