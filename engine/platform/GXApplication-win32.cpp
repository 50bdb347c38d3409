#include "platform/GXApplication.h"

#include <filesystem>
#include <windows.h>
#include <shellapi.h>

namespace gx {

bool systemLanguage(std::string* prefix)
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH];
    const int length = GetUserDefaultLocaleName(name, LOCALE_NAME_MAX_LENGTH);
    if (length <= 1) {
        return false;
    }
    // Locale names are ASCII: "en-GB", "zh-Hans-CN".
    prefix->clear();
    for (const wchar_t* c = name; *c != L'\0' && *c != L'-'; ++c) {
        prefix->push_back(static_cast<char>(*c));
    }
    return true;
}

bool Application::openURL(const std::string& url)
{
    // Only web addresses: ShellExecute would as readily start a program.
    if (url.compare(0, 7, "http://") != 0 && url.compare(0, 8, "https://") != 0) {
        return false;
    }
    const std::wstring address = std::filesystem::u8path(url).wstring();
    // Success is a value above 32.
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    return result > 32;
}

}  // namespace gx
