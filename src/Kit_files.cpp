// The game root, the plain file functions and the way out of the program.
#include "Kit.h"

namespace {

std::string _gameRoot;

}  // namespace

namespace Kit {

void setGameRoot(const std::string& path)
{
    std::string root = path;
    if (!root.empty() && root.back() != '/') {
        root += '/';
    }
    if (root != _gameRoot) {
        _gameRoot = root;
        log("\nGame root set to: %s\n", _gameRoot.c_str());
    }
}

const std::string& getGameRoot()
{
    return _gameRoot;
}

}  // namespace Kit
