// What the game asks of the desktop it runs on, Linux edition.
#include "linux/KitServices.h"

#include <cstdio>
#include <cstdlib>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Kit_files.h"
#include "Kit_platform.h"
#include "ValTree.h"

namespace {

// Escapes of a desktop entry's string values.
std::string escapeValue(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        default: out += c;
        }
    }
    return out;
}

// One argument of an Exec line: quoted when it holds a reserved character
// (a blank in the game root is the common one), '%' doubled so it is not
// taken for a field code. The value's own escapes come on top.
std::string execArgument(const std::string& arg)
{
    const bool quoted = arg.empty() || arg.find_first_of(" \t\n\"'\\><~|&;$*?#()`") != std::string::npos;
    std::string out = quoted ? "\"" : "";
    for (char c : arg) {
        if (quoted && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            out += '\\';
        }
        out += c;
        if (c == '%') {
            out += '%';
        }
    }
    if (quoted) {
        out += '"';
    }
    return escapeValue(out);
}

}  // namespace

namespace Kit {

const char* getProductName()
{
    return "Halvaron";
}

const char* getProductVersion()
{
    return "1.0.0";
}

const char* getOSVersion()
{
    return "Linux";
}

std::string getHomeFolder()
{
    std::string home;
    if (const char* env = std::getenv("HOME")) {
        home = env;
    } else if (const passwd* user = getpwuid(getuid())) {
        home = user->pw_dir != nullptr ? user->pw_dir : "";
    }
    if (!home.empty() && home.back() != '/') {
        home += '/';
    }
    return home;
}

std::string desktopEntryText(const std::string& exePath, const std::string& gameRoot,
                             const std::string& iconPath)
{
    const std::string name = escapeValue(getProductName());
    return "[Desktop Entry]\n"
           "Version=" + escapeValue(getProductVersion()) + "\n"
           "Name=" + name + "\n"
           "StartupWMClass=" + name + "\n"
           "Comment=An action role-playing game in a world made anew from every seed\n"
           "Exec=" + execArgument(exePath) + "\n"
           "Path=" + escapeValue(gameRoot) + "\n"
           "Icon=" + escapeValue(iconPath) + "\n"
           "Terminal=false\n"
           "Type=Application\n"
           "Categories=Game;RolePlaying;\n";
}

void writeDesktopEntry(const std::string& home, const std::string& exePath, const std::string& gameRoot)
{
    size_t slash = exePath.rfind('/');
    if (home.empty() || slash == std::string::npos) {
        return;
    }
    const std::string iconPath = exePath.substr(0, slash) + "/icon.png";
    for (const char* candidate : {".local/share/applications/", ".local/applications/"}) {
        const std::string folder = home + candidate;
        if (!directoryExists(folder)) {
            continue;
        }
        const std::string path = folder + "halvaron.desktop";
        if (fileExists(path)) {
            return;
        }
        if (FILE* file = std::fopen(path.c_str(), "w")) {
            const std::string text = desktopEntryText(exePath, gameRoot, iconPath);
            std::fwrite(text.data(), 1, text.size(), file);
            std::fclose(file);
            chmod(path.c_str(), 0755);
        }
        return;
    }
}

bool saveData(const ValTree& tree, const std::string& path)
{
    return tree.save(path);
}

}  // namespace Kit
