#include "platform/GXBitmapDC.h"

#include <filesystem>
#include <windows.h>
#include <shlobj.h>

namespace gx {
namespace systemfonts {

namespace {

// The Windows fonts folder, in UTF-8 with a trailing separator.
std::string fontsFolder()
{
    std::string folder;
    wchar_t* path = nullptr;
    if (SHGetKnownFolderPath(FOLDERID_Fonts, 0, nullptr, &path) == S_OK) {
        folder = std::filesystem::path(path).u8string() + "\\";
    }
    CoTaskMemFree(path);
    return folder;
}

// The installed fonts are listed in the registry by their full names ("Arial
// Bold (TrueType)") with their files, which are names in the fonts folder or
// full paths.
const wchar_t kFontsKey[] = L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

std::string fileInFolder(const std::wstring& file)
{
    const std::filesystem::path path(file);
    return path.is_absolute() ? path.u8string() : fontsFolder() + path.u8string();
}

}  // namespace

void start() {}

void stop() {}

std::string fileFor(const std::string& family)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kFontsKey, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return std::string();
    }
    const std::wstring wanted = std::filesystem::u8path(family).wstring();
    // The regular face is listed as the family alone; bold or italic faces
    // follow it only when it is missing.
    std::string exact;
    std::string styled;
    for (DWORD index = 0; exact.empty(); ++index) {
        wchar_t name[512];
        DWORD nameLength = sizeof name / sizeof name[0];
        wchar_t data[MAX_PATH];
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        const LONG status = RegEnumValueW(key, index, name, &nameLength, nullptr, &type,
                                          reinterpret_cast<BYTE*>(data), &dataBytes);
        if (status == ERROR_NO_MORE_ITEMS) {
            break;
        }
        if (status != ERROR_SUCCESS || type != REG_SZ) {
            continue;
        }
        data[std::min<size_t>(dataBytes / sizeof(wchar_t), MAX_PATH - 1)] = L'\0';
        const std::wstring listed(name, nameLength);
        if (_wcsnicmp(listed.c_str(), wanted.c_str(), wanted.size()) != 0 || listed.size() == wanted.size()) {
            continue;
        }
        const wchar_t next = listed[wanted.size()];
        if (next == L' ' && listed.compare(wanted.size(), 2, L" (") == 0) {
            exact = fileInFolder(data);
        } else if (next == L' ' && styled.empty()) {
            styled = fileInFolder(data);
        }
    }
    RegCloseKey(key);
    return exact.empty() ? styled : exact;
}

std::string fallbackFile()
{
    const std::string listed = fileFor("Arial");
    return listed.empty() ? fontsFolder() + "arial.ttf" : listed;
}

}  // namespace systemfonts
}  // namespace gx
